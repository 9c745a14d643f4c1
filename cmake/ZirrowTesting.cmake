# ZirrowTesting.cmake - GoogleTest for both builds and the functions that register tests.
#
#   zirrow_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [NEEDS_DISPLAY])
#       One GoogleTest executable, registered with one add_test so that Wine starts once per
#       executable. Natively it runs directly; in the win32 build under Wine (the emulator),
#       inside the "wine" fixture. tests/ is on its include path, so helpers in tests/<layer>/
#       are included as "<layer>/Helper.h" from any layer's tests.
#   zirrow_add_wine_test(NAME <name> COMMAND <target-or-program> [args...] [NEEDS_DISPLAY]
#                        [WORKING_DIRECTORY <dir>])
#       A Windows program run with arguments under Wine, inside the "wine" fixture (integration
#       and UI tests). Does nothing in the native build.
#
# NEEDS_DISPLAY labels a test "display": it creates windows and needs an X server. scripts/test.sh
# runs the whole win32 ctest under xvfb-run, so such tests simply work there; by hand, wrap
# ctest in xvfb-run -a -s "-screen 0 1024x768x24", or leave them out with ctest -LE display.
# Without a display such a test fails; it does not skip.
#
# A GoogleTest executable whose tests all pass but one skipped ends with exit code 77
# (tests/TestMain.cpp), which ctest reports as "Skipped": a skip is never counted as a pass.
#
# Wine's tests must run one at a time (ctest -j1): they share one wineserver.

if(WIN32)
  # Debian's googletest package installs the sources; build them with the mingw toolchain.
  # GoogleTest's own CMake defines the GTest::gtest and GTest::gtest_main aliases.
  set(ZIRROW_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZIRROW_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

# The fixture pair that keeps Wine's helper processes (wineserver, services, winedevice) off
# ctest's output pipe: start them once with every stream on /dev/null, stop them at the end.
# Registered at the end of the configure step, and only when some Wine test exists.
function(_zirrow_add_wine_fixtures)
  get_property(used GLOBAL PROPERTY ZIRROW_WINE_TESTS_USED)
  if(NOT used)
    return()
  endif()
  add_test(NAME wine_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
  add_test(NAME wine_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 120)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine TIMEOUT 60)
endfunction()
if(CMAKE_CROSSCOMPILING)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "the win32 build runs its tests under Wine: use the toolchain file "
                        "cmake/toolchain-mingw-i686.cmake, which sets the emulator")
  endif()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zirrow_add_wine_fixtures)
endif()

# Environment of the sanitizer build's tests: stop at the first report, find leaks.
set(ZIRROW_SANITIZER_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=report_objects=1")

# Properties every test of this build gets; display tests are labelled so they can be selected.
function(_zirrow_test_properties name needs_display)
  set(labels)
  # A hung test (a modal box nobody closes) must not eat the whole CI budget. The sanitizer
  # build runs the differential tests several times slower, near 300 s on a loaded machine.
  if(ZIRROW_SANITIZE)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
  if(CMAKE_CROSSCOMPILING)
    set_property(GLOBAL PROPERTY ZIRROW_WINE_TESTS_USED TRUE)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine RUN_SERIAL TRUE)
    list(APPEND labels wine)
  else()
    list(APPEND labels native)
  endif()
  if(needs_display)
    list(APPEND labels display)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  if(ZIRROW_SANITIZE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZIRROW_SANITIZER_TEST_ENV}")
  endif()
endfunction()

function(zirrow_add_test)
  cmake_parse_arguments(T "NEEDS_DISPLAY" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  # Test helpers (fakes) are shared by path from the tests folder: "framework/FakeX.h".
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  zirrow_target_defaults(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
  _zirrow_test_properties(${T_NAME} "${T_NEEDS_DISPLAY}")
endfunction()

function(zirrow_add_wine_test)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  cmake_parse_arguments(T "NEEDS_DISPLAY" "NAME;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT T_COMMAND)
    message(FATAL_ERROR "zirrow_add_wine_test(${T_NAME}): COMMAND is required")
  endif()
  list(POP_FRONT T_COMMAND program)
  if(TARGET ${program})
    # A target of this build: add_test applies the emulator itself.
    set(command ${program} ${T_COMMAND})
  else()
    set(command ${CMAKE_CROSSCOMPILING_EMULATOR} ${program} ${T_COMMAND})
  endif()
  if(T_WORKING_DIRECTORY)
    add_test(NAME ${T_NAME} COMMAND ${command} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  else()
    add_test(NAME ${T_NAME} COMMAND ${command})
  endif()
  _zirrow_test_properties(${T_NAME} "${T_NEEDS_DISPLAY}")
endfunction()
