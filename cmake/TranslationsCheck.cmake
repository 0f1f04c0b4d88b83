# cmake -D LUPDATE=<lupdate> -D SETTINGS=<file> -D WORK_DIR=<dir> -P TranslationsCheck.cmake
#
# Fails unless the translations are complete and up to date: lupdate, run
# on copies of the .ts files as `update_translations` runs it (SETTINGS sets
# Sources, IncludePaths, TsFiles and Options), must change nothing, and no
# message may be unfinished, obsolete, vanished or empty. A text added,
# changed or removed in the sources without its translations fails here.
include("${SETTINGS}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(Copies "")
foreach(Ts IN LISTS TsFiles)
  get_filename_component(Name "${Ts}" NAME)
  file(COPY_FILE "${Ts}" "${WORK_DIR}/${Name}")
  list(APPEND Copies "${WORK_DIR}/${Name}")
endforeach()
set(Includes "")
foreach(Dir IN LISTS IncludePaths)
  list(APPEND Includes "-I${Dir}")
endforeach()
execute_process(COMMAND "${LUPDATE}" ${Options} ${Includes} ${Sources} -ts ${Copies}
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${Output}")
endif()

set(Problems "")
foreach(Ts IN LISTS TsFiles)
  get_filename_component(Name "${Ts}" NAME)
  file(READ "${Ts}" Original)
  file(READ "${WORK_DIR}/${Name}" Updated)
  if(NOT Original STREQUAL Updated)
    execute_process(COMMAND diff -u "${Ts}" "${WORK_DIR}/${Name}" OUTPUT_VARIABLE Diff)
    string(APPEND Problems "${Name} is out of date with the sources "
                           "(cmake --build --preset release --target update_translations):\n${Diff}\n")
  endif()
  # Each message on its own, so a problem names its source text; the
  # texts' own semicolons would split CMake's list.
  string(REPLACE ";" "&#59;" Escaped "${Original}")
  string(REGEX MATCHALL "<message[^>]*>.*</message>" Whole "${Escaped}")
  string(REPLACE "</message>" "</message>;" Messages "${Whole}")
  foreach(Message IN LISTS Messages)
    string(REGEX MATCH "<source>([^<]*)</source>" Ignored "${Message}")
    set(Source "${CMAKE_MATCH_1}")
    foreach(Kind unfinished obsolete vanished)
      if(Message MATCHES "type=\"${Kind}\"")
        string(APPEND Problems "${Name}: ${Kind}: ${Source}\n")
      endif()
    endforeach()
    if(Message MATCHES "<translation>[ \t\n]*</translation>" OR Message MATCHES "<numerusform>[ \t\n]*</numerusform>")
      string(APPEND Problems "${Name}: empty translation: ${Source}\n")
    endif()
  endforeach()
endforeach()

if(NOT Problems STREQUAL "")
  # As printed, unwrapped: the diffs must stay readable.
  message(NOTICE "${Problems}")
  message(FATAL_ERROR "the translations are incomplete or out of date")
endif()
list(LENGTH TsFiles Count)
message(STATUS "${Count} translation files complete and up to date")
