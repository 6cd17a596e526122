// The references an object holds to other objects: the reference test,
// the pages an object leads to, and clearing the references to an object
// that is being deleted.
//
// Reference codes of RefersTo:
//   1 keyword of a page; image of a picture object; mark in page text
//   2 page background image          3 table or cell background
//   4 header or footer page          5 next slide
//   6 reference mark in the attribute text
//   7 media poster image             8 floating frame page or image
//   9 button image or target        10 command link target
//  11 picture zone or whole-picture link
//  12 marker reference              13 prototype file
//  14 media file                    15 custom media object or its parameters
//  16 parameter object image or link
//  17 a frame of the page's frame layout shows the page
#include "book/uNXHattrText.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHservices.h"
#include "foundation/u3Utils_text.h"
#include "foundation/u3propLoader.h"
#include "platform/Streams.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>

namespace {

constexpr uint8_t kImageType = 5;
constexpr uint32_t kTablePicture = 0x3000000u;

bool IsImageId(int32_t id) { return IdType(id) == kImageType; }

int32_t LE32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(k)]);
    return static_cast<int32_t>(v);
}

void PutLE32(char* p, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// A command link of kind 1 stands for its target, any other command link
// for no object; every other id stands for itself.
int32_t Resolve(const TNXHset* book, int32_t id)
{
    if (IdType(id) != T(TOggettiHel::speclink))
        return id;
    const TNXHoggetto* link = book ? book->FindObjectById(id) : nullptr;
    if (link && !link->IsFree() && link->Type() == T(TOggettiHel::speclink)
        && link->Subtype() == RecCommand::GoToPage)
        return link->Rec().Get(RecCommand::Target);
    return -1;
}

// The live command link of kind 1 an id names, or null.
TNXHoggetto* GoToLink(const TNXHset* book, int32_t id)
{
    if (!book || IdType(id) != T(TOggettiHel::speclink))
        return nullptr;
    TNXHoggetto* link = book->FindObjectById(id);
    if (link && !link->IsFree() && link->Type() == T(TOggettiHel::speclink) && link->Subtype() == RecCommand::GoToPage)
        return link;
    return nullptr;
}

// The file ids of a prototype's data block (0 marks an unused entry).
// `ok` is false when the block does not fit in the data.
std::vector<int32_t> PrototypeFileIds(const std::string& data, bool& ok)
{
    std::vector<int32_t> ids;
    ok = data.size() >= 4;
    if (!ok)
        return ids;
    const int32_t n = LE32(data, 0);
    ok = n >= 0 && static_cast<uint64_t>(n) <= data.size() - 4;
    const size_t count = n > 0 ? std::min<size_t>(static_cast<size_t>(n) / 4, (data.size() - 4) / 4) : 0;
    for (size_t i = 0; i < count; ++i)
        ids.push_back(LE32(data, 4 + 4 * i));
    return ids;
}

// A frame record of a page's frame layout: the has-children byte and the
// page reference (the index of the page the frame shows, -1 for none).
constexpr size_t kFrameHasChildren = 32;
constexpr size_t kFramePageRef = 34;
constexpr int kShownInFrameCode = 17;

// The live frame layout of a page, when it has one.
TNXHoggetto* PageFrameLayout(const TNXHoggetto& page)
{
    const TNXHset* book = page.Owner();
    TNXHoggetto* map = book ? book->GetPageFrameMap(page.Index()) : nullptr;
    return map && !map->IsFree() ? map : nullptr;
}

// Where in the layout's records the frames that show the page of that
// index keep their page reference. A frame split into others shows no page.
std::vector<size_t> FramesShowing(const TNXHoggetto& map, const std::string& records, int32_t pageIndex)
{
    std::vector<size_t> found;
    const int32_t size = map.Rec().Get(RecFrameMap::FrameRecordSize);
    if (size < static_cast<int32_t>(kFramePageRef + 4))
        return found;
    const size_t step = static_cast<size_t>(size);
    for (size_t at = 0; at + step <= records.size(); at += step) {
        if (records[at + kFrameHasChildren] != 0)
            continue;
        const int32_t ref = LE32(records, at + kFramePageRef);
        if (ref >= 0 && IdIndex(ref) == pageIndex)
            found.push_back(at + kFramePageRef);
    }
    return found;
}

// The page references of the frames of a layout that show a page, in
// layout order.
std::vector<int32_t> PagesInFrames(const TNXHoggetto& map)
{
    std::vector<int32_t> pages;
    const int32_t size = map.Rec().Get(RecFrameMap::FrameRecordSize);
    if (size < static_cast<int32_t>(kFramePageRef + 4))
        return pages;
    const std::string records = map.ReadDataBytes();
    const size_t step = static_cast<size_t>(size);
    for (size_t at = 0; at + step <= records.size(); at += step)
        if (records[at + kFrameHasChildren] == 0 && LE32(records, at + kFramePageRef) >= 0)
            pages.push_back(LE32(records, at + kFramePageRef));
    return pages;
}

// Whether another page's frame layout shows the page `id`: the layout of
// the page itself always shows it.
bool OtherPageInFrames(const TNXHoggetto& page, int32_t id)
{
    if (IdType(id) != T(TOggettiHel::testoHtml) || IdIndex(id) == page.Index())
        return false;
    const TNXHoggetto* map = PageFrameLayout(page);
    return map && !FramesShowing(*map, map->ReadDataBytes(), IdIndex(id)).empty();
}

bool ParseDecimalId(const std::string& text, int32_t& id)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    const auto [ptr, ec] = std::from_chars(first, last, id);
    return ec == std::errc() && ptr == last && first != last;
}

// The parameter declarations of a custom media object's prototype with the
// values the media object stores for them.
void LoadCustomParams(const TNXHoggetto& media, TKoPropLoader& params)
{
    const TNXHset* book = media.Owner();
    const TNXHoggetto* proto = book ? book->FindObjectById(media.Rec().Get(RecMedia::Media)) : nullptr;
    if (!proto || proto->IsFree() || proto->Type() != T(TOggettiHel::custom))
        return;
    try {
        TMemoryStream defs(proto->ReadDataBytes());
        if (defs.Size() < 4)
            return;
        const int32_t n = defs.ReadInteger();
        if (n < 0 || n > defs.Size() - 4)
            return;
        defs.SetPosition(4 + n);
        params.LoadDefinitions(defs);
        TMemoryStream values(media.ReadDataBytes());
        params.LoadValues(values);
    } catch (const std::exception&) {
        params.Clear();
    }
}

// True when a parameter of one of the kinds holds the id.
bool CustomParamHolds(const TNXHoggetto& media, int32_t id, std::initializer_list<int> kinds)
{
    TKoPropLoader params;
    LoadCustomParams(media, params);
    for (int i = 0; i < params.Count(); ++i) {
        const TProp& p = params.Prop(i);
        int32_t v = 0;
        if (std::find(kinds.begin(), kinds.end(), p.Kind) != kinds.end() && ParseDecimalId(p.Value, v) && v == id)
            return true;
    }
    return false;
}

// Parameter values of kinds 6 to 8 that hold the id become -1; the other
// lines of the value stream stay as they are.
void RemoveCustomParamReferences(TNXHoggetto& media, int32_t id)
{
    TKoPropLoader params;
    LoadCustomParams(media, params);
    if (params.Count() == 0 || !media.MemoryData())
        return;
    TMemoryStream values(media.MemoryData()->Bytes());
    if (values.Size() < 4)
        return;
    const int32_t n = values.ReadInteger();
    std::vector<std::string> lines = ReadStreamLines(values);
    const size_t pairs = n > 0 ? std::min(static_cast<size_t>(n), lines.size()) / 2 : 0;
    bool changed = false;
    for (size_t i = 0; i < pairs; ++i) {
        const TProp* p = params.FindProp(lines[2 * i]);
        int32_t v = 0;
        if (p && p->Kind >= pkPage && p->Kind <= pkInternalFile && ParseDecimalId(lines[2 * i + 1], v) && v == id) {
            lines[2 * i + 1] = "-1";
            changed = true;
        }
    }
    if (!changed)
        return;
    TMemoryStream out;
    out.WriteInteger(n);
    for (const std::string& line : lines)
        out.WriteBytes(line + "\r\n");
    media.SetMemoryData(std::make_unique<TMemoryStream>(out.TakeBytes()));
}

} // namespace

// --- helpers on the object ---------------------------------------------------------

namespace {

// The text of the attribute stream after its header (empty without one).
std::string AttributeText(const TNXHoggetto& o)
{
    const TMemoryStream* a = o.AttrStream();
    size_t start = 0;
    if (!a || !AttrText::TextStart(a->Bytes(), start))
        return {};
    return a->Bytes().substr(start);
}

bool AttributeHasMark(const TNXHoggetto& o, int32_t id)
{
    const std::string text = AttributeText(o);
    const std::string digits = IntToHexLower(static_cast<uint32_t>(id), 8);
    for (const AttrText::TRefMark& m : AttrText::RefMarks(text, 0, "ILPF"))
        if (text.compare(m.digits, 8, digits) == 0)
            return true;
    return false;
}

} // namespace

// --- the reference test ------------------------------------------------------------

int TNXHoggetto::RefersTo(int32_t id)
{
    if (IsFree() || !MakePageReadable(*this, true))
        return 0;
    if (m_type != T(TOggettiHel::custom) && AttributeHasMark(*this, id))
        return 6;

    const TObjectRecord& r = m_rec;
    const TNXHset* book = m_owner;
    const int32_t index = IdIndex(id);
    const uint8_t subtype = Subtype();

    // The first non-zero code of the objects behind a page's marks.
    auto markedObjects = [&]() {
        if (!book)
            return 0;
        for (const AttrText::TMarkupMark& m : AttrText::MarkupMarks(ReadDataBytes())) {
            TNXHoggetto* o = book->FindObjectById(m.id);
            if (!o || o == this || o->Type() == T(TOggettiHel::testoHtml))
                continue;
            if (const int code = o->RefersTo(id))
                return code;
        }
        return 0;
    };

    if (IdType(id) == T(TOggettiHel::keyword)) {
        if (m_type == T(TOggettiHel::testoHtml))
            for (int i = 0; i < RecPage::KeywordCount; ++i)
                if (r.Int32At(RecPage::Keywords + 4 * i) == index)
                    return 1;
        return 0;
    }

    if (IsImageId(id)) {
        switch (m_type) {
        case 0:
            return r.Get(RecPage::BackgroundImage) == index ? 2 : markedObjects();
        case 8: {
            const int32_t cell = static_cast<int32_t>(kTablePicture + static_cast<uint32_t>(index));
            if (r.Get(RecTable::Background) == cell)
                return 3;
            const std::string data = ReadDataBytes();
            for (size_t at = 0; at + 4 <= data.size(); at += 4)
                if (LE32(data, at) == cell)
                    return 3;
            return 0;
        }
        case 13:
            return r.Get(RecParam::Image) == index ? 16 : 0;
        case 16:
            return r.Get(RecPicture::MainImage) == index || r.Get(RecPicture::HoverImage) == index
                    || r.Get(RecPicture::LowResImage) == index
                ? 1
                : 0;
        case 20:
            return subtype == RecFormField::FloatingFrame && r.Get(RecFloatingFrame::Image) == index ? 8 : 0;
        case 22:
            return r.Get(RecButton::Image) == index ? 9 : 0;
        case 24:
            if (subtype != RecMedia::Custom)
                return IdIndex(r.Get(RecMedia::Poster)) == index ? 7 : 0;
            return CustomParamHolds(*this, id, {pkPicture}) ? 15 : 0;
        default:
            return 0;
        }
    }

    switch (m_type) {
    case 0: {
        if (r.Get(RecPage::NextSlide) == id)
            return 5;
        if (r.Get(RecPage::HeaderPage) == id || r.Get(RecPage::FooterPage) == id)
            return 4;
        for (const AttrText::TMarkupMark& m : AttrText::MarkupMarks(ReadDataBytes()))
            if (m.id == id)
                return 1;
        if (const int code = markedObjects())
            return code;
        return OtherPageInFrames(*this, id) ? kShownInFrameCode : 0;
    }
    case 10:
        return subtype == RecCommand::GoToPage && r.Get(RecCommand::Target) == id ? 10 : 0;
    case 11:
        return subtype == RecMarker::WindowLauncher && Resolve(book, r.Get(RecMarker::Reference)) == id ? 12 : 0;
    case 12: {
        if (IdType(id) != T(TOggettiHel::genLink))
            return 0;
        bool ok = false;
        const std::vector<int32_t> files = PrototypeFileIds(ReadDataBytes(), ok);
        return std::find(files.begin(), files.end(), id) != files.end() ? 13 : 0;
    }
    case 13:
        for (int i = 0; i < RecParam::LinkCount; ++i)
            if (Resolve(book, r.Int32At(RecParam::Links + 4 * i)) == id)
                return 16;
        return 0;
    case 16:
        for (int i = 0; i < RecZone::Count; ++i)
            if (Resolve(book, r.Int32At(RecPicture::Zones + RecZone::Size * i + RecZone::LinkId)) == id)
                return 11;
        return IsFloating() && Resolve(book, r.Get(RecPicture::WholeLink)) == id ? 11 : 0;
    case 20:
        return subtype == RecFormField::FloatingFrame && Resolve(book, r.Get(RecFloatingFrame::Page)) == id ? 8 : 0;
    case 22:
        return Resolve(book, r.Get(RecButton::Target)) == id ? 9 : 0;
    case 24:
        if (subtype != RecMedia::Custom)
            return r.Get(RecMedia::Media) == id ? 14 : 0;
        return r.Get(RecMedia::Media) == id || CustomParamHolds(*this, id, {pkPage, pkInternalFile}) ? 15 : 0;
    default:
        return 0;
    }
}

// --- linked pages ------------------------------------------------------------------

void TNXHoggetto::CollectLinkedPages(std::vector<int32_t>& list)
{
    if (IsFree() || !MakePageReadable(*this, false))
        return;
    const TNXHset* book = m_owner;
    if (!book)
        return;
    const TObjectRecord& r = m_rec;
    auto reach = [&](int32_t id) {
        const TNXHoggetto* o = book->FindObjectById(Resolve(book, id));
        if (!o || o->IsFree())
            return;
        const uint8_t t = o->Type();
        if (t != T(TOggettiHel::testoHtml) && t != T(TOggettiHel::internetLink) && t != T(TOggettiHel::genLink))
            return;
        if (std::find(list.begin(), list.end(), o->GetId()) == list.end())
            list.push_back(o->GetId());
    };

    if (m_type != T(TOggettiHel::custom))
        for (const AttrText::TRefMark& m : AttrText::RefMarks(AttributeText(*this), 0, "LPF"))
            reach(m.id);

    switch (m_type) {
    case 0:
        for (const AttrText::TMarkupMark& m : AttrText::MarkupMarks(ReadDataBytes())) {
            reach(m.id);
            TNXHoggetto* o = book->FindObjectById(m.id);
            if (o && o != this && !o->IsFree() && o->Type() != T(TOggettiHel::testoHtml))
                o->CollectLinkedPages(list);
        }
        reach(r.Get(RecPage::NextSlide));
        reach(r.Get(RecPage::HeaderPage));
        reach(r.Get(RecPage::FooterPage));
        // The other pages its frame layout shows (the same reach that
        // makes it refer to them).
        if (const TNXHoggetto* map = PageFrameLayout(*this))
            for (int32_t ref : PagesInFrames(*map))
                if (IdIndex(ref) != m_index)
                    reach(static_cast<int32_t>(IdIndex(ref)));
        break;
    case 10:
        if (Subtype() == RecCommand::GoToPage)
            reach(r.Get(RecCommand::Target));
        break;
    case 11:
        if (Subtype() == RecMarker::WindowLauncher)
            reach(r.Get(RecMarker::Reference));
        break;
    case 12: {
        bool ok = false;
        for (int32_t file : PrototypeFileIds(ReadDataBytes(), ok))
            if (file != 0)
                reach(file);
        break;
    }
    case 13:
        for (int i = 0; i < RecParam::LinkCount; ++i)
            reach(r.Int32At(RecParam::Links + 4 * i));
        break;
    case 16:
        for (int i = 0; i < RecZone::Count; ++i)
            reach(r.Int32At(RecPicture::Zones + RecZone::Size * i + RecZone::LinkId));
        if (IsFloating())
            reach(r.Get(RecPicture::WholeLink));
        break;
    case 20:
        if (Subtype() == RecFormField::FloatingFrame)
            reach(r.Get(RecFloatingFrame::Page));
        break;
    case 22:
        reach(r.Get(RecButton::Target));
        break;
    case 24:
        reach(r.Get(RecMedia::Media));
        if (Subtype() == RecMedia::Custom) {
            TKoPropLoader params;
            LoadCustomParams(*this, params);
            for (int i = 0; i < params.Count(); ++i) {
                const TProp& p = params.Prop(i);
                int32_t v = 0;
                if ((p.Kind == pkPage || p.Kind == pkInternalFile) && ParseDecimalId(p.Value, v))
                    reach(v);
            }
        }
        break;
    default:
        break;
    }
}

// --- removing references -----------------------------------------------------------

void TNXHoggetto::RemoveReferencesTo(int32_t id)
{
    if (IsFree() || !MakePageReadable(*this, false))
        return;
    TNXHset* book = m_owner;
    TObjectRecord& r = m_rec;
    const bool imageId = IsImageId(id);
    const int32_t index = IdIndex(id);
    const std::string digits = IntToHexLower(static_cast<uint32_t>(id), 8);
    const std::string none = "ffffffff";

    // 1. Reference marks of the attribute text.
    if (m_type != T(TOggettiHel::custom) && m_attr) {
        size_t start = 0;
        if (AttrText::TextStart(m_attr->Bytes(), start)) {
            const std::string& bytes = m_attr->Bytes();
            std::vector<size_t> hits;
            for (const AttrText::TRefMark& m : AttrText::RefMarks(bytes, start, "ILPF"))
                if (bytes.compare(m.digits, 8, digits) == 0)
                    hits.push_back(m.digits);
            for (size_t at : hits)
                std::memcpy(m_attr->Memory() + at, none.data(), 8);
        }
    }

    // 2. The book's own references.
    if (book) {
        TBookHeader& h = book->Header();
        if (h.Get(BookHdr::HeaderPage) == id)
            h.Set(BookHdr::HeaderPage, -1);
        if (h.Get(BookHdr::FooterPage) == id)
            h.Set(BookHdr::FooterPage, -1);
        if (h.Get(BookHdr::SummaryPage) == id)
            h.Set(BookHdr::SummaryPage, 0);
        if (h.Get(BookHdr::CoverPage) == id)
            h.Set(BookHdr::CoverPage, 0);
        if (imageId && h.Get(BookHdr::BackgroundImage) == index)
            h.Set(BookHdr::BackgroundImage, -1);
    }

    // A link field: the id itself goes; a command link of kind 1 to the id
    // stays and loses its target.
    auto clearLink = [&](int offset) {
        const int32_t v = r.Int32At(offset);
        if (v == id)
            r.SetInt32At(offset, -1);
        else if (TNXHoggetto* link = GoToLink(book, v); link && link->Rec().Get(RecCommand::Target) == id)
            link->Rec().Set(RecCommand::Target, -1);
    };
    // An image field holds a bare index.
    auto clearImage = [&](int offset) {
        if (imageId && r.Int32At(offset) == index)
            r.SetInt32At(offset, -1);
    };

    switch (m_type) {
    case 0: {
        if (TMemoryStream* data = MemoryData()) {
            const std::string markup = data->Bytes();
            for (const AttrText::TMarkupMark& m : AttrText::MarkupMarks(markup)) {
                if (m.id == id) {
                    std::memcpy(data->Memory() + m.digits, none.data(), 8);
                    continue;
                }
                TNXHoggetto* o = book ? book->FindObjectById(m.id) : nullptr;
                if (!o || o == this || o->IsFree() || o->Type() == T(TOggettiHel::testoHtml))
                    continue;
                const bool picture = o->Type() == T(TOggettiHel::immagineNew);
                const bool hadImage = picture && o->Rec().Get(RecPicture::MainImage) != -1;
                o->RemoveReferencesTo(id);
                if (hadImage && o->Rec().Get(RecPicture::MainImage) == -1) {
                    std::memcpy(data->Memory() + m.digits, none.data(), 8);
                    o->Delete();
                }
            }
        }
        clearImage(RecPage::BackgroundImage.offset);
        for (RecInt32 f : {RecPage::NextSlide, RecPage::HeaderPage, RecPage::FooterPage})
            if (r.Get(f) == id)
                r.Set(f, -1);
        // A frame of the layout that shows the page is left without a page.
        if (OtherPageInFrames(*this, id)) {
            TNXHoggetto* map = PageFrameLayout(*this);
            std::string records = map->ReadDataBytes();
            for (size_t at : FramesShowing(*map, records, index))
                PutLE32(records.data() + at, -1);
            map->SetMemoryData(std::make_unique<TMemoryStream>(std::move(records)));
        }
        break;
    }
    case 8:
        if (imageId) {
            const int32_t cell = static_cast<int32_t>(kTablePicture + static_cast<uint32_t>(index));
            if (r.Get(RecTable::Background) == cell)
                r.Set(RecTable::Background, -1);
            if (TMemoryStream* data = MemoryData())
                for (int64_t at = 0; at + 4 <= data->Size(); at += 4)
                    if (LE32(data->Bytes(), static_cast<size_t>(at)) == cell)
                        PutLE32(data->Memory() + at, -1);
        }
        break;
    case 10:
        if (Subtype() == RecCommand::GoToPage && r.Get(RecCommand::Target) == id)
            r.Set(RecCommand::Target, -1);
        break;
    case 11:
        if (Subtype() == RecMarker::WindowLauncher)
            clearLink(RecMarker::Reference.offset);
        break;
    case 12: {
        TMemoryStream* data = MemoryData();
        if (!data)
            break;
        bool ok = false;
        const std::vector<int32_t> files = PrototypeFileIds(data->Bytes(), ok);
        if (!ok) {
            BookServices::Messages().ShowError("Error in custom comp.");
            break;
        }
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i] == id)
                PutLE32(data->Memory() + 4 + 4 * i, -1);
        break;
    }
    case 13:
        clearImage(RecParam::Image.offset);
        for (int i = 0; i < RecParam::LinkCount; ++i)
            clearLink(RecParam::Links + 4 * i);
        break;
    case 16:
        clearImage(RecPicture::MainImage.offset);
        clearImage(RecPicture::HoverImage.offset);
        clearImage(RecPicture::LowResImage.offset);
        for (int i = 0; i < RecZone::Count; ++i)
            clearLink(RecPicture::Zones + RecZone::Size * i + RecZone::LinkId);
        if (IsFloating())
            clearLink(RecPicture::WholeLink.offset);
        break;
    case 20:
        if (Subtype() == RecFormField::FloatingFrame) {
            clearLink(RecFloatingFrame::Page.offset);
            clearImage(RecFloatingFrame::Image.offset);
        }
        break;
    case 22:
        clearLink(RecButton::Target.offset);
        clearImage(RecButton::Image.offset);
        break;
    case 24:
        clearLink(RecMedia::Media.offset);
        if (Subtype() != RecMedia::Custom) {
            if (imageId && IdIndex(r.Get(RecMedia::Poster)) == index)
                r.Set(RecMedia::Poster, -1);
            break;
        }
        RemoveCustomParamReferences(*this, id);
        break;
    default:
        break;
    }
}
