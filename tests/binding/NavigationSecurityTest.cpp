// NavigationSecurityTest.cpp - what hostile clipboard text can and cannot do to a target.
//
// The template decides the kind of target and the program; the text only fills in. Each row
// is a template and its encode flag; every row is run against every hostile text, and the
// shell call must keep the kind and the program the template names. docs/security.md explains
// the rules these rows pin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/Launcher.h"
#include "binding/ShellRecorder.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"

namespace {

// Texts that try to change what is opened: spaces, quotes, schemes, mailto, control bytes,
// shell syntax, a leading program path.
const std::vector<std::string>& hostileTexts() {
  static const std::vector<std::string> texts = {
      "plain words with spaces",
      "a\" --renderer-cmd-prefix=\"calc",
      "\"C:\\Windows\\System32\\calc.exe\" /x",
      "http://evil.example/ now",
      "x://y",
      "mailto:someone@example.com",
      "MAILTO:x \"y\"",
      "\tcalc\r\n",
      "line one\r\nline two\x01\x1f",
      "a & calc | more > out.txt",
      "%22%20--flag",
      "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
      "\"",
      "",
  };
  return texts;
}

struct Row {
  const char* templ;
  int encode;
  bool document;        // the kind every text must give
  const char* program;  // a program target: the program every text must give
};

class NavigationSecurityTest : public ShellTest {};

TEST_F(NavigationSecurityTest, TheTemplateFixesTheKindOfTargetAndTheProgram) {
  const std::vector<Row> rows = {
      // Documents: "://" (or "mailto:") in the template's own text, before any space.
      {"http://host/?q=\\1", 1, true, nullptr},
      {"http://host/?q=\\1", 0, true, nullptr},
      {"https://host/search/\\1/x", 0, true, nullptr},
      {"mailto:\\1", 1, true, nullptr},
      {"mailto:\\1", 0, true, nullptr},
      {"\"mailto:\\1", 0, true, nullptr},
      // Programs: the template's first word is the program, whatever the text holds.
      {"notepad \\1", 0, false, "notepad"},
      {"notepad.exe /p \\1", 0, false, "notepad.exe"},
      // (a backslash of the path is written "\\" in a template)
      {"\"C:\\\\Program Files\\\\App\\\\app.exe\" \\1", 0, false,
       "\"C:\\Program Files\\App\\app.exe\""},
  };
  for (const Row& row : rows) {
    for (const std::string& text : hostileTexts()) {
      SCOPED_TRACE(std::string(row.templ) + " encode " + std::to_string(row.encode) +
                   " with text '" + text + "'");
      fakehost::resetShellRecorder();
      String trimmed(text.c_str());
      trimText(trimmed);
      PatternEntry entry("row", "(.*)", row.templ, 0, row.encode);
      ASSERT_TRUE(navigateEntry(entry, trimmed.value()));
      ASSERT_EQ(shellCalls().size(), 1u);
      const fakehost::ShellCall& call = shellCalls()[0];
      ShellTarget kind = classifyTarget(call.file.c_str());
      if (row.document) {
        EXPECT_TRUE(kind.document);
        EXPECT_FALSE(call.hasParams);
      } else {
        EXPECT_FALSE(kind.document);
        EXPECT_EQ(call.file, row.program);
      }
      if (row.encode) {
        // Encoded, a target has no whitespace or control byte left to split it into further
        // arguments of whatever program the shell starts for it.
        for (unsigned char c : call.file) EXPECT_TRUE(c > 0x20 && c < 0x80) << int(c);
      }
    }
  }
}

TEST_F(NavigationSecurityTest, EncodedTextCannotSplitAProgramTemplateEither) {
  // With the encode flag a template's own space becomes '+', so the whole target is one file
  // name and nothing is passed as arguments; a text with "://" then makes it a document whose
  // scheme is the template's first word followed by '+' (no handler is registered for such a
  // name). The text never becomes the program.
  PatternEntry entry("row", "(.*)", "notepad \\1", 0, 1);
  for (const std::string& text : hostileTexts()) {
    SCOPED_TRACE(text);
    fakehost::resetShellRecorder();
    String trimmed(text.c_str());
    trimText(trimmed);
    ASSERT_TRUE(navigateEntry(entry, trimmed.value()));
    ASSERT_EQ(shellCalls().size(), 1u);
    EXPECT_FALSE(shellCalls()[0].hasParams);
    const char* head = trimmed.isEmpty() ? "notepad" : "notepad+";  // trimmed: no '+'
    EXPECT_EQ(shellCalls()[0].file.rfind(head, 0), 0u) << shellCalls()[0].file;
  }
}

TEST_F(NavigationSecurityTest, OnlyATemplateThatIsAllTextLetsTheTextChooseTheTarget) {
  // "\1" alone opens the text as it stands: a pattern made for that (open the URL or the
  // program on the clipboard) is the user's choice. The same text through a template with a
  // program of its own never runs the text's program.
  const std::string text = "\"C:\\Windows\\System32\\calc.exe\" /x";
  PatternEntry all("all", "(.*)", "\\1", 0, 0);
  ASSERT_TRUE(navigateEntry(all, text.c_str()));
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_EQ(shellCalls()[0].file, "\"C:\\Windows\\System32\\calc.exe\"");

  PatternEntry fixed("fixed", "(.*)", "notepad \\1", 0, 0);
  ASSERT_TRUE(navigateEntry(fixed, text.c_str()));
  ASSERT_EQ(shellCalls().size(), 2u);
  EXPECT_EQ(shellCalls()[1].file, "notepad");
  EXPECT_EQ(shellCalls()[1].params, text);
}

TEST_F(NavigationSecurityTest, ClipboardQuotesCannotCloseTheHandlersQuoting) {
  // The shell hands a document to its handler as "browser.exe" "%1": a double quote from the
  // text would close that quoting and pass the rest as further arguments. In a template that
  // opens a document by its own text, a group's quotes go in as %22, with or without encoding;
  // the template's own quotes, and quotes in program templates (whose arguments are the text's
  // to give), stay.
  struct Case {
    const char* templ;
    int encode;
    const char* text;
    const char* file;
  };
  const Case cases[] = {
      {"http://host/?q=\\1", 0, "a\" --flag \"b", "http://host/?q=a%22 --flag %22b"},
      {"\"http://host/?q=&\"", 0, "x\"y", "\"http://host/?q=x%22y\""},
      {"mailto:\\1", 0, "a\"@b", "mailto:a%22@b"},
      {"  HTTP://host/\\1", 0, "\"", "HTTP://host/%22"},
      // Encoding on: the quote is written %22 as well (the encoding would let it pass).
      {"http://host/?q=\\1", 1, "a\" b", "http://host/?q=a%22+b"},
      {"mailto:x@y?subject=\\1", 1, "\"q\"", "mailto:x@y?subject=%22q%22"},
      // Not a document template: the text is the whole target, or a program's arguments.
      {"\\1", 0, "http://x/\"y", "http://x/\"y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    shellCalls().clear();
    PatternEntry entry("e", "(.*)", c.templ, 0, c.encode);
    ASSERT_TRUE(navigateEntry(entry, c.text));
    ASSERT_EQ(shellCalls().size(), 1u);
    EXPECT_EQ(shellCalls()[0].file, c.file);
  }
  shellCalls().clear();
  PatternEntry program("p", "(.*)", "notepad \\1", 0, 0);
  ASSERT_TRUE(navigateEntry(program, "\"a b\""));
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_EQ(shellCalls()[0].params, "\"a b\"");
}

}  // namespace
