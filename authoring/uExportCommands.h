#pragma once
// The export and import commands: they open the export dialog ("TFexp")
// with the format chosen by a file name, and the import dialog ("TFimp"),
// both from the dialog factory registry. Before an export the book is
// saved (the user is asked), the window's HTML exporter takes the book's
// export prefix, and afterwards the book is marked changed when the dialog
// stored data in it. The export dialog gets the file name through its
// operation "SelectFormatByFile" (an invokable taking a QString) or, when
// it has none, the property of that name; it answers "EbookDataStored".
#include "authoring/uCommandGroup.h"

#include <string>

#include <QStringList>

class TExportCommands : public TCommandGroup {
public:
    explicit TExportCommands(TMainForm& form);

    // The guarded export command: runs the export dialog for that file name.
    void ExportBook(const std::string& fileName);
    // The dialog alone, for callers that hold the command already; false
    // when it is not registered or was cancelled. With inFileFolder the
    // dialog opens on the folder of the file name (a name the author chose
    // in a save dialog), else on the folder of the last export.
    bool RunExportDialog(const std::string& fileName, bool inFileFolder = false);
    // For a caller that holds the command: a changed book is saved first
    // when the user agrees (not saved, nothing is exported), then the
    // dialog runs, as RunExportDialog.
    bool ExportSavedBook(const std::string& fileName, bool inFileFolder = false);
    // The book's file name with another extension.
    std::string BookFileWith(const std::string& extension) const;
    void ImportPages();
    // An automatic-import link's file goes to the import dialog. The path
    // the link holds (book bytes) is found in the book's folder when it is
    // relative; a file outside that folder is imported only once the user
    // agreed, and a missing one may be looked for under another name.
    void ImportLinkedFile(const std::string& linkPath);

    // The question for a file the link names outside the book's folder.
    static std::string AskImportOutsideBook(const std::string& file);
    // The question for a file the link names that is not there.
    static std::string AskSearchMissingImport(const std::string& file);

private:
    // The import dialog with its import panel shown and these files added;
    // the style list is refreshed when the import brought new styles.
    void RunImportDialog(const QStringList& files);
};
