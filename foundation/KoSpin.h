#pragma once
// The numeric entry field with up and down buttons of the property dialogs.
// The buttons step once per press (no repeat while held), every step fires
// OnBtnClick so a dialog can refresh its preview at once, and Enter fires
// OnReturn and is passed on to the parent. GUI thread only.
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QToolButton;

// Two stacked buttons, up on top and down below.
class TKoSpinButton : public QWidget {
public:
    explicit TKoSpinButton(QWidget* parent = nullptr);

    std::function<void(TKoSpinButton*)> OnUpClick;
    std::function<void(TKoSpinButton*)> OnDownClick;

    // The widget that takes the focus when a button is pressed (or none).
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* control);

    // A null picture brings back the built-in triangle.
    QPixmap UpGlyph() const { return m_upGlyph; }
    void SetUpGlyph(const QPixmap& glyph);
    QPixmap DownGlyph() const { return m_downGlyph; }
    void SetDownGlyph(const QPixmap& glyph);
    int UpNumGlyphs() const { return m_upNumGlyphs; }
    void SetUpNumGlyphs(int n);
    int DownNumGlyphs() const { return m_downNumGlyphs; }
    void SetDownNumGlyphs(int n);

    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool on);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    // The button that Space clicks: the up button at creation.
    QToolButton* FocusedButton() const { return m_focused; }

    // The built-in glyphs: 9 x 3 black triangles on a transparent ground.
    static QPixmap DefaultUpGlyph();
    static QPixmap DefaultDownGlyph();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void AdjustButtons();
    void ButtonPressed(QToolButton* button);
    void SetFocusedButton(QToolButton* button);
    void ApplyGlyph(QToolButton* button, const QPixmap& glyph, int numGlyphs);

    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QToolButton* m_focused = nullptr;
    QWidget* m_focusControl = nullptr;
    QPixmap m_upGlyph;
    QPixmap m_downGlyph;
    int m_upNumGlyphs = 1;
    int m_downNumGlyphs = 1;
    bool m_adjusting = false;
};

// An integer field with an embedded spin button at its right.
class TKoSpinEdit : public QLineEdit {
public:
    explicit TKoSpinEdit(QWidget* parent = nullptr);

    // The text as a decimal integer; MinValue when the text is no number.
    int Value() const;
    // Writes the value limited to MinValue..MaxValue (no limit when the two
    // are equal).
    void SetValue(int value);

    int MinValue() const { return m_minValue; }
    void SetMinValue(int v) { m_minValue = v; }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int v) { m_maxValue = v; }
    int Increment() const { return m_increment; }
    void SetIncrement(int v) { m_increment = v; }
    // Off: only the buttons and the arrow keys change the value.
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool on) { m_editorEnabled = on; }
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }

    TKoSpinButton* Button() const { return m_button; }

    // One step up or down (a beep when read-only); OnBtnClick fires in
    // every case.
    virtual void UpClick();
    virtual void DownClick();
    // Whether a typed character may enter the field.
    virtual bool IsValidChar(QChar ch) const;

    std::function<void(TKoSpinEdit*)> OnBtnClick;
    std::function<void(TKoSpinEdit*)> OnReturn;
    std::function<void(TKoSpinEdit*)> OnChange;

    // The smallest height the field keeps for its font.
    int MinHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int Limited(int value) const;
    bool ClipboardEditAllowed() const { return m_editorEnabled && !isReadOnly(); }
    void PlaceButton();

    TKoSpinButton* m_button = nullptr;
    int m_minValue = 0;
    int m_maxValue = 0;
    int m_increment = 1;
    bool m_editorEnabled = true;
    bool m_autoSelect = true;
};
