/*
 * Builds and runs the main window. BuildComponents lays out the five tabs, the logo and the status
 * bar with Portuguese captions and connects the controls. FormCreate then restores the settings,
 * prepares the language files and the translation component, passes the command line to its
 * handler and translates the captions. The button handlers call the entries of MainWindowActions
 * and skip empty ones. Each change the user makes to the port, tab, language or decryption options
 * is saved at once through SyncSettings. An application-wide event filter turns F2, F3 and F4 into
 * button clicks.
 */
#include "uprincipal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/osversion.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/platform/environment.h"
#include "clickablelabel.h"
#include "mnemonics.h"
#include "qttranslations.h"

namespace lumen {
namespace {

// The version is the project's own (CMakeLists.txt), handed in by the build.
constexpr const char* kVersion = LUMEN_VERSION;
// Empty until SetUsbWindowStopper sets it; ShowGeneralError then only shows the message.
std::function<void()> gUsbStopper;

// Looks the key up in the language in use and returns the text as a QString.
QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

QToolButton* ModeButton(const QString& caption, const QString& icon, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setIcon(QIcon(icon));
  b->setIconSize(QSize(20, 20));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  // 72 x 40, wider only where a language's caption needs it ("Desconectar"
  // does not fit 72 pixels): a caption is never cut.
  b->setFixedHeight(40);
  b->setMinimumWidth(72);
  // With a Fixed policy the button takes its size hint, which grows with the caption, but never
  // less than the 72-pixel minimum.
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return b;
}

// A picture that acts like a button.
ClickableLabel* Flag(const QString& image, int tag, QWidget* parent) {
  auto* l = new ClickableLabel(parent);
  l->setPixmap(QPixmap(image));
  // Read back by the click connection to choose the language file.
  l->setProperty("tag", tag);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// The flag of a language file: 0 Portuguese, 1 Spanish, 2 English, -1 another.
int FlagOf(const std::string& languageFile) {
  // Only the file-name part is compared, so a folder in the setting makes no difference.
  const std::string bare = FileNamePart(languageFile);
  if (bare == "ptBrasil.rez") return 0;
  if (bare == "espan.rez") return 1;
  if (bare == "eng.rez") return 2;
  return -1;
}

// The logo is a picture without words; its subtitle is drawn on it in the
// language in use, where the picture's design left room for it.
QPixmap LogoWithSubtitle(const QString& subtitle) {
  QPixmap logo(QStringLiteral(":/images/logo.png"));
  // A picture that fails to load, or an empty subtitle, returns the logo without text.
  if (logo.isNull() || subtitle.isEmpty()) return logo;
  // The text box starts at 203,172, ends 12 pixels short of the right edge and is 28 high; a logo
  // 500 pixels wide leaves 285 pixels for the text.
  const QRect room(203, 172, logo.width() - 203 - 12, 28);
  QPainter painter(&logo);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = QGuiApplication::font();
  int size = 18;
  font.setPixelSize(size);
  // A longer text is drawn smaller rather than cut.
  while (size > 9 && QFontMetrics(font).horizontalAdvance(subtitle) > room.width()) font.setPixelSize(--size);
  painter.setFont(font);
  painter.setPen(QColor(0x4A, 0x5A, 0x70));
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, subtitle);
  return logo;
}

// Copies a shipped file into WorkDir only when WorkDir has none. A shipped file that cannot be
// found, or a copy that fails, is ignored: the error goes into ec instead of raising an exception.
void CopyWhenMissing(const std::string& bareName) {
  const std::string target = WorkDir + bareName;
  if (FileExists(target)) return;
  const std::string source = FindShippedFile(bareName);
  if (source.empty()) return;
  std::error_code ec;
  // skip_existing also covers a file that appears between the check above and the copy.
  std::filesystem::copy_file(PathFromUtf8(source), PathFromUtf8(target),
                             std::filesystem::copy_options::skip_existing, ec);
}

}  // namespace

void SetUsbWindowStopper(std::function<void()> stopper) { gUsbStopper = std::move(stopper); }

void ShowGeneralError(const std::string& message) {
  ShowMessageBox(TranslateOr(LUMEN_KEY("ERRO:"), "Erro:") + " " + message, kBoxStop);
  if (gUsbStopper) {
    // Events are served for half a second after the box closes; then the USB window is stopped and
    // closed.
    Delay(500);
    gUsbStopper();
  }
}

TFrmCerto::TFrmCerto(MainWindowActions actions, QStringList commandLine,
                     std::function<bool(const QStringList&)> handleCommandLine)
    : actions_(std::move(actions)), commandLine_(std::move(commandLine)) {
  // creating_ is cleared only after both calls, so tab changes made while building and restoring
  // are not passed to pgModosChange and saved as a new mode.
  BuildComponents();
  FormCreate(handleCommandLine);
  creating_ = false;
}

// The filter sits on the whole application, so it is removed before the window goes; otherwise
// qApp would keep calling a destroyed object.
TFrmCerto::~TFrmCerto() { qApp->removeEventFilter(this); }

void TFrmCerto::BuildComponents() {
  setObjectName(QStringLiteral("FrmCerto"));
  // A fixed size: title, system menu, minimise and close only (the
  // customising hint keeps the window system from adding a maximise button).
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(570, 429);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pgModos = new QTabWidget(central);
  pgModos->setFixedHeight(73);
  // Five tabs must fit the fixed window width in every language.
  pgModos->setUsesScrollButtons(false);
  pgModos->tabBar()->setElideMode(Qt::ElideNone);
  pgModos->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));
  {
    QFont small = pgModos->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    pgModos->tabBar()->setFont(small);
  }

  auto pageLayout = [](QWidget* page) {
    auto* l = new QHBoxLayout(page);
    l->setContentsMargins(4, 1, 4, 1);
    l->setSpacing(2);
    return l;
  };

  // The pages start without a parent; addTab reparents them into pgModos.
  TabSheet1 = new QWidget;
  {
    auto* l = pageLayout(TabSheet1);
    sbtnArquivos = ModeButton(QStringLiteral("&Coletar"), QStringLiteral(":/images/collect.png"), TabSheet1);
    sbtnLayOut = ModeButton(QStringLiteral("C&onversor"), QStringLiteral(":/images/convert.png"), TabSheet1);
    sbtnLimpar = ModeButton(QStringLiteral("&Limpar "), QStringLiteral(":/images/erase.png"), TabSheet1);
    rgrpPorta = new QGroupBox(QStringLiteral("Porta Paralela"), TabSheet1);
    auto* rl = new QHBoxLayout(rgrpPorta);
    rl->setContentsMargins(6, 0, 6, 0);
    rbLpt1 = new QRadioButton(QStringLiteral("LPT1"), rgrpPorta);
    rbLpt2 = new QRadioButton(QStringLiteral("LPT2"), rgrpPorta);
    rl->addWidget(rbLpt1);
    rl->addWidget(rbLpt2);
    // LPT1 is selected until FormCreate applies the saved port.
    rbLpt1->setChecked(true);
    rgrpPorta->setFixedWidth(160);
    l->addWidget(sbtnArquivos);
    l->addWidget(sbtnLayOut);
    l->addWidget(sbtnLimpar);
    l->addStretch();
    l->addWidget(rgrpPorta);
  }
  TabSheet2 = new QWidget;
  {
    auto* l = pageLayout(TabSheet2);
    sbtnColetarUSB = ModeButton(QStringLiteral("Coletar(USB)"), QStringLiteral(":/images/collect.png"), TabSheet2);
    sbtnLayoutUSB = ModeButton(QStringLiteral("Conversor"), QStringLiteral(":/images/convert.png"), TabSheet2);
    sbtnLimparUSB = ModeButton(QStringLiteral(" Limpar(USB)"), QStringLiteral(":/images/erase.png"), TabSheet2);
    sbtnSafeRemoval = ModeButton(QStringLiteral("Desconectar"), QStringLiteral(":/images/unplug.png"), TabSheet2);
    l->addWidget(sbtnColetarUSB);
    l->addWidget(sbtnLayoutUSB);
    l->addWidget(sbtnLimparUSB);
    l->addWidget(sbtnSafeRemoval);
    l->addStretch();
  }
  TabSheet3 = new QWidget;
  {
    auto* l = pageLayout(TabSheet3);
    sbtnRels = ModeButton(QStringLiteral("&Relógios"), QStringLiteral(":/images/clocks.png"), TabSheet3);
    sbtnLayOutSerial = ModeButton(QStringLiteral("Conversor"), QStringLiteral(":/images/convert.png"), TabSheet3);
    l->addWidget(sbtnRels);
    l->addWidget(sbtnLayOutSerial);
    l->addStretch();
  }
  TabSheet4 = new QWidget;
  {
    auto* l = pageLayout(TabSheet4);
    imgBrasil = Flag(QStringLiteral(":/images/flag_br.png"), 0, TabSheet4);
    imgEspanha = Flag(QStringLiteral(":/images/flag_es.png"), 1, TabSheet4);
    imgEng = Flag(QStringLiteral(":/images/flag_en.png"), 2, TabSheet4);
    GroupBox1 = new QGroupBox(QStringLiteral("Idioma"), TabSheet4);
    auto* gl = new QHBoxLayout(GroupBox1);
    gl->setContentsMargins(6, 0, 6, 0);
    lblidioma = new QLabel(GroupBox1);
    gl->addWidget(lblidioma);
    GroupBox1->setMinimumWidth(200);
    l->addWidget(imgBrasil);
    l->addWidget(imgEspanha);
    l->addWidget(imgEng);
    l->addSpacing(12);
    l->addWidget(GroupBox1);
    l->addStretch();
  }
  TabSheet5 = new QWidget;
  {
    auto* l = pageLayout(TabSheet5);
    chkDescriptografia = new QCheckBox(QStringLiteral("Ativar descriptografia T"), TabSheet5);
    eDescriptografia = new QLineEdit(TabSheet5);
    eDescriptografia->setReadOnly(true);
    bbtnBufT = new QToolButton(TabSheet5);
    bbtnBufT->setText(QStringLiteral("..."));
    // Enabled only while the decryption box is checked; see chkDescriptografiaClick.
    bbtnBufT->setEnabled(false);
    l->addWidget(chkDescriptografia);
    l->addWidget(eDescriptografia, 1);
    l->addWidget(bbtnBufT);
  }
  pgModos->addTab(TabSheet1, QStringLiteral("Comunicação Paralela"));
  pgModos->addTab(TabSheet2, QStringLiteral("Comunicação USB"));
  pgModos->addTab(TabSheet3, QStringLiteral("Comunicação Serial"));
  pgModos->addTab(TabSheet4, QStringLiteral("Idioma"));
  pgModos->addTab(TabSheet5, QStringLiteral("Descriptografia"));
  // The USB tab is the page active in the window's design.
  pgModos->setCurrentIndex(1);

  PnlFundo = new QWidget(central);
  PnlFundo->setAutoFillBackground(true);
  auto* pl = new QVBoxLayout(PnlFundo);
  pl->setContentsMargins(0, 0, 0, 0);
  ImgTarko = new QLabel(PnlFundo);
  ImgTarko->setPixmap(LogoWithSubtitle(QStringLiteral("Coleta de registros de ponto")));
  ImgTarko->setScaledContents(true);
  // The Ignored policy lets the scaled logo fill whatever room the panel has, instead of the panel
  // taking the pixmap's size.
  ImgTarko->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  lbMLumen = new QLabel(PnlFundo);
  QFont bold = lbMLumen->font();
  bold.setBold(true);
  lbMLumen->setFont(bold);
  lbMLumen->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
  pl->addWidget(ImgTarko, 1);
  pl->addWidget(lbMLumen);

  layout->addWidget(pgModos);
  layout->addWidget(PnlFundo, 1);
  setCentralWidget(central);

  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);  // the window's size is fixed
  auto* panel = new QLabel(StatusBar);
  panel->setFixedWidth(50);
  panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StatusBar->addPermanentWidget(panel);
  setStatusBar(StatusBar);

  connect(sbtnArquivos, &QToolButton::clicked, this, [this] { ArquivodeSada1Click(); });
  // The Conversor buttons of the parallel, USB and serial tabs all open the same layout editor.
  connect(sbtnLayOut, &QToolButton::clicked, this, [this] { LayOutdeArquivo1Click(); });
  connect(sbtnLayoutUSB, &QToolButton::clicked, this, [this] { LayOutdeArquivo1Click(); });
  connect(sbtnLayOutSerial, &QToolButton::clicked, this, [this] { LayOutdeArquivo1Click(); });
  connect(sbtnLimpar, &QToolButton::clicked, this, [this] { LimparCartucho1Click(); });
  connect(rbLpt1, &QRadioButton::clicked, this, [this] { rgrpPortaClick(0); });
  connect(rbLpt2, &QRadioButton::clicked, this, [this] { rgrpPortaClick(1); });
  connect(sbtnColetarUSB, &QToolButton::clicked, this, [this] {
    if (actions_.openUsbCollection) actions_.openUsbCollection(this);
  });
  connect(sbtnLimparUSB, &QToolButton::clicked, this, [this] {
    if (actions_.eraseUsbCartridge) actions_.eraseUsbCartridge(this);
  });
  connect(sbtnSafeRemoval, &QToolButton::clicked, this, [this] {
    if (actions_.safeRemoval) actions_.safeRemoval(this);
  });
  connect(sbtnRels, &QToolButton::clicked, this, [this] {
    if (actions_.openClockList) actions_.openClockList(this);
  });
  connect(pgModos, &QTabWidget::currentChanged, this, [this](int index) {
    // TabSheet2Show runs on every switch to the USB tab, including those made during start-up;
    // saving the mode waits until creating_ is false.
    if (index == 1) TabSheet2Show();
    if (!creating_) pgModosChange(index);
  });
  for (ClickableLabel* flag : {imgBrasil, imgEspanha, imgEng})
    connect(flag, &ClickableLabel::clicked, this,
            [this, flag] { imgBrasilClick(flag->property("tag").toInt()); });
  connect(chkDescriptografia, &QCheckBox::toggled, this, [this] { chkDescriptografiaClick(); });
  connect(bbtnBufT, &QToolButton::clicked, this, [this] { bbtnBufTClick(); });
  // The name goes into Settings on every change, including the one FormCreate makes; it is stored
  // by the next SaveSettings.
  connect(eDescriptografia, &QLineEdit::textChanged, this,
          [](const QString& text) { Settings.ArquivoT = text.toStdString(); });

  // Key preview: F2/F3/F4 act from anywhere in the window.
  qApp->installEventFilter(this);
  // Alt letters for the Portuguese design captions; ApplyTranslations chooses them again after
  // translating.
  AssignMnemonics(this);
  CentreOnScreen();
}

void TFrmCerto::CentreOnScreen() {
  // The program places itself: without a window manager (or with one that
  // leaves placement to the program) the window would open at 0,0.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  // For example, an available area of 1920×1040 at 0,0 and the 570×429 window give the position
  // 675,305.
  move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
}

void TFrmCerto::MarkActiveLanguage() {
  const int active = FlagOf(Settings.ArquivoIdioma);
  ClickableLabel* flags[] = {imgBrasil, imgEspanha, imgEng};
  // A language file without a flag (-1) leaves all three flags unmarked.
  for (int i = 0; i < 3; ++i) flags[i]->setMarked(i == active);
}

void TFrmCerto::FormCreate(const std::function<bool(const QStringList&)>& handleCommandLine) {
  try {
    const std::uint16_t version = WindowsVersionCode();
    // For codes 1 to 4 the USB page is disabled; TabSheet2Show warns for the same codes.
    if (version >= 1 && version <= 4) TabSheet2->setEnabled(false);
    administrator_ = IsAdministrator();
    // Loads the stored settings into Settings; SaveSettings calls the same function with true to
    // store them.
    SyncSettings(false);
    // A stored port that is neither LPT1 nor LPT2 keeps the LPT1 default.
    if (Settings.PortaParalela == kPortLpt2) rbLpt2->setChecked(true);
    else if (Settings.PortaParalela == kPortLpt1) rbLpt1->setChecked(true);
    eDescriptografia->setText(QString::fromStdString(Settings.ArquivoT));
    // setChecked emits toggled only when the state changes; when it does, chkDescriptografiaClick
    // runs and saves the settings.
    chkDescriptografia->setChecked(Settings.Descriptografia);
    ImgTarko->raise();
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    setWindowTitle(QStringLiteral("%1 - %2").arg(QString::fromLatin1(kApplicationTitle), QString::fromLatin1(kVersion)));

    // The translation component exists before the command line is handled,
    // so a re-conversion's messages are translated too.
    const std::string language = FileNamePart(Settings.ArquivoIdioma);
    // The file counts as missing only when it is not in WorkDir and copying the shipped one did
    // not put it there. The comma operator runs the copy before the second check, and only when
    // the first check fails.
    const bool languageMissing = !FileExists(WorkDir + language) && (CopyWhenMissing(language), !FileExists(WorkDir + language));
    // espan.rez is copied as well, whatever language is in use.
    CopyWhenMissing("espan.rez");
    if (administrator_) RegisterTranslationServer();
    TranslationComponent& translator = CreateTranslationComponent();

    if (!languageMissing) {
      translator.LanguageActive(language);
      InstallQtTranslations(language);
    }
    // A handled command line ends the program, but the rest of the start-up still runs; main sees
    // the request and never shows the window.
    if (handleCommandLine && handleCommandLine(commandLine_)) RequestTerminate();
    if (languageMissing) {
      ShowMessageBox(TranslateOr(LUMEN_KEY("FALTANDO ARQUIVO DE IDIOMAS PADRÃO! O APLICATIVO SERÁ FINALIZADO!"),
                                 "Faltando Arquivo de Idiomas Padrão! O Aplicativo será finalizado!"),
                     kBoxInformation);
      RequestTerminate();
      return;
    }
    ShowLanguageName(language);
    MarkActiveLanguage();
    translator.CreateEnabled(1);

    // Below code 8 the Desconectar button is hidden and the Portuguese design captions stay
    // untranslated.
    sbtnSafeRemoval->setVisible(version >= 8);
    if (version >= 8) ApplyTranslations();

    const int mode = Settings.ModoComunicacao;
    // A saved mode outside 0..4 keeps the USB tab; since creating_ is still true, this change is
    // not saved back.
    if (mode >= 0 && mode <= 4) pgModos->setCurrentIndex(mode);
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    // Any exception skips the rest of the set-up and is shown in a box; the window is still shown
    // unless termination was already requested.
    ShowGeneralError(e.what());
  }
}

void TFrmCerto::RequestTerminate() {
  terminate_ = true;
  // The quit is only posted and takes effect once an event loop runs; main asks TerminateRequested
  // and skips exec altogether.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TFrmCerto::ShowLanguageName(const std::string& fileName) {
  TranslationComponent* translator = Translator();
  if (!translator) return;
  // Entry 0 of the language information is the name shown in the Idioma group.
  const std::string name = translator->LanguageInfo(fileName, 0);
  // Entries 1..3 must convert (a date and two one-byte numbers), as the
  // language file's integrity check.
  const QString date = QString::fromStdString(translator->LanguageInfo(fileName, 1));
  if (!QDate::fromString(date, QStringLiteral("dd/MM/yyyy")).isValid())
    throw ConversionError("'" + date.toStdString() + "' is not a valid date");
  for (int i : {2, 3}) {
    bool ok = false;
    const int value = QString::fromStdString(translator->LanguageInfo(fileName, i)).toInt(&ok);
    // For example "0" and "255" pass, while "256", "-1" or "abc" throw.
    if (!ok || value < 0 || value > 255)
      throw ConversionError("'" + translator->LanguageInfo(fileName, i) + "' is not a valid integer value");
  }
  // The name is shown only after every check passes; a throw leaves the label as it was.
  lblidioma->setText(QString::fromStdString(name));
}

void TFrmCerto::ApplyTranslations() {
  struct Item {
    QToolButton* button;
    const char* caption;
    const char* prefix;
    const char* hint;
  };
  // Only the three parallel-tab buttons name an F key in their tooltip, matching the keys
  // eventFilter gives them.
  const Item items[] = {
      {sbtnArquivos, LUMEN_KEY("COLETAR"), "F2 - ", LUMEN_KEY("COLETAR DADOS DO CARTUCHO")},
      {sbtnLayOut, LUMEN_KEY("CONVERSOR"), "F3 - ", LUMEN_KEY("CONVERTER ARQUIVOS E CRIAR ARQUIVOS DE LAYOUT PARA CONVERSÃO")},
      {sbtnLimpar, LUMEN_KEY("LIMPAR"), "F4 - ", LUMEN_KEY("LIMPAR CARTUCHO")},
      {sbtnColetarUSB, LUMEN_KEY("COLETAR"), "", LUMEN_KEY("COLETAR DADOS DO CARTUCHO")},
      {sbtnLayoutUSB, LUMEN_KEY("CONVERSOR"), "", LUMEN_KEY("CONVERTER ARQUIVOS E CRIAR ARQUIVOS DE LAYOUT PARA CONVERSÃO")},
      {sbtnLimparUSB, LUMEN_KEY("LIMPAR"), "", LUMEN_KEY("LIMPAR CARTUCHO")},
      {sbtnRels, LUMEN_KEY("RELÓGIOS"), "", LUMEN_KEY("COLETAR DADOS DO CARTUCHO")},
      {sbtnSafeRemoval, LUMEN_KEY("DESCONECTAR"), "", LUMEN_KEY("DESCONECTAR O CARTUCHO COM SEGURANÇA")},
      {sbtnLayOutSerial, LUMEN_KEY("CONVERSOR"), "", LUMEN_KEY("CONVERTER ARQUIVOS E CRIAR ARQUIVOS DE LAYOUT PARA CONVERSÃO")},
  };
  for (const auto& item : items) {
    item.button->setText(Tr(item.caption));
    item.button->setToolTip(QString::fromLatin1(item.prefix) + Tr(item.hint));
  }
  GroupBox1->setTitle(Tr("IDIOMA"));
  pgModos->setTabText(0, Tr("COMUNICAÇÃO PARALELA"));
  pgModos->setTabText(1, Tr("COMUNICAÇÃO USB"));
  pgModos->setTabText(2, Tr("COMUNICAÇÃO SERIAL"));
  pgModos->setTabText(3, Tr("IDIOMA"));
  pgModos->setTabText(4, Tr("DESCRIPTOGRAFIA"));
  chkDescriptografia->setText(Tr("ATIVARDESCRIPTOGRAFIAT"));
  rgrpPorta->setTitle(Tr("PORTA PARALELA"));
  // The flags carry no text, so the tooltip and accessible name are their only captions.
  for (ClickableLabel* flag : {imgEspanha, imgBrasil, imgEng}) {
    flag->setToolTip(Tr("ALTERAR IDIOMA"));
    flag->setAccessibleName(Tr("ALTERAR IDIOMA"));
  }
  ImgTarko->setPixmap(LogoWithSubtitle(Tr("COLETA DE REGISTROS DE PONTO")));
  // The captions have changed, so the Alt letters are chosen again for the new texts.
  AssignMnemonics(this);
}

void TFrmCerto::imgBrasilClick(int tag) {
  static const char* const kFiles[] = {"ptBrasil.rez", "espan.rez", "eng.rez"};
  // Tags outside 0..2 do nothing; the order of kFiles matches FlagOf and the flags' tags.
  if (tag < 0 || tag > 2) return;
  Settings.ArquivoIdioma = kFiles[tag];
  ClickableLabel* flags[] = {imgBrasil, imgEspanha, imgEng};
  flags[tag]->raise();
  // The new file is checked before it is activated, so a file that fails its checks throws before
  // the language is activated or the settings are saved.
  ShowLanguageName(Settings.ArquivoIdioma);
  if (TranslationComponent* translator = Translator()) translator->LanguageActive(Settings.ArquivoIdioma);
  InstallQtTranslations(Settings.ArquivoIdioma);
  MarkActiveLanguage();
  SaveSettings();
  ApplyTranslations();
}

void TFrmCerto::ArquivodeSada1Click() {
  if (actions_.openParallelCollection) actions_.openParallelCollection(this);
}

void TFrmCerto::LayOutdeArquivo1Click() {
  if (actions_.openLayoutEditor) actions_.openLayoutEditor(this);
}

void TFrmCerto::LimparCartucho1Click() {
  if (actions_.eraseParallelCartridge) actions_.eraseParallelCartridge(this);
  // Whether or not the action ran, the main window is enabled again and brought to the front.
  setEnabled(true);
  raise();
  activateWindow();
}

void TFrmCerto::rgrpPortaClick(int item) {
  // Item 1 selects LPT2; any other item selects LPT1.
  Settings.PortaParalela = item == 1 ? kPortLpt2 : kPortLpt1;
  SaveSettings();
}

void TFrmCerto::pgModosChange(int index) {
  // The tab index is the stored mode, which FormCreate restores when it lies in 0..4.
  Settings.ModoComunicacao = index;
  SaveSettings();
}

void TFrmCerto::chkDescriptografiaClick() {
  bbtnBufT->setEnabled(chkDescriptografia->isChecked());
  Settings.Descriptografia = chkDescriptografia->isChecked();
  SaveSettings();
}

void TFrmCerto::bbtnBufTClick() {
  // Whatever ChooseFile(2) returns replaces the text; the textChanged handler copies it into
  // Settings before SaveSettings runs.
  eDescriptografia->setText(QString::fromStdString(ChooseFile(2)));
  SaveSettings();
}

void TFrmCerto::TabSheet2Show() {
  const std::uint16_t version = WindowsVersionCode();
  if (version >= 1 && version <= 4)
    ShowMessageBox(TranslateOr(LUMEN_KEY("O MODO USB NÃO É SUPORTADO NESTE SISTEMA OPERACIONAL"),
                               "O Modo USB não é suportado neste sistema operacional. Para habilitar o modo USB "
                               "utilize Windows 98 Segunda Edição ou Superior."),
                   kBoxInformation);
}

void TFrmCerto::SaveSettings() { SyncSettings(true); }

bool TFrmCerto::eventFilter(QObject* watched, QEvent* event) {
  // Only keys addressed to this window count; a dialog in front gets its own.
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Every widget inside the main window has it as its window(); a dialog is a window of its own,
    // so keys typed in it pass on.
    if (widget && widget->window() == this) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Alt combinations and held-down repeats pass on untouched.
      if (!(key->modifiers() & Qt::AltModifier) && !key->isAutoRepeat()) {
        QToolButton* target = nullptr;
        if (key->key() == Qt::Key_F2) target = sbtnArquivos;
        else if (key->key() == Qt::Key_F3) target = sbtnLayOut;
        else if (key->key() == Qt::Key_F4) target = sbtnLimpar;
        if (target) {
          // The key acts as one click of its button and is consumed, so no other widget sees it.
          target->click();
          return true;
        }
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace lumen
