// The pages shown in the history box, back and forward, other books, and
// the recent-page menus.
#include "AuthoringFixture.h"

#include "authoring/uHistoryCommands.h"
#include "convert/u3impF.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <algorithm>

namespace historyCommandsTest {

using authtest::S;

class HistoryCommandsTest : public ::testing::Test, protected authtest::TBookWindow {
protected:
    HistoryCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        dir = S(env.dir) + "/";
    }
    std::string Book(const char* name, int pages)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < pages; ++i)
            texts.push_back(std::string(name) + std::to_string(i));
        return authtest::WriteBook(QString::fromStdString(dir + name + ".nxh"), texts);
    }
    QComboBox* Combo() { return form->findChild<QComboBox*>(QStringLiteral("HistoryCombo")); }
    std::vector<std::string> Entries()
    {
        std::vector<std::string> e;
        for (int i = 0; i < Combo()->count(); ++i)
            e.push_back(Combo()->itemText(i).toStdString());
        return e;
    }
    std::string E(const std::string& book, int page) { return "vorta://" + book + "|" + std::to_string(page); }
    void Show(int page)
    {
        form->Editor()->SetMainPageNumber(page);
        QCoreApplication::processEvents();
    }
    void Click(const char* name)
    {
        form->Item(name)->trigger();
        QCoreApplication::processEvents();
    }

    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string dir;
};

TEST_F(HistoryCommandsTest, BackThenANewPageKeepsTheLaterEntriesAndNeverACopy)
{
    const std::string book = Book("libro", 6);
    StartWindow(book);
    Reopen();
    ASSERT_NE(Combo(), nullptr);
    // The window started on a new book: its cover is the first entry.
    EXPECT_EQ(Entries(), (std::vector<std::string>{E("", 0), E(book, 0)}));
    EXPECT_TRUE(form->Item("BPrecedente")->isEnabled());
    EXPECT_FALSE(form->Item("Bseguente")->isEnabled());

    Show(1);
    Show(2);
    Show(3);
    EXPECT_EQ(Combo()->currentIndex(), 4);
    EXPECT_TRUE(form->Item("BPrecedente")->isEnabled());
    EXPECT_FALSE(form->Item("Bseguente")->isEnabled());
    EXPECT_FALSE(form->Item("Avanti1")->isEnabled());

    Click("BPrecedente");
    Click("Indietro1");
    EXPECT_EQ(form->Editor()->MainPageNumber(), 1);
    EXPECT_EQ(Combo()->currentIndex(), 2);
    EXPECT_TRUE(form->Item("Bseguente")->isEnabled());

    // The same page again adds nothing.
    Show(1);
    EXPECT_EQ(Entries().size(), 5u);

    Show(5);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{E("", 0), E(book, 0), E(book, 1), E(book, 5), E(book, 2), E(book, 3)}));
    EXPECT_EQ(Combo()->currentIndex(), 3);
    Click("Bseguente");
    EXPECT_EQ(form->Editor()->MainPageNumber(), 2);
    Click("Avanti1");
    EXPECT_EQ(form->Editor()->MainPageNumber(), 3);
    EXPECT_FALSE(form->Item("Bseguente")->isEnabled());

    // Choosing an entry in the box.
    form->HistoryCommands()->HistoryComboClick(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Editor()->MainPageNumber(), 0);
    EXPECT_EQ(Combo()->currentIndex(), 1);
    EXPECT_EQ(Entries().size(), 6u);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(HistoryCommandsTest, AnEntryOfAnotherBookOpensThatBookOnItsPage)
{
    const std::string first = Book("primero", 4);
    const std::string second = Book("segundo", 3);
    StartWindow(first);
    Reopen();
    Show(2);
    form->OpenFileByExtension(second, false);
    QCoreApplication::processEvents();
    Show(1);
    // The window started on a new book.
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{E("", 0), E(first, 0), E(first, 2), E(second, 0), E(second, 1)}));

    Click("BPrecedente");
    // Leaving a shown page stores it: the book counts as changed.
    if (form->IsModified())
        boxes.answerNext(platform::msgresult::No);
    Click("BPrecedente");
    EXPECT_EQ(form->mainNXHset().NXHFileName(), first);
    EXPECT_EQ(form->Editor()->MainPageNumber(), 2);
    EXPECT_EQ(Combo()->currentIndex(), 2);
    EXPECT_EQ(Entries().size(), 5u);
    if (form->IsModified())
        boxes.answerNext(platform::msgresult::No);
    Click("Bseguente");
    EXPECT_EQ(form->mainNXHset().NXHFileName(), second);
    EXPECT_EQ(form->Editor()->MainPageNumber(), 0);

    // Cover and contents enter the history as any page does.
    Show(2);
    Click("CoverButton");
    EXPECT_EQ(form->Editor()->MainPageNumber(), 0);
    EXPECT_EQ(Entries().back(), E(second, 1));
    EXPECT_EQ(Combo()->itemText(Combo()->currentIndex()).toStdString(), E(second, 0));
}

TEST_F(HistoryCommandsTest, AFortyPageBookFillsTheRecentPageMenusAndNeverOverSeventeen)
{
    StartWindow(Book("cuarenta", 40));
    THistoryCommands* history = form->HistoryCommands();
    ASSERT_NE(history, nullptr);
    // The page box's context menu has its separator for the entries.
    QMenu* chPag = form->Popup("PopupMenuChPag");
    const QList<QAction*> present = chPag->actions();
    if (std::none_of(present.begin(), present.end(),
                     [](QAction* a) { return a->objectName() == QStringLiteral("N39"); }))
        chPag->addSeparator()->setObjectName(QStringLiteral("N39"));
    Reopen();

    struct TMenuCase {
        QMenu* menu;
        const char* separator;
        int fixed; // items up to and including the separator
    };
    std::vector<TMenuCase> menus = {{form->Menu("Collegamentospecialevelocea1"), "N38", 2}, {chPag, "N39", 2}};
    if (QMenu* goTo = history->MenuNamed("Vaiapagina1"))
        menus.push_back({goTo, "N37", static_cast<int>(goTo->actions().size() -
                                                       THistoryCommands::PageEntries(goTo, "N37").size())});
    auto pagesOf = [](QMenu* menu, const char* separator) {
        std::vector<int> pages;
        for (QAction* a : THistoryCommands::PageEntries(menu, separator))
            pages.push_back(a->data().toInt());
        return pages;
    };
    const std::vector<int> opened = {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (const TMenuCase& m : menus) {
        ASSERT_NE(m.menu, nullptr);
        EXPECT_EQ(pagesOf(m.menu, m.separator), opened) << m.separator;
        EXPECT_EQ(m.menu->actions().size(), m.fixed + 15) << m.separator;
    }
    ASSERT_FALSE(THistoryCommands::PageEntries(chPag, "N39").isEmpty());
    EXPECT_EQ(THistoryCommands::PageEntries(chPag, "N39").last()->text().toStdString(),
              S(QString::fromLatin1(form->mainNXHset().FindObject(0, 0)->GetName())) + " (@0)");

    // A new page goes to the top, an existing one keeps its place.
    Show(30);
    Show(5);
    Show(31);
    Show(32);
    for (const TMenuCase& m : menus) {
        const std::vector<int> pages = pagesOf(m.menu, m.separator);
        ASSERT_GE(pages.size(), 3u);
        EXPECT_EQ(pages[0], 32) << m.separator;
        EXPECT_EQ(pages[1], 31) << m.separator;
        EXPECT_EQ(pages[2], 30) << m.separator;
        EXPECT_NE(std::find(pages.begin(), pages.end(), 5), pages.end()) << m.separator;
        EXPECT_LE(m.menu->actions().size(), 17) << m.separator;
    }

    // The go-to-page entry shows its page.
    QAction* entry = THistoryCommands::PageEntries(chPag, "N39").last();
    const int page = entry->data().toInt();
    entry->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Editor()->MainPageNumber(), page);

    // A new book empties the menus.
    if (form->IsModified())
        boxes.answerNext(platform::msgresult::No);
    form->FileNew();
    QCoreApplication::processEvents();
    for (const TMenuCase& m : menus)
        EXPECT_TRUE(pagesOf(m.menu, m.separator).size() <= 1u) << m.separator;
}

// After an import the go-to-page menu holds the book's pages: those of a
// book the import made (none of the book before), and the pages an import
// into the open book added; an entry shows its page, and the history goes
// back and forward over it.
TEST_F(HistoryCommandsTest, AnImportEntersItsPagesInTheRecentPageMenus)
{
    StartWindow(Book("libro", 3));
    Reopen();
    QMenu* goTo = form->HistoryCommands()->MenuNamed("Vaiapagina1");
    ASSERT_NE(goTo, nullptr);
    auto entries = [&] {
        std::vector<std::string> shown;
        for (QAction* a : THistoryCommands::PageEntries(goTo, "N37"))
            shown.push_back(a->text().toStdString());
        return shown;
    };
    // The live pages of the book as the menu names them, the last on top.
    auto livePages = [&](int32_t from) {
        std::vector<std::string> pages;
        TNXHset& book = form->mainNXHset();
        for (int32_t i = from; i < book.ObjectCount(0); ++i)
            if (TNXHoggetto* p = book.FindObject(0, i); p && !p->IsFree())
                pages.insert(pages.begin(), S(QString::fromLatin1(p->GetName())) + " (@" + std::to_string(i) + ")");
        return pages;
    };
    const std::string rtf = dir + "capitulos.rtf";
    tometest::writeFile(QString::fromStdString(rtf),
                        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n\\pard uno\\par\\page\n\\pard dos\\par\\page\n"
                        "\\pard tres\\par\\page\n\\pard cuatro\\par\n}");

    // Opened, the document makes a new book of its pages.
    form->OpenFileByExtension(rtf, false);
    QCoreApplication::processEvents();
    ASSERT_GE(form->mainNXHset().LiveObjectCount(0), 5);
    EXPECT_EQ(entries(), livePages(0));

    // Dropped on the page, it adds its pages to the open book.
    const int32_t before = form->mainNXHset().ObjectCount(0);
    TFimp::SetRunner([](TFimp& d) {
        d.BOkClick();
        return d.result();
    });
    form->EditorDropFile(nullptr, {rtf}, nullptr);
    TFimp::SetRunner(nullptr);
    QCoreApplication::processEvents();
    const std::vector<std::string> added = livePages(before);
    ASSERT_GE(added.size(), 4u);
    std::vector<std::string> top = entries();
    top.resize(std::min(top.size(), added.size()));
    EXPECT_EQ(top, added);
    EXPECT_LE(goTo->actions().size(), 17);

    // The entry on top shows its page; back and forward pass over it.
    QAction* last = THistoryCommands::PageEntries(goTo, "N37").front();
    const int page = last->data().toInt();
    const int shownBefore = form->Editor()->MainPageNumber();
    ASSERT_NE(shownBefore, page);
    last->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Editor()->MainPageNumber(), page);
    Click("Indietro1");
    EXPECT_EQ(form->Editor()->MainPageNumber(), shownBefore);
    ASSERT_TRUE(form->Item("Avanti1")->isEnabled());
    Click("Avanti1");
    EXPECT_EQ(form->Editor()->MainPageNumber(), page);
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace historyCommandsTest
