# What `cmake --install` lays out under its prefix (/usr/local unless told;
# the Debian package uses /usr), and the package `cpack -G DEB` builds from
# the same rules:
#
#   bin/                    VEKOIL, VOIBBS, vekoil-setup, vekoil-example-league,
#                           vekoil-league-night
#   lib/vekoil/             PKZIP, PKUNZIP: only the league utility runs them,
#                           and looks here before PATH
#   share/vekoil/           VEKOIL.HLP, SAMPLE.BAT, and all of share/vekoil/ in
#                           the source tree when there is one
#   share/man/man1/         one page per program (PKUNZIP's is PKZIP's)
#   lib/systemd/system/     the units of systemd/ in the source tree
#   lib/sysusers.d/, lib/tmpfiles.d/
#                           vekoil.conf: the user bbs, /srv/vekoil and the
#                           league night's log directory
#   share/doc/vekoil/       copyright, changelog, README.md and the guides of docs/
#   etc/default/, etc/logrotate.d/
#                           vekoil-league, vekoil (the package's /etc; conffiles)
#
# Every installed text that names an installed path names this install's
# (the programs, the documentation, the units, SAMPLE.BAT).

# The scripts, the manual pages and the changelog carry @PROJECT_VERSION@
# where the version goes; the build writes them with project()'s version
# filled in and installs those copies. Only that one name is replaced: the
# example league's script holds placeholders of its own (@LEAGUE@ ...). The
# changelog's newest entry carries the name; older entries keep their own.
function(vek_versioned source output)
  file(READ ${CMAKE_SOURCE_DIR}/${source} text)
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" text "${text}")
  get_filename_component(name ${output} NAME)
  file(WRITE ${CMAKE_BINARY_DIR}/versioned/${name} "${text}")
  # Written only when it changed, so what is made from it is not made again.
  configure_file(${CMAKE_BINARY_DIR}/versioned/${name} ${output} COPYONLY)
  file(CHMOD ${output} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${source})
endfunction()

install(TARGETS VEKOIL VOIBBS RUNTIME DESTINATION bin)
install(TARGETS PKZIP PKUNZIP RUNTIME DESTINATION lib/vekoil)
# setup under a name fit for everyone's PATH (the build keeps build/setup).
install(PROGRAMS $<TARGET_FILE:setup> DESTINATION bin RENAME vekoil-setup)
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vekoil-setup\")
endif()")
# The league's night: the example league's lay-out and the night script,
# beside the programs in the build folder too (the night script runs the
# VOIBBS beside it).
set(vek_scripts)
foreach(script vekoil-example-league vekoil-league-night)
  vek_versioned(scripts/${script} ${CMAKE_BINARY_DIR}/${script}
                OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  list(APPEND vek_scripts ${CMAKE_BINARY_DIR}/${script})
endforeach()
install(PROGRAMS ${vek_scripts} DESTINATION bin)
install(FILES data/VEKOIL.HLP DESTINATION share/vekoil)
# Whatever share/vekoil/ of the source tree holds, as it is when installing;
# its files read-only to all but the owner, as everything else installed,
# whatever the checkout's modes (a umask of 002 leaves them group-writable).
install(DIRECTORY share/vekoil/ DESTINATION share/vekoil OPTIONAL)

# Manual pages, compressed as Debian keeps them (man reads them either way).
set(vek_man_pages VEKOIL.1 VOIBBS.1 vekoil-setup.1 PKZIP.1
  vekoil-example-league.1 vekoil-league-night.1)
set(vek_man_dir ${CMAKE_BINARY_DIR}/man)
set(vek_man_outputs)
foreach(page ${vek_man_pages})
  vek_versioned(man/${page} ${vek_man_dir}/${page})
  add_custom_command(OUTPUT ${vek_man_dir}/${page}.gz
    COMMAND gzip -9 -n -c ${vek_man_dir}/${page} > ${vek_man_dir}/${page}.gz
    DEPENDS ${vek_man_dir}/${page} VERBATIM)
  list(APPEND vek_man_outputs ${vek_man_dir}/${page}.gz)
endforeach()
vek_versioned(packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
set(vek_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${vek_changelog}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${vek_changelog}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(vek_install_files ALL DEPENDS ${vek_man_outputs} ${vek_changelog})
file(MAKE_DIRECTORY ${vek_man_dir})
file(CREATE_LINK PKZIP.1.gz ${vek_man_dir}/PKUNZIP.1.gz SYMBOLIC)
install(FILES ${vek_man_outputs} ${vek_man_dir}/PKUNZIP.1.gz DESTINATION share/man/man1)
install(FILES packaging/copyright ${vek_changelog} DESTINATION share/doc/vekoil)
# The user, the door directory and the log directory, made by the package's
# configure step (systemd-sysusers, systemd-tmpfiles).
install(FILES packaging/sysusers.conf DESTINATION lib/sysusers.d RENAME vekoil.conf)
install(FILES packaging/tmpfiles.conf DESTINATION lib/tmpfiles.d RENAME vekoil.conf)

# systemd units: every *.socket, *.service and *.timer of systemd/, with
# @BINDIR@ (the installed bin/), @DATADIR@ (share/vekoil), @DOCDIR@
# (share/doc/vekoil) and @SYSCONFDIR@ (/etc for /usr, else etc/ under the
# prefix) filled in for the prefix they are installed under. systemd reads
# lib/systemd/system under /usr and /usr/local. The same step installs the
# files that name installed paths: SAMPLE.BAT, the README and the guides
# (their /usr/local/ read as this prefix), /etc/default/vekoil-league and
# the logrotate file.
file(GLOB vek_units CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/systemd/*.socket
     ${CMAKE_SOURCE_DIR}/systemd/*.service ${CMAKE_SOURCE_DIR}/systemd/*.timer)
install(CODE "set(VEK_UNITS \"${vek_units}\")\nset(VEK_UNIT_DIR \"${CMAKE_BINARY_DIR}/units\")
set(VEK_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")")
install(SCRIPT packaging/install_units.cmake)

# The Debian package: cpack -G DEB in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vekoil)
set(CPACK_PACKAGE_VENDOR "Vek Oil")
set(CPACK_PACKAGE_CONTACT "Vek Oil maintainers <maintainers@users.noreply.c-seed-048ad559.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "oil-drilling board game door for bulletin board systems")
set(CPACK_PACKAGE_DESCRIPTION "Vek Oil is an oil-drilling board game that a BBS starts for its
callers (VEKOIL), with its InterBBS league utility (VOIBBS) and the packers
it runs (PKZIP and PKUNZIP, on Info-ZIP's zip and unzip), and the setup
program that writes the configuration files. A socket unit serves the door
to telnet callers without a BBS.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with the package's prefix itself (not a staging prefix), so the
# units name /usr/bin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "zip, unzip, systemd | systemd-standalone-sysusers | systemd-sysusers, systemd | systemd-standalone-tmpfiles")
# The maintainer scripts (the user and directories at configure, systemd
# told of the units, the socket and timer stopped on removal, purge) and
# the conffiles under /etc.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
  ${CMAKE_SOURCE_DIR}/packaging/debian/postrm ${CMAKE_SOURCE_DIR}/packaging/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
