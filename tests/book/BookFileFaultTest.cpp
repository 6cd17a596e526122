// Saves that fail and files that lie: the previous book survives byte for
// byte, the error list says why, damaged files are refused without a crash.
#include "BookFileTestUtil.h"

#include "book/uBookFileLock.h"
#include "platform/FileFaults.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

namespace bookFileFaultTest {

using namespace bookfiletest;
namespace ff = platform::filefaults;

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

class BookSaveFaultTest : public BookFileTest {
protected:
    TNXHset book;
    std::string name;
    std::string before;
    ff::Scope faults;

    void SetUp() override
    {
        BookFileTest::SetUp();
        FillEveryType(book, passwords);
        name = Path("libro.nxh");
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        before = ReadAll(name);
        messages.shown.clear();
        messages.defaultAnswer = idNo; // a failure asked about is given up
    }

    // The book is still usable: its file data reads from the open file.
    void ExpectBookIntact()
    {
        EXPECT_EQ(FirstDifference(ReadAll(name), before), -1);
        EXPECT_EQ(book.NXHFileName(), name);
        const TNXHoggetto* image = book.ObjectAt(5, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->DataInBookFile());
        EXPECT_EQ(image->ReadDataBytes(), DataOf(5));
        EXPECT_EQ(book.Header().Get(BookHdr::SaveCounter), I32(before, 1632));
        EXPECT_TRUE(FilesLike("thefile").empty());
    }
};

} // namespace

TEST_F(BookSaveFaultTest, WriteFailingHalfWayKeepsTheFile)
{
    for (bool backups : {true, false}) {
        SCOPED_TRACE(backups);
        book.KeepBackup = backups;
        QFile::remove(QString::fromStdString(Path("libro.bak")));
        ff::FailWriteAfter("thefile", static_cast<int64_t>(before.size() / 2));
        EXPECT_FALSE(SaveBook(book, name, 2, false));
        ff::ClearRules();
        EXPECT_TRUE(Contains(book.ErrorList(), "Error al escribir el archivo:")) << Lines(book.ErrorList());
        ExpectBookIntact();
        EXPECT_FALSE(Exists(Path("libro.bak"))); // no backup of a save that did not happen
        // The next save works and is complete.
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        EXPECT_EQ(FirstDifference(WithoutCounter(ReadAll(name)), WithoutCounter(before)), -1);
        EXPECT_EQ(Exists(Path("libro.bak")), backups);
        before = ReadAll(name);
    }
}

TEST_F(BookSaveFaultTest, FullDiskIsNamedAndKeepsTheFile)
{
    ff::DiskFullAfter(1000);
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    ff::ClearRules();
    EXPECT_TRUE(Contains(book.ErrorList(), "no hay espacio en el disco")) << Lines(book.ErrorList());
    ExpectBookIntact();
    // The record and blob work files went too.
    EXPECT_FALSE(Exists(book.GetTempFolder() + "tmpa/tab1.tmp"));
    EXPECT_FALSE(Exists(book.GetTempFolder() + "tmpa/tab2.tmp"));
}

TEST_F(BookSaveFaultTest, FailingFlushKeepsTheFile)
{
    ff::FailFlush("thefile");
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    ff::ClearRules();
    EXPECT_TRUE(Contains(book.ErrorList(), "Error al escribir el archivo:"));
    ExpectBookIntact();
}

TEST_F(BookSaveFaultTest, SavingOverAnotherBookThatFailsKeepsIt)
{
    // Another book with its own passwords; a failed save-as touches neither.
    TNXHset other;
    other.NewObject(TOggettiHel::testoHtml);
    const std::string otherName = Path("otro.nxh");
    ASSERT_TRUE(SaveBook(other, otherName, 2, false));
    WriteAll(Path("otro.tsp"), "[globalpasswords]\r\npass3=suya\r\n");
    WriteAll(Path("libro.tsp"), "[globalpasswords]\r\npass3=K\r\n");
    const std::string otherBefore = ReadAll(otherName);
    for (bool backups : {true, false}) {
        book.KeepBackup = backups;
        ff::FailWriteAfter("thefile", 2500);
        EXPECT_FALSE(SaveBook(book, otherName, 2, false));
        ff::ClearRules();
        EXPECT_EQ(FirstDifference(ReadAll(otherName), otherBefore), -1);
        EXPECT_EQ(ReadAll(Path("otro.tsp")), "[globalpasswords]\r\npass3=suya\r\n");
        ExpectBookIntact();
    }
    // A save-as that works takes the passwords along.
    ASSERT_TRUE(SaveBook(book, otherName, 2, false)) << Lines(book.ErrorList());
    EXPECT_EQ(ReadAll(Path("otro.tsp")), "[globalpasswords]\r\npass3=K\r\n");
    EXPECT_EQ(book.NXHFileName(), otherName);
    EXPECT_EQ(book.PasswordFile(), Path("otro.tsp"));
}

TEST_F(BookSaveFaultTest, ARenameRefusedWritesThroughTheFile)
{
    // The folder will not let the new file take the book's name, once and
    // then for good: the book is written through its file, which stays the
    // same file; nothing is asked and nothing is left beside it.
    const TFileIdentity file = TFileIdentity::OfPath(name);
    for (int times : {1, -1}) {
        SCOPED_TRACE(times);
        messages.shown.clear();
        ff::FailRename(name, times, EPERM);
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        ff::ClearRules();
        EXPECT_EQ(messages.shown, std::vector<std::string>{});
        EXPECT_TRUE(TFileIdentity::OfPath(name).SameFile(file)) << "the file was replaced";
        const std::string now = ReadAll(name);
        EXPECT_EQ(I32(now, 1632), I32(before, 1632) + 1);
        // The backup is a copy of what the file held, not a second name of it.
        EXPECT_EQ(FirstDifference(ReadAll(Path("libro.bak")), before), -1);
        EXPECT_FALSE(TFileIdentity::OfPath(Path("libro.bak")).SameFile(file));
        EXPECT_EQ(book.NXHFileName(), name);
        EXPECT_EQ(book.ObjectAt(5, 0)->ReadDataBytes(), DataOf(5));
        EXPECT_TRUE(FilesLike("thefile").empty());
        EXPECT_TRUE(FilesLike(".new").empty());
        before = now;
    }
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, name));
    EXPECT_EQ(reread.ObjectAt(5, 0)->ReadDataBytes(), DataOf(5));
}

TEST_F(BookSaveFaultTest, APlaceThatRefusesTheBookKeepsItInTheProgram)
{
    // Neither a rename onto the file nor writing through it: the user is
    // never sent to a work file, the file and every byte of the book stay,
    // the book is still the program's to save elsewhere, and nothing is
    // left for a clean-up to take.
    book.SetModified(true);
    ff::FailRename(name, -1, EPERM);
    ff::AddRule({ff::Op::Create, name, 0, 1, 0, EACCES}); // the file may not be opened for writing
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    ff::ClearRules();
    for (const std::string& s : messages.shown)
        EXPECT_EQ(s.find("usar el documento"), std::string::npos) << s;
    EXPECT_TRUE(Contains(book.ErrorList(), "Error al escribir el archivo: " + name)) << Lines(book.ErrorList());
    EXPECT_TRUE(Contains(book.ErrorList(), name + " queda como estaba")) << Lines(book.ErrorList());
    EXPECT_TRUE(Contains(book.ErrorList(), "Guardar como")) << Lines(book.ErrorList());
    EXPECT_TRUE(book.SaveNeedsOtherName());
    EXPECT_TRUE(book.Modified());
    ExpectBookIntact();
    EXPECT_TRUE(FilesLike(".new").empty());
    EXPECT_TRUE(QDir(QString::fromStdString(book.GetTempFolder() + "tmpa"))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());

    // Guardar como keeps all of the work.
    const std::string other = Path("otro.nxh");
    ASSERT_TRUE(SaveBook(book, other, 2, false)) << Lines(book.ErrorList());
    EXPECT_FALSE(book.SaveNeedsOtherName());
    TNXHset reread;
    ASSERT_TRUE(LoadBook(reread, other));
    EXPECT_EQ(reread.ObjectAt(5, 0)->ReadDataBytes(), DataOf(5));
}

TEST_F(BookSaveFaultTest, AWriteThroughThatBreaksOffKeepsTheOldBytesAndSaysWhere)
{
    // Writing through the file stops part-way and so does writing the old
    // bytes back: they are kept whole in a file that is named.
    const std::string temp = Path("temporal/");
    QDir().mkpath(QString::fromStdString(temp));
    environment.tempPath = temp;
    ff::FailRename(name, -1, EPERM);
    ff::FailWriteAfter(name, 3000);
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    ff::ClearRules();
    const std::string kept = temp + "libro-anterior.nxh";
    EXPECT_TRUE(Contains(book.ErrorList(), kept)) << Lines(book.ErrorList());
    EXPECT_NE(Lines(messages.shown).find("W:El archivo " + name + " qued\xC3\xB3 incompleto"), std::string::npos)
        << Lines(messages.shown);
    EXPECT_EQ(FirstDifference(ReadAll(kept), before), -1);
    EXPECT_TRUE(FilesLike("thefile").empty());
}

TEST_F(BookSaveFaultTest, CreateRefusedAsksThenStops)
{
    // The probe passes, creating the work file fails: asked, No.
    ff::FailCreate("thefile", 1);
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    ff::ClearRules();
    ASSERT_EQ(messages.Count('Q'), 1);
    EXPECT_NE(messages.shown.back().find("intentar de nuevo.\r(" + name + ")"), std::string::npos);
    EXPECT_EQ(book.ErrorList(), std::vector<std::string>{"Error al escribir el archivo:"});
    ExpectBookIntact();

    // Yes tries again.
    messages.shown.clear();
    ff::AddRule({ff::Op::Create, "thefile", 1, 1, 0, EACCES});
    messages.answers = {idYes};
    EXPECT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    EXPECT_EQ(messages.Count('Q'), 1);
}

TEST_F(BookSaveFaultTest, ProbeRefusedLeavesBookAndViewsAlone)
{
    FakeView view;
    view.page = 4;
    book.AddView(&view);
    ff::FailCreate("thefile");
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    ff::ClearRules();
    ASSERT_EQ(book.ErrorList().size(), 2u);
    EXPECT_EQ(book.ErrorList()[0], "El programa no puede crear (o Windows no permite que toques): " + name);
    EXPECT_EQ(book.ErrorList()[1].rfind("Tal vez usted debería guardar en la carpeta Documentos, o: ", 0), 0u);
    EXPECT_TRUE(view.asked.empty());
    ExpectBookIntact();
    book.RemoveView(&view);
}

TEST_F(BookSaveFaultTest, PageThatCannotBeEncipheredIsNotSavedInPlain)
{
    TNXHoggetto* secret = book.ObjectAt(0, 1);
    ASSERT_TRUE(DecodifIfNeeded(*secret));
    passwords.failEncode = true;
    EXPECT_FALSE(SaveBook(book, name, 2, false));
    EXPECT_TRUE(Contains(book.ErrorList(), "Problema desconocido en la codificación de la página1."));
    ExpectBookIntact();
    EXPECT_EQ(before.find("secreto"), std::string::npos);
    // The page keeps its text and its slot for a later try.
    EXPECT_EQ(secret->Rec().Get(RecPage::PasswordSlot), 131);
    passwords.failEncode = false;
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    EXPECT_EQ(FirstDifference(WithoutCounter(ReadAll(name)), WithoutCounter(before)), -1);
}

TEST_F(BookSaveFaultTest, ViewsLetGoAndGetTheirPagesBack)
{
    FakeView view;
    view.page = 3;
    book.AddView(&view);
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    EXPECT_EQ(view.asked, (std::vector<int32_t>{-1, 3}));
    EXPECT_GE(view.cleared, 1);
    // An emergency save leaves the views alone; a closing program does not
    // get the pages back.
    view.asked.clear();
    ASSERT_TRUE(SaveBook(book, name, 2, true));
    EXPECT_TRUE(view.asked.empty());
    BookServices::SetProgramClosing(true);
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    BookServices::SetProgramClosing(false);
    EXPECT_EQ(view.asked, std::vector<int32_t>{-1});
    book.RemoveView(&view);
}

TEST_F(BookSaveFaultTest, EmergencySaveAsKeepsTheBookOnItsFile)
{
    const std::string copy = Path("copia.nxh");
    ASSERT_TRUE(SaveBook(book, copy, 2, true)) << Lines(book.ErrorList());
    EXPECT_EQ(book.NXHFileName(), name);
    // File data still comes from the open (old) file.
    EXPECT_EQ(book.ObjectAt(5, 0)->ReadDataBytes(), DataOf(5));
    TNXHset other;
    ASSERT_TRUE(LoadBook(other, copy));
    EXPECT_EQ(other.ObjectAt(5, 0)->ReadDataBytes(), DataOf(5));
}

TEST_F(BookSaveFaultTest, SavingOverTheOpenFileKeepsABackup)
{
    book.KeepBackup = true;
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    EXPECT_EQ(FirstDifference(ReadAll(Path("libro.bak")), before), -1);
    EXPECT_EQ(I32(ReadAll(name), 1632), I32(before, 1632) + 1);
    EXPECT_EQ(book.Header().Get(BookHdr::SaveCounter), I32(before, 1632) + 1);
    EXPECT_EQ(book.ObjectAt(5, 0)->ReadDataBytes(), DataOf(5));
}

TEST_F(BookSaveFaultTest, LoadAndSaveDoNotRunInsideEachOther)
{
    bool inner = true;
    book.OnBeforeNew = [&](TNXHset* b) {
        inner = LoadBook(*b, name) || SaveBook(*b, Path("dentro.nxh"), 2, false);
    };
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    EXPECT_FALSE(inner);
    EXPECT_FALSE(Exists(Path("dentro.nxh")));
    book.OnBeforeNew = nullptr;
}

TEST_F(BookSaveFaultTest, EmptyNameIsRefused)
{
    EXPECT_FALSE(SaveBook(book, "", 2, false));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"E:¡Nombre de archivo inválido!"});
}

// --- damaged and hostile files ----------------------------------------------------

TEST_F(BookSaveFaultTest, TruncatedFilesAtEveryBoundary)
{
    const int64_t recordArea = 2294;
    const int64_t blobArea = recordArea + I32(before, 2290);
    const int64_t size = static_cast<int64_t>(before.size());
    struct Cut {
        int64_t at;
        bool loads;
    };
    const std::vector<Cut> cuts = {
        {1, false},           {1977, false},         {1978, false},          {1978 + 12 * 13, false},
        {2290, false},        {2293, false},         {recordArea, false},    {recordArea + 100, false},
        {blobArea - 1, false}, {blobArea, true},     {blobArea + 10, true},  {size - 1, true},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.at);
        const std::string cutName = Path("cortado.nxh");
        WriteAll(cutName, before.substr(0, static_cast<size_t>(c.at)));
        messages.shown.clear();
        TNXHset loaded;
        EXPECT_EQ(LoadBook(loaded, cutName), c.loads);
        if (!c.loads) {
            EXPECT_EQ(messages.shown, std::vector<std::string>{"I:Error al leer el archivo:  " + cutName});
            EXPECT_EQ(loaded.NXHFileName(), "");
            EXPECT_EQ(loaded.BookFileStream(), nullptr);
        } else {
            // Blobs past the end are left out with one warning.
            EXPECT_EQ(loaded.ObjectCount(0), book.ObjectCount(0));
            EXPECT_LE(messages.Count('W'), 1);
        }
    }
}

TEST_F(BookSaveFaultTest, LyingCountsSizesAndOffsets)
{
    const size_t pages = 1978;       // directory entry of type 0
    const size_t styles = 1978 + 12 * 17;
    struct Lie {
        const char* what;
        std::function<void(std::string&)> patch;
    };
    const std::vector<Lie> lies = {
        {"huge count", [&](std::string& f) { SetI32(f, pages + 8, 0x7FFFFFFF); }},
        {"negative count", [&](std::string& f) { SetI32(f, pages + 8, -1); }},
        {"count past the area", [&](std::string& f) { SetI32(f, styles + 8, I32(f, styles + 8) + 1000); }},
        {"negative size", [&](std::string& f) { SetI32(f, pages + 4, -292); }},
        {"zero size", [&](std::string& f) { SetI32(f, pages + 4, 0); }},
        {"huge size", [&](std::string& f) { SetI32(f, pages + 4, 0x40000000); }},
        {"negative offset", [&](std::string& f) { SetI32(f, styles, -8); }},
        {"offset past the area", [&](std::string& f) { SetI32(f, styles, 0x7FFFFF00); }},
        {"negative area", [&](std::string& f) { SetI32(f, 2290, -1); }},
        {"area past the file", [&](std::string& f) { SetI32(f, 2290, 0x7FFFFFFF); }},
    };
    for (const Lie& l : lies) {
        SCOPED_TRACE(l.what);
        std::string f = before;
        l.patch(f);
        const std::string lieName = Path("mentira.nxh");
        WriteAll(lieName, f);
        messages.shown.clear();
        TNXHset loaded;
        EXPECT_FALSE(LoadBook(loaded, lieName));
        EXPECT_EQ(messages.shown, std::vector<std::string>{"I:Error al leer el archivo:  " + lieName});
        EXPECT_EQ(OtherBookPageTitle(lieName, 0), "");
    }
}

TEST_F(BookSaveFaultTest, RecordsSharingOneBlobAreNotCopiedTwice)
{
    // Every page record points at the same data: the copies stop at the
    // size of the blob area, with a warning.
    std::string f = before;
    const size_t page0 = 2294;
    const int32_t pos = I32(f, page0 + RecPage::DataPos.offset);
    const int32_t blobArea = static_cast<int32_t>(f.size()) - (2294 + I32(f, 2290));
    for (int i = 1; i < 4; ++i) {
        SetI32(f, page0 + 292 * static_cast<size_t>(i) + RecPage::DataPos.offset, pos);
        SetI32(f, page0 + 292 * static_cast<size_t>(i) + RecPage::DataSize.offset, blobArea - pos);
    }
    SetI32(f, page0 + RecPage::DataSize.offset, blobArea - pos);
    const std::string shared = Path("compartido.nxh");
    WriteAll(shared, f);
    TNXHset loaded;
    ASSERT_TRUE(LoadBook(loaded, shared));
    EXPECT_EQ(messages.Count('W'), 1);
    int64_t copied = 0;
    for (int i = 0; i < loaded.ObjectCount(0); ++i)
        if (const TMemoryStream* m = loaded.ObjectAt(0, i)->MemoryData())
            copied += m->Size();
    EXPECT_LE(copied, blobArea);
}

} // namespace bookFileFaultTest
