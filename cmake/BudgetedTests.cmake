# A test whose length a variable of the environment sets when ctest runs (FUZZ_SECONDS,
# CHECK_SECONDS, ACCESS_CASES), with a timeout that grows with it: ctest reads the
# variable as it reads the tests, so that `FUZZ_SECONDS=300 ctest --preset fuzz` runs
# longer without configuring anew, and still ends at a bound.
#
# tarvanel_add_budgeted_test(NAME name
#   BUDGET VARIABLE DEFAULT     the variable, and its value where it is not set
#   TIMEOUT BASE PER_UNIT       the timeout: BASE seconds and PER_UNIT per unit of it
#   COMMAND command...          @BUDGET@ in an argument becomes the variable's value
#   LABELS label...
#   [PROPERTIES name value...]) further test properties, each with one value
function(tarvanel_add_budgeted_test)
  cmake_parse_arguments(PARSE_ARGV 0 test "" "NAME" "BUDGET;TIMEOUT;COMMAND;LABELS;PROPERTIES")
  list(GET test_BUDGET 0 variable)
  list(GET test_BUDGET 1 default)
  list(GET test_TIMEOUT 0 base)
  list(GET test_TIMEOUT 1 per_unit)
  set(command)
  foreach(argument IN LISTS test_COMMAND)
    if(argument MATCHES "@BUDGET@")
      # Quoted, so that ctest puts the value in; the rest is kept as it is.
      string(REPLACE "@BUDGET@" "\${budget}" argument "${argument}")
      string(APPEND command " \"${argument}\"")
    else()
      string(APPEND command " [==[${argument}]==]")
    endif()
  endforeach()
  set(properties " LABELS [==[${test_LABELS}]==]")
  while(test_PROPERTIES)
    list(POP_FRONT test_PROPERTIES property value)
    string(APPEND properties " ${property} [==[${value}]==]")
  endwhile()
  set(script "set(budget \"\$ENV{${variable}}\")
if(budget STREQUAL \"\")
  set(budget ${default})
endif()
if(budget MATCHES \"^[0-9]+$\" AND budget GREATER 0)
  math(EXPR timeout \"${base} + ${per_unit} * \${budget}\")
  add_test([==[${test_NAME}]==]${command})
  set_tests_properties([==[${test_NAME}]==] PROPERTIES TIMEOUT \${timeout}${properties})
else()
  add_test([==[${test_NAME}]==] sh -c \"echo '${variable} must be a whole number above 0, not \${budget}'; exit 1\")
  set_tests_properties([==[${test_NAME}]==] PROPERTIES TIMEOUT 10${properties})
endif()
")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${test_NAME}_test.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
