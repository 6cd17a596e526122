// The format toolbar's font box follows the caret: a click into text of a
// font shows that font's name, also when the font is one the book names but
// this machine does not have; choosing another font from the box sets it on
// the selection.
#include "AuthoringWindow.h"

#include "foundation/Fontcomb.h"

#include <QFontDatabase>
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

} // namespace fontBoxTest
