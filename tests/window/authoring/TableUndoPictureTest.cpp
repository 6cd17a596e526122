// The undo of each command of the Tabla menu on a table whose cell holds a
// picture: Ctrl+Z gives the table back with the picture in its cell, and
// the book saved then and opened by a new main window still has it there.
#include "AuthoringWindow.h"

#include "pageview/uNXHvisu_table.h"

#include <QApplication>
#include <QTest>

namespace tableUndoPictureTest {

using namespace authwin;

const std::string kZero(1, '\0');
constexpr int kPictureRow = 1, kPictureColumn = 1;
constexpr int kPictureWidth = 120, kPictureHeight = 60;

// A page with a table of two rows and three columns; the middle cell of
// the second row holds a picture after its text.
std::string WriteBookWithPictureInCell(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    TNXHoggetto* table = authtest::AddTable2x2(book);
    table->Rec().Set(RecTable::Columns, 3);
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
    picture->Rec().Set(RecPicture::Width, kPictureWidth);
    picture->Rec().Set(RecPicture::Height, kPictureHeight);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >antes<Z S0 >" + authtest::MarkOf(*table)
        + "<Z S0 >Objeto<T><Z S0 >Donde<T><Z S0 >Para<T><Z S0 >Tabla<T><Z S0 >En el texto "
        + authtest::MarkOf(*picture) + "<T><Z S0 >Ordenar<T><Z S0 >despues" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

class TableUndoPictureTest : public AuthoringWindowTest {
protected:
    TableUndoPictureTest() : AuthoringWindowTest("tableundo") {}

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    bool TableIs(int rows, int columns)
    {
        TMyyTable* table = Table();
        return table && table->GetRowCount() == rows && table->GetColCount() == columns;
    }

    // The pictures anchored in a cell's text.
    static std::vector<TNXHoggetto*> PicturesIn(TNXHbox* cell)
    {
        std::vector<TNXHoggetto*> found;
        for (int i = 0; cell && i < cell->Model().ParagraphCount(); ++i)
            for (TNXHoggetto* o : cell->Model().Paragraph(i).Objects())
                if (o && o->Type() == static_cast<int>(TOggettiHel::immagineNew))
                    found.push_back(o);
        return found;
    }

    // The picture is in its cell after the text, with its size, and its
    // control is shown in the cell.
    void ExpectPictureInItsCell(const char* when)
    {
        SCOPED_TRACE(when);
        TMyyTable* table = Table();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetRowCount(), 2);
        ASSERT_EQ(table->GetColCount(), 3);
        TNXHbox* cell = table->CellBox(kPictureRow, kPictureColumn);
        ASSERT_NE(cell, nullptr);
        const std::vector<TNXHoggetto*> pictures = PicturesIn(cell);
        ASSERT_EQ(pictures.size(), 1u) << "the cell holds \"" << cell->Model().Paragraph(0).text << "\"";
        EXPECT_EQ(cell->Model().Paragraph(0).text.rfind("En el texto ", 0), 0u) << cell->Model().Paragraph(0).text;
        EXPECT_EQ(pictures[0]->Rec().Get(RecPicture::Width), kPictureWidth);
        EXPECT_EQ(pictures[0]->Rec().Get(RecPicture::Height), kPictureHeight);
        auto* control = qobject_cast<QWidget*>(pictures[0]->Control());
        ASSERT_NE(control, nullptr) << "the picture has no control";
        EXPECT_EQ(control->parentWidget(), cell) << "the picture's control is not in its cell";
        EXPECT_TRUE(tometest::waitUntil([&] { return control->isVisible(); }, 3000)) << "the picture is not shown";
        // No other cell took the picture.
        for (int r = 0; r < table->GetRowCount(); ++r)
            for (int c = 0; c < table->GetColCount(); ++c)
                if (r != kPictureRow || c != kPictureColumn) {
                    EXPECT_TRUE(PicturesIn(table->CellBox(r, c)).empty()) << "cell " << r << "," << c;
                }
    }
};

// Each command from the Tabla menu with the caret in a cell, then Ctrl+Z.
TEST_F(TableUndoPictureTest, UndoingEachTableCommandKeepsThePictureOfACell)
{
    const struct {
        const char* command;
        int row, column;          // the cell clicked before the command
        int rowsAfter, colsAfter; // the table the command leaves
    } cases[] = {
        {"Borrar columna", 0, kPictureColumn, 2, 2},
        {"Borrar columna", kPictureRow, kPictureColumn, 2, 2},
        {"Borrar Fila", kPictureRow, 0, 1, 3},
        {"Borrar Fila", kPictureRow, kPictureColumn, 1, 3},
        {"Agregar columna", 0, kPictureColumn, 2, 4},
        {"Agregar Fila", kPictureRow, 0, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << " from cell " << c.row << "," << c.column);
        OpenWindowOn(WriteBookWithPictureInCell(env.dir + "/tabla.nxh"));
        ExpectPictureInItsCell("as opened");

        TNXHbox* cell = Table()->CellBox(c.row, c.column);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == cell; }));
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Tabla", c.command})) << "Tabla > " << c.command;
        ASSERT_TRUE(tometest::waitUntil([&] { return TableIs(c.rowsAfter, c.colsAfter); }))
            << "the command left " << Table()->GetRowCount() << " x " << Table()->GetColCount();
        QCoreApplication::processEvents();

        // Ctrl+Z where the keyboard is: the focused control, else the window.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : form.get(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(tometest::waitUntil([&] { return TableIs(2, 3); }))
            << "the undo left " << Table()->GetRowCount() << " x " << Table()->GetColCount();
        QCoreApplication::processEvents();
        ExpectPictureInItsCell("after the undo");

        // Saved, and opened by a new main window.
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_FALSE(form->IsModified());
        form.reset();
        OpenWindowOn(file);
        ExpectPictureInItsCell("saved and opened again");
        form.reset();
    }
}

} // namespace tableUndoPictureTest
