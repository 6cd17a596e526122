// The embedded-file dialog: what following a link to a file in the book
// does, by the file's own flag and the extension's setting; the desktop's
// viewer is stood in for by a handler of file addresses.
#include "DialogFixture.h"
#include "book/uNXHrecord.h"
#include "dialogs/uFiles.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "platform/MessageBox.h"
#include "platform/ProgramKind.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

namespace embeddedFileTest {

namespace {

using platform::msgresult::No;
using platform::msgresult::Ok;
using platform::msgresult::Yes;

// An instance takes over Qt's handling of file addresses for the whole process: while it lives,
// QDesktopServices::openUrl on a local file calls Open here and no desktop application starts. The
// slot is found by its name at run time, so renaming Open means changing the string passed to
// setUrlHandler as well.
class ViewerRecorder : public QObject {
    Q_OBJECT
public:
    ViewerRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    // Qt holds the handler by pointer, so it has to be taken out before the object goes.
    ~ViewerRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
    std::vector<std::string> opened;
public slots:
    void Open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

class EmbeddedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFileDialogs();
        folder = dialogfixture::Folder("embedded");
        book.NewBook();
        // Takes the place of the modal run, so no test waits for a user. Without a runner of the
        // test's own the answer is 2, the result the tests expect of a cancelled dialog; shown
        // counts how often the dialog itself was put up.
        TFFiles::SetRunner([this](TFFiles& d) {
            ++shown;
            return runner ? runner(d) : 2;
        });
        // Keeps the file name the dialog proposes and answers with whatever path the test has put
        // in saveTo.
        TFFiles::SetSaveChooser([this](const std::string& proposed) {
            proposals.push_back(proposed);
            return saveTo;
        });
    }
    void TearDown() override
    {
        // Both callbacks capture this fixture and are held statically by TFFiles, so they must be
        // cleared before the fixture is destroyed. The program kind and the extension settings
        // outlive a test too and are put back here.
        TFFiles::SetRunner(nullptr);
        TFFiles::SetSaveChooser(nullptr);
        platform::setProgramKind(platform::ProgramKind::Authoring);
        for (const char* ext : {".pdf", ".sh"})
            WriteSetting(std::string("ext\\") + ext, "comp", "0");
    }
    TNXHoggetto* Embed(const std::string& name, const QByteArray& bytes, uint8_t runAtOnce)
    {
        const std::string path = folder + name;
        tometest::writeFile(QString::fromStdString(path), bytes);
        // The source file gets its owner's execute bit on purpose; otherwise a check that the
        // unpacked copy has none would prove nothing.
        QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TNXHoggetto* o = book.AddEmbeddedFile(path);
        o->Rec().Set(RecFile::RunWithoutAsking, runAtOnce);
        return o;
    }
    // Follows the link as the book would, through a fresh dialog from the factory table. The file
    // travels as a void pointer in a property, so it is cast from exactly TNXHoggetto*.
    // OpenIncludedFile is invoked by name; if that call found no such method, the result would
    // stay at QDialog's initial 0, which is neither OK (1) nor cancelled (2).
    int Follow(TNXHoggetto* file)
    {
        std::unique_ptr<QDialog> made = DialogFactories::Create("TFFiles", nullptr, nullptr);
        made->setProperty("FileObject", QVariant::fromValue(static_cast<void*>(file)));
        QMetaObject::invokeMethod(made.get(), "OpenIncludedFile");
        return made->result();
    }

    std::string folder;
    TNXHset book;
    int shown = 0;
    std::function<int(TFFiles&)> runner;
    std::vector<std::string> proposals;
    std::string saveTo;
};

TEST_F(EmbeddedFileTest, AFileOpenAtOnceStillAsksByNameAndOpensWithoutExecBits)
{
    TNXHoggetto* file = Embed("informe.pdf", "%PDF-1.4 x", 1);
    ViewerRecorder viewer;
    platform::MessageBoxAnswerer answers;
    // One answer for each Follow: No gives 2 and opens nothing, Yes gives 1 and opens the file.
    answers.answerNext({No, Yes});
    EXPECT_EQ(Follow(file), 2);
    EXPECT_TRUE(viewer.opened.empty());
    EXPECT_EQ(Follow(file), 1);
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_NE(answers.shown()[1].text.find("informe.pdf"), std::string::npos);
    ASSERT_EQ(viewer.opened.size(), 1u);
    // rfind from position 0 is a prefix test: what gets opened is a copy in the book's temporary
    // folder, not the file that was embedded.
    EXPECT_EQ(viewer.opened[0].rfind(book.GetTempFolder(), 0), 0u);
    const QFileInfo unpacked(QString::fromStdString(viewer.opened[0]));
    EXPECT_EQ(tometest::readFile(unpacked.filePath()), "%PDF-1.4 x");
    EXPECT_FALSE(unpacked.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_EQ(shown, 0);
}

TEST_F(EmbeddedFileTest, ProgramsAndScriptsAreOnlySaved)
{
    ViewerRecorder viewer;
    saveTo = folder + "out/guardado.sh";
    // Three ways of being a program: by extension, by a script's first line under a harmless
    // extension, and by the ELF signature with no extension. The literal is split after \x7F
    // because the E that follows would be read as another hex digit.
    for (auto [name, bytes] : {std::pair<const char*, const char*>{"instalar.sh", "echo hola"},
                               {"datos.pdf", "#!/bin/sh\nrm -rf x"},
                               {"programa", "\x7F" "ELF...."}}) {
        TNXHoggetto* file = Embed(name, bytes, 1);
        // Emptied for each file, since the whole list is compared with the one name.
        proposals.clear();
        EXPECT_EQ(Follow(file), 1) << name;
        EXPECT_EQ(proposals, std::vector<std::string>{name});
        EXPECT_EQ(tometest::readFile(QString::fromStdString(saveTo)), QByteArray(bytes)) << name;
    }
    EXPECT_TRUE(viewer.opened.empty());
}

TEST_F(EmbeddedFileTest, TheExtensionsSettingChoosesAndAFailedSaveIsNotOk)
{
    TNXHoggetto* file = Embed("tabla.pdf", "%PDF-1.4 y", 0);
    // Nothing set: the dialog asks.
    runner = [](TFFiles& d) {
        EXPECT_TRUE(d.LabelFile->text() == QStringLiteral("tabla.pdf"));
        // The click sets the dialog's result, which the runner hands back as a modal run would.
        d.BAnnulla->click();
        return d.result();
    };
    EXPECT_EQ(Follow(file), 2);
    EXPECT_EQ(shown, 1);
    // Set to save: the save dialog at once; a cancelled one still ends OK.
    WriteSetting("ext\\.pdf", "comp", "1");
    EXPECT_EQ(Follow(file), 1);
    EXPECT_EQ(proposals, std::vector<std::string>{"tabla.pdf"});
    // A save that fails is told, and the dialog does not end with OK.
    saveTo = folder; // a folder: no file can be written there
    platform::MessageBoxAnswerer answers;
    answers.answerNext(Ok);
    EXPECT_NE(Follow(file), 1);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_NE(answers.shown()[0].text.find("Error al guardar el archivo: "), std::string::npos);
    // Still the one showing from the first Follow: neither save put the dialog up.
    EXPECT_EQ(shown, 1);
}

TEST_F(EmbeddedFileTest, TheReadingProgramAlwaysAsksAndHasNoAdvancedButton)
{
    platform::setProgramKind(platform::ProgramKind::Reading);
    TNXHoggetto* file = Embed("leeme.pdf", "%PDF", 1);
    // Starts as true so that the last check fails if the runner is never called.
    bool advancedShown = true;
    runner = [&](TFFiles& d) {
        // A child of a hidden window is never visible, so without show() the button would seem
        // absent in either program.
        d.show();
        advancedShown = d.Bavanzate->isVisible();
        d.BAnnulla->click();
        return d.result();
    };
    EXPECT_EQ(Follow(file), 2);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(advancedShown);
}

} // namespace

} // namespace embeddedFileTest

#include "EmbeddedFileTest.moc"
