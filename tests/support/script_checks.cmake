# Shared by the test scripts run with cmake -P: fail() ends the check with a message.

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# run(OUT_VAR program args...): runs a program, which must succeed; OUT_VAR gets its output.
function(run out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("'${ARGN}' failed (${status}):\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# expect_same_files(WHAT GOT EXPECTED): fails, listing both, unless the two lists hold the same
# files in any order. WHAT names the GOT side in the message ("installed", "the package holds").
function(expect_same_files what got expected)
  list(SORT got)
  list(SORT expected)
  if(NOT got STREQUAL expected)
    string(REPLACE ";" "\n  " got_lines "${got}")
    string(REPLACE ";" "\n  " expected_lines "${expected}")
    fail("${what}:\n  ${got_lines}\nexpected:\n  ${expected_lines}")
  endif()
endfunction()
