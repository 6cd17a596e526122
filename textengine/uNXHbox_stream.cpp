// The page text of a text box: loading it from the page object (with the
// header and footer pages and the page's floating objects) and writing it
// back.
#include "textengine/uNXHbox.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <algorithm>
#include <functional>

namespace {

// The page object's text as a memory stream: data kept in the book file is
// copied into memory first (the object is a page instance, never a stored
// page).
TMemoryStream* MemoryText(TNXHoggetto* page)
{
    if (!page || !page->DataStream())
        return nullptr;
    if (!page->MemoryData())
        page->SetMemoryData(std::make_unique<TMemoryStream>(page->ReadDataBytes()));
    return page->MemoryData();
}

// The stream stands at the end of the text: its zero byte or its end.
bool AtTextEnd(const TMemoryStream& stream)
{
    const int64_t at = stream.Position();
    return at >= stream.Size() || stream.Bytes()[static_cast<size_t>(at)] == '\0';
}

} // namespace

void TNXHboxModel::LoadParagraphs(uint8_t kind, TMemoryStream* main, const TMarkupIdMaps& maps,
                                  TMemoryStream* footer, TMemoryStream* header)
{
    if (!main)
        return;
    platform::TWaitCursor busy;
    TBoxUpdate update(*this);
    TMarkupDamageScope damage; // one report for the whole text

    auto readStream = [&](TMemoryStream& stream, uint8_t paragraphKind) {
        int added = 0;
        while (stream.Position() < stream.Size()) {
            const int64_t before = stream.Position();
            TNXHparag& p = AddParagraph();
            p.kind = paragraphKind;
            const bool ended = ReadParagraphMarkup(p, stream, 0, maps);
            if (stream.Position() <= before) {
                // Nothing read: no paragraph of it either.
                m_paragraphs.pop_back();
                break;
            }
            ++added;
            // A cell's end in a page's own text belongs to a table that has
            // no control to read its cells: the cells and the text after
            // the table are read on as paragraphs of the page, so that all
            // of it shows.
            if (ended && (IsObjectBox() || AtTextEnd(stream)))
                break;
        }
        return added;
    };

    if (header) {
        header->SetPosition(0);
        readStream(*header, kParagHeader);
        m_headerCount = ParagraphCount();
    }
    readStream(*main, kind);
    if (footer) {
        footer->SetPosition(0);
        m_footerCount = readStream(*footer, kParagFooter);
    }

    if (!IsObjectBox() && m_page && !m_paragraphs.empty()) {
        m_pageClientWidth = m_width;
        m_contentWidth = m_width;
        LayoutAll();
        ContentWidthChanged();
        const TNXHparag& last = *m_paragraphs.back();
        SetPageVertRange(last.bottom + 1 - last.Style().GetBottomMargin());
    }
}

TNXHcharPos TNXHboxModel::FindObjectPosition(const TNXHoggetto* object) const
{
    if (object)
        for (int i = 0; i < ParagraphCount(); ++i) {
            const TNXHparag& p = *m_paragraphs[static_cast<size_t>(i)];
            for (int c = 0; c < p.TextLength(); ++c)
                if (p.ObjectOf(c) == object)
                    return {i, c};
        }
    return {-1, 0};
}

void TNXHboxModel::ListNamedObjects(std::vector<std::pair<std::string, TNXHoggetto*>>& list)
{
    auto listed = [&list](const TNXHoggetto* o) {
        return std::any_of(list.begin(), list.end(), [o](const auto& e) { return e.second == o; });
    };
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
            return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        });
        return s;
    };
    std::function<void(TNXHparag&)> listParagraph = [&](TNXHparag& p) {
        for (TNXHoggetto* o : p.Objects()) {
            if (!o || listed(o))
                continue;
            std::string name = lower(o->GetElementName());
            if (name.empty() && o->Type() == T(TOggettiHel::multiMedia))
                name = "mm" + std::to_string(o->Index());
            if (!name.empty())
                list.emplace_back(name, o);
            if (TTableControl* table = TableControlOf(o))
                ForEachCellParagraph(*table, listParagraph);
        }
        TParagraphBox* box = p.Box();
        for (const TNXHcharRec& r : p.Records()) {
            if (r.linkId == -1 || IdType(r.linkId) != 111 || !box)
                continue;
            TNXHoggetto* o = box->ResolveId(r.linkId);
            if (!o || listed(o))
                continue;
            const std::string name = lower(o->GetElementName());
            if (!name.empty())
                list.emplace_back(name, o);
        }
    };
    for (auto& p : m_paragraphs)
        listParagraph(*p);
}

// --- the box ---------------------------------------------------------------------

void TNXHbox::LoadFromTextObject(TNXHoggetto& page, TNXHoggetto* header, TNXHoggetto* footer)
{
    // Counts as unreadable until the text was read; a load that raises
    // leaves it so, and the stored text is kept.
    m_textUnreadable = true;
    if (!page.DataStream())
        page.InitAsNew();
    TMemoryStream* main = MemoryText(&page);
    main->SetPosition(0);
    if (page.Rec().Get(RecPage::MarkupFormat) == 1) {
        BookServices::Messages().ShowError("baco; testo ver 1 ancora pres in nxhBox!");
    } else {
        TPageSurfaceServices* surface = Page();
        if (surface)
            surface->ReadFloatingObjects(*main, this);
        const int64_t textStart = main->Position();
        const bool hasText = textStart < main->Size() && main->Bytes()[static_cast<size_t>(textStart)] != '\0';
        const int before = m_model->ParagraphCount();
        m_model->LoadText(kParagBody, main, MemoryText(footer), MemoryText(header));
        // The header count covers the paragraphs that stood before.
        const int bodyRead =
            m_model->ParagraphCount() - std::max(before, m_model->HeaderCount()) - m_model->FooterCount();
        if (surface)
            surface->AttachFloatingObjects();
        // Text that was there but gave no paragraph could not be read.
        m_textUnreadable = hasText && bodyRead <= 0;
    }
    m_caret->SetPosition(m_nav.TextStart());
    TPageViewServices* view = GetFrameSet();
    if (view) {
        view->SetModified(false);
        view->SelectControl(this);
        view->DoRulerPosChanged(this);
    }
    if (Page())
        Page()->SetModified(false);
    m_model->SetLoaded(true);
}

void TNXHbox::SaveToTextObject(TNXHoggetto& page)
{
    // An empty box that stands for a text it could not read leaves that
    // text as it is.
    if (m_textUnreadable && page.DataStream())
        return;
    page.EnsureDataStream();
    if (!page.MemoryData())
        page.SetMemoryData(std::make_unique<TMemoryStream>());
    page.Rec().Set(RecPage::MarkupFormat, 2);
    TMemoryStream& stream = *page.MemoryData();
    stream.Clear();
    if (Page())
        Page()->WriteFloatingObjects(stream);
    WriteParagraphs(stream);
    stream.WriteByte(0);
}

void TNXHbox::WriteParagraphs(TStream& stream) { WriteBoxParagraphs(*m_model, stream); }

std::string TNXHbox::GetPlainText()
{
    TNXHTextAttributes* attributes = GetTextAttributes();
    if (!attributes)
        return {};
    TMemoryStream state;
    SaveSelectionState(state);
    SelectAll();
    TMemoryStream text;
    try {
        attributes->SaveSelectionAsText(text);
    } catch (...) {
        state.SetPosition(0);
        RestoreSelectionState(state);
        throw;
    }
    state.SetPosition(0);
    RestoreSelectionState(state);
    // The converter ends the text with a zero byte.
    const std::string& bytes = text.Bytes();
    return bytes.substr(0, bytes.find('\0'));
}

// --- the background record ----------------------------------------------------------

void TNXHbox::WriteBackground(TMemoryStream& stream) const
{
    stream.WriteInteger(static_cast<int32_t>(m_background));
    if (TNXHoggetto* picture = BackPicture())
        picture->SaveToStream(stream);
}

void TNXHbox::ReadBackground(TMemoryStream& stream)
{
    if (stream.Size() == 0)
        return;
    // The whole record is read before the box changes: a damaged one
    // raises and leaves the background as it was.
    stream.SetPosition(0);
    const auto colour = static_cast<TColor>(stream.ReadInteger());
    TNXHset* book = m_model->Book();
    std::unique_ptr<TNXHoggetto> read;
    if (stream.Remaining() > 0 && book) {
        read = std::make_unique<TNXHoggetto>();
        read->SetOwner(book);
        read->LoadFromStream(stream);
    }
    SetBackColor(colour);
    SetBackPicture(nullptr);
    TNXHoggetto* picture = nullptr;
    // Only a picture can be a background.
    if (read && read->Type() == T(TOggettiHel::immagine)) {
        TNXHoggetto* held = book->FindObject(read->Type(), read->Index());
        if (held && held->IsSameAs(*read))
            picture = held;
        else if (TNXHoggetto* same = book->FindSameObject(*read))
            picture = same;
        else {
            // Registered under an index of this book; the book owns it.
            read->SetIndex(-1);
            read->SetRegistered(false);
            picture = read.get();
            book->RegisterObject(picture->Type(), -1, read.release());
        }
    }
    SetBackPicture(picture);
    if (TPageSurfaceServices* surface = Page())
        if (TNXHtesto* page = surface->PageObject()) {
            page->Rec().Set(RecPage::BackgroundImage, picture ? picture->GetId() : -1);
            page->Rec().Set(RecPage::BackgroundColor, static_cast<int32_t>(m_background));
        }
}
