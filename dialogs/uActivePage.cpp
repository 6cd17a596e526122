/*
 * Finds the page behind a text box, and matches page objects between the view's surfaces and the
 * book by comparing pointers, never contents.
 */
#include "dialogs/uActivePage.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHbox.h"

TNXHpage* SurfaceOfBox(TNXHbox* box)
{
    TPageSurfaceServices* surface = box ? box->Page() : nullptr;
    return surface ? surface->ControlPage() : nullptr;
}

TNXHoggetto* ActivePageObject(TInsiemeCornici* view)
{
    TNXHpage* page = view ? SurfaceOfBox(view->GetActiveTextBox()) : nullptr;
    return page ? page->PageInstance() : nullptr;
}

bool PageStillThere(TInsiemeCornici* view, const TNXHoggetto* page)
{
    if (!view || !page)
        return false;
    for (TNXHpage* surface : view->GetPageList())
        if (surface && surface->PageInstance() == page)
            return true;
    TNXHset* book = view->LinkedNXHset();
    if (!book)
        return false;
    // The index may by now belong to another page, so the object found there must be this very one
    // and not marked free.
    const TNXHoggetto* stored = book->FindObject(T(TOggettiHel::testoHtml), page->Index());
    return stored == page && !page->IsFree();
}

const TNXHoggetto& EditedPage(TInsiemeCornici* view, const TNXHoggetto& stored)
{
    // Without a view, or when no surface has an instance for it, the stored page is the answer.
    if (view)
        for (TNXHpage* surface : view->GetPageList())
            if (surface && surface->StoredPage() == &stored && surface->PageInstance())
                return *surface->PageInstance();
    return stored;
}
