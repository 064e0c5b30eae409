# cmake -P script behind the install.package test: install into a fresh prefix, check the layout, then
# build and run the consumer project with find_package and a program with pkg-config against it.
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok\n${out}")
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The layout every part relies on to find the next one.
set(expected
  lib/kestrivox/kestrivox.so
  lib/kestrivox/libkestrivox_host_c.so
  ${LIBDIR}/libkestrivox_fft.a
  include/kestrivox/fft/real_fft.h
  include/kestrivox/capi/kestrivox_host_c.h
  ${LIBDIR}/cmake/Kestrivox/KestrivoxConfig.cmake
  ${LIBDIR}/cmake/Kestrivox/KestrivoxConfigVersion.cmake
  ${LIBDIR}/pkgconfig/kestrivox-fft.pc
  lib/python3/dist-packages/kestrivox/__init__.py
  lib/python3/dist-packages/kestrivox/fft.py)
if(HAVE_TOOL)
  list(APPEND expected bin/kestrivox)
endif()
if(HAVE_LV2)
  foreach(file manifest.ttl kestrivox.ttl kestrivox_lv2.so kestrivox.so)
    list(APPEND expected lib/lv2/kestrivox.lv2/${file})
  endforeach()
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "cmake --install did not install ${file} into ${prefix}")
  endif()
endforeach()
file(GLOB_RECURSE caches ${prefix}/*__pycache__*)
if(caches)
  message(FATAL_ERROR "the install carries Python caches: ${caches}")
endif()

# find_package(Kestrivox) from a project of its own.
set(configure_args -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN_FILE)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run("configure the consumer" ${CMAKE_COMMAND} ${configure_args})
run("build the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
foreach(program fft_consumer fft_consumer_c host_consumer)
  run("run ${program}" ${WORK_DIR}/consumer/${program})
endforeach()

# pkg-config kestrivox-fft: PKG_CONFIG_LIBDIR names the prefix alone, so nothing else can answer.
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
execute_process(COMMAND pkg-config --cflags --libs kestrivox-fft
  RESULT_VARIABLE result OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config kestrivox-fft failed: ${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
list(JOIN flags " " shown)
run("build with pkg-config (${shown})" ${CXX_COMPILER} ${cxx_flags} -std=c++17 ${CONSUMER_DIR}/fft_consumer.cpp
  ${flags} -o ${WORK_DIR}/fft_consumer_pkgconfig)
run("run the pkg-config build" ${WORK_DIR}/fft_consumer_pkgconfig)

# The installed tool finds the installed module at ../lib/kestrivox relative to itself.
if(HAVE_TOOL)
  run("installed kestrivox info" ${CMAKE_COMMAND} -E env --unset=KESTRIVOX_MODULE ${prefix}/bin/kestrivox info)
  string(FIND "${run_output}" "${prefix}/lib/kestrivox/kestrivox.so" found)
  if(found LESS 0)
    message(FATAL_ERROR "the installed tool did not load the installed module:\n${run_output}")
  endif()
endif()

# The installed bundle is whole: an LV2 host lists every plug-in in it and instantiates one
# (lv2apply runs it on a short file), with the module found beside the adapter.
find_program(LV2APPLY lv2apply)
find_program(SOX sox)
if(HAVE_LV2 AND POINTER_SIZE EQUAL 8 AND LV2APPLY AND SOX)
  run("sox" ${SOX} -n -r 48000 -c 1 -b 32 -e floating-point ${WORK_DIR}/click.wav synth 2000s square 10)
  run("installed LV2 bundle in lv2apply" ${CMAKE_COMMAND} -E env --unset=KESTRIVOX_MODULE
    LV2_PATH=${prefix}/lib/lv2 ${LV2APPLY} -i ${WORK_DIR}/click.wav -o ${WORK_DIR}/mics.wav urn:kestrivox:lv2:array-4)
  if(NOT EXISTS ${WORK_DIR}/mics.wav)
    message(FATAL_ERROR "lv2apply wrote no output with the installed bundle")
  endif()
endif()

# The installed Python package finds the installed C API relative to itself (64-bit builds: the
# system's Python is a 64-bit program).
if(POINTER_SIZE EQUAL 8 AND EXISTS /usr/bin/python3)
  set(check [=[
import sys, numpy as np, kestrivox
prefix = sys.argv[1]
assert kestrivox.library_path.resolve().is_relative_to(prefix), kestrivox.library_path
assert kestrivox.default_module_path().startswith(prefix), kestrivox.default_module_path()
y = kestrivox.simulate(np.eye(1, 100)[0], 48000, mics=2, spacing=0.0)
assert y.shape == (2, 100 + 1536) and abs(y[1, 1536] - 1.0) < 1e-12, y.shape
print("installed Python package: ok,", kestrivox.library_path)
]=])
  run("installed Python package" ${CMAKE_COMMAND} -E env --unset=KESTRIVOX_BUILD_DIR --unset=KESTRIVOX_LIBRARY_DIR
    --unset=KESTRIVOX_MODULE PYTHONPATH=${prefix}/lib/python3/dist-packages PYTHONDONTWRITEBYTECODE=1
    /usr/bin/python3 -c "${check}" ${prefix})
endif()

# pip installs the package offline from the prefix; the copy it makes carries the C API and the module.
if(POINTER_SIZE EQUAL 8 AND EXISTS /usr/bin/python3)
  set(site ${WORK_DIR}/pip-site)
  run("pip install from the prefix" ${CMAKE_COMMAND} -E env --unset=KESTRIVOX_BUILD_DIR --unset=PYTHONPATH
    /usr/bin/python3 -m pip install --no-deps --no-build-isolation --no-index --disable-pip-version-check
    --target ${site} ${prefix}/share/kestrivox/python)
  run("pip-installed Python package" ${CMAKE_COMMAND} -E env --unset=KESTRIVOX_BUILD_DIR --unset=KESTRIVOX_LIBRARY_DIR
    --unset=KESTRIVOX_MODULE PYTHONPATH=${site} PYTHONDONTWRITEBYTECODE=1
    /usr/bin/python3 -c "${check}" ${site})
endif()
