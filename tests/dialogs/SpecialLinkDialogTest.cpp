// The window data panel, the special links dialog (tabs to records and
// back, the name checks, cart and plug-in data) and the three small link
// dialogs, driven through their widgets offscreen.
#include "RecordingLinkLauncher.h"
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3datiFinestra.h"
#include "dialogs/u3linkSpecF.h"
#include "dialogs/uWrapperPanel.h"
#include "dialogs/u3smallLinkF.h"
#include "dialogs/uLinkSpecTabs.h"
#include "foundation/KoSpin.h"
#include "pageview/uLinkPolicy.h"
#include "platform/MessageBox.h"
#include "platform/ProgramKind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QVariant>
#include <cstring>
#include <stdexcept>

namespace specialLinkDialogTest {

using namespace dialogfixture;

namespace {

// Reads a signed 16-bit field at a byte offset of a saved record. The copy goes through memcpy
// because a field in a byte string need not be aligned for a direct read. The value is taken in
// the machine's own byte order, and offset + 2 must not pass the end of the string, since nothing
// here checks it.
int16_t SpecTestInt16(const std::string& bytes, size_t offset)
{
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 2);
    return v;
}

// Makes a link that names the book as its owner but is held by the caller through the unique_ptr;
// it is not registered unless the test does so. The record is written after InitAsNew, so that
// subtype, display and name are what the dialog finds. Fields not set here keep the defaults of
// TSpecialLinkRecord.
std::unique_ptr<TNXHoggetto> SpecialLink(TNXHset& book, uint8_t subtype, uint8_t display, const std::string& name)
{
    auto link = std::make_unique<TNXHoggetto>();
    link->SetOwner(&book);
    link->SetType(TOggettiHel::speclink);
    link->Delete();
    link->InitAsNew();
    TSpecialLinkRecord r;
    r.Subtype = subtype;
    r.Display = display;
    r.Name = name;
    r.Write(link->Rec());
    return link;
}

class SpecialLinkDialog : public LinkDialogFixture {
protected:
    // The constructor is given just the parent and the editor, so the kind and the edited link
    // have to be set before show(); straight afterwards the tests expect the tab and controls to
    // match the link. The tests pass kind 0 for a new link and 2 for a stored one. The caller
    // keeps the link alive for as long as the dialog uses it.
    std::unique_ptr<TFLinkSpec> Dialog(int kind, TNXHoggetto* edited = nullptr)
    {
        auto d = std::make_unique<TFLinkSpec>(nullptr, &editor);
        d->Kind = kind;
        d->EditedObject = edited;
        d->show();
        return d;
    }
    // Decodes the link's own bytes afresh on each call, so a test sees what was really saved and
    // not what the dialog's controls hold.
    TSpecialLinkRecord Stored(const TNXHoggetto& link) { return TSpecialLinkRecord::Read(link.Rec()); }
    // Answers have to be queued with answerNext before the click that raises the message box. The
    // list of boxes shown grows until clearShown, so a test with several steps clears it or counts
    // on from the earlier ones.
    platform::MessageBoxAnswerer answers;
};

} // namespace

// The record is 22 bytes long. Left, top, width and height are 16-bit values at offsets 0, 2, 4
// and 6, the screen is at 8 and the resize flag is the byte at 18. A value of -20000 marks a field
// that is not set.
TEST(WindowDataPanel, RecordFromTheControls)
{
    TDatiFinPanel panel;
    std::unique_ptr<TMemoryStream> stream;
    // Never loaded: position and screen unset, the size set to 400 x 300.
    EXPECT_EQ(panel.SaveToStream(stream), 22);
    // A copy is kept because the same stream pointer is passed to later saves, while these bytes
    // serve as the default record to the end of the test.
    const std::string fresh = stream->Bytes();
    EXPECT_EQ(SpecTestInt16(fresh, 0), -20000);
    EXPECT_EQ(SpecTestInt16(fresh, 4), 400);
    EXPECT_EQ(SpecTestInt16(fresh, 6), 300);
    EXPECT_EQ(SpecTestInt16(fresh, 8), -20000);
    // The last ten bytes, 12 to 21, are zero in a fresh record; the resize flag is among them.
    EXPECT_EQ(fresh.substr(12), std::string(10, '\0'));

    // Unchecking the size keeps the old height; typed values clamp.
    panel.Ewidth->setText(QStringLiteral("640"));
    panel.Eheight->setText(QStringLiteral("480"));
    // This save happens while the size box is still checked, so 480 becomes the height the panel
    // knows. In the next record the width at offset 4 turns to -20000, but offset 6 still reads
    // 480.
    panel.SaveToStream(stream);
    panel.CBwh->setChecked(false);
    panel.CBlt->setChecked(true);
    // 70000 does not fit a signed 16-bit field and is stored as the largest value, 32767. The -5
    // typed below is in range and goes through unchanged, so a negative position is a real one and
    // not a mark for unset.
    panel.Eleft->setText(QStringLiteral("70000"));
    panel.Etop->setText(QStringLiteral("-5"));
    panel.CBresiz->setChecked(true);
    panel.SaveToStream(stream);
    const std::string edited = stream->Bytes();
    // Fatal on purpose: the reads below index the string without a bounds check.
    ASSERT_EQ(edited.size(), 22u);
    EXPECT_EQ(SpecTestInt16(edited, 0), 32767);
    EXPECT_EQ(SpecTestInt16(edited, 2), -5);
    EXPECT_EQ(SpecTestInt16(edited, 4), -20000);
    EXPECT_EQ(SpecTestInt16(edited, 6), 480);
    EXPECT_EQ(edited[18], 1);

    // Loading shows the record; nil restores the defaults.
    TMemoryStream saved(edited);
    TDatiFinPanel other;
    other.LoadFromStream(&saved);
    EXPECT_TRUE(other.CBlt->isChecked());
    EXPECT_FALSE(other.CBwh->isChecked());
    EXPECT_TRUE(other.CBresiz->isChecked());
    // The panel holds another record at this point, so loading nil has to reset all the controls
    // that reach the record. Comparing the whole 22 bytes with the first save shows that none
    // keeps its loaded value.
    other.LoadFromStream(nullptr);
    std::unique_ptr<TMemoryStream> again;
    other.SaveToStream(again);
    EXPECT_EQ(again->Bytes(), fresh);
    // Three bytes cannot hold a record. The load must not fail on them, and the panel goes on to
    // save the default record.
    TMemoryStream shortStream(std::string("abc"));
    other.LoadFromStream(&shortStream);
    other.SaveToStream(again);
    EXPECT_EQ(again->Bytes(), fresh);

    // The blank is replaced when the name is read, giving mi_ventana, and the Qt property must
    // give the same text as the method.
    panel.Enome->setText(QStringLiteral("mi ventana"));
    EXPECT_EQ(panel.Nome(), "mi_ventana");
    EXPECT_EQ(panel.property("Nome").toString(), QStringLiteral("mi_ventana"));
}

// Checks that the two functions are inverses over the table: a stored subtype and display lead to
// a tab and a choice on it, and that place leads back to the same pair.
TEST(LinkSpecTabs, BothWays)
{
    struct Case {
        uint8_t subtype, display;
        TLinkSpecTab tab;
        int choice;
    };
    // The display numbers do not follow the order of the choices. On the Normal tab choices 0, 1
    // and 2 stand for displays 5, 0 and 3, and on the window tab for 2, 4 and 7. Subtypes other
    // than 1 are told apart by tab and choice alone, such as subtype 8, which is choice 3 of
    // Varie.
    const Case cases[] = {
        {1, 0, TLinkSpecTab::Normal, 1},   {1, 1, TLinkSpecTab::Cornice, 0},  {1, 2, TLinkSpecTab::Finestra, 0},
        {1, 3, TLinkSpecTab::Normal, 2},   {1, 4, TLinkSpecTab::Finestra, 1}, {1, 5, TLinkSpecTab::Normal, 0},
        {1, 6, TLinkSpecTab::Ancora, 0},   {1, 7, TLinkSpecTab::Finestra, 2}, {2, 0, TLinkSpecTab::ChiudiFinestra, 0},
        {3, 0, TLinkSpecTab::Varie, 0},    {4, 0, TLinkSpecTab::Varie, 1},    {5, 0, TLinkSpecTab::Varie, 2},
        {6, 0, TLinkSpecTab::AutoImport, 0}, {7, 0, TLinkSpecTab::Carrello, 0}, {8, 0, TLinkSpecTab::Varie, 3},
        {9, 0, TLinkSpecTab::Varie, 4},    {10, 0, TLinkSpecTab::Plugin, 0},
    };
    for (const Case& c : cases) {
        const TLinkSpecPlace place = LinkSpecPlaceOf(c.subtype, c.display);
        EXPECT_EQ(place, (TLinkSpecPlace{c.tab, c.choice})) << int(c.subtype) << "/" << int(c.display);
        const TLinkSpecKind kind = LinkSpecKindOf(place);
        EXPECT_EQ(kind.subtype, c.subtype);
        // Display has a meaning for subtype 1 alone. For the others the result is an empty
        // optional, which is not the same as display 0, a valid choice of the Normal tab.
        if (c.subtype == 1)
            EXPECT_EQ(kind.display, std::optional<uint8_t>(c.display));
        else
            EXPECT_FALSE(kind.display.has_value());
    }
}

TEST_F(SpecialLinkDialog, TheLinksHtmlParametersStayAsStoredBehindTheHiddenHtmlTab)
{
    // The code panel's stored form: no leading skip, the text, a zero.
    const std::string text = "class=\"nota\" target=\"_blank\"";
    // The stream is four zero bytes for the skip, the 28 characters of text and one closing zero,
    // 33 bytes in all. The zero is appended as a character, since appending it as a string literal
    // would add nothing.
    std::string bytes(4, '\0');
    bytes += text;
    bytes += '\0';
    auto link = SpecialLink(book, 1, 1, "marco");
    link->SetAttrStream(std::make_unique<TMemoryStream>(bytes));
    // The address is kept so that the test can tell an untouched stream from a new one with equal
    // bytes. The link owns the stream; this pointer is used for comparison and not read through.
    const TMemoryStream* stored = link->AttrStream();
    {
        auto d = Dialog(2, link.get());
        ASSERT_NE(d->WrapperPanel1, nullptr);
        EXPECT_FALSE(d->PageControl2->isTabVisible(1)) << "no command shows the Html tab";
        d->BOkClick();
        ASSERT_EQ(d->result(), 1);
    }
    ASSERT_EQ(link->AttrStream(), stored) << "unchanged code leaves the stream";
    EXPECT_EQ(link->AttrStream()->Bytes(), bytes);

    // A link without parameters gets none.
    auto plain = SpecialLink(book, 1, 1, "otro");
    auto d = Dialog(2, plain.get());
    d->BOkClick();
    // Confirming must not leave an empty stream behind: no parameters means a null pointer.
    EXPECT_EQ(plain->AttrStream(), nullptr);
}

// With no anchor to choose, the anchor tab comes up with its notice and OK disabled. The block
// depends on the tab, so moving to the Normal tab has to enable OK again. The plug-in tab stays
// hidden for a new link.
TEST_F(SpecialLinkDialog, ANewLinkOnAPageWithoutAnchorsStartsOnTheAnchorTab)
{
    auto d = Dialog(0);
    EXPECT_EQ(d->PageControl1->currentWidget(), d->TSancora);
    EXPECT_FALSE(d->BOk->isEnabled());
    EXPECT_TRUE(d->LabelAncoraKO->isVisibleTo(d.get()));
    EXPECT_FALSE(d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->TSplugin)));
    d->PageControl1->setCurrentWidget(d->TSnormal);
    EXPECT_TRUE(d->BOk->isEnabled());
}

// The tabs each opening shows, in the order they were made; and the last
// tab the bar holds is a shown one, for the bar reckons from its last tab
// how far its scroll arrows go.
TEST_F(SpecialLinkDialog, EachOpeningShowsItsTabsInOrderAndEndsTheBarWithAShownOne)
{
    // These are the texts after trimming; the loop below trims the tab captions before it compares
    // them.
    const QStringList common{"Ancla", "Normal", "Ventana Independiente o Ventana Emergente (popup)",
                             "en marco o ventana", "Cerrar ventana", "Otro"};
    struct Case {
        const char* name;
        int subtype; // of the link edited; 0 for a new link
        QStringList after; // the tabs shown after the common ones
    };
    const Case cases[] = {
        {"a new link", 0, {}},
        {"a normal link", 1, {}},
        {"an auto-import link", 6, {QString::fromUtf8("Auto-importaci\xC3\xB3n")}},
        {"a cart item", 7, {"Carrito"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Subtype 0 leaves the pointer empty, so get() passes null and the dialog opens with kind
        // 0. The link is declared before the dialog and so is destroyed after it, which keeps the
        // edited object valid while the dialog closes.
        auto link = c.subtype ? SpecialLink(book, static_cast<uint8_t>(c.subtype), 0, "") : nullptr;
        auto d = Dialog(c.subtype ? 2 : 0, link.get());
        QStringList shown;
        // The tabs are gathered in bar order, so comparing the lists checks the order as well as
        // which tabs are shown.
        for (int i = 0; i < d->PageControl1->count(); ++i)
            if (d->PageControl1->isTabVisible(i))
                shown << d->PageControl1->tabText(i).trimmed();
        EXPECT_EQ(shown, common + c.after);
        EXPECT_TRUE(d->PageControl1->isTabVisible(d->PageControl1->count() - 1))
            << "the bar ends with the hidden tab " << d->PageControl1->tabText(d->PageControl1->count() - 1).toStdString();
    }
}

TEST_F(SpecialLinkDialog, TabHintsHideAfterHalfASecond)
{
    auto d = Dialog(0);
    // The tracking handler is called directly in place of a mouse move. The index is looked up
    // from the page, so the test does not depend on the position of the tab.
    d->PageControl1TabTrack(d->PageControl1->indexOf(d->TScornice));
    EXPECT_EQ(d->LabelLAb->text(), QStringLiteral("(en marco o ventana)"));
    // The hint outlasts four ticks and goes on the fifth, so both sides of the limit are checked.
    Ticks(4);
    EXPECT_FALSE(d->LabelLAb->text().isEmpty());
    Ticks(1);
    EXPECT_TRUE(d->LabelLAb->text().isEmpty());
}

// Display 0 opens as the second choice, index 1. Picking the first choice stores display 5, and a
// second dialog on the same link must read 5 back as index 0.
TEST_F(SpecialLinkDialog, NormalFirstChoiceIsDisplayFiveBothWays)
{
    auto link = SpecialLink(book, 1, 0, "");
    {
        auto d = Dialog(2, link.get());
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSnormal);
        EXPECT_EQ(d->RGnormal->ItemIndex(), 1);
        d->RGnormal->Item(0)->click();
        // RGappare has to be disabled both here, as a reaction to the click, and below, when
        // display 5 is loaded without a click.
        EXPECT_FALSE(d->RGappare->isEnabled());
        d->BOkClick();
        EXPECT_EQ(d->result(), 1);
        // After OK the dialog hands the link over through the ClosedObject property and clears
        // EditedObject, so a caller has to take the result from the property.
        EXPECT_EQ(d->property("ClosedObject").value<void*>(), link.get());
        EXPECT_EQ(d->EditedObject, nullptr);
    }
    EXPECT_EQ(Stored(*link).Display, 5);
    auto d = Dialog(2, link.get());
    EXPECT_EQ(d->RGnormal->ItemIndex(), 0);
    EXPECT_FALSE(d->RGappare->isEnabled());
}

TEST_F(SpecialLinkDialog, NamesWithBlanks)
{
    // The frame tab asks; yes stores the safe name.
    auto frame = SpecialLink(book, 1, 1, "");
    {
        auto d = Dialog(2, frame.get());
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TScornice);
        d->EditNome->setText(QStringLiteral("mi ventana"));
        // The answer is queued first because the question is asked and answered inside BOkClick.
        answers.answerNext(platform::msgresult::Yes);
        d->BOkClick();
        EXPECT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(d->result(), 1);
    }
    EXPECT_EQ(Stored(*frame).Name, "mi_ventana");
    answers.clearShown();

    // The window tab makes the name safe first and does not ask.
    auto window = SpecialLink(book, 1, 2, "");
    {
        auto d = Dialog(2, window.get());
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSfinestra);
        // Emptying the general name box makes sure that the stored name comes from the window data
        // panel.
        d->EditNome->clear();
        d->DatiFinPanel1->Enome->setText(QStringLiteral("mi ventana"));
        d->BOkClick();
        EXPECT_TRUE(answers.shown().empty());
        EXPECT_EQ(d->result(), 1);
    }
    EXPECT_EQ(Stored(*window).Name, "mi_ventana");
    EXPECT_EQ(SpecialLinkData(*window).size(), 22u);
    // A hyphen asks there too; no keeps the dialog open.
    auto d = Dialog(2, window.get());
    d->EditNome->clear();
    d->DatiFinPanel1->Enome->setText(QStringLiteral("mi-ventana"));
    // Reading the name turns blanks into underscores but leaves a hyphen, so mi-ventana still
    // raises the question. After No the result stays 0 and the record keeps the name from the
    // earlier save.
    answers.answerNext(platform::msgresult::No);
    d->BOkClick();
    EXPECT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(Stored(*window).Name, "mi_ventana");
}

TEST_F(SpecialLinkDialog, AMissingFrameNameIsRefused)
{
    auto link = SpecialLink(book, 1, 1, "");
    auto d = Dialog(2, link.get());
    d->EditNome->clear();
    answers.answerNext(platform::msgresult::Ok);
    d->BOkClick();
    // Fatal, as the next line reads the first entry of the list.
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "Debe facilitar un nombre para el marco o la ventana");
    EXPECT_EQ(d->result(), 0);
}

// On the window tab choice 1 means display 4, which needs a valid window name. The name passes
// through two checks here: the identifier question, answered Yes, and then the prompt
// AskWindowName, which repeats until the name is valid or the callback returns false.
TEST_F(SpecialLinkDialog, TheWindowNamePromptCanBeCancelled)
{
    auto link = SpecialLink(book, 1, 0, "");
    auto d = Dialog(2, link.get());
    d->PageControl1->setCurrentWidget(d->TSfinestra);
    d->RGpopup->SetItemIndex(1);
    // A name kept after the identifier question is still no identifier:
    // the window name is asked for until a valid one is given.
    d->DatiFinPanel1->Enome->setText(QStringLiteral("mi-ventana"));
    int asked = 0;
    // Returning false stands for a cancelled prompt. It must abort the whole save: the dialog
    // stays open, and neither the record nor the window data of the link changes.
    d->AskWindowName = [&](std::string&) {
        ++asked;
        return false;
    };
    answers.answerNext(platform::msgresult::Yes);
    d->BOkClick();
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Stored(*link).Display, 0); // nothing saved
    EXPECT_FALSE(link->HasData());
    // The first name has a blank and is refused, so the prompt runs again and takes popup1. With
    // the cancelled prompt before, that makes three calls. The list needs one name for each
    // prompt, because front() on an empty vector is undefined.
    std::vector<std::string> typed{"otra ventana", "popup1"};
    d->AskWindowName = [&](std::string& name) {
        ++asked;
        name = typed.front();
        typed.erase(typed.begin());
        return true;
    };
    answers.answerNext(platform::msgresult::Yes);
    d->BOkClick();
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Stored(*link).Display, 4);
    EXPECT_EQ(Stored(*link).Name, "popup1");
    EXPECT_EQ(SpecialLinkData(*link).size(), 22u);
}

TEST_F(SpecialLinkDialog, CartPluginCloseAndPrintLinksStoreTheirData)
{
    auto cart = SpecialLink(book, 7, 0, "");
    {
        auto d = Dialog(2, cart.get());
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSCarrello);
        d->Eproductcode->setText(QStringLiteral("libro1"));
        d->Eproductprice->setText(QStringLiteral("12"));
        d->Edesc->setText(QStringLiteral("El libro de l'autor"));
        d->BOkClick();
    }
    // The cart data is one value to a line: code, price, the byte 0x80 and the description, each
    // ended by CR LF. The test types nothing for the third line, so the dialog supplies it. The
    // apostrophe in the description is stored as typed.
    EXPECT_EQ(SpecialLinkData(*cart), "libro1\r\n12\r\n\x80\r\nEl libro de l'autor\r\n");

    auto plugin = SpecialLink(book, 10, 0, "");
    {
        auto d = Dialog(2, plugin.get());
        d->PageControl1->setCurrentWidget(d->TSplugin);
        d->EpluginID->setText(QStringLiteral("mapa"));
        d->EmemoPluginLT->setPlainText(QStringLiteral("calle 5\n"));
        d->BOkClick();
    }
    // The identifier comes first, then an empty line, then the memo text and the separator line.
    // The line break typed at the end of the memo adds no blank line, and reading the data back
    // gives calle 5 without it.
    EXPECT_EQ(SpecialLinkData(*plugin), "mapa\r\n\r\ncalle 5\r\n$$kovo-heads$$\r\n");
    {
        auto d = Dialog(2, plugin.get());
        EXPECT_EQ(d->EpluginID->text(), QStringLiteral("mapa"));
        EXPECT_EQ(d->EmemoPluginLT->toPlainText(), QStringLiteral("calle 5"));
    }

    auto close = SpecialLink(book, 2, 0, "");
    {
        auto d = Dialog(2, close.get());
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSchiudiFinestra);
        d->CBchiudi->setChecked(true);
        d->BOkClick();
    }
    // The ticked box is kept in the Anchor field as -2, not in a field of its own.
    EXPECT_EQ(Stored(*close).Anchor, -2);

    auto print = SpecialLink(book, 9, 0, "derecha");
    {
        auto d = Dialog(2, print.get());
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSvarie);
        // Subtype 9 is choice 4 of the Varie tab. The record's name field holds the frame to
        // print, so it appears in Eframeprint, and confirming without a change must keep both.
        EXPECT_EQ(d->RGvarie->ItemIndex(), 4);
        EXPECT_EQ(d->Eframeprint->text(), QStringLiteral("derecha"));
        d->BOkClick();
    }
    EXPECT_EQ(Stored(*print).Subtype, 9);
    EXPECT_EQ(Stored(*print).Name, "derecha");
}

TEST_F(SpecialLinkDialog, CloseWindowNamesComeFromTheBooksWindowLinks)
{
    // Of the four links, displays 2, 4 and 7 open a window and display 0 does not, so nada is left
    // out. The name ventanaA occurs twice but must be listed once, and the list is sorted, not in
    // order of registration.
    for (auto [display, name] : {std::pair{2, "ventanaB"}, std::pair{4, "ventanaA"}, std::pair{0, "nada"},
                                 std::pair{7, "ventanaA"}}) {
        // The unique_ptr lets go here because the link has to outlive this turn of the loop: the
        // dialog looks for it later, when the list drops down.
        TNXHoggetto* link = SpecialLink(book, 1, static_cast<uint8_t>(display), name).release();
        link->Register(-1);
    }
    auto d = Dialog(0);
    static_cast<TFLinkSpec*>(d.get())->EchiudifDropDown();
    ASSERT_EQ(d->Echiudif->count(), 2);
    EXPECT_EQ(d->Echiudif->itemText(0), QStringLiteral("ventanaA"));
    EXPECT_EQ(d->Echiudif->itemText(1), QStringLiteral("ventanaB"));
}

TEST_F(SpecialLinkDialog, ANewLinkWhoseTargetIsNotChosenIsDiscarded)
{
    auto d = Dialog(0);
    d->PageControl1->setCurrentWidget(d->TSnormal);
    // The start value -1 shows whether the target dialog was run at all. Its cancel result, 2,
    // becomes the result of the link dialog too.
    int modes = -1;
    d->RunLinkDialog = [&](TFCollega& target) {
        modes = target.Mode;
        return 2;
    };
    d->BOkClick();
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(d->result(), 2);
}

TEST_F(SpecialLinkDialog, AFailedSaveIsReportedAndTheDialogStays)
{
    auto link = SpecialLink(book, 1, 5, "");
    auto d = Dialog(0, link.get());
    d->PageControl1->setCurrentWidget(d->TSnormal);
    // The target cannot be taken (a page that cannot be read): the save fails.
    d->RunLinkDialog = [](TFCollega&) -> int { throw std::runtime_error("No se pudo leer la p\xE1gina"); };
    answers.clearShown();
    answers.answerNext(platform::msgresult::Ok);
    d->BOkClick();
    ASSERT_EQ(answers.shown().size(), 1u);
    // Searches for part of the text, so the message may add words around the exception's own, and
    // stops short of the accented byte.
    EXPECT_NE(answers.shown()[0].text.find("No se pudo leer"), std::string::npos);
    EXPECT_EQ(d->result(), 0); // never OK
    EXPECT_TRUE(d->isVisible());
    // Once the target can be taken the same dialog saves.
    d->RunLinkDialog = [](TFCollega&) { return 1; };
    d->BOkClick();
    EXPECT_EQ(d->result(), 1);
}

TEST_F(SpecialLinkDialog, ANewLinkTakesTheChosenAnchor)
{
    auto d = Dialog(0);
    d->PageControl1->setCurrentWidget(d->TSnormal);
    TNXHoggetto* chosen = nullptr;
    // Plays the user in the target dialog: it selects the page in the list, types anchor 3 and
    // confirms. The result is returned as the real dialog left it, because the link dialog goes on
    // by that number.
    d->RunLinkDialog = [&](TFCollega& target) {
        target.show();
        target.NXHListViewPag->SelectObject(mapa->GetId());
        target.NXHListViewPagClick();
        target.EditAncor->setText(QStringLiteral("3"));
        target.BOkClick();
        chosen = target.ResultObject;
        return target.result();
    };
    d->BOkClick();
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(chosen, mapa);
    // The property holds a bare void pointer, so the cast is right as long as a TNXHoggetto
    // pointer was put in. The null check must come before Stored reads the record.
    auto* made = static_cast<TNXHoggetto*>(d->property("ClosedObject").value<void*>());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Stored(*made).Anchor, 3);
    // The test picks no choice on the Normal tab, and a new link is stored with display 5, the
    // first one.
    EXPECT_EQ(Stored(*made).Display, 5);
}

TEST(SmallLinkDialogs, EditScopeAndAnchorNumber)
{
    TFeditLink scope;
    EXPECT_EQ(scope.property("RGtipoM").toInt(), 1);
    scope.Bok->click();
    EXPECT_EQ(scope.result(), 1);

    TNXHset book;
    TNXHoggetto anchor;
    anchor.SetOwner(&book);
    anchor.SetType(TOggettiHel::shortObj);
    anchor.SetSubtype(14);
    anchor.Rec().Set(RecMarker::Reference, 7);
    // The first pass shows the starting 7 and stores -12; the second shows -12 and stores
    // 2000000000, which still fits a signed 32-bit field. Negative numbers are therefore accepted
    // as anchors.
    for (const char* typed : {"-12", "2000000000"}) {
        TFancora d;
        d.setProperty("Object", QVariant::fromValue(static_cast<void*>(&anchor)));
        d.show();
        EXPECT_EQ(d.Eancora->text(), QString::number(anchor.Rec().Get(RecMarker::Reference)));
        d.Eancora->setText(QString::fromLatin1(typed));
        d.Bok->click();
        EXPECT_EQ(anchor.Rec().Get(RecMarker::Reference), std::stoi(typed));
    }
    TFancora cancelled;
    cancelled.setProperty("Object", QVariant::fromValue(static_cast<void*>(&anchor)));
    cancelled.show();
    cancelled.Eancora->setText(QStringLiteral("1"));
    cancelled.Bcancel->click();
    // Cancel must leave the last confirmed number, not the 1 typed into the box.
    EXPECT_EQ(anchor.Rec().Get(RecMarker::Reference), 2000000000);
}

TEST(SmallLinkDialogs, PluginLinkDialog)
{
    TNXHset book;
    TNXHoggetto link;
    link.SetOwner(&book);
    link.SetType(TOggettiHel::speclink);
    tometest::RecordingLinkLauncher launcher;
    // Launcher and runner are set for the whole program but refer to locals of this test, so both
    // are taken back at the end, before those locals go.
    SetLinkLauncher(&launcher);
    int shown = 0;
    SetPluginLinkRunner([&](TFlinkPlugin& d) {
        ++shown;
        EXPECT_EQ(d.LpluginName->text(), QStringLiteral("mapas"));
        EXPECT_EQ(d.Llink->text(), QStringLiteral("https://a.org/x?y=1"));
        d.SpeedButton1Click();
        return 1;
    });
    ShowPluginLink(&link); // no data: nothing shown
    EXPECT_EQ(shown, 0);
    // The first line is the plug-in name, the second is empty, and the link begins on the third.
    // Its lines are joined with nothing between them, so x?y=1 follows directly on the slash.
    SetSpecialLinkData(link, "mapas\r\n\r\nhttps://a.org/\r\nx?y=1\r\n");
    ShowPluginLink(&link);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open https://a.org/x?y=1"});

    // "Test!" with no link text does nothing.
    TFlinkPlugin empty;
    SetSpecialLinkData(link, "mapas\r\n");
    // A name alone is enough for Fill to succeed. The button then finds no link text, and the
    // launcher's count stays at one.
    EXPECT_TRUE(empty.Fill(&link));
    empty.SpeedButton1Click();
    EXPECT_EQ(launcher.calls.size(), 1u);

    // The reader opens the link at once and shows nothing.
    platform::setProgramKind(platform::ProgramKind::Reading);
    SetSpecialLinkData(link, "mapas\r\n\r\nhttps://b.org/\r\n");
    ShowPluginLink(&link);
    // The program kind is shared state, so it is set back before the checks; the count of dialogs
    // shown must still be one.
    platform::setProgramKind(platform::ProgramKind::Authoring);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(launcher.calls.back(), "open https://b.org/");
    SetPluginLinkRunner({});
    SetLinkLauncher(nullptr);
}

} // namespace specialLinkDialogTest
