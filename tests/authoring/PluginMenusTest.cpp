// The plug-in menus read from the settings (the user's, else the machine's)
// and the runs of their programs: argument lists, never a shell.
#include "RecordingLinkLauncher.h"
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uPluginLink.h"
#include "authoring/uPluginMenus.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_image.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "foundation/tvAPIThing.h"
#include "foundation/uAImage.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uLinkPolicy.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "book/uNXHspecLink.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pluginMenusTest {

using namespace authtest;

namespace {

const char* const kRoot = "\\SOFTWARE\\BM\\vorta\\";

// Writes one plug-in as a subkey of its category, under the user's or the machine's root; the key
// is created if it is not there. It returns void because ASSERT needs that.
void WritePlugin(TRegRoot root, const std::string& category, const std::string& subkey,
                 const std::vector<std::pair<std::string, std::string>>& values)
{
    TRegistry reg(root);
    ASSERT_TRUE(reg.OpenKey(kRoot + category + "\\" + subkey + "\\", true));
    for (const auto& [name, value] : values)
        reg.WriteString(name, value);
}

// The plug-in entries of a menu (those with a Tag), as "caption=tag".
std::vector<std::string> TaggedEntries(QMenu* menu)
{
    std::vector<std::string> out;
    if (!menu)
        return out;
    for (QAction* a : menu->actions())
        if (a->property("Tag").isValid())
            out.push_back(S(a->text()) + "=" + std::to_string(a->property("Tag").toInt()));
    return out;
}

// The validity check matters for tag 0: a missing property also reads as 0, and an ordinary menu
// entry would be taken for the first plug-in. A null menu has no entries and gives nullptr.
QAction* EntryWithTag(QMenu* menu, int tag)
{
    for (QAction* a : menu ? menu->actions() : QList<QAction*>{})
        if (a->property("Tag").isValid() && a->property("Tag").toInt() == tag)
            return a;
    return nullptr;
}

// The window is not opened in the constructor as in other fixtures. Tests write their plug-in keys
// first and then call Start, so the menus find them.
class PluginMenusTest : public ::testing::Test, public TBookWindow {
protected:
    PluginMenusTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    // A test may install a launcher that lives on its own stack. Clearing the global pointer keeps
    // the next test from calling through it.
    ~PluginMenusTest() override { SetLinkLauncher(nullptr); }

    void Start(const std::string& pageText = "uno dos tres")
    {
        StartWindow(WriteBook(env.dir + "/plug.nxh", {pageText}));
        Reopen();
    }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    TFakeDialogs fakes;
};

} // namespace

// Checks two levels of fallback. Whole categories are not merged: once the user has plug-ins, the
// machine's are not listed. Within a user's plug-in, though, a single empty value is taken from
// the machine's subkey of the same name.
TEST_F(PluginMenusTest, PluginsComeFromTheUserElseFromTheMachine)
{
    struct Case {
        const char* name;
        bool user;
        bool machine;
        std::vector<std::string> captions;
    };
    const std::vector<Case> cases = {
        {"none", false, false, {}},
        {"machine only", false, true, {"Maquina"}},
        {"user only", true, false, {"Usuario"}},
        {"user hides machine", true, true, {"Usuario"}},
    };
    for (const Case& c : cases) {
        // Each row must start with an empty category, so the store is reset and the key is deleted
        // under both roots. The inner scope closes both registries before the row writes its own.
        SettingsStore::reset();
        {
            TRegistry reg(TRegRoot::CurrentUser);
            reg.DeleteKey(std::string(kRoot) + "PluginObj");
            TRegistry machine(TRegRoot::LocalMachine);
            machine.DeleteKey(std::string(kRoot) + "PluginObj");
        }
        if (c.user)
            WritePlugin(TRegRoot::CurrentUser, "PluginObj", "u", {{"effectName", "Usuario"}, {"effectPath", "/u"}});
        if (c.machine)
            WritePlugin(TRegRoot::LocalMachine, "PluginObj", "m", {{"effectName", "Maquina"}, {"effectPath", "/m"}});
        const TPluginCategory read = ReadPluginCategory("PluginObj", false);
        EXPECT_EQ(read.captions, c.captions) << c.name;
        EXPECT_EQ(read.hasSubkeys, c.user || c.machine) << c.name;
    }

    // A value empty for the user is the machine's, per value.
    WritePlugin(TRegRoot::CurrentUser, "PluginObj", "u", {{"effectPars", ""}});
    WritePlugin(TRegRoot::LocalMachine, "PluginObj", "u", {{"effectPars", "-m"}, {"effectPath", "/m2"}});
    const TPluginCategory mixed = ReadPluginCategory("PluginObj", false);
    EXPECT_EQ(mixed.list, (std::vector<std::string>{"/u", "-m"}));

    // The link plug-ins read their program the same way.
    WritePlugin(TRegRoot::LocalMachine, "PluginLink", "enl", {{"effectName", "Enlace"}, {"effectPath", "/opt/l"}});
    // Present under the machine's root alone, so the program can only come from the fallback.
    EXPECT_EQ(PluginLinkRun("enl", "p.htm").program, "/opt/l");
}

TEST_F(PluginMenusTest, AKeyWithoutNameShiftsNoTagAndTheMenusShowThePlugins)
{
    WritePlugin(TRegRoot::CurrentUser, "PluginText", "a1",
                {{"effectName", "Primero"}, {"effectPath", "debug"}, {"effectPars", "-a1"}});
    // No effectName, so it gets no menu entry and uses up no tag. The third key must become tag 1,
    // and the list of programs has to skip the same key, or tag 1 would run /nunca.
    WritePlugin(TRegRoot::CurrentUser, "PluginText", "b2", {{"effectPath", "/nunca"}, {"effectPars", "-b2"}});
    WritePlugin(TRegRoot::CurrentUser, "PluginText", "c3",
                {{"effectName", "Tercero"}, {"effectPath", "DeBuG"}, {"effectPars", "-c3 \"dos palabras\""}});
    WritePlugin(TRegRoot::LocalMachine, "PluginLink", "l1", {{"effectName", "Enlace"}, {"effectPath", "/l"}});
    Start("uno dos tres");

    const std::vector<std::string> expected = {"Primero=0", "Tercero=1"};
    EXPECT_EQ(TaggedEntries(form->Menu("PluginText1")), expected);
    QAction* button = form->Item("BPluginText");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(TaggedEntries(button->menu()), expected);
    // The popup mode belongs to the toolbar's widget for the action, not to the action; with
    // InstantPopup a click opens the plug-in list at once.
    auto* tool = qobject_cast<QToolButton*>(form->Toolbar("ToolbarInserimenti")->widgetForAction(button));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->popupMode(), QToolButton::InstantPopup);
    // The search entry is there for an empty category and gives way as soon as the category has a
    // plug-in.
    EXPECT_FALSE(form->Item("FPluginText1")->isVisible());
    // Categories without plug-ins keep their search entries, their buttons go.
    EXPECT_TRUE(form->Item("FPluginObj1")->isVisible());
    EXPECT_FALSE(form->Item("BPluginObj")->isVisible());
    EXPECT_FALSE(form->Item("BPluginImg")->isVisible());
    EXPECT_TRUE(form->Item("FPluginImg1")->isVisible());
    // Link plug-ins fill both link menus.
    EXPECT_EQ(TaggedEntries(form->Menu("Pluginlink1")), std::vector<std::string>{"Enlace=0"});
    EXPECT_EQ(TaggedEntries(form->Menu("Pluginlink2")), std::vector<std::string>{"Enlace=0"});
    EXPECT_FALSE(form->Item("FPluginlink2")->isVisible());

    // Tag 1 runs the third key's program: "debug" only shows the list.
    fakes.Add("TFeditImg");
    Box()->SetSelection({0, 4}, {0, 7});
    boxes.answerNext(platform::msgresult::Ok);
    EntryWithTag(form->Menu("PluginText1"), 1)->trigger();
    EXPECT_EQ(CountShown("TFeditImg"), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string text = boxes.shown()[0].text;
    // The path is matched without regard to case but shown as written. Each argument has its own
    // line: the quoted pair arrived as one argument without its quotes, and the selected
    // characters 4 to 6, "dos", became the caption.
    EXPECT_EQ(text.rfind("DeBuG | -c3\ndos palabras\n/Icaption=dos\n/Ifont=", 0), 0u) << text;
    EXPECT_NE(text.find("\n/Ib=0\n/Ii=0"), std::string::npos) << text;

    // Without a selection the text effect asks for one.
    Box()->SetSelection({0, 2}, {0, 2});
    // A caret is not enough for a text effect. The box below is the second, since the list counts
    // on from the first run.
    boxes.answerNext(platform::msgresult::Ok);
    EntryWithTag(form->Menu("PluginText1"), 0)->trigger();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "Seleccione un bloque de texto.");
}

TEST_F(PluginMenusTest, ObjectPluginsReachTheDialogsAndRunWithTheirSwitches)
{
    WritePlugin(TRegRoot::CurrentUser, "PluginObj", "o1",
                {{"effectName", "Dibujo"}, {"effectPath", "/opt/dibujo"}, {"effectPars", "--alto 3"}});
    Start("uno dos tres");
    QMenu* shared = DialogHost().ObjectPluginMenu();
    ASSERT_TRUE(shared);
    EXPECT_EQ(TaggedEntries(shared), std::vector<std::string>{"Dibujo=0"});
    // Both menus carry the same entries and tags, but the dialogs need one whose entries do not
    // trigger the form's own command.
    EXPECT_NE(shared, form->Item("BPluginObj")->menu()) << "the dialogs' copy has no action here";
    // The list keeps the parameters as one string; they are split when the plug-in is run, as the
    // arguments below show.
    EXPECT_EQ(DialogHost().ObjectPluginList(), (std::vector<std::string>{"/opt/dibujo", "--alto 3"}));

    fakes.Add("TFeditImg");
    // An object plug-in makes something new, so unlike a text effect it runs from a caret, with a
    // fixed caption in place of a selection.
    Box()->SetSelection({0, 2}, {0, 2});
    EntryWithTag(form->Menu("PluginObj1"), 0)->trigger();
    ASSERT_EQ(CountShown("TFeditImg"), 1);
    const TShownDialog& shown = ShownDialogs().back();
    EXPECT_EQ(shown.Given("RunKind").toInt(), 3);
    EXPECT_EQ(S(shown.Given("PluginProgram").toString()), "/opt/dibujo");
    const QStringList arguments = shown.Given("PluginParameters").toStringList();
    // Two arguments from the key's parameters, then seven switches. The exchange file is not among
    // them yet.
    ASSERT_EQ(arguments.size(), 9) << S(arguments.join("|"));
    EXPECT_EQ(arguments[0], "--alto");
    EXPECT_EQ(arguments[1], "3");
    EXPECT_EQ(arguments[2], "/Icaption=TestTextPleaseDisregard");
    EXPECT_TRUE(arguments[3].startsWith("/Ifont="));
    EXPECT_TRUE(arguments[5].startsWith("/Icolor=#"));
    // The nine characters of "/Icolor=#" and six hex digits.
    EXPECT_EQ(arguments[5].size(), 15);
    EXPECT_TRUE(arguments[6].startsWith("/Ibg=#"));

    // The search entries open the maker's plug-in page.
    tometest::RecordingLinkLauncher launcher;
    // Records the call instead of opening a browser. It is a local object; the fixture's
    // destructor takes the pointer out again.
    SetLinkLauncher(&launcher);
    form->Item("FPluginText1")->trigger();
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + PluginWebPage()});
}

TEST_F(PluginMenusTest, TheSelectedTextReachesARealProgramAsOneUnchangedArgument)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QString script = env.dir + "/plugin.py";
    const QString log = env.dir + "/argv.json";
    const QString picture = env.dir + "/dibujo.gif";
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    std::string written;
    // Prepares the picture that the plug-in will hand back as its result.
    SaveGraphicAs(image, nullptr, true, written, 75, S(picture), 0, false);
    ASSERT_TRUE(QFileInfo::exists(picture));
    // The plug-in writes the arguments it received to a file as JSON and copies the prepared
    // picture over its last argument, the exchange file.
    tometest::writeFile(script, QStringLiteral("import json, shutil, sys\n"
                                               "json.dump(sys.argv[1:], open(%1, 'w'))\n"
                                               "shutil.copy(%2, sys.argv[-1])\n")
                                    .arg("'" + log + "'", "'" + picture + "'")
                                    .toUtf8());
    // The program is the interpreter, and the script is its first parameter, quoted so that a path
    // with blanks stays whole. The script's own arguments begin after it, with -x.
    WritePlugin(TRegRoot::CurrentUser, "PluginText", "efecto",
                {{"effectName", "Efecto"}, {"effectPath", S(python)}, {"effectPars", "\"" + S(script) + "\" -x"}});
    // Quotes, a semicolon, a command substitution and backticks: a shell would split or expand
    // these, so finding the text unchanged in argv[1] shows that none was in between.
    const std::string selected = "di \"hola\" ; $(rm -rf ~) y 'fin' `id`";
    Start("antes " + selected + " despues");
    RegisterFileDialogs();
    // A destructor does the unregistering, so it also happens when an ASSERT leaves the test
    // early.
    struct TUnregister {
        ~TUnregister() { DialogFactories::Unregister("TFeditImg"); }
    } unregister;
    // "antes " is six characters long, so the selection starts at 6 and covers exactly the special
    // text.
    Box()->SetSelection({0, 6}, {0, 6 + static_cast<int>(selected.size())});
    ASSERT_EQ(Box()->GetTextAttributes()->GetSelectionText(), selected);
    // A run that hangs must not hang the tests.
    QTimer guard;
    // The trigger blocks in the dialog's own event loop, where this timer still fires. After 20
    // seconds it closes the dialog, and the trigger can return.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(20000);
    EntryWithTag(form->Menu("PluginText1"), 0)->trigger();
    guard.stop();

    QFile recorded(log);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << "the plug-in did not run";
    const QJsonArray argv = QJsonDocument::fromJson(recorded.readAll()).array();
    // 1 + 7 + 1: the key's own parameter, the switches, and the exchange file at index 8.
    ASSERT_EQ(argv.size(), 9) << "-x, seven switches, the exchange file";
    EXPECT_EQ(argv[0].toString(), "-x");
    EXPECT_EQ(S(argv[1].toString()), "/Icaption=" + selected);
    EXPECT_TRUE(argv[8].toString().endsWith(".gif")) << "the exchange file last";
    // The picture took the selection's place.
    const std::string after = Texts(Box());
    EXPECT_EQ(after.find("hola"), std::string::npos) << after;
    EXPECT_NE(after.find("antes "), std::string::npos) << after;
}

// A link plug-in run by the real external-editing dialog: the link it
// makes lands on the selected text and is there after a save and reopen.
TEST_F(PluginMenusTest, ALinkMadeByARealLinkPluginLandsOnTheTextAndIsSaved)
{
    // The plug-in writes its link into the exchange file, its last argument.
    const QString script = env.dir + "/enlace.sh";
    // The empty loop leaves the last argument in $last. printf adds no line end, so the link text
    // read back is exactly destino.htm.
    tometest::writeFile(script, QByteArrayLiteral("#!/bin/sh\n"
                                                  "for last; do :; done\n"
                                                  "printf 'destino.htm' > \"$last\"\n"));
    // The key names the script itself as the program, so the file must be executable.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    WritePlugin(TRegRoot::CurrentUser, "PluginLink", "mapa", {{"effectName", "Mapa"}, {"effectPath", S(script)}});
    Start("uno dos tres");
    RegisterFileDialogs();
    struct TUnregister {
        ~TUnregister() { DialogFactories::Unregister("TFeditImg"); }
    } unregister;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(20000);
    Box()->SetSelection({0, 4}, {0, 7});
    EntryWithTag(form->Menu("Pluginlink1"), 0)->trigger();
    guard.stop();

    // Selects one character inside "dos" and asks for its link, so a link that merely touches the
    // edge would not do. It is called again after the reopening, because the first pointer belongs
    // to the page as it was before.
    auto linkOfDos = [this]() -> TNXHoggetto* {
        Box()->SetSelection({0, 5}, {0, 6});
        return Box()->GetTextAttributes()->GetLink();
    };
    TNXHoggetto* link = linkOfDos();
    ASSERT_NE(link, nullptr) << "the plug-in's link is on the text";
    EXPECT_EQ(link->Subtype(), SpecialLink::Plugin);
    EXPECT_EQ(TPluginLinkData::Parse(SpecialLinkData(*link)).LinkText(), "destino.htm");

    form->FileSave();
    Reopen();
    link = linkOfDos();
    ASSERT_NE(link, nullptr) << "the link was saved with the page";
    EXPECT_EQ(TPluginLinkData::Parse(SpecialLinkData(*link)).LinkText(), "destino.htm");
}

TEST_F(PluginMenusTest, PicturesZonesAndTextGetTheirPluginRuns)
{
    WritePlugin(TRegRoot::CurrentUser, "PluginImage", "i1",
                {{"effectName", "Filtro"}, {"effectPath", "/opt/filtro"}, {"effectPars", "-p \"x y\""}});
    // A subkey name with characters a shell would act on; it has to reach the dialog exactly like
    // this.
    const std::string id = "mapa;$(id)";
    WritePlugin(TRegRoot::CurrentUser, "PluginLink", id, {{"effectName", "Mapa"}, {"effectPath", "/opt/mapa"}});
    TNXHset book;
    book.NewBook();
    TNXHoggetto* text = book.NewObject(TOggettiHel::testoHtml);
    text->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno dos tres" + std::string(1, '\0')));
    TNXHoggetto* picture = AddPictureWithZone(book, text->GetId());
    picture->SetFloating(true);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >foto " + MarkOf(*picture) + std::string(1, '\0')));
    // The window loads its own copy from the file, so the tests go on with slot indexes and not
    // with the objects of this book.
    const int32_t textPage = text->Index();
    const int32_t picturePage = page->Index();
    const std::string name = S(env.dir + "/fotos.nxh");
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    StartWindow(name);
    Reopen(picturePage);

    std::vector<TNXHoggetto*> made;
    fakes.Add("TFeditImg", [this, &made](QDialog& dialog) {
        // Kind 6 is the link run. For the others the dialog is just accepted, so made counts the
        // links asked for.
        if (dialog.property("RunKind").toInt() == 6) {
            // A new link handed over, as the special-link dialogs answer.
            auto* link = new TNXHoggetto();
            link->SetOwner(&form->mainNXHset());
            link->SetType(TOggettiHel::speclink);
            link->InitAsNew();
            // Set after InitAsNew, so the initialisation cannot change it. The checks below
            // recognise the link by this 10.
            link->Rec().Set(RecCommand::Kind, 10);
            made.push_back(link);
            dialog.setProperty("LinkObject", QVariant::fromValue(static_cast<void*>(link)));
        }
        return QDialog::Accepted;
    });
    const auto pictures = form->Editor()->findChildren<TMyyImage*>();
    const auto zones = form->Editor()->findChildren<TMyyZona*>();
    ASSERT_EQ(pictures.size(), 1)  << Texts(Box());
    ASSERT_EQ(zones.size(), 1);

    form->Editor()->SelectControl(pictures[0]);
    EntryWithTag(form->Menu("PluginImg1"), 0)->trigger();
    ASSERT_EQ(CountShown("TFeditImg"), 1);
    EXPECT_EQ(ShownDialogs().back().Given("RunKind").toInt(), 1);
    EXPECT_EQ(ShownDialogs().back().Given("Object").value<void*>(), static_cast<void*>(pictures[0]->Object()));
    // Exactly the key's own parameters, split with the quotes respected; a picture run gets no
    // text switches here.
    EXPECT_EQ(ShownDialogs().back().Given("PluginParameters").toStringList(), (QStringList{"-p", "x y"}));

    form->Editor()->SelectControl(zones[0]);
    // Takes away whatever link the zone came with, so the one found below must be the plug-in's.
    zones[0]->SetLinkObject(nullptr);
    EntryWithTag(form->Menu("Pluginlink2"), 0)->trigger();
    ASSERT_EQ(CountShown("TFeditImg"), 2);
    EXPECT_EQ(ShownDialogs().back().Given("RunKind").toInt(), 6);
    EXPECT_EQ(S(ShownDialogs().back().Given("LinkPluginName").toString()), id);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(zones[0]->LinkObject(), nullptr);
    EXPECT_EQ(zones[0]->LinkObject()->Rec().Get(RecCommand::Kind), 10);

    // The picture and zone widgets found above belong to the page shown until now and are not used
    // after this.
    Reopen(textPage);
    Box()->SetSelection({0, 4}, {0, 7});
    EntryWithTag(form->Menu("Pluginlink1"), 0)->trigger();
    ASSERT_EQ(CountShown("TFeditImg"), 3);
    ASSERT_EQ(made.size(), 2u);
    // The selection is set again before the link is read, so the check does not depend on where
    // the command left the caret.
    Box()->SetSelection({0, 4}, {0, 7});
    ASSERT_NE(Box()->GetTextAttributes()->GetLink(), nullptr);
    EXPECT_EQ(Box()->GetTextAttributes()->GetLink()->Rec().Get(RecCommand::Kind), 10);
}

} // namespace pluginMenusTest
