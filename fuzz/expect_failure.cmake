# Runs a replay executable and succeeds only when the replay fails with a
# message matching EXPECT on standard error: the check that a finding, or a
# corpus with nothing in it, makes the replay test fail rather than pass.
#
#   cmake -DREPLAY=<executable> -DINPUT=<path> -DEXPECT=<regex> -P expect_failure.cmake

execute_process(COMMAND "${REPLAY}" "${INPUT}"
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE errors)
if(result STREQUAL "0")
  message(FATAL_ERROR "the replay of ${INPUT} passed; it should have failed:\n${errors}")
endif()
if(NOT errors MATCHES "${EXPECT}")
  message(FATAL_ERROR "the replay of ${INPUT} failed (${result}) without '${EXPECT}':\n${errors}")
endif()
message(STATUS "the replay of ${INPUT} failed as it should (${result})")
