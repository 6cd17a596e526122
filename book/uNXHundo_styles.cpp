/*
 * Undoes a command that changes several styles at once. Record puts an empty step into the book's
 * list; Keep must then be called on each style before it is changed, and Restore loads the kept
 * bytes back into the same slots, marks the book changed and rebuilds the page views.
 */
#include "book/uNXHundo_styles.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uPageViewServices.h"
#include "platform/Streams.h"

TStylesBackup* TStylesBackup::Record(TNXHset& book, const std::string& caption)
{
    return Add(std::make_unique<TStylesBackup>(book, caption));
}

TStylesBackup::TStylesBackup(TNXHset& book, std::string caption) : TNXHbackup(kUndoStep, std::move(caption))
{
    SetBook(&book);
}

TStylesBackup::~TStylesBackup() = default;

void TStylesBackup::Keep(TNXHoggetto& style)
{
    if (!style.Registered() || style.Type() != T(TOggettiHel::stileParagrafo))
        return;
    // The first state kept for a slot wins; a later call could save one that the command has
    // already changed.
    for (const TSaved& s : m_saved)
        if (s.index == style.Index())
            return;
    TMemoryStream stream;
    style.SaveToStream(stream);
    m_saved.push_back({style.Index(), stream.Bytes()});
}

QObject* TStylesBackup::Restore()
{
    TNXHset* book = Book();
    if (!book)
        return UndoNoFocus();
    // Newest first, so that a slot kept twice ends in its oldest state.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        if (TNXHoggetto* style = book->FindObject(T(TOggettiHel::stileParagrafo), it->index)) {
            TMemoryStream stream(it->bytes);
            style->LoadFromStream(stream);
        }
    book->SetModified(true);
    const TNXHundoIndiciList& views = book->ViewNumbering();
    for (int32_t i = 0; i < views.Count(); ++i)
        if (auto* view = dynamic_cast<TPageViewServices*>(views.GetControl(i)))
            view->RebuildAllPages();
    return UndoNoFocus();
}
