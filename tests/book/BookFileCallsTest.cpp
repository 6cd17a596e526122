// The calls a save and a load ask of the file system. On a slow one (a
// network share, a FUSE mount) every read or write costs its round trip
// whatever its size, so a book is read and written a large piece at a
// time: a small book takes a few calls, not one per field. Counted through
// the file-system seam, over every file of the book's folder; the book read
// back must be the book saved.
#include "BookFileTestUtil.h"

#include "book/uBookFileStream.h"
#include "platform/FileFaults.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace bookFileCallsTest {

using namespace bookfiletest;
namespace ff = platform::filefaults;

namespace {

std::string PageText(int i)
{
    std::string text = "<Z S0 >p\xE1gina " + std::to_string(i) + ":";
    while (text.size() < 2000)
        text += " texto de la p\xE1gina " + std::to_string(i) + ".";
    return text + '\0';
}

std::string Picture(int i)
{
    std::string bytes = "GIF89a";
    for (int k = 0; bytes.size() < 3000; ++k)
        bytes += static_cast<char>('A' + (i * 7 + k) % 26);
    return bytes;
}

// A book of about 12 KB: four pages and a picture.
void MakeBook(TNXHset& book)
{
    for (int i = 0; i < 4; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, "p" + std::to_string(i));
        page->SetMemoryData(std::make_unique<TMemoryStream>(PageText(i)));
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, "foto0.gif");
    image->SetMemoryData(std::make_unique<TMemoryStream>(Picture(0)));
}

std::string Counts(const ff::Calls& c)
{
    return std::to_string(c.reads) + " reads (" + std::to_string(c.bytesRead) + " bytes), " + std::to_string(c.writes)
        + " writes (" + std::to_string(c.bytesWritten) + " bytes)";
}

class BookFileCallsTest : public BookFileTest {
protected:
    ff::Scope faults;

    void SetUp() override
    {
        BookFileTest::SetUp();
        environment.tempPath = Path("temporal/");
        QDir().mkpath(QString::fromStdString(environment.tempPath));
    }
};

} // namespace

// A save of a new book, a save of the loaded book after an edit (which
// copies the picture out of the open file) and the same where the book
// has a second name (written through its own file, with its old bytes
// kept aside and a backup copied): each a few calls. A load too. The book
// read back is the edited one.
TEST_F(BookFileCallsTest, ASaveAndALoadOfASmallBookMakeAFewCalls)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written through its file" : "replaced by its new file");
        const std::string folder = Path(linked ? "enlazado/" : "libro/");
        QDir().mkpath(QString::fromStdString(folder));
        const std::string name = folder + "libro.nxh";
        {
            TNXHset made;
            made.KeepBackup = true;
            MakeBook(made);
            ff::CountCalls(folder);
            ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
            const ff::Calls save = ff::Counted();
            ff::ClearRules();
            // The probe's line, the book before its blobs, the blobs; the
            // load of the new file.
            EXPECT_LE(save.writes, 3) << "a save of a new book: " << Counts(save);
            EXPECT_LE(save.reads, 2) << "a save of a new book: " << Counts(save);
        }
        const int64_t size = static_cast<int64_t>(ReadAll(name).size());
        ASSERT_GT(size, 10 * 1024);
        ASSERT_LT(size, 16 * 1024);
        if (linked)
            ASSERT_EQ(::link(name.c_str(), (folder + "otro.nxh").c_str()), 0);

        TNXHset book;
        book.KeepBackup = true;
        ff::CountCalls(folder);
        ASSERT_TRUE(LoadBook(book, name));
        if (auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream()))
            file->WaitForDigest();
        const ff::Calls load = ff::Counted();
        ff::ClearRules();
        // The file read ahead, and its digest.
        EXPECT_LE(load.reads, 2) << "a load: " << Counts(load);
        EXPECT_EQ(load.writes, 0) << "a load: " << Counts(load);

        book.ObjectAt(0, 1)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >nuevo\0" + std::string()));
        book.SetModified(true);
        ff::CountCalls(folder);
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        const ff::Calls save = ff::Counted();
        ff::ClearRules();
        // Written through: the old bytes kept aside (elsewhere), the
        // backup copied, the book written over and compared; a call or two
        // each.
        EXPECT_LE(save.writes, linked ? 5 : 3) << "a save of the loaded book: " << Counts(save);
        EXPECT_LE(save.reads, linked ? 8 : 3) << "a save of the loaded book: " << Counts(save);

        TNXHset reread;
        ASSERT_TRUE(LoadBook(reread, name));
        ASSERT_EQ(reread.ObjectCount(0), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(reread.ObjectAt(0, i)->ReadDataBytes(), i == 1 ? "<Z S0 >nuevo\0" + std::string() : PageText(i))
                << "page " << i;
        ASSERT_EQ(reread.ObjectCount(5), 1);
        EXPECT_EQ(reread.ObjectAt(5, 0)->ReadDataBytes(), Picture(0));
        if (linked) {
            struct stat a {}, b {};
            ASSERT_EQ(::stat(name.c_str(), &a), 0);
            ASSERT_EQ(::stat((folder + "otro.nxh").c_str(), &b), 0);
            EXPECT_EQ(a.st_ino, b.st_ino) << "the book was not written through its own file";
        }
    }
}

// The peek into another book's header and directory (a link's title, an
// update's check) reads them at once.
TEST_F(BookFileCallsTest, APeekIntoAnotherBookReadsItsDirectoryAtOnce)
{
    const std::string name = Path("otro.nxh");
    {
        TNXHset made;
        MakeBook(made);
        ASSERT_TRUE(SaveBook(made, name, 2, false)) << Lines(made.ErrorList());
    }
    ff::CountCalls(name);
    EXPECT_EQ(OtherBookPageTitle(name, 2), "p2");
    const ff::Calls peek = ff::Counted();
    EXPECT_LE(peek.reads, 2) << Counts(peek);
}

} // namespace bookFileCallsTest
