// The keywords window's "Páginas que contienen" list follows the page
// being edited: a keyword just given to it lists it, one just taken from
// it no longer does, before the book is saved; after saving and starting
// again the list reads the same from the saved book. A keyword renamed in
// the global list reads in both lists as the book holds it.
#include "AuthoringWindow.h"

#include "book/uNXHListView.h"
#include "dialogs/u3keywordsF.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace keywordPagesListTest {

using namespace authwin;

const std::string kZero(1, '\0');

// The captions of a tree list's rows, each followed by ';'.
std::string TreeRows(QTreeWidget* list)
{
    std::string rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows += authtest::S(list->topLevelItem(i)->text(0)) + ";";
    return rows;
}

class KeywordPagesListTest : public AuthoringWindowTest {
protected:
    KeywordPagesListTest() : AuthoringWindowTest("keywordpages") {}

    TFKeywords* OpenKeywordsWindow()
    {
        EXPECT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Palabras claves"}));
        EXPECT_TRUE(tometest::waitUntil([] { return TFKeywords::Existing() && TFKeywords::Existing()->isVisible(); }))
            << "the keywords window did not show";
        return TFKeywords::Existing();
    }

    // A click on the global keyword's row; the page list then shows the
    // pages that hold it (its box ticked once).
    std::string PagesHolding(TFKeywords* window, const char* keyword)
    {
        const QList<QTreeWidgetItem*> found =
            window->NXHListViewKW->findItems(QString::fromLatin1(keyword), Qt::MatchExactly, 0);
        if (found.size() != 1)
            return "(no keyword row)";
        QTreeWidget* list = window->NXHListViewKW;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
        if (!tometest::waitUntil([&] { return list->currentItem() == found.front(); }))
            return "(not selected)";
        if (!window->CBListaPag->isChecked())
            QTest::mouseClick(window->CBListaPag, Qt::LeftButton, {}, QPoint(6, window->CBListaPag->height() / 2));
        QCoreApplication::processEvents();
        return TreeRows(window->NXHListViewPag);
    }
};

TEST_F(KeywordPagesListTest, ThePageListShowsThePageBeingEditedWithTheKeywordsItHoldsNow)
{
    // "Portada" holds "arte"; "Segunda" holds "historia".
    file = authtest::S(env.dir + "/claves.nxh");
    {
        TNXHset book;
        book.NewBook();
        std::vector<TNXHoggetto*> pages;
        for (const char* name : {"Portada", "Segunda", "Tercera"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(name);
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(name) + kZero));
            for (int slot = 0; slot < 20; ++slot)
                page->Rec().SetInt32At(RecPage::Keywords + 4 * slot, -1);
            pages.push_back(page);
        }
        std::vector<int32_t> keywords;
        for (const char* name : {"arte", "historia"}) {
            TNXHoggetto* keyword = book.NewObject(TOggettiHel::keyword);
            keyword->SetName(name);
            keywords.push_back(keyword->Index());
        }
        pages[0]->Rec().SetInt32At(RecPage::Keywords + 0, keywords[0]);
        pages[1]->Rec().SetInt32At(RecPage::Keywords + 0, keywords[1]);
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    ASSERT_EQ(form->Editor()->MainPageNumber(), 0);

    TFKeywords* window = OpenKeywordsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(PagesHolding(window, "historia"), "Segunda;");
    ASSERT_EQ(PagesHolding(window, "arte"), "Portada;");

    // "historia" given to the page shown...
    ASSERT_EQ(PagesHolding(window, "historia"), "Segunda;");
    QTest::mouseClick(window->AddKeyGloToPage, Qt::LeftButton);
    ASSERT_EQ(window->KeyList->count(), 2) << "the page did not get the keyword";
    EXPECT_EQ(PagesHolding(window, "historia"), "Portada;Segunda;");
    // ...and "arte" taken from it.
    const QList<QListWidgetItem*> arte = window->KeyList->findItems(QStringLiteral("arte"), Qt::MatchExactly);
    ASSERT_EQ(arte.size(), 1);
    QTest::mouseClick(window->KeyList->viewport(), Qt::LeftButton, {},
                      window->KeyList->visualItemRect(arte.front()).center());
    QTest::mouseClick(window->CancellaParolaChiave, Qt::LeftButton);
    ASSERT_EQ(window->KeyList->count(), 1) << "the keyword was not taken from the page";
    EXPECT_EQ(PagesHolding(window, "arte"), "");
    EXPECT_EQ(PagesHolding(window, "historia"), "Portada;Segunda;");

    // Saved, and the program started again on the saved book.
    window->close();
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    form.reset();
    OpenWindowOn(file);
    window = OpenKeywordsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PagesHolding(window, "historia"), "Portada;Segunda;");
    EXPECT_EQ(PagesHolding(window, "arte"), "");
}

// A new global keyword named by typing over its caption: the page list's
// box names the keyword by the name typed.
TEST_F(KeywordPagesListTest, ANewKeywordNamedByTypingGivesThePageListItsName)
{
    file = authtest::WriteBook(env.dir + "/nueva.nxh", {"Portada"});
    OpenWindowOn(file);
    TFKeywords* window = OpenKeywordsWindow();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->NuovaParolaGlobale, Qt::LeftButton);
    QTreeWidget* list = window->NXHListViewKW;
    ASSERT_TRUE(tometest::waitUntil([&] { return list->findChild<QLineEdit*>() != nullptr; }))
        << "the new keyword's caption is not being edited";
    QLineEdit* caption = list->findChild<QLineEdit*>();
    caption->selectAll();
    QTest::keyClicks(caption, QStringLiteral("musica"));
    QTest::keyClick(caption, Qt::Key_Return);
    ASSERT_TRUE(tometest::waitUntil([&] { return list->currentItem() && list->currentItem()->text(0) == "musica"; }))
        << "the keyword was not renamed";
    EXPECT_EQ(authtest::S(window->CBListaPag->text()), "Páginas que contienen \"musica\"");
}

// A keyword renamed by typing over its caption to a name another keyword
// has: the book keeps it under a name of its own, and both lists of the
// window read that name at once, as they do after the window is reloaded.
TEST_F(KeywordPagesListTest, AKeywordRenamedToANameInUseShowsTheNameTheBookGaveIt)
{
    file = authtest::S(env.dir + "/renombrar.nxh");
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName("Portada");
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Portada" + kZero));
        for (int slot = 0; slot < 20; ++slot)
            page->Rec().SetInt32At(RecPage::Keywords + 4 * slot, -1);
        std::vector<int32_t> keywords;
        for (const char* name : {"tortuga", "zorrito"}) {
            TNXHoggetto* keyword = book.NewObject(TOggettiHel::keyword);
            keyword->SetName(name);
            keywords.push_back(keyword->Index());
        }
        page->Rec().SetInt32At(RecPage::Keywords + 0, keywords[0]);
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    TFKeywords* window = OpenKeywordsWindow();
    ASSERT_NE(window, nullptr);
    QTreeWidget* list = window->NXHListViewKW;
    ASSERT_EQ(TreeRows(list), "tortuga;zorrito;");
    ASSERT_EQ(window->KeyList->count(), 1);

    // "tortuga" clicked, F2, "zorrito" typed over it, Enter.
    const QList<QTreeWidgetItem*> found = list->findItems(QStringLiteral("tortuga"), Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    ASSERT_TRUE(tometest::waitUntil([&] { return list->currentItem() == found.front(); }))
        << "the keyword row was not selected";
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(tometest::waitUntil([&] { return list->findChild<QLineEdit*>() != nullptr; }))
        << "the caption is not being edited";
    const QPointer<QLineEdit> caption = list->findChild<QLineEdit*>();
    caption->selectAll();
    QTest::keyClicks(caption, QStringLiteral("zorrito"));
    QTest::keyClick(caption, Qt::Key_Return);

    // The names the book holds, read from its objects.
    TNXHset* book = form->Editor()->LinkedNXHset();
    std::vector<std::string> names;
    auto readNames = [&] {
        names.clear();
        for (int i = 0; i < book->ObjectCount(T(TOggettiHel::keyword)); ++i)
            if (TNXHoggetto* keyword = book->FindObject(T(TOggettiHel::keyword), i); keyword && !keyword->IsFree())
                names.push_back(keyword->GetName());
        std::sort(names.begin(), names.end());
        return names == std::vector<std::string>{"zorrito", "zorrito 1"};
    };
    ASSERT_TRUE(tometest::waitUntil([&] { return (!caption || !caption->isVisible()) && readNames(); }))
        << "the book's keywords: " << ::testing::PrintToString(names);
    QCoreApplication::processEvents();

    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(authtest::S(list->topLevelItem(i)->text(0)));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, names);
    EXPECT_EQ(authtest::S(window->KeyList->item(0)->text()), "zorrito 1") << "the page's keyword row";
    EXPECT_EQ(authtest::S(window->CBListaPag->text()), "Páginas que contienen \"zorrito 1\"");
}

} // namespace keywordPagesListTest
