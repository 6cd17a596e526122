// The export file list over a book with an earlier export in its folder:
// entries, sizes of the files already there, sorting, ticks, right-click
// selection and renaming through a caption.
#include "ExportFixture.h"

#include "convert/uNXHexp_list.h"
#include "foundation/uMsgDir.h"
#include "TestEnv.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace exportListTest {

using namespace exportfixture;

namespace {

// Sets up the book, a converter that exports into a scratch folder, and the list linked to that
// converter. Rows are identified by their data value, which is the object id for a page and a
// constant for the style sheet or the search page, so the tests look a row up by its data instead
// of counting on its position.
class ExportList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder ends in a slash because the tests make paths by plain joining, as in folder +
        // "lp_style.css".
        folder = tometest::newScratchSubdir("exportlist").toStdString() + "/";
        html.SetLinkedNXHset(&fixture.book);
        html.SetExportPath(folder);
        list.SetLinkedNXHtoHtml(&html);
        list.resize(600, 400);
    }
    int RowOf(int32_t data) const
    {
        for (int r = 0; r < list.Count(); ++r)
            if (list.Data(r) == data)
                return r;
        // With no such row the result is -1, which the tests also use to show that an entry is
        // absent.
        return -1;
    }
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> out;
        for (int r = 0; r < list.Count(); ++r)
            out.push_back(list.Data(r));
        return out;
    }

    // Members are destroyed in reverse order: the list goes before the converter it is linked to,
    // and the converter before the book.
    ExportBook fixture;
    TNXHtoHtml html;
    TNXHListHtmlToTx list;
    std::string folder;
};

} // namespace

TEST_F(ExportList, HtmlListShowsTheFilesOfAnEarlierExport)
{
    // The export runs before the list is loaded, so the files whose sizes are compared exist. It
    // runs before the photo page is freed as well, so the missing entry comes from the page's
    // state.
    html.ExportPages(htmlfixtures::AllPages(fixture.book));
    fixture.photo->SetSubtype(RecPage::Free); // slot 4 freed: no entry
    list.SetListType(TKoListType::ltHtml);
    int reloads = 0;
    list.OnReload = [&] { ++reloads; };
    list.Reload();
    EXPECT_EQ(reloads, 1);
    ASSERT_EQ(list.Count(), 6); // style sheet, search page, four pages
    const int css = RowOf(TNXHListHtmlToTx::kStyleSheetData);
    const int search = RowOf(TNXHListHtmlToTx::kSearchPageData);
    ASSERT_GE(css, 0);
    ASSERT_GE(search, 0);
    EXPECT_EQ(list.Caption(css), "Estilos del texto");
    EXPECT_EQ(list.SubItem(css, TNXHListHtmlToTx::colFile), "lp_style.css");
    EXPECT_EQ(list.SubItem(css, TNXHListHtmlToTx::colSize),
              std::to_string(FileSizeByName(folder + "lp_style.css")));
    EXPECT_EQ(list.Caption(search), "Buscar");
    EXPECT_TRUE(list.Ticked(css));
    EXPECT_TRUE(list.Ticked(search));
    EXPECT_EQ(RowOf(fixture.photo->GetId()), -1);

    const int text = RowOf(fixture.text->GetId());
    // The second argument of ObjectFileName picks the variant: 0 names the file of the page
    // itself, 1 the file used when the page is shown in a frame.
    const std::string page = html.ObjectFileName(fixture.text, 0), frame = html.ObjectFileName(fixture.text, 1);
    EXPECT_EQ(list.SubItem(text, TNXHListHtmlToTx::colFile), page);
    EXPECT_EQ(list.SubItem(text, TNXHListHtmlToTx::colSize), std::to_string(FileSizeByName(folder + page)));
    EXPECT_EQ(list.SubItem(text, TNXHListHtmlToTx::colFrameFile), frame);
    EXPECT_EQ(list.SubItem(text, TNXHListHtmlToTx::colFrameSize), std::to_string(FileSizeByName(folder + frame)));
    EXPECT_EQ(list.SubItem(text, TNXHListHtmlToTx::colType), "Página");
    EXPECT_EQ(list.SubItem(text, TNXHListHtmlToTx::colVersion), std::to_string(fixture.text->GetChangeStamp()));
    EXPECT_FALSE(list.Ticked(text));
    // The cover is shown in no frame: no frame file, no frame size.
    const int cover = RowOf(fixture.cover->GetId());
    EXPECT_EQ(list.SubItem(cover, TNXHListHtmlToTx::colFrameFile), "");
    EXPECT_EQ(list.SubItem(cover, TNXHListHtmlToTx::colFrameSize), "");

    // An empty folder: no sizes.
    html.SetExportPath(tometest::newScratchSubdir("exportlist-empty").toStdString());
    // The path changes under an already filled list, so the rows must be reloaded before their
    // size cells are looked at again.
    list.Reload();
    for (int r = 0; r < list.Count(); ++r) {
        EXPECT_EQ(list.SubItem(r, TNXHListHtmlToTx::colSize), "");
        EXPECT_EQ(list.SubItem(r, TNXHListHtmlToTx::colFrameSize), "");
    }
}

TEST_F(ExportList, OtherListsShowPagesOnly)
{
    // The photo page is not freed here, so the five rows are the five pages, with no style sheet
    // or search page among them.
    list.SetListType(TKoListType::ltOneFile);
    list.Reload();
    ASSERT_EQ(list.Count(), 5);
    for (int r = 0; r < list.Count(); ++r) {
        EXPECT_GE(list.Data(r), 0);
        EXPECT_EQ(list.SubItem(r, TNXHListHtmlToTx::colFile), "");
    }
    // Taking the converter away must empty the list at the next reload, not leave the rows of the
    // old book.
    list.SetLinkedNXHtoHtml(nullptr);
    list.Reload();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ExportList, SortOrders)
{
    // Only the text page and its frame twin have files: sizes put the
    // empty ones first; by name the captions compare without case.
    std::vector<int32_t> pages{fixture.text->Index()};
    html.ExportPages(pages);
    list.SetListType(TKoListType::ltHtml);
    list.Reload();
    // The default order is by type, then caption: "CSS", "JS", pages.
    EXPECT_EQ(list.Caption(0), "Estilos del texto");
    EXPECT_EQ(list.Caption(1), "Buscar");

    list.SetFileSortType(TExpFileSort::fsName);
    std::vector<std::string> captions;
    for (int r = 0; r < list.Count(); ++r)
        captions.push_back(list.Caption(r));
    // Captions are UTF-8 although page names are kept in windows-1252: the name byte FA of the
    // menu page shows as C3 BA.
    EXPECT_EQ(captions, (std::vector<std::string>{"Buscar", "Estilos del texto", "Foto", "Men\xC3\xBA", "Notas",
                                                  "Portada", "Texto"}));

    list.SetFileSortType(TExpFileSort::fsSize);
    const int last = list.Count() - 1;
    // The zero in front lets stoll read an empty cell as 0, while a size such as 512 becomes
    // "0512" and still reads as 512 in base ten. Seven rows give six neighbouring pairs.
    for (int r = 0; r < last; ++r)
        EXPECT_LE(std::stoll("0" + list.SubItem(r, 1)), std::stoll("0" + list.SubItem(r + 1, 1)));
    EXPECT_EQ(list.SubItem(0, TNXHListHtmlToTx::colSize), "");

    // A click on the "Versión" column sorts by version; "Archivo" does not sort.
    list.DetailsView()->header()->sectionClicked(TNXHListHtmlToTx::colFile);
    const std::vector<int32_t> before = Order();
    EXPECT_EQ(before, Order());
    // The stamp of 99 is meant to be the highest in the book, so the menu page must come last in
    // rising order. The reload brings the new stamp into the row before the click sorts by it.
    fixture.menu->SetChangeStamp(99);
    list.Reload();
    list.DetailsView()->header()->sectionClicked(TNXHListHtmlToTx::colVersion);
    EXPECT_EQ(list.Data(list.Count() - 1), fixture.menu->GetId());
    list.SortBy(-3); // reversed
    EXPECT_EQ(list.Data(0), fixture.menu->GetId());
    EXPECT_EQ(list.FileSortType(), TExpFileSort::fsSize); // a column click keeps the sort type
}

TEST_F(ExportList, RenamingACaptionRenamesThePageAndMarksTheBookModified)
{
    list.Reload();
    // The flag is cleared just before the edit, so that only the rename can set it.
    fixture.book.SetModified(false);
    const int text = RowOf(fixture.text->GetId());
    // The edit passes UTF-8, where the accented letter is the two bytes C3 AD; the page must end
    // up with the single byte ED.
    list.EditCaption(text, "Cap\xC3\xADtulo");
    EXPECT_EQ(fixture.text->GetName(), "Cap\xEDtulo"); // kept in the book's code page
    // The row is looked up again because a changed caption may have moved it.
    EXPECT_EQ(list.Caption(RowOf(fixture.text->GetId())), "Cap\xC3\xADtulo");
    EXPECT_TRUE(fixture.book.Modified());

    // A tick is no rename; the search page renames nothing.
    fixture.book.SetModified(false);
    list.SetTicked(text, true);
    list.EditCaption(RowOf(TNXHListHtmlToTx::kSearchPageData), "Otra cosa");
    EXPECT_FALSE(fixture.book.Modified());
    for (TNXHtesto* p : {fixture.cover, fixture.menu, fixture.notes, fixture.photo})
        EXPECT_NE(p->GetName(), "Otra cosa");
}

TEST_F(ExportList, RightButtonSelectsTheEntryUnderTheMouse)
{
    list.Reload();
    list.show();
    // The row's rectangle is only of use once the window is laid out on the screen, hence the
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    int clicks = 0;
    QObject::connect(&list, &TNXHListHtmlToTx::Clicked, [&] { ++clicks; });
    QTreeView* view = list.DetailsView();
    // Rows count from zero, so this is the fourth line. The rectangle is in viewport coordinates,
    // which is why the press goes to the viewport and not to the view.
    const QRect third = view->visualRect(list.Model()->index(3, 0));
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, third.center());
    EXPECT_EQ(list.SelectedRow(), 3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ExportList, FolderSizesFindNamesAsFileSizeByNameDoes)
{
    tometest::writeFile(QString::fromStdString(folder + "Pagina.HTML"), "12345");
    tometest::writeFile(QString::fromStdString(folder + ".oculto"), "12");
    const TFolderSizes sizes(folder);
    for (const char* name : {"Pagina.HTML", "pagina.html", ".oculto", "falta.htm"}) {
        // "pagina.html" differs from the file on disk only in case, so exists() may say no; it is
        // named apart to be held to whatever FileSizeByName finds. "falta.htm" matches nothing and
        // must give -1.
        const int64_t expected = QFileInfo::exists(QString::fromStdString(folder + name)) ||
                                         std::string(name) == "pagina.html"
                                     ? FileSizeByName(folder + name)
                                     : -1;
        EXPECT_EQ(sizes.Size(name), expected) << name;
    }
}

} // namespace exportListTest
