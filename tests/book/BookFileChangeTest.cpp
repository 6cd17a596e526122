// The open book's file changed by someone else: another program copying
// a book over it, cutting it, deleting it, a second editor saving it, and
// saves killed half-way. Page texts stay with the book, the change is
// told with the file's name, and no save replaces another's work without
// a question.
#include "book/uBookFileStream.h"
#include "BindMount.h"
#include "BookFileTestUtil.h"

#include "book/uBookFileLock.h"
#include "platform/FileFaults.h"

#include <QDir>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace bookFileChangeTest {

using namespace bookfiletest;
namespace ff = platform::filefaults;

namespace {

std::string PageText(const std::string& who, int i)
{
    std::string text = "<Z S0 >" + who + " p\xE1gina " + std::to_string(i) + ":";
    while (text.size() < 600)
        text += " texto de " + who + " en la p\xE1gina " + std::to_string(i) + ".";
    return text + '\0';
}

std::string Picture(char fill)
{
    return "GIF89a" + std::string(3000, fill);
}

// A book of `pages` pages whose texts name `who`, and one picture.
void MakeBook(TNXHset& book, const std::string& who, int pages)
{
    for (int i = 0; i < pages; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, who + std::to_string(i));
        page->SetMemoryData(std::make_unique<TMemoryStream>(PageText(who, i)));
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, who + ".gif");
    image->SetMemoryData(std::make_unique<TMemoryStream>(Picture(who[0])));
}

// Writes bytes over a file in place, as a copy or a sync tool does: the
// file keeps its inode.
void WriteInPlace(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Shown(const FakeMessages& m, const std::string& text)
{
    for (const std::string& s : m.shown)
        if (s.find(text) != std::string::npos)
            return true;
    return false;
}

int CountShown(const FakeMessages& m, const std::string& text)
{
    int n = 0;
    for (const std::string& s : m.shown)
        n += s.find(text) != std::string::npos;
    return n;
}

enum class Change { Overwritten, Truncated, Deleted };

struct ChangeCase {
    Change change;
    const char* what;
    bool pictureKept; // the open file still holds the picture
};

class BookFileChangeTest : public BookFileTest {};

} // namespace

TEST_F(BookFileChangeTest, PagesOutliveTheirFileAndTheChangeIsTold)
{
    constexpr int kPages = 4;
    const std::vector<ChangeCase> cases = {
        {Change::Overwritten, "overwritten", false},
        {Change::Truncated, "truncated", false},
        {Change::Deleted, "deleted", true},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Path(std::string("libro_") + c.what + ".nxh");
        const std::string other = Path(std::string("otro_") + c.what + ".nxh");
        {
            TNXHset mine;
            MakeBook(mine, "Mio", kPages);
            ASSERT_TRUE(SaveBook(mine, name, 2, false)) << Lines(mine.ErrorList());
            TNXHset theirs;
            MakeBook(theirs, "Ajeno", kPages + 3);
            ASSERT_TRUE(SaveBook(theirs, other, 2, false)) << Lines(theirs.ErrorList());
        }
        TNXHset book;
        ASSERT_TRUE(LoadBook(book, name));
        // The cover is shown before the file changes.
        book.ObjectAt(0, 0)->CreatePageInstance(false, nullptr, nullptr);
        messages.shown.clear();

        switch (c.change) {
        case Change::Overwritten: WriteInPlace(name, ReadAll(other)); break;
        case Change::Truncated: ASSERT_EQ(::truncate(name.c_str(), 0), 0); break;
        case Change::Deleted: ASSERT_EQ(::unlink(name.c_str()), 0); break;
        }

        // Every page visited afterwards shows its own text; the change is
        // told once, with the file's name.
        for (int i = 1; i < kPages; ++i) {
            TNXHoggetto* page = book.ObjectAt(0, i);
            std::unique_ptr<TNXHtesto> shown = page->CreatePageInstance(false, nullptr, nullptr);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->ReadDataBytes(), PageText("Mio", i)) << "page " << i;
        }
        EXPECT_EQ(CountShown(messages, name), 1) << Lines(messages.shown);
        // The picture reads as its own bytes (read before the change) or as
        // nothing, never as the other file's bytes.
        const std::string picture = book.ObjectAt(5, 0)->ReadDataBytes();
        if (c.pictureKept)
            EXPECT_EQ(picture, Picture('M'));
        else
            EXPECT_TRUE(picture.empty() || picture == Picture('M')) << picture.substr(0, 10);

        // Guardar como keeps every page; a picture the file no longer holds
        // is named in a question first.
        messages.shown.clear();
        messages.defaultAnswer = idYes;
        const std::string copy = Path(std::string("copia_") + c.what + ".nxh");
        ASSERT_TRUE(SaveBook(book, copy, 2, false)) << Lines(book.ErrorList());
        EXPECT_EQ(Shown(messages, "Q:"), !c.pictureKept) << Lines(messages.shown);
        if (!c.pictureKept) {
            EXPECT_TRUE(Shown(messages, "imagen #0 (Mio.gif)")) << Lines(messages.shown);
        }

        TNXHset reread;
        ASSERT_TRUE(LoadBook(reread, copy));
        ASSERT_EQ(reread.ObjectCount(0), kPages);
        for (int i = 0; i < kPages; ++i)
            EXPECT_EQ(reread.ObjectAt(0, i)->ReadDataBytes(), PageText("Mio", i)) << "page " << i;
        EXPECT_EQ(reread.ObjectAt(5, 0)->ReadDataBytes(), c.pictureKept ? Picture('M') : std::string());
    }
}

TEST_F(BookFileChangeTest, GuardarAsksBeforeReplacingAFileChangedOnDisk)
{
    const std::string name = Path("libro.nxh");
    const std::string other = Path("otro.nxh");
    {
        TNXHset mine;
        MakeBook(mine, "Mio", 3);
        ASSERT_TRUE(SaveBook(mine, name, 2, false)) << Lines(mine.ErrorList());
        TNXHset theirs;
        MakeBook(theirs, "Ajeno", 2);
        ASSERT_TRUE(SaveBook(theirs, other, 2, false)) << Lines(theirs.ErrorList());
    }
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name));
    // The file keeps its name but gets another file's bytes, and then the
    // user's book is saved over it.
    WriteInPlace(name, ReadAll(other));
    const std::string theirs = ReadAll(other);

    messages.shown.clear();
    messages.answers = {idYes /* save without the lost picture */, idNo /* do not replace */};
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    EXPECT_TRUE(Shown(messages, "Q:El archivo " + name + " cambi\xC3\xB3 en el disco")) << Lines(messages.shown);
    EXPECT_EQ(ReadAll(name), theirs); // left as it is
    EXPECT_TRUE(FilesLike("thefile").empty());

    messages.shown.clear();
    messages.answers = {idYes};
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    EXPECT_EQ(ReadAll(Path("libro.bak")), theirs); // replaced knowingly; theirs kept as the backup
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, name));
    ASSERT_EQ(reread.ObjectCount(0), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reread.ObjectAt(0, i)->ReadDataBytes(), PageText("Mio", i));

    // Saving again without another change asks nothing.
    messages.shown.clear();
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    EXPECT_FALSE(Shown(messages, "Q:")) << Lines(messages.shown);
}

TEST_F(BookFileChangeTest, TwoEditorsNeverThrowOutEachOthersSave)
{
    const std::string name = Path("libro.nxh");
    {
        TNXHset start;
        MakeBook(start, "Inicio", 2);
        ASSERT_TRUE(SaveBook(start, name, 2, false)) << Lines(start.ErrorList());
    }
    // The first editor opens the book and holds it.
    TNXHset first;
    first.SetEditLocking(true);
    ASSERT_TRUE(LoadBook(first, name));
    EXPECT_TRUE(first.HoldsEditLock());
    EXPECT_FALSE(first.LockedByOther());
    // The book's digest is made by a thread of its own, after each open
    // and save; the other editors are child processes forked from this
    // one, and a fork while another thread runs may leave the child a lock
    // (the allocator's among them) that no thread will release. Each fork
    // waits for the digest first.
    auto digestDone = [&] {
        if (auto* file = dynamic_cast<TBookFileStream*>(first.BookFileStream()))
            file->WaitForDigest();
    };

    // A second editor (another process) opening it learns that it is held,
    // and its save asks before replacing the file; answered No it keeps
    // off the file.
    auto secondEditor = [&](int answer) {
        digestDone();
        return InChild([&] {
            messages.shown.clear();
            messages.answers = {answer};
            TNXHset second;
            second.SetEditLocking(true);
            if (!LoadBook(second, name) || !second.LockedByOther() || second.HoldsEditLock())
                return 10;
            second.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>(PageText("Segundo", 0)));
            const bool saved = SaveBook(second, name, 2, false);
            if (!Shown(messages, "Q:Otro programa tiene abierto el libro " + name))
                return 11;
            return saved ? 0 : 1;
        }, "the other editor's process");
    };
    int status = secondEditor(idNo);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    {
        TNXHset check;
        ASSERT_TRUE(LoadBook(check, name));
        EXPECT_EQ(check.ObjectAt(0, 0)->ReadDataBytes(), PageText("Inicio", 0));
    }

    // The first saves, and keeps the book held across its save.
    first.ObjectAt(0, 1)->SetMemoryData(std::make_unique<TMemoryStream>(PageText("Primero", 1)));
    ASSERT_TRUE(SaveBook(first, name, 2, false)) << Lines(first.ErrorList());
    EXPECT_TRUE(first.HoldsEditLock());
    EXPECT_TRUE(TFileLock(name).Busy());

    // The second, told Yes, replaces it; then the first's next save asks
    // instead of throwing the second's work out.
    status = secondEditor(idYes);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string secondsFile = ReadAll(name);
    messages.shown.clear();
    messages.answers = {idNo};
    EXPECT_FALSE(SaveBook(first, name, 2, false));
    EXPECT_TRUE(Shown(messages, "Q:El archivo " + name + " cambi\xC3\xB3 en el disco")) << Lines(messages.shown);
    EXPECT_EQ(ReadAll(name), secondsFile);

    // A lock left by an editor that died is no lock.
    const std::string another = Path("otro.nxh");
    {
        TNXHset start;
        MakeBook(start, "Otro", 1);
        ASSERT_TRUE(SaveBook(start, another, 2, false)) << Lines(start.ErrorList());
    }
    digestDone();
    status = InChild([&] {
        TNXHset held;
        held.SetEditLocking(true);
        if (!LoadBook(held, another) || !held.HoldsEditLock())
            return 10;
        std::raise(SIGKILL);
        return 0;
    }, "the other editor's process");
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    TNXHset after;
    after.SetEditLocking(true);
    ASSERT_TRUE(LoadBook(after, another));
    EXPECT_TRUE(after.HoldsEditLock());
    EXPECT_FALSE(after.LockedByOther());
}

TEST_F(BookFileChangeTest, TheNextSaveClearsWhatAKilledSaveLeft)
{
    struct Moment {
        const char* what;
        ff::Op op;
        int passFirst;
        int64_t bytes;
    };
    // The work file is made by the probe's create and then written; a
    // save dies before its first byte, half-way, and when all is written.
    const std::vector<Moment> moments = {
        {"after the probe", ff::Op::Create, 1, 0},
        {"half-way through the writing", ff::Op::Write, 0, 20000},
        {"before the flush", ff::Op::Flush, 0, 0},
    };
    const std::string name = Path("libro.nxh");
    {
        TNXHset start;
        MakeBook(start, "Inicio", 30);
        ASSERT_TRUE(SaveBook(start, name, 2, false)) << Lines(start.ErrorList());
    }
    std::string before = ReadAll(name);
    // The private folders in the temporary folder of programs other than
    // this one.
    const std::string systemTemp = environment.SystemTempPath();
    const QString mine = QString::asprintf("%08x_", static_cast<unsigned>(::getpid()));
    const auto foreignFolders = [&] {
        QStringList folders = QDir(QString::fromStdString(systemTemp)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        folders.removeIf([&](const QString& f) { return f.startsWith(mine); });
        return folders;
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        const int status = InChild([&] {
            TNXHset book;
            book.SetEditLocking(true);
            if (!LoadBook(book, name))
                return 10;
            book.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>(PageText("Nuevo", 0)));
            ff::KillAt(m.op, "thefile", m.passFirst, m.bytes);
            SaveBook(book, name, 2, false);
            return 11; // the save was not killed
        }, "the other editor's process");
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(ReadAll(name), before); // the book stays whole
        EXPECT_FALSE(FilesLike("thefile").empty()); // what the killed save left
        EXPECT_EQ(foreignFolders().size(), 1);      // the killed program's private folder

        // The next program's book clears the private folder, and its next
        // save the work file, leaving none of its own.
        TNXHset book;
        EXPECT_EQ(foreignFolders(), QStringList());
        ASSERT_TRUE(LoadBook(book, name));
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        EXPECT_TRUE(FilesLike("thefile").empty());
        EXPECT_EQ(FirstDifference(WithoutCounter(ReadAll(name)), WithoutCounter(before)), -1);
        before = ReadAll(name);
    }
}

TEST_F(BookFileChangeTest, ALivingSaveKeepsItsWorkFileAndOthersAreLeftAlone)
{
    const std::string name = Path("libro.nxh");
    {
        TNXHset start;
        MakeBook(start, "Inicio", 2);
        ASSERT_TRUE(SaveBook(start, name, 2, false)) << Lines(start.ErrorList());
    }
    // A work file that a save still holds, and files of the user that only
    // look alike by name.
    const std::string living = Path("thefile7.tmp");
    WriteAll(living, "abc\r\n");
    const TFileLock held(living);
    ASSERT_TRUE(held.Held());
    WriteAll(Path("thefile8.tmp"), "notas del usuario");
    WriteAll(Path("thefile_9.tmp"), "");
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name));
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    EXPECT_TRUE(Exists(living));
    EXPECT_EQ(ReadAll(Path("thefile8.tmp")), "notas del usuario");
    EXPECT_TRUE(Exists(Path("thefile_9.tmp")));
}

// The book's file system goes away while the book is open (a FUSE mount
// taken away or whose program ended, a stale network share): Guardar
// names that cause, not another program, and asks before it saves
// without the data it can no longer read.
TEST_F(BookFileChangeTest, AFileSystemThatWentAwayIsToldAsSuch)
{
    struct Case {
        int error;
        const char* cause;
    } const cases[] = {
        {ENOTCONN, "el sistema de archivos ya no est\xC3\xA1 disponible"},
        {ENODEV, "el sistema de archivos ya no est\xC3\xA1 disponible"},
        {ESTALE, "el sistema de archivos ya no est\xC3\xA1 disponible"},
        {EIO, "error de entrada/salida en el disco"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause + std::string(" ") + std::to_string(c.error));
        const std::string name = Path("perdido" + std::to_string(c.error) + ".nxh");
        {
            TNXHset mine;
            MakeBook(mine, "Mio", 3);
            ASSERT_TRUE(SaveBook(mine, name, 2, false)) << Lines(mine.ErrorList());
        }
        const std::string before = ReadAll(name);
        TNXHset book;
        ASSERT_TRUE(LoadBook(book, name));
        book.ObjectAt(0, 1)->SetMemoryData(std::make_unique<TMemoryStream>(PageText("Nuevo", 1)));

        const ff::Scope faults;
        ff::LoseFileSystem(name, c.error);
        messages.shown.clear();
        messages.answers = {idNo /* no save without the picture */};
        EXPECT_FALSE(SaveBook(book, name, 2, false));
        const std::string told = Lines(messages.shown);
        EXPECT_TRUE(Shown(messages, "W:No se puede leer el archivo del libro: " + name + ": " + c.cause)) << told;
        EXPECT_TRUE(Shown(messages, "Q:No se puede leer el archivo del libro " + name + " (" + c.cause + ")")) << told;
        EXPECT_TRUE(Shown(messages, "imagen #0 (Mio.gif)")) << told;
        EXPECT_FALSE(Shown(messages, "Otro programa")) << told;
        EXPECT_TRUE(ReadAll(name) == before) << "the book on the disk changed";
        EXPECT_EQ(book.ObjectAt(0, 1)->ReadDataBytes(), PageText("Nuevo", 1));
    }
}

// The same on a real FUSE mount whose program dies while the book is
// open (bindfs, ended as a crash ends it): the mount answers ENOTCONN.
TEST_F(BookFileChangeTest, ABookWhoseFuseMountDiedIsToldAsSuch)
{
    tometest::TBindMount mount(QString::fromStdString(Path("fuente")), QString::fromStdString(Path("montado")), {});
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    const std::string name = Path("montado/libro.nxh");
    {
        TNXHset mine;
        MakeBook(mine, "Mio", 3);
        ASSERT_TRUE(SaveBook(mine, name, 2, false)) << Lines(mine.ErrorList());
    }
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name));
    book.ObjectAt(0, 1)->SetMemoryData(std::make_unique<TMemoryStream>(PageText("Nuevo", 1)));
    mount.KillProgram();

    messages.shown.clear();
    messages.answers = {idNo /* no save without the picture */};
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    const std::string told = Lines(messages.shown) + Lines(book.ErrorList());
    const std::string cause = "el sistema de archivos ya no est\xC3\xA1 disponible";
    EXPECT_TRUE(Shown(messages, "W:No se puede leer el archivo del libro: " + name + ": " + cause)) << told;
    EXPECT_FALSE(Shown(messages, "Otro programa")) << told;
    EXPECT_EQ(book.ObjectAt(0, 1)->ReadDataBytes(), PageText("Nuevo", 1));

    // Guardar como elsewhere keeps the pages held in memory.
    messages.answers = {idYes /* without the picture */};
    const std::string copy = Path("copia.nxh");
    ASSERT_TRUE(SaveBook(book, copy, 2, false)) << Lines(book.ErrorList());
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, copy));
    EXPECT_EQ(reread.ObjectAt(0, 1)->ReadDataBytes(), PageText("Nuevo", 1));
}

} // namespace bookFileChangeTest
