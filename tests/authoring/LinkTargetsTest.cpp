// What the authoring window does with the links and selections that wait
// for other windows: the keyword-search link opens the find window on its
// keyword tab, "_showprint" runs File > Imprimir, and a selected
// independent frame describes itself in the status bar.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uExportCommands.h"
#include "authoring/uFileDialogs.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHfile.h"
#include "convert/uRegisterPrint.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_floating.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"
#include "dialogs/uRegisterTools.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QTimer>
#include <QVariant>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace linkTargetsTest {

using namespace authtest;

namespace {

// The window is not opened here: the tests first register their dialogs and write their books, and
// then call Open() themselves.
class LinkTargetsTest : public ::testing::Test {
protected:
    LinkTargetsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("demoShown", "1");
    }
    // Shows the window at a fixed size and lets the pending events run, so that the page is laid
    // out before a test asks for its controls.
    void Open(const std::string& file)
    {
        form = std::make_unique<TMainForm>(std::vector<std::string>{file});
        form->resize(900, 650);
        form->show();
        QCoreApplication::processEvents();
    }
    // Adds the link straight to the book the window has open, so Open() must have run. The fields
    // are filled in a TSpecialLinkRecord and written into the object's record in one go.
    TNXHoggetto* Link(uint8_t subtype, const std::string& name)
    {
        TNXHoggetto* link = form->mainNXHset().NewObject(TOggettiHel::speclink);
        TSpecialLinkRecord r;
        r.Subtype = subtype;
        r.Name = name;
        r.Write(link->Rec());
        return link;
    }

    // Members are destroyed in reverse order, so the window, declared last, goes while its
    // environment and the message box answerer still exist.
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(LinkTargetsTest, KeywordSearchAndShowPrintLinksOpenTheirWindows)
{
    RegisterToolDialogs();
    // Does the cleanup in a destructor, because a failing ASSERT leaves the test early and the
    // registrations would otherwise stay for later tests.
    struct TUnregister {
        ~TUnregister()
        {
            for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount", "TFprint"})
                DialogFactories::Unregister(name);
        }
    } unregister;
    int printDialogs = 0;
    DialogFactories::Register("TFprint", [&printDialogs](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        ++printDialogs;
        auto d = std::make_unique<QDialog>(parent);
        // The timer fires once an event loop runs, so a modal dialog closes itself instead of
        // waiting for a user. With the dialog as context, the timer is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, d.get(), [p = d.get()] { p->reject(); });
        return d;
    });
    int printerSetups = 0;
    // Counts the call and returns false, as a cancelled setup would, without showing a real
    // printer dialog.
    SetPrinterDialogRunner([&printerSetups](QPrinter&, QWidget*) {
        ++printerSetups;
        return false;
    });
    struct TNoRunner {
        ~TNoRunner() { SetPrinterDialogRunner(nullptr); }
    } noRunner;
    Open(WriteBook(env.dir + "/libro.nxh", {"uno", "dos"}));
    form->Editor()->SetReadOnly(true); // links are followed in the preview
    TNXHbox* box = form->Editor()->GetMainTextBox();

    form->EditorDoLink(form->Editor(), box, Link(SpecialLink::KeywordSearch, ""));
    ASSERT_NE(form->SearchCommands(), nullptr);
    QDialog* find = form->SearchCommands()->FindDialog();
    ASSERT_NE(find, nullptr) << "the find window opened";
    EXPECT_EQ(find->property("ActivePage").toString(), QStringLiteral("TSkey"));

    // Written in capitals, so the test also shows that the special name is recognised whatever its
    // case.
    form->EditorDoLink(form->Editor(), box, Link(SpecialLink::PrintNamed, "_SHOWPRINT"));
    // One round may only queue the work for the next, such as the command and then the dialog's
    // own timer, so the events are run several times.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // File > Imprimir: the print dialog, or printer setup when there is no
    // printer profile yet; either way nothing else is printed by name.
    EXPECT_TRUE(boxes.shown().empty());
    // The sum accepts either path, one print dialog or one printer setup, but not both and not
    // neither.
    EXPECT_EQ(printDialogs + printerSetups, 1);
}

TEST_F(LinkTargetsTest, ASelectedIndependentFrameShowsItsSizePageAndName)
{
    std::string file;
    {
        // The block ends the life of this book before the window opens the file that was saved
        // from it.
        TNXHset book;
        book.NewBook();
        TNXHoggetto* first = book.NewObject(TOggettiHel::testoHtml);
        TNXHoggetto* second = book.NewObject(TOggettiHel::testoHtml);
        second->SetName("Segunda");
        second->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >dos") + '\0'));
        TNXHoggetto* frame = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& r = frame->Rec();
        // The frame is a form field of its own subtype, and its page and size go into the same
        // record as the field's name.
        r.Set(RecFormField::Subtype, RecFormField::FloatingFrame);
        r.Set(RecFormField::Name, std::string("Lateral"));
        // The status text names this page, so the index stored here is what makes "Segunda" appear
        // below.
        r.Set(RecFloatingFrame::Page, second->Index());
        // Decides the unit in the status bar: with this set, 50 and 40 are shown as "50x40 %".
        r.Set(RecFloatingFrame::SizeInPercent, uint8_t(1));
        r.Set(RecFloatingFrame::Width, int16_t(50));
        r.Set(RecFloatingFrame::Height, int16_t(40));
        first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >antes " + MarkOf(*frame) + " despues" + '\0'));
        file = S(env.dir + "/marcos.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    Open(file);
    TMyyFloating* floating = nullptr;
    // Keeps the first frame found; later ones leave the pointer as it is.
    for (TMyyFloating* f : form->Editor()->findChildren<TMyyFloating*>())
        floating = floating ? floating : f;
    ASSERT_NE(floating, nullptr);
    form->EditorSelectionChange(form->Editor(), floating);
    EXPECT_EQ(form->StatusPanel(0)->text().toStdString(), "50x40 %");
    // Compared character for character, including the space at the end: first the name of the page
    // in the frame, then the frame's own name.
    EXPECT_EQ(form->StatusPanel(3)->text().toStdString(), "Marco indepentiente. Texto: \"Segunda\" ; \"Lateral\" ");
}

// The automatic-import link: a file the link names goes to the import
// dialog with its import panel shown; outside the book's folder only once
// the user agreed; a missing one may be looked for under another name.
TEST_F(LinkTargetsTest, AnAutomaticImportLinkHandsItsFileToTheImportDialog)
{
    // What the import dialog was given, copied out before it closes, since the dialog is gone when
    // the checks run.
    struct TImportSeen {
        int shown = 0;
        bool panel = false;
        QStringList files;
    };
    auto seen = std::make_shared<TImportSeen>();
    DialogFactories::Register("TFimp", [seen](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        auto d = std::make_unique<QDialog>(parent);
        // The properties are read when the timer fires and not in the factory, because the window
        // can set them only after the factory has returned the dialog.
        QTimer::singleShot(0, d.get(), [seen, p = d.get()] {
            ++seen->shown;
            seen->panel = p->property("PanelImp").toBool();
            seen->files = p->property("FilesScelti").toStringList();
            p->reject();
        });
        return d;
    });
    std::vector<TFileDialogRequest> fileDialogs;
    std::string chosen;
    SetFileDialogRunner([&](const TFileDialogRequest& request) {
        fileDialogs.push_back(request);
        TFileDialogAnswer answer;
        // An empty choice plays the user cancelling. The later part of the test fills it in to
        // play a file being picked.
        answer.ok = !chosen.empty();
        answer.fileName = chosen;
        return answer;
    });
    // Declared after the variables the file dialog runner refers to, so it is destroyed before
    // them and the runner is removed while they still exist.
    struct TRestore {
        ~TRestore()
        {
            DialogFactories::Unregister("TFimp");
            SetFileDialogRunner(nullptr);
        }
    } restore;

    const std::string bookFolder = S(env.dir + "/libros");
    const std::string outside = S(env.dir + "/fuera");
    std::filesystem::create_directories(bookFolder + "/html");
    std::filesystem::create_directories(outside);
    for (const std::string& file : {bookFolder + "/html/capitulo.htm", outside + "/otro.htm"})
        std::ofstream(file) << "<html><body>texto</body></html>";
    Open(WriteBook(QString::fromStdString(bookFolder + "/libro.nxh"), {"uno"}));
    TNXHbox* box = form->Editor()->GetMainTextBox();
    // Follows one link and leaves what happened in the three records, which are emptied first.
    // Queued answers and the chosen file are not reset, so the caller sets them before the call.
    auto follow = [&](const std::string& path) {
        TNXHoggetto* link = Link(SpecialLink::AutoImport, "");
        link->SetMemoryData(std::make_unique<TMemoryStream>(path));
        *seen = {};
        boxes.clearShown();
        fileDialogs.clear();
        form->EditorDoLink(form->Editor(), box, link);
    };
    // Resolved to the real path, as the temporary folder may be reached through a symbolic link.
    // canonical() needs an existing file, so this comes after the files are written.
    const std::string inside = std::filesystem::canonical(bookFolder + "/html/capitulo.htm").string();
    const std::string outsideFile = std::filesystem::canonical(outside + "/otro.htm").string();

    // In the book's folder (a relative path, written with a backslash as
    // books made elsewhere store it): straight to the dialog.
    follow("html\\capitulo.htm");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(seen->shown, 1);
    EXPECT_TRUE(seen->panel);
    EXPECT_EQ(seen->files, QStringList {QString::fromStdString(inside)});

    // Outside it: the question names the file; "no" imports nothing.
    boxes.answerNext(platform::msgresult::No);
    follow(outsideFile);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, TExportCommands::AskImportOutsideBook(outsideFile));
    EXPECT_EQ(seen->shown, 0);
    boxes.answerNext(platform::msgresult::Yes);
    // The same file as a relative path: from the folder libros it leads up and into fuera, so the
    // question is asked again and the dialog gets the resolved path.
    follow("../fuera/otro.htm");
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(seen->files, QStringList {QString::fromStdString(outsideFile)});

    // Missing: the question, then the open dialog in the old path's
    // folder; the file chosen there is imported without another question.
    boxes.answerNext(platform::msgresult::No);
    follow("html/perdido.htm");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "El enlace se refiere al archivo\" html/perdido.htm\", no encontrado. "
                                      "¿Quiere buscar con otro nombre?");
    EXPECT_TRUE(fileDialogs.empty());
    EXPECT_EQ(seen->shown, 0);

    boxes.answerNext(platform::msgresult::Yes);
    follow("html/perdido.htm");
    ASSERT_EQ(fileDialogs.size(), 1u);
    // The lost file is html/perdido.htm, so the dialog must start in the book's html folder.
    // weakly_canonical() accepts a path that does not exist, so a wrong folder fails the
    // comparison instead of throwing.
    EXPECT_EQ(std::filesystem::weakly_canonical(fileDialogs[0].initialDir), std::filesystem::canonical(bookFolder + "/html"));
    EXPECT_EQ(seen->shown, 0) << "cancelled";

    chosen = outsideFile;
    boxes.answerNext(platform::msgresult::Yes);
    follow("html/perdido.htm");
    // The single box is the question about the missing file. The chosen file lies outside the
    // book's folder, yet picking it by hand counts as consent.
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(seen->files, QStringList {QString::fromStdString(outsideFile)});
}

} // namespace linkTargetsTest
