# Copies exactly the files docs/reading.md lists under "The files to copy"
# into an empty directory, builds them alone with the compiler given, runs
# the program and checks that it makes one whole run. Also checks that every
# `file:line` anchor in the document names an existing line, and that the
# symbol given beside it, if any, is on that line.
#   cmake -D ROOT=<source tree> -D CXX=<compiler> -D WORK_DIR=<scratch> -P CopyOnly.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${ROOT}/docs/reading.md" Doc)

# The anchors: `path:line` followed by `Symbol` in backticks, or alone.
string(REGEX MATCHALL "`[A-Za-z0-9_./]+\\.(h|cpp|md|txt|cmake):[0-9]+`([ \n]`[^`]+`)?" Anchors "${Doc}")
if(NOT Anchors)
  message(FATAL_ERROR "docs/reading.md has no file:line anchors")
endif()
foreach(Anchor IN LISTS Anchors)
  string(REGEX MATCH "`([^`:]+):([0-9]+)`" _ "${Anchor}")
  set(Path "${CMAKE_MATCH_1}")
  set(Line "${CMAKE_MATCH_2}")
  if(NOT EXISTS "${ROOT}/${Path}")
    message(SEND_ERROR "docs/reading.md: ${Path} does not exist")
    continue()
  endif()
  file(STRINGS "${ROOT}/${Path}" Lines)
  list(LENGTH Lines Count)
  if(Line LESS 1 OR Line GREATER Count)
    message(SEND_ERROR "docs/reading.md: ${Path}:${Line} is past the file's ${Count} lines")
    continue()
  endif()
  if(Anchor MATCHES "`[ \n]`([^`]+)`$")
    # The last part of a qualified name is what the line must hold.
    string(REGEX REPLACE ".*::" "" Symbol "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "\\(.*" "" Symbol "${Symbol}")
    math(EXPR Index "${Line} - 1")
    # file(STRINGS) skips empty lines; read the exact line instead.
    file(READ "${ROOT}/${Path}" Text)
    string(REPLACE ";" "\\;" Text "${Text}")
    string(REPLACE "\n" ";" AllLines "${Text}")
    list(GET AllLines ${Index} Exact)
    string(FIND "${Exact}" "${Symbol}" At)
    if(At EQUAL -1)
      message(SEND_ERROR "docs/reading.md: ${Path}:${Line} does not hold ${Symbol}: '${Exact}'")
    endif()
  endif()
endforeach()

# The files to copy: the fenced block after that heading.
string(FIND "${Doc}" "## The files to copy" Section)
if(Section EQUAL -1)
  message(FATAL_ERROR "docs/reading.md has no section of files to copy")
endif()
string(SUBSTRING "${Doc}" ${Section} -1 Rest)
string(REGEX MATCH "```text\n([^`]*)```" _ "${Rest}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "docs/reading.md has no block of files to copy")
endif()
string(REPLACE "\n" ";" Files "${CMAKE_MATCH_1}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/copy")
set(Sources "")
foreach(File IN LISTS Files)
  string(STRIP "${File}" File)
  if(File STREQUAL "")
    continue()
  endif()
  if(NOT EXISTS "${ROOT}/${File}")
    message(FATAL_ERROR "docs/reading.md lists ${File}, which does not exist")
  endif()
  get_filename_component(Dir "${File}" DIRECTORY)
  file(COPY "${ROOT}/${File}" DESTINATION "${WORK_DIR}/copy/${Dir}")
  if(File MATCHES "\\.cpp$")
    list(APPEND Sources "${WORK_DIR}/copy/${File}")
  endif()
endforeach()

execute_process(
  COMMAND "${CXX}" -std=c++20 -O1 -pthread -I "${WORK_DIR}/copy" ${Sources} -o "${WORK_DIR}/reading-demo"
  RESULT_VARIABLE Built OUTPUT_VARIABLE Out ERROR_VARIABLE Err)
if(NOT Built EQUAL 0)
  message(FATAL_ERROR "the listed files alone do not build:\n${Out}${Err}")
endif()

execute_process(COMMAND "${WORK_DIR}/reading-demo" RESULT_VARIABLE Ran OUTPUT_VARIABLE Out ERROR_VARIABLE Err
                TIMEOUT 120)
if(NOT Ran EQUAL 0)
  message(FATAL_ERROR "the program built from the listed files failed (${Ran}):\n${Err}")
endif()
string(FIND "${Out}" "总工作量:100,已完成工作量:100,总执行次数:" LastCount)
if(LastCount EQUAL -1 OR NOT Out MATCHES "全部工作完成!\n$")
  message(FATAL_ERROR "the program built from the listed files made no whole run:\n${Out}")
endif()
message(STATUS "the listed files build alone and make one whole run")
