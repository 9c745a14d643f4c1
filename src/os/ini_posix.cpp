// ini_posix.cpp - the native stand-in of the Win32 private-profile (INI) functions.
//
// Reads follow Windows' rules: section and key names compare case-insensitively (ASCII);
// spaces and tabs around names and values are trimmed; one pair of outer quotes (double or
// single) is removed from a value; the first of duplicate sections, and the first of duplicate
// keys, wins; a section name ends at the first ']', and a header line without ']' still opens
// a section; a key line starting with ';' is a comment; lines may end in CR, LF or CRLF, and
// the last one needs no ending at all; a UTF-8 byte-order mark at the start is no part of the
// first line, and a file with a UTF-16 byte-order mark (FF FE or FE FF, Notepad's "Unicode") is
// read as that text (written, it refuses: the native build never needs to). Writes edit the file in
// place: every other line keeps its bytes and its line ending, a changed key keeps its position, a
// new key goes after the last key line of its section, a new section is appended at the end. Values
// may be of any length. A new file or section gets CRLF line endings. A null key (Windows: remove
// the whole section) is not supported: such a write returns false and changes nothing.
//
// The last file used is kept parsed, as a list of its lines with indexes of its sections and
// keys. Every call checks it by inode, size and modification time; a file modified within the
// last tenth of a second is also compared byte for byte, since a change that quick may leave
// its timestamp unchanged. A write edits the cached lines (a few index updates, no new parse)
// and writes, into the same file, the edited line and everything after it in one pwritev, or
// only the line when its length is unchanged; the cache then takes the file's new identity from
// fstat, so the next call reads nothing back. A write whose key, value or section holds a line
// break, or whose text would not read back as that key (a name with '=', blanks around it, a
// leading ';' or '['), is laid out the same way and then parsed again whole.
//
// Why in place rather than a temporary file renamed over the old one: Windows rewrites the
// file itself, so its hard links, a symbolic link to it, its owner and its permissions stay as
// they are; a rename broke all of those and cost a file creation per key. A failed write must
// still change nothing, so the room a longer file needs is reserved first (fallocate, which
// fails with ENOSPC before any byte is touched), and a write or truncate that fails all the
// same puts the old bytes back from the cache and returns false. What a rename gave and this
// does not: a reader in another process during the few microseconds of the write may see a
// mix of old and new bytes, and a crash in that moment can leave the mix on disk; Windows'
// own writes have the same window.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/IniText.h"
#include "os/os.h"
#include "os/os_posix.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void trimRange(const char*& begin, const char*& end) { ini::trimBlanks(begin, end); }

using ini::lowerAscii;

std::string lowerAscii(const char* text) { return lowerAscii(text, text + std::strlen(text)); }

bool hasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

enum Ending : unsigned char { NONE, CR, LF, CRLF };  // NONE: the last line, unterminated
const char* const ENDING_BYTES[] = {"", "\r", "\n", "\r\n"};
const size_t ENDING_LENGTH[] = {0, 1, 1, 2};

// One line of the file: what it says, its bytes without the ending, and the ending.
struct Line : ini::LineMeaning {
  std::string text;
  Ending ending = NONE;
};

using Lines = std::list<Line>;
using LineIt = Lines::iterator;
using Keys = std::unordered_map<std::string, LineIt>;

struct Section {
  LineIt header;   // the first header line with this name
  LineIt lastKey;  // its section's last key line, or the header when it has none
};

struct ParsedFile {
  bool valid = false;
  std::string path;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec mtime = {0, 0};
  bool racy = false;    // modified too recently for its timestamp to tell a later change
  std::string content;  // the file's bytes, as the lines lay them out
  Lines lines;
  // "section\nkey" (lower case) -> the first matching key line in the first matching section.
  Keys keys;
  // Lower-case section name -> its first header line.
  std::unordered_map<std::string, Section> sections;
  bool utf16 = false;  // the file is UTF-16 (a byte-order mark FF FE or FE FF): content is UTF-8
};

ParsedFile cache;

const char UTF8_BOM[] = "\xEF\xBB\xBF";

// Sets what line's text says; inSection: a section header is above it; first: the file's first
// line.
void classify(Line& line, bool inSection, bool first = false) {
  ini::readLine(line.text, inSection, first, line);
}

void parse(ParsedFile& f) {
  f.lines.clear();
  f.keys.clear();
  f.sections.clear();
  const std::string& s = f.content;
  bool inSection = false;
  Section* current = nullptr;  // the section being read, when it is the first of its name
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = pos;
    while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
    Line line;
    line.text.assign(s, pos, end - pos);
    if (end < s.size())
      line.ending = s[end] == '\n' ? LF : (end + 1 < s.size() && s[end + 1] == '\n') ? CRLF : CR;
    classify(line, inSection, pos == 0);
    pos = end + ENDING_LENGTH[line.ending];
    LineIt it = f.lines.insert(f.lines.end(), std::move(line));
    if (it->kind == Line::SECTION) {
      inSection = true;
      auto added = f.sections.emplace(it->name, Section{it, it});
      current = added.second ? &added.first->second : nullptr;
    } else if (it->kind == Line::KEY && current) {
      f.keys.emplace(current->header->name + '\n' + it->name, it);
      current->lastKey = it;
    }
  }
}

size_t bytesOf(const Line& line) { return line.text.size() + ENDING_LENGTH[line.ending]; }

// The offset of a line in the file, walking from both ends at once.
size_t offsetOf(const ParsedFile& f, Lines::const_iterator target) {
  size_t front = 0;
  size_t back = f.content.size();
  auto forward = f.lines.begin();
  auto backward = f.lines.end();
  for (;;) {
    if (forward == target) return front;
    front += bytesOf(*forward++);
    back -= bytesOf(*--backward);
    if (backward == target) return back;
  }
}

// A UTF-16 file, as Windows tells one: by its byte-order mark.
bool isUtf16(const std::string& bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

// The UTF-16 text (after its byte-order mark) in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::string& bytes) {
  const bool little = bytes[0] == '\xFF';
  std::string out;
  auto unit = [&](size_t i) {
    const unsigned a = (unsigned char)bytes[i], b = (unsigned char)bytes[i + 1];
    return little ? a | (b << 8) : (a << 8) | b;
  };
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    unsigned c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool readAll(const char* path, std::string& content) {
  content.clear();
  FILE* in = std::fopen(path, "rb");
  if (!in) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, n);
  std::fclose(in);
  return true;
}

// Whether path holds exactly content, read in chunks without keeping a copy.
bool holds(const char* path, const std::string& content) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[65536];
  size_t at = 0;
  bool same = true;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) same = false;
    if (n <= 0) break;
    if (size_t(n) > content.size() - at || std::memcmp(chunk, content.data() + at, size_t(n))) {
      same = false;
      break;
    }
    at += size_t(n);
  }
  ::close(fd);
  return same && at == content.size();
}

bool sameFile(const ParsedFile& f, const struct stat& st) {
  return f.device == st.st_dev && f.inode == st.st_ino && f.size == st.st_size &&
         f.mtime.tv_sec == st.st_mtim.tv_sec && f.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// A file modified within the file system's timestamp granularity of now may change again
// without its modification time changing, so its cached content is compared, not trusted.
bool isRacy(const struct stat& st) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  long long ageNs = (long long)(now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL +
                    (now.tv_nsec - st.st_mtim.tv_nsec);
  return ageNs < 100000000LL;
}

void rememberIdentity(ParsedFile& f, const struct stat& st) {
  f.device = st.st_dev;
  f.inode = st.st_ino;
  f.size = st.st_size;
  f.mtime = st.st_mtim;
  f.racy = isRacy(st);
}

void remember(ParsedFile& f, const char* path, bool exists, const struct stat& st,
              std::string content) {
  f = ParsedFile();
  f.path = path;
  f.exists = exists;
  f.content = std::move(content);
  if (exists) rememberIdentity(f, st);
  parse(f);
  // Only keep it when the file did not change while we read it.
  f.valid = !exists || off_t(f.content.size()) == st.st_size;
}

// The parsed content of path, read again when the file changed since the last call.
ParsedFile& load(const char* path) {
  struct stat st;
  bool exists = ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
  std::string content;
  if (cache.valid && cache.path == path && cache.exists == exists) {
    if (!exists) return cache;
    if (sameFile(cache, st)) {
      if (!cache.racy) return cache;
      if (holds(path, cache.content)) {
        cache.racy = isRacy(st);
        return cache;
      }
    }
  }
  if (exists) readAll(path, content);
  const bool wide = isUtf16(content);
  if (wide) content = utf16ToUtf8(content);
  remember(cache, path, exists, st, std::move(content));
  // Read as text, never written in place: the file's bytes are not the text's.
  cache.utf16 = wide;
  if (wide) cache.valid = false;
  return cache;
}

// The value of key in section, with one pair of outer quotes removed; false when missing.
bool lookUp(const char* section, const char* key, const char* file, std::string& value) {
  ParsedFile& f = load(file);
  auto it = f.keys.find(lowerAscii(section) + '\n' + lowerAscii(key));
  if (it == f.keys.end() || !it->second->hasValue) return false;
  const std::string& v = it->second->value;
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    value.assign(v, 1, v.size() - 2);
  else
    value = v;
  return true;
}

// Writes the parts one after the other into the open file from offset at.
bool writeAt(int fd, off_t at, const char* a, size_t aSize, const char* b, size_t bSize) {
  while (aSize + bSize > 0) {
    struct iovec parts[2] = {{const_cast<char*>(a), aSize}, {const_cast<char*>(b), bSize}};
    ssize_t n = aSize ? ::pwritev(fd, parts, 2, at) : ::pwritev(fd, parts + 1, 1, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size_t fromA = std::min(size_t(n), aSize);
    a += fromA;
    aSize -= fromA;
    b += size_t(n) - fromA;
    bSize -= size_t(n) - fromA;
  }
  return true;
}

// Reserves the room for growing the open file from oldSize to newSize bytes, so that a full disk
// refuses before any byte has changed: false only when the file system says there is no room.
// File systems (and systems) without fallocate rely on rewrite's restore.
#if defined(__linux__)
bool reserveRoom(int fd, size_t oldSize, size_t newSize) {
  return newSize <= oldSize ||
         ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(oldSize), off_t(newSize - oldSize)) == 0 ||
         (errno != ENOSPC && errno != EDQUOT && errno != EFBIG);
}
#else
bool reserveRoom(int, size_t, size_t) { return true; }
#endif

// Makes the open file, which holds old, hold old with the bytes [at, at + cut) replaced by
// put: it writes put and the rest of old from at on. On failure the file holds old again (as
// far as the file system lets it) and false returns.
bool rewrite(int fd, const std::string& old, size_t at, size_t cut, const std::string& put) {
  const size_t rest = old.size() - at - cut;
  const size_t newSize = at + put.size() + rest;
  if (!reserveRoom(fd, old.size(), newSize)) return false;
  // When put is as long as what it replaces, the rest of the file stays where it is.
  bool ok = put.size() == cut
                ? writeAt(fd, off_t(at), put.data(), put.size(), nullptr, 0)
                : writeAt(fd, off_t(at), put.data(), put.size(), old.data() + at + cut, rest);
  if (ok && newSize < old.size()) ok = ::ftruncate(fd, off_t(newSize)) == 0;
  if (!ok) {
    writeAt(fd, off_t(at), nullptr, 0, old.data() + at, old.size() - at);
    if (::ftruncate(fd, off_t(old.size())) != 0) {
      // Nothing more can be done; the caller forgets the cache.
    }
  }
  return ok;
}

}  // namespace

namespace os {

unsigned getPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                                 unsigned size, const char* file) {
  if (!buf || size == 0) return 0;
  std::string value;
  if (!section || !key || !file || !lookUp(section, key, file, value)) {
    // Like Windows, the default loses its trailing spaces.
    const char* d = def ? def : "";
    const char* e = d + std::strlen(d);
    while (e > d && e[-1] == ' ') --e;
    value.assign(d, e);
  }
  unsigned n = value.size() < size - 1 ? unsigned(value.size()) : size - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return n;
}

std::vector<std::string> getPrivateProfileKeyNames(const char* section, const char* file) {
  std::vector<std::string> names;
  if (!section || !file) return names;
  ParsedFile& f = load(file);
  auto found = f.sections.find(lowerAscii(section));
  if (found == f.sections.end()) return names;
  const Section& s = found->second;
  if (s.lastKey == s.header) return names;
  for (LineIt it = std::next(s.header);; ++it) {
    // A line without '=' reads as a missing key, and Windows does not list it either.
    if (it->kind == Line::KEY && it->hasValue) {
      // The name as written: the line up to its '=', trimmed.
      const char* b = it->text.data();
      const char* e = b + it->text.size();
      const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
      if (eq) e = eq;
      trimRange(b, e);
      names.emplace_back(b, e);
    }
    if (it == s.lastKey) break;
  }
  return names;
}

int getPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  std::string value;
  if (!section || !key || !file || !lookUp(section, key, file, value) || value.empty()) return def;
  const char* p = value.c_str();
  while (isBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  unsigned result = 0;  // wraps like the Win32 parser on overflow
  for (; *p >= '0' && *p <= '9'; ++p) result = result * 10u + unsigned(*p - '0');
  return int(negative ? 0u - result : result);
}

namespace {

// Closes the file and forgets the cache when a write ends by an exception (the heap exhausted
// halfway through an edit of the cached lines): the next call parses the file afresh.
struct WriteGuard {
  int fd = -1;
  bool done = false;
  ~WriteGuard() {
    if (done) return;
    if (fd >= 0) ::close(fd);
    cache.valid = false;
  }
};

// The edit of the file: the bytes [at, at + cut) become put.
struct Edit {
  size_t at = 0;
  size_t cut = 0;
  std::string put;
};

// Replaces the key's line by made in the cached lines; its line ending stays.
void replaceKey(ParsedFile& f, LineIt it, Line& made, Edit& edit) {
  edit.at = offsetOf(f, it);
  edit.cut = it->text.size();
  edit.put = made.text;
  made.ending = it->ending;
  *it = std::move(made);
}

// Drops the key's line from the cached lines and, while indexed holds, from the indexes;
// clears indexed when the lines around it would read differently once it is gone.
void dropKey(ParsedFile& f, Keys::iterator found, const std::string& sectionName,
             const std::string& keyName, bool& indexed, Edit& edit) {
  LineIt it = found->second;
  LineIt next = std::next(it);
  edit.at = offsetOf(f, it);
  edit.cut = bytesOf(*it);
  // A lone CR above and an LF-only blank line below would read as one CRLF.
  if (it != f.lines.begin() && std::prev(it)->ending == CR && next != f.lines.end() &&
      next->text.empty() && next->ending == LF)
    indexed = false;
  if (indexed) {
    Section& sec = f.sections.find(sectionName)->second;
    if (sec.lastKey == it) {
      LineIt p = it;
      do --p;
      while (p != sec.header && p->kind != Line::KEY);
      sec.lastKey = p;
    }
    // A later duplicate in the same section is the one that reads now.
    LineIt dup = next;
    while (dup != f.lines.end() && dup->kind != Line::SECTION &&
           !(dup->kind == Line::KEY && dup->name == keyName))
      ++dup;
    if (dup != f.lines.end() && dup->kind == Line::KEY)
      found->second = dup;
    else
      f.keys.erase(found);
  }
  f.lines.erase(it);
}

// Inserts made after the section's last key line, or right after its header.
void addToSection(ParsedFile& f, Section& sec, Line& made, const std::string& id, bool indexed,
                  Edit& edit) {
  edit.at = offsetOf(f, sec.lastKey) + bytesOf(*sec.lastKey);
  if (sec.lastKey->ending == NONE) {
    sec.lastKey->ending = CRLF;
    edit.put = "\r\n";
  }
  edit.put += made.text;
  edit.put += "\r\n";
  LineIt it = f.lines.insert(std::next(sec.lastKey), std::move(made));
  if (indexed) {
    sec.lastKey = it;
    f.keys.emplace(id, it);
  }
}

// Appends a new section holding made at the end; clears indexed when its header would not read
// back as that section.
void appendSection(ParsedFile& f, const char* section, const std::string& sectionName, Line& made,
                   const std::string& id, bool& indexed, Edit& edit) {
  edit.at = f.content.size();
  if (!f.lines.empty() && f.lines.back().ending == NONE) {
    f.lines.back().ending = CRLF;
    edit.put = "\r\n";
  }
  Line header;
  header.text = std::string("[") + section + ']';
  header.ending = CRLF;
  classify(header, false);
  indexed = indexed && header.kind == Line::SECTION && header.name == sectionName;
  edit.put += header.text + "\r\n" + made.text + "\r\n";
  LineIt h = f.lines.insert(f.lines.end(), std::move(header));
  LineIt it = f.lines.insert(f.lines.end(), std::move(made));
  if (indexed) {
    f.sections.emplace(sectionName, Section{h, it});
    f.keys.emplace(id, it);
  }
}

// Writes the edit into the open file and closes it; on success the cache takes the new bytes
// and identity, on failure it is forgotten (and a file this write created is removed).
bool commitEdit(ParsedFile& f, WriteGuard& guard, const char* file, bool exists, const Edit& edit,
                bool indexed) {
  int fd = guard.fd;
  bool ok = rewrite(fd, f.content, edit.at, edit.cut, edit.put);
  struct stat written;
  ok = ::fstat(fd, &written) == 0 && ok;
  guard.fd = -1;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    guard.done = true;
    if (!exists) ::unlink(file);
    cache.valid = false;  // the lines hold the edit that did not make it
    return false;
  }
  // The next call needs no read of what was just written.
  f.content.replace(edit.at, edit.cut, edit.put);
  if (!indexed) parse(f);
  f.exists = true;
  rememberIdentity(f, written);
  f.valid = true;
  guard.done = true;
  return true;
}

}  // namespace

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  stub::profileWrites().push_back(key ? key : "<null>");
  if (!section || !key || !file) return false;
  WriteGuard guard;
  ParsedFile& f = load(file);
  struct stat st;
  bool exists = ::stat(file, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    guard.done = true;
    return false;
  }

  if (f.utf16) {  // writes keep UTF-8 files only; a UTF-16 one is left as it is
    guard.done = true;
    return false;
  }
  const std::string sectionName = lowerAscii(section);
  const std::string keyName = lowerAscii(key);
  const std::string id = sectionName + '\n' + keyName;
  auto found = f.keys.find(id);
  if (found == f.keys.end() && !value) {  // nothing to remove
    guard.done = true;
    return true;
  }

  // Opened before the cache is touched: a file that cannot be written changes nothing.
  int fd = exists ? ::open(file, O_WRONLY | O_CLOEXEC)
                  : ::open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    guard.done = true;
    return false;
  }
  guard.fd = fd;

  // Whether the indexes can follow the edit; otherwise the new layout is parsed again.
  bool indexed = !hasLineBreak(section) && !hasLineBreak(key) && !(value && hasLineBreak(value));
  Line made;
  if (value) {
    made.text = std::string(key) + '=' + value;
    made.ending = CRLF;
    classify(made, true);
    indexed = indexed && made.kind == Line::KEY && made.name == keyName;
  }

  Edit edit;
  if (found != f.keys.end() && value)
    replaceKey(f, found->second, made, edit);
  else if (found != f.keys.end())
    dropKey(f, found, sectionName, keyName, indexed, edit);
  else if (auto sectionIt = f.sections.find(sectionName); sectionIt != f.sections.end())
    addToSection(f, sectionIt->second, made, id, indexed, edit);
  else
    appendSection(f, section, sectionName, made, id, indexed, edit);
  return commitEdit(f, guard, file, exists, edit, indexed);
}

}  // namespace os

namespace os {

std::vector<ProfileLine> getPrivateProfileSection(const char* section, const char* file) {
  std::vector<ProfileLine> lines;
  if (!section || !file) return lines;
  ParsedFile& f = load(file);
  auto found = f.sections.find(lowerAscii(section));
  if (found == f.sections.end()) return lines;
  const Section& s = found->second;
  if (s.lastKey == s.header) return lines;
  for (LineIt it = std::next(s.header);; ++it) {
    if (it->kind == Line::KEY) {
      const char* b = it->text.data();
      const char* e = b + it->text.size();
      const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
      const char* nameEnd = eq ? eq : e;
      trimRange(b, nameEnd);
      ProfileLine line;
      line.name.assign(b, nameEnd);
      line.value = it->value;
      line.hasValue = it->hasValue;
      lines.push_back(std::move(line));
    }
    if (it == s.lastKey) break;
  }
  return lines;
}

std::vector<std::string> getPrivateProfileSectionNames(const char* file) {
  std::vector<std::string> names;
  if (!file) return names;
  ParsedFile& f = load(file);
  for (const Line& line : f.lines) {
    if (line.kind != Line::SECTION) continue;
    const char* b = line.text.data();
    const char* e = b + line.text.size();
    if (&line == &f.lines.front() && line.text.compare(0, 3, UTF8_BOM) == 0) b += 3;
    trimRange(b, e);
    const char* nameBegin = b + 1;
    const char* nameEnd =
        static_cast<const char*>(std::memchr(nameBegin, ']', size_t(e - nameBegin)));
    if (!nameEnd) nameEnd = e;
    trimRange(nameBegin, nameEnd);
    names.emplace_back(nameBegin, nameEnd);
  }
  return names;
}

namespace {

bool failed(std::string& reason) {
  reason = std::strerror(errno);
  return false;
}

// The folder that holds path ("." for a bare name).
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

PathKind pathKind(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return PathKind::MISSING;
  if (S_ISDIR(st.st_mode)) return PathKind::FOLDER;
  return S_ISREG(st.st_mode) ? PathKind::FILE : PathKind::OTHER;
}

bool readWholeFile(const char* path, std::string& bytes, std::string& reason) {
  bytes.clear();
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(reason);
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed(reason);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, size_t(n));
  }
  ::close(fd);
  return true;
}

bool fileIsWritable(const char* path, std::string& reason) {
  struct stat st;
  if (::stat(path, &st) != 0) return failed(reason);
  // Without any write permission the file counts as read-only, as Windows' attribute does,
  // even for a user (root) whom the system would let write it.
  if ((st.st_mode & 0222) == 0) {
    errno = EACCES;
    failed(reason);
    reason += " (the file is read-only)";
    return false;
  }
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return failed(reason);
  ::close(fd);
  return true;
}

bool writeNewFile(const char* path, const std::string& bytes, std::string& reason) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failed(reason);
  bool ok = writeAt(fd, 0, nullptr, 0, bytes.data(), bytes.size());
  if (ok && bytes.empty()) ok = true;
  if (!ok && errno == 0) errno = ENOSPC;
  ok = ok && ::fsync(fd) == 0;
  if (!ok) failed(reason);
  if (::close(fd) != 0 && ok) ok = failed(reason);
  if (!ok) ::unlink(path);
  return ok;
}

bool replaceFile(const char* from, const char* to, std::string& reason) {
  // The file a symbolic link names is the one replaced; the link stays.
  std::string target = to;
  char resolved[4096];
  struct stat link;
  if (::lstat(to, &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(to, resolved))
    target = resolved;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (::chmod(from, st.st_mode & 07777) != 0) return failed(reason);
    if (::chown(from, st.st_uid, st.st_gid) != 0) {
      // Only the owner or root can give a file away; the new file stays the caller's.
    }
  }
  if (::rename(from, target.c_str()) != 0) return failed(reason);
  int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  cache.valid = false;
  return true;
}

void removeFile(const char* path) { ::unlink(path); }

}  // namespace os
