# ZirrowBoost.cmake - Boost.Regex, header-only, in both builds.
# zirrow_boost is an interface target that puts the boost headers on the include path as SYSTEM
# headers, so our warnings do not apply to them. BOOST_REGEX_STANDALONE: no other Boost library,
# no ICU, nothing to link.
add_library(zirrow_boost INTERFACE)
if(WIN32)
  # Only a link named "boost" to Debian's headers goes on the Windows include path, so that no
  # Linux system header can reach the mingw build.
  set(ZIRROW_BOOST_LINK_DIR ${CMAKE_BINARY_DIR}/boost-include)
  file(MAKE_DIRECTORY ${ZIRROW_BOOST_LINK_DIR})
  if(NOT EXISTS ${ZIRROW_BOOST_LINK_DIR}/boost)
    file(CREATE_LINK /usr/include/boost ${ZIRROW_BOOST_LINK_DIR}/boost SYMBOLIC)
  endif()
  target_include_directories(zirrow_boost SYSTEM INTERFACE ${ZIRROW_BOOST_LINK_DIR})
else()
  find_path(ZIRROW_BOOST_INCLUDE boost/regex.hpp REQUIRED)
  target_include_directories(zirrow_boost SYSTEM INTERFACE ${ZIRROW_BOOST_INCLUDE})
endif()
# The same configuration of the engine in both builds, so that they match alike. The library's
# own checks throw rather than end the process (src/engine/RegexLibraryConfig.h); the function
# that throws lives in the engine, so whatever includes the library links zirrow_engine.
target_compile_definitions(zirrow_boost INTERFACE BOOST_REGEX_STANDALONE
    [[BOOST_REGEX_USER_CONFIG="engine/RegexLibraryConfig.h"]])
target_include_directories(zirrow_boost INTERFACE ${PROJECT_SOURCE_DIR}/src)
