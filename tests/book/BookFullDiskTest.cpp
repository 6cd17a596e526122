// A book written through its own file (a second hard link keeps the file
// in place) when the disk fills or the program dies on the way: the old
// book is whole on the disk at every question, after the program is killed
// there or in the middle of the writing, and when the next program starts.
// The full disk is a real one where the test may mount a small file system
// of its own; the other failures come through the file-system seam.
#include "BookFileTestUtil.h"
#include "SmallFileSystem.h"

#include "book/uBookFileStream.h"
#include "platform/FileFaults.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bookFullDiskTest {

using namespace bookfiletest;
namespace ff = platform::filefaults;

namespace {

constexpr int64_t kKb = 1024;

std::string PageText(int i)
{
    std::string text = "<Z S0 >p\xE1gina " + std::to_string(i) + ":";
    while (text.size() < 600)
        text += " texto de la p\xE1gina " + std::to_string(i) + ".";
    return text + '\0';
}

// Bytes that no compression makes smaller.
std::string Picture(int64_t size, uint32_t seed)
{
    std::string bytes = "GIF89a";
    bytes.reserve(static_cast<size_t>(size));
    uint32_t x = seed * 2654435761u + 1;
    while (static_cast<int64_t>(bytes.size()) < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += static_cast<char>(x & 0xFF);
    }
    return bytes;
}

// The old book: three pages and a picture.
void MakeOldBook(TNXHset& book, int64_t pictureSize)
{
    for (int i = 0; i < 3; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, "p" + std::to_string(i));
        page->SetMemoryData(std::make_unique<TMemoryStream>(PageText(i)));
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, "foto0.gif");
    image->SetMemoryData(std::make_unique<TMemoryStream>(Picture(pictureSize, 1)));
}

// The user's change: a new page text and a large new picture.
void Change(TNXHset& book, int64_t pictureSize)
{
    book.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >nuevo\0" + std::string()));
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, "foto1.gif");
    image->SetMemoryData(std::make_unique<TMemoryStream>(Picture(pictureSize, 2)));
}

bool IsShareQuestion(const std::string& shown)
{
    return shown.rfind("Q:Error de compartici\xC3\xB3n", 0) == 0;
}

// The folders of programs under the temporary base.
QStringList ProgramFolders(const std::string& base)
{
    return QDir(QString::fromStdString(base)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

std::string Status(int status)
{
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with " + std::to_string(WEXITSTATUS(status));
}

class BookFullDiskTest : public BookFileTest {
protected:
    ff::Scope faults;
    std::string temp;

    void SetUp() override
    {
        BookFileTest::SetUp();
        temp = Path("temporal/");
        QDir().mkpath(QString::fromStdString(temp));
        environment.tempPath = temp;
        messages.defaultAnswer = idNo;
    }

    // Saves the old book under `name` with a second name beside it, so
    // that a save writes through the file; gives its bytes.
    std::string MakeLinkedBook(const std::string& name, int64_t pictureSize)
    {
        {
            TNXHset made;
            MakeOldBook(made, pictureSize);
            EXPECT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
        }
        QFile::remove(QString::fromStdString(BookFile::ChangeFileExt(name, ".bak")));
        EXPECT_EQ(::link(name.c_str(), BookFile::ChangeFileExt(name, ".otro").c_str()), 0);
        return ReadAll(name);
    }

    // The size of the changed book, saved somewhere else.
    int64_t ChangedSize(int64_t oldPicture, int64_t newPicture)
    {
        const std::string other = Path("medida.nxh");
        {
            TNXHset made;
            MakeOldBook(made, oldPicture);
            EXPECT_TRUE(SaveBook(made, other, 2, false));
            Change(made, newPicture);
            EXPECT_TRUE(SaveBook(made, other, 2, false));
        }
        const int64_t size = static_cast<int64_t>(ReadAll(other).size());
        QFile::remove(QString::fromStdString(other));
        QFile::remove(QString::fromStdString(Path("medida.bak")));
        return size;
    }
};

} // namespace

TEST_F(BookFullDiskTest, AFullDiskAsksWithTheOldBookWholeOnTheDisk)
{
    tometest::TSmallFileSystem disk(Path("disco/"), 4 * kKb * kKb);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system of the test's own: " << disk.Why();
    const int64_t newSize = ChangedSize(100 * kKb, 600 * kKb);
    const std::string name = disk.Folder() + "libro.nxh";
    const std::string before = MakeLinkedBook(name, 100 * kKb);

    TNXHset book;
    book.KeepBackup = true;
    ASSERT_TRUE(LoadBook(book, name));
    if (auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream()))
        file->WaitForDigest();
    Change(book, 600 * kKb);
    // Room for the new book beside the old one, not for both in its place.
    disk.LeaveFree(newSize + 64 * kKb);

    std::vector<std::string> atQuestion;
    messages.whenAsked = [&](const std::string& shown) {
        if (IsShareQuestion(shown))
            atQuestion.push_back(ReadAll(name));
    };
    messages.answers = {idYes, idNo}; // once more, then given up
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    messages.whenAsked = nullptr;

    ASSERT_EQ(atQuestion.size(), 2u) << Lines(messages.shown) << Lines(book.ErrorList());
    for (size_t i = 0; i < atQuestion.size(); ++i)
        EXPECT_EQ(FirstDifference(atQuestion[i], before), -1) << "the book on the disk at question " << i + 1;
    EXPECT_EQ(FirstDifference(ReadAll(name), before), -1);
    EXPECT_NE(Lines(book.ErrorList()).find(name + " queda como estaba"), std::string::npos) << Lines(book.ErrorList());
    EXPECT_NE(Lines(book.ErrorList()).find("Guardar como"), std::string::npos) << Lines(book.ErrorList());
    EXPECT_TRUE(book.Modified());
    // No copy of the old bytes is left for a clean-up.
    EXPECT_TRUE(QDir(QString::fromStdString(book.GetTempFolder() + "tmpa"))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());

    // With room made, Guardar saves the whole change over the same file;
    // the backup is the old book.
    disk.MakeRoom();
    messages.answers.clear();
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    struct stat a {}, b {};
    ASSERT_EQ(::stat(name.c_str(), &a), 0);
    ASSERT_EQ(::stat(BookFile::ChangeFileExt(name, ".otro").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, name));
    EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
    ASSERT_EQ(reread.ObjectCount(5), 2);
    EXPECT_TRUE(reread.ObjectAt(5, 1)->ReadDataBytes() == Picture(600 * kKb, 2));
    EXPECT_EQ(FirstDifference(ReadAll(BookFile::ChangeFileExt(name, ".bak")), before), -1);
}

TEST_F(BookFullDiskTest, AProgramKilledAtTheQuestionLeavesTheOldBookForTheNextStart)
{
    tometest::TSmallFileSystem disk(Path("disco/"), 4 * kKb * kKb);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system of the test's own: " << disk.Why();
    const int64_t newSize = ChangedSize(100 * kKb, 600 * kKb);
    const std::string name = disk.Folder() + "libro.nxh";
    const std::string before = MakeLinkedBook(name, 100 * kKb);
    disk.LeaveFree(newSize + 64 * kKb);

    // The program that saves is killed while the question waits (the
    // machine goes down, the user logs out).
    const int status = InChild([&] {
        messages.whenAsked = [&](const std::string& shown) {
            if (!IsShareQuestion(shown))
                return;
            if (ReadAll(name) != before)
                ::_exit(20);
            ::kill(::getpid(), SIGKILL);
        };
        TNXHset book;
        book.KeepBackup = true;
        if (!LoadBook(book, name))
            return 10;
        Change(book, 600 * kKb);
        SaveBook(book, name, 2, false);
        return 30; // never asked
    }, "the saving process");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << Status(status) << " (20: the book on the disk was not the old one at the question; 30: nothing asked)";
    EXPECT_EQ(FirstDifference(ReadAll(name), before), -1);
    ASSERT_EQ(ProgramFolders(temp).size(), 1u) << "the killed program left no folder";

    // The next start clears the dead program's folder and opens the old book.
    disk.MakeRoom();
    messages.shown.clear();
    TNXHset next;
    const std::string own = next.GetTempFolder();
    EXPECT_EQ(ProgramFolders(temp), QStringList{QDir(QString::fromStdString(own)).dirName()});
    EXPECT_EQ(FirstDifference(ReadAll(name), before), -1);
    EXPECT_TRUE(messages.shown.empty()) << Lines(messages.shown);
    ASSERT_TRUE(LoadBook(next, name));
    EXPECT_TRUE(next.ObjectAt(5, 0)->ReadDataBytes() == Picture(100 * kKb, 1));
}

TEST_F(BookFullDiskTest, AProgramKilledWhileWritingOverTheBookGivesItsOldBytesBackAtTheNextStart)
{
    // The book is larger than one piece of the writing, so that the kill
    // falls between two pieces: the file is half written. Before the next
    // start the half-written file is left as it is, or another program put
    // a file of its own in the book's place (which is not written over).
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another file in the book's place" : "the half-written book");
        const std::string name = Path(replaced ? "otro.nxh" : "libro.nxh");
        const std::string before = MakeLinkedBook(name, 1200 * kKb);
        const int status = InChild([&] {
            TNXHset book;
            book.KeepBackup = true;
            if (!LoadBook(book, name))
                return 10;
            if (auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream()))
                file->WaitForDigest();
            Change(book, 600 * kKb);
            ff::KillAt(ff::Op::Write, name, 0, 1200 * kKb);
            SaveBook(book, name, 2, false);
            return 30;
        }, "the saving process");
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << Status(status);
        ASSERT_NE(FirstDifference(ReadAll(name), before), -1) << "the kill did not fall in the writing";
        const std::string theirs = "bytes de otro programa";
        if (replaced) {
            WriteAll(name + ".suyo", theirs);
            ASSERT_EQ(::rename((name + ".suyo").c_str(), name.c_str()), 0);
        }

        // The next start puts the old bytes back, or where no clean-up
        // takes them, and says so.
        messages.shown.clear();
        TNXHset next;
        const std::string own = next.GetTempFolder();
        EXPECT_EQ(ProgramFolders(temp), QStringList{QDir(QString::fromStdString(own)).dirName()});
        const std::string told = Lines(messages.shown);
        EXPECT_NE(told.find("W:El programa se interrumpi\xC3\xB3 mientras guardaba el libro " + name), std::string::npos)
            << told;
        if (!replaced) {
            EXPECT_EQ(FirstDifference(ReadAll(name), before), -1);
            ASSERT_TRUE(LoadBook(next, name));
            EXPECT_TRUE(next.ObjectAt(5, 0)->ReadDataBytes() == Picture(1200 * kKb, 1));
        } else {
            EXPECT_EQ(ReadAll(name), theirs);
            const std::string kept = temp + "otro-anterior.nxh";
            EXPECT_NE(told.find("su contenido anterior est\xC3\xA1 en " + kept), std::string::npos) << told;
            EXPECT_EQ(FirstDifference(ReadAll(kept), before), -1);
        }
    }
}

TEST_F(BookFullDiskTest, AWriteOverTheBookThatFailsPutsTheOldBytesBackBeforeAsking)
{
    // The file system took the room ahead but the writing fails once all
    // the same (a disk error): the old bytes are back before the question,
    // and Sí then saves.
    const std::string name = Path("libro.nxh");
    const std::string before = MakeLinkedBook(name, 100 * kKb);
    TNXHset book;
    book.KeepBackup = true;
    ASSERT_TRUE(LoadBook(book, name));
    Change(book, 300 * kKb);
    ff::AddRule({ff::Op::Write, name, 0, 1, 50 * kKb, EIO});
    std::vector<std::string> atQuestion;
    messages.whenAsked = [&](const std::string& shown) {
        if (IsShareQuestion(shown))
            atQuestion.push_back(ReadAll(name));
    };
    messages.answers = {idYes};
    EXPECT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    messages.whenAsked = nullptr;
    ASSERT_EQ(atQuestion.size(), 1u) << Lines(messages.shown);
    EXPECT_EQ(FirstDifference(atQuestion[0], before), -1);
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, name));
    EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
    EXPECT_TRUE(QDir(QString::fromStdString(book.GetTempFolder() + "tmpa"))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// The writing over the book fails for good (a disk error that stays): the
// old bytes cannot go back and are kept aside. What is told then, at the
// save and later (a look at the file, the next save's question about the
// picture still in it), names the file and the cause of the failure: no
// other program touched the file.
TEST_F(BookFullDiskTest, AWriteOverTheBookThatFailsForGoodSaysWhatFailedNotAnotherProgram)
{
    const std::string name = Path("libro.nxh");
    const std::string before = MakeLinkedBook(name, 100 * kKb);
    TNXHset book;
    book.KeepBackup = true;
    ASSERT_TRUE(LoadBook(book, name));
    auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream());
    ASSERT_NE(file, nullptr);
    file->WaitForDigest();
    Change(book, 300 * kKb);
    ff::FailWriteAfter(name, 200 * kKb, EIO);
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    ff::ClearRules();
    const std::string failure = "Error al escribir el archivo: " + name + ": error de entrada/salida en el disco.";
    std::string said = Lines(book.ErrorList()) + Lines(messages.shown);
    EXPECT_NE(said.find(failure), std::string::npos) << said;
    ASSERT_NE(said.find(name + " qued\xC3\xB3 incompleto; su contenido anterior est\xC3\xA1 en "), std::string::npos)
        << said;
    ASSERT_NE(FirstDifference(ReadAll(name), before), -1) << "the writing did not fail half-way";

    // Later: a look at the file, and the next save.
    messages.shown.clear();
    EXPECT_FALSE(book.CheckBookFile());
    messages.defaultAnswer = idNo;
    EXPECT_FALSE(SaveBook(book, Path("otro.nxh"), 2, false));
    said = Lines(messages.shown) + Lines(book.ErrorList());
    EXPECT_EQ(said.find("Otro programa"), std::string::npos) << said;
    EXPECT_NE(said.find("W:" + failure), std::string::npos) << "the look: " << said;
    EXPECT_NE(said.find("Q:" + failure), std::string::npos) << "the next save: " << said;
}

// A limit on the size of files (ulimit -f), set in the saving process
// with the signal ignored as the programs ignore it: the save that passes
// it fails like a full disk. The book stays in the program with its
// change, the error lines name the limit, the old book stays whole on
// the disk whichever way it is saved (replaced by its new file, or
// written through a file with a second name), and no work file stays.
TEST_F(BookFullDiskTest, AFileSizeLimitIsToldAndKeepsTheOldBookWhole)
{
    constexpr rlim_t kLimit = 150 * kKb;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written through its file" : "replaced by its new file");
        const std::string name = Path(linked ? "enlazado.nxh" : "libro.nxh");
        std::string before;
        if (linked) {
            before = MakeLinkedBook(name, 100 * kKb);
        } else {
            TNXHset made;
            MakeOldBook(made, 100 * kKb);
            ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
            QFile::remove(QString::fromStdString(BookFile::ChangeFileExt(name, ".bak")));
            before = ReadAll(name);
        }
        ASSERT_LT(before.size(), kLimit);
        const std::string said = Path("dicho.txt");
        const int status = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            TNXHset book;
            book.KeepBackup = true;
            if (!LoadBook(book, name))
                return 10;
            Change(book, 100 * kKb);
            const struct rlimit limit {kLimit, kLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool saved = SaveBook(book, name, 2, false);
            WriteAll(said, Lines(book.ErrorList()) + Lines(messages.shown));
            if (saved)
                return 20;
            if (!book.Modified())
                return 30;
            return book.ObjectAt(0, 0)->ReadDataBytes() == "<Z S0 >nuevo\0" + std::string() ? 0 : 40;
        }, "the saving process");
        ASSERT_TRUE(WIFEXITED(status)) << Status(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "(20: saved; 30: not modified; 40: the change lost) " << ReadAll(said);
        EXPECT_NE(ReadAll(said).find("el archivo supera el tama\xC3\xB1o m\xC3\xA1ximo permitido"), std::string::npos)
            << ReadAll(said);
        EXPECT_TRUE(ReadAll(name) == before) << "the old book did not stay whole";
        EXPECT_TRUE(FilesLike("thefile").empty());
        EXPECT_TRUE(QDir(QString::fromStdString(temp)).entryList({QStringLiteral("thefile*")}, QDir::Files).isEmpty());
    }
}

} // namespace bookFullDiskTest
