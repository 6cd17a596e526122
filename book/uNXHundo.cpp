#include "book/uNXHundo.h"

#include <QObject>

int32_t TNXHundoIndiciList::AddControl(QObject* control)
{
    m_entries.emplace_back(control);
    return Count() - 1;
}

QObject* TNXHundoIndiciList::GetControl(int32_t number) const
{
    if (number < 0 || number >= Count())
        return nullptr;
    return m_entries[static_cast<size_t>(number)].data();
}

void TNXHundoIndiciList::PutControl(QObject* control, int32_t number)
{
    if (number < 0)
        return;
    if (number >= Count())
        m_entries.resize(static_cast<size_t>(number) + 1);
    m_entries[static_cast<size_t>(number)] = control;
}
