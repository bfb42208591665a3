# The peers benchmarks and comparison tests run beside the kernel in one program: OpenCASCADE and
# SINTEF's spline library, linked in only where they are installed. Neither is needed to build or test.

# SINTEF's spline library: links it into target and defines KERNEL_BENCH_SISL.
function(kernel_use_sisl target)
  if(NOT TARGET ${target})
    return()
  endif()
  find_library(SISL_LIBRARY NAMES sisl)
  find_path(SISL_INCLUDE_DIR NAMES sisl.h)
  if(SISL_LIBRARY AND SISL_INCLUDE_DIR)
    target_link_libraries(${target} PRIVATE ${SISL_LIBRARY})
    target_compile_definitions(${target} PRIVATE KERNEL_BENCH_SISL=1)
  endif()
endfunction()

# OpenCASCADE: when HEADER and every one of TOOLKITS are installed, links the toolkits into target,
# defines each of DEFINES as 1 and sets RESULT (if given) to TRUE in the caller. The toolkit
# libraries themselves, not the package's targets: those also demand development files of
# OpenCASCADE's own dependencies that the comparisons do not need.
function(kernel_use_occt target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER;RESULT" "TOOLKITS;DEFINES")
  if(arg_RESULT)
    set(${arg_RESULT} FALSE PARENT_SCOPE)
  endif()
  if(NOT TARGET ${target})
    return()
  endif()
  string(MAKE_C_IDENTIFIER "OCCT_INCLUDE_${arg_HEADER}" include_var)
  find_path(${include_var} NAMES ${arg_HEADER} PATH_SUFFIXES opencascade)
  if(NOT ${include_var})
    return()
  endif()
  # Some packaged releases leave out a header that their own mesh headers include: such an
  # installation cannot compile the comparisons and counts as absent.
  find_path(OCCT_INCLUDE_ALIASED_ARRAY NAMES NCollection_AliasedArray.hxx PATH_SUFFIXES opencascade)
  if(EXISTS ${${include_var}}/Poly_ArrayOfNodes.hxx AND NOT OCCT_INCLUDE_ALIASED_ARRAY)
    return()
  endif()
  set(libraries)
  foreach(toolkit IN LISTS arg_TOOLKITS)
    find_library(OCCT_LIB_${toolkit} NAMES ${toolkit})
    if(NOT OCCT_LIB_${toolkit})
      return()
    endif()
    list(APPEND libraries ${OCCT_LIB_${toolkit}})
  endforeach()
  target_include_directories(${target} SYSTEM PRIVATE ${${include_var}})
  target_link_libraries(${target} PRIVATE ${libraries})
  list(TRANSFORM arg_DEFINES APPEND "=1")
  target_compile_definitions(${target} PRIVATE ${arg_DEFINES})
  if(arg_RESULT)
    set(${arg_RESULT} TRUE PARENT_SCOPE)
  endif()
endfunction()
