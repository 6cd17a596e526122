#pragma once
// Every folder question (a file dialog) and every message box that opens
// while this lives is noted and cancelled as a user who will not answer
// does: how many came, their titles, what the boxes said.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace tometest {

class CancelledQuestions {
public:
    CancelledQuestions()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }
    const std::vector<std::string>& Folders() const { return m_folders; }
    const std::vector<std::string>& Boxes() const { return m_boxes; }

private:
    void Look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                m_folders.push_back(dialog->windowTitle().toStdString());
                static_cast<QDialog*>(dialog)->reject();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                m_boxes.push_back(box->text().toStdString());
                box->done(QMessageBox::Cancel);
            }
        }
    }

    QTimer m_timer;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_boxes;
};

} // namespace tometest
