#pragma once
// The about box of both programs, also the authoring program's start-up
// splash: the program's picture, the version, the maker's logo and web
// address, and a credits text that scrolls up when the picture is clicked.
#include <QDialog>
#include <QPixmap>

#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

class TFabout : public QDialog {
    Q_OBJECT
    // The OK button (hidden in the splash) and its caption.
    Q_PROPERTY(bool ShowOk READ ShowOk WRITE SetShowOk)
    Q_PROPERTY(QString OkCaption READ OkCaption WRITE SetOkCaption)
public:
    // The credits scroll: lines 12 pixels apart, moved up 2 pixels a step.
    static constexpr int kLineHeight = 12;
    static constexpr int kScrollStep = 2;
    static constexpr int kStepMs = 18;

    explicit TFabout(QWidget* parent = nullptr);
    ~TFabout() override;

    bool ShowOk() const;
    void SetShowOk(bool on);
    QString OkCaption() const;
    void SetOkCaption(const QString& caption);

    // The splash hides its picture and shows its frame once the main window
    // exists (the about use shows the frame from the start).
    void ShowFrameInsteadOfPicture();

    // --- operations of the form's controls
    void CloseClick();
    void ImageBMClick();
    void ImageVortaClick();
    void Timer1Timer();

    bool Scrolling() const;
    int ScrollStep() const { return m_step; }
    int TotalSteps() const { return m_totalSteps; }
    const std::vector<std::string>& Credits() const { return m_credits; }
    // The scroll picture as drawn last; null when there is none.
    const QPixmap* ScrollPicture() const { return m_scroll.get(); }

    // The maker's web site as the box opens it.
    static std::string MakerWebSite();
    // The credits, one line each.
    static std::vector<std::string> CreditLines();

    QLabel* Image2 = nullptr;     // the splash picture
    QFrame* Shape1 = nullptr;     // the frame drawn instead of it
    QLabel* ImageSS = nullptr;    // the picture over the splash
    QLabel* ImageVorta = nullptr; // the program's picture
    QLabel* ImageBM = nullptr;    // the maker's logo
    QLabel* ImageRd = nullptr;    // the reading program's logo
    QLabel* Image1 = nullptr;     // second picture
    QLabel* Image4 = nullptr;     // where the credits scroll
    QLabel* labelv = nullptr;     // the version
    QLabel* LabelBMcom = nullptr; // the maker's web address
    QLabel* ImageKo = nullptr;
    QPushButton* BOk = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPictures();
    void StopScroll();

    std::vector<std::string> m_credits;
    std::unique_ptr<QPixmap> m_scroll;
    int m_activations = 1;
    int m_ctrlV = 0;
    int m_step = 0;
    int m_totalSteps = 0;
    bool m_stop = false;
};
