# ReadmeExamples.cmake - the pattern tester's commands in the README run as written.
#
#   cmake -DREADME=<README.md> -DREPO=<repository folder> -DTESTER=<built zirrow-tester>
#         -P ReadmeExamples.cmake
#
# Every line that starts (after its indentation) with "build/native/tools/zirrow-tester" is
# one command, continued on the next line after a trailing "\". Each runs in the repository's folder
# through sh, with the path replaced by the tester just built (the README names the folder
# that scripts/demo.sh builds), and must end with exit status 0.
cmake_minimum_required(VERSION 3.25)

set(prefix "build/native/tools/zirrow-tester")
file(READ ${README} content)
string(REGEX REPLACE "\\\\\n[ ]*" " " content "${content}")  # continued lines joined
string(REPLACE ";" "@semicolon@" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(commands)
foreach(line IN LISTS lines)
  string(STRIP "${line}" text)
  if(text MATCHES "^build/native/tools/zirrow-tester( |$)")
    list(APPEND commands "${text}")
  endif()
endforeach()
list(LENGTH commands count)
if(count EQUAL 0)
  message(FATAL_ERROR "no ${prefix} commands in ${README}")
endif()

set(failures)
foreach(command IN LISTS commands)
  string(REPLACE "${prefix}" "${TESTER}" run "${command}")
  string(REPLACE "@semicolon@" ";" run "${run}")
  string(REPLACE "@semicolon@" ";" command "${command}")
  execute_process(COMMAND sh -c "${run}" WORKING_DIRECTORY ${REPO} INPUT_FILE /dev/null
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0")
    string(APPEND failures "exit status ${rc}: ${command}\n${out}${err}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} commands ran")
