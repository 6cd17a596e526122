// Records and blobs in and out: round trips of every type, the upgrades of
// old short records, damaged blob entries, the object stream, protected
// pages, very large objects and unpacking to disk.
#include "BookFakes.h"
#include "TestEnv.h"
#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace objectIOTest {

namespace {

// Works with two books: objects are made for one and read back into the other, so a value that was
// never stored cannot pass by being shared. The objects belong to the tests through unique_ptr and
// are gone before either book is destroyed.
class BookIOTest : public ::testing::Test, public BookTestBase {
protected:
    TNXHset book;
    TNXHset loaded;

    // A live object of a type with data and attribute blobs where the type
    // has them.
    std::unique_ptr<TNXHoggetto> Live(int type, bool withData, bool withAttr)
    {
        auto o = MakeObject(&book, type);
        o->InitAsNew();
        // The fixed index 3 shows up again in the expected texts, such as "página3" and "(3 , 101
        // , )".
        o->SetIndex(3);
        if (type == 4)
            o->SetName("palabra");
        if (type == 8)
            o->Rec().Set(RecTable::HasData, 1);
        if (type == 7)
            o->SetSubtype(0); // programs have no live subtype of their own
        if (type == 16)
            o->Rec().Set(RecPicture::Align, RecPicture::AlignMiddle);
        // Unknown bytes travel unchanged.
        const int size = ObjectRecordSize(static_cast<uint8_t>(type));
        // Marks the last byte of the longer records, so a record cut short or a tail rewritten on
        // the way shows up as a difference.
        if (size > 60 && type != 17)
            o->Rec().SetByteAt(size - 1, 0x5A);
        const TBlobPlaces p = BlobPlacesOf(static_cast<uint8_t>(type));
        // The text has a known length that later tests count on: "data of 9" is 9 bytes, "data of
        // 11" is 10. A page gets markup with a closing zero byte instead.
        if (withData && p.HasData())
            o->SetMemoryData(std::make_unique<TMemoryStream>(
                type == 0 ? std::string("<Z S0 >texto") + '\0' : "data of " + std::to_string(type)));
        if (withAttr && p.HasAttr()) {
            TMemoryStream a;
            a.WriteInteger(0);
            a.WriteBytes("name=\"x\"\r\n");
            o->SetAttrStream(std::make_unique<TMemoryStream>(a.Bytes()));
        }
        return o;
    }

    std::unique_ptr<TNXHoggetto> Read(const std::string& recordBytes, int type, const std::string& blobs,
                                      int storedSize)
    {
        // Builds a small book file: 50 filler bytes, the record, then the blobs. Blob positions in
        // a record count from the end of the record part, so with a 67-byte record position 0 is
        // file offset 117.
        std::string file = std::string(50, 'h') + recordBytes;
        const int64_t blobStart = static_cast<int64_t>(file.size());
        file += blobs;
        auto stream = std::make_unique<TMemoryStream>(file);
        // The plain pointer is taken before the stream is moved into the book. It stays usable
        // because the book now holds the stream, until the next call here replaces it.
        TStream* s = stream.get();
        loaded.SetBookFileStream(std::move(stream), blobStart);
        auto o = type == 0 ? std::make_unique<TNXHoggetto>() : std::make_unique<TNXHoggetto>();
        // A page has to be a TNXHtesto; the other types are read into the base class.
        if (type == 0)
            o = std::make_unique<TNXHtesto>();
        o->SetOwner(&loaded);
        o->SetType(static_cast<uint8_t>(type));
        s->SetPosition(50);
        // The stored size is given apart from the bytes, so a caller can claim more than the file
        // holds. The size also tells the reader which old layout it has before it.
        ReadObjectRecord(*o, *s, storedSize);
        return o;
    }
};

std::string Bytes(const TStream* s)
{
    // The markers keep a stream that is absent apart from one that is empty. Anything over 200
    // bytes gives the same "<large>", so two big streams compare equal here whatever they contain.
    if (!s)
        return "<none>";
    if (auto m = dynamic_cast<const TMemoryStream*>(s))
        return m->Size() > 200 ? "<large>" : m->Bytes();
    return "<other>";
}

} // namespace

TEST_F(BookIOTest, EveryTypeWrittenAndReadBackEqual)
{
    // Runs the four combinations of data and attributes over 21 types. All objects of one
    // combination go into a single file, so a wrong blob position in one object also disturbs its
    // neighbours.
    for (bool data : {false, true})
        for (bool attr : {false, true}) {
            std::vector<std::unique_ptr<TNXHoggetto>> objects;
            std::vector<TNXHoggetto*> ptrs;
            for (int t = 0; t <= 24; ++t) {
                if (t == 2 || t == 6 || t == 14 || t == 15)
                    continue;
                objects.push_back(Live(t, data, attr));
                ptrs.push_back(objects.back().get());
            }
            std::vector<std::string> errors;
            auto back = RoundTrip(ptrs, loaded, &errors);
            EXPECT_TRUE(errors.empty());
            for (size_t i = 0; i < ptrs.size(); ++i) {
                const TNXHoggetto& a = *ptrs[i];
                const TNXHoggetto& b = *back[i];
                const int t = a.Type();
                SCOPED_TRACE("type " + std::to_string(t) + " data " + std::to_string(data) + " attr "
                             + std::to_string(attr));
                const int size = ObjectRecordSize(static_cast<uint8_t>(t));
                // Writing an object also updates the blob places in its own record, so the source,
                // compared after the round trip, holds the same positions and sizes as the copy.
                EXPECT_EQ(a.Rec().BytesAt(0, size), b.Rec().BytesAt(0, size));
                // What lies beyond the stored size must be 0xFF up to byte 668. For type 13 with
                // its 67 stored bytes that is a run of 601.
                EXPECT_EQ(b.Rec().BytesAt(size, 668 - size), std::string(static_cast<size_t>(668 - size), '\xFF'));
                EXPECT_TRUE(b.Registered());
                EXPECT_FALSE(b.IsFree());
                if (t == 3 || t == 5) {
                    EXPECT_TRUE(b.DataInBookFile()); // files and images stay in the file
                    // These objects have no data in memory after loading, so the comparison goes
                    // through ReadDataBytes, which fetches the bytes from the book file.
                    EXPECT_EQ(b.ReadDataBytes(), a.ReadDataBytes());
                } else if (BlobPlacesOf(static_cast<uint8_t>(t)).HasData()) {
                    // A page is compared with whatever it holds even when no data was added to it,
                    // while the other types must then come back without a data stream.
                    const bool expectData = (data && a.DataStream()) || t == 0;
                    EXPECT_EQ(Bytes(b.DataStream()), expectData ? Bytes(a.DataStream()) : "<none>");
                } else {
                    EXPECT_EQ(b.DataStream(), nullptr);
                }
                EXPECT_EQ(Bytes(b.AttrStream()), a.AttrStream() ? Bytes(a.AttrStream()) : "<none>");
            }
        }
}

TEST_F(BookIOTest, FreeObjectsWriteNoBlobs)
{
    auto o = MakeObject(&book, 13);
    // The object was made without InitAsNew and is therefore free. The data attached here must be
    // left out of the blob stream.
    o->SetMemoryData(std::make_unique<TMemoryStream>(std::string("x")));
    TMemoryStream rec, blobs;
    TObjectWriteSession session;
    WriteObject(*o, rec, blobs, nullptr, session);
    EXPECT_EQ(blobs.Size(), 0);
    // The record is still written at its full 67 bytes, so the records after a free slot keep
    // their places.
    EXPECT_EQ(rec.Size(), 67);
    auto back = Read(rec.Bytes(), 13, "", 67);
    EXPECT_TRUE(back->IsFree());
    EXPECT_EQ(back->DataStream(), nullptr);
}

TEST_F(BookIOTest, FloatingPicturesKeepTheirPosition)
{
    auto pic = Live(16, false, true);
    pic->Rec().SetByteAt(13, 255);
    // Three different values, 120, 33 and 1, so that fields swapped on the way would be noticed.
    pic->Rec().Set(RecPicture::FloatTop, 120);
    pic->Rec().Set(RecPicture::FloatLeft, 33);
    pic->Rec().Set(RecPicture::FloatLeftPercent, 1);
    auto back = RoundTrip({pic.get()}, loaded);
    EXPECT_EQ(back[0]->Rec().Get(RecPicture::FloatTop), 120);
    EXPECT_EQ(back[0]->Rec().Get(RecPicture::FloatLeft), 33);
    EXPECT_EQ(back[0]->Rec().Get(RecPicture::FloatLeftPercent), 1);
    // The attribute text is as before, with an empty header.
    TMemoryStream expected;
    expected.WriteInteger(0);
    expected.WriteBytes("name=\"x\"\r\n");
    EXPECT_EQ(back[0]->AttrStream()->Bytes(), expected.Bytes());
}

TEST_F(BookIOTest, UpgradesOfOldPageRecords)
{
    auto page = Live(0, true, false);
    // Slot 7 and language 3082 are values the upgrade has to replace. If the old record held the
    // defaults already, the checks below would prove nothing.
    page->Rec().Set(RecPage::PasswordSlot, 7);
    page->Rec().Set(RecPage::Language, 3082);
    TMemoryStream rec, blobs;
    TObjectWriteSession session;
    WriteObject(*page, rec, blobs, nullptr, session);
    // Taken before reading, since the upgraded records are expected to carry the stamp just below
    // this counter.
    const int32_t counter = loaded.SaveCounter();

    // The same record is cut to 242 bytes and later to 243, the two sides of the limit. The
    // attribute position of a page fills bytes 239 to 242, so 243 is the shortest record that
    // holds it whole.
    auto old = Read(rec.Bytes().substr(0, 242), 0, blobs.Bytes(), 242);
    const TObjectRecord& r = old->Rec();
    EXPECT_EQ(r.Get(RecPage::Language), 1034);
    EXPECT_EQ(r.Get(RecPage::MarkupFormat), 1);
    EXPECT_EQ(r.Get(RecPage::ChangeStamp), counter - 1);
    EXPECT_EQ(r.ByteAt(200), 0);
    EXPECT_EQ(r.Get(RecPage::SlideDelay), 5);
    // Four neighbouring 32-bit fields fill bytes 223 to 238 and end just before the attribute
    // position at 239.
    for (int off : {223, 227, 231, 235})
        EXPECT_EQ(r.Int32At(off), -1) << off;
    EXPECT_EQ(r.Get(RecPage::PasswordSlot), 0);
    EXPECT_EQ(Bytes(old->DataStream()), Bytes(page->DataStream()));

    auto current = Read(rec.Bytes().substr(0, 243), 0, blobs.Bytes(), 243);
    EXPECT_EQ(current->Rec().Get(RecPage::Language), 3082);
    EXPECT_EQ(current->Rec().Get(RecPage::PasswordSlot), 7);
    // With one byte more the record counts as current, so its language and slot survive and the
    // markup format is 2 instead of 1.
    EXPECT_EQ(current->Rec().Get(RecPage::MarkupFormat), 2);

    // An old page without data becomes a free slot.
    auto empty = Read(rec.Bytes().substr(0, 242), 0, "", 242);
    // The record still names a data region, but the file ends right behind the record, so the
    // region cannot be read.
    EXPECT_TRUE(empty->IsFree());
    EXPECT_EQ(empty->DataStream(), nullptr);
}

TEST_F(BookIOTest, UpgradesOfOldRecordsByType)
{
    const int32_t counter = loaded.SaveCounter();
    // External links get their kind from the address.
    const std::pair<std::string, int> links[] = {
        {"mailto:yo@x", 8}, {"vorta://b.nxh", 6}, {"http://x", 7}, {"ftp://x", 3}};
    for (const auto& [address, kind] : links) {
        // Byte 4 holds the subtype. With subtype 3 the address decides: mailto gives 8, vorta 6
        // and http 7, while ftp matches none of them and stays 3.
        TObjectRecord r;
        r.SetByteAt(4, 3);
        r.SetNameAt(5, 127, address);
        auto o = Read(r.BytesAt(0, 133), 1, "", 133);
        EXPECT_EQ(o->Subtype(), kind) << address;
    }
    // Subtype 5 is already a definite kind, so the mailto address must not turn it into 8.
    TObjectRecord kept;
    kept.SetByteAt(4, 5);
    kept.SetNameAt(5, 127, "mailto:x");
    EXPECT_EQ(Read(kept.BytesAt(0, 133), 1, "", 133)->Subtype(), 5);

    // Files: change stamp and a unique stored name.
    TNXHoggetto* existing = loaded.NewObject(TOggettiHel::genLink);
    // The name is taken in the book that the record is read into and differs from the new one only
    // in case. The old file therefore has to get another name, one that starts with "ed".
    existing->Rec().Set(RecFile::FileName, "a.zip");
    TObjectRecord f;
    f.SetByteAt(4, 4);
    f.SetNameAt(5, 78, "A.ZIP");
    f.SetInt32At(0, 0);
    f.SetInt32At(85, 0);
    auto file = Read(f.BytesAt(0, 92), 3, "", 92);
    EXPECT_EQ(file->Rec().Get(RecFile::ChangeStamp), counter - 1);
    EXPECT_NE(file->GetFileName(), "A.ZIP");
    EXPECT_EQ(file->GetFileName().substr(0, 2), "ed");

    // Images.
    TObjectRecord i;
    i.SetByteAt(4, 0);
    i.SetNameAt(94, 75, "foto.gif");
    i.SetInt32At(0, 0);
    // The size 3 matches the three bytes "GIF" given as the blob, so the image data can be read
    // back.
    i.SetInt32At(174, 3);
    auto img = Read(i.BytesAt(0, 666), 5, "GIF", 666);
    EXPECT_EQ(img->Rec().Get(RecImage::ZonesFlag), -1);
    EXPECT_EQ(img->Rec().Get(RecImage::HasZones), 0);
    EXPECT_EQ(img->Rec().Get(RecImage::ChangeStamp), counter - 1);
    EXPECT_EQ(img->ReadDataBytes(), "GIF");
    // An image without a stored file name ends up as a free slot, even though its data region is
    // intact.
    i.SetNameAt(94, 75, "");
    EXPECT_TRUE(Read(i.BytesAt(0, 666), 5, "GIF", 666)->IsFree());

    // Tables: old column bytes become 16-bit widths.
    TObjectRecord t;
    t.SetByteAt(4, 2);
    // The values run from 0 to 245, so each fits a byte. Widening them in place needs care: the
    // 16-bit width of column 0 covers bytes 97 and 98, and 98 is where the old width of column 1
    // stands.
    for (int c = 0; c < 50; ++c)
        t.SetByteAt(97 + c, static_cast<uint8_t>(c * 5));
    t.SetInt32At(81, 0);
    auto table = Read(t.BytesAt(0, 219), 8, "", 219);
    // Column 49 shows the new spacing: its old byte at 146 becomes a 16-bit value at 195, still
    // 245.
    for (int c = 0; c < 50; ++c)
        EXPECT_EQ(table->Rec().Int16At(97 + 2 * c), c * 5) << c;
    EXPECT_EQ(table->Rec().ByteAt(219), 1);
    EXPECT_EQ(table->Rec().Int16At(56), 300);
    EXPECT_EQ(table->Rec().ByteAt(55), 1);
    for (int b = 5; b < 55; ++b)
        EXPECT_EQ(table->Rec().ByteAt(b), 0);

    // Buttons.
    TObjectRecord b;
    b.SetByteAt(4, 1);
    b.SetInt16At(186, 40);
    // The 194-byte record does contain the field at 186, yet its value 40 is replaced by 0xFFFF.
    // Only the 203-byte record has its value taken over.
    EXPECT_EQ(Read(b.BytesAt(0, 194), 22, "", 194)->Rec().Word16At(186), 0xFFFF);
    EXPECT_EQ(Read(b.BytesAt(0, 203), 22, "", 203)->Rec().Int16At(186), 40);

    // Media: a bare file index becomes a file id.
    TObjectRecord m;
    m.SetByteAt(4, 1);
    m.SetInt32At(17, 5);
    // The id has the type number 3 of files in its top byte and the index 5 below it, which gives
    // 0x03000005.
    EXPECT_EQ(Read(m.BytesAt(0, 46), 24, "", 46)->Rec().Int32At(17), 0x03000005);
    m.SetByteAt(4, 6);
    // With subtype 6 the number is not a file index and must stay 5. Likewise the value -1 below
    // is kept as it is and not combined with a type.
    EXPECT_EQ(Read(m.BytesAt(0, 46), 24, "", 46)->Rec().Int32At(17), 5);
    m.SetByteAt(4, 1);
    m.SetInt32At(17, -1);
    EXPECT_EQ(Read(m.BytesAt(0, 46), 24, "", 46)->Rec().Int32At(17), -1);

    // A style from a 103-byte record has 0xFF beyond it.
    TObjectRecord s;
    // The stored bytes are all zero apart from the subtype, so the 0xFF found at 103 to 114 can
    // only come from the reading.
    s.Fill(0);
    s.SetByteAt(4, 1);
    auto style = Read(s.BytesAt(0, 103), 17, "", 103);
    EXPECT_EQ(style->Rec().BytesAt(103, 12), std::string(12, '\xFF'));
}

TEST_F(BookIOTest, DamagedBlobEntriesGiveNoData)
{
    struct Case {
        int32_t pos;
        int32_t size;
    };
    // Each entry is wrong in its own way for a blob area of four bytes: negative start, negative
    // size, start past the end, and sizes that run too far. {2, 3} ends at 5, one byte too many.
    // In the last pair the sum no longer fits 32 bits, so a check that adds them as int32_t would
    // overflow.
    const Case bad[] = {{-1, 4}, {0, -5}, {100, 4}, {0, 0x7FFFFFFF}, {2, 3}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const Case& c : bad) {
        SCOPED_TRACE(std::to_string(c.pos) + "/" + std::to_string(c.size));
        // Messages are cleared in each round because the single warning is counted per book file.
        messages.shown.clear();
        TObjectRecord r;
        r.SetByteAt(4, 1);
        r.SetInt32At(0, c.pos);
        r.SetInt32At(13, c.size);
        // The attribute entry at 38 and 42 gets the same bad values as the data entry at 0 and 13,
        // so both fail in one read.
        r.SetInt32At(38, c.pos);
        r.SetInt32At(42, c.size);
        auto p = Read(r.BytesAt(0, 67), 13, "abcd", 67);
        EXPECT_EQ(p->DataStream(), nullptr);
        EXPECT_EQ(p->AttrStream(), nullptr);
        // For this type only the blobs are lost; the record itself stays in use.
        EXPECT_FALSE(p->IsFree());
        if (c.size > 0) {
            EXPECT_EQ(messages.Count('W'), 1); // one warning per book file
            // Two entries, one for the data and one for the attributes, against a single message
            // on screen. The list is not cleared here and still holds two in later rounds, so it
            // starts anew with each book file.
            EXPECT_EQ(loaded.LoadWarnings().size(), 2u);
        }

        // A file leaves its data in the book until it is asked for, so the bad place must be
        // refused at loading and not only when the bytes are fetched.
        TObjectRecord f;
        f.SetByteAt(4, 4);
        f.SetInt32At(0, c.pos);
        f.SetInt32At(85, c.size);
        auto file = Read(f.BytesAt(0, 93), 3, "abcd", 93);
        EXPECT_FALSE(file->DataInBookFile());
        EXPECT_EQ(file->ReadDataBytes(), "");
    }
    // A good entry next to them still reads.
    TObjectRecord r;
    r.SetByteAt(4, 1);
    // Position 1 and size 3 end exactly at the fourth byte, the largest region that still fits
    // after that start.
    r.SetInt32At(0, 1);
    r.SetInt32At(13, 3);
    EXPECT_EQ(Bytes(Read(r.BytesAt(0, 67), 13, "abcd", 67)->DataStream()), "bcd");
    // A short record read is an error of the stream.
    EXPECT_THROW(Read(r.BytesAt(0, 20), 13, "", 67), EReadError);
}

TEST_F(BookIOTest, ObjectStreamRoundTrips)
{
    for (int t = 0; t <= 24; ++t) {
        if (t == 14 || t == 15)
            continue;
        for (bool data : {false, true})
            for (bool attr : {false, true}) {
                SCOPED_TRACE(std::to_string(t) + " " + std::to_string(data) + std::to_string(attr));
                auto o = Live(t, data, attr);
                // The path is only text carried in the stream; no such file has to exist.
                o->SetExternalPath("/tmp/algo.bin");
                TMemoryStream ms;
                o->SaveToStream(ms);
                ms.SetPosition(0);
                // A new, unregistered object takes its type and index from the stream.
                TNXHoggetto fresh;
                fresh.LoadFromStream(ms);
                // The reader must use up exactly what was written. A byte left over would shift
                // whatever follows in a stream that holds several objects.
                EXPECT_EQ(ms.Remaining(), 0);
                EXPECT_EQ(fresh.Index(), o->Index());
                EXPECT_EQ(fresh.Type(), o->Type());
                EXPECT_TRUE(fresh.Rec() == o->Rec());
                EXPECT_EQ(fresh.ExternalPath(), "/tmp/algo.bin");
                EXPECT_EQ(Bytes(fresh.DataStream()), o->MemoryData() ? Bytes(o->DataStream()) : "<none>");
                EXPECT_EQ(Bytes(fresh.AttrStream()), o->AttrStream() ? Bytes(o->AttrStream()) : "<none>");
            }
    }
}

TEST_F(BookIOTest, ObjectStreamOfAFileInTheBook)
{
    auto file = Live(3, true, false);
    auto back = RoundTrip({file.get()}, loaded);
    TMemoryStream ms;
    // The data of this object lies in the book file, so saving has to fetch it from there. The
    // copy has no book to go back to and must find the bytes in the stream itself.
    back[0]->SaveToStream(ms);
    ms.SetPosition(0);
    TNXHoggetto copy;
    copy.LoadFromStream(ms);
    EXPECT_EQ(Bytes(copy.DataStream()), "data of 3");
}

TEST_F(BookIOTest, DamagedObjectStreamsChangeNothing)
{
    auto src = Live(13, true, true);
    TMemoryStream good;
    src->SaveToStream(good);
    const std::string bytes = good.Bytes();

    auto target = Live(13, false, false);
    // The target starts with data, a name and index 3 but no attributes, so a partly applied load
    // would show in at least one of them.
    target->SetMemoryData(std::make_unique<TMemoryStream>(std::string("old")));
    target->SetName("antes");
    const TObjectRecord before = target->Rec();
    auto unchanged = [&] {
        EXPECT_TRUE(target->Rec() == before);
        EXPECT_EQ(Bytes(target->DataStream()), "old");
        EXPECT_EQ(target->AttrStream(), nullptr);
        EXPECT_EQ(target->Index(), 3);
    };
    // Every short stream.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // Cuts the stream at each possible length, from 0 to one byte short of the whole. The load
        // has to read and check everything before it changes the object, since the target must be
        // as before after all these failures.
        TMemoryStream s(bytes.substr(0, n));
        EXPECT_THROW(target->LoadFromStream(s), EFormatError) << n;
    }
    unchanged();
    // Lying sizes and an unknown type.
    const size_t pathAt = 4 + 1 + 668;
    auto patched = [&](size_t at, int32_t v) {
        // Overwrites four bytes with a number, lowest byte first: 1000000, which is 0x000F4240,
        // becomes 40 42 0F 00.
        std::string b = bytes;
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return b;
    };
    // The stream holds the index (4 bytes), the type (1), the whole record (668) and then the path
    // length, at 673. With an empty path the data size follows at 677. After its 8-byte header and
    // 10 bytes of data the attribute size stands at 695.
    const size_t dataAt = pathAt + 4; // empty path
    const int32_t dataLen = static_cast<int32_t>(src->MemoryData()->Size());
    const size_t attrAt = dataAt + 8 + static_cast<size_t>(dataLen);
    // Each of the three lengths is set once far too large and once negative. They have to be
    // checked against what is left in the stream before they are used. The -8 would just cancel
    // the data header if it were added unchecked.
    for (const std::string& b : {patched(pathAt, 1000000), patched(pathAt, -1), patched(dataAt, 0x7FFFFFFF),
                                 patched(dataAt, -8), patched(attrAt, 1 << 30), patched(attrAt, -1)}) {
        TMemoryStream s(b);
        EXPECT_THROW(target->LoadFromStream(s), EFormatError);
    }
    for (uint8_t type : {27, 200, 255}) {
        std::string b = bytes;
        // The type follows the four bytes of the index.
        b[4] = static_cast<char>(type);
        TMemoryStream s(b);
        // A try block is used instead of EXPECT_THROW because the text of the exception is checked
        // too.
        try {
            target->LoadFromStream(s);
            ADD_FAILURE() << "accepted type " << int(type);
        } catch (const EFormatError& e) {
            EXPECT_NE(std::string(e.what()).find("tipo desconocido"), std::string::npos);
        }
    }
    unchanged();

    // A registered object takes only its own type.
    TNXHoggetto* reg = book.NewObject(TOggettiHel::speclink);
    const TObjectRecord regBefore = reg->Rec();
    TMemoryStream s(bytes);
    // Type 13 offered to a registered object of type 10 is refused with a message, not with an
    // exception, and the record stays untouched.
    reg->LoadFromStream(s);
    EXPECT_TRUE(reg->Rec() == regBefore);
    EXPECT_EQ(reg->Type(), 10);
    EXPECT_EQ(messages.shown.back(),
              "E:In un TNXHoggetto registrato si può caricare solo un TNXHoggetto dello stesso tipo!");
    // ...and keeps its index when it does.
    TNXHoggetto* reg13 = book.NewObject(TOggettiHel::dbloc);
    const int idx = reg13->Index();
    TMemoryStream s2(bytes);
    reg13->LoadFromStream(s2);
    EXPECT_EQ(reg13->Index(), idx);
    EXPECT_EQ(Bytes(reg13->DataStream()), Bytes(src->DataStream()));
}

TEST_F(BookIOTest, WriteDataSources)
{
    // Memory data with a header.
    auto o = Live(11, true, false);
    TMemoryStream out;
    // The result counts the data alone, 10 bytes for "data of 11". The header in front of it takes
    // 8 more bytes, with the size in the first four.
    EXPECT_EQ(o->WriteData(out, true, nullptr), 10);
    EXPECT_EQ(out.Bytes().substr(0, 8), std::string("\x0A\0\0\0\0\0\0\0", 8));
    // An external file.
    const QString ext = tometest::newScratchSubdir("ext") + "/f.bin";
    tometest::writeFile(ext, "external");
    auto img = MakeObject(&book, 5);
    img->InitAsNew();
    img->SetExternalPath(ext.toStdString());
    TMemoryStream out2;
    EXPECT_EQ(img->WriteData(out2, true, nullptr), 8);
    EXPECT_EQ(out2.Bytes().substr(8), "external");
    img->SetExternalPath(ext.toStdString() + ".missing");
    TMemoryStream out3;
    // The header is written even if the file cannot be opened. It then says size 0, so a reader of
    // the stream stays in step.
    EXPECT_EQ(img->WriteData(out3, true, nullptr), 0);
    EXPECT_EQ(out3.Size(), 8);
    // The region read is the one the object was loaded from, whatever its
    // record says now (a save rewrites the record's place first).
    auto file = Live(3, true, false);
    auto back = RoundTrip({file.get()}, loaded);
    const std::string bytes = back[0]->ReadDataBytes();
    ASSERT_FALSE(bytes.empty());
    // 12345 and 1000 point far outside this small file. The read still succeeds only if the object
    // remembers its region apart from the record.
    back[0]->Rec().Set(RecFile::DataPos, 12345);
    back[0]->Rec().Set(RecFile::DataSize, 1000);
    EXPECT_EQ(back[0]->ReadDataBytes(), bytes);
    // A region no longer inside the book file: an error line, size 0 in
    // the header.
    loaded.BookFileStream()->SetSize(loaded.BookFileStream()->Size() - 1);
    // The book file has just lost its last byte, so the region of this object now ends one byte
    // past the end.
    std::vector<std::string> errors;
    TMemoryStream out4;
    // The text in front shows that the header is set to zero where it was written and not at the
    // start of the stream.
    out4.WriteBytes("pre");
    EXPECT_EQ(back[0]->WriteData(out4, true, &errors), 0);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the very beginning, so this tests for a prefix; the
    // rest of the message is left open.
    EXPECT_EQ(errors[0].rfind("Error al abrir el archivo: ", 0), 0u);
    EXPECT_EQ(out4.Bytes(), std::string("pre") + std::string(8, '\0'));
}

TEST_F(BookIOTest, UnpackToDiskStaysInTheTemporaryFolder)
{
    // The folder name ends with its separator, as the path built from it further down shows, so a
    // file name can be appended directly.
    const std::string folder = book.GetTempFolder();
    for (const char* stored : {"../../escape.txt", "..\\..\\escape.txt", "sub/dir/escape.txt"}) {
        auto f = MakeObject(&book, 3);
        f->InitAsNew();
        f->Rec().Set(RecFile::FileName, stored);
        f->SetMemoryData(std::make_unique<TMemoryStream>(std::string("contenido")));
        const std::string path = f->UnpackToDisk();
        EXPECT_EQ(path.rfind(folder, 0), 0u) << stored;
        // No separator may follow the folder: directories in the stored name, with either kind of
        // slash, are dropped and only the last part is used.
        EXPECT_EQ(path.find('/', folder.size()), std::string::npos) << path;
        EXPECT_EQ(f->ExternalPath(), path);
        // Once unpacked, the data is no longer held in memory and the external path stands in for
        // it.
        EXPECT_EQ(f->DataStream(), nullptr);
        EXPECT_EQ(tometest::readFile(QString::fromStdString(path)), QByteArray("contenido"));
        EXPECT_EQ(f->UnpackToDisk(), path); // without data: the external path
    }
    // A stored name is book text: the file on disk has its UTF-8 name.
    {
        auto f = MakeObject(&book, 3);
        f->InitAsNew();
        f->Rec().Set(RecFile::FileName, "caf\xE9.txt");
        f->SetMemoryData(std::make_unique<TMemoryStream>(std::string("cp")));
        const std::string path = f->UnpackToDisk();
        // The single byte E9 of the book text becomes the two bytes C3 A9 in the name on disk.
        EXPECT_EQ(path, folder + "caf\xC3\xA9.txt");
        EXPECT_EQ(tometest::readFile(QString::fromStdString(path)), QByteArray("cp"));
    }
    // None of these leaves a usable file name; "a/.." is reduced to "..". Unpacking gives an empty
    // path and must keep the data in memory, as there is no other copy of it.
    for (const char* stored : {"..", ".", "", "a/.."}) {
        auto f = MakeObject(&book, 3);
        f->InitAsNew();
        f->Rec().Set(RecFile::FileName, stored);
        f->SetMemoryData(std::make_unique<TMemoryStream>(std::string("x")));
        EXPECT_EQ(f->UnpackToDisk(), "") << stored;
        EXPECT_NE(f->DataStream(), nullptr);
    }
    // SaveDataToFile makes the folder.
    auto g = Live(3, true, false);
    // The folders a and b do not exist yet under the new scratch folder.
    const std::string target = tometest::newScratchSubdir("save").toStdString() + "/a/b/c.bin";
    EXPECT_TRUE(g->SaveDataToFile(target));
    EXPECT_EQ(tometest::readFile(QString::fromStdString(target)), QByteArray("data of 3"));
}

TEST_F(BookIOTest, ProtectedPages)
{
    passwords.passwords[3] = "K";
    auto page = Live(0, true, false);
    const std::string plain = page->MemoryData()->Bytes();
    // The slot byte holds the slot number and, as 128, a mark that the text in memory is
    // deciphered: 3 + 128 = 131.
    page->Rec().Set(RecPage::PasswordSlot, 3 + 128); // held deciphered in memory
    auto back = RoundTrip({page.get()}, loaded);
    // The page in memory stays deciphered; only the stored form is enciphered.
    EXPECT_EQ(page->Rec().Get(RecPage::PasswordSlot), 131);
    EXPECT_EQ(page->MemoryData()->Bytes(), plain);
    TNXHoggetto& p = *back[0];
    // The mark is not stored. A page read from the file has the plain slot number 3 and enciphered
    // bytes.
    EXPECT_EQ(p.Rec().Get(RecPage::PasswordSlot), 3);
    EXPECT_EQ(p.MemoryData()->Bytes(), FakePasswords::Xor(plain, "K"));
    // Deciphers the page in place and sets the mark, turning 3 into 131. The mark makes the second
    // call succeed without applying the password again, which with this XOR would encipher the
    // text once more.
    EXPECT_TRUE(DecodifIfNeeded(p));
    EXPECT_EQ(p.Rec().Get(RecPage::PasswordSlot), 131);
    EXPECT_EQ(p.MemoryData()->Bytes(), plain);
    EXPECT_TRUE(DecodifIfNeeded(p)); // nothing more to do

    // Without a password: still enciphered, not readable.
    auto enc = RoundTrip({page.get()}, loaded); // stored enciphered, slot 3
    passwords.passwords.clear();
    EXPECT_FALSE(DecodifIfNeeded(*enc[0]));
    EXPECT_EQ(enc[0]->Rec().Get(RecPage::PasswordSlot), 3);

    // A decoding that fails leaves bytes and slot untouched and says so.
    passwords.passwords[3] = "K";
    passwords.failDecode = true;
    // Kept for the rest of the test: these exact bytes must survive the failed decoding, the
    // copying and the later saves.
    const std::string cipher = enc[0]->MemoryData()->Bytes();
    EXPECT_FALSE(DecodifIfNeeded(*enc[0]));
    EXPECT_EQ(enc[0]->MemoryData()->Bytes(), cipher);
    EXPECT_EQ(enc[0]->Rec().Get(RecPage::PasswordSlot), 3);
    // A password that failed is removed from its slot, which is why it has to be set again before
    // the next step.
    EXPECT_EQ(passwords.cleared, std::vector<int>{3});
    EXPECT_EQ(messages.shown.back().rfind("E:Contraseña KO.", 0), 0u);
    // ...its copy says the password is wrong; the stored page keeps its bytes.
    passwords.passwords[3] = "K";
    // Decoding still fails at this point, so the copy receives a replacement text in place of
    // bytes nobody can read.
    TNXHtesto copy;
    copy.Assign(*enc[0]);
    EXPECT_EQ(copy.MemoryData()->Bytes(), WrongPasswordPageText());
    EXPECT_EQ(enc[0]->MemoryData()->Bytes(), cipher);
    // ...and written again it stays enciphered under its slot.
    auto again = RoundTrip({enc[0].get()}, loaded);
    // A slot without the mark means the bytes are already enciphered, so they are written as they
    // are.
    EXPECT_EQ(again[0]->Rec().Get(RecPage::PasswordSlot), 3);
    EXPECT_EQ(again[0]->MemoryData()->Bytes(), cipher);

    // Enciphering that fails: never saved in plain. The error list says so
    // and a page that was deciphered from a stored form writes that form.
    passwords.failDecode = false;
    passwords.failEncode = true;
    passwords.passwords[3] = "K";
    // This page was made in memory and never read from a file, so there is no enciphered form to
    // fall back on.
    auto other = Live(0, true, false);
    other->Rec().Set(RecPage::PasswordSlot, 131);
    std::vector<std::string> encErrors;
    auto plainBack = RoundTrip({other.get()}, loaded, &encErrors);
    ASSERT_EQ(encErrors.size(), 1u);
    EXPECT_EQ(encErrors[0].rfind("Problema desconocido en la codificación de la página3. ", 0), 0u);
    // The stored page names its slot without the mark and has no data. Stored with 131, it would
    // pass for deciphered when read.
    EXPECT_EQ(plainBack[0]->Rec().Get(RecPage::PasswordSlot), 3);
    EXPECT_EQ(plainBack[0]->MemoryData(), nullptr); // nothing in plain
    EXPECT_EQ(other->Rec().Get(RecPage::PasswordSlot), 131);
    EXPECT_EQ(other->MemoryData()->Bytes(), plain);
    // enc[0] was deciphered above from `cipher`: that form is written again.
    ASSERT_TRUE(DecodifIfNeeded(*again[0]));
    // The next check relies on the page being deciphered, so the test stops here if it is not. The
    // page must still remember the enciphered form it came from.
    ASSERT_EQ(again[0]->Rec().Get(RecPage::PasswordSlot), 131);
    encErrors.clear();
    auto keptBack = RoundTrip({again[0].get()}, loaded, &encErrors);
    // The failure is reported even though the older enciphered form could be written and the page
    // is not empty.
    EXPECT_EQ(encErrors.size(), 1u);
    EXPECT_EQ(keptBack[0]->Rec().Get(RecPage::PasswordSlot), 3);
    EXPECT_EQ(keptBack[0]->MemoryData()->Bytes(), cipher);
    // A page held deciphered whose password cannot be read any more: never
    // saved in plain either. The error list says why; a page deciphered from
    // a stored form writes that form, a new one writes nothing.
    passwords.failEncode = false;
    passwords.passwords.clear();
    auto noPw = Live(0, true, false);
    // 140 is the mark 128 plus slot 12, and no password is set for any slot now.
    noPw->Rec().Set(RecPage::PasswordSlot, 140);
    const std::string noPwPlain = noPw->MemoryData()->Bytes();
    std::vector<std::string> pwErrors;
    auto nb = RoundTrip({noPw.get(), again[0].get()}, loaded, &pwErrors);
    // Both pages have index 3, so the two lines are the same. One missing password does not stop
    // the second page from being handled.
    EXPECT_EQ(pwErrors, std::vector<std::string>(2, "No se encuentra la contraseña de la página3. La página no se guardó."));
    EXPECT_EQ(nb[0]->Rec().Get(RecPage::PasswordSlot), 12);
    EXPECT_EQ(nb[0]->MemoryData(), nullptr);
    EXPECT_EQ(nb[1]->Rec().Get(RecPage::PasswordSlot), 3);
    EXPECT_EQ(nb[1]->MemoryData()->Bytes(), cipher);
    EXPECT_EQ(noPw->Rec().Get(RecPage::PasswordSlot), 140);
    // The text is left out of the file only. In memory the page stays deciphered, so nothing typed
    // is lost and it can be saved again later.
    EXPECT_EQ(noPw->MemoryData()->Bytes(), noPwPlain);
}

TEST_F(BookIOTest, TooLargeTablesAreRefused)
{
    auto t = Live(8, false, false);
    // The record has only 16 bits for the data size of a table. 4 * 8191 = 32764 still fits a
    // signed value; 4 * 8192 = 32768 is one more than it can hold.
    t->SetMemoryData(std::make_unique<TMemoryStream>(std::string(4 * 8191, '\x01')));
    TMemoryStream rec, blobs;
    TObjectWriteSession session;
    std::vector<std::string> errors;
    WriteObject(*t, rec, blobs, &errors, session);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(t->Rec().Get(RecTable::DataSize), 4 * 8191);

    t->SetMemoryData(std::make_unique<TMemoryStream>(std::string(4 * 8192, '\x01')));
    TMemoryStream rec2, blobs2;
    WriteObject(*t, rec2, blobs2, &errors, session);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("tabla"), std::string::npos);
    // The size is set to 0 together with the blob being left out, so the record does not point at
    // data that is not there.
    EXPECT_EQ(t->Rec().Get(RecTable::DataSize), 0);
    EXPECT_EQ(blobs2.Size(), 0);
}

TEST_F(BookIOTest, VeryLargeObjects)
{
    auto big = [&] {
        auto o = Live(11, false, false);
        // One byte over the limit of 100 set in the sessions below.
        o->SetMemoryData(std::make_unique<TMemoryStream>(std::string(101, 'b')));
        return o;
    };
    // The session remembers an answer given for all objects. It must be shared by the writes of
    // one save and be new for the next.
    TObjectWriteSession session;
    session.largeObjectBytes = 100;
    TMemoryStream rec, blobs;
    blobs.WriteBytes("before");

    // No: this one is dropped, the blob stream cut back.
    messages.answers = {idNo};
    auto a = big();
    WriteObject(*a, rec, blobs, nullptr, session);
    EXPECT_TRUE(a->IsFree());
    // The 101 bytes do not remain in the stream, so the next blob starts where this one would
    // have.
    EXPECT_EQ(blobs.Bytes(), "before");
    EXPECT_NE(messages.shown.back().find("(objeto #,tamaño,nombre):(3 , 101 , )"), std::string::npos);
    // Yes keeps it, and asks again next time.
    messages.answers = {idYes};
    auto b = big();
    WriteObject(*b, rec, blobs, nullptr, session);
    EXPECT_FALSE(b->IsFree());
    // The 6 bytes of "before" plus the 101 of the object that was kept.
    EXPECT_EQ(blobs.Size(), 6 + 101);
    // All, then yes: this and every later one dropped without asking.
    messages.answers = {idAll, idYes};
    // "All" leads to a second question, whether to delete all very large objects. There yes means
    // delete, whereas in the first question yes keeps the object.
    auto c = big();
    WriteObject(*c, rec, blobs, nullptr, session);
    EXPECT_TRUE(c->IsFree());
    EXPECT_EQ(messages.shown.back(), "Q:¿Borrar todos los objetos \"muy grandes\"?");
    const size_t asked = messages.shown.size();
    auto d = big();
    WriteObject(*d, rec, blobs, nullptr, session);
    EXPECT_TRUE(d->IsFree());
    // No further question, because the session already holds the decision.
    EXPECT_EQ(messages.shown.size(), asked);
    EXPECT_EQ(blobs.Size(), 6 + 101);
    // A new save asks again.
    TObjectWriteSession next;
    next.largeObjectBytes = 100;
    messages.answers = {idYes};
    auto e = big();
    WriteObject(*e, rec, blobs, nullptr, next);
    EXPECT_FALSE(e->IsFree());
    EXPECT_EQ(messages.shown.size(), asked + 1);
    // All, then no: kept without asking for the rest of the save.
    messages.answers = {idAll, idNo};
    auto f = big();
    WriteObject(*f, rec, blobs, nullptr, next);
    auto g = big();
    WriteObject(*g, rec, blobs, nullptr, next);
    EXPECT_FALSE(f->IsFree());
    EXPECT_FALSE(g->IsFree());
    // One question for e and two for f, the object and then all of them; g is kept without any.
    EXPECT_EQ(messages.shown.size(), asked + 3);
    // The object's name (book text) reaches the question as UTF-8.
    TObjectWriteSession third;
    // The session before has settled the matter for all its objects, so a new one is needed to see
    // the question again.
    third.largeObjectBytes = 100;
    auto named = Live(13, false, false);
    named->SetName("caf\xE9");
    named->SetMemoryData(std::make_unique<TMemoryStream>(std::string(101, 'b')));
    messages.answers = {idYes};
    WriteObject(*named, rec, blobs, nullptr, third);
    EXPECT_NE(messages.shown.back().find("(3 , 101 , caf\xC3\xA9)"), std::string::npos);
}

namespace {
class FakeFrames : public TFrameTreeWriter {
public:
    int64_t WriteFramesetHtml(TNXHset&, TStream& tree, int recordSize, TStream& out,
                              std::vector<std::string>*) override
    {
        // Puts both arguments into the text, so the test can see which tree and which record size
        // were passed on, and returns the number of bytes written.
        const std::string text = "<FRAMESET " + std::to_string(tree.Size()) + "/" + std::to_string(recordSize) + ">";
        out.WriteBytes(text);
        return static_cast<int64_t>(text.size());
    }
};
} // namespace

TEST_F(BookIOTest, FrameMapsCarryTheirFramesetText)
{
    FakeFrames frames;
    BookServices::SetFrameTrees(&frames);
    auto map = Live(9, true, false);
    map->Rec().Set(RecFrameMap::FrameRecordSize, 58);
    TMemoryStream rec, blobs;
    TObjectWriteSession session;
    WriteObject(*map, rec, blobs, nullptr, session);
    // The frameset text comes first and the tree data behind it: 15 bytes at position 0, then 9
    // bytes at 15. The 9/58 is the size of the tree data and the record size set above.
    EXPECT_EQ(blobs.Bytes(), "<FRAMESET 9/58>data of 9");
    EXPECT_EQ(map->Rec().Get(RecFrameMap::HtmlPos), 0);
    EXPECT_EQ(map->Rec().Get(RecFrameMap::HtmlSize), 15);
    EXPECT_EQ(map->Rec().Get(RecFrameMap::DataPos), 15);
    EXPECT_EQ(map->Rec().Get(RecFrameMap::DataSize), 9);
}

// Where each type keeps the places of its blobs in the record.
TEST_F(BookIOTest, BlobPlacesInTheRecord)
{
    // The numbers are byte offsets of the fields within the record, with -1 for a blob the type
    // does not have; size16 marks a data size of two bytes instead of four.
    struct Row {
        int type, dataPos, dataSize;
        bool size16;
        int attrPos, attrSize;
    };
    const Row rows[] = {{0, 0, 185, false, 239, 243},  {3, 0, 85, false, -1, -1},    {5, 0, 174, false, -1, -1},
                        {8, 0, 85, true, 58, 62},      {9, 0, 85, false, -1, -1},    {10, 0, 5, false, 39, 43},
                        {11, 0, 13, false, 20, 24},    {12, 0, 13, false, 72, 76},   {13, 0, 13, false, 38, 42},
                        {16, -1, -1, false, 61, 65},   {20, 0, 13, false, 184, 188}, {21, 0, 13, false, 452, 456},
                        {22, -1, -1, false, 195, 199}, {23, -1, -1, false, 356, 360}, {24, 0, 13, false, 38, 42}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        auto o = Live(row.type, true, true);
        const int64_t dataLen = o->DataStream() ? o->DataStream()->Size() : 0;
        const int64_t attrLen = o->AttrStream() ? o->AttrStream()->Size() : 0;
        TMemoryStream rec, blobs;
        // With two bytes already in the stream the first blob must be placed at 2. A writer that
        // assumed an empty stream would store 0.
        blobs.WriteBytes("xx");
        TObjectWriteSession session;
        WriteObject(*o, rec, blobs, nullptr, session);
        TObjectRecord r;
        // The fields are read from the bytes that were written, not from the object's own record,
        // so this checks the stored layout.
        r.SetBytesAt(0, rec.Bytes());
        int64_t at = 2;
        if (row.dataPos >= 0) {
            EXPECT_EQ(r.Int32At(row.dataPos), at);
            EXPECT_EQ(row.size16 ? r.Int16At(row.dataSize) : r.Int32At(row.dataSize), dataLen);
            // Without this, a type that had got no data would pass with 0 equal to 0.
            EXPECT_GT(dataLen, 0);
            // The attributes follow the data directly: for type 13 the 10 data bytes start at 2,
            // so the attributes start at 12.
            at += dataLen;
        }
        if (row.attrPos >= 0) {
            EXPECT_EQ(r.Int32At(row.attrPos), at);
            EXPECT_EQ(r.Int32At(row.attrSize), attrLen);
            EXPECT_GT(attrLen, 0);
            at += attrLen;
        }
        EXPECT_EQ(blobs.Size(), at);
    }
    // Types without blobs write none.
    for (int t : {1, 4, 7, 17, 18, 19}) {
        // Data and attributes are asked for here as well, but Live adds them only where the type
        // has a place for them.
        auto o = Live(t, true, true);
        TMemoryStream rec, blobs;
        TObjectWriteSession session;
        WriteObject(*o, rec, blobs, nullptr, session);
        EXPECT_EQ(blobs.Size(), 0) << t;
        EXPECT_EQ(rec.Size(), ObjectRecordSize(static_cast<uint8_t>(t))) << t;
    }
}

} // namespace objectIOTest
