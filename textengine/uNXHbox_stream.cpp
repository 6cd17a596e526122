// The page text of a text box: loading it from the page object (with the
// header and footer pages and the page's floating objects) and writing it
// back.
#include "textengine/uNXHbox.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uPageSurfaceServices.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uNXHattr.h"

#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <functional>

namespace {

// Shows the hourglass for one scope when a GUI runs.
class TBusyCursor {
public:
    TBusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~TBusyCursor()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool m_set = false;
};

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

} // namespace

void TNXHboxModel::LoadParagraphs(uint8_t kind, TMemoryStream* main, const TMarkupIdMaps& maps,
                                  TMemoryStream* footer, TMemoryStream* header)
{
    if (!main)
        return;
    TBusyCursor busy;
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
            if (ended)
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
        m_model->LoadText(kParagBody, main, MemoryText(footer), MemoryText(header));
        if (surface)
            surface->AttachFloatingObjects();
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
    page.EnsureDataStream();
    if (!page.MemoryData())
        page.SetMemoryData(std::make_unique<TMemoryStream>());
    page.Rec().Set(RecPage::MarkupFormat, 2);
    TMemoryStream& stream = *page.MemoryData();
    stream.Clear();
    if (Page())
        Page()->WriteFloatingObjects(stream);
    WriteBoxParagraphs(*m_model, stream);
    stream.WriteByte(0);
}
