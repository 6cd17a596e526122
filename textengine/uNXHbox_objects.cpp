// The text box and the controls of the objects embedded in its text: the
// anchor character of a control, found and selected.
#include "book/uNXHoggetto.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

// Scans the paragraphs in order, record by record, and returns the first match on either argument.
// A null argument matches nothing, so callers may pass just one.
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
            // The null tests matter: without them a null control would match the first object that
            // has no control.
            if ((object && anchored == object) || (control && anchored->Control() == control))
                return m_nav.Resolve(TNXHcharPos{p, i});
        }
    }
    // A negative paragraph means not found; both callers below test for it before using the place.
    TNXHtextPos none;
    none.paragraph = -1;
    return none;
}

// Writes the point only on success; on false the caller's value is untouched.
bool TNXHbox::LaidOutPlaceOf(const QWidget* control, QPoint& at) const
{
    const TNXHtextPos anchor = FindObjectPosition(control, nullptr);
    if (anchor.paragraph < 0 || !anchor.paragraphRef)
        return false;
    const TNXHtextPos place = m_model->PlaceOf(anchor.CharPos());
    const TNXHparag& paragraph = *anchor.paragraphRef;
    // Line and character serve as indexes below, so a place outside the paragraph's current lines
    // or records ends here.
    if (place.lineHeight < 0 || place.line < 0 || place.line >= static_cast<int>(paragraph.Lines().size()) ||
        place.character >= static_cast<int>(paragraph.Records().size()))
        return false;
    // As painting places it: its ascent on the line's base line.
    const TNXHline& line = *paragraph.Lines()[static_cast<size_t>(place.line)];
    const TNXHcharRec& record = paragraph.Records()[static_cast<size_t>(place.character)];
    const TTableControl* table = TableControlOf(paragraph.ObjectOf(place.character));
    // With y 100, line ascent 20 and record ascent 15, the top is 105; a table with 3 above gives
    // 108.
    at = QPoint(place.x, place.y + line.ascent - record.ascent + (table ? table->RoomAbove() : 0));
    return true;
}

bool TNXHbox::SelectObject(QWidget* control)
{
    if (!control)
        return false;
    const TNXHtextPos anchor = FindObjectPosition(control, nullptr);
    if (anchor.paragraph < 0)
        return false;
    // Selects exactly the anchor character: an anchor at 7 gives the range 7 to 8.
    SetSelection(anchor.CharPos(), TNXHcharPos{anchor.paragraph, anchor.character + 1});
    setFocus(Qt::OtherFocusReason);
    return true;
}
