# What `cmake --install` puts into the prefix:
#   bin/kestrivox                                   the command-line tool
#   lib/kestrivox/kestrivox.so                      the effect module (the tool looks for it at ../lib/kestrivox)
#   lib/kestrivox/libkestrivox_host_c.so            the C API (finds the module next to itself)
#   <libdir>/libkestrivox_fft.a                     the FFT engine
#   include/kestrivox/fft/real_fft.h                its header (also include/kestrivox/capi/kestrivox_host_c.h)
#   <libdir>/cmake/Kestrivox/                       find_package(Kestrivox): Kestrivox::fft, Kestrivox::host_c
#   <libdir>/pkgconfig/kestrivox-fft.pc             pkg-config kestrivox-fft
#   lib/python3/dist-packages/kestrivox/            the Python package (finds the C API at ../../../kestrivox)
#   share/kestrivox/python/                         the same package for pip (pyproject.toml), the C API
#                                                   and the module linked into kestrivox/lib/
#   lib/lv2/kestrivox.lv2/                          the LV2 plug-ins: data, adapter and a copy of the module (lv2/)
# The tool, the module, the C API and the Python package keep fixed relative places ("lib", not <libdir>),
# because each of them finds the next one relative to itself.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KESTRIVOX_INSTALL_MODULEDIR "lib/kestrivox")
set(KESTRIVOX_INSTALL_PYTHONDIR "lib/python3/dist-packages")
set(KESTRIVOX_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/kestrivox")
set(KESTRIVOX_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Kestrivox")
set(KESTRIVOX_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

if(TARGET kestrivox_cli)
  install(TARGETS kestrivox_cli RUNTIME DESTINATION bin)
endif()
if(TARGET kestrivox_module)
  install(TARGETS kestrivox_module LIBRARY DESTINATION ${KESTRIVOX_INSTALL_MODULEDIR})
endif()
install(TARGETS kestrivox_host_c LIBRARY DESTINATION ${KESTRIVOX_INSTALL_MODULEDIR})
install(TARGETS kestrivox_fft ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/fft/real_fft.h DESTINATION ${KESTRIVOX_INSTALL_INCLUDEDIR}/fft)
install(FILES ${PROJECT_SOURCE_DIR}/capi/kestrivox_host_c.h DESTINATION ${KESTRIVOX_INSTALL_INCLUDEDIR}/capi)

# CMake package: hand-written imported targets, relocatable through PACKAGE_PREFIX_DIR.
set(KESTRIVOX_FFT_ARCHIVE "${CMAKE_INSTALL_LIBDIR}/${CMAKE_STATIC_LIBRARY_PREFIX}kestrivox_fft${CMAKE_STATIC_LIBRARY_SUFFIX}")
set(KESTRIVOX_HOST_C_LIBRARY "${KESTRIVOX_INSTALL_MODULEDIR}/${CMAKE_SHARED_LIBRARY_PREFIX}kestrivox_host_c${CMAKE_SHARED_LIBRARY_SUFFIX}")
set(KESTRIVOX_MODULE_FILE "${KESTRIVOX_INSTALL_MODULEDIR}/kestrivox.so")
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/KestrivoxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/KestrivoxConfig.cmake
  INSTALL_DESTINATION ${KESTRIVOX_INSTALL_CMAKEDIR}
  PATH_VARS KESTRIVOX_FFT_ARCHIVE KESTRIVOX_HOST_C_LIBRARY KESTRIVOX_MODULE_FILE KESTRIVOX_INSTALL_INCLUDEDIR)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/KestrivoxConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/KestrivoxConfig.cmake
  ${PROJECT_BINARY_DIR}/package/KestrivoxConfigVersion.cmake
  DESTINATION ${KESTRIVOX_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the .pc file's own place, so the file works in any prefix.
file(RELATIVE_PATH KESTRIVOX_PC_TO_PREFIX "/prefix/${KESTRIVOX_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" KESTRIVOX_PC_TO_PREFIX "${KESTRIVOX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kestrivox.pc.in ${PROJECT_BINARY_DIR}/package/kestrivox-fft.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/kestrivox-fft.pc DESTINATION ${KESTRIVOX_INSTALL_PKGCONFIGDIR})

# The Python package, sources only (it loads the C API with ctypes).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/kestrivox
  DESTINATION ${KESTRIVOX_INSTALL_PYTHONDIR}
  FILES_MATCHING PATTERN "*.py"
  PATTERN "__pycache__" EXCLUDE)

# The package for pip: `pip install <prefix>/share/kestrivox/python` copies the C API and the module,
# reached through relative links, into the package it installs.
set(KESTRIVOX_INSTALL_PIPDIR "share/kestrivox/python")
install(FILES ${PROJECT_SOURCE_DIR}/python/pyproject.toml ${PROJECT_SOURCE_DIR}/python/setup.py
  DESTINATION ${KESTRIVOX_INSTALL_PIPDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/kestrivox
  DESTINATION ${KESTRIVOX_INSTALL_PIPDIR}
  FILES_MATCHING PATTERN "*.py"
  PATTERN "__pycache__" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/python/kestrivox/VERSION DESTINATION ${KESTRIVOX_INSTALL_PIPDIR}/kestrivox)
file(RELATIVE_PATH KESTRIVOX_PIP_TO_MODULEDIR "/prefix/${KESTRIVOX_INSTALL_PIPDIR}/kestrivox/lib"
  "/prefix/${KESTRIVOX_INSTALL_MODULEDIR}")
install(CODE "
  set(pip_lib \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KESTRIVOX_INSTALL_PIPDIR}/kestrivox/lib\")
  file(MAKE_DIRECTORY \"\${pip_lib}\")
  foreach(name libkestrivox_host_c.so kestrivox.so)
    file(CREATE_LINK \"${KESTRIVOX_PIP_TO_MODULEDIR}/\${name}\" \"\${pip_lib}/\${name}\" SYMBOLIC)
  endforeach()")
