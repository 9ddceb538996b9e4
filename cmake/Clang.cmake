# Clang before 19 announces concepts as 201907, which makes libstdc++ 12 hide
# std::expected; clang 16 has what <expected> needs (conditionally trivial
# special members), clang 14 does not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    message(FATAL_ERROR "clang ${CMAKE_CXX_COMPILER_VERSION} cannot compile std::expected of libstdc++: use clang 16 or later (CXX=clang++-16)")
  endif()
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L)
  endif()
endif()
