// The new-table dialog: the cell words of each background layout, the
// record of a made table, and the dialog driven through its controls, the
// table inserted at the caret, saved and loaded again.
#include "DialogFixture.h"

#include "book/uNXHrecord.h"
#include "dialogs/uColorChoice.h"
#include "dialogs/u3newTab.h"
#include "dialogs/uNewTableMaker.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <string>
#include <vector>

namespace newTableDialogTest {

using namespace dialogfixture;

namespace {

// The two values need only differ from each other and from -1, the transparent cell, so that
// Drawn() can tell the three apart.
constexpr int32_t M = 0x111111; // main
constexpr int32_t S = 0x222222; // second

// A grid drawn as text: 'M' main, 'S' second, '.' transparent; rows
// separated by '/'.
std::string Drawn(const std::vector<int32_t>& words, int columns)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // The separator goes in before the first cell of each later row. With 3 columns and 12
        // words that is before words 3, 6 and 9, so there is no '/' at either end.
        if (i > 0 && i % static_cast<size_t>(columns) == 0)
            text += '/';
        // Any other value shows as '?', which makes a wrong word visible in the failure message.
        text += words[i] == M ? 'M' : words[i] == S ? 'S' : words[i] == -1 ? '.' : '?';
    }
    return text;
}

// Reads the table's data as 32-bit words, lowest byte first. Fewer than four bytes left at the end
// are ignored.
std::vector<int32_t> Words(const TNXHoggetto& table)
{
    const std::string bytes = table.ReadDataBytes();
    std::vector<int32_t> words;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        uint32_t v = 0;
        // Starts from the highest byte: 20 01 FF 00 goes through 0x00, 0x00FF and 0x00FF01 to
        // 0x00FF0120. The cast to uint8_t keeps a byte such as FF from being sign-extended, and
        // four FF bytes end up as -1.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        words.push_back(static_cast<int32_t>(v));
    }
    return words;
}

} // namespace

TEST(NewTableLayouts, EachListEntryDrawsThePatternItsTextNames)
{
    struct Case {
        int layout;
        const char* text;
        const char* grid; // 4 rows x 3 columns
    };
    // The layout number is also the row in the dialog's list. Four rows by three columns are
    // enough to tell first, middle and last apart and to let an alternation repeat. Layout 11
    // mixes both kinds: the last column is always the second colour, while the other columns
    // alternate by row.
    const Case cases[] = {
        {1, "Filas alternas", "MMM/.../MMM/..."},
        {2, "Filas de color alternas", "MMM/SSS/MMM/SSS"},
        {3, "Columnas alternas", "M.M/M.M/M.M/M.M"},
        {4, "Columnas de color alternas", "MSM/MSM/MSM/MSM"},
        {5, "Primera columna", "M../M../M../M.."},
        {6, "Ultima columna", "..M/..M/..M/..M"},
        {7, "Primera fila y primera columna", "MMM/M../M../M.."},
        {8, "Primera fila y \xC3\xBAltima columna", "MMM/..M/..M/..M"},
        {9, "Ultima fila y \xC3\xBAltima columna", "..M/..M/..M/MMM"},
        {10, "Ultima fila y primera columna", "M../M../M../MMM"},
        {11, "Lista", "MMS/..S/MMS/..S"},
    };
    EXPECT_EQ(std::string(NewTable::LayoutText(0)), "Simple");
    // Layout 0 is kept out of the table above because it gives no words at all, not twelve
    // transparent ones.
    EXPECT_TRUE(NewTable::CellWords(4, 3, 0, M, S).empty()) << "Simple has no cell words";
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(NewTable::LayoutText(c.layout)), c.text);
        EXPECT_EQ(Drawn(NewTable::CellWords(4, 3, c.layout, M, S), 3), c.grid) << c.text;
    }
}

TEST(NewTableLayouts, TheMadeTableSharesTheWidthAmongItsColumns)
{
    TNXHset book;
    book.NewBook();
    struct Case {
        int columns, size, width;
    };
    // The column size is 100 divided by the columns, rounded down, and the table's width is the
    // sum of the columns: 100 / 7 gives 14, and 7 * 14 gives 98. The remainder is not handed out,
    // so the width can stay below 100.
    for (const Case& c : {Case{3, 33, 99}, Case{7, 14, 98}, Case{1, 100, 100}, Case{50, 2, 100}}) {
        NewTable::TChoice choice;
        choice.columns = c.columns;
        choice.layout = 2;
        auto table = NewTable::MakeTable(book, choice);
        const TObjectRecord& r = table->Rec();
        // MakeTable() only builds the object; putting it into the book is left to the caller.
        EXPECT_FALSE(table->Registered());
        EXPECT_EQ(r.Get(RecTable::Columns), c.columns);
        EXPECT_EQ(r.Get(RecTable::WidthPercent), c.width) << c.columns;
        EXPECT_EQ(r.Get(RecTable::WidthInPercent), 1);
        for (int col = 0; col < c.columns; ++col) {
            // The sizes are 16-bit values lying two bytes apart, so column 2 is found 4 bytes
            // after the first. The kinds below take one byte each.
            EXPECT_EQ(r.Int16At(RecTable::ColumnSizes + 2 * col), c.size) << c.columns;
            EXPECT_EQ(r.ByteAt(RecTable::ColumnKinds.offset + col), 0);
        }
        EXPECT_EQ(r.Get(RecTable::CellSpacing), 0);
        // The choice did not set the rows, so the factor 3 is the default row count.
        EXPECT_EQ(Words(*table).size(), static_cast<size_t>(3 * c.columns));
    }
    NewTable::TChoice plain;
    plain.border = true;
    // The layout is left at its default, the plain one. No cell data is stored, and the spacing is
    // 2 where the tables with a layout above have 0.
    auto simple = NewTable::MakeTable(book, plain);
    EXPECT_FALSE(simple->HasData()) << "every cell transparent";
    EXPECT_EQ(simple->Rec().Get(RecTable::CellSpacing), 2) << "as a new table";
    EXPECT_EQ(simple->Rec().Get(RecTable::Border), 1);
    EXPECT_EQ(simple->Rec().Get(RecTable::Background), -1);
}

TEST(NewTableLayouts, RowsAndColumnsAreBroughtIntoTheirRanges)
{
    struct Case {
        int rows, columns, wantRows, wantColumns;
    };
    // Rows are kept within 1 to 200 and columns within 1 to 50. Each limit is passed from outside,
    // and the last case sits exactly on the upper ones.
    for (const Case& c : {Case{0, 0, 1, 1}, Case{300, 99, 200, 50}, Case{-5, 51, 1, 50}, Case{200, 50, 200, 50}}) {
        NewTable::TChoice choice;
        choice.rows = c.rows;
        choice.columns = c.columns;
        // A layout with cell words is needed here, since the plain one stores none and the word
        // count below would have nothing to measure.
        choice.layout = 1;
        TNXHset book;
        book.NewBook();
        auto table = NewTable::MakeTable(book, choice);
        EXPECT_EQ(table->Rec().Get(RecTable::Rows), c.wantRows);
        EXPECT_EQ(table->Rec().Get(RecTable::Columns), c.wantColumns);
        // The words are counted from the corrected sizes: 300 by 99 becomes 200 by 50, which is
        // 10000 words, not 29700.
        EXPECT_EQ(Words(*table).size(), static_cast<size_t>(c.wantRows * c.wantColumns));
    }
}

class NewTableDialogTest : public LinkDialogFixture {
protected:
    // The colour chooser and the dialog factory are shared by the whole program, so they are taken
    // back here before the next test can meet them. The base class still has to do its own
    // clean-up afterwards.
    void TearDown() override
    {
        SetColorChooser({});
        DialogFactories::Unregister("TFimmagini");
        LinkDialogFixture::TearDown();
    }

    // A loose image of the book, as the insert-picture dialog answers one.
    TNXHoggetto* LooseImage()
    {
        auto* image = new TNXHoggetto();
        image->SetOwner(&book);
        image->SetType(TOggettiHel::immagine);
        image->Delete();
        image->InitAsNew();
        image->Rec().Set(RecImage::FileName, "fondo.png");
        return image;
    }

    // Makes the picture dialog answer `image`. The pointer travels as a void* in the
    // "ChosenObject" property, and the factory stays registered until it is replaced or TearDown()
    // removes it.
    void AnswerPicture(TNXHoggetto* image)
    {
        DialogFactories::Register("TFimmagini", [image](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
            auto d = std::make_unique<QDialog>(parent);
            d->setProperty("ChosenObject", QVariant::fromValue(static_cast<void*>(image)));
            // The raw pointer is captured because the unique_ptr is moved out on return. Result 1
            // means a picture was chosen; a test further down uses 2 for the opposite.
            QTimer::singleShot(0, d.get(), [raw = d.get()] { raw->done(1); });
            return d;
        });
    }

    // The object count includes slots that are empty or freed, so each one is looked up and only
    // the live ones are counted.
    int LiveCount(TOggettiHel type)
    {
        int n = 0;
        for (int i = 0; i < book.ObjectCount(T(type)); ++i)
            if (TNXHoggetto* o = book.FindObject(T(type), i); o && !o->IsFree())
                ++n;
        return n;
    }
};

TEST_F(NewTableDialogTest, AlternatingColourRowsLandAtTheCaretAndStayAfterSaving)
{
    TFnewTab d(nullptr, &editor);
    d.show();
    // One entry for each layout from 0 to 11; the row number is the layout number.
    ASSERT_EQ(d.ListBox1->count(), 12);
    EXPECT_EQ(d.Preview->LinkedNXHset(), &d.PreviewBook());
    // The chooser must be in place before the button is clicked. The top byte has to be dropped
    // because a cell word uses it to mark a picture, as the picture test shows with 0x3000000.
    SetColorChooser([](QWidget*, uint32_t& color) {
        color = 0x80FF0120; // the top byte is no part of a colour
        return true;
    });
    d.BcoloreSfondo->click();
    SetColorChooser([](QWidget*, uint32_t& color) {
        color = 0x00A0B0;
        return true;
    });
    d.BColore2->click();
    d.Erighe->setText("4");
    d.Ecolonne->setText("2");
    d.ListBox1->setCurrentRow(2);
    d.CBbordo->setChecked(true);
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    // The property holds a void*, so it has to be cast back to exactly the type that was stored.
    auto* table = static_cast<TNXHoggetto*>(d.property("NewTable").value<void*>());
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->Registered()) << "the caller inserts it";
    const int32_t a = 0xFF0120, b = 0x00A0B0;
    // Layout 2 over 4 rows of 2 columns: rows 0 and 2 take the background colour, rows 1 and 3 the
    // second one.
    EXPECT_EQ(Words(*table), (std::vector<int32_t>{a, a, b, b, a, a, b, b}));

    TNXHbox* box = editor.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    editor.SetSaveOnExit(true);
    editor.SelectControl(box);
    // Start and end are equal, so this is a bare caret and the table replaces no text.
    box->SetSelection({0, 2}, {0, 2});
    ASSERT_TRUE(box->GetTextAttributes()->InsertObject(table, false));
    // The page is left before the book is saved, with SetSaveOnExit(true) set earlier, so that the
    // text with the table is in the book when SaveBook() runs.
    editor.SetMainPageNumber(-1);
    const std::string file = Folder("newtable") + "tabla.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    editor.ClearView();

    // A second set reads the file, so the checks below see what was stored and not the objects
    // still in memory.
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(file));
    TNXHoggetto* stored = nullptr;
    for (int i = 0; i < again.ObjectCount(T(TOggettiHel::tabellaHtml)); ++i)
        if (TNXHoggetto* o = again.FindObject(T(TOggettiHel::tabellaHtml), i); o && !o->IsFree())
            stored = o;
    ASSERT_NE(stored, nullptr);
    const TObjectRecord& r = stored->Rec();
    EXPECT_EQ(r.Get(RecTable::Rows), 4);
    EXPECT_EQ(r.Get(RecTable::Columns), 2);
    EXPECT_EQ(r.Get(RecTable::LayoutPattern), 2);
    EXPECT_EQ(r.Get(RecTable::Border), 1);
    // Two columns of 50 each fill the width without a remainder.
    EXPECT_EQ(r.Get(RecTable::WidthPercent), 100);
    EXPECT_EQ(Words(*stored), (std::vector<int32_t>{a, a, b, b, a, a, b, b}));

    int32_t page = -1;
    // The name is compared as single-byte text, where \xCD is the accented capital I; the UTF-8
    // form would not match.
    for (int i = 0; i < again.ObjectCount(0); ++i)
        if (TNXHoggetto* o = again.FindObject(0, i); o && o->GetName() == "\xCDndice")
            page = i;
    TInsiemeCornici view;
    view.resize(500, 400);
    view.SetLinkedNXHset(&again);
    view.show();
    view.SetMainPageNumber(page);
    const auto tables = view.findChildren<TMyyTable*>();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->GetRowCount(), 4);
    EXPECT_EQ(tables[0]->GetColCount(), 2);
    // CellBox() takes the row first: (1, 0) lies in the second row and has the second colour,
    // while (0, 1) lies in the first.
    EXPECT_EQ(tables[0]->CellBox(1, 0)->BackColor(), static_cast<TColor>(b));
    EXPECT_FALSE(tables[0]->CellBox(0, 1)->Transparent());
    view.ClearView();
}

TEST_F(NewTableDialogTest, TypedSizesBeyondTheirRangesAreClampedOnOk)
{
    TFnewTab d(nullptr, &editor);
    d.show();
    d.Erighe->setText("300");
    d.Ecolonne->setText("0");
    d.ListBox1->setCurrentRow(1);
    d.BOk->click();
    // This table is never inserted anywhere, so the test owns it and must free it.
    std::unique_ptr<TNXHoggetto> table(static_cast<TNXHoggetto*>(d.property("NewTable").value<void*>()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rec().Get(RecTable::Rows), 200);
    EXPECT_EQ(table->Rec().Get(RecTable::Columns), 1);
    // 200 rows by 1 column: the words follow the corrected sizes, not the typed ones.
    EXPECT_EQ(Words(*table).size(), 200u);
}

TEST_F(NewTableDialogTest, ThePreviewShowsThreeByThreeCellsWhateverTheSizes)
{
    TFnewTab d(nullptr, &editor);
    // The sizes are typed before the dialog is shown, so even the first preview could have picked
    // them up.
    d.Erighe->setText("7");
    d.Ecolonne->setText("5");
    d.show();
    d.ListBox1->setCurrentRow(4);
    const auto tables = d.Preview->findChildren<TMyyTable*>();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->GetRowCount(), 3);
    EXPECT_EQ(tables[0]->GetColCount(), 3);
    // The preview follows the layout, although it ignores the typed sizes.
    EXPECT_EQ(tables[0]->TableObject()->Rec().Get(RecTable::LayoutPattern), 4);
    std::string text;
    for (int c = 0; c < 3; ++c) {
        // The last row is read. Each cell has two paragraphs, "Tab" and a "Test" whose number is
        // the column counted from 1.
        TNXHbox* cell = tables[0]->CellBox(2, c);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->Model().ParagraphCount(), 2);
        text += cell->Model().ParagraphAt(0)->text + "," + cell->Model().ParagraphAt(1)->text + ";";
    }
    EXPECT_EQ(text, "Tab,Test1;Tab,Test2;Tab,Test3;");
    // Closed with a result other than 1, the dialog hands out no table.
    d.done(2);
    EXPECT_EQ(d.property("NewTable").value<void*>(), nullptr);
}

TEST_F(NewTableDialogTest, APictureJoinsTheBookOnlyWhenTheTableShowsIt)
{
    // Counted first, so that pictures already in the fixture's book do not disturb the comparison.
    const int images = LiveCount(TOggettiHel::immagine);
    {
        // Chosen, then the colour taken again: the picture is not used.
        AnswerPicture(LooseImage());
        TFnewTab d(nullptr, &editor);
        d.show();
        ASSERT_TRUE(d.BVisImmagine->isEnabled());
        d.ListBox1->setCurrentRow(1);
        d.BVisImmagine->click();
        ASSERT_NE(d.ChosenPicture(), nullptr);
        EXPECT_TRUE(d.RBimg->isChecked());
        // The picture stays chosen in the dialog, but the radio button decides what the cells
        // show.
        d.RBcol->setChecked(true);
        d.BOk->click();
        std::unique_ptr<TNXHoggetto> table(static_cast<TNXHoggetto*>(d.property("NewTable").value<void*>()));
        // 16760992 is 0xFFC0A0, the main colour when no other has been picked. Its top byte is
        // zero, so the word is a colour and not a picture.
        EXPECT_EQ(Words(*table)[0], 16760992);
        EXPECT_EQ(LiveCount(TOggettiHel::immagine), images);
    }
    {
        // "imágen" with the picture and a layout that draws it.
        TNXHoggetto* image = LooseImage();
        AnswerPicture(image);
        TFnewTab d(nullptr, &editor);
        d.show();
        d.ListBox1->setCurrentRow(1);
        d.BVisImmagine->click();
        d.BOk->click();
        std::unique_ptr<TNXHoggetto> table(static_cast<TNXHoggetto*>(d.property("NewTable").value<void*>()));
        EXPECT_TRUE(image->Registered());
        EXPECT_EQ(LiveCount(TOggettiHel::immagine), images + 1);
        // A picture cell is 0x3000000 combined with the picture's index: index 5 would give
        // 0x3000005. The index exists only once the picture is registered, so that has to happen
        // before the words are made.
        EXPECT_EQ(Words(*table)[0], 0x3000000 | image->Index());
        // With the default three columns, word 3 opens the second row, which layout 1 leaves
        // transparent.
        EXPECT_EQ(Words(*table)[3], -1);
    }
    {
        // "imágen" without a picture: the main colour.
        DialogFactories::Register("TFimmagini", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
            auto d = std::make_unique<QDialog>(parent);
            QTimer::singleShot(0, d.get(), [raw = d.get()] { raw->done(2); });
            return d;
        });
        TFnewTab d(nullptr, &editor);
        d.show();
        d.ListBox1->setCurrentRow(3);
        d.BVisImmagine->click();
        // The button ticks the picture option even when its dialog was cancelled, so OK has to
        // cope with a picture option that has no picture.
        EXPECT_TRUE(d.RBimg->isChecked());
        d.BOk->click();
        std::unique_ptr<TNXHoggetto> table(static_cast<TNXHoggetto*>(d.property("NewTable").value<void*>()));
        EXPECT_EQ(Words(*table)[0], 16760992);
    }
}

TEST_F(NewTableDialogTest, WithoutThePictureDialogItsButtonStaysDisabled)
{
    DialogFactories::Unregister("TFimmagini");
    TFnewTab d(nullptr, &editor);
    // Checked before show(): the button's state is settled while the dialog is built, so the
    // factory has to be registered before that.
    EXPECT_FALSE(d.BVisImmagine->isEnabled());
    d.show();
    d.BAnnulla->click();
    EXPECT_EQ(d.result(), 2);
    EXPECT_EQ(d.property("NewTable").value<void*>(), nullptr);
}

} // namespace newTableDialogTest
