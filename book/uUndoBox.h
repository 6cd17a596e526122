#pragma once
// The picker of undo steps: a flat pop-up list, newest step first, whose
// selection always runs from the top item down to the current one.
#include <QListWidget>
#include <QPointer>

#include <functional>

class TUndoBox : public QListWidget {
public:
    explicit TUndoBox(QWidget* owner);
    ~TUndoBox() override;

    // The control that dropped the box; disabled when the box closes (the
    // main window enables it again from the list's state).
    void SetDropper(QWidget* control) { m_dropper = control; }
    QWidget* Dropper() const { return m_dropper; }

    // Shows the box topmost at a screen point without changing its size,
    // with the first item selected.
    void ShowAt(const QPoint& screenPoint);
    // Disables the dropper and hides the box.
    void CloseUp();

    bool Accepted() const { return m_accepted; }
    bool Closed() const { return m_closed; }
    // The count of consecutive selected items from the top.
    int SelectedFromTop() const;
    // Selects items 0 .. last and makes the last one current.
    void SelectUpTo(int last);

    // Called once when the box closes, accepted or not.
    std::function<void()> OnClosed;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void MoveTo(const QPoint& pos);
    void Accept();
    void Cancel();
    void NoteClosed();

    bool m_accepted = false;
    bool m_mouseDown = false;
    bool m_closed = false;
    bool m_wasActive = false;
    QPointer<QWidget> m_dropper;
};
