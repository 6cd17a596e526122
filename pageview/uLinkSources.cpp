/*
 * Classifies an object by run-time type tests and finds its box or surface by walking up the
 * QObject parents, keeping no state.
 */
#include "pageview/uLinkSources.h"

#include "book/uPageSurfaceServices.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_image.h"
#include "textengine/uNXHbox.h"

bool IsLinkSource(QObject* obj)
{
    return dynamic_cast<TNXHbox*>(obj) || dynamic_cast<TMyyVisual*>(obj) || dynamic_cast<TMyyZona*>(obj)
        || dynamic_cast<TNXHCustomFrameSet*>(obj) || dynamic_cast<TNXHpage*>(obj);
}

TNXHbox* LinkHostBox(QObject* obj)
{
    QObject* o = obj;
    // Tests obj, its parent and its grandparent (up = 0, 1, 2); a box three levels up is not
    // found.
    for (int up = 0; up < 3 && o; ++up, o = o->parent())
        if (auto* box = dynamic_cast<TNXHbox*>(o))
            return box;
    return nullptr;
}

TPageSurfaceServices* LinkSurfaceOf(QObject* obj)
{
    for (QObject* o = obj; o; o = o->parent())
        if (auto* surface = dynamic_cast<TPageSurfaceServices*>(o))
            return surface;
    // Reached when nothing on the parent chain is a surface: a box is then asked for its page.
    if (auto* box = dynamic_cast<TNXHbox*>(obj))
        return box->Page();
    return nullptr;
}
