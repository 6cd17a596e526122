#pragma once
// The image control of the picture dialogs, the writers of pictures in the
// book's picture formats, and whether the screen works with a palette.
#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class TGIFImage;
class TPicture;

// True when the screen shows 256 colours or fewer; colours are then drawn
// through the shared 216-colour palette. Read from the screen once and kept
// while the program runs.
bool PaletteScreen();

// True while SetGifTransparent rewrites a GIF file: the picture displays
// skip their painting meanwhile.
bool GifRewriting();

// Turns transparency on or off in every frame of the GIF, rewrites the file
// and reloads the GIF from it. A transparent frame takes the colour of its
// bottom-left pixel as the transparent one. Never raises: on a failure the
// GIF is reloaded from the file as it stands.
void SetGifTransparent(TGIFImage& gif, const std::string& fileName, bool transparent);

// Writes the graphic to the file as a GIF (its colours reduced to an
// optimised palette, else to the 216-colour palette; with `transparent`, the
// given colour is the transparent one) or as a JPEG of the given quality
// (percent). A given picture is then loaded from the written file, so that it
// shows the result. Raises the picture writers' errors.
void SaveGraphicAs(const QImage& graphic, TPicture* picture, bool asGif, std::string& outFileName,
                   int jpegQuality, const std::string& fileName, QRgb transparentColour, bool transparent);

// Shows a picture file.
class TAImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ImageNameL READ imageNameQ WRITE setImageNameQ)
    Q_PROPERTY(bool PaintBackGround READ PaintBackGround WRITE SetPaintBackGround)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TAImage(QWidget* parent = nullptr);
    ~TAImage() override;

    // The path of the picture shown. Setting another path loads it (a file
    // that cannot be loaded leaves the control empty); the same path again
    // does nothing; the empty path clears the control.
    const std::string& ImageNameL() const { return m_imageName; }
    void SetImageNameL(const std::string& path);

    bool PaintBackGround() const { return m_paintBackGround; }
    void SetPaintBackGround(bool on);

    // The control takes the size of each picture loaded.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);

    const TPicture& Picture() const { return *m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString imageNameQ() const { return QString::fromStdString(m_imageName); }
    void setImageNameQ(const QString& path) { SetImageNameL(path.toStdString()); }
    void FitToPicture();

    std::string m_imageName;
    std::unique_ptr<TPicture> m_picture;
    bool m_paintBackGround = false;
    bool m_autoSize = true;
};
