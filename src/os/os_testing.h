// os_testing.h - what only tests ask of the OS seam, in both builds (the real call under Wine,
// the stand-in natively). Nothing under src/ includes it; the stand-in's recorders and scripted
// answers, native only, are in os_posix.h.
#pragma once

namespace os {

// Whether the local atom table holds name (FindAtomA != 0): the assertion handler's
// BYPASS_DEACTIVATE_MGR atom is added and deleted around its box, and tests check it is gone.
bool findAtom(const char* name);

}  // namespace os
