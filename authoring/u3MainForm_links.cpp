// The main window's link handler: every link activated in the page view
// comes here, since the view runs without jumping by itself.
#include "authoring/u3MainForm.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHbox.h"

#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// The sources a link may come from: a text box, an on-page control, a page
// view or a page surface.
bool IsLinkSource(QObject* obj)
{
    return dynamic_cast<TNXHbox*>(obj) || dynamic_cast<TMyyVisual*>(obj) || dynamic_cast<TNXHCustomFrameSet*>(obj) ||
           dynamic_cast<TNXHpage*>(obj);
}

} // namespace

void TMainForm::EditorDoLink(QObject* /*sender*/, QObject* obj, TNXHoggetto* object)
{
    const bool reminder = SaveReminderAllowed;
    SaveReminderAllowed = false;
    struct TRestore {
        bool& flag;
        bool value;
        ~TRestore() { flag = value; }
    } restore{SaveReminderAllowed, reminder};
    if (Closing() || !m_editor || m_editor->MainPageNumber() == -1 || !object || !IsLinkSource(obj))
        return;

    {
        m_editor->setEnabled(false);
        struct TEnable {
            QWidget* view;
            ~TEnable() { view->setEnabled(true); }
        } enable{m_editor};

        // A page of the open book: shown by the view that holds the source
        // when that is an embedded view, else by the main view.
        if (object->Type() == T(TOggettiHel::testoHtml) && object->Owner() == m_mainNXHset.get() &&
            !object->IsFree()) {
            if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(obj); view && view != m_editor) {
                view->SetMainPageNumber(object->Index());
            } else {
                m_editor->SetMainPageNumber(object->Index());
                if (auto* number = findChild<QSpinBox*>(QStringLiteral("PageNumber"))) {
                    const QSignalBlocker quiet(number);
                    number->setValue(object->Index());
                }
            }
        }
    }

    if (!m_helpViewer && !m_editor->ReadOnly())
        m_editor->Refocus();
}
