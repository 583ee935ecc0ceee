# Signed Windows programs: makes a throwaway self-signed code-signing certificate with openssl,
# configures and builds the project in BUILD_DIR with it, and checks each program with
# osslsigncode verify: the signature is there and intact (the digest it holds is the file's),
# its chain ends in an untrusted root (the throwaway certificate), and it verifies where that
# certificate is trusted; a program changed after signing does not. Then the package check runs
# on that tree, and finds the packaged programs signed.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -DTOOLCHAIN=... -DBUILD_TYPE=Release -DWERROR=OFF
#     -DPACKAGE=vgalaunch-1.0.0-windows-x86 -DPLATFORM=windows-x86 -DVERSION=1.0.0 -P check_signing.cmake
cmake_minimum_required(VERSION 3.25)

function(fail message)
  message(FATAL_ERROR "signing check: ${message}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    fail("${ARGN} failed (${status}):\n${output}")
  endif()
endfunction()

foreach(tool openssl osslsigncode)
  find_program(${tool}_path ${tool})
  if(NOT ${tool}_path)
    fail("${tool} is not installed (scripts/install-deps installs it)")
  endif()
endforeach()

# The certificate and its key in a PKCS#12 file, whose password is in a file of its own.
set(keys ${BUILD_DIR}/certificate)
file(REMOVE_RECURSE ${BUILD_DIR})
file(MAKE_DIRECTORY ${keys})
file(WRITE ${keys}/password.txt "throwaway password\n")
run(${openssl_path} req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=vgalaunch throwaway test signer"
  -addext extendedKeyUsage=codeSigning -keyout ${keys}/key.pem -out ${keys}/certificate.pem)
run(${openssl_path} pkcs12 -export -inkey ${keys}/key.pem -in ${keys}/certificate.pem -out ${keys}/signer.p12
  -passout file:${keys}/password.txt)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DVGALAUNCH_WARNINGS_AS_ERRORS=${WERROR} -DBUILD_TESTING=OFF
  -DVGALAUNCH_SIGN_PKCS12=${keys}/signer.p12 -DVGALAUNCH_SIGN_PASSWORD_FILE=${keys}/password.txt)
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target vgalaunch vgalaunch-check)

# osslsigncode's verdict on FILE (trusting TRUST's certificates where it is given), into OUT, and
# whether it verified, into OK.
function(verify file trust out ok)
  set(arguments verify -in ${file})
  if(trust)
    list(APPEND arguments -CAfile ${trust})
  endif()
  execute_process(COMMAND ${osslsigncode_path} ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(${out} "${output}" PARENT_SCOPE)
  if(status EQUAL 0 AND output MATCHES "Signature verification: ok")
    set(${ok} TRUE PARENT_SCOPE)
  else()
    set(${ok} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The digest the signature holds, and the digest of the file as it is.
function(digests output held computed)
  string(REGEX MATCH "Current message digest *: *([0-9A-Fa-f]+)" found "${output}")
  set(${held} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX MATCH "Calculated message digest *: *([0-9A-Fa-f]+)" found "${output}")
  set(${computed} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

foreach(program src/vgalaunch.exe tools/check/vgalaunch-check.exe)
  set(file ${BUILD_DIR}/${program})
  verify(${file} "" output ok)
  digests("${output}" held computed)
  if(held STREQUAL "" OR NOT held STREQUAL computed)
    fail("${program} carries no intact signature (held ${held}, computed ${computed}):\n${output}")
  endif()
  if(ok OR NOT output MATCHES "self-signed certificate")
    fail("${program}: expected a chain that ends in the untrusted throwaway certificate:\n${output}")
  endif()
  verify(${file} ${keys}/certificate.pem output ok)
  if(NOT ok)
    fail("${program} does not verify where its certificate is trusted:\n${output}")
  endif()
  # One byte changed in the signed part: the digest no longer matches.
  set(changed ${BUILD_DIR}/changed.exe)
  file(COPY_FILE ${file} ${changed})
  run(sh -c "printf 'X' | dd of='${changed}' bs=1 seek=1100 conv=notrunc 2>/dev/null")
  verify(${changed} ${keys}/certificate.pem output ok)
  digests("${output}" held computed)
  if(ok OR held STREQUAL computed)
    fail("${program} changed after signing still verifies:\n${output}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -DPACKAGE=${PACKAGE} -DPLATFORM=${PLATFORM} -DVERSION=${VERSION}
  -DSIGNED_BY=${keys}/certificate.pem -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
file(REMOVE_RECURSE ${BUILD_DIR})
message(STATUS "signing check: both programs signed, intact, and packaged signed")
