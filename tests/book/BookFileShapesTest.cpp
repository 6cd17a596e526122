// The book's file in the file system's other shapes: touched or written
// again with the same bytes while open, reached through a symbolic link or
// a second hard link, marked read-only, in a folder the user may not write,
// and under names as long as a folder entry allows. In every shape no file
// the user did not name is replaced, no byte of a book is lost, and what is
// told names the real cause.
#include "BindMount.h"
#include "BookFileTestUtil.h"

#include "book/uBookFileLock.h"
#include "book/uBookFileStream.h"
#include "platform/FileFaults.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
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
         [](BookFileShapesTest& t, const std::string& real, const std::string& opened, bool) {
             // Both names still lead to one file, which holds the new book;
             // the backup holds the old one, whole.
             struct stat a {}, b {};
             ASSERT_EQ(::stat(real.c_str(), &a), 0);
             ASSERT_EQ(::stat(opened.c_str(), &b), 0);
             EXPECT_EQ(a.st_ino, b.st_ino) << "the names of the file were parted";
             EXPECT_EQ(b.st_nlink, 2u);
             TNXHset reread;
             ASSERT_TRUE(LoadBook(reread, real));
             EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
             ExpectWholeBookIn(t.Path("segundo.bak"), "the backup");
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

namespace {

// Lets every user through the folders above the test's own.
void LetEveryoneThrough(const std::string& dir)
{
    for (std::string up = dir; up.size() > 1; up = up.substr(0, up.find_last_of('/', up.size() - 2) + 1)) {
        struct stat st {};
        if (::stat(up.c_str(), &st) == 0 && (st.st_mode & 0001) == 0)
            ::chmod(up.c_str(), (st.st_mode & 07777) | 0001);
    }
}

// Runs `work` in a child process as another user (its group and
// supplementary groups given); the child's exit code, or -1 when it did
// not end by itself.
int AsUser(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A child that hangs (a question asked for ever) ends the test.
        ::alarm(60);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
            ::_exit(90);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Loads the book, changes its first page and saves it under its name:
// 0 when saved, else what failed (for a child's exit code).
int ChangeAndSave(const std::string& name, std::string& errors)
{
    TNXHset book;
    book.KeepBackup = true;
    if (!LoadBook(book, name))
        return 91;
    book.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >nuevo\0" + std::string()));
    if (!SaveBook(book, name, 2, false)) {
        errors = Lines(book.ErrorList());
        return 92;
    }
    return 0;
}

} // namespace

// Another user's book and shared folders, saved by the administrator and
// by an ordinary user: the book keeps its owner, group and mode (a rename
// into place only where the new file can have them, else the book is
// written through its file), nothing but the book and its backup changes,
// and the saved book reads back whole.
TEST_F(BookFileShapesTest, SavingKeepsOwnerGroupAndModeWhoeverSaves)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the administrator, to make other users' files and to save as another user";
    constexpr uid_t kOwner = 1;     // the book's owner (daemon)
    constexpr gid_t kShared = 100;  // the group of a shared folder
    constexpr uid_t kUser = 65534;  // the one who saves (nobody)
    constexpr gid_t kUserGroup = 65534;
    struct Case {
        const char* what;
        mode_t folderMode;
        gid_t folderGroup;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool byUser; // saved by kUser, else by the administrator
        std::vector<gid_t> groups;
        bool backup; // the folder lets the saver make a backup
        // The backup's owner, group and mode: the book's where the saver
        // may give them, else the book's group and mode.
        uid_t bakOwner = 0;
        gid_t bakGroup = 0;
        mode_t bakMode = 0;
        bool linked = false; // the book has a second name in its folder
    };
    const Case cases[] = {
        {"another user's book, saved by the administrator", 0755, 0, kOwner, kOwner, 0640, false, {}, true,
         kOwner, kOwner, 0640},
        {"another user's hard-linked book, saved by the administrator", 0755, 0, kOwner, kOwner, 0640, false, {},
         true, kOwner, kOwner, 0640, true},
        {"another user's book in a sticky shared folder", 01777, 0, kOwner, kOwner, 0666, true, {}, true, kUser,
         kUserGroup, 0666},
        {"a colleague's book in a group folder", 02775, kShared, kOwner, kShared, 0664, true, {kShared}, true, kUser,
         kShared, 0664},
        {"a colleague's book in a group folder without the set-group bit", 0775, kShared, kOwner, kShared, 0660,
         true, {kShared}, true, kUser, kShared, 0660},
        {"another user's book saved by one outside its group", 01777, 0, kOwner, kShared, 0666, true, {}, true, kUser,
         kUserGroup, 0666},
        {"the user's own book in a read-only folder", 0555, 0, kUser, kUserGroup, 0644, true, {}, false},
    };
    LetEveryoneThrough(Dir());
    messages.defaultAnswer = idNo; // a failure asked about is given up
    const std::string temp = Path("temporal/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Path("carpeta/");
        ::chmod(folder.c_str(), 0755);
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        QDir().mkpath(QString::fromStdString(temp));
        ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
        environment.tempPath = temp;
        const std::string name = folder + "libro.nxh";
        {
            TNXHset made;
            MakeBook(made);
            ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
            QFile::remove(QString::fromStdString(folder + "libro.bak"));
        }
        ASSERT_EQ(::chown(name.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
        if (c.linked) {
            ASSERT_EQ(::link(name.c_str(), (folder + "otro.nxh").c_str()), 0);
        }
        ASSERT_EQ(::chown(folder.c_str(), 0, c.folderGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

        std::string errors;
        const int result = c.byUser ? AsUser(kUser, kUserGroup, c.groups, [&] {
            const int r = ChangeAndSave(name, errors);
            if (r != 0)
                std::fprintf(stderr, "%s\n", errors.c_str());
            return r;
        })
                                    : ChangeAndSave(name, errors);
        ::chmod(folder.c_str(), 0755);
        ASSERT_EQ(result, 0) << "90 no user change, 91 no load, 92 not saved: " << errors;

        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        TNXHset reread;
        ASSERT_TRUE(LoadBook(reread, name));
        EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
        for (int i = 0; i < kPictures; ++i)
            EXPECT_TRUE(reread.ObjectAt(5, i)->ReadDataBytes() == Picture(i)) << "picture " << i;
        QStringList expected = {QStringLiteral("libro.nxh")};
        if (c.linked)
            expected.append(QStringLiteral("otro.nxh"));
        if (c.backup) {
            expected.prepend(QStringLiteral("libro.bak"));
            ExpectWholeBookIn(folder + "libro.bak", "the backup");
            struct stat bak {};
            ASSERT_EQ(::stat((folder + "libro.bak").c_str(), &bak), 0);
            EXPECT_EQ(bak.st_uid, c.bakOwner) << "the backup's owner";
            EXPECT_EQ(bak.st_gid, c.bakGroup) << "the backup's group";
            EXPECT_EQ(bak.st_mode & 07777, c.bakMode) << "the backup's mode";
            // The book's owner reads his backup.
            const std::string bakPath = folder + "libro.bak";
            EXPECT_EQ(AsUser(c.owner, c.group, {}, [&] { return ::access(bakPath.c_str(), R_OK) == 0 ? 0 : 1; }), 0)
                << "the book's owner may not read the backup";
        }
        EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  expected);
    }
}

// A book in another user's folder that the user may not enter (mode
// 0700): opening it says that the folder refuses the user, not that the
// file is missing, and the book stays as it was.
TEST_F(BookFileShapesTest, ABookBehindAFolderThatRefusesTheUserIsSaidSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the administrator, to make another user's folder and to open as another user";
    constexpr uid_t kOwner = 1;    // the folder's owner (daemon)
    constexpr uid_t kUser = 65534; // the one who opens (nobody)
    LetEveryoneThrough(Dir());
    const std::string folder = Path("privada/");
    QDir().mkpath(QString::fromStdString(folder));
    const std::string name = folder + "libro.nxh";
    {
        TNXHset made;
        MakeBook(made);
        ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
    }
    ASSERT_EQ(::chown(folder.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const std::string temp = Path("temporal/");
    QDir().mkpath(QString::fromStdString(temp));
    ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
    environment.tempPath = temp;
    const std::string told = "W:No se puede abrir el archivo " + name + ": la carpeta " + folder
        + " no deja entrar al usuario nobody.";
    const int result = AsUser(kUser, kUser, {}, [&] {
        messages.shown.clear();
        TNXHset book;
        if (LoadBook(book, name))
            return 1;
        if (messages.shown != std::vector<std::string>{told}) {
            std::fprintf(stderr, "%s\n", Lines(messages.shown).c_str());
            return 2;
        }
        return book.NXHFileName().empty() ? 0 : 3;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(result, 0) << "1 loaded, 2 told something else, 3 the book changed";
}

// The book's file replaced by a folder of that name while the book is
// open: the save names the folder, writes nothing, and the book stays the
// program's, whole, for Guardar como.
TEST_F(BookFileShapesTest, AFolderInTheBooksPlaceKeepsTheBookInTheProgram)
{
    const std::string name = Path("libro.nxh");
    {
        TNXHset made;
        MakeBook(made);
        ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
        QFile::remove(QString::fromStdString(Path("libro.bak")));
    }
    TNXHset book;
    book.KeepBackup = true;
    ASSERT_TRUE(LoadBook(book, name));
    book.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >nuevo\0" + std::string()));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(name)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(name)));
    messages.shown.clear();
    messages.defaultAnswer = idNo; // a failure asked about is given up
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    EXPECT_NE(Lines(book.ErrorList()).find("En lugar del archivo " + name + " hay una carpeta con ese nombre"),
              std::string::npos)
        << Lines(book.ErrorList());
    EXPECT_NE(Lines(book.ErrorList()).find("Guardar como"), std::string::npos) << Lines(book.ErrorList());
    EXPECT_TRUE(book.SaveNeedsOtherName());
    EXPECT_TRUE(messages.shown.empty()) << Lines(messages.shown);
    EXPECT_EQ(QDir(QString::fromStdString(Dir())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("libro.nxh")});
    EXPECT_TRUE(QDir(QString::fromStdString(name)).isEmpty());

    // Guardar como: every byte of the work.
    const std::string copy = Path("copia.nxh");
    ASSERT_TRUE(SaveBook(book, copy, 2, false)) << Lines(book.ErrorList());
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, copy));
    EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());
    for (int i = 0; i < kPictures; ++i)
        EXPECT_TRUE(reread.ObjectAt(5, i)->ReadDataBytes() == Picture(i)) << "picture " << i;
}

// A file system that ignores changes of mode (a FUSE mount that drops
// chmod) keeps every file with the rights it was made with. Every file a
// save makes that holds the book's bytes (the work file, the backup, the
// copy where links are refused) is made with no more rights than the
// book's, so on such a file system, and in the moment before any
// narrowing elsewhere, nobody reads the book who may not read it.
TEST_F(BookFileShapesTest, FilesASaveMakesHaveNoMoreRightsThanTheBookFromTheStart)
{
    namespace ff = platform::filefaults;
    struct Umask {
        mode_t old = ::umask(022);
        ~Umask() { ::umask(old); }
    } const umask;
    struct Case {
        const char* what;
        bool linked;      // a second name: the book is written through
        bool linkRefused; // the backup cannot be a second name: a copy
    } const cases[] = {
        {"a book replaced by its new file", false, false},
        {"a hard-linked book written through its file", true, false},
        {"a backup copied where links are refused", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Path("modos/");
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        const std::string name = folder + "libro.nxh";
        {
            TNXHset made;
            MakeBook(made);
            ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
            QFile::remove(QString::fromStdString(folder + "libro.bak"));
        }
        ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
        if (c.linked) {
            ASSERT_EQ(::link(name.c_str(), (folder + "otro.nxh").c_str()), 0);
        }

        const ff::Scope faults;
        ff::IgnoreModes(folder);
        if (c.linkRefused) {
            ff::Rule refuse;
            refuse.op = ff::Op::Link;
            refuse.pathContains = folder;
            refuse.error = EPERM;
            ff::AddRule(refuse);
        }
        std::string errors;
        ASSERT_EQ(ChangeAndSave(name, errors), 0) << errors;
        EXPECT_EQ(ModeOf(name), 0640u) << "the book's mode";
        EXPECT_EQ(ModeOf(folder + "libro.bak"), 0640u) << "the backup's mode";
        ExpectWholeBookIn(folder + "libro.bak", "the backup");
        TNXHset reread;
        ASSERT_TRUE(LoadBook(reread, name));
        EXPECT_EQ(reread.ObjectAt(0, 0)->ReadDataBytes(), "<Z S0 >nuevo\0" + std::string());

        // A save killed at its first write into the work file: the work
        // file as it was made.
        const int status = InChild([&] {
            ff::KillAt(ff::Op::Write, "thefile");
            std::string lost;
            return ChangeAndSave(name, lost) + 10;
        }, "the saving process");
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed: " << status;
        const QStringList left = QDir(QString::fromStdString(folder)).entryList({QStringLiteral("thefile*")}, QDir::Files);
        ASSERT_EQ(left.size(), 1) << left.join(", ").toStdString();
        EXPECT_EQ(ModeOf(folder + left.front().toStdString()) & ~0640u, 0u)
            << "the work file was made with more rights than the book: " << std::oct
            << ModeOf(folder + left.front().toStdString());
    }
}

// The same on a real file system that ignores changes of mode (bindfs
// --chmod-ignore): the book of mode 0640 keeps it, and so does its
// backup, made as a copy where the book is written through its file.
TEST_F(BookFileShapesTest, OnAFileSystemThatIgnoresModesTheBackupIsNoWiderThanTheBook)
{
    struct Umask {
        mode_t old = ::umask(022);
        ~Umask() { ::umask(old); }
    } const umask;
    const QString source = QString::fromStdString(Path("fuente"));
    const tometest::TBindMount mount(source, QString::fromStdString(Path("montado")), {QStringLiteral("--chmod-ignore")});
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a hard-linked book written through its file" : "a book replaced by its new file");
        const std::string folder = Path("montado/");
        for (const QString& f : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
            QFile::remove(QString::fromStdString(folder) + f);
        const std::string name = folder + "libro.nxh";
        {
            // Made with the mode 0640 (the mount keeps the mode of a new
            // file).
            ::umask(027);
            TNXHset made;
            MakeBook(made);
            ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
            QFile::remove(QString::fromStdString(folder + "libro.bak"));
            ::umask(022);
        }
        ASSERT_EQ(ModeOf(name), 0640u);
        if (linked) {
            ASSERT_EQ(::link(name.c_str(), (folder + "otro.nxh").c_str()), 0);
        }
        std::string errors;
        ASSERT_EQ(ChangeAndSave(name, errors), 0) << errors;
        EXPECT_EQ(ModeOf(name), 0640u) << "the book's mode";
        EXPECT_EQ(ModeOf(folder + "libro.bak"), 0640u) << "the backup's mode";
        ExpectWholeBookIn(folder + "libro.bak", "the backup");
        EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList({QStringLiteral("thefile*")}, QDir::Files),
                  QStringList());
    }
}

} // namespace bookFileShapesTest
