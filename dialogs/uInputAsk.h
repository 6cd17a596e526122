#pragma once
// The input box of the dialogs of this folder: a caption, a prompt and a
// line of text. Tests answer it instead of a modal box.
#include <QString>
#include <functional>

class QWidget;

// False when the author cancels; `value` holds the text typed (shown first).
bool AskText(QWidget* parent, const QString& caption, const QString& prompt, QString& value);

// The answers of the input box while a test runs (null: the real box).
using TInputAnswerer = std::function<bool(const QString& prompt, QString& value)>;
void SetInputAnswerer(TInputAnswerer answerer);
