// The browser preview of the Publish menu on a real window: a configured
// browser (a small script that writes down the arguments it was started
// with) gets an HTML file of the page shown, with its pictures, or the
// start page of the whole book written beside the other pages; the book is
// not marked changed; a browser whose program is missing is named in an
// error box and nothing is written or started.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "foundation/u3Utils_settings.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace browserPreviewTest {

using namespace authtest;

namespace {

// The zero byte that ends a page's text, built by count because a "\0" literal would make an empty
// string.
const std::string kZero(1, '\0');

class BrowserPreviewTest : public ::testing::Test, public TBookWindow {
protected:
    BrowserPreviewTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        record = env.dir + "/argumentos.txt";
        const QString script = env.dir + "/navegador de prueba";
        // The script writes one argument per line to a .tmp file and renames it only when that has
        // worked. The record therefore appears under its final name already complete, which lets
        // Arguments() wait for its mere existence. The space in the script's name also checks that
        // a program path with spaces can be started.
        tometest::writeFile(script, ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                     ".tmp\" && mv \"" + record + ".tmp\" \"" + record + "\"\n")
                                        .toUtf8());
        // setPermissions replaces the whole set, so reading and writing are named along with
        // execution. A shell script must be readable as well as executable to run.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ReadOther);
        DeleteSettingsSection("Browser");
        // Browsers are numbered from 0: with "num" at 1 the only one is in "Browser\0", and its
        // menu entries are BrowserPage0 and BrowserBook0.
        WriteSetting("Browser", "num", "1");
        WriteSetting("Browser\\0", "Name", " Prueba");
        WriteSetting("Browser\\0", "appPath", S(script));
    }
    // The body runs before the env member is destroyed, so the section is removed from this test's
    // settings and not from the store that follows.
    ~BrowserPreviewTest() override { DeleteSettingsSection("Browser"); }

    // Two pages, the book opening on the second (its cover).
    std::string WriteTwoPages(std::vector<int32_t>& pages)
    {
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::Title, std::string("Libro de prueba"));
        for (const char* text : {"uno dos tres", "cuatro cinco seis"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(text) + kZero));
            // Appended in book order. The caller passes an empty vector, so pages[0] is "uno dos
            // tres" and pages[1] is "cuatro cinco seis".
            pages.push_back(page->Index());
        }
        // Making the second page the cover lets a test tell the page shown, or the start page,
        // from the one that merely comes first.
        book.Header().Set(BookHdr::CoverPage, pages[1]);
        const std::string name = S(env.dir + "/libro.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }

    void Open(const std::string& bookFile, int32_t page = -1)
    {
        // StartWindow creates the form and stores the file name, both of which Reopen uses. With
        // page at -1 the book stays on the page it opens on.
        StartWindow(bookFile);
        Reopen(page);
    }
    void Trigger(const char* entry)
    {
        // Entries are looked up by object name, so a wrong name ends in a failure that shows it
        // instead of a null call.
        QAction* item = form->findChild<QAction*>(QString::fromLatin1(entry));
        ASSERT_NE(item, nullptr) << entry;
        item->trigger();
        QCoreApplication::processEvents();
    }
    // The arguments the browser was started with; empty when it was not
    // started within a few seconds.
    QStringList Arguments(int waitMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        // The browser is a separate process, so its record is polled for: events are handled, then
        // 20 ms of sleep, until the file exists or the time is up. A record left from an earlier
        // start would be returned at once, so a test that starts the browser twice removes it in
        // between.
        while (!QFileInfo::exists(record) && clock.elapsed() < waitMs) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The script ends each argument with a newline, so "a\n" would split into "a" and an empty
        // piece. Skipping empty parts leaves one entry per argument.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Every page file in the folder and below it, read as one text.
    static QString AllPages(const QString& folder)
    {
        QString all;
        // Goes into subfolders too, so a page written anywhere below the folder is found. A file
        // that can't be opened adds nothing.
        QDirIterator it(folder, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromLatin1(f.readAll());
        }
        return all;
    }
    static QString Read(const QString& file)
    {
        QFile f(file);
        // A file that can't be opened reads as empty text. Checks that some text is absent would
        // pass on that, so they need one beside them that looks for text that is present.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    QString record;
};

} // namespace

TEST_F(BrowserPreviewTest, ThePageShownOpensInTheBrowserAsAnHtmlFileAndTheBookStaysUnchanged)
{
    std::vector<int32_t> pages;
    Open(WriteTwoPages(pages));
    ASSERT_EQ(pages.size(), 2u);
    // No page was asked for, so the book must have opened on its cover. The later checks on which
    // page was written depend on this.
    ASSERT_EQ(form->Editor()->MainPageNumber(), pages[1]);
    ASSERT_FALSE(form->IsModified());

    Trigger("BrowserPage0");
    const QStringList arguments = Arguments();
    // Exactly one argument: the path arrived whole, without being split or joined by options.
    ASSERT_EQ(arguments.size(), 1) << arguments.join(QLatin1Char('|')).toStdString();
    const QFileInfo page(arguments[0]);
    EXPECT_TRUE(page.isAbsolute());
    EXPECT_TRUE(page.isFile()) << S(arguments[0]);
    EXPECT_TRUE(page.suffix().toLower().startsWith(QLatin1String("htm"))) << S(arguments[0]);
    // Inside the book's own temporary folder.
    EXPECT_TRUE(arguments[0].startsWith(QString::fromStdString(form->mainNXHset().GetTempFolder())));
    const QString text = Read(arguments[0]);
    EXPECT_TRUE(text.contains(QLatin1String("cuatro cinco seis"))) << S(text);
    EXPECT_FALSE(text.contains(QLatin1String("uno dos tres")));
    // Only the page shown was written.
    EXPECT_FALSE(AllPages(page.absolutePath()).contains(QLatin1String("uno dos tres")));

    // Both the window and the book keep a modified state, and the preview must leave each of them
    // unset.
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(form->mainNXHset().Modified());
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[1]);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(BrowserPreviewTest, AnEditedPageIsShownWithItsEditsAndTheBookStaysChanged)
{
    // The preview stores the page shown before writing it, which puts a new
    // page object in the book under the same id.
    std::vector<int32_t> pages;
    Open(WriteTwoPages(pages));
    ASSERT_NE(Box(), nullptr);
    Box()->setFocus();
    // The keys go in at the caret, at the start of the freshly opened page, so "nuevo " with its
    // space gives "nuevo cuatro cinco seis".
    QTest::keyClicks(Box(), "nuevo ");
    ASSERT_TRUE(form->IsModified());

    Trigger("BrowserPage0");
    const QStringList arguments = Arguments();
    ASSERT_EQ(arguments.size(), 1) << arguments.join(QLatin1Char('|')).toStdString();
    const QString text = Read(arguments[0]);
    EXPECT_TRUE(text.contains(QLatin1String("nuevo cuatro cinco seis"))) << S(text);
    EXPECT_TRUE(form->IsModified());
    // The page number must survive the page being stored again, since the window goes on showing
    // it by that id.
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[1]);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(BrowserPreviewTest, TheWholeBookIsWrittenAndTheBrowserOpensItsCover)
{
    std::vector<int32_t> pages;
    Open(WriteTwoPages(pages));
    ASSERT_FALSE(form->IsModified());
    // A page preview first; the whole book's preview then takes its folder.
    Trigger("BrowserPage0");
    ASSERT_EQ(Arguments().size(), 1);
    // Without this, the next Arguments() call would find the page preview's record at once and
    // return the old path.
    QFile::remove(record);

    Trigger("BrowserBook0");
    const QStringList arguments = Arguments();
    ASSERT_EQ(arguments.size(), 1) << arguments.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(QFileInfo(arguments[0]).isFile()) << S(arguments[0]);
    EXPECT_TRUE(arguments[0].startsWith(QString::fromStdString(form->mainNXHset().GetTempFolder())));
    // The file handed to the browser must hold the cover's text, although the cover is the second
    // page of the book.
    const QString start = Read(arguments[0]);
    EXPECT_TRUE(start.contains(QLatin1String("cuatro cinco seis"))) << S(start);
    // The other pages are looked for from the start page's folder downwards, where its links can
    // reach them.
    const QString all = AllPages(QFileInfo(arguments[0]).absolutePath());
    EXPECT_TRUE(all.contains(QLatin1String("uno dos tres")));
    EXPECT_TRUE(all.contains(QLatin1String("cuatro cinco seis")));
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(form->mainNXHset().Modified());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(BrowserPreviewTest, ThePagesPicturesAreCopiedBesideItAndNamedFromIt)
{
    // Keeps the encoded bytes for the whole test: they go into the book as the image's data and
    // later identify the copy on disk.
    QByteArray png;
    {
        QImage dot(4, 3, QImage::Format_RGB32);
        dot.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(dot.save(&buffer, "PNG"));
    }
    TNXHset book;
    book.NewBook();
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    // A full Windows path, as a book may store it. The test does not fix the name of the copy,
    // only that the page refers to it.
    image->Rec().Set(RecImage::FileName, std::string("C:\\fotos\\Flor.png"));
    image->Rec().Set(RecImage::Width, 4);
    image->Rec().Set(RecImage::Height, 3);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = AddPictureWithZone(book, -1);
    // The objects are made in the order they refer to each other: the picture needs the image's
    // index, and the page's markup needs the picture.
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >una flor " + MarkOf(*picture) + kZero));
    const int32_t pageIndex = page->Index();
    const std::string bookFile = S(env.dir + "/flor.nxh");
    ASSERT_TRUE(SaveBook(book, bookFile, 2, false));
    Open(bookFile, pageIndex);

    Trigger("BrowserPage0");
    const QStringList arguments = Arguments();
    ASSERT_EQ(arguments.size(), 1);
    const QString html = Read(arguments[0]);
    EXPECT_TRUE(html.contains(QLatin1String("una flor"))) << S(html);
    // A file holding the picture's bytes, which the page names by its path
    // from the page's folder.
    const QDir folder = QFileInfo(arguments[0]).absoluteDir();
    QString copied;
    QDirIterator it(folder.absolutePath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        // The copy is recognised by its content, so the image has to be written byte for byte. Its
        // path is then taken relative to the page's folder, with forward slashes as in the HTML.
        if (file.open(QIODevice::ReadOnly) && file.readAll() == png)
            copied = folder.relativeFilePath(f);
    }
    ASSERT_FALSE(copied.isEmpty()) << "no copy of the picture in " << S(folder.absolutePath());
    // The closing quote is left out of the search, and letter case is ignored.
    EXPECT_TRUE(html.contains(QLatin1String("src=\"") + copied, Qt::CaseInsensitive)) << S(copied) << "\n" << S(html);
    EXPECT_FALSE(form->IsModified());
}

TEST_F(BrowserPreviewTest, ABrowserWithoutItsProgramIsNamedAndNothingIsWrittenOrStarted)
{
    const QString notExecutable = env.dir + "/sin permiso";
    tometest::writeFile(notExecutable, "#!/bin/sh\n");
    // The file exists and can be read but has no execute permission, which sets this case apart
    // from the missing file.
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    struct Case {
        const char* what;
        QString program;
    } cases[] = {
        {"missing file", env.dir + "/no existe/navegador"},
        {"not executable", notExecutable},
        {"no program", QString()},
    };
    Open(WriteBook(env.dir + "/libro.nxh", {"uno dos tres", "cuatro"}));
    // Adds a second browser, index 1, while the window is already open. LoadProgramOptions then
    // makes the window take in the new list, so that BrowserPage1 and BrowserBook1 can be
    // triggered.
    WriteSetting("Browser", "num", "2");
    WriteSetting("Browser\\1", "Name", " Ausente");
    form->LoadProgramOptions();
    const QString tempFolder = QString::fromStdString(form->mainNXHset().GetTempFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the path changes from case to case, with no reload of the options, so the command
        // has to work with the path as the settings hold it when it is triggered.
        WriteSetting("Browser\\1", "appPath", S(c.program));
        for (const char* entry : {"BrowserPage1", "BrowserBook1"}) {
            SCOPED_TRACE(entry);
            // Three programs and two commands give six rounds. Clearing the list makes the count
            // of one box, and the look at shown()[0], apply to this round alone.
            boxes.clearShown();
            // The answer is queued before the command, because the box comes up while Trigger is
            // still running.
            boxes.answerNext(platform::msgresult::Ok);
            Trigger(entry);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].icon, platform::MessageIcon::Error);
            EXPECT_NE(boxes.shown()[0].text.find(S(c.program)), std::string::npos) << boxes.shown()[0].text;
            EXPECT_NE(boxes.shown()[0].text.find("Ausente"), std::string::npos) << boxes.shown()[0].text;
            // Checked in the book's temporary folder, where the other tests find their previews,
            // so the program must be tested before any page is written.
            EXPECT_TRUE(AllPages(tempFolder).isEmpty());
        }
    }
    // The other browser was never started.
    EXPECT_TRUE(Arguments(300).isEmpty());
    EXPECT_FALSE(form->IsModified());
}

} // namespace browserPreviewTest
