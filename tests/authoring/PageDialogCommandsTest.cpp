// The page commands and the new book choice of the main window, with the
// dialogs they open answered by stand-ins from the dialog registry.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uPageCommands.h"
#include "book/uNXHrecord.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QVariant>

namespace pageDialogCommandsTest {

using namespace authtest;

namespace {

// A registered stand-in, taken out again when the test ends.
class PageDialogFake {
public:
    // The factory hands out a plain dialog and refers to this object, so the object has to outlive
    // every dialog made from it. Only the pointer to the name is kept, which suits string
    // literals.
    PageDialogFake(const char* name, std::function<void(QDialog&)> onExec, bool accept = true) : m_name(name)
    {
        DialogFactories::Register(name, [this, onExec, accept](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
            auto dialog = std::make_unique<QDialog>(parent);
            QDialog* d = dialog.get();
            // The timer fires once events are processed after the dialog was made, when the
            // command has set its properties and is running it. With the dialog as context, the
            // call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, d, [this, d, onExec, accept] {
                // Runs are counted here and not in the factory, so a dialog that was made but
                // never run does not count.
                ++runs;
                onExec(*d);
                // The callback has finished by now, so the properties it set are in place when the
                // caller sees the result.
                accept ? d->accept() : d->reject();
            });
            return dialog;
        });
    }
    ~PageDialogFake() { DialogFactories::Unregister(m_name); }
    int runs = 0;

private:
    const char* m_name;
};

class PageDialogCommandsTest : public ::testing::Test {
protected:
    PageDialogCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("demoShown", "1");
        book = WriteBook(env.dir + "/libro.nxh", {"uno", "dos"}, &pages);
        other = WriteBook(env.dir + "/patron.nxh", {"del patron"});
    }
    // The arguments are those of the program's command line: a book's path opens that book, and an
    // empty list leaves the choice to the stored options.
    std::unique_ptr<TMainForm> Open(std::vector<std::string> args)
    {
        auto window = std::make_unique<TMainForm>(std::move(args));
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    // The focus is set because the page commands work on the box being edited. The result is null
    // when the view shows no main text box, so the tests check it first.
    TNXHbox* FocusedBox(TMainForm& window)
    {
        TNXHbox* box = window.Editor()->GetMainTextBox();
        if (box) {
            box->setFocus();
            QCoreApplication::processEvents();
        }
        return box;
    }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string book, other;
    std::vector<int32_t> pages;
};

} // namespace

TEST_F(PageDialogCommandsTest, TheStartChoiceShowsTheNewBookDialog)
{
    WriteOption("LastFile", book);
    // With this option the new book dialog comes up at the start, although a last file is stored
    // as well.
    WriteOption("NuovoDa", "1");
    {
        // Left without OK: the last file, as before.
        PageDialogFake fake("TFNewHyp", [](QDialog&) {}, false);
        // No path is passed, since a book named on the command line would leave nothing to choose.
        // The dialog has already run when Open returns.
        auto window = Open({});
        EXPECT_EQ(fake.runs, 1);
        EXPECT_EQ(window->CurrentFileName(), book);
    }
    {
        // A template chosen: its contents as a new untitled book.
        std::string folder;
        PageDialogFake fake("TFNewHyp", [&](QDialog& d) {
            folder = d.property("TemplateFolder").toString().toStdString();
            d.setProperty("FileName", QString::fromStdString(other));
        });
        auto window = Open({});
        EXPECT_EQ(fake.runs, 1);
        EXPECT_FALSE(folder.empty());
        // The window takes the contents of the template but not its path, so the new book has no
        // file of its own yet.
        EXPECT_EQ(window->CurrentFileName(), "Sin Título");
        TNXHoggetto* first = window->mainNXHset().FindObject(0, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first->ReadDataBytes().find("del patron"), std::string::npos);
    }
}

TEST_F(PageDialogCommandsTest, NewFromWaitsForItsDialog)
{
    {
        auto window = Open({book});
        // No dialog is registered under TFNewHyp at this point, so the item is disabled in this
        // window. The registration below comes before the second window opens, which finds it
        // enabled.
        EXPECT_FALSE(window->Item("Nuovoda1")->isEnabled());
    }
    // Accepting with an empty file name asks for a blank book, not for a template.
    PageDialogFake fake("TFNewHyp", [](QDialog& d) { d.setProperty("FileName", QString()); });
    auto window = Open({book});
    ASSERT_TRUE(window->Item("Nuovoda1")->isEnabled());
    window->Item("Nuovoda1")->trigger();
    EXPECT_EQ(fake.runs, 1);
    EXPECT_EQ(window->CurrentFileName(), "Sin Título");
}

TEST_F(PageDialogCommandsTest, PagePropertiesGetTheEditedPageAndTheTabOfTheCommand)
{
    void* page = nullptr;
    // The start value is none of the expected tabs, and a property that was not set would read as
    // 0, which is not among them either.
    int tab = -1;
    PageDialogFake fake("TFpropTesto", [&](QDialog& d) {
        page = d.property("PageObject").value<void*>();
        tab = d.property("StartTab").toInt();
    });
    auto window = Open({book});
    // The items are brought up to date with the registered dialogs before the test looks at them.
    window->RefreshDialogItems(true);
    TNXHbox* box = FocusedBox(*window);
    ASSERT_NE(box, nullptr);
    struct Case {
        const char* item;
        int tab;
    };
    // Four commands open the same dialog and differ only in the tab they ask for. Each item has to
    // be enabled, because triggering a disabled action does nothing and would leave the tab of the
    // command before.
    for (const Case& c : {Case{"Proprietpagina3", 3}, Case{"Testataepidipagina1", 2}, Case{"Diapositive1", 4},
                          Case{"BpropPagina", 3}}) {
        ASSERT_TRUE(window->Item(c.item)->isEnabled()) << c.item;
        window->Item(c.item)->trigger();
        EXPECT_EQ(tab, c.tab) << c.item;
    }
    // The page the box shows: the copy the view edits.
    TNXHpage* surface = box->Page() ? box->Page()->ControlPage() : nullptr;
    ASSERT_NE(surface, nullptr);
    // Only the addresses are compared: the dialog has to get the very object the view is editing,
    // not another one with the same contents.
    EXPECT_EQ(page, static_cast<void*>(surface->PageInstance()));
}

TEST_F(PageDialogCommandsTest, ANewAnnotationGoesInAtTheCaret)
{
    auto window = Open({book});
    TNXHbox* box = FocusedBox(*window);
    ASSERT_NE(box, nullptr);
    TNXHset* owner = &window->mainNXHset();
    int tab = -1;
    PageDialogFake fake("TFcommenti", [&](QDialog& d) {
        tab = d.property("StartTab").toInt();
        auto* note = new TNXHoggetto;
        note->SetOwner(owner);
        note->SetType(TOggettiHel::shortObj);
        note->Delete();
        note->InitAsNew();
        note->SetSubtype(10);
        d.setProperty("EditedObject", QVariant::fromValue(static_cast<void*>(note)));
    });
    window->RefreshDialogItems(true);
    ASSERT_TRUE(window->Item("Annotazioni1")->isEnabled());
    window->Item("Annotazioni1")->trigger();
    EXPECT_EQ(fake.runs, 1);
    EXPECT_EQ(tab, 1);
    // The caret of the freshly opened page is in the first paragraph, so the single new object has
    // to be there.
    EXPECT_EQ(box->Model().Paragraph(0).Objects().size(), 1u);
}

TEST_F(PageDialogCommandsTest, TheKeywordsWindowIsMadeOnceAndFollowsThePage)
{
    int made = 0;
    // This window is not run and answered like the other dialogs but stays open beside the main
    // window, so the factory is written out here, and it counts how many windows it makes.
    DialogFactories::Register("TFKeywords", [&made](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        ++made;
        auto d = std::make_unique<QDialog>(parent);
        // The page starts as null, so a value found later can only have been set by the window's
        // commands.
        d->setProperty("Page", QVariant::fromValue(static_cast<void*>(nullptr)));
        return d;
    });
    auto window = Open({book});
    FocusedBox(*window);
    window->RefreshDialogItems(true);
    window->Item("Parolechiave1")->trigger();
    // Two different commands ask for the same window; the second has to reuse the one already
    // made.
    window->Item("KeyPageButton")->trigger();
    EXPECT_EQ(made, 1);
    QDialog* keywords = window->PageCommands()->KeywordsWindow();
    ASSERT_NE(keywords, nullptr);
    EXPECT_TRUE(keywords->isVisible());
    EXPECT_NE(keywords->property("Page").value<void*>(), nullptr);
    // The main window goes before the name is taken out, and while the counter the factory refers
    // to still exists.
    window.reset();
    DialogFactories::Unregister("TFKeywords");
}

TEST_F(PageDialogCommandsTest, SalirClosesTheKeywordsWindowWithTheMainWindow)
{
    // A modeless window without owner, as the keywords window is.
    DialogFactories::Register("TFKeywords", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        auto d = std::make_unique<QDialog>(parent);
        d->setWindowTitle(QStringLiteral("Palabras Claves"));
        return d;
    });
    auto window = Open({book});
    FocusedBox(*window);
    window->RefreshDialogItems(true);
    window->Item("Parolechiave1")->trigger();
    // The guarded pointer turns null if the dialog is destroyed on leaving, so the check after the
    // exit can accept a destroyed window as well as a hidden one.
    QPointer<QDialog> keywords = window->PageCommands()->KeywordsWindow();
    ASSERT_NE(keywords, nullptr);
    ASSERT_TRUE(keywords->isVisible());
    window->Item("FileExitItem")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(keywords.isNull() || !keywords->isVisible());
    // No window of the program is left to keep it running.
    for (QWidget* other : QApplication::topLevelWidgets())
        EXPECT_FALSE(other->isVisible()) << other->metaObject()->className() << " " << other->objectName().toStdString();
    window.reset();
    DialogFactories::Unregister("TFKeywords");
}

} // namespace pageDialogCommandsTest
