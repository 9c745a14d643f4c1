# zirrow_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per layer, registered with one add_test so the cross-compiling
# emulator (Wine) starts once per executable.
if(NOT WIN32)
  find_package(GTest REQUIRED)
endif()

function(zirrow_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
endfunction()
