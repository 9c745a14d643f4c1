// RegexShape.h - reading an expression's text without the expression library: the tokenizer
// of the shapes the engine decides by itself, and the facts it reads off a text (the bytes
// every match must contain, whether the library's Perl mode can say a final "no").
//
// Everything here is plain text processing over the library's Perl syntax. Nothing compiles
// or matches, and nothing throws but std::bad_alloc. Regex.cpp builds its shapes on it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace expression {

// One element of an expression's top level, as far as the shape analysis needs it.
struct Token {
  enum Kind {
    LITERAL,  // one byte (icase: its ASCII other case too)
    CLASS,    // ".", "[...]", "\d" and the other class escapes
    GROUP,    // "(?:...)"
    CAPTURE,  // "(...)"
    ALT,      // "|"
  } kind;
  unsigned char byte = 0;  // LITERAL
  size_t begin = 0;        // the token's text, quantifier excluded
  size_t end = 0;
  size_t innerBegin = 0;  // GROUP, CAPTURE: the text between the parentheses
  size_t innerEnd = 0;
  bool quantified = false;
  int minCount = 1;  // of the quantifier; 1 without one
  bool unbounded = false;
  bool possessive = false;
  bool dot = false;  // CLASS: "."
};

// Splits the top level of e[pos, end) into tokens. False for anything the analysis does not
// know for certain: anchors, word boundaries, back-references, lookaround, atomic groups,
// inline options, quoting, named or Unicode escapes. Nested groups are checked the same way,
// so a true result means the whole text is of the known kinds, captures aside.
bool tokenize(const std::string& e, size_t pos, size_t end, std::vector<Token>& out);

// True when the expression e[begin, end) has no capture, and no possessive repeat, anywhere.
bool isPlainSubexpression(const std::string& e, size_t begin, size_t end);

// True for ".*" and ".*?": the dot, repeated from zero times without bound, not possessive.
bool isDotStar(const Token& t);

// A byte that every match must contain, as the set of its case variants.
struct RequiredByte {
  unsigned char variants[2];
  int count;
};

// byte as a required byte: with its other case too when icase is set and it is an ASCII letter.
RequiredByte requiredByte(unsigned char byte, bool icase);

// The literal bytes that every match of the token list must contain: those of its top level
// that no quantifier lets go missing, when there is no top-level alternative.
std::vector<RequiredByte> requiredBytes(const std::vector<Token>& tokens, bool icase);

// False when some way through e may succeed in one of the library's modes and fail in the
// other, so that a Perl-mode "no match" says nothing about the POSIX walk: a back-reference
// (\1 to \9 and beyond, \g, \k, (?P=name)), \K, a condition on a group, a call of a group
// ((?R), (?1), (?&name), (?P>name)) or a control verb ((*COMMIT) and its kin). Text between
// \Q and \E is literal. Reading too much into a text only costs speed: such an expression
// takes the POSIX walk at once.
bool perlNoMatchIsFinal(const std::string& e);

// True when e may compare some bytes without regard to case although the entry's icase is
// off: an inline option group whose letters hold an "i" ((?i), (?mi-s:...)).
bool mayIgnoreCase(const std::string& e);

// What every match must read, read from the expression's text (for every path, the library's
// too; Regex.cpp tests it before any matching). The matcher's own facts, read on its NFAs per
// tag, are automaton/RequiredBytes.h's.
//
// The literal bytes at the top level of any expression that every match of the whole text
// must contain, read leniently: a group, a bracket expression, a class escape, an anchor or a
// back-reference is skipped whole, and a literal that a quantifier lets go missing does not
// count. Nothing at all for a top-level alternative, quoting (\Q), an inline option with "x"
// (spaces and comments stop being literal) or anything not known for certain.
std::vector<RequiredByte> looseRequiredBytes(const std::string& e, bool icase);

// By the same reading, the classes of which every match of the whole text must read a byte:
// the texts of its top-level bracket expressions and class escapes (\d \D \s \S \w \W \h \H)
// that no quantifier lets go missing (\s in \b(\w+)\s+\1\b), each once. What a class
// holds is the library's to say, under the entry's options and any inline "i" (which can
// only add bytes).
std::vector<std::string> looseRequiredClasses(const std::string& e);

// e with the word start \< and the word end \> written as the lookarounds they mean,
// (?:(?<!\w)(?=\w)) and (?:(?<=\w)(?!\w)); e itself when it has neither. The library's walk
// misses ways to match with the short spellings when they follow a repeat
// ("(?:(\w){1,3})+\>" finds nothing in "bbbb", and other expressions get the wrong groups),
// and gets the long ones right. Bracket expressions, \Q...\E and (?#...) comments are kept
// as they are. Only for an expression that compiles as it stands: the long spelling also
// compiles where a quantifier after \< or \> is an error.
std::string spellWordEdges(const std::string& e);

}  // namespace expression
