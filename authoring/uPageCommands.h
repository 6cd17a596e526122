#pragma once
// The page commands of the main window: page properties ("TFpropTesto"),
// the keywords window ("TFKeywords", made once and kept beside the main
// window) and the text objects placed at the caret ("TFcommenti":
// annotations, code in the text, window commands), all from the dialog
// factory registry.
#include "authoring/uCommandGroup.h"

#include <memory>

class QDialog;
class TNXHoggetto;

class TPageCommands : public TCommandGroup {
public:
    explicit TPageCommands(TMainForm& form);
    ~TPageCommands() override;

    // tag 0 code, 1 frame, 2 page, 3 header and footer, 4 slides.
    void PageProperties(int tag);
    void ShowKeywords();
    // tag 0 code, 1 annotation, 2 window command.
    void InsertTextObject(int tag);
    // A text box of the page view started being edited.
    void EditStarted();
    // Another book is in the main window.
    void BookReplaced();

    QDialog* KeywordsWindow() const { return m_keywords.get(); }

private:
    std::unique_ptr<QDialog> m_keywords;
};
