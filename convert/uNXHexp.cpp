/*
 * Connects a converter to one open book: ids found in markup become objects, pages come out as
 * markup text and new empty pages go in. Ids that the book itself resolves, and new pages, need a
 * linked book; without one the result is null. The lookup in g_lookup is a single pointer shared
 * by all converters, and it serves the two kinds of id that depend on the current page or a
 * numbering list. The free functions at the end read and write references and the clipboard object
 * stream.
 */
#include "convert/uNXHexp.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "platform/Folders.h"
#include "platform/Streams.h"

#include <algorithm>

namespace {
TMarkupObjectLookup* g_lookup = nullptr;

// Gives -1 for a character that is no digit, so ReadMarkupReference can tell bad text from a zero.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

void SetMarkupObjectLookup(TMarkupObjectLookup* lookup)
{
    g_lookup = lookup;
}

TMarkupObjectLookup* MarkupObjectLookup()
{
    return g_lookup;
}

TNXHconv::TNXHconv(QObject* owner) : QObject(owner)
{
    m_exportPath = platform::userDataFolder() + "_tmp_export/";
    m_exportFileName = m_exportPath + "temp";
}

TNXHconv::~TNXHconv() = default;

void TNXHconv::SetExportPath(const std::string& value)
{
    if (value.empty())
        return;
    m_exportPath = value;
    if (m_exportPath.back() != '/')
        m_exportPath += '/';
    // The slash is already in place here, so a size of 1 means the bare root, which needs no
    // creating.
    if (m_exportPath.size() > 1)
        platform::makeFolderPath(m_exportPath);
}

std::string TNXHconv::GetExportPrefix()
{
    // An empty cache counts as not fetched yet, so a prefix that a caller put there is returned
    // without asking the book.
    if (ExportPrefixCache.empty() && m_book)
        ExportPrefixCache = m_book->GetExpPrefix();
    return ExportPrefixCache;
}

void TNXHconv::ReportProgress(int pag, int tot, int phase)
{
    if (OnExpProgress)
        OnExpProgress(this, pag, tot, phase);
}

std::string TNXHconv::ReadPageText(TNXHoggetto& page, bool upgrade)
{
    bool readable = true;
    std::string markup = ReadPageMarkup(page, upgrade, &readable);
    if (!readable) {
        // The name is the key, so unreadable pages that share a name leave one entry.
        const std::string name = page.GetName();
        if (std::find(UnreadablePages.begin(), UnreadablePages.end(), name) == UnreadablePages.end())
            UnreadablePages.push_back(name);
    }
    return markup;
}

TNXHoggetto* TNXHconv::ResolveMarkupId(uint32_t id) const
{
    // The top byte picks where to look and the low 24 bits give the number: 0x6F000005 asks for
    // object 5 of the current page, 0xFF000002 for control 2 of the list. An id with another top
    // byte goes to the book whole.
    const uint32_t top = id >> 24;
    const auto number = static_cast<int32_t>(id & 0xFFFFFFu);
    if (top == 0x6F)
        return CurrentPage && g_lookup ? g_lookup->PageLocalObject(*CurrentPage, number) : nullptr;
    if (top == 0xFF)
        return ControlIndexList && g_lookup ? g_lookup->IndexedControlObject(*ControlIndexList, number) : nullptr;
    return m_book ? m_book->FindObjectById(static_cast<int32_t>(id)) : nullptr;
}

TNXHtesto* TNXHconv::NewImportPage()
{
    if (!m_book)
        return nullptr;
    auto page = std::make_unique<TNXHtesto>();
    page->SetOwner(m_book);
    page->SetType(TOggettiHel::testoHtml);
    page->Delete();
    page->InitAsNew();
    page->Register(-1);
    // The unique_ptr still holds the page here, so one that failed to register is destroyed on
    // return.
    if (!page->Registered())
        return nullptr;
    TNXHtesto* p = page.release(); // the book owns it now
    p->Rec().Set(RecPage::BackgroundColor, static_cast<int32_t>(ImportPageColor));
    p->Rec().Set(RecPage::BackgroundImage, ImportBackground ? ImportBackground->Index() : -1);
    return p;
}

// --- markup references ---------------------------------------------------------

bool ReadMarkupReference(const std::string& markup, size_t at, uint32_t& id)
{
    // A reference takes 2 + 8 + 1 = 11 characters; testing the length first keeps the reads below
    // inside the text. The caller's id changes only when all eight digits are valid.
    if (at + 11 > markup.size() || markup.compare(at, 2, "<$") != 0 || markup[at + 10] != '>')
        return false;
    uint32_t value = 0;
    for (size_t k = at + 2; k < at + 10; ++k) {
        const int d = HexDigit(markup[k]);
        if (d < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    id = value;
    return true;
}

std::string MarkupReference(uint32_t id)
{
    return "<$" + BookText::HexLower(id, 8) + ">";
}

std::string ClipboardObjectReference(int32_t position)
{
    return "<$ff" + BookText::HexLower(static_cast<uint32_t>(position), 6) + ">";
}

void WriteClipboardObjectStream(TStream& dest, const std::vector<const TNXHoggetto*>& listA,
                                const std::vector<const TNXHoggetto*>& listB, int32_t paragraphCount,
                                const std::string& markup)
{
    dest.WriteInteger(1);
    dest.WriteInteger(0);
    auto writeObject = [&](const TNXHoggetto& o) {
        TMemoryStream one;
        o.SaveToStream(one);
        dest.WriteBytes(one.Bytes());
    };
    dest.WriteInteger(static_cast<int32_t>(listA.size()));
    for (const TNXHoggetto* o : listA) {
        dest.WriteInteger(o->Type());
        writeObject(*o);
    }
    dest.WriteInteger(static_cast<int32_t>(listB.size()));
    for (size_t i = 0; i < listB.size(); ++i) {
        dest.WriteInteger(listB[i]->Type());
        // This position is the number ClipboardObjectReference puts into the markup, so list B
        // must keep the order its references were made with.
        dest.WriteInteger(static_cast<int32_t>(i));
        writeObject(*listB[i]);
    }
    dest.WriteInteger(paragraphCount);
    dest.WriteBytes(markup);
    dest.WriteByte(0);
}
