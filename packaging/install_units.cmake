# Installs the systemd units and the other files that name installed paths,
# with the paths of the prefix being installed to, which is known only now
# (cmake --install --prefix, or the package's).
set(BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
set(DATADIR "${CMAKE_INSTALL_PREFIX}/share/vekoil")
set(DOCDIR "${CMAKE_INSTALL_PREFIX}/share/doc/vekoil")
# The package's settings live in /etc; a source install keeps its own under
# its prefix (/usr/local/etc).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(SYSCONFDIR "/etc")
else()
  set(SYSCONFDIR "${CMAKE_INSTALL_PREFIX}/etc")
endif()
# A folder of its own per destination: installs to two places at once (a
# package built while the tests install) never write each other's copy.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(VEK_UNIT_DIR "${VEK_UNIT_DIR}/${destination}")
foreach(unit IN LISTS VEK_UNITS)
  get_filename_component(name "${unit}" NAME)
  configure_file("${unit}" "${VEK_UNIT_DIR}/${name}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
       FILES "${VEK_UNIT_DIR}/${name}")
endforeach()

# `source` (in the source tree) installed into `destination` as `name`, its
# /usr/local/ read as this prefix and its @...@ names filled in.
function(vek_install_text source destination name)
  file(READ "${VEK_SOURCE_DIR}/${source}" text)
  string(REPLACE "/usr/local/" "${CMAKE_INSTALL_PREFIX}/" text "${text}")
  string(REPLACE "/usr/local" "${CMAKE_INSTALL_PREFIX}" text "${text}")
  string(CONFIGURE "${text}" text @ONLY)
  file(MAKE_DIRECTORY "${VEK_UNIT_DIR}/text")
  file(WRITE "${VEK_UNIT_DIR}/text/${name}" "${text}")
  file(INSTALL DESTINATION "${destination}" TYPE FILE ${ARGN}
       FILES "${VEK_UNIT_DIR}/text/${name}")
endfunction()

vek_install_text(data/SAMPLE.BAT "${DATADIR}" SAMPLE.BAT
                 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)
vek_install_text(README.md "${DOCDIR}" README.md)
file(GLOB guides RELATIVE "${VEK_SOURCE_DIR}" "${VEK_SOURCE_DIR}/docs/*.md")
foreach(guide IN LISTS guides)
  get_filename_component(name "${guide}" NAME)
  vek_install_text("${guide}" "${DOCDIR}" "${name}")
endforeach()
vek_install_text(packaging/default-vekoil-league "${SYSCONFDIR}/default" vekoil-league)
vek_install_text(packaging/logrotate "${SYSCONFDIR}/logrotate.d" vekoil)
