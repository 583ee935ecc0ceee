# Authenticode signatures on the Windows programs, made with osslsigncode after each link, when
# the packager gives a certificate:
#   -DVGALAUNCH_SIGN_PKCS12=<certificate and key, .p12 or .pfx>
#   -DVGALAUNCH_SIGN_PASSWORD_FILE=<a file holding its password>  (none: a file without one)
#   -DVGALAUNCH_SIGN_TIMESTAMP_URL=<an RFC 3161 time-stamp server>  (optional)
# Without a certificate nothing is signed.
set(VGALAUNCH_SIGN_PKCS12 "" CACHE FILEPATH
  "PKCS#12 file with the certificate and private key that sign the Windows programs; empty: no signing")
set(VGALAUNCH_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File that holds the PKCS#12 file's password")
set(VGALAUNCH_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures; empty: none")

if(VGALAUNCH_SIGN_PKCS12)
  find_program(VGALAUNCH_OSSLSIGNCODE osslsigncode REQUIRED)
  foreach(file VGALAUNCH_SIGN_PKCS12 VGALAUNCH_SIGN_PASSWORD_FILE)
    if(${file} AND NOT EXISTS ${${file}})
      message(FATAL_ERROR "${file}: no file ${${file}}")
    endif()
  endforeach()
endif()
set(VGALAUNCH_SIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sign_program.cmake)

# Signs `target`'s program file after each link, with `description` as the signature's program
# name (shown in Windows' prompts). A failed signing removes the file, so that no unsigned program
# is taken for a built one.
function(vgalaunch_sign target description)
  if(NOT VGALAUNCH_SIGN_PKCS12)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DTOOL=${VGALAUNCH_OSSLSIGNCODE}
      -DPKCS12=${VGALAUNCH_SIGN_PKCS12} -DPASSWORD_FILE=${VGALAUNCH_SIGN_PASSWORD_FILE}
      -DTIMESTAMP_URL=${VGALAUNCH_SIGN_TIMESTAMP_URL} -DDESCRIPTION=${description} -P ${VGALAUNCH_SIGN_SCRIPT}
    VERBATIM)
endfunction()
