# cmake -D ROOT=<source tree> [-D RULES=<table>] -P CheckThirdParty.cmake
#
# Fails when a layer includes a third-party header that the table
# (cmake/JJThirdParty.cmake unless RULES names another) keeps to other
# layers. Each offending #include gets one line on stderr,
#   <folder>/<file>:<line>: <header> is in layer <name>; only <layers> may include <prefix...>
# and the script ends with an error that counts them. The layers are the
# folders directly under ROOT whose CMakeLists.txt calls jj_layer(); every
# C++ file below such a folder belongs to it. Other folders are not read.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -D ROOT=<source tree> [-D RULES=<table>] -P CheckThirdParty.cmake")
endif()
if(NOT RULES)
  set(RULES "${CMAKE_CURRENT_LIST_DIR}/JJThirdParty.cmake")
endif()

# The table's rows, numbered: Prefix_<i>, Layers_<i>.
set(Rows 0)
macro(jj_third_party Prefix)
  if("${Prefix}" STREQUAL "" OR "${ARGN}" STREQUAL "")
    message(FATAL_ERROR "${RULES}: jj_third_party(${Prefix} ${ARGN}) needs a prefix and at least one layer")
  endif()
  math(EXPR Rows "${Rows} + 1")
  set(Prefix_${Rows} "${Prefix}")
  set(Layers_${Rows} ${ARGN})
endmacro()
include("${RULES}")
if(Rows EQUAL 0)
  message(FATAL_ERROR "${RULES} has no jj_third_party() row")
endif()

file(GLOB Folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT Folders)
set(Layers "")
foreach(Folder IN LISTS Folders)
  if(NOT EXISTS "${ROOT}/${Folder}/CMakeLists.txt")
    continue()
  endif()
  file(READ "${ROOT}/${Folder}/CMakeLists.txt" Lists)
  # A call at the start of a line; a mention in a comment is no call.
  if(Lists MATCHES "(^|\n)[ \t]*jj_layer[ \t]*\\([ \t\r\n]*([A-Za-z0-9_]+)")
    list(APPEND Layers "${Folder}")
    set(LayerName_${Folder} "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT Layers)
  message(FATAL_ERROR "no folder directly under ${ROOT} calls jj_layer(): nothing to check")
endif()

set(Offences 0)
set(Files 0)
foreach(Folder IN LISTS Layers)
  set(Layer "${LayerName_${Folder}}")
  file(GLOB_RECURSE Sources RELATIVE "${ROOT}" LIST_DIRECTORIES false
       "${ROOT}/${Folder}/*.h" "${ROOT}/${Folder}/*.hpp" "${ROOT}/${Folder}/*.hh"
       "${ROOT}/${Folder}/*.cpp" "${ROOT}/${Folder}/*.cc" "${ROOT}/${Folder}/*.cxx")
  list(SORT Sources)
  foreach(Source IN LISTS Sources)
    math(EXPR Files "${Files} + 1")
    file(READ "${ROOT}/${Source}" Text)
    # One list element per line. The characters that CMake's lists give a
    # meaning to cannot be part of an include's name, so they become spaces;
    # each element keeps its newline, so no line is an empty element.
    foreach(Special ";" "[" "]" "\\")
      string(REPLACE "${Special}" " " Text "${Text}")
    endforeach()
    # Walking the lines is slow in CMake, so only a file with a header that
    # some row keeps from this layer is walked, to find the lines.
    string(REGEX MATCHALL "#[ \t]*include[ \t]*[<\"][^>\"\r\n]+" Includes "${Text}")
    set(Suspect FALSE)
    foreach(Include IN LISTS Includes)
      string(REGEX REPLACE "^#[ \t]*include[ \t]*[<\"]" "" Header "${Include}")
      foreach(Row RANGE 1 ${Rows})
        string(FIND "${Header}" "${Prefix_${Row}}" At)
        if(At EQUAL 0 AND NOT Layer IN_LIST Layers_${Row})
          set(Suspect TRUE)
        endif()
      endforeach()
    endforeach()
    if(NOT Suspect)
      continue()
    endif()
    string(REPLACE "\n" "\n;" Lines "${Text}")
    set(LineNumber 0)
    foreach(Line IN LISTS Lines)
      math(EXPR LineNumber "${LineNumber} + 1")
      if(NOT Line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"\r\n]+)[>\"]")
        continue()
      endif()
      set(Header "${CMAKE_MATCH_2}")
      if(CMAKE_MATCH_1 STREQUAL "<")
        set(Written "<${Header}>")
      else()
        set(Written "\"${Header}\"")
      endif()
      foreach(Row RANGE 1 ${Rows})
        string(FIND "${Header}" "${Prefix_${Row}}" At)
        if(NOT At EQUAL 0 OR Layer IN_LIST Layers_${Row})
          continue()
        endif()
        list(JOIN Layers_${Row} ", " Allowed)
        message(NOTICE "${Source}:${LineNumber}: ${Written} is in layer ${Layer}; "
                       "only ${Allowed} may include <${Prefix_${Row}}...>")
        math(EXPR Offences "${Offences} + 1")
      endforeach()
    endforeach()
  endforeach()
endforeach()

list(LENGTH Layers LayerCount)
if(Offences GREATER 0)
  message(NOTICE "(the rules: ${RULES})")
  message(FATAL_ERROR "${Offences} third-party include(s) outside the layers allowed to use them")
endif()
message(STATUS "${LayerCount} layers, ${Files} files: every third-party include is in a layer allowed to use it")
