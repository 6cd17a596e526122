// A selection dragged with the display's pointer in the reading window
// starts at the letter pressed, as in the authoring program: the button
// goes down on the left part of a letter and the pointer is dragged to
// another; the text selected runs from the one letter to the other,
// rightwards and leftwards. Pressed on the right half of a letter, the
// selection starts before it too, and Ctrl+C copies that letter with the
// rest, at each of the program's scales.
#include "ReaderWindowFixture.h"

#include "LetterDrags.h"

#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/window/authoring/PointerDrag.h"

#include "book/uNXHoggetto.h"
#include "convert/uRegisterConvert.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>

namespace dragSelectionReaderTest {

using namespace pointerdrag;

const std::string kText = "paginadestino alcanzado aqui y otras palabras mas";

class DragSelectionReaderTest : public readerwindow::ReaderWindowFixture {
protected:
    // The copy writes the plain text through the conversions the program
    // registers at its start.
    static void SetUpTestSuite()
    {
        ReaderWindowFixture::SetUpTestSuite();
        RegisterConvertServices();
    }
};

TEST_F(DragSelectionReaderTest, ADragSelectsFromTheLetterPressed)
{
    const QString path = tometest::newScratchSubdir("arrastre") + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"uno"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        book.FindObject(0, pages[0])
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + kText + std::string(1, '\0')));
    };
    readertest::WriteBook(path, plan);
    Start({path.toStdString()});
    if (HasFatalFailure())
        return;
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitStill(box));
    const int body = box->Model().HeaderCount();
    ASSERT_EQ(box->Model().Paragraph(body).text, kText);
    // The point a hand presses: the left part of the letter.
    auto pointOf = [&](int character) {
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{body, character});
        return box->mapToGlobal(QPoint(p.x + 1, p.y + p.lineHeight / 2));
    };
    const struct {
        int pressed;
        int reached;
        const char* selected;
    } drags[] = {
        {14, 23, "alcanzado"},
        {0, 6, "pagina"},
        {30, 24, "aqui y"},
        {46, 37, "palabras "},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(::testing::Message() << "pressed on letter " << drag.pressed << ", dragged to " << drag.reached);
        {
            THeldButton button;
            const QPoint target = pointOf(drag.reached);
            ASSERT_TRUE(DragFromTo(button, pointOf(drag.pressed), [target] { return target; }));
            ASSERT_TRUE(button.Release());
        }
        ASSERT_EQ(form->Editor->GetMainTextBox(), box) << "the page was shown anew";
        ASSERT_TRUE(box->Selection().hasSelection) << "the drag selected nothing";
        const TNXHcharPos start = box->GetSelStart();
        const TNXHcharPos end = box->GetSelEnd();
        ASSERT_EQ(start.paragraph, body);
        ASSERT_EQ(end.paragraph, body);
        EXPECT_EQ(kText.substr(start.character, end.character - start.character), drag.selected)
            << "selected from " << start.character << " to " << end.character;
        // A click elsewhere ends the selection before the next drag.
        ASSERT_TRUE(ClickAt(pointOf(static_cast<int>(kText.size()) - 1)));
        ASSERT_TRUE(tometest::waitUntil([&] { return !box->Selection().hasSelection; }, 5000))
            << "a click did not end the selection";
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }
}

TEST_F(DragSelectionReaderTest, ADragStartsBeforeTheLetterPressedOnEitherHalfAtEachScale)
{
    const QString path = tometest::newScratchSubdir("mitades") + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"uno"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        book.FindObject(0, pages[0])
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + letterDrags::kLine + std::string(1, '\0')));
    };
    readertest::WriteBook(path, plan);
    Start({path.toStdString()});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitStill(form->Editor->GetMainTextBox()));
    letterDrags::CheckDrags([&] { return form->Editor->GetMainTextBox(); });
}

} // namespace dragSelectionReaderTest
