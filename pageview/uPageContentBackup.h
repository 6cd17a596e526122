#pragma once
// The undo step of a command that changes whole stored pages one after
// the other (the replacement through the book): the page as the book held
// it before the command changed it, put back into its slot on undo. It
// holds no control numbers, so it can stay in the list while the command
// shows page after page (TUndoBookStepsHold).
#include "book/uNXHundo.h"

#include <cstdint>
#include <string>

class TNXHset;

class TPageContentBackup : public TNXHbackup {
public:
    // Keeps the state the stored page of the slot has now; the step while
    // the list holds it, nil when there is no such page.
    static TPageContentBackup* Record(TNXHset& book, int32_t pageIndex, const std::string& caption);
    TPageContentBackup(TNXHset& book, int32_t pageIndex, std::string caption);
    ~TPageContentBackup() override;

    int32_t PageIndex() const { return m_index; }
    bool OutlivesPageClose() const override { return true; }
    // A view that shows the page stores it and lets go of it first, and
    // shows it again afterwards.
    QObject* Restore() override;

private:
    int32_t m_index;
    std::string m_bytes;
};
