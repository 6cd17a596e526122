// Form fields and their submission: the item lists of list fields, the
// text a submit button collects by target, the page's form controls on a
// real page (edited, reset, cleared), and sending to a local HTTP server
// started from Python's standard library.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "TestEnv.h"
#include "book/uNXHundo.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHundo_visual.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_items.h"
#include "pageview/uNXHvisu_submit.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace formTest {

namespace {

const std::string kZero(1, '\0');
// Each item takes three lines: the text shown, the value sent and a flag. "n" leaves Red
// unselected and "y" selects Green.
const std::string kRedGreen = "Red\nr\nn\nGreen\ng\ny\n";

// Runs the item reader over a table. A given value decides the selection before the flags do: "R"
// picks Red although Green carries the "y". When no value fits, a combo falls back to item 0 and a
// list to -1. An item whose last line lacks its line feed is dropped, so only Red is left there.
// With multiple selection the choice is in flags and selected stays -1; "X" and "yes" select,
// while an empty line and "N" do not.
TEST(ListItemsTest, ItemsAndSelectionFromTheItemText)
{
    struct Case {
        const char* name;
        std::string data, value;
        bool combo, multiple;
        std::vector<std::string> texts;
        int selected;
        std::vector<bool> flags;
    } cases[] = {
        {"flags decide", kRedGreen, "", false, false, {"Red", "Green"}, 1, {false, false}},
        {"value, case ignored", kRedGreen, "R", false, false, {"Red", "Green"}, 0, {false, false}},
        {"combo without match", kRedGreen, "zz", true, false, {"Red", "Green"}, 0, {false, false}},
        {"list without match", kRedGreen, "zz", false, false, {"Red", "Green"}, -1, {false, false}},
        {"last flag without line feed", "Red\nr\nn\nGreen\ng\ny", "", false, false, {"Red"}, -1, {false}},
        {"multiple", "A\na\nX\nB\nb\n\nC\nc\nN\nD\nd\nyes\n", "", false, true, {"A", "B", "C", "D"}, -1,
         {true, false, false, true}},
        // One CR before the line feed is not part of the line: "n" CR is not selected.
        {"CR LF lines", "Red\r\nr\r\nn\r\nGreen\r\ng\r\nN\r\n", "", false, false, {"Red", "Green"}, -1,
         {false, false}},
        {"CR LF value", "Red\r\nr\r\nn\r\nGreen\r\ng\r\nN\r\n", "g", false, false, {"Red", "Green"}, 1,
         {false, false}},
    };
    for (const Case& c : cases) {
        const TListItems items = ListItems::Read(c.data, c.value, c.combo, c.multiple);
        EXPECT_EQ(items.texts, c.texts) << c.name;
        EXPECT_EQ(items.selected, c.selected) << c.name;
        EXPECT_EQ(items.flags, c.flags) << c.name;
    }
    // The value is the second line of an item, so item 1 gives "g" and not "Green". An index
    // outside the list, negative or too high, gives an empty string.
    EXPECT_EQ(ListItems::GetItemValue(kRedGreen, 1), "g");
    EXPECT_EQ(ListItems::GetItemValue(kRedGreen, 0), "r");
    EXPECT_EQ(ListItems::GetItemValue(kRedGreen, 2), "");
    EXPECT_EQ(ListItems::GetItemValue(kRedGreen, -1), "");
    EXPECT_EQ(ListItems::GetItemValue("Red\r\nr\r\nn\r\nGreen\r\ng\r\n", 1), "g");
}

// Builds a field as the collector takes it. values holds one entry for a simple field, and for a
// list with multiple selection one entry for each chosen item, possibly none.
FormSubmit::TField Field(uint8_t subtype, std::string name, std::vector<std::string> values, bool multiple = false)
{
    FormSubmit::TField f;
    f.subtype = subtype;
    f.name = std::move(name);
    f.values = std::move(values);
    f.multiple = multiple;
    return f;
}

TEST(FormSubmitTest, TheTextByTarget)
{
    using namespace FormSubmit;
    // The blank and the "&" must be escaped, as they would otherwise break the pairs apart: "x y"
    // becomes x%20y and "1&2" becomes 1%262.
    const std::vector<TField> ab = {Field(1, "a", {"x y"}), Field(1, "b", {"1&2"})};
    // The target decides the form of the text. A query joins its pairs with "&" and keeps a
    // closing one when no button name follows; the other targets end each pair with CR LF. Mail
    // also escapes "=" in a value, so "1&2=3" becomes 1%262%3d3, and a line break inside a hidden
    // value turns into %0d%0a so that the field stays on one line. An empty check box value means
    // unchecked and sends nothing.
    struct Case {
        const char* name;
        std::vector<TField> fields;
        uint8_t target;
        std::string button, caption, expected;
    } cases[] = {
        {"GET", ab, Get, "s", "Go", "a=x%20y&b=1%262&s=Go"},
        {"POST", ab, Post, "s", "Go", "a=x%20y\r\nb=1%262\r\ns=Go\r\n"},
        {"GET without button name", ab, Get, "", "Go", "a=x%20y&b=1%262&"},
        {"file: unchecked box sends nothing", {Field(CheckBox, "c", {""}), Field(CheckBox, "d", {"on"})}, TextFile,
         "", "", "d=on\r\n"},
        {"mail escapes", {Field(1, "a", {"1&2=3"}), Field(Hidden, "h", {"v"})}, Mail, "", "", "a=1%262%3d3\r\nh=v\r\n"},
        {"mail: one line a field of every kind",
         {Field(CheckBox, "c", {"si"}), Field(Hidden, "h", {"a\r\nb"}), Field(Radio, "r", {"uno"}), Field(1, "t", {"x"})},
         Mail, "s", "Enviar", "c=si\r\nh=a%0d%0ab\r\nr=uno\r\nt=x\r\ns=Enviar\r\n"},
        {"multi-select: one pair each", {Field(List, "l", {"r", "g"}, true)}, Get, "", "", "l=r&l=g&"},
        {"multi-select nothing chosen", {Field(List, "l", {}, true)}, Post, "", "", ""},
        {"password never in a query", {Field(Password, "p", {"secret"}), Field(1, "u", {"me"})}, Get, "", "",
         "u=me&"},
        {"password in a post", {Field(Password, "p", {"secret"})}, Post, "", "", "p=secret\r\n"},
        {"subtypes 10 to 14 send nothing", {Field(12, "z", {"q"})}, Get, "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collect(c.fields, c.target, c.button, c.caption).text, c.expected) << c.name;
    // The flag speaks of the collected text, not of the form. A query leaves the password out, so
    // there is nothing to warn about and the flag stays false.
    EXPECT_TRUE(Collect({Field(Password, "p", {"s"})}, Post, "", "").hasPassword);
    EXPECT_FALSE(Collect({Field(Password, "p", {"s"})}, Get, "", "").hasPassword);
}

TEST(FormSubmitTest, DestinationsAndRecipients)
{
    using namespace FormSubmit;
    EXPECT_TRUE(IsWebAddress("http://example.org/a"));
    EXPECT_TRUE(IsWebAddress("HTTPS://example.org"));
    for (const char* bad : {"file:///etc/passwd", "run:rm", "javascript:alert(1)", "", "ftp://x"})
        EXPECT_FALSE(IsWebAddress(bad)) << bad;
    // 319 characters, well past 255, so a cut at that length would show in the address.
    const std::string longAction = "http://example.org/" + std::string(300, 'a');
    EXPECT_EQ(QueryAddress(longAction, "a=1&"), longAction + "?a=1&") << "no 255-character cut";
    EXPECT_EQ(PostBody("a=1\r\nb=2\r\n"), "a=1\r\nb=2\r\n");
    // A single plain address comes back unchanged, anything else as an empty string. A line break
    // could add a header to the mail, and a comma a second recipient; no "@", two of them or a
    // blank are refused as well.
    EXPECT_EQ(SafeRecipient("ana@example.org"), "ana@example.org");
    for (const char* bad : {"ana@example.org\r\nBcc: x@y", "a@b,c@d", "nobody", "a@b@c", "a b@c"})
        EXPECT_EQ(SafeRecipient(bad), "") << bad;
}

// A desktop that records what a submission asks and opens.
class RecordingDesktop : public TFormDesktop {
public:
    // Registers itself as the desktop in use for as long as it lives. Confirmations are forgotten
    // at both ends, so an address agreed to in one test is asked about again in the next.
    RecordingDesktop() { Set(this), ForgetConfirmed(); }
    ~RecordingDesktop() override { Set(nullptr), ForgetConfirmed(); }
    bool ConfirmDestination(const std::string& d) override
    {
        // Noted before the answer is given, so a refused question is recorded too.
        asked.push_back(d);
        return confirm;
    }
    bool ConfirmPlainPassword(const std::string& d) override
    {
        warned.push_back(d);
        return confirm;
    }
    bool Open(const std::string& address) override
    {
        opened.push_back(address);
        return true;
    }
    std::string AskTextFile(const std::string&) override { return file; }
    bool ConfirmMailedPassword(const std::string& to) override
    {
        warned.push_back("mail:" + to);
        return confirm;
    }
    // Plays the settings dialog by storing settingsSender as the sender's address. Left empty, it
    // stands for a user who closes the dialog without giving one.
    void AskMailSettings() override
    {
        ++settingsAsked;
        WriteOption("email1", settingsSender);
    }
    int settingsAsked = 0;
    std::string settingsSender;
    void Tell(const std::string& t) override { told.push_back(t); }
    // Errors share one list with the other messages and carry "E:" in front, so told.back() gives
    // the latest outcome of either sort.
    void TellError(const std::string& t) override { told.push_back("E:" + t); }
    bool confirm = true;
    std::string file;
    std::vector<std::string> asked, warned, opened, told;
};

// Stands in for the mail sender while it lives. It reports success before Mail() returns, so a
// test can check the final message right after SendForm() without running an event loop.
class RecordingMailer : public TFormMailer {
public:
    RecordingMailer() { Register(this); }
    ~RecordingMailer() override { Register(nullptr); }
    void Mail(const TFormMail& mail, TDone done) override
    {
        mails.push_back(mail);
        done(true, "");
    }
    std::vector<TFormMail> mails;
};

// Keeps the address and body of each post and, like RecordingMailer, reports success at once.
class RecordingPoster : public TFormPoster {
public:
    RecordingPoster() { Register(this); }
    ~RecordingPoster() override { Register(nullptr); }
    void Post(const std::string& url, const std::string& body, TDone done) override
    {
        posts.emplace_back(url, body);
        done(true, "");
    }
    std::vector<std::pair<std::string, std::string>> posts;
};

// Follows sends through the desktop and the poster. An action that is no web address ends in a
// message and opens nothing. A first good address is confirmed, and later sends to it go straight
// through. A password in the post brings a further question, recorded in warned.
TEST(FormSendTest, OnlyWebAddressesAfterTheUserConfirmsOnce)
{
    RecordingDesktop desktop;
    RecordingPoster poster;
    SendForm(FormSubmit::Get, "", {"a=1&", false}, "libro.nxh");
    SendForm(FormSubmit::Get, "run:borrar", {"a=1&", false}, "libro.nxh");
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(desktop.told.size(), 2u) << "an empty or foreign action sends nothing and says so";

    SendForm(FormSubmit::Get, "http://example.org/f", {"a=1&", false}, "libro.nxh");
    SendForm(FormSubmit::Get, "http://example.org/f", {"a=2&", false}, "libro.nxh");
    EXPECT_EQ(desktop.asked, std::vector<std::string>{"http://example.org/f"}) << "asked before the first send only";
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"http://example.org/f?a=1&", "http://example.org/f?a=2&"}));

    // The address ends in /p and not /f, so the earlier confirmation does not cover it and the
    // user is asked again.
    desktop.confirm = false;
    SendForm(FormSubmit::Post, "http://example.org/p", {"a=1\r\n", false}, "libro.nxh");
    EXPECT_TRUE(poster.posts.empty()) << "refused by the user";
    desktop.confirm = true;
    // The refusal just before was not kept as a lasting answer: now that the user agrees, the same
    // address can be posted to. The true marks the text as holding a password.
    SendForm(FormSubmit::Post, "http://example.org/p", {"p=s\r\n", true}, "libro.nxh");
    EXPECT_EQ(desktop.warned, std::vector<std::string>{"http://example.org/p"});
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(desktop.told.back(), "El formulario se envió.") << "the outcome is reported";

    // The recipient holds a line break, so it is refused and reported as an error.
    SendForm(FormSubmit::Mail, "a@b.c\r\nBcc: x@y", {"a=1\r\n", false}, "libro.nxh");
    EXPECT_EQ(desktop.told.back().substr(0, 2), "E:");
}

TEST(FormSendTest, MailGoesThroughTheMailSenderWithTheSettingsAskedForFirst)
{
    RecordingDesktop desktop;
    RecordingMailer mailer;
    WriteOption("smtp1", "correo.example.org");
    // Emptied here so that a sender stored earlier cannot spare the dialog that this test counts.
    WriteOption("email1", "");
    // No sender set and none given in the settings dialog: nothing goes.
    SendForm(FormSubmit::Mail, "a@b.c", {"a=1\r\n", false}, "/x/libro.nxh");
    // The dialog is opened once and not in a loop: if the sender is still missing afterwards, the
    // send ends with an error.
    EXPECT_EQ(desktop.settingsAsked, 1);
    EXPECT_TRUE(mailer.mails.empty());
    EXPECT_EQ(desktop.told.back().substr(0, 2), "E:");

    desktop.settingsSender = "autor@example.org";
    SendForm(FormSubmit::Mail, "a@b.c", {"a=1\r\n", false}, "/x/libro.nxh");
    EXPECT_EQ(desktop.settingsAsked, 2);
    ASSERT_EQ(mailer.mails.size(), 1u);
    // A reference into the recorder's vector, which the next mail may move. It must not be used
    // after another send.
    const TFormMail& m = mailer.mails[0];
    EXPECT_EQ(m.sender, "autor@example.org");
    EXPECT_EQ(m.recipient, "a@b.c");
    // The subject carries the file name alone, without the folder "/x/".
    EXPECT_EQ(m.subject, "Email from: (libro.nxh)");
    EXPECT_EQ(m.body, "a=1\r\n");
    EXPECT_EQ(m.host, "correo.example.org");
    EXPECT_TRUE(desktop.opened.empty()) << "no mail program is opened";

    // A password goes only when the user agrees; the settings are not
    // asked for again once set.
    desktop.confirm = false;
    SendForm(FormSubmit::Mail, "a@b.c", {"p=s\r\n", true}, "/x/libro.nxh");
    EXPECT_EQ(desktop.warned.back(), "mail:a@b.c");
    // The count stays at 1: refusing to mail the password stops the whole mail and does not just
    // leave the password out.
    EXPECT_EQ(mailer.mails.size(), 1u);
    desktop.confirm = true;
    SendForm(FormSubmit::Mail, "a@b.c", {"p=s\r\n", true}, "/x/libro.nxh");
    ASSERT_EQ(mailer.mails.size(), 2u);
    EXPECT_EQ(mailer.mails[1].body, "p=s\r\n");
    EXPECT_EQ(desktop.settingsAsked, 2);
    EXPECT_EQ(desktop.told.back(), "El formulario se envió.");

    // The book's bytes go as Unicode, read in the book's code page.
    SendForm(FormSubmit::Mail, "a@b.c", {"n=P\xE9rez\r\n", false}, "/x/libro.nxh", 1252);
    // The last argument is the code page. In 1251 these four bytes are Cyrillic letters, each
    // taking two bytes in UTF-8; in 1252 the byte E9 above is one accented letter and becomes C3
    // A9. Read in the wrong page, either name would come out as other letters.
    SendForm(FormSubmit::Mail, "a@b.c", {"n=\xCF\xE5\xF2\xF0\r\n", false}, "/x/libro.nxh", 1251);
    ASSERT_EQ(mailer.mails.size(), 4u);
    EXPECT_EQ(mailer.mails[2].body, "n=P\xC3\xA9rez\r\n");
    EXPECT_EQ(mailer.mails[3].body, "n=\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\r\n"); // Петр
}

TEST(FormSendTest, ATextFileHoldsTheBookNameAndTheText)
{
    RecordingDesktop desktop;
    // The path comes from the desktop's answer. The action "Guardar" is not used as a file name.
    desktop.file = (tometest::newScratchSubdir("formtxt") + "/f.txt").toStdString();
    SendForm(FormSubmit::TextFile, "Guardar", {"a=1\r\n", false}, "/libros/libro.nxh");
    TFileStream in(desktop.file, TFileStream::fmOpenRead);
    std::string bytes(static_cast<size_t>(in.Size()), '\0');
    in.ReadBuffer(bytes.data(), in.Size());
    // The section signs are single A7 bytes, as in code page 1252, not the pair C2 A7 of UTF-8.
    // Any code that reads these files back has to expect that.
    EXPECT_EQ(bytes, "Form from: (libro.nxh)\r\n--\xA7\xA7--\r\na=1\r\n");
}

TEST(ObjectIconsTest, NineteenPicturesDecode)
{
    ASSERT_EQ(ObjectIcons::Names().size(), 19u);
    int reading = 0;
    for (const std::string& name : ObjectIcons::Names()) {
        const QImage* icon = ObjectIcons::Picture(name);
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_EQ(icon->size(), QSize(18, 18)) << name;
        reading += ObjectIcons::LoadedWhenReading(name) ? 1 : 0;
    }
    // Of the 19 pictures, 14 are marked as loaded when reading, so the other five are not. A
    // picture added to or taken from either group changes these counts.
    EXPECT_EQ(reading, 14);
    EXPECT_EQ(ObjectIcons::Picture("nada"), nullptr);
}

// A page holding a form: start, two fields, a check box, a list and a
// submit button, then a second form with its own field and button.
class FormPageTest : public ::testing::Test {
protected:
    // Builds the page whose text decides which form a field belongs to: all that follows a form
    // start, up to the next start, is that form's. The first holds a, b, c, l and button s, the
    // second o and button t. The order of the marks is also the order of the pairs sent.
    FormPageTest()
    {
        RegisterObjectControls();
        RegisterVisualUndo();
        book.NewBook();
        auto mark = [](TNXHoggetto* o) {
            char m[16];
            std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
            return std::string(m);
        };
        TNXHoggetto* start = FormStart(FormSubmit::Get, "http://127.0.0.1/f");
        TNXHoggetto* a = FieldObject(1, "a", "x y");
        TNXHoggetto* b = FieldObject(1, "b", "1&2");
        TNXHoggetto* check = FieldObject(FormSubmit::CheckBox, "c", "on");
        TNXHoggetto* list = FieldObject(FormSubmit::List, "l", "");
        list->Rec().Set(RecFormField::Width, 3);
        list->Rec().Set(RecFormField::MultiSelect, 1);
        // Red and Blue carry an "X" and start selected; the empty flag line leaves Green
        // unselected.
        list->SetMemoryData(std::make_unique<TMemoryStream>("Red\nr\nX\nGreen\ng\n\nBlue\nb\nX\n"));
        TNXHoggetto* go = Button(1, "s", "Go");
        TNXHoggetto* start2 = FormStart(FormSubmit::Get, "http://127.0.0.1/g");
        TNXHoggetto* other = FieldObject(1, "o", "z");
        TNXHoggetto* go2 = Button(1, "t", "Ok");
        page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + mark(start) + mark(a) + " " + mark(b) + " "
                                                            + mark(check) + mark(list) + mark(go) + "<Z S0 >"
                                                            + mark(start2) + mark(other) + mark(go2) + kZero));
        view.resize(700, 400);
        view.SetLinkedNXHset(&book);
    }
    // The undo recorder belongs to the class and not to a view, so it is emptied here before view
    // and book are destroyed and before the next test begins.
    ~FormPageTest() override { TMyyVisual::SetUndoRecorder({}); }

    TNXHoggetto* FormStart(uint8_t target, const std::string& action)
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::inizioForm);
        o->Rec().Set(RecFormStart::Subtype, target);
        o->Rec().Set(RecFormStart::Action, action);
        return o;
    }
    // Makes a field with plain defaults: unchecked, single selection and a width of 10. Tests and
    // the constructor adjust the record afterwards, before the page is shown.
    TNXHoggetto* FieldObject(uint8_t subtype, const std::string& name, const std::string& value)
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& r = o->Rec();
        r.Set(RecFormField::Subtype, subtype);
        r.Set(RecFormField::Name, name);
        r.Set(RecFormField::Value, value);
        r.Set(RecFormField::Width, 10);
        r.Set(RecFormField::ShowValue, 1);
        r.Set(RecFormField::Checked, 0);
        r.Set(RecFormField::MultiSelect, 0);
        return o;
    }
    // The action goes into the button's subtype: 1 submits, 3 resets and 4 clears, as the tests
    // use it.
    TNXHoggetto* Button(uint8_t action, const std::string& name, const std::string& caption)
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::bottoneCGI);
        TObjectRecord& r = o->Rec();
        r.Set(RecButton::Subtype, action);
        r.Set(RecButton::Name, name);
        r.Set(RecButton::Caption, caption);
        r.Set(RecButton::Image, -1);
        r.Set(RecButton::Target, -1);
        return o;
    }
    // Collects the controls of one type that exist at this moment. Showing a page again can
    // replace them, so the list is asked for anew after each such change.
    template <class C>
    std::vector<C*> Controls()
    {
        std::vector<C*> all;
        for (C* c : view.findChildren<C*>())
            all.push_back(c);
        return all;
    }
    // Looks the button up by the name in its object's record, not by its caption, and returns null
    // if the shown page has none by that name.
    TMyyButton* ButtonNamed(const std::string& name)
    {
        for (TMyyButton* b : Controls<TMyyButton>())
            if (b->Object()->Rec().Get(RecButton::Name) == name)
                return b;
        return nullptr;
    }
    TMyyEdit* EditNamed(const std::string& name)
    {
        for (TMyyEdit* e : Controls<TMyyEdit>())
            if (e->Object()->Rec().Get(RecFormField::Name) == name)
                return e;
        return nullptr;
    }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TNXHoggetto* page = nullptr;
    TInsiemeCornici view;
};

TEST_F(FormPageTest, EveryFieldShowsItsStoredStateAndEachButtonSendsOnlyItsForm)
{
    view.SetReadOnly(true);
    view.SetMainPageNumber(page->Index());
    RecordingDesktop desktop;
    // Three edits, as those of both forms count: a, b and o.
    ASSERT_EQ(Controls<TMyyEdit>().size(), 3u);
    ASSERT_EQ(Controls<TMyyCheckBox>().size(), 1u);
    ASSERT_EQ(Controls<TMyyListBox>().size(), 1u);
    ASSERT_EQ(Controls<TMyyInizioForm>().size(), 2u);
    EXPECT_EQ(EditNamed("a")->Edit().text(), "x y");
    EXPECT_EQ(EditNamed("a")->width(), 100) << "10 characters of 10 pixels";
    TMyyListBox* list = Controls<TMyyListBox>()[0];
    EXPECT_EQ(list->List().count(), 3);
    EXPECT_EQ(list->SelectedValues(), (std::vector<std::string>{"r", "b"}));
    EXPECT_EQ(Controls<TMyyInizioForm>()[0]->size(), QSize(1, 12)) << "a read-only form start is a sliver";

    ButtonNamed("s")->SubmitForm();
    ASSERT_EQ(desktop.opened.size(), 1u);
    // The check box is unchecked, so c is missing from the query. The list gives one pair for each
    // selected item, l=r and l=b.
    EXPECT_EQ(desktop.opened[0], "http://127.0.0.1/f?a=x%20y&b=1%262&l=r&l=b&s=Go");
    // Both changes are made in the first form. They must stay out of the second form's query and
    // turn up in the next one sent from s, with c=on between b and l as on the page.
    Controls<TMyyCheckBox>()[0]->SetChecked(true);
    EditNamed("a")->Edit().setText("nuevo");
    ButtonNamed("t")->SubmitForm();
    EXPECT_EQ(desktop.opened.back(), "http://127.0.0.1/g?o=z&t=Ok") << "the second form alone";
    ButtonNamed("s")->SubmitForm();
    EXPECT_EQ(desktop.opened.back(), "http://127.0.0.1/f?a=nuevo&b=1%262&c=on&l=r&l=b&s=Go");
}

// A field of several lines hands Tab and Shift+Tab on to the next control
// and keeps its text, on a page to read and on a page being written.
TEST_F(FormPageTest, AFieldOfSeveralLinesPassesTabOnAndTypesNoTab)
{
    TNXHoggetto* memo = FieldObject(4, "m", "");
    memo->Rec().Set(RecFormField::Rows, 3);
    memo->Rec().Set(RecFormField::Columns, 20);
    TNXHoggetto* after = FieldObject(1, "d", "");
    char marks[32];
    // Two marks of 11 characters, a blank and the closing zero make 24 bytes, within the 32.
    std::snprintf(marks, sizeof marks, "<$%08X> <$%08X>", static_cast<unsigned>(memo->GetId()),
                  static_cast<unsigned>(after->GetId()));
    TNXHoggetto* notes = book.NewObject(TOggettiHel::testoHtml);
    notes->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(marks) + kZero));
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only page" : "page being written");
        view.SetReadOnly(readOnly);
        // The page is left first, so that it is built again for the new read-only setting when its
        // number is set on the next line.
        view.SetMainPageNumber(-1);
        view.SetMainPageNumber(notes->Index());
        view.show();
        view.activateWindow();
        // Keyboard focus is given only within an active window, so the checks below would mean
        // nothing without this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        const auto memos = Controls<TMyyMemo>();
        ASSERT_EQ(memos.size(), 1u);
        QPlainTextEdit& field = memos[0]->Memo();
        field.setPlainText(QStringLiteral("hola"));
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            // Set again in each round, since the key of the round before moved the focus away.
            field.setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }, 5000));
            // Qt delivers Shift+Tab as a key of its own, Key_Backtab, and not as Key_Tab with a
            // modifier.
            QTest::keyClick(&field, mods ? Qt::Key_Backtab : Qt::Key_Tab, mods);
            EXPECT_FALSE(field.hasFocus()) << (mods ? "Shift+Tab" : "Tab") << " stayed in the field";
            EXPECT_EQ(field.toPlainText().toStdString(), "hola");
        }
    }
}

TEST_F(FormPageTest, ResetAndClearButtonsAndTheEditorsSubmitSendingNothing)
{
    view.SetReadOnly(false);
    view.SetMainPageNumber(page->Index());
    RecordingDesktop desktop;
    EditNamed("a")->Edit().setText("tecleado");
    // The view is not read-only, and that alone makes the button send nothing. Clearing and
    // resetting through the same call still work further down.
    ButtonNamed("s")->SubmitForm();
    EXPECT_TRUE(desktop.opened.empty()) << "an editor's submit button sends nothing";
    EXPECT_EQ(Controls<TMyyInizioForm>()[0]->size(), QSize(18, 18));

    TMyyButton* s = ButtonNamed("s");
    // The button's action is read from the record at each press, so one button can serve for
    // clearing and then for resetting.
    s->Object()->Rec().Set(RecButton::Subtype, 4); // clear
    s->SubmitForm();
    EXPECT_EQ(EditNamed("a")->Edit().text(), "");
    EXPECT_EQ(EditNamed("o")->Edit().text(), "z") << "the other form stays";
    s->Object()->Rec().Set(RecButton::Subtype, 3); // reset
    s->SubmitForm();
    // Reset goes back to the value stored in the object, "x y", and not to the typed "tecleado"
    // that was there before clearing.
    EXPECT_EQ(EditNamed("a")->Edit().text(), "x y");
}

// A button's value is its text: an "&" in it (an imported
// value="Enviar &amp; ya") is shown and marks no key letter.
TEST_F(FormPageTest, AnAmpersandInAButtonsValueIsShownAsItIs)
{
    view.SetReadOnly(true);
    view.SetMainPageNumber(page->Index());
    TMyyButton* t = ButtonNamed("t");
    ASSERT_NE(t, nullptr);
    t->Object()->Rec().Set(RecButton::Caption, std::string("Enviar & ya"));
    // The record was changed behind the control's back; this call makes the button take up its new
    // caption.
    t->ObjectChanged();
    const QPushButton* shown = t->findChild<QPushButton*>();
    ASSERT_NE(shown, nullptr);
    // A push button shows "&&" as one "&" and takes a lone "&" as the mark
    // of its key letter.
    const QString text = shown->text();
    QString drawn;
    // Rebuilds what the button draws by skipping each "&" and keeping the character after it.
    // "Enviar && ya" gives "Enviar & ya", while an undoubled one would vanish and leave two
    // blanks. An "&" at the very end has nothing after it and is kept.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        drawn += text[i];
    }
    EXPECT_EQ(drawn.toStdString(), "Enviar & ya");
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty()) << "the button took Alt+" << text.toStdString();
}

TEST_F(FormPageTest, EachControlShowsTheViewsMenuAndADoubleClickAsksForItsProperties)
{
    using P = TNXHCustomFrameSet;
    QMenu input, button, formStart;
    view.SetPopup(P::PopupInput, &input);
    view.SetPopup(P::PopupButton, &button);
    view.SetPopup(P::PopupFormStart, &formStart);
    view.SetReadOnly(false);
    view.SetMainPageNumber(page->Index());
    view.show();
    std::vector<QObject*> asked;
    view.OnProperties = [&](QObject*, QObject* control) { asked.push_back(control); };

    // A right click on a hosted control opens the view's menu, not the
    // control's own, with the field as the menu's control.
    const auto rightClick = [](QWidget& w) {
        // The context menu event is sent directly, because a simulated mouse click on a widget
        // brings only the mouse events and no context menu event.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), w.mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(&w, &event);
    };
    const auto shownFor = [](QMenu& menu, QObject* control) {
        // The menu must be open and its PopupComponent property must name the expected control. It
        // is hidden again afterwards, since several controls share the input menu and one left
        // open would let the next check pass wrongly.
        const bool shown = menu.isVisible() && menu.property("PopupComponent").value<QObject*>() == control;
        menu.hide();
        return shown;
    };
    TMyyEdit* a = EditNamed("a");
    rightClick(a->Edit());
    EXPECT_TRUE(shownFor(input, a)) << "edit";
    TMyyListBox* list = Controls<TMyyListBox>()[0];
    // A list widget receives its mouse and menu events in its viewport, so the click goes there
    // and not to the list itself.
    rightClick(*list->List().viewport());
    EXPECT_TRUE(shownFor(input, list)) << "list";
    TMyyButton* go = ButtonNamed("s");
    rightClick(go->Button());
    EXPECT_TRUE(shownFor(button, go)) << "button";
    TMyyCheckBox* check = Controls<TMyyCheckBox>()[0];
    // The check box and the form start are clicked themselves, without a hosted widget in between,
    // so a real right button click is used here.
    QTest::mouseClick(check, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(shownFor(input, check)) << "check box";
    TMyyInizioForm* start = Controls<TMyyInizioForm>()[0];
    QTest::mouseClick(start, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(shownFor(formStart, start)) << "form start";

    QTest::mouseDClick(&a->Edit(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseDClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseDClick(&go->Button(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The handler gets the page's control and not the Qt widget inside that was clicked, in the
    // order of the clicks.
    EXPECT_EQ(asked, (std::vector<QObject*>{a, check, go}));
}

TEST_F(FormPageTest, ACheckBoxIsDrawnWholeAndStandsOnTheLineOfItsText)
{
    // A page font larger than the dialog font.
    QFont large(QStringLiteral("Liberation Sans"));
    // Given in pixels, so the line height does not change with the screen's resolution. The font
    // is set before the page is shown, so the controls are laid out with it.
    large.setPixelSize(20);
    view.setFont(large);
    view.SetReadOnly(true);
    view.SetMainPageNumber(page->Index());
    ASSERT_EQ(Controls<TMyyCheckBox>().size(), 1u);
    TMyyCheckBox* check = Controls<TMyyCheckBox>()[0];
    const QFontMetrics metrics(check->font());
    EXPECT_EQ(check->height(), metrics.height()) << "a line of its text";

    const QImage shown = check->grab().toImage();
    // The box's black inner edge runs down its left side; the highlight
    // closes it at the bottom, one row below the edge's end.
    int top = -1, bottom = -1;
    // Scans the second pixel column from the top and notes the first and last black row. If
    // nothing black is found, both stay at -1 and the check on top fails.
    for (int y = 0; y < shown.height(); ++y)
        if (shown.pixelColor(1, y) == QColor(Qt::black)) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    ASSERT_GE(top, 1) << "the shadow row above the edge is drawn";
    EXPECT_EQ(bottom - top + 1, 10) << "the whole left edge";
    // An ASSERT, because the next line reads that row and it would lie outside the picture.
    ASSERT_LT(bottom + 1, shown.height()) << "the bottom of the box is cut off";
    EXPECT_EQ(shown.pixelColor(6, bottom + 1), check->palette().light().color()) << "the box's bottom edge";
    // The box sits around the middle of the line, not under it.
    EXPECT_LE(bottom + 1, check->height() - 1);
    EXPECT_GE(top + 6, metrics.height() / 2) << "box centre below the line's middle";
    EXPECT_LE(top, metrics.height() / 2) << "box starts above the line's middle";
}

} // namespace

} // namespace formTest
