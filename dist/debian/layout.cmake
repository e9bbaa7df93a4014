# Run by CPack on the staged tree of the Debian package, before it is packed: what Debian's
# policy asks of a package beyond the installed tree. The programs are games, so they live
# in /usr/games; manual pages and the changelog are gzipped with -9n (no name, no time, so
# the package is the same bytes from the same build); the licence is the copyright file.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
set(doc ${usr}/share/doc/pelvanto)

# gzip_file(FROM TO): TO is FROM gzipped as Debian wants it.
function(gzip_file from to)
  execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${to} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${from} failed")
  endif()
endfunction()

file(MAKE_DIRECTORY ${usr}/games)
file(GLOB programs ${usr}/bin/*)
foreach(program ${programs})
  get_filename_component(name ${program} NAME)
  file(RENAME ${program} ${usr}/games/${name})
endforeach()
file(REMOVE_RECURSE ${usr}/bin)

file(GLOB pages ${usr}/share/man/man6/*.6)
foreach(page ${pages})
  gzip_file(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()

file(COPY_FILE ${CPACK_PELVANTO_DEBIAN_FILES}/copyright ${doc}/copyright)
file(REMOVE ${doc}/LICENSE)
gzip_file(${CPACK_PELVANTO_DEBIAN_FILES}/changelog ${doc}/changelog.gz)
