/*
 * Parses language files and serves translated texts through one process-wide component.
 * ParseLanguageFile reads line by line: header keys come before a "[Textos]" line and text keys
 * after it, each as KEY=value with backslash escapes undone. TranslationComponent finds files by
 * bare name in its folders, caches each parsed file under that name, and points active_ at the
 * cached entry; std::map nodes do not move, so that pointer survives later loads. Translate and
 * TranslateOr go through the global component, falling back to the key or to a built-in text.
 */
#include "translation.h"

#include "errors.h"
#include "fileutil.h"

namespace lumen {
namespace {

TranslationComponent* gComponent = nullptr;

// Example: "a\sb\n" becomes "a b" followed by a newline. A lone trailing backslash or any other
// escape letter throws with the line number.
std::string Unescape(std::string_view value, int lineNo) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (i + 1 >= value.size())
      throw LumenError("Language file line " + std::to_string(lineNo) + ": dangling '\\'");
    const char next = value[++i];
    switch (next) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case 's': out += ' '; break;  // keeps a meaningful trailing blank visible
      default:
        throw LumenError("Language file line " + std::to_string(lineNo) + ": unknown escape \\" +
                         std::string(1, next));
    }
  }
  return out;
}

// Goes through TranslateOr, so the message is readable even when no language has loaded.
std::string MissingLanguageText() {
  return TranslateOr(LUMEN_KEY("ARQUIVO DE IDIOMA NÃO ENCONTRADO:"), "Arquivo de idioma não encontrado:");
}

}  // namespace

LanguageFile ParseLanguageFile(std::string_view content) {
  LanguageFile file;
  bool inTexts = false;
  int lineNo = 0;
  std::size_t pos = 0;
  // A UTF-8 byte-order mark is tolerated.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  // The "<=" lets a last line without a newline be read; the checks on end == content.size() stop
  // the loop after it.
  while (pos <= content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines and '#' lines are skipped in both sections.
    if (line.empty() || line.front() == '#') {
      if (end == content.size()) break;
      continue;
    }
    // Everything after this line is a text entry; a repeated section line changes nothing.
    if (line == "[Textos]") {
      inTexts = true;
      continue;
    }
    const auto eq = line.find('=');
    // Only the first '=' splits, so a value may contain '=' or be empty; an empty key is an error.
    if (eq == std::string_view::npos || eq == 0)
      throw LumenError("Language file line " + std::to_string(lineNo) + ": expected KEY=text");
    const std::string key(line.substr(0, eq));
    std::string value = Unescape(line.substr(eq + 1), lineNo);
    if (inTexts) {
      // A repeated key keeps its last value; repeated header lines do the same.
      file.texts[key] = std::move(value);
    } else if (key == "Nome") {
      file.displayName = value;
    } else if (key == "Data") {
      file.date = value;
    } else if (key == "Versao") {
      file.major = value;
    } else if (key == "Revisao") {
      file.minor = value;
    } else {
      throw LumenError("Language file line " + std::to_string(lineNo) + ": unknown header " + key);
    }
    if (end == content.size()) break;
  }
  // Nome is the only required header; the other three may stay empty.
  if (file.displayName.empty()) throw LumenError("Language file has no Nome line");
  return file;
}

LanguageFile LoadLanguageFile(const std::string& fileName) {
  // Only FileProblem::Missing is turned into the translated message here; any other result of the
  // check goes on to the read.
  if (CheckRegularFile(fileName, kMaxLanguageFileSize) == FileProblem::Missing)
    throw LumenError(MissingLanguageText() + " " + fileName);
  return ParseLanguageFile(ReadRegularFileText(fileName, kMaxLanguageFileSize));
}

TranslationComponent::TranslationComponent(std::vector<std::string> searchDirs)
    : searchDirs_(std::move(searchDirs)) {}

// A '/' is added unless the folder already ends in a separator. An empty folder entry tests the
// bare name as a relative path.
std::string TranslationComponent::FindFile(const std::string& bareName) const {
  for (const auto& dir : searchDirs_) {
    std::string candidate = dir;
    if (!candidate.empty() && candidate.back() != '/' && candidate.back() != '\\')
      candidate += '/';
    candidate += bareName;
    if (FileExists(candidate)) return candidate;
  }
  return {};
}

// The cache is keyed by the file-name part, so two paths with the same file name share whichever
// entry loaded first. A failed parse throws before emplace, so a later call tries again.
const LanguageFile& TranslationComponent::Load(const std::string& fileName) {
  const std::string bare = FileNamePart(fileName);
  auto it = cache_.find(bare);
  if (it != cache_.end()) return it->second;
  const std::string path = FindFile(bare);
  if (path.empty()) throw LumenError(MissingLanguageText() + " " + bare);
  return cache_.emplace(bare, LoadLanguageFile(path)).first->second;
}

void TranslationComponent::LanguageActive(const std::string& fileName) {
  // If Load throws, active_ and activeName_ keep the previous language.
  active_ = &Load(fileName);
  activeName_ = FileNamePart(fileName);
}

std::string TranslationComponent::LanguageInfo(const std::string& fileName, int index) {
  const LanguageFile& file = Load(fileName);
  switch (index) {
    case 0: return file.displayName;
    case 1: return file.date;
    case 2: return file.major;
    case 3: return file.minor;
    default: return {};
  }
}

std::string TranslationComponent::ReturnString(const std::string& key) const {
  // With no active language, every key answers itself.
  if (!active_) return key;
  auto it = active_->texts.find(key);
  return it == active_->texts.end() ? key : it->second;
}

void SetTranslationComponent(TranslationComponent* component) { gComponent = component; }

TranslationComponent* Translator() { return gComponent; }

std::string Translate(const std::string& key) {
  // An empty key answers empty, which TranslateOr also treats as no translation.
  if (key.empty()) return {};
  if (!gComponent) return key;
  return gComponent->ReturnString(key);
}

std::string TranslateOr(const std::string& key, const std::string& builtIn) {
  const std::string text = Translate(key);
  // For example, a key that the active file lacks comes back unchanged from Translate, so builtIn
  // is shown.
  return text.empty() || text == key ? builtIn : text;
}

std::string FillPlaceholder(std::string text, const std::string& value) {
  const auto at = text.find("%s");
  // Only the first "%s" is replaced; a "%s" inside value is inserted as is and not expanded.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

void RegisterTranslationServer() {}

}  // namespace lumen
