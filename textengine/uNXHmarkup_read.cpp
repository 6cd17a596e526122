// The markup reader. It scans the bytes of a memory stream in place and
// never looks past the stream's end nor, outside the skipped blocks, past
// the zero byte that ends a text, whatever the bytes hold. Every step moves
// the position on or ends the read, and no byte is scanned again and again:
// reading costs the length of the text.
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHmarkup_keys.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag.h"
#include "textengine/uTextMeasurer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t npos = TMarkupCursor::npos;

int IndexIn(const std::vector<int32_t>* list, int32_t value)
{
    if (!list)
        return -1;
    auto it = std::find(list->begin(), list->end(), value);
    return it == list->end() ? -1 : static_cast<int>(it - list->begin());
}

// The tables whose cells are being read on this thread.
thread_local std::vector<const TTableControl*> g_loadingTables;

bool IsLoading(const TTableControl* table)
{
    return table && std::find(g_loadingTables.begin(), g_loadingTables.end(), table) != g_loadingTables.end();
}

class TLoadingTable {
public:
    explicit TLoadingTable(const TTableControl* table) { g_loadingTables.push_back(table); }
    ~TLoadingTable() { g_loadingTables.pop_back(); }
    TLoadingTable(const TLoadingTable&) = delete;
    TLoadingTable& operator=(const TLoadingTable&) = delete;
};

using Key = TMarkupKey;

class TParagraphReader : public TMarkupCursor {
public:
    TParagraphReader(TNXHparag& p, TParagraphBox& box, TMemoryStream& stream, int mode, const TMarkupIdMaps& maps)
        : TMarkupCursor(stream), m_p(p), m_box(box), m_stream(stream), m_mode(mode), m_maps(maps)
    {
    }

    bool Read();

private:
    // --- parts
    bool ReadParagraphTag();
    void ReadIdTag();
    void ReadRunTag();
    void SkipBlock(char letter);
    void StartLink(int32_t id);
    void EndLink();
    void SelectFont();
    void AddChar(char c);
    // The plain characters from the position up to the next tag, entity or
    // end of text, added at once; the position moves past them.
    void AddPlainRun();
    // Room for the characters of the paragraph that starts at the position.
    void ReserveParagraph();
    void AddObject(TNXHoggetto* object);
    TNXHcharRec& Current() { return m_p.Records().back(); }

    TNXHparag& m_p;
    TParagraphBox& m_box;
    TMemoryStream& m_stream;
    int m_mode;
    const TMarkupIdMaps& m_maps;

    TMyFont m_baseFont; // the style entry's values
    TMyFont m_font;     // the font characters are measured in
    TTextMetrics m_metrics;
    int m_previous = -1;
    int32_t m_link = -1;
    TNXHline* m_line = nullptr;
};

void TParagraphReader::SelectFont()
{
    m_metrics = SelectMeasureFont(m_box, m_font);
    m_previous = -1;
}

bool TParagraphReader::ReadParagraphTag()
{
    TNXHParaStyle& st = m_p.Style();
    Advance(3); // "<Z "
    int32_t index = -1;
    if (Number("S", index) != Key::Present || index < 0) {
        SkipTag();
        return false;
    }
    const int k = IndexIn(m_maps.newIds ? m_maps.oldIds : nullptr, static_cast<int32_t>(index | 0x11000000));
    if (k >= 0 && k < static_cast<int>(m_maps.newIds->size()))
        index = IdIndex((*m_maps.newIds)[static_cast<size_t>(k)]);

    TNXHoggetto* base = nullptr;
    if (TNXHset* book = m_box.Book()) {
        base = book->FindObject(T(TOggettiHel::stileParagrafo), index);
        if (!base)
            base = book->FindObject(T(TOggettiHel::stileParagrafo), 0);
    }
    st.SetBaseStyle(base);
    m_baseFont.Assign(st);

    ReadParagraphTagKeys(*this, st);
    SkipTag();

    st.FontStyle().Assign(st);
    m_font.Assign(st);
    SelectFont();
    m_p.defaultLineHeight = m_metrics.tmHeight;
    m_link = -1;
    m_line = &m_p.AddLine();
    m_p.Records().push_back(TNXHcharRec{});
    return true;
}

void TParagraphReader::StartLink(int32_t id)
{
    if (id == -1) {
        EndLink(); // a link that lost its target: plain text again
        return;
    }
    m_link = id;
    ApplyLinkFont(m_font, m_p.Style());
    SelectFont();
}

void TParagraphReader::EndLink()
{
    m_link = -1;
    m_font.Assign(m_p.Style().FontStyle());
    SelectFont();
}

void TParagraphReader::ReadIdTag()
{
    uint8_t kind = 0;
    uint32_t number = 0, id = 0;
    if (!IdTag(kind, number, id)) {
        SkipTag();
        Current().linkId = m_link;
        return;
    }

    if (kind == 255) {
        int32_t control = static_cast<int32_t>(number);
        const int k = IndexIn(m_maps.newControls ? m_maps.oldControls : nullptr, control);
        if (k >= 0 && k < static_cast<int>(m_maps.newControls->size()))
            control = (*m_maps.newControls)[static_cast<size_t>(k)];
        TNXHoggetto* object = m_box.GetIndexedControlObject(control);
        if (object && IsLoading(TableControlOf(object)))
            object = nullptr; // a table inside its own cell would never end
        if (!object) {
            SkipTag();
            Current().linkId = m_link;
            AddChar(' ');
            return;
        }
        if (object->Type() == T(TOggettiHel::tabellaHtml) && m_mode == 0) {
            Advance(11);
            if (At("<@>")) {
                Advance(3);
            } else if (TTableControl* table = TableControlOf(object)) {
                m_stream.SetPosition(static_cast<int64_t>(m_pos));
                TLoadingTable loading(table);
                table->LoadInBox(m_box, m_stream, m_maps, m_p.kind);
                const int64_t reached = m_stream.Position();
                if (reached > static_cast<int64_t>(m_pos))
                    m_pos = std::min(static_cast<size_t>(reached), m_size);
            }
        } else {
            SkipTag();
        }
        Current().linkId = m_link;
        AddObject(object);
        return;
    }

    if (kind == 111 || kind < 4) {
        int32_t link = static_cast<int32_t>(id);
        if (kind == 111 && m_maps.oldIds && m_maps.newIds) {
            const int k = IndexIn(m_maps.oldIds, link);
            link = k >= 0 && k < static_cast<int>(m_maps.newIds->size()) ? (*m_maps.newIds)[static_cast<size_t>(k)] : -1;
        }
        StartLink(link);
    }
    SkipTag();
    Current().linkId = m_link;
}

void TParagraphReader::ReadRunTag()
{
    Advance(3); // "<Y "
    m_broken = false;
    TNXHFontStyle& work = m_p.Style().FontStyle();
    auto& runs = m_p.FontRuns();
    const int32_t current = Current().fontRun;
    const bool update = current >= 0 && current < static_cast<int32_t>(runs.size());

    ReadRunTagKeys(*this, work, m_baseFont, update);
    SkipTag();
    StoreRunTag(runs, Current().fontRun, update, work, m_p.Style(), m_link, m_font);
    SelectFont();
}

void TParagraphReader::SkipBlock(char letter)
{
    const size_t gt = Find('>', m_pos);
    if (gt == npos) {
        SkipTag();
        return;
    }
    const size_t end = BlockEnd(letter, gt + 1);
    // No closing tag: the text ends here (looking for it again at each later
    // opening tag would scan the rest of the stream each time).
    m_pos = end != npos ? end : m_size;
}

void TParagraphReader::AddChar(char c)
{
    if (static_cast<unsigned char>(c) < 32)
        return;
    TNXHcharRec& r = Current();
    r.height = m_metrics.tmHeight;
    r.ascent = m_metrics.tmAscent;
    r.width = r.drawnWidth = m_p.MeasureChar(c, m_previous);
    TNXHcharRec next;
    next.linkId = m_link;
    m_p.Records().push_back(next);
    m_p.text += c;
    ++m_line->count;
}

void TParagraphReader::AddPlainRun()
{
    const size_t start = m_pos;
    size_t end = start;
    while (end < m_size) {
        const char c = m_b[end];
        if (c == '\0' || c == '<' || c == '&')
            break;
        ++end;
    }
    m_pos = end;
    auto& records = m_p.Records();
    std::string& text = m_p.text;
    TTextMeasurer& measurer = m_box.Measurer();
    TNXHcharRec next;
    next.linkId = m_link;
    int32_t added = 0;
    for (size_t i = start; i < end; ++i) {
        const char c = m_b[i];
        if (static_cast<unsigned char>(c) < 32)
            continue;
        // The advance after the previous character, as MeasureChar gives it.
        int32_t width;
        if (m_previous < 0) {
            width = measurer.TextWidth(&c, 1);
        } else {
            const char pair[2] = {static_cast<char>(m_previous), c};
            width = measurer.TextWidth(pair, 2) - measurer.TextWidth(pair, 1);
        }
        m_previous = static_cast<unsigned char>(c);
        TNXHcharRec& r = records.back();
        r.height = m_metrics.tmHeight;
        r.ascent = m_metrics.tmAscent;
        r.width = r.drawnWidth = width;
        records.push_back(next);
        text += c;
        ++added;
    }
    m_line->count += added;
}

void TParagraphReader::ReserveParagraph()
{
    // The bytes up to the next paragraph tag, the end of a cell text or the
    // end of the text bound the characters; the read goes at least as far.
    size_t end = m_pos;
    while (!EndAt(end) && !(m_b[end] == '<' && end + 1 < m_size && (m_b[end + 1] == 'Z' || m_b[end + 1] == 'T')))
        ++end;
    const size_t bound = end - m_pos;
    m_p.text.reserve(m_p.text.size() + bound);
    m_p.Records().reserve(m_p.Records().size() + bound + 1);
}

void TParagraphReader::AddObject(TNXHoggetto* object)
{
    int width = 0;
    int height = 0;
    object->GetInlineExtent(m_box.ReadOnly() ? 1 : 0, width, height);
    auto& objects = m_p.Objects();
    objects.push_back(object);
    TNXHcharRec& r = Current();
    r.width = r.drawnWidth = width;
    r.height = height;
    r.ascent = 0; // layout places it by its vertical alignment
    r.object = static_cast<int32_t>(objects.size() - 1);
    TNXHcharRec next;
    next.linkId = m_link;
    m_p.Records().push_back(next);
    m_p.text += ' ';
    ++m_line->count;
    m_previous = -1;
}

bool TParagraphReader::Read()
{
    m_pos = static_cast<size_t>(std::max<int64_t>(m_stream.Position(), 0));
    const size_t lt = Find('<', m_pos);
    if (lt == npos)
        return false;
    TBoxUpdate update(m_box);
    m_pos = lt;
    if (!g_loadingTables.empty() && At("<T>")) {
        // A cell whose text has no paragraph: the writer gives its "<T>"
        // alone, and that ends the cell here.
        Advance(3);
        m_stream.SetPosition(static_cast<int64_t>(m_pos));
        return true;
    }
    if (!ReadParagraphTag()) {
        m_stream.SetPosition(static_cast<int64_t>(m_pos));
        return false;
    }

    ReserveParagraph();
    bool result = false;
    bool stopped = false;
    while (!stopped && !EndAt(m_pos)) {
        const char c = m_b[m_pos];
        if (c == '&') {
            AddChar(ReadEntity());
            continue;
        }
        if (c != '<') {
            AddPlainRun();
            continue;
        }
        m_broken = false;
        const char tag = m_pos + 1 < m_size ? m_b[m_pos + 1] : '\0';
        switch (tag) {
        case '$': ReadIdTag(); break;
        case '%':
            EndLink();
            Current().linkId = -1;
            SkipTag();
            break;
        case 'D':
        case 'F':
        case 'R': SkipBlock(tag); break;
        case 'T':
            Advance(3);
            result = true;
            stopped = true;
            break;
        case 'Y': ReadRunTag(); break;
        case 'Z': stopped = true; break;
        default: SkipTag(); break;
        }
    }
    if (!stopped)
        result = true; // the zero byte, or the stream's end

    if (m_line->height <= 0)
        m_line->height = m_p.defaultLineHeight > 0 ? m_p.defaultLineHeight : 20;
    m_line->alignOffset = 0;
    m_stream.SetPosition(static_cast<int64_t>(m_pos));
    return result;
}

} // namespace

bool ReadParagraphMarkup(TNXHparag& paragraph, TStream& stream, int mode, const TMarkupIdMaps& maps)
{
    auto* memory = dynamic_cast<TMemoryStream*>(&stream);
    TParagraphBox* box = paragraph.Box();
    if (!memory || !box)
        return false;
    TMarkupDamageScope damage;
    TParagraphReader reader(paragraph, *box, *memory, mode, maps);
    return reader.Read();
}

bool TNXHparag::ReadMarkup(TStream& stream, int mode)
{
    return ReadParagraphMarkup(*this, stream, mode);
}
