// Clicks on the examples book's cover page land where they are made: the
// first line under the big title belongs to its own paragraph from its
// first pixel row on, so a double-click there selects the word under the
// pointer, and Ctrl+B makes that word bold, not the title.
#include "AuthoringWindow.h"
#include "WordClicks.h"

#include "apps/tomescribe/ExamplesBook.h"

#include <QApplication>
#include <QTest>

namespace coverPageClickTest {

using namespace authwin;

std::string StoredCover(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return "(not loaded)";
    TNXHoggetto* page = book.FindObject(0, 0);
    return page ? page->ReadDataBytes() : "(no page 0)";
}

class CoverPageClickTest : public AuthoringWindowTest {
protected:
    CoverPageClickTest() : AuthoringWindowTest("coverclick") {}
};

TEST_F(CoverPageClickTest, TheFirstLineUnderTheTitleTakesClicksFromItsTopRowsAndItsWordGoesBold)
{
    const std::string file = authtest::S(env.dir + "/ejemplos.nxh");
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
    }
    const std::string before = StoredCover(file);
    OpenWindowOn(file);
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Model().Paragraph(0).text, "Bienvenido a Tomescribe");
    const std::string& body = box->Model().Paragraph(1).text;
    ASSERT_EQ(body.rfind("Este libro de ejemplos", 0), 0u) << body;
    const int word = static_cast<int>(body.find("ejemplos"));

    // The first line of the text under the title, where "ejemplos" starts.
    const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{1, word});
    ASSERT_EQ(at.line, 0);
    const int x = at.x + 6;
    for (int dy = 0; dy < at.lineHeight; ++dy) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, at.y + dy));
        QCoreApplication::processEvents();
        const TNXHcharPos caret = box->GetSelStart();
        EXPECT_EQ(caret.paragraph, 1) << "a click " << dy << " pixels into the line put the caret in paragraph "
                                      << caret.paragraph << ", character " << caret.character;
        EXPECT_EQ(caret.character, word) << dy << " pixels into the line";
    }

    // A double-click 3 pixels into the line selects the word there: the
    // events a window system gives a widget for one.
    const QPoint point(x, at.y + 3);
    tometest::DoubleClickAt(box, point);
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->Selection().hasSelection);
    const TNXHcharPos from = box->GetSelStart(), to = box->GetSelEnd();
    ASSERT_EQ(from.paragraph, 1);
    ASSERT_EQ(to.paragraph, 1);
    EXPECT_EQ(body.substr(static_cast<size_t>(from.character), static_cast<size_t>(to.character - from.character)),
              "ejemplos ");

    QTest::keyClick(box, Qt::Key_B, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->IsModified()) << "Ctrl+B changed nothing";
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";

    // Saved: the title as it was, the word bold.
    const std::string after = StoredCover(file);
    const size_t bodyAt = before.find("Este libro");
    ASSERT_NE(bodyAt, std::string::npos);
    EXPECT_EQ(after.substr(0, bodyAt), before.substr(0, bodyAt)) << "the title changed:\n" << after;
    EXPECT_NE(after.find("<Y y1 >ejemplos "), std::string::npos) << after;
}

} // namespace coverPageClickTest
