# toolchain-mingw-i686.cmake - cross-builds Zirrow for 32-bit Windows with Debian's mingw-w64.
#
# The posix thread-model drivers are used because the win32 model has no std::mutex and
# GoogleTest does not build with it. Everything is linked -static, so neither libwinpthread nor
# libstdc++ / libgcc DLLs appear among the imports. Test executables run under Wine through
# wine-run.sh, which keeps a private Wine prefix inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZIRROW_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIRROW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIRROW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIRROW_MINGW_TRIPLE}-windres)

# Only the mingw sysroot is searched for libraries and headers; programs come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZIRROW_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Size first: the plug-in is shipped, and unused sections are dropped at link time. This is
# the build users run (Zirrow.tvc, the tester), so it is a release build: NDEBUG turns the
# C library's assert() off. The framework's own checks (TV_ASSERT) do not depend on it, and
# the regular-expression library's checks throw instead (src/engine/RegexLibraryConfig.h).
set(CMAKE_C_FLAGS_INIT "-Os -ffunction-sections -fdata-sections -DNDEBUG")
set(CMAKE_CXX_FLAGS_INIT "-Os -ffunction-sections -fdata-sections -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")

# Windows programs built here run under Wine: "wine-run.sh <prefix> <program> args...".
# The prefix lives in the build folder so that builds never share or disturb ~/.wine.
set(ZIRROW_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
set(ZIRROW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIRROW_WINE_RUN} ${ZIRROW_WINEPREFIX})
