/*
 * Previews a style through a private book: the given style is copied over the one working style,
 * and a sample page is shown in it. The caller's object changes only when StoreStyle copies back.
 * Main page number -1 means that nothing is shown.
 */
#include "pageview/uNXHstyleView.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <random>
#include <string>

const char* const TNXHstyleView::kSampleText =
    "<Z S2 >The quick brown fox jumps over the lazy dog. The quick <$00000000>brown<%> fox jumps over the lazy "
    "dog. The quick brown fox jumps over the lazy dog.<Z S2 >The quick brown fox jumps over the lazy dog. The "
    "quick brown fox <$00000000>jumps over the lazy dog. The quick brown fox jumps<%> over the lazy dog,  "
    "1234567890 times. The quick brown fox jumps over the lazy dog.<Z S2 >The quick brown fox jumps over the "
    "lazy dog. The quick <$00000000>brown<%> fox jumps over the lazy dog. The quick brown fox jumps over the "
    "lazy dog.";

namespace {

void CopyObject(const TNXHoggetto& from, TNXHoggetto& to)
{
    TMemoryStream stream;
    from.SaveToStream(stream);
    // Writing leaves the position at the end; without the rewind the load would start there.
    stream.SetPosition(0);
    to.LoadFromStream(stream);
}

} // namespace

TNXHstyleView::TNXHstyleView(QWidget* owner)
    : TNXHCustomFrameSet(owner), m_book(std::make_unique<TNXHset>())
{
    SetShowNested(false);
    SetReadOnly(true);
    SetSaveOnExit(false);
    SetLinkedNXHset(m_book.get());
    MakeWorkingStyle();
    TNXHoggetto* page = m_book->NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>(std::string(kSampleText) + std::string(1, '\0')));
    m_samplePage = page->Index();
    m_book->SetModified(false);
    SetMainPageNumber(-1);
}

TNXHstyleView::~TNXHstyleView()
{
    // The members, m_book among them, are destroyed before the base class, so the view has to let
    // go of the book here.
    ClearView();
    SetLinkedNXHset(nullptr);
}

void TNXHstyleView::MakeWorkingStyle() { m_style = m_book->NewObject(TOggettiHel::stileParagrafo); }

void TNXHstyleView::ShowStyle(TNXHoggetto* style)
{
    if (!style) {
        SetMainPageNumber(-1);
    } else {
        CopyObject(*style, *m_style);
        // With the sample already up the page number does not change, so the pages are rebuilt to
        // show the new style values.
        if (MainPageNumber() != m_samplePage)
            SetMainPageNumber(m_samplePage);
        else
            RebuildAllPages();
    }
    if (OnStyleChange)
        OnStyleChange(this);
}

void TNXHstyleView::StoreStyle(TNXHoggetto* style)
{
    if (style)
        CopyObject(*m_style, *style);
}

void TNXHstyleView::NewStyle()
{
    SetMainPageNumber(-1);
    // The same object is emptied and set up again, so pointers from WorkingStyle stay valid.
    m_style->Delete();
    m_style->InitAsNew();
    static std::mt19937 random{std::random_device{}()};
    m_style->SetName("Nuovo stile " + std::to_string(std::uniform_int_distribution<int>(0, 9999)(random)));
}
