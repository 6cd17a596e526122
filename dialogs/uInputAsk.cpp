/*
 * Asks for one line of text in a modal Qt box, or passes the question to a replacement function
 * when one is set.
 */
#include "dialogs/uInputAsk.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {

TInputAnswerer& InputAskAnswerer()
{
    static TInputAnswerer answerer;
    return answerer;
}

} // namespace

void SetInputAnswerer(TInputAnswerer answerer) { InputAskAnswerer() = std::move(answerer); }

bool AskText(QWidget* parent, const QString& caption, const QString& prompt, QString& value)
{
    if (InputAskAnswerer())
        return InputAskAnswerer()(prompt, value);
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    // A cancelled box leaves the caller's value as it was.
    if (ok)
        value = answer;
    return ok;
}
