// The layout editor and the conversion dialog, driven headless as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/ui/mainactions.h"
#include "records/core/conversion.h"
#include "records/core/layoutedit.h"
#include "records/ui/uconversor.h"
#include "records/ui/uselconversao.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::MakeRaw;

// The sample line of the initial items, 35 columns wide, expected as the preview's second line.
constexpr const char* kInitialSample = "@@/@@/@@@@ @@:@@ @@@@@@@@@@@@@@ @@@";

// Collects each item's position so a whole layout can be compared with one array literal.
std::array<int, kLayoutItems> Positions(const Layout& layout) {
  std::array<int, kLayoutItems> p{};
  for (int i = 0; i < kLayoutItems; ++i) p[i] = layout[i].Posicao;
  return p;
}

// LLinha holds the ruler and the sample as one text joined by '\n', so the split gives the ruler
// first and the sample second.
QStringList PreviewLines(const TFConversor& editor) { return editor.LLinha->text().split(QLatin1Char('\n')); }

class EditorTest : public ::testing::Test {
 protected:
  // A fresh editor for each test, built after the environment and scripted messages exist.
  void SetUp() override { editor = std::make_unique<TFConversor>(); }
  // The editor goes before the fixture's members do, while the environment and scripted messages
  // it may use still exist.
  void TearDown() override { editor.reset(); }

  // The item chosen in CItem is the one the position, width and grid edits apply to.
  void Select(int item) { editor->CItem->setCurrentIndex(item); }
  const Layout& Edited() const { return editor->EditedLayout(); }
  // Text of the most recent message shown, or empty when none was shown.
  std::string Last() const { return messages.shown.empty() ? std::string() : messages.shown.back().text; }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  std::unique_ptr<TFConversor> editor;
};

TEST_F(EditorTest, StartsFromTheInitialItemsWithThirtyFiveColumnsUnderTheRuler) {
  EXPECT_EQ(editor->windowTitle().toStdString(), Translate("MODULO P/ CRIACAO DE LAY OUT"));
  ASSERT_EQ(editor->CItem->count(), kLayoutItems);
  EXPECT_EQ(editor->CItem->itemText(5).toStdString(), Translate("MATRICULA"));
  EXPECT_EQ(PreviewLines(*editor), QStringList({"12345678901234567890123456789012345", kInitialSample}));
  // Row 0 of the grid is the item's first entry: column 1 holds its mask, column 2 its fill.
  EXPECT_EQ(editor->Grid->item(0, 1)->text(), "@@");
  EXPECT_EQ(editor->Grid->item(0, 2)->text(), "/");
  EXPECT_FALSE(editor->Modified());
}

TEST_F(EditorTest, RulerAndSampleLineUpColumnForColumnAtAnySystemFontSize) {
  const QFont original = QApplication::font();
  // The guard puts the application font back even when an ASSERT leaves the loop early.
  const auto restore = qScopeGuard([&] { QApplication::setFont(original); });
  for (const double points : {original.pointSizeF(), 22.0}) {
    QFont font = original;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    TFConversor window;
    const QFont preview = window.LLinha->font();
    EXPECT_TRUE(QFontInfo(preview).fixedPitch()) << points;
    // Up to one point below the requested size is accepted.
    EXPECT_GE(QFontInfo(preview).pointSizeF(), points - 1) << "the preview grows with the system font";
    const QFontMetrics metrics(preview);
    const QStringList lines = PreviewLines(window);
    ASSERT_EQ(lines.size(), 2);
    // Every character of both lines takes one column's width.
    for (const QChar c : lines[0] + lines[1] + QStringLiteral("S0"))
      EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('@'))) << points << " '" << c.toLatin1() << "'";
    EXPECT_EQ(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]));
  }
}

TEST_F(EditorTest, OriginPositionOnlyForTheBadgeItems) {
  Select(5);
  EXPECT_TRUE(editor->SEdtPos->isEnabled());
  // Moving to item 4 disables the origin box and shows 0 there. Item 5's stored origin is not
  // cleared, and it comes back when item 5 is selected again.
  EXPECT_TRUE(editor->lblPosOrigem->isEnabled());
  editor->SEdtPos->setValue(9);
  EXPECT_EQ(Edited()[5].PosicaoOrigem, 9);
  Select(4);
  EXPECT_FALSE(editor->SEdtPos->isEnabled());
  EXPECT_FALSE(editor->lblPosOrigem->isEnabled());
  EXPECT_EQ(editor->SEdtPos->value(), 0);
  EXPECT_EQ(Edited()[5].PosicaoOrigem, 9);
  Select(5);
  EXPECT_EQ(editor->SEdtPos->value(), 9);
}

TEST_F(EditorTest, AutomaticAdjustmentPushesLaterItemsAndKeepsFullWidthMasks) {
  editor->ckAutomatico->setChecked(true);
  EXPECT_EQ(Positions(Edited()), (std::array<int, 9>{1, 4, 7, 12, 15, 18, 32, 33, 35}));
  Select(0);
  editor->ETamanho->stepUp();  // the width changes by its arrows
  EXPECT_EQ(Edited()[0].Tamanho, 4);
  // Widening item 0 from 3 to 4 moves every later item one column right, from 4 to 5 and on to 35
  // to 36.
  EXPECT_EQ(Positions(Edited()), (std::array<int, 9>{1, 5, 8, 13, 16, 19, 33, 34, 36}));
  // The mask is refitted to the width less its one-character fill "/": 4 - 1 = 3.
  EXPECT_EQ(editor->Grid->item(0, 1)->text(), "@@@");
  EXPECT_EQ(PreviewLines(*editor)[1], "@@@/@@/@@@@ @@:@@ @@@@@@@@@@@@@@ @@@");

  // Going through the badge's cells must not cut its mask to make room for a fill.
  Select(5);
  editor->GridSelectCell(0, 1);
  editor->GridSelectCell(0, 2);
  // The badge's mask keeps all 14 characters after both of its cells have been visited.
  EXPECT_EQ(Edited()[5].Mascara[0], std::string(14, '@'));
}

TEST_F(EditorTest, MovingTheLastItemLeavesAGapUntilTheAdjustmentIsOptimised) {
  editor->ckAutomatico->setChecked(true);
  Select(8);
  editor->EPosicao->setValue(40);
  EXPECT_EQ(Edited()[8].Posicao, 40);
  // With item 8 at column 40 and width 1, the sample is 40 characters long, blanks filling the
  // gap.
  EXPECT_EQ(PreviewLines(*editor)[1].size(), 40);
  // Triggering the checkable action switches gap closing on and packs at once. Item 8 returns to
  // 35, straight after item 7 at 33, which is 2 wide.
  editor->mOtimizarAjuste->trigger();
  EXPECT_TRUE(editor->mOtimizarAjuste->isChecked());
  EXPECT_EQ(Edited()[8].Posicao, 35);
  EXPECT_EQ(editor->EPosicao->value(), 35);
  EXPECT_EQ(PreviewLines(*editor)[1], kInitialSample);
}

TEST_F(EditorTest, WideItemsStopAtColumn255AndTheUserIsTold) {
  editor->ckAutomatico->setChecked(true);
  Layout before{};
  int refusedAt = -1;
  // Each item in turn is widened to 50 until a message appears; `before` holds the layout just
  // ahead of the refused change.
  for (int item = 0; item < kLayoutItems && refusedAt < 0; ++item) {
    Select(item);
    before = Edited();
    editor->ETamanho->setValue(50);
    if (!messages.shown.empty()) refusedAt = item;
  }
  // Nine items of width 50 need 450 columns, far past 255, so some change must be refused.
  ASSERT_GE(refusedAt, 0) << "nine items of width 50 cannot fit";
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(Last().find("255"), std::string::npos);
  // Refused, not clipped: the layout and the width edit are as before the change.
  EXPECT_EQ(LayoutText(Edited()), LayoutText(before));
  // The width box is put back to the old width, not left at 50.
  EXPECT_EQ(editor->ETamanho->value(), before[refusedAt].Tamanho);
  EXPECT_FALSE(ItemPastEnd(Edited()));
  EXPECT_EQ(PreviewLines(*editor).size(), 2);

  // Without the adjustment: an item far right (from a file) keeps its column
  // when shown, and may not be widened past the end either.
  editor->ckAutomatico->setChecked(false);
  const std::string far = WorkDir + "far.lsf";
  // The item ends at 230 + 10 = 240. Widening it to 30 would reach 260, past 255, so it is refused
  // with the second message.
  test::WriteFile(far, "[Dia]=0\r\nPosicao=[230]\r\nTamanho=[10]\r\nCampo1=[Dia][@@][/]\r\n\r\n");
  // The scripted file list answers the next file dialog in place of the user.
  messages.files = {far};
  editor->mAbrirClick();
  EXPECT_EQ(editor->EPosicao->value(), 230);
  EXPECT_EQ(Edited()[0].Posicao, 230);
  editor->ETamanho->setValue(30);
  EXPECT_EQ(Edited()[0].Tamanho, 10);
  EXPECT_EQ(editor->ETamanho->value(), 10);
  EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(EditorTest, GridCellsStayWithinTheWidthAndTheFormatAndKeepTheirLabel) {
  Select(0);  // width 3, mask "@@"
  editor->Grid->setCurrentCell(0, 1);
  editor->Grid->editItem(editor->Grid->item(0, 1));
  auto* cell = editor->Grid->findChild<QLineEdit*>();
  ASSERT_NE(cell, nullptr);
  // Moves the cursor to the end without selecting, so typed characters are appended.
  cell->end(false);
  QTest::keyClicks(cell, "#@");
  EXPECT_EQ(cell->text(), "@@#");  // the third character fills the width, the fourth is refused
  EXPECT_EQ(PreviewLines(*editor)[1].left(4), "@@#@");  // the preview follows every keystroke
  // After the backspace the text is "@@" again, and the "]" that follows is dropped.
  QTest::keyClick(cell, Qt::Key_Backspace);
  QTest::keyClicks(cell, "]");
  EXPECT_EQ(cell->text(), "@@");  // "]" ends a text in the file: never typed
  QTest::keyClick(cell, Qt::Key_Return);
  EXPECT_EQ(Edited()[0].Mascara[0], "@@");

  // An entry without a label would not be written to the file.
  editor->Grid->item(0, 0)->setText(QString());
  // Clearing the label cell puts the translated name back in the grid, while the stored label
  // stays "Dia".
  EXPECT_EQ(editor->Grid->item(0, 0)->text().toStdString(), Translate("DIA"));
  EXPECT_EQ(Edited()[0].Rotulo[0], "Dia");
}

TEST_F(EditorTest, SavedNameGetsTheExtensionAndConvertsARawCopyLikeAHandWrittenLayout) {
  // A layout built in the window: the badge's last six digits, the
  // direction, then the day.
  editor->mRetirarItems->trigger();
  Select(5);
  editor->EPosicao->setValue(1);
  editor->ETamanho->setValue(6);
  editor->SEdtPos->setValue(9);
  editor->Grid->item(0, 1)->setText("@@@@@@");
  Select(8);
  editor->EPosicao->setValue(8);
  Select(0);
  editor->EPosicao->setValue(10);
  // Columns 1 to 6 hold the badge, 8 the direction and 10 to 12 the day with its "/" fill; columns
  // 7 and 9 stay blank.
  EXPECT_EQ(PreviewLines(*editor)[1], "@@@@@@ @ @@/");

  // A bare name is saved with ".lsf" added, as the checks below expect.
  messages.files = {WorkDir + "mine"};
  editor->mSalvarComo->trigger();
  const std::string saved = WorkDir + "mine.lsf";
  EXPECT_EQ(editor->CurrentFile(), saved);
  EXPECT_TRUE(FileExists(saved));
  EXPECT_EQ(editor->windowTitle(), "Conversor - mine.lsf");
  EXPECT_FALSE(editor->Modified());
  ASSERT_EQ(messages.dialogs.size(), 1u);
  EXPECT_EQ(messages.dialogs[0].title, "Salvar arquivo de Lay Out como");
  EXPECT_EQ(messages.dialogs[0].filter, "LayOut Normal|*.lsf");

  // The same layout as a user would type it into a text file.
  const std::string byHand = WorkDir + "hand.lsf";
  test::WriteFile(byHand,
                  "[Dia]=0\r\nPosicao=[10]\r\nTamanho=[3]\r\nCampo1=[Dia][@@][/]\r\n\r\n"
                  "[Matricula]=5\r\nPosicao=[1]\r\nPosicaoOrigem=[9]\r\nTamanho=[6]\r\nCampo1=[Mat][@@@@@@][ ]\r\n\r\n"
                  "[Acesso]=8\r\nPosicao=[8]\r\nTamanho=[1]\r\nCampo1=[Acesso][@][ ]\r\n\r\n");
  const std::string raw = WorkDir + "20090314081502.qvt";
  // Two records. With origin 9 and width 6, badge "12345678904711" gives its characters 9 to 14,
  // "904711", and "00000000000042" gives "000042". The first argument 1 comes out as "S" and 0 as
  // "E".
  test::WriteFile(raw, test::BytesOf(test::BlockOf({MakeRaw(1, 9, 3, 14, 8, 15, "12345678904711"),
                                                    MakeRaw(0, 9, 3, 19, 17, 2, "00000000000042")})) +
                           "\x07");
  RawCopyOptions options;
  options.outputFile = WorkDir + "from-editor.txt";
  ASSERT_TRUE(ConvertRawCopy(raw, saved, options).run.Succeeded());
  options.outputFile = WorkDir + "from-hand.txt";
  ASSERT_TRUE(ConvertRawCopy(raw, byHand, options).run.Succeeded());
  // Each line follows the saved layout: the badge, a blank, the direction, a blank, then the day
  // with its fill.
  EXPECT_EQ(test::ReadFile(WorkDir + "from-editor.txt"), "904711 S 14/\r\n000042 E 19/\r\n");
  EXPECT_EQ(test::ReadFile(WorkDir + "from-editor.txt"), test::ReadFile(WorkDir + "from-hand.txt"));

  // Saving again writes the same file without asking for a name.
  Select(0);
  editor->EPosicao->setValue(11);
  // Saving again goes to the current file, so no new dialog is recorded.
  editor->mSalvar->trigger();
  EXPECT_EQ(messages.dialogs.size(), 1u);
  Layout back{};
  ReadLayout(saved, back);
  EXPECT_EQ(back[0].Posicao, 11);
}

TEST_F(EditorTest, UnreadableAndUnwritableLayoutsAreNamedAndChangeNothing) {
  const std::string bad = WorkDir + "bad.lsf";
  // The first group is valid but the second has letters in its position, so the reading fails
  // partway through.
  test::WriteFile(bad, "[Dia]=0\r\nPosicao=[7]\r\nTamanho=[3]\r\nCampo1=[Dia][@@][/]\r\n\r\n[Mes]=1\r\nPosicao=[abc]\r\n");
  const std::string before = LayoutText(Edited());
  messages.files = {bad};
  editor->mAbrirClick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(Last().find(bad), std::string::npos);
  EXPECT_NE(Last().find(Translate("NAO FOI POSSIVEL ABRIR O LAYOUT")), std::string::npos);
  EXPECT_EQ(LayoutText(Edited()), before);  // not half read
  EXPECT_TRUE(editor->CurrentFile().empty());

  const std::string nowhere = WorkDir + "missing-folder/x.lsf";
  messages.files = {nowhere};
  // A folder that does not exist cannot take the file; the editor keeps no file name and stays
  // usable.
  editor->mSalvarComoClick();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(Last(), Translate("NAO FOI POSSIVEL GRAVAR NO ARQUIVO") + "\r" + nowhere);
  EXPECT_TRUE(editor->CurrentFile().empty());
  EXPECT_TRUE(editor->isEnabled());

  // A good file replaces the layout and names the window.
  const std::string good = WorkDir + "good.lsf";
  test::WriteFile(good, "[Mes]=1\r\nPosicao=[2]\r\nTamanho=[3]\r\nCampo1=[M][@@][-]\r\n\r\n");
  messages.files = {good};
  editor->mAbrirClick();
  EXPECT_EQ(Positions(Edited()), (std::array<int, 9>{0, 2, 0, 0, 0, 0, 0, 0, 0}));
  // Only item 1 is shown, at column 2, so the sample starts with one blank.
  EXPECT_EQ(PreviewLines(*editor)[1], " @@-");
  EXPECT_EQ(editor->windowTitle(), "Conversor - good.lsf");
}

TEST_F(EditorTest, ClosingWithChangesAsksFirst) {
  editor->show();
  Select(0);
  editor->ETamanho->stepUp();
  ASSERT_TRUE(editor->Modified());
  // Cancel keeps the window open. No lets it close. Each answer follows one question, hence two
  // messages.
  messages.answers = {kResultCancel};
  EXPECT_FALSE(editor->close());
  EXPECT_TRUE(editor->isVisible());
  messages.answers = {kResultNo};
  EXPECT_TRUE(editor->close());
  EXPECT_EQ(messages.shown.size(), 2u);
}

// One editor for the whole program, not modal, closed by Escape and with the main window.
TEST(EditorWindow, OneNonModalInstanceClosedByEscapeAndWithTheMainWindow) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  MainWindowActions actions;
  // Fills the main window's actions, including the one that opens the editor.
  WireRecordsActions(actions);
  ASSERT_TRUE(actions.openLayoutEditor);
  QWidget main;
  main.setGeometry(40, 60, 760, 600);
  main.show();
  actions.openLayoutEditor(&main);
  // FConversor points to the single editor. The QPointer turns null once that object is deleted.
  QPointer<TFConversor> first = FConversor;
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  // Placed over the main window by the program (no window manager needed).
  EXPECT_LE((first->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 4);
  EXPECT_EQ(first->windowModality(), Qt::NonModal);
  actions.openLayoutEditor(&main);
  // A second call brings back the same window instead of making another.
  EXPECT_EQ(FConversor, first.data());

  QApplication::setActiveWindow(first);
  // Key events reach the editor only once it is the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(first));
  // Escape in a cell being edited cancels the edit only.
  first->Grid->editItem(first->Grid->item(0, 1));
  auto* cell = first->Grid->findChild<QLineEdit*>();
  ASSERT_NE(cell, nullptr);
  QTest::keyClick(cell, Qt::Key_Escape);
  EXPECT_TRUE(first->isVisible());
  QTest::keyClick(first->CItem, Qt::Key_Escape);
  // The global pointer is cleared at once, but the window itself is deleted later. Flushing the
  // deferred deletes lets the QPointer see it gone.
  EXPECT_EQ(FConversor, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);

  // A fresh editor starts from the initial items; it goes when the main window goes.
  actions.openLayoutEditor(&main);
  ASSERT_TRUE(FConversor);
  EXPECT_EQ(PreviewLines(*FConversor)[1], kInitialSample);
  main.close();
  // Closing the main window also closes the editor, with no question asked.
  EXPECT_EQ(FConversor, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(messages.shown.empty());
}

// The conversion dialog, reached from the editor and answered while it is shown.
class ConversionDialogTest : public EditorTest {
 protected:
  // Runs the editor's conversion command; `act` works the dialog, which is
  // cancelled afterwards if still open.
  void Convert(const std::function<void(TfrmSelConversao&)>& act) {
    // The callback runs inside the loop the conversion command's dialog enters, because
    // mConverterArquivoClick returns only once that dialog is closed. Rejecting a dialog still
    // open lets the command return.
    QTimer::singleShot(0, editor.get(), [&] {
      TfrmSelConversao* dialog = ConversionDialog(editor.get());
      act(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    editor->mConverterArquivoClick();
  }
  // Chooses both files through the dialog's buttons and converts.
  void ConvertFiles(const std::string& from, const std::string& to) {
    Convert([&](TfrmSelConversao& dialog) {
      // The two scripted names answer the source dialog and then the destination dialog, in that
      // order. A failed ASSERT leaves only this lambda, and Convert then rejects the dialog.
      messages.files = {from, to};
      dialog.btnOrigemClick();
      dialog.btnDestinoClick();
      ASSERT_TRUE(dialog.btnOk->isEnabled());
      dialog.btnOk->click();
    });
  }

  std::string source = WorkDir + "Registros.txt";
  const std::string lines = "14/03/2009 08:15 00000000004711 01E\r\n15/03/2009 17:02 00000000004712 01S\r\n";
};

TEST_F(ConversionDialogTest, ConvertIsOffWhileBothNamesReachOneFile) {
  test::WriteFile(source, lines);
  const std::string link = WorkDir + "link.txt";
  // A hard link gives the source a second name that reaches the same file.
  std::filesystem::create_hard_link(PathFromUtf8(source), PathFromUtf8(link));
  Convert([&](TfrmSelConversao& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), Translate("CONVERSAO DE ARQUIVOS"));
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    messages.files = {source};
    dialog.btnOrigemClick();
    EXPECT_EQ(dialog.eOrigem->text().toStdString(), source);
    const struct {
      std::string destination;
      bool enabled;
    } cases[] = {
        {source, false},
        {WorkDir + "./Registros.txt", false},
        {link, false},
        {WorkDir + "Registros", false},  // becomes Registros.txt
        {WorkDir + "Other", true},
        {"", false},
    };
    for (const auto& c : cases) {
      messages.files = {c.destination};
      // Each case starts from an empty destination; the empty case leaves it so, which disables
      // Convert.
      dialog.eDestino->clear();
      if (!c.destination.empty()) dialog.btnDestinoClick();
      EXPECT_EQ(dialog.btnOk->isEnabled(), c.enabled) << c.destination;
    }
    ASSERT_FALSE(messages.dialogs.empty());
    EXPECT_EQ(messages.dialogs.back().title, "Salvar arquivo convertido como");
    EXPECT_EQ(messages.dialogs.back().initialDir, WorkDir);
  });
  // Only choosing names took place, so the source is untouched and nothing was shown.
  EXPECT_EQ(test::ReadFile(source), lines);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConversionDialogTest, BareDestinationGetsTxtAndTwoConversionsAppendTwice) {
  test::WriteFile(source, lines);
  // Only the badge is then shown. Width 4 from origin 11 takes "4711" from "00000000004711".
  editor->mRetirarItemsClick();
  Select(5);
  editor->EPosicao->setValue(1);
  editor->ETamanho->setValue(4);
  editor->SEdtPos->setValue(11);
  editor->Grid->item(0, 1)->setText("@@@@");
  ConvertFiles(source, WorkDir + "converted");
  const std::string written = WorkDir + "converted.txt";
  EXPECT_EQ(test::ReadFile(written), "4711\r\n4712\r\n");
  EXPECT_EQ(Last(), "2 linhas gravadas em " + written);
  EXPECT_EQ(messages.shown.back().style.icon, BoxIcon::Information);

  // The dialog keeps its names: converting again appends the lines again.
  Convert([](TfrmSelConversao& dialog) { dialog.btnOk->click(); });
  EXPECT_EQ(test::ReadFile(written), "4711\r\n4712\r\n4711\r\n4712\r\n");
  // After the conversion the window is usable again and its status text is cleared.
  EXPECT_TRUE(editor->centralWidget()->isEnabled());
  EXPECT_TRUE(editor->stbTexto->text().isEmpty());
}

TEST_F(ConversionDialogTest, ALineOfDayZeroStopsTheConversionAndSaysWhere) {
  test::WriteFile(source, "14/03/2009 08:15 00000000004711 01E\r\n00/03/2009 08:15 00000000004711 01E\r\n"
                          "16/03/2009 08:15 00000000004711 01E\r\n");
  ConvertFiles(source, WorkDir + "out.txt");
  // Only the line before the day-00 line is written; the line after it is not reached.
  EXPECT_EQ(test::ReadFile(WorkDir + "out.txt"), "14/03/2009 08:15 00000000004711 01E\r\n");
  ASSERT_EQ(messages.shown.size(), 1u);
  // The stop notice and the count of written lines come as one message, joined by "\r".
  EXPECT_EQ(Last(),
            "A conversão parou na linha 2, cujo dia é 00; as linhas seguintes não foram convertidas.\r"
            "1 linhas gravadas em " + WorkDir + "out.txt");
}

TEST_F(ConversionDialogTest, UnreadableSourceAndUnwritableDestinationAreNamed) {
  const std::string missing = WorkDir + "missing.txt";
  ConvertFiles(missing, WorkDir + "out.txt");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(Last(), Translate("NAO FOI POSSIVEL LER O ARQUIVO") + "\r" + missing);
  // A missing source is named with the Stop icon, and the window stays usable.
  EXPECT_EQ(messages.shown.back().style.icon, BoxIcon::Stop);
  EXPECT_TRUE(editor->centralWidget()->isEnabled());

  test::WriteFile(source, lines);
  const std::string folder = WorkDir + "busy.d";
  std::filesystem::create_directory(PathFromUtf8(folder));
  // A folder as destination cannot be written; the message names it.
  ConvertFiles(source, folder);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(Last(), Translate("NAO FOI POSSIVEL GRAVAR NO ARQUIVO") + "\r" + folder);
  EXPECT_TRUE(editor->centralWidget()->isEnabled());
  // No busy cursor is left behind after the failure.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace lumen
