#pragma once
// The undo step of a command that changes several named styles at once
// (styles imported, edited or deleted): the state each style had before,
// put back into its slot on undo. A style made by the command is kept in
// its free state first, so that undo frees it again.
#include "book/uNXHundo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TNXHoggetto;
class TNXHset;

class TStylesBackup : public TNXHbackup {
public:
    // Records the step in the book's undo list; the step while the list
    // holds it, nil when the book keeps no undo list.
    static TStylesBackup* Record(TNXHset& book, const std::string& caption);
    TStylesBackup(TNXHset& book, std::string caption);
    ~TStylesBackup() override;

    // Keeps the state the registered style has now (once per slot).
    void Keep(TNXHoggetto& style);
    int KeptCount() const { return static_cast<int>(m_saved.size()); }

    QObject* Restore() override;

private:
    struct TSaved {
        int32_t index;
        std::string bytes;
    };
    std::vector<TSaved> m_saved;
};
