# quillex_warnings(<target>): the project's warning set, as errors when asked to.
function(quillex_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(QUILLEX_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                              -Wno-sign-conversion)
    if(QUILLEX_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 at -O2 reports impossible overlaps inside std::string's own copies
        # (-Wrestrict); kept as a warning, not an error.
        target_compile_options(${target} PRIVATE -Wno-error=restrict)
      endif()
    endif()
  endif()
endfunction()
