// The book's file in the file system's other shapes: touched or written
// again with the same bytes while open, reached through a symbolic link or
// a second hard link, marked read-only, in a folder the user may not write,
// and under names as long as a folder entry allows. In every shape no file
// the user did not name is replaced, no byte of a book is lost, and what is
// told names the real cause.
#include "BookFileTestUtil.h"

#include "book/uBookFileLock.h"
#include "book/uBookFileStream.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bookFileShapesTest {

using namespace bookfiletest;

namespace {

std::string PageText(int i)
{
    std::string text = "<Z S0 >p\xE1gina " + std::to_string(i) + ":";
    while (text.size() < 400)
        text += " texto de la p\xE1gina " + std::to_string(i) + ".";
    return text + '\0';
}

// Pictures large enough that all but the first lie past the first 256 KB
// of the file, which a load reads ahead.
std::string Picture(int i)
{
    std::string bytes = "GIF89a";
    bytes.reserve(200 * 1024);
    for (int k = 0; static_cast<int>(bytes.size()) < 200 * 1024; ++k)
        bytes += static_cast<char>('A' + (i * 7 + k) % 26);
    return bytes;
}

constexpr int kPages = 3;
constexpr int kPictures = 3;

void MakeBook(TNXHset& book)
{
    for (int i = 0; i < kPages; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, "p" + std::to_string(i));
        page->SetMemoryData(std::make_unique<TMemoryStream>(PageText(i)));
    }
    for (int i = 0; i < kPictures; ++i) {
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->Rec().Set(RecImage::FileName, "foto" + std::to_string(i) + ".gif");
        image->SetMemoryData(std::make_unique<TMemoryStream>(Picture(i)));
    }
}

// Every page and picture of the book as it was made.
void ExpectWholeBook(TNXHset& book, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(book.ObjectCount(0), kPages);
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(book.ObjectAt(0, i)->ReadDataBytes(), PageText(i)) << "page " << i;
    ASSERT_EQ(book.ObjectCount(5), kPictures);
    for (int i = 0; i < kPictures; ++i)
        EXPECT_TRUE(book.ObjectAt(5, i)->ReadDataBytes() == Picture(i)) << "picture " << i;
}

void ExpectWholeBookIn(const std::string& path, const char* what)
{
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, path)) << what;
    ExpectWholeBook(reread, what);
}

bool Shown(const FakeMessages& m, const std::string& text)
{
    for (const std::string& s : m.shown)
        if (s.find(text) != std::string::npos)
            return true;
    return false;
}

// Sets the file's times an hour back, as `touch -d` does: the bytes stay.
void Touch(const std::string& path)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec -= 3600;
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes the bytes over the file in place (same inode), as a copy does.
void WriteInPlace(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class BookFileShapesTest : public BookFileTest {
public:
    using BookFileTest::FilesLike;
    using BookFileTest::Path;
};

} // namespace

TEST_F(BookFileShapesTest, AFileWhoseBytesAreTheOnesLoadedHasNotChanged)
{
    struct Case {
        const char* what;
        // Changes the file after the book was loaded and a page shown.
        void (*change)(const std::string& path, const std::string& bytes);
        bool changed; // other bytes than the ones loaded
    } const cases[] = {
        {"touched", [](const std::string& p, const std::string&) { Touch(p); }, false},
        {"written again, same bytes", [](const std::string& p, const std::string& b) { WriteInPlace(p, b); }, false},
        {"written again, same size, other bytes",
         [](const std::string& p, const std::string& b) {
             std::string other = b;
             other[other.size() - 10] ^= 0x55; // inside the last picture
             WriteInPlace(p, other);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Path(std::string("libro ") + c.what + ".nxh");
        {
            TNXHset made;
            MakeBook(made);
            ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
        }
        const std::string bytes = ReadAll(name);
        ASSERT_GT(bytes.size(), 512u * 1024u);

        TNXHset book;
        ASSERT_TRUE(LoadBook(book, name));
        // Two pages and the first picture are seen before the change.
        book.ObjectAt(0, 0)->CreatePageInstance(false, nullptr, nullptr);
        book.ObjectAt(0, 1)->CreatePageInstance(false, nullptr, nullptr);
        EXPECT_TRUE(book.ObjectAt(5, 0)->ReadDataBytes() == Picture(0));
        messages.shown.clear();
        // What the file held when opened is known before it changes.
        auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream());
        ASSERT_NE(file, nullptr);
        file->WaitForDigest();

        c.change(name, bytes);

        book.ObjectAt(0, 2)->CreatePageInstance(false, nullptr, nullptr);
        EXPECT_EQ(book.CheckBookFile(), !c.changed);
        EXPECT_EQ(Shown(messages, "cambi\xC3\xB3 el archivo del libro"), c.changed) << Lines(messages.shown);
        if (c.changed)
            continue; // told and refused, as before

        // Every picture is read from the file, also the ones never shown.
        ExpectWholeBook(book, "after the change");
        // The unpacked copy of a picture not shown yet is its own bytes.
        const std::string unpacked = book.ObjectAt(5, 2)->UnpackToDisk();
        ASSERT_FALSE(unpacked.empty()) << Lines(messages.shown);
        EXPECT_TRUE(ReadAll(unpacked) == Picture(2));

        // Guardar asks nothing and keeps every byte.
        messages.shown.clear();
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        EXPECT_FALSE(Shown(messages, "Q:")) << Lines(messages.shown);
        ExpectWholeBookIn(name, "saved after the change");
    }
}

TEST_F(BookFileShapesTest, APictureTheChangedFileNoLongerHoldsIsNotBlamedOnTheDisk)
{
    const std::string name = Path("libro.nxh");
    {
        TNXHset made;
        MakeBook(made);
        ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
    }
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name));
    ASSERT_EQ(::truncate(name.c_str(), 1000), 0);
    messages.shown.clear();
    EXPECT_TRUE(book.ObjectAt(5, 2)->UnpackToDisk().empty());
    EXPECT_FALSE(Shown(messages, "Espacio bajo")) << Lines(messages.shown);
    EXPECT_TRUE(Shown(messages, "foto2.gif")) << Lines(messages.shown);
    EXPECT_TRUE(Shown(messages, "Otro programa cambi\xC3\xB3 el archivo del libro")) << Lines(messages.shown);
}

// Sets the file's times again and again, each time other ones, as long
// as it lives: another program touching the file.
class TToucher {
public:
    explicit TToucher(std::string path)
        : m_path(std::move(path)), m_thread([this] {
              for (long i = 1; !m_stop; ++i) {
                  const timespec times[2] = {{1000000 + i, i % 1000000000}, {1000000 + i, i % 1000000000}};
                  ::utimensat(AT_FDCWD, m_path.c_str(), times, 0);
                  m_touches = i;
              }
          })
    {
        // Touched at least once before the file is opened.
        while (m_touches == 0)
            std::this_thread::yield();
    }
    ~TToucher() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    long Touches() const { return m_touches; }

private:
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_touches{0};
    std::thread m_thread;
};

TEST_F(BookFileShapesTest, ABookTouchedOverAndOverWhileItOpensHasNotChanged)
{
    const std::string name = Path("libro tocado.nxh");
    {
        TNXHset made;
        MakeBook(made);
        ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
    }
    messages.shown.clear();
    TNXHset book;
    {
        TToucher toucher(name);
        ASSERT_TRUE(LoadBook(book, name));
        // The first page is shown while the file is still being touched.
        book.ObjectAt(0, 0)->CreatePageInstance(false, nullptr, nullptr);
        EXPECT_TRUE(book.CheckBookFile());
        auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream());
        ASSERT_NE(file, nullptr);
        file->WaitForDigest();
        EXPECT_TRUE(book.ObjectAt(5, 0)->ReadDataBytes() == Picture(0));
        const long before = toucher.Touches();
        while (toucher.Touches() < before + 100)
            std::this_thread::yield();
    }
    book.ObjectAt(0, 1)->CreatePageInstance(false, nullptr, nullptr);
    EXPECT_TRUE(book.CheckBookFile());
    EXPECT_FALSE(Shown(messages, "cambi")) << Lines(messages.shown);
    ExpectWholeBook(book, "after the touches");

    // Guardar asks nothing and keeps every byte; so does a new start.
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    EXPECT_FALSE(Shown(messages, "Q:")) << Lines(messages.shown);
    EXPECT_FALSE(Shown(messages, "W:")) << Lines(messages.shown);
    ExpectWholeBookIn(name, "saved after the touches");
}

TEST_F(BookFileShapesTest, APictureWhoseBytesACutLeftWholeIsReadAndSaved)
{
    const std::string name = Path("libro cortado.nxh");
    {
        TNXHset made;
        MakeBook(made);
        ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
    }
    // Where each picture lies in the file, read from its record by a book
    // of its own.
    std::vector<std::pair<int64_t, int64_t>> places;
    {
        TNXHset probe;
        ASSERT_TRUE(LoadBook(probe, name));
        for (int i = 0; i < kPictures; ++i)
            places.emplace_back(probe.ObjectAt(5, i)->BookFileDataPos(), probe.ObjectAt(5, i)->BookFileDataSize());
    }
    ASSERT_EQ(ReadAll(name).substr(static_cast<size_t>(places[0].first), static_cast<size_t>(places[0].second)),
              Picture(0));
    struct Case {
        const char* what;
        int64_t cut; // the length the file is cut to
        int whole; // pictures whose bytes stay
    } const cases[] = {
        {"cut where the first picture ends", places[0].first + places[0].second, 1},
        {"cut a byte into the second picture", places[1].first + 1, 1},
        {"cut where the second picture ends", places[1].first + places[1].second, 2},
        {"cut a byte before the second picture ends", places[1].first + places[1].second - 1, 1},
    };
    const std::string bytes = ReadAll(name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(name, bytes);
        QFile::remove(QString::fromStdString(Path("libro cortado.bak")));
        TNXHset book;
        book.KeepBackup = false;
        ASSERT_TRUE(LoadBook(book, name));
        auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream());
        ASSERT_NE(file, nullptr);
        file->WaitForDigest();
        ASSERT_EQ(::truncate(name.c_str(), c.cut), 0);
        messages.shown.clear();
        for (int i = 0; i < kPictures; ++i) {
            SCOPED_TRACE("picture " + std::to_string(i));
            const std::string unpacked = book.ObjectAt(5, i)->UnpackToDisk();
            if (i < c.whole) {
                ASSERT_FALSE(unpacked.empty()) << Lines(messages.shown);
                EXPECT_TRUE(ReadAll(unpacked) == Picture(i));
            } else {
                EXPECT_TRUE(unpacked.empty());
            }
        }
        // Guardar offers to drop only the pictures whose bytes are gone,
        // and keeps the others.
        messages.shown.clear();
        messages.answers.push_back(idYes);
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList()) << Lines(messages.shown);
        for (int i = 0; i < kPictures; ++i)
            EXPECT_EQ(Shown(messages, "imagen #" + std::to_string(i) + " "), i >= c.whole)
                << "picture " << i << ": " << Lines(messages.shown);
        TNXHset reread;
        ASSERT_TRUE(LoadBook(reread, name));
        for (int i = 0; i < kPictures; ++i)
            if (i < c.whole)
                EXPECT_TRUE(reread.ObjectAt(5, i)->ReadDataBytes() == Picture(i)) << "picture " << i;
            else
                EXPECT_TRUE(reread.ObjectAt(5, i)->ReadDataBytes().empty()) << "picture " << i;
        for (int i = 0; i < kPages; ++i)
            EXPECT_EQ(reread.ObjectAt(0, i)->ReadDataBytes(), PageText(i)) << "page " << i;
    }
}

TEST_F(BookFileShapesTest, SavingThroughEveryShapeKeepsEveryBook)
{
    struct Case {
        const char* what;
        // Makes the shape from a saved book at `real`; gives the name the
        // user opens and saves.
        std::string (*make)(BookFileShapesTest& t, const std::string& real);
        // Checks the folder after a save through that name.
        void (*check)(BookFileShapesTest& t, const std::string& real, const std::string& opened, bool saved);
        bool saves;
    };
    const Case cases[] = {
        {"symbolic link",
         [](BookFileShapesTest& t, const std::string& real) {
             const std::string link = t.Path("enlace.nxh");
             EXPECT_EQ(::symlink(real.c_str(), link.c_str()), 0);
             return link;
         },
         [](BookFileShapesTest&, const std::string& real, const std::string& opened, bool) {
             struct stat st {};
             ASSERT_EQ(::lstat(opened.c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
             TNXHset reread;
             ASSERT_TRUE(LoadBook(reread, real));
             EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
         },
         true},
        {"relative symbolic link in another folder",
         [](BookFileShapesTest& t, const std::string& real) {
             QDir().mkpath(QString::fromStdString(t.Path("otra")));
             const std::string link = t.Path("otra/enlace.nxh");
             const std::string target = "../" + real.substr(real.rfind('/') + 1);
             EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0);
             return link;
         },
         [](BookFileShapesTest& t, const std::string& real, const std::string& opened, bool) {
             struct stat st {};
             ASSERT_EQ(::lstat(opened.c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
             EXPECT_TRUE(t.FilesLike("thefile").empty());
             TNXHset reread;
             ASSERT_TRUE(LoadBook(reread, real));
             EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
         },
         true},
        {"second hard link",
         [](BookFileShapesTest& t, const std::string& real) {
             const std::string other = t.Path("segundo.nxh");
             EXPECT_EQ(::link(real.c_str(), other.c_str()), 0);
             return other;
         },
         [](BookFileShapesTest&, const std::string& real, const std::string& opened, bool) {
             // The name saved holds the new book; the other name still
             // holds the book as it was, whole.
             TNXHset reread;
             ASSERT_TRUE(LoadBook(reread, opened));
             EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
             ExpectWholeBookIn(real, "the other name");
         },
         true},
        {"read-only file",
         [](BookFileShapesTest&, const std::string& real) {
             EXPECT_EQ(::chmod(real.c_str(), 0444), 0);
             return real;
         },
         [](BookFileShapesTest&, const std::string& real, const std::string&, bool) {
             EXPECT_EQ(ModeOf(real), 0444u);
             ExpectWholeBookIn(real, "the read-only file");
         },
         false},
        {"file with its own mode",
         [](BookFileShapesTest&, const std::string& real) {
             EXPECT_EQ(::chmod(real.c_str(), 0640), 0);
             return real;
         },
         [](BookFileShapesTest&, const std::string& real, const std::string&, bool) {
             EXPECT_EQ(ModeOf(real), 0640u);
         },
         true},
        {"name that is not UTF-8",
         [](BookFileShapesTest& t, const std::string& real) {
             const std::string name = t.Path("libro_\xF1.nxh");
             EXPECT_EQ(::rename(real.c_str(), name.c_str()), 0);
             return name;
         },
         [](BookFileShapesTest& t, const std::string&, const std::string& opened, bool) {
             TNXHset reread;
             ASSERT_TRUE(LoadBook(reread, opened));
             EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
             ExpectWholeBookIn(t.Path("libro_\xF1.bak"), "the backup");
             // Nothing was written under the name as the toolkit would
             // read it.
             EXPECT_TRUE(t.FilesLike("\xEF\xBF\xBD").empty());
         },
         true},
        {"name with a line break",
         [](BookFileShapesTest& t, const std::string& real) {
             const std::string name = t.Path("libro\nuno.nxh");
             EXPECT_EQ(::rename(real.c_str(), name.c_str()), 0);
             return name;
         },
         [](BookFileShapesTest& t, const std::string&, const std::string& opened, bool) {
             TNXHset reread;
             ASSERT_TRUE(LoadBook(reread, opened));
             EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
             ExpectWholeBookIn(t.Path("libro\nuno.bak"), "the backup");
         },
         true},
        {"name of 255 bytes",
         [](BookFileShapesTest& t, const std::string& real) {
             std::string base;
             while (base.size() < 250)
                 base += "\xC3\xB1"; // ñ: the cut must not split it
             base += "x";
             const std::string name = t.Path(base + ".nxh");
             EXPECT_EQ(base.size() + 4, 255u);
             EXPECT_EQ(::rename(real.c_str(), name.c_str()), 0);
             return name;
         },
         [](BookFileShapesTest& t, const std::string&, const std::string& opened, bool) {
             const std::vector<std::string> backups = t.FilesLike(".bak");
             ASSERT_EQ(backups.size(), 1u) << "no backup";
             ExpectWholeBookIn(t.Path(backups[0]), "the backup");
             EXPECT_TRUE(QString::fromUtf8(backups[0].c_str()).isValidUtf16());
             TNXHset reread;
             ASSERT_TRUE(LoadBook(reread, opened));
             EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
         },
         true},
        {"name of 255 bytes without extension",
         [](BookFileShapesTest& t, const std::string& real) {
             const std::string name = t.Path(std::string(255, 'l'));
             EXPECT_EQ(::rename(real.c_str(), name.c_str()), 0);
             return name;
         },
         [](BookFileShapesTest& t, const std::string&, const std::string&, bool) {
             const std::vector<std::string> backups = t.FilesLike(".bak");
             ASSERT_EQ(backups.size(), 1u) << "no backup";
             EXPECT_EQ(backups[0].size(), 255u);
             ExpectWholeBookIn(t.Path(backups[0]), "the backup");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QString::fromStdString(Dir())).removeRecursively();
        QDir().mkpath(QString::fromStdString(Dir()));
        const std::string real = Path("libro.nxh");
        {
            TNXHset made;
            MakeBook(made);
            ASSERT_TRUE(SaveBook(made, real, 2, false)) << Lines(made.ErrorList());
            QFile::remove(QString::fromStdString(Path("libro.bak")));
        }
        const std::string opened = c.make(*this, real);
        TNXHset book;
        book.KeepBackup = true;
        ASSERT_TRUE(LoadBook(book, opened));
        book.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >nuevo\0" + std::string()));
        messages.shown.clear();
        const bool saved = SaveBook(book, opened, 2, false);
        EXPECT_EQ(saved, c.saves) << Lines(book.ErrorList()) << Lines(messages.shown);
        if (!c.saves) {
            EXPECT_NE(Lines(book.ErrorList()).find("s\xC3\xB3lo lectura"), std::string::npos)
                << Lines(book.ErrorList());
        }
        EXPECT_FALSE(Shown(messages, "W:")) << Lines(messages.shown);
        c.check(*this, real, opened, saved);
        EXPECT_TRUE(FilesLike("thefile").empty());
        EXPECT_TRUE(FilesLike(".new").empty());
        ::chmod(real.c_str(), 0644);
    }
}

// A folder the user may not write: run as a user without rights, since the
// administrator may write anywhere.
TEST_F(BookFileShapesTest, AReadOnlyFolderKeepsItsBookAndSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to start a child as another user";
    const std::string folder = Path("solo_lectura/");
    QDir().mkpath(QString::fromStdString(folder));
    const std::string name = folder + "libro.nxh";
    {
        TNXHset made;
        MakeBook(made);
        ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
    }
    const std::string before = ReadAll(name);
    // The user's own file, in a folder the user may not write.
    ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Every folder above must let the child through.
    for (std::string up = Dir(); up.size() > 1; up = up.substr(0, up.find_last_of('/', up.size() - 2) + 1)) {
        struct stat st {};
        if (::stat(up.c_str(), &st) == 0 && (st.st_mode & 0001) == 0)
            ::chmod(up.c_str(), (st.st_mode & 07777) | 0001);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        TNXHset book;
        if (!LoadBook(book, name))
            ::_exit(91);
        book.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >nuevo\0" + std::string()));
        if (SaveBook(book, name, 2, false))
            code = 92;
        else if (Lines(book.ErrorList()).find("no puede crear") == std::string::npos) {
            std::fprintf(stderr, "%s\n", Lines(book.ErrorList()).c_str());
            code = 93;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90 no user change, 91 no load, 92 saved, 93 no reason";
    EXPECT_EQ(ReadAll(name), before);
    EXPECT_TRUE(FilesLike("thefile").empty());
}

} // namespace bookFileShapesTest
