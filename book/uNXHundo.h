#pragma once
// Control numbering for undo. The book numbers the page views that show
// it, each page view the page surfaces it has shown, and each page surface
// its text boxes, tables, cells and on-page controls. A number is the
// position of its entry; an empty entry is a control that no longer
// exists, and a control made again by an undo step goes back under its
// old number.
#include <QPointer>

#include <cstdint>
#include <vector>

class QObject;

class TNXHundoIndiciList {
public:
    // The next number (the last given + 1); the control is appended under it.
    int32_t AddControl(QObject* control);
    // nil below 0, at or beyond the count, or for an emptied entry.
    QObject* GetControl(int32_t number) const;
    // Stores a control (or nil) under a number, growing the list with empty
    // entries as needed. A negative number is ignored.
    void PutControl(QObject* control, int32_t number);
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    // The last number given; -1 for a new list.
    int32_t LastNumber() const { return Count() - 1; }

private:
    std::vector<QPointer<QObject>> m_entries;
};

// A control that an undo step finds again by its number in the page
// surface's numbering: a text box (the page's, a table's, a cell's) or an
// on-page object. The step records the number, innermost first, walking
// up the parents to the page surface and the page view.
class TUndoNumbered {
public:
    virtual ~TUndoNumbered() = default;
    // The control's number in its page surface's numbering, given on first
    // use; -1 when the control is on no page surface.
    virtual int32_t GetUndoIndex() = 0;
    // Recording a step on the control marks its page and page view changed.
    virtual void MarkModified() {}
};
