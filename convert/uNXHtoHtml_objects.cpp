/*
 * Turns an object reference met in a page's text into markup at the end of the body writer's
 * buffer. WriteObjectTag reads the reference at the cursor, looks the object up and passes it to
 * the function for its type. These functions share the state kept in the body writer, such as the
 * open link, the stack of open tables, the open form and the flag for a cell still empty, so what
 * one writes depends on what earlier ones left open. Pictures, files and pages that the markup
 * names are noted in the page lists. A table advances through WriteTableCell, whose count of cells
 * decides when CloseTopTable ends it. Expanding a reference can start a nested WriteBody for an
 * inserted page, with the same lists.
 */
#include "convert/uNXHtoHtml_body.h"
#include "book/uNXHrecordText.h"
#include "convert/uNXHtoHtml_links.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_text.h"
#include "foundation/u3propLoader.h"
#include "foundation/uMsgDir.h"
#include "platform/Colors.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <cstring>
#include <vector>

// The object writer: what every stored object in a page's text becomes in
// HTML, and the expansion of the "!Ref" references authors put into
// attribute texts, custom HTML and the added style text.

namespace {

// Indexed by the table's alignment byte; WriteTableCell takes the first name for a value of 3 or
// more.
constexpr std::array<const char*, 3> kVAlignNames{"top", "middle", "bottom"};
// Indexed by the frame's LinksInside byte; a value past the end gives no target attribute at all.
constexpr std::array<const char*, 4> kFrameTargets{"_top", "_self", "_parent", "_blank"};
constexpr const char* kQuickTimePage = "http://www.apple.com/quicktime/download/";

using convtext::IsLive;

using convtext::IsHex;

// Eight hexadecimal digits at p (bounded by end).
bool ReadHex8(const char* p, const char* end, uint32_t& value)
{
    // The length is tested before any digit is read, so the loop stays inside the text.
    if (end - p < 8)
        return false;
    // Eight digits of four bits fill the 32 bits exactly, so nothing overflows: "0000001F" gives
    // 31. When a character is not hexadecimal, value keeps the digits read so far, so a caller
    // must go by the result and not by value.
    value = 0;
    for (int k = 0; k < 8; ++k) {
        if (!IsHex(p[k]))
            return false;
        value = (value << 4) | static_cast<uint32_t>(HexDigitValue(p[k]));
    }
    return true;
}

// The reference at the cursor is two characters followed by eight hexadecimal digits, hence the
// ten characters asked for. The cursor itself does not move; the caller skips the tag.
bool ReadReference(THtmlBodyWriter& body, uint32_t& id)
{
    const char* p = body.Cursor();
    return body.End() - p >= 10 && ReadHex8(p + 2, body.End(), id);
}

// WritePicture builds the names of the click map and of the rollover image from this text, so the
// places that refer to one another must all take it from the same object.
std::string Hex6(const TNXHoggetto& o)
{
    return IntToHexLower(static_cast<uint32_t>(o.Index()), 6);
}

// The percent flag applies to both dimensions: a width of 50 gives "50%" with the flag set and
// "50" without it.
std::string MediaSize(const TNXHoggetto& media, bool height)
{
    const TObjectRecord& r = media.Rec();
    const int value = height ? r.Get(RecMedia::Height) : r.Get(RecMedia::Width);
    return std::to_string(value) + (r.Get(RecMedia::SizeInPercent) >= 1 ? "%" : "");
}

// Gives the address for a reference inside a text, and empty text for an object that is missing or
// not live. Objects other than pages are also noted in fileList, so that the export knows the file
// is needed. The list is null when ExpandReferences runs without a body.
std::string NameOf(TNXHtoHtml& writer, TNXHoggetto* object, std::vector<TNXHoggetto*>* fileList)
{
    if (!IsLive(object))
        return {};
    if (!object->IsPage())
        AddOnce(fileList, object);
    return HtmlHrefValue(writer.ObjectAddress(object, 0));
}

// The keyword links of a page for "!RefK".
std::string KeywordLinks(TNXHtoHtml& writer, TNXHoggetto& page, uint32_t style)
{
    TNXHset* book = writer.LinkedNXHset();
    std::string out;
    const std::string folder = writer.ExpSepKeys ? writer.ExpKeys + "/" : std::string();
    // A negative index marks an unused slot. It is skipped and does not end the loop, so the
    // keywords may have gaps between them.
    for (int k = 0; k < RecPage::KeywordCount; ++k) {
        const int32_t index = page.Rec().Int32At(RecPage::Keywords + 4 * k);
        if (index < 0)
            continue;
        if (!out.empty())
            out += ", ";
        TNXHoggetto* keyword = book ? book->FindObject(T(TOggettiHel::keyword), index) : nullptr;
        if (!IsLive(keyword))
            continue;
        const std::string name = keyword->GetName();
        // The address uses the name as made fit for a file, while the reader sees the keyword's
        // own name. The style number is written in decimal: "!RefK:0000000A" gives the class s10.
        out += "<a class=\"s" + std::to_string(style) + "\" href=\"/" +
               HtmlAttributeValue(folder + SafeExportName(name) + writer.PageExtension()) + "\">" +
               HtmlTextValue(name) + "</a>";
    }
    return out;
}

// The reference expansion; without a body there is no page, object or list.
std::string ExpandReferences(TNXHtoHtml& writer, THtmlBodyWriter* body, TNXHoggetto* object, const std::string& text)
{
    // Text between references is copied as it is, and pos then moves past the reference just
    // handled. A key has six characters and its number eight, hence the steps of 14. What a
    // reference expands to goes straight to out and is not searched again here.
    TNXHset* book = writer.LinkedNXHset();
    std::vector<TNXHoggetto*>* fileList = body ? body->Lists().FileList : nullptr;
    std::string out;
    size_t pos = 0;
    const char* end = text.data() + text.size();
    while (pos < text.size()) {
        const size_t at = text.find("!Ref", pos);
        if (at == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, at - pos);
        // Near the end of the text this may be shorter than six characters; it then matches no key
        // and is handled as plain text below.
        const std::string key = text.substr(at, 6);
        const char* after = text.data() + at + 6;
        uint32_t id = 0;
        const bool hasId = ReadHex8(after, end, id);
        // The lookup waits until a key asks for it, because the number is not an object's id for
        // each key: after "!RefK:" it is a style.
        auto find = [&]() { return book ? book->FindObjectById(static_cast<int32_t>(id)) : nullptr; };
        if ((key == "!RefI:" || key == "!RefL:" || key == "!RefF:") && hasId) {
            out += NameOf(writer, find(), fileList);
            pos = at + 14;
        } else if (key == "!RefP:" && hasId) {
            // A page goes at most once into the page being written: pages
            // that insert each other, directly or through others, end, and
            // a page named again adds nothing.
            auto* page = dynamic_cast<TNXHtesto*>(find());
            if (body && IsLive(page)) {
                std::vector<const TNXHoggetto*>& inserted = body->Lists().InsertedPages;
                auto known = [&](const TNXHoggetto* p) {
                    return std::find(inserted.begin(), inserted.end(), p) != inserted.end();
                };
                // The page being written counts as inserted too, so a reference to itself adds
                // nothing.
                if (!known(&body->Page()))
                    inserted.push_back(&body->Page());
                if (!known(page)) {
                    // The page must be listed before its body is written: WriteBody works with the
                    // same lists and may meet a reference back to this page, which would otherwise
                    // start it again without end.
                    inserted.push_back(page);
                    std::string text;
                    // The inserted body goes into a string of its own and from there into out, so
                    // that it lands where the reference stood and not at the end of the page's
                    // buffer.
                    writer.WriteBody(text, 0, false, body->Lists(), page);
                    out += text;
                }
            }
            pos = at + 14;
        } else if ((key == "!RefX:" || key == "!RefY:") && text.size() - at >= 14) {
            // The eight characters after these keys are skipped without being read, as the size
            // comes from the object whose text is expanded. For any other type of object the
            // reference disappears and leaves nothing.
            if (object && object->Type() == T(TOggettiHel::multiMedia))
                out += MediaSize(*object, key == "!RefY:");
            pos = at + 14;
        } else if (key == "!RefK:" && hasId) {
            if (body)
                out += KeywordLinks(writer, body->Page(), id);
            pos = at + 14;
        } else if (key == "!RefN:") {
            if (body)
            {
                // This key has no number, so only its six characters are consumed. The extension
                // is cut off before encoding: a page file "intro.htm" gives "intro", to which the
                // author's text can add its own ending.
                const std::string name = writer.ObjectFileName(&body->Page(), 0);
                const std::string ext = BookText::Extension(name);
                out += HtmlHrefValue(PercentEncodedName(name.substr(0, name.size() - ext.size())));
            }
            pos = at + 6;
        } else {
            // An unknown key, or one without its eight digits, stays in the text as written. Only
            // "!Ref" is copied here and the search goes on behind it, so the loop always advances
            // and the rest follows as ordinary text.
            out += "!Ref";
            pos = at + 4;
        }
    }
    return out;
}

// One number holds either a colour or a picture. Values from 0 to 0xFFFFFF are a colour; in
// 0x3000000 to 0x3FFFFFF the low 24 bits are an image index, so 0x3000005 means image 5. Any other
// value, a negative one included, or an image that is not live gives no attribute. The result
// starts with its own space.
std::string CellBackgroundAttr(THtmlBodyWriter& body, int32_t value)
{
    if (value >= 0 && value < 0x1000000)
        return " bgcolor=\"#" + ColorToHex(static_cast<uint32_t>(value)) + "\"";
    if (value >= 0x3000000 && value <= 0x3FFFFFF) {
        TNXHoggetto* picture = body.Book().FindObject(T(TOggettiHel::immagine), value & 0xFFFFFF);
        if (!IsLive(picture))
            return {};
        AddOnce(body.Lists().FileList, picture);
        return " background=\"" + HtmlHrefValue(body.Writer().ObjectAddress(picture, body.Variant())) + "\"";
    }
    return {};
}

// Closes the open link (and the formatting inside it).
std::string CloseLink(THtmlBodyWriter& body)
{
    if (!body.CurrentLink)
        return {};
    // CurrentLink is cleared here, so a caller that wants to go on with the same link must save
    // the pointer first and set it again afterwards. The formatting is closed before the link's
    // end tag to keep the tags properly nested.
    body.CurrentLink = nullptr;
    return body.CloseOpenFormatting() + "</a>";
}

// Unlike NameOf, this uses the variant of the body being written, and neither checks the object
// nor notes it in a list; the caller does both where they are needed.
std::string Name(THtmlBodyWriter& body, const TNXHoggetto* object)
{
    return HtmlHrefValue(body.Writer().ObjectAddress(object, body.Variant()));
}

// The image a picture field names. Pictures, buttons and the other
// picture fields keep a bare image index; a media poster keeps an image id
// whose low 24 bits are the index: both name the image of that index.
TNXHoggetto* Picture(THtmlBodyWriter& body, int32_t value)
{
    // A negative value means that no image was chosen, whereas 0 is looked up like any other
    // index.
    if (value < 0)
        return nullptr;
    TNXHoggetto* picture = body.Book().FindObject(T(TOggettiHel::immagine), IdIndex(value));
    return IsLive(picture) ? picture : nullptr;
}

void WriteTableStart(THtmlBodyWriter& body, TNXHoggetto& table)
{
    // A table without cells writes nothing: it would never be closed, and
    // its separators belong to no cell of it (the text export skips it too).
    if (table.Rec().Get(RecTable::Columns) == 0 || table.Rec().Get(RecTable::Rows) == 0)
        return;
    // A blank run, the empty-cell flag and the list numbering belong to the text before the table,
    // so they start afresh for its first cell.
    body.BlankRun = false;
    body.CellEmpty = false;
    body.ListCounter = 1;
    std::string out;
    // Nothing that is open in the paragraph crosses into the table.
    out += CloseLink(body);
    out += body.CloseOpenFormatting();
    // Both values describe the paragraph around the table and place the table as a whole. They
    // must be read before the state is pushed and reset for the cells.
    const int alignment = body.State().Alignment();
    const int rightMargin = body.State().RightMargin();
    body.States().Push();
    body.State().Reset();
    // The entry starts with no cells counted and remembers whether a paragraph was open, which
    // CloseTopTable needs when it ends the table. It must be on the stack before WriteTableCell is
    // called below, since that works on the top entry. This push and that of the state are undone
    // together in CloseTopTable.
    body.Tables.push_back({&table, 0, body.ParagraphOpen});

    const TObjectRecord& r = table.Rec();
    out += "<table";
    // Alignment 1 moves the table to the right, keeping the paragraph's right margin, and 2
    // centres it; other values leave the table at its default place.
    if (alignment == 1)
        out += " style=\"margin-left:auto;margin-right:" + body.LengthText(rightMargin) + "\"";
    else if (alignment == 2)
        out += " style=\"margin-left:auto;margin-right:auto\"";
    // With the percent flag at 1 and a percentage of 80 the width is "80%"; otherwise the pixel
    // width is written as a bare number.
    const std::string width = r.Get(RecTable::WidthInPercent) == 1
                                  ? std::to_string(r.Get(RecTable::WidthPercent)) + "%"
                                  : std::to_string(r.Get(RecTable::WidthPixels));
    out += " width=\"" + width + "\" border=\"" + std::to_string(r.Get(RecTable::Border)) + "\" cellpadding=\"" +
           std::to_string(r.Get(RecTable::CellPadding)) + "\" cellspacing=\"" +
           std::to_string(r.Get(RecTable::CellSpacing)) + "\"";
    out += CellBackgroundAttr(body, r.Get(RecTable::Background));
    out += ExtraAttributes(body, table);
    out += ">\n";
    body.Buffer() += out;
    // The first cell comes from the same function as the later ones, which also opens the row. The
    // table's own tag must already be in the buffer, as the cell's text is appended to it.
    body.Buffer() += body.Writer().ObjectWriter().WriteTableCell(body);
    body.ParagraphOpen = false;
}

void WriteMarker(THtmlBodyWriter& body, TNXHoggetto& marker)
{
    std::string& out = body.Buffer();
    switch (marker.Subtype()) {
    case 10:
        if (marker.Rec().Get(RecMarker::ExportNote) != 0) {
            // "--" would end the comment early.
            std::string text = marker.ReadDataBytes();
            // The stored bytes count as text up to the first zero byte; what follows it is
            // dropped.
            if (const size_t zero = text.find('\0'); zero != std::string::npos)
                text.resize(zero);
            out += "<!-- " + HtmlCommentText(text) + " -->";
        }
        break;
    case 11:
        // Added HTML is left out only when both hold: the body is written in mode 3 and
        // StripAddedHtml is on.
        if (!(body.Mode() == 3 && body.Writer().StripAddedHtml))
            out += ExpandObjectText(body, &marker, AttributeText(marker));
        break;
    case 13: {
        TNXHoggetto* link = body.Book().FindObjectById(marker.Rec().Get(RecMarker::Reference));
        if (!IsLive(link) || link->Type() != T(TOggettiHel::speclink))
            break;
        const TObjectRecord& r = link->Rec();
        if (r.Get(RecCommand::Kind) == 1) {
            const uint8_t mode = r.Get(RecCommand::WindowMode);
            std::string data = link->ReadDataBytes();
            // The extra window data is passed on for window modes 2, 4 and 7 alone, and only when
            // at least 22 bytes are stored. In the other cases the script gets a null pointer.
            const bool withData = (mode == 2 || mode == 4 || mode == 7) && data.size() >= 22;
            out += PageLinkScript(body, 1, r.Get(RecCommand::ShowAs) != 0, r.Get(RecCommand::WindowName),
                                  withData ? &data : nullptr, r.Get(RecCommand::Anchor), r.Get(RecCommand::Target));
        } else if (r.Get(RecCommand::Kind) == 2) {
            out += CloseWindowScript(body, 0, r.Get(RecCommand::WindowName));
        }
        break;
    }
    case 14: {
        // HTML allows no anchor inside another, so an open link is closed before the named anchor
        // and opened again after it. The pointer is saved first because CloseLink clears it. A
        // reference of 12 gives the name an12.
        TNXHoggetto* link = body.CurrentLink;
        out += CloseLink(body);
        // XHTML (the e-book's pages) names an anchor by its id.
        out += std::string(body.Mode() == 3 ? "<a id=\"an" : "<a name=\"an") +
               std::to_string(marker.Rec().Get(RecMarker::Reference)) + "\"></a>";
        if (link) {
            body.CurrentLink = link;
            out += LinkOpenTag(body, *link) + ">";
        }
        break;
    }
    default:
        break;
    }
}

void WritePicture(THtmlBodyWriter& body, TNXHoggetto& object)
{
    // Clearing the flag records that the cell has content, so that closing the cell does not fill
    // it with a space.
    body.CellEmpty = false;
    const TObjectRecord& r = object.Rec();
    TNXHoggetto* main = Picture(body, r.Get(RecPicture::MainImage));
    TNXHoggetto* low = Picture(body, r.Get(RecPicture::LowResImage));
    TNXHoggetto* over = Picture(body, r.Get(RecPicture::HoverImage));
    for (TNXHoggetto* p : {main, low, over})
        if (p)
            AddOnce(body.Lists().FileList, p);
    const std::string index = Hex6(object);
    const bool ebook = body.Mode() == 3;
    std::string out;

    bool hasMap = false;
    // One zone with a link id other than -1 is enough for a map. The same flag decides on the map
    // here and on the image's reference to it below, so the two always appear together.
    for (int z = 0; z < RecZone::Count; ++z)
        hasMap = hasMap || r.Int32At(RecPicture::Zones + z * RecZone::Size + RecZone::LinkId) != -1;
    if (hasMap) {
        out += "<map name=\"ma" + index + "\" id=\"ma" + index + "\">\n";
        for (int z = 0; z < RecZone::Count; ++z) {
            const int base = RecPicture::Zones + z * RecZone::Size;
            const int32_t linkId = r.Int32At(base + RecZone::LinkId);
            TNXHoggetto* link = linkId == -1 ? nullptr : body.Book().FindObjectById(linkId);
            if (!IsLive(link))
                continue;
            const int left = r.Int16At(base + RecZone::Left), top = r.Int16At(base + RecZone::Top);
            // A zone stores its corner and its size, while the area needs two corners: left 10,
            // top 20, width 100 and height 40 become 10,20,110,60.
            const int right = left + r.Int16At(base + RecZone::Width);
            const int bottom = top + r.Int16At(base + RecZone::Height);
            out += "<area coords=\"" + std::to_string(left) + "," + std::to_string(top) + "," +
                   std::to_string(right) + "," + std::to_string(bottom) + "\" " + LinkHrefAttr(body, *link);
            const std::string name = link->GetName();
            // XHTML requires an alternative text on every area, so an e-book gets an empty one
            // when there is no name to show or ExpAlt is off.
            if (body.Writer().ExpAlt && !name.empty())
                out += " alt=\"" + HtmlAttributeValue(MakeAttributeSafe(name)) + "\" title=\"" +
                       HtmlAttributeValue(MakeAttributeSafe(name)) + "\"";
            else if (ebook)
                out += " alt=\"\"";
            out += " />\n";
        }
        out += "</map>\n";
    }

    // The mouse handlers sit on a link around the image. A link that is already open is closed and
    // opened again with the handlers, and then stays open for the text that follows. Without one,
    // a link to the page itself is made just for the image, and this flag closes it again at the
    // end.
    const bool ownLink = over && !body.CurrentLink;
    if (over) {
        if (body.CurrentLink) {
            TNXHoggetto* link = body.CurrentLink;
            out += CloseLink(body);
            // CloseLink has cleared the pointer; it is set again because the link really is open
            // from here on. The tag is still without its closing bracket, which comes after the
            // handlers below.
            body.CurrentLink = link;
            out += LinkOpenTag(body, *link);
        } else {
            out += "<a " + LinkHrefAttr(body, body.Page());
        }
        // The handlers below call a script function and show a second image, so both needs are
        // noted in the page's lists. The "i" name they pass must match the name given to the image
        // further down.
        body.Lists().ScriptFlags |= ScriptFlag::Browser | ScriptFlag::Rollover;
        AddOnce(&body.Lists().Preload, over);
        out += " onMouseOver=\"VortaF_over('i" + index + "','" + JsStringValue(Name(body, over), false) +
               "');\" onMouseOut=\"VortaF_over('i" + index + "','" + JsStringValue(Name(body, main), false) +
               "');\" >";
    }

    out += "<img src=\"" + Name(body, main) + "\"";
    const uint8_t align = r.Get(RecPicture::Align);
    if (!ebook) {
        const uint8_t border = r.Get(RecPicture::Border);
        // A border byte of 255 stands for no border and is written as 0.
        out += " border=\"" + std::to_string(border == 255 ? 0 : border) + "\"";
        // An alignment of 255 means a freely placed picture, where left and top each have their
        // own choice of percent or pixels. Values 0 to 5 select a name from the table below, and
        // the others write no alignment.
        if (align == 255) {
            out += " style=\"position:absolute;left:" + std::to_string(r.Get(RecPicture::FloatLeft)) +
                   (r.Get(RecPicture::FloatLeftPercent) ? "%" : "px") +
                   ";top:" + std::to_string(r.Get(RecPicture::FloatTop)) +
                   (r.Get(RecPicture::FloatTopPercent) ? "%" : "px") + ";\"";
        } else {
            static constexpr std::array<const char*, 6> kAlign{"left", "right", "center", "top", "middle", "bottom"};
            if (align < kAlign.size())
                out += std::string(" align=\"") + kAlign[align] + "\"";
        }
    }
    const std::string alt = r.Get(RecPicture::AltText);
    // XHTML requires an alternative text on every image, so an e-book gets a placeholder where the
    // others simply omit the attribute.
    if (!alt.empty())
        out += " alt=\"" + HtmlAttributeValue(MakeAttributeSafe(alt)) + "\"";
    else if (ebook)
        out += " alt=\"unspecified\"";
    // This is the name by which the mouse handlers find the image, so it is written only when
    // there is a hover image.
    if (over)
        out += " name=\"i" + index + "\"";
    if (hasMap)
        out += " usemap=\"#ma" + index + "\"";
    if (low && !ebook)
        out += " lowsrc=\"" + Name(body, low) + "\"";
    out += " width=\"" + std::to_string(r.Get(RecPicture::Width)) + "\" height=\"" +
           std::to_string(r.Get(RecPicture::Height)) + "\"";
    out += ExtraAttributes(body, object) + " />";
    if (ownLink)
        out += "</a>";
    body.Buffer() += out;
}

// Splits the stored text at CR, LF or CR LF, and stops at the first zero byte. Empty lines inside
// the text are kept, because the caller counts lines by position: "A", CR LF, "B", LF, LF, "C"
// gives the four lines "A", "B", "" and "C". An empty rest after the last break is not a line.
std::vector<std::string> DataLines(const TNXHoggetto& object)
{
    std::vector<std::string> lines;
    std::string line;
    const std::string text = object.ReadDataBytes();
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\0')
            break;
        if (ch == '\r' || ch == '\n') {
            lines.push_back(line);
            line.clear();
            // The LF of a CR LF pair is skipped here; otherwise each such pair would add an empty
            // line and shift the groups of three that the option list reads.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += ch;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void WriteFormField(THtmlBodyWriter& body, TNXHoggetto& field)
{
    body.CellEmpty = false;
    const TObjectRecord& r = field.Rec();
    // Name and value are escaped once here and inserted below as they are; escaping them again
    // would show the escapes to the reader.
    const std::string name = HtmlAttributeValue(r.Get(RecFormField::Name));
    const std::string value = HtmlAttributeValue(r.Get(RecFormField::Value));
    const bool hasValue = r.Get(RecFormField::ShowValue) != 0;
    std::string out;
    switch (field.Subtype()) {
    case 1:
    case 2:
    case 3:
        out += "<input";
        if (field.Subtype() == 2)
            out += " type=\"password\"";
        else if (field.Subtype() == 3)
            out += " type=\"file\"";
        out += " name=\"" + name + "\"";
        if (hasValue)
            out += " value=\"" + value + "\"";
        out += " size=\"" + std::to_string(r.Get(RecFormField::Width)) + "\"" + ExtraAttributes(body, field) + "/>\n";
        break;
    case 4: {
        out += "<textarea name=\"" + name + "\" rows=\"" + std::to_string(r.Get(RecFormField::Rows)) + "\" cols=\"" +
               std::to_string(r.Get(RecFormField::Columns)) + "\"" + ExtraAttributes(body, field) + ">\n";
        if (hasValue) {
            try {
                // The text is read and cut before anything of it is appended, so a failed read
                // leaves the output as it was and the end tag still follows.
                std::string text = field.ReadDataBytes();
                if (const size_t zero = text.find('\0'); zero != std::string::npos)
                    text.resize(zero);
                out += HtmlTextValue(text);
            } catch (const std::exception&) {
                // An unreadable value leaves the area empty.
            }
        }
        out += "\n</textarea>";
        break;
    }
    case 5:
    case 6:
    case 7: {
        static constexpr std::array<const char*, 3> kKinds{"hidden", "radio", "checkbox"};
        // Subtypes 5, 6 and 7 select entries 0, 1 and 2 of the kinds, so the subtraction must
        // follow the case labels if they change.
        out += std::string("<input type=\"") + kKinds[field.Subtype() - 5] + "\" name=\"" + name + "\" value=\"" +
               value + "\" ";
        // A hidden field has no checked state. XHTML knows no attribute without a value, which is
        // why mode 3 writes the long form here and for the lists below.
        if (field.Subtype() != 5 && r.Get(RecFormField::Checked) != 0)
            out += body.Mode() == 3 ? "checked=\"checked\" " : "checked ";
        out += ExtraAttributes(body, field) + "/>\n";
        break;
    }
    case 8:
    case 9: {
        out += "<select name=\"" + name + "\"";
        if (field.Subtype() == 8) {
            out += " size=\"" + std::to_string(r.Get(RecFormField::Width)) + "\"";
            if (r.Get(RecFormField::MultiSelect) != 0)
                out += body.Mode() == 3 ? " multiple=\"multiple\"" : " multiple";
        }
        out += ExtraAttributes(body, field) + ">\n";
        const std::vector<std::string> lines = DataLines(field);
        // An option takes three lines: label, value and mark. Lines missing at the end count as
        // empty: "Red", "r", "X", "Blue" gives Red with value r, selected, and Blue with an empty
        // value, not selected.
        for (size_t i = 0; i < lines.size(); i += 3) {
            const std::string& label = lines[i];
            const std::string optionValue = i + 1 < lines.size() ? lines[i + 1] : std::string();
            const std::string mark = i + 2 < lines.size() ? lines[i + 2] : std::string();
            out += "<option value=\"" + HtmlAttributeValue(optionValue) + "\"";
            // Only the first character of the mark counts; X or Y in either case selects the
            // option.
            if (!mark.empty() && std::string_view("XYxy").find(mark.front()) != std::string_view::npos)
                out += body.Mode() == 3 ? " selected=\"selected\"" : " selected";
            out += ">" + HtmlTextValue(label) + "</option>\n";
        }
        out += "</select>";
        break;
    }
    case RecFormField::FloatingFrame: {
        const int marginHeight = r.Get(RecFloatingFrame::MarginHeight);
        const int marginWidth = r.Get(RecFloatingFrame::MarginWidth);
        out += "<iframe";
        // One margin other than zero is enough to write both, and the frame then keeps its default
        // border. Only when both are zero is the border switched off.
        if (marginHeight != 0 || marginWidth != 0)
            out += " marginheight=\"" + std::to_string(marginHeight) + "\" marginwidth=\"" +
                   std::to_string(marginWidth) + "\"";
        else
            out += " frameborder=\"0\"";
        // XHTML 1.1 (the e-book's pages) has no name on a frame: its id.
        if (!name.empty())
            out += (body.Mode() == 3 ? " id=\"" : " name=\"") + name + "\"";
        const std::string unit = r.Get(RecFloatingFrame::SizeInPercent) == 1 ? "%" : "";
        out += " height=\"" + std::to_string(r.Get(RecFloatingFrame::Height)) + unit + "\" width=\"" +
               std::to_string(r.Get(RecFloatingFrame::Width)) + unit + "\"";
        TNXHoggetto* page = body.Book().FindObjectById(r.Get(RecFloatingFrame::Page));
        if (IsLive(page)) {
            // A page of the site keeps its frame set; another is shown alone.
            // An e-book has one file per page, the one its own pages name:
            // the frame shows that file, which the export then writes.
            const bool ebook = body.Mode() == 3;
            const bool sitePage = r.Get(RecFloatingFrame::NestedFrames) != 0;
            if (!sitePage || ebook)
                AddOnce(body.Lists().TwinList, page);
            // Variant 3 is used throughout an e-book, 0 for a page with its frame set and 1 for a
            // page alone. For 3 and 1 the page has just been put into TwinList, so this choice and
            // the condition above must stay in step.
            const int variant = ebook ? 3 : sitePage ? 0 : 1;
            out += " src=\"" + HtmlHrefValue(body.Writer().ObjectAddress(page, variant)) + "\"";
        }
        out += std::string(" scrolling=\"") + (r.Get(RecFloatingFrame::ScrollBars) == 1 ? "yes" : "no") + "\"";
        if (body.Mode() != 3) {
            out += " bordercolor=\"#" +
                   ColorToHex(ColorToRGB(static_cast<uint32_t>(r.Get(RecFloatingFrame::BorderColor)))) + "\"";
            // A value past the four known targets writes no target attribute.
            const uint8_t target = r.Get(RecFloatingFrame::LinksInside);
            if (target < kFrameTargets.size())
                out += std::string(" target=\"") + kFrameTargets[target] + "\"";
        }
        out += ExtraAttributes(body, field) + ">\n</iframe>\n";
        break;
    }
    default:
        break;
    }
    body.Buffer() += out;
}

void WriteButton(THtmlBodyWriter& body, TNXHoggetto& button)
{
    body.CellEmpty = false;
    const TObjectRecord& r = button.Rec();
    const uint8_t kind = button.Subtype();
    TNXHoggetto* picture = Picture(body, r.Get(RecButton::Image));
    // An image may be named and yet not be live, so this is kept apart from picture: the id
    // decides the kind of button, the picture whether there is a file to show. A reset button
    // whose named image is not live writes nothing.
    const bool hasPictureId = r.Get(RecButton::Image) != -1;
    TNXHoggetto* link = r.Get(RecButton::Target) == -1 ? nullptr : body.Book().FindObjectById(r.Get(RecButton::Target));
    if (!IsLive(link))
        link = nullptr;
    const std::string size = " width=\"" + std::to_string(r.Get(RecButton::Width)) + "\" height=\"" +
                             std::to_string(r.Get(RecButton::Height)) + "\"";
    std::string out;
    // HTML has no reset button made of an image, so it becomes a linked image whose click resets
    // the form. Scripts count the forms of a page from 0: after the third form has been opened the
    // index is 2. With no form opened yet it stays at 0.
    if ((kind == 3 || kind == 4) && hasPictureId) {
        if (picture) {
            AddOnce(body.Lists().FileList, picture);
            out += "<a href=\"#\" onclick=\"document.forms[" + std::to_string(std::max(0, body.FormsOpened - 1)) +
                   "].reset()\"><img src=\"" + Name(body, picture) + "\" border=\"0\"" + size + " alt=\"\"/></a>\n";
        }
        body.Buffer() += out;
        return;
    }
    const bool imageButton = kind == 2 || (kind == 1 && hasPictureId);
    // Indexed by the button's kind; a kind past the end becomes a submit button.
    static constexpr std::array<const char*, 5> kTypes{"submit", "submit", "image", "reset", "reset"};
    // A button with a live link becomes a plain button, so that a click runs the link's script and
    // does not submit the form. An image button keeps its type and gets the script in addition.
    if (imageButton)
        out += "<input type=\"image\"";
    else if (link)
        out += "<input type=\"button\"";
    else
        out += std::string("<input type=\"") + kTypes[kind < kTypes.size() ? kind : 0] + "\"";
    const std::string name = r.Get(RecButton::Name);
    // A button that leads to a link is written without its name; one without a link keeps it.
    if (!link && !name.empty())
        out += " name=\"" + HtmlAttributeValue(name) + "\"";
    if (imageButton) {
        if (picture) {
            AddOnce(body.Lists().FileList, picture);
            out += " src=\"" + Name(body, picture) + "\" border=\"0\"";
        }
        out += size;
    }
    out += " value=\"" + HtmlAttributeValue(r.Get(RecButton::Caption)) + "\"" + ExtraAttributes(body, button);
    if (link)
        out += LinkOnClickAttr(body, *link);
    out += "/>\n";
    body.Buffer() += out;
}

void WriteFormStart(THtmlBodyWriter& body, TNXHoggetto& form)
{
    std::string& buffer = body.Buffer();
    // The form has to enclose the block in which its marker stands, though that block's tag is
    // already in the buffer. The text from the last div on is therefore cut off and put back
    // behind the form's tag. If the buffer has 100 characters and that div begins at 60, the last
    // 40 move. Without a div the whole buffer moves.
    const size_t div = buffer.rfind("<div");
    const size_t from = div == std::string::npos ? 0 : div;
    const std::string taken = buffer.substr(from);
    buffer.resize(from);
    const TObjectRecord& r = form.Rec();
    std::string out;
    // HTML forms cannot be nested, so a form still open ends before the new one begins.
    if (body.FormOpen)
        out += "</form>";
    out += "<form ";
    const uint8_t kind = form.Subtype();
    const std::string action = HtmlAttributeValue(RecordTextIfSet(r, RecFormStart::Action));
    if (kind == 1 || kind == 2) {
        out += std::string("target=\"_top\" method=\"") + (kind == 1 ? "get" : "post") + "\" action=\"" + action +
               "\"";
        // A flag or field filled with 0xFF was never set.
        const uint8_t hasEncoding = r.Get(RecFormStart::HasEncoding);
        const std::string encoding = RecordTextIfSet(r, RecFormStart::Encoding);
        if (hasEncoding != 0 && hasEncoding != 0xFF && !encoding.empty())
            out += " enctype=\"" + HtmlAttributeValue(encoding) + "\"";
    } else if (kind == 4) {
        // For this kind the action field holds a mail address, and the content is sent as plain
        // text. Kinds other than 1, 2 and 4 get an empty action.
        out += "method=\"post\" action=\"mailto:" + action + "\" enctype=\"text/plain\"";
    } else {
        out += "action=\"\"";
    }
    out += ExtraAttributes(body, form) + ">\n" + taken;
    buffer += out;
    // The count gives WriteButton the number of the current form. FormDepth keeps how many tables
    // were open when the form began, so that the end of a cell can be related to the form's level.
    ++body.FormsOpened;
    body.FormOpen = true;
    body.FormDepth = body.Tables.size();
}

// Mode 3 has two switches: OpfMultimedia covers subtypes up to 4 and OpfFlashCustom the higher
// ones. In the other modes every subtype counts.
bool CountsInMode(THtmlBodyWriter& body, uint8_t subtype)
{
    if (body.Mode() != 3)
        return true;
    return subtype <= 4 ? body.Writer().OpfMultimedia : body.Writer().OpfFlashCustom;
}

void WriteMedia(THtmlBodyWriter& body, TNXHoggetto& object)
{
    const TObjectRecord& r = object.Rec();
    const uint8_t subtype = object.Subtype();
    // A media object that is not live is treated as missing from here on, so the tests below need
    // only look for null.
    TNXHoggetto* media = object.GetAuxObject();
    if (!IsLive(media))
        media = nullptr;
    const bool counts = media && CountsInMode(body, subtype);
    // A custom component is a template and not a file to copy; the files it names are noted while
    // ExpandComponentTemplate runs.
    if (counts && media->Type() != T(TOggettiHel::custom))
        AddOnce(body.Lists().FileList, media);
    const std::string width = MediaSize(object, false), height = MediaSize(object, true);
    const bool hidden = r.Get(RecMedia::Action) != 0;
    const int loops = r.Get(RecMedia::Loops);
    std::string out;
    if (subtype >= 1 && subtype <= 4) {
        // Subtypes 3 and 4 have a visible area and so get a width and height; for 1 and 2 these
        // are left out.
        const bool video = subtype >= 3;
        if (counts) {
            out += "<embed src=\"" + Name(body, media) + "\"";
            if (video)
                out += " width=\"" + width + "\" height=\"" + height + "\"";
            // A hidden player starts by itself. For video only -1 means an endless loop and any
            // count gives "false"; for the others a negative value is endless and a count is
            // written out, so 3 gives "3".
            if (hidden) {
                if (video)
                    out += " controller=\"false\" autostart=\"true\" loop=\"" +
                           std::string(loops == -1 ? "true" : "false") + "\"";
                else
                    out += " autostart=\"true\" hidden=\"true\" loop=\"" +
                           (loops < 0 ? std::string("true") : std::to_string(loops)) + "\"";
            } else {
                // In a visible player a loop count of 0 means that the reader starts it; any other
                // count leaves the player's default.
                if (loops == 0)
                    out += " autostart=\"false\"";
                out += " controls=\"smallconsole\" controller=\"true\"";
            }
            if (video) {
                if (BookText::Lower(BookText::Extension(media->GetFileName())) == ".mov")
                    out += std::string(" pluginspage=\"") + kQuickTimePage + "\"";
                body.CellEmpty = false;
            }
            out += ExtraAttributes(body, object) + ">\n";
        }
        // The poster does not depend on counts: with the media it stands inside the embed element,
        // and without it the image alone is shown in its place.
        if (TNXHoggetto* poster = Picture(body, r.Get(RecMedia::Poster))) {
            AddOnce(body.Lists().FileList, poster);
            out += "<img border=\"0\" alt=\"" + HtmlAttributeValue(MakeAttributeSafe(poster->GetName())) +
                   "\" src=\"" + Name(body, poster) + "\" height=\"" + height + "\" width=\"" + width + "\" />";
        }
        if (counts)
            out += "</embed>\n";
    } else if (subtype == 5) {
        // This subtype carries its whole markup in its own attribute text, so it is written even
        // when there is no live media object.
        if (body.Mode() != 3 || body.Writer().OpfFlashCustom) {
            body.CellEmpty = false;
            out += ExpandObjectText(body, &object, AttributeText(object));
        }
    } else if (subtype == RecMedia::Custom) {
        if (body.Mode() != 3 || body.Writer().OpfFlashCustom) {
            body.CellEmpty = false;
            out += ExpandComponentTemplate(body, object, media);
        }
    }
    body.Buffer() += out;
}

} // namespace

// Ends the innermost table and goes back to the state saved when it was opened; without an open
// table it gives nothing. The content of the last cell is closed first, then the form belonging to
// it, and last the cell, row and table, so the tags nest.
std::string CloseTopTable(THtmlBodyWriter& body)
{
    if (body.Tables.empty())
        return {};
    std::string out = body.CellEmpty ? "&#160;" : "";
    out += "\n" + body.CloseParagraph(false) + body.CloseFormOfCell() + "</td></tr></table>";
    body.CellEmpty = false;
    // The value is copied out because the next line destroys the entry that holds it.
    const bool paragraphWasOpen = body.Tables.back().ParagraphWasOpen;
    body.Tables.pop_back();
    // Takes back the state that WriteTableStart pushed. Everything below works on the paragraph
    // around the table, so the order matters: closing the last cell needed the cell's state,
    // above.
    body.States().Pop();
    // The cells closed their own formatting.
    THt2State& state = body.State();
    // Clears the two lowest style bits and keeps the others, so 7 becomes 4. CloseInlineTags then
    // works from what is left.
    state.SetStyle(static_cast<uint8_t>(state.Style() & ~3));
    state.Position = 0;
    state.FontTagOpen = false;
    out += CloseInlineTags(state, body.Strict());
    // The paragraph that was open when the table began gets its end tags only now, behind the
    // table; after that no paragraph counts as open.
    if (paragraphWasOpen)
        out += CloseParagraphTags(state, body.Mode());
    body.ParagraphOpen = false;
    return out;
}

// Passing the body on gives the references their page and lists, and object supplies the size for
// "!RefX:" and "!RefY:".
std::string ExpandObjectText(THtmlBodyWriter& body, TNXHoggetto* object, const std::string& text)
{
    return ExpandReferences(body.Writer(), &body, object, text);
}

// Fills the prototype's template with the values of one media object. The template is the
// prototype's attribute text; its data holds the file ids and property definitions, and the data
// of media holds the values. A missing prototype, an empty template or data shorter than its
// leading count gives empty text.
std::string ExpandComponentTemplate(THtmlBodyWriter& body, TNXHoggetto& media, TNXHoggetto* prototype)
{
    if (!IsLive(prototype))
        return {};
    const std::string tmpl = AttributeText(*prototype);
    const std::string definitions = prototype->ReadDataBytes();
    if (tmpl.empty() || definitions.size() < 4)
        return {};
    TMemoryStream stream(definitions);
    // The data begins with the length in bytes of a list of file ids of four bytes each, so 12
    // announces three ids. The loop also stops when the data runs out. It must read the whole
    // list, because the definitions loaded next start where it leaves the stream.
    const int32_t bytes = stream.ReadInteger();
    std::vector<int32_t> files;
    for (int32_t i = 0; i + 4 <= bytes && stream.Remaining() >= 4; i += 4)
        files.push_back(stream.ReadInteger());
    TKoPropLoader props;
    props.LoadDefinitions(stream);
    // The definitions come from the prototype and are loaded first, as the values stored with this
    // object are then read into them.
    TMemoryStream values(media.ReadDataBytes());
    props.LoadValues(values);

    TNXHtoHtml& writer = body.Writer();
    std::vector<TNXHoggetto*>* fileList = body.Lists().FileList;
    std::string out;
    size_t pos = 0;
    const char* end = tmpl.data() + tmpl.size();
    while (pos < tmpl.size()) {
        // The shorter "!Re" is searched for because the component keys "!ReCF:" and "!ReCP:" do
        // not begin with "!Ref".
        const size_t at = tmpl.find("!Re", pos);
        if (at == std::string::npos) {
            out.append(tmpl, pos, std::string::npos);
            break;
        }
        out.append(tmpl, pos, at - pos);
        const std::string key = tmpl.substr(at, 6);
        uint32_t index = 0;
        if (key == "!ReCF:" && ReadHex8(tmpl.data() + at + 6, end, index)) {
            // The number is a place in the list of files, counted from 0, so "!ReCF:00000001"
            // names the second one. A place past the end writes nothing, and the reference still
            // disappears from the text.
            if (index < files.size())
                out += NameOf(writer, body.Book().FindObjectById(files[index]), fileList);
            pos = at + 14;
        } else if (key == "!ReCP:" && tmpl.find('!', at + 6) != std::string::npos) {
            // The property's name lies between the key and the next exclamation mark:
            // "!ReCP:title!" asks for title. An unknown name leaves nothing in the text.
            const size_t close = tmpl.find('!', at + 6);
            const TProp* prop = props.FindProp(tmpl.substr(at + 6, close - at - 6));
            if (prop) {
                switch (prop->Kind) {
                case pkColor:
                    // The first character is dropped and the next six are taken, so "#FF8000"
                    // gives "FF8000". The test for an empty value must stay, because substr throws
                    // when it starts past the end.
                    out += prop->Value.empty() ? std::string("000000") : HtmlAttributeValue(prop->Value.substr(1, 6));
                    break;
                case pkPage:
                case pkPicture:
                case pkInternalFile: {
                    int32_t id = 0;
                    const char* first = prop->Value.data();
                    const auto [last, error] = std::from_chars(first, first + prop->Value.size(), id);
                    // The whole value has to be a number: "12" is looked up, while "12a" is
                    // ignored.
                    if (error == std::errc() && last == first + prop->Value.size())
                        out += NameOf(writer, body.Book().FindObjectById(id), fileList);
                    break;
                }
                case pkString:
                case pkNumber:
                case pkFontName:
                case pkFontStyle:
                case pkExternalFile:
                    out += HtmlAttributeValue(prop->Value);
                    break;
                default:
                    break;
                }
            }
            pos = close + 1;
        } else if ((key == "!RefX:" || key == "!RefY:") && tmpl.size() - at >= 14) {
            out += MediaSize(media, key == "!RefY:");
            pos = at + 14;
        } else {
            // Other references, such as "!RefI:", are not expanded here and stay in the text as
            // written. Moving on by the three copied characters keeps the loop advancing.
            out += "!Re";
            pos = at + 3;
        }
    }
    return out;
}

std::string TNXHtoHtml::ExpandText(const std::string& text)
{
    // With no page and no object, complete references to inserted pages, keywords, sizes and the
    // page's name disappear from the text, while those to objects still become addresses.
    return ExpandReferences(*this, nullptr, nullptr, text);
}

void TNXHdefaultObjectWriter::WriteObjectTag(THtmlBodyWriter& body)
{
    uint32_t id = 0;
    const bool read = ReadReference(body, id);
    // The tag is skipped before the result is looked at, so a reference that cannot be read or
    // leads to no live object is dropped and writing goes on behind it.
    body.SkipPastTagEnd();
    if (!read)
        return;
    // The top byte of the reference is the object's type and the low 24 bits its index: 0x0B000012
    // means type 11, index 18.
    TNXHoggetto* object = body.Book().FindObject(static_cast<int>(id >> 24), static_cast<int32_t>(id & 0xFFFFFF));
    if (!IsLive(object))
        return;
    switch (object->Type()) {
    case T(TOggettiHel::testoHtml):
    case T(TOggettiHel::internetLink):
    case T(TOggettiHel::zipLink):
    case T(TOggettiHel::genLink):
    case T(TOggettiHel::programma):
    case T(TOggettiHel::speclink): {
        // Links cannot be nested, so an open one ends before the new one starts. CloseLink closes
        // the formatting only when a link was open, hence the separate call after it for the other
        // case.
        std::string out = CloseLink(body);
        out += body.CloseOpenFormatting();
        // What a link leads to has to be exported with the page: for genLink that is the object
        // itself, for programma its auxiliary object.
        if (object->Type() == T(TOggettiHel::genLink))
            AddOnce(body.Lists().FileList, object);
        else if (object->Type() == T(TOggettiHel::programma))
            AddOnce(body.Lists().FileList, object->GetAuxObject());
        body.CurrentLink = object;
        body.Buffer() += out + LinkOpenTag(body, *object) + ">";
        break;
    }
    case T(TOggettiHel::immagine):
    case T(TOggettiHel::mappaClic):
        // Images and click maps reach a page through the objects that use them, so a direct
        // reference is reported and writes nothing.
        ShowError("bug: ogg immagine non deve + esser presente qui");
        break;
    case T(TOggettiHel::tabellaHtml):
        WriteTableStart(body, *object);
        break;
    case T(TOggettiHel::shortObj):
        WriteMarker(body, *object);
        break;
    case T(TOggettiHel::immagineNew):
        WritePicture(body, *object);
        break;
    case T(TOggettiHel::inputStat):
        WriteFormField(body, *object);
        break;
    case T(TOggettiHel::bottoneCGI):
        WriteButton(body, *object);
        break;
    case T(TOggettiHel::inizioForm):
        WriteFormStart(body, *object);
        break;
    case T(TOggettiHel::multiMedia):
        WriteMedia(body, *object);
        break;
    default:
        break;
    }
}

// Called at the start of a table and at each cell separator after it: ends the cell before, if
// there is one, and opens the next. The markup is returned and not appended, so the caller decides
// where it goes. Without an open table the result is empty.
std::string TNXHdefaultObjectWriter::WriteTableCell(THtmlBodyWriter& body)
{
    body.BlankRun = false;
    if (body.Tables.empty())
        return {};
    THtmlBodyWriter::TOpenTable& open = body.Tables.back();
    const TObjectRecord& r = open.Table->Rec();
    const int columns = r.Get(RecTable::Columns);
    const int rows = r.Get(RecTable::Rows);
    // A table without columns would divide by zero below.
    if (columns == 0)
        return {};
    // The number of the cell counted from 0, row by row. With 3 columns and 2 rows, 3 opens the
    // second row, 4 is its middle cell, and 6, the separator behind the last cell, ends the table.
    const int a = open.Cells++;
    std::string out;
    if (a < columns * rows) {
        const int column = a % columns;
        if (column != 0) {
            out += body.CloseParagraph(body.CellEmpty) + body.CloseFormOfCell() + "</td>\n";
        } else {
            if (a > 0)
                out += body.CloseParagraph(body.CellEmpty) + body.CloseFormOfCell() + "</td></tr>\n";
            out += "<tr>\n";
        }
        // The state and the empty flag are reset only after the previous cell has been closed
        // above, as that closing still depends on them.
        body.State().Reset();
        body.CellEmpty = true;
        out += "<td";
        // The record has room for the widths of MaxColumns columns; a column past that gets no
        // width, which keeps the reads inside the field.
        if (column < RecTable::MaxColumns) {
            const uint8_t kind = r.ByteAt(RecTable::ColumnKinds.offset + column);
            const int16_t width = r.Int16At(RecTable::ColumnSizes + 2 * column);
            // XHTML 1.1 (the e-book's pages) gives a cell its width by style.
            const bool xhtml = body.Mode() == 3;
            // Kind 0 is a width in percent and kind 1 one in pixels; a column of any other kind is
            // left to the browser.
            if (kind == 0)
                out += xhtml ? " style=\"width:" + std::to_string(width) + "%\""
                             : " width=\"" + std::to_string(width) + "%\"";
            else if (kind == 1)
                out += xhtml ? " style=\"width:" + std::to_string(width) + "px\""
                             : " width=\"" + std::to_string(width) + "\"";
        }
        const uint8_t valign = r.Get(RecTable::Alignment);
        out += std::string(" valign=\"") + kVAlignNames[valign < 3 ? valign : 0] + "\"";
        const std::string cells = open.Table->ReadDataBytes();
        // The table's data holds one background value of four bytes per cell, so cell 4 needs at
        // least 20 bytes. Where the data is shorter, the remaining cells simply have no background
        // of their own.
        if (cells.size() >= 4 * static_cast<size_t>(a + 1)) {
            int32_t value = 0;
            std::memcpy(&value, cells.data() + 4 * a, 4); // little-endian like the book file
            out += " " + CellBackgroundAttr(body, value);
        }
        out += ">\n";
    } else if (a == columns * rows) {
        // This removes the table's entry from the stack, so the references open and r must not be
        // used after it.
        out += CloseTopTable(body);
    }
    body.ParagraphOpen = false;
    return out;
}

std::string TNXHdefaultObjectWriter::ExpandAttributeText(TNXHtoHtml& writer, TNXHtesto& page, THtmlPageLists& lists)
{
    const std::string text = AttributeText(page);
    if (text.empty())
        return {};
    // The head text is expanded like any attribute text, with the page as
    // the page being written.
    std::string scratch;
    // The body writer needs a buffer, but the result is the returned text, so scratch is thrown
    // away. The lists are the caller's own, so files and pages named in the text are still
    // collected for the page.
    THtmlBodyWriter body(writer, page, scratch, lists);
    return ExpandObjectText(body, &page, text);
}
