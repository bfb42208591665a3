# Installs the library, its message file, the headers of the host interface and a package config,
# so that a project outside this tree can do find_package(kernel) and link kernel::kernel.
# A consumer links the library and attaches it itself (dll_entry, kernel/startup.h), so the
# host-side loader stays a build-tree tool.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KERNEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kernel)
set(KERNEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kernel)

# A host includes "kernel/kernel.h" (or one concern's umbrella), found below include/kernel/ as
# every installed header is.
install(TARGETS kernel EXPORT kernelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${KERNEL_INSTALL_INCLUDEDIR})
# The library refuses to load without its message file beside itself.
install(FILES ${KERNEL_LIB_DIR}/kernel.msg DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The host interface: the umbrella headers of kernel/ (one per concern, kernel.h over them) and
# every header they reach through quoted includes, each keeping its path below the source root,
# so that "model/topology/body.h" reads as it does inside the tree; .def lists that headers read
# (the message codes) come with them. Nothing else is installed: the tests, inside the tree, keep
# every header. The closure is taken at configure time (each CI run configures afresh); the
# consumer build (tools/consumer/run.sh) compiles the umbrellas against the installed set alone,
# so a header left out fails there.
function(kernel_header_closure out)
  set(pending ${ARGN})
  set(closure "")
  # Each header is read once, so the walk ends when no new header is reached.
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${included})
        message(FATAL_ERROR "${header} includes ${included}, which is no file below the source root")
      endif()
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

file(GLOB umbrella_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/kernel/*.h)
kernel_header_closure(host_headers ${umbrella_headers})
list(SORT host_headers)
foreach(header IN LISTS host_headers)
  get_filename_component(header_dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${KERNEL_INSTALL_INCLUDEDIR}/${header_dir})
endforeach()

# The library exports what these headers declare, and nothing else: each of them (but the
# umbrellas, the .def lists and the bracket's own header) brackets its declarations with
# KERNEL_EXPORT_BEGIN and KERNEL_EXPORT_END, and no other header of the layers does.
set(exporting_headers "")
foreach(dir IN LISTS KERNEL_SUBSYSTEMS)
  file(GLOB_RECURSE layer_headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  foreach(header IN LISTS layer_headers)
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} bracket REGEX "^KERNEL_EXPORT_BEGIN")
    if(bracket)
      list(APPEND exporting_headers ${header})
    endif()
  endforeach()
endforeach()
set(bracketed_headers ${host_headers})
list(FILTER bracketed_headers EXCLUDE REGEX "^kernel/|\\.def$|^platform/kernel_export\\.h$")
list(SORT exporting_headers)
if(NOT exporting_headers STREQUAL bracketed_headers)
  set(unbracketed ${bracketed_headers})
  list(REMOVE_ITEM unbracketed ${exporting_headers})
  set(extra ${exporting_headers})
  list(REMOVE_ITEM extra ${bracketed_headers})
  message(FATAL_ERROR "The exported headers are not the host interface's. Not bracketed with "
                      "KERNEL_EXPORT_BEGIN: ${unbracketed}. Bracketed but not reached from kernel/: ${extra}")
endif()

install(EXPORT kernelTargets NAMESPACE kernel:: DESTINATION ${KERNEL_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kernelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kernelConfig.cmake
  INSTALL_DESTINATION ${KERNEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kernelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kernelConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kernelConfigVersion.cmake
  DESTINATION ${KERNEL_INSTALL_CMAKEDIR})
