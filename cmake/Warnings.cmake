# Warnings are errors on the project's own code only; system headers stay quiet.
function(tallywren_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
