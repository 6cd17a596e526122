/*
 * Finds what the percent sizes of a control are taken from, and converts between pixels and whole
 * percents, rounding toward zero both ways.
 */
#include "pageview/uNXHvisu_sizing.h"

#include "book/uPageSurfaceServices.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHbox.h"

TPercentBase PercentBaseOf(const TMyyVisual& control)
{
    TPercentBase base;
    base.referenceWidth = control.ReferenceWidth();
    TNXHbox* host = control.GetHostBox();
    TPageSurfaceServices* surface = control.PageSurface();
    TNXHpage* page = surface ? surface->ControlPage() : nullptr;
    base.inPageBox = !host || !page || page->TextBox() == host;
    if (base.inPageBox)
        base.visibleHeight = surface ? surface->ClientHeight() : 0;
    else
        base.visibleHeight = host->height();
    return base;
}

// The product is taken in 64 bits so that a large base cannot overflow; 50 percent of 333 gives
// 166.
int PercentOf(int base, int percent) { return static_cast<int>(static_cast<long long>(base) * percent / 100); }

int ToPercent(int value, int base, int fallback)
{
    if (base <= 0)
        return fallback;
    return static_cast<int>(static_cast<long long>(value) * 100 / base);
}
