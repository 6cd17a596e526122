#pragma once
#include <array>
#include <cstdint>
#include <string>

// The fixed record of a stored object: 668 bytes in memory, packed
// little-endian, unaligned. Only the first ObjectRecordSize(type) bytes are
// stored in the book file; the rest is working space. Every later part of
// the system reaches the bytes through the named fields below, so the byte
// map lives in one place.

constexpr int kRecordBufferSize = 668;

// Field descriptors: where a field stands and how wide it is.
struct RecByte { uint16_t offset; };
struct RecInt16 { uint16_t offset; };
struct RecInt32 { uint16_t offset; };
// A length-prefixed name of at most `length` characters (length + 1 bytes).
struct RecName { uint16_t offset; uint8_t length; };
// A block of raw bytes.
struct RecBytes { uint16_t offset; uint16_t size; };

class TObjectRecord {
public:
    TObjectRecord() { Fill(0xFF); }

    void Fill(uint8_t value) { m_bytes.fill(value); }
    void FillRange(int offset, int count, uint8_t value);

    uint8_t* Data() { return m_bytes.data(); }
    const uint8_t* Data() const { return m_bytes.data(); }
    static constexpr int Size() { return kRecordBufferSize; }

    // Raw access by offset (bounds checked: out-of-range reads give 0xFF
    // bytes, writes outside the record are dropped).
    uint8_t ByteAt(int offset) const;
    int16_t Int16At(int offset) const;
    uint16_t Word16At(int offset) const { return static_cast<uint16_t>(Int16At(offset)); }
    int32_t Int32At(int offset) const;
    // The name's length byte is clamped to the field length.
    std::string NameAt(int offset, int length) const;
    std::string BytesAt(int offset, int count) const;
    void SetByteAt(int offset, uint8_t v);
    void SetInt16At(int offset, int16_t v);
    void SetInt32At(int offset, int32_t v);
    // Cuts the text to the field length; the bytes after the text keep
    // what they held.
    void SetNameAt(int offset, int length, const std::string& text);
    void SetBytesAt(int offset, const std::string& bytes);

    uint8_t Get(RecByte f) const { return ByteAt(f.offset); }
    int16_t Get(RecInt16 f) const { return Int16At(f.offset); }
    int32_t Get(RecInt32 f) const { return Int32At(f.offset); }
    std::string Get(RecName f) const { return NameAt(f.offset, f.length); }
    std::string Get(RecBytes f) const { return BytesAt(f.offset, f.size); }
    void Set(RecByte f, uint8_t v) { SetByteAt(f.offset, v); }
    void Set(RecInt16 f, int16_t v) { SetInt16At(f.offset, v); }
    void Set(RecInt32 f, int32_t v) { SetInt32At(f.offset, v); }
    void Set(RecName f, const std::string& v) { SetNameAt(f.offset, f.length, v); }
    void Set(RecBytes f, const std::string& v) { SetBytesAt(f.offset, v.substr(0, f.size)); }

    bool operator==(const TObjectRecord& other) const { return m_bytes == other.m_bytes; }

private:
    std::array<uint8_t, kRecordBufferSize> m_bytes;
};

// ---------------------------------------------------------------------------
// The byte map, type by type.

namespace RecCommon {
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
}

// Zone record (16 bytes), kept by images and picture objects.
namespace RecZone {
constexpr int Size = 16;
constexpr int Count = 30;
constexpr int LinkId = 0;   // int32
constexpr int Reserved = 4; // int32
constexpr int Left = 8;     // int16
constexpr int Top = 10;
constexpr int Width = 12;
constexpr int Height = 14;
}

namespace RecPage { // type 0, 292 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecName Title{5, 71};
constexpr RecInt16 BrowseGroup{77};
constexpr RecInt16 BrowseNumber{79};
constexpr RecInt32 FrameMap{81};
constexpr RecInt32 BackgroundImage{85};
constexpr RecInt32 TextColor{89};
constexpr RecInt32 LinkColor{93};
constexpr RecInt32 VisitedColor{97};
constexpr RecInt32 BackgroundColor{101};
constexpr int Keywords = 105; // 20 x int32
constexpr int KeywordCount = 20;
constexpr RecInt32 DataSize{185};
constexpr RecByte NotInSequence{189};
constexpr RecInt16 Language{191};
constexpr RecByte NoSingleFrame{193};
constexpr RecByte PasswordSlot{194};
constexpr RecByte MarkupFormat{195};
constexpr RecInt32 ChangeStamp{196};
constexpr RecByte Byte200{200};
// The topic context of a page read from a WinHelp source (its length byte
// is Byte200).
constexpr RecName Context{200, 20};
constexpr RecInt16 SlideDelay{221};
constexpr RecInt32 Int223{223};
constexpr RecInt32 NextSlide{227};
constexpr RecInt32 HeaderPage{231};
constexpr RecInt32 FooterPage{235};
constexpr RecInt32 AttrPos{239};
constexpr RecInt32 AttrSize{243};
constexpr RecName HtmlRedirect{247, 40};
constexpr RecInt32 BackgroundMode{288};
constexpr uint8_t Live = 0, Free = 3;
}

namespace RecLink { // type 1, 133 bytes
constexpr RecByte Subtype{4};
constexpr RecName Address{5, 127};
constexpr RecInt32 ChangeStamp{89};
constexpr uint8_t Live = 4, Free = 5, BookLink = 6, WebAddress = 7, Mail = 8;
}

namespace RecFile { // types 2 and 3, 93 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecName FileName{5, 78};
// An embedded file: 1 runs it without asking.
constexpr RecByte RunWithoutAsking{84};
constexpr RecInt32 DataSize{85};
constexpr RecInt32 ChangeStamp{89};
constexpr uint8_t Live = 4, Free = 5;
}

namespace RecKeyword { // type 4, 80 bytes, no subtype byte
constexpr RecName Name{0, 79};
}

namespace RecImage { // types 5 and 6, 667 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecName Name{5, 71};
constexpr RecInt32 ChangeStamp{77};
constexpr RecInt16 Width{85};
constexpr RecInt16 Height{87};
constexpr RecByte VerticalAlign{89};
constexpr RecName FileName{94, 75};
constexpr RecInt32 Transparency{170}; // -1 transparent, -2 opaque
constexpr RecInt32 DataSize{174};
constexpr RecBytes Zones{182, 480};
constexpr RecInt32 ZonesFlag{662};
constexpr RecByte HasZones{666};
constexpr uint8_t Live = 0, Free = 3;
}

namespace RecProgram { // type 7, 465 bytes
constexpr RecByte Subtype{4};
constexpr RecName Name{5, 75};
constexpr RecName FileName{81, 127};
constexpr uint8_t Free = 1;
}

namespace RecTable { // type 8, 220 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecBytes ColumnKinds{5, 50};
constexpr RecByte WidthInPercent{55};
constexpr RecInt16 WidthPixels{56};
constexpr RecInt32 AttrPos{58};
constexpr RecInt32 AttrSize{62};
constexpr RecByte LayoutPattern{66};
constexpr RecInt32 HasData{81};
constexpr RecInt16 DataSize{85};
constexpr RecByte Byte88{88};
constexpr RecByte WidthPercent{89};
constexpr RecByte CellPadding{90};
constexpr RecByte CellSpacing{91};
constexpr RecByte Border{92};
constexpr RecByte Rows{93};
constexpr RecByte Columns{94};
constexpr RecByte Alignment{95};
constexpr RecByte Byte96{96};
constexpr int ColumnSizes = 97; // 50 x int16
constexpr int MaxColumns = 50;
constexpr RecInt32 Int197{197};
constexpr RecInt32 Int201{201};
constexpr RecInt16 Int205{205};
constexpr RecInt32 Background{207};
constexpr RecInt32 LightBorder{211};
constexpr RecInt32 DarkBorder{215};
constexpr RecByte Byte219{219};
constexpr uint8_t Live = 2, Free = 0;
}

namespace RecFrameMap { // type 9, 112 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecName Name{5, 79};
constexpr RecInt32 DataSize{85};
constexpr RecInt32 FrameRecordSize{89};
constexpr RecInt32 HtmlSize{97};
constexpr RecInt32 HtmlPos{101};
constexpr uint8_t Live = 2, Free = 1;
}

namespace RecCommand { // type 10, 47 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Kind{4};
constexpr RecInt32 DataSize{5};
constexpr RecInt32 Anchor{9};
constexpr RecInt32 Target{13};
constexpr RecByte ShowAs{17};
constexpr RecByte WindowMode{18};
constexpr RecName WindowName{19, 19};
constexpr RecInt32 AttrPos{39};
constexpr RecInt32 AttrSize{43};
constexpr uint8_t Live = 1, Free = 0;
constexpr uint8_t GoToPage = 1;
}

namespace RecMarker { // type 11, 28 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecInt32 Reference{5};
constexpr RecInt32 DataSize{13};
constexpr RecByte ExportNote{17};
constexpr RecInt32 AttrPos{20};
constexpr RecInt32 AttrSize{24};
constexpr uint8_t Live = 1, Free = 0;
constexpr uint8_t WindowLauncher = 13;
}

namespace RecPrototype { // type 12, 80 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecInt32 DataSize{13};
constexpr RecName Name{17, 40};
constexpr RecInt32 AttrPos{72};
constexpr RecInt32 AttrSize{76};
constexpr uint8_t Live = 1, Free = 0;
}

namespace RecParam { // type 13, 67 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecInt32 DataSize{13};
constexpr RecName Name{17, 15};
constexpr RecInt32 AttrPos{38};
constexpr RecInt32 AttrSize{42};
constexpr RecByte Kind{46};
constexpr RecInt32 Image{47};
constexpr int Links = 51; // 4 x int32 command-link ids
constexpr int LinkCount = 4;
constexpr uint8_t Live = 7, Free = 0;
}

namespace RecPicture { // type 16, 553 bytes
constexpr RecInt32 MainImage{0};
constexpr RecByte Subtype{4};
constexpr RecInt32 LowResImage{5};
constexpr RecInt32 HoverImage{9};
constexpr RecByte Align{13};
constexpr RecByte Border{14};
constexpr RecInt16 UnscaledWidth{15};
constexpr RecInt16 UnscaledHeight{17};
constexpr RecInt16 Width{19};
constexpr RecInt16 Height{21};
constexpr RecByte SizeInPercent{23};
constexpr RecInt32 Color{24};
constexpr RecName AltText{28, 32};
constexpr RecInt32 AttrPos{61};
constexpr RecInt32 AttrSize{65};
constexpr RecInt32 WholeLink{69};
constexpr int Zones = 73; // 30 x 16 bytes
constexpr RecBytes ZoneBytes{73, 480};
// In memory only: the floating position block.
constexpr RecBytes FloatBlock{556, 20};
constexpr RecByte FloatTopPercent{556};
constexpr RecByte FloatLeftPercent{557};
constexpr RecInt32 FloatTop{560};
constexpr RecInt32 FloatLeft{564};
constexpr uint8_t Live = 1, Free = 0;
constexpr uint8_t AlignBelow = 3, AlignMiddle = 4, AlignBase = 5;
}

namespace RecStyle { // type 17, 103 bytes
constexpr RecByte Subtype{4};
constexpr RecName Name{5, 32};
constexpr RecName FontName{39, 32};
constexpr RecInt16 FontSize{72};
constexpr RecInt32 TextColor{74};
constexpr RecByte FontStyle{78};
constexpr RecInt16 LinkSize{79};
constexpr RecInt32 LinkColor{81};
constexpr RecByte LinkStyle{85};
constexpr RecInt16 LeftMargin{86};
constexpr RecInt16 RightMargin{88};
constexpr RecInt16 SpaceAbove{90};
constexpr RecInt16 SpaceBelow{92};
constexpr RecInt16 LineHeight{94};
constexpr RecInt16 FirstIndent{96};
constexpr RecByte Unit{98};
constexpr RecByte Alignment{99};
constexpr RecByte Numbering{100};
constexpr RecByte KeyP{101};
constexpr RecByte VerticalPos{102};
// The 43 format bytes that decide whether two styles look the same.
constexpr RecBytes Format{72, 43};
constexpr uint8_t Live = 1, Free = 0;
}

namespace RecFont { // type 18, 38 bytes
constexpr RecByte Subtype{4};
constexpr RecName Name{5, 32};
}

namespace RecFormField { // type 20, 192 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecInt32 DataSize{13};
constexpr RecName Name{17, 79};
constexpr RecName Value{97, 79};
constexpr RecByte Columns{177};
constexpr RecByte Rows{178};
constexpr RecByte Width{179};
constexpr RecByte ShowValue{180};
constexpr RecByte Checked{181};
constexpr RecByte MultiSelect{182};
constexpr RecInt32 AttrPos{184};
constexpr RecInt32 AttrSize{188};
constexpr uint8_t FloatingFrame = 18;
}

namespace RecFloatingFrame { // type 20 subtype 18
constexpr RecByte ScrollBars{97};
constexpr RecByte MarginHeight{98};
constexpr RecByte MarginWidth{99};
constexpr RecInt32 BorderColor{100};
constexpr RecInt32 HolderPage{104};
constexpr RecInt32 Page{108};
constexpr RecInt32 Image{112};
constexpr RecByte NestedFrames{116};
constexpr RecByte LinksInside{177};
constexpr RecByte SizeInPercent{178};
constexpr RecInt16 Height{180};
constexpr RecInt16 Width{182};
}

namespace RecDynField { // type 21, 460 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecInt32 DataSize{13};
constexpr RecName Name{17, 79};
constexpr RecByte Columns{177};
constexpr RecByte Rows{178};
constexpr RecByte Width{179};
constexpr RecByte MultiSelect{182};
constexpr RecInt32 AttrPos{452};
constexpr RecInt32 AttrSize{456};
}

namespace RecButton { // type 22, 203 bytes
constexpr RecByte Subtype{4};
constexpr RecName Name{17, 79};
constexpr RecName Caption{97, 79};
constexpr RecInt32 Image{177};
constexpr RecInt32 Target{181};
constexpr RecInt16 ImageWidth{186};
constexpr RecInt16 ImageHeight{188};
constexpr RecInt16 Width{190};
constexpr RecInt16 Height{192};
constexpr RecInt32 AttrPos{195};
constexpr RecInt32 AttrSize{199};
}

namespace RecFormStart { // type 23, 364 bytes
constexpr RecByte Subtype{4};
constexpr RecName Action{17, 255};
constexpr RecByte HasEncoding{273};
constexpr RecName Encoding{276, 79};
constexpr RecInt32 AttrPos{356};
constexpr RecInt32 AttrSize{360};
}

namespace RecMedia { // type 24, 46 bytes
constexpr RecInt32 DataPos{0};
constexpr RecByte Subtype{4};
constexpr RecInt32 DataSize{13};
constexpr RecInt32 Media{17};
constexpr RecInt32 Poster{21};
constexpr RecByte Action{25};
constexpr RecInt16 Loops{27};
constexpr RecInt16 Width{33};
constexpr RecInt16 Height{35};
constexpr RecByte SizeInPercent{37};
constexpr RecInt32 AttrPos{38};
constexpr RecInt32 AttrSize{42};
constexpr uint8_t Custom = 6;
}

// Where a type keeps the places of its blobs. An offset of -1 means the
// type has no such field.
struct TBlobPlaces {
    int dataPos = -1;
    int dataSize = -1;
    bool dataSize16 = false; // the table keeps its data size as int16
    int attrPos = -1;
    int attrSize = -1;
    bool HasData() const { return dataPos >= 0; }
    bool HasAttr() const { return attrPos >= 0; }
};
TBlobPlaces BlobPlacesOf(uint8_t type);
