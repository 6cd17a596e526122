// The table properties dialog and the add-rows-or-columns dialog on a table
// shown in an editor: the cells "Aplicar a" names, the byte fields, the
// hidden HTML parameters, undo, a save and a load, and the exported page
// checked by tidy when it is installed.
#include "DialogFixture.h"

#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "convert/u3ScegliApriHtml.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/u3newTab.h"
#include "dialogs/u3tabelleF.h"
#include "dialogs/uWrapperPanel.h"
#include "dialogs/uColorChoice.h"
#include "dialogs/uTableCellTargets.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace tablePropertiesDialogTest {

using namespace dialogfixture;

namespace {

// The attribute stream of a table with HTML parameters: an empty header,
// then the text.
const std::string kParameters = std::string(4, '\0') + "summary=\"datos\" id=\"t1\"";

// Reads one 32-bit word per cell, row by row, so the cell at row r and column c is word r *
// columns + c. The flag telling whether words were stored is not needed here.
std::vector<int32_t> TableWords(const TNXHoggetto& table)
{
    bool had = false;
    return TableCells::ReadWords(table, table.Rec().Get(RecTable::Rows), table.Rec().Get(RecTable::Columns), had);
}

// Returns the first table not freed, which is enough for the tests calling it, as their book has
// one. It is looked up in the book again because the pointer into the page's copy is not used once
// the page is left.
TNXHoggetto* LiveTable(TNXHset& book)
{
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::tabellaHtml)); ++i)
        if (TNXHoggetto* o = book.FindObject(T(TOggettiHel::tabellaHtml), i); o && !o->IsFree())
            return o;
    return nullptr;
}

// Gives the page's number in this particular book, so it is asked again after loading. The -1 for
// no match is also the number that makes an editor show no page.
int32_t PageNamed(TNXHset& book, const std::string& name)
{
    for (int i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* o = book.FindObject(0, i); o && !o->IsFree() && o->GetName() == name)
            return i;
    return -1;
}

} // namespace

// Cells are numbered row by row, so row 1, column 2 of a table five columns wide is 1 * 5 + 2 = 7.
// Even and odd count from zero: the even columns of that row are 0, 2 and 4, giving 5, 7 and 9.
TEST(TableCellTargets, ApplyToNamesTheCellsOfTheRowOrColumn)
{
    struct Case {
        int applyTo;
        std::vector<int> cells; // in a 4 x 5 table, for the cell at row 1, column 2
    };
    const Case cases[] = {
        {TableCells::NotApplied, {}},
        {TableCells::Cell, {7}},
        {TableCells::Row, {5, 6, 7, 8, 9}},
        {TableCells::Column, {2, 7, 12, 17}},
        {TableCells::RowEvenColumns, {5, 7, 9}},
        {TableCells::ColumnEvenRows, {2, 12}},
        {TableCells::RowOddColumns, {6, 8}},
        {TableCells::ColumnOddRows, {7, 17}},
    };
    // The texts are indexed with the same numbers as the cases, so the count is checked before the
    // loop uses them.
    ASSERT_EQ(TableCells::ApplyTexts().size(), 8u);
    for (const Case& c : cases)
        EXPECT_EQ(TableCells::Targets(4, 5, 1, 2, c.applyTo), c.cells) << TableCells::ApplyTexts()[c.applyTo];
    // Row 4 is one past the last of four rows and must give no cells instead of the numbers 20 to
    // 24.
    EXPECT_TRUE(TableCells::Targets(4, 5, 4, 0, TableCells::Row).empty()) << "a cell outside the table";
}

// Percentages are held to 1 to 100 and other byte fields to 0 to 255. Values are cut at the limit
// and not wrapped: 300 becomes 255, where keeping the low byte would give 44.
TEST(TableCellTargets, ByteFieldsKeepTheirRanges)
{
    struct Case {
        int value;
        int percent, plain;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{50, 50, 50}, Case{100, 100, 100}, Case{101, 100, 101},
                          Case{300, 100, 255}, Case{10000, 100, 255}, Case{-4, 1, 0}}) {
        EXPECT_EQ(TableCells::PercentByte(c.value), c.percent) << c.value;
        EXPECT_EQ(TableCells::PlainByte(c.value), c.plain) << c.value;
    }
}

// A page with a 4 x 5 table between two paragraphs, shown in the editor.
class TablePropertiesDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        RegisterConvertServices();
        // The page is taken off the editor before its data is replaced, and shown again once the
        // table and the text are ready.
        editor.SetMainPageNumber(-1);
        table = book.NewObject(TOggettiHel::tabellaHtml);
        TObjectRecord& r = table->Rec();
        r.Set(RecTable::Rows, 4);
        r.Set(RecTable::Columns, 5);
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, 90);
        r.Set(RecTable::Border, 1);
        // As with the cell words, -1 means no colour.
        r.Set(RecTable::Background, -1);
        // A column has one byte for its kind but two for its size, hence the doubled offset: the
        // size of column 4 starts 8 bytes in.
        for (int c = 0; c < 5; ++c) {
            r.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
            r.SetInt16At(RecTable::ColumnSizes + 2 * c, 20);
        }
        table->SetAttrStream(std::make_unique<TMemoryStream>(kParameters));
        char mark[16];
        // The text refers to the table by its id as eight hex digits. The mark is 11 characters
        // and a closing zero, which fits the 16 bytes.
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(table->GetId()));
        std::string markup = "<Z S0 >antes<Z S0 >" + std::string(mark);
        // The 20 runs fill the 4 x 5 cells row by row, each closed by its own mark. Cell (r, c)
        // therefore reads c followed by 5r + c, such as "c15" at the start of row 3.
        for (int i = 0; i < 20; ++i)
            markup += "<Z S0 >c" + std::to_string(i) + "<T>";
        markup += "<Z S0 >despues";
        mapa->SetMemoryData(std::make_unique<TMemoryStream>(Z(markup)));
        editor.SetReadOnly(false);
        // Set before the page is shown, so that leaving it later writes the edited table back to
        // the book.
        editor.SetSaveOnExit(true);
        editor.show();
        editor.SetMainPageNumber(mapa->Index());
        const auto tables = editor.findChildren<TMyyTable*>();
        ASSERT_EQ(tables.size(), 1);
        control = tables[0];
        table = control->TableObject(); // the page's own copy, written back when the page is left
    }
    void TearDown() override
    {
        // The colour chooser is a hook shared by the whole program, so it is emptied here to keep
        // one test's colour out of the next.
        SetColorChooser({});
        LinkDialogFixture::TearDown();
    }

    // The control and the cell go in as QObject pointers, the table object as void*. A null cell
    // means that the table itself is selected, and the dialog then hides its cell page.
    void Open(TFtabelle& d, TNXHbox* cell)
    {
        d.setProperty("Table", QVariant::fromValue(static_cast<QObject*>(control)));
        d.setProperty("Object", QVariant::fromValue(static_cast<void*>(control->TableObject())));
        d.setProperty("Cell", QVariant::fromValue(static_cast<QObject*>(cell)));
        d.show();
    }

    // Answers the colour question without showing a dialog. The colour is captured by value
    // because the hook is called after this function has returned.
    static void ChooseColor(uint32_t chosen)
    {
        SetColorChooser([chosen](QWidget*, uint32_t& color) {
            color = chosen;
            return true;
        });
    }

    TNXHoggetto* table = nullptr;
    TMyyTable* control = nullptr;
};

// Colours one column, undoes it and colours it again, then checks the words in the page's copy, in
// the book, in the loaded file and in a second view.
TEST_F(TablePropertiesDialogTest, AColumnColouredFromItsCellStaysAfterSavingAndUndoTakesItBack)
{
    // Reads the control at the time of the call, because undo gives the page a new one between the
    // two uses.
    auto colourColumn = [this] {
        TFtabelle d(nullptr, &editor);
        Open(d, control->CellBox(2, 3));
        ASSERT_TRUE(d.PageControl1->isTabVisible(1));
        EXPECT_FALSE(d.PageControl1->isTabVisible(2)) << "the HTML parameters are not shown";
        d.PageControl1->setCurrentWidget(d.TSCella);
        ChooseColor(0x3366CC);
        d.BColoreSfondoC->click();
        // Picking a colour moves the choice from not applied to the single cell, so that the
        // colour is not lost when the user picks no target.
        EXPECT_EQ(d.RGapplica->ItemIndex(), TableCells::Cell) << "a choice applies to the cell at least";
        d.RGapplica->SetItemIndex(TableCells::Column);
        d.BOk->click();
        ASSERT_EQ(d.result(), 1);
    };
    std::vector<int32_t> want(20, -1);
    // Column 3 of four rows of five cells is words 3, 8, 13 and 18; the others stay at -1.
    for (int r = 0; r < 4; ++r)
        want[static_cast<size_t>(r * 5 + 3)] = 0x3366CC;
    const int steps = book.UndoList().UndoCount();
    colourColumn();
    EXPECT_EQ(TableWords(*table), want);
    EXPECT_EQ(control->CellBox(0, 3)->BackColor(), static_cast<TColor>(0x3366CC));
    EXPECT_TRUE(control->CellBox(0, 2)->Transparent());
    ASSERT_EQ(book.UndoList().UndoCount(), steps + 1);
    book.UndoList().Undo();
    // Undo builds the page's controls anew, so the old pointers are replaced. value(0) gives null
    // for an empty list, which the next check catches.
    control = editor.findChildren<TMyyTable*>().value(0);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->CellBox(0, 3)->Transparent()) << "undo puts the cells back";
    table = control->TableObject();

    colourColumn();
    // Leaving the page writes the table into the book. From here on it is reached through
    // LiveTable, not through the page's copy.
    editor.SetMainPageNumber(-1);
    ASSERT_NE(LiveTable(book), nullptr);
    EXPECT_EQ(TableWords(*LiveTable(book)), want);
    const std::string file = Folder("tableprops") + "tabla.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(file));
    ASSERT_NE(LiveTable(again), nullptr);
    EXPECT_EQ(TableWords(*LiveTable(again)), want);
    EXPECT_EQ(LiveTable(again)->AttrStream() ? LiveTable(again)->AttrStream()->Bytes() : "",
              kParameters)
        << "the hidden HTML parameters are carried unchanged";
    TInsiemeCornici view;
    view.resize(500, 400);
    view.SetLinkedNXHset(&again);
    view.show();
    view.SetMainPageNumber(PageNamed(again, "Mapa de capas"));
    TMyyTable* shown = view.findChildren<TMyyTable*>().value(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->CellBox(3, 3)->BackColor(), static_cast<TColor>(0x3366CC));
    view.ClearView();
}

// The page on top when OK is clicked decides what is written. A cell colour is chosen first and
// must be dropped, because the table page is in front at the end.
TEST_F(TablePropertiesDialogTest, TheTablePageLeavesEveryCellWordButMakesTheMissingStream)
{
    ASSERT_FALSE(table->HasData());
    TFtabelle d(nullptr, &editor);
    Open(d, control->CellBox(0, 0));
    d.PageControl1->setCurrentWidget(d.TSCella);
    ChooseColor(0x00FF00);
    d.BColoreSfondoC->click();
    d.PageControl1->setCurrentWidget(d.TSTabella);
    ChooseColor(0x0000FF);
    d.BcoloreSfondo->click();
    // Choosing a colour also moves the background choice to the item that uses it, so OK stores it
    // without another click.
    EXPECT_EQ(d.RGsfondo->ItemIndex(), 2);
    d.BOk->click();
    // The table had no cell data before. OK creates it with -1 for each of the 20 cells, so they
    // all stay without a colour.
    EXPECT_TRUE(table->HasData());
    EXPECT_EQ(TableWords(*table), std::vector<int32_t>(20, -1));
    EXPECT_EQ(table->Rec().Get(RecTable::Background), 0x0000FF);
}

// The limits are applied when OK writes the record, and the unchecked border box wins over the
// number typed beside it. The cases share one table, so each starts from what the last one stored.
TEST_F(TablePropertiesDialogTest, ByteFieldsAreClampedAndAnUncheckedBorderIsNone)
{
    struct Case {
        const char *width, *padding, *spacing, *border;
        bool percent, bordered;
        int wantWidth, wantPadding, wantSpacing, wantBorder;
    };
    // The width is limited only as a percentage: 150 becomes 100 and 0 becomes 1, while 640 pixels
    // pass unchanged. A spacing of 256 must give 255, as the low byte alone would be 0.
    const Case cases[] = {
        {"150", "300", "256", "999", true, true, 100, 255, 255, 255},
        {"0", "4", "0", "7", true, false, 1, 4, 0, 0},
        {"640", "2", "3", "2", false, true, 640, 2, 3, 2},
    };
    for (const Case& c : cases) {
        TFtabelle d(nullptr, &editor);
        Open(d, nullptr);
        d.Ewidth->setText(c.width);
        d.cbPercent->setChecked(c.percent);
        d.EcellPadd->setText(c.padding);
        d.EcellSpace->setText(c.spacing);
        d.Ebordo->setText(c.border);
        // Typing a border width also sets the box: it is checked for any number but 0.
        EXPECT_EQ(d.CBbordo->isChecked(), std::string(c.border) != "0");
        d.CBbordo->setChecked(c.bordered);
        if (!c.bordered) // unchecking empties the field; typed again, the box stays off
        {
            EXPECT_EQ(d.Ebordo->Value(), 0);
            // With its signals on, the field would check the box again. Blocking them leaves a
            // typed 7 beside an unchecked box, and OK must then store 0.
            d.Ebordo->blockSignals(true);
            d.Ebordo->setText(c.border);
            d.Ebordo->blockSignals(false);
        }
        d.BOk->click();
        const TObjectRecord& r = table->Rec();
        EXPECT_EQ(c.percent ? r.Get(RecTable::WidthPercent) : r.Get(RecTable::WidthPixels), c.wantWidth) << c.width;
        EXPECT_EQ(r.Get(RecTable::WidthInPercent), c.percent ? 1 : 0);
        EXPECT_EQ(r.Get(RecTable::CellPadding), c.wantPadding) << c.padding;
        EXPECT_EQ(r.Get(RecTable::CellSpacing), c.wantSpacing) << c.spacing;
        EXPECT_EQ(r.Get(RecTable::Border), c.wantBorder) << c.border;
    }
}

// With no cell selected there is no column to write to, so OK must leave the kinds and sizes of
// all columns as they were.
TEST_F(TablePropertiesDialogTest, WithTheTableSelectedTheCellPageIsHiddenAndColumnsStay)
{
    // The 50 kind bytes and 100 size bytes cover 50 columns, so a write past the five in use would
    // be noticed too.
    const std::string before = table->Rec().BytesAt(RecTable::ColumnKinds.offset, 50)
                               + table->Rec().BytesAt(RecTable::ColumnSizes, 100);
    TFtabelle d(nullptr, &editor);
    Open(d, nullptr);
    EXPECT_FALSE(d.PageControl1->isTabVisible(1));
    EXPECT_EQ(d.WrapperPanel1->CodeText(), "summary=\"datos\" id=\"t1\"") << "the parameters as text";
    d.BOk->click();
    EXPECT_EQ(table->AttrStream()->Bytes(), kParameters);
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(table->Rec().BytesAt(RecTable::ColumnKinds.offset, 50) + table->Rec().BytesAt(RecTable::ColumnSizes, 100),
              before);
}

// The parameter stream starts with a header that the text field does not show. An edit may replace
// only the text after it.
TEST_F(TablePropertiesDialogTest, ChangedParametersKeepTheStreamHeader)
{
    // The first four bytes hold the length of the extra header data, here 2 for "xy", with the low
    // byte first. The literal needs its length given because it contains zero bytes.
    const std::string header = std::string("\x02\0\0\0", 4) + "xy";
    table->SetAttrStream(std::make_unique<TMemoryStream>(header + "border=\"3\""));
    TFtabelle d(nullptr, &editor);
    Open(d, nullptr);
    EXPECT_EQ(d.WrapperPanel1->CodeText(), "border=\"3\"");
    TNXHbox* code = d.WrapperPanel1->GetCodeEditor()->GetMainTextBox();
    ASSERT_NE(code, nullptr);
    code->SelectAll();
    // The text is typed as key presses over the selection, so the editor marks it as modified;
    // that is checked before OK relies on it.
    QTest::keyClicks(code, "class=\"t\"");
    ASSERT_TRUE(d.WrapperPanel1->CodeModified());
    d.BOk->click();
    EXPECT_EQ(table->AttrStream()->Bytes(), header + "class=\"t\"");
}

// Kind and size belong to the column, so the cell's row plays no part. Column 4 has its kind at
// byte 4 and its size at byte 8, and the kind of column 3 must stay 0.
TEST_F(TablePropertiesDialogTest, TheCellsColumnTakesItsKindAndSize)
{
    TFtabelle d(nullptr, &editor);
    Open(d, control->CellBox(1, 4));
    EXPECT_EQ(d.RGdim->ItemIndex(), 0);
    EXPECT_EQ(d.EsizeCol->Value(), 20);
    d.RGdim->SetItemIndex(1);
    d.EsizeCol->setText("120");
    d.Ebordo->setText("0");
    d.BOk->click();
    EXPECT_EQ(table->Rec().ByteAt(RecTable::ColumnKinds.offset + 4), 1);
    EXPECT_EQ(table->Rec().Int16At(RecTable::ColumnSizes + 8), 120);
    EXPECT_EQ(table->Rec().ByteAt(RecTable::ColumnKinds.offset + 3), 0);
}

// None of the properties is set, so the dialog opens without a table. The answer is queued before
// show(), and the events are run so that the message and the closing are over before the checks.
TEST_F(TablePropertiesDialogTest, WithoutATableObjectItSaysSoAndCloses)
{
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    TFtabelle d(nullptr, &editor);
    d.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "OggettoTabella NIL");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 2);
}

// The dialog only returns numbers, and its caller does the inserting. The last part repeats the
// caller's sum to show that the two fit together.
TEST_F(TablePropertiesDialogTest, TwoRowsAfterTheCaretRowGoBeforeTheNextOne)
{
    TFaggInTab d;
    d.show();
    EXPECT_EQ(d.property("Enum").toInt(), 1);
    d.RGtipo->SetItemIndex(0);
    d.RGposiz->SetItemIndex(1);
    d.Enum->setText("2");
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    EXPECT_EQ(d.property("RGtipo").toInt(), 0);
    EXPECT_EQ(d.property("RGposiz").toInt(), 1);
    EXPECT_EQ(d.property("Enum").toInt(), 2);
    // What the main window does with the answer, the caret in row 3.
    int row = -1, col = -1;
    ASSERT_TRUE(control->FindCell(control->CellBox(3, 1), row, col));
    // Position 0 inserts before the caret's row and 1 after it. With the caret in row 3 that is 3
    // + 1 = 4, the end of the table, so "c15" stays in row 3 and row 4 is empty.
    control->InsertRows(row + d.property("RGposiz").toInt(), d.property("Enum").toInt());
    EXPECT_EQ(control->GetRowCount(), 6);
    EXPECT_EQ(control->CellBox(3, 0)->Model().ParagraphAt(0)->text, "c15");
    EXPECT_EQ(control->CellBox(4, 0)->Model().ParagraphAt(0)->text, "");

    // The count is limited to 20 when it is read through the property, without the dialog being
    // shown or accepted.
    TFaggInTab typed;
    typed.Enum->setText("99");
    EXPECT_EQ(typed.property("Enum").toInt(), 20);
}

// A table made by the new-table dialog and coloured by the properties
// dialog, exported as a page: tidy finds no error and the colours are there.
TEST_F(TablePropertiesDialogTest, AMadeAndEditedTableExportsAsValidHtml)
{
    TNXHbox* box = nullptr;
    {
        TFnewTab made(nullptr, &editor);
        made.show();
        ChooseColor(0x40E0D0);
        made.BcoloreSfondo->click();
        made.Erighe->setText("3");
        made.Ecolonne->setText("3");
        made.ListBox1->setCurrentRow(1);
        made.BOk->click();
        // The new table comes back as void* through a property; putting it into the page is the
        // caller's task.
        auto* newTable = static_cast<TNXHoggetto*>(made.property("NewTable").value<void*>());
        ASSERT_NE(newTable, nullptr);
        box = editor.GetMainTextBox();
        editor.SelectControl(box);
        // The caret goes to the start of the text, so the new table stands before the one made in
        // the set-up.
        box->SetSelection({0, 0}, {0, 0});
        ASSERT_TRUE(box->GetTextAttributes()->InsertObject(newTable, false));
    }
    TMyyTable* made = nullptr;
    // The page now has two tables, and the new one is the one that is not the control from the
    // set-up.
    for (TMyyTable* t : editor.findChildren<TMyyTable*>())
        if (t != control)
            made = t;
    ASSERT_NE(made, nullptr);
    {
        TFtabelle d(nullptr, &editor);
        d.setProperty("Table", QVariant::fromValue(static_cast<QObject*>(made)));
        d.setProperty("Object", QVariant::fromValue(static_cast<void*>(made->TableObject())));
        d.setProperty("Cell", QVariant::fromValue(static_cast<QObject*>(made->CellBox(1, 1))));
        d.show();
        d.PageControl1->setCurrentWidget(d.TSCella);
        ChooseColor(0x2050A0);
        d.BColoreSfondoC->click();
        d.BOk->click();
    }
    // Both tables are written to the book when the page is left, which must happen before it is
    // saved.
    editor.SetMainPageNumber(-1);
    const std::string folder = Folder("tableexport");
    ASSERT_TRUE(SaveBook(book, folder + "tabla.nxh", 2, false));
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(folder + "tabla.nxh"));
    const int32_t page = PageNamed(again, "Mapa de capas");
    ASSERT_GE(page, 0);
    // The export runs on the loaded book, so the colours must have come through the file as well.
    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&again);
    conv.SetExportPath(folder + "site/");
    conv.ExportPages({page});
    QString html;
    QString file;
    // The converter names the files, so the page is found by its content, the first sign being a
    // table tag.
    for (const QString& name : QDir(QString::fromStdString(folder + "site/")).entryList({"*.htm", "*.html"}, QDir::Files))
        if (tometest::readFile(QString::fromStdString(folder + "site/") + name).contains("<table")) {
            file = QString::fromStdString(folder + "site/") + name;
            html = tometest::readFile(file);
        }
    ASSERT_FALSE(file.isEmpty());
    // Colours are stored with red in the lowest byte, while HTML puts red first. 0x40E0D0
    // therefore turns into #D0E040, and 0x2050A0 into #A05020.
    EXPECT_TRUE(html.contains("bgcolor=\"#D0E040\"", Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_TRUE(html.contains("bgcolor=\"#A05020\"", Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_TRUE(html.contains("summary=\"datos\"")) << "the stored parameters go into the tag";

    // The skip comes after the checks above, so these run even where tidy is missing.
    if (QStandardPaths::findExecutable("tidy").isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    QProcess tidy;
    // tidy writes its messages to the error channel, so the channels are merged for readAll to
    // return them.
    tidy.setProcessChannelMode(QProcess::MergedChannels);
    tidy.start("tidy", {"-errors", "-q", file});
    ASSERT_TRUE(tidy.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(tidy.readAll());
    // tidy exits with 1 for warnings and 2 for errors, so warnings alone are accepted.
    EXPECT_LT(tidy.exitCode(), 2) << output.toStdString();
    EXPECT_FALSE(output.contains("Error:")) << output.toStdString();
}

} // namespace tablePropertiesDialogTest
