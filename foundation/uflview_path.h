#pragma once
// The folder dialog and the folder checks of the file browser.
#include "foundation/DialogsNew.h"

enum TPathFlags { pfBrowseForComputer, pfBrowseForPrinter, pfDontGoBelowDomain, pfReturnFSancestors,
                  pfReturnOnlyFSDirs, pfStatusText };
using TPathOptions = TEnumSet<TPathFlags>;

class TPathDialog : public TCommonDialogKo {
    Q_OBJECT
public:
    explicit TPathDialog(QObject* owner = nullptr);

    TPathOptions Options() const { return m_options; }
    void SetOptions(TPathOptions v) { m_options = v; }
    // Shown as the dialog's title (with pfStatusText).
    const std::string& StatusText() const { return m_statusText; }
    void SetStatusText(const std::string& v) { m_statusText = v; }
    // The folder shown first and the one chosen: the root keeps its '/',
    // other folders have none.
    const std::string& Directory() const { return m_directory; }
    void SetDirectory(const std::string& v) { m_directory = v; }

    bool Execute() override;

private:
    TPathOptions m_options {pfReturnOnlyFSDirs, pfStatusText};
    std::string m_statusText;
    std::string m_directory;
};

// True when the folder exists (it is made with its parents when missing)
// and a file can be written in it: a probe file of a name no other file has
// is written, checked and removed.
bool CanWriteInFolder(const std::string& folder);

// Makes sure that files can be written in folder: result := folder when so,
// else the folder dialog asks for another one (with the status text), which
// is checked the same way. Result is empty when the user gave up. Never raises.
void EnsureWritableFolder(const std::string& folder, const std::string& statusText, std::string& result);

// Adds a file to the desktop's list of recently used files.
void AddToRecentDocuments(const std::string& path);
