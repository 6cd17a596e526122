// Page instances: the unregistered copy of a page that is shown or printed,
// whose markup names private copies of its embedded objects and links;
// storing it back into the book; and the reference fix-up after an import.
//
// Ids inside an instance's markup ("<$" + 8 hexadecimal digits + ">"):
//   top byte 0 to 24  an object id of the book
//   top byte $6F      a page-local link number (index into the local links)
//   top byte $FF      an embedded object: first its place in the embedded
//                     list, then its control number (or print position)
#include "book/uNXHattrText.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "book/uNXHzoneLink.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/u3Utils_text.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"

#include <QObject>
#include <algorithm>
#include <exception>
#include <map>

namespace {

constexpr uint8_t kLocalKind = 0x6F;
constexpr uint8_t kPlaceholderKind = 0xFF;
constexpr int kMaxLinkDepth = 5;
constexpr int kMarkLength = 11; // "<$" + 8 digits + ">"

std::string NewPageText()
{
    std::string text = "<Z S0 >";
    text.push_back('\0');
    return text;
}

// Marks whose objects a page instance copies.
bool IsCopiedKind(uint8_t kind)
{
    return kind == 1 || kind == 8 || kind == 10 || kind == 11 || kind == 13 || kind == 16 || (kind >= 20 && kind <= 24);
}

// Marks whose objects a page deletes with itself.
bool IsOwnedKind(uint8_t kind)
{
    return kind == 8 || kind == 10 || kind == 11 || kind == 13 || kind == 16 || (kind >= 20 && kind <= 24);
}

bool IsLinkType(uint8_t type) { return type == 1 || type == 10 || type == 11; }

// The record places of an object's link fields: the target of a command
// link of kind 1, the reference of a window launcher, the zone links and
// the whole-picture link of a picture object, a button's target.
std::vector<int> LinkFieldOffsets(const TNXHoggetto& o)
{
    std::vector<int> offsets;
    switch (o.Type()) {
    case 10:
        if (o.Subtype() == RecCommand::GoToPage)
            offsets.push_back(RecCommand::Target.offset);
        break;
    case 11:
        if (o.Subtype() == RecMarker::WindowLauncher)
            offsets.push_back(RecMarker::Reference.offset);
        break;
    case 16:
        for (int i = 0; i < RecZone::Count; ++i)
            offsets.push_back(RecPicture::Zones + RecZone::Size * i + RecZone::LinkId);
        offsets.push_back(RecPicture::WholeLink.offset);
        break;
    case 22:
        offsets.push_back(RecButton::Target.offset);
        break;
    default:
        break;
    }
    return offsets;
}

// The 8 digits of a mark: placeholders as the paragraph writer writes them.
std::string MarkDigits(int32_t id)
{
    if (IdType(id) == kPlaceholderKind)
        return "FF" + IntToHexLower(static_cast<uint32_t>(IdIndex(id)), 6);
    return IntToHexLower(static_cast<uint32_t>(id), 8);
}

void PutMark(char* digits, int32_t id)
{
    const std::string text = MarkDigits(id);
    std::copy(text.begin(), text.end(), digits);
}

// A copy of a book object for a page instance.
std::unique_ptr<TNXHoggetto> InstanceCopy(TNXHoggetto& source, void* context, bool inactive)
{
    auto copy = std::make_unique<TNXHoggetto>();
    copy->Assign(source);
    copy->SetDisplayContext(context);
    if (inactive)
        copy->SetInactive(true);
    return copy;
}

// Gives the link fields of a copy page-local numbers in `owner`: each
// referenced link, command link or marker is itself copied (its own fields
// localised, up to the depth limit); other ids stay; a missing one gives -1.
void LocalizeLinks(TNXHoggetto& copy, TNXHtesto& owner, bool inactive, void* context, int depth)
{
    if (depth > kMaxLinkDepth)
        return;
    TNXHset* book = copy.Owner();
    for (int offset : LinkFieldOffsets(copy)) {
        const int32_t id = copy.Rec().Int32At(offset);
        if (!IsLinkType(IdType(id)))
            continue;
        TNXHoggetto* referenced = book ? book->FindObjectById(id) : nullptr;
        if (!referenced || referenced->IsFree()) {
            copy.Rec().SetInt32At(offset, -1);
            continue;
        }
        std::unique_ptr<TNXHoggetto> link = InstanceCopy(*referenced, context, inactive);
        LocalizeLinks(*link, owner, inactive, context, depth + 1);
        // The owner instance takes the copy into its local link list.
        copy.Rec().SetInt32At(offset, link.release()->IsContainedIn(&owner));
    }
}

// Run tags equal to the run tag before them, with no paragraph, cell,
// block or table between, are overwritten with bytes 3 (the markup reader
// skips them). `tables` holds the places of table marks, in order.
void DropRepeatedRunTags(std::string& b, const std::vector<size_t>& tables)
{
    std::string last;
    bool haveLast = false;
    size_t nextTable = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        if (b[i] != '<')
            continue;
        if (nextTable < tables.size() && tables[nextTable] == i) {
            haveLast = false;
            ++nextTable;
            continue;
        }
        const char c = b[i + 1];
        if (c == 'Y') {
            const size_t gt = b.find('>', i);
            if (gt == std::string::npos)
                return;
            if (haveLast && b.compare(i, gt + 1 - i, last) == 0) {
                std::fill(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(gt + 1), '\3');
            } else {
                last = b.substr(i, gt + 1 - i);
                haveLast = true;
            }
            i = gt;
        } else if (c == 'D' || c == 'F' || c == 'R' || c == 'T' || c == 'Z') {
            haveLast = false;
        }
    }
}

// The live objects a stored page embeds: they are deleted with it.
std::vector<TNXHoggetto*> EmbeddedObjectsOf(TNXHoggetto* page)
{
    std::vector<TNXHoggetto*> list;
    TNXHset* book = page ? page->Owner() : nullptr;
    if (!book || !page->Registered() || page->IsFree() || !page->DataStream())
        return list;
    for (const AttrText::TMarkupMark& mark : AttrText::MarkupMarks(ReadPageMarkup(*page, false))) {
        if (!IsOwnedKind(IdType(mark.id)))
            continue;
        TNXHoggetto* o = book->FindObjectById(mark.id);
        if (o && o != page && !o->IsFree() && std::find(list.begin(), list.end(), o) == list.end())
            list.push_back(o);
    }
    return list;
}

std::string InternalErrorText()
{
    return "¡Error Interno!\r\n"
           "Intente guardar su trabajo con \"Guardar Como...\" y luego guarde y salga del programa.\r\n"
           "Por favor, informe de esta condición al autor del programa.";
}

} // namespace

// --- building an instance ------------------------------------------------------------

std::unique_ptr<TNXHtesto> TNXHoggetto::CreatePageInstance(bool headerOrFooter, TNXHtesto* owner, void* displayContext)
{
    // A page visit is where a change of the book file by another program
    // is told, before the page's pictures are read from it.
    if (!headerOrFooter && Owner())
        Owner()->CheckBookFile();
    SetDisplayContext(displayContext);
    auto instance = std::make_unique<TNXHtesto>();
    instance->Assign(*this);
    TNXHtesto& localOwner = owner ? *owner : *instance;
    instance->SetDisplayContext(displayContext);

    std::string bytes;
    if (!instance->DataStream()) {
        bytes = NewPageText();
    } else {
        // Text kept in the open book file is read, not dropped: an instance
        // stored back must carry the page's text.
        bytes = instance->MemoryData() ? instance->MemoryData()->Bytes() : instance->ReadDataBytes();
        if (bytes.empty() || bytes.back() != '\0')
            bytes.push_back('\0');
    }

    TNXHset* book = Owner();
    for (const AttrText::TMarkupMark& mark : AttrText::MarkupMarks(bytes)) {
        const uint8_t kind = IdType(mark.id);
        if (!IsCopiedKind(kind))
            continue;
        const size_t at = mark.digits - 2;
        TNXHoggetto* source = book ? book->FindObject(kind, IdIndex(mark.id)) : nullptr;
        if (!source || source->IsFree()) {
            bytes.replace(at, kMarkLength, kMarkLength, '!');
            continue;
        }
        std::unique_ptr<TNXHoggetto> copy = InstanceCopy(*source, displayContext, headerOrFooter);
        LocalizeLinks(*copy, localOwner, headerOrFooter, displayContext, 1);
        if (kind == 1 || kind == 10) {
            PutMark(bytes.data() + mark.digits, copy.release()->IsContainedIn(&localOwner));
        } else {
            const int32_t place = static_cast<int32_t>(instance->m_embedded.size());
            instance->m_embedded.push_back(copy.get());
            instance->m_copies.push_back(std::move(copy));
            instance->m_placeholders.push_back(at);
            PutMark(bytes.data() + mark.digits, MakeObjectId(kPlaceholderKind, place));
        }
    }
    instance->SetMemoryData(std::make_unique<TMemoryStream>(std::move(bytes)));

    if (!headerOrFooter && book) {
        auto sidePage = [&](RecInt32 field, RecInt32 bookField) -> std::unique_ptr<TNXHtesto> {
            int32_t id = m_rec.Get(field);
            if (id == -1)
                id = book->Header().Get(bookField);
            TNXHoggetto* page = id >= 0 ? book->FindObject(0, id) : nullptr;
            if (!page || page->IsFree())
                return nullptr;
            return page->CreatePageInstance(true, instance.get(), displayContext);
        };
        instance->m_headerInstance = sidePage(RecPage::HeaderPage, BookHdr::HeaderPage);
        instance->m_footerInstance = sidePage(RecPage::FooterPage, BookHdr::FooterPage);
    }
    return instance;
}

int32_t TNXHoggetto::IsContainedIn(TNXHtesto* instance)
{
    if (!instance) {
        BookServices::Messages().ShowError("Bug calling IsContainedIn :( !");
        return -1;
    }
    if (m_registered || !IsLinkType(m_type))
        return GetId();
    if (m_localId == -1)
        instance->AdoptLocalLink(this);
    return m_localId;
}

int32_t TNXHtesto::AdoptLocalLink(TNXHoggetto* copy)
{
    copy->SetLocalId(MakeObjectId(kLocalKind, static_cast<int32_t>(m_localLinks.size())));
    copy->SetOwnerInstance(this);
    m_localLinks.emplace_back(copy);
    return copy->LocalId();
}

TNXHoggetto* TNXHtesto::ResolveId(int32_t id) const
{
    if (id < 0)
        return nullptr;
    if (id < 0x8000000)
        return m_owner ? m_owner->FindObjectById(id) : nullptr;
    if (IdType(id) == kLocalKind) {
        const size_t n = static_cast<size_t>(IdIndex(id));
        return n < m_localLinks.size() ? m_localLinks[n].get() : nullptr;
    }
    return nullptr;
}

TNXHoggetto* TNXHtesto::EmbeddedObject(int32_t n) const
{
    return n >= 0 && static_cast<size_t>(n) < m_embedded.size() ? m_embedded[static_cast<size_t>(n)] : nullptr;
}

void TNXHtesto::SetPlaceholder(int n, int32_t number, uint8_t kind)
{
    if (m_placeholders.empty() || n < 0 || static_cast<size_t>(n) >= m_placeholders.size())
        return;
    TMemoryStream* data = MemoryData();
    const size_t at = m_placeholders[static_cast<size_t>(n)];
    if (!data || at + kMarkLength > static_cast<size_t>(data->Size()))
        return;
    PutMark(data->Memory() + at + 2, MakeObjectId(kind, number));
}

// --- life and deletion --------------------------------------------------------------

TNXHtesto::~TNXHtesto()
{
    FreeHeaderFooter();
    FreeLocalLinks();
}

void TNXHtesto::FreeHeaderFooter()
{
    m_headerInstance.reset();
    m_footerInstance.reset();
}

void TNXHtesto::FreeLocalLinks()
{
    for (std::unique_ptr<TNXHoggetto>& link : m_localLinks)
        if (link && link->Registered())
            link.release()->Delete(); // the book owns it; its slot becomes free
    m_localLinks.clear();
}

void TNXHtesto::Delete()
{
    if (m_registered && m_owner && DataStream()) {
        for (const AttrText::TMarkupMark& mark : AttrText::MarkupMarks(ReadPageMarkup(*this, false))) {
            if (!IsOwnedKind(IdType(mark.id)))
                continue;
            TNXHoggetto* o = m_owner->FindObjectById(mark.id);
            if (!o || o == this || o->IsFree())
                continue;
            try {
                o->Delete();
            } catch (const std::exception&) {
                // a damaged object does not stop the page's deletion
            }
        }
    }
    TNXHoggetto::Delete();
}

// --- controls and printables --------------------------------------------------------

QObject* TNXHtesto::CreateControl(TNXHpage* page)
{
    TPageBoxFactory* boxes = BookServices::PageBoxes();
    if (!page || !boxes)
        return nullptr;
    FreeControl();
    QObject* box = boxes->CreatePageBox(*this, *page);
    if (!box)
        return nullptr;
    m_control = box;
    MakeEmbeddedControls(*page, false);
    if (m_headerInstance)
        m_headerInstance->MakeEmbeddedControls(*page, true);
    if (m_footerInstance)
        m_footerInstance->MakeEmbeddedControls(*page, true);
    boxes->LoadPageBox(box, *this);
    return m_control.data();
}

void TNXHtesto::MakeEmbeddedControls(TNXHpage& page, bool headerOrFooter)
{
    TPageBoxFactory* boxes = BookServices::PageBoxes();
    for (size_t i = 0; i < m_embedded.size(); ++i) {
        TNXHoggetto& o = *m_embedded[i];
        o.CreateControl(&page);
        if (!o.Control())
            m_objectWithoutControl = true;
        SetPlaceholder(static_cast<int>(i), o.GetControlNumber(), kPlaceholderKind);
        if (headerOrFooter && o.IsFloating() && boxes)
            boxes->AddHeaderFooterFloatingObject(page, o);
        // A copy with a control belongs to the text that anchors it from
        // now on (its paragraph, or the page's floating objects), which
        // frees it with its control; the instance no longer does.
        if (o.Control())
            for (auto it = m_copies.begin(); it != m_copies.end(); ++it)
                if (it->get() == &o) {
                    it->release();
                    m_copies.erase(it);
                    break;
                }
    }
    m_embedded.clear();
    m_placeholders.clear();
}

QObject* TNXHtesto::CreatePrintObject(QObject* owner)
{
    FreePrintObject();
    m_printObjects.clear();
    TPrintObjectFactory* printables = BookServices::Printables();
    if (!printables)
        return nullptr;
    m_printObject = printables->CreatePageBoxPrintable(*this, owner);
    for (TNXHtesto* part : {this, m_headerInstance.get(), m_footerInstance.get()}) {
        if (!part)
            continue;
        for (size_t i = 0; i < part->m_embedded.size(); ++i) {
            TNXHoggetto& o = *part->m_embedded[i];
            const int32_t position = static_cast<int32_t>(m_printObjects.size());
            m_printObjects.push_back(&o);
            o.CreatePrintObject(owner);
            o.SetPrintPosition(position);
            part->SetPlaceholder(static_cast<int>(i), position, kPlaceholderKind);
        }
        part->m_embedded.clear();
        part->m_placeholders.clear();
    }
    if (m_printObject)
        printables->LoadPageText(m_printObject.data(), *this);
    return m_printObject.data();
}

TNXHoggetto* TNXHtesto::GetPrintObject(int32_t n) const
{
    return n >= 0 && static_cast<size_t>(n) < m_printObjects.size() ? m_printObjects[static_cast<size_t>(n)] : nullptr;
}

// --- storing an instance ------------------------------------------------------------

// The work of one StoreInstance: marks and link fields resolved back to
// book ids. Every local number maps to one object; objects registered on
// the way are remembered, so that a store that fails takes them out again
// and the stored page keeps its own objects.
class TInstanceStore {
public:
    TInstanceStore(TNXHtesto& instance, TPageSurfaceServices& surface) : m_instance(instance), m_surface(surface) {}

    // Rewrites the marks of kinds $6F and $FF; the places of table marks
    // go to `tables`.
    void ResolveMarks(std::string& bytes, std::vector<size_t>& tables)
    {
        for (const AttrText::TMarkupMark& mark : AttrText::MarkupMarks(bytes)) {
            const uint8_t kind = IdType(mark.id);
            if (kind != kLocalKind && kind != kPlaceholderKind)
                continue;
            char* digits = bytes.data() + mark.digits;
            if (auto it = m_resolved.find(mark.id); it != m_resolved.end()) {
                PutMark(digits, it->second);
                continue;
            }
            TNXHoggetto* o = kind == kLocalKind ? m_instance.ResolveId(mark.id)
                                                : m_surface.GetIndexedControlObject(IdIndex(mark.id));
            if (!o || o->IsFree()) {
                std::fill(digits - 2, digits - 2 + kMarkLength, '#');
                continue;
            }
            if (kind == kPlaceholderKind) {
                if (o->Type() == T(TOggettiHel::tabellaHtml))
                    tables.push_back(mark.digits - 2);
                TObjectControlFactory* controls = BookServices::Controls();
                if (controls && o->Control() && !platform::isReadingProgram())
                    controls->StoreToObject(o->Control());
            }
            ResolveLinkFields(*o, 1);
            const int32_t id = Place(*o);
            if (id == -1) {
                std::fill(digits - 2, digits - 2 + kMarkLength, '#');
                continue;
            }
            m_resolved[mark.id] = id;
            PutMark(digits, id);
        }
    }

    // Takes out again what this store registered.
    void Undo()
    {
        for (TNXHoggetto* o : m_registered) {
            try {
                o->Delete();
            } catch (const std::exception&) {
            }
        }
        m_registered.clear();
    }

private:
    // Local numbers in the link fields become the ids of registered links.
    void ResolveLinkFields(TNXHoggetto& o, int depth)
    {
        if (depth > kMaxLinkDepth)
            return;
        for (int offset : LinkFieldOffsets(o)) {
            const int32_t local = o.Rec().Int32At(offset);
            if (IdType(local) != kLocalKind)
                continue;
            if (auto it = m_resolved.find(local); it != m_resolved.end()) {
                o.Rec().SetInt32At(offset, it->second);
                continue;
            }
            TNXHoggetto* link = m_instance.ResolveId(local);
            if (!link || link->IsFree()) {
                o.Rec().SetInt32At(offset, -1);
                continue;
            }
            ResolveLinkFields(*link, depth + 1);
            const int32_t id = Place(*link);
            if (id != -1)
                m_resolved[local] = id;
            o.Rec().SetInt32At(offset, id);
        }
    }

    // The book id the object takes: a registered object keeps its own; an
    // external link equal to one in the book is that one; anything else is
    // registered as a new object.
    int32_t Place(TNXHoggetto& o)
    {
        std::unique_ptr<TNXHoggetto> owned = m_instance.ReleaseCopy(&o);
        if (o.Registered()) {
            owned.release(); // the book's already
            return o.GetId();
        }
        TNXHset* book = o.Owner() ? o.Owner() : m_instance.Owner();
        if (!book) {
            m_instance.m_copies.push_back(std::move(owned)); // keep it; nothing to place it in
            return -1;
        }
        if (o.Type() == T(TOggettiHel::internetLink))
            if (TNXHoggetto* same = book->FindSameObject(o); same && same != &o)
                return same->GetId(); // the copy, when the instance made it, goes with `owned`
        o.SetOwner(book);
        o.Register(-1);
        if (!o.Registered()) {
            if (owned)
                m_instance.m_copies.push_back(std::move(owned));
            return -1;
        }
        owned.release(); // the book owns it now
        m_registered.push_back(&o);
        return o.GetId();
    }

    TNXHtesto& m_instance;
    TPageSurfaceServices& m_surface;
    std::map<int32_t, int32_t> m_resolved;
    std::vector<TNXHoggetto*> m_registered;
};

std::unique_ptr<TNXHoggetto> TNXHtesto::ReleaseCopy(TNXHoggetto* object)
{
    for (std::unique_ptr<TNXHoggetto>& link : m_localLinks)
        if (link.get() == object)
            return std::move(link); // the entry stays, empty: the numbers after it keep their meaning
    for (auto it = m_copies.begin(); it != m_copies.end(); ++it)
        if (it->get() == object) {
            std::unique_ptr<TNXHoggetto> owned = std::move(*it);
            m_copies.erase(it);
            return owned;
        }
    return nullptr;
}

static std::string ObjectsNotShownText()
{
    return "La página contiene objetos que no se pueden mostrar; sus cambios no se guardaron.";
}

bool TNXHtesto::StoreInstance(int32_t index, bool raiseStamp)
{
    if (m_registered)
        return false;
    // A copy of a page that could not be deciphered holds the wrong-password
    // text: the stored page keeps its protected bytes.
    if (m_unreadableCopy)
        return false;
    // An object shown without a control is not in the box's text: the
    // stored page keeps its text and objects, and the user is told.
    if (m_objectWithoutControl) {
        BookServices::Messages().ShowWarning(ObjectsNotShownText());
        return false;
    }
    TPageBoxFactory* boxes = BookServices::PageBoxes();
    QObject* box = Control();
    TPageSurfaceServices* surface = box && boxes ? boxes->BoxSurface(box) : nullptr;
    if (!surface) {
        // Without its box and surface the instance's marks cannot be
        // resolved: the stored page stays as it was, with its objects.
        BookServices::Messages().ShowError(InternalErrorText());
        return false;
    }

    // The stored page's objects are noted before the instance's objects
    // take free slots: a mark of the old text that named a deleted object
    // may name one of the new objects by then.
    const std::vector<TNXHoggetto*> oldObjects = EmbeddedObjectsOf(m_owner ? m_owner->FindObject(0, index) : nullptr);
    TInstanceStore store(*this, *surface);
    std::vector<int32_t> named;
    try {
        boxes->SaveBoxText(box, *this);
        EnsureDataStream();
        std::string bytes = MemoryData() ? MemoryData()->Bytes() : ReadDataBytes();
        std::vector<size_t> tables;
        store.ResolveMarks(bytes, tables);
        DropRepeatedRunTags(bytes, tables);
        for (const AttrText::TMarkupMark& mark : AttrText::MarkupMarks(bytes))
            named.push_back(mark.id);
        SetMemoryData(std::make_unique<TMemoryStream>(std::move(bytes)));
    } catch (...) {
        store.Undo();
        throw;
    }
    FreeLocalLinks();

    m_rec.Set(RecPage::MarkupFormat, 2);
    if (raiseStamp && m_owner)
        SetChangeStamp(m_owner->SaveCounter());
    if (!platform::isReadingProgram())
        TitleFromText();

    // The instance takes the slot; then the page that held it goes, with
    // the objects it embedded (none of them is named by the new text).
    std::unique_ptr<TNXHoggetto> old = m_owner && index >= 0 ? m_owner->TakeObject(0, index) : nullptr;
    if (old)
        old->SetRegistered(false);
    Register(index);
    if (!m_registered) {
        if (old)
            m_owner->PutObject(0, index, std::move(old));
        return false;
    }
    for (TNXHoggetto* o : oldObjects) {
        if (o->IsFree() || std::find(named.begin(), named.end(), o->GetId()) != named.end())
            continue;
        try {
            o->Delete();
        } catch (const std::exception&) {
            // a damaged object does not stop the store
        }
    }
    if (old) {
        try {
            old->Delete();
        } catch (const std::exception&) {
        }
    }
    return true;
}

// --- references after an import -----------------------------------------------------

TNXHoggetto* TNXHoggetto::ResolveAutoImport()
{
    if (m_type != T(TOggettiHel::speclink) || Subtype() != 6 || !m_owner)
        return this;
    const std::string name = ReadDataBytes();
    if (name.empty())
        return this;
    for (int i = 0; i < m_owner->ObjectCount(0); ++i) {
        TNXHoggetto* page = m_owner->ObjectAt(0, i);
        if (page && page->IsPage() && !page->IsFree()
            && BookText::EqualNoCase(static_cast<TNXHtesto*>(page)->GetImportName(), name))
            return page;
    }
    return this;
}

void TNXHtesto::FixReferences()
{
    if (!DataStream() || GetDataSize() == 0) {
        SetMemoryData(std::make_unique<TMemoryStream>(NewPageText()));
        return;
    }
    TMemoryStream* data = MemoryData();
    if (!data || !DecodifIfNeeded(*this) || !m_owner)
        return;
    data = MemoryData();
    TNXHset& book = *m_owner;
    auto fix = [&](int32_t id) -> int32_t {
        TNXHoggetto* o = book.FindObjectById(id);
        if (!o || o->IsFree())
            return -1;
        if (o->Type() == T(TOggettiHel::speclink) && o->Subtype() == 6)
            return o->ResolveAutoImport()->GetId();
        return id;
    };
    for (const AttrText::TMarkupMark& mark : AttrText::MarkupMarks(data->Bytes())) {
        const uint8_t kind = IdType(mark.id);
        if (!(kind == 10 || kind == 11 || kind == 16 || (kind >= 20 && kind <= 24)))
            continue;
        TNXHoggetto* o = book.FindObjectById(mark.id);
        if (!o || o->IsFree())
            continue;
        for (int offset : LinkFieldOffsets(*o)) {
            const int32_t id = o->Rec().Int32At(offset);
            if (id != -1 && id != RecZoneLink::NoLink)
                o->Rec().SetInt32At(offset, fix(id));
        }
        if (kind == 10) {
            TNXHoggetto* imported = o->ResolveAutoImport();
            if (imported != o)
                PutMark(data->Memory() + mark.digits, imported->GetId());
        }
    }
}

std::string TNXHtesto::GetImportName()
{
    if (!m_importName.empty() || !m_attr)
        return m_importName;
    TMemoryStream a(m_attr->Bytes());
    if (a.Size() < 8)
        return {};
    a.ReadInteger();
    const int32_t length = a.ReadInteger();
    if (length <= 0 || length > a.Size() - 8)
        return {};
    m_importName = m_attr->Bytes().substr(8, static_cast<size_t>(length));
    return m_importName;
}

std::string TNXHtesto::GetHtmlRedirect() const
{
    const uint8_t length = m_rec.ByteAt(RecPage::HtmlRedirect.offset);
    if (length == 0 || length > 127)
        return {};
    return m_rec.BytesAt(RecPage::HtmlRedirect.offset + 1, length);
}

void TNXHset::ResolvePageReferences()
{
    for (int i = 0; i < ObjectCount(0); ++i) {
        TNXHoggetto* page = ObjectAt(0, i);
        if (page && page->IsPage() && !page->IsFree())
            static_cast<TNXHtesto*>(page)->FixReferences();
    }
}
