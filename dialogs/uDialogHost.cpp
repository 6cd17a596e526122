/*
 * Finds the page that a selection belongs to and hands out the one host the dialogs talk to. The
 * host is a plain pointer that isn't owned, so whoever registered it must put null back before it
 * is destroyed.
 */
#include "dialogs/uDialogHost.h"

#include "book/uNXHoggetto.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHbox.h"

#include <QWidget>

namespace {

TDialogHost* g_dialogHost = nullptr;

TNXHpage* DialogHostSurfaceOf(QWidget* control)
{
    // The walk starts at the control itself, so a page that is itself selected is found too.
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* page = qobject_cast<TNXHpage*>(w))
            return page;
    return nullptr;
}

} // namespace

TNXHpage* TDialogHost::GetSelectionPageSurface(TInsiemeCornici* editor)
{
    if (!editor)
        return nullptr;
    if (TNXHpage* page = DialogHostSurfaceOf(editor->SelectedControl()))
        return page;
    if (TNXHbox* box = editor->GetMainTextBox())
        return DialogHostSurfaceOf(box);
    return nullptr;
}

TNXHtesto* TDialogHost::GetSelectionPageObject(TInsiemeCornici* editor)
{
    // This call is virtual: a host that overrides the surface lookup changes the page object found
    // here as well.
    TNXHpage* page = GetSelectionPageSurface(editor);
    if (!page)
        return nullptr;
    // The instance of the page shown is preferred to the stored page.
    return page->PageInstance() ? page->PageInstance() : page->StoredPage();
}

TDialogHost& DialogHost()
{
    static TDialogHost fallback;
    return g_dialogHost ? *g_dialogHost : fallback;
}

void SetDialogHost(TDialogHost* host) { g_dialogHost = host; }
