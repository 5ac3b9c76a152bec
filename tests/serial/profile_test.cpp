// The initialisation-file reader and writer behind the clock files: lookups
// without regard to case, Windows-1252 and both line ends, updates that leave
// every other byte alone, and files that are refused or never half written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/core/errors.h"
#include "serial/core/profile.h"
#include "testenv.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumen {
namespace {

// One lookup case: the file's bytes, the section and key asked for, and the expected value, where
// nullopt means the key is not found at all rather than found empty.
struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  // Find must give exactly this; Read gets it through value_or(""), so a missing key and an empty
  // value read the same through Read and differ only through Find.
  std::optional<std::string> expected;
};

TEST(ProfileDocument, FindsKeysAsTheSystemDoes) {
  // The file holds single-byte Windows-1252 accents. The literal is split after \xE7 because a hex
  // escape takes every hex digit that follows, so "\xE7ao" would swallow the "a".
  const std::string attributes = "[Atributos]\r\nNumero=02\r\nDescri\xE7" "ao=Recep\xE7\xE3o\r\nPorta=COM3\r\n";
  const std::string twoSections = "[HorariosDeOperacao]\r\n01Dias=3\r\n[HorariosDeSirene]\r\n01Tempo=10\r\n";
  // The sections and keys asked for are UTF-8 source text, so "Descriçao" and "DESCRIÇAO" matching
  // the file's single-byte letters show that the lookup converts and folds case on accented
  // letters too. The last cases show that the first of repeated keys wins (k=1 over K=2), and that
  // a later section of the same name ([a] after [B]) is never searched.
  const ReadCase cases[] = {
      {"exact", attributes, "Atributos", "Porta", "COM3"},
      {"section and key in another case", attributes, "ATRIBUTOS", "porta", "COM3"},
      {"duration key written either way", twoSections, "HorariosDeSirene", "01tempo", "10"},
      {"accented key and value", attributes, "Atributos", "Descriçao", "Recepção"},
      {"accented key in upper case", attributes, "Atributos", "DESCRIÇAO", "Recepção"},
      {"missing key", attributes, "Atributos", "Modelo", std::nullopt},
      {"missing section", attributes, "HorariosDeSirene", "Porta", std::nullopt},
      {"key of another section", twoSections, "HorariosDeOperacao", "01Tempo", std::nullopt},
      {"LF line ends", "[A]\nk=v\nz=w\n", "A", "z", "w"},
      {"last line without a line end", "[A]\r\nk=v", "A", "k", "v"},
      {"blanks around key and value", "[A]\r\n  Porta =  COM1  \r\n", "A", "Porta", "COM1"},
      {"enclosing quotes dropped", "[A]\r\nd=\"Portaria\"\r\n", "A", "d", "Portaria"},
      {"empty value", "[A]\r\nd=\r\n", "A", "d", ""},
      {"comment line is no key", "[A]\r\n;k=hidden\r\n", "A", "k", std::nullopt},
      {"first of repeated keys", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
      {"only the first section of a name", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nj=2\r\n", "A", "j", std::nullopt},
      {"no file at all", "", "A", "k", std::nullopt},
  };
  // Each document is parsed fresh from bytes, so no case sees another's state.
  for (const auto& c : cases) {
    const ProfileDocument doc = ProfileDocument::FromBytes(c.file);
    EXPECT_EQ(doc.Find(c.section, c.key), c.expected) << c.name;
    EXPECT_EQ(doc.Read(c.section, c.key), c.expected.value_or("")) << c.name;
  }
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// Each case is the bytes before, one Write, and the exact bytes after, so any byte moved outside
// the written line fails the case.
TEST(ProfileDocument, WritesChangeOneLineAndKeepTheRest) {
  // In the second case the replaced line takes the key as written ("01tempo") and the file's LF
  // ends, while the odd "x = 1 ;odd" line stays untouched. In the last case each CR and LF in the
  // value becomes a space, so "x\r\n[A]" turns into "x  [A]" and no new section or key line
  // appears.
  const WriteCase cases[] = {
      {"update in the middle", "[A]\r\na=1\r\nb=2\r\nc=3\r\n", "A", "b", "20", "[A]\r\na=1\r\nb=20\r\nc=3\r\n"},
      {"update in another case takes the written spelling, keeps LF ends", "[A]\nx = 1 ;odd\n01Tempo=00\nz=3\n", "a",
       "01tempo", "10", "[A]\nx = 1 ;odd\n01tempo=10\nz=3\n"},
      {"new key after the section's last line, before the blank line", "[A]\r\na=1\r\n\r\n[B]\r\nx=1\r\n", "A", "c",
       "3", "[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nx=1\r\n"},
      {"new section after a last line without a line end", "[A]\r\na=1", "B", "x", "2",
       "[A]\r\na=1\r\n[B]\r\nx=2\r\n"},
      {"new file", "", "Atributos", "Numero", "02", "[Atributos]\r\nNumero=02\r\n"},
      {"accented text stored as Windows-1252", "", "Atributos", "Descriçao", "São João",
       "[Atributos]\r\nDescri\xE7" "ao=S\xE3o Jo\xE3o\r\n"},
      {"line breaks in a value cannot add lines", "[A]\r\n", "A", "d", "x\r\n[A]\r\nk=evil",
       "[A]\r\nd=x  [A]  k=evil\r\n"},
  };
  for (const auto& c : cases) {
    ProfileDocument doc = ProfileDocument::FromBytes(c.before);
    doc.Write(c.section, c.key, c.value);
    EXPECT_EQ(doc.ToBytes(), c.after) << c.name;
  }
}

// Nothing is normalised on a round trip: a comment before any section, mixed line ends, blanks
// inside a key line, a line without '=' and the blank lines all come back byte for byte.
TEST(ProfileDocument, UnchangedDocumentGivesBackItsBytes) {
  const std::string odd = "; header\n[A]\r\n  k = v \r\nno equals sign\r\n\r\n[B]\nx=\xE7\r\n\r\n";
  EXPECT_EQ(ProfileDocument::FromBytes(odd).ToBytes(), odd);
}

TEST(ProfileDocument, RefusesNamesThatWouldBreakTheFile) {
  ProfileDocument doc;
  // Each name that would parse back as something else is refused with LumenError: empty, holding
  // '=' or a line break, looking like a section header, starting as a comment, or starting with a
  // blank.
  for (const char* key : {"", "a=b", "a\r\nb", "[x]", ";c", " k"}) EXPECT_THROW(doc.Write("A", key, "v"), LumenError) << key;
  // None of the refused writes left a section or key behind.
  EXPECT_TRUE(doc.empty());
}

#ifndef _WIN32
// File modes and pipes are the POSIX side of the file checks.
class ProfileFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string File(const std::string& name) const { return dir.file(name); }
  // Lists the directory's entries so tests can see stray temporaries. They are sorted because
  // directory_iterator gives no fixed order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ProfileFileTest, MissingFileReadsEmptyAndKeyByKeyWritesCreateIt) {
  const std::string f = File("07.ini");
  // A file that does not exist reads as an empty value, not as an error.
  EXPECT_EQ(GetProfileString(f, "Atributos", "Porta"), "");
  SetProfileString(f, "Atributos", "Numero", "07");
  SetProfileString(f, "Atributos", "Porta", "COM1");
  // The third write names section and key in another case, so it updates the existing Numero line
  // in place, spelled "NUMERO", and Porta keeps its place after it.
  SetProfileString(f, "atributos", "NUMERO", "08");
  EXPECT_EQ(test::ReadFile(f), "[Atributos]\r\nNUMERO=08\r\nPorta=COM1\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"07.ini"});  // no temporary left beside it
}

TEST_F(ProfileFileTest, RefusesWhatIsNotASaneRegularFile) {
  std::filesystem::create_directory(File("folder.ini"));
  EXPECT_THROW(ReadProfileFile(File("folder.ini")), LumenError);

  // Five bytes of header plus kMaxProfileFileBytes bytes lies just above the limit.
  test::WriteFile(File("big.ini"), "[A]\r\n" + std::string(kMaxProfileFileBytes, 'x'));
  EXPECT_THROW(ReadProfileFile(File("big.ini")), LumenError);
  // Ten bytes of content plus kMaxProfileFileBytes - 10 is exactly the limit, and it is still
  // read, so the limit is inclusive.
  test::WriteFile(File("limit.ini"), "[A]\r\nk=v\r\n" + std::string(kMaxProfileFileBytes - 10, ';'));
  EXPECT_EQ(ReadProfileFile(File("limit.ini")).Read("A", "k"), "v");

  // A pipe would block a plain open for reading until a writer came.
  ASSERT_EQ(::mkfifo(File("pipe.ini").c_str(), 0600), 0);
  // The FIFO is refused rather than opened, so this call returns instead of waiting for a writer.
  EXPECT_THROW(ReadProfileFile(File("pipe.ini")), LumenError);
}

TEST_F(ProfileFileTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string f = File("02.ini");
  const std::string before = "[Atributos]\r\nPorta=COM3\r\n";
  test::WriteFile(f, before);
  ::chmod(f.c_str(), 0444);  // read-only: refused even for a user allowed to write anyway
  EXPECT_THROW(SetProfileString(f, "Atributos", "Porta", "COM4"), LumenError);
  // The refused replacement did not touch the old file's bytes.
  EXPECT_EQ(test::ReadFile(f), before);
  ::chmod(f.c_str(), 0644);

  // A missing parent folder and a target that is a directory are both refused.
  EXPECT_THROW(SetProfileString(File("missing-folder/02.ini"), "A", "k", "v"), LumenError);
  std::filesystem::create_directory(File("03.ini"));
  EXPECT_THROW(SetProfileString(File("03.ini"), "A", "k", "v"), LumenError);
  // Only the original file and the directory remain, so no failed write left a temporary file
  // behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"02.ini", "03.ini"}));
}

TEST_F(ProfileFileTest, ReplacingKeepsTheFileMode) {
  const std::string f = File("05.ini");
  test::WriteFile(f, "[A]\r\nk=1\r\n");
  ::chmod(f.c_str(), 0640);
  SetProfileString(f, "A", "k", "2");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // The replaced file keeps the 0640 it had, not the mode a newly created file would get.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(test::ReadFile(f), "[A]\r\nk=2\r\n");

  // A new file is not left writable by everyone: the umask applies.
  const mode_t old = ::umask(022);
  SetProfileString(File("06.ini"), "A", "k", "1");
  ::umask(old);
  ASSERT_EQ(::stat(File("06.ini").c_str(), &st), 0);
  // Under umask 022 the new file comes out 0644, with no write bit for group or others.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

#endif  // _WIN32

}  // namespace
}  // namespace lumen
