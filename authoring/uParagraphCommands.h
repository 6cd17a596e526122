#pragma once
// The paragraph toolbar, the ruler and the Format menu's style items: the
// indents and margins, the alignment, bullets and numbering, and the named
// style of the paragraphs of the selected text box. The paragraph
// attributes of the box make the changes and record their undo steps; the
// named styles are edited in the style editor ("TFstili"), reached through
// the dialog factory registry with the properties "EditMode" (0 the list,
// 1 one style, 2 a new style), "EditedStyle" and "SampleStyle" (style
// objects as void*); the question whether to change the style or reformat
// the selection ("TFstileRif") gets "Label1" and answers by its result
// (1 change the style, 3 reformat).
#include "authoring/uCommandGroup.h"

#include <QPointer>

#include <string>

class QComboBox;
class QWidget;
class TKoRuler;

class TParagraphCommands : public TCommandGroup {
public:
    explicit TParagraphCommands(TMainForm& form);

    // The text of the style box's last entry: a new style.
    static const char* CustomEntry();

    // --- toolbar
    void IndentButtonClick(bool increase);
    void AlignButtonClick(QAction* button);
    void BulletsButtonClick();
    // --- ruler
    void RulerHandleMoved(int handle);
    QWidget* RulerGetTarget();
    void RulerMoveStart();
    void RulerMoveStop();
    void EditorRulerPosChanged(QWidget* box);
    // --- styles
    void ApplyStyleFromBox();
    void ChooseStyleFromBox();
    void ParStyleReturn();
    void NewStyleDialog(const std::string& name, bool apply);
    void NewStyleCommand();
    void StylesEditor();
    void ParagraphStyle();
    void RefreshStyleBox();
    void ShowEditedStyle(TNXHoggetto* style);
    void EditorAddStyle() { RefreshStyleBox(); }

    QComboBox* StyleBox() const;
    // The name in the style box in the book's code page.
    std::string StyleBoxName() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKoRuler* Ruler() const;
    int RunStyleEditor(int mode, TNXHoggetto* edited, TNXHoggetto* sample, TNXHoggetto** result);
    void RulerTimerFired();

    bool m_caretWasVisible = false;
    bool m_suppressStyleClick = false;
    bool m_styleBoxLeft = false; // the style box is losing the keyboard
    QPointer<QWidget> m_rulerBox; // the text box the ruler timer waits for
    QPointer<QComboBox> m_styleBox;
};
