#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/core/errors.h"
#include "app/core/messages.h"
#include "app/core/osversion.h"
#include "app/core/translation.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

TEST(VersionCode, Table) {
  struct Case {
    OsVersionInfo v;
    bool wow64;
    int code;
  };
  const Case cases[] = {
      {{4, 0, 950, 0, 1}, false, 1},   {{4, 0, 1212, 0, 1}, false, 3},  {{4, 0, 1381, 0, 1}, false, 8},
      {{4, 0, 1111, 0, 1}, false, 2},  {{4, 1, 1998, 0, 1}, false, 4},  {{4, 1, 2222, 0, 1}, false, 5},
      {{4, 90, 3000, 0, 1}, false, 7}, {{5, 0, 2195, 0, 1}, false, 9},  {{5, 1, 2600, 2, 1}, false, 17},
      {{5, 1, 2600, 1, 1}, false, 16}, {{5, 2, 3790, 0, 1}, false, 18}, {{5, 2, 3790, 0, 3}, false, 19},
      {{5, 2, 3790, 0, 3}, true, 20},  {{5, 1, 2600, 3, 1}, true, 18},  {{6, 0, 6001, 0, 3}, false, 23},
      {{6, 0, 6000, 0, 1}, false, 21}, {{6, 1, 7601, 0, 1}, false, 24}, {{6, 1, 7601, 0, 1}, true, 25},
      {{6, 2, 9200, 0, 1}, false, 21}, {{6, 2, 9200, 0, 1}, true, 22},  {{10, 0, 19045, 0, 1}, false, 0},
      {{5, 1, 2600, 1, 1}, true, 16},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VersionCodeFromInfo(c.v, c.wow64), c.code)
        << c.v.major << "." << c.v.minor << " build " << c.v.build << " wow64 " << c.wow64;
}

TEST(VersionCode, ThisSystem) {
#ifdef _WIN32
  // Since Windows 8 a program without a manifest naming newer systems is told
  // 6.2 (code 21); a 32-bit build on a 64-bit system gets the WOW64 code.
  EXPECT_EQ(WindowsVersionCode(), IsWow64() ? 22 : 21);
  // WOW64 is a 32-bit program on a system whose own processor is 64-bit.
  SYSTEM_INFO native{};
  GetNativeSystemInfo(&native);
  const bool system64 = native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                        native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64;
  EXPECT_EQ(IsWow64(), sizeof(void*) == 4 && system64);
#else
  // Elsewhere the program takes the modern-system paths.
  EXPECT_EQ(WindowsVersionCode(), 21);
  EXPECT_FALSE(IsWow64());
#endif
}

TEST(Notice, BreaksAfterFullStopsCommasAndTripleExclamation) {
  EXPECT_EQ(BreakNoticeText("Um, dois. Tres!!! fim"), "Um,\r dois.\r Tres!!!\r fim");
  test::ScriptedMessages messages;
  EXPECT_EQ(ShowNotice("Apagar?", 1), kResultNo);  // an unanswered question is a No
  messages.answers.push_back(kResultYes);
  EXPECT_EQ(ShowNotice("Apagar?", 1), kResultYes);
  EXPECT_EQ(messages.shown[1].style.buttons, BoxButtons::YesNo);
  ShowMessageBox("x", 6);
  EXPECT_EQ(messages.shown[2].style.icon, BoxIcon::Stop);
  EXPECT_EQ(messages.shown[2].text, "x");  // message boxes are not broken
}

TEST(LanguageFile, ParsesHeaderTextsAndEscapes) {
  const LanguageFile f = ParseLanguageFile(
      "\xEF\xBB\xBF# comment\r\nNome=Português\r\nData=01/02/2026\r\nVersao=1\r\nRevisao=2\r\n[Textos]\r\n"
      "A B=Linha\\rdois\\s\r\nSINAL=x=y\r\n");
  EXPECT_EQ(f.displayName, "Português");
  EXPECT_EQ(f.date, "01/02/2026");
  EXPECT_EQ(f.texts.at("A B"), "Linha\rdois ");
  EXPECT_EQ(f.texts.at("SINAL"), "x=y");
}

TEST(LanguageFile, RejectsGarbageNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Nome=x\n[Textos]\nNOEQUALS\n", "line 3"},
      {"Nome=x\nOutro=1\n", "line 2"},
      {"Nome=x\n[Textos]\nK=bad\\q\n", "line 3"},
      {"[Textos]\nK=v\n", "Nome"},
  };
  for (const auto& [text, fragment] : cases) {
    try {
      ParseLanguageFile(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const LumenError& e) {
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
  }
}

TEST(Translation, ActiveLanguageAnswersAndUnknownKeysAnswerThemselves) {
  test::TempDir dir;
  test::WriteFile(dir.file("a.rez"), "Nome=A\nData=01/01/2026\nVersao=1\nRevisao=0\n[Textos]\nSIM=Sim\n");
  test::WriteFile(dir.file("b.rez"), "Nome=B\nData=01/01/2026\nVersao=1\nRevisao=0\n[Textos]\nSIM=Yes\n");
  TranslationComponent component({dir.path()});
  SetTranslationComponent(&component);
  EXPECT_EQ(Translate("SIM"), "SIM");  // nothing active yet
  component.LanguageActive("/somewhere/else/a.rez");  // only the file-name part counts
  EXPECT_EQ(Translate("SIM"), "Sim");
  EXPECT_EQ(Translate("NAO EXISTE"), "NAO EXISTE");
  EXPECT_EQ(Translate(""), "");
  EXPECT_EQ(component.LanguageInfo("b.rez", 0), "B");
  EXPECT_EQ(Translate("SIM"), "Sim");  // reading info does not switch
  component.LanguageActive("b.rez");
  EXPECT_EQ(Translate("SIM"), "Yes");
  EXPECT_THROW(component.LanguageActive("missing.rez"), LumenError);
  SetTranslationComponent(nullptr);
  EXPECT_EQ(Translate("SIM"), "SIM");
}

// Where no language answers for a key, TranslateOr shows the built-in text,
// never the bare key.
TEST(Translation, TranslateOrFallsBackToTheBuiltInText) {
  test::TempDir dir;
  test::WriteFile(dir.file("a.rez"), "Nome=A\nData=01/01/2026\nVersao=1\nRevisao=0\n[Textos]\nSIM=Yes\n");
  EXPECT_EQ(TranslateOr("SIM", "Sim"), "Sim");  // no component
  TranslationComponent component({dir.path()});
  SetTranslationComponent(&component);
  EXPECT_EQ(TranslateOr("SIM", "Sim"), "Sim");  // no language yet
  component.LanguageActive("a.rez");
  EXPECT_EQ(TranslateOr("SIM", "Sim"), "Yes");
  EXPECT_EQ(TranslateOr("NAO", "Não"), "Não");  // a file older than the key
  SetTranslationComponent(nullptr);
}

}  // namespace
}  // namespace lumen
