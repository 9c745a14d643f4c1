# BigText.cmake - the tester's report of a 4 MB text stays readable: by default each text,
# group and target is shown by its two ends (never half a UTF-8 character) with its size;
# --full shows them whole; JSON keeps whole strings unless --max-bytes is given.
#
#   cmake -DTESTER=<program> [-DEMULATOR=<wrapper|args>] -DWORK=<folder> -P BigText.cmake
cmake_minimum_required(VERSION 3.25)

# 4,194,304 bytes: a bug key near the start, then two-byte letters, so that a cut at 300 bytes
# from either end falls inside one of them.
string(REPEAT "ü" 2097142 letters)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/big.txt "see ABC-99 at: ${letters} end.")
file(SIZE ${WORK}/big.txt size)
if(NOT size EQUAL 4194304)
  message(FATAL_ERROR "big.txt has ${size} bytes")
endif()

set(prefix ${TESTER})
if(EMULATOR)
  string(REPLACE "|" ";" emulator "${EMULATOR}")
  set(prefix ${emulator} ${TESTER})
endif()
set(pattern --no-default --match ".*\\b([A-Z]+-[0-9]+)\\b.*" --replace "https://bugs.example/\\1")

set(failures)
function(run name)
  execute_process(COMMAND ${prefix} ${pattern} ${ARGN} --file ${WORK}/big.txt
    OUTPUT_FILE ${WORK}/${name}.out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    set(failures "${failures}${name}: exit code ${rc}\n" PARENT_SCOPE)
  endif()
  file(SIZE ${WORK}/${name}.out bytes)
  set(${name}_bytes ${bytes} PARENT_SCOPE)
endfunction()

run(default)
run(full --full)
run(json --json)
run(cut --json --max-bytes 600)

# By default: a few KB, the text shown by its ends with its size, no split character.
if(default_bytes GREATER 16000)
  string(APPEND failures "the default report has ${default_bytes} bytes\n")
endif()
file(READ ${WORK}/default.out report)
if(NOT report MATCHES "\ntext 1: \"see ABC-99 at: (ü)+…(ü)+ end\\.\" \\(4,194,304 bytes; 4,193,70[0-9] bytes not shown\\)\n")
  string(APPEND failures "the text's line is not its two ends and its size\n")
endif()
if(report MATCHES "\\\\x[89AB]")
  string(APPEND failures "a UTF-8 character is split: ${report}\n")
endif()
if(NOT report MATCHES "\n    group 1: \"ABC-99\"\n    target: \"https://bugs.example/ABC-99\"\n")
  string(APPEND failures "the short group and target are not shown whole\n")
endif()
if(NOT report MATCHES "\n  default \"Google Search\": matched \\(not opened: --no-default\\)\n")
  string(APPEND failures "the default entry's line does not say it is not opened\n")
endif()
# --full: the text, the trimmed text and groups 0 and 1 of both entries, whole.
if(full_bytes LESS 20000000)
  string(APPEND failures "the --full report has only ${full_bytes} bytes\n")
endif()
# JSON: whole strings by default, 600 bytes each with --max-bytes.
if(json_bytes LESS 16000000)
  string(APPEND failures "the JSON report has only ${json_bytes} bytes\n")
endif()
if(cut_bytes GREATER 16000)
  string(APPEND failures "the --max-bytes report has ${cut_bytes} bytes\n")
endif()
file(READ ${WORK}/cut.out json)
string(JSON bytes ERROR_VARIABLE error GET "${json}" texts 0 bytes)
if(error OR NOT bytes EQUAL 4194304)
  string(APPEND failures "the --max-bytes report is no JSON with the text's size: ${error}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
