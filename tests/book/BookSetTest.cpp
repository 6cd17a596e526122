// The open book: a new book, registration, lookups, styles, settings,
// the temporary folder and book links.
#include "BookFakes.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace bookSetTest {

namespace {

// The fixture adds nothing to its two bases. A test sets the fields of `environment` before it
// makes a TNXHset wherever the new book has to pick the value up while it is built, as with the
// user, the ppi and the code page.
class BookSetTest : public ::testing::Test, public BookTestBase {};

// Takes `count` bytes from `offset` whatever they hold, so zero bytes stay in the result. The seal
// check below needs that, since it joins flag bytes that are partly zero. There is no range check:
// offset + count must lie within the header.
std::string Str(const TBookHeader& h, int offset, int count)
{
    return std::string(reinterpret_cast<const char*>(h.Data()) + offset, static_cast<size_t>(count));
}

} // namespace

// Pins the header of a new book both through the named fields and by raw byte offset. The raw
// checks do not pass through the field definitions, so a field that moved would show up even if it
// were written and read consistently.
TEST_F(BookSetTest, NewBookHeader)
{
    // Longer than the author field on purpose: of these 100 characters 79 arrive in the header.
    environment.user = std::string(100, 'u');
    environment.ppi = 120;
    TNXHset book;
    const TBookHeader& h = book.Header();
    EXPECT_EQ(Str(h, 0, 4), "KOVO");
    EXPECT_EQ(h.Get(BookHdr::Title), "Sin T\xEDtulo");
    EXPECT_EQ(h.Data()[1620], 26);
    EXPECT_EQ(h.Get(BookHdr::Version), 2);
    EXPECT_EQ(h.Data()[1623], 0);
    EXPECT_EQ(h.Get(BookHdr::SaveCounter), 2);
    const uint8_t buttons[6] = {0, 0, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h.Data()[1636 + i], buttons[i]) << i;
    EXPECT_EQ(h.Get(BookHdr::FirstFont), "Courier New");
    EXPECT_EQ(h.Get(BookHdr::SecondFont), "Arial");
    EXPECT_EQ(h.Get(BookHdr::PixelsPerInch), 120);
    EXPECT_EQ(h.Get(BookHdr::EditPassword), "");
    EXPECT_EQ(h.Get(BookHdr::Author), std::string(79, 'u'));
    EXPECT_EQ(h.Get(BookHdr::Copyright), "");
    EXPECT_EQ(h.Get(BookHdr::Company), "");
    EXPECT_EQ(h.Get(BookHdr::ExportPrefix), "");
    EXPECT_EQ(h.Get(BookHdr::HeaderPage), -1);
    EXPECT_EQ(h.Get(BookHdr::FooterPage), -1);
    EXPECT_EQ(h.Get(BookHdr::BackgroundColor), 0xF0F0F0);
    EXPECT_EQ(h.Get(BookHdr::TextColor), 0);
    EXPECT_EQ(h.Get(BookHdr::LinkColor), 0xFF0000);
    EXPECT_EQ(h.Get(BookHdr::VisitedColor), 0x0000FF);
    EXPECT_EQ(h.Get(BookHdr::BackgroundImage), -1);
    EXPECT_EQ(h.Get(BookHdr::Language), 1033);
    EXPECT_EQ(h.Data()[1762], 1);
    EXPECT_EQ(h.Data()[1784], 1);
    EXPECT_EQ(h.Data()[1773], 7);
    EXPECT_EQ(h.Get(BookHdr::Seal).size(), 7u);
    EXPECT_EQ(h.Get(BookHdr::Seal), ::KeyedSeal(h.Get(BookHdr::Title) + h.Get(BookHdr::Copyright)
                                                 + Str(h, 1636, 6) + Str(h, 1762, 2))
                                          .substr(0, 7)); // the foundation's keyed seal
    EXPECT_EQ(h.Get(BookHdr::ChapterTree), 0);
    EXPECT_EQ(h.Get(BookHdr::PrototypeTree), 0);
    EXPECT_EQ(h.Get(BookHdr::SummaryPage), 0);
    EXPECT_EQ(h.Get(BookHdr::CoverPage), 0);
    // Every other byte is zero.
    for (int i = 84; i < 1342; ++i)
        ASSERT_EQ(h.Data()[i], 0) << i;
    // ASSERT ends the test at the first wrong byte; EXPECT could print up to 191 failures for one
    // shifted field.
    for (int i = 1787; i < 1978; ++i)
        ASSERT_EQ(h.Data()[i], 0) << i;

    // Default styles, properties object at index 0, character set.
    ASSERT_EQ(book.ObjectCount(17), 2);
    EXPECT_EQ(book.DefaultStyle(), book.ObjectAt(17, 0));
    EXPECT_EQ(book.DefaultStyle()->GetName(), "[ning\xFAn estilo]");
    EXPECT_EQ(book.DefaultTableStyle()->GetName(), "[ning\xFAn estilo en la tabla]");
    EXPECT_EQ(book.DefaultTableStyle()->Rec().Get(RecStyle::LeftMargin), 0);
    EXPECT_EQ(book.DefaultTableStyle()->Rec().Get(RecStyle::RightMargin), 0);
    EXPECT_EQ(book.DefaultStyle()->Rec().Get(RecStyle::LeftMargin), 10);
    EXPECT_EQ(book.DefaultStyle()->Subtype(), 1);
    // The header refers to the object by its id, which joins type and index, not by the bare
    // index.
    EXPECT_EQ(h.Get(BookHdr::PropertiesObject), MakeObjectId(13, 0));
    TNXHoggetto* props = book.GetPropertiesObject();
    EXPECT_EQ(props->Index(), 0);
    EXPECT_EQ(props->Rec().ByteAt(46), 1);
    EXPECT_EQ(props->Subtype(), 7);
    EXPECT_EQ(props->GetProperty("index"), "index.htm");
    EXPECT_EQ(props->GetProperty("cart"), "js.js");
    EXPECT_EQ(book.GetCharSet(), "iso-8859-1");
    // Making the default styles and the properties object goes through the same book that tracks
    // changes, yet an untouched new book must not count as changed.
    EXPECT_FALSE(book.Modified());
    EXPECT_EQ(QFileInfo(QString::fromStdString(book.PasswordFile())).fileName(), "tmppass.tsp");
    EXPECT_EQ(book.NXHFileName(), "");
}

TEST_F(BookSetTest, CharacterSetFollowsTheCodePage)
{
    // 1252 and 932 give the same name for different reasons: the first is its own case, the second
    // shows that a code page outside the Windows ones listed here falls back to iso-8859-1.
    const std::pair<int, std::string> cases[] = {
        {1252, "iso-8859-1"}, {1251, "windows-1251"}, {1250, "windows-1250"}, {1258, "windows-1258"},
        {932, "iso-8859-1"}};
    for (const auto& [cp, cs] : cases) {
        environment.codePage = cp;
        // A fresh book for each case, made after the code page is set.
        TNXHset book;
        EXPECT_EQ(book.GetCharSet(), cs) << cp;
    }
}

TEST_F(BookSetTest, NewBookEvents)
{
    TNXHset book;
    std::vector<std::string> events;
    // The handlers note how many styles exist when they run, which shows on which side of the
    // rebuilding each one is called. They are attached after construction, so the making of this
    // first book is not recorded.
    book.OnBeforeNew = [&](TNXHset* b) { events.push_back("before:" + std::to_string(b->ObjectCount(17))); };
    book.OnAfterNew = [&](TNXHset* b) { events.push_back("after:" + std::to_string(b->ObjectCount(17))); };
    book.NewObject(TOggettiHel::stileParagrafo);
    book.NewBook();
    // Before: the two default styles plus the one added above, 3. After: only the two new
    // defaults, 2. So the first handler still sees the old contents, and the second sees the
    // finished new book.
    EXPECT_EQ(events, (std::vector<std::string>{"before:3", "after:2"}));
}

TEST_F(BookSetTest, SpecialObjectsAreMadeOnFirstRequest)
{
    TNXHset book;
    TNXHoggetto* tree = book.GetChapterTreeObject();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Type(), 11);
    EXPECT_EQ(tree->Subtype(), 1);
    EXPECT_EQ(book.Header().Get(BookHdr::ChapterTree), tree->GetId());
    // The second request must give back the same object; making another would leave the first one
    // in the book with nothing in the header pointing to it.
    EXPECT_EQ(book.GetChapterTreeObject(), tree);
    TNXHoggetto* protos = book.GetPrototypeTreeObject();
    EXPECT_NE(protos, tree);
    EXPECT_EQ(book.Header().Get(BookHdr::PrototypeTree), protos->GetId());
    // An id that names no object makes a new one.
    book.Header().Set(BookHdr::ChapterTree, MakeObjectId(11, 999));
    TNXHoggetto* again = book.GetChapterTreeObject();
    EXPECT_NE(again, tree);
    EXPECT_EQ(book.Header().Get(BookHdr::ChapterTree), again->GetId());
}

// Follows one list of type 1 through its states: slots 0 and 2 free, then only 0 free, then full,
// then grown past its end. Each block relies on the slots left by the one before, so their order
// matters.
TEST_F(BookSetTest, RegistrationReusesFreeSlots)
{
    TNXHset book;
    TNXHoggetto* a = book.NewObject(TOggettiHel::internetLink);
    book.NewObject(TOggettiHel::internetLink);
    TNXHoggetto* c = book.NewObject(TOggettiHel::internetLink);
    EXPECT_EQ(c->Index(), 2);
    a->Delete();
    c->Delete();

    // Index -1: the object's own index when that slot is free, even with a
    // lower free slot.
    auto d = MakeObject(&book, 1);
    d->InitAsNew();
    d->SetIndex(2);
    book.SetModified(false);
    d->Register(-1);
    EXPECT_EQ(d->Index(), 2);
    // Once registered, the object belongs to the book. The unique_ptr lets go of it in the
    // comparison itself, since otherwise both would delete it.
    EXPECT_EQ(book.ObjectAt(1, 2), d.release());
    EXPECT_TRUE(book.Modified());
    // Otherwise the lowest free slot.
    auto e = MakeObject(&book, 1);
    e->InitAsNew();
    // Index 7 lies outside the list of three, so the object's own wish cannot be met and the
    // search starts from the bottom, where slot 0 is still free.
    e->SetIndex(7);
    e->Register(-1);
    EXPECT_EQ(e->Index(), 0);
    EXPECT_EQ(book.ObjectAt(1, 0), e.release());
    // A full list: appended, and the book is marked changed.
    auto f = MakeObject(&book, 1);
    f->InitAsNew();
    book.SetModified(false);
    f->Register(-1);
    EXPECT_EQ(f->Index(), 3);
    EXPECT_TRUE(book.Modified());
    EXPECT_EQ(book.ObjectAt(1, 3), f.release());
    // An index beyond the list appends.
    auto g = MakeObject(&book, 1);
    g->InitAsNew();
    // The list holds 4 objects, so the new one lands at 4 and not at the requested 9: no gap of
    // empty slots is made to reach the index.
    EXPECT_EQ(book.RegisterObject(1, 9, g.get()), 4);
    EXPECT_EQ(g->Index(), 4);
    g.release();
    // Registering twice does nothing.
    TNXHoggetto* gp = book.ObjectAt(1, 4);
    // Slot 0 holds another live object by now. Taking this call at its word would throw that
    // object out and list this one twice.
    gp->Register(0);
    EXPECT_EQ(gp->Index(), 4);
    // No list for type 27 and up.
    TNXHoggetto loose;
    // An object on the stack will do here, because a refused registration leaves ownership with
    // the caller.
    EXPECT_EQ(book.RegisterObject(27, -1, &loose), -1);
    EXPECT_EQ(book.RegisterObject(200, 0, &loose), -1);
    EXPECT_EQ(book.LiveObjectCount(1), 5);
    EXPECT_EQ(book.ObjectCount(1), 5);
}

// Slots become free by six routes, and several never pass through Delete. Whatever the search
// remembers about where free slots begin has to be right after each of them, or new objects would
// get higher indexes than expected and the ids in the file would differ.
TEST_F(BookSetTest, ANewObjectTakesTheLowestFreeSlotHoweverItBecameFree)
{
    // A long list is filled first, so that the search has passed the slots
    // before each one is freed; the stored numbering must not notice.
    const struct {
        const char* how;
        TOggettiHel type;
        // Receives the book as well, because the last two ways act on the slot through the book.
        // The object may be gone afterwards, so it must not be touched after the call.
        std::function<void(TNXHset&, TNXHoggetto&)> free;
    } cases[] = {
        {"deleted", TOggettiHel::internetLink, [](TNXHset&, TNXHoggetto& o) { o.Delete(); }},
        {"record written", TOggettiHel::tabellaHtml,
         [](TNXHset&, TNXHoggetto& o) { o.Rec().Set(RecCommon::Subtype, RecTable::Free); }},
        {"subtype set", TOggettiHel::speclink, [](TNXHset&, TNXHoggetto& o) { o.SetSubtype(0); }},
        {"keyword renamed", TOggettiHel::keyword, [](TNXHset&, TNXHoggetto& o) { o.SetName("-"); }},
        {"slot emptied", TOggettiHel::immagineNew,
         [](TNXHset& b, TNXHoggetto& o) { b.EmptySlot(o.Type(), o.Index()); }},
        {"taken out", TOggettiHel::testoHtml,
         [](TNXHset& b, TNXHoggetto& o) { b.TakeObject(o.Type(), o.Index()).reset(); }},
    };
    for (const auto& c : cases) {
        TNXHset book;
        const int type = T(c.type);
        // The expected indexes are counted from here, so the test does not depend on whether a new
        // book already holds objects of this type.
        const int before = book.ObjectCount(type);
        // A new keyword is free until it has a name.
        int named = 0;
        const auto make = [&] {
            TNXHoggetto* o = book.NewObject(c.type);
            // Without a name each new keyword would leave its slot free for the next one, and the
            // list would never reach 300 entries.
            if (c.type == TOggettiHel::keyword)
                o->SetName("k" + std::to_string(named++));
            return o;
        };
        std::vector<TNXHoggetto*> made;
        for (int i = 0; i < 300; ++i)
            made.push_back(make());
        ASSERT_EQ(book.ObjectCount(type), before + 300) << c.how;
        // Freed out of order: the lowest comes back first, then the next.
        const int32_t high = made[200]->Index();
        const int32_t low = made[17]->Index();
        c.free(book, *made[200]);
        c.free(book, *made[17]);
        EXPECT_EQ(make()->Index(), low) << c.how;
        EXPECT_EQ(make()->Index(), high) << c.how;
        // Both holes are filled again, so the third object goes to the end: the 300 made before
        // plus this one.
        EXPECT_EQ(make()->Index(), before + 300) << c.how;
        // A slot freed below one just taken.
        const int32_t again = made[3]->Index();
        c.free(book, *made[3]);
        EXPECT_EQ(make()->Index(), again) << c.how;
        // Three of the four later objects reused a slot and one was appended, which gives 300 + 1.
        EXPECT_EQ(book.ObjectCount(type), before + 301) << c.how;
    }
}

// An explicit index replaces whatever lives in that slot, unlike -1, which looks for a free one.
// The old button is destroyed, so the test watches the link it pointed to: that one stays in its
// slot, marked free.
TEST_F(BookSetTest, RegisteringOverALiveObjectDeletesAndFreesIt)
{
    TNXHset book;
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
    button->Rec().Set(RecButton::Target, link->GetId());
    auto replacement = MakeObject(&book, 22);
    replacement->InitAsNew();
    EXPECT_EQ(book.RegisterObject(22, button->Index(), replacement.get()), 0);
    EXPECT_EQ(book.ObjectAt(22, 0), replacement.release());
    EXPECT_TRUE(link->IsFree()); // the old button's Delete ran
}

TEST_F(BookSetTest, FindingObjects)
{
    TNXHset book;
    TNXHoggetto* img0 = book.NewObject(TOggettiHel::immagine);
    TNXHoggetto* img1 = book.NewObject(TOggettiHel::immagine);
    TNXHoggetto* file = book.NewObject(TOggettiHel::genLink);
    EXPECT_EQ(book.FindObjectById(img1->GetId()), img1);
    EXPECT_EQ(book.FindObjectById(-1), nullptr);
    // Runs through 25, 48 and so on up to 255. The last gives an id with the sign bit set, which a
    // lookup must not turn into a negative list number.
    for (int t = 25; t < 256; t += 23)
        EXPECT_EQ(book.FindObjectById(MakeObjectId(static_cast<uint8_t>(t), 0)), nullptr) << t;
    // The first index past the end. With two images the valid ids are (5 << 24) + 0 and + 1, and
    // this one is (5 << 24) + 2.
    EXPECT_EQ(book.FindObjectById((5 << 24) + book.ObjectCount(5)), nullptr);
    EXPECT_EQ(book.FindObject(5, -1), nullptr);
    // An index that needs more than the 24 bits below the type; joined into an id it would spill
    // into the type byte and name an object of another type.
    EXPECT_EQ(book.FindObject(5, 0x1000000), nullptr);
    img0->Delete();
    // A caller that wants a live object therefore has to test IsFree itself.
    EXPECT_EQ(book.FindObjectById(img0->GetId()), img0); // a free slot is found too
    EXPECT_TRUE(img0->IsFree());

    // Ids of a version-1 file: old clickable maps and file links.
    book.OldIds() = {MakeObjectId(6, 3), MakeObjectId(2, 0)};
    // The two lists are paired by position: the first old id leads to the first new one. Old ids
    // that are not in the list find nothing.
    book.NewIds() = {img1->GetId(), file->GetId()};
    EXPECT_EQ(book.FindObject(6, 3), img1);
    EXPECT_EQ(book.FindObject(2, 0), file);
    EXPECT_EQ(book.FindObject(6, 4), nullptr);
    EXPECT_EQ(book.FindObject(2, 1), nullptr);

    // Frame map of a page.
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
    // The page stores the bare index of its frame map, not an id. An index past the list, -1 and a
    // page that does not exist all give null below.
    page->Rec().Set(RecPage::FrameMap, map->Index());
    EXPECT_EQ(book.GetPageFrameMap(page->Index()), map);
    page->Rec().Set(RecPage::FrameMap, 5);
    EXPECT_EQ(book.GetPageFrameMap(page->Index()), nullptr);
    page->Rec().Set(RecPage::FrameMap, -1);
    EXPECT_EQ(book.GetPageFrameMap(page->Index()), nullptr);
    EXPECT_EQ(book.GetPageFrameMap(99), nullptr);

    // Page by attribute text.
    TMemoryStream attr;
    // The attribute text comes after two integers in the stream, so the test has to write them
    // first.
    attr.WriteInteger(0);
    attr.WriteInteger(0);
    attr.WriteBytes("Capitulo.htm");
    page->SetAttrStream(std::make_unique<TMemoryStream>(attr.Bytes()));
    EXPECT_EQ(book.FindPageByAttributeText("CAPITULO.HTM"), page);
    EXPECT_EQ(book.FindPageByAttributeText("otro"), nullptr);
}

TEST_F(BookSetTest, UniqueNamesAndStyles)
{
    TNXHset book;
    auto style = [&](const std::string& name) {
        TNXHoggetto* s = book.NewObject(TOggettiHel::stileParagrafo);
        s->SetName(name);
        return s;
    };
    TNXHoggetto* t1 = style("t\xEDtulo 1");
    EXPECT_EQ(book.UniqueName("T\xEDtulo", 17), "T\xEDtulo");
    style("T\xEDtulo");
    t1->SetName("T\xEDtulo 1");
    // "T\xEDtulo" is taken and so is the same name with 1, so the first number free is 2.
    EXPECT_EQ(book.UniqueName("T\xEDtulo", 17), "T\xEDtulo 2");
    EXPECT_NE(book.UniqueStyleName("\xA7 Custom / +"), "\xA7 Custom / +");
    // No style has this name yet, and still it does not come back unchanged: a style name that
    // begins this way gets AA in front. When that is taken too, the number goes after the prefixed
    // name.
    EXPECT_EQ(book.UniqueStyleName("\xA7 Custom / +"), "AA\xA7 Custom / +");
    style("AA\xA7 Custom / +");
    EXPECT_EQ(book.UniqueStyleName("\xA7 Custom / +"), "AA\xA7 Custom / + 1");

    EXPECT_EQ(book.FindStyleIndex("t\xCDtulo 1"), -1); // only ASCII letters fold
    EXPECT_EQ(book.FindStyleIndex("T\xEDTULO 1"), t1->Index());
    // The accented letter is written in lower case within the capitals, because its byte has to
    // match exactly.
    EXPECT_EQ(book.FindStyle("[NING\xFAN ESTILO]"), book.DefaultStyle());
    EXPECT_TRUE(book.StyleNameExists("t\xEDtulo"));
    TNXHoggetto* dup = style("t\xEDtulo");
    TNXHoggetto* freed = style("T\xEDtulo 2");
    freed->Delete();
    EXPECT_FALSE(book.StyleNameExists("T\xEDtulo 2"));
    book.MakeStyleNamesUnique();
    // `dup` differs from an earlier style only in the case of one letter, which counts as equal.
    // It keeps its own spelling and gets 2: number 1 belongs to t1, and the style that had 2 was
    // deleted.
    EXPECT_EQ(dup->GetName(), "t\xEDtulo 2");
    const std::vector<std::string> names = book.StyleNames();
    // Two default styles, t1, the plain title, the AA name and `dup`. The deleted style is not
    // listed.
    EXPECT_EQ(names.size(), 6u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return BookText::Lower(a) < BookText::Lower(b);
    }));

    // Same format as a style.
    auto probe = MakeObject(&book, 17);
    probe->InitAsNew();
    // A newly initialised style has the format of the default style, not that of the table style,
    // whose side margins are 0 instead of 10. The probe is never registered and stays with its
    // unique_ptr.
    EXPECT_EQ(book.FindSameStyle(*probe), book.DefaultStyle());
}

TEST_F(BookSetTest, Settings)
{
    TNXHset book;
    EXPECT_EQ(book.GetFontCharSet(), 1);
    // Negative, empty and non-numeric text all count as not set and give the default 1.
    for (const char* v : {"-1", "", "abc"}) {
        TNXHset fresh;
        fresh.GetPropertiesObject()->SetProperty("FCharSet", v);
        EXPECT_EQ(fresh.GetFontCharSet(), 1) << v;
    }
    book.SetFontCharSet(204);
    EXPECT_EQ(book.GetPropertiesObject()->GetProperty("FCharSet"), "204");

    book.Header().Set(BookHdr::ExportPrefix, "GuiA");
    EXPECT_EQ(book.GetExpPrefix(), "guia");
    book.SetExpPrefix("UnPrefijoDeVeinteXX");
    // The header field holds 16 characters and the prefix has 19, so the header gets the beginning
    // and the property the whole. The getter prefers the property and gives it in lower case.
    EXPECT_EQ(book.Header().Get(BookHdr::ExportPrefix), "UnPrefijoDeVeint");
    EXPECT_EQ(book.GetPropertiesObject()->GetProperty("extendedprefix"), "UnPrefijoDeVeinteXX");
    EXPECT_EQ(book.GetExpPrefix(), "unprefijodeveintexx");
    book.SetExpPrefix("corto");
    // The short prefix would fit the header alone, but the property left by the long one has to be
    // overwritten, or the getter would go on giving the old prefix.
    EXPECT_EQ(book.GetPropertiesObject()->GetProperty("extendedprefix"), "corto");
    TNXHset other;
    other.SetExpPrefix("corto");
    // In a book that never had a long prefix the property is not made.
    EXPECT_EQ(other.GetPropertiesObject()->GetProperty("extendedprefix"), "");

    EXPECT_EQ(book.GetGlobalMargin(), -1);
    book.SetGlobalMargin(12);
    EXPECT_EQ(book.GetPropertiesObject()->GetProperty("GlobalMargin"), "12");
}

TEST_F(BookSetTest, EditPasswordDigest)
{
    TNXHset book;
    EXPECT_EQ(book.GetEditPasswordDigest(), ".");
    book.Header().Set(BookHdr::EditProtected, 1);
    book.Header().Set(BookHdr::EditPassword, "secreto");
    // Of the 16 digest letters the first two are dropped and the other 14 are used.
    EXPECT_EQ(book.GetEditPasswordDigest(), ::DigestLetters("secreto", 16).substr(2, 14));
    // With this value in the header the digest is read from the properties object instead. The
    // last letter is added on its own because inside a literal it would be read as part of the
    // hexadecimal escape before it.
    const std::string marker = std::string("bright3") + '\x09' + '\x08' + '\x01' + '\x0D' + 'a';
    book.Header().Set(BookHdr::EditPassword, marker);
    book.GetPropertiesObject()->SetProperty("NewPHa_h", "ABCDEFGHIJKLMN");
    EXPECT_EQ(book.GetEditPasswordDigest(), "ABCDEFGHIJKLMN");
    book.Header().Set(BookHdr::Version, 1);
    EXPECT_EQ(book.GetEditPasswordDigest(), "");
    book.Header().Set(BookHdr::EditProtected, 0);
    // The protection flag is looked at first: with it off, neither the version nor the stored
    // password matters.
    EXPECT_EQ(book.GetEditPasswordDigest(), ".");
}

TEST_F(BookSetTest, TemporaryFolderIsPrivateAndGoesWithTheBook)
{
    std::string folder;
    std::string outside = environment.SystemTempPath() + "outside";
    QDir().mkpath(QString::fromStdString(outside));
    // This file is the witness: it may only vanish if a deletion follows one of the links made
    // below.
    QFile keep(QString::fromStdString(outside + "/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    {
        TNXHset book;
        folder = book.GetTempFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.back(), '/');
        EXPECT_EQ(folder.rfind(environment.SystemTempPath(), 0), 0u);
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        // Access for the owner only, so other users of the machine cannot read what the book
        // unpacks here.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        TNXHset second;
        EXPECT_NE(second.GetTempFolder(), folder);

        // Unique names inside it, never outside.
        const std::string a = book.UniqueTempFileName("/x/y/foto.jpg");
        EXPECT_EQ(a, folder + "foto.jpg");
        QFile f(QString::fromStdString(a));
        // The name counts as taken only when the file exists on the disk, so it has to be created
        // before asking again.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const std::string b = book.UniqueTempFileName("foto.jpg");
        EXPECT_EQ(b.rfind(folder + "re", 0), 0u);
        // The generated name has 12 characters: "re", six more, and the extension of the requested
        // file.
        EXPECT_EQ(b.size(), folder.size() + 12);
        EXPECT_EQ(b.substr(b.size() - 4), ".jpg");
        // These would name the folder itself, a folder above it, or nothing at all, so a generated
        // name takes their place.
        for (const char* bad : {"..", "../..", ".", ""})
            EXPECT_EQ(book.UniqueTempFileName(bad).rfind(folder + "re", 0), 0u) << bad;

        // Clear deletes the files directly inside.
        book.Clear();
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(a)));
        // A link to a folder outside: deleting never follows it.
        ASSERT_TRUE(QFile::link(QString::fromStdString(outside), QString::fromStdString(folder + "lnk")));
        QDir().mkpath(QString::fromStdString(folder + "tmpa"));
        // A second link one level down tries the removal of subfolders as well as that of the
        // folder's own entries.
        ASSERT_TRUE(QFile::link(QString::fromStdString(outside), QString::fromStdString(folder + "tmpa/lnk2")));
        book.Clear();
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(outside + "/keep.txt")));
}

TEST_F(BookSetTest, UniqueStoredFileNames)
{
    TNXHset book;
    TNXHoggetto* img = book.NewObject(TOggettiHel::immagine);
    img->Rec().Set(RecImage::FileName, "Foto.JPG");
    // A backslash path is cut to its last part as well, since the name may come from a Windows
    // path.
    EXPECT_EQ(book.UniqueStoredFileName("c:\\a\\nueva.jpg"), "nueva.jpg");
    const std::string n = book.UniqueStoredFileName("/a/b/foto.jpg");
    // The clash is with the name stored in the image, "Foto.JPG", although the case differs and no
    // such file is on the disk.
    EXPECT_NE(n, "foto.jpg");
    EXPECT_EQ(n.substr(0, 2), "ed");
    EXPECT_EQ(n.substr(8), ".jpg");
}

TEST_F(BookSetTest, BookLinks)
{
    TNXHset book;
    book.SetFileNameField("/libros/guia.nxh");
    std::string file;
    bool self = false;
    int32_t page = 0;
    EXPECT_TRUE(book.ParseBookLink("vorta://otro.nxh|12", file, self, page));
    // A relative name is resolved against the folder of the open book, /libros/, not the working
    // directory.
    EXPECT_EQ(file, "/libros/otro.nxh");
    EXPECT_FALSE(self);
    EXPECT_EQ(page, 12);
    EXPECT_TRUE(book.ParseBookLink("vorta://otro.nxh|", file, self, page));
    // -2 means that the link names no page, which differs from the 0 given for a page number that
    // is negative or unreadable.
    EXPECT_EQ(page, -2);
    book.ParseBookLink("vorta://otro.nxh|-5", file, self, page);
    EXPECT_EQ(page, 0);
    book.ParseBookLink("vorta://otro.nxh|x1", file, self, page);
    EXPECT_EQ(page, 0);
    book.ParseBookLink("vorta:/libros/GUIA.nxh|3", file, self, page);
    // The link is compared with the open book's name regardless of case, while the returned path
    // keeps the link's spelling.
    EXPECT_TRUE(self);
    EXPECT_EQ(file, "/libros/GUIA.nxh");
    book.ParseBookLink("vorta:///abs/x.nxh", file, self, page);
    EXPECT_EQ(file, "/abs/x.nxh");
    EXPECT_EQ(page, -2);
    // Both are filled beforehand to show what a refused link does: the file name is emptied and
    // the page is left alone.
    file = "kept";
    page = 7;
    EXPECT_FALSE(book.ParseBookLink("http://x|3", file, self, page));
    EXPECT_EQ(file, "");
    EXPECT_EQ(page, 7);
}

TEST_F(BookSetTest, CdDrivePaths)
{
    TNXHset book;
    const std::string key = "\\SOFTWARE\\BM\\VortaRD\\|cddrive";
    environment.registry[key] = "/media/cd/";
    EXPECT_EQ(book.ResolveCdDrivePath("cddrive:datos/a.txt", false), "/media/cd/datos/a.txt");
    // The prefix is found in any case, and a slash after it does not double the one that ends the
    // stored folder.
    EXPECT_EQ(book.ResolveCdDrivePath("CDDRIVE:/datos/a.txt", false), "/media/cd/datos/a.txt");
    EXPECT_EQ(book.ResolveCdDrivePath("cddrive:", false), "/media/cd/");
    EXPECT_EQ(book.ResolveCdDrivePath("x cddrive:a cddrive:b", false), "x /media/cd/a /media/cd/b");

    environment.registry.clear();
    environment.folderChosen = true;
    environment.folderAnswer = "/mnt/disco";
    // No folder is stored and asking is not allowed, so the prefix becomes an empty folder and
    // only the slash remains.
    EXPECT_EQ(book.ResolveCdDrivePath("cddrive:a", false), "/a");
    EXPECT_TRUE(environment.folderPrompts.empty());
    EXPECT_EQ(book.ResolveCdDrivePath("cddrive:a", true), "/mnt/disco/a");
    EXPECT_EQ(environment.folderPrompts.front(), "Seleccione la ruta del CD / Remplazar CD:");
    // The answer is kept as given, without a final slash; the slash is put in when the path is
    // joined. Later calls then need not ask.
    EXPECT_EQ(environment.registry[key], "/mnt/disco");

    // A book link through the CD folder asks only for page -2.
    environment.registry.clear();
    environment.folderPrompts.clear();
    std::string file;
    bool self = false;
    int32_t page = 5;
    book.ParseBookLink("vorta://cddrive:libro.nxh|1", file, self, page);
    EXPECT_TRUE(environment.folderPrompts.empty());
    // The page is read on entry as well as written: its value before the call decides whether the
    // user may be asked, not the page in the link.
    page = -2;
    book.ParseBookLink("vorta://cddrive:libro.nxh|1", file, self, page);
    EXPECT_EQ(environment.folderPrompts.size(), 1u);
    EXPECT_EQ(file, "/mnt/disco/libro.nxh");
}

TEST_F(BookSetTest, ClearEmptiesTheBook)
{
    TNXHset book;
    struct View : TNXHbookView {
        int cleared = 0;
        void ClearView() override { ++cleared; }
        // Each view answers with its own frame, so the pointer that comes back tells which view
        // was asked.
        QObject* FindFrame(const std::string& n) override { return n == "main" ? &frame : nullptr; }
        QObject frame;
    } v1, v2;
    book.AddView(&v1);
    const int n2 = book.AddView(&v2);
    EXPECT_EQ(book.FindFrameInOtherViews("main", &v1), &v2.frame);
    EXPECT_EQ(book.FindFrameInOtherViews("main", &v2), &v1.frame);
    book.RemoveView(&v1);
    // Only the asking view is left, and it is skipped.
    EXPECT_EQ(book.FindFrameInOtherViews("main", &v2), nullptr);
    // The freed place is used again while v2 keeps number 1, so the numbers of the other views
    // stay valid when one goes.
    EXPECT_EQ(book.AddView(&v1), 0);
    EXPECT_EQ(n2, 1);
    book.NewObject(TOggettiHel::testoHtml);
    book.SetFileNameField("/x.nxh");
    book.Clear();
    EXPECT_EQ(v1.cleared, 1);
    EXPECT_EQ(v2.cleared, 1);
    EXPECT_EQ(book.ObjectCount(0), 0);
    // Clear takes the default styles away too and does not make them again, unlike NewBook. Until
    // the book is filled, DefaultStyle gives null.
    EXPECT_EQ(book.ObjectCount(17), 0);
    EXPECT_EQ(book.DefaultStyle(), nullptr);
    EXPECT_EQ(book.NXHFileName(), "");
    EXPECT_EQ(book.Header().Get(BookHdr::Title), "Sin T\xEDtulo"); // the header keeps its bytes
}

TEST_F(BookSetTest, CdDriveFolderFromTheSettingsStore)
{
    BookServices::SetEnvironment(nullptr); // the real settings store
    TNXHset book;
    // Written after the book was made, so the folder must be read from the store at the call and
    // not at construction.
    WriteRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive", "/media/cdrom/");
    EXPECT_EQ(book.ResolveCdDrivePath("cddrive:datos/a.txt", false), "/media/cdrom/datos/a.txt");
    // An empty value acts like a missing one. It also keeps the test's folder from staying behind
    // in the store.
    WriteRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive", "");
    EXPECT_EQ(book.ResolveCdDrivePath("cddrive:a", false), "/a");
}

} // namespace bookSetTest
