// The objects an imported HTML page needs: links, pictures and their maps,
// media, forms and their fields, scripts, notes, link marks and the own
// marks (named styles, tables, notes, style numbers, language).
#include "convert/uHtmlImport.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uHtmlEntity.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using convtext::AtNoCase;

// The position of `what` (case ignored) from `from`, or npos.
size_t FindNoCase(const std::string& text, const char* what, size_t from)
{
    // `what` must be non-empty and written in lower case at its first character, because just the
    // text's side is lowered here. This one-character test spares the full comparison at nearly
    // every position. A `from` at or past the end gives npos.
    const char first = what[0];
    for (size_t at = from; at < text.size(); ++at) {
        if (tome::text::asciiLower(text[at]) == first && AtNoCase(text, at, what))
            return at;
    }
    return std::string::npos;
}

using convtext::Int32Bytes;

// Writes `v` as two bytes, low byte first, clamped to the signed 16-bit range: 300 becomes 2C 01,
// and 40000 is held at 32767 instead of wrapping to a negative number. The caller must keep `at +
// 1` inside the block.
void Put16(std::array<uint8_t, 480>& z, size_t at, int v)
{
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
    z[at] = static_cast<uint8_t>(u);
    z[at + 1] = static_cast<uint8_t>(u >> 8);
}

// Low byte first, whatever the machine's own order is. The shift works on the unsigned value, so a
// negative number keeps its bit pattern: -1 gives four FF bytes, the same as a field never written
// in a fresh map.
void Put32(std::array<uint8_t, 480>& z, size_t at, int32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        z[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// The text without tags and control characters other than tab, CR and LF.
std::string WithoutTags(const std::string& text)
{
    std::string out;
    // A ">" outside a tag is kept as text, while a "<" without its ">" drops all that follows.
    // "a<b>c" gives "ac".
    bool inTag = false;
    for (char c : text) {
        if (c == '<')
            inTag = true;
        else if (c == '>' && inTag)
            inTag = false;
        else if (!inTag && (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\r' || c == '\n'))
            out += c;
    }
    return out;
}

// Tabs and line breaks go too, as everything up to the blank is cut. The comparison is unsigned
// because, where char is signed, letters from 128 on would be negative and be cut as well.
std::string Trimmed(std::string s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.erase(0, 1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return s;
}

// Fits a number from the page into a one-byte record field by holding it at the ends: 300 becomes
// 255, where a plain cast would give 44, and -5 becomes 0.
uint8_t ByteValue(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

constexpr const char* kTruncated = "Truncated line!";

} // namespace

// --- making objects -----------------------------------------------------------------

std::unique_ptr<TNXHoggetto> THtmlImport::MakeObject(uint8_t type, uint8_t subtype)
{
    // The object is not in the book yet. It belongs to the caller until Registered takes it, so a
    // caller that returns early simply frees it.
    auto object = std::make_unique<TNXHoggetto>();
    object->SetOwner(&m_book);
    object->SetType(type);
    object->Delete();
    object->InitAsNew();
    object->SetSubtype(subtype);
    return object;
}

// Ownership passes to the book only when registering succeeds. Otherwise the object is freed on
// return and the caller gets null, so the result must be tested before a reference to it is
// written.
TNXHoggetto* THtmlImport::Registered(std::unique_ptr<TNXHoggetto> object)
{
    object->Register(-1);
    if (!object->Registered())
        return nullptr;
    return object.release(); // the book owns it
}

TNXHoggetto* THtmlImport::SameWebLink(const TNXHoggetto& link)
{
    // The index holds web links alone; any other kind of link is looked for by the book itself.
    if (link.Type() != T(TOggettiHel::internetLink))
        return m_book.FindSameObject(link);
    if (!m_webLinksIndexed) {
        // A flag, not a test for an empty map: a book without web links would otherwise be
        // searched again for each link of the page.
        m_webLinksIndexed = true;
        // emplace leaves an existing entry alone, so of several links with the same name the one
        // with the lowest index is found.
        for (int32_t i = 0; i < m_book.ObjectCount(link.Type()); ++i)
            if (TNXHoggetto* o = m_book.FindObject(link.Type(), i); o && !o->IsFree())
                m_webLinks.emplace(o->GetName(), o);
    }
    const auto found = m_webLinks.find(link.GetName());
    return found != m_webLinks.end() ? found->second : nullptr;
}

TNXHoggetto* THtmlImport::MakeLink(std::string address)
{
    while (!address.empty() && address.front() == ' ')
        address.erase(0, 1);
    if (address.empty())
        return nullptr;
    const std::string lower = BookText::Lower(address);
    // The extension is judged without anchor and query: "Page.HTM?x=1#top" is cut to "page.htm"
    // and counts as a page. For a bare "#top" nothing is left, so it is not taken for a file to
    // read.
    const std::string path = lower.substr(0, lower.find_first_of("#?"));
    const std::string extension = BookText::Extension(path);
    const bool external = lower.find("http:") != std::string::npos || lower.find("ftp:") != std::string::npos ||
                          lower.find("mailto:") != std::string::npos ||
                          (extension != ".htm" && extension != ".html" && extension != ".txt");
    std::string target;
    if (!external)
        target = ResolveImportPath(m_fileName, address);
    if (target.empty()) {
        // An address, or a page we may not read: it stays a link as written.
        std::unique_ptr<TNXHoggetto> link = m_book.CreateLinkObject(address.substr(0, 127));
        // When the book has the link already, the new object is dropped unregistered and the
        // existing one is shared.
        if (TNXHoggetto* same = SameWebLink(*link))
            return same;
        TNXHoggetto* made = Registered(std::move(link));
        // The index is built just once, so each link made later must be entered here. Without
        // this, a second anchor with the same address would get a duplicate object.
        if (made && made->Type() == T(TOggettiHel::internetLink))
            m_webLinks.emplace(made->GetName(), made);
        return made;
    }
    // A page of the import: the book's fix-up after the import makes the
    // link lead to the page read from that file.
    std::unique_ptr<TNXHoggetto> link(MakeObject(T(TOggettiHel::speclink), 6));
    // The number of the target page is not known at this point, so -1 stands in the record and the
    // resolved file path travels along as the object's memory data.
    link->Rec().Set(RecCommand::Target, -1);
    link->SetMemoryData(std::make_unique<TMemoryStream>(target));
    return Registered(std::move(link));
}

// Null when the reference resolves to no file. Each caller has its own answer to that: Picture
// writes a placeholder or leaves out the low-resolution image, and Input leaves the button without
// a picture.
TNXHoggetto* THtmlImport::AddImage(const std::string& reference)
{
    const std::string path = ResolveImportPath(m_fileName, Trimmed(reference));
    if (path.empty())
        return nullptr;
    return m_book.AddImageFile(path);
}

// --- links, pictures and maps ----------------------------------------------------------

void THtmlImport::Anchor()
{
    // An anchor that just names a place writes nothing and leaves the state of an open link as it
    // is.
    if (!m_attrs.HasAttr("HREF"))
        return;
    TNXHoggetto* link = MakeLink(m_attrs.GetAttr("HREF"));
    if (!link)
        return;
    // Links do not nest in the markup: one still open is ended first, before the reference that
    // begins the new one.
    if (m_linkOpen)
        m_markup += "<%>";
    WriteReference(*link);
    m_linkOpen = true;
}

void THtmlImport::Picture()
{
    TNXHoggetto* image = m_attrs.HasAttr("SRC") ? AddImage(m_attrs.GetAttr("SRC")) : nullptr;
    if (!image) {
        // The placeholder goes through AddText character by character, so it is treated like any
        // other text of the page.
        for (char c : std::string("[i] "))
            AddText(c);
        return;
    }
    TNXHset::TImportResult found;
    // Two objects take part: the image, which AddImage has already brought into the book, and the
    // picture that shows it on the page. Size, text and map zones below belong to the picture.
    found.existing = image;
    std::unique_ptr<TNXHoggetto> picture = AddImmagineNew(m_book, std::move(found));
    if (!picture)
        return;
    TObjectRecord& r = picture->Rec();
    // Without the attribute, the size that AddImmagineNew gave stays. The clamp comes before the
    // cast because the field is a signed 16-bit one: 40000 is stored as 32767, not as a negative
    // width.
    if (m_attrs.HasAttr("WIDTH"))
        r.Set(RecPicture::Width, static_cast<int16_t>(std::clamp(m_attrs.GetAttrInt("WIDTH", 100), 0, 32767)));
    if (m_attrs.HasAttr("HEIGHT"))
        r.Set(RecPicture::Height, static_cast<int16_t>(std::clamp(m_attrs.GetAttrInt("HEIGHT", 100), 0, 32767)));
    if (m_attrs.HasAttr("LOWSRC"))
        if (TNXHoggetto* low = AddImage(m_attrs.GetAttr("LOWSRC")))
            r.Set(RecPicture::LowResImage, low->Index());
    if (m_attrs.HasAttr("ALT"))
        r.Set(RecPicture::AltText, m_attrs.GetAttr("ALT").substr(0, 32));
    r.Set(RecPicture::Border, 0);
    // Brought to the form ImageMap uses as its key: "#Menu" becomes "menu".
    std::string map = BookText::Lower(m_attrs.GetAttr("USEMAP"));
    if (!map.empty() && map.front() == '#')
        map.erase(0, 1);
    // Registering comes before the map is looked up, because m_pendingMaps keeps a bare pointer:
    // the object must belong to the book by then, or it would be gone when the map is found.
    TNXHoggetto* made = Registered(std::move(picture));
    if (!made)
        return;
    if (!map.empty()) {
        const auto it = m_maps.find(map);
        if (it != m_maps.end())
            made->Rec().Set(RecPicture::ZoneBytes, std::string(it->second.zones.begin(), it->second.zones.end()));
        else
            m_pendingMaps.emplace_back(made, map); // the map may follow
    }
    WriteReference(*made);
}

// Must run after the last map has been read. A name that still has no map leaves its picture
// without zones. The zones are copied into the record, so a later change to the map does not reach
// the picture.
void THtmlImport::ResolvePendingMaps()
{
    for (const auto& [picture, name] : m_pendingMaps) {
        const auto it = m_maps.find(name);
        if (it != m_maps.end())
            picture->Rec().Set(RecPicture::ZoneBytes, std::string(it->second.zones.begin(), it->second.zones.end()));
    }
    m_pendingMaps.clear();
}

void THtmlImport::ImageMap()
{
    m_currentMap = BookText::Lower(m_attrs.GetAttr("NAME"));
    TImageMap map;
    // Every field of every zone starts as -1. Zones for which no area follows stay that way, and
    // so does the link of an area that leads nowhere.
    map.zones.fill(0xFF);
    // A second map of the same name replaces the first, and its areas are numbered from zero
    // again.
    m_maps[m_currentMap] = map;
    m_mapZone = 0;
}

void THtmlImport::Area()
{
    // The limit also guards the writes below, which do not check their position. Areas beyond the
    // last zone are dropped.
    const auto it = m_maps.find(m_currentMap);
    if (it == m_maps.end() || m_mapZone >= RecZone::Count)
        return;
    std::array<uint8_t, 480>& z = it->second.zones;
    // The zone is used up even when the area has no link, so zone numbers follow the order of the
    // areas in the page.
    const int k = m_mapZone++;
    const size_t at = static_cast<size_t>(k) * RecZone::Size;
    if (m_attrs.HasAttr("HREF"))
        if (TNXHoggetto* link = MakeLink(m_attrs.GetAttr("HREF")))
            Put32(z, at + RecZone::LinkId, link->GetId());
    Put32(z, at + RecZone::Reserved, 0);
    std::vector<int> c;
    std::string number;
    // The added comma closes the last number; without it "0,0,50,20" would give three values and
    // miss the rectangle test below. An empty place counts as 0, so "5,,30" gives 5, 0 and 30.
    for (char ch : m_attrs.GetAttr("COORDS") + ",") {
        if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-') {
            number += ch;
        } else if (ch == ',') {
            c.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
            number.clear();
        }
    }
    const std::string shape = BookText::Lower(m_attrs.GetAttr("SHAPE"));
    // HTML gives two corners, the zone wants a corner and a size: "10,20,110,60" becomes left 10,
    // top 20, width 100, height 40. At least 5 is kept each way, also when the corners are given
    // in reverse.
    if ((shape.empty() || shape == "rect") && c.size() >= 4) {
        Put16(z, at + RecZone::Left, c[0]);
        Put16(z, at + RecZone::Top, c[1]);
        Put16(z, at + RecZone::Width, std::max(5, c[2] - c[0]));
        Put16(z, at + RecZone::Height, std::max(5, c[3] - c[1]));
    } else {
        Put16(z, at + RecZone::Left, 10 * k);
        Put16(z, at + RecZone::Top, 0);
        Put16(z, at + RecZone::Width, 20);
        Put16(z, at + RecZone::Height, 20);
    }
}

// --- media and forms ---------------------------------------------------------------------

void THtmlImport::Embed(size_t tagEnd)
{
    const std::string& t = *m_text;
    std::string inside;
    // The text up to the closing tag is taken over here and m_pos moves behind it, so the parser
    // does not write it into the page again. Without a closing tag the position stays and the
    // object gets no text.
    const size_t end = FindNoCase(t, "</embed", tagEnd);
    if (end != std::string::npos) {
        inside = WithoutTags(t.substr(tagEnd, end - tagEnd));
        const size_t close = t.find('>', end);
        m_pos = close == std::string::npos ? t.size() : close + 1;
    }
    std::unique_ptr<TNXHoggetto> media(MakeObject(T(TOggettiHel::multiMedia), 5));
    TObjectRecord& r = media->Rec();
    r.Set(RecMedia::Action, 0);
    r.Set(RecMedia::Loops, 0);
    r.Set(RecMedia::SizeInPercent, 0);
    r.Set(RecMedia::Width, static_cast<int16_t>(std::clamp(m_attrs.GetAttrInt("WIDTH", 100), 0, 32767)));
    r.Set(RecMedia::Height, static_cast<int16_t>(std::clamp(m_attrs.GetAttrInt("HEIGHT", 100), 0, 32767)));
    // Four zero bytes stand before the text in this stream; ScriptEnd lays out its code block in
    // the same way.
    media->SetAttrStream(std::make_unique<TMemoryStream>(Int32Bytes(0) + inside));
    if (TNXHoggetto* made = Registered(std::move(media)))
        WriteReference(*made);
}

void THtmlImport::FormStart()
{
    std::unique_ptr<TNXHoggetto> form(MakeObject(T(TOggettiHel::inizioForm), 1));
    const std::string method = BookText::Lower(m_attrs.GetAttr("METHOD"));
    // A form without METHOD is taken as post. A method that is neither post nor get keeps the
    // subtype 1 given when the object was made.
    if (method.empty() || method == "post")
        form->SetSubtype(2);
    else if (method == "get")
        form->SetSubtype(1);
    std::string action = m_attrs.GetAttr("ACTION");
    // Tested after the method because it overrides it: an e-mail form has subtype 4 whatever
    // METHOD says. The prefix is removed before the action is cut to 255 characters, so it takes
    // no room from the address.
    if (BookText::StartsWithNoCase(action, "mailto:")) {
        // The writer puts "mailto:" before the address of an e-mail form.
        form->SetSubtype(4);
        action.erase(0, 7);
    }
    TObjectRecord& r = form->Rec();
    r.Set(RecFormStart::Action, action.substr(0, 255));
    r.Set(RecFormStart::HasEncoding, m_attrs.HasAttr("ENCTYPE") ? 1 : 0);
    r.Set(RecFormStart::Encoding, m_attrs.GetAttr("ENCTYPE").substr(0, 79));
    if (TNXHoggetto* made = Registered(std::move(form)))
        WriteReference(*made);
}

void THtmlImport::Input()
{
    const std::string type = BookText::Lower(m_attrs.GetAttr("TYPE"));
    // The number becomes the subtype of the field object; 0 means that the type is no field and
    // may be a button, which is decided further down. A type in neither group writes nothing.
    int field = 0;
    if (type.empty() || type == "edit" || type == "text" || type == "int")
        field = 1;
    else if (type == "password")
        field = 2;
    else if (type == "file")
        field = 3;
    else if (type == "hidden")
        field = 5;
    else if (type == "radio")
        field = 6;
    else if (type == "checkbox")
        field = 7;
    if (field) {
        std::unique_ptr<TNXHoggetto> input(MakeObject(T(TOggettiHel::inputStat), static_cast<uint8_t>(field)));
        TObjectRecord& r = input->Rec();
        r.Set(RecFormField::Name, m_attrs.GetAttr("NAME").substr(0, 79));
        r.Set(RecFormField::Value, m_attrs.GetAttr("VALUE").substr(0, 79));
        r.Set(RecFormField::ShowValue, m_attrs.HasAttr("VALUE") ? 1 : 0);
        // SIZE is held in one byte, so larger numbers stop at 255; without the attribute the field
        // is 20 wide.
        r.Set(RecFormField::Width, ByteValue(m_attrs.GetAttrInt("SIZE", 20)));
        r.Set(RecFormField::Checked, m_attrs.HasAttr("CHECKED") ? 1 : 0);
        r.Set(RecFormField::Columns, 0);
        r.Set(RecFormField::Rows, 0);
        r.Set(RecFormField::MultiSelect, 0);
        if (TNXHoggetto* made = Registered(std::move(input)))
            WriteReference(*made);
        return;
    }
    int action = 0;
    const char* caption = "";
    if (type == "submit") {
        action = 1;
        caption = "Submit";
    } else if (type == "reset") {
        action = 3;
        caption = "Reset";
    } else if (type == "image") {
        action = 2;
    } else {
        return;
    }
    std::unique_ptr<TNXHoggetto> button(MakeObject(T(TOggettiHel::bottoneCGI), static_cast<uint8_t>(action)));
    TObjectRecord& r = button->Rec();
    r.Set(RecButton::Name, m_attrs.GetAttr("NAME").substr(0, 79));
    const std::string value = m_attrs.GetAttr("VALUE");
    // The page's own VALUE wins over the standard caption. An image button has no standard one, so
    // without VALUE its caption stays empty.
    r.Set(RecButton::Caption, (value.empty() ? std::string(caption) : value).substr(0, 79));
    r.Set(RecButton::Image, -1);
    r.Set(RecButton::Target, -1);
    for (RecInt16 f : {RecButton::ImageWidth, RecButton::ImageHeight, RecButton::Width, RecButton::Height})
        r.Set(f, 0);
    if (action == 2) {
        if (TNXHoggetto* image = AddImage(m_attrs.GetAttr("SRC"))) {
            r.Set(RecButton::Image, image->Index());
            r.Set(RecButton::ImageWidth, image->Rec().Get(RecImage::Width));
            r.Set(RecButton::ImageHeight, image->Rec().Get(RecImage::Height));
            r.Set(RecButton::Width, image->Rec().Get(RecImage::Width));
            r.Set(RecButton::Height, image->Rec().Get(RecImage::Height));
        }
        // These come after the image's own size and replace just the shown size. An image of 200
        // by 100 with WIDTH 50 is shown 50 by 100, while ImageWidth and ImageHeight still say 200
        // and 100. When no image was found, the sizes start from 0.
        if (m_attrs.HasAttr("WIDTH"))
            r.Set(RecButton::Width, static_cast<int16_t>(std::clamp(m_attrs.GetAttrInt("WIDTH", 100), 0, 32767)));
        if (m_attrs.HasAttr("HEIGHT"))
            r.Set(RecButton::Height, static_cast<int16_t>(std::clamp(m_attrs.GetAttrInt("HEIGHT", 100), 0, 32767)));
    }
    if (TNXHoggetto* made = Registered(std::move(button)))
        WriteReference(*made);
}

void THtmlImport::Select(size_t tagEnd)
{
    const std::string& t = *m_text;
    const int size = m_attrs.GetAttrInt("SIZE", 1);
    // One visible row is a drop-down list; SIZE counts the rows of a list.
    const bool dropDown = size <= 1;
    std::unique_ptr<TNXHoggetto> list(MakeObject(T(TOggettiHel::inputStat), dropDown ? 9 : 8));
    TObjectRecord& r = list->Rec();
    r.Set(RecFormField::Name, m_attrs.GetAttr("NAME").substr(0, 79));
    r.Set(RecFormField::Value, std::string());
    r.Set(RecFormField::ShowValue, 0);
    r.Set(RecFormField::Checked, 0);
    r.Set(RecFormField::Columns, 0);
    r.Set(RecFormField::MultiSelect, m_attrs.HasAttr("MULTIPLE") ? 1 : 0);
    // The same byte is a drop-down's width in characters: 0 is the default.
    r.Set(RecFormField::Width, dropDown ? 0 : ByteValue(size));

    // The options are read straight from the text here, and m_pos later moves behind the closing
    // tag; otherwise the parser would write their texts into the page as well.
    const size_t end = FindNoCase(t, "</select", tagEnd);
    const size_t stop = end == std::string::npos ? t.size() : end;
    std::string items;
    int count = 0;
    THtmlAttributes option;
    // The search itself runs to the end of the file, so the test against `stop` is what keeps the
    // options of a later list out of this one. The step of 7 is the length of "<option".
    for (size_t at = FindNoCase(t, "<option", tagEnd); at != std::string::npos && at < stop;
         at = FindNoCase(t, "<option", at + 7)) {
        // Read into `option`, not m_attrs. A result equal to the start position means that the tag
        // has no end, and the list stops there.
        const size_t close = ScanAttributes(option, at + 1);
        if (close == at + 1)
            break;
        // An option's text ends at the next tag of any kind, as the closing option tag may be
        // missing. npos is the largest number, so min turns "not found" into `stop`.
        const size_t textEnd = std::min(t.find('<', close + 1), stop);
        std::string text;
        for (size_t k = close + 1; k < textEnd; ++k)
            if (static_cast<unsigned char>(t[k]) >= 32)
                text += t[k];
        text = Trimmed(DecodeText(text));
        // Without a VALUE a browser submits the option's text.
        const std::string value = option.HasAttr("VALUE") ? option.GetAttr("VALUE") : text;
        // The items are stored as lines, and decoding an entity can bring in a line break. Left
        // in, it would add a line and shift all options after it.
        auto safe = [](std::string s) {
            s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }),
                    s.end());
            return s;
        };
        // Three lines for each option: text, value and mark. "Red" with value "r", selected, gives
        // Red, r and X. For an option not selected the third line is empty but still written, so
        // that the count of three holds.
        items += safe(text) + "\n" + safe(value) + "\n" + (option.HasAttr("SELECTED") ? "X" : "") + "\n";
        ++count;
    }
    r.Set(RecFormField::Rows, ByteValue(count));
    list->SetMemoryData(std::make_unique<TMemoryStream>(items));
    if (end != std::string::npos) {
        const size_t close = t.find('>', end);
        m_pos = close == std::string::npos ? t.size() : close + 1;
    }
    if (TNXHoggetto* made = Registered(std::move(list)))
        WriteReference(*made);
}

void THtmlImport::TextArea(size_t tagEnd)
{
    const std::string& t = *m_text;
    std::unique_ptr<TNXHoggetto> area(MakeObject(T(TOggettiHel::inputStat), 4));
    TObjectRecord& r = area->Rec();
    r.Set(RecFormField::Name, m_attrs.GetAttr("NAME").substr(0, 79));
    r.Set(RecFormField::Value, std::string());
    r.Set(RecFormField::Rows, ByteValue(m_attrs.GetAttrInt("ROWS", 8)));
    r.Set(RecFormField::Columns, ByteValue(m_attrs.GetAttrInt("COLS", 40)));
    r.Set(RecFormField::Width, 0);
    r.Set(RecFormField::Checked, 0);
    r.Set(RecFormField::MultiSelect, 0);
    const size_t end = FindNoCase(t, "</textarea", tagEnd);
    const size_t stop = end == std::string::npos ? t.size() : end;
    std::string text;
    // Tags are not removed here, unlike in Embed: inside a text area they are text the visitor
    // sees. Tabs and line breaks are kept for the same reason.
    for (size_t k = tagEnd; k < stop; ++k) {
        const char c = t[k];
        if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\r' || c == '\n')
            text += c;
    }
    text = DecodeText(text);
    // The loop above saw the text before decoding, so zero bytes are taken out again afterwards.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    // The text is in the memory data and the Value field stays empty, so this flag tells that
    // there is a starting text.
    r.Set(RecFormField::ShowValue, text.empty() ? 0 : 1);
    area->SetMemoryData(std::make_unique<TMemoryStream>(text));
    if (end != std::string::npos) {
        const size_t close = t.find('>', end);
        m_pos = close == std::string::npos ? t.size() : close + 1;
    }
    if (TNXHoggetto* made = Registered(std::move(area)))
        WriteReference(*made);
}

// --- scripts, notes and own marks ----------------------------------------------------------

void THtmlImport::ScriptEnd(size_t closeEnd)
{
    // Cleared before any return, so that normal reading goes on whether or not the script is kept.
    m_script = false;
    if (m_scriptStart == std::string::npos || m_scriptStart >= closeEnd)
        return;
    const std::string code = m_text->substr(m_scriptStart, closeEnd - m_scriptStart);
    // Forgotten at once, so that a further closing tag without an opening one finds nothing to
    // take.
    m_scriptStart = std::string::npos;
    // A page another program wrote may carry scripts that would run in our
    // pages: only on request are they kept.
    if (!PageMarkerSeen && !m_options.KeepScripts) {
        ++SkippedScripts;
        return;
    }
    // A script of the head is collected as text in the order read; one of the body becomes an
    // object standing at its place in the markup.
    if (m_head) {
        HeadText += code + "\r\n";
        return;
    }
    std::unique_ptr<TNXHoggetto> block(MakeObject(T(TOggettiHel::shortObj), 11));
    block->SetAttrStream(std::make_unique<TMemoryStream>(Int32Bytes(0) + code));
    if (TNXHoggetto* made = Registered(std::move(block)))
        WriteReference(*made);
}

void THtmlImport::Note(const std::string& text)
{
    // Serves both the notes of our own export and the comments of other pages. The callers have
    // prepared the text by then, and it is stored unchanged.
    std::unique_ptr<TNXHoggetto> note(MakeObject(T(TOggettiHel::shortObj), 10));
    note->Rec().Set(RecMarker::ExportNote, 1);
    note->SetMemoryData(std::make_unique<TMemoryStream>(text));
    if (TNXHoggetto* made = Registered(std::move(note)))
        WriteReference(*made);
}

void THtmlImport::LinkMark()
{
    const std::string& t = *m_text;
    // This mark reads its own attributes, starting just after the "<" at m_pos. If the tag has no
    // end, the position goes to the end of the text and the reading is over.
    const size_t close = ScanAttributes(m_attrs, m_pos + 1);
    m_pos = close == m_pos + 1 ? t.size() : close + 1;
    std::unique_ptr<TNXHoggetto> mark(MakeObject(T(TOggettiHel::shortObj), 15));
    mark->Rec().Set(RecMarker::Reference, m_attrs.GetAttrInt("ORDER", 0));
    if (TNXHoggetto* made = Registered(std::move(mark)))
        WriteReference(*made);
}

void THtmlImport::OwnTagOrComment()
{
    const std::string& t = *m_text;
    const size_t at = m_pos + 1; // at "!"
    // Gives -1 when no digit stands there, which callers must handle. At most nine digits are
    // converted, so the result fits an int however long the number is.
    auto number = [&](size_t from) {
        size_t k = from;
        while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])))
            ++k;
        return k == from ? -1 : std::atoi(t.substr(from, std::min<size_t>(k - from, 9)).c_str());
    };
    // From here on the page counts as our own export; table and note marks take effect only after
    // this one and are passed over in other pages.
    if (t.compare(at, 6, "!VORTA") == 0) {
        m_ownExport = true;
        SkipPastClose(at);
    } else if (t.compare(at, 5, "!vt_z") == 0) {
        OwnStyles(at);
    } else if (t.compare(at, 5, "!vt_t") == 0) {
        if (m_ownExport)
            OwnTable();
        else
            SkipPastClose(at);
    } else if (t.compare(at, 5, "!vt_s") == 0) {
        // The page's style number is translated through the table that OwnStyles filled. With 3
        // mapped to 12, "!vt_s3" writes "<Z S12 >". A number without an entry is tried as a book
        // style as it is, and style 0 serves when the book has no such style.
        const int n = std::max(0, number(at + 5));
        const auto mapped = m_ownStyles.find(n);
        int style = mapped != m_ownStyles.end() ? mapped->second : n;
        if (!m_book.FindObject(T(TOggettiHel::stileParagrafo), style))
            style = 0;
        m_markup += "<Z S" + std::to_string(style) + " >";
        // The tag just written begins a paragraph, so the formatting state and the paragraph's
        // counters are set to match it.
        State().ImportStyleId = style;
        m_lineLength = 0;
        m_cellParagraph = true;
        m_nbspRun = 0;
        SkipPastClose(at);
    } else if (t.compare(at, 5, "!vt_l") == 0) {
        const int n = number(at + 5);
        // A mark without a number gives 1033, not -1, which would mean that no language was given.
        Language = n < 0 ? 1033 : n;
        SkipPastClose(at);
    } else if (t.compare(at, 5, "!vt_c") == 0) {
        // The note is the text behind the five characters of the mark: "!vt_cHello" gives "Hello".
        // The position moves on even when the note is not taken.
        const size_t close = t.find('>', at);
        const size_t end = close == std::string::npos ? t.size() : close;
        m_pos = close == std::string::npos ? t.size() : close + 1;
        if (m_ownExport)
            Note(TextToHtml(t.substr(at + 5, end - at - 5)));
    } else if (AtNoCase(t, at, "!lisnum")) {
        // Everything between the two marks is left out along with them. The 9 is the length of the
        // end mark.
        const size_t end = t.find("!/lisnum>", at);
        m_pos = end == std::string::npos ? t.size() : end + 9;
    } else if (AtNoCase(t, at, "!doctype") || AtNoCase(t, at, "![cdata[")) {
        // Declarations are no comments.
        SkipPastClose(at);
    } else if (AtNoCase(t, at, "!--pageVorta") || AtNoCase(t, at, "!-- pagVorta")) {
        // Tested before general comments, because the marker begins like one and would otherwise
        // end up as a note in the page.
        PageMarkerSeen = true;
        SkipPastClose(at);
    } else {
        std::string text;
        if (t.compare(at, 3, "!--") == 0) {
            // A comment ends at "-->", so a single ">" inside it is text: "<!--a>b-->" gives
            // "a>b". Only when that end is missing does the first ">" close it, which keeps the
            // rest of the page readable.
            const size_t end = t.find("-->", at + 3);
            if (end != std::string::npos) {
                text = t.substr(at + 3, end - at - 3);
                m_pos = end + 3;
            } else {
                const size_t close = t.find('>', at);
                const size_t stop = close == std::string::npos ? t.size() : close;
                text = t.substr(at + 3, stop - at - 3);
                m_pos = close == std::string::npos ? t.size() : close + 1;
            }
        } else {
            const size_t close = t.find('>', at);
            const size_t stop = close == std::string::npos ? t.size() : close;
            text = t.substr(at + 1, stop - at - 1);
            m_pos = close == std::string::npos ? t.size() : close + 1;
        }
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        Note("n.n.\r\n" + text);
    }
}

void THtmlImport::OwnStyles(size_t from)
{
    const std::string& t = *m_text;
    // The styles begin on the line after the mark, two lines for each: the name, then its format
    // keys. A line beginning with ">" ends the list, and reading goes on with the line after it.
    size_t at = t.find('\n', from);
    std::vector<std::string> lines;
    while (at != std::string::npos && at + 1 < t.size()) {
        const size_t start = at + 1;
        size_t end = t.find('\n', start);
        std::string line = t.substr(start, (end == std::string::npos ? t.size() : end) - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end;
        if (!line.empty() && line.front() == '>')
            break;
        lines.push_back(line);
    }
    m_pos = at == std::string::npos ? t.size() : at + 1;

    bool truncated = false;
    for (size_t k = 0; k + 1 < lines.size(); k += 2) {
        const std::string name = lines[k].substr(0, 32);
        const std::string& keys = lines[k + 1];
        THt2State format;
        // Each style starts from a reset state, so a key it does not give has the default and not
        // the value of the style before.
        format.Reset();
        size_t p = 0;
        // Each key only where it stands, in this order; a value ends at a blank.
        for (char key : std::string("cFsypPANMLIlrtbCSY")) {
            // `p` moves only when a key is found. In "s12 y1 " the keys c and F are passed over, s
            // takes 12, and y takes 1. A key standing out of order stops `p`, and what follows it
            // is not read.
            if (p >= keys.size() || keys[p] != key)
                continue;
            std::string value;
            size_t next = std::string::npos;
            if (key == 'F') {
                // A font name may contain blanks, so it stands in quotes, and the closing quote
                // must be followed by the blank that ends the value. `next` skips both.
                if (p + 1 < keys.size() && keys[p + 1] == '"') {
                    const size_t quote = keys.find('"', p + 2);
                    if (quote != std::string::npos && quote + 1 < keys.size() && keys[quote + 1] == ' ') {
                        value = keys.substr(p + 2, quote - p - 2);
                        next = quote + 2;
                    }
                }
            } else {
                const size_t blank = keys.find(' ', p + 1);
                if (blank != std::string::npos) {
                    value = keys.substr(p + 1, blank - p - 1);
                    next = blank + 1;
                }
            }
            // A value without its ending blank stops this style's keys. Those read before it still
            // count, and the style is still taken over.
            if (next == std::string::npos) {
                truncated = true;
                break;
            }
            p = next;
            const int n = std::atoi(value.c_str());
            switch (key) {
            // The zeros fill up a short or empty value, so that HexToColor gets at least six
            // digits.
            case 'c': format.SetColor(HexToColor((value + "000000").c_str())); break;
            case 'F': format.SetFontName(value.substr(0, 32)); break;
            case 's': format.SetFontSize(static_cast<int16_t>(n)); break;
            case 'y': format.SetStyle(static_cast<uint8_t>(n)); break;
            case 'p': format.Position = static_cast<uint8_t>(n); break;
            case 'P': format.PValue = static_cast<uint8_t>(n); break;
            case 'A': format.SetAlignment(static_cast<uint8_t>(n)); break;
            case 'N': format.Numbering = static_cast<uint8_t>(n); break;
            case 'M': format.SetUnit(static_cast<uint8_t>(n)); break;
            case 'L': format.SetLineHeight(static_cast<int16_t>(n)); break;
            case 'I': format.SetFirstIndent(static_cast<int16_t>(n)); break;
            case 'l': format.SetLeftMargin(static_cast<int16_t>(n)); break;
            case 'r': format.SetRightMargin(static_cast<int16_t>(n)); break;
            case 't': format.SetTopMargin(static_cast<int16_t>(n)); break;
            case 'b': format.SetBottomMargin(static_cast<int16_t>(n)); break;
            case 'C': format.SetLinkColor(HexToColor((value + "000000").c_str())); break;
            case 'S': format.SetLinkSize(static_cast<int16_t>(n)); break;
            case 'Y': format.SetLinkStyle(static_cast<uint8_t>(n)); break;
            default: break;
            }
        }
        // Mapped by name and format as a style sheet's styles are; the
        // page's style numbers follow.
        if (TNXHoggetto* style = AdoptNamedStyle(format, name, m_book))
            m_ownStyles[static_cast<int>(k / 2)] = style->Index();
    }
    // Said once after all styles, however many lines were cut short.
    if (truncated)
        BookServices::Messages().ShowInfo(kTruncated);
}

void THtmlImport::OwnTable()
{
    const std::string& t = *m_text;
    const size_t close = ScanAttributes(m_attrs, m_pos + 1);
    m_pos = close == m_pos + 1 ? t.size() : close + 1;
    std::unique_ptr<TNXHoggetto> table(MakeObject(T(TOggettiHel::tabellaHtml), 2));
    TObjectRecord& r = table->Rec();
    // Both numbers are kept at 1 or more and within their limits before use, since they size the
    // loop below and the count of expected cells.
    const int rows = std::clamp(m_attrs.GetAttrInt("R", 1), 1, 255);
    const int columns = std::clamp(m_attrs.GetAttrInt("C", 1), 1, RecTable::MaxColumns);
    r.Set(RecTable::Rows, static_cast<uint8_t>(rows));
    r.Set(RecTable::Columns, static_cast<uint8_t>(columns));
    r.Set(RecTable::Border, 1);
    // Each column has its own numbered attributes, W0 and P0 for the first. A missing width is
    // taken as 30 and a missing kind as 0.
    for (int n = 0; n < columns; ++n) {
        r.SetInt16At(RecTable::ColumnSizes + 2 * n,
                     static_cast<int16_t>(std::clamp(m_attrs.GetAttrInt("W" + std::to_string(n), 30), -32768, 32767)));
        r.SetByteAt(RecTable::ColumnKinds.offset + n, ByteValue(m_attrs.GetAttrInt("P" + std::to_string(n), 0)));
    }
    TNXHoggetto* made = Registered(std::move(table));
    // Without an object no build is begun and m_ownTable is left alone.
    if (!made)
        return;
    // The build is found by the object's address, so it can be entered only once the object is
    // registered.
    TTableBuild& build = m_tables[made];
    // 3 rows of 4 columns expect 12 cells. The size is settled here, before any cell has been
    // read.
    build.cellsToCome = rows * columns;
    build.rows = rows;
    build.columns = columns;
    build.own = true;
    m_ownTable = made;
    WriteReference(*made);
}
