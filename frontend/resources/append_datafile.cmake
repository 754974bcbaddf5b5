# Appends a datafile to a program (replacing any appended before), quietly
# unless it fails:
#   cmake -DEXEDAT=<tool> -DPROGRAM=<file> -DDATAFILE=<file> -P append_datafile.cmake
execute_process(COMMAND ${EXEDAT} ${PROGRAM} ${DATAFILE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exedat could not append ${DATAFILE} to ${PROGRAM}:\n${out}")
endif()
