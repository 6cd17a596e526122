/*
 * Turns a clipboard picture or an input file into an image file, previews it, and hands the result
 * to the caller. The first show picks the source and makes a preview; later changes of format,
 * quality or transparency make it again. m_result names the current temporary file, which the next
 * preview or the closing deletes. OK either creates an image object in the book from that file or,
 * for an input file, puts its path into InputFile. m_busy keeps the controls' handlers quiet while
 * code changes them.
 */
#include "dialogs/uImgFromClip.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "foundation/KoClipbrd.h"
#include "foundation/KoSpin.h"
#include "foundation/uAImage.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "platform/Metafile.h"
#include "platform/Picture.h"
#include "platform/QtText.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

using tome::text::qs;

// Reads from the highest byte down: 10 01 00 00 (hex) gives 0x110, or 272. The index is not
// checked, so the caller must have tested the length.
int32_t ClipLe32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return static_cast<int32_t>(v);
}

// The cast keeps the sign, so FF FF gives -1; box corners can be negative.
int ClipLe16(const std::string& b, size_t at)
{
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Sizes are kept in 16 bits by the image record.
int ClipClamp16(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 32767)); }

QRadioButton* ClipRadio(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QRadioButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    return b;
}

QLabel* ClipLabel(QWidget* parent, const char* name, const char* text = "")
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

// A static inside the function is built on first use, so a runner may be set during start-up of
// other units.
std::function<int(TFimgFromClip&)>& ClipRunner()
{
    static std::function<int(TFimgFromClip&)> runner;
    return runner;
}

} // namespace

// With no runner set, or an empty one, the dialog runs modally through exec.
int RunClipDialog(TFimgFromClip& dialog) { return ClipRunner() ? ClipRunner()(dialog) : dialog.exec(); }

void SetClipDialogRunner(std::function<int(TFimgFromClip&)> runner) { ClipRunner() = std::move(runner); }

TMetafilePixels MetafilePixelSize(const std::string& bytes)
{
    TMetafilePixels size;
    // Enhanced: record type 1, " EMF" at 40; the frame in 0.01 mm at 24.
    if (bytes.size() >= 88 && ClipLe32(bytes, 0) == 1 && std::memcmp(bytes.data() + 40, " EMF", 4) == 0) {
        // Widened before subtracting, so extreme corners cannot overflow. A frame 2540 wide is one
        // inch and gives 96 pixels; a reversed frame gives a negative width, which is clamped to
        // 0.
        const int64_t w = int64_t(ClipLe32(bytes, 32)) - ClipLe32(bytes, 24);
        const int64_t h = int64_t(ClipLe32(bytes, 36)) - ClipLe32(bytes, 28);
        size.width = ClipClamp16(w * 96 / 2540);
        size.height = ClipClamp16(h * 96 / 2540);
        return size;
    }
    // Placeable: key 0x9AC6CDD7, the box at 6 in units of 1/inch at 14.
    if (bytes.size() >= kPlaceableHeaderSize && static_cast<uint32_t>(ClipLe32(bytes, 0)) == 0x9AC6CDD7u) {
        // The value is read as signed, then cast back, so an inch above 32767 stays positive. Zero
        // must be skipped, as it divides below: a box 2880 wide at 1440 per inch gives 192 pixels.
        const int inch = static_cast<uint16_t>(ClipLe16(bytes, 14));
        if (inch > 0) {
            size.width = ClipClamp16(int64_t(ClipLe16(bytes, 10) - ClipLe16(bytes, 6)) * 96 / inch);
            size.height = ClipClamp16(int64_t(ClipLe16(bytes, 12) - ClipLe16(bytes, 8)) * 96 / inch);
        }
    }
    return size;
}

TFimgFromClip::TFimgFromClip(QWidget* parent, TNXHset* book) : QDialog(parent), m_book(book)
{
    InstallHelpKey(this);
    // Temporary names and the image object come from a book, so the dialog makes and owns one when
    // the caller gives none.
    if (!m_book) {
        m_ownBook = std::make_unique<TNXHset>();
        m_book = m_ownBook.get();
    }
    setObjectName("FimgFromClip");
    setWindowTitle(QString::fromUtf8("Insertar im\xC3\xA1gen:"));
    setMinimumSize(400, 300);
    TSclip = new QTabWidget(this);
    TSclip->setObjectName("TSclip");
    auto* page = new QWidget(TSclip);
    TSclip->addTab(page, QStringLiteral("Del clipboard"));

    PanelWarn = new QWidget(page);
    PanelWarn->setObjectName("PanelWarn");
    RBemf = ClipRadio(PanelWarn, "RBemf", "EMF");
    RBwmf = ClipRadio(PanelWarn, "RBwmf", "WMF");
    RBbitmap = ClipRadio(PanelWarn, "RBbitmap", "bitmap");
    LabelSrcSize2 = ClipLabel(PanelWarn, "LabelSrcSize2");
    LabelBy = ClipLabel(PanelWarn, "LabelBy", "Bytes:");
    Label4 = ClipLabel(PanelWarn, "Label4", "(OJO: WMF / EMF no se apoya por muchos navegadores!)");
    auto* warn = new QVBoxLayout(PanelWarn);
    warn->addWidget(new QLabel(QStringLiteral("Escoger formato:"), PanelWarn));
    auto* formats = new QHBoxLayout;
    formats->addWidget(RBemf);
    formats->addWidget(RBwmf);
    formats->addWidget(RBbitmap);
    formats->addWidget(LabelBy);
    formats->addWidget(LabelSrcSize2);
    warn->addLayout(formats);
    warn->addWidget(Label4);

    AImageF = ClipLabel(page, "AImageF");
    AImageF->setMinimumSize(120, 90);
    AImageF->setAlignment(Qt::AlignCenter);

    PanelTrans = new QWidget(page);
    PanelTrans->setObjectName("PanelTrans");
    LabelSrcSize = ClipLabel(PanelTrans, "LabelSrcSize");
    LabelSize = ClipLabel(PanelTrans, "LabelSize");
    CBtrans = new QCheckBox(QStringLiteral("Transparente"), PanelTrans);
    CBtrans->setObjectName("CBtrans");
    auto* trans = new QHBoxLayout(PanelTrans);
    trans->addWidget(new QLabel(QStringLiteral("De:"), PanelTrans));
    trans->addWidget(LabelSrcSize);
    trans->addWidget(new QLabel(QStringLiteral("A:"), PanelTrans));
    trans->addWidget(LabelSize);
    trans->addWidget(CBtrans);

    PanelImport = new QWidget(page);
    PanelImport->setObjectName("PanelImport");
    RBgif = ClipRadio(PanelImport, "RBgif", "GIF");
    RBgif->setChecked(true);
    RBjpg = ClipRadio(PanelImport, "RBjpg", "JPG");
    Equalita = new TKoSpinEdit(PanelImport);
    Equalita->setObjectName("Equalita");
    Equalita->SetMinValue(0);
    Equalita->SetMaxValue(100);
    Equalita->SetValue(25);
    AImageImpF = new TAImage(PanelImport);
    AImageImpF->setObjectName("AImageImpF");
    auto* import = new QVBoxLayout(PanelImport);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(new QLabel(QStringLiteral("Importar como:"), PanelImport));
    kinds->addWidget(RBgif);
    kinds->addWidget(RBjpg);
    kinds->addWidget(new QLabel(QStringLiteral("Calidad:"), PanelImport));
    kinds->addWidget(Equalita);
    import->addLayout(kinds);
    import->addWidget(AImageImpF, 1);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(PanelWarn);
    pageLayout->addWidget(AImageF, 1);
    pageLayout->addWidget(PanelTrans);
    pageLayout->addWidget(PanelImport, 1);

    // Fills in BOk and BAnnulla, which are connected further down.
    QHBoxLayout* buttons = OkCancelRow(this, BOk, BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TSclip, 1);
    layout->addLayout(buttons);

    new TFormPlacement(this, "TFimgFromClip");
    m_front = std::make_unique<TFrontTimer>(*this, 600);

    // A switch toggles two buttons, one off and one on; acting only on the latter makes one
    // preview per switch.
    for (QRadioButton* b : {RBemf, RBwmf, RBbitmap})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ChoiceChanged();
        });
    for (QRadioButton* b : {RBgif, RBjpg})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_busy)
                MakePreview();
        });
    connect(Equalita, &QLineEdit::editingFinished, this, [this] {
        if (!m_busy)
            MakePreview();
    });
    // clicked comes only from the user, not from setChecked.
    connect(CBtrans, &QCheckBox::clicked, this, [this] {
        if (!m_busy)
            MakePreview();
    });
    connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
    // Results are 1 for OK and 2 for this button; done acts on 1 alone.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
}

TFimgFromClip::~TFimgFromClip() { DropResult(); }

QVariant TFimgFromClip::ClipImageValue() const { return QVariant::fromValue(static_cast<void*>(ClipImage)); }

// Deletes the temporary file, if there is one. Whoever wants to keep the file must empty m_result
// first, as OkClick does.
void TFimgFromClip::DropResult()
{
    if (!m_result.empty())
        QFile::remove(qs(m_result));
    m_result.clear();
}

void TFimgFromClip::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimizing; they must
    // not throw away the user's choices.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    // setChecked below would otherwise start previews through the toggled handlers before the
    // set-up is complete.
    m_busy = true;
    LabelSrcSize2->clear();
    ClipImage = nullptr;
    AImageF->clear();
    AImageImpF->SetImageNameL("");
    if (!InputFile.empty()) {
        PanelWarn->hide();
        PanelTrans->show();
        PanelImport->show();
        TSclip->setTabText(0, QStringLiteral("Plugin"));
        RBbitmap->setChecked(true);
        m_metafileOffered = false;
    } else {
        const TKoClipboard& clip = GetKoClipboard();
        RBemf->setEnabled(clip.HasFormat(CF_ENHMETAFILE));
        RBwmf->setEnabled(clip.HasFormat(CF_METAFILEPICT));
        // With no metafile on the clipboard the format panel is hidden and MakePreview stays with
        // the bitmap.
        m_metafileOffered = RBemf->isEnabled() || RBwmf->isEnabled();
        RBbitmap->setChecked(true);
        PanelWarn->setVisible(m_metafileOffered);
    }
    // The first preview is a bitmap one, since RBbitmap was just checked. If loading or converting
    // throws, the dialog still opens, but m_result is empty and OK does nothing.
    try {
        MakePreview();
    } catch (const std::exception&) {
        QApplication::restoreOverrideCursor();
    }
    m_busy = false;
    m_front->Start();
}

void TFimgFromClip::ChoiceChanged()
{
    // The panels below matter only for a bitmap, as a metafile is saved unconverted.
    if (m_busy)
        return;
    const bool bitmap = RBbitmap->isChecked();
    PanelTrans->setVisible(bitmap);
    PanelImport->setVisible(bitmap);
    MakePreview();
}

void TFimgFromClip::MakePreview()
{
    // Saved rather than simply cleared at the end, because showEvent calls this with the flag
    // already set and needs it to stay so.
    const bool wasBusy = m_busy;
    m_busy = true;
    // The preview is emptied before DropResult deletes the file it was showing.
    AImageImpF->SetImageNameL("");
    DropResult();
    m_metafileSaved = false;
    try {
        if (!m_metafileOffered || RBbitmap->isChecked())
            BitmapPreview();
        else
            MetafilePreview();
    } catch (...) {
        // Put back before the exception goes on; otherwise the handlers would ignore later
        // changes.
        m_busy = wasBusy;
        throw;
    }
    m_busy = wasBusy;
    raise();
}

void TFimgFromClip::BitmapPreview()
{
    LabelSrcSize2->setVisible(false);
    LabelBy->setVisible(false);
    TPicture source;
    if (!InputFile.empty())
        source.LoadFromFile(InputFile);
    else
        GetKoClipboard().GetPicture(source);
    const QImage image = source.Image();
    AImageF->setPixmap(QPixmap::fromImage(image.scaled(AImageF->size(), Qt::KeepAspectRatio)));
    m_sourceWidth = image.width();
    m_sourceHeight = image.height();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Quality applies to JPG and transparency to GIF, so the control that has no use is disabled.
    Equalita->setEnabled(RBjpg->isChecked());
    CBtrans->setEnabled(RBgif->isChecked());
    const bool gif = RBgif->isChecked();
    std::string out;
    // The extension follows the chosen format.
    const std::string name = m_book->UniqueTempFileName(gif ? "tmpclip.gif" : "tmpclip.jpg");
    // The transparent colour of a bitmap is its bottom-left pixel.
    const QRgb transparent = image.isNull() ? 0 : image.pixel(0, image.height() - 1);
    try {
        // Until this returns m_result is empty, so a failed conversion leaves nothing for OK to
        // take.
        SaveGraphicAs(image, nullptr, gif, out, Equalita->Value(), name, transparent, CBtrans->isChecked());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    // The converter may report another file name; an empty one means the requested name holds.
    m_result = out.empty() ? name : out;
    AImageImpF->SetImageNameL(m_result);
    LabelSize->setText(QString::number(FileSizeByName(m_result)));
    // Without a text to copy, the source size is reckoned at two bytes a pixel: 100 by 50 gives
    // 10000. The product is made in 64 bits.
    LabelSrcSize->setText(!LabelSrcSize2->text().isEmpty()
                              ? LabelSrcSize2->text()
                              : QString::number(int64_t(m_sourceWidth) * m_sourceHeight * 2));
    QApplication::restoreOverrideCursor();
}

void TFimgFromClip::MetafilePreview()
{
    const bool wmf = RBwmf->isChecked();
    TMemoryStream bytes;
    GetKoClipboard().GetAsStream(wmf ? CF_METAFILEPICT : CF_ENHMETAFILE, bytes);
    const TMetafilePixels pixels = MetafilePixelSize(bytes.Bytes());
    // The source size is kept at ten times the pixels, cut to the 16-bit limit: 500 gives 5000,
    // but 4000 gives 32767 rather than 40000.
    m_sourceWidth = std::min(pixels.width * 10, 32767);
    m_sourceHeight = std::min(pixels.height * 10, 32767);
    AImageF->clear();
    AImageF->setText(wmf ? QStringLiteral("WMF") : QStringLiteral("EMF"));
    // m_result is set before the file is written, so a partly written file is also removed by
    // DropResult.
    m_result = m_book->UniqueTempFileName(wmf ? "tmpClip.wmf" : "tmpClip.emf");
    bytes.SaveToFile(m_result);
    // OkClick passes this on to CreateImageObject in place of the transparency choice.
    m_metafileSaved = true;
    const int64_t size = FileSizeByName(m_result);
    const QString plain = QStringLiteral("color: palette(window-text);");
    // Both are reset first, so that the red of an earlier choice does not stay. More than 100000
    // bytes turns the chosen one red.
    RBemf->setStyleSheet(plain);
    RBwmf->setStyleSheet(plain);
    if (size > 100000)
        (wmf ? RBwmf : RBemf)->setStyleSheet(QStringLiteral("color: red;"));
    LabelSrcSize2->setText(QString::number(size));
    LabelSrcSize2->setVisible(true);
    LabelBy->setVisible(true);
}

void TFimgFromClip::OkClick()
{
    if (m_result.empty())
        return;
    // Clipboard case: the object is created here, while the temporary file still exists, since
    // done deletes it.
    if (InputFile.empty() && !ClipImage) {
        TNXHset::TImportResult made = m_book->CreateImageObject(
            m_result, m_metafileSaved || CBtrans->isChecked(), m_sourceWidth, m_sourceHeight);
        // A new object is owned by m_made until done; an existing one is only pointed to. With
        // neither, the dialog stays open.
        m_made = std::move(made.made);
        ClipImage = m_made ? m_made.get() : made.existing;
        if (!ClipImage)
            return;
    } else if (!InputFile.empty()) {
        // The caller finds the converted file under InputFile. Emptying m_result keeps done from
        // deleting it, so removing the file is then up to the caller.
        InputFile = m_result;
        m_result.clear();
    }
    done(1);
}

void TFimgFromClip::done(int result)
{
    m_front->Stop();
    // Runs for each result, so a cancelled dialog leaves no temporary file behind.
    DropResult();
    // The made image is handed over to the caller, who reads it after OK.
    if (result == 1 && m_made)
        (void)m_made.release();
    QDialog::done(result);
}
