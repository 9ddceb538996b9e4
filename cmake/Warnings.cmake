# Warnings on the project's own code only; system headers stay quiet. They
# are errors only where the project's developers build (scripts/build, the
# sanitizer and fuzz builds, CI): another compiler version may warn about
# something new, and a user's or packager's build must not break on that.
option(TALLYWREN_WERROR "Treat warnings in Tallywren's own code as errors" OFF)

function(tallywren_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${TALLYWREN_WERROR}>:-Werror>)
endfunction()

# Clang checks which lock guards what (the annotations of os/mutex.h) in the
# program's own libraries; their tests touch the records freely.
function(tallywren_thread_safety target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wthread-safety)
  endif()
endfunction()
