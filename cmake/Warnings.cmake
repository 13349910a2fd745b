# Warnings for the project's own targets. Third-party headers come in as SYSTEM
# includes through the imported targets, so they do not add noise.
function(ostrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
