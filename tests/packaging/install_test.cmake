# Installs a build tree into a fresh prefix, checks the layout, builds every program under examples/ against
# the installed CMake package, runs each one on the committed fixtures and checks its output, and checks
# that pkg-config resolves inside the prefix.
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
# Configures and builds examples/<name> against the prefix into ${WORK_DIR}/<name>.
function(build_example name)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/${name} -B ${WORK_DIR}/${name} -G Ninja
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Debug
      "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${name})
endfunction()

set(data ${SOURCE_DIR}/tests/data)

build_example(minimal-host)
run(${WORK_DIR}/minimal-host/minimal-host ${WORK_DIR}/ramp.bmp)
if(NOT output MATCHES "Decoder info:\n\tSoftware decoding: \n\t\tH264 format \t-> FFMpeg decoder\n"
   OR NOT output MATCHES "wrote 61x31 bitmap")
  message(FATAL_ERROR "unexpected output of minimal-host:\n${output}")
endif()
file(SIZE ${WORK_DIR}/ramp.bmp size)
math(EXPR expected "61 * 31 * 3 + 1078")
if(NOT size EQUAL expected)
  message(FATAL_ERROR "ramp.bmp has ${size} bytes, expected ${expected}")
endif()

# Live viewer: every access unit of the clip decoded on the worker thread, each frame received in the
# main thread.
build_example(live-viewer)
run(${WORK_DIR}/live-viewer/live-viewer ${data}/h264_baseline_62x34.h264)
if(NOT output MATCHES "received 10 of 10 frames in the UI thread, 62x34, 0 errors")
  message(FATAL_ERROR "unexpected output of live-viewer:\n${output}")
endif()

# Player: a clip with reordering (the last pictures come only from the flush) to a PNG of the frame size.
build_example(player)
run(${WORK_DIR}/player/player ${data}/h264_bframes_62x34.h264 ${WORK_DIR}/last.png)
if(NOT output MATCHES "decoded 10 frames, saved the last as 62x34 image")
  message(FATAL_ERROR "unexpected output of player:\n${output}")
endif()
file(READ ${WORK_DIR}/last.png png_header LIMIT 24 HEX)
# PNG signature, IHDR, width 62, height 34.
if(NOT png_header MATCHES "^89504e470d0a1a0a0000000d494844520000003e00000022$")
  message(FATAL_ERROR "last.png is not a 62x34 PNG: ${png_header}")
endif()

# Exporter: an MP4 with both streams, about two seconds long.
build_example(exporter)
run(${WORK_DIR}/exporter/exporter ${WORK_DIR}/export.mp4)
if(NOT output MATCHES "wrote [^\n]*export.mp4: 50 pictures 160x120 H.264, AAC")
  message(FATAL_ERROR "unexpected output of exporter:\n${output}")
endif()
find_program(FFPROBE ffprobe)
if(FFPROBE)
  run(${FFPROBE} -v error -show_entries stream=codec_name,width,height,sample_rate:format=duration
      -of default=noprint_wrappers=1 ${WORK_DIR}/export.mp4)
  if(NOT output MATCHES "codec_name=h264\nwidth=160\nheight=120\n" OR NOT output MATCHES "codec_name=aac\nsample_rate=16000\n"
     OR NOT output MATCHES "duration=(1\\.9|2\\.0|2\\.1)")
    message(FATAL_ERROR "export.mp4 does not hold the expected streams:\n${output}")
  endif()
endif()
# The tone before and after the audio gap (pictures 20 to 29: 0.8 s to 1.2 s), silence inside it.
find_program(FFMPEG ffmpeg)
if(FFMPEG)
  foreach(window "0.2;0.4;tone" "0.95;0.15;silence" "1.4;0.4;tone")
    list(GET window 0 start)
    list(GET window 1 length)
    list(GET window 2 expected)
    execute_process(COMMAND ${FFMPEG} -hide_banner -nostats -ss ${start} -t ${length} -i ${WORK_DIR}/export.mp4
                    -vn -af volumedetect -f null -
                    RESULT_VARIABLE result ERROR_VARIABLE volume OUTPUT_QUIET)
    if(NOT result EQUAL 0 OR NOT volume MATCHES "max_volume: (-?[0-9.]+) dB")
      message(FATAL_ERROR "cannot measure the audio of export.mp4:\n${volume}")
    endif()
    set(db ${CMAKE_MATCH_1})
    if((expected STREQUAL "tone" AND db LESS -20) OR (expected STREQUAL "silence" AND db GREATER -60))
      message(FATAL_ERROR "export.mp4 from ${start} s for ${length} s: ${expected} expected, peak ${db} dB")
    endif()
  endforeach()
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
message(STATUS "installed layout, CMake package, examples and pkg-config all fine")
