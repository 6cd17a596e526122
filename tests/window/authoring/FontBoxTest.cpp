// The format toolbar's font box follows the caret: a click into text of a
// font shows that font's name, also when the font is one the book names but
// this machine does not have; choosing another font from the box sets it on
// the selection, and only the selected characters are drawn in it.
#include "AuthoringWindow.h"

#include "book/uNXHspecLink.h"
#include "foundation/Fontcomb.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QImage>
#include <QTest>

namespace fontBoxTest {

using namespace authwin;

class FontBoxTest : public AuthoringWindowTest {
protected:
    // One page of three paragraphs, each in a font of its own.
    std::string WriteFontsBook()
    {
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::Title, std::string("Fuentes"));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 F\"Arial\" >texto en la fuente Arial"
            "<Z S0 F\"DejaVu Sans\" >texto en la fuente DejaVu"
            "<Z S0 F\"Fuente Inexistente\" >texto en una fuente que nadie tiene" +
            std::string(1, '\0')));
        const std::string name = authtest::S(env.dir + "/fuentes.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }

    // Clicks into the middle of the first line of a paragraph.
    void ClickInto(int paragraph)
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{paragraph, 6});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(p.x + 1, p.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return box->GetSelStart().paragraph == paragraph; }))
            << "the click did not move the caret into paragraph " << paragraph;
    }

    TFFontComboBox* FontBox() { return form->findChild<TFFontComboBox*>(QStringLiteral("FontName")); }
};

TEST_F(FontBoxTest, TheFontBoxShowsTheFontAtTheCaretInstalledOrNot)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        << "the test needs the DejaVu Sans font (fonts-dejavu-core)";
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Fuente Inexistente")));
    OpenWindowOn(WriteFontsBook());
    TFFontComboBox* fonts = FontBox();
    ASSERT_NE(fonts, nullptr);
    ASSERT_TRUE(fonts->isVisible());

    const struct {
        int paragraph;
        const char* font;
    } cases[] = {{1, "DejaVu Sans"}, {0, "Arial"}, {2, "Fuente Inexistente"}, {1, "DejaVu Sans"}};
    for (const auto& c : cases) {
        ClickInto(c.paragraph);
        EXPECT_TRUE(tometest::waitUntil([&] { return fonts->FontName() == QString::fromLatin1(c.font); }, 3000))
            << "paragraph " << c.paragraph << " shows \"" << fonts->FontName().toStdString() << "\"";
    }
    // An installed font is the list's entry; one that is not installed has
    // none, but its name is what the box shows.
    ClickInto(1);
    EXPECT_EQ(fonts->currentText().toStdString(), "DejaVu Sans");
    ClickInto(0);
    EXPECT_EQ(fonts->currentIndex(), -1);
    EXPECT_EQ(fonts->placeholderText().toStdString(), "Arial");
}

TEST_F(FontBoxTest, AFontChosenInTheBoxGoesOntoTheSelectedText)
{
    OpenWindowOn(WriteFontsBook());
    TFFontComboBox* fonts = FontBox();
    ASSERT_NE(fonts, nullptr);
    ClickInto(0);
    ASSERT_EQ(fonts->FontName().toStdString(), "Arial");
    // The whole first paragraph selected, then "Liberation Serif" chosen
    // with the keyboard in the box.
    TNXHbox* box = Box();
    box->SetSelection(TNXHcharPos{0, 0}, TNXHcharPos{0, 10});
    const int wanted = fonts->findText(QStringLiteral("Liberation Serif"));
    ASSERT_GE(wanted, 0);
    fonts->setFocus();
    fonts->setCurrentIndex(wanted);
    emit fonts->activated(wanted);
    ClickInto(0);
    EXPECT_EQ(fonts->FontName().toStdString(), "Liberation Serif");
    ClickInto(1);
    EXPECT_EQ(fonts->FontName().toStdString(), "DejaVu Sans");
}

// A word just before a link: double-clicked, given "DejaVu Serif" from the
// font box's list, and the caret clicked into the next line. The text
// before the word and the link and text after it are drawn as before
// (moved by the word's new width), and the line looks the same once the
// book is saved and opened again.
TEST_F(FontBoxTest, AFontChosenForOneWordIsDrawnOnThatWordOnly)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Serif")))
        << "the test needs the DejaVu Serif font (fonts-dejavu-core)";
    TNXHset book;
    book.NewBook();
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    TSpecialLinkRecord target;
    target.Target = 0;
    target.Write(link->Rec());
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 F\"Arial\" >uno dos " + authtest::MarkOf(*link)
                                                        + "enlace<%> tres final<Z S0 F\"Arial\" >segunda parte"
                                                        + std::string(1, '\0')));
    const std::string name = authtest::S(env.dir + "/palabra.nxh");
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    OpenWindowOn(name);
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Model().Paragraph(0).text, "uno dos enlace tres final");
    ClickInto(1);

    // The first line: the band left of "dos " and the band from the link
    // to the end of the line.
    const int wordAt = 4, wordEnd = 8, lineEnd = 25;
    auto x = [&](int character) { return box->Navigator().Resolve(TNXHcharPos{0, character}).x; };
    const int top = box->Navigator().Resolve(TNXHcharPos{0, 0}).y;
    const int height = box->Navigator().Resolve(TNXHcharPos{1, 0}).y - top;
    ASSERT_GT(height, 0);
    auto band = [&](int from, int to) { return box->grab(QRect(x(from), top, x(to) - x(from), height)).toImage(); };
    const QImage left = box->grab(QRect(0, top, x(wordAt), height)).toImage();
    const QImage right = band(wordEnd, lineEnd);
    const int wordWidth = x(wordEnd) - x(wordAt);

    // The word chosen with a double click as the mouse gives it: a click,
    // then the second press that the window system reports as a double
    // click, and its release.
    const QPoint onWord(x(wordAt) + 6, box->Navigator().Resolve(TNXHcharPos{0, wordAt}).y + 4);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, onWord);
    QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, onWord);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, onWord);
    ASSERT_TRUE(tometest::waitUntil([&] {
        return box->GetSelStart().character == wordAt && box->GetSelEnd().character == wordEnd;
    })) << "the double click chose " << box->GetSelStart().character << ".." << box->GetSelEnd().character;
    TFFontComboBox* fonts = FontBox();
    ASSERT_NE(fonts, nullptr);
    const int wanted = fonts->findText(QStringLiteral("DejaVu Serif"));
    ASSERT_GE(wanted, 0);
    ASSERT_TRUE(tometest::chooseFromComboList(fonts, wanted)) << "the list did not take the click";
    ClickInto(1);
    ASSERT_TRUE(tometest::waitUntil([&] { return fonts->FontName() == QStringLiteral("Arial"); }));

    // Only the word is drawn in the new font: it has another width, and
    // what stands left and right of it is drawn as before.
    EXPECT_NE(x(wordEnd) - x(wordAt), wordWidth) << "the word keeps its width";
    EXPECT_EQ(box->grab(QRect(0, top, x(wordAt), height)).toImage(), left)
        << "the text before the word is drawn otherwise";
    EXPECT_EQ(band(wordEnd, lineEnd), right) << "the link and the text after the word are drawn otherwise";
    const QImage whole = band(0, lineEnd);
    const int edgeAfterEdit = x(lineEnd);

    // Saved and opened again: the word keeps its font, and the line looks
    // as it did after the edit.
    form->SaveAll();
    Reopen();
    box = Box();
    ASSERT_NE(box, nullptr);
    ClickInto(1);
    EXPECT_EQ(x(lineEnd), edgeAfterEdit);
    EXPECT_EQ(band(0, lineEnd), whole) << "the page opened again draws the line otherwise";
    const TNXHtextPos in = box->Navigator().Resolve(TNXHcharPos{0, wordAt + 1});
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(in.x + 1, in.y + 4));
    EXPECT_TRUE(tometest::waitUntil([&] { return fonts->FontName() == QStringLiteral("DejaVu Serif"); }, 3000))
        << "the word shows \"" << fonts->FontName().toStdString() << "\"";
}

} // namespace fontBoxTest
