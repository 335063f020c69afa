# The layers, as doc/ARCHITECTURE.md's table gives them: the one place that
# says what each folder of src/ may include. tools/check-layers holds every
# include against the same table; here it decides what each library links
# and sees, so that an include or a call the table does not allow does not
# build.
#
# vespad_read_layers() sets VESPAD_LAYERS (the folders, in the table's order)
# and, for each folder F, VESPAD_LAYER_F: the other folders F may include.
function(vespad_read_layers)
  set(doc ${PROJECT_SOURCE_DIR}/doc/ARCHITECTURE.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc})
  file(READ ${doc} text)
  # One list element a line: the table's own semicolons and brackets first
  # made harmless to CMake's lists.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(layers "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^\\| *`src/([a-z]+)` *\\|[^|]*\\|(.*)\\| *$")
      continue()
    endif()
    set(folder ${CMAKE_MATCH_1})
    set(may "${CMAKE_MATCH_2}")
    string(FIND "${may}" "never" never)  # "never `console/`" forbids
    if(never GREATER_EQUAL 0)
      string(SUBSTRING "${may}" 0 ${never} may)
    endif()
    string(REGEX MATCHALL "`[a-z]+/" named "${may}")
    set(uses "")
    foreach(entry IN LISTS named)
      string(REGEX REPLACE "^`([a-z]+)/$" "\\1" entry "${entry}")
      if(NOT entry STREQUAL folder)
        list(APPEND uses ${entry})
      endif()
    endforeach()
    list(APPEND layers ${folder})
    set(VESPAD_LAYER_${folder} ${uses} PARENT_SCOPE)
  endforeach()
  if(NOT layers)
    message(FATAL_ERROR "no layer table found in ${doc}")
  endif()
  set(VESPAD_LAYERS ${layers} PARENT_SCOPE)
endfunction()

# The include root of a folder: a directory of the build holding only
# `F/`, a link to src/F, so that `#include "F/x.h"` reads as it always has
# and a library sees the headers of the folders it links and no others.
# Its path has a "/src/" in it (build/include/src/F/F/x.h) because the
# compilers and clang-tidy name a header by the path it was found at, and
# the header filter of .clang-tidy picks the project's headers by it.
set(VESPAD_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include/src)
function(vespad_include_root folder out)
  set(root ${VESPAD_INCLUDE_ROOTS}/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# vespad_F: the folder's sources as one static library, its own include
# root public, linking (PRIVATE, so nothing above sees them through it) the
# libraries of the folders its row names. Extra arguments are linked too.
function(vespad_library folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/terminal_backend\\.cpp$")
  add_library(vespad_${folder} STATIC ${sources})
  vespad_include_root(${folder} root)
  target_include_directories(vespad_${folder} PUBLIC ${root})
  set(uses "")
  foreach(used IN LISTS VESPAD_LAYER_${folder})
    list(APPEND uses vespad_${used})
  endforeach()
  target_link_libraries(vespad_${folder} PRIVATE ${uses} ${ARGN})
  set(VESPAD_LIBRARIES ${VESPAD_LIBRARIES} vespad_${folder} PARENT_SCOPE)
endfunction()

# The link check of a library: a program made of every object of `library`
# (whole archive) and the libraries of the folders `folder` may use, so that
# a call from any of its files to a layer above it, even one no test or
# program reaches, is an undefined reference and the build stops there.
function(vespad_link_check name library folder)
  set(uses "")
  foreach(used IN LISTS VESPAD_LAYER_${folder})
    list(APPEND uses vespad_${used})
  endforeach()
  add_executable(vespad_link_${name} ${PROJECT_SOURCE_DIR}/cmake/link_check.cpp)
  add_dependencies(vespad_link_${name} ${library})
  target_link_libraries(vespad_link_${name} PRIVATE -Wl,--whole-archive
                        $<TARGET_FILE:${library}> -Wl,--no-whole-archive ${uses} ${ARGN})
  set(VESPAD_LINK_CHECKS ${VESPAD_LINK_CHECKS} vespad_link_${name} PARENT_SCOPE)
endfunction()
