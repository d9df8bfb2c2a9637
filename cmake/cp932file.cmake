# Writes INPUT (UTF-8, LF lines) to OUTPUT in code page 932 with CR LF lines, as
# the program's shipped list files are read.
file(READ "${INPUT}" text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.utf8" "${text}")
execute_process(COMMAND iconv -f UTF-8 -t CP932 "${OUTPUT}.utf8" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
file(REMOVE "${OUTPUT}.utf8")
if(result)
  message(FATAL_ERROR "${INPUT} cannot be written in code page 932")
endif()
