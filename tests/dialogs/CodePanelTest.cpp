// The HTML code panel: its stream with every reference token, damaged
// streams, unchanged code, templates by mask, references asked of the main
// window and the pop-up parameter list.
#include "DialogFixture.h"

#include "book/uNXHrecord.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/u3List.h"
#include "dialogs/uCodePanelFiles.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uFloatListBox.h"
#include "dialogs/uWrapperPanel.h"
#include "pageview/uMyyVisual.h"
#include "platform/MessageBox.h"
#include "platform/TextEditorOpen.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstring>

namespace codePanelTest {

using namespace dialogfixture;

namespace {

// Puts the count in front as four raw bytes in the machine's own order, whatever its value. This
// allows counts that do not fit the rest, unlike CodePanel::StreamBytes, which the tests use for
// well-formed streams.
std::string StreamWithCount(int32_t count, const std::string& rest)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &count, 4);
    return bytes + rest;
}

// A code panel over a new, empty book. Tests feed it bytes with Load and compare what Stored gives
// back, so each check runs through reading and writing alike.
class CodePanelView : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        RegisterConvertServices();
        book.NewBook();
        panel = std::make_unique<TWrapperPanel>();
        panel->SetMainNXHset(&book);
        panel->resize(600, 400);
        panel->show();
    }
    void TearDown() override { panel.reset(); }

    // The stream ends with this function, so the panel must have taken all it needs by the time
    // LoadFromStream returns.
    void Load(const std::string& bytes)
    {
        TMemoryStream stream(bytes);
        panel->LoadFromStream(&stream);
    }
    // What the owner would store: the stream's text, the code forced changed.
    std::string Stored()
    {
        // SaveToStream writes nothing for unchanged code, so the change is forced. The code stays
        // marked as changed afterwards; a test that asks CodeModified has to do so before calling
        // this.
        panel->GetCodeEditor()->SetModified(true);
        std::unique_ptr<TMemoryStream> out;
        EXPECT_GT(panel->SaveToStream(out), 0);
        const std::optional<std::string> text = CodePanel::ReadStreamText(out ? out->Bytes() : std::string());
        EXPECT_TRUE(text.has_value());
        // A stream that cannot be read gives "?", which no test expects, so it is not mistaken for
        // an empty editor.
        return text.value_or("?");
    }
    // The reference placeholders the code editor shows.
    int ReferenceObjects()
    {
        int n = 0;
        // The editor may hold controls without an object, so that is checked first. A reference is
        // an object of type 11 whose subtype is 21 or more; picture references, for one, are asked
        // for with kind 21.
        for (TMyyVisual* control : panel->GetCodeEditor()->findChildren<TMyyVisual*>())
            if (control->Object() && control->Object()->Type() == 11 && control->Object()->Subtype() >= 21)
                ++n;
        return n;
    }

    TNXHset book;
    std::unique_ptr<TWrapperPanel> panel;
};

} // namespace

TEST_F(CodePanelView, EveryTokenSurvivesTheStreamAsAReferenceObject)
{
    // Three tokens in the first line, three in the second and two in the third make the eight
    // objects. Most carry an id of eight hex digits; ReCP carries a name closed by an exclamation
    // mark instead.
    const std::string code = "<img src=\"!RefI:0000000a\" width=!RefX:ffffffff height=!RefY:ffffffff>\r\n"
                             "<a href=\"!RefL:01000002\">!RefP:00000003</a> !RefF:ffffffff\r\n"
                             "<param name=\"!ReCP:color!\" value=\"!ReCF:00000001\">";
    Load(CodePanel::StreamBytes(code));
    EXPECT_EQ(ReferenceObjects(), 8) << "each token became a reference object";
    EXPECT_FALSE(panel->CodeModified());
    EXPECT_EQ(Stored(), code);
}

TEST_F(CodePanelView, ASkipCountOutsideTheStreamGivesAnEmptyEditor)
{
    // Some code is loaded first, so that an empty result proves the editor was cleared and not
    // merely left as it was.
    Load(CodePanel::StreamBytes("old code"));
    struct Case {
        int32_t count;
        std::string rest;
        std::string text; // "" for an empty editor
    } cases[] = {
        {0, std::string("abc") + '\0', "abc"},
        {2, "xxabc", "abc"},      // two bytes skipped
        {5, "abcde", ""},         // the count takes the whole rest
        {6, "abcde", ""},         // one byte past the end
        {7, "abcde", ""},         // would have passed a check against the whole stream's size
        {-1, "abcde", ""},        // a negative count
        {0x7fffffff, "abc", ""},
    };
    for (const Case& c : cases) {
        Load(StreamWithCount(c.count, c.rest));
        EXPECT_EQ(Stored(), c.text) << c.count;
        EXPECT_EQ(ReferenceObjects(), 0);
    }
    Load("ab"); // shorter than the count itself
    EXPECT_EQ(Stored(), "");
    // No stream at all also empties the editor.
    panel->LoadFromStream(nullptr);
    EXPECT_EQ(Stored(), "");
}

TEST_F(CodePanelView, UnchangedCodeGivesSizeZeroAndLeavesTheStream)
{
    Load(CodePanel::StreamBytes("<b>!RefI:ffffffff</b>"));
    auto kept = std::make_unique<TMemoryStream>(std::string("owner's bytes"));
    TMemoryStream* before = kept.get();
    // Zero means nothing to store, and the owner's stream must then be the same object with the
    // same bytes. An empty pointer likewise stays empty.
    EXPECT_EQ(panel->SaveToStream(kept), 0);
    EXPECT_EQ(kept.get(), before);
    EXPECT_EQ(kept->Bytes(), "owner's bytes");
    std::unique_ptr<TMemoryStream> none;
    EXPECT_EQ(panel->SaveToStream(none), 0);
    EXPECT_EQ(none, nullptr);

    // A reference typed in changes the code: the stream is made and written.
    panel->InsertReference(-1, kRefPicture);
    ASSERT_TRUE(panel->CodeModified());
    EXPECT_GT(panel->SaveToStream(none), 0);
    ASSERT_NE(none, nullptr);
    // The written stream has the form Load takes: a count of zero, the text, and a closing zero
    // byte.
    EXPECT_EQ(none->Bytes().substr(0, 4), std::string(4, '\0'));
    EXPECT_NE(none->Bytes().find("!RefI:ffffffff"), std::string::npos);
    EXPECT_EQ(none->Bytes().back(), '\0');
}

TEST_F(CodePanelView, AGenericPictureReferenceIsStoredWithEightDigitsF)
{
    panel->InsertReference(-1, kRefPicture);
    EXPECT_EQ(Stored(), "!RefI:ffffffff");
    // The private undo takes it back.
    ASSERT_TRUE(panel->Form()->UndoButton->isEnabled());
    // The insertion is a single undo step: one call leaves the editor empty again.
    panel->Undo();
    EXPECT_EQ(Stored(), "");
}

namespace {

// Stands in for the main window. It notes the kind and the id it was offered, then hands back the
// prepared answer through the same reference.
class TReferenceHost : public TDialogHost {
public:
    void ChooseReference(QObject*, int kind, int32_t& id) override
    {
        asked.push_back({kind, id});
        id = answer;
    }
    std::vector<std::pair<int, int32_t>> asked;
    int32_t answer = -1;
};

} // namespace

TEST_F(CodePanelView, ReferenceButtonsAskTheMainWindow)
{
    TReferenceHost host;
    SetDialogHost(&host);
    host.answer = 0x0500000a;
    panel->Form()->BInsImgR->click();
    host.answer = -1; // nothing chosen: nothing inserted
    panel->Form()->BInsLkR->click();
    // Main objects are allowed only now, before their button is used; the picture and link buttons
    // did not need it.
    panel->SetCanInsObj(true);
    host.answer = 0x00000004;
    panel->Form()->Bfondamentale->click();
    panel->Form()->Bfondamentale->click(); // the last main object is offered again
    // The host is a local object, so it is taken back before the ASSERT below, which would leave
    // the function at once if it failed.
    SetDialogHost(nullptr);
    ASSERT_EQ(host.asked.size(), 4u);
    EXPECT_EQ(host.asked[0], std::make_pair(21, int32_t(-1)));
    EXPECT_EQ(host.asked[1], std::make_pair(22, int32_t(-1)));
    // The picture chosen earlier is not offered here: this kind starts at -1 and remembers only
    // its own last choice, the 4 seen in the next call.
    EXPECT_EQ(host.asked[2], std::make_pair(24, int32_t(-1)));
    EXPECT_EQ(host.asked[3], std::make_pair(24, int32_t(4)));
    EXPECT_EQ(Stored(), "!RefI:0500000a!RefF:00000004!RefF:00000004");
}

TEST_F(CodePanelView, TheParameterListPopsUpAndInsertsWhenAccepted)
{
    panel->SetKind(wkPrototype);
    // The list offers these names, so they are filled in before the button is clicked.
    panel->ParameterNames() << "ancho"
                            << "color";
    QPushButton* button = panel->Form()->BinsPC;
    button->click();
    TFloatListBox* list = panel->OpenPickList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->windowFlags() & Qt::Popup);
    EXPECT_EQ(list->currentRow(), 0);
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    // Lets the events left by the key run, so that the list has closed and the token is in the
    // code before both are checked.
    QApplication::processEvents();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(Stored(), "!ReCP:color!");

    // Escape (on key up) closes it without inserting.
    button->click();
    // The list may be deleted when it closes. A QPointer then turns null, where a plain pointer
    // would dangle; the check below accepts a deleted list as well as a hidden one.
    QPointer<TFloatListBox> second = panel->OpenPickList();
    ASSERT_NE(second, nullptr);
    QTest::keyClick(second, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(!second || !second->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(Stored(), "!ReCP:color!");
}

TEST(CodePanelFiles, TemplateNamesByMask)
{
    // A name that already ends like one of the patterns is kept, whatever its case. Otherwise the
    // ending of the first pattern that names one is added, not exchanged: cabecera.txt becomes
    // cabecera.txt.htm_txt. The pattern *.* names no ending and is passed over.
    struct Case {
        const char* mask;
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"*.htm_txt;", "/t/cabecera", "/t/cabecera.htm_txt"},
        {"*.htm_txt;", "/t/cabecera.htm_txt", "/t/cabecera.htm_txt"},
        {"*.htm_txt;", "/t/CABECERA.HTM_TXT", "/t/CABECERA.HTM_TXT"},
        {"*.htm_txt;", "/t/cabecera.txt", "/t/cabecera.txt.htm_txt"},
        {"*.ogg_txt;*.jav_txt;*.ocx_txt", "/t/a.jav_txt", "/t/a.jav_txt"},
        {"*.ogg_txt;*.jav_txt;*.ocx_txt", "/t/a.ocx_txt", "/t/a.ocx_txt"},
        {"*.ogg_txt;*.jav_txt;*.ocx_txt", "/t/a", "/t/a.ogg_txt"},
        {"*.js;", "/t/carrito", "/t/carrito.js"},
        {"*.*;", "/t/libre", "/t/libre"},          // never ".*"
        {"*.*;", "/t/libre.html", "/t/libre.html"},
        {"*.*;*.lk_txt;", "/t/x", "/t/x.lk_txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePanel::TemplateSaveName(c.chosen, c.mask), c.saved) << c.mask << " " << c.chosen;
    EXPECT_EQ(CodePanel::MaskPatterns("*.ogg_txt;*.jav_txt;*.ocx_txt"),
              (std::vector<std::string>{"*.ogg_txt", "*.jav_txt", "*.ocx_txt"}));
    // The semicolon at the end must not produce an empty pattern.
    EXPECT_EQ(CodePanel::MaskPatterns("*.img_txt;"), (std::vector<std::string>{"*.img_txt"}));
}

TEST_F(CodePanelView, TemplatesAreListedSavedAndLoadedWithoutLosingTheCode)
{
    const std::string folder = Folder("templates");
    tometest::writeFile(QString::fromStdString(folder + "uno.htm_txt"), "<i>!RefI:0000000b</i>");
    // Two entries that must stay out of the list: a file with another ending, and a folder whose
    // name fits the mask.
    tometest::writeFile(QString::fromStdString(folder + "otro.css_txt"), "x");
    QDir().mkpath(QString::fromStdString(folder + "carpeta.htm_txt"));
    // The literal is split because the d of "digo" is a hex digit and would otherwise be read as
    // part of the escape.
    Load(CodePanel::StreamBytes("mi c\xF3" "digo"));
    panel->SetDirApp(true);
    panel->SetDirectory(folder);
    panel->SetMask("*.htm_txt;");
    QComboBox* box = panel->Form()->CBmodelli;
    // The count includes the fixed entry "Ninguno", which stands before the files.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Ninguno");
    EXPECT_EQ(box->itemText(1), "uno.htm_txt");
    EXPECT_EQ(Stored(), "mi c\xF3" "digo") << "refreshing the list keeps the code";

    // The template box loads a template (Confirm unset: no question).
    box->setCurrentIndex(1);
    panel->ChooseTemplate();
    EXPECT_EQ(Stored(), "<i>!RefI:0000000b</i>");
    EXPECT_EQ(panel->CurrentFile(), folder + "uno.htm_txt");
    EXPECT_TRUE(panel->Form()->BSave->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->Form()->Lfile->text().toStdString(), folder + "uno.htm_txt");

    // Saving writes the plain text with its tokens, no count before it.
    panel->InsertReference(-1, kRefLink);
    panel->SaveTemplate(folder + "dos.htm_txt");
    EXPECT_EQ(tometest::readFile(QString::fromStdString(folder + "dos.htm_txt")).toStdString(),
              Stored());
    EXPECT_NE(Stored().find("!RefL:ffffffff"), std::string::npos);
    // Saving refreshes the list by itself: "Ninguno", the first template and the new one.
    EXPECT_EQ(box->count(), 3);

    // "Ninguno" clears the code without asking.
    panel->SetConfirm(true);
    box->setCurrentIndex(2);
    platform::MessageBoxAnswerer answers;
    // With the question answered No the template is not loaded. The number of boxes then stays at
    // one, which proves that "Ninguno" did not ask.
    answers.answerNext(platform::msgresult::No);
    panel->ChooseTemplate();
    EXPECT_EQ(answers.shown().size(), 1u) << "a template asks first";
    box->setCurrentIndex(0);
    panel->ChooseTemplate();
    EXPECT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(Stored(), "");
}

TEST(CodePanelFiles, TheFileLabelOpensOnlyFilesAndOnlyInTheTextEditor)
{
    const QString home = tometest::newScratchSubdir("xdg");
    tometest::ScopedEnv env;
    // Every place where desktop settings are looked up is moved into the scratch folder, so the
    // user's own default editor is neither found nor started.
    env.set("XDG_DATA_HOME", home + "/data");
    env.set("XDG_DATA_DIRS", home + "/none");
    env.set("XDG_CONFIG_HOME", home + "/config");
    env.set("XDG_CONFIG_DIRS", home + "/none");
    env.set("XDG_CURRENT_DESKTOP", "X-Generic");
    env.set("DE", "generic");
    // No text editor configured: nothing is started.
    EXPECT_TRUE(platform::textEditorCommand().empty());
    const std::string log = (home + "/opened").toStdString();
    const QString script = home + "/editor.sh";
    // The editor's record appears whole or not at all.
    tometest::writeFile(script, QByteArray("#!/bin/sh\necho \"$@\" > ") + log.c_str() + ".part && mv " +
                                    log.c_str() + ".part " + log.c_str() + "\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tometest::writeFile(home + "/data/applications/tomeedit.desktop",
                        "[Desktop Entry]\nType=Application\nName=Edit\nExec=" + script.toUtf8() +
                            " %f\nMimeType=text/plain;\n");
    tometest::writeFile(home + "/config/mimeapps.list", "[Default Applications]\ntext/plain=tomeedit.desktop\n");
    const std::vector<std::string> command = platform::textEditorCommand();
    if (command.empty())
        GTEST_SKIP() << "xdg-mime does not answer for a private configuration here";
    // The %f in the desktop entry is only a place for the file name and must not appear in the
    // command.
    EXPECT_EQ(command, std::vector<std::string>{script.toStdString()});

    // A template that is a program is still only handed to the editor.
    const QString marker = home + "/ran";
    const QString program = home + "/modelo.js";
    tometest::writeFile(program, QByteArray("#!/bin/sh\ntouch ") + marker.toUtf8() + "\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(platform::openInTextEditor(home.toStdString())) << "a folder is no file";
    ASSERT_TRUE(platform::openInTextEditor(program.toStdString()));
    // A loaded machine may take its time to start the editor; a minute is
    // far beyond that, and the record is checked whatever it then holds.
    QDeadlineTimer limit(60000);
    // The editor runs as a process of its own, so the test waits for its record in short steps
    // that keep the event loop alive.
    while (!QFile::exists(QString::fromStdString(log)) && !limit.hasExpired())
        QTest::qWait(20);
    // The script's echo ends the line with a newline, which is trimmed before comparing. The
    // record must name the file and nothing else.
    EXPECT_EQ(tometest::readFile(QString::fromStdString(log)).trimmed(), program.toUtf8())
        << "the editor was not started with the file";
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ListDialogs, PickOneListReadsAndPreselects)
{
    TFlist list;
    // The properties are set by name. Qt would quietly accept an undeclared name as a dynamic
    // property, so reading "b" back through SelectedText proves that the real setters ran.
    list.setProperty("Items", QStringList{"a", "b", "c"});
    list.setProperty("ItemIndex", 1);
    EXPECT_EQ(list.property("SelectedText").toString(), "b");
    // Only the indexes 0 to 2 exist; one beyond them leaves nothing selected and is not moved to
    // the last item.
    list.SetItemIndex(7);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.windowTitle(), QString::fromUtf8("Elegir:"));
    TFlistErr errors;
    errors.setProperty("Caption", QString::fromUtf8("Salvataggio non riuscito!"));
    errors.setProperty("Errors", QStringList{"uno", "dos"});
    EXPECT_EQ(errors.ListaErr->count(), 2);
    EXPECT_EQ(errors.windowTitle(), QString::fromUtf8("Salvataggio non riuscito!"));
}

} // namespace codePanelTest
