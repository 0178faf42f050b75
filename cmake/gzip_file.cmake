# Compresses IN into OUT reproducibly (no name, no time), as Debian wants
# manual pages and long documents:
#   cmake -DGZIP=... -DIN=... -DOUT=... -P gzip_file.cmake
execute_process(COMMAND "${GZIP}" -9nc "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "gzip failed on ${IN}")
endif()
