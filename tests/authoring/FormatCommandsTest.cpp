// The character format commands offscreen on a real book: each command
// from its toolbar button, box or menu item, on a selection and without
// one, the undo step it records, the size rule, the boxes set back from
// the text, and a format that survives saving and reopening.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uFormatCommands.h"
#include "book/uNXHundo.h"
#include "convert/uRegisterConvert.h"
#include "foundation/Fontcomb.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace formatCommandsTest {

namespace {

// The members are public because the command lambdas reach them through a plain FormatCommandsTest
// reference, which protected access would not allow even from inside a test.
class FormatCommandsTest : public ::testing::Test, public authtest::TBookWindow {
public:
    FormatCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // The tests count on the offsets of the first text: "uno" is 0 to 3 and "dos" is 4 to 7.
        StartWindow(authtest::WriteBook(env.dir + "/formato.nxh", {"uno dos tres", "otra"}));
        Reopen();
    }
    // Answers for the current selection, so set the selection first. A text box must be open, as
    // the pointer is not checked.
    TNXHTextAttributes& Text() { return *Box()->GetTextAttributes(); }
    // A selection set by code is followed by DescribeSelection, which brings the boxes and buttons
    // in line with it before a command is used.
    void SelectFirstWord()
    {
        Box()->SetSelection({0, 0}, {0, 3});
        form->DescribeSelection();
    }
    // Gives null when no child has both this name and this type.
    template <class C>
    C* Control(const char* name)
    {
        return form->findChild<C*>(QString::fromLatin1(name));
    }

    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
};

// One command, how to run it and how to recognise its effect. The caption is only the start of the
// undo step's name, because what follows depends on the value applied.
struct TFormatCase {
    const char* what;
    std::function<void(FormatCommandsTest&, TMainForm&)> run;
    std::function<bool(TNXHTextAttributes&)> applied;
    const char* caption;
};

} // namespace

TEST_F(FormatCommandsTest, EachCommandFormatsTheSelectionOrTheTextTypedNext)
{
    const uint32_t red = TFColorComboBox::kBasicColors[12];
    const std::vector<TFormatCase> cases = {
        {"bold button", [](FormatCommandsTest&, TMainForm& f) { f.Item("BoldButton")->trigger(); },
         [](TNXHTextAttributes& a) { return (a.GetStyle() & 1) != 0; }, "Aplicar el estilo de tipo: "},
        {"italic button", [](FormatCommandsTest&, TMainForm& f) { f.Item("ItalicButton")->trigger(); },
         [](TNXHTextAttributes& a) { return (a.GetStyle() & 2) != 0; }, "Aplicar el estilo de tipo: "},
        {"superscript", [](FormatCommandsTest&, TMainForm& f) { f.Item("Apice1")->trigger(); },
         [](TNXHTextAttributes& a) { return a.GetPosition() == 2; }, "Aplicar la fuente "},
        {"subscript", [](FormatCommandsTest&, TMainForm& f) { f.Item("Pedice1")->trigger(); },
         [](TNXHTextAttributes& a) { return a.GetPosition() == 1; }, "Aplicar la fuente "},
        {"size box and Enter",
         [](FormatCommandsTest& t, TMainForm&) {
             auto* size = t.Control<TKoSpinEdit>("FontSize");
             size->setText("24");
             size->setFocus();
             QTest::keyClick(size, Qt::Key_Return);
         },
         [](TNXHTextAttributes& a) { return a.GetSize() == 24; }, "Aplicar el tama\xF1o de la fuente de tipo "},
        {"colour box",
         [red](FormatCommandsTest& t, TMainForm&) {
             auto* colors = t.Control<TFColorComboBox>("FontColor");
             // The entry is found by its colour, not by a fixed place in the list. If none matched
             // nothing would be run, and the step count would show it.
             for (int i = 0; i < colors->count(); ++i)
                 if (colors->EntryColor(i) == red) {
                     colors->setCurrentIndex(i);
                     // Qt sends activated only when a person picks an entry, so after
                     // setCurrentIndex the signal is sent by hand.
                     emit colors->activated(i);
                 }
         },
         [red](TNXHTextAttributes& a) { return a.GetColor() == red; }, "Aplicar el color "},
        {"font box",
         [](FormatCommandsTest& t, TMainForm&) {
             auto* fonts = t.Control<TFFontComboBox>("FontName");
             const int at = fonts->findText(QStringLiteral("Liberation Mono"));
             // This leaves only the lambda when the font is missing; the checks that follow in the
             // loop still run and fail as well.
             ASSERT_GE(at, 0) << "the font is installed";
             fonts->setCurrentIndex(at);
             emit fonts->activated(at);
         },
         [](TNXHTextAttributes& a) { return a.GetFontName() == "Liberation Mono"; }, "Aplicar la fuente "},
    };
    // Each command gets a freshly opened page twice, so that neither an earlier format nor an
    // earlier undo step can be mistaken for its own.
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        // With a selection: one undo step, the selected characters change.
        Reopen();
        ASSERT_NE(Box(), nullptr);
        ASSERT_EQ(form->Editor()->SelectedControl(), Box());
        SelectFirstWord();
        // The format must be absent at first, or finding it afterwards would prove nothing.
        ASSERT_FALSE(c.applied(Text()));
        const int before = Steps();
        c.run(*this, *form);
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(LastCaption().rfind(c.caption, 0), 0u) << LastCaption();
        Box()->SetSelection({0, 0}, {0, 3});
        EXPECT_TRUE(c.applied(Text()));
        // Offsets 5 to 7 are the "os" of "dos", which the command must have left alone.
        Box()->SetSelection({0, 5}, {0, 7});
        EXPECT_FALSE(c.applied(Text())) << "outside the selection";

        // Without one: no step, the format waits for the text typed next.
        Reopen();
        // An empty selection just before "dos". With no characters to change there is nothing to
        // undo, so the format is only remembered for typing.
        Box()->SetSelection({0, 4}, {0, 4});
        form->DescribeSelection();
        const int still = Steps();
        c.run(*this, *form);
        EXPECT_EQ(Steps(), still);
        EXPECT_TRUE(c.applied(Text())) << "pending for the next character";
    }
}

TEST_F(FormatCommandsTest, EnterInTheFontAndColourBoxesAppliesThemUntilTheWindowCloses)
{
    const uint32_t red = TFColorComboBox::kBasicColors[12];
    auto* fonts = Control<TFFontComboBox>("FontName");
    auto* colors = Control<TFColorComboBox>("FontColor");
    ASSERT_NE(fonts, nullptr);
    ASSERT_NE(colors, nullptr);
    SelectFirstWord();
    const int at = fonts->findText(QStringLiteral("Liberation Mono"));
    ASSERT_GE(at, 0) << "the font is installed";
    fonts->setCurrentIndex(at);
    // Counted after the entry is chosen, so the step found next comes from the key alone.
    const int before = Steps();
    QTest::keyClick(fonts, Qt::Key_Return);
    EXPECT_EQ(Steps(), before + 1);
    colors->SetColorValue(red);
    // Return and Enter are separate keys in Qt, the second being the one on the number pad; one
    // box is tried with each.
    QTest::keyClick(colors, Qt::Key_Enter);
    EXPECT_EQ(Steps(), before + 2);
    Box()->SetSelection({0, 0}, {0, 3});
    EXPECT_EQ(Text().GetFontName(), "Liberation Mono");
    EXPECT_EQ(Text().GetColor(), red);

    // Closed with its changes saved, the window destroys the boxes, which
    // are watched until they are gone: the events they send then come from
    // no font or colour box any more.
    boxes.answerNext(platform::msgresult::Yes);
    EXPECT_TRUE(form->close());
    // The window is destroyed here, inside the test, so that a fault in the boxes' last events
    // shows up in this test.
    form.reset();
    // Only the question about saving may have been asked.
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(FormatCommandsTest, SizesBelowOneOrNotNumbersApplyOneAndTheBoxShowsIt)
{
    for (const char* typed : {"0", "-3", "abc"}) {
        SCOPED_TRACE(typed);
        Reopen();
        SelectFirstWord();
        auto* size = Control<TKoSpinEdit>("FontSize");
        size->setText(QString::fromLatin1(typed));
        // The handler is called directly, with no key event. For each of "0", "-3" and "abc" the
        // size applied is 1 and the box is rewritten to match.
        size->OnReturn(size);
        Box()->SetSelection({0, 0}, {0, 3});
        EXPECT_EQ(Text().GetSize(), 1);
        EXPECT_EQ(size->text(), QStringLiteral("1"));
    }
}

TEST_F(FormatCommandsTest, DescribingASelectionSetsTheBoxesWithoutFormattingAnything)
{
    SelectFirstWord();
    Text().SetSize(18);
    Text().ChangeStyle(1, 0);
    // Counted after the two direct changes, so whatever they record is left out.
    const int steps = Steps();
    Box()->SetSelection({0, 0}, {0, 2});
    form->DescribeSelection();
    EXPECT_EQ(Control<TKoSpinEdit>("FontSize")->Value(), 18);
    EXPECT_TRUE(form->Item("BoldButton")->isChecked());
    Box()->SetSelection({0, 5}, {0, 6});
    form->DescribeSelection();
    // Compared with the size the text itself reports, since the test does not set a size outside
    // the first word.
    EXPECT_EQ(Control<TKoSpinEdit>("FontSize")->Value(), Text().GetSize());
    EXPECT_FALSE(form->Item("BoldButton")->isChecked());
    EXPECT_EQ(Steps(), steps) << "the boxes' handlers did nothing while the window set them";
}

TEST_F(FormatCommandsTest, WithoutATextBoxTheCommandsOnlyRefocus)
{
    // With no control selected there is no text to format, so the triggers must leave the undo
    // list alone.
    form->Editor()->SelectControl(nullptr);
    const int steps = Steps();
    for (const char* name : {"BoldButton", "ItalicButton", "Apice1", "Pedice1", "Normale1"})
        form->Item(name)->trigger();
    EXPECT_EQ(Steps(), steps);
}

TEST_F(FormatCommandsTest, TheFontDialogAppliesNameSizeAndStyle)
{
    SelectFirstWord();
    // The chooser is a replaceable function, so no real font dialog opens. It belongs to the class
    // and not to the window, which means that a replacement stays in force after the test.
    TFormatCommands::FontChooser() = [](QFont& font, QWidget*) {
        font.setFamily(QStringLiteral("Liberation Serif"));
        font.setPointSize(20);
        font.setItalic(true);
        return true;
    };
    form->Item("Carattere1")->trigger();
    // Answers as a cancelled dialog from now on, for the last trigger below and for any test that
    // follows.
    TFormatCommands::FontChooser() = [](QFont&, QWidget*) { return false; };
    Box()->SetSelection({0, 0}, {0, 3});
    EXPECT_EQ(Text().GetFontName(), "Liberation Serif");
    EXPECT_EQ(Text().GetSize(), 20);
    // Bit 1 is bold and bit 2 is italic; 2 means italic was applied and bold was not added.
    EXPECT_EQ(Text().GetStyle() & 3, 2);
    const int steps = Steps();
    form->Item("FontButton")->trigger(); // cancelled
    EXPECT_EQ(Steps(), steps);
}

TEST_F(FormatCommandsTest, BoldAndSuperscriptBySaveAndReopen)
{
    SelectFirstWord();
    QTest::keyClick(Box(), Qt::Key_B, Qt::ControlModifier);
    Box()->SetSelection({0, 4}, {0, 7});
    // Needed after moving to the second word, or the controls would still describe the bold first
    // word.
    form->DescribeSelection();
    form->Item("Apice1")->trigger();
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded());
    Reopen();
    Box()->SetSelection({0, 0}, {0, 3});
    // Each word must come back with its own format and without the other's: bold at normal height,
    // then superscript without bold.
    EXPECT_EQ(Text().GetStyle() & 1, 1);
    EXPECT_EQ(Text().GetPosition(), 0);
    Box()->SetSelection({0, 4}, {0, 7});
    EXPECT_EQ(Text().GetStyle() & 1, 0);
    EXPECT_EQ(Text().GetPosition(), 2);
}

} // namespace formatCommandsTest
