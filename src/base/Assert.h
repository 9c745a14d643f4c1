// Assert.h - the framework's always-on checks and the debug-string channel.
//
// A failed check reports "Expression: %s\nFile: %s\nLine: %d\n" to the debug output, then
// breaks into an attached debugger or shows the task-modal "Assertion failed" box, whose OK
// ends the process. Checks stay on in the build users run.
#pragma once

extern int g_inAssert;  // set while a failure is being handled

// Returns only when a debugger lets execution continue; the caller goes on after the check.
void assertFailed(const char* expression, const char* file, int line);
// The same with a message, in double quotes, on a line of its own above the report. A null
// expression counts as "".
void assertFailedMsg(const char* message, const char* expression, const char* file, int line);
// True when a debugger is attached (IsDebuggerPresent looked up at run time).
bool isDebuggerAttached();
// Sends one diagnostic line: null or "" sends nothing; a text not ending in '\n' gets one.
void outputDebugText(const char* text);

// TV_ASSERT(cond): the condition's source text is the expression of the report, so write the
// condition exactly as the report should read ("str != NULL", "str1!=NULL").
#define TV_ASSERT(cond) ((cond) ? (void)0 : assertFailed(#cond, __FILE__, __LINE__))
#define TV_ASSERTMSG(cond, msg) \
  ((cond) ? (void)0 : assertFailedMsg((msg), #cond, __FILE__, __LINE__))
