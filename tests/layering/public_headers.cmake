# The layers see each other only through their public headers:
#   - outside fft/ the engine is seen only through fft/real_fft.h (its own
#     tests in tests/fft/ may look at its internals);
#   - outside module/ the module is seen only through module/host/, the
#     header a host and the effect share (its own tests in tests/module/ may
#     look inside the effect).
# Every #include of every source under ROOT is checked, relative paths too;
# build trees (folders with a CMakeCache.txt) and .git are skipped. Prints
# each offending line and fails when there is one.
#
#   cmake -DROOT=<source tree> -P public_headers.cmake
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "public_headers.cmake: pass -DROOT=<source tree>")
endif()

file(GLOB top RELATIVE ${ROOT} ${ROOT}/*)
set(files "")
foreach(entry IN LISTS top)
  if(entry STREQUAL ".git" OR EXISTS ${ROOT}/${entry}/CMakeCache.txt)
    continue()
  endif()
  if(IS_DIRECTORY ${ROOT}/${entry})
    file(GLOB_RECURSE found RELATIVE ${ROOT}
         ${ROOT}/${entry}/*.h ${ROOT}/${entry}/*.hpp ${ROOT}/${entry}/*.c ${ROOT}/${entry}/*.cc
         ${ROOT}/${entry}/*.cpp ${ROOT}/${entry}/*.inc)
    list(APPEND files ${found})
  elseif(entry MATCHES "\\.(h|hpp|c|cc|cpp|inc)$")
    list(APPEND files ${entry})
  endif()
endforeach()

set(offences 0)
foreach(file IN LISTS files)
  # The checker's own sample violations are not part of the tree it guards.
  if(file MATCHES "^tests/layering/fixture/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" path "${line}")
    # ../fft/x.h from a neighbouring folder names the same header as fft/x.h.
    string(REGEX REPLACE "^(\\.\\.?/)+" "" path "${path}")
    set(why "")
    if(path MATCHES "^fft/" AND NOT path STREQUAL "fft/real_fft.h"
       AND NOT file MATCHES "^(fft|tests/fft)/")
      set(why "an engine-internal header outside fft/")
    elseif(path MATCHES "^module/" AND NOT path MATCHES "^module/host/"
           AND NOT file MATCHES "^(module|tests/module)/")
      set(why "the module's own header outside module/")
    endif()
    if(why)
      message("${file}: ${line}  (${why})")
      math(EXPR offences "${offences} + 1")
    endif()
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) past a layer's public header")
endif()
message("layering: ${ROOT}: every include goes through a public header")
