/*
 * Shows a private copy of a picture and steps a GIF through its frames on a one-shot timer.
 * SetPicture copies the picture and draws frame 0; UpdateAnimation starts the timer with the
 * current frame's delay, and NextFrame draws the following frame and has the timer started again.
 * GIF frames build up on m_canvas, which paintEvent puts on the control, while other kinds of
 * picture are painted from their own image. m_frame names the frame last drawn, and both the delay
 * and the clearing step in DrawFrame depend on it.
 */
#include "book/uNXHpictureDisplay.h"

#include "book/uNXHpicture.h"
#include "foundation/uAImage.h"
#include "platform/GifImage.h"

#include <QPainter>
#include <QTimer>

TNXHpictureDisplay::TNXHpictureDisplay(QWidget* owner)
    : QWidget(owner), m_shown(std::make_unique<TPicture>()), m_timer(new QTimer(this))
{
    setObjectName("TNXHpictureDisplay");
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { NextFrame(); });
}

// Defined here because unique_ptr needs the complete TPicture to free it, and the header only
// declares that class.
TNXHpictureDisplay::~TNXHpictureDisplay() = default;

void TNXHpictureDisplay::SetPicture(const TNXHpicture* picture)
{
    m_picture = picture;
    // UpdateAnimation leaves a running timer alone, so without this stop the new picture would
    // inherit the old one's remaining delay.
    m_timer->stop();
    m_animate = false;
    if (picture) {
        m_shown->Assign(*picture);
        m_animate = m_shown->GetKind() == TPicture::Kind::Gif;
    } else {
        m_shown->Clear();
    }
    m_canvas = QImage();
    m_frame = 0;
    if (m_shown->GetKind() == TPicture::Kind::Gif)
        DrawFrame(0);
    UpdateAnimation();
    update();
}

void TNXHpictureDisplay::RefreshPicture()
{
    SetPicture(m_picture);
}

void TNXHpictureDisplay::SetShowAsSfondo(bool on)
{
    if (on == m_showAsSfondo)
        return;
    m_showAsSfondo = on;
    UpdateAnimation();
    update();
}

void TNXHpictureDisplay::SetStretch(bool on)
{
    if (on == m_stretch)
        return;
    m_stretch = on;
    update();
}

bool TNXHpictureDisplay::Animating() const
{
    return m_timer->isActive();
}

void TNXHpictureDisplay::UpdateAnimation()
{
    const TGIFImage* gif = m_shown->Gif();
    const bool run = m_animate && !m_showAsSfondo && gif && gif->Frames.size() > 1;
    if (!run) {
        m_timer->stop();
        return;
    }
    if (!m_timer->isActive()) {
        const TGIFExtension* ext = gif->Frames[size_t(m_frame)].GraphicControl();
        // GIF delays count hundredths of a second: 5 becomes 50 ms, while 0 or a missing extension
        // gives 100 ms.
        const int delay = ext ? TGIFGraphicControl::Decode(*ext).Delay * 10 : 0;
        m_timer->start(delay > 0 ? delay : 100);
    }
}

void TNXHpictureDisplay::NextFrame()
{
    const TGIFImage* gif = m_shown->Gif();
    if (!gif || gif->Frames.empty())
        return;
    // After the last frame the index wraps: with 3 frames, 2 leads to (2 + 1) % 3 = 0, which
    // starts a fresh canvas.
    DrawFrame(static_cast<int>((size_t(m_frame) + 1) % gif->Frames.size()));
    update();
    UpdateAnimation();
}

void TNXHpictureDisplay::DrawFrame(int index)
{
    const TGIFImage* gif = m_shown->Gif();
    if (!gif || size_t(index) >= gif->Frames.size())
        return;
    if (index == 0 || m_canvas.isNull()) {
        m_canvas = QImage(gif->Width, gif->Height, QImage::Format_ARGB32);
        m_canvas.fill(Qt::transparent);
    } else {
        // A frame that asks to be cleared after showing leaves its area empty.
        const TGIFFrame& previous = gif->Frames[size_t(m_frame)];
        const TGIFExtension* ext = previous.GraphicControl();
        if (ext && TGIFGraphicControl::Decode(*ext).Disposal == 2) {
            QPainter p(&m_canvas);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(previous.Left, previous.Top, previous.Width, previous.Height, Qt::transparent);
        }
    }
    const TGIFFrame& frame = gif->Frames[size_t(index)];
    QPainter p(&m_canvas);
    p.drawImage(frame.Left, frame.Top, gif->FrameImage(size_t(index)));
    // Set last, since the clearing step above needs the index of the frame shown before.
    m_frame = index;
}

void TNXHpictureDisplay::paintEvent(QPaintEvent*)
{
    if (GifRewriting() || m_shown->Empty())
        return;
    try {
        QPainter p(this);
        const QImage& image = m_shown->GetKind() == TPicture::Kind::Gif && !m_canvas.isNull() ? m_canvas
                                                                                            : m_shown->Image();
        if (m_stretch) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(rect(), image);
        } else {
            p.drawImage(0, 0, image);
        }
    } catch (...) {
        // a picture that cannot be drawn leaves the control empty
    }
}
