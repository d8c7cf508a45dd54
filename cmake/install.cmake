# What `cmake --install` gives: the two shared libraries with a versioned SONAME (and the
# X11 desktop's module under brisklane/ beside them), the public
# headers under include/brisklane/, the CMake package (find_package(Brisklane) with the
# targets Brisklane::brisklane and Brisklane::platform), pkg-config files (brisklane,
# brisklane-platform), brisk and its manual page. The version is the project's.
include(CMakePackageConfigHelpers)

foreach(library brisk_platform brisklane)
  set_target_properties(${library} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
endforeach()
set_target_properties(brisk_platform PROPERTIES EXPORT_NAME platform)
# The serial library finds the platform beside it, wherever the prefix was moved.
set_target_properties(brisklane PROPERTIES INSTALL_RPATH "$ORIGIN")

set(BRISK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brisklane)
install(TARGETS brisk_platform brisklane EXPORT BrisklaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/brisklane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The X11 desktop's module, where the platform library looks for it (brisklane/ beside it)
# and where brisk's run path leads.
if(TARGET brisk_x11)
  install(TARGETS brisk_x11 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/brisklane)
endif()
install(EXPORT BrisklaneTargets NAMESPACE Brisklane:: DESTINATION ${BRISK_CMAKE_DIR})

configure_package_config_file(cmake/BrisklaneConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/BrisklaneConfig.cmake INSTALL_DESTINATION ${BRISK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/BrisklaneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/BrisklaneConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/BrisklaneConfigVersion.cmake
        DESTINATION ${BRISK_CMAKE_DIR})

# The files name the prefix by their own place, so a prefix given to `cmake --install` or a
# moved tree is found.
file(RELATIVE_PATH BRISK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" BRISK_PC_TO_PREFIX "${BRISK_PC_TO_PREFIX}")
foreach(pc brisklane brisklane-platform)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

install(FILES man/brisk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
