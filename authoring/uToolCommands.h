#pragma once
// The Tools and Publish commands of the main window that are neither
// options nor spelling: the word count ("TFwordcount" from the dialog
// factory registry, modal, no properties), the CD commands (which only
// describe the selection again), the hidden custom components entry, and
// the export progress of the window's HTML writer in the status bar.
#include "authoring/uCommandGroup.h"

#include <QString>

class TToolCommands : public TCommandGroup {
public:
    explicit TToolCommands(TMainForm& form);

    void Wordcount1Click();
    void CdRom1Click();
    // The writer's progress: page `pag` of `tot` in `phase`.
    void ShowExportProgress(int pag, int tot, int phase);

    // "Exportando fase 2: 25%" for page 3 of 12 in phase 2 (no pages: 0%).
    static QString ExportProgressText(int pag, int tot, int phase);
};
