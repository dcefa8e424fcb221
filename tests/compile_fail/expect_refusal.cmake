# Builds one target whose source must not compile, and passes only when
#  - the build fails,
#  - the diagnostic shows constant evaluation stopping at a call of the
#    non-constexpr function named REASON, and
#  - every error the compiler reports is of that constant-evaluation kind,
# so that a source that compiles, or fails over something else such as a
# typo, fails the test.
#
# Variables: BUILD_DIR, TARGET, REASON, CONFIG (may be empty).
foreach(var BUILD_DIR TARGET REASON)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "expect_refusal.cmake needs -D${var}=...")
  endif()
endforeach()

# Plain quotes in the diagnostics, whatever the locale.
set(ENV{LC_ALL} C)
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${TARGET}" ${config_args}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(status EQUAL 0)
  message(FATAL_ERROR "${TARGET} compiled, but it must be refused for ${REASON}\n${output}")
endif()

# GCC: call to non-'constexpr' function 'prefscan::LayoutFault prefscan::malformed_layout::NAME()'
# clang: non-constexpr function 'NAME' cannot be used in a constant expression
if(NOT output MATCHES "non-'?constexpr'? function '([^']* )?([a-z_]+::)*${REASON}(\\(\\))?'")
  message(FATAL_ERROR "${TARGET} failed to build without naming ${REASON}:\n${output}")
endif()

set(refusal "error: (call to non-'constexpr' function '[^']*'|constexpr variable '[^']*' must be initialized by a constant expression|call to consteval function '[^']*' is not a constant expression)")
string(REGEX MATCHALL "error:" errors "${output}")
string(REGEX MATCHALL "${refusal}" refusals "${output}")
list(LENGTH errors error_count)
list(LENGTH refusals refusal_count)
if(NOT error_count EQUAL refusal_count)
  message(FATAL_ERROR "${TARGET}: ${error_count} errors, of which only ${refusal_count} "
                      "refuse the layout:\n${output}")
endif()
message(STATUS "${TARGET} refused for ${REASON}")
