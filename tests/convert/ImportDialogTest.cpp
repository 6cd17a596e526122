// The import dialog driven offscreen over a fake import host: files dropped
// from the desktop choose the format and keep only what it takes; chosen
// files are kept by their whole path; "&Importar" with only a selection in
// the file browser; each format's settings kept and shown again; the link
// page over a folder tree whose links also lead outside it; the formats
// that need the office suite; and the dialog opened by name.
#include "ImportFixture.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/u3impF.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uflview_controls.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace importDialogTest {

using namespace importfixture;

namespace {

// Each test gets a fresh book, a scratch folder and a real dialog over a fake host. Tests write
// input files with Write, drive the dialog through its public controls, then read back what it
// holds with Chosen and Codes or look at the book.
class ImportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slash is added here because the tests build paths as folder + name and compare them
        // as plain strings.
        folder = tometest::newScratchSubdir("importdlg").toStdString() + "/";
        // Saved settings outlive a dialog, so the sections of the formats are cleared before Open;
        // otherwise values kept by an earlier test would show up where defaults are expected.
        for (const TImportFormat& f : ImportFormats())
            DeleteSettingsSection("imp\\" + std::to_string(f.Code));
        WriteOption("impHTML", "1");
        book.NewBook();
        Open();
    }
    // Replaces the dialog and its host with new ones over the same book. Tests also call it
    // midway, to see what a closed dialog left in the settings or to have a changed
    // officeAvailable take effect.
    void Open()
    {
        // The old dialog has to go first: it writes its settings as it closes, and the new one
        // must find them already stored.
        dialog.reset();
        auto made = std::make_unique<ImportTestHost>(book);
        // The raw pointer is taken before the move below, which leaves made empty.
        host = made.get();
        // Set before the dialog is built, because the list of formats depends on whether the
        // office suite is there.
        host->fake.available = officeAvailable;
        dialog = std::make_unique<TFimp>(nullptr, std::move(made));
    }
    // Writes a file under the scratch folder, making subfolders named in it such as
    // "sitio/sub/b.html", and returns the path exactly as spelled, so tests can compare it with
    // what the dialog reports.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const QString path = QString::fromStdString(folder + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        tometest::writeFile(path, QByteArray::fromStdString(bytes));
        return folder + name;
    }
    std::vector<std::string> Chosen() const
    {
        std::vector<std::string> files;
        for (const QString& f : dialog->ChosenFiles())
            files.push_back(f.toStdString());
        return files;
    }
    // Reads the codes from the item data, in list order. That order is not numeric: with the
    // office suite, 5 and 6 come after 7.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (int i = 0; i < dialog->CBformato->count(); ++i)
            codes.push_back(dialog->CBformato->itemData(i).toInt());
        return codes;
    }

    exportfixture::ScopedUserFolders userFolders;
    platform::MessageBoxAnswerer boxes;
    std::string folder;
    TNXHset book;
    // Read by Open alone, so a change counts only from the next Open.
    bool officeAvailable = false;
    // Owned by the dialog, so it is valid only as long as that dialog; after Open, tests must go
    // through this member again and not through an older copy.
    ImportTestHost* host = nullptr;
    // Declared last so that it is destroyed first: closing writes settings, and the book and the
    // user folders above must still exist then.
    std::unique_ptr<TFimp> dialog;
};

} // namespace

TEST_F(ImportDialog, DroppingAnRtfThenATextFileChoosesRtfAndKeepsOnlyIt)
{
    const std::string rtf = Write("Carta.RTF", RtfPages({"hola"}));
    const std::string txt = Write("notas.txt", "notas");
    ASSERT_EQ(dialog->FormatCode(), 1);
    // Moves away from format 1, which the dialog starts with, so that finding 1 again after the
    // drop proves the drop chose it.
    dialog->SetFormat(4);
    // The drag and drop events hold only a pointer to this data, so it must outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(rtf)), QUrl::fromLocalFile(QString::fromStdString(txt))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &drop);
    EXPECT_EQ(dialog->FormatCode(), 1);
    EXPECT_EQ(dialog->CBformato->currentData().toInt(), 1);
    // The path as it is, upper-case extension and all.
    EXPECT_EQ(Chosen(), std::vector<std::string>{rtf});

    // A drop whose first file is of no listed kind does nothing.
    dialog->DropFiles({Write("foto.gif", "GIF89a"), Write("otra.rtf", RtfPages({"x"}))});
    // otra.rtf would suit the format shown, yet it is not added either: the first file decides for
    // the whole drop.
    EXPECT_EQ(Chosen(), std::vector<std::string>{rtf});
    // A further drop adds what the format takes.
    dialog->DropFiles({Write("mas.rtf", RtfPages({"y"})), Write("mas.txt", "z")});
    // The new file goes after the one already there, and mas.txt is left out because the format is
    // still 1.
    EXPECT_EQ(Chosen(), (std::vector<std::string>{rtf, folder + "mas.rtf"}));
}

// The two pages share a base name and differ only in extension, so a list keyed by anything less
// than the whole path would merge them.
TEST_F(ImportDialog, ChosenFilesAreKeptByTheirWholePath)
{
    const std::string html = Write("page.html", "<p>uno");
    const std::string htm = Write("page.htm", "<p>dos");
    dialog->AddFile(html);
    EXPECT_EQ(dialog->FormatCode(), 0);
    dialog->AddFile(htm);
    // Adding a file a second time neither repeats it nor moves it: the list stays html, htm.
    dialog->AddFile(html);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{html, htm}));
    // The file was never written: acceptance goes by the extension, in any letter case, against
    // the format now chosen.
    EXPECT_TRUE(dialog->AcceptsFile(folder + "X.HTM"));
    EXPECT_FALSE(dialog->AcceptsFile(folder + "x.rtf"));
    // The link page is offered for HTML only.
    EXPECT_TRUE(dialog->PageControl2->isTabVisible(dialog->PageControl2->indexOf(dialog->TSrecur)));
    dialog->SetFormat(4);
    EXPECT_FALSE(dialog->PageControl2->isTabVisible(dialog->PageControl2->indexOf(dialog->TSrecur)));
}

// Runs the import twice over the same listed folder, first with no selection and then with one
// file selected, so the second run also shows that a refused import leaves the dialog usable.
TEST_F(ImportDialog, ImportarTakesTheFileSelectedInTheBrowserWhenNoneWasChosen)
{
    Write("sel/uno.txt", "primera linea\r\n");
    Write("sel/dos.txt", "otra\r\n");
    dialog->SetFormat(4);
    dialog->Edit1->setText(QString::fromStdString(folder + "sel"));
    QTest::mouseClick(dialog->BCerca, Qt::LeftButton);
    // Nothing chosen, nothing selected: the warning, and the dialog stays.
    boxes.answerNext(platform::msgresult::Ok);
    dialog->KoFileListView1->clearSelection();
    dialog->BOkClick();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Es necesario escoger por lo menos un archivo");
    EXPECT_EQ(book.LiveObjectCount(0), 0);

    const QList<QTreeWidgetItem*> found = dialog->KoFileListView1->findItems("uno.txt", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Being the current item and being selected are separate states in a tree widget, so both are
    // set explicitly.
    dialog->KoFileListView1->setCurrentItem(found.front());
    found.front()->setSelected(true);
    dialog->BOkClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The selected row holds just a name; the dialog joins it to the listed folder and records the
    // result as a chosen file. dos.txt, listed but not selected, stays out.
    EXPECT_EQ(Chosen(), std::vector<std::string>{folder + "sel/uno.txt"});
    ASSERT_EQ(book.LiveObjectCount(0), 1);
    EXPECT_NE(book.ObjectAt(0, 0)->ReadDataBytes().find("primera linea"), std::string::npos);
    EXPECT_EQ(host->base.shownPage, 0);
}

TEST_F(ImportDialog, TheFolderFieldListsOnEnterAndTheListFollowsItAcrossFormats)
{
    for (const char* name : {"web/a.htm", "web/b.HTML", "web/c.html", "web/d.txt", "web/e.Htm"})
        Write(name, "<p>x</p>");
    // The dialog must be shown for the visibility check after Enter to mean something, and for the
    // field to take the focus.
    dialog->show();
    // Picks a format as a user would. Setting the index from code does not emit activated, so the
    // signal is emitted by hand. A failed assertion here leaves only the lambda, not the test.
    const auto choose = [this](int code) {
        const int at = dialog->CBformato->findData(code);
        ASSERT_GE(at, 0);
        dialog->CBformato->setCurrentIndex(at);
        emit dialog->CBformato->activated(at);
    };
    // Sorted, so that the comparison does not depend on the order in which the view shows its
    // rows.
    const auto listed = [this] {
        std::vector<std::string> names;
        for (int i = 0; i < dialog->KoFileListView1->topLevelItemCount(); ++i)
            names.push_back(dialog->KoFileListView1->topLevelItem(i)->text(0).toStdString());
        std::sort(names.begin(), names.end());
        return names;
    };
    choose(0);
    dialog->Edit1->setFocus();
    dialog->Edit1->setText(QString::fromStdString(folder + "web"));
    QTest::keyClick(dialog->Edit1, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "Enter in the folder field starts no import";
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(book.LiveObjectCount(0), 0);
    // The folder was typed without a final slash and the list reports it with one, which is why
    // the later comparisons pass the field's text through withSlash.
    EXPECT_EQ(dialog->KoFileListView1->Directory(), folder + "web/");
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.htm", "b.HTML", "c.html", "e.Htm"}))
        << "HTML pages by either extension, in any letter case";

    // A format whose folder is gone: the field and the list show the same.
    WriteSetting("imp\\4", "impPathInWindow", folder + "ya-no-existe");
    // Choosing the format reads its stored section, so the missing folder had to be planted before
    // this call. Which folder is shown instead is left open; field and list must merely agree.
    choose(4);
    EXPECT_EQ(platform::withSlash(dialog->Edit1->text().toStdString()), dialog->KoFileListView1->Directory());
    // Format 0 gets its own folder back, because leaving it stored what was in the field.
    choose(0);
    EXPECT_EQ(platform::withSlash(dialog->Edit1->text().toStdString()), folder + "web/");
    EXPECT_EQ(dialog->KoFileListView1->Directory(), folder + "web/");
}

// Gives format 2 values unlike the defaults, switches to format 0 and back through a reopened
// dialog, and checks that neither format's values leak into the other's.
TEST_F(ImportDialog, EachFormatKeepsItsSettings)
{
    dialog->SetFormat(2);
    dialog->Edit1->setText(QString::fromStdString(folder));
    dialog->Cbgif->setChecked(true);
    dialog->CBsummary->setChecked(false);
    dialog->ENumParPerPag->setValue(40);
    dialog->Etit->setValue(7);
    // Switching stores the values of format 2 and loads those of format 0, so the controls change
    // without being touched.
    dialog->SetFormat(0);
    // HTML has its defaults, and the keep-scripts switch off.
    EXPECT_FALSE(dialog->Cbgif->isChecked());
    EXPECT_TRUE(dialog->CBsummary->isChecked());
    EXPECT_EQ(dialog->ENumParPerPag->value(), 100);
    EXPECT_EQ(dialog->Etit->value(), 4);
    EXPECT_FALSE(dialog->CBkeepScripts->isChecked());
    dialog->CBskipTable->setChecked(true);
    dialog->CBkeepScripts->setChecked(true);
    Open(); // closing writes the shown format's settings
    EXPECT_EQ(ReadSetting("imp\\0", "keepScripts"), "1");
    EXPECT_EQ(ReadSetting("imp\\2", "numParPerPag"), "40");
    dialog->SetFormat(2);
    EXPECT_EQ(dialog->Edit1->text().toStdString(), folder);
    EXPECT_TRUE(dialog->Cbgif->isChecked());
    EXPECT_FALSE(dialog->CBsummary->isChecked());
    EXPECT_EQ(dialog->ENumParPerPag->value(), 40);
    EXPECT_EQ(dialog->Etit->value(), 7);
    dialog->SetFormat(0);
    EXPECT_TRUE(dialog->CBskipTable->isChecked());
    EXPECT_TRUE(dialog->CBkeepScripts->isChecked());
    // The keep-scripts switch reaches the HTML converter.
    const std::string page = Write("s.html", "<p>x</p><script>alert(1)</script>");
    dialog->AddFile(page);
    dialog->BOkClick();
    // host is the one made by the last Open, and its converter receives the switch only when the
    // import runs, hence the check after BOkClick.
    EXPECT_TRUE(host->html.KeepScripts);
}

TEST_F(ImportDialog, TheLinkPageListsThePagesInsideTheStartFoldersTree)
{
    Write("afuera.html", "<p>fuera");
    // This link climbs two folders from sitio/sub and so leaves sitio, the start page's folder,
    // just as the one in index.html does with a single step.
    Write("sitio/sub/b.html", "<p>b <a href=\"../../afuera.html\">fuera</a>");
    Write("sitio/a.html", "<p>a <a href=\"sub/b.html\">b</a> <a href=\"http://example.com/x.html\">web</a>");
    const std::string root =
        Write("sitio/index.html", "<p><a href=\"a.html\">a</a> <a href=\"../afuera.html\">fuera</a> "
                                  "<a href=\"a.html\">otra vez</a>");
    dialog->AddFile(root);
    dialog->SetErootText(QString::fromStdString(root));
    // The link page must be in front for the last step of the test, which imports from it.
    EXPECT_EQ(dialog->PageControl2->currentWidget(), dialog->TSrecur);
    // More than the tree needs: index.html leads to a.html and that to sub/b.html, two steps deep.
    dialog->ELivelli->setValue(5);
    dialog->BDetListaClick();
    std::vector<std::string> listed;
    for (int i = 0; i < dialog->LVpages->topLevelItemCount(); ++i)
        listed.push_back(dialog->LVpages->topLevelItem(i)->text(0).toStdString());
    // Pages come in the order they are reached, the start page first. a.html is linked twice but
    // listed once; the outside page and the web address are missing.
    EXPECT_EQ(listed, (std::vector<std::string>{root, folder + "sitio/a.html", folder + "sitio/sub/b.html"}));
    EXPECT_EQ(dialog->LabNum->text(), "(3)");
    EXPECT_TRUE(dialog->ProgressBar1->isHidden());

    // Depth 0: the start page alone.
    dialog->ELivelli->setValue(0);
    dialog->BDetListaClick();
    EXPECT_EQ(dialog->LVpages->topLevelItemCount(), 1);

    // Importing from the link page with an emptied list makes the list first.
    dialog->ELivelli->setValue(5);
    dialog->LVpages->clear();
    dialog->BOkClick();
    // The start page is both a chosen file and the first row of the list, yet it enters the book
    // once: three pages, three objects.
    EXPECT_EQ(book.LiveObjectCount(0), 3);
}

TEST_F(ImportDialog, AStartPageNamedByAnotherPathIsImportedOnce)
{
    // Every page links back to the start page, which is typed with a detour.
    Write("sitio/a.html", "<p>a <a href=\"index.html\">inicio</a> <a href=\"b.html\">b</a>");
    Write("sitio/b.html", "<p>b <a href=\"./index.html\">inicio</a> <a href=\"a.html\">a</a>");
    Write("sitio/index.html", "<p><a href=\"a.html\">a</a> <a href=\"b.html\">b</a> <a href=\"a.html\">a</a>");
    const std::string root = folder + "sitio/sub/../index.html";
    // The folder must exist for the detour through "sub/.." to lead to a file on systems that
    // resolve each step of a path.
    QDir().mkpath(QString::fromStdString(folder + "sitio/sub"));
    dialog->AddFile(root);
    dialog->SetErootText(QString::fromStdString(root));
    ASSERT_EQ(dialog->PageControl2->currentWidget(), dialog->TSrecur);
    dialog->ELivelli->setValue(3);
    dialog->BDetListaClick();
    std::vector<std::string> listed;
    for (int i = 0; i < dialog->LVpages->topLevelItemCount(); ++i)
        listed.push_back(dialog->LVpages->topLevelItem(i)->text(0).toStdString());
    // The start page keeps the spelling it was typed with, while the links back to index.html are
    // recognised as the same file and add no second row.
    EXPECT_EQ(listed, (std::vector<std::string>{root, folder + "sitio/a.html", folder + "sitio/b.html"}));
    dialog->BOkClick();
    EXPECT_EQ(book.LiveObjectCount(0), 3);
}

TEST_F(ImportDialog, WordFormatsAreListedOnlyWithTheOfficeSuite)
{
    EXPECT_EQ(Codes(), (std::vector<int>{0, 1, 2, 3, 4, 7}));
    // The content is no real document: only the extension matters for choosing a format.
    dialog->AddFile(Write("carta.doc", "x"));
    EXPECT_EQ(dialog->FormatCode(), 1) << "no format takes it: the format stays";
    officeAvailable = true;
    Open();
    EXPECT_EQ(Codes(), (std::vector<int>{0, 1, 2, 3, 4, 7, 5, 6}));
    dialog->AddFile(folder + "carta.doc");
    EXPECT_EQ(dialog->FormatCode(), 5);
}

// The failure is raised from inside the running import through the fake host's beforeFile hook,
// which also looks at the dialog at that moment, when the import has begun and not yet returned.
TEST_F(ImportDialog, AnImportThatFailsIsReportedAndTheDialogStays)
{
    officeAvailable = true;
    Open();
    // While it runs, its controls rest and Cancel does not end it.
    bool resting = false;
    // Both flags start at the value that fails the checks below, so a hook that never ran cannot
    // pass unnoticed.
    bool closed = true;
    // Capturing the locals by reference is sound because the import runs to its end inside the
    // click, before they go out of scope.
    host->fake.beforeFile = [&](int) {
        resting = !dialog->CBformato->isEnabled() && !dialog->BOk->isEnabled() && !dialog->PageControl1->isEnabled();
        // A dialog that was never shown counts as hidden, so it is shown first; otherwise the
        // check after clicking Cancel would say nothing.
        dialog->show();
        QTest::mouseClick(dialog->BAnnulla, Qt::LeftButton);
        closed = dialog->isHidden();
        // The exception's text, in UTF-8, is what the message box must show word for word.
        throw std::runtime_error("la conversi\xC3\xB3n se detuvo");
    };
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    dialog->AddFile(Write("carta.doc", "x"));
    ASSERT_EQ(dialog->FormatCode(), 5);
    boxes.answerNext(platform::msgresult::Ok);
    QTest::mouseClick(dialog->BOk, Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "la conversi\xC3\xB3n se detuvo");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(book.LiveObjectCount(0), 0);
    EXPECT_TRUE(resting);
    EXPECT_FALSE(closed);
    // The controls disabled for the run are given back on the failing path too, so the user can
    // try again.
    EXPECT_TRUE(dialog->BOk->isEnabled());
}

TEST_F(ImportDialog, PhaseTenStepsTheBarOtherPhasesTheStatus)
{
    dialog->ImportProgress(nullptr, 0, 0, 10);
    EXPECT_FALSE(dialog->ProgressBar1->isHidden());
    EXPECT_EQ(dialog->ProgressBar1->value(), 1);
    // With the call above this makes 100 steps: the bar climbs to 99 and the hundredth puts it
    // back to 0.
    for (int i = 0; i < 99; ++i)
        dialog->ImportProgress(nullptr, 0, 0, 10);
    EXPECT_EQ(dialog->ProgressBar1->value(), 0) << "at 100 it starts again";
    // Position 3 of 4 gives 3 * 100 / 4 = 75 percent. A phase other than 10 also hides the bar
    // again.
    dialog->ImportProgress(nullptr, 3, 4, 1);
    EXPECT_EQ(dialog->LabelStatus->text(), "Importando, fase 1: 75%");
    EXPECT_TRUE(dialog->ProgressBar1->isHidden());
}

TEST_F(ImportDialog, OpenedByNameWithItsProperties)
{
    // The factory knows the dialog's name only after this registration, so it must come before
    // Create.
    RegisterPrintServices();
    ASSERT_TRUE(DialogFactories::Registered("TFimp"));
    // The caller gets a plain QDialog, so everything below goes through named properties and never
    // through TFimp itself.
    std::unique_ptr<QDialog> made = DialogFactories::Create("TFimp", nullptr, nullptr);
    ASSERT_TRUE(made);
    const std::string rtf = Write("a.rtf", RtfPages({"a"}));
    // Setting the files also chooses the format by extension, as AddFile does: an .rtf gives code
    // 1.
    made->setProperty("FilesScelti", QStringList{QString::fromStdString(rtf)});
    EXPECT_EQ(made->property("FormatCode").toInt(), 1);
    EXPECT_EQ(made->property("FilesScelti").toStringList(), QStringList{QString::fromStdString(rtf)});
    made->setProperty("FormatCode", 0);
    made->setProperty("Eroot", QString::fromStdString(folder + "i.html"));
    EXPECT_EQ(made->property("Eroot").toString().toStdString(), folder + "i.html");
    EXPECT_FALSE(made->property("PanelImp").toBool());
    made->setProperty("PanelImp", true);
    EXPECT_TRUE(made->property("PanelImp").toBool());
}

// The background picture comes from the insert-picture dialog: a loose one
// stays the dialog's until the import puts it into the book.
TEST_F(ImportDialog, BackgroundPictureIsChosenThroughThePictureDialog)
{
    auto loose = std::make_unique<TNXHoggetto>();
    loose->SetOwner(&book);
    loose->SetType(TOggettiHel::immagine);
    // Kept before the object is moved into the host, to check later that the dialog holds this
    // very object and not a copy.
    TNXHoggetto* disk = loose.get();
    host->base.pictureFromDisk = std::move(loose);
    dialog->ChooseBackground();
    EXPECT_EQ(dialog->Background(), disk);
    EXPECT_TRUE(dialog->CBsfondo->isChecked());

    // Unlike the loose picture, this one is created by the book and has an id there, which the
    // next opening of the picture dialog can preselect.
    TNXHoggetto* own = book.NewObject(TOggettiHel::immagine);
    host->base.pictureFromBook = own;
    dialog->ChooseBackground();
    EXPECT_EQ(dialog->Background(), own);
    ASSERT_EQ(host->base.preselected.size(), 2u);
    // -1 stands for no preselected picture, since none had been chosen at the first opening.
    EXPECT_EQ(host->base.preselected[0], -1);

    dialog->ChooseBackground();
    ASSERT_EQ(host->base.preselected.size(), 3u);
    EXPECT_EQ(host->base.preselected[2], own->GetId());
    // Unticking the box drops the background, so the checkbox and Background() cannot disagree.
    dialog->CBsfondo->setChecked(false);
    EXPECT_EQ(dialog->Background(), nullptr);
}

// CSS numbers keep their decimals, rounded to the nearest whole unit: a
// page and its style sheet imported through "&Importar", the book saved
// and opened again.
TEST_F(ImportDialog, CssNumbersAreReadWithTheirDecimals)
{
    // The comment right above a rule names the style it becomes, here "Cuerpo", and the a.s1 rule
    // supplies the link size of the same style.
    Write("css/estilo.css", "/* hoja */\r\n"
                            "/* Cuerpo */\r\n"
                            "div.s1 {font-family: Arial; font-size: 12.6pt; line-height: 1.25; margin-left: 12.4px}\r\n"
                            "a.s1 {font-size: 9.5pt}\r\n");
    // Sizes in points; lengths in pixels at 96 per inch, worked out by hand
    // (no unit: millimetres).
    const struct {
        const char* word;
        const char* size;
        // The size expected in the markup, with halves going up: 10.5 gives 11, .5 gives 1, 9.49
        // gives 9 and 36.5 gives 37 despite its leading space.
        int points;
    } sizes[] = {{"diez", "10.5pt", 11},   {"medio", ".5pt", 1},    {"casi", "9.49pt", 9},
                 {"entero", "14pt", 14},   {"coma", "10,5pt", 10},  {"pixeles", "12.4px", 10},
                 {"em", "0.5em", 10},      {"nada", "pt", 10},      {"grande", " 36.5pt", 37}};
    // The inline style overrides the class for line height and left margin, so the paragraph must
    // show 1.5 and 20.6 while the named style keeps 1.25 and 12.4.
    std::string body = "<div class=\"s1\" style=\"line-height: 1.5; margin-left: 20.6px; text-indent: 0.5em\">";
    for (const auto& s : sizes)
        body += std::string("<font style=\"font-size: ") + s.size + "\">" + s.word + "</font> ";
    body += "</div>";
    const std::string page =
        Write("css/pagina.html", "<html><head><link rel=\"stylesheet\" href=\"estilo.css\"></head><body>" + body +
                                     "</body></html>");
    dialog->AddFile(page);
    ASSERT_EQ(dialog->FormatCode(), 0);
    dialog->BOkClick();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const std::string file = folder + "css.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));

    TNXHset reopened;
    ASSERT_TRUE(LoadBook(reopened, file));
    std::string markup;
    for (int32_t k = 0; k < reopened.ObjectCount(0); ++k) {
        const std::string m = reopened.ObjectAt(0, k)->ReadDataBytes();
        // Only the imported page contains this word, which tells its object apart from others in
        // the reopened book.
        if (m.find("pixeles") != std::string::npos)
            markup = m;
    }
    ASSERT_FALSE(markup.empty());
    for (const auto& s : sizes) {
        // The leading ">" finds the word directly after its tag and not inside another word; "em"
        // alone could match almost anywhere.
        const size_t word = markup.find(std::string(">") + s.word);
        ASSERT_NE(word, std::string::npos) << s.word << " in " << markup;
        const size_t tag = markup.rfind("<Y ", word);
        ASSERT_NE(tag, std::string::npos) << markup;
        // Runs from the nearest "<Y " before the word up to and including the ">", so only that
        // word's own tag is searched.
        const std::string run = markup.substr(tag, word + 1 - tag);
        // The spaces on both sides keep a short number from matching a longer one, such as s1
        // inside s10 or s11.
        EXPECT_NE(run.find(" s" + std::to_string(s.points) + " "), std::string::npos)
            << s.size << ": " << run;
    }
    // The paragraph: 1.5 mm of line height, 20.6 pixels of margin, half a
    // millimetre of indent.
    const size_t paragraph = markup.find("<Z ");
    ASSERT_NE(paragraph, std::string::npos) << markup;
    const std::string keys = markup.substr(paragraph, markup.find('>', paragraph) - paragraph);
    // At 96 pixels per 25.4 mm, 1.5 mm is 5.67, so L6; 0.5 mm is 1.89, so I2; the margin of 20.6
    // pixels rounds to l21.
    for (const char* key : {" L6 ", " l21 ", " I2 "})
        EXPECT_NE(keys.find(key), std::string::npos) << key << " in " << keys;

    // The named style of the sheet: 12.6 points, a link of 9.5, 1.25 mm of
    // line height, 12.4 pixels of margin.
    TNXHoggetto* style = reopened.FindStyle("Cuerpo");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Rec().Get(RecStyle::FontSize), 13);
    EXPECT_EQ(style->Rec().Get(RecStyle::LinkSize), 10);
    // 1.25 mm * 96 / 25.4 = 4.72, rounded to 5.
    EXPECT_EQ(style->Rec().Get(RecStyle::LineHeight), 5);
    EXPECT_EQ(style->Rec().Get(RecStyle::LeftMargin), 12);
}

// A size a page or its style sheet gives beyond what the style dialog
// allows (1 to 1000 points) is imported as the nearest size it allows: the
// page imported through "&Importar", the book saved and opened again.
TEST_F(ImportDialog, CssSizesStayWithinWhatTheStyleDialogAllows)
{
    // The two styles are mirror images: one has a huge text size and a zero link size, the other
    // the reverse, so each limit is checked on both fields.
    Write("talla/estilo.css", "/* hoja */\r\n"
                              "/* Enorme */\r\n"
                              "div.s1 {font-family: Arial; font-size: 99999pt}\r\n"
                              "a.s1 {font-size: 0pt}\r\n"
                              "/* Nula */\r\n"
                              "div.s2 {font-size: 0pt}\r\n"
                              "a.s2 {font-size: 5000pt}\r\n");
    const struct {
        const char* word;
        const char* size;
        // Both ends are tested after rounding as well: 1000.6 would round to 1001 and is held at
        // 1000, 0.4 would round to 0 and is raised to 1, while 1, 12 and 1000 pass unchanged.
        int points;
    } sizes[] = {{"enorme", "99999pt", 1000}, {"tope", "1000pt", 1000}, {"pasado", "1000.6pt", 1000},
                 {"cero", "0pt", 1},          {"minimo", "0.4pt", 1},   {"uno", "1pt", 1},
                 {"normal", "12pt", 12}};
    std::string body = "<div class=\"s1\">";
    for (const auto& s : sizes)
        body += std::string("<font style=\"font-size: ") + s.size + "\">" + s.word + "</font> ";
    body += "</div>";
    const std::string page = Write("talla/pagina.html", "<html><head><link rel=\"stylesheet\" href=\"estilo.css\">"
                                                        "</head><body>" + body + "</body></html>");
    dialog->AddFile(page);
    ASSERT_EQ(dialog->FormatCode(), 0);
    dialog->BOkClick();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const std::string file = folder + "talla.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));

    TNXHset reopened;
    ASSERT_TRUE(LoadBook(reopened, file));
    std::string markup;
    for (int32_t k = 0; k < reopened.ObjectCount(0); ++k) {
        const std::string m = reopened.ObjectAt(0, k)->ReadDataBytes();
        // The search is case-sensitive, so the style name "Enorme" is not mistaken for the page's
        // word "enorme".
        if (m.find("enorme") != std::string::npos)
            markup = m;
    }
    ASSERT_FALSE(markup.empty());
    for (const auto& s : sizes) {
        const size_t word = markup.find(std::string(">") + s.word);
        ASSERT_NE(word, std::string::npos) << s.word << " in " << markup;
        const size_t tag = markup.rfind("<Y ", word);
        ASSERT_NE(tag, std::string::npos) << markup;
        const std::string run = markup.substr(tag, word + 1 - tag);
        // The closing space matters most here: without it, s1 would also be found in s1000 and the
        // lower limit would not really be tested.
        EXPECT_NE(run.find(" s" + std::to_string(s.points) + " "), std::string::npos) << s.size << ": " << run;
    }
    // The sheet's named styles and their links.
    const struct {
        const char* name;
        int size;
        // Limited apart from the text size: Enorme goes from 99999 to 1000 with its link raised
        // from 0 to 1, and Nula from 0 to 1 with its link cut from 5000 to 1000.
        int link;
    } styles[] = {{"Enorme", 1000, 1}, {"Nula", 1, 1000}};
    for (const auto& st : styles) {
        TNXHoggetto* style = reopened.FindStyle(st.name);
        ASSERT_NE(style, nullptr) << st.name;
        EXPECT_EQ(style->Rec().Get(RecStyle::FontSize), st.size) << st.name;
        EXPECT_EQ(style->Rec().Get(RecStyle::LinkSize), st.link) << st.name;
    }
}

} // namespace importDialogTest
