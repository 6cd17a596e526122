/*
 * Finds a page's password and asks the reader when none is stored. GetPagePassword reads the
 * memory map or the lasting store, as KeepsNothing decides, and on a miss hands the answer to
 * SetPagePassword, which makes the same choice. Both turn the slot into a key number first and do
 * nothing more when it is negative.
 */
#include "reader/uReaderPasswords.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/DialogsNew.h"

TReaderPagePasswords::TReaderPagePasswords()
    : m_ask([](const std::string& caption, const std::string& prompt, std::string& answer) {
          return InputPassword(caption, prompt, "", answer);
      })
{
}

std::string TReaderPagePasswords::Prompt(int slot)
{
    return "Por favor inserte la contraseña #" + std::to_string(PagePasswordKeyNumber(slot));
}

bool TReaderPagePasswords::KeepsNothing(TNXHset& book)
{
    TNXHoggetto* props = book.GetPropertiesObject();
    // A book without a properties object counts as one that lets passwords be stored.
    return props && props->GetProperty("e_cbnostore") == "1";
}

bool TReaderPagePasswords::GetPagePassword(TNXHset& book, int slot, std::string& password)
{
    password.clear();
    const int n = PagePasswordKeyNumber(slot);
    if (n < 0)
        return false;
    const bool memoryOnly = KeepsNothing(book);
    if (memoryOnly) {
        const auto it = m_memory.find({book.NXHFileName(), n});
        if (it != m_memory.end())
            password = it->second;
    } else {
        // The :: is needed: unqualified, the name would find this member function, not the free
        // one.
        password = ::GetPagePassword(n, book);
    }
    if (!password.empty())
        return true;
    std::string answer;
    // On Cancel, or with no asker set, text already typed is dropped.
    if (!m_ask || !m_ask("Tomescribe", Prompt(n), answer))
        answer.clear();
    // Cancel stores the empty answer too: the next visit asks again.
    SetPagePassword(book, n, answer);
    password = answer;
    // True means only that a password was given; it is not checked against the page here.
    return !password.empty();
}

void TReaderPagePasswords::SetPagePassword(TNXHset& book, int slot, const std::string& password)
{
    const int n = PagePasswordKeyNumber(slot);
    if (n < 0)
        return;
    if (KeepsNothing(book)) {
        if (password.empty())
            m_memory.erase({book.NXHFileName(), n});
        else
            m_memory[{book.NXHFileName(), n}] = password;
        return;
    }
    ::SetPagePassword(n, book, password);
}
