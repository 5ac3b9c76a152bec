#pragma once
// The translation component: language files and the key lookup. Every visible
// text is obtained by handing a fixed upper-case Portuguese key to Translate().
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Marks a translation key that is not handed straight to Translate(), for
// example one held in a table; it expands to the literal itself. The language
// file test finds keys only in Translate("..."), Tr("..."), TranslateKey("...")
// and LUMEN_KEY("..."), so a key kept anywhere else must be wrapped in it.
#define LUMEN_KEY(k) k

namespace lumen {

// One language file in memory. See README ("Language files") for the format.
struct LanguageFile {
  std::string displayName;   // LanguageInfo 0
  std::string date;          // LanguageInfo 1, "dd/mm/yyyy"
  std::string major;         // LanguageInfo 2
  std::string minor;         // LanguageInfo 3
  std::map<std::string, std::string, std::less<>> texts;
};

// The shipped language files are about 10 KB; a file this large is not one.
inline constexpr std::uint64_t kMaxLanguageFileSize = 1 << 20;

// Parses a language file's UTF-8 text; throws LumenError naming the line of
// the first fault.
LanguageFile ParseLanguageFile(std::string_view content);
// Reads and parses a file; throws LumenError when it is missing or malformed,
// FileRefused when it is a folder, a device, a pipe or too large.
LanguageFile LoadLanguageFile(const std::string& fileName);

class TranslationComponent {
 public:
  // Bare language file names are looked up in these folders, in order.
  explicit TranslationComponent(std::vector<std::string> searchDirs);

  // Makes the named language (a bare file name or a full path; only the
  // file-name part counts) the one ReturnString answers from.
  void LanguageActive(const std::string& fileName);
  // 0 display name, 1 date text, 2 and 3 integer texts; empty for other indices.
  std::string LanguageInfo(const std::string& fileName, int index);
  // The text for a key in the active language; an unknown key answers itself.
  std::string ReturnString(const std::string& key) const;
  // Kept for the start-up sequence; it has no effect of its own.
  void CreateEnabled(int value) { createEnabled_ = value; }

  const std::string& ActiveLanguage() const { return activeName_; }

 private:
  const LanguageFile& Load(const std::string& bareName);
  std::string FindFile(const std::string& bareName) const;

  std::vector<std::string> searchDirs_;
  std::map<std::string, LanguageFile> cache_;
  const LanguageFile* active_ = nullptr;
  std::string activeName_;
  int createEnabled_ = 0;
};

// The program-wide component (not owned); nullptr until start-up creates one.
void SetTranslationComponent(TranslationComponent* component);
TranslationComponent* Translator();

// The display text of a key; empty for an empty key. Without a component the
// key itself is returned, so a message is never lost.
std::string Translate(const std::string& key);

// The display text of a key, or `builtIn` (its Portuguese text) where no
// language answers for the key: before the language is loaded (the working
// folder is made first), with the language file missing, or from a copy of a
// language file older than the key. Write the key as LUMEN_KEY("...").
std::string TranslateOr(const std::string& key, const std::string& builtIn);

// The text with its first "%s" replaced by `value` (translated texts carry a
// count or a name that way); a text without "%s" comes back unchanged.
std::string FillPlaceholder(std::string text, const std::string& value);

// Registering a translation server is a Windows matter; elsewhere a no-op.
void RegisterTranslationServer();

}  // namespace lumen
