// Tabla > Borrar Fila with the caret in a cell: the cell of the same
// column in the next row takes the caret and is the selected control, so
// the table commands go on working without a click back into the table.
#include "AuthoringWindow.h"

#include "pageview/uNXHvisu_table.h"

#include <QApplication>
#include <QTest>
#include <QMenu>

namespace tableRowDeleteTest {

using namespace authwin;

const std::string kZero(1, '\0');

// A page with a table of three rows and two columns between two lines.
std::string WriteBookWithTable(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    TNXHoggetto* table = authtest::AddTable2x2(book);
    table->Rec().Set(RecTable::Rows, 3);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >antes<Z S0 >" + authtest::MarkOf(*table) +
        "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T><Z S0 >a3<T><Z S0 >b3<T><Z S0 >despues" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

class TableRowDeleteTest : public AuthoringWindowTest {
protected:
    TableRowDeleteTest() : AuthoringWindowTest("tablerow") {}

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    static std::string CellText(TNXHbox* cell) { return cell ? cell->Model().Paragraph(0).text : "(no cell)"; }

    // Deletes the caret's row through the menu and waits for the table to
    // lose it.
    void DeleteRowByMenu(int rowsAfter)
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Tabla", "Borrar Fila"}))
            << "Tabla > Borrar Fila is not there to click";
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Table()->GetRowCount() == rowsAfter; }))
            << "the row was not deleted";
        QCoreApplication::processEvents();
    }

    // The cell holds the caret: it is the view's selected control and has
    // the keyboard focus.
    void ExpectCaretIn(TNXHbox* cell, const char* text)
    {
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(CellText(cell), text);
        EXPECT_EQ(form->Editor()->SelectedControl(), cell)
            << "the selected control is not the cell " << text;
        EXPECT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == cell; }, 3000))
            << "the cell " << text << " has no focus";
    }
};

TEST_F(TableRowDeleteTest, TheNextRowsCellTakesTheCaretAndTheTableCommandsGoOn)
{
    OpenWindowOn(WriteBookWithTable(env.dir + "/tabla.nxh"));
    TMyyTable* table = Table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetRowCount(), 3);

    // A click into the cell b1 (first row, second column).
    TNXHbox* b1 = table->CellBox(0, 1);
    ASSERT_EQ(CellText(b1), "b1");
    QTest::mouseClick(b1, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == b1; }));

    DeleteRowByMenu(2);
    ExpectCaretIn(Table()->CellBox(0, 1), "b2");

    // With no click in between, the next delete acts on the row the caret
    // went to, and typing goes into its cell.
    DeleteRowByMenu(1);
    ExpectCaretIn(Table()->CellBox(0, 1), "b3");
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QCoreApplication::processEvents();
    EXPECT_EQ(CellText(Table()->CellBox(0, 1)), "xb3");

    // Saved and read again: one row left, with the typed letter.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_FALSE(form->IsModified());
    form->OpenFileByExtension(file, false);
    QCoreApplication::processEvents();
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Table()->GetRowCount(), 1);
    EXPECT_EQ(CellText(Table()->CellBox(0, 0)), "a3");
    EXPECT_EQ(CellText(Table()->CellBox(0, 1)), "xb3");
}

// From every cell and through the menu, the toolbar button and the cell's
// popup menu: the same column's cell of the next row (of the row before
// for the last row) takes the caret.
TEST_F(TableRowDeleteTest, FromEveryCellAndEveryEntryTheCaretStaysInTheTable)
{
    enum class Way { Menu, Toolbar, Popup };
    const struct {
        int row, column;
        Way way;
        const char* expected;
    } cases[] = {
        {0, 0, Way::Menu, "a2"},    {1, 0, Way::Menu, "a3"},    {2, 0, Way::Menu, "a2"},
        {1, 1, Way::Menu, "b3"},    {2, 1, Way::Menu, "b2"},    {0, 1, Way::Toolbar, "b2"},
        {2, 0, Way::Toolbar, "a2"}, {0, 1, Way::Popup, "b2"},   {2, 1, Way::Popup, "b2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cell " << c.row << "," << c.column << " way " << static_cast<int>(c.way));
        OpenWindowOn(WriteBookWithTable(env.dir + "/tabla.nxh"));
        TNXHbox* cell = Table()->CellBox(c.row, c.column);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(8, 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == cell; }));
        switch (c.way) {
        case Way::Menu:
            DeleteRowByMenu(2);
            break;
        case Way::Toolbar:
            ASSERT_TRUE(tometest::clickToolButton(form.get(), form->Item("CancRiga")));
            break;
        case Way::Popup: {
            // The entry is chosen with the keyboard once the menu is open.
            QMenu* popup = form->Popup("PopupMenuTabella");
            ASSERT_NE(popup, nullptr);
            const QMetaObject::Connection chosen = QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] {
                QMetaObject::invokeMethod(
                    popup,
                    [popup] {
                        for (QAction* a : popup->actions())
                            if (a->objectName() == QLatin1String("Eliminariga1"))
                                popup->setActiveAction(a);
                        QTest::keyClick(popup, Qt::Key_Return);
                    },
                    Qt::QueuedConnection);
            });
            QTest::mouseClick(cell, Qt::RightButton, Qt::NoModifier, QPoint(8, 4));
            QObject::disconnect(chosen);
            break;
        }
        }
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Table()->GetRowCount() == 2; })) << "no row deleted";
        QCoreApplication::processEvents();
        ExpectCaretIn(Table()->CellBox(c.row < 2 ? c.row : 1, c.column), c.expected);
        form.reset();
    }
}

} // namespace tableRowDeleteTest
