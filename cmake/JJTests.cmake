# Test registration. Every test carries exactly one CTest label, so that
# `ctest -L <label>` runs one group: unit, ui, e2e, stress or package.
#
# jj_add_test(<name> LABEL <label> SOURCES <file>... [LIBS <target>...] [OWN_MAIN]
#             [PROPERTIES <test property> <value>...])
#   A GoogleTest executable; its tests are labelled <label>. OWN_MAIN for a
#   binary with its own main() (the window tests make their QApplication).
#   PROPERTIES (single values) go to every test of the executable.
#
# jj_test_group(<name> FILTER <gtest filter> LABEL <label>)
#   The tests of <name> matching FILTER (positive patterns only, ':'
#   between them) move to <label>. A test that several groups match belongs
#   to the first of them.
#
# jj_test_rerun(<name> PREFIX <prefix> FILTER <gtest filter> LABEL <label>
#               ENVIRONMENT <VAR=value>)
#   The tests matching FILTER run once more, named <prefix><test>, with
#   ENVIRONMENT set.
#
# jj_add_script_test(<name> LABEL <label> COMMAND <command>...)
#   A test that is a command rather than a GoogleTest executable.
#
# The groups are collected while the directory is read and the tests are
# discovered at its end, so jj_test_group may follow jj_add_test anywhere in
# the same CMakeLists.txt. Discovery happens before ctest runs (PRE_TEST),
# which keeps the build free of test runs, which matters under the sanitizers.

function(jj_add_test Name)
  cmake_parse_arguments(PARSE_ARGV 1 Arg "OWN_MAIN" "LABEL" "SOURCES;LIBS;PROPERTIES")
  if(NOT Arg_LABEL)
    message(FATAL_ERROR "jj_add_test(${Name}): LABEL is required")
  endif()
  add_executable(${Name} ${Arg_SOURCES})
  target_link_libraries(${Name} PRIVATE ${Arg_LIBS} jj_warnings GTest::gtest)
  if(NOT Arg_OWN_MAIN)
    target_link_libraries(${Name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${Name} PROPERTIES JJ_LABEL ${Arg_LABEL} JJ_GROUPS 0 JJ_RERUNS 0
                        JJ_PROPERTIES "TIMEOUT;120;${Arg_PROPERTIES}")
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _jj_discover_tests [[${Name}]])")
endfunction()

function(jj_test_group Name)
  cmake_parse_arguments(PARSE_ARGV 1 Arg "" "FILTER;LABEL" "")
  get_target_property(N ${Name} JJ_GROUPS)
  math(EXPR N "${N} + 1")
  set_target_properties(${Name} PROPERTIES JJ_GROUPS ${N}
                        JJ_GROUP_${N}_FILTER "${Arg_FILTER}" JJ_GROUP_${N}_LABEL ${Arg_LABEL})
endfunction()

function(jj_test_rerun Name)
  cmake_parse_arguments(PARSE_ARGV 1 Arg "" "PREFIX;FILTER;LABEL;ENVIRONMENT" "")
  get_target_property(N ${Name} JJ_RERUNS)
  math(EXPR N "${N} + 1")
  set_target_properties(${Name} PROPERTIES JJ_RERUNS ${N}
                        JJ_RERUN_${N}_PREFIX "${Arg_PREFIX}" JJ_RERUN_${N}_FILTER "${Arg_FILTER}"
                        JJ_RERUN_${N}_LABEL ${Arg_LABEL} JJ_RERUN_${N}_ENV "${Arg_ENVIRONMENT}")
endfunction()

function(jj_add_script_test Name)
  cmake_parse_arguments(PARSE_ARGV 1 Arg "" "LABEL" "COMMAND")
  add_test(NAME ${Name} COMMAND ${Arg_COMMAND})
  set_tests_properties(${Name} PROPERTIES LABELS ${Arg_LABEL} TIMEOUT 300)
endfunction()

function(_jj_discover_tests Name)
  set(Common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  get_target_property(Label ${Name} JJ_LABEL)
  get_target_property(Groups ${Name} JJ_GROUPS)
  get_target_property(Reruns ${Name} JJ_RERUNS)
  get_target_property(Properties ${Name} JJ_PROPERTIES)
  # A gtest filter "A:B-C:D" is what matches A or B but neither C nor D.
  set(Taken "")
  if(Groups GREATER 0)
    foreach(I RANGE 1 ${Groups})
      get_target_property(Filter ${Name} JJ_GROUP_${I}_FILTER)
      get_target_property(GroupLabel ${Name} JJ_GROUP_${I}_LABEL)
      list(JOIN Taken ":" Excluded)
      gtest_discover_tests(${Name} ${Common} TEST_FILTER "${Filter}-${Excluded}"
                           PROPERTIES ${Properties} LABELS ${GroupLabel})
      list(APPEND Taken "${Filter}")
    endforeach()
  endif()
  list(JOIN Taken ":" Excluded)
  gtest_discover_tests(${Name} ${Common} TEST_FILTER "*-${Excluded}"
                       PROPERTIES ${Properties} LABELS ${Label})
  if(Reruns GREATER 0)
    foreach(I RANGE 1 ${Reruns})
      get_target_property(Prefix ${Name} JJ_RERUN_${I}_PREFIX)
      get_target_property(Filter ${Name} JJ_RERUN_${I}_FILTER)
      get_target_property(RerunLabel ${Name} JJ_RERUN_${I}_LABEL)
      get_target_property(Env ${Name} JJ_RERUN_${I}_ENV)
      gtest_discover_tests(${Name} ${Common} TEST_PREFIX "${Prefix}" TEST_FILTER "${Filter}"
                           PROPERTIES ${Properties} LABELS ${RerunLabel} ENVIRONMENT "${Env}")
    endforeach()
  endif()
endfunction()
