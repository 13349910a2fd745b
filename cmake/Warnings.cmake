# Warnings for the project's own targets. Third-party headers come in as SYSTEM
# includes through the imported targets, so they do not add noise.
function(ostrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # g++ 12 reports -Wrestrict inside libstdc++'s string code when optimising
  # ordinary concatenations (a known false positive of that release).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
