/*
 * Runs a modeless search window with three tabs: pages by keyword, word search, and replacement.
 * Commands on the shown page run at once through the view, while book-wide find and replace queue
 * page indexes in a heap-held walk that deferred steps work through, so the window keeps handling
 * events in between. A command greys its button when it begins and hands the same button back when
 * it ends, also on exceptions. Typed words are converted to the book's code page before they are
 * matched or written, and the two option boxes become one bit set that the view and the page
 * matcher share.
 */
#include "dialogs/u3trovaF.h"

#include "book/uLettersNotHeld.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uPageContentBackup.h"
#include "platform/CodePage.h"
#include "platform/QtText.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

using tome::text::qs;
using tome::text::ss;

namespace {

// Counts pages really tested, not index slots: a book of 200 used pages is walked in steps of 64,
// 64, 64 and 8, with the event loop running between them.
constexpr int kCercaPagesPerStep = 64;
constexpr const char* kCercaSection = "finds";
// Page numbers in this window are indexes among the book's objects of this type. The index range
// also covers free slots, so loops over it test IsFree before using an object.
constexpr int kPageType = static_cast<int>(TOggettiHel::testoHtml);
// The caption over the keyword tab's page list while no keyword is chosen.
constexpr const char* kKeywordPagesCaption = "Páges que contienen las palabras claves seleccionadas:";

// "1" ticks, "0" clears, anything else leaves the box alone.
void CercaReadBox(QCheckBox* box, const std::string& key)
{
    const std::string value = ReadSetting(kCercaSection, key);
    if (value == "1")
        box->setChecked(true);
    else if (value == "0")
        box->setChecked(false);
}

// NoInsert keeps Enter from putting the typed text into the drop-down list. The list grows through
// AddHistory alone, which filters out duplicates.
QComboBox* CercaCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Inside a dialog a push button is auto-default unless told otherwise, and Enter in a text box
// would then press it. Enter is given its meaning per box in eventFilter instead.
QPushButton* CercaButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Returns the word the page matched by, or an empty string when it does not match. Bit 1 of
// options asks for whole words and bit 2 makes case count, so 3 asks for both and 0 for neither.
// Without bit 1 the page object judges the four words in one call; with it the two pairs are tried
// one after the other.
std::string MatchPageWords(TNXHoggetto& page, const std::string& a, const std::string& b, const std::string& c,
                           const std::string& d, uint8_t options)
{
    const int flags = (options & 2) ? TNXHoggetto::kKeepCase : 0;
    if (!(options & 1))
        return page.MatchSearchWords(a, b, flags, c, d);
    // Whole words: a pair passes only when its words stand as words.
    std::string text;
    // The plain text is fetched at most once, and not before a pair has passed the first test. A
    // separate flag is used because a page's text may itself be empty.
    bool haveText = false;
    auto pair = [&](const std::string& x, const std::string& y) -> std::string {
        std::string word = page.MatchSearchWords(x, y, flags, {}, {});
        if (word.empty())
            return {};
        if (!haveText) {
            text = page.GetPlainText(flags);
            haveText = true;
        }
        // Both words of the pair must be found, and a negative position means not found. An empty
        // word is skipped, so a pair of "casa" and an empty word depends on "casa" alone.
        for (const std::string* w : {&x, &y})
            if (!w->empty() && TNXHpage::MatchInText(text, *w, 0, options, BookCodePage(page.Owner())) < 0)
                return {};
        return word;
    };
    // The second pair is a fallback: it is tested when the first one fails, and the word returned
    // comes from whichever pair passed.
    std::string word = pair(a, b);
    if (word.empty())
        word = pair(c, d);
    return word;
}

// A walk through the book's pages, a few pages per deferred step.
struct TFcerca::TWalk {
    bool replace = false;
    // Page indexes fixed when the walk starts, in ascending order. Pages can disappear between two
    // steps, so each index is checked against the book again when its turn comes.
    std::vector<int32_t> order;
    // Position in order of the next page to handle. It moves on before the page is looked at, so a
    // skipped or free page is not visited twice.
    size_t next = 0;
    // The words to match, already in the book's code page. A replacement fills a alone.
    std::string a, b, c, d;
    uint8_t options = 0;
    // The button greyed by BeginCommand. It travels with the walk because EndCommand must get the
    // same one back, several event loop turns later.
    QWidget* button = nullptr;
    // The source word as typed, for the wording of the question. The bytes used for matching are
    // in a.
    std::string source, replacement;
    // A replacement keeps its whole-page undo steps from page to page.
    std::unique_ptr<TUndoBookStepsHold> hold;
};

TFcerca::TFcerca(QWidget* parent, TNXHCustomFrameSet* view, bool reading)
    : QDialog(parent), m_view(view), m_reading(reading)
{
    setObjectName(QStringLiteral("Fcerca"));
    setWindowTitle(QStringLiteral("Buscar:"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setMinimumSize(242, 350);
    resize(341, 453);
    new TFormPlacement(this, "TFcerca");

    auto* layout = new QVBoxLayout(this);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("PanelTit"));
    strip->setFixedHeight(25);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 0, 4, 0);
    m_title = new QLabel(QStringLiteral("..."), strip);
    m_title->setObjectName(QStringLiteral("LabelTit"));
    stripLayout->addWidget(m_title);
    strip->setVisible(false);
    layout->addWidget(strip);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_tabs);
    // The word tab has to be built before the replace tab, whose option boxes are linked to the
    // ones created there.
    BuildKeywordTab();
    BuildWordTab();
    BuildReplaceTab();
    m_tabs->setCurrentWidget(m_tabWord);
    // Connected after the first tab has been chosen, so that building the window does not move the
    // keyboard focus about.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { FocusSearchBox(); });

    // The shortcut context limits the keys to this window and its children, so F3 and F4 in the
    // main window are not taken from it. On the keyword tab they do nothing.
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f3, &QShortcut::activated, this, [this] {
        if (m_tabs->currentWidget() == m_tabReplace)
            BsostClick();
        else if (m_tabs->currentWidget() == m_tabWord)
            BCNellaPaginaClick();
    });
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f4, &QShortcut::activated, this, [this] {
        if (m_tabs->currentWidget() == m_tabReplace)
            BSostTutteIpertestoClick();
        else if (m_tabs->currentWidget() == m_tabWord)
            BContinuaNellIpertestoClick();
    });

    m_startup = new QTimer(this);
    m_startup->setSingleShot(true);
    m_startup->setInterval(600);
    // Once, a moment after showing, the window comes to the front; not over
    // a modal window that opened meanwhile, which would wait under it.
    connect(m_startup, &QTimer::timeout, this, [this] {
        if (!KeyboardWithAnotherToolWindow(*this, m_presentedAtStartup))
            BringForward(*this);
    });
    // Needs the three tabs in place, since it may hide the replace tab and switch to the word tab.
    UpdateReplaceTab();
}

// A walk may still be waiting for its next step. The pending timer call has this window as its
// receiver, so Qt drops it, and deleting the walk also lets go of its hold on the undo steps.
TFcerca::~TFcerca() { delete m_walk; }

void TFcerca::BuildKeywordTab()
{
    m_tabKey = new QWidget(m_tabs);
    m_tabKey->setObjectName(QStringLiteral("TSkey"));
    auto* layout = new QVBoxLayout(m_tabKey);
    layout->addWidget(new QLabel(QStringLiteral("Palabras claves disponibles:"), m_tabKey));
    layout->addWidget(new QLabel(QStringLiteral("Buscar por palabra clave:"), m_tabKey));
    m_edit1 = new QLineEdit(m_tabKey);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->installEventFilter(this);
    layout->addWidget(m_edit1);
    auto* splitter = new QSplitter(Qt::Vertical, m_tabKey);
    m_keywords = new QListWidget(splitter);
    m_keywords->setObjectName(QStringLiteral("NXHListViewKW"));
    m_keywords->setMinimumHeight(50);
    // Both lists on this tab sort by caption, so a row number says nothing about the book's index.
    // That index is stored with the item under Qt::UserRole.
    m_keywords->setSortingEnabled(true);
    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_label3 = new QLabel(QString::fromUtf8(kKeywordPagesCaption), lower);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_keywordPages = new QListWidget(lower);
    m_keywordPages->setObjectName(QStringLiteral("NXHListViewPag"));
    m_keywordPages->setSortingEnabled(true);
    lowerLayout->addWidget(m_label3);
    lowerLayout->addWidget(m_keywordPages);
    layout->addWidget(splitter, 1);
    // Both signals are needed: the change of current item covers the arrow keys, and the click
    // covers an item that is already current. A click on another keyword may fire both, which just
    // fills the page list twice with the same pages.
    connect(m_keywords, &QListWidget::itemClicked, this, [this] { KeywordClicked(); });
    connect(m_keywords, &QListWidget::currentItemChanged, this, [this] { KeywordClicked(); });
    connect(m_keywordPages, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowPage(item->data(Qt::UserRole).toInt()); });
    // A key released in the list shows the chosen page, as a click does.
    m_keywordPages->installEventFilter(this);
    m_tabs->addTab(m_tabKey, QStringLiteral("Página para la palabra clave"));
}

void TFcerca::BuildWordTab()
{
    m_tabWord = new QWidget(m_tabs);
    m_tabWord->setObjectName(QStringLiteral("TSparola"));
    auto* layout = new QVBoxLayout(m_tabWord);
    layout->addWidget(new QLabel(QStringLiteral("Buscar la palabra (de la posición del cursor):"), m_tabWord));
    auto* row = new QHBoxLayout;
    m_edit2 = CercaCombo(m_tabWord, "Edit2");
    m_bcancel = new QToolButton(m_tabWord);
    m_bcancel->setObjectName(QStringLiteral("Bcancel"));
    m_bcancel->setText(QStringLiteral("<"));
    m_bcancel->setToolTip(QStringLiteral("Reconfigurar (Reset)"));
    row->addWidget(m_edit2, 1);
    row->addWidget(m_bcancel);
    layout->addLayout(row);
    m_pageFind = CercaButton(m_tabWord, "BCNellaPagina", QStringLiteral("Buscar en la &página..."));
    layout->addWidget(m_pageFind);
    auto* ops = new QWidget(m_tabWord);
    ops->setObjectName(QStringLiteral("PanelOp"));
    auto* opsLayout = new QHBoxLayout(ops);
    opsLayout->setContentsMargins(0, 0, 0, 0);
    m_edit3 = CercaCombo(ops, "Edit3");
    m_edit5 = CercaCombo(ops, "Edit5");
    m_edit6 = CercaCombo(ops, "Edit6");
    opsLayout->addWidget(new QLabel(QStringLiteral("y:"), ops));
    opsLayout->addWidget(m_edit3);
    opsLayout->addWidget(new QLabel(QStringLiteral("ó:"), ops));
    opsLayout->addWidget(m_edit5);
    opsLayout->addWidget(new QLabel(QStringLiteral("y:"), ops));
    opsLayout->addWidget(m_edit6);
    layout->addWidget(ops);
    m_bookFind = CercaButton(m_tabWord, "BContinuaNellIpertesto", QStringLiteral("In the Ebook  F4"));
    layout->addWidget(m_bookFind);
    m_caps1 = new QCheckBox(QStringLiteral("ignorar mayúscula"), m_tabWord);
    m_caps1->setObjectName(QStringLiteral("CBcaps1"));
    m_caps1->setChecked(true);
    m_comp1 = new QCheckBox(QStringLiteral("sólo palabras enteras"), m_tabWord);
    m_comp1->setObjectName(QStringLiteral("CBcomp1"));
    layout->addWidget(m_caps1);
    layout->addWidget(m_comp1);
    m_allPages = new QToolButton(m_tabWord);
    m_allPages->setObjectName(QStringLiteral("SpeedButton1"));
    m_allPages->setText(QStringLiteral("Todas las páginas que reunen los criterios"));
    m_allPages->setToolTip(QStringLiteral("Buscar"));
    m_allPages->setAutoRaise(true);
    layout->addWidget(m_allPages);
    m_results = new QListWidget(m_tabWord);
    m_results->setObjectName(QStringLiteral("NXHListViewPagPar"));
    m_results->setSortingEnabled(true);
    layout->addWidget(m_results, 1);
    m_tabs->addTab(m_tabWord, QStringLiteral("Palabra"));

    // An editable combo box hands its keys straight to its line edit,
    // past the line edit's filters: the box itself is watched too.
    m_edit2->installEventFilter(this);
    m_edit2->lineEdit()->installEventFilter(this);
    connect(m_pageFind, &QPushButton::clicked, this, &TFcerca::BCNellaPaginaClick);
    connect(m_bookFind, &QPushButton::clicked, this, &TFcerca::BContinuaNellIpertestoClick);
    connect(m_allPages, &QToolButton::clicked, this, &TFcerca::SpeedButton1Click);
    connect(m_bcancel, &QToolButton::clicked, this, &TFcerca::BcancelClick);
    connect(m_results, &QListWidget::itemClicked, this, &TFcerca::OpenResultPage);
    // A key released in the list shows the chosen page, as a click does.
    m_results->installEventFilter(this);
    connect(m_edit2, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_pageFind->setEnabled(true);
        TitleText(text);
    });
    // These three boxes have no event filter, so Enter in them starts no search. A word typed here
    // while an earlier box is empty is moved to that box.
    for (QComboBox* box : {m_edit3, m_edit5, m_edit6})
        connect(box, &QComboBox::editTextChanged, this, [this, box](const QString& text) {
            TitleText(text);
            MoveSearchWordUp(box);
        });
}

void TFcerca::BuildReplaceTab()
{
    m_tabReplace = new QWidget(m_tabs);
    m_tabReplace->setObjectName(QStringLiteral("TSsost"));
    auto* layout = new QVBoxLayout(m_tabReplace);
    layout->addWidget(new QLabel(QStringLiteral("Buscar palabra:"), m_tabReplace));
    m_src = CercaCombo(m_tabReplace, "EsostSrc");
    layout->addWidget(m_src);
    layout->addWidget(new QLabel(QStringLiteral("Remplazar con:"), m_tabReplace));
    m_dest = CercaCombo(m_tabReplace, "EsostDest");
    layout->addWidget(m_dest);
    m_bcerca2 = CercaButton(m_tabReplace, "Bcerca2", QStringLiteral("&Buscar"));
    m_bsost = CercaButton(m_tabReplace, "Bsost", QStringLiteral("Buscar/&Remplazar  F3"));
    m_bsostTutte = CercaButton(m_tabReplace, "BsostTutte", QStringLiteral("Remplazar &todo en la página"));
    m_bsostBook = CercaButton(m_tabReplace, "BSostTutteIpertesto", QStringLiteral("Todo en &hipertexto"));
    for (QPushButton* b : {m_bcerca2, m_bsost, m_bsostTutte, m_bsostBook})
        layout->addWidget(b);
    m_conferma = new QCheckBox(QStringLiteral("conseguir confirmación para remplazar uno"), m_tabReplace);
    m_conferma->setObjectName(QStringLiteral("CBconferma"));
    m_confT = new QCheckBox(QStringLiteral("conseguir confirmación para remplazar todo"), m_tabReplace);
    m_confT->setObjectName(QStringLiteral("CBconfT"));
    m_confT->setChecked(true);
    m_caps = new QCheckBox(QStringLiteral("ignorar mayúscula"), m_tabReplace);
    m_caps->setObjectName(QStringLiteral("CBcaps"));
    m_caps->setChecked(true);
    m_comp = new QCheckBox(QStringLiteral("sólo palabras enteras"), m_tabReplace);
    m_comp->setObjectName(QStringLiteral("CBcomp"));
    for (QCheckBox* b : {m_conferma, m_confT, m_caps, m_comp})
        layout->addWidget(b);
    auto* group = new QGroupBox(QStringLiteral("Partir de:"), m_tabReplace);
    group->setObjectName(QStringLiteral("RGparti"));
    auto* groupLayout = new QVBoxLayout(group);
    m_fromZero = new QRadioButton(QStringLiteral("Página 0"), group);
    m_fromPresent = new QRadioButton(QStringLiteral("página presente"), group);
    m_fromPresent->setChecked(true);
    groupLayout->addWidget(m_fromZero);
    groupLayout->addWidget(m_fromPresent);
    layout->addWidget(group);
    layout->addStretch(1);
    m_tabs->addTab(m_tabReplace, QStringLiteral("Remplazar"));

    for (QComboBox* box : {m_src, m_dest}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    connect(m_bcerca2, &QPushButton::clicked, this, &TFcerca::Bcerca2Click);
    connect(m_bsost, &QPushButton::clicked, this, &TFcerca::BsostClick);
    connect(m_bsostTutte, &QPushButton::clicked, this, &TFcerca::BsostTutteClick);
    connect(m_bsostBook, &QPushButton::clicked, this, &TFcerca::BSostTutteIpertestoClick);
    connect(m_src, &QComboBox::editTextChanged, this, &TFcerca::TitleText);
    connect(m_dest, &QComboBox::editTextChanged, this, &TFcerca::TitleText);
    // the two tabs show one pair of options
    auto twin = [this](QCheckBox* a, QCheckBox* b) {
        // A check box signals toggled only on a real change, so the two links do not chase each
        // other: ticking one ticks the other, whose signal sets the first to the state it already
        // has.
        connect(a, &QCheckBox::toggled, b, &QCheckBox::setChecked);
        connect(b, &QCheckBox::toggled, a, &QCheckBox::setChecked);
    };
    // Connecting does not copy a state across, so the boxes of a pair must start out equal: case
    // is ignored in both tabs and whole words are off in both.
    twin(m_caps, m_caps1);
    twin(m_comp, m_comp1);
}

// --- properties

QString TFcerca::ActivePage() const { return m_tabs->currentWidget()->objectName(); }

// The name is the tab's object name, such as "TSkey", not its caption. An unknown name, or the
// replace tab while it is hidden, leaves the current tab as it is.
void TFcerca::SetActivePage(const QString& name)
{
    for (QWidget* page : {m_tabKey, m_tabWord, m_tabReplace})
        if (page->objectName() == name && m_tabs->isTabVisible(m_tabs->indexOf(page)))
            m_tabs->setCurrentWidget(page);
}

void TFcerca::FocusSearchBox()
{
    // The word box takes the keys with its text selected, as when Tab
    // reaches it: a word typed then replaces the last one.
    QWidget* page = m_tabs->currentWidget();
    // On the replace tab the focus goes to the word looked for, not to the replacement.
    QLineEdit* edit = nullptr;
    if (page == m_tabKey)
        edit = m_edit1;
    else if (page == m_tabReplace)
        edit = m_src->lineEdit();
    else
        edit = m_edit2->lineEdit();
    QWidget* box = page == m_tabKey ? static_cast<QWidget*>(m_edit1) : page == m_tabReplace ? m_src : m_edit2;
    box->setFocus(Qt::OtherFocusReason);
    if (edit)
        edit->selectAll();
}

QString TFcerca::Edit2Text() const { return m_edit2->currentText(); }
// Setting the text fires editTextChanged just as typing does, so the page button is enabled and
// the title strip follows.
void TFcerca::SetEdit2Text(const QString& text) { m_edit2->setEditText(text); }
QString TFcerca::EsostSrcText() const { return m_src->currentText(); }
void TFcerca::SetEsostSrcText(const QString& text) { m_src->setEditText(text); }
QString TFcerca::EsostDestText() const { return m_dest->currentText(); }
void TFcerca::SetEsostDestText(const QString& text) { m_dest->setEditText(text); }
QString TFcerca::PageFindCaption() const { return m_pageFind->text(); }

// --- helpers

TNXHset* TFcerca::Book() const { return m_view ? m_view->LinkedNXHset() : nullptr; }

// Bytes that go to the view, the page matcher or the replaced text have to pass through here. The
// result fits the book linked at this moment, so it is made when a command starts and not kept
// from one book to another.
std::string TFcerca::BookBytes(const QString& text) const
{
    return platform::Utf8ToCodePage(ss(text), BookCodePage(Book()));
}

void TFcerca::ShowPage(int32_t page)
{
    if (m_view)
        m_view->SetMainPageNumber(page);
}

void TFcerca::TitleText(const QString& text) { m_title->setText(text); }

// The main window whose status bar the window writes: its owner, else
// the window of the view it searches (it is made without a parent).
QWidget* TFcerca::MainWindow() const
{
    if (parentWidget())
        return parentWidget()->window();
    return m_view ? m_view->window() : nullptr;
}

// A simple text in the main window's status bar, as a hint shows there; an
// empty text puts the bar back to its panels.
void TFcerca::SetStatus(const std::string& text)
{
    // The event is sent, not posted, so the bar has changed when this returns. The text is
    // remembered even if there is no main window to show it.
    m_status = qs(text);
    if (QWidget* main = MainWindow()) {
        QStatusTipEvent tip(m_status);
        QCoreApplication::sendEvent(main, &tip);
    }
}

void TFcerca::StatusToPanels() { SetStatus({}); }

// Keeps one entry per word whatever its case: with "casa" in the list, "Casa" adds nothing and the
// older spelling stays. Empty text is not recorded.
void TFcerca::AddHistory(QComboBox* box)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    box->addItem(text);
    box->setEditText(text);
}

void TFcerca::BeginCommand(QWidget* button)
{
    // A grey button hands the keyboard on to the next control; the button
    // takes it back when it is ready again, so that a second Space searches
    // again instead of ticking the box after it.
    m_commandKeys = button->hasFocus() ? button : nullptr;
    // The focus was read just before this, because disabling a button makes it lose the keyboard.
    button->setEnabled(false);
    // While this is set, changeEvent leaves the page button alone. A question box shown by a
    // command changes the activation and would otherwise enable the button and reset its caption
    // in mid-command.
    m_busy = true;
    if (!m_reading)
        emit CommandRunning(true);
}

// Must follow each BeginCommand once, with the same button, on failure as well; otherwise the
// button stays grey and m_busy stays set.
void TFcerca::EndCommand(QWidget* button)
{
    // Comes before the focus is given back, because a disabled widget cannot take it.
    button->setEnabled(true);
    if (m_commandKeys == button) {
        // Only where the keyboard stayed in this window: a search that
        // showed a box or gave the keys to another window keeps that.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() == window())
            button->setFocus(Qt::OtherFocusReason);
    }
    m_commandKeys = nullptr;
    m_busy = false;
    // The replacement text went into the book: letters its code page cannot
    // hold are told once for the command, however many hits took it.
    if (m_replacedAny) {
        // ReplaceHit sets this flag. It is cleared before the check so that the next command
        // starts without it.
        m_replacedAny = false;
        FieldTextInCodePage(ss(m_dest->currentText()), BookCodePage(Book()));
    }
    if (!m_reading)
        emit CommandRunning(false);
}

// Bit 1 is set when whole words is ticked, bit 2 when ignoring case is not ticked: the second box
// counts the other way round. With the default boxes the result is 0; whole words ticked and case
// not ignored gives 3. The replace tab's boxes are enough to read because the word tab's mirror
// them. A find must come after this call, as it also hands the bits to the view.
uint8_t TFcerca::ApplySearchOptions()
{
    uint8_t options = 0;
    if (m_comp->isChecked())
        options |= 1;
    if (!m_caps->isChecked())
        options |= 2;
    m_searchOptions = options;
    m_optionsApplied = true;
    if (m_view)
        m_view->SetSearchOptions(options);
    return options;
}

// Called on showing and at each change of activation, so the tab follows a view that has become
// read-only or writable in the meantime.
void TFcerca::UpdateReplaceTab()
{
    const bool show = !m_reading && m_view && !m_view->ReadOnly();
    const int index = m_tabs->indexOf(m_tabReplace);
    // The current tab is changed before the replace tab is hidden, so that the word tab comes up
    // and not whichever neighbour Qt would pick.
    if (!show && m_tabs->currentWidget() == m_tabReplace)
        m_tabs->setCurrentWidget(m_tabWord);
    m_tabs->setTabVisible(index, show);
}

// --- settings

void TFcerca::ReadSearchOptions()
{
    // Setting these boxes also sets their twins on the word tab, so the settings need no keys of
    // their own for them.
    CercaReadBox(m_comp, "wholeword");
    CercaReadBox(m_caps, "ignorecaps");
    CercaReadBox(m_conferma, "conf1");
    CercaReadBox(m_confT, "confAll");
    bool ok = false;
    // A missing or unreadable value converts to 0 with ok false. Without the ok test it would pass
    // for the setting that starts from page 0.
    const int start = qs(ReadSetting(kCercaSection, "startFrom")).toInt(&ok);
    if (ok && start == 0)
        m_fromZero->setChecked(true);
    else if (ok && start == 1)
        m_fromPresent->setChecked(true);
}

// Stores the boxes as they look, so "ignorecaps" is 1 when case is ignored, the opposite of bit 2
// in the search options. Closing writes them and the next showing reads them back.
void TFcerca::SaveSearchOptions()
{
    WriteSettingByte(kCercaSection, "wholeword", m_comp->isChecked() ? 1 : 0);
    WriteSettingByte(kCercaSection, "ignorecaps", m_caps->isChecked() ? 1 : 0);
    WriteSettingByte(kCercaSection, "conf1", m_conferma->isChecked() ? 1 : 0);
    WriteSettingByte(kCercaSection, "confAll", m_confT->isChecked() ? 1 : 0);
    WriteSetting(kCercaSection, "startFrom", m_fromZero->isChecked() ? "0" : "1");
}

// --- events

void TFcerca::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    TNXHset* book = Book();
    const int charset = book ? book->GetFontCharSet() : 1;
    // The strip that echoes the typed word appears when the book's font character set is other
    // than 1. With no book the value is taken as 1 and the strip stays hidden.
    m_title->parentWidget()->setVisible(charset != 1);
    UpdateReplaceTab();
    if (m_tabs->currentWidget() == m_tabKey)
        m_edit1->setFocus();
    else
        m_edit2->setFocus();
    // A failure while listing the keywords must not stop the window from opening. The list then
    // holds what was read up to that point.
    try {
        ReloadKeywords();
    } catch (const std::exception&) {
    }
    ReadSearchOptions();
    // Brought forward once it opens; not when the window system shows it
    // again with the main window, where it would take the keyboard from
    // the window a command has just brought forward.
    if (!event->spontaneous()) {
        m_presentedAtStartup = ToolWindowsPresented();
        m_startup->start();
    }
}

void TFcerca::closeEvent(QCloseEvent* event)
{
    // A window closed within the 600 ms must not be brought forward afterwards.
    m_startup->stop();
    SaveSearchOptions();
    QDialog::closeEvent(event);
}

void TFcerca::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        UpdateReplaceTab();
        // Activation changes when the user comes from or goes to another window, where the page or
        // the caret may have moved, so the caption goes back to a fresh search. Not during a
        // command, which sets the caption itself.
        if (!m_busy) {
            m_pageFind->setText(QString::fromUtf8(kPageFindFresh));
            m_pageFind->setEnabled(true);
        }
    }
}

void TFcerca::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape belong to the boxes, not to a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFcerca::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && watched == m_results) {
        // The arrow keys walk the pages found: a key released in the list
        // shows the page chosen, as a click on it does.
        const QList<QListWidgetItem*> chosen = m_results->selectedItems();
        // A held arrow key sends auto-repeat releases as well. Ignoring them means that running
        // down the list opens the page where the key is let go, not the ones passed on the way.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && !chosen.isEmpty())
            OpenResultPage(chosen.front());
        // The event is observed and not consumed, so the list still handles its own keys.
        return false;
    }
    if (event->type() == QEvent::KeyRelease && watched == m_keywordPages) {
        const QList<QListWidgetItem*> chosen = m_keywordPages->selectedItems();
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && !chosen.isEmpty())
            ShowPage(chosen.front()->data(Qt::UserRole).toInt());
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto is = [watched](QComboBox* box) { return watched == box || watched == box->lineEdit(); };
            // Enter depends on the box: the keyword box looks the keyword up, the word box
            // searches the page, the source box moves on to the replacement, and the replacement
            // box replaces the next hit. True stops the key here, so an event seen at the combo
            // box does not reach its line edit and run the command twice.
            if (watched == m_edit1)
                BCercaClick();
            else if (is(m_edit2))
                BCNellaPaginaClick();
            else if (is(m_src))
                m_dest->setFocus();
            else if (is(m_dest))
                BsostClick();
            else
                return QDialog::eventFilter(watched, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- operations of the main window

void TFcerca::ResetPageFind()
{
    m_pageFind->setText(QString::fromUtf8(kPageFindFresh));
    m_pageFind->setEnabled(true);
    if (!m_reading)
        UpdateReplaceTab();
}

void TFcerca::ClearBookResults()
{
    try {
        ReloadKeywords();
    } catch (const std::exception&) {
    }
    // Reloading empties the upper list alone, and KeywordClicked returns early when there is no
    // current item. The chosen keyword, its pages and the caption are therefore reset by hand; -1
    // stands for no keyword.
    m_keywordFilter = -1;
    m_keywordPages->clear();
    m_label3->setText(QString::fromUtf8(kKeywordPagesCaption));
    // The pages found name pages of the book searched: another book has
    // other pages under those numbers.
    m_results->clear();
}

// --- keyword tab

void TFcerca::ReloadKeywords()
{
    // Cleared before the book is checked, so that without a book no old keywords remain.
    m_keywords->clear();
    TNXHset* book = Book();
    if (!book)
        return;
    const int type = static_cast<int>(TOggettiHel::keyword);
    for (int i = 0; i < book->ObjectCount(type); ++i) {
        TNXHoggetto* keyword = book->ObjectAt(type, i);
        if (!keyword || keyword->IsFree())
            continue;
        auto* item = new QListWidgetItem(qs(platform::CodePageToUtf8(keyword->GetName(), BookCodePage(book))));
        // Stores the index in the book, free slots counted: if slot 1 is free, the keywords in
        // slots 0 and 2 keep 0 and 2.
        item->setData(Qt::UserRole, i);
        if (!m_reading)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_keywords->addItem(item);
    }
}

void TFcerca::BCercaClick()
{
    const QString text = m_edit1->text();
    if (text.isEmpty())
        return;
    if (m_keywords->count() == 0) {
        ShowInfo("No hay palabra clave definida. Por favor, utilice \"Hipertexto >Palabras Claves\" para definir las "
                 "claves.");
        return;
    }
    // The whole keyword must be equal, case included. When none is, the selection and the page
    // list stay as they were.
    for (int i = 0; i < m_keywords->count(); ++i)
        if (m_keywords->item(i)->text() == text) {
            m_keywords->setCurrentRow(i);
            m_keywords->scrollToItem(m_keywords->item(i));
            // Making a row current triggers this by signal, but not if the row was current
            // already. The direct call fills the page list in both cases.
            KeywordClicked();
            return;
        }
}

void TFcerca::KeywordClicked()
{
    QListWidgetItem* item = m_keywords->currentItem();
    TNXHset* book = Book();
    if (!item || !book)
        return;
    m_label3->setText(QStringLiteral("Páginas que contienen \"") + item->text() + QStringLiteral("\""));
    // The number is kept to 24 bits, and the object type goes to MakeObjectId separately as one
    // byte.
    m_keywordFilter = item->data(Qt::UserRole).toInt() & 0xFFFFFF;
    m_keywordPages->clear();
    const int32_t id = MakeObjectId(static_cast<uint8_t>(TOggettiHel::keyword), m_keywordFilter);
    for (int i = 0; i < book->ObjectCount(kPageType); ++i) {
        TNXHoggetto* page = book->ObjectAt(kPageType, i);
        // The page is listed when RefersTo answers exactly 1; other answers count as no reference.
        if (!page || page->IsFree() || page->RefersTo(id) != 1)
            continue;
        auto* entry = new QListWidgetItem(qs(platform::CodePageToUtf8(page->GetName(), BookCodePage(book))));
        entry->setData(Qt::UserRole, i);
        m_keywordPages->addItem(entry);
    }
}

// The list is ordered by page name while callers get page indexes in ascending order. If "Abc" is
// page 7 and "Zoo" is page 2, the list shows 7 then 2 and the result is 2, 7.
std::vector<int32_t> TFcerca::KeywordPages() const
{
    std::vector<int32_t> pages;
    for (int i = 0; i < m_keywordPages->count(); ++i)
        pages.push_back(m_keywordPages->item(i)->data(Qt::UserRole).toInt());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// --- word tab

void TFcerca::BcancelClick()
{
    // Emptying a box fires its text signal, but MoveSearchWordUp ignores an empty source, so no
    // word slips into a box that has just been cleared.
    for (QComboBox* box : {m_edit2, m_edit3, m_edit5, m_edit6})
        box->setEditText({});
}

// Keeps the words packed towards the first box. With the first box empty, an "s" typed in the
// second moves to the first together with the focus and the cursor behind it, and the next letter
// continues the word there. An open drop-down list is left alone, because its text may change
// while the user is still choosing.
void TFcerca::MoveSearchWordUp(QComboBox* source)
{
    if (source->view()->isVisible() || source->currentText().isEmpty())
        return;
    auto moveTo = [source](QComboBox* target) {
        if (!target->currentText().isEmpty())
            return false;
        const QString text = source->currentText();
        // The source is emptied before the target is filled. Both changes come back through the
        // text signals, and the first one ends at the empty-text test above.
        source->setEditText({});
        target->setEditText(text);
        target->setFocus();
        target->lineEdit()->setCursorPosition(static_cast<int>(text.size()));
        return true;
    };
    // When the first box is taken, only the last box has a second place to go: a word there moves
    // to the third box, so that the second pair does not lack its first word. The other boxes keep
    // theirs.
    if (moveTo(m_edit2) || source != m_edit6)
        return;
    moveTo(m_edit5);
}

void TFcerca::BCNellaPaginaClick()
{
    // Enter and F3 call this without going through the button, so its enabled state is tested here
    // too.
    if (m_edit2->currentText().isEmpty() || !m_pageFind->isEnabled() || !m_view)
        return;
    ApplySearchOptions();
    AddHistory(m_edit2);
    StatusToPanels();
    BeginCommand(m_pageFind);
    try {
        if (m_view->FindNext(BookBytes(m_edit2->currentText()))) {
            m_pageFind->setText(QString::fromUtf8(kPageFindAgain));
        } else {
            // With no hit left the caret goes to the page start, so pressing again searches the
            // page from the top.
            m_view->GoToPageStart();
            SetStatus(kPageDone);
            m_pageFind->setText(QString::fromUtf8(kPageDone));
        }
    } catch (...) {
        // Without this an error in the search would leave the button grey and the window marked
        // busy.
        EndCommand(m_pageFind);
        throw;
    }
    EndCommand(m_pageFind);
}

void TFcerca::BContinuaNellIpertestoClick()
{
    TNXHset* book = Book();
    // A walk still in progress refuses another one, since m_walk holds a single walk. A book that
    // is not null also proves that there is a view.
    if (m_edit2->currentText().isEmpty() || !m_bookFind->isEnabled() || !book || m_walk)
        return;
    for (QComboBox* box : {m_edit2, m_edit3, m_edit5, m_edit6})
        AddHistory(box);
    BeginCommand(m_bookFind);
    auto walk = std::make_unique<TWalk>();
    walk->options = ApplySearchOptions();
    StatusToPanels();
    walk->a = BookBytes(m_edit2->currentText());
    walk->b = BookBytes(m_edit3->currentText());
    walk->c = BookBytes(m_edit5->currentText());
    walk->d = BookBytes(m_edit6->currentText());
    walk->button = m_bookFind;
    // the pages after the one shown, up to the last: no wrap-around
    const int32_t count = book->ObjectCount(kPageType);
    // With page 4 shown in a book of 10, the walk gets 5 to 9. If no main page is shown and the
    // number is -1, it starts at 0.
    for (int32_t i = std::max(m_view->MainPageNumber() + 1, 0); i < count; ++i)
        walk->order.push_back(i);
    // From here the window owns the walk through the raw pointer. The finishing methods or the
    // destructor delete it.
    m_walk = walk.release();
    // A zero timer lets the event loop run first, so the greyed button can be painted before the
    // pages are tested.
    QTimer::singleShot(0, this, &TFcerca::RunWalkStep);
}

void TFcerca::RunWalkStep()
{
    if (!m_walk)
        return;
    TWalk& walk = *m_walk;
    // Fetched again at each step, because the view may have been linked to another book or to none
    // since the last one. With no book the walk ends as if its pages were used up.
    TNXHset* book = Book();
    try {
        int tested = 0;
        while (book && walk.next < walk.order.size() && tested < kCercaPagesPerStep) {
            const int32_t index = walk.order[walk.next++];
            TNXHoggetto* page = index < book->ObjectCount(kPageType) ? book->ObjectAt(kPageType, index) : nullptr;
            if (!page || page->IsFree())
                continue;
            ++tested;
            // The page is tested in the book, without showing it, so pages that lack the word do
            // not pass through the view. A replacement has one word and leaves the other three
            // empty.
            const std::string word = walk.replace ? MatchPageWords(*page, walk.a, {}, {}, {}, walk.options)
                                                  : MatchPageWords(*page, walk.a, walk.b, walk.c, walk.d, walk.options);
            if (word.empty())
                continue;
            if (!walk.replace) {
                FinishBookFind(index, word);
                return;
            }
            // False means the user chose Cancel. The walk stops there, and the replacements made
            // up to then stay.
            if (!ReplaceBookPage(index, walk.source + "?")) {
                FinishBookReplace();
                return;
            }
            SetStatus(kBookReplaced);
        }
        // Tested in the same step, so a walk that has just used its last page ends at once and
        // needs no empty step more.
        if (!book || walk.next >= walk.order.size()) {
            if (walk.replace)
                FinishBookReplace();
            else
                FinishBookFind(-1, {});
            return;
        }
    } catch (...) {
        QWidget* button = walk.button;
        delete m_walk;
        m_walk = nullptr;
        EndCommand(button);
        emit BookWalkDone();
        throw;
    }
    // The next step is queued when this one is over, so a question box with its own event loop
    // cannot start a second step in the middle of a page.
    QTimer::singleShot(0, this, &TFcerca::RunWalkStep);
}

// A negative index means that no further page matched. Otherwise the word is the one
// MatchPageWords returned, which may come from the second pair and not from the first box.
void TFcerca::FinishBookFind(int32_t found, const std::string& word)
{
    QWidget* button = m_walk->button;
    delete m_walk;
    m_walk = nullptr;
    try {
        if (found >= 0) {
            ShowPage(found);
            // The main page is searched first. If the word is not selected there, the m_framesOff
            // callback runs when one is set, and the search is repeated in the active page.
            if (!m_view->FindInMainPage(word)) {
                if (m_framesOff)
                    m_framesOff();
                m_view->FindInActivePage(word);
            }
        } else {
            // the end of the book: the search starts over from page 0
            ShowPage(0);
            SetStatus(kBookDone);
        }
    } catch (...) {
        EndCommand(button);
        emit BookWalkDone();
        throw;
    }
    EndCommand(button);
    // The page shown has changed, so the page search starts afresh too.
    m_pageFind->setText(QString::fromUtf8(kPageFindFresh));
    emit BookWalkDone();
}

void TFcerca::SpeedButton1Click()
{
    TNXHset* book = Book();
    // Old results go first, so that without a book the list is left empty.
    m_results->clear();
    if (!book)
        return;
    // the options of the last search; none before the first one
    const uint8_t options = m_optionsApplied ? m_searchOptions : 0;
    const std::string a = BookBytes(m_edit2->currentText()), b = BookBytes(m_edit3->currentText()),
                      c = BookBytes(m_edit5->currentText()), d = BookBytes(m_edit6->currentText());
    setCursor(Qt::WaitCursor);
    // This goes through the whole book in one run, also the pages before the one shown, and
    // handles no events until it is done, hence the wait cursor.
    for (int32_t i = 0; i < book->ObjectCount(kPageType); ++i) {
        TNXHoggetto* page = book->ObjectAt(kPageType, i);
        if (!page || page->IsFree() || MatchPageWords(*page, a, b, c, d, options).empty())
            continue;
        auto* item = new QListWidgetItem(qs(platform::CodePageToUtf8(page->GetName(), BookCodePage(book))));
        item->setData(Qt::UserRole, i);
        m_results->addItem(item);
    }
    unsetCursor();
}

// Page indexes in ascending order, whatever order the names give the list.
std::vector<int32_t> TFcerca::ResultPages() const
{
    std::vector<int32_t> pages;
    for (int i = 0; i < m_results->count(); ++i)
        pages.push_back(m_results->item(i)->data(Qt::UserRole).toInt());
    std::sort(pages.begin(), pages.end());
    return pages;
}

void TFcerca::OpenResultPage(QListWidgetItem* item)
{
    if (!item || !m_view)
        return;
    ShowPage(item->data(Qt::UserRole).toInt());
    // A page may be in the list for its second pair alone. The first box's word is then not found,
    // and the third box's word is selected instead.
    if (!m_view->FindNext(BookBytes(m_edit2->currentText())))
        m_view->FindNext(BookBytes(m_edit5->currentText()));
}

// --- replacement

bool TFcerca::ReplaceHit(const std::string& question, bool ask, bool withCancel, bool& cancelled)
{
    // False has two meanings for the caller: with cancelled set the whole command must stop,
    // without it just this hit was skipped, by answering No or because there was no active text
    // box.
    cancelled = false;
    if (ask) {
        const int answer = withCancel ? AskYesNoCancel(question) : AskYesNo(question);
        if (answer == idCancel) {
            cancelled = true;
            return false;
        }
        if (answer != idYes)
            return false;
    }
    TNXHbox* box = m_view->GetActiveTextBox();
    TNXHTextAttributes* attributes = box ? box->GetTextAttributes() : nullptr;
    if (!attributes)
        return false;
    // Writes over the current selection, so this method has to follow a find that has just
    // selected the hit.
    attributes->ReplaceSelection(BookBytes(m_dest->currentText()));
    m_replacedAny = true;
    return true;
}

// Every occurrence from the selection on; false when Cancel ended it.
bool TFcerca::ReplaceAllInPage(const std::string& source, int* replaced)
{
    const std::string what = BookBytes(m_src->currentText());
    // The source parameter is used for the wording of the question only; the word searched is read
    // from the box.
    const std::string question = ss(QStringLiteral("Replace ")) + source + " (-> " + ss(m_dest->currentText()) + ") ?";
    // Each find starts after the hit before it, so the page cannot give
    // more hits than it holds places of the word now: the walk ends there
    // whatever the replacement text holds.
    for (int left = m_view->MostHitsInActivePage(what); left > 0 && m_view->FindNext(what); --left) {
        // Replacing "a" by "aa" in a page with three places gives three finds and then stops,
        // although the page now holds six. A hit answered with No uses up one of the three as
        // well.
        bool cancelled = false;
        const bool done = ReplaceHit(question, m_confT->isChecked(), true, cancelled);
        // The counter is optional: callers that do not keep an undo step pass none.
        if (done && replaced)
            ++*replaced;
        if (cancelled)
            return false;
    }
    return true;
}

// One page of the replacement through the book: the page is shown as the
// book holds it (the page shown is stored and shown again, its caret kept),
// the book's page is kept as one undo step that outlives the page, and
// every occurrence is replaced, from the page's start when asked, else from
// the caret. A page where nothing was replaced keeps no step. False when
// Cancel ended the command.
bool TFcerca::ReplaceBookPage(int32_t index, const std::string& source, bool fromPageStart)
{
    TNXHset* book = Book();
    // With no main page number or no book, the active page is treated as it stands, without
    // reloading it or recording a step.
    if (index < 0 || !book)
        return ReplaceAllInPage(source);
    if (m_view->MainPageNumber() == index) {
        TSelectionPath caret;
        // The caret is saved before the page is taken off the view, since the reload would lose
        // it. Setting -1 first is what makes the same number load again.
        m_view->SaveSelectionPath(caret);
        m_view->SetMainPageNumber(-1);
        m_view->SetMainPageNumber(index);
        m_view->RestoreSelectionPath(caret);
    } else {
        ShowPage(index);
    }
    if (fromPageStart)
        m_view->GoToPageStart();
    const std::string caption = platform::Utf8ToCodePage("Replace la selecci\u00F3n con: ", BookCodePage(book)) +
                                BookBytes(m_dest->currentText());
    // Recorded before the first replacement, so the step holds the page as it was.
    TPageContentBackup* step = TPageContentBackup::Record(*book, m_view->MainPageNumber(), caption);
    int replaced = 0;
    const bool finished = ReplaceAllInPage(source, &replaced);
    // The undo list thus gets no entry that would change nothing. After Cancel the step stays if
    // at least one hit had been replaced.
    if (step && replaced == 0)
        book->UndoList().Discard(step);
    return finished;
}

// A replace command of the page: its button disabled while it runs, the
// options and histories taken first; nothing on a read-only view.
void TFcerca::RunPageReplace(QPushButton* button, const std::function<void()>& body)
{
    // Enter and F3 reach this without a click, so the button's state is checked as well as the
    // view and the word.
    if (m_reading || m_src->currentText().isEmpty() || !button->isEnabled() || !m_view)
        return;
    BeginCommand(button);
    try {
        if (!m_view->ReadOnly()) {
            // Options come before the body, because its searches use what the view was last given.
            ApplySearchOptions();
            AddHistory(m_src);
            AddHistory(m_dest);
            StatusToPanels();
            body();
        }
    } catch (...) {
        EndCommand(button);
        throw;
    }
    EndCommand(button);
}

void TFcerca::BsostClick()
{
    RunPageReplace(m_bsost, [this] {
        // One press handles one hit: it selects the next occurrence and replaces it, after a
        // question if that box is ticked. Answering No leaves the hit selected, and the next press
        // goes on behind it.
        if (m_view->FindNext(BookBytes(m_src->currentText()))) {
            // The question here has no Cancel choice, so the value is not looked at afterwards.
            bool cancelled = false;
            ReplaceHit("Replace " + ss(m_src->currentText()) + " (-> " + ss(m_dest->currentText()) + ") ?",
                       m_conferma->isChecked(), false, cancelled);
        } else {
            SetStatus(kPageReplaced);
        }
    });
}

void TFcerca::Bcerca2Click()
{
    if (m_reading || !m_view || m_view->ReadOnly())
        return;
    // Searches with the replace tab's word without changing text, adding to the history or greying
    // a button.
    ApplySearchOptions();
    StatusToPanels();
    m_view->FindNext(BookBytes(m_src->currentText()));
}

void TFcerca::BsostTutteClick()
{
    RunPageReplace(m_bsostTutte, [this] {
        // Every occurrence in the page: from its start, so that one already
        // selected or before the caret is replaced too.
        m_view->GoToPageStart();
        // The closing message is left out when the user cancelled.
        if (ReplaceAllInPage(ss(m_src->currentText())))
            SetStatus(kPageReplaced);
    });
}

void TFcerca::BSostTutteIpertestoClick()
{
    TNXHset* book = Book();
    if (m_reading || m_src->currentText().isEmpty() || !m_bsostBook->isEnabled() || !book || m_walk)
        return;
    BeginCommand(m_bsostBook);
    // Tested with the command already begun, so this way out has to end it too.
    if (m_view->ReadOnly()) {
        EndCommand(m_bsostBook);
        return;
    }
    auto walk = std::make_unique<TWalk>();
    walk->replace = true;
    // Applied before the first page is replaced below, because that happens here and not in the
    // walk.
    walk->options = ApplySearchOptions();
    AddHistory(m_src);
    AddHistory(m_dest);
    StatusToPanels();
    walk->a = BookBytes(m_src->currentText());
    walk->source = ss(m_src->currentText());
    walk->button = m_bsostBook;
    // Taken before the first page records its undo step, so that step is covered as well. It lives
    // as long as the walk does.
    walk->hold = std::make_unique<TUndoBookStepsHold>(book);
    try {
        // From "Página 0" the whole of page 0 is done first, wherever the
        // caret stood in it; from the present page, what follows the caret.
        const bool fromZero = m_fromZero->isChecked();
        const int32_t first = fromZero ? 0 : m_view->MainPageNumber();
        // The first page is done at once, and the rest is left to deferred steps. Cancel here ends
        // the command before a walk is stored, yet BookWalkDone is still sent, so listeners get
        // their signal.
        if (!ReplaceBookPage(first, walk->source + "?", fromZero)) {
            EndCommand(m_bsostBook);
            emit BookWalkDone();
            return;
        }
        SetStatus(kBookReplaced);
    } catch (...) {
        EndCommand(m_bsostBook);
        throw;
    }
    // Starting from page 4 of 10, page 4 has just been done and 5 to 9 are queued; pages 0 to 3
    // stay untouched. Starting from page 0, the queue is 1 to 9.
    for (int32_t i = m_view->MainPageNumber() + 1; i < book->ObjectCount(kPageType); ++i)
        walk->order.push_back(i);
    m_walk = walk.release();
    QTimer::singleShot(0, this, &TFcerca::RunWalkStep);
}

void TFcerca::FinishBookReplace()
{
    // Reached at the end of the book and after Cancel alike. The walk is deleted first, which
    // drops the hold on the undo steps before the button comes back and listeners hear that the
    // walk is over.
    QWidget* button = m_walk->button;
    delete m_walk;
    m_walk = nullptr;
    EndCommand(button);
    emit BookWalkDone();
}
