# Signs PROGRAM in place with osslsigncode (TOOL): Authenticode, SHA-256, the certificate and key
# of PKCS12, whose password PASSWORD_FILE holds (read from the file, never on a command line), the
# name DESCRIPTION, and a time stamp from TIMESTAMP_URL where one is named. On failure PROGRAM is
# removed.
cmake_minimum_required(VERSION 3.25)

set(signed ${PROGRAM}.signed)
file(REMOVE ${signed})
set(arguments sign -pkcs12 ${PKCS12} -h sha256 -n ${DESCRIPTION})
if(PASSWORD_FILE)
  list(APPEND arguments -readpass ${PASSWORD_FILE})
endif()
if(TIMESTAMP_URL)
  list(APPEND arguments -ts ${TIMESTAMP_URL})
endif()
execute_process(COMMAND ${TOOL} ${arguments} -in ${PROGRAM} -out ${signed}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${signed})
  file(REMOVE ${PROGRAM} ${signed})
  message(FATAL_ERROR "signing ${PROGRAM} failed (osslsigncode: ${status}):\n${output}")
endif()
file(RENAME ${signed} ${PROGRAM})
message(STATUS "signed ${PROGRAM}")
