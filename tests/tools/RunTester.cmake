# RunTester.cmake - runs zirrow-tester once and checks its exit code and its output.
#
#   cmake -DTESTER=<program> [-DEMULATOR=<wrapper|args>] -DARGS=<a|b|c> -DEXIT=<code>
#         [-DSTDOUT=<file with the exact expected output>] [-DSTDERR=<regular expression>]
#         [-DSTDOUT_REGEX=<regular expression for standard output>]
#         [-DSTDIN=<file>] [-DJSON=1 | -DJSON=<key>] -P RunTester.cmake
#
# Lists are separated by "|" (a ";" would be split by add_test). The program runs in the
# current folder. JSON=1 also parses the output with CMake's JSON reader and checks that it
# holds a "texts" array (JSON=<key>: an array under that key), so a broken escape fails even
# if the expected file was wrong.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" args "${ARGS}")
set(command ${TESTER} ${args})
if(EMULATOR)
  string(REPLACE "|" ";" emulator "${EMULATOR}")
  set(command ${emulator} ${command})
endif()
set(input)
if(STDIN)
  set(input INPUT_FILE ${STDIN})
endif()
execute_process(COMMAND ${command} ${input}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)

set(failures)
if(NOT rc STREQUAL "${EXIT}")
  string(APPEND failures "exit code ${rc}, expected ${EXIT}\n")
endif()
if(STDOUT)
  file(READ ${STDOUT} expected)
  if(NOT out STREQUAL expected)
    string(APPEND failures "standard output differs from ${STDOUT}\n")
  endif()
endif()
if(STDOUT_REGEX AND NOT out MATCHES "${STDOUT_REGEX}")
  string(APPEND failures "standard output does not match: ${STDOUT_REGEX}\n")
endif()
if(STDERR AND NOT err MATCHES "${STDERR}")
  string(APPEND failures "standard error does not match: ${STDERR}\n")
endif()
if(JSON)
  set(key texts)
  if(NOT JSON STREQUAL "1")
    set(key ${JSON})
  endif()
  string(JSON kind ERROR_VARIABLE jsonError TYPE "${out}" ${key})
  if(jsonError OR NOT kind STREQUAL "ARRAY")
    string(APPEND failures "the output is not JSON with a ${key} array: ${jsonError}\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}--- command: ${command}\n--- stdout:\n${out}\n--- stderr:\n${err}")
endif()
