/*
 * Feeds property definitions and values as streams to a loader and to a grid, then checks what
 * they hold, show and write back. Definitions come first, as pairs of a name and a kind number;
 * values follow as pairs of a name and a text, matched without regard to case. The grid tests go
 * through a fixture that sets the mode, loads rows and works the editors with mouse and keyboard.
 * In edit mode the user changes values, in create mode names and kinds.
 */
#include "foundation/Fontcomb.h"
#include "foundation/u3propList.h"
#include "foundation/u3propLoader.h"
#include "platform/Errors.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace propListTest {

namespace {

// A count and CR LF terminated lines, as the streams hold them.
std::string lineStream(int32_t count, const std::vector<std::string>& lines)
{
    // The count is written as given and not derived from the lines, so a test can make the two
    // disagree.
    TMemoryStream s;
    s.WriteInteger(count);
    for (const std::string& l : lines)
        s.WriteBytes(l + "\r\n");
    return s.Bytes();
}

struct GridFixture {
    TKoPropList grid;

    explicit GridFixture(TKoPropListType kind = pgPropEdit)
    {
        // The mode must be set before anything is loaded, because changing it empties the grid.
        grid.SetKind(kind);
        grid.resize(300, 200);
        grid.show();
    }
    void load(const std::vector<std::string>& defLines)
    {
        // The count is the number of lines, twice the number of properties.
        TMemoryStream defs(lineStream(static_cast<int32_t>(defLines.size()), defLines));
        grid.LoadDefinitions(defs);
    }
    // Compares normalized keys, so the argument must be in lower case. Rows follow the grid's own
    // order, not that of the definitions, and -1 means no such row.
    int rowOf(const std::string& key) const
    {
        for (int r = 0; r < grid.PropCount(); ++r)
            if (PropKey(grid.Prop(r)->Name) == key)
                return r;
        return -1;
    }
    QPoint cell(int row, int column) const
    {
        const QRect r = grid.visualItemRect(grid.item(row));
        // The second column is hit 20 pixels right of the split, clear of the zone where a press
        // would start dragging it.
        return QPoint(column == 0 ? 8 : grid.Split() + 20, r.center().y());
    }
    void click(int row, int column) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell(row, column)); }
    // Types a text into the text editor and confirms it with Enter.
    void type(const QString& text)
    {
        QLineEdit* e = grid.TextEditor();
        // A failed ASSERT leaves only this helper; the calling test continues.
        ASSERT_FALSE(e->isHidden());
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->insert(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};

} // namespace

TEST(PropLoader, ReadsThePairsThatBothCountAndLinesAllow)
{
    struct Case {
        int32_t count;
        std::vector<std::string> lines;
        size_t props;
    };
    // The smaller of count and lines decides, in whole pairs: count 6 with four lines gives 2,
    // count 5 allows 5 / 2 = 2 of the three pairs, and count 4 with three lines gives 1. A
    // negative count gives none.
    const Case cases[] = {
        {6, {"Ancho", "2", "Color", "3"}, 2},
        {5, {"Ancho", "2", "Color", "3", "Fuente", "4"}, 2},
        {4, {"Ancho", "2", "Color"}, 1}, // an odd line is ignored
        {-2, {"Ancho", "2"}, 0},
    };
    for (const Case& c : cases) {
        TKoPropLoader loader;
        TMemoryStream s(lineStream(c.count, c.lines));
        loader.LoadDefinitions(s);
        EXPECT_EQ(static_cast<size_t>(loader.Count()), c.props) << c.count;
    }
}

TEST(PropLoader, KindsNamesAndValues)
{
    TKoPropLoader loader;
    TMemoryStream defs(lineStream(8, {"Ancho", "2", "ColorFondo", "3", "Raro", "x", "Fuera", "42"}));
    loader.LoadDefinitions(defs);
    // Definitions with an unusable kind are kept as properties, so the later ones do not shift.
    ASSERT_EQ(loader.Count(), 4);
    EXPECT_EQ(loader.Prop(0).Name, "Ancho");
    EXPECT_EQ(loader.Prop(0).Kind, pkNumber);
    EXPECT_EQ(loader.Prop(1).Kind, pkColor);
    EXPECT_EQ(loader.Prop(2).Kind, pkNone); // no number
    EXPECT_EQ(loader.Prop(3).Kind, pkNone); // no such kind

    // The pair with the unknown name must be skipped whole, or the ANCHO pair after it would be
    // misread.
    TMemoryStream values(lineStream(6, {"colorfondo", "#00FF00", "desconocido", "1", "ANCHO", "120"}));
    loader.LoadValues(values);
    EXPECT_EQ(loader.FindProp("ancho")->Value, "120");
    EXPECT_EQ(loader.FindProp("COLORFONDO")->Value, "#00FF00");
    EXPECT_EQ(loader.FindProp("Raro")->Value, "");
    EXPECT_EQ(loader.FindProp("desconocido"), nullptr);
}

TEST(PropLoader, NamesThatDifferOnlyInCaseAreOneKeyTheFirstDeclared)
{
    TKoPropLoader loader;
    TMemoryStream defs(lineStream(6, {"Ancho", "2", "ANCHO", "1", "Alto", "2"}));
    loader.LoadDefinitions(defs);
    // The duplicate keeps its place in the list. Only lookup by name passes it over, so its value
    // stays empty.
    ASSERT_EQ(loader.Count(), 3);
    TMemoryStream values(lineStream(4, {"ancho", "12", "alto", "30"}));
    loader.LoadValues(values);
    EXPECT_EQ(loader.Prop(0).Value, "12");
    EXPECT_EQ(loader.Prop(1).Value, "");
    EXPECT_EQ(loader.FindProp("aNcHo"), &loader.Prop(0));
    EXPECT_EQ(loader.FindProp("ALTO")->Value, "30");

    // Loading new definitions forgets the old names.
    TMemoryStream other(lineStream(2, {"Fondo", "3"}));
    loader.LoadDefinitions(other);
    EXPECT_EQ(loader.FindProp("ancho"), nullptr);
    EXPECT_NE(loader.FindProp("fondo"), nullptr);
}

TEST(PropLoader, ShortStreamsLeaveTheLoaderAsItWas)
{
    TKoPropLoader loader;
    TMemoryStream defs(lineStream(2, {"Ancho", "2"}));
    loader.LoadDefinitions(defs);
    // One byte short of the four that hold the count. The length is given explicitly because the
    // text contains zero bytes.
    TMemoryStream three(std::string("\x02\x00\x00", 3));
    loader.LoadDefinitions(three);
    loader.LoadValues(three);
    // The loader ignores a short stream and keeps what it had, where the grid raises EReadError.
    ASSERT_EQ(loader.Count(), 1);
    EXPECT_EQ(loader.Prop(0).Value, "");
}

TEST(PropLoader, DefinitionsFollowThePrototypeBlobsFirstBlock)
{
    TMemoryStream blob;
    blob.WriteInteger(5);
    blob.WriteBytes("ABCDE");
    blob.WriteBytes(lineStream(2, {"Titulo", "1"}));
    // Skips the four bytes of the length and the five of the block. The loader has to read from
    // the current position and must not rewind.
    blob.SetPosition(4 + 5);
    TKoPropLoader loader;
    loader.LoadDefinitions(blob);
    ASSERT_EQ(loader.Count(), 1);
    EXPECT_EQ(loader.Prop(0).Name, "Titulo");
    EXPECT_EQ(loader.Prop(0).Kind, pkString);
}

TEST(PropList, SaveWritesEveryRowInGridOrderAndReadsBack)
{
    GridFixture f;
    f.load({"Zeta", "1", "Alfa", "2", "Medio", "9"});
    TMemoryStream values(lineStream(4, {"ZETA", "ultimo", "alfa", "7"}));
    f.grid.LoadValues(values);
    TMemoryStream out;
    f.grid.SaveValues(out);
    // Rows come out sorted by name with the names in lower case. A property without a value is
    // written as an empty line, so the count stays 3 x 2 = 6.
    EXPECT_EQ(out.Bytes(), lineStream(6, {"alfa", "7", "medio", "", "zeta", "ultimo"}));

    // What the grid writes, the loader reads.
    TKoPropLoader loader;
    TMemoryStream defs(lineStream(6, {"Zeta", "1", "Alfa", "2", "Medio", "9"}));
    loader.LoadDefinitions(defs);
    // Writing left the position at the end, and the loader reads from wherever the stream stands.
    out.SetPosition(0);
    loader.LoadValues(out);
    EXPECT_EQ(loader.FindProp("zeta")->Value, "ultimo");
    EXPECT_EQ(loader.FindProp("alfa")->Value, "7");
}

TEST(PropList, ShortStreamRaisesAndTheWrongModeWarns)
{
    GridFixture f;
    TMemoryStream empty(std::string("\x01", 1));
    EXPECT_THROW(f.grid.LoadDefinitions(empty), EReadError);

    GridFixture create(pgPropCreate);
    create.load({"Alfa", "2"});
    platform::MessageBoxAnswerer answers;
    // One answer for LoadValues and one for SaveValues: each warns once in create mode, loads or
    // writes nothing, and returns.
    answers.answerNext({platform::msgresult::Ok, platform::msgresult::Ok});
    TMemoryStream values(lineStream(2, {"alfa", "5"}));
    create.grid.LoadValues(values);
    TMemoryStream out;
    create.grid.SaveValues(out);
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown()[0].text, "incorrect usage");
    EXPECT_EQ(create.grid.Prop(0)->Value, "");
    EXPECT_EQ(out.Size(), 0);
    EXPECT_EQ(create.grid.currentRow(), 0);
}

TEST(PropList, NamesTypedInCreateModeBecomeUniqueIdentifiers)
{
    GridFixture f(pgPropCreate);
    f.load({"Alfa", "1", "Beta", "2", "Gamma", "3", "Delta", "4"});
    f.click(f.rowOf("alfa"), 0);
    // An empty name is replaced by a default one. The second time that default is taken, so a 1 is
    // appended.
    f.type("");
    EXPECT_GE(f.rowOf("propiedad nueva"), 0);
    f.click(f.rowOf("beta"), 0);
    f.type("");
    EXPECT_GE(f.rowOf("propiedad nueva1"), 0);
    f.click(f.rowOf("gamma"), 0);
    // The leading digit, the space and the exclamation mark each become an underscore, which gives
    // two in front and one at the end.
    f.type("9 nombre!");
    const int row = f.rowOf("__nombre_");
    ASSERT_GE(row, 0);
    EXPECT_EQ(f.grid.Prop(row)->Name, "__nombre_");
    EXPECT_EQ(f.grid.item(row)->text(), "__nombre_");

    f.click(row, 0);
    f.type("DELTA"); // taken, whatever the case
    ASSERT_GE(f.rowOf("delta1"), 0);
    // Delta and DELTA share a key, so the new name gets a number while its typed capitals are
    // kept.
    EXPECT_EQ(f.grid.Prop(f.rowOf("delta1"))->Name, "DELTA1");
    EXPECT_EQ(f.grid.PropCount(), 4);
}

TEST(PropList, CreateModeChoosesKindsFromTheSortedList)
{
    GridFixture f(pgPropCreate);
    f.load({"Alfa", "1"});
    f.click(0, 1);
    QComboBox* kinds = f.grid.KindEditor();
    ASSERT_FALSE(kinds->isHidden());
    EXPECT_EQ(kinds->count(), 9);
    EXPECT_EQ(kinds->itemText(0), QString::fromUtf8("Archivo de colecci\xC3\xB3n interna"));
    EXPECT_EQ(kinds->currentData().toInt(), pkString);
    // The list is ordered by its texts and not by kind number, so the entry has to be found
    // through its data.
    kinds->setCurrentIndex(kinds->findData(pkPicture));
    // Setting the index in code does not emit activated, which Qt reserves for a choice by the
    // user, so the test emits it.
    emit kinds->activated(kinds->currentIndex());
    EXPECT_EQ(f.grid.Prop(0)->Kind, pkPicture);
}

TEST(PropList, EachKindGetsItsEditorAndWritesItsValue)
{
    GridFixture f;
    f.load({"Texto", "1", "Fondo", "3", "Letra", "4", "Pagina", "6", "Nada", "0"});
    TMemoryStream values(lineStream(4, {"fondo", "#00FF00", "pagina", "12"}));
    f.grid.LoadValues(values);

    f.click(f.rowOf("texto"), 1);
    f.type(QString::fromUtf8("hola \xC3\xB1"));
    // The two UTF-8 bytes C3 B1 become the single byte F1 in the stored value.
    EXPECT_EQ(f.grid.Prop(f.rowOf("texto"))->Value, "hola \xF1"); // stored in the code page

    f.click(f.rowOf("fondo"), 1);
    TFColorComboBox* colors = f.grid.ColorEditor();
    ASSERT_FALSE(colors->isHidden());
    EXPECT_EQ(colors->ColorValue(), 0x00FF00u);
    colors->setCurrentIndex(9); // red
    emit colors->activated(9);
    EXPECT_EQ(f.grid.Prop(f.rowOf("fondo"))->Value, "#FF0000");

    f.click(f.rowOf("letra"), 1);
    EXPECT_FALSE(f.grid.FontEditor()->isHidden());
    // No value was loaded for this row: opening the font editor is enough to write its font into
    // the property.
    EXPECT_EQ(f.grid.Prop(f.rowOf("letra"))->Value, "Arial");

    TProp* edited = nullptr;
    TProp* shown = nullptr;
    f.grid.OnEdit = [&](TKoPropList*, TProp*& p) {
        edited = p;
        p->Value = "34";
    };
    f.grid.OnShowObj = [&](TKoPropList*, TProp*& p) { shown = p; };
    f.click(f.rowOf("pagina"), 1);
    TProp* page = f.grid.Prop(f.rowOf("pagina"));
    EXPECT_EQ(shown, page);
    EXPECT_FALSE(f.grid.ChooserButton()->isHidden());
    // The text is only a display form of the value, so it cannot be typed over; changes go through
    // the chooser button or a double click.
    EXPECT_TRUE(f.grid.TextEditor()->isReadOnly());
    EXPECT_EQ(f.grid.TextEditor()->text(), "val.12");
    QTest::mouseClick(f.grid.ChooserButton(), Qt::LeftButton);
    EXPECT_EQ(edited, page);
    EXPECT_EQ(page->Value, "34");
    EXPECT_EQ(f.grid.TextEditor()->text(), "val.34");
    // Cleared so that the next check can pass only if the double click calls OnEdit again.
    edited = nullptr;
    QTest::mouseDClick(f.grid.TextEditor(), Qt::LeftButton);
    EXPECT_EQ(edited, page);
    // Once set, this handler supplies the whole display text, in place of the "val." prefix seen
    // above.
    f.grid.OnGetName = [](TKoPropList*, const std::string& v, std::string& d) { d = "Página " + v; };
    EXPECT_EQ(f.grid.GetDisplayName("34"), "Página 34");

    f.click(f.rowOf("nada"), 1);
    EXPECT_EQ(f.grid.VisibleEditor(), nullptr);
    EXPECT_TRUE(f.grid.ChooserButton()->isHidden());
}

TEST(PropList, KeysMoveTheRowAndTheEditorFollows)
{
    GridFixture f;
    f.load({"A", "1", "B", "1", "C", "1"});
    f.click(0, 1);
    QLineEdit* e = f.grid.TextEditor();
    const int top0 = e->y();
    QTest::keyClick(e, Qt::Key_Down); // Down in an editor goes to the grid, which moves
    EXPECT_EQ(f.grid.currentRow(), 1);
    // The editor is one widget that moves to the current row, so its top must lie lower than
    // before.
    EXPECT_GT(e->y(), top0);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    EXPECT_EQ(f.grid.currentRow(), 2);
    QTest::keyClick(&f.grid, Qt::Key_Return); // swallowed
    EXPECT_EQ(f.grid.currentRow(), 2);
    QTest::keyClick(&f.grid, Qt::Key_X); // goes on to the editor
    EXPECT_EQ(e->text(), "x");
}

TEST(PropList, SplitDragsWithinTwentyPixelsOfEitherSide)
{
    GridFixture f;
    f.load({"A", "1"});
    const int width = f.grid.viewport()->width();
    EXPECT_EQ(f.grid.Split(), width / 2);
    // Two pixels beside the line still count as a hit on the split.
    const QPoint at(f.grid.Split() + 2, 5);
    QTest::mousePress(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(f.grid.DraggingSplit());
    EXPECT_EQ(f.grid.VisibleEditor(), nullptr);
    // The pointer is followed only as far as the limits: x = 0 stops at 20, and width + 50 stops
    // at width - 20.
    QTest::mouseMove(f.grid.viewport(), QPoint(0, 5));
    EXPECT_EQ(f.grid.Split(), 20);
    QTest::mouseMove(f.grid.viewport(), QPoint(width + 50, 5));
    EXPECT_EQ(f.grid.Split(), width - 20);
    QTest::mouseRelease(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(width + 50, 5));
    EXPECT_FALSE(f.grid.DraggingSplit());
    f.grid.resize(400, 200);
    // Resizing puts the split back in the middle and drops the dragged position.
    EXPECT_EQ(f.grid.Split(), f.grid.viewport()->width() / 2);
}

TEST(PropList, ChangingTheModeEmptiesTheGrid)
{
    GridFixture f;
    f.load({"A", "1", "B", "2"});
    // Setting the mode the grid already has keeps the rows; only a real change clears them.
    f.grid.SetKind(pgPropEdit);
    EXPECT_EQ(f.grid.PropCount(), 2);
    f.grid.SetKind(pgPropCreate);
    EXPECT_EQ(f.grid.PropCount(), 0);
}

} // namespace propListTest
