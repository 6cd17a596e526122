// Hostile book files: what a load makes stays in proportion to the file.
// Each fixture here would take minutes (or gigabytes) if the loader did
// work per pair of records or made objects for records it had made already.
#include "BookFileTestUtil.h"
#include "book/uNXHtext.h"

#include <set>

namespace hostileBookTest {

using namespace bookfiletest;

namespace {

// The number of object entries the book holds in all its lists.
int64_t ObjectsInBook(const TNXHset& book)
{
    int64_t n = 0;
    for (int t = 0; t < kObjectTypeCount; ++t)
        n += book.ObjectCount(t);
    return n;
}

std::string FileRecord(const std::string& name)
{
    return Record(3, 92, [&](TObjectRecord& r) {
        r.Set(RecFile::Subtype, RecFile::Live);
        r.Set(RecFile::FileName, name);
        r.SetInt32At(0, 0);
        r.SetInt32At(85, 0);
    });
}

std::string ImageRecord(int size, const std::string& name)
{
    return Record(5, size, [&](TObjectRecord& r) {
        r.Set(RecImage::Subtype, RecImage::Live);
        r.Set(RecImage::FileName, name);
        r.SetInt32At(0, 0);
        r.SetInt32At(174, 0);
    });
}

} // namespace

TEST_F(BookFileTest, DirectoryThatGivesTheSameRecordsToManyTypesIsRefused)
{
    // One block of short records, and every type of the directory pointing
    // at it: read as given, the load would make 26 objects per record.
    OldBook old;
    for (int i = 0; i < 2000; ++i)
        old.Add(1, Record(1, 5, [](TObjectRecord& r) { r.Set(RecCommon::Subtype, 0); }));
    std::string f = old.Bytes();
    for (size_t t = 0; t < 26; ++t) {
        SetI32(f, 1978 + 12 * t, 0);
        SetI32(f, 1978 + 12 * t + 4, 5);
        SetI32(f, 1978 + 12 * t + 8, 2000);
    }
    const std::string name = Path("compartido.nxh");
    WriteAll(name, f);
    TNXHset book;
    EXPECT_FALSE(LoadBook(book, name));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"I:Error al leer el archivo:  " + name});
    EXPECT_EQ(OtherBookPageTitle(name, 0), "");

    // Blocks that only touch are what a writer makes: that file loads, one
    // object per record.
    std::string g = old.Bytes();
    SetI32(g, 1978 + 12 * 2, 2000 * 5); // type 2 starts where type 1 ends
    const std::string touching = Path("contiguo.nxh");
    WriteAll(touching, g);
    TNXHset ok;
    ASSERT_TRUE(LoadBook(ok, touching)) << Lines(messages.shown);
    EXPECT_EQ(ok.ObjectCount(1), 2000);
    EXPECT_LE(ObjectsInBook(ok), 2000 + 8); // the records, the default styles and book objects
}

TEST_F(BookFileTest, ManyFilesAndImagesOfOneNameEachGetAName)
{
    // Old short records of files and images all named alike (in both
    // cases): every loaded one gets a stored name no other file or image
    // has, checked against the names already loaded.
    constexpr int kEach = 10000;
    OldBook old;
    for (int i = 0; i < kEach; ++i) {
        old.Add(3, FileRecord(i % 2 ? "doc.txt" : "DOC.TXT"));
        old.Add(5, ImageRecord(600, i % 2 ? "doc.txt" : "Doc.Txt"));
    }
    const std::string name = Path("nombres.nxh");
    WriteAll(name, old.Bytes());
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name)) << Lines(messages.shown);
    ASSERT_EQ(book.ObjectCount(3), kEach);
    ASSERT_EQ(book.ObjectCount(5), kEach);
    std::set<std::string> names;
    for (int i = 0; i < kEach; ++i) {
        names.insert(BookText::Lower(book.ObjectAt(3, i)->Rec().Get(RecFile::FileName)));
        names.insert(BookText::Lower(book.ObjectAt(5, i)->Rec().Get(RecImage::FileName)));
    }
    EXPECT_EQ(names.size(), 2u * kEach);
    EXPECT_EQ(book.ObjectAt(3, 0)->Rec().Get(RecFile::FileName), "DOC.TXT"); // the first keeps its name
    // Outside a load the names are checked against the book as it is.
    EXPECT_NE(BookText::Lower(book.UniqueStoredFileName("/x/Doc.txt")), "doc.txt");
    EXPECT_EQ(book.UniqueStoredFileName("/x/otro.txt"), "otro.txt");
}

TEST_F(BookFileTest, ManyOldMapsAndFileLinksAreConverted)
{
    // A version-1 book with many clickable maps beside many images: each
    // map goes to its own index when free, else to the next free slot.
    constexpr int kEach = 6000;
    OldBook old;
    old.version = 1;
    old.entries = 9;
    for (int i = 0; i < kEach; ++i) {
        // Every third image slot is free.
        old.Add(5, Record(5, 667, [&](TObjectRecord& r) {
                    r.Set(RecImage::Subtype, i % 3 == 0 ? RecImage::Free : RecImage::Live);
                    r.Set(RecImage::FileName, "i" + std::to_string(i) + ".gif");
                    r.SetInt32At(0, 0);
                    r.SetInt32At(174, 0);
                }));
        old.Add(6, ImageRecord(667, "m" + std::to_string(i) + ".gif"));
        old.Add(2, FileRecord("f" + std::to_string(i) + ".txt"));
    }
    const std::string name = Path("viejo.nxh");
    WriteAll(name, old.Bytes());
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name)) << Lines(messages.shown);
    EXPECT_EQ(book.ObjectCount(6), 0);
    EXPECT_EQ(book.ObjectCount(2), 0);
    // Map 0 keeps its own (free) slot; the next maps fill the free slots in
    // order (map k at slot 3k), and once none is left they go after the
    // images.
    const int freeSlots = (kEach + 2) / 3;
    EXPECT_EQ(book.ObjectCount(5), 2 * kEach - freeSlots);
    EXPECT_EQ(book.LiveObjectCount(5), book.ObjectCount(5));
    EXPECT_EQ(book.ObjectCount(3), kEach);
    auto nameAt = [&](int i) { return book.ObjectAt(5, i)->Rec().Get(RecImage::FileName); };
    EXPECT_EQ(nameAt(0), "m0.gif");
    EXPECT_EQ(nameAt(1), "i1.gif");
    EXPECT_EQ(nameAt(3), "m1.gif");
    EXPECT_EQ(nameAt(3 * (freeSlots - 1)), "m" + std::to_string(freeSlots - 1) + ".gif");
    EXPECT_EQ(nameAt(kEach), "m" + std::to_string(freeSlots) + ".gif");
    for (int i : {0, 1, kEach - 1}) {
        SCOPED_TRACE(i);
        const TNXHoggetto* map = book.FindObject(6, i);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Rec().Get(RecImage::FileName), "m" + std::to_string(i) + ".gif");
        EXPECT_EQ(map->Rec().Int32At(662), i);
        const TNXHoggetto* file = book.FindObject(2, i);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Type(), 3);
        EXPECT_EQ(file->Rec().Get(RecFile::FileName), "f" + std::to_string(i) + ".txt");
    }
    for (int i = 0; i < book.ObjectCount(5); ++i)
        ASSERT_EQ(book.ObjectAt(5, i)->Index(), i);
}

} // namespace hostileBookTest
