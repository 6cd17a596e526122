#pragma once
// The reading program's page passwords: a protected page whose password is
// not stored yet asks the reader (masked), and the answer is kept for the
// book: in "<book>.tvp" beside it, in the settings when that folder cannot
// be written, and only in memory when the book asks not to keep passwords
// (property "e_cbnostore" "1").
#include "book/uPagePasswords.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

class TReaderPagePasswords : public TPagePasswordStore {
public:
    // Asks for a password: true with the typed text on OK, false on Cancel.
    using TAsk = std::function<bool(const std::string& caption, const std::string& prompt, std::string& answer)>;

    TReaderPagePasswords();
    void SetAsk(TAsk ask) { m_ask = std::move(ask); }

    // The prompt for a slot's key: "Por favor inserte la contraseña #<n>".
    static std::string Prompt(int slot);
    static bool KeepsNothing(TNXHset& book);

    bool GetPagePassword(TNXHset& book, int slot, std::string& password) override;
    void SetPagePassword(TNXHset& book, int slot, const std::string& password) override;

private:
    using TMemoryKey = std::pair<std::string, int>;
    TAsk m_ask;
    std::map<TMemoryKey, std::string> m_memory;
};
