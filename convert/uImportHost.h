#pragma once
// What the import dialog needs of the main window beyond what the export
// dialog needs: the text box of the page view that takes the index of the
// new pages, and the caret put back at the start of the page.
#include "convert/uExportHost.h"

class TNXHTextAttributes;

class TImportHost : public TExportHost {
public:
    // The text of the page view's selected text box, nullptr when none.
    virtual TNXHTextAttributes* SelectedText() = 0;
    // Clears the page view's selection and puts the caret at the start of
    // the page shown.
    virtual void ClearSelectionAtPageStart() = 0;
};
