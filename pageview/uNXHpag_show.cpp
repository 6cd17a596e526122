// Showing, saving, leaving and closing the page of a page surface.
#include "pageview/uNXHpag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "platform/PointerRetell.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHbox.h"

#include <QMenu>
#include <QTimer>

namespace {
std::string RecordBytes(const TNXHoggetto& page)
{
    return std::string(reinterpret_cast<const char*>(page.Rec().Data()), TObjectRecord::Size());
}
} // namespace

TNXHoggetto* TNXHpage::ShowPage(TNXHoggetto* page)
{
    WaitSpellThread();
    TPageViewServices* view = GetFrameSet();
    if (view)
        if (TNXHundoIndiciList* surfaces = view->PageSurfaceNumbering())
            m_numberInView = surfaces->AddControl(this);
    m_box = nullptr;

    if (page && page->Registered() && page->IsPage()) {
        auto* stored = static_cast<TNXHtesto*>(page);
        m_loading = stored;
        BuildInstance(*stored);
        m_loading = nullptr;
        m_storedPage = stored;
        m_storedIndex = stored->Index();
        m_newPage = false;
        m_newPageRecord.clear();
    } else {
        std::unique_ptr<TNXHtesto> fresh;
        const bool blank = !page;
        if (blank) {
            fresh = std::make_unique<TNXHtesto>();
            fresh->SetOwner(Book());
            fresh->Delete();
            fresh->InitAsNew();
        } else if (page->IsPage()) {
            fresh.reset(static_cast<TNXHtesto*>(page)); // handed over
        }
        page = fresh.get();
        m_ownedInstance = std::move(fresh);
        m_instance = m_ownedInstance.get();
        m_storedPage = nullptr;
        m_storedIndex = -1;
        m_newPage = true;
        // A page handed over is kept whatever happens to it.
        m_newPageRecord = blank && m_instance ? RecordBytes(*m_instance) : std::string();
    }

    m_textHeld = false;
    if (m_instance) {
        MakeTextBox();
        if (m_box) {
            // The box shows the surface's menu itself: the menu must not
            // pop up on its own as well.
            if (QMenu* menu = m_popup.data())
                menu->setProperty("AutoPopup", false);
            m_box->setContextMenuPolicy(Qt::PreventContextMenu);
            m_box->CaretToStart();
            HoldTextWithoutControls();
        }
        RunAutoActions();
    }
    // A page shown under a pointer that stands still (a link followed by a
    // click or a key) shows the pointer of the place under it at once, not
    // once the pointer has left the page and come back.
    QTimer::singleShot(0, this, [this] { platform::RetellPointer(this); });
    ScheduleSpellCheck(0);
    if (m_background) {
        delete m_background.data();
        m_background = nullptr;
    }
    return page;
}

void TNXHpage::HoldTextWithoutControls()
{
    // The box cannot write back an object that got no control, so the page
    // is not stored: it is shown for reading, and an editor says so now
    // rather than after the user typed.
    if (!m_instance->ObjectWithoutControl())
        return;
    m_textHeld = true;
    m_box->SetReadOnly(true);
    if (!m_readOnly && !platform::isReadingProgram())
        BookServices::Messages().ShowWarning(kTextHeldText);
}

void TNXHpage::CreateBackground(TNXHoggetto* page)
{
    m_background = nullptr;
    if (!page)
        return;
    auto* painter = new TNXHsfondo(this);
    TNXHset* book = page->Owner();
    const int32_t image = page->Rec().Get(RecPage::BackgroundImage);
    painter->SetImage(book && image >= 0 ? book->FindObject(T(TOggettiHel::immagine), image) : nullptr);
    painter->SetColor(static_cast<uint32_t>(page->Rec().Get(RecPage::BackgroundColor)));
    painter->setGeometry(0, 0, ClientWidth(), ClientHeight());
    painter->show();
    painter->lower();
    m_background = painter;
    painter->update();
}

bool TNXHpage::GiveUpUnwrittenNewPage()
{
    if (!m_newPage || m_stored || m_modified || (m_instance && m_instance->Registered()))
        return false;
    m_givenUp = true;
    return true;
}

void TNXHpage::SavePage()
{
    WaitSpellThread();
    if (m_stored)
        return;
    m_stored = true;
    if (m_givenUp) {
        m_storedPage = nullptr;
        return;
    }
    TPageViewServices* view = GetFrameSet();
    const bool changed = m_modified || (view && view->Modified());
    int32_t index = -1;
    if (m_storedPage) {
        TNXHset* book = Book();
        if (!book && m_instance)
            book = m_instance->Owner();
        TNXHoggetto* now = book ? book->FindObject(T(TOggettiHel::testoHtml), m_storedIndex) : nullptr;
        if (now != m_storedPage) {
            // The page was replaced in the book while it was shown: its
            // place is not taken, and the edits become a page of their own.
            m_storedPage = nullptr;
            if (!changed)
                return;
            BookServices::Messages().ShowWarning(
                "La página fue reemplazada mientras se mostraba. Sus cambios se guardan como una página nueva.");
        } else if (m_storedPage->Registered()) {
            index = m_storedIndex;
        }
    }
    // A new page that nobody wrote in nor gave properties is no page of the
    // book: a frame that shows no page (its page deleted, or set to a new
    // page that was never written) makes none when it is left.
    if (m_newPage && !m_modified && m_instance && !m_instance->Registered() && !m_newPageRecord.empty()
        && RecordBytes(*m_instance) == m_newPageRecord) {
        m_storedPage = nullptr;
        return;
    }
    // A page left as it was shown stays in the book as it is: storing the
    // copy would give its objects new places and mark the book changed
    // though nothing was. A book changed meanwhile (a dialog that edited an
    // object of the page says so through the book) takes the copy still.
    if (!changed && index >= 0 && m_instance) {
        TNXHset* book = Book() ? Book() : m_instance->Owner();
        if (book && !book->Modified()) {
            m_storedPage = nullptr;
            return;
        }
    }
    // The instance takes the stored page's place; the stored page is
    // deleted only once the instance is in the book.
    if (m_instance)
        StoreInstanceAt(index, changed);
    if (m_modified && view)
        view->SetModified(true);
    m_storedPage = nullptr;
}

void TNXHpage::LeavePageUnsaved()
{
    StopSpellThread();
    m_storedPage = nullptr;
}

void TNXHpage::ClosePage()
{
    WaitSpellThread();
    FreeFloatingObjects();
    if (m_box) {
        delete m_box.data();
        m_box = nullptr;
    }
    FreeInstance();
    // Undo steps never outlive the page they were recorded on (whole-page
    // steps only while a command that walks the pages holds them). Only a page
    // shown editable records them: one only ever read (the inner page of an
    // independent frame on the page being edited, say) leaves them alone.
    if (TNXHset* book = Book(); book && (!m_readOnly || m_editedWhileShown))
        book->UndoList().PageClosed();
    m_editedWhileShown = false;
    m_storedPage = nullptr;
}
