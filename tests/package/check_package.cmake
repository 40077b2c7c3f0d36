# Makes the Debian package of the build tree BUILD_DIR with CPack in WORK, then checks that it
# holds exactly what `cmake --install` installs (man pages compressed) plus the copyright file and
# the changelog; that its control fields name the package, the project's VERSION, this machine's
# architecture and the libraries dpkg-shlibdeps found; that the programs in it print VERSION; and
# that its maintainer scripts leave udev alone where udev does not run.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_checks.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
run(ignored "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK}/out")
run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
set(deb "${WORK}/out/pic32boot_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${WORK}/out/*.deb")
  fail("no ${deb}; CPack made: ${made}")
endif()

# The files: what `cmake --install --prefix /usr` puts in a staging folder, and nothing else.
set(stage "${WORK}/stage")
run(ignored ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install ${BUILD_DIR}
    --prefix /usr)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
set(expected "usr/${DOCDIR}/copyright" "usr/${DOCDIR}/changelog.gz")
foreach(file ${installed})
  if(file MATCHES "^usr/${MANDIR}/man[1-9]/.*\\.[1-9]$")
    string(APPEND file ".gz")
  endif()
  list(APPEND expected "${file}")
endforeach()
run(listing dpkg-deb --contents "${deb}")
string(REGEX MATCHALL "(^|\n)-[^\n]* \\./[^\n]*" regular_lines "${listing}")
set(packaged "")
foreach(line ${regular_lines})
  string(REGEX REPLACE ".* \\./" "" file "${line}")
  list(APPEND packaged "${file}")
endforeach()
expect_same_files("the package holds" "${packaged}" "${expected}")
# What the tool needs in its place, whatever the install rules say.
foreach(needed usr/bin/pic32boot usr/bin/pic32boot-cli usr/bin/pic32boot-sim
               usr/share/applications/pic32boot.desktop
               usr/share/icons/hicolor/scalable/apps/pic32boot.svg
               usr/share/man/man1/pic32boot.1.gz usr/share/man/man1/pic32boot-cli.1.gz
               usr/share/man/man1/pic32boot-sim.1.gz usr/lib/udev/rules.d/70-pic32boot.rules
               usr/share/doc/pic32boot/copyright usr/share/doc/pic32boot/changelog.gz)
  if(NOT needed IN_LIST packaged)
    fail("the package lacks ${needed}")
  endif()
endforeach()

# The control fields.
foreach(field Package Version Architecture Maintainer Section Priority)
  run(value dpkg-deb --field "${deb}" ${field})
  string(STRIP "${value}" value)
  set(control_${field} "${value}")
  if(value STREQUAL "")
    fail("the package has no ${field} field")
  endif()
endforeach()
if(NOT control_Package STREQUAL "pic32boot" OR NOT control_Version STREQUAL "${VERSION}" OR
   NOT control_Architecture STREQUAL "${arch}")
  fail("Package ${control_Package}, Version ${control_Version}, Architecture "
       "${control_Architecture}; expected pic32boot, ${VERSION}, ${arch}")
endif()
run(depends dpkg-deb --field "${deb}" Depends)
foreach(library libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6
                qt6-qpa-plugins qt6-translations-l10n)
  if(NOT depends MATCHES "(^|, )${library}( \\(|,|\n|$)")
    fail("Depends lacks ${library}: ${depends}")
  endif()
endforeach()

# The programs in the package, each with the project's version.
set(root "${WORK}/root")
run(ignored dpkg-deb --extract "${deb}" "${root}")
foreach(program pic32boot pic32boot-cli pic32boot-sim)
  run(said "${root}/usr/bin/${program}" --version)
  if(NOT said STREQUAL "${program} ${VERSION}\n")
    fail("${program} --version printed '${said}', expected '${program} ${VERSION}'")
  endif()
endforeach()
# The changelog's latest entry is this version; the man pages name it too.
run(changelog gzip -dc "${root}/usr/share/doc/pic32boot/changelog.gz")
if(NOT changelog MATCHES "^pic32boot \\(${VERSION}\\) ")
  string(REGEX MATCH "^[^\n]*" first "${changelog}")
  fail("the changelog's latest entry is '${first}': add one for ${VERSION} "
       "(packaging/debian/changelog)")
endif()
run(page gzip -dc "${root}/usr/share/man/man1/pic32boot-cli.1.gz")
if(NOT page MATCHES "\n\\.TH [^\n]*\"pic32boot ${VERSION}\"")
  fail("pic32boot-cli.1 does not name version ${VERSION}")
endif()

# The maintainer scripts reload udev's rules only where udev runs: with a stand-in udevadm that
# notes its calls, they call it exactly when udev's control socket is there.
set(control "${WORK}/control")
run(ignored dpkg-deb --control "${deb}" "${control}")
set(bin "${WORK}/bin")
set(calls "${WORK}/udevadm-calls")
file(WRITE "${bin}/udevadm" "#!/bin/sh\necho \"$*\" >>'${calls}'\n")
file(CHMOD "${bin}/udevadm" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(IS_DIRECTORY /run/udev/control OR NOT EXISTS /run/udev/control)
  set(udev_runs FALSE)
else()
  set(udev_runs TRUE)
endif()
foreach(script_and_argument "postinst;configure" "postrm;remove" "postrm;purge")
  list(GET script_and_argument 0 script)
  list(GET script_and_argument 1 argument)
  if(NOT EXISTS "${control}/${script}")
    fail("the package has no ${script}")
  endif()
  file(REMOVE "${calls}")
  run(ignored ${CMAKE_COMMAND} -E env "PATH=${bin}:$ENV{PATH}" "${control}/${script}" ${argument})
  if(EXISTS "${calls}")
    file(READ "${calls}" called)
  else()
    set(called "")
  endif()
  if(udev_runs AND NOT called MATCHES "control --reload-rules")
    fail("${script} ${argument} did not reload udev's rules; it called: '${called}'")
  elseif(NOT udev_runs AND NOT called STREQUAL "")
    fail("${script} ${argument} called udevadm where udev does not run: '${called}'")
  endif()
endforeach()
