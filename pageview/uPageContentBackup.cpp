/*
 * Saves a page object to bytes when the step is made and loads them back on undo. Only the slot
 * number and the bytes are kept, so the page is looked up afresh each time. Restoring detaches the
 * views, loads, then attaches them again.
 */
#include "pageview/uPageContentBackup.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"

#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

TPageContentBackup* TPageContentBackup::Record(TNXHset& book, int32_t pageIndex, const std::string& caption)
{
    TNXHoggetto* page = book.FindObject(T(TOggettiHel::testoHtml), pageIndex);
    if (!page || page->IsFree())
        return nullptr;
    return Add(std::make_unique<TPageContentBackup>(book, pageIndex, caption));
}

TPageContentBackup::TPageContentBackup(TNXHset& book, int32_t pageIndex, std::string caption)
    : TNXHbackup(kUndoStep, std::move(caption)), m_index(pageIndex)
{
    SetBook(&book);
    if (TNXHoggetto* page = book.FindObject(T(TOggettiHel::testoHtml), pageIndex)) {
        TMemoryStream stream;
        page->SaveToStream(stream);
        m_bytes = stream.Bytes();
    }
}

TPageContentBackup::~TPageContentBackup() = default;

QObject* TPageContentBackup::Restore()
{
    TNXHset* book = Book();
    // The bytes stay empty when the constructor found no page in the slot.
    if (!book || m_bytes.empty())
        return UndoNoFocus();
    // The other whole-page steps stay while views let go of the page.
    TUndoBookStepsHold hold(book);
    // Guarded pointers: a view destroyed in the meantime reads as null and is skipped below.
    std::vector<QPointer<TNXHCustomFrameSet>> showing;
    const TNXHundoIndiciList& views = book->ViewNumbering();
    for (int32_t i = 0; i < views.Count(); ++i)
        if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(views.GetControl(i));
            view && view->MainPageNumber() == m_index) {
            showing.emplace_back(view);
            // Must precede the load: letting go stores the view's page, which would otherwise
            // overwrite the restored one.
            view->SetMainPageNumber(-1);
        }
    // If the slot has no page now, nothing is loaded, yet the views still return to it.
    if (TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), m_index)) {
        TMemoryStream stream(m_bytes);
        page->LoadFromStream(stream);
        book->SetModified(true);
    }
    for (const QPointer<TNXHCustomFrameSet>& view : showing)
        if (view)
            view->SetMainPageNumber(m_index);
    return UndoNoFocus();
}
