// Inputs a hostile or careless user can hand the records readers: outputs that
// are one of the inputs under another name, and inputs that are not files.
// Each is refused before anything is written, with the file left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "records/core/conversion.h"
#include "records/core/decryption.h"
#include "records/core/padraonormal.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lumen {
namespace {

namespace fs = std::filesystem;

const std::string kLine = "14/03/2009 08:15 00000000004711 01E\r\n";

// A source, a layout, a raw copy and a decryption file in WorkDir, and the
// other names one of them can go by.
class SameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.ArquivoIdioma = "ptBrasil.rez";
    WriteLayout(layout, test::InitialLayout());
    test::WriteFile(source, kLine);
    const auto block = test::BlockOf({test::MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
    test::WriteFile(raw, test::BytesOf(block) + "\x01");
    test::WriteFile(key, std::string(kDecryptionFileSize, '\0'));
    for (const std::string* f : {&layout, &source, &raw, &key}) before[*f] = test::ReadFile(*f);
  }

  // Other names of `file`: "./" spelling, hard link (index 2) and, where the system makes
  // them for anyone (not Windows), a symbolic link.
  std::vector<std::string> NamesOf(const std::string& file) {
    const std::string stem = fs::path(file).filename().string();
    const std::string link = WorkDir + "link-" + stem, hard = WorkDir + "hard-" + stem;
    fs::create_hard_link(file, hard);
    std::vector<std::string> names{file, WorkDir + "./" + stem, hard};
#ifndef _WIN32
    fs::create_symlink(file, link);
    names.push_back(link);
#endif
    return names;
  }

  void ExpectUnchanged(const std::string& what) {
    for (const auto& [file, bytes] : before) EXPECT_EQ(test::ReadFile(file), bytes) << what << ": " << file;
  }

  test::TestEnvironment env;
  std::string layout = WorkDir + "layout.lsf";
  std::string source = WorkDir + "source.txt";
  std::string raw = WorkDir + "copy.qvt";
  std::string key = WorkDir + "key.dat";
  std::map<std::string, std::string> before;
};

TEST_F(SameFileTest, TextConversionRefusesTheSourceOrTheLayoutAsDestination) {
  std::vector<std::string> destinations = NamesOf(source);
  for (const std::string& name : NamesOf(layout)) destinations.push_back(name);
  for (const std::string& destination : destinations) {
    test::ScriptedMessages messages;
    Layout initial = test::InitialLayout();
    TRegistros record{};
    const TextConversion result = ConvertTextFile(source, destination, initial, record, layout);
    EXPECT_EQ(result.outcome, TextConversionOutcome::SameFile) << destination;
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{SameFileText(destination)}) << destination;
    ExpectUnchanged(destination);
  }
  // Another file is no refusal.
  Layout initial = test::InitialLayout();
  TRegistros record{};
  EXPECT_EQ(ConvertTextFile(source, WorkDir + "other.txt", initial, record, layout).written, 1);
}

TEST_F(SameFileTest, RawCopyConversionRefusesEveryInputAsOutput) {
  std::vector<std::string> outputs = NamesOf(raw);
  for (const std::string& name : NamesOf(layout)) outputs.push_back(name);
  for (const std::string& name : NamesOf(key)) outputs.push_back(name);
  for (const std::string& output : outputs) {
    test::ScriptedMessages messages;
    RawCopyOptions options;
    options.outputFile = output;
    options.decryptionFile = key;
    const RawCopyResult result = ConvertRawCopy(raw, "layout.lsf", options);
    EXPECT_EQ(result.outcome, RawCopyOutcome::SameFile) << output;
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{SameFileText(output)}) << output;
    ExpectUnchanged(output);
  }
  EXPECT_FALSE(fs::exists(WorkDir + "registrosLC.txt"));
  // Without decryption the key file is not an input of the run: it may take the lines.
  test::ScriptedMessages messages;
  RawCopyOptions options;
  options.outputFile = WorkDir + "hard-key.dat";
  EXPECT_EQ(ConvertRawCopy(raw, "layout.lsf", options).outcome, RawCopyOutcome::Converted);
}

TEST_F(SameFileTest, CollectionRunRefusesTheLayoutOrDecryptionFileAsOutput) {
  const std::string hardLayout = NamesOf(layout)[2], hardKey = NamesOf(key)[2];
  const auto block = test::BlockOf({test::MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  const struct {
    std::string output;
    bool decrypt;
  } cases[] = {{hardLayout, false}, {hardKey, true}};
  for (const auto& c : cases) {
    test::ScriptedMessages messages;
    Settings.ArqPersonal = layout;
    Settings.ArquivoSaida = c.output;
    Settings.Descriptografia = c.decrypt;
    Settings.ArquivoT = key;
    ScanRecordBlock(block.data(), block.size());
    const ConversionRun run = ConvertCollected(1);
    EXPECT_EQ(run.end, ConversionEnd::Error) << c.output;
    EXPECT_EQ(run.written, 0);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{SameFileText(c.output)});
    ExpectUnchanged(c.output);
  }
}

#ifndef _WIN32
// Every reader of a user's file, against every kind of thing that is not one.
// A reader that tried to read any of them would hang (a pipe with no writer,
// /dev/zero) or refuse only after reading the whole of it.
TEST(NotAFile, EveryReaderRefusesItAtOnce) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  const std::string fifo = WorkDir + "fifo", folder = WorkDir + "folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  // Sparse files one byte past each kind's limit.
  const auto oversized = [](const std::string& name, std::uint64_t limit) {
    test::WriteFile(name, "");
    fs::resize_file(PathFromUtf8(name), limit + 1);
    return name;
  };

  using Reader = std::function<void(const std::string&)>;
  const struct {
    const char* reader;
    Reader read;
    std::uint64_t limit;
  } readers[] = {
      {"layout", [](const std::string& f) { Layout l{}; ReadLayout(f, l); }, kMaxLayoutFileSize},
      {"language", [](const std::string& f) { LoadLanguageFile(f); }, kMaxLanguageFileSize},
      {"decryption", [](const std::string& f) { Settings.ArquivoT = f; LoadDecryptionKey(); },
       kMaxDecryptionFileSize},
      {"text source",
       [](const std::string& f) {
         Layout l{};
         TRegistros r{};
         ConvertTextFile(f, WorkDir + "text-out.txt", l, r);
       },
       kMaxTextSourceSize},
  };
  for (const auto& r : readers) {
    const struct {
      std::string name;
      FileProblem problem;
    } inputs[] = {
        {"/dev/zero", FileProblem::NotRegular},
        {fifo, FileProblem::NotRegular},
        {folder, FileProblem::Folder},
        {oversized(WorkDir + "big-" + r.reader, r.limit), FileProblem::TooLarge},
    };
    for (const auto& in : inputs) {
      try {
        r.read(in.name);
        ADD_FAILURE() << r.reader << " read " << in.name;
      } catch (const FileRefused& e) {
        EXPECT_EQ(e.problem(), in.problem) << r.reader << " " << in.name;
        EXPECT_EQ(e.fileName(), in.name);
      }
    }
  }
  EXPECT_FALSE(fs::exists(WorkDir + "text-out.txt"));

  // The raw copy conversion shows the refusal and writes nothing.
  const struct {
    std::string name;
    FileProblem problem;
    RawCopyOutcome outcome;
  } raws[] = {
      {"/dev/zero", FileProblem::NotRegular, RawCopyOutcome::Unreadable},
      {fifo, FileProblem::NotRegular, RawCopyOutcome::Unreadable},
      {folder, FileProblem::Folder, RawCopyOutcome::Unreadable},
      {oversized(WorkDir + "big.qvt", kMaxRawCopySize), FileProblem::TooLarge, RawCopyOutcome::InvalidData},
  };
  for (const auto& c : raws) {
    messages.shown.clear();
    EXPECT_EQ(ConvertRawCopy(c.name, "LayOut LumenCerto.lsf").outcome, c.outcome) << c.name;
    const char* key = c.outcome == RawCopyOutcome::InvalidData ? "DADOS INVALIDOS" : "FALHA AO GERAR ARQUIVO DE SAIDA";
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{FileProblemText(c.problem, c.name, kMaxRawCopySize) + "\r" +
                                                         Translate(key)});
  }
  EXPECT_FALSE(fs::exists(WorkDir + "registrosLC.txt"));

  // A layout that is a folder is not "missing": the run ends naming what it is.
  Settings.ArqPersonal = folder;
  Settings.Descriptografia = false;
  messages.shown.clear();
  const ConversionRun run = ConvertCollected(1);
  EXPECT_EQ(run.end, ConversionEnd::Error);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{FileProblemText(FileProblem::Folder, folder, 0)});
}
#endif

}  // namespace
}  // namespace lumen
