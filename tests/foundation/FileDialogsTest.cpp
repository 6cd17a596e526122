/*
 * Runs the open, save and folder pickers, the writable-folder check and the two input prompts in
 * scratch folders and checks what they return. Each of these calls returns only once its dialog is
 * closed, so a test first constructs a DialogDriver with a callback and then makes the call. The
 * callback gets the open dialog, finds widgets by object name, fills them in and closes the dialog
 * by accepting or rejecting it. What it saw travels out in captured locals, which are compared
 * after the call returns.
 */
#include "foundation/DialogsNew.h"
#include "foundation/uflview_path.h"

#include "DialogDriver.h"
#include "TestEnv.h"
#include "platform/FileFaults.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace fileDialogsTest {

using tometest::DialogDriver;
using tometest::newScratchSubdir;
using tometest::readFile;
using tometest::writeFile;

namespace {

std::string u(const QString& s)
{
    return s.toStdString();
}

// qobject_cast gives null for a dialog of another class. EXPECT_NE records that and goes on,
// because the ASSERT macros cannot be used in a function that returns a value.
QFileDialog* fileDialog(QDialog* dialog)
{
    auto* d = qobject_cast<QFileDialog*>(dialog);
    EXPECT_NE(d, nullptr);
    return d;
}

// Types a name into the file dialog's name field and confirms it.
void typeAndAccept(QFileDialog* dialog, const QString& text)
{
    // "fileNameEdit" is the object name of the line edit in Qt's own widget-based file dialog; a
    // native platform dialog would have no such child to find.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    // QFileDialog declares accept() protected while QDialog has it public, so the call goes
    // through the base class. It is virtual, so the file dialog's own handling of the typed name
    // still runs.
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace

// A filter text is a run of description and pattern parts separated by bars. In the first row the
// semicolon in "*.bmp;*.jpg" becomes a blank and "*.*" becomes "*". A description that already
// ends with its patterns in parentheses does not get them twice, blanks around patterns are
// dropped, and a last description without a pattern yields no entry.
TEST(FileFilters, WindowsFilterTextsBecomeQtNameFilters)
{
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"Pictures|*.bmp;*.jpg|All files|*.*", {"Pictures (*.bmp *.jpg)", "All files (*)"}},
        {"JPEG (*.jpg)|*.jpg", {"JPEG (*.jpg)"}},
        {"Web pages (*.htm;*.html)|*.htm;*.html", {"Web pages (*.htm *.html)"}},
        {"Html| *.htm ; *.html ", {"Html (*.htm *.html)"}},
        // ".htm" alone takes ".html" pages too.
        {"Otros formatos|*.htm;*.rtf", {"Otros formatos (*.htm *.rtf *.html)"}},
        {"Paginas|*.HTM", {"Paginas (*.HTM *.html)"}},
        {"Text|*.txt|Left without pattern", {"Text (*.txt)"}},
        {"|*.tbk", {"(*.tbk)"}},
        {"", {}},
    };
    // The filter is streamed into the message because a failure in a loop would otherwise not tell
    // which row it came from.
    for (const Case& c : cases)
        EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;

    // SplitFilter leaves "*.*" as written, so turning it into "*" belongs to the later step that
    // builds the Qt name filters.
    const auto entries = SplitFilter("Pictures|*.bmp;*.jpg|All files|*.*");
    // Must be an ASSERT: the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].patterns, (std::vector<std::string> {"*.bmp", "*.jpg"}));
    EXPECT_EQ(entries[1].description, "All files");
    EXPECT_EQ(entries[1].patterns, (std::vector<std::string> {"*.*"}));
}

TEST(FileDialogs, PlainOpenShowsTheFiltersAndReturnsTheChosenFile)
{
    const QString dir = newScratchSubdir("open");
    writeFile(dir + "/page.htm", "x");
    writeFile(dir + "/picture.jpg", "x");

    TKoOpenDialog open;
    open.SetFilter("Web pages|*.htm;*.html|Pictures|*.jpg");
    open.SetInitialDir(u(dir));
    open.SetTitle("Abrir");
    QStringList shownFilters;
    QString shownTitle;
    QString shownDir;
    DialogDriver driver([&](QDialog* d) {
        QFileDialog* dialog = fileDialog(d);
        shownFilters = dialog->nameFilters();
        shownTitle = dialog->windowTitle();
        shownDir = dialog->directory().absolutePath();
        // A bare name is typed here, so the full path expected below also proves that it was
        // resolved against the initial folder.
        typeAndAccept(dialog, "picture.jpg");
    });
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(shownFilters, QStringList({"Web pages (*.htm *.html)", "Pictures (*.jpg)"}));
    EXPECT_EQ(shownTitle, "Abrir");
    EXPECT_EQ(shownDir, QDir(dir).absolutePath());
    EXPECT_EQ(open.FileName(), u(dir + "/picture.jpg"));

    // Cancelled: the name stays.
    DialogDriver cancel([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(open.Execute());
    // Execute would have to return false for a dialog that never opened too; Answered shows that
    // the callback ran and that the refusal came from its reject().
    EXPECT_TRUE(cancel.Answered());
    EXPECT_EQ(open.FileName(), u(dir + "/picture.jpg"));
}

TEST(FileDialogs, PlainSaveAddsTheDefaultExtensionAndAsksOnlyWhenTold)
{
    const QString dir = newScratchSubdir("save");
    writeFile(dir + "/old.tbk", "keep");

    TKoSaveDialog save;
    save.SetDefaultExt("tbk");
    save.SetInitialDir(u(dir));
    // Starts as the opposite of the value expected after the first run, so that a callback that
    // never ran cannot pass the check.
    bool confirmsOverwrite = true;
    DialogDriver driver([&](QDialog* d) {
        QFileDialog* dialog = fileDialog(d);
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        typeAndAccept(dialog, "new");
    });
    ASSERT_TRUE(save.Execute());
    EXPECT_FALSE(confirmsOverwrite);
    // "new" was typed without an extension, and the default "tbk" was appended with the dot
    // supplied: "new" becomes "new.tbk".
    EXPECT_EQ(save.FileName(), u(dir + "/new.tbk"));

    // The same object is run again with only the options changed, so the different answer about
    // overwriting comes from ofOverwritePrompt alone.
    save.SetOptions({ofOverwritePrompt});
    DialogDriver again([&](QDialog* d) {
        confirmsOverwrite = !fileDialog(d)->testOption(QFileDialog::DontConfirmOverwrite);
        d->reject();
    });
    EXPECT_FALSE(save.Execute());
    EXPECT_TRUE(confirmsOverwrite);
}

TEST(FileDialogs, HookedSaveReportsTheLiveFilterAndTakesAProposedName)
{
    const QString dir = newScratchSubdir("saveas");
    TKovoSaveDialog save;
    save.SetFilter("Book|*.tbk|Web page|*.htm");
    // Filter indexes count from 1 while rows of the type combo count from 0: index 1 is "Book",
    // and the row 1 picked below is index 2, "Web page".
    save.SetFilterIndex(1);
    save.SetInitialDir(u(dir) + "/");
    EXPECT_EQ(save.InitialDir(), u(dir));
    save.SetOptions({ofOverwritePrompt});

    int shows = 0;
    int closes = 0;
    std::vector<int> liveIndexes;
    bool windowWhileOpen = false;
    // DialogWindow is read inside the event because it is set only while the dialog is up; after
    // Execute it is expected to be null again.
    save.OnShow = [&](QObject*) { ++shows; windowWhileOpen = save.DialogWindow() != nullptr; };
    save.OnClose = [&](QObject*) { ++closes; };
    // The handler reads FilterIndex while the dialog is still open, so the property has to follow
    // the user's pick at once and not just when Execute returns. Setting FileName from here has to
    // reach the open dialog, since the driver accepts without typing a name.
    save.OnTypeChange = [&](QObject*) {
        liveIndexes.push_back(save.FilterIndex());
        if (save.FilterIndex() == 2)
            save.SetFileName(u(dir) + "/proposed.htm");
    };
    DialogDriver driver([&](QDialog* d) {
        QFileDialog* dialog = fileDialog(d);
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        // The user picks the second type in the list of types.
        types->setFocus();
        types->setCurrentIndex(1);
        // QComboBox emits activated and textActivated only for a choice made by the user, not for
        // setCurrentIndex, so both signals are emitted by hand after the row has moved.
        emit types->activated(1);
        emit types->textActivated(types->itemText(1));
        d->accept();
    });
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(windowWhileOpen);
    EXPECT_EQ(save.DialogWindow(), nullptr);
    // Exactly one report with index 2: opening the dialog with index 1 raised none, and neither
    // the second signal nor the name set inside the handler raised another.
    EXPECT_EQ(liveIndexes, std::vector<int> {2});
    EXPECT_EQ(save.FilterIndex(), 2);
    EXPECT_EQ(save.FileName(), u(dir) + "/proposed.htm");
    EXPECT_EQ(save.SelectedFiles(), std::vector<std::string> {u(dir) + "/proposed.htm"});
}

TEST(FileDialogs, HookedOpenWithMultiSelectionListsEveryChosenFile)
{
    const QString dir = newScratchSubdir("multi");
    writeFile(dir + "/one.txt", "1");
    writeFile(dir + "/two.txt", "2");
    TKovoOpenDialog open;
    open.SetOptions({ofAllowMultiSelect, ofFileMustExist});
    open.SetInitialDir(u(dir));
    // Several names go into the one name field, each in double quotes with a blank between them,
    // which is how QFileDialog tells them apart.
    DialogDriver driver([&](QDialog* d) { typeAndAccept(fileDialog(d), "\"one.txt\" \"two.txt\""); });
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.SelectedFiles(), (std::vector<std::string> {u(dir + "/one.txt"), u(dir + "/two.txt")}));
    // With several files chosen, FileName is the first of SelectedFiles.
    EXPECT_EQ(open.FileName(), u(dir + "/one.txt"));
}

TEST(FileDialogs, InitialDirDropsOneTrailingDelimiterButTheRootKeepsIt)
{
    TKovoOpenDialog open;
    open.SetInitialDir("/");
    // Dropping the only slash here would leave an empty text, which no longer names the root.
    EXPECT_EQ(open.InitialDir(), "/");
    open.SetInitialDir("/home/user/");
    EXPECT_EQ(open.InitialDir(), "/home/user");
    open.SetInitialDir("/home/user");
    EXPECT_EQ(open.InitialDir(), "/home/user");
}

TEST(PathDialog, ShowsTheStatusTextAndReturnsTheFolderWithoutDelimiter)
{
    const QString dir = newScratchSubdir("pick");
    QDir().mkpath(dir + "/chosen");
    TPathDialog picker;
    // The options a new picker starts with; the checks below for folders only and for the status
    // text rely on them, as the test sets none itself.
    EXPECT_EQ(picker.Options(), TPathOptions({pfReturnOnlyFSDirs, pfStatusText}));
    picker.SetStatusText("Carpeta de exportación");
    picker.SetDirectory(u(dir));
    QString title;
    bool dirsOnly = false;
    DialogDriver driver([&](QDialog* d) {
        QFileDialog* dialog = fileDialog(d);
        title = dialog->windowTitle();
        dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir).absolutePath());
        // An absolute path with a closing slash is typed, so the expected "/chosen" without it
        // shows that the picker removes the delimiter from its result.
        typeAndAccept(dialog, dir + "/chosen/");
    });
    ASSERT_TRUE(picker.Execute());
    // The status text appears as the window title of the dialog.
    EXPECT_EQ(title, "Carpeta de exportación");
    EXPECT_TRUE(dirsOnly);
    EXPECT_EQ(picker.Directory(), u(dir + "/chosen"));

    DialogDriver root([&](QDialog* d) { typeAndAccept(fileDialog(d), "/"); });
    ASSERT_TRUE(picker.Execute());
    // The root is the exception to the removed delimiter, as "/" without its slash would be empty.
    EXPECT_EQ(picker.Directory(), "/");

    DialogDriver cancel([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(picker.Execute());
    // The folder of the previous successful run stays after a cancel.
    EXPECT_EQ(picker.Directory(), "/");
}

TEST(WritableFolder, AWritableFolderIsTakenAsItIsAndNoFileOfTheUserIsTouched)
{
    const QString dir = newScratchSubdir("writable");
    // A file with the name a fixed probe would use stays as it was.
    writeFile(dir + "/_tmp.test.txt", "user data");
    // This driver's callback fails the test if a dialog opens at all, and the Answered check at
    // the end confirms that it was never called.
    DialogDriver noDialog([](QDialog*) { ADD_FAILURE() << "no question expected"; });
    std::string result;
    EnsureWritableFolder(u(dir), "status", result);
    EXPECT_EQ(result, u(dir));
    EXPECT_EQ(readFile(dir + "/_tmp.test.txt"), "user data");
    // Hidden files are listed as well, so a leftover probe file whose name begins with a dot would
    // also show up.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList {"_tmp.test.txt"});

    // A missing folder is made with its parents.
    EnsureWritableFolder(u(dir) + "/new/deeper/", "status", result);
    // The result is the text as it was passed, closing slash included, unlike the folder a
    // TPathDialog returns.
    EXPECT_EQ(result, u(dir) + "/new/deeper/");
    EXPECT_TRUE(QFileInfo(dir + "/new/deeper").isDir());
    EXPECT_TRUE(QDir(dir + "/new/deeper").isEmpty());
    EXPECT_FALSE(noDialog.Answered());
}

TEST(WritableFolder, AFolderThatCannotBeWrittenAsksForAnotherOne)
{
    namespace ff = platform::filefaults;
    const QString locked = newScratchSubdir("locked");
    const QString other = newScratchSubdir("other");
    ff::Scope faults;
    // Creating files is made to fail for this one folder through the fault layer instead of
    // through permissions, which would not stop a run as root. The folder chosen in the dialog is
    // not affected and can be accepted.
    ff::FailCreate(u(locked));

    QString title;
    DialogDriver choose([&](QDialog* d) {
        title = d->windowTitle();
        typeAndAccept(fileDialog(d), other);
    });
    std::string result;
    EnsureWritableFolder(u(locked), "Elija una carpeta", result);
    // The status argument of EnsureWritableFolder ends up as the title of the picker it opens.
    EXPECT_EQ(title, "Elija una carpeta");
    EXPECT_EQ(result, u(other));

    DialogDriver cancel([](QDialog* d) { d->reject(); });
    EnsureWritableFolder(u(locked), "", result);
    EXPECT_TRUE(cancel.Answered());
    // The result still held the other folder from the call before; a cancel clears it, so an empty
    // text tells the caller that there is no usable folder.
    EXPECT_EQ(result, "");
    // The failed attempts left nothing behind in the folder.
    EXPECT_TRUE(QDir(locked).isEmpty());

    // An empty folder text is never writable.
    EXPECT_FALSE(CanWriteInFolder(""));
}

TEST(InputPrompt, PasswordShowsHashesAndReturnsTheTextOnlyOnOk)
{
    std::string value;
    QString shown;
    DialogDriver typeOk([&](QDialog* d) {
        // Both prompts call their input widget "Edit". Here it is a line edit, while InputChoice
        // uses a combo box under that name, so the type given to findChild matters.
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "old");
        edit->setText("s3cret");
        // displayText is what the field paints, not what it holds: the six characters of "s3cret"
        // show as six hashes, while text() would give the password itself.
        shown = edit->displayText();
        d->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    });
    EXPECT_TRUE(InputPassword("Clave", "Contraseña:", "old", value));
    EXPECT_EQ(shown, "######");
    EXPECT_EQ(value, "s3cret");

    DialogDriver typeCancel([&](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("Edit"))->setText("other");
        d->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
    });
    EXPECT_FALSE(InputPassword("Clave", "Contraseña:", "default", value));
    // A cancel writes the default passed in this call to the result. Neither the typed "other" nor
    // "s3cret" from the earlier prompt remains.
    EXPECT_EQ(value, "default");
}

TEST(InputPrompt, ChoiceOffersTheListAndTakesTheEditedText)
{
    std::string value;
    QStringList offered;
    DialogDriver driver([&](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("Edit"));
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        // Moves from the proposed "es" to row 1, so the result "it" can only come from the choice
        // and not from the default.
        combo->setCurrentIndex(1);
        d->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    });
    EXPECT_TRUE(InputChoice("Idioma", "Elija:", "es", value, {"es", "it", "en"}));
    EXPECT_EQ(offered, QStringList({"es", "it", "en"}));
    EXPECT_EQ(value, "it");
}

} // namespace fileDialogsTest
