# Installs the systemd units with the paths of the prefix being installed
# to, which is known only now (cmake --install --prefix, or the package's).
set(BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
set(DATADIR "${CMAKE_INSTALL_PREFIX}/share/vekoil")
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
