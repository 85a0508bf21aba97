# Fails when a CTest name holds more than the case's own words: a parameter printed by value
# (its bytes, addresses among them, change from build to build, so `ctest -R NAME` would find
# nothing in the next build) or a name too long for one line of a terminal.
#   cmake -DCTEST=ctest -DBUILD=build-folder -P test_names.cmake
execute_process(COMMAND "${CTEST}" --test-dir "${BUILD}" -N
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${status})")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" lines "${listing}")
list(LENGTH lines count)
if(count LESS 100)
  message(FATAL_ERROR "ctest -N listed only ${count} tests:\n${listing}")
endif()
set(refused "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  string(LENGTH "${name}" length)
  if(name MATCHES "[# ]" OR length GREATER 100)
    string(APPEND refused "\n  ${name}")
  endif()
endforeach()
if(refused)
  message(FATAL_ERROR "test names that change between builds or do not fit a line:${refused}")
endif()
message(STATUS "${count} test names, each the case's own words")
