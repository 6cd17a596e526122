// The licence window in its e-book mode: the template shown without its
// command line, the edited text written in the book's code page behind a
// fresh command line, and the e-book built on "&Ok".
#include "AuthoringFixture.h"
#include "dialogs/u3Err.h"
#include "authoring/u3MainForm.h"
#include "foundation/u3Utils_settings.h"
#include "platform/MessageBox.h"
#include "tools/u3EbookBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <map>

#include <gtest/gtest.h>

namespace ebookLicenceTest {

// Records the addresses the desktop is asked to open.
class EbookUrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses stay in the order they were opened, so a test can check both how many there were
    // and which one each was.
    std::vector<QUrl> urls;
public slots:
    // This has to be a slot of a class with meta-object data: the desktop services find it by the
    // name "Open" that the tests pass to setUrlHandler, and a renamed or plain method would not be
    // reached.
    void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(EbookLicenceTest, TheMenuItemAndTheToolbarButtonAreInPlace)
{
    authtest::AuthoringEnv env("ebook-items");
    // Options are written before the window is constructed, so that whatever it reads from them
    // while starting already has these values.
    WriteOption("demoShown", "1");
    TMainForm window;
    for (const char* name : {"SaveSFXebook1", "BEbook"})
        EXPECT_TRUE(window.Item(name)->isEnabled()) << name;
    EXPECT_EQ(window.Item("SaveSFXebook1")->text(), "Guardar ebook/elibro autoejecutable...");
}

#if defined(TOMESCRIBE_PATH)

// Drives the licence window alone, without the main window: a plan is filled by hand, given to the
// form, and the button's handler is called directly. No modal loop runs, so the results can be
// read on the next line.
TEST(EbookLicenceTest, TheEditedLicenceIsWrittenAndTheEbookBuiltOnOk)
{
    authtest::AuthoringEnv env("ebook-licence");
    // The folder ends in a slash because file names are appended to it directly, here and in the
    // plan.
    const QString shipped = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + "/EbookUtils/";
    ASSERT_TRUE(QFileInfo(shipped + "tomesfx").isFile()) << "the build puts the e-book files beside the program";
    ASSERT_TRUE(QFileInfo(shipped + "tomeviewer").isFile());
    ASSERT_TRUE(QFileInfo(shipped + "!!licenseE.txt").isFile());

    ebook::TEbookPlan plan;
    plan.UtilsFolder = authtest::S(shipped);
    // The test writes no licence here beforehand, so the template first comes from the shipped
    // folder. After the build this folder holds the edited one, which the last check loads with
    // the same two arguments.
    plan.UserFolder = authtest::S(env.dir) + "/usuario/";
    plan.BookPath = authtest::WriteBook(env.dir + "/libro.nxh", {"uno", "dos"});
    plan.Target = authtest::S(env.dir) + "/libro.exe";
    // With these arguments the written licence begins with "v=tomeviewer /INITV libro.nxh", as the
    // byte comparison below shows.
    plan.FirstLine = ebook::LicenceFirstLine("0", "1", "libro.nxh");
    plan.LicenceBody = ebook::LoadLicenceTemplate(plan.UserFolder, plan.UtilsFolder);
    ASSERT_FALSE(plan.LicenceBody.empty());

    TFErr form;
    // 1252 is the code page the text is written in, and the final true is what the checked
    // "Compress" box reflects.
    form.SetEbookMode(plan, 1252, true);
    EXPECT_EQ(form.windowTitle(), "Licensia Ebook");
    EXPECT_FALSE(form.Memo2->isReadOnly());
    EXPECT_FALSE(form.Memo2->toPlainText().startsWith("a=")) << "the command line is not for editing";
    EXPECT_TRUE(form.cbcompress->isChecked());

    // The text has accented letters and a bare line feed without a final one, to exercise both the
    // code page and the line ends.
    form.Memo2->setPlainText(QStringLiteral("Licencia de Peña\nsegunda línea"));
    form.Button1Click();
    // A failed build ends the test here, since the files read below would not be there.
    ASSERT_EQ(form.EbookResult(), ebook::TEbookBuilder::TResult::Built);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.LabelWarn->text(), ">>C-OK >>" + env.dir + "/libro.exe");
    // In code page 1252 "ñ" is the single byte F1 and "í" is ED. The line feed becomes CR LF and
    // the last line gets one too. The literal is split after \xF1 because the following "a" is a
    // hex digit and would be taken into the escape.
    EXPECT_EQ(tometest::readFile(env.dir + "/usuario/!!licenseE.txt"),
              QByteArray("v=tomeviewer /INITV libro.nxh\r\nLicencia de Pe\xF1" "a\r\nsegunda l\xEDnea\r\n"));
    EXPECT_TRUE(QFileInfo(env.dir + "/libro.exe").isExecutable());
    // Neither the zipped book nor a trial zip may remain beside the finished e-book.
    EXPECT_FALSE(QFile::exists(env.dir + "/libro.zip"));
    EXPECT_FALSE(QFile::exists(env.dir + "/libro-test.zip"));

    // The next build starts from this licence.
    EXPECT_EQ(ebook::LoadLicenceTemplate(plan.UserFolder, plan.UtilsFolder), "Licencia de Pe\xF1" "a\r\nsegunda l\xEDnea\r\n");
}

TEST(EbookLicenceTest, TheCommandBuildsTheEbookOfTheOpenBook)
{
    authtest::AuthoringEnv env("ebook-command");
    // Moves the user's data folder into the test's own directory, which is where the last check
    // looks for the saved licence.
    env.env.set("XDG_DATA_HOME", env.dir + "/data");
    WriteOption("demoShown", "1");
    // Starts at "0" so that the "1" read at the end can only come from the box being checked in
    // the licence window.
    WriteOption("comprss", "0");
    const QString shipped = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + "/EbookUtils/";
    // QFile::copy neither creates folders nor overwrites, so the folder must exist before the
    // loop.
    QDir().mkpath(env.dir + "/prog/EbookUtils");
    for (const char* name : {"tomesfx", "tomeviewer", "!!licenseE.txt"})
        ASSERT_TRUE(QFile::copy(shipped + name, env.dir + "/prog/EbookUtils/" + name)) << name;
    const std::string book = authtest::WriteBook(env.dir + "/libro.nxh", {"uno", "dos"});
    const QString target = env.dir + "/salida/libro.exe";
    QDir().mkpath(env.dir + "/salida");

    EbookUrlRecorder opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    platform::MessageBoxAnswerer answers;
    // Answers are used in the order the boxes appear: Ok for the notice about the missing link, No
    // for the offer to try the e-book.
    answers.answerNext({platform::msgresult::Ok, platform::msgresult::No});

    TMainForm window({book});
    window.show();
    QCoreApplication::processEvents();
    // The save dialog gets the target; the licence window its text and
    // "Compress".
    QTimer driver;
    driver.setInterval(50);
    // Triggering the command blocks in nested modal loops, so the dialogs must be answered from a
    // timer that fires inside them. Each tick looks at the modal widget of the moment; with none,
    // both casts give null and nothing happens.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(target);
            // QFileDialog makes accept() protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(files)->accept();
        } else if (auto* form = qobject_cast<TFErr*>(modal); form && form->Button1->isEnabled()) {
            // Reached only while the button is enabled, so a tick that finds it disabled neither
            // replaces the text nor presses again.
            form->Memo2->setPlainText(QStringLiteral("Mi licencia"));
            form->cbcompress->setChecked(true);
            form->Button1Click();
        }
    });
    driver.start();
    window.Item("SaveSFXebook1")->trigger();
    driver.stop();
    // Done before the first ASSERT: a failing one returns from the test, and the handler must not
    // outlast the local recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_TRUE(QFileInfo(target).isExecutable());
    const QByteArray bytes = tometest::readFile(target);
    const qsizetype stub = QFileInfo(shipped + "tomesfx").size();
    // The four bytes after the stub hold the size of the whole file, lowest byte first: 10 27 00
    // 00 would be 0x2710, or 10000. The casts to uint8_t stop sign extension, and the top byte is
    // widened to 32 unsigned bits before its shift so that it cannot overflow an int.
    EXPECT_EQ(static_cast<uint8_t>(bytes.at(stub)) | static_cast<uint8_t>(bytes.at(stub + 1)) << 8 |
                  static_cast<uint8_t>(bytes.at(stub + 2)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(stub + 3))) << 24,
              static_cast<uint32_t>(bytes.size()));
    // The zip starts eight bytes after the stub, with the signature of a local file header.
    EXPECT_EQ(bytes.mid(stub + 8, 4), QByteArray("PK\x03\x04"));
    // Offset 8 of that header is the low byte of the compression method: 8 is deflate, 0 is
    // stored.
    EXPECT_EQ(bytes.at(stub + 8 + 8), 8) << "\"Compress\" deflates";
    ASSERT_EQ(answers.shown().size(), 2u);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(answers.shown()[0].text.rfind("¡OJO! No se ha colocado ningún enlace", 0), 0u) << answers.shown()[0].text;
    EXPECT_EQ(answers.shown()[1].text,
              "Su ebook está disponible en " + authtest::S(target) + ", ¿quieres probarlo ahora?");
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(env.dir + "/salida"));
    EXPECT_EQ(ReadOption("comprss"), "1");
    EXPECT_EQ(QDir(env.dir + "/salida").entryList(QDir::Files), QStringList{"libro.exe"});
    EXPECT_TRUE(QFileInfo(env.dir + "/data/" + QCoreApplication::applicationName() + "/EbookUtils/!!licenseE.txt").isFile());
}

// The proposed target is the book's own name with ".exe" in its folder,
// where the author keeps the zipped book and other files of the names the
// build once used for its work files: they all stay as they were.
TEST(EbookLicenceTest, TheCommandLeavesTheAuthorsFilesBesideTheBookAlone)
{
    authtest::AuthoringEnv env("ebook-default-target");
    env.env.set("XDG_DATA_HOME", env.dir + "/data");
    WriteOption("demoShown", "1");
    WriteOption("comprss", "0");
    const QString shipped = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + "/EbookUtils/";
    QDir().mkpath(env.dir + "/prog/EbookUtils");
    for (const char* name : {"tomesfx", "tomeviewer", "!!licenseE.txt"})
        ASSERT_TRUE(QFile::copy(shipped + name, env.dir + "/prog/EbookUtils/" + name)) << name;
    // The book gets a folder of its own so that the full listing below contains nothing else from
    // the environment.
    QDir().mkpath(env.dir + "/obra");
    const std::string book = authtest::WriteBook(env.dir + "/obra/libro.nxh", {"uno", "dos"});
    // Each file has different content, so a file overwritten, or swapped with another, shows in
    // the byte comparison.
    const std::map<QString, QByteArray> own = {
        {"libro.zip", "PK el libro comprimido para la editorial"},
        {"libro.tmp", "borrador"},
        {"libro-test.zip", "PK otra prueba"},
    };
    for (const auto& [name, bytes] : own)
        tometest::writeFile(env.dir + "/obra/" + name, bytes);

    EbookUrlRecorder opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    platform::MessageBoxAnswerer answers;
    answers.answerNext({platform::msgresult::Ok, platform::msgresult::No});
    TMainForm window({book});
    window.show();
    QCoreApplication::processEvents();
    QString proposed;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // Accepted as proposed.
            proposed = files->selectedFiles().value(0);
            static_cast<QDialog*>(files)->accept();
        } else if (auto* form = qobject_cast<TFErr*>(modal); form && form->Button1->isEnabled()) {
            // Text and box are left as the window offers them; this test is about the files around
            // the book.
            form->Button1Click();
        }
    });
    driver.start();
    window.Item("SaveSFXebook1")->trigger();
    driver.stop();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // canonicalFilePath is empty for a file that does not exist, so this also needs the e-book to
    // have been built. Both sides are resolved because the temporary directory may be reached
    // through a link.
    EXPECT_EQ(QFileInfo(proposed).canonicalFilePath(), QFileInfo(env.dir + "/obra").canonicalFilePath() + "/libro.exe");
    EXPECT_TRUE(QFileInfo(env.dir + "/obra/libro.exe").isExecutable());
    for (const auto& [name, bytes] : own)
        EXPECT_EQ(tometest::readFile(env.dir + "/obra/" + name), bytes) << name.toStdString();
    // Hidden entries and folders are listed too, so a leftover work file or work folder of
    // whatever name breaks the comparison.
    EXPECT_EQ(QDir(env.dir + "/obra").entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"libro-test.zip", "libro.bak", "libro.exe", "libro.nxh", "libro.tmp", "libro.zip"}))
        << "the book's own backup from the save before the build, and the e-book";
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown()[1].text.rfind("Su ebook está disponible en ", 0), 0u) << answers.shown()[1].text;
}

#endif

} // namespace ebookLicenceTest

#include "EbookLicenceTest.moc"
