// IniTest.cpp - the private-profile functions of the OS seam, in both builds.
//
// The same fixture files and the same table of expected values run natively against the posix
// stand-in and under Wine against the real Win32 functions, so the stand-in is checked against
// an oracle. Where Wine is known to read differently from Windows (a section name ending at
// the first ']', a header without ']', ';' key lines, in-place writes), the stand-in follows
// Windows, and those cases are checked natively only, at the end of this file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "os/os.h"

namespace {

struct Fixture {
  const char* name;
  std::string bytes;
};

// ASCII text as UTF-16 with its byte-order mark.
std::string utf16(const std::string& ascii, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : ascii) {
    out += little ? c : '\0';
    out += little ? '\0' : c;
  }
  return out;
}

// Comments, blank lines, names and values with spaces and tabs around them, quotes, duplicate
// keys and sections, and every kind of line ending, the last line sometimes without one.
const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = {
      {"crlf.ini",
       "; a comment before any section\r\n"
       "\r\n"
       "[General]\r\n"
       "plain=value\r\n"
       "  spaced   =   some value  \r\n"
       "tabbed\t=\tx\t\r\n"
       "dq=\"quoted value\"\r\n"
       "sq='single'\r\n"
       "inner=a \"b\" c\r\n"
       "mixed=\"abc'\r\n"
       "lone=\"\r\n"
       "emptyq=\"\"\r\n"
       "keptspace=\" padded \"\r\n"
       "twice=\"\"x\"\"\r\n"
       "empty=\r\n"
       "UPPER=Case\r\n"
       "dup=first\r\n"
       "dup=second\r\n"
       "eqs=a=b=c\r\n"
       "novalue\r\n"
       "; commented=hidden\r\n"
       ";semi=hidden\r\n"
       "num=42\r\n"
       "neg=-17\r\n"
       "plus=+5\r\n"
       "lead=12abc\r\n"
       "word=abc\r\n"
       "qnum=\"7\"\r\n"
       "\r\n"
       "[ Spaced Section ]\r\n"
       "k=v\r\n"
       "[general]\r\n"
       "dup=third\r\n"
       "onlysecond=x\r\n"},
      {"lf.ini", "[S]\nA=1\nB = two\n\n[T]\nA=3"},
      {"cr.ini", "[S]\rA=1\rB=2\r\r[T]\rC=3\r"},
      {"mixed.ini", "[S]\r\nA=1\nB=2\rC=3"},
      // A UTF-8 byte-order mark, and Notepad's "Unicode" (UTF-16 with its mark, either order).
      {"bom8.ini", "\xEF\xBB\xBF[S]\r\nA=1\r\n"},
      {"utf16le.ini", utf16("[S]\r\nA=1\r\nB=zwei\r\n", true)},
      {"utf16be.ini", utf16("[S]\r\nA=1\r\nB=zwei\r\n", false)},
  };
  return all;
}

struct TextCase {
  const char* file;
  const char* section;
  const char* key;
  const char* def;
  const char* expected;
};

const TextCase TEXT_CASES[] = {
    // Names compare ignoring case; names and values lose surrounding spaces and tabs.
    {"crlf.ini", "General", "plain", "d", "value"},
    {"crlf.ini", "GENERAL", "PLAIN", "d", "value"},
    {"crlf.ini", "General", "spaced", "d", "some value"},
    {"crlf.ini", "General", "tabbed", "d", "x"},
    {"crlf.ini", "General", "upper", "d", "Case"},
    {"crlf.ini", "spaced section", "k", "d", "v"},
    // One pair of matching outer quotes goes; anything else stays.
    {"crlf.ini", "General", "dq", "d", "quoted value"},
    {"crlf.ini", "General", "sq", "d", "single"},
    {"crlf.ini", "General", "inner", "d", "a \"b\" c"},
    {"crlf.ini", "General", "mixed", "d", "\"abc'"},
    {"crlf.ini", "General", "lone", "d", "\""},
    {"crlf.ini", "General", "emptyq", "d", ""},
    {"crlf.ini", "General", "keptspace", "d", " padded "},
    {"crlf.ini", "General", "twice", "d", "\"x\""},
    // An empty value is a value, not a missing key; the value runs past further '='.
    {"crlf.ini", "General", "empty", "d", ""},
    {"crlf.ini", "General", "eqs", "d", "a=b=c"},
    // The first duplicate key wins, and so does the first duplicate section: a key that only
    // the second one holds is not found.
    {"crlf.ini", "General", "dup", "d", "first"},
    {"crlf.ini", "General", "onlysecond", "d", "d"},
    // Missing things give the default, without its trailing spaces; a line without '=' holds
    // no value; a commented line is not a key.
    {"crlf.ini", "General", "missing", "default", "default"},
    {"crlf.ini", "General", "missing", "trailing   ", "trailing"},
    {"crlf.ini", "General", "missing", nullptr, ""},
    {"crlf.ini", "Nowhere", "plain", "d", "d"},
    {"absent.ini", "General", "plain", "d", "d"},
    {"crlf.ini", "General", "novalue", "d", "d"},
    {"crlf.ini", "General", "commented", "d", "d"},
    {"crlf.ini", "General", "semi", "d", "d"},
    // LF-only, CR-only and mixed line endings; a last line without an ending.
    {"lf.ini", "S", "A", "d", "1"},
    {"lf.ini", "S", "B", "d", "two"},
    {"lf.ini", "T", "A", "d", "3"},
    {"cr.ini", "S", "B", "d", "2"},
    {"cr.ini", "T", "C", "d", "3"},
    {"cr.ini", "S", "C", "d", "d"},
    {"mixed.ini", "S", "A", "d", "1"},
    {"mixed.ini", "S", "B", "d", "2"},
    {"mixed.ini", "S", "C", "d", "3"},
    {"bom8.ini", "S", "A", "d", "1"},
    {"utf16le.ini", "S", "A", "d", "1"},
    {"utf16le.ini", "S", "B", "d", "zwei"},
    {"utf16be.ini", "S", "B", "d", "zwei"},
};

struct IntCase {
  const char* file;
  const char* section;
  const char* key;
  int def;
  int expected;
};

const IntCase INT_CASES[] = {
    {"crlf.ini", "General", "num", 99, 42},
    {"crlf.ini", "General", "neg", 99, -17},
    {"crlf.ini", "General", "plus", 99, 5},
    {"crlf.ini", "General", "lead", 99, 12},   // the leading number
    {"crlf.ini", "General", "word", 99, 0},    // no number at all
    {"crlf.ini", "General", "qnum", 99, 7},    // quotes go first
    {"crlf.ini", "General", "empty", 99, 99},  // an empty value counts as missing
    {"crlf.ini", "General", "missing", -3, -3},
    {"absent.ini", "General", "num", 99, 99},
    {"cr.ini", "T", "C", 99, 3},
};

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.ok());
    for (const Fixture& f : fixtures()) temp.write(f.name, f.bytes);
  }

  std::string path(const char* name) { return temp.path() + sep() + name; }
  static const char* sep() {
#if defined(_WIN32)
    return "\\";
#else
    return "/";
#endif
  }

  std::string readString(const std::string& file, const char* section, const char* key,
                         const char* def = "<missing>", unsigned size = 1024) {
    std::vector<char> buf(size + 1, 'X');
    unsigned n = os::getPrivateProfileString(section, key, def, buf.data(), size, file.c_str());
    EXPECT_EQ(buf[n], '\0');
    return std::string(buf.data(), n);
  }

  TempFolder temp;
};

TEST_F(IniTest, ReadsTextsLikeWindows) {
  for (const TextCase& c : TEXT_CASES) {
    SCOPED_TRACE(std::string(c.file) + " [" + c.section + "] " + c.key);
    EXPECT_EQ(readString(path(c.file), c.section, c.key, c.def), c.expected);
  }
}

TEST_F(IniTest, ReadsNumbersLikeWindows) {
  for (const IntCase& c : INT_CASES) {
    SCOPED_TRACE(std::string(c.file) + " [" + c.section + "] " + c.key);
    EXPECT_EQ(os::getPrivateProfileInt(c.section, c.key, c.def, path(c.file).c_str()), c.expected);
  }
}

TEST_F(IniTest, ListsTheKeyNamesOfASection) {
  const std::string joined = [&] {
    std::string out;
    for (const std::string& name :
         os::getPrivateProfileKeyNames("general", path("crlf.ini").c_str()))
      out += name + "|";
    return out;
  }();
  // As written, duplicates kept; no comment, no line without '=', nothing of the second
  // [general].
  EXPECT_EQ(joined,
            "plain|spaced|tabbed|dq|sq|inner|mixed|lone|emptyq|keptspace|twice|empty|UPPER|dup|dup|"
            "eqs|num|neg|plus|lead|word|qnum|");
  EXPECT_TRUE(os::getPrivateProfileKeyNames("nowhere", path("crlf.ini").c_str()).empty());
  EXPECT_TRUE(os::getPrivateProfileKeyNames("General", path("missing.ini").c_str()).empty());
  // A list longer than the first buffer comes back whole.
  std::string big = "[Big]\r\n";
  for (int i = 0; i < 2000; ++i) big += "zirrow_entry" + std::to_string(i) + "_name=x\r\n";
  const std::string file = temp.write("big.ini", big);
  const std::vector<std::string> names = os::getPrivateProfileKeyNames("big", file.c_str());
  ASSERT_EQ(names.size(), 2000u);
  EXPECT_EQ(names[1999], "zirrow_entry1999_name");
  // Writes show at once: a new key at the end, a removed one gone.
  ASSERT_TRUE(os::writePrivateProfileString("Big", "Added", "1", file.c_str()));
  ASSERT_TRUE(os::writePrivateProfileString("Big", "zirrow_entry0_name", nullptr, file.c_str()));
  const std::vector<std::string> after = os::getPrivateProfileKeyNames("big", file.c_str());
  ASSERT_EQ(after.size(), 2000u);
  EXPECT_EQ(after.front(), "zirrow_entry1_name");
  EXPECT_EQ(after.back(), "Added");
}

// The section as GetPrivateProfileSectionA lists it (what the settings load reads): key lines
// in order, duplicates included, values trimmed with their quotes on, a line without '=' by its
// name alone; blank lines and comments are not listed. And the section names.
TEST_F(IniTest, ListsASectionsLinesAndTheFilesSections) {
  std::vector<std::string> lines;
  for (const os::ProfileLine& line :
       os::getPrivateProfileSection("general", path("crlf.ini").c_str()))
    lines.push_back(line.name + (line.hasValue ? "=" + line.value : ""));
  const std::vector<std::string> expected = {"plain=value",     "spaced=some value",
                                             "tabbed=x",        "dq=\"quoted value\"",
                                             "sq='single'",     "inner=a \"b\" c",
                                             "mixed=\"abc'",    "lone=\"",
                                             "emptyq=\"\"",     "keptspace=\" padded \"",
                                             "twice=\"\"x\"\"", "empty=",
                                             "UPPER=Case",      "dup=first",
                                             "dup=second",      "eqs=a=b=c",
                                             "novalue",         "num=42",
                                             "neg=-17",         "plus=+5",
                                             "lead=12abc",      "word=abc",
                                             "qnum=\"7\""};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(os::getPrivateProfileSection("nowhere", path("crlf.ini").c_str()).empty());
  EXPECT_TRUE(os::getPrivateProfileSection("S", path("absent.ini").c_str()).empty());
  EXPECT_EQ(os::getPrivateProfileSectionNames(path("lf.ini").c_str()),
            (std::vector<std::string>{"S", "T"}));
  EXPECT_EQ(os::getPrivateProfileSectionNames(path("bom8.ini").c_str()),
            std::vector<std::string>{"S"});
  EXPECT_EQ(os::getPrivateProfileSectionNames(path("utf16le.ini").c_str()),
            std::vector<std::string>{"S"});
}

TEST_F(IniTest, CutsAValueToTheBufferAndSaysSo) {
  const std::string file = path("crlf.ini");
  char buf[6];
  // Cut: size - 1 bytes and the terminator, and the count says the buffer is full.
  EXPECT_EQ(os::getPrivateProfileString("General", "spaced", "", buf, 6, file.c_str()), 5u);
  EXPECT_STREQ(buf, "some ");
  // The default is cut the same way.
  EXPECT_EQ(os::getPrivateProfileString("General", "missing", "defaultvalue", buf, 6, file.c_str()),
            5u);
  EXPECT_STREQ(buf, "defau");
  // A value that fits exactly one byte less than the buffer also fills it.
  EXPECT_EQ(os::getPrivateProfileString("General", "plain", "", buf, 6, file.c_str()), 5u);
  EXPECT_STREQ(buf, "value");
  EXPECT_EQ(os::getPrivateProfileString("General", "num", "", buf, 6, file.c_str()), 2u);
  EXPECT_STREQ(buf, "42");
}

// --- writes, checked through what reads back ---------------------------------------------------

TEST_F(IniTest, WriteCreatesReplacesAndRemovesKeys) {
  const std::string file = temp.file("new.ini");
  ASSERT_FALSE(TempFolder::exists(file));
  EXPECT_TRUE(os::writePrivateProfileString("Main", "alpha", "1", file.c_str()));
  EXPECT_TRUE(TempFolder::exists(file));
  EXPECT_TRUE(os::writePrivateProfileString("Main", "beta", "two", file.c_str()));
  EXPECT_TRUE(os::writePrivateProfileString("Other", "alpha", "x", file.c_str()));
  EXPECT_TRUE(os::writePrivateProfileString("MAIN", "ALPHA", "replaced", file.c_str()));
  EXPECT_TRUE(os::writePrivateProfileString("Main", "empty", "", file.c_str()));

  EXPECT_EQ(readString(file, "Main", "alpha"), "replaced");
  EXPECT_EQ(readString(file, "Main", "beta"), "two");
  EXPECT_EQ(readString(file, "Main", "empty"), "");
  EXPECT_EQ(readString(file, "Other", "alpha"), "x");

  EXPECT_TRUE(os::writePrivateProfileString("Main", "beta", nullptr, file.c_str()));
  EXPECT_EQ(readString(file, "Main", "beta"), "<missing>");
  EXPECT_EQ(readString(file, "Main", "alpha"), "replaced");
  // Removing a key that is not there changes nothing and is no failure.
  EXPECT_TRUE(os::writePrivateProfileString("Main", "never", nullptr, file.c_str()));
  EXPECT_EQ(readString(file, "Other", "alpha"), "x");
}

TEST_F(IniTest, WriteKeepsOtherKeysOfAHandWrittenFile) {
  const std::string file = path("crlf.ini");
  EXPECT_TRUE(os::writePrivateProfileString("General", "plain", "changed", file.c_str()));
  EXPECT_TRUE(os::writePrivateProfileString("General", "added", "new", file.c_str()));
  EXPECT_EQ(readString(file, "General", "plain"), "changed");
  EXPECT_EQ(readString(file, "General", "added"), "new");
  EXPECT_EQ(readString(file, "General", "dq"), "quoted value");
  EXPECT_EQ(readString(file, "General", "dup"), "first");
  EXPECT_EQ(readString(file, "Spaced Section", "k"), "v");
}

TEST_F(IniTest, LongValuesSurviveWholeInBothDirections) {
  const std::string file = temp.file("long.ini");
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += "%" + std::to_string(i % 97) + "Ab";
  const std::string around32k(32767, 'q');
  ASSERT_TRUE(os::writePrivateProfileString("S", "before", "1", file.c_str()));
  ASSERT_TRUE(os::writePrivateProfileString("S", "big", big.c_str(), file.c_str()));
  ASSERT_TRUE(os::writePrivateProfileString("S", "edge", around32k.c_str(), file.c_str()));
  ASSERT_TRUE(os::writePrivateProfileString("S", "after", "2", file.c_str()));

  EXPECT_EQ(readString(file, "S", "big", "", unsigned(big.size() + 2)), big);
  EXPECT_EQ(readString(file, "S", "edge", "", 40000), around32k);
  EXPECT_EQ(readString(file, "S", "before"), "1");
  EXPECT_EQ(readString(file, "S", "after"), "2");
  // A buffer that is too small is filled, and the count says so.
  EXPECT_EQ(readString(file, "S", "big", "", 8192).size(), 8191u);
}

TEST_F(IniTest, WriteToAFileThatCannotBeWrittenFails) {
  // A folder where the file should be, and a file in a folder that does not exist.
  EXPECT_FALSE(os::writePrivateProfileString("S", "k", "v", temp.path().c_str()));
  const std::string nowhere = temp.path() + sep() + "no-such-folder" + sep() + "x.ini";
  EXPECT_FALSE(os::writePrivateProfileString("S", "k", "v", nowhere.c_str()));
  EXPECT_FALSE(TempFolder::exists(nowhere));
}

#if !defined(_WIN32)
// --- Windows' rules where Wine differs, and the exact bytes of in-place writes ---------------

TEST_F(IniTest, SectionNamesEndAtTheFirstBracketAndNeedNoBracket) {
  const std::string file = temp.write("brackets.ini",
                                      "[a]b]\r\nk=first\r\n"
                                      "[open\r\nk=unclosed\r\n"
                                      "[ pad ] trailing text\r\nk=padded\r\n");
  EXPECT_EQ(readString(file, "a", "k"), "first");
  EXPECT_EQ(readString(file, "a]b", "k"), "<missing>");
  EXPECT_EQ(readString(file, "open", "k"), "unclosed");
  EXPECT_EQ(readString(file, "pad", "k"), "padded");
}

TEST_F(IniTest, ACommentLineIsNoKeyUnderAnyName) {
  const std::string file = temp.write("comment.ini", "[S]\r\n;k=hidden\r\n  ; j=hidden\r\n");
  EXPECT_EQ(readString(file, "S", ";k"), "<missing>");
  EXPECT_EQ(readString(file, "S", "; j"), "<missing>");
  EXPECT_EQ(readString(file, "S", "k"), "<missing>");
}

TEST_F(IniTest, WritesEditTheFileInPlace) {
  struct Case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      {"a replaced key keeps its place, its line ending and every other line",
       "; top\r\n[S]\r\n  a = 1 \r\n; note\rb=2\n\n[T]\r\na=9\r\n", "s", "A", "new",
       "; top\r\n[S]\r\nA=new\r\n; note\rb=2\n\n[T]\r\na=9\r\n"},
      {"a null value removes only the key's line", "[S]\r\na=1\r\nb=2\r\nc=3\r\n", "S", "b",
       nullptr, "[S]\r\na=1\r\nc=3\r\n"},
      {"a removed last line without an ending leaves the rest as it was", "[S]\r\na=1\r\nb=2", "S",
       "b", nullptr, "[S]\r\na=1\r\n"},
      {"a new key goes after the section's last key line, before blank lines and comments",
       "[S]\r\na=1\r\n\r\n; about T\r\n[T]\r\nx=1\r\n", "S", "b", "2",
       "[S]\r\na=1\r\nb=2\r\n\r\n; about T\r\n[T]\r\nx=1\r\n"},
      {"a new key in a section without keys goes right after its header", "[S]\r\n\r\n[T]\r\n", "S",
       "k", "v", "[S]\r\nk=v\r\n\r\n[T]\r\n"},
      {"a new key after a last line without an ending", "[S]\na=1", "S", "b", "2",
       "[S]\na=1\r\nb=2\r\n"},
      {"a new key goes into the first of duplicate sections", "[S]\r\na=1\r\n[S]\r\nz=1\r\n", "S",
       "b", "2", "[S]\r\na=1\r\nb=2\r\n[S]\r\nz=1\r\n"},
      {"a missing section is appended at the end", "[S]\r\na=1", "New", "k", "v",
       "[S]\r\na=1\r\n[New]\r\nk=v\r\n"},
      {"CR-only endings stay CR-only", "[S]\ra=1\rb=2\r", "S", "a", "x", "[S]\ra=x\rb=2\r"},
      {"removing a missing key changes nothing", "[S]\ra=1", "S", "b", nullptr, "[S]\ra=1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = temp.write("edit" + std::to_string(n++) + ".ini", c.before);
    EXPECT_TRUE(os::writePrivateProfileString(c.section, c.key, c.value, file.c_str()));
    EXPECT_EQ(TempFolder::read(file), c.after);
  }
}

TEST_F(IniTest, AWriteIntoAMissingFileMakesIt) {
  const std::string file = temp.file("made.ini");
  EXPECT_TRUE(os::writePrivateProfileString("S", "k", "v", file.c_str()));
  EXPECT_TRUE(os::writePrivateProfileString("S", "j", "w", file.c_str()));
  EXPECT_EQ(TempFolder::read(file), "[S]\r\nk=v\r\nj=w\r\n");
  // Removing from a missing file makes none.
  const std::string none = temp.file("none.ini");
  EXPECT_TRUE(os::writePrivateProfileString("S", "k", nullptr, none.c_str()));
  EXPECT_FALSE(TempFolder::exists(none));
}

TEST_F(IniTest, AFileChangedBehindTheCacheIsReadAgain) {
  // Same path, same size, written within the same timestamp tick.
  const std::string file = temp.write("changing.ini", "[S]\r\nk=1\r\n");
  EXPECT_EQ(readString(file, "S", "k"), "1");
  temp.write("changing.ini", "[S]\r\nk=2\r\n");
  EXPECT_EQ(readString(file, "S", "k"), "2");
  EXPECT_TRUE(os::writePrivateProfileString("S", "j", "3", file.c_str()));
  temp.write("changing.ini", "[S]\r\nk=4\r\n");
  EXPECT_EQ(readString(file, "S", "k"), "4");
  EXPECT_EQ(readString(file, "S", "j"), "<missing>");
}
#endif

}  // namespace

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same writes and reads run twice: once with the file kept parsed across every call, once
// with the cached parse dropped before each call (by reading another file), so every call then
// parses the file afresh. Both must read the same values after every step and leave the same
// bytes.
TEST_F(IniTest, EditsOfTheKeptParseMatchAFreshParseAfterEveryStep) {
  const std::string start =
      "; top\r\n[S]\r\na=1\rdup=first\n\ndup=second\r\n; c\r\n[T]\nk=1\r[s]\r\nb=9\r\nz=0";
  const std::string kept = temp.write("kept.ini", start);
  const std::string fresh = temp.write("fresh.ini", start);
  const std::string other = temp.write("other.ini", "[O]\r\no=1\r\n");
  const char* sections[] = {"S", "s", "T", "New", "x]y"};
  const char* keys[] = {"a", "A", "b", "dup", "k", "z", " k", "a=b", ";c", "[x", "nl"};
  const char* values[] = {nullptr, "",
                          "1",     "two words",
                          "\"q\"", "v\r\nz=injected",
                          "x\ry",  "a longer value than the others"};
  auto readAll = [&](const std::string& file, bool drop) {
    std::string seen;
    for (const char* s : sections)
      for (const char* k : keys) {
        if (drop) readString(other, "O", "o");
        seen += readString(file, s, k) + '|';
      }
    return seen;
  };
  // One run of the steps on file; what each step reads back.
  auto run = [&](const std::string& file, bool drop) {
    std::vector<std::string> seen;
    unsigned seed = 12345;
    auto pick = [&](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    for (int step = 0; step < 200; ++step) {
      const char* s = sections[pick(5)];
      const char* k = keys[pick(11)];
      const char* v = values[pick(8)];
      if (drop) readString(other, "O", "o");
      EXPECT_TRUE(os::writePrivateProfileString(s, k, v, file.c_str()));
      seen.push_back(std::string("[") + s + "] " + k + " = " + (v ? v : "<null>") + ": " +
                     readAll(file, drop));
    }
    return seen;
  };
  const std::vector<std::string> keptSeen = run(kept, false);
  const std::vector<std::string> freshSeen = run(fresh, true);
  ASSERT_EQ(keptSeen.size(), freshSeen.size());
  for (size_t i = 0; i < keptSeen.size(); ++i) ASSERT_EQ(keptSeen[i], freshSeen[i]) << "step " << i;
  EXPECT_EQ(TempFolder::read(kept), TempFolder::read(fresh));
}

TEST_F(IniTest, AWriteKeepsHardLinksAndSymbolicLinks) {
  const std::string file = temp.write("linked.ini", "[S]\r\na=1\r\n");
  const std::string hard = temp.file("hard.ini");
  const std::string soft = temp.file("soft.ini");
  ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
  ASSERT_EQ(::symlink(file.c_str(), soft.c_str()), 0);
  EXPECT_TRUE(os::writePrivateProfileString("S", "b", "2", hard.c_str()));
  EXPECT_TRUE(os::writePrivateProfileString("S", "a", "one", soft.c_str()));
  EXPECT_EQ(TempFolder::read(file), "[S]\r\na=one\r\nb=2\r\n");
  struct stat st;
  ASSERT_EQ(::lstat(soft.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(readString(hard, "S", "a"), "one");
  EXPECT_EQ(readString(file, "S", "b"), "2");
}

// Removing the line between a lone CR and an LF-only blank line joins them into one CRLF
// ending, and the next key goes after that line as a fresh read would place it.
TEST_F(IniTest, ARemovalThatJoinsLineEndingsReadsLikeTheNewFile) {
  const std::string file = temp.write("join.ini", "[S]\r\na=1\rb=2\n\n[T]\r\n");
  EXPECT_TRUE(os::writePrivateProfileString("S", "b", nullptr, file.c_str()));
  EXPECT_EQ(TempFolder::read(file), "[S]\r\na=1\r\n[T]\r\n");
  EXPECT_TRUE(os::writePrivateProfileString("S", "c", "3", file.c_str()));
  EXPECT_EQ(TempFolder::read(file), "[S]\r\na=1\r\nc=3\r\n[T]\r\n");
}

}  // namespace
#endif
