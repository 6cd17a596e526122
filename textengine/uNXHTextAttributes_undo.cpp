// Where the text commands record their undo steps.
#include "textengine/uNXHTextAttributes.h"

#include "textengine/uNXHundo_steps.h"

namespace TextUndo {

TboBackup* RecordBoxStep(TNXHbox& box, const std::string& caption)
{
    return TboBackup::Record(box, kUndoStep, caption);
}

void RecordDeletionStep(TNXHbox& box, const std::string& caption)
{
    TcancelBackup::Record(box, kUndoStep, caption);
}

void SetRestoreSelection(TboBackup* step, TNXHcharPos from, TNXHcharPos to)
{
    if (step)
        step->SetRestoreSelection(from, to);
}

} // namespace TextUndo
