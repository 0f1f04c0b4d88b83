# cmake -D BUILD_DIR=... -D TARGET=... -D HEADER=... -D EXPECT=PASS|FAIL -P LayerProbe.cmake
#
# Builds one probe target of the layering tests. PASS: the build must
# succeed. FAIL: it must fail, and for the reason under test, the header not
# being found; any other failure (a broken tree, a syntax error) fails the
# test instead of passing it.
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${TARGET}"
                RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(EXPECT STREQUAL "PASS")
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build but did not:\n${Output}")
  endif()
  message(STATUS "${TARGET}: ${HEADER} is reachable, as it should be")
elseif(EXPECT STREQUAL "FAIL")
  if(Result EQUAL 0)
    message(FATAL_ERROR "${TARGET} built, but ${HEADER} should be out of its layer's reach")
  endif()
  string(FIND "${Output}" "${HEADER}: No such file or directory" At)
  if(At EQUAL -1)
    message(FATAL_ERROR "${TARGET} failed, but not because ${HEADER} was out of reach:\n${Output}")
  endif()
  message(STATUS "${TARGET}: ${HEADER} is out of reach, as it should be")
else()
  message(FATAL_ERROR "EXPECT must be PASS or FAIL")
endif()
