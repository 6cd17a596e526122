#pragma once
// Undo: the control numbering that steps find their controls by, the base
// step, the book's list of steps, and the book-level step that keeps a
// whole stored object.
//
// Control numbering: the book numbers the page views that show it, each
// page view the page surfaces it has shown, and each page surface its text
// boxes, tables, cells and on-page controls. A number is the position of
// its entry; an empty entry is a control that no longer exists, and a
// control made again by an undo step goes back under its old number.
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;
class TMemoryStream;
class TNXHoggetto;
class TNXHset;
class TNXHundoList;
class TPageViewServices;
class TUndoBox;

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
    // A control made again by an undo step takes back its old number (the
    // caller puts it under that number in the page's numbering).
    virtual void SetUndoIndex(int32_t /*number*/) {}
    // Between the steps of a multi-step undo, a text box that one step
    // focused lets go of its selection.
    virtual void ClearTextSelection() {}
};

// The marker a step's Restore returns when it has placed the focus itself
// and the caller is to leave the focus alone. Never null, never a control.
QObject* UndoNoFocus();

// Step kinds.
enum : uint8_t { kUndoStep = 0, kRedoStep = 1 };

// One undo step: what a command is about to change and how to put it
// back. A step holds no pointer to the control it was recorded on, only
// its undo path of control numbers (innermost first: the control, ... the
// page surface's number in its view, the view's number in the book), and
// finds the control again when it is restored.
class TNXHbackup {
public:
    TNXHbackup(uint8_t kind, std::string caption);
    virtual ~TNXHbackup();
    TNXHbackup(const TNXHbackup&) = delete;
    TNXHbackup& operator=(const TNXHbackup&) = delete;

    // Puts the saved state back. Returns the control to focus, nil for
    // "give the focus back to the control that had it", or UndoNoFocus().
    // Nothing changes and nil comes back when the control is not found.
    virtual QObject* Restore() = 0;
    // A step that keeps a whole stored page rather than the controls of a
    // page surface: while the list holds such steps through a page change
    // (TUndoBookStepsHold), closing a page spares it.
    virtual bool OutlivesPageClose() const { return false; }

    // The command's text, in the book's code page.
    const std::string& Caption() const { return m_caption; }
    uint8_t Kind() const { return m_kind; }
    const std::vector<int32_t>& UndoPath() const { return m_path; }
    TNXHset* Book() const { return m_book; }
    TNXHundoList* UndoList() const { return m_undoList; }
    // The page view the last FindTarget went through.
    TPageViewServices* FoundView() const { return m_view; }

    // Walks from the source control up its parents and records the path:
    // a numbered control's undo index (its page and view marked modified),
    // a page surface's number in its view (the page marked modified), and
    // last the page view's number in the book, whose book and undo list
    // the step takes.
    void RecordPath(QObject* source);
    // The control the path names, as the numberings hold it now. A broken
    // path shows its error box and gives nil.
    QObject* FindTarget();

    // Hands a newly made step to its book's undo list (as an undo or redo
    // step by its kind). The step is dropped when it found no list.
    // Returns the step while the list holds it.
    template <class Step>
    static Step* Add(std::unique_ptr<Step> step)
    {
        Step* raw = step.get();
        return AddStep(std::move(step)) ? raw : nullptr;
    }

protected:
    void SetBook(TNXHset* book);
    TMemoryStream& FirstStream();
    TMemoryStream& SecondStream();
    TMemoryStream* SavedFirst() const { return m_first.get(); }
    TMemoryStream* SavedSecond() const { return m_second.get(); }
    void DropStreams();

private:
    static bool AddStep(std::unique_ptr<TNXHbackup> step);

    std::vector<int32_t> m_path;
    TNXHset* m_book = nullptr;
    TNXHundoList* m_undoList = nullptr;
    std::unique_ptr<TMemoryStream> m_first;
    std::unique_ptr<TMemoryStream> m_second;
    std::string m_caption;
    uint8_t m_kind;
    TPageViewServices* m_view = nullptr;
};

// The undo and redo steps of one book, newest last, each under its
// caption. The undo list keeps at most its depth of steps.
class TNXHundoList {
public:
    explicit TNXHundoList(TNXHset* owner);
    ~TNXHundoList();
    TNXHundoList(const TNXHundoList&) = delete;
    TNXHundoList& operator=(const TNXHundoList&) = delete;

    TNXHset* Owner() const { return m_owner; }
    void Clear();
    // Values below 2 are ignored; otherwise the oldest steps beyond the
    // depth are freed.
    void SetDepth(int32_t depth);
    int32_t Depth() const { return m_depth; }

    // A new undo step empties the redo list (not in the reading program)
    // and pushes the oldest step out when the list is full.
    void AddUndoStep(std::unique_ptr<TNXHbackup> step);
    void AddRedoStep(std::unique_ptr<TNXHbackup> step);
    void ClearRedo();
    // A page surface closed: its steps go. Normally every step goes; while
    // a hold is on, the steps that outlive a page close stay.
    void PageClosed();
    void HoldBookSteps() { ++m_bookStepHolds; }
    void ReleaseBookSteps() { m_bookStepHolds = std::max(0, m_bookStepHolds - 1); }
    bool BookStepsHeld() const { return m_bookStepHolds > 0; }
    // Takes a step out of the list unrestored (a step that kept nothing
    // that changed); false when the list does not hold it.
    bool Discard(const TNXHbackup* step);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    int UndoCount() const { return static_cast<int>(m_undo.size()); }
    int RedoCount() const { return static_cast<int>(m_redo.size()); }
    // The captions, oldest first.
    std::vector<std::string> UndoCaptions() const;
    std::vector<std::string> RedoCaptions() const;
    // The newest undo step, nil when there is none.
    TNXHbackup* LastUndoStep() const { return m_undo.empty() ? nullptr : m_undo.back().get(); }

    // Restores and frees the newest step; what its Restore returned (nil
    // for an empty list).
    QObject* UndoLast();
    QObject* RedoLast();
    // The Undo command.
    QObject* Undo() { return UndoLast(); }
    // The Redo command: no command records redo steps, so it does nothing.
    void Redo() {}

    // Shows the picker of steps (kind 0 undo, 1 redo) below the control,
    // waits for the choice and does that many steps, newest first. The
    // result is what the last step returned; nil when nothing was done.
    QObject* DropDownSteps(int kind, QWidget* control);
    // Set while the picker is open or its steps are being done.
    bool Busy() const { return m_busy; }
    // The picker while it is shown.
    TUndoBox* Picker() const { return m_picker; }

private:
    using TSteps = std::vector<std::unique_ptr<TNXHbackup>>;
    QObject* RestoreLast(TSteps& steps);
    // Tells the book that the steps changed.
    void Changed() const;
    void DropSteps();

    bool m_busy = false;
    TNXHset* m_owner;
    TSteps m_undo;
    TSteps m_redo;
    int32_t m_depth = 10;
    TUndoBox* m_picker = nullptr;
    int m_bookStepHolds = 0;
};

// While it lives, the book's undo list keeps its whole-page steps when a
// page surface closes (a command that walks through pages and changes
// them). The book may go or renew its list meanwhile.
class TUndoBookStepsHold {
public:
    explicit TUndoBookStepsHold(TNXHset* book);
    ~TUndoBookStepsHold();
    TUndoBookStepsHold(const TUndoBookStepsHold&) = delete;
    TUndoBookStepsHold& operator=(const TUndoBookStepsHold&) = delete;

private:
    QPointer<QObject> m_book;
    TNXHundoList* m_list = nullptr;
};

// The step that keeps a whole stored object (a named style before it is
// edited, an image before its content is replaced): a private copy, put
// back into the book on undo.
class TogBackup : public TNXHbackup {
public:
    // Records the step in the object's book; the step while the list
    // holds it, nil when the object has no book.
    static TogBackup* Record(TNXHoggetto& object, uint8_t kind, const std::string& caption);
    TogBackup(TNXHoggetto& object, uint8_t kind, std::string caption);
    ~TogBackup() override;

    QObject* Restore() override;
    const TNXHoggetto* Copy() const { return m_copy.get(); }

private:
    std::unique_ptr<TNXHoggetto> m_copy;
};
