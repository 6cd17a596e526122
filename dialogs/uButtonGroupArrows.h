#pragma once
// The arrow keys walk a group of buttons of which at most one is down, as
// they walk a radio group: the next (right, down) or previous (left, up)
// button of the group takes the focus and is pressed; the walk wraps round.
#include <QObject>

class QButtonGroup;

class TButtonGroupArrows : public QObject {
public:
    // Made as a child of the group, and lives as long as it does.
    explicit TButtonGroupArrows(QButtonGroup* group);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* m_group;
};
