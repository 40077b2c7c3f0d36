# Run by CPack in the staging folder of the Debian package, after `cmake --install` and before the
# package is made: compresses the man pages and adds the copyright file and the changelog, as
# Debian's packaging tools do. gzip -9n: best compression and no name or time stamp inside, so
# that the same files give the same package.
set(usr "${CPACK_TEMPORARY_DIRECTORY}/usr")
if(NOT IS_DIRECTORY "${usr}")
  message(FATAL_ERROR "no usr/ in the staging folder ${CPACK_TEMPORARY_DIRECTORY}")
endif()

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed (${status})")
  endif()
endfunction()

file(GLOB man_pages "${usr}/${CPACK_PIC32BOOT_MANDIR}/man*/*.[1-9]")
foreach(page ${man_pages})
  gzip_in_place("${page}")
endforeach()

set(doc "${usr}/${CPACK_PIC32BOOT_DOCDIR}")
file(COPY "${CPACK_PIC32BOOT_DEBIAN_DIR}/copyright" "${CPACK_PIC32BOOT_DEBIAN_DIR}/changelog"
     DESTINATION "${doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_in_place("${doc}/changelog")
