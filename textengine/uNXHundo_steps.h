#pragma once
// The undo steps of a text box: TboBackup keeps whole paragraphs before a
// command changes them, TcancelBackup the text and embedded objects of a
// selection before it is deleted. Both find their box again by its undo
// path, so they outlive the widget they were recorded on.
#include "book/uNXHundo.h"
#include "textengine/uNXHtextPos.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMemoryStream;
class TNXHbox;
class TNXHboxModel;
class TNXHoggetto;
class TPageSurfaceServices;
class TStream;
class TTableControl;

class TboBackup : public TNXHbackup {
public:
    // Records a step for the box's selection (the caret when nothing is
    // selected) in its book's undo list; the step while the list holds it,
    // nil when the box lies in no page view of a book.
    static TboBackup* Record(TNXHbox& box, uint8_t kind, const std::string& caption);
    TboBackup(TNXHbox& box, uint8_t kind, std::string caption);

    // After a command that changed the number of paragraphs: the range
    // of paragraphs that now stands where the saved ones stood.
    void SetRestoreSelection(TNXHcharPos start, TNXHcharPos end);
    // Before a command frees the embedded objects of a range of one
    // paragraph: the step keeps them, and the undo makes them again under
    // their old control numbers.
    void SaveObjects(TNXHbox& box, int paragraph, int from, int to);

    QObject* Restore() override;

    TNXHcharPos SavedStart() const { return m_savedStart; }
    TNXHcharPos SavedEnd() const { return m_savedEnd; }
    TNXHcharPos RestoreStart() const { return m_restoreStart; }
    TNXHcharPos RestoreEnd() const { return m_restoreEnd; }

private:
    TNXHcharPos m_savedStart;
    TNXHcharPos m_savedEnd;
    TNXHcharPos m_restoreStart;
    TNXHcharPos m_restoreEnd;
};

class TcancelBackup : public TNXHbackup {
public:
    // Records a step for the box's selection, before the deletion command
    // deletes it.
    static TcancelBackup* Record(TNXHbox& box, uint8_t kind, const std::string& caption);
    TcancelBackup(TNXHbox& box, uint8_t kind, std::string caption);

    // After the deletion: how many paragraphs stand where the selected
    // ones stood (one when they were joined, two when the text and a table
    // were kept apart).
    void SetLeftParagraphs(int count);

    QObject* Restore() override;

    TNXHcharPos SavedStart() const { return m_savedStart; }
    TNXHcharPos SavedEnd() const { return m_savedEnd; }
    int LeftParagraphs() const { return m_leftParagraphs; }
    // The control numbers of the objects embedded in the selection.
    const std::vector<int32_t>& ObjectNumbers() const { return m_numbers; }

private:
    TNXHcharPos m_savedStart;
    TNXHcharPos m_savedEnd;
    int m_leftParagraphs = 1;
    std::vector<int32_t> m_numbers;
};

// The control numbers of a table's cells: int32 rows x columns x 4, then
// each cell box's number, row by row.
void WriteTableCellIds(TTableControl& table, TStream& stream);
// Reads such a block; when its size fits the grid every cell box takes its
// number back and is put under it in the page's numbering. A block that
// does not fit is skipped.
void ReadTableCellIds(TTableControl& table, TMemoryStream& stream, TPageSurfaceServices* page);

// The embedded objects of a box under the given control numbers: for each
// its control number, its type, the object and, for a table, its cells'
// numbers; -1 ends the list. Numbers no object answers are skipped.
void WriteEmbeddedObjects(TNXHboxModel& model, const std::vector<int32_t>& numbers, TMemoryStream& stream);
// Reads such a list: each object is made again under its old number with
// its control on the box's page, unless its control is still there (then
// that control's own object stays). The objects made, still owned here.
std::vector<std::unique_ptr<TNXHoggetto>> RemakeEmbeddedObjects(TNXHboxModel& model, TMemoryStream& saved);
// The made objects whose numbers paragraphs took in belong to those
// paragraphs from now on; the others go with their controls.
void HandOverRemade(std::vector<std::unique_ptr<TNXHoggetto>>& made, const std::vector<int32_t>& adopted);
