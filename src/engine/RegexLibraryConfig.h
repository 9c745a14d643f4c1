// RegexLibraryConfig.h - how every unit that includes Boost.Regex configures it.
//
// The build names this header as the library's user configuration (BOOST_REGEX_USER_CONFIG,
// set on the zirrow_boost target), so each unit that includes the library sees it, and all
// of them agree on the library's inline code.
//
// The library checks its own bookkeeping with assert(). A failed check would end the host's
// process (or, with NDEBUG, go on with broken state). Here a failed check throws instead,
// from regexLibraryCheckFailed (Regex.cpp): the matching call unwinds like any other error
// the library reports, and the engine turns it into LIBRARY_ERROR for that entry. The check
// stays on in release builds.
#pragma once

#ifdef __cplusplus
// Throws std::logic_error("regex library check failed: <expression>"); never returns.
[[noreturn]] void regexLibraryCheckFailed(const char* expression, const char* file, int line);

#undef BOOST_REGEX_ASSERT
#define BOOST_REGEX_ASSERT(x) ((x) ? (void)0 : regexLibraryCheckFailed(#x, __FILE__, __LINE__))
#endif
