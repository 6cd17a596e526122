// The link explorer opened from the authoring window's menu: its second
// tab follows an embedded file and a link into another book through the
// window, "Borrar selección" hands the chosen objects to the window's
// delete dialog, and the results of a book are gone once another opens.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "platform/MessageBox.h"
#include "dialogs/u3ricerca.h"
#include "dialogs/uRegisterTools.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace linkExplorerWindowTest {

using namespace authtest;

namespace {

// The embedded-file dialog as the window asks for it: the file it was
// told to open.
class RecordingFilesDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // The window creates and destroys the dialog, so the record lives outside it. It is shared by
    // all tests in the process, and the fixture clears it before each one.
    static std::vector<TNXHoggetto*>& Opened()
    {
        static std::vector<TNXHoggetto*> opened;
        return opened;
    }
    // Invokable so that it can be called by name on a plain QDialog. It reads FileObject at the
    // moment of the call, so the property must have been set before.
    Q_INVOKABLE void OpenIncludedFile()
    {
        Opened().push_back(static_cast<TNXHoggetto*>(property("FileObject").value<void*>()));
    }
};

// Runs the event loop in slices of up to 20 ms until the condition holds or ten seconds have
// passed. The condition is tested many times and once more at the end, so it should be cheap and
// change nothing.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Looks among the top-level windows and accepts a visible one, so a closed explorer that still
// exists counts as gone and gives null.
TFricerca* Explorer()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* explorer = qobject_cast<TFricerca*>(w); explorer && explorer->isVisible())
            return explorer;
    return nullptr;
}

// Double-clicks the list's row that shows `text`.
bool DoubleClickRow(QListWidget& list, const QString& text)
{
    // The text must match one row exactly. No match or two matches give false, so a test cannot
    // follow the wrong row by accident.
    const QList<QListWidgetItem*> items = list.findItems(text, Qt::MatchExactly);
    if (items.size() != 1)
        return false;
    // The row is scrolled into view first, because visualItemRect() is in viewport coordinates and
    // a row out of view would put the click outside the list.
    list.scrollToItem(items[0]);
    const QPoint at = list.visualItemRect(items[0]).center();
    // A real double-click starts with an ordinary click, which makes the row current before the
    // second event arrives.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    return true;
}

class LinkExplorerWindowTest : public ::testing::Test, public TBookWindow {
protected:
    // Writes two books side by side. The start page of the first links to an embedded file and to
    // the second page of the other book, then the window opens on that start page.
    LinkExplorerWindowTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        other = WriteBook(env.dir + "/otro.nxh", {"alfa", "beta"}, &otherPages);
        TNXHset book;
        book.NewBook();
        TNXHoggetto* bookLink = book.NewObject(TOggettiHel::internetLink);
        bookLink->SetName("vorta://otro.nxh|" + std::to_string(otherPages[1]));
        TNXHoggetto* fileLink = book.NewObject(TOggettiHel::genLink);
        fileLink->SetName("datos.txt");
        // The id is kept because the window loads its own copy of the object; pointers into this
        // local book would be of no use to the tests.
        fileId = fileLink->GetId();
        TNXHoggetto* start = book.NewObject(TOggettiHel::testoHtml);
        start->SetName("Inicio");
        start->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + MarkOf(*bookLink) + "otro<%> "
                                                             + MarkOf(*fileLink) + "datos<%>" + std::string(1, '\0')));
        startPage = start->Index();
        const std::string name = S(env.dir) + "/libro.nxh";
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        // The factories are registered before the window is started, so it finds them when it
        // first works out its commands.
        RegisterToolDialogs();
        DialogFactories::Register("TFFiles", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
            return std::make_unique<RecordingFilesDialog>(parent);
        });
        fakes.Add("TFCancella");
        StartWindow(name);
        Reopen(startPage);
        // Cleared last, so that neither an earlier test nor the opening of the book leaves an
        // entry behind.
        RecordingFilesDialog::Opened().clear();
    }
    // The explorer is closed before the window it works on. The window is destroyed here in the
    // body because its pointer is inherited, and base members outlive env, boxes and fakes.
    ~LinkExplorerWindowTest() override
    {
        if (TFricerca* explorer = Explorer())
            explorer->close();
        form.reset();
        DialogFactories::Unregister("TFFiles");
    }
    // Dereferences both the explorer and the list without a check, so call it just while the
    // explorer is visible and with a name it has.
    QListWidget& List(const char* name) { return *Explorer()->findChild<QListWidget*>(name); }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    TFakeDialogs fakes;
    std::string other;
    std::vector<int32_t> otherPages;
    int32_t fileId = -1;
    int32_t startPage = -1;
};

} // namespace

TEST_F(LinkExplorerWindowTest, TheSecondTabFollowsAFileAndABookLinkThroughTheWindow)
{
    form->Item("Diagrammadeicollegamenti1")->trigger();
    ASSERT_NE(Explorer(), nullptr);
    Explorer()->StartLinkSearch();
    // Two rows are the book link and the embedded file, the two objects the start page's text
    // refers to.
    ASSERT_TRUE(WaitFor([&] { return List("NXHListViewPer").count() == 2; }));

    ASSERT_TRUE(DoubleClickRow(List("NXHListViewPer"), "datos.txt"));
    // The wait ends at the first entry; the size check after it then catches a file that was
    // opened twice.
    ASSERT_TRUE(WaitFor([] { return !RecordingFilesDialog::Opened().empty(); }));
    ASSERT_EQ(RecordingFilesDialog::Opened().size(), 1u);
    EXPECT_EQ(RecordingFilesDialog::Opened()[0]->GetId(), fileId);

    ASSERT_TRUE(DoubleClickRow(List("NXHListViewPer"), QString::fromStdString("vorta://otro.nxh|"
                                                                               + std::to_string(otherPages[1]))));
    // Following the link replaces the whole book in the window, so everything checked from here on
    // belongs to otro.nxh.
    ASSERT_TRUE(WaitFor([&] { return form->mainNXHset().NXHFileName() == other; }));
    EXPECT_EQ(form->Editor()->MainPageNumber(), otherPages[1]);
    // The tab now explores the page shown, in the book shown.
    ASSERT_NE(Explorer(), nullptr);
    // The explorer starts a new search for the page it was led to, and its lists mean nothing
    // until that search has ended.
    ASSERT_TRUE(WaitFor([&] { return !Explorer()->LinkSearchRunning(); }));
    const TNXHoggetto* shown = form->mainNXHset().FindObject(0, otherPages[1]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Explorer()->findChild<QLabel*>("Lcorrente")->text(), QString::fromLatin1(shown->GetName().c_str()));
    EXPECT_TRUE(Explorer()->LinkingPages().empty());
    EXPECT_TRUE(Explorer()->ReachedObjects().empty());
}

// Fills the explorer from both searches, opens another book and checks that no row is left that
// points to an object of the first.
TEST_F(LinkExplorerWindowTest, ResultsOfTheOldBookAreGoneWhenAnotherOpens)
{
    form->Item("Ricercheipertestualiecancellazioni1")->trigger();
    TFricerca* explorer = Explorer();
    ASSERT_NE(explorer, nullptr);
    explorer->ChooseKind(0);
    // Takes the page's index, not its id or its row. The check of the current item that follows
    // makes sure the page was found in the list.
    explorer->SelectObject(startPage);
    ASSERT_TRUE(List("NXHListViewOgg").currentItem());
    explorer->findChild<QPushButton*>("IniziaRicerca")->click();
    ASSERT_TRUE(WaitFor([&] { return !explorer->ObjectSearchRunning(); }));
    explorer->StartLinkSearch();
    ASSERT_TRUE(WaitFor([&] { return !explorer->LinkSearchRunning(); }));
    // The two objects linked from the start page. Without this check the empty lists later could
    // simply mean that nothing had been found.
    ASSERT_EQ(explorer->ReachedObjects().size(), 2u);

    // Another book, opened through the window.
    form->OpenFileByExtension(other, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->mainNXHset().NXHFileName(), other);
    for (const char* list : {"NXHListViewOgg", "NXHListViewTrov", "NXHListViewDa", "NXHListViewPer"})
        EXPECT_EQ(List(list).count(), 0) << list << ": nothing of the old book is left to follow";
    // With the lists empty the go-to button has no target, so pressing it must leave the window on
    // the page it shows.
    const int32_t shown = form->Editor()->MainPageNumber();
    explorer->findChild<QPushButton*>("BVaiAPag")->click();
    EXPECT_EQ(form->Editor()->MainPageNumber(), shown);

    // The reload lists the new book's pages.
    explorer->findChild<QPushButton*>("BReload")->click();
    // Compared with the new book's own count for kind 0, so the test does not depend on how many
    // pages WriteBook() made.
    EXPECT_EQ(List("NXHListViewOgg").count(), form->mainNXHset().LiveObjectCount(0));
}

TEST_F(LinkExplorerWindowTest, DeletingTheSelectionHandsItToTheWindowsDeleteDialog)
{
    form->Item("Ricercheipertestualiecancellazioni1")->trigger();
    TFricerca* explorer = Explorer();
    ASSERT_NE(explorer, nullptr);
    explorer->ChooseKind(2); // embedded files
    QListWidget& objects = List("NXHListViewOgg");
    // The internet link is not counted as an embedded file, so datos.txt is the one row and row 0
    // is sure to be it.
    ASSERT_EQ(objects.count(), 1);
    objects.setCurrentRow(0);
    auto* erase = explorer->findChild<QPushButton*>("Bcanc");
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(erase->text(), "Borrar selección");
    erase->click();
    ASSERT_EQ(CountShown("TFCancella"), 1);
    // The objects travel as a list of void* values. One entry with the file's id shows that the
    // selection was passed on, and nothing besides it.
    const QVariantList given = ShownDialogs().back().Given("Objects").toList();
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(static_cast<TNXHoggetto*>(given[0].value<void*>())->GetId(), fileId);
    // The chosen file is still linked from the start page, so a dialog limited to unused objects
    // would not fit this selection.
    EXPECT_FALSE(ShownDialogs().back().Given("OnlyUnused").toBool());
}

} // namespace linkExplorerWindowTest

#include "LinkExplorerWindowTest.moc"
