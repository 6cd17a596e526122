#include "pageview/uNXHvisu_popups.h"

#include "pageview/uMyyVisual.h"

namespace {

TNXHCustomFrameSet* ViewOf(TMyyVisual& control) { return dynamic_cast<TNXHCustomFrameSet*>(control.GetFrameSet()); }

} // namespace

QMenu* ViewPopup(TMyyVisual& control, TNXHCustomFrameSet::TPopupSlot slot)
{
    TNXHCustomFrameSet* view = ViewOf(control);
    return view ? view->Popup(slot) : nullptr;
}

void AskProperties(TMyyVisual& control)
{
    if (TNXHCustomFrameSet* view = ViewOf(control))
        view->DoProperties(&control);
}
