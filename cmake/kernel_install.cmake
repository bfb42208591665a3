# Installs the library, its message file, the headers of the host interface and a package config,
# so that a project outside this tree can do find_package(kernel) and link kernel::kernel.
# A consumer links the library and attaches it itself (platform/library_entry.h), so the
# host-side loader stays a build-tree tool.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KERNEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kernel)
set(KERNEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kernel)

install(TARGETS kernel EXPORT kernelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${KERNEL_INSTALL_INCLUDEDIR})
# The library refuses to load without its message file beside itself.
install(FILES ${KERNEL_LIB_DIR}/kernel.msg DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers keep their paths below the source root, sub-folders included, so that a consumer's
# #include "runtime/messages/error.h" reads as it does inside the tree. The .def lists are read by headers
# too (the message codes).
if(NOT KERNEL_SUBSYSTEMS)
  message(FATAL_ERROR "kernel_install.cmake needs the list of subsystem folders in KERNEL_SUBSYSTEMS")
endif()
foreach(dir IN LISTS KERNEL_SUBSYSTEMS)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.def)
  # The loader's header declares what only the build tree's loader implements.
  list(REMOVE_ITEM headers platform/host_loader.h)
  foreach(header IN LISTS headers)
    get_filename_component(header_dir ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${KERNEL_INSTALL_INCLUDEDIR}/${header_dir})
  endforeach()
endforeach()

install(EXPORT kernelTargets NAMESPACE kernel:: DESTINATION ${KERNEL_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kernelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kernelConfig.cmake
  INSTALL_DESTINATION ${KERNEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kernelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kernelConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kernelConfigVersion.cmake
  DESTINATION ${KERNEL_INSTALL_CMAKEDIR})
