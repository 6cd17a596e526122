#pragma once
// TFimgFromClip, "Insertar imágen:": turns a picture into a file the book
// keeps. A bitmap (from the clipboard, or a file an outside editor wrote)
// becomes a GIF or a JPEG with a live preview and its size; a metafile on
// the clipboard is saved as it is (EMF or WMF), its bytes never decoded.
// Properties: "InputFile" (empty: the clipboard; in file mode the bitmap,
// and after OK the converted file, which then stays on disk); after OK in
// clipboard mode "ClipImage", the image object made (void*; unregistered
// and handed over, or an equal one of the book).
#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QWidget;
class TAImage;
class TFrontTimer;
class TKoSpinEdit;
class TNXHoggetto;
class TNXHset;
class TPicture;

class TFimgFromClip : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString InputFile READ InputFileQ WRITE SetInputFileQ)
    Q_PROPERTY(QVariant ClipImage READ ClipImageValue)
public:
    // The book whose temporary folder holds the files and which makes the
    // image; nil: a private book (file mode).
    TFimgFromClip(QWidget* parent, TNXHset* book);
    ~TFimgFromClip() override;

    QString InputFileQ() const { return QString::fromStdString(InputFile); }
    void SetInputFileQ(const QString& file) { InputFile = file.toStdString(); }
    QVariant ClipImageValue() const;

    std::string InputFile;
    TNXHoggetto* ClipImage = nullptr;
    // The converted file of the last preview (empty when none).
    const std::string& ResultFile() const { return m_result; }

    // Makes the preview again from the choices.
    void MakePreview();
    void OkClick();

    QTabWidget* TSclip = nullptr;
    QWidget* PanelWarn = nullptr;
    QRadioButton* RBemf = nullptr;
    QRadioButton* RBwmf = nullptr;
    QRadioButton* RBbitmap = nullptr;
    QLabel* LabelSrcSize2 = nullptr;
    QLabel* LabelBy = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* AImageF = nullptr;
    QWidget* PanelTrans = nullptr;
    QLabel* LabelSrcSize = nullptr;
    QLabel* LabelSize = nullptr;
    QCheckBox* CBtrans = nullptr;
    QWidget* PanelImport = nullptr;
    QRadioButton* RBgif = nullptr;
    QRadioButton* RBjpg = nullptr;
    TKoSpinEdit* Equalita = nullptr;
    TAImage* AImageImpF = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BitmapPreview();
    void MetafilePreview();
    void DropResult();
    void ChoiceChanged();

    TNXHset* m_book = nullptr;
    std::unique_ptr<TNXHset> m_ownBook; // without a book: a private one for the files
    std::string m_result;
    bool m_metafileOffered = false;
    bool m_metafileSaved = false;
    bool m_busy = false;
    bool m_shown = false;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    std::unique_ptr<TNXHoggetto> m_made;
    std::unique_ptr<TFrontTimer> m_front;
};

// Runs the dialog modally (tests answer it instead); its result.
int RunClipDialog(TFimgFromClip& dialog);
void SetClipDialogRunner(std::function<int(TFimgFromClip&)> runner);

// The size in pixels (at 96 per inch) that a metafile's header gives: an
// enhanced metafile's frame, a placeable metafile's box; 0 x 0 when the
// bytes carry neither.
struct TMetafilePixels {
    int width = 0;
    int height = 0;
};
TMetafilePixels MetafilePixelSize(const std::string& bytes);
