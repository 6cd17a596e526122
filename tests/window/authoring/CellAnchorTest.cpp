// Insertar > Ancla with the caret in a table cell puts the anchor into
// that cell at the caret, the window goes on drawing, the cell keeps the
// caret, and the anchor is in the cell when the saved book is opened
// again in a new main window.
#include "AuthoringWindow.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "pageview/uNXHvisu_table.h"

#include <QApplication>
#include <QTest>

namespace cellAnchorTest {

using namespace authwin;

constexpr uint8_t kMarkerType = 11;
constexpr uint8_t kAnchorSubtype = 14;

// The index of the page whose title ends so (titles are in the book's
// code page), -1 when none.
int32_t PageTitled(TNXHset& book, const std::string& ending)
{
    for (int32_t i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree()) {
            const std::string title = page->GetName();
            if (title.size() >= ending.size() && title.compare(title.size() - ending.size(), ending.size(), ending) == 0)
                return i;
        }
    return -1;
}

// The anchors among the objects of a box's paragraphs.
std::vector<TNXHoggetto*> AnchorsIn(TNXHbox* box)
{
    std::vector<TNXHoggetto*> found;
    if (!box)
        return found;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        for (TNXHoggetto* o : box->Model().Paragraph(i).Objects())
            if (o && o->Type() == kMarkerType && o->Subtype() == kAnchorSubtype)
                found.push_back(o);
    return found;
}

class CellAnchorTest : public AuthoringWindowTest {
protected:
    CellAnchorTest() : AuthoringWindowTest("cellanchor") {}

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
};

TEST_F(CellAnchorTest, TheAnchorGoesInAtTheCaretOfTheTextOrOfACellAndIsThereAfterSavingAndOpeningAgain)
{
    const std::string name = authtest::S(env.dir + "/ejemplos.nxh");
    int32_t objectsPage = -1;
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        objectsPage = PageTitled(examples, ", tablas y formularios");
        ASSERT_TRUE(SaveBook(examples, name, 2, false));
    }
    ASSERT_GE(objectsPage, 0);
    const std::string intro = "Una tabla con tres columnas";
    const struct {
        const char* name;
        bool inCell;
    } cases[] = {{"the page's text", false}, {"the cell \"Ordenar datos\"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TNXHset examples;
            BuildExamplesBook(examples);
            ASSERT_TRUE(SaveBook(examples, name, 2, false));
        }
        OpenWindowOn(name);
        form->Editor()->SetMainPageNumber(objectsPage);
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Table()->isVisible(); })) << "no table shown";

        // A click into the cell, or into the line above the table, then End.
        TNXHbox* box = nullptr;
        int paragraph = 0;
        if (c.inCell) {
            box = Table()->CellBox(1, 2);
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(box->Model().Paragraph(0).text, "Ordenar datos");
        } else {
            box = Box();
            for (paragraph = 0; paragraph < box->Model().ParagraphCount(); ++paragraph)
                if (box->Model().Paragraph(paragraph).text.rfind(intro, 0) == 0)
                    break;
            ASSERT_LT(paragraph, box->Model().ParagraphCount()) << authtest::Texts(box);
        }
        const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{paragraph, 1});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(at.x + 1, at.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }))
            << "the click did not put the caret there";
        QTest::keyClick(box, Qt::Key_End);
        const std::string before = box->Model().Paragraph(paragraph).text;
        ASSERT_EQ(box->GetSelStart().paragraph, paragraph);
        ASSERT_EQ(box->GetSelStart().character, static_cast<int>(before.size()));
        const size_t anchorsInText = AnchorsIn(Box()).size();

        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Ancla"})) << "no Insertar > Ancla to click";
        // The window is drawn with the anchor in it (a synchronous paint).
        form->repaint();
        QCoreApplication::processEvents();

        // The anchor is the one object added, at the caret; it takes the
        // focus, as a placed object does, in the text and in a cell alike.
        const std::vector<TNXHoggetto*> anchors = AnchorsIn(box);
        ASSERT_EQ(anchors.size(), c.inCell ? 1u : anchorsInText + 1) << authtest::Texts(box);
        EXPECT_EQ(box->Model().Paragraph(paragraph).text.substr(0, before.size()), before);
        EXPECT_EQ(box->Model().Paragraph(paragraph).TextLength(), static_cast<int>(before.size()) + 1)
            << "the anchor is not at the caret";
        if (c.inCell) {
            EXPECT_EQ(Table()->CellBox(1, 2), box) << "the cell was made again";
            EXPECT_EQ(AnchorsIn(Box()).size(), anchorsInText) << "the anchor went into the page's text";
        }
        auto* placed = qobject_cast<QWidget*>(anchors.back()->Control());
        ASSERT_NE(placed, nullptr) << "the anchor has no control";
        EXPECT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == placed; }, 3000))
            << "the new anchor did not take the focus";
        EXPECT_EQ(placed->parentWidget(), box);
        EXPECT_TRUE(form->IsModified());

        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_FALSE(form->IsModified());

        // A new start of the program on the saved book.
        form.reset();
        StartWindow(name);
        Reopen(objectsPage);
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Table()->isVisible(); }))
            << "no table after reopening";
        TNXHbox* reopened = c.inCell ? Table()->CellBox(1, 2) : Box();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->Model().Paragraph(paragraph).text.substr(0, before.size()), before);
        EXPECT_EQ(reopened->Model().Paragraph(paragraph).TextLength(), static_cast<int>(before.size()) + 1);
        EXPECT_EQ(AnchorsIn(reopened).size(), anchors.size()) << "the anchor was not saved: " << authtest::Texts(reopened);
        if (c.inCell) {
            EXPECT_EQ(AnchorsIn(Box()).size(), anchorsInText);
        }
        for (int r = 0; r < Table()->GetRowCount(); ++r) {
            for (int col = 0; col < Table()->GetColCount(); ++col) {
                if (!c.inCell || r != 1 || col != 2) {
                    EXPECT_TRUE(AnchorsIn(Table()->CellBox(r, col)).empty()) << "an anchor in cell " << r << "," << col;
                }
            }
        }
        form.reset();
    }
}

} // namespace cellAnchorTest
