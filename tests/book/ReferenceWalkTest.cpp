// References between the objects of a small book: the reference test, the
// pages an object leads to, and clearing the references to a deleted object.
#include "BookFakes.h"
#include "foundation/u3Utils_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace referenceWalkTest {

namespace {

// Builds a small book whose objects point at each other through record fields, marks in page and
// attribute text, and data blocks, then checks the walks over these references. RefersTo answers
// with a code for the way a target is reached, CollectLinkedPages gathers ids, and
// RemoveReferencesTo clears them. A target may lie two steps away, behind a command link or a
// picture. SetUp builds the same graph afresh for each test, and the deletion tests delete an
// object and then run RemoveEverywhere with its id.
std::string Hex(int32_t id) { return IntToHexLower(static_cast<uint32_t>(id), 8); }
// Page text names an object by its id in eight hex digits. A cleared mark holds -1, written
// <$ffffffff>, so it is as long as the one it replaces.
std::string Mark(const TNXHoggetto* o) { return "<$" + Hex(o->GetId()) + ">"; }

std::string Int32Bytes(std::initializer_list<int32_t> values)
{
    TMemoryStream ms;
    for (int32_t v : values)
        ms.WriteInteger(v);
    return ms.TakeBytes();
}

// The leading zero is an empty header, so the text starts at byte 4.
std::string AttrBytes(const std::string& text) { return Int32Bytes({0}) + text; }

// The position is in bytes: 4 is the second integer of a block, 8 the third.
int32_t Int32In(const std::string& b, size_t at)
{
    TMemoryStream ms(b);
    ms.SetPosition(static_cast<int64_t>(at));
    return ms.ReadInteger();
}

// A book with a main page that shows a picture and links to other pages,
// and one object of each kind that refers to pages, files and an image.
class ReferenceWalkTest : public ::testing::Test, public BookTestBase {
protected:
    TNXHset book;
    // The tests go on using these pointers after Delete, to ask IsFree or RefersTo, so they rely
    // on a deleted object staying in place as a free one.
    TNXHoggetto *p0, *p1, *p2, *p3, *p4, *gone;
    TNXHoggetto *img, *pic, *zoneLink, *link, *link2, *ext, *file, *kw;
    TNXHoggetto *table, *button, *param, *media, *proto, *custom, *marker, *frame;

    // A subtype of 0xFF leaves the one NewObject gave, so that value itself cannot be set through
    // here.
    TNXHoggetto* Make(TOggettiHel t, uint8_t subtype = 0xFF)
    {
        TNXHoggetto* o = book.NewObject(t);
        if (subtype != 0xFF)
            o->SetSubtype(subtype);
        return o;
    }

    void SetUp() override
    {
        p0 = Make(TOggettiHel::testoHtml);
        p1 = Make(TOggettiHel::testoHtml);
        p2 = Make(TOggettiHel::testoHtml);
        p3 = Make(TOggettiHel::testoHtml);
        p4 = Make(TOggettiHel::testoHtml);
        gone = Make(TOggettiHel::testoHtml);
        // Deleted before the main page is written, so that the page text holds a mark to a page
        // that is already free.
        gone->Delete();
        img = Make(TOggettiHel::immagine);
        kw = Make(TOggettiHel::keyword);
        kw->SetName("llave");
        ext = Make(TOggettiHel::internetLink);
        ext->SetName("http://example.org/");
        file = Make(TOggettiHel::genLink);

        link = Make(TOggettiHel::speclink); // go to p2
        link->Rec().Set(RecCommand::Target, p2->GetId());
        link2 = Make(TOggettiHel::speclink); // go to p3
        link2->Rec().Set(RecCommand::Target, p3->GetId());

        zoneLink = Make(TOggettiHel::speclink); // go to p2, owned by the picture
        zoneLink->Rec().Set(RecCommand::Target, p2->GetId());
        pic = Make(TOggettiHel::immagineNew);
        // Most image fields here hold the image's index, but the media poster below holds its full
        // id. RemoveReferencesTo gets an id and has to clear both forms.
        pic->Rec().Set(RecPicture::MainImage, img->Index());
        // An offset into the record: the start of the zones plus the place of the link id, which
        // is the first zone.
        pic->Rec().SetInt32At(RecPicture::Zones + RecZone::LinkId, zoneLink->GetId());

        table = Make(TOggettiHel::tabellaHtml);
        const int32_t cellPicture = 0x3000000 + img->Index();
        // The same picture stands in two cells with an empty one between, so clearing must not
        // stop at the first hit. A cell adds 0x3000000 to the index, so index 1 would be stored as
        // 0x3000001.
        table->SetMemoryData(std::make_unique<TMemoryStream>(Int32Bytes({0xFF, cellPicture, -1, cellPicture})));

        button = Make(TOggettiHel::bottoneCGI);
        button->Rec().Set(RecButton::Image, img->Index());
        // The button names the command link, not the page, so p3 is reached only through link2.
        button->Rec().Set(RecButton::Target, link2->GetId());

        param = Make(TOggettiHel::dbloc);
        param->Rec().Set(RecParam::Image, img->Index());
        param->Rec().SetInt32At(RecParam::Links, link->GetId());

        media = Make(TOggettiHel::multiMedia, 1);
        media->Rec().Set(RecMedia::Poster, img->GetId());
        media->Rec().Set(RecMedia::Media, file->GetId());

        proto = Make(TOggettiHel::custom);
        // The first 8 is the length in bytes of the file-id block: two ids, the file and an unused
        // 0. The text after the 4 pairs each name with a number on the next line.
        proto->SetMemoryData(std::make_unique<TMemoryStream>(Int32Bytes({8, file->GetId(), 0, 4})
                                                             + "Pagina\r\n6\r\nFoto\r\n7\r\n"));
        custom = Make(TOggettiHel::multiMedia, RecMedia::Custom);
        custom->Rec().Set(RecMedia::Media, proto->GetId());
        // The names are those of the prototype in lower case, and the ids are decimal text.
        // Clearing one therefore rewrites the line as -1 and can change the length of the data.
        custom->SetMemoryData(std::make_unique<TMemoryStream>(
            Int32Bytes({4}) + "pagina\r\n" + std::to_string(p1->GetId()) + "\r\nfoto\r\n"
            + std::to_string(img->GetId()) + "\r\n"));

        marker = Make(TOggettiHel::shortObj, RecMarker::WindowLauncher);
        marker->Rec().Set(RecMarker::Reference, link->GetId());

        frame = Make(TOggettiHel::inputStat, RecFormField::FloatingFrame);
        frame->Rec().Set(RecFloatingFrame::Page, p1->GetId());
        frame->Rec().Set(RecFloatingFrame::Image, img->Index());

        // The main page: a picture, links to p1, to p2 (through a command
        // link), to an external link and to a deleted page; p3 is its next
        // slide, p4 and the file are named by marks in its attribute text.
        p0->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >" + Mark(pic) + Mark(p1) + "uno<%> " + Mark(link) + "dos<%> " + Mark(ext) + "web<%>"
            + Mark(gone) + "x<%>" + std::string(1, '\0')));
        p0->Rec().Set(RecPage::NextSlide, p3->GetId());
        // Eight bytes in is the third slot of four bytes, so the search has to look past the first
        // ones. The slot holds the keyword's index, not its id.
        p0->Rec().SetInt32At(RecPage::Keywords + 8, kw->Index());
        p0->SetAttrStream(std::make_unique<TMemoryStream>(
            AttrBytes("destino=\"!RefL:" + Hex(p4->GetId()) + "\" doc=\"!RefF:" + Hex(file->GetId()) + "\"")));

        // This page names only the command link, so it leads to p2 by that one way.
        p4->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + Mark(link) + "dos<%>" + std::string(1, '\0')));

        p1->Rec().Set(RecPage::BackgroundImage, img->Index());
        p1->Rec().Set(RecPage::HeaderPage, p2->GetId());
    }

    // What a deletion does: every object of the book, pages first.
    void RemoveEverywhere(int32_t id)
    {
        // The count is asked again at each step and empty places are skipped, since a call may
        // free objects. Pages are type 0 and pictures type 16, so p0 deals with its picture before
        // the picture has its own turn.
        for (int type = 0; type < 25; ++type)
            for (int i = 0; i < book.ObjectCount(type); ++i)
                if (TNXHoggetto* o = book.ObjectAt(type, i))
                    o->RemoveReferencesTo(id);
    }
};

} // namespace

TEST_F(ReferenceWalkTest, ReferenceCodes)
{
    struct Case {
        const char* what;
        TNXHoggetto* object;
        TNXHoggetto* target;
        int code;
    };
    // A button, parameter or marker answers with its own code even when the target lies behind a
    // command link: marker to p2 is 12. A mark in page text passes on the link's code, as p4 to p2
    // gives 10. The main page reaches p2 both ways, by the picture's zone and by the link, and
    // gives the zone's 11; the picture's mark comes first in the text. 0 means no reference.
    const Case cases[] = {
        {"keyword of a page", p0, kw, 1},
        {"mark in page text", p0, p1, 1},
        {"image of a picture on the page", p0, img, 1},
        {"zone link of the picture behind a mark", p0, p2, 11},
        {"command link behind a mark", p4, p2, 10},
        {"next slide", p0, p3, 5},
        {"attribute mark", p0, p4, 6},
        {"attribute mark of a file", p0, file, 6},
        {"page background", p1, img, 2},
        {"header page", p1, p2, 4},
        {"table cell", table, img, 3},
        {"picture main image", pic, img, 1},
        {"picture zone through its link", pic, p2, 11},
        {"parameter image", param, img, 16},
        {"parameter link", param, p2, 16},
        {"floating frame page", frame, p1, 8},
        {"floating frame image", frame, img, 8},
        {"button image", button, img, 9},
        {"button target", button, p3, 9},
        {"media poster", media, img, 7},
        {"media file", media, file, 14},
        {"prototype file", proto, file, 13},
        {"custom object's prototype", custom, proto, 15},
        {"custom page parameter", custom, p1, 15},
        {"custom picture parameter", custom, img, 15},
        {"marker through its link", marker, p2, 12},
        {"command link target", link, p2, 10},
        {"unrelated", table, p1, 0},
        {"page without that page", p1, p3, 0},
        {"link not to the page", link2, p2, 0},
        {"a picture as a page is not its image", pic, p1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->RefersTo(c.target->GetId()), c.code) << c.what;

    // A command link of another kind stands for no object.
    link->SetSubtype(2);
    // The target field still holds p2's id, so it is the subtype alone that ends the walk here and
    // in the next check.
    EXPECT_EQ(marker->RefersTo(p2->GetId()), 0);
    EXPECT_EQ(p4->RefersTo(p2->GetId()), 0);
    // Free objects refer to nothing.
    pic->Delete();
    EXPECT_EQ(pic->RefersTo(img->GetId()), 0);
}

TEST_F(ReferenceWalkTest, UnreadablePageRefersToNothing)
{
    passwords.passwords[3] = "k";
    passwords.failDecode = true;
    const std::string plain = "<Z S0 >" + Mark(p1) + "x<%>" + std::string(1, '\0');
    p3->SetMemoryData(std::make_unique<TMemoryStream>(FakePasswords::Xor(plain, "k")));
    p3->Rec().Set(RecPage::PasswordSlot, 3);
    // This field is not enciphered and would give code 5 by itself. It is set to show that a page
    // whose text cannot be read is passed over whole, fields included.
    p3->Rec().Set(RecPage::NextSlide, p1->GetId());

    EXPECT_EQ(p3->RefersTo(p1->GetId()), 0);
    std::vector<int32_t> pages;
    p3->CollectLinkedPages(pages);
    EXPECT_TRUE(pages.empty());
    p3->RemoveReferencesTo(p1->GetId());
    // Neither the field nor the enciphered bytes change, so an unreadable page is not left half
    // cleared.
    EXPECT_EQ(p3->Rec().Get(RecPage::NextSlide), p1->GetId());
    EXPECT_EQ(p3->MemoryData()->Bytes(), FakePasswords::Xor(plain, "k"));

    // With the right password the page is read.
    passwords.failDecode = false;
    passwords.passwords[3] = "k";
    // Both the next slide and the mark in the text name p1. The answer is 5 and not the mark's 1,
    // so the field takes precedence.
    EXPECT_EQ(p3->RefersTo(p1->GetId()), 5);
}

TEST_F(ReferenceWalkTest, LinkedPagesAreCollectedOnce)
{
    std::vector<int32_t> pages;
    p0->CollectLinkedPages(pages);
    // p4 and the file by attribute marks, p2 through the picture's zone and
    // through the command link, p1 and the external link by marks, p3 as
    // the next slide; not the image, the picture or the deleted page.
    EXPECT_THAT(pages, ::testing::UnorderedElementsAre(p4->GetId(), file->GetId(), p2->GetId(), p1->GetId(),
                                                       ext->GetId(), p3->GetId()));

    // The list starts with an id in it to show that the walk adds to what the caller passes,
    // without emptying it or repeating an entry.
    std::vector<int32_t> more = {p1->GetId()};
    custom->CollectLinkedPages(more); // the page parameter, already there
    EXPECT_EQ(more, std::vector<int32_t>{p1->GetId()});
    button->CollectLinkedPages(more);
    media->CollectLinkedPages(more);
    // The button adds p3 through its command link and the media object adds its file, each at the
    // end. The button's image and the media poster are no pages and stay out.
    EXPECT_EQ(more, (std::vector<int32_t>{p1->GetId(), p3->GetId(), file->GetId()}));
}

TEST_F(ReferenceWalkTest, DeletingTheImageOfAPictureTakesThePictureOffThePage)
{
    book.Header().Set(BookHdr::BackgroundImage, img->Index());
    const int32_t imageId = img->GetId();
    img->Delete();
    RemoveEverywhere(imageId);

    // A picture does not outlive its main image: it is freed, and its mark on the page is cleared
    // with it.
    EXPECT_TRUE(pic->IsFree());
    const std::string& markup = p0->MemoryData()->Bytes();
    EXPECT_EQ(markup.find(Mark(pic)), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // picture's mark was the first in the text, and the cleared one stands in the same place.
    EXPECT_EQ(markup.rfind("<Z S0 ><$ffffffff>", 0), 0u) << markup;
    EXPECT_NE(markup.find(Mark(p1)), std::string::npos);

    EXPECT_EQ(p1->Rec().Get(RecPage::BackgroundImage), -1);
    EXPECT_EQ(book.Header().Get(BookHdr::BackgroundImage), -1);
    const std::string cells = table->MemoryData()->Bytes();
    // Both picture cells become -1 whole, without the 0x3000000 part; the leading 0xFF and the
    // empty cell are as before.
    EXPECT_EQ(cells, Int32Bytes({0xFF, -1, -1, -1}));
    EXPECT_EQ(button->Rec().Get(RecButton::Image), -1);
    EXPECT_EQ(param->Rec().Get(RecParam::Image), -1);
    EXPECT_EQ(media->Rec().Get(RecMedia::Poster), -1);
    EXPECT_EQ(frame->Rec().Get(RecFloatingFrame::Image), -1);
    // Only the value under foto changes; the page id under pagina stays.
    EXPECT_EQ(custom->MemoryData()->Bytes(),
              Int32Bytes({4}) + "pagina\r\n" + std::to_string(p1->GetId()) + "\r\nfoto\r\n-1\r\n");
    // Links stay.
    EXPECT_EQ(button->Rec().Get(RecButton::Target), link2->GetId());
}

TEST_F(ReferenceWalkTest, DeletingAPageClearsLinksAndTheBookFields)
{
    book.Header().Set(BookHdr::CoverPage, p2->GetId());
    book.Header().Set(BookHdr::SummaryPage, p2->GetId());
    book.Header().Set(BookHdr::HeaderPage, p2->GetId());
    book.Header().Set(BookHdr::FooterPage, p1->GetId());
    // Replaces the text from SetUp with three marks of the same page that differ in their letter.
    // Those with L and P are references, and the one with X must stay as written.
    p0->SetAttrStream(std::make_unique<TMemoryStream>(AttrBytes("a=\"!RefL:" + Hex(p2->GetId()) + "\" b=\"!RefP:"
                                                                + Hex(p2->GetId()) + "\" c=\"!RefX:"
                                                                + Hex(p2->GetId()) + "\"")));
    const int32_t id = p2->GetId();
    p2->Delete();
    RemoveEverywhere(id);

    // The two getters answer 0 when there is no page, while the header page, read straight from
    // the book's header, is -1.
    EXPECT_EQ(book.GetCoverPageId(), 0);
    EXPECT_EQ(book.GetSummaryPageId(), 0);
    EXPECT_EQ(book.Header().Get(BookHdr::HeaderPage), -1);
    // The footer names p1, which still exists, so this field shows that only references to the
    // deleted id are cleared.
    EXPECT_EQ(book.Header().Get(BookHdr::FooterPage), p1->GetId());
    // The command link stays, without a target; so do the fields that hold it.
    EXPECT_FALSE(link->IsFree());
    EXPECT_EQ(link->Rec().Get(RecCommand::Target), -1);
    EXPECT_EQ(param->Rec().Int32At(RecParam::Links), link->GetId());
    EXPECT_EQ(marker->Rec().Get(RecMarker::Reference), link->GetId());
    EXPECT_NE(p0->MemoryData()->Bytes().find(Mark(link)), std::string::npos);
    EXPECT_EQ(p1->Rec().Get(RecPage::HeaderPage), -1);
    EXPECT_EQ(p0->GetAttribute("a"), "!RefL:ffffffff");
    EXPECT_EQ(p0->GetAttribute("b"), "!RefP:ffffffff");
    EXPECT_EQ(p0->GetAttribute("c"), "!RefX:" + Hex(id)); // not followed

    // A page named directly by marks and fields.
    const int32_t id1 = p1->GetId();
    p1->Delete();
    RemoveEverywhere(id1);
    EXPECT_EQ(p0->MemoryData()->Bytes().find(Mark(p1)), std::string::npos);
    // Only the mark is overwritten; the link's words "uno" stay in the text.
    EXPECT_NE(p0->MemoryData()->Bytes().find("<$ffffffff>uno"), std::string::npos);
    EXPECT_EQ(frame->Rec().Get(RecFloatingFrame::Page), -1);
    EXPECT_EQ(book.Header().Get(BookHdr::FooterPage), -1);
    // The reverse of the image test: now the value under pagina is -1 and the picture's id stays.
    EXPECT_EQ(custom->MemoryData()->Bytes(),
              Int32Bytes({4}) + "pagina\r\n-1\r\nfoto\r\n" + std::to_string(img->GetId()) + "\r\n");
}

TEST_F(ReferenceWalkTest, DeletingAFileClearsPrototypeAndMedia)
{
    const int32_t id = file->GetId();
    file->Delete();
    RemoveEverywhere(id);
    EXPECT_EQ(Int32In(proto->MemoryData()->Bytes(), 4), -1);
    // The second place in the block held 0 and must stay 0, since only an id that matches is
    // replaced by -1.
    EXPECT_EQ(Int32In(proto->MemoryData()->Bytes(), 8), 0);
    EXPECT_EQ(media->Rec().Get(RecMedia::Media), -1);
    EXPECT_EQ(p0->GetAttribute("doc"), "!RefF:ffffffff");
    // A well-formed block is updated without a message, so the one expected below can come only
    // from the damaged block.
    EXPECT_TRUE(messages.shown.empty());

    // A file-id block longer than the data cannot be updated.
    proto->SetMemoryData(std::make_unique<TMemoryStream>(Int32Bytes({400, id})));
    // The block announces 400 bytes but only the four of the id follow. That id matches, and still
    // nothing is written: the object reports the error and keeps its data.
    proto->RemoveReferencesTo(id);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"E:Error in custom comp."});
    EXPECT_EQ(proto->MemoryData()->Bytes(), Int32Bytes({400, id}));
}

TEST_F(ReferenceWalkTest, LibraryObjectsReferringAFile)
{
    // A second prototype on another file, and a deleted one on the same file.
    TNXHoggetto* other = Make(TOggettiHel::custom);
    // This prototype names an image in the same place, so a search that took every prototype would
    // return two.
    other->SetMemoryData(std::make_unique<TMemoryStream>(Int32Bytes({8, img->GetId(), 0, 4})));
    TNXHoggetto* dead = Make(TOggettiHel::custom);
    dead->SetMemoryData(std::make_unique<TMemoryStream>(Int32Bytes({8, file->GetId(), 0, 4})));
    dead->Delete();

    std::vector<TNXHoggetto*> found;
    book.FindLibraryObjectsReferring(*file, found);
    // The deleted prototype is left out although it names the same file. So is the media object,
    // which also refers to the file but is no prototype.
    EXPECT_EQ(found, std::vector<TNXHoggetto*>{proto});

    found.clear();
    // No prototype names the keyword; the list was emptied first so that the earlier result cannot
    // be taken for a find.
    book.FindLibraryObjectsReferring(*kw, found);
    EXPECT_TRUE(found.empty());
}

} // namespace referenceWalkTest
