#include "convert/uNXHtoHtml_body.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"

#include <array>
#include <cstring>

// The default object writer: links and tables.

namespace {

constexpr std::array<const char*, 3> kVAlignNames{"top", "middle", "bottom"};

bool ReadReference(THtmlBodyWriter& body, uint32_t& id)
{
    const char* p = body.Cursor();
    if (body.End() - p < 10)
        return false;
    uint32_t value = 0;
    for (int k = 2; k < 10; ++k) {
        if (p[k] == '\0' || !std::strchr("0123456789abcdefABCDEF", p[k]))
            return false;
        value = (value << 4) | static_cast<uint32_t>(HexDigitValue(p[k]));
    }
    id = value;
    return true;
}

std::string CellBackgroundAttr(THtmlBodyWriter& body, int32_t value)
{
    if (value >= 0 && value < 0x1000000)
        return " bgcolor=\"#" + ColorToHex(static_cast<uint32_t>(value)) + "\"";
    if (value >= 0x3000000 && value <= 0x3FFFFFF) {
        TNXHoggetto* picture = body.Book().FindObject(T(TOggettiHel::immagine), value & 0xFFFFFF);
        if (!picture || picture->IsFree())
            return {};
        AddOnce(body.Lists().FileList, picture);
        return " background=\"" + HtmlHrefValue(body.Writer().ObjectFileName(picture, body.Variant())) + "\"";
    }
    return {};
}

std::string LinkOpenTag(THtmlBodyWriter& body, TNXHoggetto& link)
{
    std::string out = "<a ";
    if (!(body.Mode() == 3 && body.Writer().NoStyle))
        out += "class=\"s" + std::to_string(body.StyleIndex) + "\" ";
    if (link.Type() != T(TOggettiHel::speclink))
        out += "href=\"" + HtmlHrefValue(body.Writer().ObjectFileName(&link, 0)) + "\"";
    return out;
}

void WriteTableStart(THtmlBodyWriter& body, TNXHoggetto& table)
{
    body.BlankRun = false;
    body.CellEmpty = false;
    body.ListCounter = 1;
    std::string out;
    // Nothing that is open in the paragraph crosses into the table.
    if (body.CurrentLink) {
        out += body.CloseOpenFormatting() + "</a>";
        body.CurrentLink = nullptr;
    }
    out += body.CloseOpenFormatting();
    const int alignment = body.State().Alignment();
    const int rightMargin = body.State().RightMargin();
    body.States().Push();
    body.State().Reset();
    body.Tables.push_back({&table, 0, body.ParagraphOpen});

    const TObjectRecord& r = table.Rec();
    out += "<table";
    if (alignment == 1)
        out += " style=\"margin-left:auto;margin-right:" + body.LengthText(rightMargin) + "\"";
    else if (alignment == 2)
        out += " style=\"margin-left:auto;margin-right:auto\"";
    const std::string width = r.Get(RecTable::WidthInPercent) == 1
                                  ? std::to_string(r.Get(RecTable::WidthPercent)) + "%"
                                  : std::to_string(r.Get(RecTable::WidthPixels));
    out += " width=\"" + width + "\" border=\"" + std::to_string(r.Get(RecTable::Border)) + "\" cellpadding=\"" +
           std::to_string(r.Get(RecTable::CellPadding)) + "\" cellspacing=\"" +
           std::to_string(r.Get(RecTable::CellSpacing)) + "\"";
    out += CellBackgroundAttr(body, r.Get(RecTable::Background));
    out += ">\n";
    body.Buffer() += out;
    body.Buffer() += body.Writer().ObjectWriter().WriteTableCell(body);
    body.ParagraphOpen = false;
}

} // namespace

void TNXHdefaultObjectWriter::WriteObjectTag(THtmlBodyWriter& body)
{
    uint32_t id = 0;
    const bool read = ReadReference(body, id);
    body.SkipPastTagEnd();
    if (!read)
        return;
    TNXHoggetto* object = body.Book().FindObject(static_cast<int>(id >> 24), static_cast<int32_t>(id & 0xFFFFFF));
    if (!object || object->IsFree())
        return;
    switch (object->Type()) {
    case T(TOggettiHel::testoHtml):
    case T(TOggettiHel::internetLink):
    case T(TOggettiHel::zipLink):
    case T(TOggettiHel::genLink):
    case T(TOggettiHel::programma):
    case T(TOggettiHel::speclink): {
        std::string out;
        if (body.CurrentLink) {
            out += body.CloseOpenFormatting() + "</a>";
            body.CurrentLink = nullptr;
        }
        out += body.CloseOpenFormatting();
        if (object->Type() == T(TOggettiHel::genLink))
            AddOnce(body.Lists().FileList, object);
        else if (object->Type() == T(TOggettiHel::programma))
            AddOnce(body.Lists().FileList, object->GetAuxObject());
        body.CurrentLink = object;
        body.Buffer() += out + LinkOpenTag(body, *object) + ">";
        break;
    }
    case T(TOggettiHel::tabellaHtml):
        WriteTableStart(body, *object);
        break;
    default:
        break;
    }
}

std::string TNXHdefaultObjectWriter::WriteTableCell(THtmlBodyWriter& body)
{
    body.BlankRun = false;
    if (body.Tables.empty())
        return {};
    THtmlBodyWriter::TOpenTable& open = body.Tables.back();
    const TObjectRecord& r = open.Table->Rec();
    const int columns = r.Get(RecTable::Columns);
    const int rows = r.Get(RecTable::Rows);
    if (columns == 0)
        return {};
    const int a = open.Cells++;
    std::string out;
    if (a < columns * rows) {
        const int column = a % columns;
        if (column != 0) {
            out += body.CloseParagraph(body.CellEmpty) + "</td>\n";
        } else {
            if (a > 0)
                out += body.CloseParagraph(body.CellEmpty) + "</td></tr>\n";
            out += "<tr>\n";
        }
        body.State().Reset();
        body.CellEmpty = true;
        out += "<td";
        if (column < RecTable::MaxColumns) {
            const uint8_t kind = r.ByteAt(RecTable::ColumnKinds.offset + column);
            const int16_t width = r.Int16At(RecTable::ColumnSizes + 2 * column);
            if (kind == 0)
                out += " width=\"" + std::to_string(width) + "%\"";
            else if (kind == 1)
                out += " width=\"" + std::to_string(width) + "\"";
        }
        const uint8_t valign = r.Get(RecTable::Alignment);
        out += std::string(" valign=\"") + kVAlignNames[valign < 3 ? valign : 0] + "\"";
        const std::string cells = open.Table->ReadDataBytes();
        if (cells.size() >= 4 * static_cast<size_t>(a + 1)) {
            int32_t value = 0;
            std::memcpy(&value, cells.data() + 4 * a, 4); // little-endian like the book file
            out += " " + CellBackgroundAttr(body, value);
        }
        out += ">\n";
    } else if (a == columns * rows) {
        out += body.CellEmpty ? "&#160;" : "";
        out += "\n" + body.CloseParagraph(false) + "</td></tr></table>";
        body.CellEmpty = false;
        const bool paragraphWasOpen = open.ParagraphWasOpen;
        body.Tables.pop_back();
        body.States().Pop();
        // The cells closed their own formatting.
        THt2State& state = body.State();
        state.SetStyle(static_cast<uint8_t>(state.Style() & ~3));
        state.Position = 0;
        state.FontTagOpen = false;
        out += CloseInlineTags(state, body.Strict());
        if (paragraphWasOpen)
            out += CloseParagraphTags(state, body.Mode());
    }
    body.ParagraphOpen = false;
    return out;
}

std::string TNXHdefaultObjectWriter::ExpandAttributeText(TNXHtoHtml&, TNXHtesto& page, THtmlPageLists&)
{
    TMemoryStream* attributes = page.AttrStream();
    if (!attributes || attributes->Size() < 4)
        return {};
    const std::string& bytes = attributes->Bytes();
    int32_t header = 0;
    std::memcpy(&header, bytes.data(), 4);
    if (header < 0 || static_cast<size_t>(header) > bytes.size() - 4)
        return {};
    return bytes.substr(4 + static_cast<size_t>(header));
}
