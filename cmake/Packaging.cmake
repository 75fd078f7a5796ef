include(CMakePackageConfigHelpers)

install(TARGETS tarnsdk-codecs EXPORT TarnCodecsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET ajpeg2000)
  install(TARGETS ajpeg2000 EXPORT TarnCodecsTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tarn DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

install(EXPORT TarnCodecsTargets
  NAMESPACE TarnCodecs::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/TarnCodecs)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarnCodecsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarnCodecsConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/TarnCodecs)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarnCodecsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarnCodecsConfig.cmake ${PROJECT_BINARY_DIR}/TarnCodecsConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/TarnCodecs)

# The .pc file finds its prefix relative to itself, so an installed tree can be moved.
file(RELATIVE_PATH TARN_PC_PREFIX_FROM_PCDIR /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarnsdk-codecs.pc.in ${PROJECT_BINARY_DIR}/tarnsdk-codecs.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnsdk-codecs.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
