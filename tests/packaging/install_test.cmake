# Installs a build tree into a fresh prefix, checks the layout, builds examples/minimal-host against the
# installed CMake package, runs it, and checks that pkg-config resolves inside the prefix.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=... [-DSANITIZE=address,undefined] -P install_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REAL_PATH ${WORK_DIR} work_real)
set(prefix ${work_real}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file
    include/tarn/codecs.h include/tarn/codec_types.h include/tarn/codec_diagnostics.h include/tarn/export.h
    include/tarn/util/image.h include/tarn/util/log.h
    ${LIBDIR}/libtarnsdk-codecs.so.1 ${LIBDIR}/libtarnsdk-util.so.1
    ${LIBDIR}/cmake/TarnCodecs/TarnCodecsConfig.cmake ${LIBDIR}/cmake/TarnCodecs/TarnCodecsConfigVersion.cmake
    ${LIBDIR}/pkgconfig/tarnsdk-codecs.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Every exported header is reachable through the umbrella header.
file(READ ${prefix}/include/tarn/codecs.h umbrella)
file(GLOB headers RELATIVE ${prefix}/include ${prefix}/include/tarn/*.h)
foreach(header IN LISTS headers)
  if(NOT header STREQUAL "tarn/codecs.h" AND NOT umbrella MATCHES "#include <${header}>")
    message(FATAL_ERROR "umbrella header lacks ${header}")
  endif()
endforeach()

set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE} -fno-omit-frame-pointer")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/minimal-host -B ${WORK_DIR}/example -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Debug
    "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/example)
run(${WORK_DIR}/example/minimal-host ${WORK_DIR}/ramp.bmp)
if(NOT output MATCHES "Decoder info:\n\tSoftware decoding: \n\t\tH264 format \t-> FFMpeg decoder\n"
   OR NOT output MATCHES "wrote 61x31 bitmap")
  message(FATAL_ERROR "unexpected output of minimal-host:\n${output}")
endif()
file(SIZE ${WORK_DIR}/ramp.bmp size)
math(EXPR expected "61 * 31 * 3 + 1078")
if(NOT size EQUAL expected)
  message(FATAL_ERROR "ramp.bmp has ${size} bytes, expected ${expected}")
endif()

run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig pkg-config --cflags --libs tarnsdk-codecs)
separate_arguments(flags UNIX_COMMAND "${output}")
set(include_found FALSE)
set(libdir_found FALSE)
foreach(flag IN LISTS flags)
  if(flag MATCHES "^-I(.*)$")
    file(REAL_PATH "${CMAKE_MATCH_1}" path)
    if(path STREQUAL "${prefix}/include")
      set(include_found TRUE)
    endif()
  elseif(flag MATCHES "^-L(.*)$")
    file(REAL_PATH "${CMAKE_MATCH_1}" path)
    if(path STREQUAL "${prefix}/${LIBDIR}")
      set(libdir_found TRUE)
    endif()
  endif()
endforeach()
if(NOT include_found OR NOT libdir_found OR NOT output MATCHES "-ltarnsdk-codecs -ltarnsdk-util")
  message(FATAL_ERROR "pkg-config does not point into the prefix: ${output}")
endif()
message(STATUS "installed layout, CMake package, example and pkg-config all fine")
