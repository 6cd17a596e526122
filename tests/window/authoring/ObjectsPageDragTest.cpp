// Dragging with the mouse on the display (X pointer events) on the
// examples book's objects page: the picture that stands in the text
// dragged to the start of a paragraph and into a table cell moves there
// like a character, and the text takes clicks and mouse selections after
// the release; selected text dragged from the page's text into a cell and
// from one cell into another moves, with one undo step that Deshacer
// takes back in both places; a table copied and pasted into a cell is laid
// out as it is from the stored page. Every result is saved and read back by
// a new main window.
#include "AuthoringWindow.h"
#include "PointerDrag.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace objectsPageDragTest {

using namespace authwin;
using namespace pointerdrag;

namespace {

constexpr int32_t kObjectsPage = 5;
// The paragraphs of the objects page: the one that ends with the picture,
// the one that introduces the table.
constexpr int kPictureParagraph = 1;
constexpr int kTableIntro = 2;

std::string WriteExamples(const QString& file)
{
    TNXHset book;
    BuildExamplesBook(book);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// A paragraph's text with each character that holds an object written "#".
std::string Plain(const TNXHparag& p)
{
    std::string text = p.text;
    for (size_t i = 0; i < text.size() && i < p.Records().size(); ++i)
        if (p.Records()[i].object >= 0)
            text[i] = '#';
    return text;
}

// The screen point just inside a character place of a box.
QPoint PointOf(TNXHbox* box, TNXHcharPos place, int dx = 1)
{
    const TNXHtextPos at = box->Navigator().Resolve(place);
    return box->mapToGlobal(QPoint(at.x + dx, at.y + 4));
}

} // namespace

class ObjectsPageDragTest : public AuthoringWindowTest {
protected:
    ObjectsPageDragTest() : AuthoringWindowTest("objectsdrag") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to drag with";
        OpenWindowOn(WriteExamples(env.dir + "/ejemplos.nxh"));
        ShowObjectsPage();
    }

    void ShowObjectsPage()
    {
        form->Editor()->SetMainPageNumber(kObjectsPage);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor()->MainPageNumber(), kObjectsPage);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Picture()->x() >= 0; }))
            << "no picture shown";
        ASSERT_TRUE(WaitStill(Box()));
    }

    void StartAgain()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << "the book was not saved";
        form.reset();
        QCoreApplication::processEvents();
        OpenWindowOn(file);
        ShowObjectsPage();
    }

    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.isEmpty() ? nullptr : all.front();
    }
    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    TNXHbox* Cell(int row, int col) { return Table() ? Table()->CellBox(row, col) : nullptr; }
    std::string Text(TNXHbox* box, int paragraph = 0)
    {
        return box && paragraph < box->Model().ParagraphCount() ? Plain(box->Model().Paragraph(paragraph))
                                                                 : "(none)";
    }
    // Where the picture's anchor stands: the box that holds it and the place.
    std::pair<TNXHbox*, TNXHcharPos> Anchor()
    {
        TMyyImage* picture = Picture();
        TNXHbox* host = picture ? picture->GetHostBox() : nullptr;
        if (!host)
            return {nullptr, {-1, -1}};
        return {host, host->FindObjectPosition(picture, picture->Object()).CharPos()};
    }

    // A click into a cell shows the table's toolbar, which moves the page:
    // the test waits until the page stands still again.
    void ClickInto(TNXHbox* box, TNXHcharPos place)
    {
        ASSERT_TRUE(ClickAt(PointOf(box, place)));
        ASSERT_TRUE(WaitStill(box)) << "the page did not settle";
    }

    // The text dragged from the middle of the selection of `from` to the
    // character place of `to`.
    void DragSelection(TNXHbox* from, TNXHcharPos middle, TNXHbox* to, TNXHcharPos place)
    {
        THeldButton button;
        ASSERT_TRUE(DragFromTo(button, PointOf(from, middle, 2), [&] { return PointOf(to, place); }));
        ASSERT_TRUE(button.Release());
    }

    void Undo()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Deshacer"}));
        QCoreApplication::processEvents();
    }

    void ExpectTextTakesTheMouse()
    {
        TNXHbox* box = Box();
        // A click moves the caret.
        ASSERT_TRUE(ClickAt(PointOf(box, {0, 5})));
        EXPECT_TRUE(tometest::waitUntil([&] { return box->GetSelStart() == (TNXHcharPos{0, 5}); }, 5000))
            << "the click left the caret at " << box->GetSelStart().paragraph << ":" << box->GetSelStart().character;
        // A press and a drag over the title select a part of it.
        THeldButton button;
        ASSERT_TRUE(DragFromTo(button, PointOf(box, {0, 0}), [&] { return PointOf(box, {0, 8}); }));
        ASSERT_TRUE(button.Release());
        const std::string title = "Im\xE1genes";
        EXPECT_TRUE(tometest::waitUntil(
            [&] {
                const std::string selected =
                    box->GetTextAttributes() ? box->GetTextAttributes()->GetSelectionText() : std::string();
                return !selected.empty() && title.find(selected) != std::string::npos;
            },
            5000))
            << "the mouse selected \"" << (box->GetTextAttributes() ? box->GetTextAttributes()->GetSelectionText() : "")
            << "\"";
        // The release reaches the program a moment later on a busy machine.
        EXPECT_TRUE(tometest::waitUntil([] { return QWidget::mouseGrabber() == nullptr; }, 5000))
            << "the mouse is still held";
        EXPECT_TRUE(tometest::waitUntil([&] { return !box->Dragging(); }, 5000)) << "the page still counts a drag";
    }
};

TEST_F(ObjectsPageDragTest, ThePictureMovesToTheStartOfAParagraphAndTheTextTakesTheMouseAfterwards)
{
    TNXHbox* box = Box();
    const std::string intro = Text(box, kTableIntro);
    ASSERT_EQ(Anchor().first, box);
    ASSERT_EQ(Anchor().second.paragraph, kPictureParagraph);
    const std::string pictureLine = Text(box, kPictureParagraph);
    ASSERT_EQ(pictureLine.back(), '#') << "the picture ends its paragraph";

    {
        THeldButton button;
        TMyyImage* picture = Picture();
        ASSERT_TRUE(DragFromTo(button, picture->mapToGlobal(picture->rect().center()),
                               [&] { return PointOf(Box(), {kTableIntro, 0}); }));
        ASSERT_TRUE(button.Release());
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return Anchor().second == (TNXHcharPos{kTableIntro, 0}); }, 5000))
        << "the picture stands at " << Anchor().second.paragraph << ":" << Anchor().second.character;
    EXPECT_EQ(Text(Box(), kPictureParagraph), pictureLine.substr(0, pictureLine.size() - 1));
    EXPECT_EQ(Text(Box(), kTableIntro), "#" + intro);
    ExpectTextTakesTheMouse();

    StartAgain();
    EXPECT_EQ(Anchor().first, Box());
    EXPECT_TRUE(Anchor().second == (TNXHcharPos{kTableIntro, 0}));
    EXPECT_EQ(Text(Box(), kTableIntro), "#" + intro);
}

TEST_F(ObjectsPageDragTest, ThePictureMovesIntoATableCell)
{
    ClickInto(Cell(1, 1), {0, 0});
    const std::string pictureLine = Text(Box(), kPictureParagraph);
    {
        THeldButton button;
        TMyyImage* picture = Picture();
        ASSERT_TRUE(DragFromTo(button, picture->mapToGlobal(picture->rect().center()),
                               [&] { return PointOf(Cell(1, 1), {0, 2}); }));
        ASSERT_TRUE(button.Release());
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return Anchor().first == Cell(1, 1); }, 5000))
        << "the picture did not go into the cell";
    EXPECT_TRUE(Anchor().second == (TNXHcharPos{0, 2}));
    EXPECT_EQ(Text(Cell(1, 1)), "En# el texto");
    EXPECT_EQ(Text(Box(), kPictureParagraph), pictureLine.substr(0, pictureLine.size() - 1));
    ExpectTextTakesTheMouse();

    StartAgain();
    EXPECT_EQ(Text(Cell(1, 1)), "En# el texto");
    EXPECT_EQ(Anchor().first, Cell(1, 1));
    EXPECT_EQ(Text(Box(), kPictureParagraph), pictureLine.substr(0, pictureLine.size() - 1));
}

TEST_F(ObjectsPageDragTest, ThePictureDraggedWithCtrlIsCopied)
{
    const std::string pictureLine = Text(Box(), kPictureParagraph);
    const std::string intro = Text(Box(), kTableIntro);
    {
        THeldButton button;
        TMyyImage* picture = Picture();
        ASSERT_TRUE(tometest::xdotool({"keydown", "ctrl"}));
        const bool dragged = DragFromTo(button, picture->mapToGlobal(picture->rect().center()),
                                        [&] { return PointOf(Box(), {kTableIntro, 0}); });
        const bool released = button.Release();
        ASSERT_TRUE(tometest::xdotool({"keyup", "ctrl"}));
        ASSERT_TRUE(dragged && released);
    }
    auto pictures = [&] { return form->Editor()->findChildren<TMyyImage*>().size(); };
    EXPECT_TRUE(tometest::waitUntil([&] { return Text(Box(), kTableIntro) == "#" + intro; }, 5000))
        << "the paragraph holds \"" << Text(Box(), kTableIntro) << "\"";
    EXPECT_EQ(Text(Box(), kPictureParagraph), pictureLine);
    EXPECT_TRUE(tometest::waitUntil([&] { return pictures() == 2; }, 5000)) << pictures() << " pictures shown";

    StartAgain();
    EXPECT_EQ(Text(Box(), kPictureParagraph), pictureLine);
    EXPECT_EQ(Text(Box(), kTableIntro), "#" + intro);
    EXPECT_TRUE(tometest::waitUntil([&] { return pictures() == 2; }, 5000)) << pictures() << " pictures shown";
}

// A table copied and pasted into a cell by the keys is laid out as the
// page lays it out from its stored text after a new start: the inner table
// as wide and tall, its row of the outer table as tall as its cells.
TEST_F(ObjectsPageDragTest, ATablePastedIntoACellIsLaidOutAsAfterANewStart)
{
    struct TSizes {
        QSize inner, cell, outer;
        int innerBottom = 0;
    };
    // The box whose text holds the table.
    auto host = [](QWidget* table) -> QWidget* {
        for (QWidget* w = table->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<TNXHbox*>(w))
                return w;
        return nullptr;
    };
    auto outerTable = [&]() -> TMyyTable* {
        for (TMyyTable* t : form->Editor()->findChildren<TMyyTable*>())
            if (host(t) == Box())
                return t;
        return nullptr;
    };
    auto innerTable = [&]() -> TMyyTable* {
        TMyyTable* outer = outerTable();
        TNXHbox* cell = outer ? outer->CellBox(1, 1) : nullptr;
        for (TMyyTable* t : form->Editor()->findChildren<TMyyTable*>())
            if (cell && host(t) == cell)
                return t;
        return nullptr;
    };
    auto sizes = [&] {
        TSizes s;
        TMyyTable* inner = innerTable();
        TMyyTable* outer = outerTable();
        if (!inner || !outer)
            return s;
        s.inner = inner->size();
        s.cell = outer->CellBox(1, 1)->size();
        s.outer = outer->size();
        s.innerBottom = inner->y() + inner->height();
        return s;
    };

    TMyyTable* outer = Table();
    ASSERT_NE(outer, nullptr);
    const TNXHcharPos at = Box()->FindObjectPosition(outer, outer->TableObject()).CharPos();
    ClickInto(Cell(1, 0), {0, 0});
    // The table selected in the page's text, copied by the keys and pasted
    // into a cell by the keys.
    ClickInto(Box(), {kTableIntro, 1});
    Box()->SetSelection(at, {at.paragraph, at.character + 1});
    QCoreApplication::processEvents();
    ASSERT_TRUE(Box()->Selection().hasSelection);
    ASSERT_TRUE(tometest::xdotool({"key", "ctrl+c"}));
    ClickInto(Cell(1, 1), {0, 0});
    ASSERT_TRUE(tometest::xdotool({"key", "ctrl+v"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return innerTable() != nullptr; }, 5000)) << "no table pasted into the cell";
    ASSERT_TRUE(WaitStill(innerTable()));
    const TSizes pasted = sizes();
    EXPECT_LE(pasted.innerBottom, pasted.cell.height()) << "the cell cuts the pasted table off";

    StartAgain();
    ASSERT_NE(innerTable(), nullptr) << "the pasted table was not saved";
    const TSizes stored = sizes();
    EXPECT_EQ(pasted.inner, stored.inner) << "the pasted table is " << pasted.inner.width() << " x "
                                          << pasted.inner.height() << ", from its stored text "
                                          << stored.inner.width() << " x " << stored.inner.height();
    EXPECT_EQ(pasted.cell, stored.cell) << "the cell is " << pasted.cell.width() << " x " << pasted.cell.height()
                                        << ", from the stored text " << stored.cell.width() << " x "
                                        << stored.cell.height();
    EXPECT_EQ(pasted.outer, stored.outer);
}

TEST_F(ObjectsPageDragTest, TextDraggedWithTheRightButtonIntoACellMovesThroughTheDropMenu)
{
    ClickInto(Cell(1, 0), {0, 0});
    ClickInto(Box(), {kTableIntro, 4});
    Box()->SetSelection({kTableIntro, 4}, {kTableIntro, 9});
    QCoreApplication::processEvents();
    {
        THeldButton button;
        ASSERT_TRUE(MoveTo(PointOf(Box(), {kTableIntro, 6}, 2)));
        ASSERT_TRUE(button.Press(3));
        ASSERT_TRUE(MoveTo(PointOf(Box(), {kTableIntro, 6}, 2) + QPoint(10, 6)));
        ASSERT_TRUE(MoveTo(PointOf(Cell(0, 0), {0, 6})));
        ASSERT_TRUE(button.Release());
    }
    ASSERT_TRUE(tometest::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000))
        << "no drop menu";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* move = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Mover"))
            move = a;
    ASSERT_NE(move, nullptr) << "the drop menu has no Mover";
    // As a user does: the pointer over the entry, which lights up once the
    // menu stands on the screen, then the click.
    const QPoint onMove = menu->mapToGlobal(menu->actionGeometry(move).center());
    ASSERT_TRUE(MoveTo(onMove));
    ASSERT_TRUE(tometest::waitUntil(
        [&] {
            if (menu->activeAction() == move)
                return true;
            // A pointer that stood there before the menu showed moves a bit.
            MoveTo(onMove + QPoint(0, 1));
            MoveTo(onMove);
            return menu->activeAction() == move;
        },
        10000))
        << "the pointer over Mover does not light it up";
    // A user reads the menu for a moment: the caret at the drop place
    // blinks meanwhile, and the text to move stays selected.
    int blinks = 0;
    if (QTimer* blink = TNXHcursor::BlinkTimer(); blink && blink->isActive()) {
        QObject::connect(blink, &QTimer::timeout, menu, [&blinks] { ++blinks; });
        ASSERT_TRUE(tometest::waitUntil([&] { return blinks >= 2; }, 10000)) << "the caret does not blink";
    }
    ASSERT_TRUE(menu->isVisible()) << "the drop menu closed by itself";
    bool chosen = false;
    QObject::connect(move, &QAction::triggered, menu, [&chosen] { chosen = true; });
    QPointer<QMenu> shown(menu);
    ASSERT_TRUE(ClickAt(onMove));
    EXPECT_TRUE(tometest::waitUntil([&] { return Text(Cell(0, 0)) == "Objetotabla"; }, 5000))
        << "the cell holds \"" << Text(Cell(0, 0)) << "\"; Mover was " << (chosen ? "" : "not ")
        << "chosen; the menu is " << (shown && shown->isVisible() ? "still open" : "closed");
    EXPECT_EQ(Text(Box(), kTableIntro), "Una  con tres columnas; escriba en cualquiera de sus celdas:");
    StartAgain();
    EXPECT_EQ(Text(Cell(0, 0)), "Objetotabla");
    EXPECT_EQ(Text(Box(), kTableIntro), "Una  con tres columnas; escriba en cualquiera de sus celdas:");
}

TEST_F(ObjectsPageDragTest, TextDraggedIntoACellMovesAndOneUndoPutsItBack)
{
    struct {
        const char* name;
        bool fromCell;
        TNXHcharPos start, end; // the selection in the source
        int toRow, toCol;
        TNXHcharPos to;
        const char* sourceAfter;
        const char* cellAfter;
    } const cases[] = {
        {"from the page's text", false, {kTableIntro, 4}, {kTableIntro, 9}, 0, 0, {0, 6},
         "Una  con tres columnas; escriba en cualquiera de sus celdas:", "Objetotabla"},
        {"from another cell", true, {0, 3}, {0, 11}, 0, 2, {0, 0}, "En ", "el textoPara qu\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNXHbox* cell = Cell(c.toRow, c.toCol);
        TNXHbox* from = c.fromCell ? Cell(1, 1) : Box();
        ASSERT_NE(cell, nullptr);
        const std::string sourceBefore = Text(from, c.start.paragraph);
        const std::string cellBefore = Text(cell);
        // The page settles after the first click into a cell.
        ClickInto(c.fromCell ? from : Cell(1, 0), {0, 0});
        ClickInto(from, c.start);
        from->SetSelection(c.start, c.end);
        QCoreApplication::processEvents();
        ASSERT_TRUE(from->Selection().hasSelection);
        const int steps = Steps();

        DragSelection(from, {c.start.paragraph, c.start.character + 2}, cell, c.to);
        EXPECT_TRUE(tometest::waitUntil([&] { return Text(cell) == c.cellAfter; }, 5000))
            << "the cell holds \"" << Text(cell) << "\"";
        EXPECT_EQ(Text(from, c.start.paragraph), c.sourceAfter);
        // The source's deletion, then the insertion into the cell.
        EXPECT_EQ(Steps(), steps + 2) << "the drop made " << Steps() - steps << " undo steps";
        EXPECT_EQ(LastCaption(), "Inserci\xF3n de arrastrado ");
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

        // Deshacer takes the insertion back, then the deletion.
        Undo();
        EXPECT_TRUE(tometest::waitUntil([&] { return Text(cell) == cellBefore; }, 5000))
            << "after Deshacer the cell holds \"" << Text(cell) << "\"";
        Undo();
        EXPECT_TRUE(tometest::waitUntil([&] { return Text(from, c.start.paragraph) == sourceBefore; }, 5000))
            << "after Deshacer the source holds \"" << Text(from, c.start.paragraph) << "\"";
        EXPECT_EQ(Text(cell), cellBefore);
        EXPECT_EQ(Steps(), steps);
    }
    // Moved again from the page's text, saved and read back.
    const auto& c = cases[0];
    Box()->SetSelection(c.start, c.end);
    QCoreApplication::processEvents();
    DragSelection(Box(), {kTableIntro, 6}, Cell(0, 0), c.to);
    ASSERT_TRUE(tometest::waitUntil([&] { return Text(Cell(0, 0)) == c.cellAfter; }, 5000));
    StartAgain();
    EXPECT_EQ(Text(Cell(0, 0)), c.cellAfter);
    EXPECT_EQ(Text(Box(), kTableIntro), c.sourceAfter);
}

} // namespace objectsPageDragTest
