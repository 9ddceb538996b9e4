# Flags for everything built here, the shipped program above all.

# Source and build paths leave no trace in the program, so two build folders
# of the same commit give the same bytes. The build folder may lie inside the
# source tree; the compiler tries the last map first.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# The hardening that Debian builds its own packages with. The sanitizer and
# fuzz builds have checks of their own, and fortified calls need optimising.
if(NOT TALLYWREN_SANITIZE AND NOT TALLYWREN_FUZZ)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
