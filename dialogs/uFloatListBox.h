#pragma once
// The small pop-up list of the HTML code panel from which a parameter or a
// file is picked. It reports its end by a signal; nobody waits for it.
#include <QListWidget>
#include <QPointer>

class QAbstractButton;

class TFloatListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFloatListBox(QWidget* parent = nullptr);

    // The button the list was opened from; it is disabled when the list
    // hides, until the caller is done with the choice.
    void SetButton(QAbstractButton* button) { m_button = button; }
    QAbstractButton* Button() const { return m_button.data(); }
    // Shows the list at a screen point, the first entry selected.
    void ShowAt(const QPoint& screenPoint);
    // Places the list under the button's lower-left corner, at the button's
    // right edge when it would pass the screen's right edge, above the
    // button when it would pass the bottom; the height fits ten entries.
    QPoint PlaceUnder(const QWidget& button);
    bool Accepted() const { return m_accepted; }
    // Hides the list, accepting the selected entry or not.
    void Finish(bool accept);

signals:
    // The list hid; accepted tells whether an entry was chosen.
    void Closed(bool accepted);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QAbstractButton> m_button;
    bool m_accepted = false;
    bool m_finished = false;
};
