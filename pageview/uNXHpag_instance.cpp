// The page-object side of a page surface: the instance of the page shown,
// its text box, and storing it back into the book.
#include "pageview/uNXHpag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"

void TNXHpage::BuildInstance(TNXHtesto& stored)
{
    auto instance = std::make_unique<TNXHtesto>();
    instance->Assign(stored);
    instance->SetDisplayContext(GetFrameSet());
    m_ownedInstance = std::move(instance);
    m_instance = m_ownedInstance.get();
}

void TNXHpage::MakeTextBox()
{
    auto* box = new TNXHbox(this, m_instance->Owner());
    box->SetPage(this);
    box->SetReadOnly(m_readOnly);
    box->SetBackColor(static_cast<uint32_t>(m_instance->Rec().Get(RecPage::BackgroundColor)));
    m_box = box;
    box->SetBounds(0, 0, ClientWidth(), ClientHeight());
    box->show();
    box->LoadFromTextObject(*m_instance, nullptr, nullptr);
    Realign();
}

void TNXHpage::StoreInstanceAt(int32_t index, bool changed)
{
    if (!m_ownedInstance)
        return;
    TNXHset* book = m_instance->Owner();
    if (m_box)
        m_box->SaveToTextObject(*m_instance);
    if (changed && book)
        m_instance->SetChangeStamp(book->SaveCounter());
    // The book takes the instance and only then lets go of the page that
    // held the slot.
    if (book && book->RegisterObject(T(TOggettiHel::testoHtml), index, m_instance) != -1)
        m_ownedInstance.release();
}

void TNXHpage::FreeInstance()
{
    m_ownedInstance.reset();
    m_instance = nullptr;
}
