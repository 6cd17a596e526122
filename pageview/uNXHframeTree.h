#pragma once
// The stored layout of a split page: a tree of 58-byte frame records,
// written depth first (a frame's record before its children's). The tree
// lives in the data of a page's frame map object (the records only; the
// record size is kept in the map's record) and in frame layout streams
// (".frm" files and the frame-set dialogs' copies: int32 4660, int32 record
// size, then the records). This unit holds the record, the non-visual tree
// `TNonVisCornice` with its reader and writer, both stream forms and the
// writer of the HTML FRAMESET/FRAME text.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TNXHset;
class TNXHoggetto;

// One frame record: 58 bytes, little-endian, no padding. Every byte read is
// kept, reserved ones and the bytes after the name included, so a record
// read and written again is unchanged.
class TFrameRecord {
public:
    static constexpr int kSize = 58;
    static constexpr int kNameMax = 19;
    static constexpr uint32_t kBtnFace = 0x8000000F;

    // Size units.
    static constexpr uint8_t kPercent = 0, kPixels = 1, kRest = 2;

    // The defaults of a new frame: parent -1, scrolling, no page, 100 %,
    // the button face colour, a single border, 20 pixels, spacing 3.
    TFrameRecord();

    int32_t Id() const { return Int(0); }
    void SetId(int32_t v) { SetInt(0, v); }
    int32_t ParentId() const { return Int(4); }
    void SetParentId(int32_t v) { SetInt(4, v); }
    // The length-prefixed name; a length byte above 19 reads as 19.
    std::string Name() const;
    // Cut to 19 bytes; the rest of the 20-byte field is zeroed.
    void SetName(const std::string& name);
    uint8_t Kind() const { return m_bytes[28]; }
    void SetKind(uint8_t v) { m_bytes[28] = v; }
    uint8_t MarginWidth() const { return m_bytes[29]; }
    void SetMarginWidth(uint8_t v) { m_bytes[29] = v; }
    uint8_t MarginHeight() const { return m_bytes[30]; }
    void SetMarginHeight(uint8_t v) { m_bytes[30] = v; }
    bool Scrolling() const { return m_bytes[31] != 0; }
    void SetScrolling(bool on) { m_bytes[31] = on ? 1 : 0; }
    bool HasChildren() const { return m_bytes[32] != 0; }
    void SetHasChildren(bool on) { m_bytes[32] = on ? 1 : 0; }
    bool Resizable() const { return m_bytes[33] != 0; }
    void SetResizable(bool on) { m_bytes[33] = on ? 1 : 0; }
    int32_t PageRef() const { return Int(34); }
    void SetPageRef(int32_t v) { SetInt(34, v); }
    int32_t Percent() const { return Int(38); }
    void SetPercent(int32_t v) { SetInt(38, v); }
    uint32_t Colour() const { return static_cast<uint32_t>(Int(46)); }
    void SetColour(uint32_t v) { SetInt(46, static_cast<int32_t>(v)); }
    uint8_t FrameBorder() const { return m_bytes[51]; }
    void SetFrameBorder(uint8_t v) { m_bytes[51] = v; }
    int32_t PixelSize() const { return Int(52); }
    void SetPixelSize(int32_t v) { SetInt(52, v); }
    uint8_t Spacing() const { return m_bytes[56]; }
    void SetSpacing(uint8_t v) { m_bytes[56] = v; }
    uint8_t SizeUnit() const { return m_bytes[57]; }
    void SetSizeUnit(uint8_t v) { m_bytes[57] = v; }

    // What a record shorter than 58 bytes leaves: percent unit, 20 pixels,
    // no border, spacing 3, the button face colour; no margins, and with
    // no margins stored no spacing and no border either.
    void ApplyShortRecordDefaults();

    const std::array<uint8_t, kSize>& Bytes() const { return m_bytes; }
    std::array<uint8_t, kSize>& Bytes() { return m_bytes; }
    bool operator==(const TFrameRecord& other) const { return m_bytes == other.m_bytes; }

private:
    int32_t Int(int offset) const;
    void SetInt(int offset, int32_t v);

    std::array<uint8_t, kSize> m_bytes{};
};

// Frame layout stream head.
constexpr int32_t kFrameLayoutMagic = 4660;
// Deeper nesting than this is taken for a damaged stream.
constexpr int kMaxFrameDepth = 64;

// Reads one record of `size` bytes over `record`: the bytes a short record
// does not cover keep what the record held, and the short-record defaults
// follow; bytes past the 58 of a longer record are skipped. Raises
// EFormatError when `size` is below 8 (no id and parent id) or more bytes
// are asked for than the stream has left.
void ReadFrameRecord(TStream& stream, int size, TFrameRecord& record);
// The parent id of the record at the stream's position, which stays where
// it was; false at the stream's end. A part of a record left at the end
// raises EFormatError, as a bad `size` does.
bool PeekFrameParentId(TStream& stream, int size, int32_t& parentId);

// The non-visual frame tree: one record, the book it belongs to and the
// owned child nodes, freed last first.
class TNonVisCornice {
public:
    TNonVisCornice() = default;
    ~TNonVisCornice();
    TNonVisCornice(const TNonVisCornice&) = delete;
    TNonVisCornice& operator=(const TNonVisCornice&) = delete;

    TFrameRecord& Record() { return m_record; }
    const TFrameRecord& Record() const { return m_record; }
    TNXHset* Book() const { return m_book; }
    void SetBook(TNXHset* book) { m_book = book; }
    size_t ChildCount() const { return m_children.size(); }
    TNonVisCornice& Child(size_t i) { return *m_children[i]; }
    const TNonVisCornice& Child(size_t i) const { return *m_children[i]; }
    // A new last child of the same book.
    TNonVisCornice& AddChild();

    // Reads a record and, while the following records name it as their
    // parent, its children (recursively) from the stream's position.
    // Raises EFormatError for a damaged stream (see ReadFrameRecord; nesting
    // deeper than kMaxFrameDepth); the node is then left half read.
    void ReadFrameTree(TStream& stream, int size);
    // Writes the node's record and then its subtree. Ids are numbered
    // depth first from 1 (unique in the tree), parent ids and the
    // has-children bytes follow the tree; a top node's parent id is -1.
    // False when the stream fails.
    bool WriteFrameTree(TStream& stream) const;

private:
    void ReadNode(TStream& stream, int size, int depth);
    void WriteNode(TStream& stream, int32_t parentId, int32_t& nextId) const;

    TFrameRecord m_record;
    TNXHset* m_book = nullptr;
    std::vector<std::unique_ptr<TNonVisCornice>> m_children;
};

// --- frame layout streams

// Writes int32 4660, int32 58 and the records of the tree; a top frame
// without children writes nothing. False when the stream fails.
bool SaveFrameLayout(const TNonVisCornice& root, TStream& stream);
// The tree of a frame layout stream, read from its start; null for an empty
// stream. Raises EFormatError "¡Error en el formato del archivo!" when the
// stream does not begin with 4660, and EFormatError for a damaged tree.
std::unique_ptr<TNonVisCornice> LoadFrameLayout(TStream& stream, TNXHset* book);

// --- frame maps

// The tree stored in a frame map object (records only, with the record size
// of the map's record), read from the data's start; null when the map has
// no data. Raises EFormatError for a damaged tree.
std::unique_ptr<TNonVisCornice> ReadFrameMap(TNXHoggetto& frameMap);

// --- HTML frame sets

// Names the exported file of the page that a frame shows.
class TFramePageNamer {
public:
    virtual ~TFramePageNamer() = default;
    virtual std::string FramePageFileName(TNXHoggetto& page) = 0;
};

// Writes the FRAMESET/FRAME text of the tree to the stream and adds its
// length to `count`. With a namer a frame's source is the exported file of
// the book's page that its page reference names (that page is added once
// to `pages` when given; a frame without a live page gets an empty
// source); without one, "$" and the page reference in 8 lower-case hex
// digits. Every attribute value is quoted; names and sources are escaped.
void WriteFramesetHtml(const TNonVisCornice& node, TStream& stream, TFramePageNamer* namer, int64_t& count,
                       std::vector<TNXHoggetto*>* pages);

// Installs the frame tree writer that the book uses for the frameset text
// it keeps beside a frame map.
void RegisterFrameTreeWriter();
