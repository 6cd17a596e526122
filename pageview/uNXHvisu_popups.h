#pragma once
// What the object controls ask of the page view that shows them: one of
// its menus, and the properties of their object from the view's owner.
#include "pageview/uNXHCornice.h"

class QMenu;
class TMyyVisual;

// The view's menu of that slot; nil when the control lies in no page view
// or the view has no such menu.
QMenu* ViewPopup(TMyyVisual& control, TNXHCustomFrameSet::TPopupSlot slot);
// Asks the view's owner to show the properties of the control's object.
void AskProperties(TMyyVisual& control);
