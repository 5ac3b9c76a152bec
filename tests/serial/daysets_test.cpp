// The day-set lists of the schedule windows: the language a setting picks,
// what a typed text stands for, and the question before silent sirens are sent.
#include <gtest/gtest.h>

#include "serial/core/daysets.h"

namespace lumen {
namespace {

TEST(DaySets, TheLanguageFollowsTheFileNameWhereverTheFileIs) {
  struct Case {
    const char* setting;
    DaySetLanguage expected;
  };
  const Case cases[] = {
      {"espan.rez", DaySetLanguage::Spanish},
      {"C:\\Users\\ana\\Documents\\LumenCerto\\espan.rez", DaySetLanguage::Spanish},
      {"/home/ana/LumenCerto/espan.rez", DaySetLanguage::Spanish},
      {"ESPAN.REZ", DaySetLanguage::Spanish},
      {"eng.rez", DaySetLanguage::English},
      {"D:\\Idiomas\\Eng.Rez", DaySetLanguage::English},
      {"ptBrasil.rez", DaySetLanguage::Portuguese},
      {"", DaySetLanguage::Portuguese},
      // Names that only contain or resemble a language file's.
      {"espan.rez.bak", DaySetLanguage::Portuguese},
      {"C:\\espan.rez\\ptBrasil.rez", DaySetLanguage::Portuguese},
      {"xeng.rez", DaySetLanguage::Portuguese},
  };
  for (const Case& c : cases) EXPECT_EQ(DaySetLanguageFor(c.setting), c.expected) << c.setting;
}

TEST(DaySets, EachListHoldsTheTwentySevenCodesInOrder) {
  for (DaySetLanguage language : {DaySetLanguage::Portuguese, DaySetLanguage::Spanish, DaySetLanguage::English}) {
    const auto& items = DaySetItems(language);
    for (int code = 0; code < kDaySetCount; ++code) {
      const std::string item = items[code];
      // Every item starts with its own code: the position is what the clock gets.
      EXPECT_EQ(std::stoi(item.substr(0, 2)), code) << item;
      EXPECT_EQ(item.substr(2, 3), " - ") << item;
    }
  }
  EXPECT_STREQ(DaySetItems(DaySetLanguage::Portuguese)[9], "09 - TERÇA");
  EXPECT_STREQ(DaySetItems(DaySetLanguage::Spanish)[3], "03 - LUN  A VIE");
  EXPECT_STREQ(DaySetItems(DaySetLanguage::English)[14], "14 - MON/WED/FRI");
}

TEST(DaySets, ATypedTextIsADaySetOnlyWhenItNamesOne) {
  struct Case {
    DaySetLanguage language;
    const char* typed;
    std::optional<int> code;
  };
  const Case cases[] = {
      {DaySetLanguage::Portuguese, "03 - SEG A SEX", 3},
      {DaySetLanguage::Portuguese, "  03 - seg a sex ", 3},
      {DaySetLanguage::Portuguese, "sábado", 13},
      {DaySetLanguage::Portuguese, "terça", 9},
      {DaySetLanguage::Portuguese, "5", 5},
      {DaySetLanguage::Portuguese, "00", 0},
      {DaySetLanguage::Portuguese, "26", 26},
      {DaySetLanguage::Spanish, "lunes", 8},
      {DaySetLanguage::Spanish, "03 - LUN  A VIE", 3},
      {DaySetLanguage::English, "mon/wed/fri", 14},
      // Never a day set: these would have reached the clock as 255 or worse.
      {DaySetLanguage::Portuguese, "", std::nullopt},
      {DaySetLanguage::Portuguese, "   ", std::nullopt},
      {DaySetLanguage::Portuguese, "segunda e quarta", std::nullopt},
      {DaySetLanguage::Portuguese, "27", std::nullopt},
      {DaySetLanguage::Portuguese, "-1", std::nullopt},
      {DaySetLanguage::Portuguese, "255", std::nullopt},
      {DaySetLanguage::Portuguese, "3x", std::nullopt},
      {DaySetLanguage::English, "lunes", std::nullopt},  // another language's name
  };
  for (const Case& c : cases) EXPECT_EQ(DaySetCodeFromText(c.language, c.typed), c.code) << "'" << c.typed << "'";
}

TEST(DaySets, SilentSirensAreNamedInEntryOrderWithTheRightQuestion) {
  THorariosSirene table{};
  table[2] = {8, 0, 0, 3};    // entry 3: active, no time
  table[11] = {12, 0, -5, 1}; // entry 12: active, negative time
  table[6] = {9, 30, 0, 0};   // entry 7: no time but inactive
  table[8] = {9, 30, 5, 1};   // entry 9: active with time
  table[20] = {7, 0, 0, -1};  // entry 21: no day set chosen still counts
  EXPECT_EQ(ZeroDurationEntries(table), (std::vector<int>{3, 12, 21}));

  EXPECT_EQ(ZeroDurationQuestion({3, 12}),
            "Os Horários de Sirene 3 / 12 estão com o tempo de acionamento zerados. Deseja continuar?");
  EXPECT_EQ(ZeroDurationQuestion({12}),
            "O Horário de Sirene 12 está com o tempo de acionamento zerado. Deseja continuar?");
  EXPECT_EQ(ZeroDurationQuestion({}), "");
  EXPECT_TRUE(ZeroDurationEntries(THorariosSirene{}).empty());
}

}  // namespace
}  // namespace lumen
