# cmake -D ROOT=<fixture tree> -D EXPECT=PASS|FAIL [-D OFFENCES=<entry>|<entry>...] -P ThirdPartyProbe.cmake
#
# Runs CheckThirdParty.cmake, with the project's own table, on one small
# tree. PASS: the check must succeed. FAIL: it must fail for the reason
# under test: its output names each expected offence ("<file>:<line>:
# <header>", as the check writes it) and counts exactly that many, so that
# a broken fixture, a missing table or an offence nobody meant fails the
# probe instead of passing it.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${CMAKE_COMMAND}" -D "ROOT=${ROOT}" -P "${CMAKE_CURRENT_LIST_DIR}/CheckThirdParty.cmake"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
get_filename_component(Probe "${ROOT}" NAME)
if(EXPECT STREQUAL "PASS")
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "${Probe}: the check should pass but did not:\n${Output}")
  endif()
  message(STATUS "${Probe}: every third-party include is allowed, as it should be")
elseif(EXPECT STREQUAL "FAIL")
  if(Result EQUAL 0)
    message(FATAL_ERROR "${Probe}: the check passed, but should have refused ${OFFENCES}:\n${Output}")
  endif()
  string(REPLACE "|" ";" Expected "${OFFENCES}")
  string(REPLACE "|" ", " Listed "${OFFENCES}")
  list(LENGTH Expected Count)
  # Each offence is a line of its own.
  set(Lines "\n${Output}")
  foreach(Offence IN LISTS Expected)
    string(FIND "${Lines}" "\n${Offence} is in layer " At)
    if(At EQUAL -1)
      message(FATAL_ERROR "${Probe}: the check failed, but did not name ${Offence}:\n${Output}")
    endif()
  endforeach()
  string(FIND "${Output}" " ${Count} third-party include(s) outside the layers" At)
  if(At EQUAL -1)
    message(FATAL_ERROR "${Probe}: the check failed, but not for exactly ${Listed}:\n${Output}")
  endif()
  message(STATUS "${Probe}: the check refused ${Listed}, as it should")
else()
  message(FATAL_ERROR "EXPECT must be PASS or FAIL")
endif()
