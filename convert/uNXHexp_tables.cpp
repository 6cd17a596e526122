// The repair of table markup made by an import.
#include "convert/uNXHexp.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

namespace {

const std::string kEmptyCellParagraph = "<Z S1 >";
constexpr size_t kReferenceLength = 11; // "<$" + 8 digits + ">"

bool At(const std::string& s, size_t pos, const char* text)
{
    return s.compare(pos, std::char_traits<char>::length(text), text) == 0;
}

// The first position from `pos` on that holds no control character.
size_t SkipControls(const std::string& s, size_t pos)
{
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 32)
        ++pos;
    return pos;
}

// Where the tag that ends at `close` (its ">") begins; npos when no "<"
// stands before it.
size_t TagStartBefore(const std::string& s, size_t close)
{
    return close == 0 ? std::string::npos : s.rfind('<', close - 1);
}

struct TOpenTable {
    TNXHoggetto* table;
    int remaining; // cells still expected
};

// Pads the table's cell background words with -1 (transparent) up to one
// per cell.
void PadCellBackgrounds(TNXHoggetto& table, int cells)
{
    std::string words = table.ReadDataBytes();
    const size_t wanted = static_cast<size_t>(cells) * 4;
    if (words.size() >= wanted)
        return;
    words.resize(wanted, '\xFF');
    table.SetMemoryData(std::make_unique<TMemoryStream>(std::move(words)));
}

// Makes the reference at `ref` begin a paragraph that is not the first one
// of the markup; returns the reference's new position.
size_t MakeParagraphBefore(std::string& m, size_t ref)
{
    // Walk back over the character-run tags that stand right before it.
    size_t start = ref;
    while (start > 0 && m[start - 1] == '>') {
        const size_t open = TagStartBefore(m, start - 1);
        if (open == std::string::npos || !At(m, open, "<Y"))
            break;
        start = open;
    }
    size_t insertAt;
    if (start == 0) {
        insertAt = 0;
    } else if (m[start - 1] == '>' && TagStartBefore(m, start - 1) != std::string::npos) {
        const size_t open = TagStartBefore(m, start - 1);
        if (open == 0)
            insertAt = 0;
        else if (At(m, open, "<Z"))
            return ref;
        else
            insertAt = ref;
    } else {
        insertAt = start;
    }
    m.insert(insertAt, kEmptyCellParagraph);
    return ref + kEmptyCellParagraph.size();
}

} // namespace

void TNXHconv::RepairTableMarkup(std::string& markup)
{
    // The markup proper ends at its zero byte; what follows stays as it is.
    const size_t zero = markup.find('\0');
    std::string tail = zero == std::string::npos ? std::string() : markup.substr(zero);
    std::string m = zero == std::string::npos ? markup : markup.substr(0, zero);

    if (m.find("<Z S") == std::string::npos)
        m.insert(0, "<Z S0 >");

    std::vector<TOpenTable> open;
    size_t i = 0;
    while (i < m.size()) {
        if (m[i] != '<') {
            ++i;
            continue;
        }
        if (At(m, i, "<$")) {
            if (!At(m, i + 2, "08")) {
                i += kReferenceLength;
                continue;
            }
            uint32_t id = 0;
            if (!ReadMarkupReference(m, i, id)) {
                ++i;
                continue;
            }
            TNXHoggetto* table = LinkedNXHset() ? LinkedNXHset()->FindObjectById(static_cast<int32_t>(id)) : nullptr;
            if (table && table->Type() != 8)
                table = nullptr;
            if (table && table->Rec().Get(RecTable::Columns) == 0) {
                m.replace(i, kReferenceLength, kReferenceLength, '\t');
                table->Delete();
                i += kReferenceLength;
                continue;
            }
            if (table) {
                if (table->Rec().Get(RecTable::Rows) == 0)
                    table->Rec().Set(RecTable::Rows, 1);
                const int cells = table->Rec().Get(RecTable::Rows) * table->Rec().Get(RecTable::Columns);
                open.push_back({table, cells});
                PadCellBackgrounds(*table, cells);
            }
            i = MakeParagraphBefore(m, i) + kReferenceLength;
            const size_t next = SkipControls(m, i);
            if (!At(m, next, "<Z S"))
                m.insert(next, kEmptyCellParagraph);
            continue;
        }
        if (At(m, i, "<T>")) {
            if (open.empty()) {
                m.replace(i, 3, 3, '\t');
                i += 3;
                continue;
            }
            i += 3;
            const size_t next = SkipControls(m, i);
            const bool lastCell = open.back().remaining == 1;
            if (!At(m, next, "<Z S") && !(lastCell && At(m, next, "<T>")))
                m.insert(next, kEmptyCellParagraph);
            --open.back().remaining;
            while (!open.empty() && open.back().remaining <= 0)
                open.pop_back();
            continue;
        }
        ++i;
    }

    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        for (int k = 0; k < it->remaining; ++k)
            m += kEmptyCellParagraph + "<T>";
        m += kEmptyCellParagraph;
    }
    markup = std::move(m) + tail;
}
