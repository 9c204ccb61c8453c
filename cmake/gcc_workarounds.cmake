# GCC before 13 warns falsely about std::string concatenation at -O2 (its bug 105329): the
# targets given here, which concatenate strings, leave that one warning out there.
function(cellpaint_without_false_restrict_warnings)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endforeach()
  endif()
endfunction()
