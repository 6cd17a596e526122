/*
 * Turns field text into code page bytes and tells the user how many letters became "?".
 * FieldTextInCodePage hands each lossy conversion to one shared collector, which posts a single
 * zero-delay timer and, when it fires, sums the counts and passes them to TellLettersNotHeld. That
 * function words the message by count and origin, and stays silent for zero or less.
 */
#include "book/uLettersNotHeld.h"

#include "book/uNXHservices.h"
#include "platform/CodePage.h"

#include <QCoreApplication>
#include <QTimer>

#include <map>

namespace {

// What the message calls the text that came in.
const char* WhatCameIn(TLettersFrom from)
{
    switch (from) {
    case TLettersFrom::Paste:
        return "lo pegado";
    case TLettersFrom::Field:
        return "lo escrito";
    case TLettersFrom::Import:
        break;
    }
    return "lo importado";
}

// The fields converted since the program was last in its event loop, each
// text once, with the letters its conversion replaced.
class TPendingFieldLetters {
public:
    static TPendingFieldLetters& Instance()
    {
        static TPendingFieldLetters pending;
        return pending;
    }

    void Add(const std::string& utf8, int replaced)
    {
        m_texts[utf8] = replaced;
        if (m_scheduled)
            return;
        QCoreApplication* app = QCoreApplication::instance();
        // With no application object there is no event loop to wait for, so the message goes out
        // at once.
        if (!app) {
            Tell();
            return;
        }
        m_scheduled = true;
        QTimer::singleShot(0, app, [this] { Tell(); });
    }

private:
    void Tell()
    {
        int count = 0;
        for (const auto& [text, replaced] : m_texts)
            count += replaced;
        // Emptied and unscheduled before the message is shown: if a field is converted while the
        // box is open, it starts a new batch with its own timer and is not wiped here.
        m_texts.clear();
        m_scheduled = false;
        TellLettersNotHeld(count, TLettersFrom::Field);
    }

    std::map<std::string, int> m_texts;
    bool m_scheduled = false;
};

} // namespace

void TellLettersNotHeld(int count, TLettersFrom from)
{
    if (count <= 0)
        return;
    const std::string what = WhatCameIn(from);
    const std::string text =
        count == 1 ? "1 carácter de " + what + " no existe en el juego de caracteres del hipertexto y se reemplazó por \"?\"."
                   : std::to_string(count) + " caracteres de " + what +
                         " no existen en el juego de caracteres del hipertexto y se reemplazaron por \"?\".";
    BookServices::Messages().ShowWarning(text);
}

std::string FieldTextInCodePage(const std::string& utf8, int codePage)
{
    int replaced = 0;
    std::string bytes = platform::Utf8ToCodePage(utf8, codePage, '?', &replaced);
    if (replaced > 0)
        TPendingFieldLetters::Instance().Add(utf8, replaced);
    return bytes;
}
