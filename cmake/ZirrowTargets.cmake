# ZirrowTargets.cmake - how Zirrow's own targets are built.
#
#   zirrow_target_defaults(<target>)
#       Warnings for our code (never for GoogleTest or Boost, which come in as SYSTEM or as
#       separate targets). Size flags and -static for the win32 build come from the toolchain.
#   zirrow_add_layer(NAME <layer> [PUBLIC <targets...>] [PRIVATE <targets...>])
#       The static library zirrow_<layer> from every .cpp in the calling folder. In src/os the
#       build picks the *_win32.cpp or the *_posix.cpp siblings. A layer folder without
#       sources is a configure error (a lost folder must not build as an empty library).
#   zirrow_add_windows_subdirectory(<dir>)
#       add_subdirectory() only in the win32 build: the home of Windows-only targets (the
#       plug-in DLL, the reference host). A missing <dir> is a configure error.
#
# Windows-only targets call zirrow_target_defaults() too. The plug-in DLL is a SHARED library
# with PREFIX "" and SUFFIX ".tvc", its exports listed in a .def file among its sources, and
# -Wl,--enable-stdcall-fixup; -static, -Os and --gc-sections already come from the toolchain.

set(ZIRROW_WARNINGS -Wall -Wextra)

function(zirrow_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${ZIRROW_WARNINGS})
endfunction()

function(zirrow_add_layer)
  cmake_parse_arguments(L "" "NAME" "PUBLIC;PRIVATE" ${ARGN})
  if(L_NAME STREQUAL "os")
    if(WIN32)
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_win32.cpp)
    else()
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_posix.cpp)
    endif()
    # Portable parts of the seam, if any, sit beside the two implementations.
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(f IN LISTS all)
      if(NOT f MATCHES "_(win32|posix)\\.cpp$")
        list(APPEND sources ${f})
      endif()
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()

  set(target zirrow_${L_NAME})
  if(NOT sources)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} holds no sources for the layer ${L_NAME}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  zirrow_target_defaults(${target})
endfunction()

function(zirrow_add_windows_subdirectory dir)
  if(WIN32)
    add_subdirectory(${dir})
  endif()
endfunction()
