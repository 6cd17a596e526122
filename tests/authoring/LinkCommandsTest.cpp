// The link commands offscreen on a real book: links on selected text
// through a link dialog of the dialog factory registry, self-referring
// links, a floating picture's link removed, the zone link to the last
// anchor, and what a plug-in link hands to its program.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uLinkCommands.h"
#include "authoring/uPluginLink.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uRegisterConvert.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

namespace linkCommandsTest {

using namespace authtest;

namespace {

// Built from a count and a character, because a string made from the literal "\0" would stop at
// the first NUL and be empty. The page texts below are stored with this byte at their end.
const std::string kZero(1, '\0');

// Formats the object's id as eight upper-case hex digits, so id 26 becomes <$0000001A>. A 32-bit
// value never needs more than eight digits, so the mark is 11 characters plus the terminator and
// fits the 16-byte buffer.
std::string MarkOf(const TNXHoggetto& o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o.GetId()));
    return m;
}

// Dialog properties carry objects as void* inside a QVariant. The variant remembers the exact
// type, so the pointer is converted here first; a reader gets it back with value<void*>() and a
// cast to TNXHoggetto*.
void* AsVoid(TNXHoggetto* o) { return static_cast<void*>(o); }

// Each test starts from the same saved book, opened in a real window at its plain text page. A
// second page holds a floating picture with a link of its own, one linked zone on it, and an
// anchor numbered 4.
class LinkCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    // Objects are created before the text that mentions them, since the marks need their ids. The
    // checks here are EXPECT, because an ASSERT returns from the function and that does not
    // compile in a constructor.
    LinkCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* first = book.NewObject(TOggettiHel::testoHtml);
        first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno dos tres" + kZero));
        // Page indexes are kept instead of pointers: this book is a local that ends with the
        // constructor, and the window loads its own objects from the file.
        targetPage = first->Index();
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& p = picture->Rec();
        p.Set(RecPicture::MainImage, -1);
        p.Set(RecPicture::HoverImage, -1);
        p.Set(RecPicture::Width, 200);
        p.Set(RecPicture::Height, 100);
        // The whole picture and its zone both link to the first page, an ordinary text page. The
        // tests rely on that: the picture has a link to remove, and the zone's link is not a
        // special one.
        p.Set(RecPicture::WholeLink, first->GetId());
        ZoneRecords::Store(p, {});
        ZoneRecords::Write(p, 0, {first->GetId(), 10, 10, 40, 20});
        picture->SetFloating(true);
        TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
        anchor->SetSubtype(14);
        // The number 4 is what ties the tests to this anchor: they pass it to
        // SetLastAnchorNumber() and expect it in the Anchor field of the links they make.
        anchor->Rec().Set(RecMarker::Reference, 4);
        TNXHoggetto* second = book.NewObject(TOggettiHel::testoHtml);
        // The picture and the anchor stand in the same text, so the zone link to the last anchor
        // can find number 4 on the page that shows the zone.
        second->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >foto " + MarkOf(*picture) + " ancla "
                                                              + MarkOf(*anchor) + kZero));
        picturePage = second->Index();
        const std::string name = S(env.dir + "/enlaces.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        StartWindow(name);
        Open(targetPage);
    }
    void Open(int32_t page) { Reopen(page); }
    TNXHTextAttributes& Text() { return *Box()->GetTextAttributes(); }
    // Selects and then lets the form update its commands for the new selection, which a bare
    // SetSelection() is not relied on to do. In "uno dos tres" the range 0 to 3 is "uno" and 4 to
    // 7 is "dos"; equal ends leave just a caret.
    void Select(int from, int to)
    {
        Box()->SetSelection({0, from}, {0, to});
        form->DescribeSelection();
    }
    // Gives null both when the page has no picture and when it has more than one, so a single null
    // check in a test covers both cases. Fetch it again after Open(), as the controls belong to
    // the page shown.
    TMyyImage* Picture()
    {
        const auto all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TMyyZona* Zone()
    {
        const auto all = form->Editor()->findChildren<TMyyZona*>();
        return all.size() == 1 ? all[0] : nullptr;
    }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    TFakeDialogs fakes;
    int32_t targetPage = -1;
    int32_t picturePage = -1;
};

} // namespace

// The items depend on two things, a selection and a registered dialog factory. The first half has
// the selection but no factory, so a disabled item there can be put down to the factory alone.
TEST_F(LinkCommandsTest, TextLinkItemsWaitForTheLinkDialog)
{
    Select(0, 3);
    for (const char* name : {"Collegamento1", "Emaillink1", "LinkButton", "Linktoexternalfile1", "DefCollZone"})
        EXPECT_FALSE(form->Item(name)->isEnabled()) << name;
    fakes.Add("TFCollega");
    // The page is opened and the text selected again so that the item states are worked out anew
    // with the factory present. DefCollZone is not in the second list, since this page has no
    // picture and so no zone.
    Open(targetPage);
    Select(0, 3);
    for (const char* name : {"Collegamento1", "Emaillink1", "LinkButton", "Linktoexternalfile1"})
        EXPECT_TRUE(form->Item(name)->isEnabled()) << name;
}

// Runs four link items through the same cycle: select plain text, trigger, check what the dialog
// was given, check the link, then trigger again to remove it. The removal leaves the text unlinked
// for the next item.
TEST_F(LinkCommandsTest, TheLinkDialogGetsItsKindAndItsChoiceLinksTheSelection)
{
    TNXHset* book = &form->mainNXHset();
    const int32_t page = targetPage;
    // The fake answers at once with the first page as the chosen object. It looks the page up when
    // it is called, in the book the window has loaded.
    fakes.Add("TFCollega", [book, page](QDialog& d) {
        d.setProperty("ResultObject", QVariant::fromValue(AsVoid(book->FindObject(0, page))));
        return int(QDialog::Accepted);
    });
    Open(targetPage);
    TNXHoggetto* target = book->FindObject(0, page);
    // Pairs a menu item with the tab it must ask for, so Emaillink1 has to arrive with
    // PreferredTab 3 while Mode stays 0 for all four.
    struct TCase {
        const char* item;
        int tab;
    };
    for (const TCase c : {TCase{"Collegamento1", 0}, TCase{"Emaillink1", 3}, TCase{"Linktoexternalfile1", 1},
                          TCase{"Linktoembeddedfile1", 2}}) {
        SCOPED_TRACE(c.item);
        Select(4, 7);
        // Guards the cycle: if the previous pass had left its link behind, the trigger below would
        // remove it and open no dialog.
        ASSERT_EQ(Text().GetLink(), nullptr);
        // The record of shown dialogs is emptied so that the count of 1 refers to this item alone.
        ShownDialogs().clear();
        form->Item(c.item)->trigger();
        ASSERT_EQ(CountShown("TFCollega"), 1);
        EXPECT_EQ(ShownDialogs().back().Given("Mode").toInt(), 0);
        EXPECT_EQ(ShownDialogs().back().Given("PreferredTab").toInt(), c.tab);
        // The selection is set again before the link is read, so the check does not depend on
        // where the command left the caret.
        Box()->SetSelection({0, 4}, {0, 7});
        EXPECT_EQ(Text().GetLink(), target);
        // The same item on a linked selection removes the link, no dialog.
        Select(4, 7);
        EXPECT_TRUE(form->Item("LinkButton")->isChecked());
        form->Item(c.item)->trigger();
        // Still 1, the dialog from the first trigger; a count of 2 would mean that removing a link
        // had asked for a new one.
        EXPECT_EQ(CountShown("TFCollega"), 1);
        Box()->SetSelection({0, 4}, {0, 7});
        EXPECT_EQ(Text().GetLink(), nullptr);
    }
}

// The link dialog keeps a link it made until a page takes it; the command
// hands it to the page before the dialog goes.
TEST_F(LinkCommandsTest, ALinkTheDialogMadeIsTakenByThePageBeforeTheDialogGoes)
{
    TNXHset* book = &form->mainNXHset();
    // Stands in for a dialog that owns the link it created. As a child of the dialog it is
    // destroyed together with it, and its destructor then decides by the link's owner whether the
    // link lives on.
    struct TMadeLink : QObject {
        std::unique_ptr<TNXHoggetto> link;
        bool* freed = nullptr;
        ~TMadeLink() override
        {
            if (link && link->OwnerInstance())
                (void)link.release();
            else if (link)
                *freed = true;
        }
    };
    bool freed = false;
    TNXHoggetto* made = nullptr;
    fakes.Add("TFCollega", [book, &freed, &made](QDialog& d) {
        auto* holder = new TMadeLink;
        // Parenting to the dialog sets the moment of the decision: the holder goes when the dialog
        // goes, so the page must have taken the link by then.
        holder->setParent(&d);
        holder->freed = &freed;
        holder->link = book->CreateLinkObject("http://ejemplo.org/");
        made = holder->link.get();
        d.setProperty("ResultObject", QVariant::fromValue(AsVoid(made)));
        return int(QDialog::Accepted);
    });
    Open(targetPage);
    Select(4, 7);
    form->Item("Collegamento1")->trigger();
    // Comes before the link is read back. The last check compares addresses and would say little
    // about a link that had already been deleted.
    EXPECT_FALSE(freed) << "the dialog freed the link the selection got";
    Box()->SetSelection({0, 4}, {0, 7});
    EXPECT_EQ(Text().GetLink(), made);
}

// A caret without a selection is treated differently by two commands: the menu item is disabled,
// while the button stays usable and answers with a message.
TEST_F(LinkCommandsTest, WithoutASelectionAPlainLinkAsksForOne)
{
    // Both dialogs are registered so that the empty record at the end means neither was opened,
    // and not that there was none to open.
    fakes.Add("TFCollega");
    fakes.Add("TFLinkSpec");
    Open(targetPage);
    Select(1, 1);
    EXPECT_FALSE(form->Item("Collegamento1")->isEnabled()) << "nothing selected, no link";
    // The answer is queued before the trigger because the message box is shown while the command
    // runs.
    boxes.answerNext(platform::msgresult::Ok);
    form->Item("LinkButton")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Primero seleccione una imágen o un bloque de texto!");
    EXPECT_TRUE(ShownDialogs().empty());
}

// A special link as the special-links dialog makes it: not registered,
// handed over with the answer.
TNXHoggetto* NewSpecialLink(TNXHset& book, int32_t anchor)
{
    // The link gets its owner before its type and record, and is returned as a bare pointer.
    // Whoever receives it through the dialog's ClosedObject property has to place it.
    auto* link = new TNXHoggetto();
    link->SetOwner(&book);
    link->SetType(TOggettiHel::speclink);
    link->InitAsNew();
    // Kind 1 with window mode 6 is the same pair the zone's anchor command is expected to write
    // further down, so both ways of making an anchor link can be compared.
    link->Rec().Set(RecCommand::Kind, 1);
    link->Rec().Set(RecCommand::WindowMode, 6);
    link->Rec().Set(RecCommand::Target, -1);
    link->Rec().Set(RecCommand::Anchor, anchor);
    return link;
}

// Follows the special-links dialog through its callers on text and zones. The count of shown
// dialogs is left to grow, so each step proves that exactly one more, or none, was opened.
TEST_F(LinkCommandsTest, SpecialLinksOnTextAndZonesGetTheirKindAndLand)
{
    TNXHset* book = &form->mainNXHset();
    fakes.Add("TFLinkSpec", [book](QDialog& d) {
        // Kind 2 is the request to edit an existing link. The fake then returns no new object, so
        // accepting the dialog does not offer a replacement for the link being edited.
        if (d.property("Kind").toInt() != 2)
            d.setProperty("ClosedObject", QVariant::fromValue(AsVoid(NewSpecialLink(*book, 4))));
        return int(QDialog::Accepted);
    });
    Open(targetPage);
    Select(0, 3);
    form->Item("Linktoshoppingcart1")->trigger();
    ASSERT_EQ(CountShown("TFLinkSpec"), 1);
    EXPECT_EQ(ShownDialogs().back().Given("Kind").toInt(), 5);
    Select(4, 7);
    form->Item("Collegamentospeciale1")->trigger();
    ASSERT_EQ(CountShown("TFLinkSpec"), 2);
    EXPECT_EQ(ShownDialogs().back().Given("Kind").toInt(), 0);
    Box()->SetSelection({0, 4}, {0, 7});
    TNXHoggetto* link = Text().GetLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Type(), T(TOggettiHel::speclink));
    EXPECT_EQ(link->Rec().Get(RecCommand::Anchor), 4);
    // Without a selection F5 edits the special link at the caret.
    Select(5, 5);
    form->Item("Collegamentospeciale1")->trigger();
    ASSERT_EQ(CountShown("TFLinkSpec"), 3);
    EXPECT_EQ(ShownDialogs().back().Given("Kind").toInt(), 2);
    EXPECT_EQ(ShownDialogs().back().Given("EditedObject").value<void*>(), AsVoid(link));

    Open(picturePage);
    TMyyZona* zone = Zone();
    ASSERT_NE(zone, nullptr);
    // The zone commands work on the selected control, so the zone is selected before either item
    // is triggered.
    form->Editor()->SelectControl(zone);
    form->Item("Linkproperties2")->trigger(); // the zone's link is no special link
    EXPECT_EQ(CountShown("TFLinkSpec"), 3);
    form->Item("DefCollSpecZone")->trigger();
    ASSERT_EQ(CountShown("TFLinkSpec"), 4);
    // The zone already had a link to the first page, so a non-null link alone proves little; the
    // type check that follows shows it was replaced.
    ASSERT_NE(zone->LinkObject(), nullptr);
    EXPECT_EQ(zone->LinkObject()->Type(), T(TOggettiHel::speclink));
}

// Covers both self-referring commands. The keyword one builds folder, text and the exporter's
// extension into an address; the plain one takes the selected text as it is.
TEST_F(LinkCommandsTest, SelfReferringLinksByTheExportersPageExtension)
{
    // The position in this list is the value of ExpTipoExt, so kind 2 with "dos" selected must
    // give util/dos.asp.
    const char* const expected[] = {"util/dos.htm", "util/dos.html", "util/dos.asp",
                                    "util/dos.shtml", "util/dos.php", "util/dos.cfm"};
    EXPECT_EQ(form->mainNXHtoHtml().ExpTipoExt, 0) << "the program's default";
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        Open(targetPage);
        form->mainNXHtoHtml().ExpTipoExt = kind;
        Select(4, 7);
        form->Item("Collegamentoautokey1")->trigger();
        Box()->SetSelection({0, 4}, {0, 7});
        TNXHoggetto* link = Text().GetLink();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetName(), expected[kind]);
        // The address alone would not show that the book knows the link. Unlike the object from
        // NewSpecialLink(), this one must be registered.
        EXPECT_TRUE(link->Registered());
    }
    form->mainNXHtoHtml().ExpTipoExt = 0;
    Open(targetPage);
    Select(0, 3);
    form->Item("Collegamentoautoreferente1")->trigger();
    // Saving comes before reopening, so that the link read back below has been through the book
    // and is not just state in the editor.
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded());
    Open(targetPage);
    Box()->SetSelection({0, 0}, {0, 3});
    ASSERT_NE(Text().GetLink(), nullptr);
    EXPECT_EQ(Text().GetLink()->GetName(), "uno") << "the address is the text itself, after reopening";
    EXPECT_EQ(Text().GetLink()->Type(), T(TOggettiHel::internetLink));
}

// Calls the address builder directly with text, keyword flag, folder and extension kind. Without
// the flag the text comes back unchanged, and folder and kind play no part.
TEST_F(LinkCommandsTest, SelfLinkAddressesMakeTheKeywordNameSafe)
{
    EXPECT_EQ(TLinkCommands::SelfLinkAddress("a b", false, "util", 0), "a b");
    EXPECT_EQ(TLinkCommands::SelfLinkAddress("dos", true, "claves", 9), "claves/dos.htm") << "unknown kind";
    // The space, the question mark and the less-than sign each become an underscore, giving
    // a_b_c_d, and kind 1 adds .html. In the case above, kind 9 is outside 0 to 5 and falls back
    // to .htm.
    EXPECT_EQ(TLinkCommands::SelfLinkAddress("a b?c<d", true, "util", 1), "util/a_b_c_d.html");
}

// Removing a picture's link has to work without the link dialog, although a factory for it is
// registered, and the result has to survive saving.
TEST_F(LinkCommandsTest, RemovingTheLinkOfAFloatingPictureOpensNoDialog)
{
    fakes.Add("TFCollega");
    Open(picturePage);
    TMyyImage* picture = Picture();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->FreeStanding());
    ASSERT_NE(picture->LinkObject(), nullptr);
    form->Editor()->SelectControl(picture);
    // Called by hand so that the form takes this picture as the current one before the menu item
    // is triggered.
    form->DescribePicture(picture);
    form->Item("Removelink1")->trigger();
    EXPECT_EQ(CountShown("TFCollega"), 0) << "no link dialog";
    EXPECT_EQ(picture->LinkObject(), nullptr);
    form->Item("FileSaveItem")->trigger();
    ASSERT_TRUE(form->SaveSucceeded());
    Open(picturePage);
    ASSERT_NE(Picture(), nullptr);
    // Picture() is asked again, because the earlier pointer belongs to the page as it was before
    // reopening.
    EXPECT_EQ(Picture()->LinkObject(), nullptr) << "gone after reopening";
}

TEST_F(LinkCommandsTest, TheZoneLinkToTheLastAnchorNeedsThatAnchorOnThePage)
{
    Open(picturePage);
    TMyyZona* zone = Zone();
    ASSERT_NE(zone, nullptr);
    QMenu* menu = form->Popup("PopupMenuZona");
    QAction* item = form->Item("Definiscicollancora1");

    TNXHoggetto* before = zone->LinkObject();
    ASSERT_NE(before, nullptr);
    // The page has an anchor numbered 4 and none numbered 9, so the command has nothing on this
    // page to link to.
    form->SetLastAnchorNumber(9); // inserted on another page
    // Nothing pops up offscreen, so the signal is emitted by hand; the item's state is refreshed
    // when the menu is about to show.
    emit menu->aboutToShow();
    EXPECT_FALSE(item->isEnabled());
    form->Editor()->SelectControl(zone);
    // Qt does not pass on a trigger to an action that was disabled, so the zone must keep the link
    // it had.
    item->trigger();
    EXPECT_EQ(zone->LinkObject(), before);

    form->SetLastAnchorNumber(4);
    emit menu->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    TNXHoggetto* link = zone->LinkObject();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Type(), T(TOggettiHel::speclink));
    // The type says just that the link is special. These three fields say that it leads to an
    // anchor, and to number 4 in particular.
    EXPECT_EQ(link->Rec().Get(RecCommand::Kind), 1);
    EXPECT_EQ(link->Rec().Get(RecCommand::WindowMode), 6);
    EXPECT_EQ(link->Rec().Get(RecCommand::Anchor), 4);
}

// The program is run from a list of arguments, not a command line, so quotes, spaces and shell
// characters in the id and the page name must arrive untouched and unsplit.
TEST_F(LinkCommandsTest, APluginGetsPageAndIdAsArgumentsOfTheirOwn)
{
    const std::string id = "a\"b c;$(rm -rf ~)";
    const std::string page = "pag 'x';$(id)/n.htm";
    WriteRegString(PluginLinkKey(id), "effectPath", "/opt/plug/run");
    // The stored parameters are one string that has to be split. The space outside the quotes
    // separates two arguments, the one inside stays, and the quotes go: -v and --modo=dos
    // palabras.
    WriteRegString(PluginLinkKey(id), "effectPars", "-v \"--modo=dos palabras\"");
    const TPluginLinkRun run = PluginLinkRun(id, page);
    EXPECT_EQ(run.program, "/opt/plug/run");
    // The order is page, id, then the stored parameters. In the page name the slash before n.htm
    // becomes a backslash; the rest is passed on as written.
    const std::vector<std::string> expected = {"/html=pag 'x';$(id)\\n.htm", id, "-v", "--modo=dos palabras"};
    EXPECT_EQ(run.arguments, expected);
    EXPECT_TRUE(PluginLinkRun("otro", page).program.empty()) << "no settings, no program";
}

TEST_F(LinkCommandsTest, EditingAPluginLinkRunsThePluginWithTheList)
{
    const std::string id = "x;$(reboot) \"q\"";
    WriteRegString(PluginLinkKey(id), "effectPath", "/opt/plug/run");
    // An empty parameter string must add no argument at all, which is why the list below has
    // exactly two entries.
    WriteRegString(PluginLinkKey(id), "effectPars", "");
    fakes.Add("TFeditImg");
    auto link = std::make_unique<TNXHoggetto>();
    link->SetOwner(&form->mainNXHset());
    link->SetType(TOggettiHel::speclink);
    link->InitAsNew();
    link->Rec().Set(RecCommand::Kind, 10);
    // The first line of the data is the plug-in's id; it picks the settings and returns as the
    // second argument.
    link->SetMemoryData(std::make_unique<TMemoryStream>(id + "\r\n\r\nenlace"));
    bool done = false;
    // The test keeps ownership of the link. The command edits it in place and returns the same
    // pointer, so the result must not be deleted.
    TNXHoggetto* result = form->LinkCommands()->EditPluginLink(link.get(), std::string(), done);
    EXPECT_TRUE(done);
    EXPECT_EQ(result, link.get());
    ASSERT_EQ(CountShown("TFeditImg"), 1);
    const TShownDialog& shown = ShownDialogs().back();
    EXPECT_EQ(shown.Given("RunKind").toInt(), 6);
    EXPECT_EQ(shown.Given("PluginProgram").toString(), QStringLiteral("/opt/plug/run"));
    const QStringList arguments = shown.Given("PluginParameters").toStringList();
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_TRUE(arguments[0].startsWith(QStringLiteral("/html=")));
    EXPECT_EQ(arguments[1].toStdString(), id);

    // A program named "debug" only shows what would run.
    WriteRegString(PluginLinkKey(id), "effectPath", "DeBuG");
    boxes.answerNext(platform::msgresult::Ok);
    form->LinkCommands()->EditPluginLink(link.get(), std::string(), done);
    // The flag was still true from the first call, so false here proves that the command sets it
    // on this path too.
    EXPECT_FALSE(done);
    EXPECT_EQ(CountShown("TFeditImg"), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("DeBuG | /html="), std::string::npos) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find("\n" + id), std::string::npos) << "the id on a line of its own";
}

} // namespace linkCommandsTest
