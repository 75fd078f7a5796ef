# Packaging checks (included from tests/CMakeLists.txt).

# Each public header compiles on its own: one generated source per header, built on demand by the test.
file(GLOB TARN_PUBLIC_HEADERS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/include/tarn/*.h
  ${PROJECT_SOURCE_DIR}/platform/tarnsdk-util/include/tarn/util/*.h
  ${PROJECT_SOURCE_DIR}/platform/ajpeg2000/include/*.h)
set(TARN_HEADER_CHECK_SOURCES "")
foreach(header IN LISTS TARN_PUBLIC_HEADERS)
  string(REGEX REPLACE "^.*/include/" "" included ${header})
  string(MAKE_C_IDENTIFIER ${included} id)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${id}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include <${included}>\n#include <${included}>\n")
  list(APPEND TARN_HEADER_CHECK_SOURCES ${source})
endforeach()
add_library(tarn_public_header_check OBJECT EXCLUDE_FROM_ALL ${TARN_HEADER_CHECK_SOURCES})
target_compile_options(tarn_public_header_check PRIVATE ${TARN_WARNINGS})
target_link_libraries(tarn_public_header_check PRIVATE tarnsdk-codecs)
if(TARGET ajpeg2000)
  target_link_libraries(tarn_public_header_check PRIVATE ajpeg2000)
endif()
add_test(NAME public_headers_compile_alone
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tarn_public_header_check)
set_tests_properties(public_headers_compile_alone PROPERTIES TIMEOUT 600)

# Install into a temporary prefix, build and run every example against it, check pkg-config.
add_test(NAME install_and_build_examples
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_test
    -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
    -DSANITIZE=${TARN_SANITIZE}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_test.cmake)
set_tests_properties(install_and_build_examples PROPERTIES TIMEOUT 600)
