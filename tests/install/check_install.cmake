# Installs the build tree BUILD_DIR as a package build does (prefix /usr, every file under the
# staging folder STAGE through DESTDIR, so that an absolute udev folder lands there too), then
# checks what a user, the desktop and udev look for. BINDIR, DATADIR, MANDIR and UDEV_RULES_DIR
# are the install folders the build was configured with.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_checks.cmake)

file(REMOVE_RECURSE "${STAGE}")
run(ignored ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr)
set(usr "${STAGE}/usr")
if(IS_ABSOLUTE "${UDEV_RULES_DIR}")
  set(rule "${STAGE}${UDEV_RULES_DIR}/70-pic32boot.rules")
else()
  set(rule "${usr}/${UDEV_RULES_DIR}/70-pic32boot.rules")
endif()
set(icons "${usr}/${DATADIR}/icons/hicolor")
set(cli "${usr}/${BINDIR}/pic32boot-cli")
set(man "${usr}/${MANDIR}/man1/pic32boot-cli.1")
set(desktop "${usr}/${DATADIR}/applications/pic32boot.desktop")

# Exactly these files, and nothing else (no libraries, no test programs).
set(expected
  "${usr}/${BINDIR}/pic32boot"
  "${cli}"
  "${usr}/${BINDIR}/pic32boot-sim"
  "${desktop}"
  "${icons}/scalable/apps/pic32boot.svg"
  "${icons}/48x48/apps/pic32boot.png"
  "${icons}/256x256/apps/pic32boot.png"
  "${man}"
  "${usr}/${MANDIR}/man1/pic32boot.1"
  "${usr}/${MANDIR}/man1/pic32boot-sim.1"
  "${rule}"
  "${usr}/${DATADIR}/pic32boot/installed")
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${STAGE}/*")
expect_same_files("installed" "${installed}" "${expected}")

# The programs run from where they were installed.
foreach(program pic32boot pic32boot-cli pic32boot-sim)
  run(ignored test -x "${usr}/${BINDIR}/${program}")
endforeach()
# The marker by which the programs know they were installed, where they look for it.
run(ignored test -f "${usr}/${BINDIR}/../share/pic32boot/installed")
run(cli_help "${cli}" --help)
run(ignored "${usr}/${BINDIR}/pic32boot-sim" --help)

# The desktop entry starts the installed window and names the installed icon.
file(STRINGS "${desktop}" exec REGEX "^Exec=")
file(STRINGS "${desktop}" icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=pic32boot" OR NOT icon STREQUAL "Icon=pic32boot")
  fail("${desktop}: ${exec}, ${icon}; expected Exec=pic32boot, Icon=pic32boot")
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  run(ignored ${DESKTOP_FILE_VALIDATE} "${desktop}")
endif()

# The man page covers every command and every long option that the help of the installed program
# and of each of its commands lists.
file(READ "${man}" page)
string(REGEX MATCH "Subcommands:\n.*" commands_part "${cli_help}")
string(REGEX MATCHALL "\n  [a-z0-9]+ " command_lines "${commands_part}")
set(helps "${cli_help}")
set(commands "")
foreach(line ${command_lines})
  string(STRIP "${line}" command)
  list(APPEND commands ${command})
  run(command_help "${cli}" ${command} --help)
  string(APPEND helps "${command_help}")
  if(NOT page MATCHES "(\\\\fB|\n\\.B )${command}(\\\\fR|\n)")
    fail("${man} does not describe the command ${command}")
  endif()
endforeach()
if(NOT commands)
  fail("no commands found in the help of pic32boot-cli:\n${cli_help}")
endif()
string(REGEX MATCHALL "--[a-z][a-z0-9-]*" options "${helps}")
list(REMOVE_DUPLICATES options)
foreach(option ${options})
  string(REPLACE "-" "\\-" roff "${option}")
  string(FIND "${page}" "${roff}" at)
  if(at EQUAL -1)
    fail("${man} does not describe the option ${option}")
  endif()
endforeach()
# groff checks the page's markup where it is installed; -k reads the page as UTF-8.
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND ${GROFF} -k -man -Tutf8 -ww -z "${man}"
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    fail("groff on ${man} (${status}):\n${warnings}")
  endif()
endif()

# The udev rule gives the device's port to the dialout group and the seat's user, and keeps
# ModemManager away from it.
file(READ "${rule}" rules)
foreach(needed [[ATTRS{idVendor}=="04d8"]] [[ATTRS{idProduct}=="000a"]] [[GROUP="dialout"]]
               [[TAG+="uaccess"]] [[ENV{ID_MM_DEVICE_IGNORE}="1"]])
  string(FIND "${rules}" "${needed}" at)
  if(at EQUAL -1)
    fail("${rule} lacks ${needed}")
  endif()
endforeach()
