/*
 * Both calls reach the page view by casting the control's frame set; a failed cast gives a null
 * menu or leaves the properties unasked.
 */
#include "pageview/uNXHvisu_popups.h"

#include "pageview/uMyyVisual.h"

namespace {

TNXHCustomFrameSet* FrameSetOf(TMyyVisual& control) { return dynamic_cast<TNXHCustomFrameSet*>(control.GetFrameSet()); }

} // namespace

QMenu* ViewPopup(TMyyVisual& control, TNXHCustomFrameSet::TPopupSlot slot)
{
    TNXHCustomFrameSet* view = FrameSetOf(control);
    return view ? view->Popup(slot) : nullptr;
}

void AskProperties(TMyyVisual& control)
{
    if (TNXHCustomFrameSet* view = FrameSetOf(control))
        view->DoProperties(&control);
}
