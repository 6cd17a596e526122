#pragma once
// Answers every message box as a user does (its default button) and keeps
// what each said, while it lives.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

namespace tometest {

class TBoxesAnswered {
public:
    TBoxesAnswered()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            texts.push_back(box->text().toStdString());
            QAbstractButton* button = box->defaultButton();
            if (!button)
                button = box->buttons().value(0);
            if (button)
                button->click();
        });
        m_timer.start();
    }
    std::vector<std::string> texts;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

} // namespace tometest
