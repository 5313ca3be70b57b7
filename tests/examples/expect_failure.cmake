# Runs PROGRAM with ARGS (a ;-list) and passes only when it exits with STATUS and its standard error
# holds MESSAGE: a crash or a different refusal fails.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${rc}, expected ${STATUS}\n${out}${err}")
endif()
string(FIND "${err}" "${MESSAGE}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "standard error lacks \"${MESSAGE}\":\n${err}")
endif()
