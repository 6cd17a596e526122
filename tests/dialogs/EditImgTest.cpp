// Outside editing and plug-in runs with a small test editor (a shell
// script): it logs its arguments, then by TEST_EDIT_MODE rewrites its
// file, writes a ".bmp" instead, writes nothing, or does so after a pause.
// The editor is found as the program set for the extension, or as the
// desktop's default on a private XDG folder, checked against gio.
#include "DialogFixture.h"
#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "book/uNXHundo.h"
#include "textengine/uNXHbox.h"
#include "dialogs/uEditImg.h"
#include "dialogs/uImgFromClip.h"
#include "dialogs/uOutsideRun.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uAImage.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/MessageBox.h"
#include "tools/uProcDoneThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace editImgTest {

namespace {

using dialogfixture::Folder;
using dialogfixture::WaitUntil;
using dialogfixture::Z;

// Stands in for an outside editor. The `for` loop leaves the last argument in `file`, because the
// programs put the file to edit after their switches. `${file%.*}` cuts the extension, so "a.gif"
// leads to "a.bmp" or "a.psc". The log is overwritten on each run and holds one argument per line.
// A mode without its own case, such as "none", writes the log and nothing else.
const char* kEditor = R"(#!/bin/sh
printf '%s\n' "$@" > "$TEST_EDIT_LOG"
for a; do file=$a; done
case "$TEST_EDIT_MODE" in
  rewrite) cp "$TEST_EDIT_SOURCE" "$file" ;;
  bmp) cp "$TEST_EDIT_BMP" "${file%.*}.bmp"; rm -f "$file" ;;
  link) cat "$file" > "$TEST_EDIT_LOG.in"; cat "${file%.*}.psc" > "$TEST_EDIT_LOG.psc" 2>/dev/null
        printf 'nuevo <a>\r\n\r\n' > "$file"; printf 'cabeza\r\n' > "${file%.*}.psc" ;;
  slow) sleep 1; cp "$TEST_EDIT_SOURCE" "$file"; touch "$TEST_EDIT_LOG.done" ;;
  *) ;;
esac
)";

// Returns what SaveGraphicAs leaves in `out`, which the tests then use as the path of the written
// file: Bytes() reads it and the script copies from it.
std::string GifOf(const std::string& path, QRgb colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    std::string out;
    SaveGraphicAs(image, nullptr, true, out, 75, path, 0, false);
    return out;
}

std::string Bytes(const std::string& path) { return tometest::readFile(QString::fromStdString(path)).toStdString(); }


// The page's markup names a picture object by id, and that object names an album image by index. A
// run can therefore change which image the picture points to, or the content of the image itself,
// and the tests tell the two apart by comparing the index and the bytes.
class EditImgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        RegisterFileDialogs();
        folder = Folder("editimg");
        editor = folder + "editor.sh";
        tometest::writeFile(QString::fromStdString(editor), kEditor);
        // The script is started as a program of its own, so the file needs the execute permission
        // as well as its "#!" line.
        QFile::setPermissions(QString::fromStdString(editor), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        log = folder + "args.log";
        // Red is the image in the book and blue is what the editor puts in its place, so the two
        // files differ in their bytes and a comparison shows which one the book holds.
        original = GifOf(folder + "foto.gif", qRgb(255, 0, 0));
        edited = GifOf(folder + "edited.gif", qRgb(0, 0, 255));
        // At 5 x 4 this differs from the 8 x 6 GIFs, so a width of 5 later proves that the picture
        // came from the bitmap.
        QImage bmp(5, 4, QImage::Format_RGB32);
        bmp.fill(qRgb(0, 200, 0));
        bmp.save(QString::fromStdString(folder + "pintado.bmp"));
        env.set("TEST_EDIT_LOG", QString::fromStdString(log));
        env.set("TEST_EDIT_SOURCE", QString::fromStdString(edited));
        env.set("TEST_EDIT_BMP", QString::fromStdString(folder + "pintado.bmp"));
        Mode("rewrite");
        // The editor set for ".gif" in the program options.
        WriteSetting("ext\\.gif", "comp", "3");
        WriteSetting("ext\\.gif", "appPath", editor);

        book.NewBook();
        TNXHset::TImportResult made = book.CreateImageObject(original, false, 8, 6);
        ASSERT_TRUE(made.made);
        // release() takes the image out of its smart pointer, and Register then enters it in the
        // book, where Image() finds it again by its index.
        TNXHoggetto* image = made.made.release();
        image->Register();
        imageIndex = image->Index();
        picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        r.Set(RecPicture::MainImage, imageIndex);
        r.Set(RecPicture::HoverImage, -1);
        r.Set(RecPicture::Width, 8);
        r.Set(RecPicture::Height, 6);
        r.Set(RecPicture::WholeLink, -1);
        // The mark is "<$", eight hex digits and ">", so id 42 gives "<$0000002A>": 11 characters
        // and the closing zero, which fit in 16.
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(picture->GetId()));
        pageIndex = dialogfixture::NewPage(book, "Capa", "<Z S0 >antes " + std::string(mark) + " despues")->Index();
        view.resize(500, 300);
        view.SetLinkedNXHset(&book);
        view.SetReadOnly(false);
        // The saved-book test relies on this: its ClearView has to leave the shown page stored in
        // the book before the book is written.
        view.SetSaveOnExit(true);
        view.SetMainPageNumber(pageIndex);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The settings and the chooser are not members of the fixture, so a test's changes to them
        // would reach the next test if they were not put back here.
        view.ClearView();
        WriteSetting("ext\\.gif", "comp", "2");
        SetApplicationChooser(nullptr);
    }
    // The album's image as the book holds it now: a store or an undo
    // replaces the object.
    TNXHoggetto* Image() const { return book.FindObject(T(TOggettiHel::immagine), imageIndex); }
    // The script reads the mode from the environment it inherits at its start, so the mode must be
    // set before the dialog launches it.
    void Mode(const char* mode) { env.set("TEST_EDIT_MODE", QString::fromLatin1(mode)); }
    // Gives null unless the view holds exactly one picture control, so a test cannot go on with an
    // arbitrary one of several.
    TMyyImage* Control()
    {
        const QList<TMyyImage*> all = view.findChildren<TMyyImage*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // The dialog as the picture command gives it the shown picture: its
    // control and the control's object (which becomes `picture`); scope
    // "esta imágen".
    std::unique_ptr<TFeditImg> ThisPictureDialog()
    {
        TMyyImage* control = Control();
        if (!control)
            return nullptr;
        // The control may hold another object than the one made in SetUp. Taking it over here
        // makes the later checks on `picture` read the object that the dialog changes.
        picture = control->Object();
        auto dialog = Dialog();
        dialog->setProperty("Control", QVariant::fromValue(static_cast<QObject*>(control)));
        dialog->setProperty("Object", QVariant::fromValue(static_cast<void*>(picture)));
        // Set after Control and Object: with those two alone the property reads 1, the image
        // everywhere, as the next test but one shows. 0 limits the change to this picture.
        dialog->setProperty("RGtipoM", 0);
        return dialog;
    }
    // The factory hands out a plain QDialog. The cast gives access to the buttons and to
    // Waiting(), and ownership passes to the returned pointer.
    std::unique_ptr<TFeditImg> Dialog()
    {
        std::unique_ptr<QDialog> made = DialogFactories::Create("TFeditImg", nullptr, &view);
        return std::unique_ptr<TFeditImg>(qobject_cast<TFeditImg*>(made.release()));
    }
    // Shows the dialog, lets it run and waits until it closed.
    int RunToEnd(TFeditImg& dialog, bool pressOk)
    {
        dialog.show();
        // The picture tests press OK to start the editor. Plug-in runs, which set RunKind, pass
        // false because showing the dialog is enough to start them.
        if (pressOk)
            dialog.Bok->click();
        // The wait has a time limit. A failed expectation does not stop the helper, so the caller
        // still gets a result to compare: 1 for OK, 2 for cancelled or nothing taken.
        EXPECT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
        return dialog.result();
    }
    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> lines;
        // Empty lines are dropped because the log ends in a line break. A run without arguments
        // also logs one bare line break, and so gives an empty list.
        for (const QByteArray& l : tometest::readFile(QString::fromStdString(log)).split('\n'))
            if (!l.isEmpty())
                lines.push_back(l.toStdString());
        return lines;
    }

    tometest::ScopedEnv env;
    std::string folder, editor, log, original, edited;
    TNXHset book;
    // The page and its image are kept by index: storing the page shown and
    // undoing a change replace their objects.
    int32_t imageIndex = -1, pageIndex = -1;
    // A plain pointer into the book, valid until the object is replaced; ThisPictureDialog()
    // renews it.
    TNXHoggetto* picture = nullptr;
    // Declared after `book`, so it is destroyed before the book it shows.
    TInsiemeCornici view;
};

TEST_F(EditImgTest, ThisPictureGetsTheEditedImageAndUndoPutsTheOldOneBack)
{
    auto dialog = ThisPictureDialog();
    ASSERT_NE(dialog, nullptr);
    const int images = book.ObjectCount(T(TOggettiHel::immagine));
    const int undos = book.UndoList().UndoCount();
    EXPECT_EQ(RunToEnd(*dialog, true), 1);
    // The editor got the exchange file, a copy in the book's own folder.
    const std::vector<std::string> args = Arguments();
    ASSERT_EQ(args.size(), 1u);
    // rfind with start position 0 can match at the beginning alone, so a result of 0 means that
    // the path starts with the book's folder.
    EXPECT_EQ(args[0].rfind(book.GetTempFolder(), 0), 0u) << args[0];
    EXPECT_EQ(book.ObjectCount(T(TOggettiHel::immagine)), images + 1);
    const int32_t now = picture->Rec().Get(RecPicture::MainImage);
    ASSERT_NE(now, imageIndex);
    TNXHoggetto* taken = book.FindObject(T(TOggettiHel::immagine), now);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->ReadDataBytes(), Bytes(edited));
    // The edited picture came in as a new image, so the old one must keep its bytes; other
    // pictures may still show it.
    EXPECT_EQ(Image()->ReadDataBytes(), Bytes(original));
    ASSERT_EQ(book.UndoList().UndoCount(), undos + 1);
    book.UndoList().Undo();
    // Read through the control and not through `picture`, since the undo may have replaced the
    // object behind that pointer.
    EXPECT_EQ(Control()->Object()->Rec().Get(RecPicture::MainImage), imageIndex);
}

TEST_F(EditImgTest, TheImageEverywhereHasItsContentReplacedWithUndo)
{
    auto dialog = Dialog();
    dialog->setProperty("Control", QVariant::fromValue(static_cast<QObject*>(Control())));
    dialog->setProperty("Object", QVariant::fromValue(static_cast<void*>(picture)));
    // Nothing has set the scope here, so this checks that it starts as the image everywhere.
    EXPECT_EQ(dialog->property("RGtipoM").toInt(), 1);
    const int undos = book.UndoList().UndoCount();
    EXPECT_EQ(RunToEnd(*dialog, true), 1);
    // The picture keeps its index while the bytes behind that index change, so whatever else shows
    // this image changes with it.
    EXPECT_EQ(picture->Rec().Get(RecPicture::MainImage), imageIndex);
    EXPECT_EQ(Image()->ReadDataBytes(), Bytes(edited));
    ASSERT_EQ(book.UndoList().UndoCount(), undos + 1);
    book.UndoList().Undo();
    ASSERT_NE(Image(), nullptr);
    EXPECT_EQ(Image()->ReadDataBytes(), Bytes(original));
}

TEST_F(EditImgTest, AnEditedPictureIsThereWhenTheSavedBookIsReadAgain)
{
    auto dialog = ThisPictureDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(RunToEnd(*dialog, true), 1);
    const int32_t shown = picture->Rec().Get(RecPicture::MainImage);
    EXPECT_NE(shown, imageIndex);
    view.ClearView();
    EXPECT_EQ(picture->Rec().Get(RecPicture::MainImage), shown);
    const std::string file = folder + "editado.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // A second book reads the file, so nothing checked below can come from objects still in
    // memory.
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(file));
    // The picture the stored page shows.
    const std::string markup = again.FindObject(T(TOggettiHel::testoHtml), pageIndex)->ReadDataBytes();
    const size_t at = markup.find("<$");
    ASSERT_NE(at, std::string::npos) << markup;
    // Skips the two characters of "<$" and reads the next eight as a hex number: "<$0000002A>"
    // gives id 42.
    TNXHoggetto* stored = again.FindObjectById(static_cast<int32_t>(std::stoul(markup.substr(at + 2, 8), nullptr, 16)));
    ASSERT_NE(stored, nullptr);
    TNXHoggetto* taken = again.FindObject(T(TOggettiHel::immagine), stored->Rec().Get(RecPicture::MainImage));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->ReadDataBytes(), Bytes(edited));
    // The old image stays in the album.
    EXPECT_EQ(again.ObjectCount(T(TOggettiHel::immagine)), 2);
}

TEST_F(EditImgTest, AnUnchangedFileOrNoFileLeavesTheBookAsItWas)
{
    const int images = book.ObjectCount(T(TOggettiHel::immagine));
    for (const char* mode : {"none"}) {
        Mode(mode);
        auto dialog = Dialog();
        dialog->setProperty("Object", QVariant::fromValue(static_cast<void*>(picture)));
        // The script ran but left the exchange file as it was, which must end like a cancel:
        // result 2, no new image and no undo step.
        EXPECT_EQ(RunToEnd(*dialog, true), 2) << mode;
        EXPECT_EQ(book.ObjectCount(T(TOggettiHel::immagine)), images);
        EXPECT_EQ(picture->Rec().Get(RecPicture::MainImage), imageIndex);
        EXPECT_EQ(book.UndoList().UndoCount(), 0);
    }
    // A plug-in that writes no picture: no image, and not OK.
    auto dialog = Dialog();
    dialog->setProperty("RunKind", 4);
    dialog->setProperty("PluginProgram", QString::fromStdString(editor));
    dialog->setProperty("PluginParameters", QStringList{"-x"});
    EXPECT_EQ(RunToEnd(*dialog, false), 2);
    EXPECT_EQ(dialog->property("ResultImage").value<void*>(), nullptr);
    EXPECT_EQ(book.ObjectCount(T(TOggettiHel::immagine)), images);
}

TEST_F(EditImgTest, ABitmapWrittenInsteadIsConvertedAndTaken)
{
    Mode("bmp");
    // Takes the place of showing the conversion dialog to a user: it presses OK at once and hands
    // back the result. It must be in place before the editor ends.
    SetClipDialogRunner([](TFimgFromClip& clip) {
        clip.show();
        clip.BOk->click();
        return clip.result();
    });
    auto dialog = ThisPictureDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(RunToEnd(*dialog, true), 1);
    SetClipDialogRunner(nullptr);
    TNXHoggetto* taken = book.FindObject(T(TOggettiHel::immagine), picture->Rec().Get(RecPicture::MainImage));
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken->Index(), imageIndex);
    // A GIF file begins with these three letters, so the stored bytes are the converted picture
    // and not the bitmap.
    EXPECT_EQ(taken->ReadDataBytes().substr(0, 3), "GIF");
    EXPECT_EQ(taken->Rec().Get(RecImage::Width), 5);
    // The bitmap is gone; the converted file too, now that the book has it.
    const QDir temp(QString::fromStdString(book.GetTempFolder()));
    EXPECT_TRUE(temp.entryList({"*.bmp", "tmpclip*"}, QDir::Files).isEmpty()) << temp.entryList().join(' ').toStdString();
}

TEST_F(EditImgTest, PluginKindsPassTheirSwitchesAsArguments)
{
    // Kind 4: the switches one argument each, then the file.
    auto dialog = Dialog();
    dialog->setProperty("RunKind", 4);
    dialog->setProperty("PluginProgram", QString::fromStdString(editor));
    // A space, "$(...)" and ";" would be split or run by a shell. Finding them unchanged in the
    // log shows that each parameter arrives as one argument.
    dialog->setProperty("PluginParameters", QStringList{"-a b", "$(touch x)", "c;d"});
    EXPECT_EQ(RunToEnd(*dialog, false), 1);
    std::vector<std::string> args = Arguments();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "-a b");
    EXPECT_EQ(args[1], "$(touch x)");
    EXPECT_EQ(args[2], "c;d");
    EXPECT_EQ(QFileInfo(QString::fromStdString(args[3])).fileName().left(5), QStringLiteral("pippo"));
    auto* result = static_cast<TNXHoggetto*>(dialog->property("ResultImage").value<void*>());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->Registered());
    EXPECT_EQ(result->ReadDataBytes(), Bytes(edited));

    // Without parameters the file is not passed.
    QFile::remove(QString::fromStdString(log));
    Mode("none");
    auto bare = Dialog();
    bare->setProperty("RunKind", 4);
    bare->setProperty("PluginProgram", QString::fromStdString(editor));
    RunToEnd(*bare, false);
    EXPECT_TRUE(Arguments().empty());
}

TEST_F(EditImgTest, ObjectAndTextPluginsInsertAPictureAtTheCaret)
{
    TNXHbox* box = view.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    view.SelectControl(box);
    // The order counts: kind 3 runs first and adds the edited image, then kind 2 brings equal
    // bytes and must add none.
    for (int kind : {3, 2}) {
        const int images = book.ObjectCount(T(TOggettiHel::immagine));
        const int pictures = static_cast<int>(view.findChildren<TMyyImage*>().size());
        // The insertion replaces the selection, so one picture control remains after each round
        // instead of one more.
        box->SelectAll();
        auto dialog = Dialog();
        dialog->setProperty("RunKind", kind);
        dialog->setProperty("PluginProgram", QString::fromStdString(editor));
        dialog->setProperty("PluginParameters", QStringList{"-k"});
        EXPECT_EQ(RunToEnd(*dialog, false), 1) << kind;
        QCoreApplication::processEvents();
        // The second run brings the same picture: the book's equal image serves.
        EXPECT_EQ(book.ObjectCount(T(TOggettiHel::immagine)), images + (kind == 3 ? 1 : 0)) << kind;
        // The selection (with the picture it held) made way for the new one.
        EXPECT_EQ(static_cast<int>(view.findChildren<TMyyImage*>().size()), 1) << kind << " " << pictures;
    }
}

TEST_F(EditImgTest, ALinkPluginGetsTheOldLinkAndItsTextReplacesIt)
{
    Mode("link");
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    link->SetSubtype(SpecialLink::Plugin);
    // The three parts are the plug-in's name, the text and the header. The script receives the
    // text in its file and the header in the ".psc" file beside it.
    SetSpecialLinkData(*link, TPluginLinkData::Compose("miplug", "viejo\r\nenlace", "h1\r\nh2"));
    auto dialog = Dialog();
    dialog->setProperty("RunKind", 6);
    dialog->setProperty("PluginProgram", QString::fromStdString(editor));
    dialog->setProperty("PluginParameters", QStringList{"/l"});
    dialog->setProperty("LinkPluginName", QStringLiteral("miplug"));
    dialog->setProperty("LinkObject", QVariant::fromValue(static_cast<void*>(link)));
    EXPECT_EQ(RunToEnd(*dialog, false), 1);
    EXPECT_EQ(tometest::readFile(QString::fromStdString(log + ".in")), "viejo\r\nenlace");
    EXPECT_EQ(tometest::readFile(QString::fromStdString(log + ".psc")), "h1\r\nh2");
    EXPECT_EQ(static_cast<TNXHoggetto*>(dialog->property("LinkObject").value<void*>()), link);
    // The script wrote "nuevo <a>" with two line breaks and "cabeza" with one; the line breaks at
    // the end are not kept. The link object itself is the same one, with new data.
    EXPECT_EQ(SpecialLinkData(*link), TPluginLinkData::Compose("miplug", "nuevo <a>", "cabeza"));

    // Without a link object a new one is made, subtype 10, anchor -1.
    auto fresh = Dialog();
    fresh->setProperty("RunKind", 6);
    fresh->setProperty("PluginProgram", QString::fromStdString(editor));
    fresh->setProperty("PluginParameters", QStringList{"/l"});
    fresh->setProperty("LinkPluginName", QStringLiteral("otro"));
    EXPECT_EQ(RunToEnd(*fresh, false), 1);
    auto* made = static_cast<TNXHoggetto*>(fresh->property("LinkObject").value<void*>());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, link);
    EXPECT_EQ(made->Subtype(), SpecialLink::Plugin);
    EXPECT_EQ(made->Rec().Get(RecCommand::Anchor), -1);
    EXPECT_EQ(SpecialLinkData(*made), TPluginLinkData::Compose("otro", "nuevo <a>", "cabeza"));
}

TEST_F(EditImgTest, CancelLeavesTheEditorRunningAndTheBookUnchanged)
{
    Mode("slow");
    const int images = book.ObjectCount(T(TOggettiHel::immagine));
    {
        auto dialog = Dialog();
        dialog->setProperty("Object", QVariant::fromValue(static_cast<void*>(picture)));
        dialog->show();
        dialog->Bok->click();
        // Makes sure that the editor is still running; otherwise the cancel below would test
        // nothing.
        ASSERT_TRUE(dialog->Waiting());
        // The dialog is also destroyed at the end of this block, while the script is still in its
        // one-second sleep.
        dialog->Bannulla->click();
        EXPECT_EQ(dialog->result(), 2);
    }
    // The editor ends by itself later; its end changes nothing.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(QString::fromStdString(log + ".done")); }));
    // The ".done" file appears after the copy but before the script has ended, so events run for
    // another 300 ms to let a late reaction to that end show itself.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(book.ObjectCount(T(TOggettiHel::immagine)), images);
    EXPECT_EQ(picture->Rec().Get(RecPicture::MainImage), imageIndex);
}

TEST_F(EditImgTest, NoEditorTellsHowToSetOneAndTheDialogStaysOpen)
{
    WriteSetting("ext\\.gif", "comp", "0");
    // With "comp" at "0" the chooser is asked, and its empty answer means that no program was
    // picked.
    SetApplicationChooser([] { return std::string(); });
    platform::MessageBoxAnswerer answers;
    // The answer is queued before the click, because the message comes up while the click is still
    // being handled.
    answers.answerNext(platform::msgresult::Ok);
    auto dialog = Dialog();
    dialog->setProperty("Object", QVariant::fromValue(static_cast<void*>(picture)));
    dialog->show();
    dialog->Bok->click();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text,
              "Talvez tenga que definir el editor de texto en Windows, \xC3\xB3 en Tomescribe usando "
              "\"Tools >Program options...\"");
    EXPECT_TRUE(dialog->isVisible());
    // OK must be usable again, so that the user can set an editor and retry without reopening the
    // dialog.
    EXPECT_TRUE(dialog->Bok->isEnabled());
    dialog->Bannulla->click();
}

TEST(EditorLookupTest, TheDesktopDefaultsCommandIsTheEditor)
{
    tometest::ScopedEnv env;
    const QString data = tometest::newScratchSubdir("xdgdata");
    const QString config = tometest::newScratchSubdir("xdgconfig");
    // Both folders are private: launchers are looked up under "applications" in the data folder
    // and defaults in "mimeapps.list" in the config folder, so the user's own desktop settings are
    // left alone.
    env.set("XDG_DATA_HOME", data);
    env.set("XDG_CONFIG_HOME", config);
    // The desktop takes only a launcher whose program is there.
    const QString program = data + "/pintor";
    tometest::writeFile(program, "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tometest::writeFile(data + "/applications/tome-test-editor.desktop",
                        "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + program.toUtf8()
                            + " --nueva %f\nMimeType=image/gif;\n");
    tometest::writeFile(config + "/mimeapps.list", "[Default Applications]\nimage/gif=tome-test-editor.desktop\n");
    WriteSetting("ext\\.gif", "comp", "2");
    // The launcher's "%f" marks where the file goes and is left out of the result, which holds the
    // program and its fixed switch as separate items. The GIF named here is never created; its
    // extension decides.
    EXPECT_EQ(FindEditorFor("/tmp/x/foto.gif"), (std::vector<std::string>{program.toStdString(), "--nueva"}));
    // The same default as the desktop's own tool sees, when it is here.
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed: the desktop's own answer is not compared";
    QProcess query;
    query.start(gio, {"mime", "image/gif"});
    ASSERT_TRUE(query.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(query.readAllStandardOutput()).contains("tome-test-editor.desktop"));
}

TEST(EditorLookupTest, ABookNeverNamesTheEditorAndActionsChooseTheSource)
{
    SetApplicationChooser([] { return std::string("/usr/bin/elegido"); });
    WriteSetting("ext\\.xyzq", "comp", "0");
    EXPECT_EQ(FindEditorFor("a.xyzq"), std::vector<std::string>{"/usr/bin/elegido"});
    WriteSetting("ext\\.xyzq", "comp", "3");
    WriteSetting("ext\\.xyzq", "appPath", "/usr/bin/puesto");
    // The upper-case extension finds the setting stored under ".xyzq", so the lookup does not
    // depend on case.
    EXPECT_EQ(FindEditorFor("a.XYZQ"), std::vector<std::string>{"/usr/bin/puesto"});
    WriteSetting("ext\\.xyzq", "comp", "7");
    // A value that names no source gives an empty list, even though a chooser and an "appPath" are
    // both still set.
    EXPECT_TRUE(FindEditorFor("a.xyzq").empty());
    // These tests have no fixture to clean up after them, so the chooser is taken out here.
    SetApplicationChooser(nullptr);
}

} // namespace

} // namespace editImgTest
