// The style editor driven through its controls: lengths in the style's
// unit, the line height, committing on a change of style with an undo step,
// the name settled on OK, deletion with a replacement in the pages, the new
// style button; the book saved and loaded again.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3stiliF.h"
#include "foundation/KoSpin.h"
#include "platform/MessageBox.h"
#include "pageview/uNXHstyleView.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

namespace styleEditorDialogTest {

using namespace dialogfixture;

// Lengths are stored in whole pixels and shown in a unit given by number. Both directions are
// checked here, since the dialog goes through them each time a field is filled or read.
TEST(StyleLengths, UnitsConvertAndRoundHalfToEven)
{
    struct Case {
        int unit;
        double value;
        int pixels;
    };
    // Unit 5 is pixels, so its rows test the rounding alone: 2.5 gives 2 and 3.5 gives 4, where
    // rounding halves up would give 3 for the first. One centimetre at 96 pixels to the inch is
    // 37.8 and becomes 38.
    for (const Case& c : {Case{0, 1.0, 38}, Case{3, 12.0, 16}, Case{2, 1.0, 96}, Case{1, 10.0, 38},
                          Case{5, 2.5, 2}, Case{5, 3.5, 4}, Case{5, -2.5, -2}, Case{4, 1.0, 8}})
        EXPECT_EQ(StyleLengthInPixels(c.unit, c.value), c.pixels) << c.unit << " " << c.value;
    // Going from pixels to a unit and back must return the same pixel count, also for zero and
    // negatives. The converted value therefore needs enough decimals: 7 pixels are about 0.185 cm,
    // and a value cut to 0.2 would come back as 8.
    for (int unit = 0; unit <= 5; ++unit)
        for (int px : {0, 7, 38, -20, 100})
            EXPECT_EQ(StyleLengthInPixels(unit, StyleLengthInUnit(unit, px)), px) << unit << " " << px;
}

namespace {

TNXHoggetto* Named(TNXHset& book, const std::string& name)
{
    return book.FindStyle(name);
}

} // namespace

// Gives each test two styles that differ in size, line height and numbering, used in two pages, so
// that a commit or a deletion of one can be told from the other.
class StyleEditorDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        autoStyle = book.NewObject(TOggettiHel::stileParagrafo);
        autoStyle->SetName("Auto");
        autoStyle->Rec().Set(RecStyle::FontSize, 12);
        // With an automatic line height the number field is disabled. Fixing the height later
        // derives it from the font size of 12 points.
        autoStyle->Rec().Set(RecStyle::LineHeight, TFstili::kAutoLineHeight);
        fixedStyle = book.NewObject(TOggettiHel::stileParagrafo);
        fixedStyle->SetName("Fijo");
        fixedStyle->Rec().Set(RecStyle::FontSize, 10);
        fixedStyle->Rec().Set(RecStyle::LineHeight, 20);
        // The dialog shows 6 as list item 1, so writing the shown index back would change the
        // stored value.
        fixedStyle->Rec().Set(RecStyle::Numbering, 6);
        // With pixels as the unit, the numbers in the fields equal the stored ones, as with the
        // line height of 20.
        for (TNXHoggetto* s : {autoStyle, fixedStyle})
            s->Rec().Set(RecStyle::Unit, 5);
        // Text runs name their style by its number in the book, written in decimal after the S.
        const std::string a = std::to_string(autoStyle->Index()), f = std::to_string(fixedStyle->Index());
        // "Auto" stands on both sides of "Fijo", and its first run also has a colour. A
        // replacement must change both outer runs, keep the colour and leave the middle run's
        // number alone.
        capa->SetMemoryData(std::make_unique<TMemoryStream>(
            Z("<Z S" + a + " c0000FF >rojo<Z S" + f + " >fijo<Z S" + a + " >auto")));
        mapa->SetMemoryData(std::make_unique<TMemoryStream>(Z("<Z S" + f + " >otra")));
        // The index page is the one on show, so the deletion test can check that the editor
        // returns to it.
        editor.SetMainPageNumber(indice->Index());
    }

    // Mode 0 shows the style list, mode 1 edits the given style and mode 2 makes a new one from
    // the sample. The pointers travel as void* inside a QVariant, which checks no type, so the
    // reader must cast back to the same class. All three are set before show() so that the dialog
    // opens with them.
    void Open(TFstili& d, int mode, TNXHoggetto* edited, TNXHoggetto* sample = nullptr)
    {
        d.setProperty("EditMode", mode);
        d.setProperty("EditedStyle", QVariant::fromValue(static_cast<void*>(edited)));
        d.setProperty("SampleStyle", QVariant::fromValue(static_cast<void*>(sample)));
        d.show();
    }

    // The old selection is cleared first, so the wanted row ends up as the only selected one. The
    // list is searched by object id, not by pointer.
    static void Choose(TFstili& d, TNXHoggetto* style)
    {
        d.NXHstili->clearSelection();
        d.NXHstili->SelectObject(style->GetId());
    }

    // Cuts the page data at the first zero byte, leaving the markup alone. Without a zero byte
    // find returns npos, and substr then gives the whole string.
    static std::string Text(TNXHoggetto* page)
    {
        const std::string data = page->ReadDataBytes();
        return data.substr(0, data.find('\0'));
    }

    TNXHoggetto* autoStyle = nullptr;
    TNXHoggetto* fixedStyle = nullptr;
};

// Follows one style through the two ways of committing, a change of selection and OK, and shows
// that Cancel takes back neither. The undo in the middle matters for the end: it restores the line
// height of 20 that the loaded file must show.
TEST_F(StyleEditorDialogTest, AnEditIsCommittedWhenAnotherStyleIsChosenAndStaysAfterSaving)
{
    TFstili d(nullptr, &editor);
    Open(d, 0, autoStyle);
    EXPECT_TRUE(d.PanelStili->isVisible());
    EXPECT_FALSE(d.CBint->isChecked());
    EXPECT_FALSE(d.SElineh->isEnabled());

    // Choosing without an edit leaves both styles as they are.
    Choose(d, fixedStyle);
    EXPECT_EQ(d.EditedStyle(), fixedStyle);
    EXPECT_TRUE(d.CBint->isChecked());
    EXPECT_DOUBLE_EQ(d.SElineh->value(), 20.0);
    EXPECT_EQ(d.RGnumb->ItemIndex(), 1) << "numbering 6 shows as a bullet";
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::LineHeight), 20);
    EXPECT_EQ(autoStyle->Rec().Get(RecStyle::LineHeight), TFstili::kAutoLineHeight);
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::Numbering), 6);
    // Counted after the selection change without an edit, so the one step expected below belongs
    // to the edited commit alone.
    const int steps = book.UndoList().UndoCount();

    // Size and line height of "Fijo", committed on choosing "Auto".
    d.FontSize->setText("14");
    // Size and line height are changed together to show that both go into the same undo step: one
    // Undo further down brings back 10 and 20.
    d.SElineh->setValue(30);
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::FontSize), 10) << "only the working copy so far";
    Choose(d, autoStyle);
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::FontSize), 14);
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::LineHeight), 30);
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::Numbering), 6) << "kept until an item is picked";
    ASSERT_EQ(book.UndoList().UndoCount(), steps + 1);
    // Captions are in a single-byte encoding, where \xED is the accented i. The q after it is no
    // hex digit, so the escape ends there without splitting the literal.
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Modif\xEDque estilo: Fijo");
    d.BAnnulla->click();
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::FontSize), 14) << "a commit stays after Cancel";
    book.UndoList().Undo();
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::FontSize), 10) << "undo gives the style back";
    EXPECT_EQ(fixedStyle->Rec().Get(RecStyle::LineHeight), 20);

    // Changed again and taken with OK, then saved and loaded.
    TFstili again(nullptr, &editor);
    Open(again, 0, fixedStyle);
    again.FontSize->setText("16");
    again.BOk->click();
    // With -1 no page is on show, so the editor holds no open page while the book is written.
    editor.SetMainPageNumber(-1);
    const std::string file = Folder("styleeditor") + "estilos.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset loaded;
    ASSERT_TRUE(loaded.SetNXHFileName(file));
    ASSERT_NE(Named(loaded, "Fijo"), nullptr);
    EXPECT_EQ(Named(loaded, "Fijo")->Rec().Get(RecStyle::FontSize), 16);
    EXPECT_EQ(Named(loaded, "Fijo")->Rec().Get(RecStyle::LineHeight), 20);
}

// The fields are only a view in the chosen unit, while the working copy keeps pixels. The edited
// style itself is written on OK.
TEST_F(StyleEditorDialogTest, LengthsAreShownAndTypedInTheStylesUnit)
{
    TFstili d(nullptr, &editor);
    Open(d, 1, autoStyle);
    // The item's position in the group is the unit number that StyleLengthInPixels takes.
    d.RGmis->Item(0)->setChecked(true); // centimetres
    d.SEindent->setValue(1.0);
    EXPECT_EQ(d.WorkingStyle()->Rec().Get(RecStyle::FirstIndent), 38);
    d.RGmis->Item(5)->setChecked(true); // pixels
    EXPECT_DOUBLE_EQ(d.SEindent->value(), 38.0);
    d.RGmis->Item(0)->setChecked(true);
    // 38 pixels are about 1.005 cm, so the stored length must not be derived again from a rounded
    // field each time the unit changes.
    EXPECT_EQ(d.WorkingStyle()->Rec().Get(RecStyle::FirstIndent), 38) << "a change of unit moves no length";

    // Checking the box replaces the automatic height with one worked out from the font size, 12
    // points being 16 pixels. Unchecking it puts the marker value back, not a number.
    d.CBint->setChecked(true);
    EXPECT_EQ(d.WorkingStyle()->Rec().Get(RecStyle::LineHeight), 16) << "12 points";
    d.CBint->setChecked(false);
    EXPECT_EQ(d.WorkingStyle()->Rec().Get(RecStyle::LineHeight), TFstili::kAutoLineHeight);
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    EXPECT_EQ(autoStyle->Rec().Get(RecStyle::FirstIndent), 38);
    EXPECT_EQ(autoStyle->Rec().Get(RecStyle::Unit), 0);
}

// Typed names are compared with the book's styles on OK, ignoring case, and a number is added on a
// clash. The style being edited does not count as a clash with itself.
TEST_F(StyleEditorDialogTest, TheNameIsSettledOnOk)
{
    {
        // Mode 2: a name that another style has, in another case.
        auto sample = std::make_unique<TNXHoggetto>();
        sample->SetOwner(&book);
        sample->SetType(TOggettiHel::stileParagrafo);
        sample->Delete();
        sample->InitAsNew();
        sample->SetName("Propuesto");
        sample->Rec().Set(RecStyle::FontSize, 22);
        TFstili d(nullptr, &editor);
        Open(d, 2, nullptr, sample.get());
        EXPECT_EQ(d.Enome->text(), QStringLiteral("Propuesto"));
        d.Enome->setText("fijo");
        EXPECT_EQ(d.NXHstyleView1->WorkingStyle()->GetName(), "Propuesto") << "typing reaches the style on OK";
        d.BOk->click();
        // In mode 2 no style was passed in, so the one made on OK is read back through the same
        // property.
        auto* made = static_cast<TNXHoggetto*>(d.property("EditedStyle").value<void*>());
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->Registered());
        // "fijo" clashes with "Fijo" although the case differs, so " 1" is appended to the name as
        // typed.
        EXPECT_EQ(made->GetName(), "fijo 1");
        EXPECT_EQ(made->Rec().Get(RecStyle::FontSize), 22);
    }
    {
        // Mode 1: only the case changed.
        TFstili d(nullptr, &editor);
        Open(d, 1, autoStyle);
        d.Enome->setText("AUTO");
        d.BOk->click();
        EXPECT_EQ(autoStyle->GetName(), "AUTO");
    }
}

TEST_F(StyleEditorDialogTest, ModifyingWithoutAStyleSaysSoAndCloses)
{
    // The answers must be queued before the dialog opens, as the message comes up without any
    // click.
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    TFstili d(nullptr, &editor);
    Open(d, 1, nullptr);
    // Runs the events queued by show() before the checks, so that the message and the closing have
    // taken place.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "StileDaMod must not be undef");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 2);
}

// Goes through the refused deletions first and the accepted ones last, on the same dialog, so the
// row count at the end also shows that the refusals removed nothing.
TEST_F(StyleEditorDialogTest, ADeletedStyleIsReplacedInEveryPageAndLeavesTheList)
{
    platform::MessageBoxAnswerer boxes;
    TFstili d(nullptr, &editor);
    Open(d, 0, autoStyle);
    const int rows = d.NXHstili->topLevelItemCount();
    std::string asked = "Fijo";
    // Stands in for the question about the replacement style. It captures the answer by reference,
    // so each step below just changes the string, and it returns true even for an empty answer.
    d.AskReplacement = [&asked](std::string& answer, const std::vector<std::string>& names) {
        EXPECT_FALSE(names.empty());
        answer = asked;
        return true;
    };
    const std::string fixedIndex = std::to_string(fixedStyle->Index());
    // Read before the deletion, because the style is looked up again by number afterwards.
    const int32_t autoIndex = autoStyle->Index();

    // The button with an empty answer does nothing.
    asked = "";
    boxes.answerNext(platform::msgresult::Yes);
    Choose(d, autoStyle);
    d.BCancClick();
    EXPECT_FALSE(autoStyle->IsFree());

    // A name no style has.
    asked = "Ninguno";
    // Two boxes come up in this order: the confirmation, then the notice that the name is unknown.
    boxes.answerNext({platform::msgresult::Yes, platform::msgresult::Ok});
    d.BCancClick();
    EXPECT_EQ(boxes.shown().back().text, "Este nombre de estilo no existe");
    EXPECT_FALSE(autoStyle->IsFree());

    // Its own name, and a built-in style: nothing.
    asked = "Auto";
    boxes.answerNext(platform::msgresult::Yes);
    d.BCancClick();
    EXPECT_FALSE(autoStyle->IsFree());
    asked = "Fijo";
    boxes.answerNext(platform::msgresult::Yes);
    Choose(d, book.FindObject(T(TOggettiHel::stileParagrafo), 0));
    d.BCancClick();
    EXPECT_FALSE(book.FindObject(T(TOggettiHel::stileParagrafo), 0)->IsFree());

    // "Auto" replaced by "Fijo".
    boxes.answerNext(platform::msgresult::Yes);
    Choose(d, autoStyle);
    d.BCancClick();
    // The freed style keeps its slot, so the other styles keep their numbers and the references in
    // the pages stay right.
    EXPECT_TRUE(book.FindObject(T(TOggettiHel::stileParagrafo), autoIndex)->IsFree());
    EXPECT_EQ(Text(capa), "<Z S" + fixedIndex + " c0000FF >rojo<Z S" + fixedIndex + " >fijo<Z S" + fixedIndex + " >auto");
    EXPECT_EQ(d.NXHstili->topLevelItemCount(), rows - 1) << "no row for the freed style";
    EXPECT_EQ(editor.MainPageNumber(), indice->Index()) << "the page comes back";
    // Message texts are UTF-8, unlike the undo captions. The literal is split after \xBF because
    // the E that follows is a hex digit and would be read as part of the escape.
    EXPECT_EQ(boxes.shown().front().text, "\xC2\xBF" "Est\xC3\xA1 seguro?\nNo ser\xC3\xA1 posible anular lo hecho.");

    // The Delete key with an empty answer: style 0.
    asked = "";
    boxes.answerNext(platform::msgresult::Yes);
    Choose(d, fixedStyle);
    // The key and the button treat an empty answer differently: the button gives up, while the key
    // falls back to style 0.
    d.DeleteKeyInList();
    EXPECT_TRUE(fixedStyle->IsFree());
    EXPECT_EQ(Text(mapa), "<Z S0 >otra");
    EXPECT_EQ(d.NXHstili->topLevelItemCount(), rows - 2);
}

TEST_F(StyleEditorDialogTest, TheNewStyleButtonMakesTheFirstFreeNumber)
{
    TFstili d(nullptr, &editor);
    Open(d, 0, autoStyle);
    // Takes number 0 after the dialog has opened, so the button must look at the book as it is now
    // and arrive at 1.
    book.NewObject(TOggettiHel::stileParagrafo)->SetName("Nuevo estilo0");
    d.BnuovoStileClick();
    TNXHoggetto* made = Named(book, "Nuevo estilo1");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(d.EditedStyle(), made);
    EXPECT_EQ(d.NXHstili->SelectedObject(), made);
}

TEST_F(StyleEditorDialogTest, WithEveryNewStyleNumberTakenItSaysSoAndMakesNothing)
{
    // Fills all 100000 numbers from 0 to 99999. The object count is read again on each pass, so
    // every style is registered one place after the last.
    for (int n = 0; n <= 99999; ++n) {
        auto* s = new TNXHoggetto();
        s->SetOwner(&book);
        s->SetType(TOggettiHel::stileParagrafo);
        s->Delete();
        s->InitAsNew();
        s->SetName("Nuevo estilo" + std::to_string(n));
        s->Register(book.ObjectCount(T(TOggettiHel::stileParagrafo)));
    }
    const int count = book.ObjectCount(T(TOggettiHel::stileParagrafo));
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    TFstili d(nullptr, &editor);
    Open(d, 0, autoStyle);
    d.BnuovoStileClick();
    EXPECT_EQ(book.ObjectCount(T(TOggettiHel::stileParagrafo)), count);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("Nuevo estilo"), std::string::npos);
}

} // namespace styleEditorDialogTest
