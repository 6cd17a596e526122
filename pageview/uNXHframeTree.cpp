/*
 * Converts between a flat run of frame records and a tree of nodes, and turns such a tree into
 * FRAMESET/FRAME text. Reading goes through LoadFrameLayout or ReadFrameMap, which find the record
 * size and let ReadNode rebuild the nesting by peeking at the next record's parent id. Writing
 * goes through WriteNode, which hands out fresh ids, so the ids held in memory play no part in
 * what is stored. A node's book has to be set before its tree is read, since children copy it when
 * they are added.
 */
#include "pageview/uNXHframeTree.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const kDamagedTree = "Mapa de marcos dañado.";
const char* const kBadLayout = "¡Error en el formato del archivo!";

// A value for a quoted attribute: the characters that would end or open
// markup become references; control characters are left out.
void AppendAttributeValue(std::string& out, const std::string& text)
{
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&#38;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&#34;"; break;
        default:
            // The cast keeps bytes from 128 up, which a signed char would show as negative and
            // drop as control characters.
            if (static_cast<unsigned char>(ch) >= 32 && ch != 127)
                out += ch;
        }
    }
}

std::string SizeText(const TFrameRecord& r)
{
    switch (r.SizeUnit()) {
    case TFrameRecord::kPercent: return std::to_string(r.Percent()) + "%";
    case TFrameRecord::kPixels: return std::to_string(r.PixelSize());
    case TFrameRecord::kRest: return "*";
    // An unknown unit gives an empty entry; the caller still writes its comma, so later sizes stay
    // with their frames.
    default: return {};
    }
}

std::string FrameSource(const TNonVisCornice& leaf, TFramePageNamer* namer, std::vector<TNXHoggetto*>* pages)
{
    const int32_t ref = leaf.Record().PageRef();
    // Without a namer the reference is written raw and no book is needed: page reference -1 gives
    // "$ffffffff".
    if (!namer) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "$%08x", static_cast<uint32_t>(ref));
        return hex;
    }
    TNXHset* book = leaf.Book();
    TNXHoggetto* page = book ? book->FindObject(T(TOggettiHel::testoHtml), IdIndex(ref)) : nullptr;
    if (!page || page->IsFree())
        return {};
    if (pages && std::find(pages->begin(), pages->end(), page) == pages->end())
        pages->push_back(page);
    return namer->FramePageFileName(*page);
}

void AppendFrameset(const TNonVisCornice& node, std::string& out, TFramePageNamer* namer,
                    std::vector<TNXHoggetto*>* pages)
{
    const TFrameRecord& r = node.Record();
    // The real child count chooses between FRAMESET and FRAME; the stored has-children byte is not
    // consulted.
    if (node.ChildCount() > 0) {
        out += "<FRAMESET ";
        if (r.ParentId() != -1) {
            out += "NAME=\"";
            AppendAttributeValue(out, r.Name());
            out += "\" ";
        }
        const char* list = nullptr;
        switch (r.Kind()) {
        case 1: case 4: case 5: list = "ROWS=\""; break;
        case 0: case 2: case 3: list = "COLS=\""; break;
        default: break;
        }
        // Without a direction there is no attribute to hold the sizes.
        if (list) {
            out += list;
            for (size_t i = 0; i < node.ChildCount(); ++i) {
                if (i > 0)
                    out += ",";
                out += SizeText(node.Child(i).Record());
            }
            out += "\"";
        }
        const std::string spacing = std::to_string(r.Spacing());
        out += " BORDER=\"" + spacing + "\" FRAMESPACING=\"" + spacing + "\" >\r\n";
        for (size_t i = 0; i < node.ChildCount(); ++i)
            AppendFrameset(node.Child(i), out, namer, pages);
        out += "</FRAMESET>\r\n";
        return;
    }
    out += "<FRAME NAME=\"";
    AppendAttributeValue(out, r.Name());
    out += "\" SRC=\"";
    AppendAttributeValue(out, FrameSource(node, namer, pages));
    out += "\" SCROLLING=";
    out += r.Scrolling() ? "\"auto\" " : "\"no\" ";
    if (r.FrameBorder() == 0)
        out += "FRAMEBORDER=\"no\" ";
    out += r.Resizable() ? ">\r\n" : "NORESIZE>\r\n";
}

// The frameset text that the book keeps beside each frame map. A damaged
// tree gives no text: the map's own data is still saved as it is.
class TFrameTreeService : public TFrameTreeWriter {
public:
    int64_t WriteFramesetHtml(TNXHset& book, TStream& tree, int frameRecordSize, TStream& out,
                              std::vector<std::string>*) override
    {
        TNonVisCornice root;
        root.SetBook(&book);
        // Only the reading is guarded. On a damaged tree `out` is still untouched, while an error
        // in writing to `out` reaches the caller.
        try {
            root.ReadFrameTree(tree, frameRecordSize);
        } catch (const EFormatError&) {
            return 0;
        } catch (const EReadError&) {
            return 0;
        }
        TMemoryStream text;
        // The call below needs its leading "::", because this method's own name hides the free
        // function.
        int64_t count = 0;
        ::WriteFramesetHtml(root, text, nullptr, count, nullptr);
        out.WriteBytes(text.Bytes());
        return count;
    }
};

} // namespace

// --- the record

TFrameRecord::TFrameRecord()
{
    // Fields not set here keep the zeros of the array's initializer: id 0, empty name, kind 0, not
    // resizable, and percent as the unit.
    SetParentId(-1);
    SetScrolling(true);
    SetPageRef(-1);
    SetPercent(100);
    SetColour(kBtnFace);
    SetFrameBorder(1);
    SetPixelSize(20);
    SetSpacing(3);
}

int32_t TFrameRecord::Int(int offset) const
{
    const auto* p = m_bytes.data() + offset;
    // Built byte by byte, so neither the host's byte order nor an unaligned offset such as 34
    // matters: 2C 01 00 00 gives 44 + 256 = 300.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void TFrameRecord::SetInt(int offset, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        m_bytes[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(u >> (8 * i));
}

std::string TFrameRecord::Name() const
{
    // The name has bytes 9 to 27; without the limit, a larger length byte would read on into the
    // kind at 28.
    const size_t length = std::min<size_t>(m_bytes[8], kNameMax);
    return std::string(reinterpret_cast<const char*>(m_bytes.data() + 9), length);
}

void TFrameRecord::SetName(const std::string& name)
{
    const size_t length = std::min<size_t>(name.size(), kNameMax);
    std::fill(m_bytes.begin() + 8, m_bytes.begin() + 28, 0);
    m_bytes[8] = static_cast<uint8_t>(length);
    std::memcpy(m_bytes.data() + 9, name.data(), length);
}

void TFrameRecord::ApplyShortRecordDefaults()
{
    SetSizeUnit(kPercent);
    SetPixelSize(20);
    SetFrameBorder(0);
    SetSpacing(3);
    SetColour(kBtnFace);
    // Must run before the margins are cleared below. Stored margins 0 and 0 turn the spacing to 0;
    // margins 2 and 0 leave it at 3.
    if (MarginWidth() == 0 && MarginHeight() == 0) {
        SetSpacing(0);
        SetFrameBorder(0);
    }
    SetMarginWidth(0);
    SetMarginHeight(0);
}

// --- reading records

namespace {

void CheckRecordSize(TStream& stream, int size)
{
    // The lower limit also makes every record read move the stream forward, and turns away zero
    // and negative sizes.
    if (size < 8 || stream.Remaining() < size)
        throw EFormatError(kDamagedTree);
}

} // namespace

void ReadFrameRecord(TStream& stream, int size, TFrameRecord& record)
{
    CheckRecordSize(stream, size);
    const int covered = std::min(size, TFrameRecord::kSize);
    stream.ReadBuffer(record.Bytes().data(), covered);
    // With size 64, 58 bytes are read and 6 skipped; with size 40, 40 are read and the defaults
    // follow.
    if (size > covered)
        stream.Seek(size - covered, TSeekOrigin::soCurrent);
    if (size < TFrameRecord::kSize)
        record.ApplyShortRecordDefaults();
}

bool PeekFrameParentId(TStream& stream, int size, int32_t& parentId)
{
    // Tested before the size check, which would otherwise raise an error at the normal end of the
    // tree.
    if (stream.Remaining() <= 0)
        return false;
    CheckRecordSize(stream, size);
    const int64_t at = stream.Position();
    stream.Seek(4, TSeekOrigin::soCurrent);
    parentId = stream.ReadInteger();
    stream.SetPosition(at);
    return true;
}

// --- the non-visual tree

TNonVisCornice::~TNonVisCornice()
{
    // Popping fixes the order in which children are freed; the vector's own destructor does not
    // promise one.
    while (!m_children.empty())
        m_children.pop_back();
}

TNonVisCornice& TNonVisCornice::AddChild()
{
    // Each child is held by pointer, so the returned reference stays valid when more children are
    // added.
    m_children.push_back(std::make_unique<TNonVisCornice>());
    m_children.back()->SetBook(m_book);
    return *m_children.back();
}

void TNonVisCornice::ReadFrameTree(TStream& stream, int size)
{
    ReadNode(stream, size, 0);
}

void TNonVisCornice::ReadNode(TStream& stream, int size, int depth)
{
    // The top node has depth 0. The limit bounds the recursion: records that all carry id 0 and
    // parent 0 would nest one level each.
    if (depth > kMaxFrameDepth)
        throw EFormatError(kDamagedTree);
    ReadFrameRecord(stream, size, m_record);
    int32_t parentId = 0;
    // A record that names another parent ends this node's children and is left for the callers to
    // match. For id/parent pairs 1/-1, 2/1, 3/2, 4/1, record 4 fits neither 3 nor 2, so it becomes
    // the second child of 1.
    while (PeekFrameParentId(stream, size, parentId) && parentId == m_record.Id())
        AddChild().ReadNode(stream, size, depth + 1);
}

bool TNonVisCornice::WriteFrameTree(TStream& stream) const
{
    // One counter is shared by the whole recursion, which keeps the ids unique across branches.
    int32_t nextId = 1;
    try {
        WriteNode(stream, -1, nextId);
    } catch (const EStreamError&) {
        return false;
    }
    return true;
}

void TNonVisCornice::WriteNode(TStream& stream, int32_t parentId, int32_t& nextId) const
{
    // Numbering is done on a copy, so saving leaves the tree in memory unchanged.
    TFrameRecord r = m_record;
    // Taken before the children are written: a top node with children A and B, where A has one
    // child, gets 1, A 2, A's child 3 and B 4.
    const int32_t id = nextId++;
    r.SetId(id);
    r.SetParentId(parentId);
    r.SetHasChildren(!m_children.empty());
    stream.WriteBuffer(r.Bytes().data(), TFrameRecord::kSize);
    for (const auto& child : m_children)
        child->WriteNode(stream, id, nextId);
}

// --- frame layout streams

bool SaveFrameLayout(const TNonVisCornice& root, TStream& stream)
{
    // The stream stays empty, which LoadFrameLayout answers with null.
    if (root.ChildCount() == 0)
        return true;
    try {
        stream.WriteInteger(kFrameLayoutMagic);
        stream.WriteInteger(TFrameRecord::kSize);
    } catch (const EStreamError&) {
        return false;
    }
    return root.WriteFrameTree(stream);
}

std::unique_ptr<TNonVisCornice> LoadFrameLayout(TStream& stream, TNXHset* book)
{
    if (stream.Size() == 0)
        return nullptr;
    stream.SetPosition(0);
    // The length is tested first, so both head integers are known to be there before either is
    // read.
    if (stream.Size() < 8 || stream.ReadInteger() != kFrameLayoutMagic)
        throw EFormatError(kBadLayout);
    const int32_t size = stream.ReadInteger();
    auto root = std::make_unique<TNonVisCornice>();
    root->SetBook(book);
    root->ReadFrameTree(stream, size);
    return root;
}

// --- frame maps

std::unique_ptr<TNonVisCornice> ReadFrameMap(TNXHoggetto& frameMap)
{
    if (!frameMap.DataStream())
        return nullptr;
    TMemoryStream data(frameMap.ReadDataBytes());
    auto root = std::make_unique<TNonVisCornice>();
    root->SetBook(frameMap.Owner());
    root->ReadFrameTree(data, frameMap.Rec().Get(RecFrameMap::FrameRecordSize));
    return root;
}

// --- HTML frame sets

void WriteFramesetHtml(const TNonVisCornice& node, TStream& stream, TFramePageNamer* namer, int64_t& count,
                       std::vector<TNXHoggetto*>* pages)
{
    std::string text;
    AppendFrameset(node, text, namer, pages);
    stream.WriteBytes(text);
    // Counts bytes, and only after the write has gone through.
    count += static_cast<int64_t>(text.size());
}

void RegisterFrameTreeWriter()
{
    // Static, so the installed pointer stays valid after this function returns; a second call
    // installs the same object.
    static TFrameTreeService service;
    BookServices::SetFrameTrees(&service);
}
