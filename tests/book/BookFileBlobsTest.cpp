// The blobs of a book: many objects with data and attributes of many sizes
// come back byte for byte, whether or not they were read between saves,
// and a file cut short anywhere is refused or loads only what lies inside.
#include "BookFileTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <random>

namespace bookFileBlobsTest {

using namespace bookfiletest;

namespace {

// What a test object holds, kept apart from the book as the oracle.
struct Expected {
    int type;
    int32_t index;
    std::string data;
    std::string attr; // empty: none
};

std::string Bytes(std::mt19937& rng, size_t n, const std::string& head)
{
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    s.replace(0, std::min(head.size(), n), head.substr(0, n));
    return s;
}

std::string AttrText(std::mt19937& rng, size_t n)
{
    TMemoryStream a;
    a.WriteInteger(0);
    a.WriteBytes("alt=\"" + std::string(n, 'a' + static_cast<char>(rng() % 26)) + "\"\r\n");
    return a.Bytes();
}

// Pages, images, tables and parameter objects with data of sizes around
// the usual buffer sizes and some at random; every other page and every
// parameter object with attributes.
std::vector<Expected> FillVaried(TNXHset& book)
{
    std::mt19937 rng(11);
    const size_t sizes[] = {1, 2, 7, 255, 4095, 4096, 4097, 65535, 65536, 65537, 262144, 262145, 300001};
    std::vector<Expected> all;
    for (int i = 0; i < 120; ++i) {
        const size_t n = i < 13 ? sizes[i] : 1 + rng() % 20000;
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, "p" + std::to_string(i));
        Expected e{0, page->Index(), Bytes(rng, n, "<Z S0 >") + '\0', {}};
        page->SetMemoryData(std::make_unique<TMemoryStream>(e.data));
        if (i % 2) {
            e.attr = AttrText(rng, rng() % 3000);
            page->SetAttrStream(std::make_unique<TMemoryStream>(e.attr));
        }
        all.push_back(e);

        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->Rec().Set(RecImage::FileName, "f" + std::to_string(i) + ".gif");
        Expected im{5, image->Index(), Bytes(rng, i < 13 ? sizes[12 - i] : 1 + rng() % 40000, "GIF89a"), {}};
        image->SetMemoryData(std::make_unique<TMemoryStream>(im.data));
        all.push_back(im);

        if (i % 10 == 0) {
            TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
            table->Rec().Set(RecTable::HasData, 1);
            Expected t{8, table->Index(), Bytes(rng, 4 + rng() % 0x7000, "T"), AttrText(rng, rng() % 100)};
            table->SetMemoryData(std::make_unique<TMemoryStream>(t.data));
            table->SetAttrStream(std::make_unique<TMemoryStream>(t.attr));
            all.push_back(t);
        }
        if (i % 15 == 0) {
            TNXHoggetto* params = book.NewObject(TOggettiHel::dbloc);
            Expected q{13, params->Index(), "a=" + std::to_string(i) + "\r\nb=x\r\n", AttrText(rng, 10)};
            params->SetMemoryData(std::make_unique<TMemoryStream>(q.data));
            params->SetAttrStream(std::make_unique<TMemoryStream>(q.attr));
            all.push_back(q);
        }
    }
    return all;
}

std::string AttrOf(const TNXHoggetto& o)
{
    return o.AttrStream() ? o.AttrStream()->Bytes() : std::string();
}

void ExpectHolds(const TNXHset& book, const std::vector<Expected>& all)
{
    for (const Expected& e : all) {
        SCOPED_TRACE("type " + std::to_string(e.type) + " #" + std::to_string(e.index));
        const TNXHoggetto* o = book.ObjectAt(e.type, e.index);
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(o->IsFree());
        EXPECT_EQ(o->ReadDataBytes(), e.data);
        EXPECT_EQ(AttrOf(*o), e.attr);
    }
}

} // namespace

TEST_F(BookFileTest, ManyObjectsOfVariedSizesComeBackEqual)
{
    TNXHset book;
    std::vector<Expected> all = FillVaried(book);
    const std::string a = Path("a.nxh");
    ASSERT_TRUE(SaveBook(book, a, 2, false)) << Lines(book.ErrorList());
    ExpectHolds(book, all);

    // Saved again with nothing read in between: the same bytes.
    TNXHset second;
    ASSERT_TRUE(LoadBook(second, a));
    const std::string b = Path("b.nxh");
    ASSERT_TRUE(SaveBook(second, b, 2, false)) << Lines(second.ErrorList());
    EXPECT_EQ(FirstDifference(WithoutCounter(ReadAll(a)), WithoutCounter(ReadAll(b))), -1);

    // Edited after some pages were read: one page gets a new text, one goes,
    // one table gets new data; everything else comes back as it was.
    TNXHset third;
    ASSERT_TRUE(LoadBook(third, b));
    const auto page3 =
        std::find_if(all.begin(), all.end(), [](const Expected& e) { return e.type == 0 && e.index == 3; });
    ASSERT_NE(page3, all.end());
    EXPECT_EQ(third.ObjectAt(0, 3)->MemoryData()->Bytes(), page3->data);
    std::mt19937 rng(5);
    const std::string newText = Bytes(rng, 70000, "<Z S0 >") + '\0';
    third.ObjectAt(0, 4)->SetMemoryData(std::make_unique<TMemoryStream>(newText));
    third.ObjectAt(0, 9)->Delete();
    const std::string newTable = Bytes(rng, 900, "T");
    third.ObjectAt(8, 1)->SetMemoryData(std::make_unique<TMemoryStream>(newTable));
    const std::string c = Path("c.nxh");
    ASSERT_TRUE(SaveBook(third, c, 2, false)) << Lines(third.ErrorList());

    TNXHset fourth;
    ASSERT_TRUE(LoadBook(fourth, c));
    std::vector<Expected> kept;
    for (Expected e : all) {
        if (e.type == 0 && e.index == 9)
            continue;
        if (e.type == 0 && e.index == 4)
            e.data = newText;
        if (e.type == 8 && e.index == 1)
            e.data = newTable;
        kept.push_back(e);
    }
    ExpectHolds(fourth, kept);
    EXPECT_TRUE(fourth.ObjectAt(0, 9)->IsFree());
    EXPECT_FALSE(fourth.ObjectAt(0, 9)->HasData());
}

TEST_F(BookFileTest, BookCutShortIsRefusedOrLoadsWhatLiesInside)
{
    TNXHset made;
    const std::vector<Expected> all = FillVaried(made);
    const std::string whole = Path("entero.nxh");
    ASSERT_TRUE(SaveBook(made, whole, 2, false)) << Lines(made.ErrorList());
    const std::string f = ReadAll(whole);
    const int64_t recordEnd = 2294 + I32(f, 2290);
    const int64_t blobStart = recordEnd;

    // Where each object's data and attributes lie in the file, from its
    // record as stored.
    auto inside = [&](const Expected& e, int64_t cut, bool attr) {
        const TBlobPlaces p = BlobPlacesOf(static_cast<uint8_t>(e.type));
        const size_t size = static_cast<size_t>(ObjectRecordSize(static_cast<uint8_t>(e.type)));
        const size_t at = 2294 + static_cast<size_t>(I32(f, 1978 + 12 * static_cast<size_t>(e.type)))
            + static_cast<size_t>(e.index) * size;
        const int64_t pos = I32(f, at + static_cast<size_t>(attr ? p.attrPos : p.dataPos));
        const int64_t n = attr ? I32(f, at + static_cast<size_t>(p.attrSize))
                               : (p.dataSize16 ? I16(f, at + static_cast<size_t>(p.dataSize))
                                               : I32(f, at + static_cast<size_t>(p.dataSize)));
        return blobStart + pos + n <= cut;
    };

    const int64_t cuts[] = {0, 1000, 1978, 2100, 2294, recordEnd - 1, recordEnd, recordEnd + 3,
                            recordEnd + 70000, static_cast<int64_t>(f.size()) / 2,
                            static_cast<int64_t>(f.size()) - 1};
    for (int64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string name = Path("cortado" + std::to_string(cut) + ".nxh");
        WriteAll(name, f.substr(0, static_cast<size_t>(cut)));
        messages.shown.clear();
        TNXHset book;
        const bool loaded = LoadBook(book, name);
        if (cut < recordEnd) {
            // No record area: refused (an empty file opens as a new book).
            EXPECT_EQ(loaded, cut == 0);
            EXPECT_LE(book.ObjectCount(5), 0);
            continue;
        }
        ASSERT_TRUE(loaded) << Lines(messages.shown);
        bool damaged = false;
        for (const Expected& e : all) {
            SCOPED_TRACE("type " + std::to_string(e.type) + " #" + std::to_string(e.index));
            const TNXHoggetto* o = book.ObjectAt(e.type, e.index);
            ASSERT_NE(o, nullptr);
            if (inside(e, cut, false)) {
                EXPECT_EQ(o->ReadDataBytes(), e.data);
            } else {
                damaged = true;
                EXPECT_FALSE(o->HasData());
                EXPECT_EQ(o->ReadDataBytes(), "");
            }
            if (!e.attr.empty()) {
                damaged = damaged || !inside(e, cut, true);
                EXPECT_EQ(AttrOf(*o), inside(e, cut, true) ? e.attr : "");
            }
        }
        // The first damaged object is named once.
        EXPECT_EQ(messages.Count('W'), damaged ? 1 : 0) << Lines(messages.shown);
    }
}

TEST_F(BookFileTest, AFileCutShortAfterTheLoadTakesNoPageTextAlong)
{
    TNXHset book;
    const std::vector<Expected> all = FillVaried(book);
    const std::string name = Path("libro.nxh");
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    // Another program cuts the file in the middle of the blob area.
    const std::string f = ReadAll(name);
    std::filesystem::resize_file(name, 2294 + static_cast<uintmax_t>(I32(f, 2290)) + 5);
    // Every page, table and parameter object keeps what it held; the
    // pictures still in the file are lost.
    for (const Expected& e : all) {
        const TNXHoggetto* o = book.ObjectAt(e.type, e.index);
        ASSERT_NE(o, nullptr);
        const std::string bytes = o->ReadDataBytes();
        if (e.type == 5) // its own bytes when read before the cut, else none
            EXPECT_TRUE(bytes.empty() || bytes == e.data) << e.index;
        else
            EXPECT_EQ(bytes, e.data) << e.type << "/" << e.index;
    }
    // Saved elsewhere: a save that cannot copy the pictures asks first and,
    // answered No, writes nothing and says why, naming the file.
    messages.defaultAnswer = idNo;
    EXPECT_FALSE(SaveBook(book, Path("otro.nxh"), 2, false));
    EXPECT_FALSE(Exists(Path("otro.nxh")));
    EXPECT_NE(Lines(book.ErrorList()).find(name), std::string::npos) << Lines(book.ErrorList());
    EXPECT_NE(Lines(messages.shown).find("Q:Otro programa cambi\xC3\xB3 el archivo del libro " + name), std::string::npos)
        << Lines(messages.shown);
}

} // namespace bookFileBlobsTest
