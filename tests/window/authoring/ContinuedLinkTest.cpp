// Insertar > Enlazar a la página siguiente... puts the program's words
// "(continúa...)" on a paragraph linked to the next page, in the book's
// own code page: a Western book keeps the accent, a Cyrillic one (whose
// code page has no "ú") gets the nearest letter, never a Cyrillic letter
// standing for the accented byte. The saved book holds the same text.
#include "AuthoringWindow.h"

#include "textengine/uNXHparag.h"

#include <QTest>

namespace continuedLinkTest {

using namespace authwin;

class ContinuedLinkTest : public AuthoringWindowTest {
protected:
    ContinuedLinkTest() : AuthoringWindowTest("continued") {}
};

TEST_F(ContinuedLinkTest, TheContinuationWordsAreInTheBooksCodePage)
{
    const struct {
        const char* charSet; // the book's FCharSet
        std::string expected; // the paragraph's bytes
    } cases[] = {
        {"0", "(contin\xFA" "a...)"},
        {"204", "(continua...)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charSet);
        {
            TNXHset book;
            book.NewBook();
            book.GetPropertiesObject()->SetProperty("FCharSet", c.charSet);
            TNXHoggetto* first = book.NewObject(TOggettiHel::testoHtml);
            first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >primera" + std::string(1, '\0')));
            TNXHoggetto* second = book.NewObject(TOggettiHel::testoHtml);
            second->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >segunda" + std::string(1, '\0')));
            book.Header().Set(BookHdr::CoverPage, first->Index());
            ASSERT_TRUE(SaveBook(book, authtest::S(env.dir + "/continua.nxh"), 2, false));
        }
        OpenWindowOn(authtest::S(env.dir + "/continua.nxh"));
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->Model().Paragraph(0).text, "primera");
        const TNXHtextPos end = box->Navigator().Resolve(TNXHcharPos{0, 7});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(end.x + 1, end.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }, 5000));
        QTest::keyClick(box, Qt::Key_End);

        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", QString::fromUtf8("Enlazar a la página siguiente")}));
        ASSERT_TRUE(tometest::waitUntil([&] { return box->Model().ParagraphCount() >= 2; })) << authtest::Texts(box);
        std::string linked;
        for (int i = 0; i < box->Model().ParagraphCount(); ++i)
            if (box->Model().Paragraph(i).text.rfind("(contin", 0) == 0)
                linked = box->Model().Paragraph(i).text;
        EXPECT_EQ(linked, c.expected) << authtest::Texts(box);

        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        TNXHset saved;
        ASSERT_TRUE(saved.SetNXHFileName(file));
        TNXHoggetto* page = saved.FindObject(0, saved.Header().Get(BookHdr::CoverPage));
        ASSERT_TRUE(page && page->MemoryData());
        const std::string markup = page->MemoryData()->Bytes();
        EXPECT_NE(markup.find(c.expected + "<%>"), std::string::npos) << markup;
        form.reset();
    }
}

} // namespace continuedLinkTest
