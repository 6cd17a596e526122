#pragma once
// The character format commands of the format toolbar and the Format menu:
// the font dialog, the font, colour and size boxes, bold and italic, and
// the vertical position. Each hands its value to the text attributes of
// the selected text box, which change the selection (or the format of the
// text typed next) and record the undo step; afterwards the selection is
// described again, which also sets the controls back from the text.
#include "authoring/uCommandGroup.h"

#include <QFont>
#include <QPointer>

#include <cstdint>
#include <functional>

class TFColorComboBox;
class TFFontComboBox;
class TKoSpinEdit;

class TFormatCommands : public TCommandGroup {
public:
    explicit TFormatCommands(TMainForm& form);

    // Asks the user for a font starting from the given one; false when the
    // user cancelled. The font dialog unless a test puts its own.
    static std::function<bool(QFont& font, QWidget* parent)>& FontChooser();

    void SelectFont();
    void FontNameClick();
    void FontNameDropDown() { m_fontNameTag = 0; }
    // Enter in the font box: consumed; applies the name unless a click has
    // just applied it.
    void FontNameReturn();
    void FontColorClick();
    void ApplyFontSize();
    void BoldButtonClick(QAction* button);
    void ItalicButtonClick(QAction* button);
    void SetPosition(uint8_t position);

    int FontNameTag() const { return m_fontNameTag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a change on the text attributes with the save reminder held, then
    // describes the selection; the focus goes back to the selected control.
    void Apply(const std::function<void(TNXHTextAttributes&)>& change);
    void ChangeStyleBit(QAction* button, uint8_t bit);
    TFFontComboBox* FontNameBox() const;
    // A font name as the box shows it, in the book's code page.
    std::string BookFontName(const QString& shown);
    TFColorComboBox* FontColorBox() const;
    TKoSpinEdit* FontSizeBox() const;

    int m_fontNameTag = 0;
    QPointer<TFFontComboBox> m_fontName;
    QPointer<TFColorComboBox> m_fontColor;
    QPointer<TKoSpinEdit> m_fontSize;
    // The two boxes this filter watches, as the objects their events name.
    QPointer<QObject> m_fontNameObject;
    QPointer<QObject> m_fontColorObject;
};
