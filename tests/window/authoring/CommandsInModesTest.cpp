// Commands given while the program shows a book in another mode: in the
// preview, while a timed slide show runs, and in the help viewer, which
// shows a book read-only. Ctrl+X in the preview of a running show, with
// nothing or a word selected, changes nothing and leaves no box; a box
// opened during the show holds the show until it closes, so that no command
// behind a box loses its page; and every command of the Editar, Insertar,
// Formato and Tabla menus, taken from the window's own menus, with its key,
// in each mode: the program lives, no box is left open, and a read-only
// view keeps every page of the book as it was.
#include "AuthoringWindow.h"
#include "BookPieces.h"
#include "MenuBarKeys.h"
#include "RealKeys.h"
#include "WordClicks.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHvisu_table.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace commandsInModesTest {

using namespace authwin;

// Four pages: "uno", "dos" and "tres" form a timed show of one second a
// page that comes back to "uno"; "libre" stands outside the show and holds
// a 2 x 2 table. Every page holds the word "palabra".
struct TShowBook {
    std::string file;
    int32_t uno = -1, libre = -1;
};

TShowBook WriteBook(const QString& path)
{
    TShowBook made;
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Diapositivas"));
    TNXHoggetto* table = authtest::AddTable2x2(book);
    TNXHoggetto* uno = tometest::AddTitledPage(book, "uno", "<Z S0 >palabra primera de la uno<Z S0 >fin uno");
    TNXHoggetto* dos = tometest::AddTitledPage(book, "dos", "<Z S0 >palabra segunda de la dos<Z S0 >fin dos");
    TNXHoggetto* tres = tometest::AddTitledPage(book, "tres", "<Z S0 >palabra tercera de la tres<Z S0 >fin tres");
    TNXHoggetto* libre = tometest::AddTitledPage(
        book, "libre",
        "<Z S0 >palabra libre sin diapositiva<Z S0 >" + authtest::MarkOf(*table)
            + "<Z S0 >celda alfa<T><Z S0 >celda beta<T><Z S0 >celda gamma<T><Z S0 >celda delta<T><Z S0 >fin libre");
    const std::pair<TNXHoggetto*, TNXHoggetto*> chain[] = {{uno, dos}, {dos, tres}, {tres, uno}};
    for (const auto& [page, next] : chain) {
        page->Rec().Set(RecPage::SlideDelay, static_cast<int16_t>(1));
        page->Rec().Set(RecPage::NextSlide, next->GetId());
    }
    libre->Rec().Set(RecPage::NextSlide, static_cast<int32_t>(-1));
    book.Header().Set(BookHdr::CoverPage, libre->Index());
    made.uno = uno->Index();
    made.libre = libre->Index();
    made.file = authtest::S(path);
    EXPECT_TRUE(SaveBook(book, made.file, 2, false));
    return made;
}

// What a read-only view must leave as it was: every page's stored text,
// the number of objects of each type, the undo steps and the changed marks.
struct TBookState {
    std::map<int32_t, std::string> pages;
    std::vector<int> objects;
    int steps = 0;
    bool modified = false, pageModified = false;

    bool operator==(const TBookState&) const = default;
};

TBookState StateOf(TMainForm& form)
{
    TBookState s;
    TNXHset& book = form.mainNXHset();
    for (int32_t i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree())
            s.pages[i] = ReadPageMarkup(*page, false);
    for (int type = 0; type < 27; ++type)
        s.objects.push_back(book.LiveObjectCount(type));
    s.steps = book.UndoList().UndoCount();
    s.modified = form.IsModified();
    s.pageModified = form.Editor() && form.Editor()->Modified();
    return s;
}

std::string Describe(const TBookState& s)
{
    std::string text = "steps " + std::to_string(s.steps) + (s.modified ? ", book changed" : "")
                       + (s.pageModified ? ", page changed" : "") + ", objects";
    for (int n : s.objects)
        text += " " + std::to_string(n);
    for (const auto& [index, markup] : s.pages)
        text += "\n  page " + std::to_string(index) + ": " + markup;
    return text;
}

// The slide timer of the window's page view, and how often it has fired.
class TAdvanceTicks : public QObject {
public:
    explicit TAdvanceTicks(TNXHCustomFrameSet* view)
    {
        m_timer = view ? view->Controller().findChild<QTimer*>(QStringLiteral("AdvanceTimer")) : nullptr;
        if (m_timer)
            connect(m_timer, &QTimer::timeout, this, [this] { ++count; });
    }
    bool Found() const { return m_timer != nullptr; }
    bool Running() const { return m_timer && m_timer->isActive(); }
    int count = 0;

private:
    QPointer<QTimer> m_timer;
};

class CommandsInModesBase : public AuthoringWindowTest {
protected:
    CommandsInModesBase() : AuthoringWindowTest("commandsinmodes") {}

    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // The keyboard goes to the main window again after a box has closed.
    bool Activate()
    {
        if (form->isActiveWindow())
            return true;
        form->activateWindow();
        return tometest::waitUntil([&] { return form->isActiveWindow(); }, 5000);
    }
    bool Preview() { return form->Editor()->ReadOnly(); }
    // The page's text box holds the word.
    bool Shows(const char* word) { return Box() && tometest::FindWord(Box(), word).paragraph >= 0; }
    // F11, as the user presses it, until the window is in the mode asked.
    void SwitchTo(bool preview)
    {
        ASSERT_TRUE(Activate());
        ASSERT_TRUE(tometest::PressKeys({"F11"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Preview() == preview; }, 5000))
            << "F11 did not switch to " << (preview ? "the preview" : "editing");
    }
    // A click into the page's text, which leaves nothing selected.
    void ClickIntoText()
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        const QPoint at = tometest::PointOfWord(box, "palabra");
        ASSERT_GE(at.x(), 0) << "the page shows no \"palabra\"";
        QTest::mouseClick(box, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    TShowBook book;
};

// --- the crash of the path -----------------------------------------

class CutInTheShowTest : public CommandsInModesBase {
protected:
    void SetUp() override
    {
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed: no keyboard to press";
        book = WriteBook(env.dir + "/diapositivas.nxh");
        OpenWindowOn(book.file);
        form->resize(1000, 750);
        ASSERT_FALSE(Preview()) << "the book opened in the preview";
        form->Editor()->SetMainPageNumber(book.uno);
        ASSERT_TRUE(tometest::waitUntil([&] { return Shows("primera"); }))
            << "the page \"uno\" is not shown";
        ClickIntoText();
        SwitchTo(true);
        ticks = std::make_unique<TAdvanceTicks>(form->Editor());
        ASSERT_TRUE(ticks->Found()) << "the page view has no slide timer";
        ASSERT_TRUE(tometest::waitUntil([&] { return ticks->Running(); }, 5000)) << "the show did not start";
    }

    std::unique_ptr<TAdvanceTicks> ticks;
};

// Ctrl+X with nothing selected, then with a word selected, in the preview
// while the show runs: nothing is cut, no box opens, the book is not marked
// changed, and the show goes on. A box that stayed open would be answered
// only after the show moved on, as a user who leaves it does.
TEST_F(CutInTheShowTest, CtrlXInThePreviewOfARunningShowChangesNothingAndLeavesNoBox)
{
    const TBookState before = StateOf(*form);
    QStringList boxes;
    int ticksWhenOpened = -1;
    tometest::ModalAnswer leftOpen(
        [](QWidget* w) { return w != nullptr; },
        [&](QWidget* w) {
            boxes << tometest::NameOf(w);
            ticksWhenOpened = ticks->count;
            tometest::waitUntil([&] { return ticks->count > ticksWhenOpened; }, 10000);
            // The link the timer posted runs before the answer.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        });

    for (const bool selected : {true, false}) {
        const char* what = selected ? "a word selected" : "nothing selected";
        ASSERT_TRUE(Activate()) << what;
        if (selected)
            tometest::DoubleClickWord(Box(), "palabra");
        else
            ClickIntoText();
        const int ticksBefore = ticks->count;
        ASSERT_TRUE(tometest::PressKeys({"ctrl+x"})) << what;
        // The show moves on to its next page: the key has been taken long
        // before.
        ASSERT_TRUE(tometest::waitUntil([&] { return ticks->count > ticksBefore; }, 10000))
            << "the show did not move on after Ctrl+X with " << what;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << what;
        EXPECT_TRUE(boxes.isEmpty()) << "Ctrl+X with " << what << " opened: " << boxes.join(", ").toStdString();
        const TBookState after = StateOf(*form);
        EXPECT_TRUE(after == before) << "with " << what << " the book was\n"
                                     << Describe(before) << "\nand is\n"
                                     << Describe(after);
        boxes.clear();
    }
    EXPECT_TRUE(Preview());
    EXPECT_TRUE(ticks->Running()) << "the show stopped";

    // Back in editing, on the page outside the show: Ctrl+X with nothing
    // selected has nothing to cut. A letter typed after it lands in the
    // text, so the key has been taken, and no box came up.
    SwitchTo(false);
    form->Editor()->SetMainPageNumber(book.libre);
    ASSERT_TRUE(tometest::waitUntil([&] { return Shows("libre"); }))
        << "the page \"libre\" is not shown";
    ClickIntoText();
    const std::string text = authtest::Texts(Box());
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(tometest::PressKeys({"ctrl+x", "k"}));
    EXPECT_TRUE(tometest::waitUntil([&] { return authtest::Texts(Box()).size() == text.size() + 1; }, 10000))
        << "the letter after Ctrl+X did not reach the text: " << authtest::Texts(Box());
    EXPECT_TRUE(boxes.isEmpty()) << "Ctrl+X with nothing selected opened: " << boxes.join(", ").toStdString();
}

// A box opened while the show runs (Editar > Recuento de palabras...) holds
// the show: the page it was opened on stays while it is open, whatever time
// passes, and the show moves on once it has closed.
TEST_F(CutInTheShowTest, ABoxOpenedDuringTheShowHoldsTheShowUntilItCloses)
{
    int32_t pageAtOpen = -1;
    bool movedWhileOpen = false;
    tometest::ModalAnswer answer(tometest::modalOf<QDialog>(), [&](QWidget* w) {
        pageAtOpen = form->Editor()->MainPageNumber();
        const int ticksAtOpen = ticks->count;
        // Two ticks of the slide timer: the show's time has passed twice.
        tometest::waitUntil([&] { return ticks->count > ticksAtOpen + 1; }, 10000);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        movedWhileOpen = form->Editor()->MainPageNumber() != pageAtOpen;
        static_cast<QDialog*>(w)->reject();
    });
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Recuento de palabras"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }, 20000))
        << "the word count did not open and close";
    EXPECT_FALSE(movedWhileOpen) << "the show moved on behind the box";
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() != pageAtOpen; }, 10000))
        << "the show did not go on after the box closed";
    EXPECT_TRUE(StateOf(*form).modified == false);
}

// --- every command in every mode -------------------------------------------

enum class Mode { Editing, Preview, Show, HelpViewer };

const char* Name(Mode m)
{
    switch (m) {
    case Mode::Editing: return "Editing";
    case Mode::Preview: return "Preview";
    case Mode::Show: return "Show";
    case Mode::HelpViewer: return "HelpViewer";
    }
    return "?";
}

// One command of a menu: its item, the captions that lead to it from the
// menu bar, and its key in xdotool's words ("ctrl+t", "shift+F6").
struct TCommand {
    QPointer<QAction> item;
    QStringList path;
    QString key;
};

QString XdotoolKey(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return QString();
    const QStringList parts = sequence.toString(QKeySequence::PortableText).split(QLatin1Char('+'));
    static const std::map<QString, QString> names = {
        {"Del", "Delete"},  {"Ins", "Insert"}, {"Backspace", "BackSpace"}, {"PgUp", "Prior"},
        {"PgDown", "Next"}, {"Esc", "Escape"}, {"Return", "Return"},       {"Enter", "KP_Enter"},
    };
    QStringList keys;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (i + 1 < parts.size()) {
            keys << part.toLower();
            continue;
        }
        if (auto it = names.find(part); it != names.end())
            keys << it->second;
        else if (part.size() == 1)
            keys << part.toLower();
        else
            keys << part;
    }
    return keys.join(QLatin1Char('+'));
}

void Collect(QMenu* menu, const QStringList& path, std::vector<TCommand>& into)
{
    if (!menu)
        return;
    // The Insert menu gathers its shared entries when it opens.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QStringList here = path + QStringList{tometest::Plain(a->text())};
        if (a->menu())
            Collect(a->menu(), here, into);
        else
            into.push_back({a, here, XdotoolKey(a->shortcut())});
    }
}

// The keys the main window takes itself, with Ctrl: bold, copy, italic,
// underline, paste, cut, undo.
const char* const kWindowKeys[] = {"ctrl+b", "ctrl+c", "ctrl+i", "ctrl+u", "ctrl+v", "ctrl+x", "ctrl+z"};

// Every modal window that opens is closed as Cancelar closes it, and noted;
// during the show only after the slide timer has fired while it was open,
// so that the show's time passes behind every box.
class TBoxCloser : public QObject {
public:
    TBoxCloser(TAdvanceTicks* ticks) : m_ticks(ticks)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(20);
    }
    QStringList met;

private:
    void Look()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            m_last = nullptr;
            return;
        }
        if (modal != m_last) {
            m_last = modal;
            m_ticksAtOpen = m_ticks ? m_ticks->count : 0;
            met << tometest::NameOf(modal);
        }
        if (m_ticks && m_ticks->Running() && m_ticks->count == m_ticksAtOpen)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    TAdvanceTicks* m_ticks;
    int m_ticksAtOpen = 0;
};

// Commands that open a web page (the plug-in entries without plug-ins)
// reach an opener that only exits, first on the program search path while
// the object lives: no browser starts on the tester's desktop.
class TQuietOpener {
public:
    explicit TQuietOpener(const QString& dir) : m_path(qgetenv("PATH"))
    {
        QDir().mkpath(dir);
        QFile opener(dir + QStringLiteral("/xdg-open"));
        if (opener.open(QIODevice::WriteOnly)) {
            opener.write("#!/bin/sh\nexit 0\n");
            opener.close();
            opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", dir.toLocal8Bit() + ':' + m_path);
    }
    ~TQuietOpener() { qputenv("PATH", m_path); }
    TQuietOpener(const TQuietOpener&) = delete;
    TQuietOpener& operator=(const TQuietOpener&) = delete;

private:
    QByteArray m_path;
};

class CommandsInModesTest : public CommandsInModesBase, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override
    {
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed: no keyboard to press";
        opener = std::make_unique<TQuietOpener>(env.dir + QStringLiteral("/bin"));
        book = WriteBook(env.dir + "/modos.nxh");
        const Mode mode = GetParam();
        if (mode == Mode::HelpViewer) {
            WriteOption("demoShown", "1");
            file = book.file;
            form = std::make_unique<TMainForm>(std::vector<std::string>{"/HELP", book.file});
            form->resize(1000, 750);
            ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the help viewer was not shown active";
            ASSERT_TRUE(tometest::waitUntil([&] { return Shows("palabra"); }))
                << "the help viewer shows no page";
            ASSERT_TRUE(form->HelpViewerMode());
            ASSERT_TRUE(Preview());
            return;
        }
        OpenWindowOn(book.file);
        form->resize(1000, 750);
        ASSERT_FALSE(Preview()) << "the book opened in the preview";
        if (mode == Mode::Show) {
            form->Editor()->SetMainPageNumber(book.uno);
            ASSERT_TRUE(tometest::waitUntil([&] { return Shows("primera"); }))
                << "the page \"uno\" is not shown";
        }
        ClickIntoText();
        if (mode != Mode::Editing)
            SwitchTo(true);
        if (mode == Mode::Show) {
            ticks = std::make_unique<TAdvanceTicks>(form->Editor());
            ASSERT_TRUE(tometest::waitUntil([&] { return ticks->Running(); }, 5000)) << "the show did not start";
        }
    }

    // Every command of the four menus, as the window holds them now.
    std::vector<TCommand> Commands()
    {
        std::vector<TCommand> all;
        for (const char* name : {"EditMenu", "Inserisci1", "Formato1", "Tabella2"}) {
            QMenu* menu = form->Menu(name);
            Collect(menu, {menu ? tometest::Plain(menu->title()) : QString()}, all);
        }
        return all;
    }
    // The item can be clicked: it and every menu above it are shown and
    // enabled, and the bar shows the first.
    static bool Reachable(QAction* item, QMainWindow* window)
    {
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        for (QObject* o = item->parent(); o; o = o->parent()) {
            auto* menu = qobject_cast<QMenu*>(o);
            if (!menu)
                break;
            QAction* entry = menu->menuAction();
            if (!entry->isVisible() || !entry->isEnabled())
                return false;
            if (entry->associatedObjects().contains(static_cast<QObject*>(window->menuBar())))
                return true;
        }
        return false;
    }

    // Selects a word of the page shown, in its text or in a cell of the
    // table (for the table's commands), as a double click does.
    void SelectWord(bool inCell)
    {
        TNXHbox* box = Box();
        if (inCell) {
            const QList<TMyyTable*> tables = form->Editor()->findChildren<TMyyTable*>();
            if (tables.size() == 1 && tables[0]->CellBox(0, 0) && tables[0]->CellBox(0, 0)->isVisible())
                box = tables[0]->CellBox(0, 0);
        }
        if (!box || tometest::FindWord(box, box == Box() ? "palabra" : "alfa").paragraph < 0)
            return; // the show is between pages
        tometest::DoubleClickAt(box, tometest::PointOfWord(box, box == Box() ? "palabra" : "alfa"));
        tometest::waitUntil([&] { return box->Selection().hasSelection || Preview(); }, 2000);
    }

    // Waits until no box is open, the page view shows a page and every
    // posted step has run.
    void Settle(const QString& what)
    {
        EXPECT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000))
            << what.toStdString()
            << " left a box open: " << tometest::NameOf(QApplication::activeModalWidget()).toStdString();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Windows that stay open by themselves (the find window) close.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible() && qobject_cast<QDialog*>(w))
                static_cast<QDialog*>(w)->reject();
    }

    // A change is told once: the next command is checked against the book
    // as it is now.
    void Check(const QString& what, TBookState& before)
    {
        Settle(what);
        ASSERT_TRUE(form->isVisible()) << what.toStdString() << " closed the window";
        if (GetParam() == Mode::Editing)
            return;
        EXPECT_TRUE(Preview()) << what.toStdString() << " left the read-only view";
        const TBookState after = StateOf(*form);
        EXPECT_TRUE(after == before) << what.toStdString() << " in " << Name(GetParam()) << ": the book was\n"
                                     << Describe(before) << "\nand is\n"
                                     << Describe(after);
        before = after;
    }

    std::unique_ptr<TAdvanceTicks> ticks;
    std::unique_ptr<TQuietOpener> opener;
};

TEST_P(CommandsInModesTest, EveryCommandOfTheEditInsertFormatAndTableMenusAndItsKey)
{
    TBoxCloser closer(ticks.get());
    TBookState before = StateOf(*form);
    const std::vector<TCommand> commands = Commands();
    ASSERT_GT(commands.size(), 40u) << "the menus hold fewer commands than they do";
    int clicked = 0, pressed = 0;
    std::set<QString> keysPressed;
    for (const TCommand& c : commands) {
        if (!c.item)
            continue;
        const QString what = c.path.join(QStringLiteral(" > "));
        const bool tableCommand = c.path.front() == tometest::Plain(form->Menu("Tabella2")->title());
        if (Reachable(c.item, form.get())) {
            ASSERT_TRUE(Activate()) << what.toStdString();
            SelectWord(tableCommand);
            // The bar shows a menu of the selection once it is described.
            if (Reachable(c.item, form.get()) && tometest::clickMenu(form.get(), c.path))
                ++clicked;
            Check(what, before);
        }
        if (!c.key.isEmpty() && keysPressed.insert(c.key).second) {
            ASSERT_TRUE(Activate()) << what.toStdString();
            SelectWord(tableCommand);
            ASSERT_TRUE(tometest::PressKeys({c.key})) << c.key.toStdString();
            ++pressed;
            Check(what + " (" + c.key + ")", before);
        }
        if (HasFatalFailure())
            return;
    }
    for (const char* key : kWindowKeys) {
        if (!keysPressed.insert(QString::fromLatin1(key)).second)
            continue;
        ASSERT_TRUE(Activate()) << key;
        SelectWord(false);
        ASSERT_TRUE(tometest::PressKeys({QString::fromLatin1(key)}));
        ++pressed;
        Check(QString::fromLatin1(key), before);
        if (HasFatalFailure())
            return;
    }
    // The walk did what it says: the edit mode clicks most commands, the
    // preview at least copy and find; the help viewer hides the four menus.
    if (GetParam() != Mode::HelpViewer) {
        EXPECT_GT(clicked, GetParam() == Mode::Editing ? 20 : 0) << "items clicked";
    }
    EXPECT_GT(pressed, 10) << "keys pressed";
    RecordProperty("boxes", closer.met.join(QStringLiteral(", ")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Modes, CommandsInModesTest,
                         ::testing::Values(Mode::Editing, Mode::Preview, Mode::Show, Mode::HelpViewer),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(Name(info.param)); });

} // namespace commandsInModesTest
