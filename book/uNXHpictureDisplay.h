#pragma once
// The image control that shows a book's picture on the authoring program's
// forms, with GIF animation.
#include <QWidget>

#include <memory>

class QTimer;
class TNXHpicture;
class TPicture;

class TNXHpictureDisplay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool ShowAsSfondo READ ShowAsSfondo WRITE SetShowAsSfondo)
public:
    explicit TNXHpictureDisplay(QWidget* owner = nullptr);
    ~TNXHpictureDisplay() override;

    // Shows a copy of the picture (null: nothing). The picture is only
    // referred to, for RefreshPicture: the caller keeps it alive meanwhile.
    void SetPicture(const TNXHpicture* picture);
    const TNXHpicture* ReferencedPicture() const { return m_picture; }
    // Copies the referred picture in again.
    void RefreshPicture();

    // Shown as a background a GIF stands still; otherwise it animates.
    bool ShowAsSfondo() const { return m_showAsSfondo; }
    void SetShowAsSfondo(bool on);

    // Stretched, the picture fills the whole control; otherwise it stands
    // at its own size in the top left corner.
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on);

    // The picture as the control holds it, and whether its frames run.
    const TPicture& Picture() const { return *m_shown; }
    bool Animating() const;
    int CurrentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateAnimation();
    void NextFrame();
    void DrawFrame(int index);

    const TNXHpicture* m_picture = nullptr;
    std::unique_ptr<TPicture> m_shown;
    bool m_showAsSfondo = false;
    bool m_stretch = false;
    bool m_animate = false;
    QTimer* m_timer = nullptr;
    int m_frame = 0;
    QImage m_canvas;
};

// The same control as placed on the dialog forms.
class TAImageDisplay : public TNXHpictureDisplay {
    Q_OBJECT
public:
    using TNXHpictureDisplay::TNXHpictureDisplay;
};
