# Fails when a C++ source under src/, tests/, bench/ or fuzz/ is named in no
# CMakeLists.txt. The lists are written out by hand, and a file that none of
# them names would silently stay out of the build. Run as a script:
#   cmake -DROOT=<source tree> -P CheckSourceLists.cmake
# A source is named when a CMakeLists.txt in its folder or a folder above
# holds its path from that folder as a word of its own.

cmake_minimum_required(VERSION 3.25)

# The words of a CMakeLists.txt, as a list.
function(words_of file result)
  file(READ ${file} text)
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REGEX REPLACE "[ \t\r\n()\"]+" ";" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(is_named path result)
  cmake_path(GET path PARENT_PATH folder)
  while(TRUE)
    if(EXISTS ${folder}/CMakeLists.txt)
      words_of(${folder}/CMakeLists.txt words)
      file(RELATIVE_PATH relative ${folder} ${path})
      if(relative IN_LIST words)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
    if(folder STREQUAL ROOT)
      break()
    endif()
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

cmake_path(ABSOLUTE_PATH ROOT NORMALIZE)
string(REGEX REPLACE "/$" "" ROOT "${ROOT}")
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${ROOT}/src/*.cpp ${ROOT}/tests/*.cpp ${ROOT}/bench/*.cpp ${ROOT}/fuzz/*.cpp)
list(FILTER sources EXCLUDE REGEX "/node_modules/")

set(unnamed "")
foreach(path IN LISTS sources)
  is_named(${path} named)
  if(NOT named)
    file(RELATIVE_PATH relative ${ROOT} ${path})
    list(APPEND unnamed ${relative})
  endif()
endforeach()

list(LENGTH sources checked)
if(unnamed)
  list(JOIN unnamed "\n  " unnamed)
  message(FATAL_ERROR "sources that no CMakeLists.txt names, so the build leaves them out:\n  ${unnamed}")
endif()
message("every one of the ${checked} C++ sources is named in a CMakeLists.txt")
