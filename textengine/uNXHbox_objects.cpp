// The text box and the controls of the objects embedded in its text: the
// anchor character of a control, found and selected.
#include "book/uNXHoggetto.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

TNXHtextPos TNXHbox::FindObjectPosition(const QWidget* control, const TNXHoggetto* object) const
{
    TNXHboxModel& model = *m_model;
    for (int p = 0; p < model.ParagraphCount(); ++p) {
        const TNXHparag& paragraph = model.Paragraph(p);
        const int count = static_cast<int>(paragraph.Records().size());
        for (int i = 0; i < count; ++i) {
            const TNXHoggetto* anchored = paragraph.ObjectOf(i);
            if (!anchored)
                continue;
            if ((object && anchored == object) || (control && anchored->Control() == control))
                return m_nav.Resolve(TNXHcharPos{p, i});
        }
    }
    TNXHtextPos none;
    none.paragraph = -1;
    return none;
}

bool TNXHbox::SelectObject(QWidget* control)
{
    if (!control)
        return false;
    const TNXHtextPos anchor = FindObjectPosition(control, nullptr);
    if (anchor.paragraph < 0)
        return false;
    SetSelection(anchor.CharPos(), TNXHcharPos{anchor.paragraph, anchor.character + 1});
    setFocus(Qt::OtherFocusReason);
    return true;
}
