#pragma once
// The independent frame dialog: makes a new independent frame object (a
// form field that shows another page of the book inside a rectangle of
// the page) or edits one: its name, scrolling, margins and margin colour,
// size in pixels or percent, whether the shown page's frames show, and the
// page it shows, chosen in a preview of the book. The HTML parameters of
// the frame tag are kept in the object's code panel stream; their tab is
// hidden, so they are loaded and stored back unchanged.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TMyyVisual;
class TNXHoggetto;
class TNXHset;
class TWrapperPanel;

// Properties: "Object" (void*, in: the frame's object to edit, none for a
// new frame; out after OK: the object, a new one belonging to the caller,
// which inserts it into the text), "Control" (QObject*, in: the frame's
// control on the page, rebuilt after OK), "ExcludedPage" (int, in: the
// page the frame may not show, the page that holds it).
class TFFloat : public QDialog {
    Q_OBJECT
    Q_PROPERTY(void* Object READ ObjectValue WRITE SetObjectValue)
    Q_PROPERTY(QObject* Control READ ControlValue WRITE SetControlValue)
    Q_PROPERTY(int ExcludedPage MEMBER ExcludedPage)
public:
    static constexpr int kDefaultMargin = 2;
    static constexpr int kDefaultSize = 70;

    TFFloat(QWidget* parent, TInsiemeCornici* editor);
    ~TFFloat() override;

    int32_t ExcludedPage = 0;
    TNXHoggetto* Object() const { return m_object; }
    uint32_t BorderColor() const { return m_borderColor; }
    void SetBorderColor(uint32_t color);

    // The controls from the object (or the defaults of a new frame).
    void ShowValues();
    // Validates, then writes the object; false (the dialog stays open)
    // when the preview shows the excluded page.
    bool StoreValues();
    void ChoosePage();
    void BOkClick();

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSfloat = nullptr;
    QWidget* TShtml = nullptr;
    QLineEdit* Ename = nullptr;
    QCheckBox* CBscroll = nullptr;
    TKoSpinEdit* EditMH = nullptr;
    TKoSpinEdit* EditMW = nullptr;
    QFrame* BBorderCol = nullptr;
    QCheckBox* CBuseframeset = nullptr;
    QCheckBox* CBpercent = nullptr;
    TKoSpinEdit* EditX = nullptr;
    TKoSpinEdit* EditY = nullptr;
    QPushButton* BscegliPag = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    TInsiemeCornici* InsiemeCornici1 = nullptr;
    TWrapperPanel* WrapperPanel1 = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void* ObjectValue() const { return m_object; }
    void SetObjectValue(void* object) { m_object = static_cast<TNXHoggetto*>(object); }
    QObject* ControlValue() const { return m_control.data(); }
    void SetControlValue(QObject* control) { m_control = control; }
    TNXHset* Book() const;
    QWidget* MakeFrameTab();
    QWidget* MakeCodeTab();
    void ClampPercentSizes();
    void ChooseBorderColor();

    QPointer<TInsiemeCornici> m_editor;
    QPointer<QObject> m_control;
    TNXHoggetto* m_object = nullptr;
    uint32_t m_borderColor;
    std::unique_ptr<TFrontTimer> m_front;
};
