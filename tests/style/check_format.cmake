# cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P check_format.cmake
# Fails naming every file that `clang-format -i` would change. Build trees
# (build*/) and the generated small-order kernels (.inc) are not looked at.
file(GLOB_RECURSE candidates RELATIVE ${ROOT} ${ROOT}/*.c ${ROOT}/*.cpp ${ROOT}/*.h)
set(files "")
foreach(f IN LISTS candidates)
  if(NOT f MATCHES "^(build[^/]*|out|\\.git)/")
    list(APPEND files ${f})
  endif()
endforeach()
list(LENGTH files count)
# One run over every file; each place it would change is reported as
# "<file>:<line>:<column>: error: code should be clang-formatted".
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files} WORKING_DIRECTORY ${ROOT}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE report)
set(unformatted "")
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error:" places "${report}")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" file "${place}")
    list(APPEND unformatted ${file})
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "clang-format failed (${status}):\n${report}")
  endif()
endif()
if(unformatted)
  list(JOIN unformatted "\n  " text)
  message(FATAL_ERROR "not in the house style (run clang-format -i on them):\n  ${text}")
endif()
message(STATUS "${count} files in the house style")
