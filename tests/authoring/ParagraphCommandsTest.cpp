// The paragraph toolbar, the ruler and the style commands offscreen on a
// real book: indents by the ruler's unit, handles truncated to whole units,
// alignment and numbering, the style box and new styles through a style
// editor of the dialog factory registry, and paragraphs that keep their
// look through saving and reopening.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uParagraphCommands.h"
#include "book/uNXHundo.h"
#include "convert/uRegisterConvert.h"
#include "foundation/KoRuler.h"
#include "foundation/uConvert.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace paragraphCommandsTest {

using namespace authtest;

namespace {

// Starts each test on a small saved book with the caret in its first paragraph. Tests trigger the
// form's actions and then read the result from three places: the paragraph's attributes, the ruler
// and the style box.
class ParagraphCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    ParagraphCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        StartWindow(WriteBook(env.dir + "/parrafos.nxh", {"uno dos tres", "otra"}));
        Reopen();
    }
    // The caret in the first paragraph, described.
    void Reopen()
    {
        // Qualified, since this Reopen hides the base's and a plain call would call itself.
        TBookWindow::Reopen();
        if (Box()) {
            // Equal ends make a caret. The form is then told to describe it, before a test reads
            // the buttons, the ruler or the style box.
            Box()->SetSelection({0, 1}, {0, 1});
            form->DescribeSelection();
        }
    }
    // Fetched anew on each call, because a test may reopen the page in between. There must be a
    // box: the result is dereferenced without a check, as are the two lookups by object name
    // below.
    TNXHParaAttributes& Para() { return *Box()->GetParaAttributes(); }
    TKoRuler& Ruler() { return *form->findChild<TKoRuler*>(QStringLiteral("Ruler")); }
    QComboBox& StyleBox() { return *form->findChild<QComboBox*>(QStringLiteral("ParStyle")); }
    // A style editor that makes the style it is asked for.
    void FakeStyleEditor(bool accept = true)
    {
        // The lambda runs later, inside a command, so it takes the address of the form's book and
        // a copy of accept and nothing local to this function.
        TNXHset* book = &form->mainNXHset();
        fakes.Add("TFstili", [book, accept](QDialog& d) {
            if (!accept)
                return int(QDialog::Rejected);
            // Mode 2 is the request for a new style. Other modes are accepted without making
            // anything.
            if (d.property("EditMode").toInt() == 2) {
                auto* sample = static_cast<TNXHoggetto*>(d.property("SampleStyle").value<void*>());
                // Made by the book itself, under the name the sample carries, so FindStyle can
                // find it. The object goes back to the command as a void pointer in EditedStyle.
                TNXHoggetto* made = book->NewObject(TOggettiHel::stileParagrafo);
                made->SetName(sample->GetName());
                d.setProperty("EditedStyle", QVariant::fromValue(static_cast<void*>(made)));
            }
            return int(QDialog::Accepted);
        });
    }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    TFakeDialogs fakes;
};

} // namespace

TEST_F(ParagraphCommandsTest, TheIndentStepIsTenMillimetresInTheRulersUnit)
{
    struct TCase {
        TUnitOfMeasure unit;
        float step;
    };
    // 10 mm in each unit; the style keeps whole pixels (96 per inch).
    const TCase cases[] = {{umMillimeters, 10.0f}, {umCentimetres, 1.0f}, {umInches, 0.3937f}};
    // Each unit starts from the file again: the indents of the case before were never saved, so
    // reopening drops them.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.unit);
        Reopen();
        Ruler().SetUnitOfMeasure(c.unit);
        // The paragraph gets the ruler's unit before the margin is read, so before and the later
        // values can be compared directly.
        Para().SetUnits(c.unit);
        const float before = Para().GetLeftMargin();
        form->Item("AumentaRientroButton")->trigger();
        EXPECT_EQ(Para().GetUnits(), c.unit);
        // One pixel in the current unit: 10 mm are 37.8 pixels at 96 per inch, so the step divided
        // by that is 0.26 mm, 0.026 cm or 0.010 inch. Two steps may round twice, hence the doubled
        // tolerance below.
        const float pixel = c.step / (10.0f * 96.0f / 25.4f);
        EXPECT_NEAR(Para().GetLeftMargin(), before + c.step, pixel);
        form->Item("AumentaRientroButton")->trigger();
        EXPECT_NEAR(Para().GetLeftMargin(), before + 2 * c.step, 2 * pixel);
        // rfind with position 0 tests for a prefix; the margin's value that follows is left open.
        EXPECT_EQ(LastCaption().rfind("M\xE1rgen izquierdo ", 0), 0u) << LastCaption();
    }
}

TEST_F(ParagraphCommandsTest, DecreasingBelowOneStepGoesToZeroAndTakesTheFirstLineAlong)
{
    Ruler().SetUnitOfMeasure(umMillimeters);
    Para().SetUnits(umMillimeters);
    // Margin 6 is less than one step of 10 and stops at 0 instead of going negative. The first
    // indent of 8 would then lie beyond the margin and is pulled to 0 as well.
    Para().SetLeftMargin(6);
    Para().SetFirstIndent(8);
    form->Item("RiduciRientroButton")->trigger();
    // A tolerance of 0.3 mm is just over one pixel (25.4 / 96 = 0.26 mm), the grain in which the
    // margins are kept.
    EXPECT_NEAR(Para().GetLeftMargin(), 0, 0.3);
    EXPECT_NEAR(Para().GetFirstIndent(), 0, 0.3) << "the first line stood beyond the new margin";

    Para().SetLeftMargin(25);
    Para().SetFirstIndent(3);
    // 25 - 10 = 15, and the first indent of 3 is still below that, so it is left alone.
    form->Item("RiduciRientroButton")->trigger();
    EXPECT_NEAR(Para().GetLeftMargin(), 15, 0.3);
    EXPECT_NEAR(Para().GetFirstIndent(), 3, 0.3) << "within the margin it stays";
}

// Dragged values are cut, not rounded: 2.7 cm becomes 2 and 27.9 mm becomes 27. The paragraph
// keeps whole pixels, so 27 mm (102.05 pixels) reads back as 26.99, inside the tolerance of 0.03.
TEST_F(ParagraphCommandsTest, RulerHandlesSetWholeUnits)
{
    struct TCase {
        TUnitOfMeasure unit;
        int handle;
        float dragged;
        float applied;
    };
    const TCase cases[] = {
        {umCentimetres, TKoRuler::mkLeft, 2.7f, 2.0f},
        {umMillimeters, TKoRuler::mkLeft, 27.9f, 27.0f},
        {umCentimetres, TKoRuler::mkIndent, 1.6f, 1.0f},
        {umCentimetres, TKoRuler::mkRight, 3.2f, 3.0f},
        {umInches, TKoRuler::mkLeftIndent, 1.9f, 1.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dragged);
        Reopen();
        TKoRuler& ruler = Ruler();
        ruler.SetUnitOfMeasure(c.unit);
        // No mouse is moved: the value a drag would leave is put into the ruler and then the
        // handler is called, which reads it. The order matters, as the handler gets no value of
        // its own.
        switch (c.handle) {
        case TKoRuler::mkLeft:
            ruler.SetMargLeft(c.dragged);
            ruler.OnLeftChangedAfterMove(&ruler);
            EXPECT_NEAR(Para().GetLeftMargin(), c.applied, 0.03);
            break;
        case TKoRuler::mkIndent:
            ruler.SetIndent(c.dragged);
            ruler.OnIndentChangedAfterMove(&ruler);
            EXPECT_NEAR(Para().GetFirstIndent(), c.applied, 0.03);
            break;
        case TKoRuler::mkRight:
            ruler.SetMargRight(c.dragged);
            ruler.OnRightChangedAfterMove(&ruler);
            EXPECT_NEAR(Para().GetRightMargin(), c.applied, 0.03);
            break;
        // The combined handle moves margin and first indent together, so both are set before its
        // one handler runs and both must come back cut.
        default:
            ruler.SetMargLeft(c.dragged);
            ruler.SetIndent(c.dragged);
            ruler.OnIAndLChangedAfterMove(&ruler);
            EXPECT_NEAR(Para().GetLeftMargin(), c.applied, 0.03);
            EXPECT_NEAR(Para().GetFirstIndent(), c.applied, 0.03);
            break;
        }
        // The test never sets the paragraph's unit, so it can only have come from the ruler
        // through the handler.
        EXPECT_EQ(Para().GetUnits(), c.unit);
        // The ruler shows the paragraph again, in its own unit.
        const float shown = c.handle == TKoRuler::mkRight    ? ruler.MargRight()
                            : c.handle == TKoRuler::mkIndent ? ruler.Indent()
                                                             : ruler.MargLeft();
        // The ruler has jumped from the dragged value to the applied one, for example from 2.7
        // back to 2.
        EXPECT_NEAR(shown, c.applied, 0.03);
    }
}

TEST_F(ParagraphCommandsTest, TheRulerFollowsTheBoxAndWaitsForABoxNotPlacedYet)
{
    TParagraphCommands* commands = form->ParagraphCommands();
    commands->EditorRulerPosChanged(Box());
    EXPECT_GE(Ruler().WindowStartOfs(), 0);
    EXPECT_EQ(Ruler().WindowSize(), Box()->width());

    // A box not shown yet: the timer waits for it; freed meanwhile, the
    // wait ends without touching it.
    const int start = Ruler().WindowStartOfs();
    // Has no parent and is never shown, so it stays unplaced, and the test has to delete it
    // itself.
    auto* loose = new TNXHbox(nullptr, &form->mainNXHset());
    commands->EditorRulerPosChanged(loose);
    delete loose;
    QElapsedTimer clock;
    clock.start();
    // A single processEvents call would return before a timer is due. Running the loop for 400 ms
    // gives the wait time to fire on the deleted box, if it still held on to it.
    while (clock.elapsed() < 400)
        QCoreApplication::processEvents();
    EXPECT_EQ(Ruler().WindowStartOfs(), start);
}

TEST_F(ParagraphCommandsTest, AlignmentAndNumberingButtons)
{
    struct TCase {
        const char* button;
        uint8_t alignment;
        const char* caption;
    };
    // LeftAlign comes last, after Justify, so its 0 is a real change and not the value the
    // paragraph already had.
    const TCase cases[] = {{"CenterAlign", 2, "Centro"},
                           {"RightAlign", 1, "Alinear a la derecha"},
                           {"Justify", 3, "Justificar"},
                           {"LeftAlign", 0, "Alinear a la izquierda"}};
    for (const TCase& c : cases) {
        form->Item(c.button)->trigger();
        EXPECT_EQ(Para().GetAlignment(), c.alignment) << c.button;
        EXPECT_EQ(LastCaption(), c.caption);
        EXPECT_TRUE(form->Item(c.button)->isChecked());
    }
    form->Item("NumberButton")->trigger();
    EXPECT_EQ(Para().GetNumbering(), 6);
    // Bullets take the place of numbers, so the number button must come up again. A second press
    // of the same button switches the list off, back to 0.
    form->Item("BulletsButton")->trigger();
    EXPECT_EQ(Para().GetNumbering(), 10);
    EXPECT_FALSE(form->Item("NumberButton")->isChecked());
    form->Item("BulletsButton")->trigger();
    EXPECT_EQ(Para().GetNumbering(), 0);
    EXPECT_EQ(LastCaption(), "Enumeraci\xF3n 0");
}

TEST_F(ParagraphCommandsTest, CenteredAndIndentedParagraphsSurviveSavingAndReopening)
{
    Ruler().SetUnitOfMeasure(umCentimetres);
    Para().SetUnits(umCentimetres);
    const float before = Para().GetLeftMargin();
    form->Item("CenterAlign")->trigger();
    form->Item("AumentaRientroButton")->trigger();
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded());
    Reopen();
    EXPECT_EQ(Para().GetAlignment(), 2);
    // The loaded paragraph may report its margin in another unit, so it is converted before
    // comparing. The tolerance is a little over one pixel, 0.026 cm.
    EXPECT_NEAR(ConvertUnits(static_cast<TUnitOfMeasure>(Para().GetUnits()), umCentimetres, Para().GetLeftMargin()),
                before + 1.0f, 0.03f);
    EXPECT_TRUE(form->Item("CenterAlign")->isChecked());
}

TEST_F(ParagraphCommandsTest, TheStyleBoxListsTheSortedStylesAndTheNewStyleEntry)
{
    TNXHset& book = form->mainNXHset();
    // Created out of order on purpose, so a list in creation order would fail the comparison
    // below.
    for (const char* name : {"zeta", "Alfa", "medio"})
        book.NewObject(TOggettiHel::stileParagrafo)->SetName(name);
    // The styles went straight into the book and not through a command, so the box has to be told
    // to read them again.
    form->ParagraphCommands()->RefreshStyleBox();
    QStringList items;
    for (int i = 0; i < StyleBox().count(); ++i)
        items << StyleBox().itemText(i);
    // At least the three styles and the entry for a new one; the book may bring styles of its own.
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.back(), QStringLiteral("§ Custom / +"));
    // The last entry has its fixed place whatever the sorting says, so it is taken off before the
    // order is checked.
    items.removeLast();
    QStringList sorted = items;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(items, sorted);
    for (const char* name : {"zeta", "Alfa", "medio"})
        EXPECT_TRUE(items.contains(QString::fromLatin1(name))) << name;
}

TEST_F(ParagraphCommandsTest, AnOpenedBooksStylesAreInTheListAndAPickAppliesIt)
{
    // A book of its own with named styles, one with an accented name.
    {
        TNXHset other;
        other.NewBook();
        TNXHoggetto* page = other.NewObject(TOggettiHel::testoHtml);
        // Adding the character appends a real zero byte behind the text; inside the literal it
        // would have ended the string.
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >primera") + '\0'));
        for (const char* name : {"Cita", "T\xEDtulo grande", "nota"})
            other.NewObject(TOggettiHel::stileParagrafo)->SetName(name);
        ASSERT_TRUE(SaveBook(other, S(env.dir) + "/estilos.nxh", 2, false));
    }
    // The base's Reopen goes by this member, so the call below opens the second book.
    file = S(env.dir) + "/estilos.nxh";
    Reopen();
    QStringList items;
    for (int i = 0; i < StyleBox().count(); ++i)
        items << StyleBox().itemText(i);
    // The book holds names with one byte per accented letter, while the box holds Unicode. The
    // expected names are written in Unicode, so a wrong conversion shows up here.
    for (const QString& name : {QStringLiteral("Cita"), QString::fromUtf8("T\u00EDtulo grande"), QStringLiteral("nota"),
                                QString::fromUtf8("[ning\u00FAn estilo]"), QStringLiteral("§ Custom / +")})
        EXPECT_TRUE(items.contains(name)) << name.toStdString() << " in " << items.join("|").toStdString();

    // Picked in the open list with the mouse: the paragraph takes it.
    const int at = StyleBox().findText(QString::fromUtf8("T\u00EDtulo grande"));
    ASSERT_GE(at, 0);
    StyleBox().showPopup();
    QAbstractItemView* list = StyleBox().view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex index = list->model()->index(at, StyleBox().modelColumn());
    // An entry outside the visible part has a rectangle outside the viewport and the click would
    // miss it, so it is scrolled into view first.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(Para().GetStyleName(), "T\xEDtulo grande");
}

TEST_F(ParagraphCommandsTest, NewStylesAreNamedFromZeroAndShownInTheBox)
{
    EXPECT_FALSE(form->Item("Nuovostile1")->isEnabled()) << "no style editor registered";
    FakeStyleEditor();
    // The entry was off while no style editor was registered; reopening makes the form look at
    // that again.
    Reopen();
    EXPECT_TRUE(form->Item("Nuovostile1")->isEnabled());
    const int steps = Steps();
    // The second run must notice that the name ending in 0 is taken by the style the first run
    // made, and go on to 1.
    for (const char* expected : {"Nuevo estilo0", "Nuevo estilo1"}) {
        form->Item("Nuovostile1")->trigger();
        ASSERT_FALSE(ShownDialogs().empty());
        const TShownDialog& shown = ShownDialogs().back();
        EXPECT_EQ(shown.Given("EditMode").toInt(), 2);
        EXPECT_NE(form->mainNXHset().FindStyle(expected), nullptr) << expected;
        EXPECT_EQ(StyleBox().currentText().toStdString(), expected);
    }
    // The new name stands in the box, yet the paragraph keeps its style and no step is recorded. A
    // typed name, in the next test, behaves differently.
    EXPECT_EQ(Steps(), steps) << "the new-style command does not apply the style";
    EXPECT_NE(Para().GetStyleName(), "Nuevo estilo1");
}

TEST_F(ParagraphCommandsTest, ANameTypedIntoTheStyleBoxMakesThatStyleAndAppliesIt)
{
    FakeStyleEditor();
    Reopen();
    StyleBox().setEditText(QStringLiteral("Titulillo"));
    // The name is unknown to the book, so Return leads through the style editor in mode 2 and then
    // applies the style that comes back.
    QTest::keyClick(StyleBox().lineEdit(), Qt::Key_Return);
    ASSERT_EQ(CountShown("TFstili"), 1);
    EXPECT_EQ(ShownDialogs().back().Given("EditMode").toInt(), 2);
    ASSERT_NE(form->mainNXHset().FindStyle("Titulillo"), nullptr);
    EXPECT_EQ(Para().GetStyleName(), "Titulillo");
    EXPECT_EQ(LastCaption(), "Estilo Titulillo") << "one step";

    // Picking it again with no difference changes nothing.
    const int steps = Steps();
    // The box still names the paragraph's own style, so there is nothing to apply and no step may
    // be added.
    form->ParagraphCommands()->ChooseStyleFromBox();
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(CountShown("TFstileRif"), 0);
}

TEST_F(ParagraphCommandsTest, ReformatWithAnEmptyBoxDoesNothing)
{
    // An empty name must neither apply a style nor ask for a new one; the step count shows that
    // the paragraph was not touched.
    StyleBox().setEditText(QString());
    const int steps = Steps();
    form->Item("Riformatta1")->trigger();
    EXPECT_EQ(Steps(), steps);
}

TEST_F(ParagraphCommandsTest, AStyleNamedInTheBoxIsAppliedByReformat)
{
    TNXHoggetto* style = form->mainNXHset().NewObject(TOggettiHel::stileParagrafo);
    style->SetName("Cita");
    form->ParagraphCommands()->RefreshStyleBox();
    // Sets the text without pressing Return, so nothing is applied until the reformat command
    // reads the box. The style exists already, so no editor is needed, and none is registered
    // here.
    StyleBox().setEditText(QStringLiteral("Cita"));
    form->Item("Riformatta1")->trigger();
    EXPECT_EQ(Para().GetStyleName(), "Cita");
    form->Item("FileSaveItem")->trigger();
    Reopen();
    EXPECT_EQ(Para().GetStyleName(), "Cita");
    // The box is filled from the loaded paragraph and not left over from the text typed above.
    EXPECT_EQ(StyleBox().currentText(), QStringLiteral("Cita"));
}

} // namespace paragraphCommandsTest
