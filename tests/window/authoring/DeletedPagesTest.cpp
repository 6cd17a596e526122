// Pages deleted with Hipertexto > "Borrar páginas...": what is left of
// them (history entries, page-menu entries, chapter-tree nodes) shows no
// page that no longer exists and so makes no empty page in its slot; and a
// page that a frame set shows counts as used, so that deleting it clears
// the frame's reference instead of leaving the layout naming a free slot.
#include "BookPieces.h"
#include "AuthoringWindow.h"

#include "book/uNXHListView.h"
#include "book/uNXHorderedTree.h"
#include "convert/uFprint.h"
#include "dialogs/u3album.h"
#include "dialogs/u3cancella.h"
#include "pageview/uNXHframeTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace deletedPagesTest {

using namespace authwin;
using tometest::ModalAnswer;

const std::string kZero(1, '\0');

TNXHoggetto* NewNamedPage(TNXHset& book, const std::string& name)
{
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetName(name);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + name + kZero));
    return page;
}

// The names of the live pages of a book file, in slot order; the free
// slots as "-".
std::string PagesOf(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return "(not loaded)";
    std::string out;
    for (int i = 0; i < book.ObjectCount(0); ++i) {
        TNXHoggetto* page = book.FindObject(0, i);
        out += (page && !page->IsFree() ? page->GetName() : std::string("-")) + ";";
    }
    return out;
}

// The same for the book the window holds.
std::string PagesOf(TNXHset& book)
{
    std::string out;
    for (int i = 0; i < book.ObjectCount(0); ++i) {
        TNXHoggetto* page = book.FindObject(0, i);
        out += (page && !page->IsFree() ? page->GetName() : std::string("-")) + ";";
    }
    return out;
}

// The item of the album's list that shows the named object.
QTreeWidgetItem* ListItem(TNXHListView* list, const std::string& name)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if (TNXHoggetto* o = list->ItemObject(*it); o && o->GetName() == name)
            return *it;
    return nullptr;
}

class DeletedPagesTest : public AuthoringWindowTest {
protected:
    DeletedPagesTest() : AuthoringWindowTest("deleted") {}

    // Hipertexto > Borrar páginas: the named pages picked in the list
    // (the first with a click, the others with Ctrl+click), then "Borrar"
    // or "Borrar todo lo no utilizado"; the report is read once the
    // search is over, OK deletes, and the album closes with Ok.
    void DeleteThroughAlbum(const std::vector<std::string>& names, bool onlyUnused)
    {
        report.clear();
        bool picked = false;
        ModalAnswer deletion(
            [](QWidget* w) {
                auto* d = qobject_cast<TFCancella*>(w);
                return d && !d->Searching();
            },
            [this](QWidget* w) {
                auto* d = static_cast<TFCancella*>(w);
                report = authtest::S(d->MemoList->toPlainText());
                QTest::mouseClick(d->BOk, Qt::LeftButton);
            });
        ModalAnswer album(tometest::modalOf<TFalbum>(), [&](QWidget* w) {
            auto* d = static_cast<TFalbum*>(w);
            picked = true;
            for (size_t i = 0; i < names.size(); ++i) {
                QTreeWidgetItem* item = ListItem(d->NXHListViewImg, names[i]);
                if (!item) {
                    picked = false;
                    break;
                }
                d->NXHListViewImg->scrollToItem(item);
                QTest::mouseClick(d->NXHListViewImg->viewport(), Qt::LeftButton,
                                  i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                                  d->NXHListViewImg->visualItemRect(item).center());
            }
            std::vector<TNXHoggetto*> selected;
            d->NXHListViewImg->GetSelectedObjects(selected);
            picked = picked && selected.size() == names.size();
            if (picked)
                QTest::mouseClick(onlyUnused ? d->BDelUnused : d->BCanc, Qt::LeftButton);
            QTest::mouseClick(d->BOk, Qt::LeftButton);
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Borrar páginas"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return album.answered(); })) << "the album never came";
        ASSERT_TRUE(picked) << "the pages could not be picked in the album";
        ASSERT_TRUE(deletion.answered()) << "the delete dialog never came";
        QCoreApplication::processEvents();
    }

    void Save()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    }

    std::string report;
};

// --- what is left of a deleted page ------------------------------------------------

class LeftoversOfADeletedPage : public DeletedPagesTest {
protected:
    void SetUp() override
    {
        // Three named pages and the predefined order that lists them.
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::Title, std::string("Libro de tres"));
        for (const char* name : {"Uno", "Dos", "Tres"})
            NewNamedPage(book, name);
        {
            TNXHorderedTree order;
            order.SetLinkedNXHset(&book);
            order.Reload();
            order.StoreTree();
        }
        file = authtest::S(env.dir + "/tres.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        OpenWindowOn(file);
        ASSERT_EQ(form->Editor()->MainPageNumber(), 0);
    }

    // The entry of Ver > Pasar a la página that names the page.
    QAction* PageMenuEntry(int32_t page)
    {
        QMenu* menu = form->Menu("Vaiapagina1");
        if (!menu)
            return nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == page)
                return a;
        return nullptr;
    }

    void GoThroughPageMenu(int32_t page)
    {
        QAction* entry = PageMenuEntry(page);
        ASSERT_NE(entry, nullptr) << "no entry for page " << page;
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Ver", "Pasar a la página", entry->text()}));
        QCoreApplication::processEvents();
    }

    // Page "Dos" shown, then deleted while shown: the editor goes to page 0.
    void ShowDosAndDeleteIt()
    {
        GoThroughPageMenu(1);
        ASSERT_EQ(form->Editor()->MainPageNumber(), 1);
        DeleteThroughAlbum({"Dos"}, false);
        ASSERT_EQ(PagesOf(form->mainNXHset()), "Uno;-;Tres;");
        ASSERT_EQ(form->Editor()->MainPageNumber(), 0);
    }

    std::string file;
};

TEST_F(LeftoversOfADeletedPage, PrevioSkipsTheDeletedPage)
{
    ShowDosAndDeleteIt();
    auto* history = form->findChild<QComboBox*>(QStringLiteral("HistoryCombo"));
    ASSERT_NE(history, nullptr);
    // The last entries: Dos, then Uno once Dos was deleted.
    const int current = history->currentIndex();
    ASSERT_EQ(current, history->count() - 1);
    ASSERT_GE(current, 2);
    ASSERT_TRUE(history->itemText(current - 1).endsWith(QStringLiteral("|1")));
    ASSERT_TRUE(history->itemText(current - 2).endsWith(QStringLiteral("|0")));

    ASSERT_TRUE(tometest::clickToolButton(form.get(), form->Item("BPrecedente")));
    QCoreApplication::processEvents();
    EXPECT_EQ(PagesOf(form->mainNXHset()), "Uno;-;Tres;") << "going back made a page";
    EXPECT_EQ(history->currentIndex(), current - 2) << "the entry of the deleted page was not passed over";
    EXPECT_EQ(form->Editor()->MainPageNumber(), 0);

    Save();
    EXPECT_EQ(PagesOf(file), "Uno;-;Tres;");
}

TEST_F(LeftoversOfADeletedPage, ItsPageMenuEntrySaysThePageIsGone)
{
    ShowDosAndDeleteIt();
    ASSERT_NE(PageMenuEntry(1), nullptr) << "the entry of the deleted page stays in the menu";

    ModalAnswer gone(tometest::messageBoxSaying("ya no existe"),
                     [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
    GoThroughPageMenu(1);
    tometest::waitUntil([&] { return gone.answered(); }, 5000);
    EXPECT_TRUE(gone.answered()) << "the user was not told that the page is gone";
    EXPECT_EQ(PagesOf(form->mainNXHset()), "Uno;-;Tres;") << "the entry made a page";
    EXPECT_EQ(form->Editor()->MainPageNumber(), 0);

    Save();
    EXPECT_EQ(PagesOf(file), "Uno;-;Tres;");
}

TEST_F(LeftoversOfADeletedPage, ItsNodeInThePageOrderPreviewsNothingEvenWhenCancelled)
{
    DeleteThroughAlbum({"Dos"}, false);
    ASSERT_EQ(PagesOf(form->mainNXHset()), "Uno;-;Tres;");

    int32_t previewed = -2;
    bool clicked = false;
    ModalAnswer order(tometest::modalOf<TFprint>(), [&](QWidget* w) {
        auto* d = static_cast<TFprint*>(w);
        if (!d->CBante->isChecked())
            QTest::mouseClick(d->CBante, Qt::LeftButton);
        const int32_t before = d->PreviewOrd->MainPageNumber();
        TNXHorderedTree* tree = d->NXHorderedTree1;
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (TNXHorderedTree::KindOf(*it) == TNXHnodeKind::Page && TNXHorderedTree::NodeId(*it) == 1)
                node = *it;
        if (node) {
            tree->scrollToItem(node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            clicked = tree->currentItem() == node;
            // The preview follows the selection once the tree settles.
            tometest::waitUntil([&] { return d->PreviewOrd->MainPageNumber() != before; }, 5000);
            previewed = d->PreviewOrd->MainPageNumber();
        }
        QTest::mouseClick(d->BAnnulla, Qt::LeftButton);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Página y orden predefinidos - TOC"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return order.answered(); })) << "the page order dialog never came";
    ASSERT_TRUE(clicked) << "the leftover node of the deleted page was not in the tree";
    EXPECT_NE(previewed, 1) << "the preview showed a page in the deleted page's slot";
    EXPECT_EQ(PagesOf(form->mainNXHset()), "Uno;-;Tres;") << "the preview made a page";

    Save();
    EXPECT_EQ(PagesOf(file), "Uno;-;Tres;");
}

// --- a page shown in a frame set ---------------------------------------------------

// The frames of a page's stored layout, read from the file with the frame
// tree reader: "name=page" for each leaf, in layout order.
std::string LayoutOf(const std::string& file, int32_t pageIndex)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return "(not loaded)";
    TNXHoggetto* map = book.GetPageFrameMap(pageIndex);
    if (!map || map->IsFree())
        return "(no layout)";
    TMemoryStream data(map->ReadDataBytes());
    TNonVisCornice root;
    root.SetBook(&book);
    root.ReadFrameTree(data, map->Rec().Get(RecFrameMap::FrameRecordSize));
    std::string out;
    std::function<void(const TNonVisCornice&)> walk = [&](const TNonVisCornice& node) {
        if (node.ChildCount() == 0)
            out += node.Record().Name() + "=" + std::to_string(node.Record().PageRef()) + ";";
        for (size_t i = 0; i < node.ChildCount(); ++i)
            walk(node.Child(i));
    };
    walk(root);
    return out;
}

class APageShownInAFrame : public DeletedPagesTest {
protected:
    void SetUp() override
    {
        // "Marcos" shows "Lateral" in a 30 % frame above itself; "Suelta"
        // is used nowhere.
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::Title, std::string("Libro con marcos"));
        NewNamedPage(book, "Portada");
        TNXHoggetto* marcos = NewNamedPage(book, "Marcos");
        TNXHoggetto* lateral = NewNamedPage(book, "Lateral");
        NewNamedPage(book, "Suelta");
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("arriba", 0, 0, 30, lateral->Index());
        root.AddChild().Record() = tometest::FrameRecord("abajo", 3, 2, 0, marcos->Index());
        ASSERT_TRUE(tometest::SplitPage(book, *marcos, root));
        file = authtest::S(env.dir + "/marcos.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        ASSERT_EQ(LayoutOf(file, 1), "arriba=2;abajo=1;");
        OpenWindowOn(file);
        ASSERT_EQ(form->Editor()->MainPageNumber(), 0);
    }

    std::string file;
};

TEST_F(APageShownInAFrame, IsReportedAsUsedAndKeptByDeletingTheUnused)
{
    DeleteThroughAlbum({"Lateral", "Suelta"}, true);
    EXPECT_NE(report.find("+ \"LATERAL\""), std::string::npos) << report;
    EXPECT_NE(report.find("    - Marcos   {como marco de un conjunto de marcos}"), std::string::npos) << report;
    EXPECT_NE(report.find("- \"SUELTA\" parece ser sin uso"), std::string::npos) << report;
    EXPECT_EQ(report.find("\"LATERAL\" parece ser sin uso"), std::string::npos) << report;
    EXPECT_EQ(PagesOf(form->mainNXHset()), "Portada;Marcos;Lateral;-;");

    Save();
    EXPECT_EQ(PagesOf(file), "Portada;Marcos;Lateral;-;");
    EXPECT_EQ(LayoutOf(file, 1), "arriba=2;abajo=1;");
}

TEST_F(APageShownInAFrame, DeletedAnywayItLeavesTheFrameWithoutAPage)
{
    DeleteThroughAlbum({"Lateral"}, false);
    EXPECT_NE(report.find("    - Marcos   {como marco de un conjunto de marcos}"), std::string::npos) << report;
    EXPECT_EQ(PagesOf(form->mainNXHset()), "Portada;Marcos;-;Suelta;");

    Save();
    EXPECT_EQ(PagesOf(file), "Portada;Marcos;-;Suelta;");
    // The frame no longer names the free slot; the page's own frame stays.
    EXPECT_EQ(LayoutOf(file, 1), "arriba=-1;abajo=1;");
}

} // namespace deletedPagesTest
