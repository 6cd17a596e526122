/*
 * Keeps one book object as a type number, an index and a fixed-size record, together with its
 * data, its optional attribute stream, and the screen control and print object made for it. The
 * type decides how the record is read, so most methods are a switch on it. Data sits in one of
 * three places: in memory, in the book file to be read on first use, or in the book file for good.
 * The setters switch between these, and DataStream() and MemoryData() hide the deferred case. The
 * book finds objects by type and index, so both must agree with what Register() entered.
 */
#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "platform/BlockPool.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"

#include <QObject>
#include <algorithm>
#include <climits>

namespace {

// Record bytes by type number, 0 to 24. Types 14 and 15 have no record, hence their zeros. An
// entry must stay at the position of its type, because ObjectRecordSize() indexes the table
// directly.
const int kRecordSizes[25] = {292, 133, 93, 93, 80, 667, 667, 465, 220, 112, 47, 28, 80,
                              67,  0,   0,  553, 103, 38, 75, 192, 460, 203, 364, 46};

// Window-system colours of the class library (system colour index with the
// top byte set).
constexpr int32_t clBtnHighlight = static_cast<int32_t>(0xFF000014u);
constexpr int32_t clBtnShadow = static_cast<int32_t>(0xFF000010u);

// Shared by all books in the process and never set back, so two pages freed in different books get
// different numbers in their titles.
int g_untitledCounter = 0;

// The owned command links of an object: ids to delete with it.
std::vector<int32_t> OwnedLinks(const TNXHoggetto& o)
{
    // The ids are returned as the record holds them, unset (-1) or damaged ones included. Delete()
    // looks each one up and checks its type before it acts on it.
    std::vector<int32_t> ids;
    const TObjectRecord& r = o.Rec();
    switch (o.Type()) {
    case 11:
        if (o.Subtype() == RecMarker::WindowLauncher)
            ids.push_back(r.Get(RecMarker::Reference));
        break;
    case 13:
        for (int i = 0; i < RecParam::LinkCount; ++i)
            ids.push_back(r.Int32At(RecParam::Links + 4 * i));
        break;
    case 16:
        for (int i = 0; i < RecZone::Count; ++i)
            ids.push_back(r.Int32At(RecPicture::Zones + RecZone::Size * i + RecZone::LinkId));
        // The link for the whole picture is collected only while the picture floats; the zone
        // links are collected either way.
        if (o.IsFloating())
            ids.push_back(r.Get(RecPicture::WholeLink));
        break;
    case 22:
        ids.push_back(r.Get(RecButton::Target));
        break;
    default:
        break;
    }
    return ids;
}

} // namespace

// The top bit of the type is ignored: 133 % 128 = 5 gives 667, the same as type 5. A result of 0
// means that the type has no record, which covers 14, 15 and everything from 25 to 127.
int ObjectRecordSize(uint8_t type)
{
    const int t = type % 128;
    return t <= 24 ? kRecordSizes[t] : 0;
}

// The type goes in the top byte and the index in the lower 24 bits: type 10 with index 7 gives
// 0x0A000007. The mask keeps a negative index from overwriting the type, so type 5 with index -1
// gives 0x05FFFFFF. For type 0 the id equals the index, which GetAuxObject() relies on for pages.
int32_t MakeObjectId(uint8_t type, int32_t index)
{
    return static_cast<int32_t>((static_cast<uint32_t>(type) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFFu));
}

// None means that CreateControl() makes nothing for the object. The choice is kept apart from
// PrintKindFor() because the two differ: type 11 with subtypes 21 to 28 and type 20 with subtype 5
// have a control on screen but nothing of their own in print.
TControlKind ControlKindFor(uint8_t type, uint8_t subtype)
{
    switch (type) {
    case 8: return TControlKind::Table;
    case 11:
        if (subtype == 5 || (subtype >= 10 && subtype <= 15) || (subtype >= 21 && subtype <= 28))
            return TControlKind::BelPanel;
        return TControlKind::None;
    case 13: case 24: return TControlKind::Multimedia;
    case 16: return TControlKind::Image;
    case 20:
        switch (subtype) {
        case 1: case 2: case 3: return TControlKind::Edit;
        case 4: return TControlKind::Memo;
        case 5: return TControlKind::BelPanel;
        case 6: return TControlKind::RadioButton;
        case 7: return TControlKind::CheckBox;
        case 8: return TControlKind::ListBox;
        case 9: return TControlKind::ComboBox;
        case 18: return TControlKind::Floating;
        default: return TControlKind::None;
        }
    case 21:
        switch (subtype) {
        case 2: return TControlKind::Memo;
        case 6: return TControlKind::ListBox;
        case 7: return TControlKind::ComboBox;
        case 11: case 12: return TControlKind::BelPanel;
        default: return TControlKind::None;
        }
    case 22: return TControlKind::Button;
    case 23: return TControlKind::InizioForm;
    default: return TControlKind::None;
    }
}

TPrintKind PrintKindFor(uint8_t type, uint8_t subtype)
{
    switch (type) {
    case 8: return TPrintKind::TableP;
    case 11:
        return (subtype == 5 || (subtype >= 10 && subtype <= 15)) ? TPrintKind::RectangleP : TPrintKind::None;
    case 22: case 23: case 24: return TPrintKind::RectangleP;
    case 16: return TPrintKind::ImageP;
    case 20:
        return ((subtype >= 1 && subtype <= 4) || (subtype >= 6 && subtype <= 9) || subtype == 18)
            ? TPrintKind::RectangleP : TPrintKind::None;
    case 21:
        return (subtype == 2 || subtype == 6 || subtype == 7 || subtype == 11 || subtype == 12)
            ? TPrintKind::RectangleP : TPrintKind::None;
    default: return TPrintKind::None;
    }
}

// ---------------------------------------------------------------------------

TNXHoggetto::TNXHoggetto() = default;

// Memory comes from the block pool, which is told the size again on release. The two sizes must
// match, and for a derived object deleted through a base pointer the language ensures that only
// when the destructor is virtual.
void* TNXHoggetto::operator new(std::size_t size)
{
    return platform::blockpool::Allocate(size);
}

void TNXHoggetto::operator delete(void* object, std::size_t size) noexcept
{
    platform::blockpool::Release(object, size);
}

TNXHoggetto::~TNXHoggetto()
{
    ReleasePicture();
    FreeControl();
    FreePrintObject();
}

// The reference is cleared after the delete, so a second call does nothing and GetControlNumber()
// and GetInlineExtent() take the object as having no control.
void TNXHoggetto::FreeControl()
{
    if (m_control)
        delete m_control.data();
    m_control.clear();
}

// The kind is reset along with the object, since GetPrintExtent() chooses its rule by the kind and
// it must describe the print object that exists now.
void TNXHoggetto::FreePrintObject()
{
    if (m_printObject)
        delete m_printObject.data();
    m_printObject.clear();
    m_printKind = TPrintKind::None;
}

// Data in memory goes before data in the file. In the file case the result is the book file
// itself, not a stream of just this object's bytes: the region is given by m_fileDataPos and
// m_fileDataSize. The result is null when there is no data or when a deferred read failed.
TStream* TNXHoggetto::DataStream() const
{
    ReadDeferredData();
    if (m_ownedData)
        return m_ownedData.get();
    return m_fileData;
}

// Null also when the data stays in the book file, so a null result does not prove that the object
// has no data. The object keeps ownership, and replacing or dropping the data makes the pointer
// invalid.
TMemoryStream* TNXHoggetto::MemoryData() const
{
    ReadDeferredData();
    return m_ownedData.get();
}

// Runs from const getters, so asking for data may read the file and move its position; code
// sharing that stream must set its own position afterwards. Once the data is in memory, further
// calls return at once.
void TNXHoggetto::ReadDeferredData() const
{
    if (!m_deferredFile || m_ownedData)
        return;
    try {
        m_deferredFile->SetPosition(m_deferredPos);
        std::string bytes(static_cast<size_t>(m_deferredSize), '\0');
        m_deferredFile->ReadBuffer(bytes.data(), m_deferredSize);
        m_ownedData = std::make_unique<TMemoryStream>(std::move(bytes));
        // Cleared only after the bytes are safely in memory. If the read throws a stream error,
        // the file, position and size stay noted and the next call tries again.
        m_deferredFile = nullptr;
    } catch (const EStreamError&) {
        // The file no longer holds it (cut short by another program): the
        // object shows no data, and a save reports the region it cannot
        // copy instead of storing the object without its data.
    }
}

// Each of the three setters clears the other two sources, so that an object never has two
// competing places for its data. Passing null leaves it without data.
void TNXHoggetto::SetMemoryData(std::unique_ptr<TMemoryStream> data)
{
    m_ownedData = std::move(data);
    m_deferredFile = nullptr;
    m_fileData = nullptr;
}

// Only notes where the bytes are; the first DataStream() or MemoryData() call reads them. The
// stream is borrowed and must stay open until then, or until the data is replaced.
void TNXHoggetto::SetDeferredData(TStream* bookFile, int64_t pos, int64_t size)
{
    m_ownedData.reset();
    m_fileData = nullptr;
    m_deferredFile = bookFile;
    m_deferredPos = pos;
    m_deferredSize = size;
}

// Unlike deferred data, this is never pulled into memory by the getters: MemoryData() stays null
// and DataStream() hands out the book file. The stream is borrowed here too.
void TNXHoggetto::SetBookFileData(TStream* bookFile, int64_t pos, int64_t size)
{
    m_ownedData.reset();
    m_deferredFile = nullptr;
    m_fileData = bookFile;
    m_fileDataPos = pos;
    m_fileDataSize = size;
}

void TNXHoggetto::DropData()
{
    m_ownedData.reset();
    m_deferredFile = nullptr;
    m_fileData = nullptr;
}

void TNXHoggetto::SetAttrStream(std::unique_ptr<TMemoryStream> attr)
{
    m_attr = std::move(attr);
}

// Creates an empty memory stream only if there is no stream at all. An object whose data stays in
// the book file keeps it there.
void TNXHoggetto::EnsureDataStream()
{
    if (!DataStream())
        m_ownedData = std::make_unique<TMemoryStream>();
}

int32_t TNXHoggetto::GetId() const
{
    return MakeObjectId(m_type, m_index);
}

// The book must release the object under its old type, because it looks it up by type and index;
// changing m_type first would take out the wrong entry or none. The index is kept, but the object
// is outside the book until Register() is called again.
void TNXHoggetto::SetType(uint8_t type)
{
    if (m_type != kNoType && m_registered && m_owner) {
        // The book lets go of this object; whoever changes the type keeps it
        // and registers it again.
        m_owner->TakeObject(m_type, m_index).release();
    }
    m_registered = false;
    m_type = type;
}

// The book may answer with another index than the one asked for, so callers should read the index
// back afterwards. On -1 the index and the unregistered state stay as they were. A second call on
// a registered object does nothing.
void TNXHoggetto::Register(int32_t index)
{
    if (m_registered)
        return;
    const int32_t got = RegisterObject(m_owner, m_type, index, this);
    if (got != -1) {
        m_index = got;
        m_registered = true;
    }
}

// Free objects are slots that still exist in the book but hold nothing. Most types mark this in
// the subtype; keywords (type 4) have the name "-" instead. Types 2 and 6 have no free state and
// always answer false.
bool TNXHoggetto::IsFree() const
{
    const uint8_t s = Subtype();
    switch (m_type) {
    case 0: return s == RecPage::Free;
    case 1: return s == RecLink::Free;
    case 3: return s == RecFile::Free;
    case 4: return m_rec.Get(RecKeyword::Name) == "-";
    case 5: return s == RecImage::Free;
    case 7: return s == RecProgram::Free;
    case 8: return s == RecTable::Free;
    case 9: return s == RecFrameMap::Free;
    case 10: case 11: case 12: case 13:
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24:
        return s == 0;
    default: return false;
    }
}

// Filling with 0xFF first makes each 32-bit field that WriteFreeState() does not set read as -1,
// which also serves as "no link" or "no image". Type, index, registration and data streams are
// untouched; Delete() clears the streams itself.
void TNXHoggetto::ResetToFree()
{
    NoteRecordChange();
    m_rec.Fill(0xFF);
    m_externalPath.clear();
    WriteFreeState();
}

// These values are also the defaults of a new object, because InitAsNew() changes little beyond
// the subtype. It expects the 0xFF fill of ResetToFree() to have been done; without it, fields not
// set here would keep their old contents.
void TNXHoggetto::WriteFreeState()
{
    const int32_t counter = m_owner ? m_owner->SaveCounter() : 0;
    TObjectRecord& r = m_rec;
    switch (m_type) {
    case 0: {
        r.Set(RecPage::Subtype, RecPage::Free);
        // The program's words, in the book's own code page.
        r.Set(RecPage::Title, ProgramTextIn(m_owner, "Sin T\xEDtulo ") + std::to_string(g_untitledCounter++));
        // A page takes its colours and background from the book's header, so new pages follow the
        // book's current settings. Without an owner, fixed values stand in.
        if (m_owner) {
            const TBookHeader& h = m_owner->Header();
            r.Set(RecPage::BackgroundColor, h.Get(BookHdr::BackgroundColor));
            r.Set(RecPage::BackgroundImage, h.Get(BookHdr::BackgroundImage));
            r.Set(RecPage::TextColor, h.Get(BookHdr::TextColor));
            r.Set(RecPage::LinkColor, h.Get(BookHdr::LinkColor));
            r.Set(RecPage::VisitedColor, h.Get(BookHdr::VisitedColor));
        } else {
            r.Set(RecPage::BackgroundColor, 0xF0F0F0);
            r.Set(RecPage::BackgroundImage, -1);
            r.Set(RecPage::TextColor, 0);
            r.Set(RecPage::LinkColor, 0xFF0000);
            r.Set(RecPage::VisitedColor, 0xFF);
        }
        r.Set(RecPage::Byte200, 0);
        r.Set(RecPage::MarkupFormat, 2);
        r.Set(RecPage::ChangeStamp, counter);
        r.Set(RecPage::Language, 1034);
        r.Set(RecPage::NotInSequence, 1);
        break;
    }
    case 1:
        r.Set(RecLink::Subtype, RecLink::Free);
        r.Set(RecLink::ChangeStamp, counter);
        break;
    case 3:
        r.Set(RecFile::Subtype, RecFile::Free);
        break;
    case 4:
        r.Set(RecKeyword::Name, "-");
        break;
    case 5:
        r.Set(RecImage::Subtype, RecImage::Free);
        r.Set(RecImage::HasZones, 0);
        r.Set(RecImage::ChangeStamp, counter);
        break;
    case 7:
        r.Set(RecProgram::Subtype, RecProgram::Free);
        break;
    case 8:
        r.Set(RecTable::Subtype, RecTable::Free);
        r.FillRange(RecTable::ColumnKinds.offset, RecTable::ColumnKinds.size, 1);
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::Byte88, 100);
        r.Set(RecTable::WidthPercent, 100);
        r.Set(RecTable::CellPadding, 2);
        r.Set(RecTable::CellSpacing, 2);
        r.Set(RecTable::Border, 0);
        r.Set(RecTable::Rows, 1);
        r.Set(RecTable::Columns, 1);
        r.Set(RecTable::Alignment, 0);
        r.Set(RecTable::Byte96, 0);
        r.FillRange(RecTable::ColumnSizes, 2 * RecTable::MaxColumns, 0);
        r.Set(RecTable::LightBorder, clBtnHighlight);
        r.Set(RecTable::DarkBorder, clBtnShadow);
        r.Set(RecTable::Byte219, 2);
        break;
    case 9:
        r.Set(RecFrameMap::Subtype, RecFrameMap::Free);
        r.Set(RecFrameMap::Name, "Map");
        break;
    case 12:
        r.Set(RecPrototype::Subtype, RecPrototype::Free);
        r.Set(RecPrototype::Name, "Prototipo Nuevo");
        break;
    case 13:
        r.Set(RecParam::Subtype, RecParam::Free);
        r.Set(RecParam::Name, "db");
        r.Set(RecParam::Kind, 0);
        break;
    case 17:
        // Styles start from zeros instead of the 0xFF fill, so any field not set below reads 0 and
        // not -1.
        r.Fill(0);
        r.Set(RecStyle::FontName, "Arial");
        r.Set(RecStyle::FontSize, 10);
        r.Set(RecStyle::LinkSize, -1);
        r.Set(RecStyle::LinkColor, 0xFF0000);
        r.Set(RecStyle::LinkStyle, 4);
        r.Set(RecStyle::LeftMargin, 10);
        r.Set(RecStyle::RightMargin, 10);
        r.Set(RecStyle::LineHeight, -32000);
        r.Set(RecStyle::Unit, 1);
        break;
    case 10: case 11: case 16: case 18: case 19: case 20: case 21: case 22: case 23: case 24:
        r.Set(RecCommon::Subtype, 0);
        break;
    default:
        break;
    }
}

// Turns a free record into a live one by setting its subtype; all other fields keep what
// WriteFreeState() gave them. A keyword has no subtype to set and stays free until SetName() gives
// it a name other than "-".
void TNXHoggetto::InitAsNew()
{
    switch (m_type) {
    case 0: SetSubtype(RecPage::Live); break;
    case 1: case 3: SetSubtype(4); break;
    case 5: SetSubtype(RecImage::Live); break;
    case 8: case 9: SetSubtype(2); break;
    case 13: SetSubtype(RecParam::Live); break;
    case 10: case 11: case 12:
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24:
        SetSubtype(1);
        break;
    default: break;
    }
    if (m_type == 0) {
        // Page text ends with a zero byte, so an empty page is the 7 characters of the tag plus
        // one, 8 bytes in all. The zero is appended separately because a string built from a
        // literal stops at its first zero.
        SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + std::string(1, '\0')));
    }
    SetChangeStamp(m_owner ? m_owner->SaveCounter() : 0);
}

// Types outside these cases answer with the book's current counter, so they always look as recent
// as the latest save. SetChangeStamp() ignores the same types.
int32_t TNXHoggetto::GetChangeStamp() const
{
    switch (m_type) {
    case 0: return m_rec.Get(RecPage::ChangeStamp);
    case 2: case 3: return m_rec.Get(RecFile::ChangeStamp);
    case 5: case 6: return m_rec.Get(RecImage::ChangeStamp);
    default: return m_owner ? m_owner->SaveCounter() : 0;
    }
}

void TNXHoggetto::SetChangeStamp(int32_t n)
{
    switch (m_type) {
    case 0: m_rec.Set(RecPage::ChangeStamp, n); break;
    case 2: case 3: m_rec.Set(RecFile::ChangeStamp, n); break;
    case 5: case 6: m_rec.Set(RecImage::ChangeStamp, n); break;
    default: break;
    }
}

namespace {
// The name is whatever text stands for the object in its record: an address for links, the
// alternative text for pictures, the action for type 23. On false, `f` is left alone and must not
// be used.
bool NameField(uint8_t type, RecName& f)
{
    switch (type) {
    case 0: f = RecPage::Title; return true;
    case 1: f = RecLink::Address; return true;
    case 2: case 3: f = RecFile::FileName; return true;
    case 4: f = RecKeyword::Name; return true;
    case 5: case 6: f = RecImage::Name; return true;
    case 7: f = RecProgram::Name; return true;
    case 9: f = RecFrameMap::Name; return true;
    case 12: f = RecPrototype::Name; return true;
    case 13: f = RecParam::Name; return true;
    case 16: f = RecPicture::AltText; return true;
    case 17: f = RecStyle::Name; return true;
    case 18: f = RecFont::Name; return true;
    case 20: case 21: case 22: f = RecFormField::Name; return true;
    case 23: f = RecFormStart::Action; return true;
    default: return false;
    }
}

// For type 3 this is the same field that NameField() gives, so SetFileName() changes what
// GetName() returns as well. Types 5 and 7 keep the two apart.
bool FileNameField(uint8_t type, RecName& f)
{
    switch (type) {
    case 3: f = RecFile::FileName; return true;
    case 5: f = RecImage::FileName; return true;
    case 7: f = RecProgram::FileName; return true;
    default: return false;
    }
}
} // namespace

std::string TNXHoggetto::GetName() const
{
    if (m_type == T(TOggettiHel::speclink) || m_type == T(TOggettiHel::shortObj))
        return GeneratedName();
    RecName f{};
    return NameField(m_type, f) ? m_rec.Get(f) : std::string();
}

void TNXHoggetto::SetName(const std::string& text)
{
    RecName f{};
    if (NameField(m_type, f)) {
        NoteRecordChange();
        m_rec.Set(f, text);
    }
}

std::string TNXHoggetto::GetFileName() const
{
    RecName f{};
    return FileNameField(m_type, f) ? m_rec.Get(f) : std::string();
}

// The path is converted before the book is asked for a unique name, so that names are compared in
// their stored form. The name kept may differ from the one passed in; read it back with
// GetFileName(). Without an owner only the base name is taken and nothing checks for duplicates.
void TNXHoggetto::SetFileName(const std::string& path)
{
    RecName f{};
    if (!FileNameField(m_type, f))
        return;
    // The path is UTF-8; the stored name is book text in the book's code page.
    const std::string stored = platform::Utf8ToCodePage(path, BookServices::Environment().LocaleAnsiCodePage());
    const std::string name = m_owner ? m_owner->UniqueStoredFileName(stored) : BookText::BaseName(stored);
    m_rec.Set(f, name);
}

namespace {

// Two stored sizes added up: a damaged record may hold any values, so the
// sum is taken wide and kept inside the int32 range.
int32_t SizeSum(int32_t a, int32_t b)
{
    // For example, 2000000000 + 2000000000 would overflow int32; here it becomes 4000000000 and is
    // then limited to 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

} // namespace

// May read the book file: for types 0 and 5 it asks for the data, which triggers a deferred read.
// An image whose data is not in memory answers with the size noted in its record. Types 12 and 13
// count their attribute bytes too.
int32_t TNXHoggetto::GetDataSize() const
{
    switch (m_type) {
    case 0: {
        const TStream* s = DataStream();
        return s ? static_cast<int32_t>(s->Size()) : 0;
    }
    case 2: case 3: return m_rec.Get(RecFile::DataSize);
    case 5:
        return MemoryData() ? static_cast<int32_t>(MemoryData()->Size()) : m_rec.Get(RecImage::DataSize);
    case 12: return SizeSum(m_rec.Get(RecPrototype::DataSize), m_rec.Get(RecPrototype::AttrSize));
    case 13: return SizeSum(m_rec.Get(RecParam::DataSize), m_rec.Get(RecParam::AttrSize));
    default: return 0;
    }
}

int32_t TNXHoggetto::GetControlNumber() const
{
    if (!m_control)
        return -1;
    switch (m_type) {
    case 8: case 11: case 13: case 16: case 20: case 21: case 22: case 23: case 24:
        if (TObjectControlFactory* f = BookServices::Controls())
            return f->ControlNumber(m_control.data());
        return -1;
    default: return -1;
    }
}

TNXHoggetto* TNXHoggetto::GetAuxObject() const
{
    if (!m_owner)
        return nullptr;
    switch (m_type) {
    case 0: return m_owner->FindObject(5, m_rec.Get(RecPage::BackgroundImage));
    case 8: {
        const uint32_t v = static_cast<uint32_t>(m_rec.Get(RecTable::Background));
        // The top byte tells what the value is, and 3 means an image whose index is in the lower
        // 24 bits: 0x03000007 is image 7. With any other top byte the table has no background
        // image.
        if ((v & 0xFF000000u) == 0x3000000u)
            return m_owner->FindObject(5, static_cast<int32_t>(v & 0xFFFFFFu));
        return nullptr;
    }
    case 16: return m_owner->FindObject(5, m_rec.Get(RecPicture::MainImage));
    case 20: {
        if (Subtype() != RecFormField::FloatingFrame)
            return nullptr;
        const uint32_t v = static_cast<uint32_t>(m_rec.Get(RecFloatingFrame::Page));
        // Page ids have a type byte of 0, so a larger value cannot be a page. The unsigned cast
        // makes an unset -1 into 0xFFFFFFFF, which is turned away here as well.
        if (v > 0xFFFFFFu)
            return nullptr;
        return m_owner->FindObjectById(static_cast<int32_t>(v));
    }
    case 22: return m_owner->FindObject(5, m_rec.Get(RecButton::Image));
    case 24: {
        const int32_t v = m_rec.Get(RecMedia::Media);
        // A type byte of 0 would name a page, which is not expected here. The message only reports
        // it; the lookup below runs all the same.
        if (static_cast<uint32_t>(v) < 0x1000000u)
            BookServices::Messages().ShowInfo("bug in aux");
        return m_owner->FindObjectById(v);
    }
    default: return nullptr;
    }
}

uint8_t TNXHoggetto::GetVerticalAlign() const
{
    if (m_type == 11)
        return 5;
    if (m_type == 16)
        return m_rec.Get(RecPicture::Align);
    return 4;
}

// Both sizes are 0 when there is no control or no factory. When the factory sets `reapply`, its
// measurements are thrown away for a 0 by 10 placeholder, and the 2 extra units of height for
// types 20 to 22 are not added.
void TNXHoggetto::GetInlineExtent(int mode, int& width, int& height) const
{
    width = 0;
    height = 0;
    TObjectControlFactory* f = BookServices::Controls();
    if (!m_control || !f)
        return;
    bool reapply = false;
    f->ControlExtent(m_control.data(), mode, width, height, reapply);
    if (reapply) {
        width = 0;
        height = 10;
        return;
    }
    if (m_type >= 20 && m_type <= 22)
        height += 2;
}

// Tables keep their measured size whatever the percentages are. Type 11 rectangles, except subtype
// 15, take the same 0 by 10 as the placeholder in GetInlineExtent(). All else is scaled.
void TNXHoggetto::GetPrintExtent(int hPercent, int vPercent, int& width, int& height) const
{
    width = 0;
    height = 0;
    TPrintObjectFactory* f = BookServices::Printables();
    if (!m_printObject || !f)
        return;
    int w = 0, h = 0;
    f->PrintableExtent(m_printObject.data(), w, h);
    if (m_printKind == TPrintKind::TableP) {
        width = w;
        height = h;
    } else if (m_printKind == TPrintKind::RectangleP && m_type == 11 && Subtype() != 15) {
        width = 0;
        height = 10;
    } else {
        // Multiplied in 64 bits, as the product of two ints can overflow. The division cuts off
        // the fraction: 333 at 50 percent is 16650 / 100 = 166.
        width = static_cast<int>(static_cast<int64_t>(w) * hPercent / 100);
        height = static_cast<int>(static_cast<int64_t>(h) * vPercent / 100);
    }
}

// Align holds both the vertical alignment and the floating state: values above 253 mean floating.
// Changing the alignment can therefore also change whether the picture floats.
bool TNXHoggetto::IsFloating() const
{
    return m_type == 16 && m_rec.Get(RecPicture::Align) > 253;
}

void TNXHoggetto::SetFloating(bool on)
{
    if (!on && IsFloating())
        m_rec.Set(RecPicture::Align, RecPicture::AlignMiddle);
}

// A link counts by its subtype or by how its address begins. Searching backwards from position 0
// tests only the start of the text, so the prefix further on does not match.
bool TNXHoggetto::IsBookLink() const
{
    return m_type == 1 && (Subtype() == RecLink::BookLink || GetName().rfind("vorta://", 0) == 0);
}

// What counts as the same depends on the type: the name for links and keywords, the data for
// images, font and format for styles. Other types and free objects never match, not even
// themselves.
bool TNXHoggetto::IsSameAs(const TNXHoggetto& other) const
{
    if (IsFree())
        return false;
    switch (m_type) {
    case 1: case 4:
        return other.Type() == m_type && other.GetName() == GetName();
    case 5:
        // The recorded sizes are compared first, so that the data of both images is read only when
        // they could be equal.
        if (other.Type() != 5 || other.Rec().Get(RecImage::DataSize) != m_rec.Get(RecImage::DataSize))
            return false;
        return other.ReadDataBytes() == ReadDataBytes();
    case 17:
        if (other.Type() != 17)
            return false;
        // A registered style with index 0 or 1 matches on format alone, whatever its font. Only
        // this side is tested, so the order matters: style 0 can match style 5 with another font,
        // while style 5 asked about style 0 answers false.
        if (!(m_registered && (m_index == 0 || m_index == 1))
            && m_rec.Get(RecStyle::FontName) != other.Rec().Get(RecStyle::FontName))
            return false;
        return m_rec.Get(RecStyle::Format) == other.Rec().Get(RecStyle::Format);
    default:
        return false;
    }
}

bool TNXHoggetto::IsSameFormat(const TNXHoggetto& other) const
{
    if (IsFree() || m_type != 17 || other.Type() != 17)
        return false;
    return m_rec.Get(RecStyle::Format) == other.Rec().Get(RecStyle::Format);
}

std::string WrongPasswordPageText(TNXHset* book)
{
    std::string text;
    if (platform::isReadingProgram()) {
        // The literals are split after some \x escapes because such an escape takes in every hex
        // digit that follows: in "\xD1A" the A would become part of the number. Keep the splits
        // when editing the text.
        text = "<Z S0 >\xA1" "CONTRASE\xD1" "A MALA!"
               "<Z S0 >Puede salir del programa con el bot\xF3n derecho del rat\xF3n (o ALT + F4)."
               "<Z S0 >Puede ver y restablecer las contrase\xF1" "as con el bot\xF3n derecho del rat\xF3n "
               "o con el men\xFA de interrogaci\xF3n.";
    } else {
        text = "<Z S0 >\xA1" "CONTRASE\xD1" "A MALA! Si usted es el autor de ebookpodr\xED" "a haber borrado o "
               "puesto nuevo nombre al archivo de texto .tsp. Salga inmediatamente de la aplicaci\xF3n SIN "
               "GUARDAR y resta\xFA" "rela. File example: "
               "<Z S0 >[globalpasswords]<Z S0 >pass1=micontrase\xF1" "a<Z S0 >pass2=otracontrase\xF1" "a";
    }
    text = ProgramTextIn(book, text);
    // Added after the conversion, as page text must end with a zero byte just like the one made in
    // InitAsNew().
    text.push_back('\0');
    return text;
}

// Copies contents, not membership: the index is taken over, but only Register() enters an object
// in a book. An image (type 5) becomes a picture that refers to it, and its data is not copied.
// The source is not const because a page may have to be made readable first.
void TNXHoggetto::Assign(TNXHoggetto& source)
{
    if (&source == this)
        return;
    NoteRecordChange();
    std::string replacedText;
    bool wrongPassword = false;
    if (source.IsPage()) {
        // A page that cannot be made readable is copied as a page that says
        // so; the stored page keeps its enciphered bytes.
        if (!MakePageReadable(source, true))
            wrongPassword = true;
    }
    const bool fromImage = source.Type() == 5;
    m_type = fromImage ? T(TOggettiHel::immagineNew) : source.Type();
    if (!fromImage) {
        if (wrongPassword) {
            SetMemoryData(std::make_unique<TMemoryStream>(WrongPasswordPageText(m_owner)));
        } else if (source.MemoryData()) {
            // Data in memory is duplicated, so the copies can change independently. Data that
            // stays in the book file is not read; both objects then refer to the same region.
            SetMemoryData(std::make_unique<TMemoryStream>(source.MemoryData()->Bytes()));
        } else if (source.m_fileData) {
            SetBookFileData(source.m_fileData, source.m_fileDataPos, source.m_fileDataSize);
        }
        // The property list is made from the data: a list made from the old
        // data would be written back over the new one.
        if (wrongPassword || source.MemoryData() || source.m_fileData)
            m_props.reset();
        if (source.AttrStream())
            m_attr = std::make_unique<TMemoryStream>(source.AttrStream()->Bytes());
    }
    m_unreadableCopy = wrongPassword;
    m_index = source.Index();
    m_rec = source.Rec();
    m_owner = source.Owner();
    // Noted a second time because type, index, record and owner have all been replaced since the
    // first call.
    NoteRecordChange();
    if (fromImage)
        MakePictureFromImage(source);
    else if (source.Type() == 6)
        BookServices::Messages().ShowError("mappaclic presente ancora! bug!");
}

// Assign() has already copied the image's record into m_rec, where these writes overwrite it in a
// different layout. All values are therefore read from `image`, which must be another object than
// this one.
void TNXHoggetto::MakePictureFromImage(const TNXHoggetto& image)
{
    const TObjectRecord& ir = image.Rec();
    TObjectRecord& r = m_rec;
    r.Set(RecPicture::MainImage, image.Index());
    r.Set(RecPicture::Subtype, RecPicture::Live);
    r.Set(RecPicture::Align, ir.Get(RecImage::VerticalAlign));
    r.Set(RecPicture::Border, 0);
    r.Set(RecPicture::SizeInPercent, 0);
    r.Set(RecPicture::Width, ir.Get(RecImage::Width));
    r.Set(RecPicture::Height, ir.Get(RecImage::Height));
    r.Set(RecPicture::UnscaledWidth, ir.Get(RecImage::Width));
    r.Set(RecPicture::UnscaledHeight, ir.Get(RecImage::Height));
    r.Set(RecPicture::Color, 0xFF0000);
    r.Set(RecPicture::AltText, ir.Get(RecImage::Name));
    r.Set(RecPicture::LowResImage, -1);
    r.Set(RecPicture::HoverImage, -1);
    // Without zones the whole block is filled with 0xFF, which makes each zone's link id -1, so
    // Delete() finds no links to follow.
    if (ir.Get(RecImage::ZonesFlag) != -1 || ir.Get(RecImage::HasZones) != 0)
        r.Set(RecPicture::ZoneBytes, ir.Get(RecImage::Zones));
    else
        r.FillRange(RecPicture::Zones, RecZone::Size * RecZone::Count, 0xFF);
    r.Set(RecPicture::WholeLink, -1);
}

// The object stays in the book as a free slot; it is not destroyed. The owned links have to be
// collected before ResetToFree(), which overwrites their ids.
void TNXHoggetto::Delete()
{
    if (m_type == 5 && m_owner)
        m_owner->ReleaseCachedPicture(this);
    if (m_owner) {
        for (int32_t id : OwnedLinks(*this)) {
            try {
                // Only links of type 10 are deleted, so a damaged id that names a page or an image
                // does no harm. Type 10 owns no links itself, which ends the recursion after one
                // level.
                TNXHoggetto* link = m_owner->FindObjectById(id);
                if (link && link != this && link->Type() == 10)
                    link->Delete();
            } catch (const std::exception&) {
                // a damaged link does not stop the deletion
            }
        }
    }
    ResetToFree();
    DropData();
    m_attr.reset();
    m_props.reset();
}

// Any earlier control is deleted first, so pointers to it must not be kept across this call. With
// a null page nothing happens and the old control stays. The result is null for kinds without a
// control or when no factory is set.
QObject* TNXHoggetto::CreateControl(TNXHpage* page)
{
    if (!page)
        return nullptr;
    if (m_type == 0) {
        BookServices::Messages().ShowError("Non si deve usare questo!");
        return nullptr;
    }
    FreeControl();
    const TControlKind kind = ControlKindFor(m_type, Subtype());
    if (kind != TControlKind::None)
        if (TObjectControlFactory* f = BookServices::Controls())
            m_control = f->CreateControl(kind, *this, *page);
    m_placeControl = true;
    return m_control.data();
}

QObject* TNXHoggetto::CreatePrintObject(QObject* owner)
{
    if (m_type == 0) {
        BookServices::Messages().ShowError("Non si deve usare questo!");
        return nullptr;
    }
    FreePrintObject();
    const TPrintKind kind = PrintKindFor(m_type, Subtype());
    if (kind != TPrintKind::None)
        if (TPrintObjectFactory* f = BookServices::Printables()) {
            // The kind is stored only when an object was really made, so m_printKind never
            // describes a missing one.
            m_printObject = f->CreatePrintObject(kind, *this, owner);
            if (m_printObject)
                m_printKind = kind;
        }
    m_placeControl = true;
    return m_printObject.data();
}

// --- property list --------------------------------------------------------

void TNXHoggetto::LoadPropertyList()
{
    // The list is built once and then reused. SetMemoryData() does not reset it, so code that
    // replaces the data must also reset m_props, as Assign() does; otherwise the next
    // SetProperty() writes the old list back.
    if (m_props)
        return;
    // Created even when there is no data, because GetProperty() and SetProperty() use the list
    // without checking for null.
    m_props = std::make_unique<std::vector<std::string>>();
    const TMemoryStream* data = MemoryData();
    if (!data)
        return;
    const std::string& b = data->Bytes();
    size_t start = 0;
    while (start < b.size()) {
        size_t end = start;
        while (end < b.size() && b[end] != '\r' && b[end] != '\n')
            ++end;
        m_props->push_back(b.substr(start, end - start));
        // CR LF counts as one line end. Taken as two, it would add an empty entry and shift names
        // against values. Real empty lines are kept, since they may be empty values.
        if (end < b.size() && b[end] == '\r' && end + 1 < b.size() && b[end + 1] == '\n')
            end += 2;
        else if (end < b.size())
            end += 1;
        start = end;
    }
}

void TNXHoggetto::StorePropertyList()
{
    std::string out;
    if (m_props)
        for (const std::string& line : *m_props)
            out += line + "\r\n";
    SetMemoryData(std::make_unique<TMemoryStream>(std::move(out)));
}

// Names are at even positions and their values right after them. Only the wanted name is put in
// lower case, so a name stored with capitals is not found. An absent property and an empty one
// both give an empty string.
std::string TNXHoggetto::GetProperty(const std::string& name)
{
    if (m_type != 13)
        return {};
    LoadPropertyList();
    const std::string key = BookText::Lower(name);
    const std::vector<std::string>& p = *m_props;
    for (size_t i = 0; i + 1 < p.size(); i += 2)
        if (p[i] == key)
            return BookText::FromOneLine(p[i + 1]);
    return {};
}

// An empty value removes the property. Only the first match is changed or removed, so if a name
// occurs twice, removing it brings the second one into view. The result is false only for objects
// that are not of type 13.
bool TNXHoggetto::SetProperty(const std::string& name, const std::string& value)
{
    if (m_type != 13)
        return false;
    LoadPropertyList();
    const std::string key = BookText::Lower(name);
    std::vector<std::string>& p = *m_props;
    const std::string stored = BookText::ToOneLine(value);
    bool found = false;
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        if (p[i] != key)
            continue;
        found = true;
        if (value.empty())
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i), p.begin() + static_cast<std::ptrdiff_t>(i + 2));
        else
            p[i + 1] = stored;
        break;
    }
    if (!found && !value.empty()) {
        // A name left alone on the last line counts as absent; it goes.
        if (p.size() % 2 == 1)
            p.pop_back();
        // Names and values must stay in pairs. With the lines a, 1, b and a new property c = 2,
        // the lone b is dropped to give a, 1, c, 2; if it stayed, c would be read as the value of
        // b.
        p.push_back(key);
        p.push_back(stored);
    }
    StorePropertyList();
    return true;
}

// --- page object ----------------------------------------------------------

TNXHtesto::TNXHtesto()
{
    // Set directly and not through SetType(), since a new page is in no book yet. The usual page
    // defaults are not written here; they come from ResetToFree().
    m_type = 0;
    m_rec.Set(RecPage::BackgroundMode, 0);
}
