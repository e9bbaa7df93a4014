# The environment of the tests that open windows and GL contexts.
#
# Mesa and SDL keep some allocations until exit; tests/lsan.supp names their libraries. Mesa
# unloads its GL driver when the display closes, after which LeakSanitizer can no longer name
# it, so the sanitizer build preloads the driver (after the ASan runtime) to keep it mapped.
set(PELVANTO_LSAN_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
set(PELVANTO_GL_PRELOAD "")
if(PELVANTO_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE pelvanto_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(PELVANTO_MESA_DRIVER swrast_dri.so
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib64/dri /usr/lib/dri NO_DEFAULT_PATH)
  if(PELVANTO_MESA_DRIVER AND EXISTS "${pelvanto_asan_runtime}")
    set(PELVANTO_GL_PRELOAD "${pelvanto_asan_runtime}:${PELVANTO_MESA_DRIVER}")
  endif()
endif()
