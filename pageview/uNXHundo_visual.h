#pragma once
// The undo step of an on-page object control: the object's record and,
// for controls other than pictures, copies of its data and attribute
// streams, put back into the object and shown again on undo. The step
// finds its control again by its undo path.
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"

#include <cstdint>
#include <string>

class TMyyVisual;

class TimBackup : public TNXHbackup {
public:
    // Records a step for the control in its book's undo list; the step
    // while the list holds it, nil when the control lies in no page view
    // of a book.
    static TimBackup* Record(TMyyVisual& control, uint8_t kind, const std::string& caption);
    TimBackup(TMyyVisual& control, uint8_t kind, std::string caption);

    QObject* Restore() override;

    // The object's type when recorded; kNoType when nothing was kept.
    uint8_t ObjectType() const { return m_type; }
    // A picture's selected zone; -1 for none.
    int32_t ZoneNumber() const { return m_zone; }
    const TObjectRecord& SavedRecord() const { return m_record; }

private:
    TObjectRecord m_record;
    uint8_t m_type;
    int32_t m_zone = -1;
    bool m_hasData = false;
    bool m_hasAttributes = false;
};

// The undo step of a restacked free-standing control: the place its
// object held in the page's order of floating objects, put back on undo.
class TOrderBackup : public TNXHbackup {
public:
    static TOrderBackup* Record(TMyyVisual& control, const std::string& caption);
    TOrderBackup(TMyyVisual& control, std::string caption);

    QObject* Restore() override;
    int SavedIndex() const { return m_index; }

private:
    int m_index = -1;
};

// Makes every object control record its undo steps as TimBackup.
void RegisterVisualUndo();
