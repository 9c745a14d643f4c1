# ScriptsHelp.cmake - every script in scripts/ answers --help with its usage, exit status 0,
# and does nothing else: no build, no test run, no demo.
#
#   cmake -DSCRIPTS=<folder> -P ScriptsHelp.cmake
#
# A script that does not mention --help at all is reported without being run, because
# running it would start whatever it does (a full test run, a package installation).
cmake_minimum_required(VERSION 3.25)

file(GLOB scripts ${SCRIPTS}/*.sh)
if(NOT scripts)
  message(FATAL_ERROR "no scripts in ${SCRIPTS}")
endif()
set(failures)
foreach(script ${scripts})
  get_filename_component(name ${script} NAME)
  file(READ ${script} source)
  string(FIND "${source}" "--help" at)
  if(at EQUAL -1)
    string(APPEND failures "${name}: no --help (not run)\n")
    continue()
  endif()
  execute_process(COMMAND ${script} --help
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 30)
  if(NOT rc STREQUAL "0")
    string(APPEND failures "${name} --help: exit status ${rc}\n${err}\n")
  elseif(NOT out MATCHES "scripts/${name}")
    string(APPEND failures "${name} --help: the usage does not name scripts/${name}:\n${out}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
