// Stored objects: types, ids, the free and new states of every type's
// record, and the operations on one object.
#include "BookFakes.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace objectRecordTest {

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty book of its own.
class BookObjectTest : public ::testing::Test, public BookTestBase {
protected:
    TNXHset book;
};

} // namespace

TEST_F(BookObjectTest, RecordSizesAndIds)
{
    // Indexed by type number. Types 14, 15, 25 and 26 have no record, hence the zeros.
    const int sizes[27] = {292, 133, 93, 93, 80, 667, 667, 465, 220, 112, 47, 28, 80, 67,
                           0,   0,   553, 103, 38, 75, 192, 460, 203, 364, 46, 0,  0};
    for (int t = 0; t < 27; ++t) {
        EXPECT_EQ(ObjectRecordSize(static_cast<uint8_t>(t)), sizes[t]) << t;
        // The top bit of the type is ignored, so 133 gives the size of type 5. That is also why
        // 200 gives 0 below: without the bit it is 72, beyond the last type.
        EXPECT_EQ(ObjectRecordSize(static_cast<uint8_t>(t + 128)), sizes[t]) << t;
    }
    EXPECT_EQ(ObjectRecordSize(200), 0);

    // An id holds the type in the top byte and the index in the low 24 bits.
    EXPECT_EQ(MakeObjectId(5, 7), 0x05000007);
    EXPECT_EQ(MakeObjectId(0xFF, 0xFFFFFF), -1);
    // An index wider than 24 bits is cut: 0x1234567 loses its leading 1 and must not spill into
    // the type byte.
    EXPECT_EQ(MakeObjectId(0x80, 0x1234567), static_cast<int32_t>(0x80234567u));
    // The type has to come out unsigned, as 255 and not -1, although the id itself is a signed
    // number.
    EXPECT_EQ(IdType(-1), 0xFF);
    EXPECT_EQ(IdIndex(static_cast<int32_t>(0x80234567u)), 0x234567);

    TNXHoggetto fresh;
    EXPECT_EQ(fresh.Type(), 26);
    EXPECT_EQ(fresh.GetId(), 26 << 24);
    EXPECT_FALSE(fresh.Registered());
    EXPECT_EQ(fresh.PrintPosition(), -1);
    EXPECT_EQ(fresh.LocalId(), -1);
    // A fresh record is filled with 0xFF bytes, so a four-byte read gives -1.
    EXPECT_EQ(fresh.Rec().Int32At(0), -1);
}

TEST_F(BookObjectTest, RecordAccessors)
{
    TObjectRecord r;
    // Numbers are stored low byte first, so offset 1 holds 0x78 and offset 4 holds 0x12.
    r.Set(RecInt32{1}, 0x12345678);
    EXPECT_EQ(r.ByteAt(1), 0x78);
    EXPECT_EQ(r.ByteAt(4), 0x12);
    r.Set(RecInt16{10}, -2);
    EXPECT_EQ(r.Word16At(10), 0xFFFE);
    // A name field is a length byte followed by its characters. With room for five it covers
    // offsets 20 to 25, and the rest of the text is cut.
    r.Set(RecName{20, 5}, "abcdefgh");
    EXPECT_EQ(r.ByteAt(20), 5);
    EXPECT_EQ(r.Get(RecName{20, 5}), "abcde");
    EXPECT_EQ(r.ByteAt(26), 0xFF); // the byte after the field keeps its value
    // A length byte beyond the field is clamped.
    r.SetByteAt(40, 200);
    EXPECT_EQ(r.Get(RecName{40, 3}).size(), 3u);
    // Out of range: reads give 0xFF, writes are dropped.
    EXPECT_EQ(r.ByteAt(668), 0xFF);
    // The record ends at offset 667. This four-byte write clears 666 and 667 and drops the other
    // two bytes, so reading it back gives two zeros below two 0xFF bytes.
    r.SetInt32At(666, 0);
    EXPECT_EQ(r.ByteAt(667), 0);
    EXPECT_EQ(r.Int32At(666), static_cast<int32_t>(0xFFFF0000u));
}

// The free state (what Delete leaves) of every type, at the bytes the
// record maps give, and the subtype that InitAsNew gives.
TEST_F(BookObjectTest, FreeAndNewStateOfEveryType)
{
    // Expected states of one type: hasMarker tells whether a freshly made object counts as free,
    // live is its subtype after InitAsNew.
    struct Case {
        int type;
        bool hasMarker;
        int live; // -1: InitAsNew leaves the subtype
    };
    // Types 14, 15, 25 and 26 are left out, since they have no record to check.
    const Case cases[] = {{0, true, 0},   {1, true, 4},   {2, false, -1}, {3, true, 4},   {4, true, -1},
                          {5, true, 0},   {6, false, -1}, {7, true, -1},  {8, true, 2},   {9, true, 2},
                          {10, true, 1},  {11, true, 1},  {12, true, 1},  {13, true, 7},  {16, true, 1},
                          {17, true, 1},  {18, true, 1},  {19, true, 1},  {20, true, 1},  {21, true, 1},
                          {22, true, 1},  {23, true, 1},  {24, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto o = MakeObject(&book, c.type);
        EXPECT_EQ(o->IsFree(), c.hasMarker);
        const TObjectRecord& r = o->Rec();
        switch (c.type) {
        case 0:
            EXPECT_EQ(r.Get(RecPage::Subtype), 3);
            // A search limited to position 0 tests the start of the title; what follows the prefix
            // is left open.
            EXPECT_EQ(r.Get(RecPage::Title).rfind("Sin T\xEDtulo ", 0), 0u);
            EXPECT_EQ(r.Get(RecPage::BackgroundColor), 0xF0F0F0);
            EXPECT_EQ(r.Get(RecPage::BackgroundImage), -1);
            EXPECT_EQ(r.Get(RecPage::TextColor), 0);
            EXPECT_EQ(r.Get(RecPage::LinkColor), 0xFF0000);
            EXPECT_EQ(r.Get(RecPage::VisitedColor), 0xFF);
            EXPECT_EQ(r.ByteAt(200), 0);
            EXPECT_EQ(r.ByteAt(195), 2);
            EXPECT_EQ(r.Int32At(196), 2);
            EXPECT_EQ(r.Int16At(191), 1034);
            EXPECT_EQ(r.ByteAt(189), 1);
            EXPECT_EQ(r.Int16At(77), -1);
            EXPECT_EQ(r.Int32At(231), -1);
            break;
        case 1:
            EXPECT_EQ(r.ByteAt(4), 5);
            EXPECT_EQ(r.Int32At(89), 2);
            break;
        case 3:
            EXPECT_EQ(r.ByteAt(4), 5);
            break;
        case 4:
            // Type 4 is marked free by its name, a single dash, and not by its subtype byte.
            EXPECT_EQ(r.ByteAt(0), 1);
            EXPECT_EQ(r.ByteAt(1), '-');
            break;
        case 5:
            EXPECT_EQ(r.ByteAt(4), 3);
            EXPECT_EQ(r.ByteAt(666), 0);
            EXPECT_EQ(r.Int32At(77), 2);
            break;
        case 7:
            EXPECT_EQ(r.ByteAt(4), 1);
            break;
        case 8:
            EXPECT_EQ(r.ByteAt(4), 0);
            for (int i = 5; i < 55; ++i)
                EXPECT_EQ(r.ByteAt(i), 1);
            EXPECT_EQ(r.ByteAt(55), 1);
            EXPECT_EQ(r.ByteAt(88), 100);
            EXPECT_EQ(r.ByteAt(89), 100);
            EXPECT_EQ(r.ByteAt(90), 2);
            EXPECT_EQ(r.ByteAt(91), 2);
            EXPECT_EQ(r.ByteAt(92), 0);
            EXPECT_EQ(r.ByteAt(93), 1);
            EXPECT_EQ(r.ByteAt(94), 1);
            EXPECT_EQ(r.ByteAt(95), 0);
            EXPECT_EQ(r.ByteAt(96), 0);
            for (int i = 97; i < 197; ++i)
                EXPECT_EQ(r.ByteAt(i), 0);
            EXPECT_EQ(r.Int32At(211), static_cast<int32_t>(0xFF000014u));
            EXPECT_EQ(r.Int32At(215), static_cast<int32_t>(0xFF000010u));
            EXPECT_EQ(r.ByteAt(219), 2);
            EXPECT_EQ(r.Int16At(56), -1);
            break;
        case 9:
            EXPECT_EQ(r.ByteAt(4), 1);
            EXPECT_EQ(r.Get(RecFrameMap::Name), "Map");
            break;
        case 12:
            EXPECT_EQ(r.ByteAt(4), 0);
            EXPECT_EQ(r.Get(RecName{17, 40}), "Prototipo Nuevo");
            break;
        case 13:
            EXPECT_EQ(r.ByteAt(4), 0);
            EXPECT_EQ(r.Get(RecName{17, 15}), "db");
            EXPECT_EQ(r.ByteAt(46), 0);
            break;
        case 17: {
            // The whole record is zero except the listed values.
            TObjectRecord expected;
            // Needed first, because a new record is filled with 0xFF and not with zeros.
            expected.Fill(0);
            expected.SetNameAt(39, 32, "Arial");
            expected.SetInt16At(72, 10);
            expected.SetInt16At(79, -1);
            expected.SetInt32At(81, 0xFF0000);
            expected.SetByteAt(85, 4);
            expected.SetInt16At(86, 10);
            expected.SetInt16At(88, 10);
            expected.SetInt16At(94, -32000);
            expected.SetByteAt(98, 1);
            EXPECT_TRUE(r == expected);
            break;
        }
        case 2: case 6:
            // These two types have no free state: the record keeps its 0xFF filling, and IsFree
            // must be false for them.
            EXPECT_EQ(r.Int32At(0), -1);
            EXPECT_EQ(r.ByteAt(4), 0xFF);
            break;
        default:
            EXPECT_EQ(r.ByteAt(4), 0);
            EXPECT_EQ(r.Int32At(13), -1);
            break;
        }

        // Kept for the types with live -1, whose subtype InitAsNew must not change.
        const uint8_t before = o->Subtype();
        o->InitAsNew();
        EXPECT_EQ(o->Subtype(), c.live < 0 ? before : c.live);
        // Type 4 is skipped here: its marker is the name, and InitAsNew gives it no live subtype.
        if (c.live >= 0) {
            EXPECT_FALSE(o->IsFree());
        }
        if (c.type == 0) {
            ASSERT_NE(o->MemoryData(), nullptr);
            // A new page starts with a seven-character tag and a closing zero byte, which makes
            // the 8 bytes that ChangeStampAndDataSize expects.
            EXPECT_EQ(o->MemoryData()->Bytes(), std::string("<Z S0 >") + std::string(1, '\0'));
        }
    }
}

TEST_F(BookObjectTest, FreeMarkers)
{
    auto k = MakeObject(&book, 4);
    EXPECT_TRUE(k->IsFree());
    // The name must be exactly one dash to mark the object free; two dashes are an ordinary name.
    k->SetName("--");
    EXPECT_FALSE(k->IsFree());
    for (int t : {2, 6, 14, 15, 25, 26}) {
        auto o = MakeObject(&book, t);
        EXPECT_FALSE(o->IsFree()) << t;
    }
}

TEST_F(BookObjectTest, NamesAndFileNames)
{
    auto page = MakeObject(&book, 0);
    page->SetName(std::string(100, 'x'));
    // A page name is cut at 71 characters, the room in its field.
    EXPECT_EQ(page->GetName().size(), 71u);
    auto cmd = MakeObject(&book, 10);
    // Type 10 has no name field, so the name is dropped without writing over other bytes of the
    // record.
    cmd->SetName("x");
    EXPECT_EQ(cmd->GetName(), "");
    EXPECT_EQ(cmd->Rec().ByteAt(5), 0xFF); // unchanged

    auto file = MakeObject(&book, 3);
    file->SetFileName("/some/folder/datos.zip");
    EXPECT_EQ(file->GetFileName(), "datos.zip");
    EXPECT_EQ(file->GetName(), "datos.zip"); // name and file name are one field
    // A UTF-8 path is stored in the book's code page.
    auto named = MakeObject(&book, 3);
    // The two UTF-8 bytes C3 B1 become the single byte F1, and the folder part is dropped.
    named->SetFileName("/carpeta/a\xC3\xB1o.zip");
    EXPECT_EQ(named->GetFileName(), "a\xF1o.zip");
    // The object must be live and in the book before its name can clash. InitAsNew keeps the name
    // set above.
    file->InitAsNew();
    book.RegisterObject(3, -1, file.release());

    // A clash with a stored file name gives "ed" + 6 hex digits + extension.
    auto img = MakeObject(&book, 5);
    // The clash is found across types, a file against an image, and regardless of case. The
    // backslashes also have to be understood as folder separators.
    img->SetFileName("C:\\x\\DATOS.ZIP");
    const std::string n = img->GetFileName();
    ASSERT_EQ(n.size(), 12u);
    EXPECT_EQ(n.substr(0, 2), "ed");
    EXPECT_EQ(n.substr(8), ".ZIP");
    // The first character from position 2 on that is no lower-case hex digit must be the dot at 8,
    // so all six in between are digits.
    EXPECT_EQ(n.find_first_not_of("0123456789abcdef", 2), 8u);
}

TEST_F(BookObjectTest, ChangeStampAndDataSize)
{
    auto page = MakeObject(&book, 0);
    page->SetChangeStamp(77);
    EXPECT_EQ(page->Rec().Int32At(196), 77);
    auto table = MakeObject(&book, 8);
    // Tables keep no stamp of their own: the value set is lost, and reading gives the book's save
    // counter.
    table->SetChangeStamp(77);
    EXPECT_EQ(table->GetChangeStamp(), book.SaveCounter());
    auto img = MakeObject(&book, 5);
    img->SetChangeStamp(9);
    EXPECT_EQ(img->Rec().Int32At(77), 9);

    page->InitAsNew();
    EXPECT_EQ(page->GetDataSize(), 8);
    // Without data in memory the size comes from the record. Once a stream is set its real length
    // wins, so 1234 gives way to 10.
    img->Rec().SetInt32At(174, 1234);
    EXPECT_EQ(img->GetDataSize(), 1234);
    img->SetMemoryData(std::make_unique<TMemoryStream>(std::string(10, 'a')));
    EXPECT_EQ(img->GetDataSize(), 10);
    auto proto = MakeObject(&book, 12);
    // A prototype has two data parts with separate sizes, and the total is their sum, 100 + 20.
    proto->Rec().SetInt32At(13, 100);
    proto->Rec().SetInt32At(76, 20);
    EXPECT_EQ(proto->GetDataSize(), 120);
    EXPECT_EQ(table->GetDataSize(), 0);
    // A damaged record whose sizes add up past the int32 range.
    proto->Rec().SetInt32At(13, INT32_MAX);
    proto->Rec().SetInt32At(76, 20);
    EXPECT_EQ(proto->GetDataSize(), INT32_MAX);
    auto param = MakeObject(&book, 13);
    // The same holds at the lower end: INT32_MIN and -5 give INT32_MIN.
    param->Rec().SetInt32At(13, INT32_MIN);
    param->Rec().SetInt32At(42, -5);
    EXPECT_EQ(param->GetDataSize(), INT32_MIN);
}

TEST_F(BookObjectTest, SetTypeOfRegisteredObjectEmptiesItsSlot)
{
    TNXHoggetto* img = book.NewObject(TOggettiHel::immagine);
    ASSERT_NE(img, nullptr);
    const int idx = img->Index();
    // An object's slot depends on its type, so changing the type takes it out of the book. The
    // object itself lives on and is registered again below under its new type.
    img->SetType(TOggettiHel::genLink);
    EXPECT_FALSE(img->Registered());
    EXPECT_EQ(book.ObjectAt(5, idx), nullptr);
    EXPECT_EQ(book.ObjectCount(5), idx + 1); // the entry stays, empty
    img->Register(-1);
    EXPECT_TRUE(img->Registered());
    // The lookup by id works again only after Register, because the id carries both the new type
    // and the new index.
    EXPECT_EQ(book.FindObjectById(img->GetId()), img);
}

TEST_F(BookObjectTest, DeleteTakesOwnedCommandLinksWithIt)
{
    TNXHoggetto* links[6];
    for (auto& l : links)
        l = book.NewObject(TOggettiHel::speclink);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);

    TNXHoggetto* param = book.NewObject(TOggettiHel::dbloc);
    // The four link slots of this type lie at offsets 51, 55, 59 and 63.
    for (int i = 0; i < 4; ++i)
        param->Rec().SetInt32At(51 + 4 * i, links[i]->GetId());
    param->Rec().SetInt32At(55, page->GetId()); // not a command link: kept
    TNXHoggetto* pic = book.NewObject(TOggettiHel::immagineNew);
    // Zone links lie 16 bytes apart from offset 73. Zone 29 is at 537, the last that fits in the
    // 553-byte record, so a loop that stops one short would miss it.
    pic->Rec().SetInt32At(73 + 16 * 29, links[4]->GetId());
    pic->Rec().SetByteAt(13, 255);
    // A further link slot outside the zones, which Delete must follow as well.
    pic->Rec().SetInt32At(69, links[5]->GetId());

    param->Delete();
    EXPECT_TRUE(param->IsFree());
    EXPECT_TRUE(links[0]->IsFree());
    EXPECT_FALSE(links[1]->IsFree()); // its slot was overwritten by the page id
    EXPECT_TRUE(links[2]->IsFree());
    EXPECT_TRUE(links[3]->IsFree());
    // The page was named in a link slot, but Delete must check the type of what it finds there
    // before deleting it.
    EXPECT_FALSE(page->IsFree());
    pic->Delete();
    EXPECT_TRUE(links[4]->IsFree());
    EXPECT_TRUE(links[5]->IsFree());
}

TEST_F(BookObjectTest, AssignCopiesStreamsAndMakesPicturesFromImages)
{
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetAttrStream(std::make_unique<TMemoryStream>(std::string("attr")));
    TNXHtesto copy;
    copy.Assign(*page);
    // Assign copies the index and the owner but not the place in the book, so the copy does not
    // stand in for the original.
    EXPECT_FALSE(copy.Registered());
    EXPECT_EQ(copy.Index(), page->Index());
    EXPECT_EQ(copy.Owner(), &book);
    EXPECT_TRUE(copy.Rec() == page->Rec());
    ASSERT_NE(copy.MemoryData(), nullptr);
    // The copy needs a stream of its own, with equal bytes at a different address; otherwise a
    // change to one object would alter the other.
    EXPECT_NE(copy.MemoryData(), page->MemoryData());
    EXPECT_EQ(copy.MemoryData()->Bytes(), page->MemoryData()->Bytes());
    EXPECT_EQ(copy.AttrStream()->Bytes(), "attr");

    TNXHoggetto* img = book.NewObject(TOggettiHel::immagine);
    img->SetName("foto");
    // Width, height and alignment of the image, which must reappear in the picture's own fields as
    // 80, 60 and 5.
    img->Rec().SetInt16At(85, 80);
    img->Rec().SetInt16At(87, 60);
    img->Rec().SetByteAt(89, 5);
    img->SetMemoryData(std::make_unique<TMemoryStream>(std::string("GIF89a")));
    TNXHoggetto pic;
    // Assigning an image to a plain object does not duplicate it: the target becomes a picture,
    // type 16, that refers to the image by index.
    pic.Assign(*img);
    EXPECT_EQ(pic.Type(), 16);
    EXPECT_EQ(pic.Subtype(), 1);
    EXPECT_EQ(pic.Rec().Get(RecPicture::MainImage), img->Index());
    EXPECT_EQ(pic.Rec().Get(RecPicture::Width), 80);
    EXPECT_EQ(pic.Rec().Get(RecPicture::UnscaledHeight), 60);
    EXPECT_EQ(pic.Rec().Get(RecPicture::Align), 5);
    EXPECT_EQ(pic.Rec().Get(RecPicture::Color), 0xFF0000);
    EXPECT_EQ(pic.Rec().Get(RecPicture::AltText), "foto");
    EXPECT_EQ(pic.Rec().Get(RecPicture::LowResImage), -1);
    EXPECT_EQ(pic.Rec().Get(RecPicture::WholeLink), -1);
    EXPECT_EQ(pic.Rec().Get(RecPicture::ZoneBytes), std::string(480, '\xFF')); // the image has no zones
    EXPECT_EQ(pic.DataStream(), nullptr);                                     // streams not copied
    EXPECT_EQ(book.FindObject(5, pic.Rec().Get(RecPicture::MainImage)), pic.GetAuxObject());

    TNXHoggetto map;
    // An object of type 6 can still be assigned, but doing so must be reported.
    auto old = MakeObject(&book, 6);
    map.Assign(*old);
    EXPECT_EQ(messages.shown.back(), "E:mappaclic presente ancora! bug!");
}

TEST_F(BookObjectTest, SameContent)
{
    TNXHoggetto* a = book.NewObject(TOggettiHel::immagine);
    TNXHoggetto* b = book.NewObject(TOggettiHel::immagine);
    for (TNXHoggetto* i : {a, b}) {
        i->SetMemoryData(std::make_unique<TMemoryStream>(std::string("same bytes")));
        // The recorded size matches the ten bytes of the text. Both records agree, so the change
        // made below can be noticed only by comparing the data itself.
        i->Rec().SetInt32At(174, 10);
    }
    EXPECT_TRUE(a->IsSameAs(*b));
    b->MemoryData()->Memory()[0] = 'S';
    EXPECT_FALSE(a->IsSameAs(*b));
    // The search does not leave out the object it was given, so a registered one finds itself.
    EXPECT_EQ(book.FindSameObject(*a), a);

    TNXHoggetto* l1 = book.NewObject(TOggettiHel::internetLink);
    l1->SetName("http://a");
    // This link is never registered, so the search can match it only by content with the one in
    // the book.
    auto l2 = MakeObject(&book, 1);
    l2->InitAsNew();
    l2->SetName("http://a");
    EXPECT_EQ(book.FindSameObject(*l2), l1);

    // Styles: font name and the 43 format bytes; not for a free one.
    TNXHoggetto* s1 = book.NewObject(TOggettiHel::stileParagrafo);
    auto s2 = MakeObject(&book, 17);
    s2->InitAsNew();
    EXPECT_TRUE(s1->IsSameAs(*s2));
    // The font name counts for IsSameAs but not for IsSameFormat, so the two answers must now
    // differ.
    s2->Rec().Set(RecStyle::FontName, "Times");
    EXPECT_FALSE(s1->IsSameAs(*s2));
    EXPECT_TRUE(s1->IsSameFormat(*s2));
    // The default styles (indexes 0 and 1) ignore the font name.
    EXPECT_TRUE(book.DefaultStyle()->IsSameAs(*s2));
    // The size belongs to the format bytes, so with it changed the formats differ too.
    s2->Rec().Set(RecStyle::FontSize, 12);
    EXPECT_FALSE(s1->IsSameFormat(*s2));
    s1->Delete();
    // A free style equals nothing, not even itself, so a search cannot hand out a deleted one.
    EXPECT_FALSE(s1->IsSameAs(*s1));
}

TEST_F(BookObjectTest, AlignmentFloatingAndLinks)
{
    auto pic = MakeObject(&book, 16);
    pic->InitAsNew();
    pic->Rec().SetByteAt(13, 5);
    // Switching floating off leaves a picture that was not floating as it is, so the alignment
    // stays 5.
    pic->SetFloating(false);
    EXPECT_EQ(pic->GetVerticalAlign(), 5);
    // Floating is stored as the value 254 in the alignment byte. Switching it off cannot restore
    // an earlier alignment, so it becomes 4.
    pic->Rec().SetByteAt(13, 254);
    EXPECT_TRUE(pic->IsFloating());
    pic->SetFloating(false);
    EXPECT_EQ(pic->GetVerticalAlign(), 4);
    // The free state gives 5 for type 11 and 4 for type 8.
    EXPECT_EQ(MakeObject(&book, 11)->GetVerticalAlign(), 5);
    EXPECT_EQ(MakeObject(&book, 8)->GetVerticalAlign(), 4);

    auto link = MakeObject(&book, 1);
    link->InitAsNew();
    link->SetName("vorta://libro.nxh|3");
    EXPECT_TRUE(link->IsBookLink());
    link->SetName("http://x");
    EXPECT_FALSE(link->IsBookLink());
    // Either sign is enough: the address prefix above, or subtype 6 here even with a web address.
    link->SetSubtype(6);
    EXPECT_TRUE(link->IsBookLink());

    // A media object holding a bare index says so and still looks it up.
    TNXHoggetto* file = book.NewObject(TOggettiHel::genLink);
    auto media = MakeObject(&book, 24);
    media->InitAsNew();
    // With type 0 and index 0 the id is plain 0, which looks the same as an index without a type.
    media->Rec().SetInt32At(17, MakeObjectId(0, 0));
    media->GetAuxObject();
    EXPECT_EQ(messages.shown.back(), "I:bug in aux");
    media->Rec().SetInt32At(17, file->GetId());
    EXPECT_EQ(media->GetAuxObject(), file);
    // A floating frame shows no page above $FFFFFF.
    auto field = MakeObject(&book, 20);
    field->SetSubtype(18);
    // Read as unsigned, -1 is 0xFFFFFFFF and so above the limit; the lookup must give null.
    field->Rec().SetInt32At(108, -1);
    EXPECT_EQ(field->GetAuxObject(), nullptr);
}

TEST_F(BookObjectTest, PropertyList)
{
    TNXHoggetto* p = book.NewObject(TOggettiHel::dbloc);
    EXPECT_TRUE(p->SetProperty("Nombre", "uno\r\ndos"));
    EXPECT_EQ(p->GetProperty("NOMBRE"), "uno\r\ndos");
    // Names and values are stored on alternate lines, with the name in lower case. A line break
    // inside a value becomes the bytes 2 and 3, so it does not end the line. The literal is split
    // because the d of "dos" would otherwise be read as part of the hex escape.
    EXPECT_EQ(p->MemoryData()->Bytes(), "nombre\r\nuno\x02\x03" "dos\r\n");
    // An empty value for an unknown name adds no entry; for a known one, as below, it removes the
    // entry.
    p->SetProperty("otro", "");
    EXPECT_EQ(p->MemoryData()->Bytes(), "nombre\r\nuno\x02\x03" "dos\r\n");
    p->SetProperty("nombre", "");
    EXPECT_EQ(p->GetProperty("nombre"), "");
    EXPECT_EQ(p->MemoryData()->Bytes(), "");
    auto page = MakeObject(&book, 0);
    EXPECT_FALSE(page->SetProperty("a", "b"));
    EXPECT_EQ(page->GetProperty("a"), "");

    // A copy assigned over an object with a list reads the new data.
    TNXHoggetto* q = book.NewObject(TOggettiHel::dbloc);
    // Gives the object a list of its own before the assignment, so that a list kept from the old
    // data would show as "viejo".
    q->SetProperty("nombre", "viejo");
    TNXHoggetto* src = book.NewObject(TOggettiHel::dbloc);
    src->SetProperty("nombre", "nuevo");
    q->Assign(*src);
    EXPECT_EQ(q->GetProperty("nombre"), "nuevo");
    // Writing another property stores the whole list again, so a stale list would bring the old
    // value back at this point.
    q->SetProperty("otro", "x");
    EXPECT_EQ(q->GetProperty("nombre"), "nuevo");
}

namespace {

// Stands in for the real control factory: it records which kinds were asked for and hands out bare
// QObjects, so no windows are needed.
class FakeControls : public TObjectControlFactory {
public:
    std::vector<TControlKind> made;
    QObject* CreateControl(TControlKind kind, TNXHoggetto&, TNXHpage&) override
    {
        made.push_back(kind);
        auto* o = new QObject; // owned by the stored object
        // The size travels as dynamic properties on the object, where ControlExtent reads it back.
        o->setProperty("w", 80);
        o->setProperty("h", 24);
        return o;
    }
    int ControlNumber(QObject*) override { return 42; }
    void ControlExtent(QObject* c, int, int& w, int& h, bool& reapply) override
    {
        w = c->property("w").toInt();
        h = c->property("h").toInt();
        reapply = false;
    }
};

} // namespace

TEST_F(BookObjectTest, ControlDispatch)
{
    EXPECT_EQ(ControlKindFor(11, 1), TControlKind::None);
    EXPECT_EQ(ControlKindFor(11, 14), TControlKind::BelPanel);
    EXPECT_EQ(ControlKindFor(11, 28), TControlKind::BelPanel);
    EXPECT_EQ(ControlKindFor(20, 4), TControlKind::Memo);
    EXPECT_EQ(ControlKindFor(20, 18), TControlKind::Floating);
    EXPECT_EQ(ControlKindFor(21, 2), TControlKind::Memo);
    EXPECT_EQ(ControlKindFor(21, 1), TControlKind::None);
    EXPECT_EQ(ControlKindFor(13, 0), TControlKind::Multimedia);
    EXPECT_EQ(PrintKindFor(11, 21), TPrintKind::None);
    EXPECT_EQ(PrintKindFor(20, 5), TPrintKind::None);
    EXPECT_EQ(PrintKindFor(21, 12), TPrintKind::RectangleP);
    EXPECT_EQ(PrintKindFor(16, 0), TPrintKind::ImageP);

    FakeControls controls;
    // The services are given the address of this local, so it must stay alive for the
    // CreateControl calls below.
    BookServices::SetControls(&controls);
    TNXHpage* page = reinterpret_cast<TNXHpage*>(&book); // only passed through
    auto marker = MakeObject(&book, 11);
    marker->SetSubtype(1);
    // Subtype 1 of type 11 maps to no control. The factory must not be asked at all, and placing
    // still counts as a success.
    EXPECT_EQ(marker->CreateControl(page), nullptr);
    EXPECT_TRUE(marker->PlaceControl());
    EXPECT_TRUE(controls.made.empty());

    auto button = MakeObject(&book, 22);
    button->SetSubtype(1);
    QObject* c = button->CreateControl(page);
    ASSERT_NE(c, nullptr);
    int w = 0, h = 0;
    button->GetInlineExtent(0, w, h);
    EXPECT_EQ(w, 80);
    // The fake reports a height of 24 and the object adds 2, while the width passes unchanged.
    EXPECT_EQ(h, 26);
    EXPECT_EQ(button->GetControlNumber(), 42);
    // A QPointer turns null when its object is destroyed, which proves that the old control was
    // freed and not merely replaced.
    QPointer<QObject> first = c;
    button->CreateControl(page); // the old control is freed
    EXPECT_TRUE(first.isNull());

    // Only the base object refuses a page; the page object makes its box.
    auto pageObj = std::make_unique<TNXHoggetto>();
    pageObj->SetOwner(&book);
    pageObj->SetType(TOggettiHel::testoHtml);
    EXPECT_EQ(pageObj->CreateControl(page), nullptr);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), "E:Non si deve usare questo!");
}

} // namespace objectRecordTest
