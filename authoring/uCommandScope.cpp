/*
 * Decides on entry whether a command may run, and on exit refreshes the focus and status of the
 * main window.
 */
#include "authoring/uCommandScope.h"

#include "authoring/u3MainForm.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_files.h"
#include "pageview/uNXHCornice.h"

bool TCommandScope::Allowed(TMainForm& form, unsigned options)
{
    if (form.HelpViewerMode() && !(options & kHelpViewerToo))
        return false;
    if ((options & kCheckResources) && form.CommandReady && CheckResources(true))
        return false;
    return true;
}

// A refused command gives the guard the dummy flag, which is false, so the window's own ready flag
// stays untouched.
TCommandScope::TCommandScope(TMainForm& form, unsigned options)
    : m_form(form), m_options(options), m_allowed(Allowed(form, options)),
      m_guard(m_allowed ? form.CommandReady : m_dummyReady, form.SaveReminderAllowed)
{
    if (m_allowed)
        m_changedBefore = ChangedState();
}

std::pair<bool, bool> TCommandScope::ChangedState() const
{
    TInsiemeCornici* editor = m_form.Editor();
    return {editor && editor->Modified(), m_form.mainNXHset().Modified()};
}

TCommandScope::~TCommandScope()
{
    // This body runs before m_guard is destroyed, so the refresh happens while the guard is still
    // held. An exception leaving a destructor would end the program.
    if (!*this)
        return;
    try {
        if (TInsiemeCornici* editor = m_form.Editor())
            editor->Refocus();
        if (!(m_options & kNoDescribe))
            m_form.DescribeSelection();
        else if (ChangedState() != m_changedBefore)
            m_form.ShowModifiedState(); // the change shows at once, the rest as the command left it
    } catch (...) {
    }
}
