#include "authoring/uCommandScope.h"

#include "authoring/u3MainForm.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_files.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_image.h"
#include "textengine/uNXHbox.h"

bool TCommandScope::Allowed(TMainForm& form, unsigned options)
{
    if (form.HelpViewerMode() && !(options & kHelpViewerToo))
        return false;
    if ((options & kCheckResources) && form.CommandReady && CheckResources(true))
        return false;
    return true;
}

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

// A command that changed the page or the book is described in any case,
// so that the status shows the change at once: the selected control by its
// kind, as a selection change describes it.
void TCommandScope::DescribeChange()
{
    QWidget* selected = m_form.Editor() ? m_form.Editor()->SelectedControl() : nullptr;
    if (!selected || dynamic_cast<TNXHbox*>(selected))
        m_form.DescribeSelection();
    else if (dynamic_cast<TMyyImage*>(selected) || dynamic_cast<TMyyZona*>(selected))
        m_form.DescribePicture(selected);
    else if (dynamic_cast<TMyyFloating*>(selected))
        m_form.DescribeIndependentFrame(selected);
    else if (dynamic_cast<TMyyVisual*>(selected))
        m_form.DescribeOtherObject(selected);
}

TCommandScope::~TCommandScope()
{
    if (!*this)
        return;
    try {
        if (TInsiemeCornici* editor = m_form.Editor())
            editor->Refocus();
        if (!(m_options & kNoDescribe))
            m_form.DescribeSelection();
        else if (ChangedState() != m_changedBefore)
            DescribeChange();
    } catch (...) {
    }
}
