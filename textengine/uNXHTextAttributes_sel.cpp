// Selection data: the selection written as one self-contained stream with
// the stored objects its text refers to, and such a stream inserted at the
// caret with its links, book objects and embedded objects given the ids
// they get in the target. Also the selection converted to plain text or
// RTF, and plain text or RTF inserted, through the registered converters.
//
// Selection data reaches the box from the clipboard and from drops, where
// any program can put bytes: it is read and checked whole before the box
// changes, every count and size is bounded by the bytes that remain, and
// damaged data inserts nothing and is reported once.
#include "textengine/uNXHTextAttributes.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHzoneLink.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/u3Utils_text.h"
#include "platform/CodePage.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHconvServices.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uTextMeasurer.h"
#include "textengine/uTextPasteOrigin.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// These two kinds are accepted by ReadSelectionData; other values mean that the stream holds
// something else, which is not an error. WriteSelection writes the text kind.
constexpr int32_t kTextKind = 1;
constexpr int32_t kObjectKind = 3;
// The type part of page-local ids. TIdMap::MapLocal uses it to tell the ids that must be
// renumbered from those that stay.
constexpr uint8_t kLocalKind = 0x6F;
// The kind in a placeholder tag that names an embedded object by its control number.
constexpr uint8_t kControlKind = 0xFF;
// A chain of command links is followed to at most six objects.
constexpr int kChainLength = 6;
// The fewest bytes an object block takes: index, type, record, and the
// lengths of path, data (with its zero) and attributes.
constexpr int64_t kMinBlock = 4 + 1 + kRecordBufferSize + 4 + 4 + 4 + 4;

const char* const kStreamError = "Errore leggendo dati da stream!";
// The literal is split after the escape because the "E" that follows is a hex digit and would be
// read as part of the character code.
const char* const kInternalError =
    "#12: \xC2\xA1" "Error Interno!\n"
    "Guarde su trabajo con \"Guardar Como...\" y salga del programa.\n"
    "Por favor, informe de este error a los autores del programa.";

uint8_t TypeOf(TOggettiHel t) { return T(t); }

// --- reading ------------------------------------------------------------------

class EDamagedSelection : public std::runtime_error {
public:
    EDamagedSelection() : std::runtime_error("damaged selection data") {}
};

// Marked noreturn so that the checks can end with it and the code after them may count on the
// condition they tested.
[[noreturn]] void Damaged() { throw EDamagedSelection(); }

// One stored object with what the stream says about it. The entry owns the object until the book
// or a paragraph takes it over; whatever is not taken is deleted with the data.
struct TEntry {
    uint8_t type = 0;
    // Book objects carry no number in the stream and keep -1; their old id is built from type and
    // index instead.
    int32_t number = -1; // a link's old id, an embedded object's old control number
    std::unique_ptr<TNXHoggetto> object;
};

// Holds the parsed stream before anything in the box changes. The members follow the order of the
// stream.
struct TSelectionData {
    int32_t kind = 1;
    std::vector<TEntry> links;
    std::vector<TEntry> bookObjects;
    std::vector<TEntry> embedded;
    int32_t paragraphs = 0;
    std::string markup; // up to and with its zero byte
};

int32_t ReadInt(TMemoryStream& s)
{
    // The length is checked before the read, so a short stream ends as damaged data rather than
    // with a partial number.
    if (s.Remaining() < 4)
        Damaged();
    return s.ReadInteger();
}

// A count of entries that take at least `entryBytes` each.
int32_t ReadCount(TMemoryStream& s, int64_t entryBytes)
{
    const int32_t n = ReadInt(s);
    // The remaining bytes are divided instead of multiplying the count, so a huge count cannot
    // overflow. With 1000 bytes left and entries of at least 300, a count of 4 is refused.
    if (n < 0 || n > s.Remaining() / entryBytes)
        Damaged();
    return n;
}

std::unique_ptr<TNXHoggetto> ReadBlock(TMemoryStream& s, uint8_t type)
{
    auto object = std::make_unique<TNXHoggetto>();
    try {
        // Whatever the object's loading throws becomes the one exception for damaged data.
        object->LoadFromStream(s);
    } catch (const std::exception&) {
        Damaged();
    }
    // The type is stored twice, before the block and inside it. The caller checked the outer one
    // against its list, so the object itself must agree with it.
    if (object->Type() != type)
        Damaged();
    // A path in the data would make any file the object's bytes: only a
    // private copy this program wrote is kept.
    if (!SelectionFiles::IsOwnCopy(object->ExternalPath()))
        object->SetExternalPath(std::string());
    return object;
}

// Each of these three tests names the types that its section of the stream may hold; a type
// outside its list makes the data damaged.
bool IsLinkEntryType(uint8_t type) { return type == 1 || type == 10 || type == 11; }
// Type 5 is an image of the book and type 17 a paragraph style; both go to the book rather than
// into the text.
bool IsBookEntryType(uint8_t type) { return type == 5 || type == 6 || type == 17; }
// Objects that stand in a text as a placeholder with a control.
bool IsEmbeddedType(uint8_t type)
{
    switch (type) {
    case 0: case 4: case 5: case 6: case 17: case 18: case 19: return false;
    default: return type < 25;
    }
}

// The control numbers the markup's placeholders name, each must name an
// embedded entry and none may be named twice.
void CheckPlaceholders(const std::string& markup, const std::set<int32_t>& controls)
{
    std::set<int32_t> named;
    for (size_t at = markup.find("<$"); at != std::string::npos; at = markup.find("<$", at + 2)) {
        // Eight digits must fit after "<$". The search runs forward, so once one tag is too close
        // to the end, no later one can fit.
        if (at + 10 > markup.size())
            break;
        if (std::find(markup.begin() + static_cast<std::ptrdiff_t>(at + 2),
                      markup.begin() + static_cast<std::ptrdiff_t>(at + 10), '\0')
            != markup.begin() + static_cast<std::ptrdiff_t>(at + 10))
            continue; // cut short: the reader skips it
        uint8_t kind = 0;
        uint32_t number = 0;
        // The nine characters are the "$" and the eight digits, which are split into a kind and a
        // number.
        ParseHexId(markup.substr(at + 1, 9).c_str(), kind, number);
        if (kind != kControlKind)
            continue;
        const auto control = static_cast<int32_t>(number);
        // One embedded object goes to one place in the text. A second tag with its number would
        // have two places claim the same object, and an unknown number would leave a placeholder
        // without any.
        if (!controls.count(control) || !named.insert(control).second)
            Damaged();
    }
}

// Gives an upper limit for the number of paragraphs, not the exact one, because whatever begins
// with "<Z" is counted.
size_t CountParagraphTags(const std::string& markup)
{
    size_t n = 0;
    for (size_t at = markup.find("<Z"); at != std::string::npos; at = markup.find("<Z", at + 2))
        ++n;
    return n;
}

// The selection data at the stream's position, read whole; nothing for
// data of another kind. The stream is left after the data.
std::optional<TSelectionData> ReadSelectionData(TStream& stream)
{
    const int64_t start = stream.Position();
    // All checks work on a copy in memory, whose remaining length bounds the counts.
    TMemoryStream s(stream.ReadBytes(stream.Remaining()));
    // The position is put back at once, so a refusal of any kind, by return or by exception,
    // leaves the stream where the caller had it.
    stream.SetPosition(start);

    // Fewer than four bytes count as damaged data, not as another kind.
    const int32_t kind = ReadInt(s);
    if (kind != kTextKind && kind != kObjectKind)
        return std::nullopt;

    TSelectionData data;
    data.kind = kind;
    for (int32_t n = ReadCount(s, 8 + kMinBlock); n > 0; --n) {
        TEntry e;
        const int32_t type = ReadInt(s);
        e.number = ReadInt(s);
        // The range is tested on the full number before the cast: 257 would turn into 1 and pass
        // as a link.
        if (type < 0 || type > 255 || !IsLinkEntryType(static_cast<uint8_t>(type)))
            Damaged();
        e.type = static_cast<uint8_t>(type);
        e.object = ReadBlock(s, e.type);
        data.links.push_back(std::move(e));
    }
    // These entries have just a type before the block, hence 4 bytes where the links and embedded
    // objects need 8.
    for (int32_t n = ReadCount(s, 4 + kMinBlock); n > 0; --n) {
        TEntry e;
        const int32_t type = ReadInt(s);
        if (type < 0 || type > 255 || !IsBookEntryType(static_cast<uint8_t>(type)))
            Damaged();
        e.type = static_cast<uint8_t>(type);
        e.object = ReadBlock(s, e.type);
        data.bookObjects.push_back(std::move(e));
    }
    std::set<int32_t> controls;
    for (int32_t n = ReadCount(s, 8 + kMinBlock); n > 0; --n) {
        TEntry e;
        const int32_t type = ReadInt(s);
        e.number = ReadInt(s);
        if (type < 0 || type > 255 || !IsEmbeddedType(static_cast<uint8_t>(type)))
            Damaged();
        // Numbers are limited to 24 bits, and a repeated one is refused, since the placeholders
        // find their object by this number alone.
        if (e.number < 0 || e.number > 0xFFFFFF || !controls.insert(e.number).second)
            Damaged();
        e.type = static_cast<uint8_t>(type);
        e.object = ReadBlock(s, e.type);
        data.embedded.push_back(std::move(e));
    }
    data.paragraphs = ReadInt(s);
    const std::string rest = s.ReadBytes(s.Remaining());
    const size_t zero = rest.find('\0');
    if (zero == std::string::npos)
        Damaged();
    // What follows the first zero byte does not belong to the data.
    data.markup = rest.substr(0, zero + 1);
    // A count below 1 is excluded first, which makes the cast to an unsigned size meaningful. The
    // tags bound the count from above, so a false number cannot make the insertion create
    // paragraphs without end.
    if (data.paragraphs < 1 || static_cast<size_t>(data.paragraphs) > CountParagraphTags(data.markup))
        Damaged();
    CheckPlaceholders(data.markup, controls);

    // The copy was read to its end, so the bytes behind the markup are taken off again. With 200
    // bytes in all, 50 of them left for the text and 30 used by the markup, the stream ends up at
    // start + 180.
    stream.SetPosition(start + s.Position() - static_cast<int64_t>(rest.size() - data.markup.size()));
    return data;
}

// --- writing ------------------------------------------------------------------

void AddOnce(std::vector<TNXHoggetto*>& list, TNXHoggetto* object)
{
    // Ignores null and repeated objects and keeps the order in which they were met. That order
    // becomes the order in the stream.
    if (object && std::find(list.begin(), list.end(), object) == list.end())
        list.push_back(object);
}

void WriteBlock(TStream& stream, const TNXHoggetto& object)
{
    TMemoryStream block;
    object.SaveToStream(block);
    stream.WriteBytes(block.Bytes());
}

// The block of an object with one attribute changed on a copy, so that the
// live object keeps its own.
void WriteBlockWithAttribute(TStream& stream, const TNXHoggetto& object, const std::string& name,
                             const std::string& value)
{
    TMemoryStream block;
    object.SaveToStream(block);
    // Writing moved the position to the end of the block; loading needs it at the start.
    block.SetPosition(0);
    TNXHoggetto copy;
    copy.LoadFromStream(block);
    copy.SetAttribute(name, value);
    WriteBlock(stream, copy);
}

// What WriteSelection collects.
class TSelectionCollector {
public:
    TSelectionCollector(TParagraphBox& box, TNXHset* book, int mode) : m_box(box), m_book(book), m_mode(mode) {}

    // A link id followed through command links: each external or command
    // link met joins the link list.
    void Follow(int32_t id)
    {
        // The limit also ends a chain that leads back to itself. A command link to a second
        // command link to an external link puts all three in the list.
        for (int n = 0; n < kChainLength && id != -1; ++n) {
            TNXHoggetto* target = m_box.ResolveId(id);
            if (!target || (target->Type() != 1 && target->Type() != 10))
                return;
            // The target is added before its type is tested, so the external link that closes a
            // chain is written too.
            AddOnce(links, target);
            if (target->Type() != 10)
                return;
            id = target->Rec().Get(RecCommand::Target);
        }
    }
    void FollowTargetsOfLinks()
    {
        // Follow appends to this same list, so the count is fixed beforehand and the entries are
        // reached by index: an iterator would not survive the growth. Entries added meanwhile were
        // followed already when they were added.
        const size_t count = links.size();
        for (size_t i = 0; i < count; ++i)
            if (links[i]->Type() == 10)
                Follow(links[i]->Rec().Get(RecCommand::Target));
    }
    // An image of the book by index; a main image may give the picture.
    void AddImage(int32_t index, bool main)
    {
        // A negative index stands for no image, and without a book an index cannot be resolved.
        if (index < 0 || !m_book)
            return;
        TNXHoggetto* image = m_book->FindObject(5, index);
        if (!image || image->IsFree())
            return;
        AddOnce(bookObjects, image);
        if (main && !m_pictureTaken) {
            // The flag is set even if the image yields no picture, so the first main image settles
            // the matter and later ones do not replace it.
            m_pictureTaken = true;
            picture = image->GetPicture();
        }
    }
    // Gathers what one embedded object refers to: its links in every mode, its images from the
    // book for a copy alone. The type numbers match those in MapReferences, which gives the same
    // fields their new ids, so a field added here belongs there as well.
    void Visit(TNXHoggetto& o)
    {
        const TObjectRecord& r = o.Rec();
        const bool copy = m_mode == kSelectionCopy;
        switch (o.Type()) {
        case 11:
            // The reference field is followed for the window launcher subtype alone.
            if (o.Subtype() == RecMarker::WindowLauncher)
                Follow(r.Get(RecMarker::Reference));
            break;
        case 13:
            for (int i = 0; i < RecParam::LinkCount; ++i)
                Follow(r.Int32At(RecParam::Links + 4 * i));
            if (copy)
                AddImage(r.Get(RecParam::Image), true);
            break;
        case 16:
            // Zones lie one after another in the record, RecZone::Size bytes apart, and the link
            // id sits at a fixed offset within each.
            for (int i = 0; i < RecZone::Count; ++i)
                Follow(r.Int32At(RecPicture::Zones + i * RecZone::Size + RecZone::LinkId));
            if (o.IsFloating())
                Follow(r.Get(RecPicture::WholeLink));
            if (copy) {
                if (r.Get(RecPicture::MainImage) != -1)
                    AddImage(r.Get(RecPicture::MainImage), true);
                AddImage(r.Get(RecPicture::LowResImage), false);
                AddImage(r.Get(RecPicture::HoverImage), false);
            } else if (r.Get(RecPicture::MainImage) == -1 && o.OwnPicture()
                       && !o.OwnPicture()->ImageNameL().empty()) {
                // The target reads the picture back only from a copy this
                // program wrote for the purpose; the copy's path goes into
                // the written block, never into the page's own object.
                const std::string file = SelectionFiles::MakeCopy(o.OwnPicture()->ImageNameL());
                // An empty name means that no copy was made; the object's block is then written
                // without the attribute.
                if (!file.empty())
                    externalFiles[&o] = file;
            }
            break;
        case 22:
            if (copy)
                AddImage(r.Get(RecButton::Image), true);
            Follow(r.Get(RecButton::Target));
            break;
        default:
            break;
        }
    }

    // The three lists point to objects that belong to the book, the page or the text; the
    // collector deletes none of them.
    std::vector<TNXHoggetto*> links;
    std::vector<TNXHoggetto*> bookObjects;
    std::vector<TNXHoggetto*> embedded;
    // The "externalfile" of a written picture object's block.
    std::map<const TNXHoggetto*, std::string> externalFiles;
    // Stays null unless a copy meets a main image of the book; WriteSelection hands it to its
    // caller.
    TNXHpicture* picture = nullptr;

private:
    TParagraphBox& m_box;
    TNXHset* m_book;
    int m_mode;
    bool m_pictureTaken = false;
};

// --- inserting ------------------------------------------------------------------

// Old ids and control numbers to new ones.
class TIdMap {
public:
    // The two vectors must grow together, since the position in one is the key to the other. The
    // markup reader is given them directly as well.
    void Add(int32_t from, int32_t to)
    {
        oldIds.push_back(from);
        newIds.push_back(to);
    }
    // The new id, or the id itself when the map has none for it.
    int32_t Map(int32_t id) const
    {
        // If an id was added twice, the first entry counts.
        const auto it = std::find(oldIds.begin(), oldIds.end(), id);
        return it == oldIds.end() ? id : newIds[static_cast<size_t>(it - oldIds.begin())];
    }
    // An image index mapped as an image id.
    int32_t MapImage(int32_t index) const
    {
        // Negative means no image and must stay so.
        if (index < 0)
            return index;
        // The index is turned into an id of type 5 for the lookup and back again. Without an entry
        // in the map the same index comes out.
        return IdIndex(Map(MakeObjectId(5, index)));
    }
    // A page-local id through the map; other ids stay.
    int32_t MapLocal(int32_t id) const { return id != -1 && IdType(id) == kLocalKind ? Map(id) : id; }

    std::vector<int32_t> oldIds;
    std::vector<int32_t> newIds;
};

// The references of an embedded object given their new ids.
void MapReferences(TNXHoggetto& o, const TIdMap& ids)
{
    // Must run when links and book objects have their new ids, because an id the map lacks is left
    // as it was.
    TObjectRecord& r = o.Rec();
    switch (o.Type()) {
    case 8: {
        constexpr uint32_t kPictureCell = 0x3000000u;
        auto mapCell = [&](int32_t value) {
            // The top byte 3 marks a cell whose other 24 bits are the index of an image; all other
            // values pass unchanged.
            if ((static_cast<uint32_t>(value) >> 24) != 3)
                return value;
            const int32_t index = ids.MapImage(IdIndex(value));
            // The mask keeps the index out of the top byte. If image 5 became image 9, 0x03000005
            // turns into 0x03000009.
            return static_cast<int32_t>(kPictureCell | (static_cast<uint32_t>(index) & 0xFFFFFFu));
        };
        if (TMemoryStream* data = o.MemoryData()) {
            std::string bytes = data->Bytes();
            // Works through whole groups of four bytes; a shorter rest at the end is kept as it
            // is.
            for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
                int32_t v = 0;
                // The bytes are stored with the lowest first, so they are gathered from the last
                // to the first: 05 00 00 03 gives 0x03000005. The loop after the mapping writes
                // them back in the same order.
                for (int b = 3; b >= 0; --b)
                    v = static_cast<int32_t>((static_cast<uint32_t>(v) << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(b)]));
                const int32_t mapped = mapCell(v);
                for (int b = 0; b < 4; ++b)
                    bytes[at + static_cast<size_t>(b)] = static_cast<char>((static_cast<uint32_t>(mapped) >> (8 * b)) & 0xFF);
            }
            o.SetMemoryData(std::make_unique<TMemoryStream>(std::move(bytes)));
        }
        // The background uses the same encoding as the cells and goes through the same mapping.
        r.Set(RecTable::Background, mapCell(r.Get(RecTable::Background)));
        break;
    }
    case 11:
        if (o.Subtype() == RecMarker::WindowLauncher)
            r.Set(RecMarker::Reference, ids.MapLocal(r.Get(RecMarker::Reference)));
        break;
    case 13:
        for (int i = 0; i < RecParam::LinkCount; ++i)
            r.SetInt32At(RecParam::Links + 4 * i, ids.MapLocal(r.Int32At(RecParam::Links + 4 * i)));
        r.Set(RecParam::Image, ids.MapImage(r.Get(RecParam::Image)));
        break;
    case 16: {
        for (int i = 0; i < RecZone::Count; ++i) {
            const int at = RecPicture::Zones + i * RecZone::Size + RecZone::LinkId;
            r.SetInt32At(at, ids.MapLocal(r.Int32At(at)));
        }
        if (o.IsFloating())
            r.Set(RecPicture::WholeLink, ids.MapLocal(r.Get(RecPicture::WholeLink)));
        // Without an image of the book the picture may come from the file that Visit noted in the
        // block.
        if (r.Get(RecPicture::MainImage) == -1) {
            const std::string file = o.GetAttribute("externalfile");
            // The attribute comes from the stream like the rest, so the path is tested here on its
            // own; ReadBlock tests the object's external path, which is another value.
            if (SelectionFiles::IsOwnCopy(file)) {
                auto picture = std::make_unique<TNXHpicture>();
                picture->SetImageNameL(file);
                // An unreadable or missing file gives an empty picture, and the object then keeps
                // its record as it came.
                if (!picture->Empty()) {
                    const auto w = static_cast<int16_t>(picture->Width());
                    const auto h = static_cast<int16_t>(picture->Height());
                    // Sizes are taken from the loaded picture, and both the shown and the unscaled
                    // size are set, so the picture stands at its natural size.
                    r.Set(RecPicture::Width, w);
                    r.Set(RecPicture::Height, h);
                    r.Set(RecPicture::UnscaledWidth, w);
                    r.Set(RecPicture::UnscaledHeight, h);
                    o.TakeOwnPicture(std::move(picture));
                }
            }
        } else {
            r.Set(RecPicture::MainImage, ids.MapImage(r.Get(RecPicture::MainImage)));
        }
        // These two images are mapped in both cases, as they do not depend on where the main
        // picture comes from; -1 stays -1.
        r.Set(RecPicture::LowResImage, ids.MapImage(r.Get(RecPicture::LowResImage)));
        r.Set(RecPicture::HoverImage, ids.MapImage(r.Get(RecPicture::HoverImage)));
        break;
    }
    case 22:
        r.Set(RecButton::Image, ids.MapImage(r.Get(RecButton::Image)));
        r.Set(RecButton::Target, ids.MapLocal(r.Get(RecButton::Target)));
        break;
    default:
        break;
    }
}

} // namespace

namespace {

// The line edit of a one-line field's control: the control itself, or the
// edit that the page's field control (a TMyyEdit, made by the page view)
// holds as its direct child.
const QLineEdit* OneLineEditOf(const QObject* control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit;
    // The class is recognized by name, which spares this code the dependence on the page view that
    // defines it. Deeper descendants are not searched.
    if (control && control->inherits("TMyyEdit"))
        return control->findChild<const QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

} // namespace

// Gives the text now standing in a one-line field, in the code page of the book's charset. No
// value means that the field has no such edit, and its block is then written unchanged.
std::optional<std::string> EditValueToPrint(const TNXHoggetto& field, TNXHset* book)
{
    const QLineEdit* edit = OneLineEditOf(field.Control());
    if (!edit)
        return std::nullopt;
    // An edit that hides its text gives one asterisk for each character position, so the hidden
    // text does not enter the stream.
    if (edit->echoMode() != QLineEdit::Normal)
        return std::string(static_cast<size_t>(edit->text().size()), '*');
    const int codePage = CharsetCodePage(book ? book->GetFontCharSet() : 0);
    return platform::Utf8ToCodePage(edit->text().toStdString(), codePage);
}

// --- WriteSelection ------------------------------------------------------------------

TNXHpicture* TNXHTextAttributes::WriteSelection(TStream& stream, int mode)
{
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    if (start.paragraph < 0 || end.paragraph < 0)
        return nullptr;
    TNXHboxModel& model = m_box.Model();
    TNXHset* book = model.Book();
    // The collector works on the model for resolving ids and on the book for finding images.
    TSelectionCollector collect(model, book, mode);

    // The objects of the selected characters, and the styles of a copy.
    TReferencedObjects refs;
    std::vector<TNXHoggetto*> styles;
    // Remembers the last paragraph that was really there, so that the count written later agrees
    // with the paragraphs written even if the selection reaches past the end.
    int last = start.paragraph;
    for (int i = start.paragraph; i <= end.paragraph; ++i) {
        const TNXHparag* p = model.ParagraphAt(i);
        if (!p)
            break;
        last = i;
        const int from = i == start.paragraph ? start.character : 0;
        // -1 stands for the end of the paragraph. A selection from character 5 of paragraph 2 to
        // character 3 of paragraph 4 takes 5 to the end, then a whole paragraph, then 0 to 3.
        const int to = i == end.paragraph ? end.character : -1;
        p->CollectReferencedObjects(refs, from, to);
        if (mode == kSelectionCopy)
            p->CollectStyles(styles);
    }
    for (TNXHoggetto* o : refs.objects)
        AddOnce(collect.embedded, o);
    // The reader refuses other types in this section, so they are filtered out here.
    for (TNXHoggetto* o : refs.pictures)
        if (IsBookEntryType(o->Type()))
            AddOnce(collect.bookObjects, o);
    for (TNXHoggetto* o : styles)
        AddOnce(collect.bookObjects, o);
    for (TNXHoggetto* o : refs.links)
        AddOnce(collect.links, o);
    collect.FollowTargetsOfLinks();
    // Visit adds to the links and the book objects but not to this list, so the loop runs over a
    // list that stays as it is. It must finish before the counts are written.
    for (TNXHoggetto* o : collect.embedded)
        collect.Visit(*o);

    // From here the order is fixed by ReadSelectionData: kind, links, book objects, embedded
    // objects, number of paragraphs, markup and a zero byte. A change to one side needs the same
    // change to the other.
    stream.WriteInteger(kTextKind);
    stream.WriteInteger(static_cast<int32_t>(collect.links.size()));
    for (TNXHoggetto* link : collect.links) {
        stream.WriteInteger(link->Type());
        // The number is the id by which the target maps references to this link: the page-local
        // one if there is one, else the id of the object.
        stream.WriteInteger(link->LocalId() != -1 ? link->LocalId() : link->GetId());
        WriteBlock(stream, *link);
    }
    stream.WriteInteger(static_cast<int32_t>(collect.bookObjects.size()));
    for (TNXHoggetto* o : collect.bookObjects) {
        stream.WriteInteger(o->Type());
        WriteBlock(stream, *o);
    }
    stream.WriteInteger(static_cast<int32_t>(collect.embedded.size()));
    for (TNXHoggetto* o : collect.embedded) {
        stream.WriteInteger(o->Type());
        stream.WriteInteger(o->GetControlNumber());
        std::optional<std::string> value;
        // A copy keeps the field as an object to be edited; in the other modes its present content
        // goes along as an attribute.
        if (mode != kSelectionCopy && o->Type() == TypeOf(TOggettiHel::inputStat))
            value = EditValueToPrint(*o, book);
        const auto file = collect.externalFiles.find(o);
        if (value)
            WriteBlockWithAttribute(stream, *o, "thevaluetoprint", *value);
        else if (file != collect.externalFiles.end())
            WriteBlockWithAttribute(stream, *o, "externalfile", file->second);
        else
            WriteBlock(stream, *o);
    }
    stream.WriteInteger(last - start.paragraph + 1);
    for (int i = start.paragraph; i <= last; ++i) {
        const int from = i == start.paragraph ? start.character : 0;
        const int to = i == end.paragraph ? end.character : -1;
        WriteParagraphMarkup(model.Paragraph(i), stream, kMarkupStored, from, to);
    }
    // The reader takes the markup up to this byte and treats data without it as damaged.
    stream.WriteByte(0);
    return mode == kSelectionCopy ? collect.picture : nullptr;
}

// --- InsertSelection, InsertMarkup ----------------------------------------------------

bool TNXHTextAttributes::InsertSelection(TStream& stream, const std::string& caption, bool takeStyle)
{
    return InsertMarkup(stream, caption, takeStyle, false);
}

// Inserts selection data at the caret in fixed stages: read, split the caret's paragraph, bring in
// links, then book objects, then embedded objects, read the paragraphs between the two halves, and
// join them at both ends. Each stage needs the ids gathered by those before it.
bool TNXHTextAttributes::InsertMarkup(TStream& stream, const std::string& caption, bool takeStyle,
                                      bool replaceParagraph)
{
    // Reading comes before the deletion of the selection, so damaged data leaves the selected text
    // in place.
    std::optional<TSelectionData> data;
    try {
        data = ReadSelectionData(stream);
    } catch (const std::exception&) {
        BookServices::Messages().ShowError(kStreamError);
        return false;
    }
    // Data of another kind is refused without a message, so the caller can try something else.
    if (!data)
        return false;

    TNXHboxModel& model = m_box.Model();
    const bool reading = platform::isReadingProgram();
    if (!reading && m_box.Selection().hasSelection)
        DeleteSelection();
    // Tested after the deletion, which may have moved the caret.
    if (!model.ParagraphAt(CaretPlace().paragraph))
        return false;
    // An empty caption means that no undo step is recorded here.
    TboBackup* step = caption.empty() ? nullptr : SaveUndoStep(caption);
    typing = false;
    deleting = false;
    if (!reading)
        ClearPending();
    TBoxUpdate update(model);

    TPageSurfaceServices* page = m_box.Page();
    TPageViewServices* view = m_box.GetFrameSet();
    TNXHset* book = view && view->LinkedNXHset() ? view->LinkedNXHset() : model.Book();

    // Split the caret's paragraph.
    const TNXHcharPos caret = CaretPlace();
    const int k = caret.paragraph;
    TNXHparag& caretParagraph = model.Paragraph(k);
    // The caret may stand beyond the text of its paragraph, so the split position is brought
    // within it.
    const int c = std::clamp(caret.character, 0, caretParagraph.TextLength());
    int32_t link = -1;
    GetFontAt(*m_font, link, kPlaceBeforeCaret);
    // Length, position and kind are read before the split, which changes this paragraph; they are
    // needed again for the style, the new paragraphs and the reflow.
    const bool wasEmpty = caretParagraph.TextLength() == 0;
    const int32_t oldTop = caretParagraph.top;
    const int32_t oldBottom = caretParagraph.bottom;
    const uint8_t kind = caretParagraph.kind;
    // Leaves the text before the caret at k and the rest at k + 1. The inserted paragraphs go
    // between them, which moves the rest to k + count + 1.
    SplitParagraph(k, c);

    // Links become page-local links of the box's page.
    TIdMap ids;
    try {
        std::vector<int32_t> commandLinks;
        for (TEntry& e : data->links) {
            e.object->SetOwner(book);
            const int32_t id = page ? page->AddPageLocalLink(*e.object) : -1;
            // Without a page, or when the page gives no id, the link has no entry in the map and
            // references to it keep their old id.
            if (id == -1)
                continue;
            ids.Add(e.number, id);
            if (e.type == 10)
                commandLinks.push_back(id);
        }
        // The targets are set in a second pass, because a command link may lead to a link that
        // comes later in the list. `page` is not null here: the list holds ids that the page gave
        // out.
        for (int32_t id : commandLinks)
            if (TNXHoggetto* made = page->ResolveId(id))
                made->Rec().Set(RecCommand::Target, ids.MapLocal(made->Rec().Get(RecCommand::Target)));
    } catch (const std::exception&) {
        BookServices::Messages().ShowInfo(kInternalError);
    }

    // Book objects: the book's equal object, or the new one registered.
    bool newStyle = false;
    for (TEntry& e : data->bookObjects) {
        TNXHoggetto& o = *e.object;
        o.SetOwner(book);
        // Taken before Register, after which the object has the id of its new place in this book.
        const int32_t oldId = MakeObjectId(e.type, o.Index());
        if (!book)
            continue;
        // An equal object already in the book is used again, so repeated pasting does not multiply
        // images and styles. The one from the data is deleted with it.
        if (TNXHoggetto* same = book->FindSameObject(o)) {
            ids.Add(oldId, same->GetId());
            continue;
        }
        o.Register();
        if (!o.Registered())
            continue;
        // Ownership passes to the book after the registration is confirmed; an object that was not
        // registered stays with the data and is deleted with it.
        e.object.release(); // the book holds it now
        ids.Add(oldId, o.GetId());
        if (e.type == 17)
            newStyle = true;
    }

    // Embedded objects, with their controls on the box's page.
    std::vector<int32_t> oldControls, newControls;
    for (TEntry& e : data->embedded) {
        TNXHoggetto& o = *e.object;
        o.SetOwner(book);
        // Comes after the two loops above, when the map knows the new links and images.
        MapReferences(o, ids);
        try {
            o.CreateControl(page ? page->ControlPage() : nullptr);
        } catch (const std::exception&) {
            // without a control the placeholder stays empty
        }
        oldControls.push_back(e.number);
        // The control number is read after the control was to be made. Both lists grow in step
        // even when that failed, since the markup reader pairs them by position.
        newControls.push_back(o.GetControlNumber());
    }

    // The paragraphs.
    const TMarkupIdMaps maps{&oldControls, &newControls, &ids.oldIds, &ids.newIds};
    const int count = data->paragraphs;
    {
        TMemoryStream markup(data->markup);
        TMarkupDamageScope oneReport;
        auto& paragraphs = model.Paragraphs();
        for (int i = 0; i < count; ++i) {
            auto made = std::make_unique<TNXHparag>(&model);
            made->kind = kind;
            TNXHparag& p = *made;
            // The paragraph stands in the model before its text is read. The reference `p` stays
            // valid when the list grows, because the list holds pointers.
            paragraphs.insert(paragraphs.begin() + k + 1 + i, std::move(made));
            ReadParagraphMarkup(p, markup, 0, maps);
            if (p.Records().empty()) {
                // Nothing was left to read into it: an empty paragraph.
                TNXHcharRec closing;
                closing.height = p.UpdateDefaultLineHeight().tmHeight;
                p.Records().push_back(closing);
            }
            // Likewise every paragraph has at least one line before it is laid out.
            if (p.Lines().empty())
                p.AddLine();
        }
    }
    // The paragraphs hold the objects they anchor; any other is dropped.
    {
        TReferencedObjects anchored;
        for (int i = 0; i < count; ++i)
            model.Paragraph(k + 1 + i).CollectReferencedObjects(anchored, 0, -1);
        for (TEntry& e : data->embedded)
            if (std::find(anchored.objects.begin(), anchored.objects.end(), e.object.get()) != anchored.objects.end())
                e.object.release();
    }
    // Taken before the joins, after which this paragraph may have more text from its neighbors.
    const int lastLength = model.Paragraph(k + count).TextLength();

    // Style of the caret's paragraph.
    TNXHparag& first = model.Paragraph(k + 1);
    TNXHoggetto* firstBase = first.Style().Base();
    // With takeStyle the caret's paragraph always gets the base of the first inserted one. Without
    // it, that happens for an empty paragraph alone, and if the base has an index above 1.
    if ((takeStyle || wasEmpty) && (takeStyle || (firstBase && firstBase->Index() > 1)))
        model.Paragraph(k).Style().SetBaseStyle(firstBase);

    // The place of the inserted text before any join. With the caret at character 3 of paragraph 4
    // and two paragraphs inserted, it runs from 4, 3 to the end of paragraph 6. The joins below
    // correct it.
    TNXHcharPos from{k, c};
    TNXHcharPos to{k + count, lastLength};
    if (!reading) {
        // Join at the front.
        int w = 0;
        // Remembers a true merge, in contrast to a deleted paragraph: after a merge the text
        // before the caret still stands ahead of the inserted text.
        bool frontJoined = false;
        if (replaceParagraph) {
            // The front half is dropped altogether, so the inserted text starts at 0 of the same
            // index.
            DeleteParagraphs(k, k, true);
            w = 1;
            from = {k, 0};
        } else if (first.IsTableParagraph()) {
            // Text cannot be merged into a table paragraph, so the front half either stays a
            // paragraph of its own or, when empty, goes away.
            if (model.Paragraph(k).TextLength() == 0) {
                DeleteParagraphs(k, k, true);
                w = 1;
            }
        } else if (!model.Paragraph(k).IsTableParagraph()) {
            // The rest of the split paragraph at k + count + 1 carries the caret paragraph's
            // style; the first inserted paragraph takes it over before the merge, so the
            // surrounding text keeps its look.
            if (!takeStyle && !wasEmpty)
                first.Style().Assign(model.Paragraph(k + count + 1).Style());
            MergeParagraphs(k, k + 1);
            w = 1;
            frontJoined = true;
        }
        // Join at the back.
        const int r = k + count + 1 - w;
        const int lastIndex = r - 1;
        if (model.Paragraph(r).IsTableParagraph()) {
            // An empty last paragraph before a table would leave a blank line, so it is removed,
            // and the end falls at the start of the paragraph that takes its index.
            if (model.Paragraph(lastIndex).TextLength() == 0) {
                DeleteParagraphs(lastIndex, lastIndex, true);
                to = {lastIndex, 0};
            } else {
                to = {lastIndex, lastLength};
            }
        } else if (!model.Paragraph(lastIndex).IsTableParagraph()) {
            MergeParagraphs(lastIndex, r);
            to = {lastIndex, lastLength};
        } else {
            to = {lastIndex, lastLength};
        }
        // A single inserted paragraph joined at the front lies behind the c characters before the
        // caret. With c = 3 and 5 inserted characters the end moves from 5 to 8.
        if (to.paragraph == k && frontJoined && to.character == lastLength)
            to.character += c;
    }

    // The vertical limits are those of the paragraph before the split.
    model.ReflowRange(from, to, true, oldBottom + 1, oldTop);
    m_box.Caret().SetCaretVisible(true);
    TextUndo::SetRestoreSelection(step, from, to);
    // The view is told once, after all paragraphs are in place, and not for each new style.
    if (newStyle && view)
        view->DoAddStyle();
    return true;
}

// --- conversions ----------------------------------------------------------------------

std::unique_ptr<TSelectionConverter> TNXHTextAttributes::MakeConverter(int kind)
{
    TSelectionConverterFactory* factory = TextServices::Converters();
    // Without a registered factory the result is null. ExportSelection and ImportAndInsert accept
    // that and do nothing.
    if (!factory)
        return nullptr;
    TPageSurfaceServices* page = m_box.Page();
    TPageViewServices* view = m_box.GetFrameSet();
    TNXHset* book = view && view->LinkedNXHset() ? view->LinkedNXHset() : m_box.Model().Book();
    // Kind 0 is plain text and any other number is RTF.
    return factory->MakeConverter(kind == 0 ? TSelectionConverterKind::PlainText : TSelectionConverterKind::Rtf,
                                  book, page ? page->PageObject() : nullptr,
                                  page ? page->ControlNumbering() : nullptr);
}

// Writes the selected paragraphs as markup into memory and lets the converter turn that into the
// target format. It takes over the converter, which is deleted when the method returns.
void TNXHTextAttributes::ExportSelection(TStream& destination, std::unique_ptr<TSelectionConverter> converter)
{
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    if (!converter || start.paragraph < 0 || end.paragraph < 0)
        return;
    TNXHboxModel& model = m_box.Model();
    TMemoryStream markup;
    for (int i = start.paragraph; i <= end.paragraph; ++i) {
        const TNXHparag* p = model.ParagraphAt(i);
        if (!p)
            break;
        const int from = i == start.paragraph ? start.character : 0;
        const int to = i == end.paragraph ? end.character : -1;
        WriteParagraphMarkup(*p, markup, kMarkupStored, from, to);
    }
    // The markup ends with a zero byte here as in selection data, and the converter has to find
    // the position at its beginning.
    markup.WriteByte(0);
    markup.SetPosition(0);
    converter->ConvertToStream(markup, destination);
}

void TNXHTextAttributes::SaveSelectionAsText(TStream& stream) { ExportSelection(stream, MakeConverter(0)); }

void TNXHTextAttributes::SaveSelectionAsRtf(TStream& stream) { ExportSelection(stream, MakeConverter(1)); }

// Converts foreign text into selection data and inserts that like a paste, so both go through the
// same checks. False means that nothing was inserted.
bool TNXHTextAttributes::ImportAndInsert(TStream& source, std::unique_ptr<TSelectionConverter> converter,
                                         int* replaced)
{
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    if (!converter || start.paragraph < 0 || end.paragraph < 0)
        return false;
    platform::TWaitCursor hourglass;
    TNXHboxModel& model = m_box.Model();
    TPageViewServices* view = m_box.GetFrameSet();
    TNXHset* book = view && view->LinkedNXHset() ? view->LinkedNXHset() : model.Book();
    // The converter may add styles to the book by itself. InsertMarkup reports just those it
    // registers, so the number before and after shows the others.
    const int stylesBefore = book ? book->ObjectCount(17) : 0;
    // The index 0 is passed on when the paragraph has no base style.
    int32_t styleIndex = 0;
    if (const TNXHparag* p = model.ParagraphAt(start.paragraph); p && p->Style().Base())
        styleIndex = p->Style().Base()->Index();

    TMemoryStream data;
    converter->ImportToClipboardStream(source.ReadBytes(source.Remaining()), data, view && view->WrapperMode(),
                                       styleIndex);
    // Read before the converter is deleted, which happens before the insertion.
    const int lettersReplaced = converter->LettersReplaced();
    converter.reset();
    if (data.Size() == 0)
        return false; // the converter read nothing it could insert
    data.SetPosition(0);
    const bool inserted = InsertSelection(data, OwnWords(m_box, "Inserci\xF3n del clipboard "), false);
    if (inserted && replaced)
        *replaced += lettersReplaced;
    if (book && book->ObjectCount(17) > stylesBefore && view)
        view->DoAddStyle();
    return inserted;
}

bool TNXHTextAttributes::InsertPlainText(TStream& stream) { return ImportAndInsert(stream, MakeConverter(0)); }

bool TNXHTextAttributes::InsertRtf(TStream& stream, int* replaced)
{
    return ImportAndInsert(stream, MakeConverter(1), replaced);
}

// --- a text pasted into another book ----------------------------------------------------

namespace {

// Page ids have type 0; the sign test leaves out -1, which stands for no link.
bool IsPageId(int32_t id) { return id >= 0 && IdType(id) == 0; }

// The link tags of the markup ("<$" and eight hex digits) that name pages,
// by their place in the markup.
std::vector<std::pair<size_t, int32_t>> PageTags(const std::string& markup)
{
    std::vector<std::pair<size_t, int32_t>> tags;
    for (size_t at = markup.find("<$"); at != std::string::npos; at = markup.find("<$", at + 2)) {
        // Unlike CheckPlaceholders this asks for the closing ">", so a tag that is not complete is
        // passed over and left unchanged.
        if (at + 11 > markup.size() || markup[at + 10] != '>')
            continue;
        uint8_t kind = 0;
        uint32_t number = 0;
        ParseHexId(markup.substr(at + 1, 9).c_str(), kind, number);
        // The places are recorded in rising order and point at the "<"; the digits start two
        // characters later.
        if (kind == 0)
            tags.emplace_back(at, static_cast<int32_t>(number));
    }
    return tags;
}

// Each reference to a page that an object of the data holds, given to
// `visit` to read and to change.
template <class Visit>
void ForEachPageReference(TSelectionData& data, Visit visit)
{
    // `visit` gets the id to read or change and the value this field uses for no link. The record
    // is written when it returns true, so the same walk serves for gathering and for replacing.
    auto field = [&](TObjectRecord& r, int offset, int32_t none) {
        int32_t id = r.Int32At(offset);
        if (IsPageId(id) && visit(id, none))
            r.SetInt32At(offset, id);
    };
    for (TEntry& e : data.links)
        if (e.type == 10)
            field(e.object->Rec(), RecCommand::Target.offset, -1);
    for (TEntry& e : data.embedded) {
        TNXHoggetto& o = *e.object;
        TObjectRecord& r = o.Rec();
        // The fields are the link fields that MapReferences maps for these types; a new link field
        // must be added in both places.
        switch (e.type) {
        case 11:
            if (o.Subtype() == RecMarker::WindowLauncher)
                field(r, RecMarker::Reference.offset, -1);
            break;
        case 13:
            for (int i = 0; i < RecParam::LinkCount; ++i)
                field(r, RecParam::Links + 4 * i, -1);
            break;
        case 16:
            for (int i = 0; i < RecZone::Count; ++i) {
                const int at = RecPicture::Zones + i * RecZone::Size + RecZone::LinkId;
                // A zone keeps its place in the picture: without its link it
                // names no object, as a new zone does.
                if (r.Int32At(at) != -1)
                    field(r, at, RecZoneLink::NoLink);
            }
            if (o.IsFloating())
                field(r, RecPicture::WholeLink.offset, -1);
            break;
        case 22:
            field(r, RecButton::Target.offset, -1);
            break;
        default:
            break;
        }
    }
}

// The counterpart of ReadSelectionData for data that was already parsed, in the same layout.
void WriteSelectionData(TStream& stream, const TSelectionData& data)
{
    stream.WriteInteger(data.kind);
    stream.WriteInteger(static_cast<int32_t>(data.links.size()));
    for (const TEntry& e : data.links) {
        stream.WriteInteger(e.type);
        stream.WriteInteger(e.number);
        WriteBlock(stream, *e.object);
    }
    stream.WriteInteger(static_cast<int32_t>(data.bookObjects.size()));
    for (const TEntry& e : data.bookObjects) {
        stream.WriteInteger(e.type);
        WriteBlock(stream, *e.object);
    }
    stream.WriteInteger(static_cast<int32_t>(data.embedded.size()));
    for (const TEntry& e : data.embedded) {
        stream.WriteInteger(e.type);
        stream.WriteInteger(e.number);
        WriteBlock(stream, *e.object);
    }
    stream.WriteInteger(data.paragraphs);
    // The markup still has its zero byte from the reading, so none is added.
    stream.WriteBytes(data.markup);
}

} // namespace

// Rewrites selection data in place so that links to pages lead into the book the text came from.
// The result counts the linked and dropped pages. Damaged data, another kind, or text without page
// links leaves the stream as it was.
TOriginLinks LinkPagesToOrigin(TMemoryStream& stream, const TTextOrigin& origin, TNXHset& book)
{
    TOriginLinks result;
    const int64_t start = stream.Position();
    std::optional<TSelectionData> data;
    try {
        data = ReadSelectionData(stream);
    } catch (const std::exception&) {
        data.reset();
    }
    stream.SetPosition(start);
    if (!data)
        return result;

    // The pages the text refers to.
    std::set<int32_t> pages;
    const std::vector<std::pair<size_t, int32_t>> tags = PageTags(data->markup);
    for (const auto& tag : tags)
        pages.insert(tag.second);
    // The first walk gathers the pages; false tells it to leave the records alone.
    ForEachPageReference(*data, [&](int32_t& id, int32_t) {
        pages.insert(id);
        return false;
    });
    if (pages.empty())
        return result;

    // Each page becomes a link into the book of origin under a page-local
    // number of its own; a page that cannot be linked so takes a number
    // that no link of the data has, which the text reads as no link.
    std::set<int32_t> taken;
    // The numbers of the links already in the data are blocked, so that a new link does not take
    // over references meant for an old one.
    for (const TEntry& e : data->links)
        taken.insert(e.number);
    int32_t next = 0xFFFFFF;
    auto freeNumber = [&] {
        // Numbers are given out downward from the highest 24-bit value, and each is marked as
        // taken, so no two calls give the same.
        int32_t id = MakeObjectId(kLocalKind, next--);
        while (taken.count(id))
            id = MakeObjectId(kLocalKind, next--);
        taken.insert(id);
        return id;
    };
    const std::string openFile = TTextOrigin::Of(book).file;
    std::map<int32_t, int32_t> linkOf; // page -> page-local number, -1 left out
    for (int32_t page : pages) {
        const std::string address = origin.file.empty() ? std::string() : BookLinkText(openFile, origin.file, page);
        // An origin without a file, or an address of more than 127 bytes, gives no link. The page
        // is marked with -1, which both replacement steps below look for.
        if (address.empty() || address.size() > 127) {
            linkOf[page] = -1;
            ++result.dropped;
            continue;
        }
        TEntry e;
        e.type = TypeOf(TOggettiHel::internetLink);
        e.number = freeNumber();
        e.object = book.CreateLinkObject(address);
        // Noted before the entry is moved into the list, after which e no longer holds its object.
        linkOf[page] = e.number;
        data->links.push_back(std::move(e));
        ++result.linked;
    }

    // The references take the links.
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        // Each tag of a dropped page gets a fresh number that belongs to no link, since the tag
        // must keep its eight digits and cannot simply hold -1 as the record fields do.
        const int32_t to = linkOf[it->second] != -1 ? linkOf[it->second] : freeNumber();
        // Eight digits replace eight, so the length of the markup and the recorded places of the
        // other tags stay right.
        data->markup.replace(it->first + 2, 8, IntToHexLower(static_cast<uint32_t>(to), 8));
    }
    ForEachPageReference(*data, [&](int32_t& id, int32_t none) {
        // Every page in the records was gathered by the first walk, so the lookup finds an entry
        // for it.
        id = linkOf[id] != -1 ? linkOf[id] : none;
        return true;
    });

    TMemoryStream rewritten;
    WriteSelectionData(rewritten, *data);
    // The old data is cut off before the new is written, so no remains follow if the new data is
    // shorter. The position then returns to the start, where the caller begins to read.
    stream.SetSize(start);
    stream.SetPosition(start);
    stream.WriteBytes(rewritten.Bytes());
    stream.SetPosition(start);
    return result;
}
