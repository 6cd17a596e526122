// A font chosen in the font box for a word typed into a table cell: the
// word keeps the font, and it is drawn in it, as it would be outside a
// table, also once the book is saved and opened again.
#include "AuthoringWindow.h"

#include "apps/tomescribe/ExamplesBook.h"

#include "foundation/Fontcomb.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHattr.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace tableCellFontTest {

using namespace authwin;

const std::string kZero(1, '\0');

// The examples book as the program makes it; its page 5 holds a table.
std::string WriteExamplesBook(const QString& file)
{
    TNXHset examples;
    BuildExamplesBook(examples);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(examples, name, 2, false));
    return name;
}

// The columns of an image that hold ink (pixels darker than mid grey).
struct TInk {
    int left = -1, right = -1, pixels = 0;
    int Width() const { return left < 0 ? 0 : right - left + 1; }
};

TInk InkOf(const QImage& image)
{
    TInk ink;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    auto dark = [&](int x, int y) { return qGray(rgb.pixel(x, y)) < 128; };
    for (int y = 0; y < rgb.height(); ++y) {
        // A row dark from edge to edge is a rule (the cell's border), no ink.
        int count = 0;
        for (int x = 0; x < rgb.width(); ++x)
            count += dark(x, y) ? 1 : 0;
        if (count == rgb.width())
            continue;
        for (int x = 0; x < rgb.width(); ++x)
            if (dark(x, y)) {
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                ink.right = std::max(ink.right, x);
                ++ink.pixels;
            }
    }
    return ink;
}

// The word drawn alone by Qt in a family at a size in points on a 96 dpi
// screen, black on white.
TInk InkOfWord(const QString& family, int points, const QString& word)
{
    const int pixelSize = (points * 96 + 36) / 72;
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setKerning(false);
    QImage image(200, pixelSize * 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(10, pixelSize * 2), word);
    painter.end();
    return InkOf(image);
}

class TableCellFontTest : public AuthoringWindowTest {
protected:
    TableCellFontTest() : AuthoringWindowTest("cellfont") {}

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TNXHbox* Cell(int row, int column) { return Table() ? Table()->CellBox(row, column) : nullptr; }
    TFFontComboBox* FontBox() { return form->findChild<TFFontComboBox*>(QStringLiteral("FontName")); }

    static TNXHtextPos At(TNXHbox* cell, int character)
    {
        return cell->Navigator().Resolve(TNXHcharPos{0, character});
    }

    // The cell's first line from one character to another, as drawn.
    static QImage Band(TNXHbox* cell, int from, int to)
    {
        const TNXHtextPos a = At(cell, from);
        const TNXHtextPos b = At(cell, to);
        const TNXHline* line = cell->Model().Paragraph(0).Lines().empty() ? nullptr
                                                                            : cell->Model().Paragraph(0).Lines()[0].get();
        const int height = line ? line->height : 16;
        // The cell lets its table's background show through: the band is
        // taken from the window, as it is on the screen.
        QWidget* window = cell->window();
        return window->grab(QRect(cell->mapTo(window, QPoint(a.x, a.y)), QSize(b.x - a.x, height))).toImage();
    }

    // The stored font name of a character of the cell's first paragraph.
    static const TNXHFontStyle* RunAt(TNXHbox* cell, int character)
    {
        const TNXHparag& p = cell->Model().Paragraph(0);
        const int32_t run = p.Records()[static_cast<size_t>(character)].fontRun;
        if (run < 0 || run >= static_cast<int32_t>(p.FontRuns().size()))
            return nullptr;
        return p.FontRuns()[static_cast<size_t>(run)].get();
    }
    static std::string FontNameAt(TNXHbox* cell, int character)
    {
        const TNXHFontStyle* run = RunAt(cell, character);
        return run ? run->GetFontName() : cell->Model().Paragraph(0).Style().GetFontName();
    }
    static int SizeAt(TNXHbox* cell, int character)
    {
        const TNXHFontStyle* run = RunAt(cell, character);
        return run ? run->GetSize() : cell->Model().Paragraph(0).Style().GetSize();
    }

    void ClickCell(TNXHbox* cell)
    {
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == cell; }))
            << "the click did not select the cell";
    }

    // Opens the font box's list with the mouse and clicks the family.
    void ChooseFontInBox(const QString& family)
    {
        TFFontComboBox* fonts = FontBox();
        ASSERT_NE(fonts, nullptr);
        const int wanted = fonts->findText(family);
        ASSERT_GE(wanted, 0);
        ASSERT_TRUE(tometest::chooseFromComboList(fonts, wanted)) << "the list did not take the click on " << family.toStdString();
    }
};

// Page 5 of the examples book: " dos tres" typed at the end of the cell
// "Objeto", "dos" double-clicked, a look at another window, "DejaVu Serif"
// chosen from the font box, a click into another cell. The word keeps the font and is drawn in
// it: the ink of the drawn word is as wide as Qt draws the word in that
// family, where before the change it was as wide as in the cell's own
// font; the same once the book is saved and opened by a new main window.
TEST_F(TableCellFontTest, AFontChosenForAWordInACellIsKeptAndDrawn)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Serif")))
        << "the test needs the DejaVu Serif font (fonts-dejavu-core)";
    OpenWindowOn(WriteExamplesBook(env.dir + "/ejemplos.nxh"));
    Reopen(5);
    ASSERT_NE(Table(), nullptr) << "page 5 shows no table";

    TNXHbox* cell = Cell(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->Model().Paragraph(0).text, "Objeto");
    ClickCell(cell);
    QTest::keyClick(cell, Qt::Key_End);
    QTest::keyClicks(cell, " dos tres");
    ASSERT_TRUE(tometest::waitUntil([&] { return cell->Model().Paragraph(0).text == "Objeto dos tres"; }))
        << "the cell holds \"" << cell->Model().Paragraph(0).text << "\"";
    const int wordAt = 7, wordEnd = 10;
    const std::string own = FontNameAt(cell, wordAt);
    const int points = SizeAt(cell, wordAt);
    ASSERT_NE(own, "DejaVu Serif");
    const QString ownFamily = QFontInfo(QFont(QString::fromStdString(own))).family();
    const TInk inOwn = InkOfWord(ownFamily, points, QStringLiteral("dos"));
    const TInk inSerif = InkOfWord(QStringLiteral("DejaVu Serif"), points, QStringLiteral("dos"));
    ASSERT_GE(std::abs(inSerif.Width() - inOwn.Width()), 2)
        << "the two fonts draw the word too much alike to tell them apart";
    // The oracle holds for the cell's own font before the change.
    const TInk before = InkOf(Band(cell, wordAt, wordEnd));
    ASSERT_LE(std::abs(before.Width() - inOwn.Width()), 1)
        << "drawn " << before.Width() << " wide, " << own << " (" << ownFamily.toStdString() << ") draws "
        << inOwn.Width();

    // The double click takes the word with the space after it.
    const QPoint onWord(At(cell, wordAt).x + 4, At(cell, wordAt).y + 4);
    QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, onWord);
    QTest::mouseDClick(cell, Qt::LeftButton, Qt::NoModifier, onWord);
    QTest::mouseRelease(cell, Qt::LeftButton, Qt::NoModifier, onWord);
    ASSERT_TRUE(tometest::waitUntil([&] {
        return cell->GetSelStart().character == wordAt && cell->GetSelEnd().character == wordEnd + 1;
    })) << "the double click chose " << cell->GetSelStart().character << ".." << cell->GetSelEnd().character;
    QCoreApplication::processEvents();
    // The user looks at another window before choosing the font: the
    // main window loses the activation and gets it back, and the cell the
    // focus with it.
    {
        QWidget other;
        other.resize(200, 100);
        ASSERT_TRUE(tometest::showAndActivate(&other));
        ASSERT_TRUE(tometest::waitUntil([&] { return !cell->hasFocus(); })) << "the cell kept the focus";
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return cell->hasFocus(); })) << "the cell did not get the focus back";
    EXPECT_EQ(cell->GetSelStart().character, wordAt) << "the cell lost its selection";
    EXPECT_EQ(cell->GetSelEnd().character, wordEnd + 1) << "the cell lost its selection";
    ChooseFontInBox(QStringLiteral("DejaVu Serif"));
    ClickCell(Cell(1, 1));
    EXPECT_EQ(FontBox()->FontName().toStdString(), own) << "the font box follows the caret";

    auto expectSerif = [&](TNXHbox* c, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->Model().Paragraph(0).text, "Objeto dos tres");
        EXPECT_EQ(FontNameAt(c, wordAt), "DejaVu Serif");
        EXPECT_EQ(FontNameAt(c, wordAt - 1), own);
        EXPECT_EQ(FontNameAt(c, wordEnd + 1), own);
        // Once the selection's highlight has gone from the word.
        TInk drawn;
        tometest::waitUntil([&] { return (drawn = InkOf(Band(c, wordAt, wordEnd))).pixels > 0; }, 5000);
        EXPECT_LE(std::abs(drawn.Width() - inSerif.Width()), 1)
            << "the word is drawn " << drawn.Width() << " wide; DejaVu Serif draws it " << inSerif.Width()
            << ", " << own << " " << inOwn.Width();
    };
    expectSerif(cell, "after the edit");

    // Saved, and read by a new main window.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_FALSE(form->IsModified());
    form.reset();
    OpenWindowOn(file);
    Reopen(5);
    ASSERT_NE(Table(), nullptr);
    expectSerif(Cell(0, 0), "after reopening");
}

} // namespace tableCellFontTest
