// Saves after edits that move the blob area: embedded files and images
// whose data still lives in the loaded file must keep their bytes wherever
// their data lands in the new file, after one save, after a second one and
// in the ".bak" that the second save leaves.
#include "BookFileTestUtil.h"

#include <functional>
#include <map>
#include <utility>

namespace bookSaveMovesTest {

using namespace bookfiletest;

namespace {

using Blobs = std::map<std::pair<int, int>, std::string>; // (type, index) -> data

// Distinct bytes of a given length for each object.
std::string Bytes(const std::string& tag, size_t n)
{
    std::string s;
    while (s.size() < n)
        s += tag + ":" + std::to_string(s.size()) + ";";
    s.resize(n);
    return s;
}

std::string PageText(const std::string& text) { return "<Z S0 >" + text + '\0'; }

class BookSaveMovesTest : public BookFileTest {
protected:
    // A book of three pages, three embedded files and three images, each
    // with its own data, plus a parameter object (its blob comes after the
    // files and images).
    Blobs MakeBook(TNXHset& book)
    {
        Blobs blobs;
        for (int i = 0; i < 3; ++i) {
            TNXHoggetto* p = book.NewObject(TOggettiHel::testoHtml);
            p->SetMemoryData(std::make_unique<TMemoryStream>(PageText(Bytes("page" + std::to_string(i), 300))));
        }
        for (int t : {3, 5})
            for (int i = 0; i < 3; ++i) {
                TNXHoggetto* o = book.NewObject(static_cast<TOggettiHel>(t));
                const std::string data = Bytes("t" + std::to_string(t) + "n" + std::to_string(i), 1000 + 77 * i);
                o->SetFileName("f" + std::to_string(t) + std::to_string(i) + ".bin");
                o->SetMemoryData(std::make_unique<TMemoryStream>(data));
                blobs[{t, o->Index()}] = data;
            }
        return blobs;
    }

    // Every embedded file and image of the book holds the expected bytes,
    // and no other one is live.
    static void ExpectBlobs(const TNXHset& book, const Blobs& expected, const char* where)
    {
        SCOPED_TRACE(where);
        for (int t : {3, 5}) {
            for (int i = 0; i < book.ObjectCount(t); ++i) {
                const TNXHoggetto* o = book.ObjectAt(t, i);
                const auto it = expected.find({t, i});
                if (it == expected.end()) {
                    EXPECT_TRUE(!o || o->IsFree()) << t << "/" << i;
                    continue;
                }
                ASSERT_NE(o, nullptr) << t << "/" << i;
                EXPECT_FALSE(o->IsFree()) << t << "/" << i;
                EXPECT_TRUE(o->ReadDataBytes() == it->second) << t << "/" << i;
            }
        }
        for (const auto& [key, data] : expected)
            EXPECT_LT(key.second, book.ObjectCount(key.first)) << key.first << "/" << key.second;
    }
};

} // namespace

TEST_F(BookSaveMovesTest, FileDataKeepsItsBytesWhenTheBlobAreaMoves)
{
    struct Edit {
        const char* what;
        std::function<void(TNXHset&, Blobs&)> apply;
    };
    auto setPage = [](TNXHset& b, int i, size_t n) {
        b.ObjectAt(0, i)->SetMemoryData(std::make_unique<TMemoryStream>(PageText(Bytes("nuevo", n))));
    };
    const std::vector<Edit> edits = {
        {"first page grown", [&](TNXHset& b, Blobs&) { setPage(b, 0, 5000); }},
        {"first page shrunk", [&](TNXHset& b, Blobs&) { setPage(b, 0, 3); }},
        {"last page grown by one byte", [&](TNXHset& b, Blobs&) { setPage(b, 2, 301); }},
        {"page added",
         [](TNXHset& b, Blobs&) {
             b.NewObject(TOggettiHel::testoHtml)
                 ->SetMemoryData(std::make_unique<TMemoryStream>(PageText(Bytes("otra", 2000))));
         }},
        {"page deleted", [](TNXHset& b, Blobs&) { b.ObjectAt(0, 1)->Delete(); }},
        {"first file given longer data",
         [](TNXHset& b, Blobs& blobs) {
             const std::string data = Bytes("reemplazo", 4321);
             b.ObjectAt(3, 0)->SetMemoryData(std::make_unique<TMemoryStream>(data));
             blobs[{3, 0}] = data;
         }},
        {"first file deleted",
         [](TNXHset& b, Blobs& blobs) {
             b.ObjectAt(3, 0)->Delete();
             blobs.erase({3, 0});
         }},
        {"middle image deleted",
         [](TNXHset& b, Blobs& blobs) {
             b.ObjectAt(5, 1)->Delete();
             blobs.erase({5, 1});
         }},
        {"image added",
         [](TNXHset& b, Blobs& blobs) {
             TNXHoggetto* o = b.NewObject(TOggettiHel::immagine);
             const std::string data = Bytes("nueva", 999);
             o->SetMemoryData(std::make_unique<TMemoryStream>(data));
             blobs[{5, o->Index()}] = data;
         }},
        {"parameter object after the blobs grown",
         [](TNXHset& b, Blobs&) { b.GetPropertiesObject()->SetProperty("largo", Bytes("v", 3000)); }},
    };

    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        const std::string name = Path("libro.nxh");
        const std::string bak = Path("libro.bak");
        TNXHset book;
        book.KeepBackup = true;
        Blobs blobs = MakeBook(book);
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        ASSERT_TRUE(book.ObjectAt(3, 1)->DataInBookFile());
        ASSERT_TRUE(book.ObjectAt(5, 2)->DataInBookFile());

        e.apply(book, blobs);
        // Over the open file, and to another file.
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        ExpectBlobs(book, blobs, "after the save, the book");
        const std::string firstSave = ReadAll(name);
        {
            TNXHset other;
            ASSERT_TRUE(LoadBook(other, name));
            ExpectBlobs(other, blobs, "after the save, the file");
        }

        // A second save: the data now comes from the file the first one
        // wrote, and the ".bak" is that file.
        ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
        ExpectBlobs(book, blobs, "after the second save, the book");
        EXPECT_EQ(FirstDifference(ReadAll(bak), firstSave), -1);
        TNXHset fromBak;
        ASSERT_TRUE(LoadBook(fromBak, bak));
        ExpectBlobs(fromBak, blobs, "after the second save, the .bak");

        const std::string copy = Path("copia.nxh");
        ASSERT_TRUE(SaveBook(fromBak, copy, 2, false)) << Lines(fromBak.ErrorList());
        ExpectBlobs(fromBak, blobs, "saved as another file");
    }
}

TEST_F(BookSaveMovesTest, EmergencySaveAfterAnEditKeepsBothFilesRight)
{
    // The book stays on its old file after an emergency save to another
    // one: its file data reads from the old file, the new file holds it too.
    const std::string name = Path("libro.nxh");
    TNXHset book;
    Blobs blobs = MakeBook(book);
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    book.ObjectAt(0, 0)->SetMemoryData(std::make_unique<TMemoryStream>(PageText(Bytes("crece", 7000))));
    const std::string copy = Path("emergencia.nxh");
    ASSERT_TRUE(SaveBook(book, copy, 2, true)) << Lines(book.ErrorList());
    EXPECT_EQ(book.NXHFileName(), name);
    ExpectBlobs(book, blobs, "the book on its old file");
    // Saved again over its own file, everything is still there.
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    ExpectBlobs(book, blobs, "the book saved again");
    TNXHset other;
    ASSERT_TRUE(LoadBook(other, copy));
    ExpectBlobs(other, blobs, "the emergency copy");
}

} // namespace bookSaveMovesTest
