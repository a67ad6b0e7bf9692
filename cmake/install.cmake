# What `cmake --install` puts under the prefix (scripts/install wraps it):
#   lib/libtarvokit.so.X.Y.Z     the shared engine, soname libtarvokit.so.X.Y
#   include/tarvokit/*.h         the public headers
#   bin/tarsh, bin/tarvocgi      the hosts, with the engine linked in
#   lib/pkgconfig/tarvokit.pc    for pkg-config
#   lib/cmake/tarvokit/          for find_package(tarvokit): tarvokit::tarvokit
# Both descriptions locate the prefix from where they lie, so an installed
# tree still works after it is moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Before 1.0 a minor version may change the library's binary interface, so
# the soname carries major and minor.
set(TARVOKIT_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set_target_properties(tarvokit PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${TARVOKIT_SOVERSION})
install(TARGETS tarvokit LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/tarvokit
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

foreach(host tarsh tarvocgi)
  if(TARGET ${host})
    install(TARGETS ${host} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# pkg-config: the prefix is reckoned from the .pc file's own folder.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH TARVOKIT_PC_TO_PREFIX /prefix/${pkgconfig_dir} /prefix)
string(REGEX REPLACE "/$" "" TARVOKIT_PC_TO_PREFIX "${TARVOKIT_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/tarvokit.pc.in ${CMAKE_BINARY_DIR}/tarvokit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tarvokit.pc DESTINATION ${pkgconfig_dir})

# The CMake package: an imported target made by hand, so that a host sees
# the library and its headers only, none of the engine's own dependencies.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tarvokit)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/tarvokitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/tarvokitConfig.cmake
  INSTALL_DESTINATION ${package_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tarvokitConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tarvokitConfig.cmake
  ${CMAKE_BINARY_DIR}/tarvokitConfigVersion.cmake DESTINATION ${package_dir})
