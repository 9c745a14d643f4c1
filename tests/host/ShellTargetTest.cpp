// ShellTargetTest.cpp - what Zirrow.tvc hands the Windows shell for ordinary clipboard texts:
// non-ASCII text through ShellExecuteW, clipboard text inside a query value, targets too long
// for any program, and counts that promise more entries than a file holds.
#include <cstdio>

#include "PluginFixture.h"

using namespace refhost;
using namespace refhost_test;

namespace {

std::wstring fromCodePage(unsigned codePage, const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], n);
  wide.resize(wide.size() - 1);
  return wide;
}

// Percent escapes and '+' decoded, as a web server reads a query value.
std::string queryDecode(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+') {
      out += ' ';
    } else if (value[i] == '%' && i + 2 < value.size()) {
      out += char(std::stoi(value.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The parameters of a URL's query, split as a web server splits them.
std::vector<std::pair<std::string, std::string>> queryOf(const std::string& url) {
  std::vector<std::pair<std::string, std::string>> params;
  size_t q = url.find('?');
  if (q == std::string::npos) return params;
  std::string query = url.substr(
      q + 1, url.find('#') == std::string::npos ? std::string::npos : url.find('#') - q - 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(start, end - start);
    size_t eq = part.find('=');
    params.push_back({part.substr(0, eq),
                      eq == std::string::npos ? std::string() : queryDecode(part.substr(eq + 1))});
    start = end + 1;
  }
  return params;
}

std::string tempPath(const std::string& name) {
  char temp[MAX_PATH] = {0};
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + name;
}

class ShellTargetTest : public PluginTest {
 protected:
  // The one call that choosing entry id from the popup makes with text as the newest item.
  const ShellCall* open(int id, const std::string& text) {
    history({text});
    recorders().shellCalls.clear();
    host.menuCommand(id);
    EXPECT_LE(shell().size(), 1u);
    return shell().empty() ? nullptr : &shell()[0];
  }
  // One popup choice and the one shell call it must make.
  struct OpenCase {
    int id;
    const char* text;
    const char* file;
    const char* params;  // null: no arguments
  };
  void expectOpens(const std::vector<OpenCase>& cases) {
    for (const OpenCase& c : cases) {
      SCOPED_TRACE(c.text);
      const ShellCall* call = open(c.id, c.text);
      ASSERT_NE(call, nullptr);
      EXPECT_EQ(call->file, c.file);
      EXPECT_EQ(call->hasParams, c.params != nullptr);
      if (c.params) EXPECT_EQ(call->params, c.params);
    }
  }
  size_t debugLinesWith(const std::string& part) {
    size_t n = 0;
    for (const std::string& line : recorders().debugLines)
      n += line.find(part) != std::string::npos;
    return n;
  }
};

TEST_F(ShellTargetTest, NonAsciiTargetsReachTheShellAsUtf16) {
  load(writeSettings("zirrow-unicode.ini",
                     {{"Dump", "dump (.*)", "argdump.exe \\1", 0, 0},
                      {"Wiki", "wiki (.*)", "http://de.wikipedia.org/wiki/\\1", 0, 0},
                      {"Wiki encoded", "enc (.*)", "http://de.wikipedia.org/wiki/\\1", 0, 1},
                      {"Edit", "edit (.*)", "notepad \\1", 0, 0}}));
  const std::wstring folder = fromCodePage(CP_ACP, exeFolder());
  struct Case {
    int id;
    std::string text;
    bool wide;
    std::wstring file, params;         // the UTF-16 the shell gets (wide), else unused
    std::string ansiFile, ansiParams;  // the bytes ShellExecuteA gets (not wide)
  };
  const Case cases[] = {
      {0, "dump Jos\xC3\xA9 Z\xC3\xBCrich", true, L"argdump.exe", L"Jos\u00E9 Z\u00FCrich", "", ""},
      {1, "wiki Z\xC3\xBCrich", true, L"http://de.wikipedia.org/wiki/Z\u00FCrich", L"", "", ""},
      // Four bytes of UTF-8: a surrogate pair.
      {1, "wiki \xF0\x9F\x98\x80", true, L"http://de.wikipedia.org/wiki/\xD83D\xDE00", L"", "", ""},
      {3, "edit C:\\Users\\J\xC3\xBCrgen\\\xE6\x97\xA5\xE8\xA8\x98.txt", true, L"notepad",
       L"C:\\Users\\J\u00FCrgen\\\u65E5\u8A18.txt", "", ""},
      // Encoded, the target is ASCII: ShellExecuteA, as before.
      {2, "enc Z\xC3\xBCrich", false, L"", L"", "http://de.wikipedia.org/wiki/Z%C3%BCrich", ""},
      {0, "dump plain", false, L"", L"", "argdump.exe", "plain"},
      // Not UTF-8 (a Latin-1 byte): the bytes go to ShellExecuteA as they are.
      {0, "dump Z\xFCrich", false, L"", L"", "argdump.exe", "Z\xFCrich"},
      // An overlong form is not well-formed UTF-8 either.
      {0, "dump \xC0\xAF", false, L"", L"", "argdump.exe", "\xC0\xAF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ShellCall* call = open(c.id, c.text);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->wide, c.wide);
    EXPECT_FALSE(call->hasVerb);
    EXPECT_EQ(call->show, SW_SHOWNORMAL);
    ASSERT_TRUE(call->hasDir);
    if (c.wide) {
      EXPECT_TRUE(call->wideFile == c.file);
      EXPECT_EQ(call->hasParams, !c.params.empty());
      EXPECT_TRUE(call->wideParams == c.params);
      EXPECT_TRUE(call->wideDir == folder);
      // The recorder shows the call as UTF-8.
      EXPECT_TRUE(fromCodePage(CP_UTF8, call->file) == c.file);
      EXPECT_TRUE(fromCodePage(CP_UTF8, call->params) == c.params);
    } else {
      EXPECT_EQ(call->file, c.ansiFile);
      EXPECT_EQ(call->hasParams, !c.ansiParams.empty());
      EXPECT_EQ(call->params, c.ansiParams);
      EXPECT_EQ(call->dir, exeFolder());
    }
  }
}

// The 13 presets, in order, as the live list.
std::vector<Entry> presetEntries() {
  return {
      {"Google Search", "(.*)",
       "http://www.google.com/search?q=\\1\\x26ie=utf-8\\x26sourceid=tolvo", 0, 1},
      {"Yahoo Search", "(.*)", "http://search.yahoo.com/search?p=\\1\\x26ei=UTF-8\\x26fr=tolvo", 0,
       1},
      {"Live Search", "(.*)", "http://www.bing.com/results.aspx?q=\\1\\x26sourceid=Tolvo-search", 0,
       1},
      {"MSDN Search", "(.*)", "http://learn.microsoft.com/search/Default.aspx?query=\\1", 0, 1},
      {"Amazon Search", "(.*)",
       "http://www.amazon.com/s?ie=UTF8\\x26index=blended\\x26link_code=qs"
       "\\x26field-keywords=\\1\\x26sourceid=Tolvo-search",
       0, 1},
      {"BBC News Search", "(.*)",
       "http://search.bbc.co.uk/cgi-bin/search/results.pl?tab=news\\x26q=\\1"
       "\\x26sourceid=Tolvo-search",
       0, 1},
      {"Pinboard Search", "(.*)", "http://pinboard.in/search/?p=\\1\\x26type=all", 0, 1},
      {"Wikipedia Search", "(.*)",
       "http://en.wikipedia.org/wiki/Special:Search?search=\\1\\x26fulltext=fulltext"
       "\\x26sourceid=tolvo-search",
       0, 1},
      {"Yahoo Answers", "(.*)",
       "http://answers.search.yahoo.com/search/search_result?p=\\1\\x26ei=UTF-8", 0, 1},
      {"Extract URL", ".*?(https?://(?:[^\\s]*(?:[^\\s.,;:!?\"')]|\\([^\\s()]*\\)))?).*", "\\1", 1,
       1},
      {"Email",
       ".*([A-Z0-9._%%+-]+(?:'[A-Z0-9._%%+-]+)*@[A-Z0-9.-]+\\.[A-Z]{2,63})(?:[^A-Z0-9-].*)?",
       "mailto:\\1", 1, 1},
      {"Mozilla Bug", ".*?\\bbug[\\s]*(\\d+).*", "http://bugzilla.mozilla.org/show_bug.cgi?id=\\1",
       1, 1},
      {"MSDN Query", ".*?msdn[\\s]*([^\\s]+).*",
       "http://learn.microsoft.com/search/Default.aspx?query=\\1", 1, 1},
  };
}

TEST_F(ShellTargetTest, EverySearchPresetSearchesForExactlyTheCopiedText) {
  const std::vector<Entry> presets = presetEntries();
  load(writeSettings("zirrow-query.ini", presets));
  // The parameter that carries the text, per search preset (rows 0 to 8).
  const char* const carrier[] = {"q", "p", "q", "query", "field-keywords", "q", "p", "search", "p"};
  const std::string texts[] = {"Tom & Jerry", "C++ tutorial",    "C# tutorial",
                               "a=b",         "50% & more #1+1", "caf\xC3\xA9 & cr\xC3\xA8me"};
  for (int row = 0; row < 9; ++row) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(presets[row].name + " on " + text);
      const ShellCall* call = open(row, text);
      ASSERT_NE(call, nullptr);
      EXPECT_FALSE(call->hasParams);
      EXPECT_FALSE(call->wide);  // encoded: ASCII
      auto params = queryOf(call->file);
      // Exactly the template's own parameters: the text added none.
      size_t templateParams = 1;
      for (size_t at = presets[row].replace.find("\\x26"); at != std::string::npos;
           at = presets[row].replace.find("\\x26", at + 1))
        ++templateParams;
      EXPECT_EQ(params.size(), templateParams) << call->file;
      bool found = false;
      for (const auto& p : params)
        if (p.first == carrier[row]) {
          found = true;
          EXPECT_EQ(p.second, text) << call->file;
        }
      EXPECT_TRUE(found) << call->file;
    }
  }
  // The exact targets of the first preset.
  EXPECT_EQ(open(0, "Tom & Jerry")->file,
            "http://www.google.com/search?q=Tom+%26+Jerry&ie=utf-8&sourceid=tolvo");
  EXPECT_EQ(open(0, "C++")->file, "http://www.google.com/search?q=C%2B%2B&ie=utf-8&sourceid=tolvo");
  EXPECT_EQ(open(0, "C#")->file, "http://www.google.com/search?q=C%23&ie=utf-8&sourceid=tolvo");
  EXPECT_EQ(open(0, "a=b")->file, "http://www.google.com/search?q=a=b&ie=utf-8&sourceid=tolvo");

  // The other four presets: a URL taken from the clipboard keeps its own query; a group that
  // is a query value is escaped there too.
  const struct {
    int row;
    const char* text;
    const char* file;
  } others[] = {
      {9, "see http://x.org/a?a=1&b=2#top now", "http://x.org/a?a=1&b=2#top"},
      {9, "HTTP://X.ORG/A+B?C#D", "http://X.ORG/A+B?C#D"},
      {10, "write to tom.jerry@example.com today", "mailto:tom.jerry@example.com"},
      {11, "see bug 4711 for C#", "http://bugzilla.mozilla.org/show_bug.cgi?id=4711"},
      {12, "msdn C++", "http://learn.microsoft.com/search/Default.aspx?query=C%2B%2B"},
      {12, "msdn C#", "http://learn.microsoft.com/search/Default.aspx?query=C%23"},
      {12, "msdn a=b&c", "http://learn.microsoft.com/search/Default.aspx?query=a=b%26c"},
      // Addresses in sentences, whole, without the sentence's punctuation.
      {9, "see https://example.com/a?b=1&c=2#frag please", "https://example.com/a?b=1&c=2#frag"},
      {9, "see http://example.com/x).", "http://example.com/x"},
      {9, "(see https://en.wikipedia.org/wiki/Foo_(bar)).",
       "https://en.wikipedia.org/wiki/Foo_(bar)"},
      {10, "mail me at jane+news@example.com", "mailto:jane+news@example.com"},
      {10, "contact info@zirrow.online today", "mailto:info@zirrow.online"},
      {10, "Max.Mustermann@beispiel.museum", "mailto:Max.Mustermann@beispiel.museum"},
      {10, "ask o'brien@example.ie, or 'jane@example.com'.", "mailto:o'brien@example.ie"},
      {11, "debug 2, then bug 7", "http://bugzilla.mozilla.org/show_bug.cgi?id=7"},
  };
  for (const auto& c : others) {
    SCOPED_TRACE(c.text);
    const ShellCall* call = open(c.row, c.text);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->file, c.file);
  }
  // Texts the mended presets no longer take: their own row opens nothing.
  EXPECT_EQ(open(11, "debug 2 output"), nullptr);
  EXPECT_EQ(open(10, "jane@example.com-foo"), nullptr);
}

TEST_F(ShellTargetTest, QueryValuesOnlyAndOnlyWithEncoding) {
  load(writeSettings("zirrow-query-rules.ini",
                     {{"Off", "(.*)", "http://x/?q=\\1", 0, 0},
                      {"After ?", "(.*)", "http://x/?\\1", 0, 1},
                      {"Path", "(.*)", "http://x/\\1?q=1", 0, 1},
                      {"Fragment", "(.*)", "http://x/?q=1#\\1", 0, 1},
                      {"Two values", "(.*) (.*)", "http://x/?a=\\1\\x26b=\\2", 0, 1},
                      {"Name", "(.*)", "http://x/?q=1\\x26\\1", 0, 1},
                      {"Mail", "(.*)", "mailto:a@b.org?subject=\\1\\x26body=&", 0, 1},
                      {"Program", "(.*)", "search.exe q=\\1", 0, 1}}));
  const std::vector<OpenCase> cases = {
      {0, "Tom & Jerry", "http://x/?q=Tom & Jerry", nullptr},  // encoding off: as before
      {1, "a&b#c+d", "http://x/?a&b#c+d", nullptr},
      {2, "a&b#c+d", "http://x/a&b#c+d?q=1", nullptr},
      {3, "a&b#c+d", "http://x/?q=1#a&b#c+d", nullptr},
      {4, "R&D C#+", "http://x/?a=R%26D&b=C%23%2B", nullptr},
      {5, "k&v", "http://x/?q=1&k&v", nullptr},
      {6, "Q&A", "mailto:a@b.org?subject=Q%26A&body=Q%26A", nullptr},
      {7, "a&b", "search.exe+q=a&b", nullptr},  // no document: nothing escaped
  };
  expectOpens(cases);
}

// Spaces and quotes that the clipboard brings into a document the template opens: with
// encoding on, a space is "%20" wherever a '+' would not read as a space (everywhere but a web
// address's query value), a quote is "%22" everywhere, and a mail header's value escapes '&',
// '#' and '+' as a query value does. The
// template's own bytes, encoding off and program targets are as before.
TEST_F(ShellTargetTest, SpacesAndQuotesOutsideQueryValues) {
  load(writeSettings("zirrow-spaces.ini",
                     {{"Path", "(.*)", "https://en.wikipedia.org/wiki/\\1", 0, 1},
                      {"Fragment", "(.*)", "https://x.example/page#\\1", 0, 1},
                      {"Query", "(.*)", "https://x.example/?q=\\1", 0, 1},
                      {"Query name", "(.*)", "https://x.example/?\\1=1", 0, 1},
                      {"Address", "(.*)", "mailto:\\1", 0, 1},
                      {"Subject", "(\\S+) (.*)", "mailto:\\1?subject=\\2", 0, 1},
                      {"Body", "(\\S+) (.*)", "mailto:\\1?subject=Hi\\x26body=\\2", 0, 1},
                      {"Program", "(.*)", "search.exe \\1", 0, 1},
                      {"Path, encoding off", "(.*)", "https://en.wikipedia.org/wiki/\\1", 0, 0},
                      {"Whole match in a path", "(.*)", "https://x.example/a b/&", 0, 1}}));
  const std::vector<OpenCase> cases = {
      {0, "New York", "https://en.wikipedia.org/wiki/New%20York", nullptr},
      {0, "Foo \"bar\" & C++ #2", "https://en.wikipedia.org/wiki/Foo%20%22bar%22%20&%20C++%20#2",
       nullptr},
      {1, "Section 2 \"a\"", "https://x.example/page#Section%202%20%22a%22", nullptr},
      {2, "\"exact phrase\"", "https://x.example/?q=%22exact+phrase%22", nullptr},
      {2, "Tom & Jerry C++", "https://x.example/?q=Tom+%26+Jerry+C%2B%2B", nullptr},
      {3, "a b", "https://x.example/?a%20b=1", nullptr},
      {4, "jane doe@example.org", "mailto:jane%20doe@example.org", nullptr},
      {5, "a@b.org Meeting notes & more", "mailto:a@b.org?subject=Meeting%20notes%20%26%20more",
       nullptr},
      {5, "a@b.org C++ #1 \"draft\"", "mailto:a@b.org?subject=C%2B%2B%20%231%20%22draft%22",
       nullptr},
      {6, "a@b.org Line one & two", "mailto:a@b.org?subject=Hi&body=Line%20one%20%26%20two",
       nullptr},
      {7, "a \"b\" c", "search.exe+a+\"b\"+c", nullptr},  // a program: as before
      {8, "New York \"x\"", "https://en.wikipedia.org/wiki/New York %22x%22", nullptr},
      {9, "New York", "https://x.example/a+b/New%20York", nullptr},  // the template's space: +
  };
  expectOpens(cases);
}

TEST_F(ShellTargetTest, TargetsTooLongForAnyProgramAreNotOpened) {
  load(writeSettings(
      "zirrow-long.ini",
      {{"Exact", "(x*)", "http://x/?q=\\1", 0, 0},
       {"Google", "(.*)", "http://www.google.com/search?q=\\1\\x26ie=utf-8\\x26sourceid=tolvo", 0,
        1}}));
  // "http://x/?q=" is 12 bytes: 32,755 more make 32,767, the longest target opened.
  const ShellCall* call = open(0, std::string(32755, 'x'));
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->file.size(), 32767u);
  EXPECT_EQ(open(0, std::string(32756, 'x')), nullptr);
  EXPECT_EQ(debugLinesWith("not opened"), 1u);

  // A 40 KB paragraph and one of 16 MB: matched, nothing opened, one line each to the debug
  // output. Encoding makes 12,000 two-byte letters 72,000 bytes.
  std::string paragraph;
  while (paragraph.size() < 40000) paragraph += "The quick brown fox & the lazy dog. ";
  std::string letters;
  for (int i = 0; i < 12000; ++i) letters += "\xC3\xA9";
  for (const std::string& text : {paragraph, letters, std::string(16u << 20, 'a')}) {
    SCOPED_TRACE(text.size());
    recorders().debugLines.clear();
    EXPECT_EQ(open(1, text), nullptr);
    ASSERT_EQ(debugLinesWith("not opened"), 1u);
    EXPECT_NE(recorders().debugLines.back().find("\"Google\""), std::string::npos);
    // The popup still lists the entry: it applies.
    PopupMenu root;
    host.modifyPopup(&root);
    const PopupMenu* sub = root.submenu("Zirrow");
    ASSERT_NE(sub, nullptr);
    ASSERT_FALSE(sub->items().empty());
    EXPECT_EQ(sub->items()[0].text, "Google");
  }
}

TEST_F(ShellTargetTest, TheHotkeyOverTheThirteenPresetsOnSixteenMegabytes) {
  // navigateAll: every preset that matches would open a target of 16 MB or more. None is
  // opened, and the walk still counts them as matched, so the default entry is not used.
  load(writeSettings("zirrow-presets-all.ini", presetEntries()));
  std::string big(16u << 20, 'a');
  big.replace(1000, 30, " see http://x.org/ and bug 7 ");
  history({big});
  recorders().shellCalls.clear();
  recorders().debugLines.clear();
  ASSERT_TRUE(host.postHotkey());
  // The nine whole-text presets (rows 0 to 8) are not opened; the presets that take a piece
  // of the text open it, when the matcher finds it in a text this long.
  EXPECT_EQ(debugLinesWith("not opened"), 9u);
  for (const ShellCall& call : shell()) {
    SCOPED_TRACE(call.file);
    EXPECT_TRUE(call.file == "http://x.org/" ||
                call.file == "http://bugzilla.mozilla.org/show_bug.cgi?id=7");
  }
}

TEST_F(ShellTargetTest, ACountPastTheEntriesPresentMakesUpNone) {
  const std::string file = tempPath("zirrow-counts.ini");
  const std::string saved = tempPath("zirrow-counts-saved.ini");
  const struct {
    const char* count;
    std::vector<int> present;  // entries with keys
    int loaded;
  } cases[] = {
      {"2147483647", {0, 1, 2}, 3}, {"3", {0, 1, 2}, 3},
      {"5", {0, 1, 3, 4}, 5},  // entry 2 lies inside: it loads with the defaults
      {"5", {0, 1, 2, 3, 4, 7}, 5}, {"1000", {0, 3}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.count) + " over " + std::to_string(c.present.size()));
    DeleteFileA(file.c_str());
    DeleteFileA(saved.c_str());
    WritePrivateProfileStringA("Zirrow", "zirrow_numentries", c.count, file.c_str());
    for (int i : c.present) {
      const std::string p = "zirrow_entry" + std::to_string(i);
      WritePrivateProfileStringA("Zirrow", (p + "_name").c_str(), ("e" + std::to_string(i)).c_str(),
                                 file.c_str());
      WritePrivateProfileStringA("Zirrow", (p + "_match").c_str(), "x", file.c_str());
    }
    load(file);
    host.saveSettings(saved, "Zirrow");
    char value[64];
    GetPrivateProfileStringA("Zirrow", "zirrow_numentries", "", value, sizeof value, saved.c_str());
    EXPECT_STREQ(value, std::to_string(c.loaded).c_str());
    for (int i = 0; i < c.loaded; ++i) {
      bool present = false;
      for (int p : c.present) present = present || p == i;
      GetPrivateProfileStringA("Zirrow", ("zirrow_entry" + std::to_string(i) + "_name").c_str(), "",
                               value, sizeof value, saved.c_str());
      EXPECT_EQ(std::string(value), present ? "e" + std::to_string(i) : "Unnamed") << i;
    }
  }
  DeleteFileA(file.c_str());
  DeleteFileA(saved.c_str());
}

}  // namespace
