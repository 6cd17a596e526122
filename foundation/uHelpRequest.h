#pragma once
// The help key F1 and the help buttons of the windows end here. The
// program that shows help sets the handler when it starts; without one a
// request does nothing.
#include <functional>

class QWidget;

namespace HelpRequest {
using THandler = std::function<void(QWidget* asker)>;

// The handler stays the caller's to replace; an empty one takes it away.
void SetHandler(THandler handler);
bool HasHandler();
// The window that asks passes itself (may be null).
void OpenHelp(QWidget* asker);
} // namespace HelpRequest
