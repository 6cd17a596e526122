#pragma once
// The controls of form fields and buttons: one-line, password and file
// fields, multi-line fields, lists, drop-down lists, owner-drawn radio
// buttons and check boxes, and push or picture buttons whose action
// submits, resets or clears the fields of their form.
#include "pageview/uMyyVisual.h"

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TMyyButton;

// The sizes the field controls take, set by each program's main window
// from its own font and reference controls.
struct TFormLayoutValues {
    int charWidth = 10;
    int fieldHeight = 21;
    int listLineHeight = 16;
    int listWidth = 170;

    static TFormLayoutValues& Current();
    // Measures the values from a font and the standard controls.
    static void SetFromWidget(QWidget& reference);
};

// Book bytes to the text a control shows, and back.
QString FieldText(const std::string& bytes);
std::string FieldBytes(const QString& text);

class TMyyEdit : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyEdit(QWidget* owner = nullptr);
    QLineEdit& Edit() const { return *m_edit; }
    void ObjectChanged() override;
    void ApplyObject() override;
    void GetValue(std::string& text) override;
    void SetValue(const std::string& text) override;
    void ClearValue() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The object's properties, asked of the page view's owner.
    void DblClick() override;

private:
    QLineEdit* m_edit;
};

class TMyyMemo : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyMemo(QWidget* owner = nullptr);
    QPlainTextEdit& Memo() const { return *m_memo; }
    void ObjectChanged() override;
    void ApplyObject() override;
    void GetValue(std::string& text) override;
    void SetValue(const std::string& text) override;
    void ClearValue() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The object's properties, asked of the page view's owner.
    void DblClick() override;

private:
    QPlainTextEdit* m_memo;
};

class TMyyListBox : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyListBox(QWidget* owner = nullptr);
    QListWidget& List() const { return *m_list; }
    bool Multiple() const;
    void ObjectChanged() override;
    void ApplyObject() override;
    // The value line of the selected item; empty for a multiple-selection
    // list, whose values SelectedValues gives.
    void GetValue(std::string& text) override;
    std::vector<std::string> SelectedValues() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The object's properties, asked of the page view's owner.
    void DblClick() override;

private:
    QListWidget* m_list;
};

class TMyyComboBox : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyComboBox(QWidget* owner = nullptr);
    QComboBox& Combo() const { return *m_combo; }
    void ObjectChanged() override;
    void ApplyObject() override;
    void GetValue(std::string& text) override;
    void GetSecondValue(std::string& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The object's properties, asked of the page view's owner.
    void DblClick() override;

private:
    QComboBox* m_combo;
};

class TMyyCheckedControl : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyCheckedControl(QWidget* owner = nullptr);
    bool Checked() const { return m_checked; }
    void SetChecked(bool on);
    bool IsOpaque() const override { return false; }
    void ObjectChanged() override;
    void ApplyObject() override;
    void GetValue(std::string& text) override;
    void SetValue(const std::string& text) override;
    void ClearValue() override;
    // The box's release inside the control: a radio button is checked, a
    // check box toggled.
    virtual void Released() = 0;

protected:
    void DblClick() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    int Middle() const;
    // As high as a line of text in the control's font, so that the box or
    // circle drawn around the middle of that line is drawn whole.
    int BoxHeight() const;
    void changeEvent(QEvent* event) override;
    bool m_pressed = false;

private:
    bool m_checked = false;
};

class TMyyRadioButton : public TMyyCheckedControl {
    Q_OBJECT
public:
    using TMyyCheckedControl::TMyyCheckedControl;
    void Released() override { SetChecked(true); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TMyyCheckBox : public TMyyCheckedControl {
    Q_OBJECT
public:
    using TMyyCheckedControl::TMyyCheckedControl;
    void Released() override { SetChecked(!Checked()); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TMyyButton : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyButton(QWidget* owner = nullptr);
    QPushButton& Button() const { return *m_button; }
    bool IsPictureButton() const;
    void ObjectChanged() override;
    void ApplyObject() override;
    bool IsOpaque() const override;
    void BeginSizing() override;
    void EndSizing() override;
    void Activate() override;
    void FollowLink();
    // The button's action on its form: submit, reset or clear.
    void SubmitForm();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The object's properties, asked of the page view's owner.
    void DblClick() override;

private:
    QPushButton* m_button;
};

// The objects of a form, in the order of the page's text (table cells row
// by row): from the nearest form start before the object up to the next
// form start after it. The first entry is the form start; empty when no
// form start stands before the object.
std::vector<TNXHoggetto*> FormOf(const std::vector<TNXHoggetto*>& listed, const TNXHoggetto* member);
