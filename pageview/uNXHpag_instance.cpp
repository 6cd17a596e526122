// The page-object side of a page surface: the instance of the page shown,
// its text box, and storing it back into the book.
#include "pageview/uNXHpag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "textengine/uNXHbox.h"

namespace {

// The objects a page instance keeps as page-local links: external links,
// command links and markers.
bool IsLinkType(uint8_t type) { return type == 1 || type == 10 || type == 11; }

} // namespace

void TNXHpage::BuildInstance(TNXHtesto& stored)
{
    m_ownedInstance = stored.CreatePageInstance(false, nullptr, GetFrameSet());
    m_instance = m_ownedInstance.get();
}

void TNXHpage::MakeTextBox()
{
    m_box = qobject_cast<TNXHbox*>(m_instance->CreateControl(this));
    Realign();
}

void TNXHpage::StoreInstanceAt(int32_t index, bool changed)
{
    if (!m_ownedInstance)
        return;
    // A box that could not read the page's text is empty: the stored page
    // keeps its text, and the instance stays ours until it is freed.
    if (m_box && m_box->TextUnreadable())
        return;
    // A page shown for reading only, because the box holds an object it
    // cannot write back, was told about when shown; unchanged, it is left
    // as it is without a word.
    if (m_textHeld && !changed)
        return;
    // The book takes the instance and only then lets go of the page that
    // held the slot; an instance the book did not take stays ours.
    if (m_instance->StoreInstance(index, changed)) {
        m_ownedInstance.release();
        m_instanceIndex = m_instance->Index();
    }
}

void TNXHpage::FreeInstance()
{
    if (m_ownedInstance) {
        m_ownedInstance.reset();
    } else if (m_instance) {
        // Stored: the book holds it, unless it was replaced meanwhile.
        TNXHset* book = Book();
        if (book && book->FindObject(T(TOggettiHel::testoHtml), m_instanceIndex) == m_instance)
            m_instance->FreeHeaderFooter();
    }
    m_instance = nullptr;
}

TNXHoggetto* TNXHpage::ResolveId(int id)
{
    if (m_instance)
        return m_instance->ResolveId(id);
    if (id < 0 || id >= 0x8000000)
        return nullptr;
    TNXHset* book = Book();
    return book ? book->FindObjectById(id) : nullptr;
}

int32_t TNXHpage::PageLocalId(TNXHoggetto& object)
{
    if (object.Registered() || !IsLinkType(object.Type()))
        return object.GetId();
    // An unregistered link is known here only as a copy the instance keeps.
    if (m_instance && object.OwnerInstance() == m_instance)
        return object.LocalId();
    return -1;
}

int32_t TNXHpage::AddPageLocalLink(TNXHoggetto& link)
{
    if (!m_instance || !IsLinkType(link.Type()))
        return -1;
    // The instance keeps its own copy; storing the page registers it.
    auto copy = std::make_unique<TNXHoggetto>();
    copy->Assign(link);
    copy->SetOwner(link.Owner() ? link.Owner() : Book());
    copy->SetDisplayContext(GetFrameSet());
    return copy.release()->IsContainedIn(m_instance);
}
