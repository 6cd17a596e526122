#pragma once
// Every folder question (a file dialog) and every message box that opens
// while this lives is noted and cancelled as a user who will not answer
// does: how many came, their titles, what the boxes said. And the question
// for the CD folder ("cddrive:"), answered with a folder or cancelled.
#include "WindowTest.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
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

// The title of the question for the CD folder.
inline const std::string kCdFolderQuestion = "Seleccione la ruta del CD / Remplazar CD:";

// Does what asks for the CD folder (a link through it, followed) and gives
// the folder to the question; the question's title goes to *asked. A
// fatal failure when nothing was asked for.
inline void GiveCdFolder(const std::function<void()>& ask, const QString& folder, QString* asked)
{
    ModalAnswer answer(fileDialog(), [&](QWidget* w) {
        *asked = w->windowTitle();
        if (!answerFileDialog(w, folder))
            static_cast<QDialog*>(w)->reject();
    });
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_TRUE(waitUntil([&] { return answer.answered(); }, 20000)) << "no folder was asked for";
}

// Lets a while pass after what the user did (long enough for a hint or the
// status bar): no folder was asked for.
inline void ExpectNoFolderAsked(const CancelledQuestions& questions, const char* after)
{
    waitUntil([] { return false; }, 2500);
    EXPECT_EQ(questions.Folders(), std::vector<std::string>{}) << after << " asked for the CD folder";
}

// Waits for the CD folder question and a while longer: it was asked once,
// and once cancelled nothing else was asked or said.
inline void ExpectCdFolderAskedOnce(const CancelledQuestions& questions)
{
    EXPECT_TRUE(waitUntil([&] { return !questions.Folders().empty(); }, 20000)) << "no folder was asked for";
    waitUntil([] { return false; }, 2500);
    EXPECT_EQ(questions.Folders(), std::vector<std::string>{kCdFolderQuestion});
    EXPECT_EQ(questions.Boxes(), std::vector<std::string>{}) << "the cancelled request went on";
}

} // namespace tometest
