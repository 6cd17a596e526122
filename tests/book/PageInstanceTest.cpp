// Page instances over a small book: building them (copies, local numbers,
// placeholders, header and footer), their controls and printables through
// fake factories, storing them back after edits, and the fix-up of
// automatic-import links.
#include "BookFakes.h"
#include "book/uNXHundo.h"
#include "book/uNXHzoneLink.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/u3Utils_text.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace pageInstanceTest {

namespace {

// Always eight digits, so each mark has the same length whatever the id.
std::string Hex(int32_t id) { return IntToHexLower(static_cast<uint32_t>(id), 8); }
// A mark is 11 characters: id 0x10000003 gives "<$10000003>". The top byte of an id is the
// object's type and the rest its index.
std::string Mark(int32_t id) { return "<$" + Hex(id) + ">"; }
std::string Mark(const TNXHoggetto* o) { return Mark(o->GetId()); }
// Also 11 characters, so a placeholder replaces a mark without shifting the text after it. The FF
// is upper case and the number lower-case hex, and searches in this file depend on that.
std::string Placeholder(int32_t n) { return "<$FF" + IntToHexLower(static_cast<uint32_t>(n), 6) + ">"; }
std::string Z() { return "<Z S0 >"; }
// Page text ends in a zero byte. It is appended as a one-character string, because a zero inside a
// literal would end the string there.
std::string Text(const std::string& s) { return s + std::string(1, '\0'); }

// An object without data and one with empty data both give an empty string here; tests that care
// about the difference use DropData.
std::string DataOf(const TNXHoggetto* o) { return o->MemoryData() ? o->MemoryData()->Bytes() : std::string(); }

void SetText(TNXHoggetto* o, const std::string& bytes) { o->SetMemoryData(std::make_unique<TMemoryStream>(bytes)); }

// The page surface as the instance sees it: its numbering of controls.
class FakeSurface : public TPageSurfaceServices {
public:
    // Numbers lead to controls here, and the map below leads from controls to objects. A control
    // needs both entries to be found by its number.
    TNXHundoIndiciList numbering;
    std::map<QObject*, TNXHoggetto*> objects;
    TPageViewServices* GetFrameSet() override { return nullptr; }
    int ClientWidth() const override { return 600; }
    int ClientHeight() const override { return 400; }
    int OuterWidth() const override { return 620; }
    int HorzRange() const override { return 0; }
    void SetHorzRange(int) override {}
    int HorzPosition() const override { return 0; }
    void SetHorzPosition(int) override {}
    int VertRange() const override { return 0; }
    void SetVertRange(int) override {}
    int VertPosition() const override { return 0; }
    void SetVertPosition(int) override {}
    TNXHundoIndiciList* ControlNumbering() override { return &numbering; }
    TNXHoggetto* GetIndexedControlObject(int number) override
    {
        // Uses find and not the index operator, so that looking up an unknown control adds no
        // entry. The page box is numbered but has no object, so its number gives null.
        auto it = objects.find(numbering.GetControl(number));
        return it == objects.end() ? nullptr : it->second;
    }
};

// On-page controls: plain objects numbered on the surface.
class FakeControls : public TObjectControlFactory {
public:
    FakeSurface& surface;
    QObject& parent;
    std::vector<TNXHoggetto*> stored; // objects whose controls stored their state
    // Lets a test step in while a store is under way, for example by throwing.
    std::function<void(TNXHoggetto&)> onStore;
    FakeControls(FakeSurface& s, QObject& p) : surface(s), parent(p) {}
    QObject* CreateControl(TControlKind, TNXHoggetto& object, TNXHpage&) override
    {
        // Owned by the common parent, so controls that nobody deletes go with the fixture.
        auto* control = new QObject(&parent);
        // Numbers follow the order of creation, which fixes the placeholder numbers the tests
        // expect.
        surface.numbering.AddControl(control);
        surface.objects[control] = &object;
        return control;
    }
    int ControlNumber(QObject* control) override
    {
        // A linear search; a control that was not added gives -1.
        for (int32_t n = 0; n < surface.numbering.Count(); ++n)
            if (surface.numbering.GetControl(n) == control)
                return n;
        return -1;
    }
    void ControlExtent(QObject*, int, int& w, int& h, bool& r) override
    {
        w = h = 10;
        r = false;
    }
    void StoreToObject(QObject* control) override
    {
        TNXHoggetto* o = surface.objects[control];
        // Recorded before the hook runs, so an object whose hook throws is in the list too.
        stored.push_back(o);
        if (onStore)
            onStore(*o);
    }
};

// The page's text box: it keeps the text it was loaded with and writes
// back what the test's edit makes of it. Like a real box's paragraphs, it
// holds the objects whose placeholders it loaded (body, header and footer)
// and frees them when it goes: the unregistered ones whole, the book's ones
// only their controls.
class FakeBoxes : public TPageBoxFactory {
public:
    FakeSurface& surface;
    QObject& parent;
    std::string loaded;
    // By default the text comes back unedited. Tests replace this to play the user's changes.
    std::function<std::string(const std::string&)> edit = [](const std::string& s) { return s; };
    std::vector<TNXHoggetto*> headerFooterFloating;
    // Set to false, the box reports that it is on no surface.
    bool onSurface = true;
    FakeBoxes(FakeSurface& s, QObject& p) : surface(s), parent(p) {}
    QObject* CreatePageBox(TNXHtesto&, TNXHpage&) override
    {
        // The box takes a number like any control but is not entered in the surface's objects.
        auto* box = new QObject(&parent);
        surface.numbering.AddControl(box);
        return box;
    }
    void LoadPageBox(QObject* box, TNXHtesto& instance) override
    {
        loaded = DataOf(&instance);
        std::vector<TNXHoggetto*> anchored;
        // The header and footer may be null. They are included because the box is also responsible
        // for the objects in their texts.
        for (const TNXHtesto* part : {&instance, instance.HeaderInstance(), instance.FooterInstance()})
            if (part)
                AnchoredIn(DataOf(part), anchored);
        // The list is captured by value, because the box may outlive the instance it was loaded
        // from.
        QObject::connect(box, &QObject::destroyed, [anchored]() {
            for (TNXHoggetto* o : anchored) {
                if (o->Registered())
                    delete o->Control();
                else
                    delete o;
            }
        });
    }
    // The text written back derives from what was loaded, not from what the instance holds at this
    // moment.
    void SaveBoxText(QObject*, TNXHtesto& instance) override { SetText(&instance, edit(loaded)); }
    TPageSurfaceServices* BoxSurface(QObject*) override { return onSurface ? &surface : nullptr; }
    void AddHeaderFooterFloatingObject(TNXHpage&, TNXHoggetto& object) override
    {
        headerFooterFloating.push_back(&object);
    }

private:
    // The objects the placeholders of a text name on the surface, each once.
    void AnchoredIn(const std::string& text, std::vector<TNXHoggetto*>& list)
    {
        // The six digits after "<$FF" are read as hex, so "<$FF00000a>" names control 10. Numbers
        // without an object are passed over.
        for (size_t i = text.find("<$FF"); i != std::string::npos; i = text.find("<$FF", i + 4)) {
            const int number = static_cast<int>(std::stoul(text.substr(i + 4, 6), nullptr, 16));
            TNXHoggetto* o = surface.GetIndexedControlObject(number);
            // Without this check an object named twice would be deleted twice when the box goes.
            if (o && std::find(list.begin(), list.end(), o) == list.end())
                list.push_back(o);
        }
    }
};

// Keeps the text it was given, so a test can see which numbers the placeholders had when printing.
class FakePrintables : public TPrintObjectFactory {
public:
    QObject& parent;
    std::string loaded;
    explicit FakePrintables(QObject& p) : parent(p) {}
    QObject* CreatePrintObject(TPrintKind, TNXHoggetto&, QObject*) override { return new QObject(&parent); }
    void PrintableExtent(QObject*, int& w, int& h) override { w = h = 0; }
    QObject* CreatePageBoxPrintable(TNXHtesto&, QObject*) override { return new QObject(&parent); }
    void LoadPageText(QObject*, TNXHtesto& instance) override { loaded = DataOf(&instance); }
};

// A book whose page 1 holds an external link, one command link twice, a
// picture with a zone link, a table and the mark of a deleted object.
class PageInstanceTest : public ::testing::Test, public BookTestBase {
protected:
    TNXHset book;
    // Declared after the book, so it is destroyed first: boxes still alive go with it and free
    // their objects while the book exists.
    QObject surfaceObject;
    FakeSurface surface;
    FakeControls controls{surface, surfaceObject};
    FakeBoxes boxes{surface, surfaceObject};
    // No fake looks inside the page, so this pointer must not be dereferenced by anything the
    // tests call.
    TNXHpage* page = reinterpret_cast<TNXHpage*>(&surfaceObject); // only passed through

    // The book owns these. After a delete they still point at an object that answers IsFree, which
    // several tests rely on.
    TNXHoggetto *p0, *p1, *target, *ext, *link, *zoneLink, *pic, *table, *gone;
    std::string pageText;

    TNXHoggetto* Make(TOggettiHel t) { return book.NewObject(t); }

    void SetUp() override
    {
        // Set before any page is shown, since both services are used when a page builds its
        // controls.
        BookServices::SetControls(&controls);
        BookServices::SetPageBoxes(&boxes);
        p0 = Make(TOggettiHel::testoHtml);
        p1 = Make(TOggettiHel::testoHtml);
        target = Make(TOggettiHel::testoHtml);
        ext = Make(TOggettiHel::internetLink);
        ext->SetName("http://ejemplo.es");
        link = Make(TOggettiHel::speclink);
        link->Rec().Set(RecCommand::Target, target->GetId());
        zoneLink = Make(TOggettiHel::speclink);
        zoneLink->Rec().Set(RecCommand::Target, target->GetId());
        pic = Make(TOggettiHel::immagineNew);
        // The link of a zone is held in the picture's record and not in the page text, so
        // following it takes more than scanning for marks.
        pic->Rec().SetInt32At(RecPicture::Zones + RecZone::LinkId, zoneLink->GetId());
        table = Make(TOggettiHel::tabellaHtml);
        gone = Make(TOggettiHel::inputStat);
        // Deleted on purpose: the mark to it in the page text names a free slot.
        gone->Delete();
        // Six marks in a fixed order: external link, command link twice, picture, table, deleted
        // object. The numbers expected in the tests follow from this order.
        pageText = Text(Z() + "Hola " + Mark(ext) + "web<%> " + Mark(link) + "uno<%> y " + Mark(link) + "dos<%> "
                        + Mark(pic) + " " + Mark(table) + " " + Mark(gone));
        SetText(p1, pageText);
    }

    void TearDown() override
    {
        // The services outlive the test, while the fakes are members of the fixture, so the
        // pointers are taken away before those members are destroyed.
        BookServices::SetControls(nullptr);
        BookServices::SetPageBoxes(nullptr);
        BookServices::SetPrintables(nullptr);
    }

    std::unique_ptr<TNXHtesto> Show(TNXHoggetto* p)
    {
        std::unique_ptr<TNXHtesto> instance = p->CreatePageInstance(false, nullptr, &surface);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(instance->CreateControl(page), nullptr);
        return instance;
    }

    // Stores the instance at the page's index; the book takes it.
    TNXHtesto* Store(std::unique_ptr<TNXHtesto> instance, int32_t index)
    {
        EXPECT_TRUE(instance->StoreInstance(index, true));
        // Once stored, the instance belongs to the book; keeping it in the unique_ptr would delete
        // it twice.
        return instance.release();
    }

    std::vector<TNXHoggetto*> MarkedObjects(const TNXHoggetto* p)
    {
        std::vector<TNXHoggetto*> list;
        const std::string b = DataOf(p);
        // Each mark's eight digits are read as an id. An id the book does not know gives a null
        // entry, so positions in the list still match positions in the text.
        for (size_t i = b.find("<$"); i != std::string::npos; i = b.find("<$", i + 2)) {
            const int32_t id = static_cast<int32_t>(std::stoul(b.substr(i + 2, 8), nullptr, 16));
            list.push_back(book.FindObjectById(id));
        }
        return list;
    }

    int LiveCount(int type) const
    {
        int n = 0;
        // Deleted objects keep their slot and are still counted by ObjectCount, so they have to be
        // filtered out here.
        for (int i = 0; i < book.ObjectCount(type); ++i)
            if (TNXHoggetto* o = book.ObjectAt(type, i); o && !o->IsFree())
                ++n;
        return n;
    }
};

TEST_F(PageInstanceTest, InstanceCopiesObjectsAndNumbersLinksLocally)
{
    std::unique_ptr<TNXHtesto> instance = p1->CreatePageInstance(false, nullptr, &surface);

    // Links get local numbers in text order, the same command link twice
    // two numbers; the zone link of the picture comes after the two.
    const std::string expected = Text(Z() + "Hola <$6f000000>web<%> <$6f000001>uno<%> y <$6f000002>dos<%> "
                                      + "<$FF000000> <$FF000001> " + std::string(11, '!'));
    EXPECT_EQ(DataOf(instance.get()), expected);
    EXPECT_EQ(DataOf(p1), pageText) << "the stored page is left as it is";
    EXPECT_EQ(instance->DisplayContext(), &surface);

    // The external link, two copies of the command link, and the picture's zone link.
    ASSERT_EQ(instance->LocalLinkCount(), 4);
    TNXHoggetto* first = instance->ResolveId(0x6F000001);
    TNXHoggetto* second = instance->ResolveId(0x6F000002);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first, link);
    // The copies are outside the book until the page is stored, so showing a page and closing it
    // leaves the book as it was.
    EXPECT_FALSE(first->Registered());
    EXPECT_EQ(first->Rec().Get(RecCommand::Target), target->GetId()) << "a page target stays a book id";
    // The copy already has a number, so asking again returns that one and adds no entry.
    EXPECT_EQ(first->IsContainedIn(instance.get()), 0x6F000001);

    // The picture and the table. The deleted object gets no copy.
    ASSERT_EQ(instance->EmbeddedCount(), 2);
    TNXHoggetto* picCopy = instance->EmbeddedObject(0);
    EXPECT_NE(picCopy, pic);
    EXPECT_EQ(picCopy->Type(), 16);
    const int32_t zone = picCopy->Rec().Int32At(RecPicture::Zones + RecZone::LinkId);
    // The copy's zone was redirected to the local link, while the original picture, checked below,
    // keeps the book id.
    EXPECT_EQ(zone, 0x6F000003);
    EXPECT_EQ(instance->ResolveId(zone)->Rec().Get(RecCommand::Target), target->GetId());
    EXPECT_EQ(pic->Rec().Int32At(RecPicture::Zones + RecZone::LinkId), zoneLink->GetId());
    EXPECT_EQ(instance->EmbeddedObject(1)->Type(), 8);
    EXPECT_FALSE(picCopy->Inactive());
}

TEST_F(PageInstanceTest, ResolveIdRanges)
{
    std::unique_ptr<TNXHtesto> instance = p1->CreatePageInstance(false, nullptr, nullptr);
    TNXHoggetto* image = Make(TOggettiHel::immagine);
    struct Case {
        int32_t id;
        TNXHoggetto* expected;
    };
    // Ids below the local range are looked up in the book, whether or not the page has a mark for
    // them: the image here is on no page. Numbers from 0x6F000000 are looked up in the instance's
    // local list, which has four entries.
    const Case cases[] = {
        {-1, nullptr},
        {target->GetId(), target},
        {ext->GetId(), ext},
        {image->GetId(), image},
        {table->GetId(), nullptr}, // embedded objects are reached through their placeholders
        {0x6F000000, instance->ResolveId(0x6F000000)},
        {0x6F000004, nullptr},     // past the local links
        {0x70000000, nullptr},
        {static_cast<int32_t>(0xFF000000u), nullptr},
    };
    // One case above compares ResolveId with itself, so these two checks are what show that it
    // finds the external link and not null.
    ASSERT_NE(instance->ResolveId(0x6F000000), nullptr);
    EXPECT_EQ(instance->ResolveId(0x6F000000)->Type(), 1);
    for (const Case& c : cases)
        EXPECT_EQ(instance->ResolveId(c.id), c.expected) << Hex(c.id);
}

TEST_F(PageInstanceTest, IsContainedInGivesIdsOrLocalNumbers)
{
    std::unique_ptr<TNXHtesto> instance = p1->CreatePageInstance(false, nullptr, nullptr);
    const int32_t before = instance->LocalLinkCount();
    auto loose = std::make_unique<TNXHoggetto>();
    loose->Assign(*link);
    // Unregistered and in no list yet. The call below makes the instance its owner, hence the
    // release.
    TNXHoggetto* raw = loose.release(); // the instance takes it
    const int32_t local = raw->IsContainedIn(instance.get());
    // Gets the next free number: with four links on the page, 0x6F000004.
    EXPECT_EQ(local, 0x6F000000 + before);
    EXPECT_EQ(raw->IsContainedIn(instance.get()), local) << "numbered once";
    EXPECT_EQ(instance->ResolveId(local), raw);
    EXPECT_EQ(raw->OwnerInstance(), instance.get());

    // Objects registered in the book answer with their own id and are not numbered locally.
    EXPECT_EQ(link->IsContainedIn(instance.get()), link->GetId());
    EXPECT_EQ(table->IsContainedIn(instance.get()), table->GetId());
    EXPECT_EQ(link->IsContainedIn(nullptr), -1);
    EXPECT_EQ(messages.shown.back(), "E:Bug calling IsContainedIn :( !");
}

TEST_F(PageInstanceTest, TextWithoutClosingZeroGetsOneInTheInstanceOnly)
{
    struct Case {
        std::string stored;
        std::string instance;
    };
    // A missing zero is added, an existing one is not doubled, and empty data becomes a single
    // zero. The stored page keeps its bytes in all three cases.
    const Case cases[] = {
        {Z() + "abc", Text(Z() + "abc")},
        {Text(Z() + "abc"), Text(Z() + "abc")},
        {"", Text("")},
    };
    for (const Case& c : cases) {
        SetText(p0, c.stored);
        std::unique_ptr<TNXHtesto> instance = p0->CreatePageInstance(false, nullptr, nullptr);
        EXPECT_EQ(DataOf(instance.get()), c.instance);
        EXPECT_EQ(DataOf(p0), c.stored);
    }
    // No data at all differs from empty data: the instance then starts with the text of a new
    // page.
    p0->DropData();
    EXPECT_EQ(DataOf(p0->CreatePageInstance(false, nullptr, nullptr).get()), Text(Z()));
}

TEST_F(PageInstanceTest, HeaderAndFooterInstances)
{
    TNXHoggetto* header = Make(TOggettiHel::testoHtml);
    TNXHoggetto* footer = Make(TOggettiHel::testoHtml);
    TNXHoggetto* floating = Make(TOggettiHel::immagineNew);
    // With this alignment the picture floats, so it goes to the surface's list of floating
    // objects.
    floating->Rec().Set(RecPicture::Align, 255);
    SetText(header, Text(Z() + "Cabecera " + Mark(link) + "ir<%> " + Mark(floating)));
    SetText(footer, Text(Z() + "Pie"));
    p1->Rec().Set(RecPage::HeaderPage, header->GetId());
    // With -1 in the page, the footer named in the book's header is used, as set on the next line.
    p1->Rec().Set(RecPage::FooterPage, -1);
    book.Header().Set(BookHdr::FooterPage, footer->GetId());

    std::unique_ptr<TNXHtesto> instance = Show(p1);
    TNXHtesto* h = instance->HeaderInstance();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(instance->FooterInstance(), nullptr);
    EXPECT_EQ(DataOf(instance->FooterInstance()), Text(Z() + "Pie"));
    EXPECT_EQ(h->HeaderInstance(), nullptr) << "a header has no header of its own";

    // The header's links are numbered in the body's local list and are
    // inactive; its floating picture joins the surface's list.
    const std::string headerText = DataOf(h);
    // The body already has the numbers 0 to 3, so the header's link is number 4 in the same list,
    // and the body instance can resolve it.
    EXPECT_NE(headerText.find("<$6f000004>"), std::string::npos) << headerText;
    EXPECT_TRUE(instance->ResolveId(0x6F000004)->Inactive());
    ASSERT_EQ(boxes.headerFooterFloating.size(), 1u);
    EXPECT_TRUE(boxes.headerFooterFloating[0]->Inactive());
    EXPECT_NE(boxes.headerFooterFloating[0], floating);
    const int32_t number = boxes.headerFooterFloating[0]->GetControlNumber();
    // The header's text and the surface must agree on the number, or the placeholder would lead to
    // another object.
    EXPECT_NE(headerText.find(Placeholder(number)), std::string::npos) << headerText;

    // A page whose header field names no live page has none.
    p0->Rec().Set(RecPage::HeaderPage, 999);
    p0->Rec().Set(RecPage::FooterPage, -1);
    // Cleared as well, since the -1 in the page would otherwise lead to the book's footer again.
    book.Header().Set(BookHdr::FooterPage, -1);
    std::unique_ptr<TNXHtesto> plain = p0->CreatePageInstance(false, nullptr, nullptr);
    EXPECT_EQ(plain->HeaderInstance(), nullptr);
    EXPECT_EQ(plain->FooterInstance(), nullptr);

    // Freed ahead of the instance itself, so the instance must forget the pointer too.
    instance->FreeHeaderFooter();
    EXPECT_EQ(instance->HeaderInstance(), nullptr);
}

TEST_F(PageInstanceTest, ControlsNumberThePlaceholders)
{
    std::unique_ptr<TNXHtesto> instance = Show(p1);
    // The box is number 0, the picture 1 and the table 2.
    EXPECT_EQ(instance->Control(), surface.numbering.GetControl(0));
    // On creation the placeholders were numbered 0 and 1 by their place in the list. The box has
    // taken control number 0 since, so both had to be rewritten before the text was loaded.
    EXPECT_NE(boxes.loaded.find(Placeholder(1) + " " + Placeholder(2)), std::string::npos) << boxes.loaded;
    EXPECT_EQ(surface.GetIndexedControlObject(1)->Type(), 16);
    EXPECT_EQ(instance->EmbeddedCount(), 0) << "the list is emptied once controls are made";

    // Without a box factory no box is made.
    BookServices::SetPageBoxes(nullptr);
    std::unique_ptr<TNXHtesto> other = p1->CreatePageInstance(false, nullptr, nullptr);
    EXPECT_EQ(other->CreateControl(page), nullptr);
}

TEST_F(PageInstanceTest, PrintablesTakePrintPositions)
{
    FakePrintables printables(surfaceObject);
    BookServices::SetPrintables(&printables);
    std::unique_ptr<TNXHtesto> instance = p1->CreatePageInstance(false, nullptr, nullptr);
    EXPECT_NE(instance->CreatePrintObject(&surfaceObject), nullptr);
    // For printing no box takes a number, so the placeholders keep counting from 0, in text order.
    EXPECT_NE(printables.loaded.find(Placeholder(0) + " " + Placeholder(1)), std::string::npos) << printables.loaded;
    ASSERT_NE(instance->GetPrintObject(1), nullptr);
    EXPECT_EQ(instance->GetPrintObject(1)->Type(), 8);
    EXPECT_EQ(instance->GetPrintObject(1)->PrintPosition(), 1);
    EXPECT_NE(instance->GetPrintObject(0)->PrintObject(), nullptr);
    // One below and one above the valid positions 0 and 1.
    EXPECT_EQ(instance->GetPrintObject(-1), nullptr);
    EXPECT_EQ(instance->GetPrintObject(2), nullptr);
}

TEST_F(PageInstanceTest, StoreRegistersNewObjectsAndDeletesTheOldOnes)
{
    // Read beforehand, because the instance takes over this slot when it is stored.
    const int32_t index = p1->Index();
    book.Header().Set(BookHdr::SaveCounter, 77);
    // A mark of a deleted picture: its free slot is the first a new
    // picture takes, so the old text names the new picture by then.
    TNXHoggetto* stale = Make(TOggettiHel::immagineNew);
    stale->Delete();
    // The extra mark has to go in front of the closing zero, so the zero is cut off and added
    // again.
    SetText(p1, pageText.substr(0, pageText.size() - 1) + Mark(stale) + std::string(1, '\0'));
    std::unique_ptr<TNXHtesto> instance = Show(p1);
    TNXHtesto* stored = Store(std::move(instance), index);

    EXPECT_EQ(book.ObjectAt(0, index), stored) << "the instance took the page's slot";
    EXPECT_TRUE(stored->Registered());
    EXPECT_EQ(stored->Rec().Get(RecPage::MarkupFormat), 2);
    // The stamp is the book's save counter at the time of the store.
    EXPECT_EQ(stored->GetChangeStamp(), 77);
    // Each local number has been exchanged for a book id, so the list is of no more use.
    EXPECT_EQ(stored->LocalLinkCount(), 0);

    const std::vector<TNXHoggetto*> marked = MarkedObjects(stored);
    // Seven marks went in; those of the two deleted objects are not marks any more.
    ASSERT_EQ(marked.size(), 5u) << DataOf(stored);
    for (TNXHoggetto* o : marked) {
        ASSERT_NE(o, nullptr) << DataOf(stored);
        EXPECT_FALSE(o->IsFree());
    }
    EXPECT_EQ(marked[0], ext) << "an equal external link is the book's own";
    EXPECT_NE(marked[1], marked[2]) << "two copies, two command links";
    EXPECT_EQ(marked[1]->Rec().Get(RecCommand::Target), target->GetId());
    EXPECT_EQ(marked[3]->Type(), 16);
    EXPECT_EQ(marked[4]->Type(), 8);

    // The old page's objects were deleted with it: nothing is shared.
    for (TNXHoggetto* old : {link, pic, table, zoneLink})
        EXPECT_TRUE(old->IsFree());
    // The external link is the exception to the rule that the new page has objects of its own.
    for (TNXHoggetto* o : marked)
        EXPECT_TRUE(o == ext || (o != link && o != pic && o != table));
    // The link of a zone is in the record, so it has to be registered and its new id written there
    // separately from the marks in the text.
    const int32_t zone = marked[3]->Rec().Int32At(RecPicture::Zones + RecZone::LinkId);
    TNXHoggetto* newZoneLink = book.FindObjectById(zone);
    ASSERT_NE(newZoneLink, nullptr);
    EXPECT_FALSE(newZoneLink->IsFree());
    EXPECT_EQ(newZoneLink->Rec().Get(RecCommand::Target), target->GetId());
    // One external link, one table and one picture. The three command links are the two in the
    // text and the zone's; the three originals are gone.
    EXPECT_EQ(LiveCount(1), 1);
    EXPECT_EQ(LiveCount(8), 1);
    EXPECT_EQ(LiveCount(16), 1);
    EXPECT_EQ(LiveCount(10), 3);
    EXPECT_EQ(controls.stored.size(), 2u) << "picture and table stored their state";

    // Shown and stored again, the page comes back with the same text.
    const std::string once = DataOf(stored);
    TNXHtesto* again = Store(Show(stored), index);
    const std::vector<TNXHoggetto*> marked2 = MarkedObjects(again);
    ASSERT_EQ(marked2.size(), 5u);
    EXPECT_EQ(marked2[0], ext);
    EXPECT_EQ(LiveCount(8), 1);
    EXPECT_EQ(LiveCount(10), 3);
    // Sizes are compared and not bytes: ids may differ after a second store, but marks all have
    // the same length.
    EXPECT_EQ(once.size(), DataOf(again).size());
}

TEST_F(PageInstanceTest, StoreAfterAnEditThatMovesEmbeddedObjects)
{
    const int32_t index = p1->Index();
    std::unique_ptr<TNXHtesto> instance = Show(p1);
    // The user deletes the table and inserts a new picture before the old
    // one; a local number that is no longer on the page is met too.
    TNXHoggetto* inserted = Make(TOggettiHel::immagineNew);
    inserted->CreateControl(page);
    const int32_t insertedNumber = inserted->GetControlNumber();
    // The table is removed first, then the new picture is put before the old one. The last insert
    // is a link with local number 99, which the instance does not have, placed before the closing
    // zero.
    boxes.edit = [&](const std::string& s) {
        std::string t = s;
        t.replace(t.find(Placeholder(2)), 11, "");
        t.replace(t.find(Placeholder(1)), 0, Placeholder(insertedNumber) + " ");
        t.insert(t.size() - 1, "<$6f000063>x<%>");
        return t;
    };
    TNXHtesto* stored = Store(std::move(instance), index);

    const std::string text = DataOf(stored);
    EXPECT_NE(text.find(Mark(inserted) + " "), std::string::npos) << "a registered object keeps its id";
    // A local number without a link becomes 11 number signs, again as long as a mark. The link's
    // text and its closing tag stay.
    EXPECT_NE(text.find(std::string(11, '#') + "x<%>"), std::string::npos) << text;
    EXPECT_EQ(LiveCount(8), 0) << "the removed table is gone, and its copy was never registered";
    // The inserted picture and the registered copy of the old one, whose original was deleted.
    EXPECT_EQ(LiveCount(16), 2);
    EXPECT_TRUE(pic->IsFree());
    EXPECT_TRUE(table->IsFree());
}

// Marks with their kind only: objects get new ids at each store.
std::string Kinds(std::string s)
{
    // Keeps the two type digits and covers the six of the index: "<$10000003>" becomes
    // "<$10******>". A shorter or unclosed sequence is left alone.
    for (size_t i = s.find("<$"); i != std::string::npos; i = s.find("<$", i + 2))
        if (i + 11 <= s.size() && s[i + 10] == '>')
            s.replace(i + 4, 6, "******");
    return s;
}

TEST_F(PageInstanceTest, RepeatedRunTagsAreBlankedOut)
{
    // {T} and {P} stand for the table and the picture of the page.
    const std::string run = "<Y c000000 s10 >";
    const std::string other = "<Y c0000ff s12 >";
    // A tag is overwritten with the same number of \3 bytes, so the text keeps its length.
    const std::string blank(run.size(), '\3');
    struct Case {
        std::string written;
        std::string stored;
    };
    // A run tag is blanked when the same one is still in force. A different run tag, a new Z tag,
    // a T or D tag, or a table in between makes it necessary again; a link or a picture does not.
    // The case with {P} before {T} has to stay last, because the edit below takes the first
    // placeholder of the previous page for the table.
    const Case cases[] = {
        {Z() + run + "a" + run + "b{T}{P}", Z() + run + "a" + blank + "b{T}{P}"},
        {Z() + run + "a" + other + "b" + run + "c{T}{P}", Z() + run + "a" + other + "b" + run + "c{T}{P}"},
        {Z() + run + "a" + Z() + run + "b{T}{P}", Z() + run + "a" + Z() + run + "b{T}{P}"},
        {Z() + run + "a<T>" + run + "b{T}{P}", Z() + run + "a<T>" + run + "b{T}{P}"},
        {Z() + run + "a<Dx<d>" + run + "b{T}{P}", Z() + run + "a<Dx<d>" + run + "b{T}{P}"},
        {Z() + run + "a" + Mark(target) + "ir<%>" + run + "b{T}{P}",
         Z() + run + "a" + Mark(target) + "ir<%>" + blank + "b{T}{P}"},
        {Z() + run + "a{T}" + run + "b{P}", Z() + run + "a{T}" + run + "b{P}"},
        {Z() + run + "a{P}" + run + "b{T}", Z() + run + "a{P}" + blank + "b{T}"},
    };
    // The table comes first, which is the order the edit relies on.
    SetText(p0, Text(Z() + Mark(table) + Mark(pic)));
    // Each store replaces the page, so the next round has to start from the object returned and
    // not from p0.
    TNXHoggetto* current = p0;
    const int32_t index = p0->Index();
    for (const Case& c : cases) {
        boxes.edit = [&](const std::string& loaded) {
            const size_t t = loaded.find("<$FF");
            const size_t p = loaded.find("<$FF", t + 1);
            std::string text = c.written;
            // The cases are written without numbers, since the placeholders are known once the
            // page has been shown.
            text.replace(text.find("{T}"), 3, loaded.substr(t, 11));
            text.replace(text.find("{P}"), 3, loaded.substr(p, 11));
            return Text(text);
        };
        current = Store(Show(current), index);
        std::string expected = c.stored;
        // Index 0 of each type will do here, as Kinds covers the index on both sides.
        expected.replace(expected.find("{T}"), 3, Mark(8 << 24));
        expected.replace(expected.find("{P}"), 3, Mark(16 << 24));
        EXPECT_EQ(Kinds(DataOf(current)), Kinds(Text(expected))) << c.written;
    }
}

TEST_F(PageInstanceTest, CopyOfAPageThatFailedToDecipherIsNeverStored)
{
    const std::string plain = Text(Z() + "secreto " + Mark(table));
    // The mark of the table is enciphered with the text, so it cannot be read while deciphering
    // fails.
    const std::string enciphered = FakePasswords::Xor(plain, "k");
    SetText(p0, enciphered);
    p0->Rec().Set(RecPage::PasswordSlot, 1);
    passwords.passwords[1] = "k";
    // The password is there, but the decoding itself reports failure.
    passwords.failDecode = true;

    std::unique_ptr<TNXHtesto> instance = Show(p0);
    // The page is still shown, but its copy is flagged. The flag is what keeps StoreInstance from
    // replacing the enciphered text with a text nobody could read.
    EXPECT_TRUE(instance->UnreadableCopy());
    EXPECT_FALSE(instance->StoreInstance(p0->Index(), true));
    EXPECT_FALSE(instance->Registered());
    EXPECT_EQ(book.ObjectAt(0, p0->Index()), p0);
    EXPECT_EQ(DataOf(p0), enciphered);
    EXPECT_EQ(p0->Rec().Get(RecPage::PasswordSlot), 1);
    // The store was refused before any object of the old page was deleted.
    EXPECT_FALSE(table->IsFree());

    // With the right codec the page is deciphered, shown and stored.
    passwords.failDecode = false;
    passwords.passwords[1] = "k";
    std::unique_ptr<TNXHtesto> readable = Show(p0);
    EXPECT_FALSE(readable->UnreadableCopy());
    // The instance passes to the book with this call, so the pointer has to be released right
    // after it.
    EXPECT_TRUE(readable->StoreInstance(p0->Index(), false));
    readable.release();
}

TEST_F(PageInstanceTest, StoreWithoutABoxLeavesTheStoredPage)
{
    // CreateControl is not called, so the instance has no box to take text from.
    std::unique_ptr<TNXHtesto> instance = p1->CreatePageInstance(false, nullptr, nullptr);
    EXPECT_FALSE(instance->StoreInstance(p1->Index(), true));
    ASSERT_EQ(messages.Count('E'), 1);
    // Message boxes take UTF-8.
    EXPECT_EQ(messages.shown.back().rfind("E:¡Error Interno!", 0), 0u);
    EXPECT_EQ(book.ObjectAt(0, p1->Index()), p1);
    EXPECT_EQ(DataOf(p1), pageText);
    EXPECT_FALSE(pic->IsFree());

    // A box on no surface cannot name its objects either.
    std::unique_ptr<TNXHtesto> shown = Show(p1);
    // Switched off after the page was shown, so the box was loaded normally and the failure comes
    // from the store.
    boxes.onSurface = false;
    EXPECT_FALSE(shown->StoreInstance(p1->Index(), true));
    // The messages add up over the test: one from each refused store.
    EXPECT_EQ(messages.Count('E'), 2);
    EXPECT_EQ(book.ObjectAt(0, p1->Index()), p1);
    EXPECT_FALSE(pic->IsFree());
}

TEST_F(PageInstanceTest, FailedStoreKeepsThePageAndItsObjects)
{
    std::unique_ptr<TNXHtesto> instance = Show(p1);
    // Counted before the store. The copy on the page is not registered yet, so it is not included.
    const int livePictures = LiveCount(16);
    // The table's control fails while it stores its state; the picture
    // before it was already registered.
    controls.onStore = [](TNXHoggetto& o) {
        if (o.Type() == 8)
            throw EStreamError("disco lleno");
    };
    // The error is passed on to the caller after the store has undone its own work, so the caller
    // still owns the instance.
    EXPECT_THROW(instance->StoreInstance(p1->Index(), true), EStreamError);
    EXPECT_FALSE(instance->Registered());
    EXPECT_EQ(book.ObjectAt(0, p1->Index()), p1);
    EXPECT_EQ(DataOf(p1), pageText);
    // The old page's objects may be deleted after everything new is in place and not earlier, or a
    // failure here would lose them.
    for (TNXHoggetto* o : {link, pic, table, zoneLink, ext})
        EXPECT_FALSE(o->IsFree());
    EXPECT_EQ(LiveCount(16), livePictures) << "what the failed store registered was taken out";
}

TEST_F(PageInstanceTest, DeletingAPageDeletesTheObjectsItEmbeds)
{
    // The zone link is not marked in the text, so deleting the page has to follow the picture's
    // zones as well.
    p1->Delete();
    EXPECT_TRUE(p1->IsFree());
    for (TNXHoggetto* o : {link, pic, table, zoneLink})
        EXPECT_TRUE(o->IsFree());
    EXPECT_FALSE(ext->IsFree()) << "external links are shared";
    EXPECT_FALSE(target->IsFree());

    // An unregistered page deletes nothing but itself.
    TNXHoggetto* kept = Make(TOggettiHel::tabellaHtml);
    TNXHtesto loose;
    // It knows the book and its text names a live table, so just the missing registration keeps
    // the deletion from reaching that table.
    loose.SetOwner(&book);
    SetText(&loose, Text(Z() + Mark(kept)));
    loose.Delete();
    EXPECT_FALSE(kept->IsFree());
}

// Builds an attribute stream: an integer 0, the length of the name, then its bytes without a
// closing zero.
std::string ImportAttr(const std::string& name)
{
    TMemoryStream ms;
    ms.WriteInteger(0);
    ms.WriteInteger(static_cast<int32_t>(name.size()));
    ms.WriteBytes(name);
    return ms.TakeBytes();
}

TEST_F(PageInstanceTest, FixReferencesLeadsAutoImportLinksToTheirPages)
{
    TNXHoggetto* chapter = Make(TOggettiHel::testoHtml);
    // The name is in lower case here and in upper case in the link below, so the match must ignore
    // case.
    chapter->SetAttrStream(std::make_unique<TMemoryStream>(ImportAttr("capitulo2.htm")));
    TNXHoggetto* import = Make(TOggettiHel::speclink);
    import->SetSubtype(6);
    SetText(import, "CAPITULO2.HTM");
    TNXHoggetto* unknown = Make(TOggettiHel::speclink);
    unknown->SetSubtype(6);
    // No page was imported under this name, so there is nothing to lead this link to.
    SetText(unknown, "otro.htm");
    TNXHoggetto* go = Make(TOggettiHel::speclink);
    // This link targets another link, which in turn stands for a page, so resolving it has to go
    // through the intermediate one.
    go->Rec().Set(RecCommand::Target, import->GetId());
    TNXHoggetto* button = Make(TOggettiHel::bottoneCGI);
    button->Rec().Set(RecButton::Target, gone->GetId());
    TNXHoggetto* picture = Make(TOggettiHel::immagineNew);
    // Four zones, one for each outcome: an import link with a page, one without, an external link,
    // and no link at all.
    picture->Rec().SetInt32At(RecPicture::Zones + RecZone::LinkId, import->GetId());
    picture->Rec().SetInt32At(RecPicture::Zones + RecZone::Size + RecZone::LinkId, unknown->GetId());
    picture->Rec().SetInt32At(RecPicture::Zones + 2 * RecZone::Size + RecZone::LinkId, ext->GetId());
    picture->Rec().SetInt32At(RecPicture::Zones + 3 * RecZone::Size + RecZone::LinkId, RecZoneLink::NoLink);
    SetText(p0, Text(Z() + Mark(go) + "a<%>" + Mark(import) + "b<%>" + Mark(unknown) + "c<%>" + Mark(button)
                     + Mark(picture)));
    p1->DropData();

    book.ResolvePageReferences();

    // One mark has changed: the import link's gives way to the page itself. The link without a
    // page keeps its mark, so it could still be resolved later.
    EXPECT_EQ(DataOf(p0), Text(Z() + Mark(go) + "a<%>" + Mark(chapter) + "b<%>" + Mark(unknown) + "c<%>"
                                + Mark(button) + Mark(picture)));
    EXPECT_EQ(go->Rec().Get(RecCommand::Target), chapter->GetId());
    // A target that was deleted is cleared, whereas an import link that merely finds no page is
    // kept.
    EXPECT_EQ(button->Rec().Get(RecButton::Target), -1) << "a missing object";
    const TObjectRecord& r = picture->Rec();
    EXPECT_EQ(r.Int32At(RecPicture::Zones + RecZone::LinkId), chapter->GetId());
    EXPECT_EQ(r.Int32At(RecPicture::Zones + RecZone::Size + RecZone::LinkId), unknown->GetId());
    EXPECT_EQ(r.Int32At(RecPicture::Zones + 2 * RecZone::Size + RecZone::LinkId), ext->GetId());
    EXPECT_EQ(r.Int32At(RecPicture::Zones + 3 * RecZone::Size + RecZone::LinkId), RecZoneLink::NoLink)
        << "a zone without link stays a zone";
    EXPECT_EQ(DataOf(p1), Text(Z())) << "a page without text gets the new-page text";
    // Returns the page when there is one, and otherwise the object itself, so callers get no null
    // for an unresolved or ordinary link.
    EXPECT_EQ(import->ResolveAutoImport(), chapter);
    EXPECT_EQ(unknown->ResolveAutoImport(), unknown);
    EXPECT_EQ(go->ResolveAutoImport(), go);
}

TEST_F(PageInstanceTest, ImportNameAndRedirect)
{
    auto* p = static_cast<TNXHtesto*>(p0);
    EXPECT_EQ(p->GetImportName(), "");
    p->SetAttrStream(std::make_unique<TMemoryStream>(ImportAttr("uno.htm")));
    EXPECT_EQ(p->GetImportName(), "uno.htm");
    p->SetAttrStream(std::make_unique<TMemoryStream>(ImportAttr("dos.htm")));
    // Replacing the attribute stream later has no effect on a name that was already read.
    EXPECT_EQ(p->GetImportName(), "uno.htm") << "kept once read";
    // A second page, because the first one has its name cached by now.
    auto* q = static_cast<TNXHtesto*>(p1);
    std::string cut = ImportAttr("largo.htm");
    // The length still says 9 while 6 bytes are left. The result is an empty name, not a shortened
    // one.
    cut.resize(cut.size() - 3);
    q->SetAttrStream(std::make_unique<TMemoryStream>(cut));
    EXPECT_EQ(q->GetImportName(), "") << "a length past the stream's end";

    struct Case {
        uint8_t length;
        std::string expected;
    };
    // The first byte is the length, so 5 gives the first five letters of "otra.htm". The lengths
    // 128 and 200 are refused and give an empty string.
    const Case cases[] = {{0, ""}, {5, "otra."}, {128, ""}, {200, ""}};
    for (const Case& c : cases) {
        p->Rec().SetByteAt(RecPage::HtmlRedirect.offset, c.length);
        p->Rec().SetBytesAt(RecPage::HtmlRedirect.offset + 1, "otra.htm");
        EXPECT_EQ(p->GetHtmlRedirect(), c.expected) << int(c.length);
    }
}

} // namespace

TEST_F(PageInstanceTest, PageWithAnObjectShownWithoutControlIsNotStored)
{
    // A factory that has no control for pictures: the picture is in no
    // box's text, so storing the box's text would drop it.
    struct NoPictures : FakeControls {
        using FakeControls::FakeControls;
        QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& p) override
        {
            // Only pictures go without a control; the table still gets its own from the base
            // class.
            return kind == TControlKind::Image ? nullptr : FakeControls::CreateControl(kind, object, p);
        }
    } noPictures{surface, surfaceObject};
    BookServices::SetControls(&noPictures);
    std::unique_ptr<TNXHtesto> instance = Show(p1);
    // Makes the box's text differ from the stored page, so that a store going through by mistake
    // would show in the bytes.
    boxes.edit = [](const std::string& s) { return s + "editado"; };
    EXPECT_FALSE(instance->StoreInstance(p1->Index(), true));
    EXPECT_EQ(messages.Count('W'), 1);
    EXPECT_EQ(messages.shown.back(), "W:La página contiene objetos que no se pueden mostrar; sus cambios no se guardaron.")
        << "message boxes take UTF-8, not the book's code page";
    EXPECT_FALSE(instance->Registered());
    EXPECT_EQ(book.ObjectAt(0, p1->Index()), p1);
    EXPECT_EQ(DataOf(p1), pageText);
    // Had the store gone on, the picture would be missing from the new text and its original
    // deleted with the old page.
    for (TNXHoggetto* o : {link, pic, table, zoneLink, ext})
        EXPECT_FALSE(o->IsFree());
    // The other factory is local to this test, so the service must stop pointing to it before it
    // goes out of scope.
    BookServices::SetControls(&controls);
}

} // namespace pageInstanceTest
