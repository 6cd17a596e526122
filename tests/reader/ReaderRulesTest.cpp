// The reading program's rules that need no window: request macros, the
// history walk, the remarks key and file, update addresses
// and the files an update or a "save:" copy replaces.
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "foundation/u3Utils_settings.h"
#include "platform/CodePage.h"
#include "platform/FileFaults.h"
#include "platform/IniFile.h"
#include "reader/uReaderFiles.h"
#include "reader/uReaderHistory.h"
#include "reader/uReaderRemarks.h"
#include "reader/uReaderRequests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace readerRulesTest {

namespace {

// Qt paths to the UTF-8 std::string that the reader's functions take.
std::string S(const QString& q) { return q.toStdString(); }

TEST(ReaderRequestLinkTest, TakesShowInAnyCaseWithABookThatExists)
{
    // The paths in the cases must point at real files, since a request is answered only for a book
    // that exists. MAYUS.NXH holds no more than the four letters KOVO and is still taken: this
    // check is far lighter than the one an update has to pass.
    const QString dir = tometest::newScratchSubdir("requests");
    const std::string book = S(dir + "/libro.nxh");
    readertest::WriteBook(dir + "/libro.nxh");
    tometest::writeFile(dir + "/nota.txt", "texto");
    tometest::writeFile(dir + "/MAYUS.NXH", "KOVO");
    // 140 letters are more than the 127 characters a request keeps, whatever the length of the
    // scratch folder, so the cut always falls before the ".nxh".
    const std::string longName(140, 'x');
    const struct {
        std::string macro, link;
    } cases[] = {
        {"SHOW " + book + "|2", "vorta://" + book + "|2"},
        {"show " + book + "|2", "vorta://" + book + "|2"},
        {"Visualizza " + book, "vorta://" + book},
        {"VISUALIZZA " + book + "|0\r\nSHOW otra", "vorta://" + book + "|0"},
        {"SHOW " + S(dir) + "/MAYUS.NXH|1", "vorta://" + S(dir) + "/MAYUS.NXH|1"},
        {"SHOW" + book, ""},                          // no blank
        {"SHOW", ""},
        {"OPEN " + book + "|2", ""},                  // neither verb
        {"SHOWX " + book, ""},
        {"SHOW " + S(dir) + "/nota.txt|1", ""},      // not a book
        {"SHOW " + S(dir) + "/falta.nxh|1", ""},     // not there
        {"SHOW libro.nxh|1", ""},                    // not a full path
        {"SHOW " + book + "|dos", ""},               // page not a number
        {"SHOW " + book + "|-1", ""},
        {"SHOW " + S(dir) + "/" + longName + ".nxh", ""}, // cut at 127 characters
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReaderRequestLink(c.macro), c.link) << c.macro;
}

// The socket's folder when the user has no runtime folder: in the
// temporary folder, private, the user's own and no link; else nobody
// listens.
TEST(ReaderRequestFolderTest, OnlyAPrivateFolderOfTheUsersOwnHoldsTheSocket)
{
    const QString base = tometest::newScratchSubdir("socketfolder");
    // Puts both variables back when the test ends, also when an ASSERT leaves it early. The
    // initialisers read the environment, so the object must be made before the variables are
    // changed. The two flags are needed because qgetenv returns an empty array both for an unset
    // variable and for an empty one.
    struct TEnvironment {
        QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        QByteArray temp = qgetenv("TMPDIR");
        bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
        ~TEnvironment()
        {
            hadRuntime ? qputenv("XDG_RUNTIME_DIR", runtime) : qunsetenv("XDG_RUNTIME_DIR");
            hadTemp ? qputenv("TMPDIR", temp) : qunsetenv("TMPDIR");
        }
    } restore;
    // With the runtime folder unset, DefaultName has to fall back to the temporary folder, which
    // is now the scratch folder.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(base));
    // The user's number is part of the name, so users who share one temporary folder do not meet
    // in the same place.
    const QString folder = base + "/tomeviewer-" + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);

    // Made new and private.
    EXPECT_EQ(TReaderRequestServer::DefaultName(), folder + "/tomeviewer-NeedHelp");
    struct stat info {};
    // lstat looks at the entry itself; stat would follow a link and report the folder behind it.
    ASSERT_EQ(::lstat(path.constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask leaves the permission bits alone, and 0700 means that only the owner may list,
    // enter or write.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ReaderRequestFolderFault(folder, ::getuid()), "");
    // Open to others, a link to a folder of the user's, a plain file.
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    // The folder exists and belongs to the user, but its mode 0777 is enough to refuse it; an
    // empty name is the refusal.
    EXPECT_TRUE(TReaderRequestServer::DefaultName().isEmpty());
    // rmdir succeeds only on an empty folder, so this also shows that asking for the name created
    // no socket.
    ASSERT_EQ(::rmdir(path.constData()), 0);
    // The link's destination is the user's own and has mode 0700, so it would pass by itself. The
    // refusal below can only be due to the link.
    const QString elsewhere = base + "/otra";
    ASSERT_EQ(::mkdir(QFile::encodeName(elsewhere).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_TRUE(TReaderRequestServer::DefaultName().isEmpty());
    // Nothing may have been created through the link either.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/tomeviewer-NeedHelp"));
    ASSERT_TRUE(QFile::remove(folder));
    tometest::writeFile(folder, "x");
    EXPECT_TRUE(TReaderRequestServer::DefaultName().isEmpty());
    // A folder of another user (its owner told, as a file system would).
    EXPECT_EQ(ReaderRequestFolderFault(elsewhere, ::getuid()), "");
    // The expected owner is a parameter, so passing the next user number plays another user's
    // folder without needing the rights to change an owner.
    EXPECT_NE(ReaderRequestFolderFault(elsewhere, ::getuid() + 1), "");
    // Nothing to listen under: nobody listens.
    TReaderRequestServer server;
    // The plain file still stands where the folder should be, so DefaultName gives no name and
    // Listen must report failure.
    EXPECT_FALSE(server.Listen(TReaderRequestServer::DefaultName()));
}

TEST(ReaderHistoryTest, NewPagesGoInAfterTheCurrentOneAndTheLaterOnesStay)
{
    // An empty history has current index -1 and no way to go in either direction.
    TReaderHistory h;
    EXPECT_EQ(h.Current(), -1);
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(TReaderHistory::Entry("/l/a.nxh", 3), "vorta:///l/a.nxh|3");
    // The rows run on one history, each starting where the one before ended, so their order
    // matters. With a, b, c and the current entry at 0, recording d puts it at index 1 and gives
    // a, d, b, c: b and c stay reachable by going forward. Only a repeat of the current entry is
    // skipped; "a" is added again at the end although it already stands at index 0.
    const struct {
        const char* step; // "+x" records x, "=n" goes to n
        bool changed;
        std::vector<std::string> items;
        int current;
        bool back, forward;
    } walk[] = {
        {"+a", true, {"a"}, 0, false, false},
        {"+a", false, {"a"}, 0, false, false},
        {"+b", true, {"a", "b"}, 1, true, false},
        {"+c", true, {"a", "b", "c"}, 2, true, false},
        {"=0", true, {"a", "b", "c"}, 0, false, true},
        {"+d", true, {"a", "d", "b", "c"}, 1, true, true},
        {"=3", true, {"a", "d", "b", "c"}, 3, true, false},
        {"=4", false, {"a", "d", "b", "c"}, 3, true, false},
        {"=-1", false, {"a", "d", "b", "c"}, 3, true, false},
        {"+c", false, {"a", "d", "b", "c"}, 3, true, false},
        {"+a", true, {"a", "d", "b", "c", "a"}, 4, true, false},
    };
    for (const auto& w : walk) {
        const std::string step = w.step;
        // Go takes an index. "=4" is one past the last of four entries and "=-1" lies before the
        // first; both return false and leave the current entry where it was.
        const bool changed = step[0] == '+' ? h.Record(step.substr(1)) : h.Go(std::stoi(step.substr(1)));
        EXPECT_EQ(changed, w.changed) << step;
        EXPECT_EQ(h.Items(), w.items) << step;
        EXPECT_EQ(h.Current(), w.current) << step;
        EXPECT_EQ(h.CanGoBack(), w.back) << step;
        EXPECT_EQ(h.CanGoForward(), w.forward) << step;
    }
}

TEST(ReaderRemarksTest, BookKeyFromTitleElseAuthor)
{
    // The title wins over the author whenever it is not empty. Letters and digits stay, and each
    // other byte becomes its own '_' without merging: the colon and blank in "Mi libro: 1" give
    // two. The fixed name used when both are empty is returned as it is, blank and accent
    // included. In the author's case the literal is split because the "a" after \xED would be read
    // as another hex digit.
    const struct {
        std::string title, author, key;
    } cases[] = {
        {"Mi libro: 1", "", "Mi_libro__1"},
        {"Mi libro: 1", "Ana", "Mi_libro__1"},
        {"T\xEDtulo", "", "T_tulo"}, // one byte of the code page, one '_'
        {"", "Ana Mar\xED" "a", "Ana_Mar_a"},
        {"", "", "Sin Título"},
        {"abcXYZ09", "", "abcXYZ09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemarksBookKey(c.title, c.author), c.key) << c.title << "/" << c.author;
}

TEST(ReaderRemarksTest, FileBesideTheBookUnlessOneWasChosen)
{
    // Chosen files are kept in the settings and outlive a test, so the section is emptied before
    // and after.
    DeleteSettingsSection("remarkfiles");
    // Without a book path there is no folder to put the file in, and so no name.
    EXPECT_EQ(RemarksFileFor("", "Mi_libro__1"), "");
    EXPECT_EQ(RemarksFileFor("/libros/uno/a.nxh", "Mi_libro__1"), "/libros/uno/Mi_libro__1.rem");
    // Two books of the same title in one folder share the file.
    EXPECT_EQ(RemarksFileFor("/libros/uno/b.nxh", "Mi_libro__1"), "/libros/uno/Mi_libro__1.rem");
    // The choice is stored under the book's key, not its path. A book with the same key in another
    // folder therefore uses it, while the key "Otro" still gets a file beside its book.
    ChooseRemarksFile("Mi_libro__1", "/otra/parte/notas.rem");
    EXPECT_EQ(RemarksFileFor("/libros/dos/c.nxh", "Mi_libro__1"), "/otra/parte/notas.rem");
    EXPECT_EQ(RemarksFileFor("/libros/dos/c.nxh", "Otro"), "/libros/dos/Otro.rem");
    DeleteSettingsSection("remarkfiles");
}

TEST(ReaderRemarksTest, RemarksAreOneLineInTheBooksCodePage)
{
    // A remark must fit on one line of the file, so a line break is stored as the byte A7 followed
    // by "!". A real § is doubled to keep it apart from that mark, and single quotes are doubled
    // too. The way back is not byte for byte: "\n" goes in and "\r\n" comes out.
    const QString dir = tometest::newScratchSubdir("remarkfile");
    const std::string file = S(dir + "/notas.rem");
    const struct {
        int page;
        std::string text;  // UTF-8, as the memo gives it
        std::string value; // the stored line, code page 1252
        std::string back;  // as it comes back
    } cases[] = {
        {0, "una línea", "una l\xEDnea", "una línea"},
        {12, "dos\nlíneas", "dos\xA7!l\xEDneas", "dos\r\nlíneas"},
        {3, "párrafo § y 'cita'", "p\xE1rrafo \xA7\xA7 y ''cita''", "párrafo § y 'cita'"},
        {4, "", "", ""},
    };
    for (const auto& c : cases) {
        WritePageRemark(file, c.page, c.text, 1252);
        EXPECT_EQ(TIniFile(file).ReadString(std::to_string(c.page), "remark", "<none>"), c.value) << c.page;
        EXPECT_EQ(ReadPageRemark(file, c.page, 1252), c.back) << c.page;
    }
    // A page without a remark and a file that does not exist both read as an empty remark, not as
    // an error.
    EXPECT_EQ(ReadPageRemark(file, 99, 1252), "");
    EXPECT_EQ(ReadPageRemark(S(dir + "/falta.rem"), 0, 1252), "");
    // The file is an initialisation file with one section per page.
    EXPECT_TRUE(tometest::readFile(QString::fromStdString(file)).startsWith("[0]\r\nremark=una l\xEDnea\r\n"));
}

TEST(ReaderUpdateAddressTest, HttpOrHttpsWithTheFileNameEncoded)
{
    // The address is the book's link followed by the file name without its folder. The name is
    // percent-encoded as UTF-8, so "año" becomes "a%C3%B1o"; a bare '#' or '?' would otherwise
    // start a fragment or a query and cut the name short. The scheme may be in any case, but
    // something must follow "://".
    const struct {
        std::string link, book;
        bool valid, plain;
        std::string url;
    } cases[] = {
        {"https://ejemplo.org/libros/", "/home/a/libro.nxh", true, false, "https://ejemplo.org/libros/libro.nxh"},
        {"http://ejemplo.org/libros/", "/home/a/libro.nxh", true, true, "http://ejemplo.org/libros/libro.nxh"},
        {"HTTPS://ejemplo.org/", "/home/a/mi libro#1?.nxh", true, false, "HTTPS://ejemplo.org/mi%20libro%231%3F.nxh"},
        {"https://ejemplo.org/", "/home/a/año.nxh", true, false, "https://ejemplo.org/a%C3%B1o.nxh"},
        {"http://", "/home/a/libro.nxh", false, false, ""},
        {"https://", "/home/a/libro.nxh", false, false, ""},
        {"", "/home/a/libro.nxh", false, false, ""},
        {"ftp://ejemplo.org/", "/home/a/libro.nxh", false, false, ""},
        {"file:///etc/", "/home/a/libro.nxh", false, false, ""},
        {"javascript:alert(1)//", "/home/a/libro.nxh", false, false, ""},
        {"https://ejemplo.org/", "", false, false, ""},
    };
    for (const auto& c : cases) {
        const TUpdateAddress a = UpdateAddressFor(c.link, c.book);
        EXPECT_EQ(a.valid, c.valid) << c.link << " " << c.book;
        EXPECT_EQ(a.plainHttp, c.plain) << c.link;
        EXPECT_EQ(a.url, c.url) << c.link << " " << c.book;
    }
}

// Each test works in an empty scratch folder and compares its whole file list, so a leftover shows
// up as well as a missing file.
class ReaderFilesTest : public ::testing::Test {
protected:
    void SetUp() override { dir = tometest::newScratchSubdir("readerfiles"); }
    std::string P(const char* name) const { return S(dir + "/" + name); }
    // Hidden files are included because a download has a name that begins with a dot. Sorting by
    // name gives the fixed order the expected lists rely on.
    QStringList Files() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QString dir;
};

TEST_F(ReaderFilesTest, AnUpdateIsTakenOnlyWhenCompleteAndABook)
{
    readertest::WriteBook(dir + "/nuevo.nxh", {});
    const QByteArray book = tometest::readFile(dir + "/nuevo.nxh");
    // The cases below cut this book at 79 bytes and at half its length, so it has to be longer
    // than the floor for those cuts to mean anything.
    ASSERT_GT(book.size(), 80);
    // The refused cases fail at different points: 4 + 75 = 79 bytes is under the floor, 4 + 76 =
    // 80 reaches it but holds no book, and the wrong magic changes one letter of an otherwise
    // whole book.
    const struct {
        const char* what;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"a book", book, true},
        {"79 bytes with the magic", QByteArray("KOVO") + QByteArray(75, '\0'), false},
        {"80 bytes with the magic that are no book", QByteArray("KOVO") + QByteArray(76, '\0'), false},
        {"a book cut short", book.left(book.size() / 2), false},
        {"wrong magic", QByteArray("KOVA") + book.mid(4), false},
        {"an error page", QByteArray("<html><body>404 Not Found</body></html>").repeated(3), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        tometest::writeFile(dir + "/bajado", c.bytes);
        EXPECT_EQ(IsAcceptedBookUpdate(P("bajado")), c.accepted) << c.what;
    }
    // The 80-byte floor itself: fewer bytes are never read as a book.
    tometest::writeFile(dir + "/corto", book.left(79));
    // These bytes come from a real book, so it is the length that is refused. A missing file and a
    // folder must give a plain false as well.
    EXPECT_FALSE(IsAcceptedBookUpdate(P("corto")));
    EXPECT_FALSE(IsAcceptedBookUpdate(P("no-existe")));
    EXPECT_FALSE(IsAcceptedBookUpdate(S(dir)));
}

TEST_F(ReaderFilesTest, TheBookIsReplacedWithBackupsOrStaysAsItWas)
{
    readertest::WriteBook(dir + "/libro.nxh", {});
    readertest::TBookPlan newer;
    // Two pages instead of the default ones, so the two versions differ in their bytes and a swap
    // can be seen.
    newer.pages = {"nueva", "edición"};
    readertest::WriteBook(dir + "/nuevo.nxh", newer);
    const QByteArray v1 = tometest::readFile(dir + "/libro.nxh");
    const QByteArray v2 = tometest::readFile(dir + "/nuevo.nxh");
    // The contents are now in memory. The file has to go, or it would appear in every file list
    // below.
    QFile::remove(dir + "/nuevo.nxh");
    // The download lies beside the book under a hidden name, so putting it in place is a rename
    // within one folder.
    const std::string download = UpdateDownloadName(P("libro.nxh"));
    EXPECT_EQ(download, P(".libro.nxh.download"));
    EXPECT_EQ(UpdateBackupName(P("libro.nxh")), P("old-1-libro.nxh"));

    // Refused downloads: the book is byte-identical and the download gone.
    for (const QByteArray& refused : {QByteArray("KOVO") + QByteArray(75, 'x'), QByteArray("<html>404</html>"),
                                      v2.left(v2.size() / 2)}) {
        tometest::writeFile(QString::fromStdString(download), refused);
        // An empty result means nothing was replaced. The list check then shows that the refused
        // download was removed and that no backup was made for it.
        EXPECT_EQ(ReplaceBookWithUpdate(P("libro.nxh"), download), "");
        EXPECT_EQ(tometest::readFile(dir + "/libro.nxh"), v1);
        EXPECT_EQ(Files(), QStringList{"libro.nxh"});
    }

    // Accepted: the old book becomes old-1, a second update keeps old-2.
    tometest::writeFile(QString::fromStdString(download), v2);
    // On success the name of the backup is returned. Here v2 moves in and v1 is kept as old-1;
    // next v1 moves in, old-1 is taken, and v2 is kept as old-2.
    EXPECT_EQ(ReplaceBookWithUpdate(P("libro.nxh"), download), P("old-1-libro.nxh"));
    EXPECT_EQ(tometest::readFile(dir + "/libro.nxh"), v2);
    EXPECT_EQ(tometest::readFile(dir + "/old-1-libro.nxh"), v1);
    tometest::writeFile(QString::fromStdString(download), v1);
    EXPECT_EQ(ReplaceBookWithUpdate(P("libro.nxh"), download), P("old-2-libro.nxh"));
    EXPECT_EQ(tometest::readFile(dir + "/libro.nxh"), v1);
    EXPECT_EQ(tometest::readFile(dir + "/old-2-libro.nxh"), v2);
    EXPECT_EQ(Files(), (QStringList{"libro.nxh", "old-1-libro.nxh", "old-2-libro.nxh"}));

    // The download cannot take the book's name: the book comes back.
    {
        namespace ff = platform::filefaults;
        // The fault is armed only within this block. The download is a valid v2, so it passes the
        // check and the replacement fails at the rename.
        ff::Scope scope;
        ff::FailRename("/libro.nxh");
        tometest::writeFile(QString::fromStdString(download), v2);
        EXPECT_EQ(ReplaceBookWithUpdate(P("libro.nxh"), download), "");
    }
    EXPECT_EQ(tometest::readFile(dir + "/libro.nxh"), v1);
    // Neither an old-3 nor the download remains: the backup made for this attempt went back to
    // being the book.
    EXPECT_EQ(Files(), (QStringList{"libro.nxh", "old-1-libro.nxh", "old-2-libro.nxh"}));
}

TEST_F(ReaderFilesTest, ACopyNeverDeletesItsTargetFirst)
{
    // Source and target start with different contents, so the target's bytes tell whether a copy
    // took place.
    tometest::writeFile(dir + "/origen.txt", "nuevo contenido");
    tometest::writeFile(dir + "/destino.txt", "contenido anterior");
    std::string error;
    // A source that cannot be read leaves the target as it was.
    EXPECT_FALSE(CopyFileOverTarget(P("falta.txt"), P("destino.txt"), error));
    EXPECT_FALSE(error.empty());
    // A folder given as the source exists but cannot be copied as a file, and must fail just like
    // a missing one.
    EXPECT_FALSE(CopyFileOverTarget(S(dir), P("destino.txt"), error));
    EXPECT_EQ(tometest::readFile(dir + "/destino.txt"), "contenido anterior");
    // A target folder that cannot take the new file: the same.
    EXPECT_FALSE(CopyFileOverTarget(P("origen.txt"), P("no/hay/carpeta.txt"), error));
    // After three failed copies the folder holds just its two files, with no temporary one left
    // behind.
    EXPECT_EQ(Files(), (QStringList{"destino.txt", "origen.txt"}));
    // Done: the target holds the source's bytes, no temporary file stays.
    EXPECT_TRUE(CopyFileOverTarget(P("origen.txt"), P("destino.txt"), error)) << error;
    EXPECT_EQ(tometest::readFile(dir + "/destino.txt"), "nuevo contenido");
    EXPECT_EQ(Files(), (QStringList{"destino.txt", "origen.txt"}));
}

} // namespace

} // namespace readerRulesTest
