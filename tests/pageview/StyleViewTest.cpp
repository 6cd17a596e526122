// The style preview: a private book with its working style and sample
// page; showing, storing and starting styles.
#include "PageViewFakes.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHstyleView.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <gtest/gtest.h>

namespace styleViewTest {

namespace {

// Keeps two books apart: the fixture's own book holds the styles a and b, large and small so that
// their line heights differ, while the view lays out its sample page in a private book. ShowStyle
// brings a style's values into the view's working style, StoreStyle writes what is shown into a
// style of the caller's, and NewStyle resets the working style. The tests read the result through
// the working style, the page number and the height of the sample's first line.
class StyleViewTest : public ::testing::Test {
protected:
    StyleViewTest()
    {
        book.NewBook();
        a = MakeStyle("Titulo grande", 24, 40);
        b = MakeStyle("Texto chico", 8, 0);
        view.resize(600, 400);
    }
    TNXHoggetto* MakeStyle(const std::string& name, int16_t size, int16_t leftMargin)
    {
        TNXHoggetto* s = book.NewObject(TOggettiHel::stileParagrafo);
        s->SetName(name);
        s->Rec().Set(RecStyle::FontName, std::string("Arial"));
        s->Rec().Set(RecStyle::FontSize, size);
        s->Rec().Set(RecStyle::LeftMargin, leftMargin);
        return s;
    }
    // The height of the sample's first line.
    int FirstLineHeight()
    {
        TNXHbox* box = view.GetMainTextBox();
        // A box can exist before its text has been laid out, so each level is tested before the
        // line is read; -1 stands for no line, a value no real height has.
        if (!box || box->Model().ParagraphCount() == 0 || box->Model().Paragraph(0).Lines().empty())
            return -1;
        return box->Model().Paragraph(0).Lines()[0]->height;
    }
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TNXHstyleView view;
    TNXHoggetto* a;
    TNXHoggetto* b;
};

TEST_F(StyleViewTest, StartsEmptyOverItsOwnBook)
{
    EXPECT_EQ(view.MainPageNumber(), -1);
    EXPECT_TRUE(view.ReadOnly());
    EXPECT_FALSE(view.SaveOnExit());
    EXPECT_EQ(view.LinkedNXHset(), &view.PrivateBook());
    // the working style follows the two default styles: the sample's S2
    EXPECT_EQ(view.WorkingStyle()->Index(), 2);
    TNXHoggetto* sample = view.PrivateBook().FindObject(0, 0);
    ASSERT_NE(sample, nullptr);
    // The stored text ends in a zero byte, which has to be counted in the comparison.
    EXPECT_EQ(sample->ReadDataBytes(), std::string(TNXHstyleView::kSampleText) + '\0');
}

TEST_F(StyleViewTest, ShowStyleTwiceKeepsTheSampleAndLaysItOutAgain)
{
    int changes = 0;
    view.OnStyleChange = [&](QObject*) { ++changes; };
    view.ShowStyle(a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.MainPageNumber(), 0);
    EXPECT_EQ(view.WorkingStyle()->GetName(), "Titulo grande");
    TNXHbox* box = view.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Model().ParagraphCount(), 3);
    const int bigLine = FirstLineHeight();

    view.ShowStyle(b);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view.GetMainTextBox(), box); // the same page, laid out again
    EXPECT_EQ(view.WorkingStyle()->GetName(), "Texto chico");
    EXPECT_LT(FirstLineHeight(), bigLine);
    // The comparison above would also pass on the -1 that FirstLineHeight gives when nothing is
    // laid out; this one rules that out.
    EXPECT_GT(FirstLineHeight(), 0);

    view.ShowStyle(nullptr);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(view.MainPageNumber(), -1);
    // the user's book is never touched
    EXPECT_EQ(a->GetName(), "Titulo grande");
    EXPECT_EQ(b->Rec().Get(RecStyle::FontSize), 8);
}

TEST_F(StyleViewTest, StoreStyleWritesACopyOfTheStyleShown)
{
    view.ShowStyle(a);
    TNXHoggetto* target = book.NewObject(TOggettiHel::stileParagrafo);
    view.StoreStyle(target);
    EXPECT_EQ(target->GetName(), "Titulo grande");
    EXPECT_EQ(target->Rec().Get(RecStyle::Format), a->Rec().Get(RecStyle::Format));
    // a, b and target were created one after the other, hence the distance of 2: storing must fill
    // the object without moving or replacing it.
    EXPECT_EQ(target->Index(), a->Index() + 2); // it stays in its own slot
    EXPECT_EQ(book.FindObject(17, target->Index()), target);
}

TEST_F(StyleViewTest, NewStyleLeavesTheViewEmptyUntilTheNextShowStyle)
{
    view.ShowStyle(a);
    view.NewStyle();
    EXPECT_EQ(view.MainPageNumber(), -1);
    const std::string name = view.WorkingStyle()->GetName();
    ASSERT_EQ(name.rfind("Nuovo stile ", 0), 0u) << name;
    // The prefix is 12 characters long with its closing blank. The ASSERT above must come first,
    // since substr and stoi throw on a name that is too short or has no digits there.
    const int number = std::stoi(name.substr(12));
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 9999);
    EXPECT_EQ(view.WorkingStyle()->Index(), 2);
    // 24 is the size ShowStyle(a) left in the working style, so finding it here would mean that
    // NewStyle had kept old values.
    EXPECT_NE(view.WorkingStyle()->Rec().Get(RecStyle::FontSize), 24);
    view.ShowStyle(b);
    EXPECT_EQ(view.MainPageNumber(), 0);
}

} // namespace

} // namespace styleViewTest
