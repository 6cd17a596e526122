// Where the text commands record their undo steps.
#include "textengine/uNXHTextAttributes.h"

#include "textengine/uNXHundo_steps.h"

namespace TextUndo {

TboBackup* RecordBoxStep(TNXHbox& box, const std::string& caption)
{
    return TboBackup::Record(box, kUndoStep, caption);
}

TcancelBackup* RecordDeletionStep(TNXHbox& box, const std::string& caption)
{
    return TcancelBackup::Record(box, kUndoStep, caption);
}

// Takes the pointer a Record call handed back. A null step is ignored, so callers can pass the
// result on without testing it.
void SetLeftParagraphs(TcancelBackup* step, int count)
{
    if (step)
        step->SetLeftParagraphs(count);
}

// A null step is ignored here too.
void SetRestoreSelection(TboBackup* step, TNXHcharPos from, TNXHcharPos to)
{
    if (step)
        step->SetRestoreSelection(from, to);
}

} // namespace TextUndo
