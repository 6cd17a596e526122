// Where the text commands record their undo steps.
#include "textengine/uNXHTextAttributes.h"

namespace TextUndo {

TboBackup* RecordBoxStep(TNXHbox& /*box*/, const std::string& /*caption*/) { return nullptr; }

void RecordDeletionStep(TNXHbox& /*box*/, const std::string& /*caption*/) {}

void SetRestoreSelection(TboBackup* /*step*/, TNXHcharPos /*from*/, TNXHcharPos /*to*/) {}

} // namespace TextUndo
