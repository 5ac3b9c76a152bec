// The three shipped language files must stay complete: same keys, sound
// headers, and a text for every key the program's code translates. The code
// is read from the source tree when the test runs, so new windows are judged
// as soon as they are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/textcodec.h"
#include "app/core/translation.h"
#include "testenv.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

struct Shipped {
  const char* file;
  const char* displayName;
};
// The files every test here loads from LUMEN_DATA_DIR, each with the exact display name, accents
// included, that its header must give.
constexpr Shipped kLanguages[] = {
    {"ptBrasil.rez", "Português (Brasil)"},
    {"espan.rez", "Español"},
    {"eng.rez", "English"},
};

LanguageFile LoadShipped(const char* file) {
  return ParseLanguageFile(test::ReadFile(std::string(LUMEN_DATA_DIR) + "/" + file));
}

// ---------------------------------------------------------------------------
// Finding the keys the code translates.
//
// A key is a string literal that stands directly (not inside a nested call)
// in the argument list of Translate(, Tr(, TranslateKey( or LUMEN_KEY(.
// Adjacent literals are joined as the compiler joins them; comments, character
// literals and literals inside other literals are skipped by a small lexer.

struct Token {
  // Literals keep their decoded text, and punctuation is one character per token, so brackets can
  // be counted one by one.
  enum Kind { kIdent, kString, kPunct } kind;
  std::string text;  // identifier, decoded literal, or the punctuation char
  int line;
};

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Splits C++ source into identifiers, string literals and single-character punctuation, dropping
// whitespace, comments, numbers and character literals so that none of them can look like a call
// or a key.
class Lexer {
 public:
  explicit Lexer(std::string_view src) : s_(src) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\\') {
        ++i_;
      } else if (s_.substr(i_, 2) == "//") {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (s_.substr(i_, 2) == "/*") {
        // An unterminated block comment runs to the end of the source; its newlines are counted so
        // that later tokens report their true lines.
        const std::size_t end = s_.find("*/", i_ + 2);
        const std::size_t stop = end == std::string_view::npos ? s_.size() : end + 2;
        line_ += static_cast<int>(std::count(s_.begin() + i_, s_.begin() + stop, '\n'));
        i_ = stop;
      } else if (c == '"') {
        // Taken before reading, because a continued literal moves line_ on.
        const int line = line_;
        tokens.push_back({Token::kString, QuotedLiteral('"'), line});
      } else if (c == '\'') {
        // Character literals are read and thrown away, so a quote or a bracket inside one never
        // opens a string or counts as a bracket.
        QuotedLiteral('\'');
      } else if (c >= '0' && c <= '9') {
        // Numbers are skipped whole, so the separator in 1'000 is not taken as the start of a
        // character literal.
        SkipNumber();
      } else if (IsIdentChar(c)) {
        const std::size_t start = i_;
        while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
        const std::string ident(s_.substr(start, i_ - start));
        // An encoding prefix such as L or u8 directly before a quote belongs to the literal, so
        // u8"A" yields the key A; the same word anywhere else is an identifier.
        const bool prefix = ident == "L" || ident == "u8" || ident == "u" || ident == "U";
        const bool rawPrefix = ident == "R" || ident == "LR" || ident == "u8R" || ident == "uR" || ident == "UR";
        const int line = line_;
        if (i_ < s_.size() && s_[i_] == '"' && rawPrefix) {
          tokens.push_back({Token::kString, RawLiteral(), line});
        } else if (i_ < s_.size() && s_[i_] == '"' && prefix) {
          tokens.push_back({Token::kString, QuotedLiteral('"'), line});
        } else if (i_ < s_.size() && s_[i_] == '\'' && prefix) {
          QuotedLiteral('\'');
        } else {
          tokens.push_back({Token::kIdent, ident, line});
        }
      } else {
        // Any other byte, including each byte of a UTF-8 sequence outside literals, becomes its
        // own punctuation token.
        tokens.push_back({Token::kPunct, std::string(1, c), line_});
        ++i_;
      }
    }
    return tokens;
  }

 private:
  // At the opening quote; returns the decoded contents and moves past the
  // closing quote (or the end of the line, for a broken literal).
  std::string QuotedLiteral(char quote) {
    std::string out;
    ++i_;
    while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
      if (s_[i_] != '\\' || i_ + 1 >= s_.size()) {
        out += s_[i_++];
        continue;
      }
      const char e = s_[i_ + 1];
      i_ += 2;
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        // A backslash-newline inside a literal adds nothing to the text but still counts a line.
        case '\n': ++line_; break;  // line continuation
        case 'x': {
          unsigned long v = 0;
          while (i_ < s_.size() && IsHex(s_[i_])) v = v * 16 + std::stoul(std::string(1, s_[i_++]), nullptr, 16);
          out += static_cast<char>(v & 0xFF);
          break;
        }
        case 'u':
        case 'U': {
          const std::size_t n = e == 'u' ? 4 : 8;
          AppendUtf8(out, static_cast<char32_t>(std::stoul(std::string(s_.substr(i_, n)), nullptr, 16)));
          i_ += n;
          break;
        }
        default:
          // Octal takes at most three digits in all: \101 is 1*64 + 0*8 + 1 = 65, the letter A.
          if (e >= '0' && e <= '7') {
            unsigned v = static_cast<unsigned>(e - '0');
            for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
              v = v * 8 + static_cast<unsigned>(s_[i_++] - '0');
            out += static_cast<char>(v & 0xFF);
          } else {
            out += e;  // \\ \" \' \?
          }
      }
    }
    if (i_ < s_.size() && s_[i_] == quote) ++i_;
    return out;
  }

  // At the quote of R"delim( ... )delim".
  std::string RawLiteral() {
    // The delimiter is whatever lies between the quote and the first '(': for R"k(M)k" it is k,
    // and the literal ends at )k".
    const std::size_t open = s_.find('(', i_);
    if (open == std::string_view::npos) {
      i_ = s_.size();
      return {};
    }
    const std::string closing = ")" + std::string(s_.substr(i_ + 1, open - i_ - 1)) + "\"";
    const std::size_t end = s_.find(closing, open + 1);
    const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
    std::string out(s_.substr(open + 1, stop - open - 1));
    line_ += static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    i_ = end == std::string_view::npos ? s_.size() : end + closing.size();
    return out;
  }

  // Digits, letters, '.', digit separators and exponent signs (1'000, 0x1F, 1e-3).
  void SkipNumber() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      // A quote counts as a digit separator only when an identifier character follows it.
      if (IsIdentChar(c) || c == '.' || (c == '\'' && i_ + 1 < s_.size() && IsIdentChar(s_[i_ + 1]))) {
        ++i_;
      } else if ((c == '+' || c == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E' || s_[i_ - 1] == 'p' ||
                                            s_[i_ - 1] == 'P')) {
        ++i_;
      } else {
        break;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int line_ = 1;
};

struct FoundKey {
  std::string key;
  int line;
};

std::vector<FoundKey> ExtractKeys(std::string_view source) {
  // Names must match exactly, so translate, MyTranslate and QObject::tr are ignored, while
  // lumen::Translate matches because its qualifier is made of separate tokens.
  static const std::set<std::string, std::less<>> kCallers = {"Translate", "Tr", "TranslateKey", "LUMEN_KEY"};
  const std::vector<Token> t = Lexer(source).Run();
  std::vector<FoundKey> keys;
  // The outer scan visits every token, so a caller nested in another's arguments, such as Tr
  // inside Translate, is found at its own position.
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != Token::kIdent || !kCallers.count(t[i].text)) continue;
    if (t[i + 1].kind != Token::kPunct || t[i + 1].text != "(") continue;
    // depth counts the brackets opened inside the argument list; only literals at depth zero are
    // keys, which leaves out Format("not a key") and literals inside braces.
    int depth = 0;
    std::size_t j = i + 2;
    while (j < t.size()) {
      const Token& tok = t[j];
      if (tok.kind == Token::kPunct) {
        const char c = tok.text[0];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
          if (depth == 0) break;
          --depth;
        }
        ++j;
      } else if (tok.kind == Token::kString && depth == 0) {
        std::string key;
        const int line = tok.line;
        while (j < t.size() && t[j].kind == Token::kString) key += t[j++].text;
        if (!key.empty()) keys.push_back({key, line});
      } else {
        ++j;
      }
    }
  }
  return keys;
}

// Every key the code under src/ translates, with the first place that uses it.
std::map<std::string, std::string> KeysInSourceTree() {
  std::map<std::string, std::string> keys;
  const fs::path root = fs::path(LUMEN_SOURCE_DIR) / "src";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc") files.push_back(entry.path());
  }
  // The directory walk has no fixed order; sorting makes the reported first place the same on
  // every run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string where = fs::relative(file, LUMEN_SOURCE_DIR).generic_string();
    // emplace keeps the first place where a key was seen and ignores later uses of it.
    for (const FoundKey& found : ExtractKeys(test::ReadFile(file.string())))
      keys.emplace(found.key, where + ":" + std::to_string(found.line));
  }
  return keys;
}

std::size_t CountOf(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  // Counts non-overlapping matches and resumes after each one: "%s or %s" holds two.
  for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// Needs DD/MM/YYYY with every digit in place; day 29 of month 02 passes only in a leap year, and a
// year divisible by 100 is leap only when it is also divisible by 400.
bool IsValidDate(const std::string& text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  const int day = std::stoi(text.substr(0, 2));
  const int month = std::stoi(text.substr(3, 2));
  const int year = std::stoi(text.substr(6, 4));
  if (month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// One to three digits with a value of at most 255: "007" passes, while "256" and "" fail; the
// length check comes first, so stoi only ever sees up to three digits.
bool IsByteNumber(const std::string& text) {
  if (text.empty() || text.size() > 3) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::stoi(text) <= 255;
}

// True if any byte is above space; the bytes of UTF-8 sequences count, so accented text is
// visible.
bool HasVisibleText(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

// ---------------------------------------------------------------------------

TEST(LanguageFiles, HeadersNameTheLanguageWithValidDateAndVersion) {
  // Each language's header must name it as kLanguages does, and must carry a valid day/month/year
  // date and two version numbers that fit in a byte.
  for (const Shipped& lang : kLanguages) {
    SCOPED_TRACE(lang.file);
    const LanguageFile file = LoadShipped(lang.file);
    EXPECT_EQ(file.displayName, lang.displayName);
    EXPECT_TRUE(IsValidDate(file.date)) << "Data=" << file.date;
    EXPECT_TRUE(IsByteNumber(file.major)) << "Versao=" << file.major;
    EXPECT_TRUE(IsByteNumber(file.minor)) << "Revisao=" << file.minor;
  }
}

TEST(LanguageFiles, HoldTheSameKeysWithUsableTexts) {
  // The union of the keys of all three files is the reference, so a key present in any one file
  // must be present in all of them.
  std::map<std::string, LanguageFile> files;
  std::set<std::string> allKeys;
  for (const Shipped& lang : kLanguages) {
    files[lang.file] = LoadShipped(lang.file);
    for (const auto& [key, text] : files[lang.file].texts) allKeys.insert(key);
  }
  for (const Shipped& lang : kLanguages) {
    const LanguageFile& file = files[lang.file];
    std::ostringstream faults;
    for (const std::string& key : allKeys) {
      const auto it = file.texts.find(key);
      if (it == file.texts.end()) {
        faults << "  missing: " << key << "\n";
        continue;
      }
      const std::string& text = it->second;
      if (!HasVisibleText(text)) faults << "  empty text: " << key << "\n";
      // A text must carry as many %s placeholders as its key does, no more and no fewer.
      if (CountOf(text, "%s") != CountOf(key, "%s")) faults << "  %s differs from the key: " << key << "\n";
      // "OK. " is the success status; no translated status may look like it.
      if (text == "OK. ") faults << "  text equals the success status: " << key << "\n";
      // Texts end up in Windows-1252 user files (layout item names).
      if (Cp1252ToUtf8(Utf8ToCp1252(text)) != text)
        faults << "  not UTF-8 or not representable in Windows-1252: " << key << "\n";
    }
    EXPECT_TRUE(faults.str().empty()) << lang.file << ":\n" << faults.str();
  }
}

TEST(LanguageFiles, CoverEveryKeyTheCodeTranslates) {
  const std::map<std::string, std::string> used = KeysInSourceTree();
  // The main window translates these both directly and through its table; if
  // they are not found, the scan itself is broken.
  ASSERT_TRUE(used.count("ATIVARDESCRIPTOGRAFIAT")) << "no Translate/Tr call found under src/";
  ASSERT_TRUE(used.count("DESCONECTAR O CARTUCHO COM SEGURANÇA")) << "LUMEN_KEY table entries not found";

  for (const Shipped& lang : kLanguages) {
    const LanguageFile file = LoadShipped(lang.file);
    std::ostringstream missing;
    for (const auto& [key, where] : used) {
      const auto it = file.texts.find(key);
      // A key counts as missing if it is absent or its text has no visible character.
      if (it == file.texts.end() || !HasVisibleText(it->second))
        missing << "  " << key << "    (" << where << ")\n";
    }
    EXPECT_TRUE(missing.str().empty()) << lang.file << " lacks a text for keys used in the code:\n"
                                       << missing.str();
  }
}

TEST(LanguageKeyScan, FindsKeysOnlyWhereTheCodeTranslatesThem) {
  struct Case {
    const char* source;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {R"c(x = Translate("A");)c", {"A"}},
      {R"c(lumen::Translate("B") + " " + name;)c", {"B"}},
      {R"c(label->setText(Tr("C")); Tr(item.caption);)c", {"C"}},
      {R"c(TranslateKey("D" "E");)c", {"DE"}},
      {R"c({button, LUMEN_KEY("F"), "F2 - ", LUMEN_KEY("G")},)c", {"F", "G"}},
      {R"c(Translate(done ? "H" : "I");)c", {"H", "I"}},
      {R"c(Translate(Format("not a key"));)c", {}},
      {R"c(// Translate("commented")
          /* Tr("block
             comment") */ Translate("J");)c",
       {"J"}},
      {R"c(s = "Translate(\"inside\")"; Translate("K");)c", {"K"}},
      {R"c(char q = '"'; Translate("L"); char p = '(';)c", {"L"}},
      {R"c(translate("lower"); QObject::tr("qt"); MyTranslate("other");)c", {}},
      {R"c(Translate("RELÓGIOS"); Translate("REL\xC3\x93GIOS\u0021");)c", {"RELÓGIOS", "RELÓGIOS!"}},
      {R"c(int n = 1'000; Translate(R"k(M)k"); Translate("");)c", {"M"}},
      {R"c(const char* kText = "NOT A KEY"; Translate(kText);)c", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const FoundKey& found : ExtractKeys(c.source)) got.push_back(found.key);
    EXPECT_EQ(got, c.keys) << c.source;
  }
}

TEST(LanguageKeyScan, ReportsTheLineOfEachKey) {
  const auto found = ExtractKeys("/* one\ntwo */\nTranslate(\n  \"A\");\nTr(\"B\"\n);");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].line, 4);
  EXPECT_EQ(found[1].line, 5);
}

}  // namespace
}  // namespace lumen
