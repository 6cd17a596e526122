#include "pageview/uRegisterPageView.h"

#include "book/uNXHservices.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHundo_visual.h"

void RegisterPageViewServices()
{
    BookServices::SetPageBoxes(&PageBoxFactory());
    RegisterObjectControls();
    RegisterFrameTreeWriter();
    RegisterVisualUndo();
}
