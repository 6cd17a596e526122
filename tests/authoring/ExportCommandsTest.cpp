// The export and import commands offscreen on a real book: the export
// dialog of the dialog factory registry gets the book's name with the
// extension of each entry, a changed book is saved first or not exported,
// data the dialog stores marks the book changed, the save kinds of other
// formats reach it, and an import that brings styles refreshes the style box.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"
#include "WhenShown.h"

#include "authoring/u3MainForm.h"
#include "book/uNXHundo.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uRegisterConvert.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace exportCommandsTest {

using namespace authtest;

namespace {

// Each test starts with a one-page book already open in the window. Tests that change settings or
// registered dialogs call Reopen() again so that the window takes them up.
class ExportCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    ExportCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        StartWindow(WriteBook(env.dir + "/Libro.nxh", {"uno dos tres"}));
        Reopen();
    }
    // Cuts the four characters of ".nxh": "/x/Libro.nxh" gives "/x/Libro". The file name must have
    // at least four characters, as the unsigned subtraction would wrap for a shorter one.
    std::string Stem() const { return file.substr(0, file.size() - 4); }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    // Declared last and so destroyed first: the fakes leave the registry, and the list of shown
    // dialogs is emptied, before the other members go.
    TFakeDialogs fakes;
};

// Exports through the registered dialog, shown from the window's menu item:
// into `folder`, without opening it afterwards.
void ExportThroughTheDialog(QAction* item, const QString& folder, platform::MessageBoxAnswerer& boxes)
{
    // Set up before the trigger, because the dialog runs inside it. The second function picks the
    // dialog by its "Edit1" field, so other dialogs are passed over.
    tometest::WhenShown<QDialog>(
        [folder, &boxes](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("Edit1")->setText(folder);
            boxes.answerNext(platform::msgresult::No); // the folder is not opened
            dialog.findChild<QPushButton*>("BOk")->click();
            // If the click did not close the dialog, it is rejected here; otherwise the trigger
            // would never return and the test would hang.
            if (dialog.isVisible())
                dialog.reject();
        },
        [](QDialog& dialog) { return dialog.findChild<QLineEdit*>("Edit1") != nullptr; });
    item->trigger();
}

} // namespace

TEST_F(ExportCommandsTest, TheWindowsExportSettingsReachTheFilesAndAnExportChangesNothingToSave)
{
    // Puts the real export dialog in the registry; this test uses no fake.
    RegisterConvertServices();
    // The page extension of the program's settings: ".php".
    WriteSetting("htmlexp", "expTipoExt", "4");
    // The setting was written after the fixture opened the book, so the book is opened again
    // before the export.
    Reopen();
    ASSERT_FALSE(form->IsModified());
    const QString folder = env.dir + "/sitio";
    ASSERT_TRUE(QDir().mkpath(folder));
    ExportThroughTheDialog(form->Item("EsportaHtml1"), folder, boxes);
    // Serves only as the failure message, to show which files were written instead.
    const std::string written = QDir(folder).entryList(QDir::Files).join(' ').toStdString();
    // The index name comes from the book's: "Libro.nxh" is put in lower case, its dot becomes an
    // underscore, and "_index" and the chosen extension follow.
    EXPECT_TRUE(QFileInfo::exists(folder + "/libro_nxh_index.php")) << written;
    // The index alone could be right by chance; no page at all may have the usual extension.
    EXPECT_TRUE(QDir(folder).entryList({"*.html"}, QDir::Files).isEmpty()) << written;

    // Nothing to save after it, and the status bar no longer reports it.
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(form->StatusSimple());
    // A hidden label may keep its old text, so only a visible one counts.
    for (QLabel* label : form->statusBar()->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text().startsWith("Exportando")) << label->text().toStdString();

    // So the next export starts without asking to save first.
    boxes.clearShown();
    // The boxes were cleared just before, so the loop below sees only those of this second export.
    ExportThroughTheDialog(form->Item("EsportaHtml1"), folder, boxes);
    for (const auto& box : boxes.shown())
        EXPECT_NE(box.text, "Hay que guardar el archivo localmente primero.");
    EXPECT_FALSE(form->IsModified());
}

TEST_F(ExportCommandsTest, EachEntryHandsTheDialogTheBooksNameWithItsExtension)
{
    // As before the dialogs are registered.
    DialogFactories::Unregister("TFexp");
    DialogFactories::Unregister("TFimp");
    Reopen();
    // Items whose dialog is not in the registry are disabled when the book is opened, rather than
    // failing when chosen.
    for (const char* name : {"BFileExport", "EsportaHtml1", "BfileImport", "Importa1"})
        EXPECT_FALSE(form->Item(name)->isEnabled()) << name << " before the dialogs exist";
    fakes.Add("TFexp");
    fakes.Add("TFimp");
    // Registering the fakes is followed by another opening, after which the items are expected to
    // be enabled.
    Reopen();
    ASSERT_FALSE(form->IsModified()) << "a book just opened";
    // All eight entries open the same dialog, and the extension of the name they hand over tells
    // it which format was chosen.
    const std::pair<const char*, const char*> cases[] = {
        {"BFileExport", ".rtf"},   {"Esporta1", ".rtf"},        {"Esportapagine1", ".rtf"},
        {"SaveMobiEpub1", ".mobi"}, {"EsportaHtml1", ".htm"},    {"EsportaWinHelp1", ".rtf"},
        {"EsportaHtmlHelp1", ".hhp"}, {"EsportaJavaHelp1", ".hs"},
    };
    for (const auto& [item, extension] : cases) {
        SCOPED_TRACE(item);
        // Cleared in each round so that the count of one below refers to this entry alone.
        ShownDialogs().clear();
        ASSERT_TRUE(form->Item(item)->isEnabled());
        form->Item(item)->trigger();
        ASSERT_EQ(CountShown("TFexp"), 1);
        // For "SaveMobiEpub1", for example, the dialog must have been given the book's path with
        // ".mobi" in place of ".nxh".
        EXPECT_EQ(ShownDialogs().back().Given("Eprinc").toString().toStdString(), Stem() + extension);
    }
    EXPECT_FALSE(form->IsModified());
}

TEST_F(ExportCommandsTest, TheRegisteredExportDialogTakesTheFormatFromTheNameItIsGiven)
{
    RegisterConvertServices();
    ASSERT_TRUE(DialogFactories::Registered("TFexp"));
    // The upper-case ".RTF" shows that the case of the extension does not matter.
    const std::pair<const char*, int> cases[] = {{"/Libro.RTF", 2}, {"/Libro.hs", 11}, {"/Libro.htm", 0}};
    for (const auto& [name, code] : cases) {
        auto dialog = DialogFactories::Create("TFexp", form.get(), form->Editor());
        ASSERT_NE(dialog, nullptr);
        // The dialog is never shown: setting the name must itself choose the format, as the code
        // is read right afterwards.
        dialog->setProperty("Eprinc", QString::fromStdString(S(env.dir) + name));
        EXPECT_EQ(dialog->property("FormatCode").toInt(), code) << name;
    }
}

TEST_F(ExportCommandsTest, AChangedBookIsSavedFirstOrNotExported)
{
    std::string prefixSeen;
    TMainForm* window = form.get();
    // The prefix is read while the dialog is being shown, which proves that it was handed to the
    // converter before the dialog opened and not after.
    fakes.Add("TFexp", [&prefixSeen, window](QDialog&) {
        prefixSeen = window->mainNXHtoHtml().ExportPrefixCache;
        return int(QDialog::Accepted);
    });
    Reopen();
    form->mainNXHset().SetExpPrefix("pre_");
    form->SetModified(true);
    ASSERT_TRUE(form->IsModified());
    // Refusing to save abandons the export: no dialog is shown and the book stays changed.
    boxes.answerNext(platform::msgresult::No);
    form->Item("EsportaHtml1")->trigger();
    EXPECT_EQ(CountShown("TFexp"), 0) << "answered no";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Hay que guardar el archivo localmente primero.");
    EXPECT_TRUE(form->IsModified());

    // The same command, now with consent: the book is saved, the change mark goes, and only then
    // does the dialog open.
    boxes.answerNext(platform::msgresult::Yes);
    form->Item("EsportaHtml1")->trigger();
    EXPECT_EQ(CountShown("TFexp"), 1);
    EXPECT_FALSE(form->IsModified()) << "saved before the export";
    EXPECT_EQ(prefixSeen, "pre_");
    // The file is loaded into a second book, so the prefix is known to be on disk and not just in
    // the window's copy.
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(file));
    EXPECT_EQ(saved.GetExpPrefix(), "pre_");
}

TEST_F(ExportCommandsTest, DataTheDialogStoresMarksTheBookChanged)
{
    fakes.Add("TFexp", [](QDialog& d) {
        d.setProperty("EbookDataStored", true);
        // The dialog is cancelled on purpose: what it has already stored in the book counts as a
        // change whatever its result.
        return int(QDialog::Rejected);
    });
    Reopen();
    form->Item("SaveMobiEpub1")->trigger();
    EXPECT_EQ(CountShown("TFexp"), 1);
    EXPECT_TRUE(form->IsModified());
}

TEST_F(ExportCommandsTest, SavingInAnotherFormatOpensTheExportDialogOnceItExists)
{
    const std::string other = S(env.dir) + "/pagina.doc";
    DialogFactories::Unregister("TFexp"); // as before the dialog is registered
    boxes.answerNext(platform::msgresult::Ok);
    form->SaveToFile(other, -1, true, false);
    ASSERT_EQ(boxes.shown().size(), 1u) << "a warning until the dialog exists";
    // Without a dialog for the other format the save has to report failure, so that a caller does
    // not take the book as saved.
    EXPECT_FALSE(form->SaveSucceeded());

    fakes.Add("TFexp");
    form->SaveToFile(other, -2, true, false);
    ASSERT_EQ(CountShown("TFexp"), 1);
    // The name's own extension is replaced: "pagina.doc" reaches the dialog as "pagina.rtf".
    EXPECT_EQ(ShownDialogs().back().Given("Eprinc").toString().toStdString(), S(env.dir) + "/pagina.rtf");
    EXPECT_TRUE(form->SaveSucceeded());
    // Still the one box from the first attempt; with the dialog registered there is no warning.
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(ExportCommandsTest, AnImportThatBringsStylesRefreshesTheStyleBox)
{
    TNXHset* book = &form->mainNXHset();
    // Stands in for an import by adding a paragraph style straight to the window's book while the
    // dialog is being shown.
    fakes.Add("TFimp", [book](QDialog&) {
        book->NewObject(TOggettiHel::stileParagrafo)->SetName("Importado");
        return int(QDialog::Accepted);
    });
    Reopen();
    auto* styles = form->findChild<QComboBox*>(QStringLiteral("ParStyle"));
    // findText gives -1 when nothing matches. Checking this first makes sure the style found later
    // was brought by the import.
    EXPECT_EQ(styles->findText(QStringLiteral("Importado")), -1);
    form->Item("Importa1")->trigger();
    EXPECT_EQ(CountShown("TFimp"), 1);
    EXPECT_GE(styles->findText(QStringLiteral("Importado")), 0);
}

} // namespace exportCommandsTest
