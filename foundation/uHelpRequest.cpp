#include "foundation/uHelpRequest.h"

#include <utility>

namespace HelpRequest {
namespace {
THandler& CurrentHelpHandler()
{
    static THandler handler;
    return handler;
}
} // namespace

void SetHandler(THandler handler) { CurrentHelpHandler() = std::move(handler); }

bool HasHandler() { return static_cast<bool>(CurrentHelpHandler()); }

void OpenHelp(QWidget* asker)
{
    // A copy: the handler may replace itself while it runs.
    THandler handler = CurrentHelpHandler();
    if (handler)
        handler(asker);
}
} // namespace HelpRequest
