#pragma once
// The welcome window with a tip of the day, shown at a plain start instead
// of the splash when the user asked for it. Closing it marks the start as
// passed ("TipPassed" 44); its check box decides whether the next start
// shows it again.
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

class TTipForm : public QDialog {
    Q_OBJECT
public:
    explicit TTipForm(QWidget* parent = nullptr);
    ~TTipForm() override;

    // The built-in tips, one a line.
    static std::vector<std::string> BuiltInTips();

    void SetTips(std::vector<std::string> tips) { m_tips = std::move(tips); }
    const std::vector<std::string>& Tips() const { return m_tips; }
    // The tip shown, by its index.
    int ShownTip() const { return m_shown; }

    void NextClick();
    void OkClick();
    void LabelAVClick();

    QLabel* Header = nullptr;
    QLabel* TipHelp = nullptr;
    QLabel* TipText = nullptr;
    QCheckBox* ShowAtStart = nullptr;
    QPushButton* Next = nullptr;
    QPushButton* CloseBtn = nullptr;
    QLabel* LabelAV = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing by any way marks the start as passed.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTip(int index);

    std::vector<std::string> m_tips;
    int m_shown = -1;
};
