/*
 * Shows and edits one picture of a book: its alternative text, size, position, border,
 * low-resolution and rollover images, and a replacement for its main image. The first show fills
 * the controls from the picture's record, or from an image when the picture has yet to be made; OK
 * writes the controls back to that record or to a new loose one. Chosen or resampled images that
 * are not registered in the book belong to the dialog until OK registers them, and closing deletes
 * the ones left over. While code sets the controls, a shared busy flag keeps their handlers from
 * treating this as the author's input. Transparency changes and replacements act as soon as they
 * are clicked, while the other fields wait for OK.
 */
#include "dialogs/u3propImm.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uPictureResample.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/uAImage.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "platform/Picture.h"
#include "platform/QtText.h"
#include "platform/WaitCursor.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <exception>

using tome::text::qs;
using tome::text::ss;

namespace {

constexpr int kPropImmImageType = 5;
constexpr int kPropImmPictureType = 16;
// Alignment values from here up mark a floating picture, placed by coordinates; the three ordinary
// positions are stored as 3, 4 and 5.
constexpr int kPropImmFloatingAlign = 253;


QLineEdit* PropImmEdit(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

TNXHpictureDisplay* PropImmDisplay(QWidget* parent, const char* name)
{
    auto* d = new TNXHpictureDisplay(parent);
    d->setObjectName(name);
    d->setMinimumSize(120, 90);
    return d;
}

// Text that is empty or not a whole number counts as 0; a number goes through ClampPictureSize
// before it is used.
int PropImmNumber(const QLineEdit* edit)
{
    bool ok = false;
    const long long v = edit->text().trimmed().toLongLong(&ok);
    return ok ? ClampPictureSize(v) : 0;
}

} // namespace

// Builds the pages and wires the signals but reads no picture yet: the values come in Fill, on the
// first show, so the caller can set the picture or image after construction.
TFPropImm::TFPropImm(QWidget* parent, TInsiemeCornici* view) : QDialog(parent), m_view(view)
{
    InstallHelpKey(this);
    setObjectName("FPropImm");
    setWindowTitle(QString::fromUtf8("Propiedades de la Imágen"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    // --- properties
    TSprop = new QWidget;
    TSprop->setObjectName("TSprop");
    EditAlt = PropImmEdit(TSprop, "EditAlt");
    EditAlt->setMaxLength(32);
    EditX = PropImmEdit(TSprop, "EditX");
    EditY = PropImmEdit(TSprop, "EditY");
    EditXX = PropImmEdit(TSprop, "EditXX", true);
    EditYY = PropImmEdit(TSprop, "EditYY", true);
    CBpercent = new QCheckBox(QStringLiteral("Porciento"), TSprop);
    CBpercent->setObjectName("CBpercent");
    Rallinea = new TRadioGroup(QString::fromUtf8("Posición:"),
                               {QStringLiteral("Abajo"), QStringLiteral("Centro"), QStringLiteral("Arriba")}, TSprop);
    Rallinea->setObjectName("Rallinea");
    Eborder = new QSpinBox(TSprop);
    Eborder->setObjectName("Eborder");
    // The stop at 254 matches the cap Fill puts on the stored border, and lets BOkClick cast the
    // value to one byte without loss.
    Eborder->setRange(0, 254);
    CBtrans = new QCheckBox(QStringLiteral("Transparente en todo el hipertexto"), TSprop);
    CBtrans->setObjectName("CBtrans");
    BResample = DialogButton(TSprop, "BResample", QStringLiteral("> Resample!"));
    DisplayImg = PropImmDisplay(TSprop, "DisplayImg");
    auto* grid = new QGridLayout(TSprop);
    grid->addWidget(new QLabel(QStringLiteral("Texto Alternativo:"), TSprop), 0, 0);
    grid->addWidget(EditAlt, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Tamaño a (X,Y):"), TSprop), 1, 0);
    grid->addWidget(EditX, 1, 1);
    grid->addWidget(EditY, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("Tamaño Original (X,Y):"), TSprop), 2, 0);
    grid->addWidget(EditXX, 2, 1);
    grid->addWidget(EditYY, 2, 2);
    grid->addWidget(CBpercent, 3, 0);
    grid->addWidget(BResample, 3, 1);
    grid->addWidget(Rallinea, 4, 0);
    PanelFloat = new QGroupBox(QString::fromUtf8("Posición:"), TSprop);
    PanelFloat->setObjectName("PanelFloat");
    EditLeft = PropImmEdit(PanelFloat, "EditLeft");
    EditTop = PropImmEdit(PanelFloat, "EditTop");
    CBpercentL = new QCheckBox(QStringLiteral("Porciento"), PanelFloat);
    CBpercentL->setObjectName("CBpercentL");
    CBpercentT = new QCheckBox(QStringLiteral("Porciento"), PanelFloat);
    CBpercentT->setObjectName("CBpercentT");
    auto* floatGrid = new QGridLayout(PanelFloat);
    floatGrid->addWidget(new QLabel(QStringLiteral("X:"), PanelFloat), 0, 0);
    floatGrid->addWidget(EditLeft, 0, 1);
    floatGrid->addWidget(CBpercentL, 0, 2);
    floatGrid->addWidget(new QLabel(QStringLiteral("Y:"), PanelFloat), 1, 0);
    floatGrid->addWidget(EditTop, 1, 1);
    floatGrid->addWidget(CBpercentT, 1, 2);
    // PanelFloat and Rallinea are alternatives: Fill shows the coordinates for a floating picture
    // and the three positions for an ordinary one.
    PanelFloat->hide();
    grid->addWidget(PanelFloat, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Borde"), TSprop), 5, 0);
    grid->addWidget(Eborder, 5, 1);
    grid->addWidget(CBtrans, 6, 0, 1, 2);
    grid->addWidget(DisplayImg, 0, 3, 7, 1);
    PageControl1->addTab(TSprop, QString::fromUtf8("Propiedades de la imágen seleccionada"));

    // --- low resolution and rollover
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    DisplayLow = PropImmDisplay(TabSheet1, "DisplayLow");
    DisplayOver = PropImmDisplay(TabSheet1, "DisplayOver");
    BlowRes = DialogButton(TabSheet1, "BlowRes", QStringLiteral("..."),
                            QString::fromUtf8("Agregar imágen de resolución baja"));
    BcancLowRes = DialogButton(TabSheet1, "BcancLowRes", QStringLiteral("X"),
                                QString::fromUtf8("No hay imágen de resolución baja"));
    Bover = DialogButton(TabSheet1, "Bover", QStringLiteral("..."),
                          QString::fromUtf8("Agregar cambio de la imágen al pasar el mouse por encima"));
    BcancOver = DialogButton(TabSheet1, "BcancOver", QStringLiteral("X"),
                              QString::fromUtf8("Ningún cambio de la imágen al pasar el mouse por encima"));
    LOver = new QLabel(Bover->toolTip(), TabSheet1);
    LOver->setObjectName("LOver");
    auto* rollGrid = new QGridLayout(TabSheet1);
    rollGrid->addWidget(DisplayLow, 0, 0, 1, 2);
    rollGrid->addWidget(BlowRes, 1, 0);
    rollGrid->addWidget(BcancLowRes, 1, 1);
    rollGrid->addWidget(DisplayOver, 0, 2, 1, 2);
    rollGrid->addWidget(LOver, 2, 2, 1, 2);
    rollGrid->addWidget(Bover, 1, 2);
    rollGrid->addWidget(BcancOver, 1, 3);
    PageControl1->addTab(TabSheet1, QString::fromUtf8("Resolución baja, mouse rollover"));

    // --- replace everywhere
    TSsostituisci = new QWidget;
    TSsostituisci->setObjectName("TSsostituisci");
    DisplayImg1 = PropImmDisplay(TSsostituisci, "DisplayImg1");
    DisplayDop = PropImmDisplay(TSsostituisci, "DisplayDop");
    BVisImmagineRimpiazzante = DialogButton(TSsostituisci, "BVisImmagineRimpiazzante", QStringLiteral("..."),
                                             QString::fromUtf8("Buscar Imágen"));
    BRImpiazza = DialogButton(TSsostituisci, "BRImpiazza", QStringLiteral("Remplazar"));
    BRImpiazza->setEnabled(false);
    // Blink keeps changing the button's text, so the plain caption is kept here for StopBlinking
    // to put back.
    m_replaceCaption = BRImpiazza->text();
    auto* replaceGrid = new QGridLayout(TSsostituisci);
    replaceGrid->addWidget(DisplayImg1, 0, 0);
    replaceGrid->addWidget(DisplayDop, 0, 1);
    replaceGrid->addWidget(BVisImmagineRimpiazzante, 1, 1);
    replaceGrid->addWidget(BRImpiazza, 2, 1);
    PageControl1->addTab(TSsostituisci, QString::fromUtf8("Remplazar la imágen en todo el hipertexto"));

    // The picture's HTML parameters: the page is never shown, so they pass
    // through the dialog unchanged.
    TShtml = new QWidget;
    TShtml->setObjectName("TShtml");
    WrapperPanel1 = new TWrapperPanel(TShtml);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetMask("*.img_txt;");
    WrapperPanel1->SetConfirm(true);
    // At this point only the view can supply the book; Fill sets it again once the picture is
    // known.
    WrapperPanel1->SetMainNXHset(Book());
    WrapperPanel1->SetDescription(QString::fromUtf8(
        "Se puede insertar los Parámetros HTML.Serán insertados en <IMG> marca, sin verificación."));
    auto* htmlLayout = new QVBoxLayout(TShtml);
    htmlLayout->addWidget(WrapperPanel1);
    PageControl1->addTab(TShtml, QStringLiteral("Html"));
    PageControl1->setTabVisible(PageControl1->indexOf(TShtml), false);

    CBstretch = new QCheckBox(QStringLiteral("stretch"), this);
    CBstretch->setObjectName("CBstretch");
    QHBoxLayout* buttons = OkCancelRow(this, BOk, BAnnulla);
    buttons->insertWidget(0, CBstretch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    new TFormPlacement(this, "TFPropImm");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    m_blink = new QTimer(this);
    m_blink->setInterval(500);
    connect(m_blink, &QTimer::timeout, this, &TFPropImm::Blink);

    // The image chooser is a dialog made through a factory. When none is registered under this
    // name, the buttons that would open it stay disabled, and eventFilter takes BlowRes's state as
    // the sign for its mouse shortcuts too.
    const bool chooser = DialogFactories::Registered("TFimmagini");
    for (QPushButton* b : {BlowRes, Bover, BVisImmagineRimpiazzante})
        b->setEnabled(chooser);
    for (QWidget* w : std::initializer_list<QWidget*>{DisplayLow, DisplayOver, DisplayDop, LOver})
        w->installEventFilter(this);
    connect(CBpercent, &QCheckBox::toggled, this, &TFPropImm::PercentToggled);
    // CBtrans uses clicked, which setChecked does not emit, so RefreshPreviews can set the box
    // without changing the picture. CBpercent uses toggled, which setChecked does emit, and so
    // relies on m_busy.
    connect(CBtrans, &QCheckBox::clicked, this, &TFPropImm::CBtransClick);
    connect(CBstretch, &QCheckBox::toggled, this, [this] { RefreshPreviews(); });
    connect(BResample, &QPushButton::clicked, this, &TFPropImm::BResampleClick);
    connect(BlowRes, &QPushButton::clicked, this, &TFPropImm::BlowResClick);
    connect(BcancLowRes, &QPushButton::clicked, this, &TFPropImm::BcancLowResClick);
    connect(Bover, &QPushButton::clicked, this, &TFPropImm::BoverClick);
    connect(BcancOver, &QPushButton::clicked, this, &TFPropImm::BcancOverClick);
    connect(BVisImmagineRimpiazzante, &QPushButton::clicked, this, &TFPropImm::ChooseCandidate);
    connect(BRImpiazza, &QPushButton::clicked, this, &TFPropImm::BRImpiazzaClick);
    connect(BOk, &QPushButton::clicked, this, &TFPropImm::BOkClick);
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
}

// Defined here, where the types held by the owning pointers are complete, as deleting them
// requires.
TFPropImm::~TFPropImm() = default;

// The view's book comes first, then the owner of the picture, of the source image and of the
// initial image. The result is null when none of them is set, so callers test it before using it.
TNXHset* TFPropImm::Book() const
{
    if (m_view && m_view->LinkedNXHset())
        return m_view->LinkedNXHset();
    if (m_picture)
        return m_picture->Owner();
    if (m_sourceImage)
        return m_sourceImage->Owner();
    return m_initialImage ? m_initialImage->Owner() : nullptr;
}

// Tells whether the dialog itself must delete the object; null is never owned.
bool TFPropImm::Owns(const TNXHoggetto* object) const
{
    return object && std::any_of(m_owned.begin(), m_owned.end(), [object](const auto& o) { return o.get() == object; });
}

// Takes ownership of an unregistered object. Registered objects belong to the book and are left
// alone, and the Owns test stops an object that is handed in twice from being deleted twice.
void TFPropImm::Keep(TNXHoggetto* object)
{
    if (object && !object->Registered() && !Owns(object))
        m_owned.emplace_back(object);
}

// Deletes an object the dialog owns and no longer needs. Null, registered objects and objects
// owned elsewhere are left untouched, so callers can pass whatever they are about to replace. The
// pointer must not be used afterwards if the object was owned.
void TFPropImm::Drop(TNXHoggetto* object)
{
    if (!object || object->Registered())
        return;
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it)
        if (it->get() == object) {
            object->ReleasePicture();
            m_owned.erase(it);
            return;
        }
}

// Moves an image from the dialog's ownership to the book's. Null or an already registered image is
// left as it is.
void TFPropImm::RegisterImage(TNXHoggetto* image)
{
    if (!image || image->Registered())
        return;
    const bool owned = Owns(image);
    image->Register();
    // Ownership is given up only after registration has worked; otherwise the dialog still holds
    // the image and deletes it on closing. Without the release, m_owned would delete an object the
    // book now uses.
    if (image->Registered() && owned)
        for (auto& o : m_owned)
            if (o.get() == image)
                (void)o.release();
    // release leaves an empty pointer in the list, which is removed here.
    m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), nullptr), m_owned.end());
}

// Runs the chooser modally and returns the chosen image, or null when there is no chooser or the
// author cancels. An unregistered result is owned by the dialog from here on, so callers only
// store the pointer.
TNXHoggetto* TFPropImm::ChooseImage(int mode, int32_t preselectId)
{
    std::unique_ptr<QDialog> chooser = DialogFactories::Create("TFimmagini", this, m_view);
    if (!chooser)
        return nullptr;
    chooser->setProperty("Mode", mode);
    chooser->setProperty("PreselectId", preselectId);
    if (chooser->exec() != QDialog::Accepted)
        return nullptr;
    // The pointer travels as void*, so the chooser must store it as a TNXHoggetto* and not as a
    // pointer to another class, or the cast back would not be valid.
    auto* chosen = static_cast<TNXHoggetto*>(chooser->property("ChosenObject").value<void*>());
    Keep(chosen);
    return chosen;
}

// Lets the author open the chooser from the previews. A double click works on each of the three; a
// single click works on the rollover preview only when it already has an image, and on the LOver
// label. Handled events stop here, others go on to QDialog.
bool TFPropImm::eventFilter(QObject* watched, QEvent* event)
{
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    const bool click = event->type() == QEvent::MouseButtonRelease;
    if (BlowRes->isEnabled()) {
        if (watched == DisplayLow && doubleClick) {
            BlowResClick();
            return true;
        }
        if ((watched == DisplayOver && (doubleClick || (click && m_over))) || (watched == LOver && click)) {
            BoverClick();
            return true;
        }
        if (watched == DisplayDop && doubleClick) {
            ChooseCandidate();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Only the first show fills the dialog; hiding and showing it again keeps what the author has
// entered.
void TFPropImm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_filled)
        return;
    if (!Fill()) {
        // Closing waits for the next turn of the event loop, because the dialog is still in the
        // middle of being shown here.
        QTimer::singleShot(0, this, [this] { done(2); });
        return;
    }
    m_front->Start();
}

// Loads the working copy and the controls, and returns false when there is no usable main image.
// The sizes, images and flags are kept in members, and the picture's record is not written before
// OK.
bool TFPropImm::Fill()
{
    // Set before anything can fail, so a failed fill is not tried again by a later show event.
    m_filled = true;
    TNXHset* book = Book();
    PageControl1->setCurrentWidget(TSprop);
    bool ok = true;
    {
        // Filling never writes back.
        const bool old = m_busy;
        m_busy = true;
        m_image = m_low = m_over = nullptr;
        if (m_picture && book) {
            const TObjectRecord& r = m_picture->Rec();
            EditAlt->setText(BookQs(book, r.Get(RecPicture::AltText)));
            const int align = r.Get(RecPicture::Align);
            m_floating = align >= kPropImmFloatingAlign;
            const int item = align - 3;
            // Stored 3, 4 and 5 become items 0, 1 and 2. Anything else selects the middle item: a
            // floating 253 gives 250, which is out of range, so item 1.
            Rallinea->SetItemIndex(item >= 0 && item <= 2 ? item : 1);
            Eborder->setValue(std::min<int>(r.Get(RecPicture::Border), 254));
            m_natW = r.Get(RecPicture::UnscaledWidth);
            m_natH = r.Get(RecPicture::UnscaledHeight);
            m_dispW = r.Get(RecPicture::Width);
            m_dispH = r.Get(RecPicture::Height);
            m_percent = r.Get(RecPicture::SizeInPercent) != 0;
            WrapperPanel1->SetMainNXHset(book);
            WrapperPanel1->LoadFromObject(m_picture);
            m_image = book->FindObject(kPropImmImageType, r.Get(RecPicture::MainImage));
            // In the record -1 stands for no image, so the lookup is made only for other values;
            // BOkClick writes the same -1 back.
            if (r.Get(RecPicture::LowResImage) != -1)
                m_low = book->FindObject(kPropImmImageType, r.Get(RecPicture::LowResImage));
            if (r.Get(RecPicture::HoverImage) != -1)
                m_over = book->FindObject(kPropImmImageType, r.Get(RecPicture::HoverImage));
            // A source image takes the place of the recorded main image and brings its own natural
            // size, while the displayed size stays that of the picture.
            if (m_sourceImage) {
                m_image = m_sourceImage;
                m_natW = m_sourceImage->Rec().Get(RecImage::Width);
                m_natH = m_sourceImage->Rec().Get(RecImage::Height);
            }
        } else {
            // With no picture to edit, the values describe a new one: the image at its natural
            // size in pixels, middle position, no border and no alternative text.
            m_image = m_sourceImage ? m_sourceImage : m_initialImage;
            if (m_image) {
                EditAlt->clear();
                Rallinea->SetItemIndex(1);
                m_percent = false;
                m_natW = m_dispW = m_image->Rec().Get(RecImage::Width);
                m_natH = m_dispH = m_image->Rec().Get(RecImage::Height);
                Eborder->setValue(0);
            }
        }
        // An image object that is marked free counts as missing, so the fill fails and the dialog
        // closes.
        if (m_image && m_image->IsFree())
            m_image = nullptr;
        if (m_openOnRollover)
            PageControl1->setCurrentWidget(TabSheet1);
        if (m_image) {
            // Replacing throughout the book makes sense only for an image the book holds, so the
            // page is hidden for an unregistered one.
            PageControl1->setTabVisible(PageControl1->indexOf(TSsostituisci), m_image->Registered());
            ShowSizes();
            RefreshPreviews();
        } else {
            ok = false;
        }
        Rallinea->setVisible(!m_floating);
        PanelFloat->setVisible(m_floating);
        if (m_floating)
            ShowFloatPosition();
        if (m_floating)
            setWindowTitle(windowTitle() + QStringLiteral(" (flotante)"));
        m_busy = old;
    }
    if (!ok)
        ShowInfo("error");
    return ok;
}

// The fields show where the picture stands now, so that OK leaves it there
// unless the author changes them.
void TFPropImm::ShowFloatPosition()
{
    const TObjectRecord& r = m_picture->Rec();
    const int leftPercent = r.Get(RecPicture::FloatLeftPercent);
    const int topPercent = r.Get(RecPicture::FloatTopPercent);
    CBpercentL->setChecked(leftPercent != 0);
    CBpercentT->setChecked(topPercent != 0);
    EditLeft->setText(QString::number(leftPercent != 0 ? leftPercent : r.Get(RecPicture::FloatLeft)));
    EditTop->setText(QString::number(topPercent != 0 ? topPercent : r.Get(RecPicture::FloatTop)));
}

// A percentage is kept as its own byte (1 to 255; 0 means pixels), pixels
// as a whole number; a field that holds no number keeps the stored value.
void TFPropImm::WriteFloatPosition(TNXHoggetto& picture) const
{
    TObjectRecord& r = picture.Rec();
    const auto write = [&r](const QLineEdit* edit, const QCheckBox* percent, RecByte percentField,
                            RecInt32 pixelField) {
        bool ok = false;
        const long long value = edit->text().trimmed().toLongLong(&ok);
        if (!ok)
            return;
        // With the box checked, 0 becomes 1 and 300 becomes 255, because a stored 0 would mean
        // pixels; the pixel field keeps its old value.
        if (percent->isChecked()) {
            r.Set(percentField, static_cast<uint8_t>(std::clamp<long long>(value, 1, 255)));
        } else {
            // The percentage byte is cleared along with writing the pixels, since
            // ShowFloatPosition prefers any percentage other than 0. Pixels are held to the 16-bit
            // range: 40000 becomes 32767.
            r.Set(percentField, static_cast<uint8_t>(0));
            r.Set(pixelField, static_cast<int32_t>(std::clamp<long long>(value, -32768, 32767)));
        }
    };
    write(EditLeft, CBpercentL, RecPicture::FloatLeftPercent, RecPicture::FloatLeft);
    write(EditTop, CBpercentT, RecPicture::FloatTopPercent, RecPicture::FloatTop);
}

// Writes the size members into the fields, the reverse of ReadSizes. The busy flag is needed
// because setting CBpercent would otherwise make PercentToggled convert the old field texts. The
// former flag is restored, not cleared, since Fill calls this while it is busy itself.
void TFPropImm::ShowSizes()
{
    const bool old = m_busy;
    m_busy = true;
    // A natural size of 0 has no percentage.
    const bool percentPossible = m_natW > 0 && m_natH > 0;
    CBpercent->setEnabled(percentPossible);
    CBpercent->setChecked(m_percent && percentPossible);
    const bool percent = CBpercent->isChecked();
    EditX->setText(QString::number(ShownPictureSize(m_dispW, m_natW, percent)));
    EditY->setText(QString::number(ShownPictureSize(m_dispH, m_natH, percent)));
    EditXX->setText(QString::number(m_natW));
    EditYY->setText(QString::number(m_natH));
    m_busy = old;
}

// Takes the sizes from the fields into the members, always as displayed pixels, whatever form the
// fields have. A loaded picture supplies the natural size; without one the earlier natural size
// stays.
void TFPropImm::ReadSizes()
{
    if (m_image) {
        if (TNXHpicture* picture = m_image->GetPicture(); picture && !picture->Empty()) {
            m_natW = ClampPictureSize(picture->Width());
            m_natH = ClampPictureSize(picture->Height());
        }
    }
    m_percent = CBpercent->isChecked() && m_natW > 0 && m_natH > 0;
    m_dispW = DisplayedPictureSize(PropImmNumber(EditX), m_natW, m_percent);
    m_dispH = DisplayedPictureSize(PropImmNumber(EditY), m_natH, m_percent);
}

// Converts the two fields in place when the author switches units. With a natural width of 400, a
// field of 200 pixels becomes 50 percent, and switching back gives 200. The members are untouched
// until ReadSizes.
void TFPropImm::PercentToggled(bool on)
{
    if (m_busy)
        return;
    const bool old = m_busy;
    m_busy = true;
    // The fields change form with the same integer formulas.
    const int x = PropImmNumber(EditX), y = PropImmNumber(EditY);
    if (on) {
        EditX->setText(QString::number(ShownPictureSize(x, m_natW, true)));
        EditY->setText(QString::number(ShownPictureSize(y, m_natH, true)));
    } else {
        EditX->setText(QString::number(DisplayedPictureSize(x, m_natW, true)));
        EditY->setText(QString::number(DisplayedPictureSize(y, m_natH, true)));
    }
    m_busy = old;
}

// Brings the previews, the stretch setting and the transparency box in line with the current
// images. It is called after each change of image, so that no preview keeps showing the picture of
// one that was dropped.
void TFPropImm::RefreshPreviews()
{
    for (TNXHpictureDisplay* d : {DisplayImg, DisplayImg1, DisplayLow, DisplayOver, DisplayDop})
        d->SetStretch(CBstretch->isChecked());
    TNXHpicture* main = m_image ? m_image->GetPicture() : nullptr;
    DisplayImg->SetPicture(main);
    DisplayImg1->SetPicture(main);
    DisplayLow->SetPicture(m_low ? m_low->GetPicture() : nullptr);
    DisplayOver->SetPicture(m_over ? m_over->GetPicture() : nullptr);
    DisplayDop->SetPicture(m_candidate ? m_candidate->GetPicture() : nullptr);
    LOver->setVisible(!m_over);
    const bool gif = main && main->GetKind() == TPicture::Kind::Gif;
    const bool old = m_busy;
    m_busy = true;
    // Only a GIF can be switched between transparent and opaque here; for other kinds the box is
    // disabled and unchecked.
    CBtrans->setEnabled(gif);
    CBtrans->setChecked(gif && !main->IsOpaque());
    m_busy = old;
}

// Changes the transparency of the image's own picture at once, without waiting for OK, so Cancel
// does not undo it. Pages are rebuilt because others may show the same image.
void TFPropImm::CBtransClick()
{
    if (m_busy || !m_image || !Book())
        return;
    TNXHpicture* picture = m_image->GetPicture();
    if (!picture || picture->GetKind() != TPicture::Kind::Gif)
        return;
    // The dialog takes no input and the preview is hidden while the picture is being changed; both
    // are restored after an error too, since the exception is caught here.
    setEnabled(false);
    DisplayImg->hide();
    try {
        picture->SetGifTransparent(CBtrans->isChecked(), *Book());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    DisplayImg->show();
    setEnabled(true);
    RebuildPages();
    // Sets the box from the picture's real state, which also corrects it when the change failed.
    RefreshPreviews();
}

void TFPropImm::BlowResClick()
{
    // A registered image is preselected by its id; an unregistered one or none passes -1.
    if (TNXHoggetto* chosen = ChooseImage(0, m_low && m_low->Registered() ? m_low->GetId() : -1)) {
        // Choosing the same object again must not drop it, as m_low would then point to a deleted
        // image.
        if (m_low != chosen)
            Drop(m_low);
        m_low = chosen;
        RefreshPreviews();
    }
}

void TFPropImm::BcancLowResClick()
{
    Drop(m_low);
    m_low = nullptr;
    RefreshPreviews();
}

void TFPropImm::BoverClick()
{
    if (TNXHoggetto* chosen = ChooseImage(0, m_over && m_over->Registered() ? m_over->GetId() : -1)) {
        if (m_over != chosen)
            Drop(m_over);
        m_over = chosen;
        RefreshPreviews();
    }
}

void TFPropImm::BcancOverClick()
{
    Drop(m_over);
    m_over = nullptr;
    RefreshPreviews();
}

// Stores the image that would replace the main one and starts the blinking button; nothing is
// replaced yet. The enabled button also tells BOkClick that a replacement is still waiting.
void TFPropImm::SetCandidate(TNXHoggetto* image)
{
    if (!image)
        return;
    Keep(image);
    if (m_candidate != image)
        Drop(m_candidate);
    m_candidate = image;
    BRImpiazza->setEnabled(true);
    m_blink->start();
    RefreshPreviews();
}

void TFPropImm::ChooseCandidate()
{
    if (TNXHoggetto* chosen = ChooseImage(2, -1))
        SetCandidate(chosen);
}

// Each tick adds or removes a final exclamation mark, so the caption alone holds the blink state.
void TFPropImm::Blink()
{
    QString caption = BRImpiazza->text();
    if (caption.endsWith(QLatin1Char('!')))
        caption.chop(1);
    else
        caption += QLatin1Char('!');
    BRImpiazza->setText(caption);
}

void TFPropImm::StopBlinking()
{
    m_blink->stop();
    BRImpiazza->setText(m_replaceCaption);
}

void TFPropImm::BRImpiazzaClick()
{
    BRImpiazza->setEnabled(false);
    StopBlinking();
    if (!m_candidate)
        ChooseCandidate();
    // Repeated because ChooseCandidate, through SetCandidate, enables the button and starts the
    // blinking again.
    BRImpiazza->setEnabled(false);
    StopBlinking();
    if (!m_candidate)
        return;
    ApplyReplacement();
}

// Needs a candidate. A registered main image keeps its identity and takes over the candidate's
// content; an unregistered one is exchanged for the candidate itself.
void TFPropImm::ApplyReplacement()
{
    TNXHoggetto* candidate = m_candidate;
    // The member and the preview let go of the candidate first, because it may be deleted below.
    m_candidate = nullptr;
    DisplayDop->SetPicture(nullptr);
    if (m_image && m_image->Registered()) {
        // Every picture of the book that shows the image changes with it.
        m_image->ReplaceContent(*candidate);
        Drop(candidate);
    } else {
        // The source and initial images came from the caller, so they are not dropped here.
        if (m_image != m_sourceImage && m_image != m_initialImage)
            Drop(m_image);
        m_image = candidate;
    }
    if (TNXHpicture* picture = m_image->GetPicture(); picture && !picture->Empty()) {
        // The new content is shown at its natural size in pixels; an earlier size or percentage
        // belonged to the old image.
        m_natW = m_dispW = ClampPictureSize(picture->Width());
        m_natH = m_dispH = ClampPictureSize(picture->Height());
    }
    m_percent = false;
    ShowSizes();
    RebuildPages();
    RefreshPreviews();
}

void TFPropImm::RebuildPages()
{
    if (m_view)
        m_view->RebuildAllPages();
}

// Makes a new image file at the displayed size and uses its image for this picture. The former
// image, if registered, stays in the book unchanged for other pictures that show it.
void TFPropImm::BResampleClick()
{
    TNXHset* book = Book();
    TNXHpicture* picture = m_image ? m_image->GetPicture() : nullptr;
    if (!book || !picture || picture->Empty())
        return;
    // The target must come from what the fields say now, as the members may be older than the
    // author's typing.
    ReadSizes();
    const QSize source(picture->Width(), picture->Height());
    const QSize target(m_dispW, m_dispH);
    // An equal size needs no work, and a width or height of 0 or less cannot be resampled.
    if (target == source || target.isEmpty())
        return;
    const TPicture::Kind kind = picture->GetKind();
    if (kind != TPicture::Kind::Gif && kind != TPicture::Kind::Jpeg) {
        RefreshPreviews();
        return;
    }
    const bool gif = kind == TPicture::Kind::Gif;
    const bool transparent = gif && !picture->IsOpaque();
    platform::TWaitCursor wait;
    QImage result = ResamplePicture(picture->Image(), target);
    // The see-through pixels of a transparent GIF take one key colour.
    const QRgb key = qRgb(255, 0, 255);
    if (transparent) {
        for (int y = 0; y < result.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
            // Resampling can leave partly transparent pixels, but the key colour is all or
            // nothing: alpha 127 becomes the key, alpha 128 becomes fully opaque. This comes
            // before the change to RGB32, which has no alpha to test.
            for (int x = 0; x < result.width(); ++x)
                line[x] = qAlpha(line[x]) < 128 ? key : (line[x] | 0xFF000000u);
        }
    }
    result = result.convertToFormat(QImage::Format_RGB32);
    // The source's JPEG quality is not kept in the file: 80, as for a
    // quality that cannot be read.
    const int quality = 80;
    const std::string name = book->UniqueTempFileName(gif ? "tmpresample.gif" : "tmpresample.jpg");
    try {
        std::string written;
        SaveGraphicAs(result, nullptr, gif, written, quality, name, key, transparent);
        TNXHset::TImportResult made = book->CreateImageObject(written, transparent, target.width(), target.height());
        TNXHoggetto* fresh = made.get();
        if (!fresh)
            return;
        // The import may hand over a newly made object; the dialog takes it so that it is deleted
        // if OK never registers it.
        if (made.made)
            Keep(made.made.release());
        TNXHoggetto* old = m_image;
        // An unregistered copy takes the zones of the registered image it stands in for.
        if (old->Registered() && !fresh->Registered())
            fresh->Rec().Set(RecImage::Zones, old->Rec().Get(RecImage::Zones));
        m_image = fresh;
        if (!old->Registered() && old != m_sourceImage && old != m_initialImage)
            Drop(old);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // The resampled size is now the natural one, so a percentage starts again at 100. For example
    // 400 at 50 percent gives a 200 pixel image; leaving 50 would show it at 100.
    if (CBpercent->isChecked()) {
        EditX->setText(QStringLiteral("100"));
        EditY->setText(QStringLiteral("100"));
    }
    ReadSizes();
    ShowSizes();
    PageControl1->setTabVisible(PageControl1->indexOf(TSsostituisci), m_image->Registered());
    RefreshPreviews();
}

// Commits the dialog: settles a waiting replacement, writes the record, registers the images and
// closes with 1. Without a book or a main image it closes with 2 and writes nothing.
void TFPropImm::BOkClick()
{
    TNXHset* book = Book();
    if (!book || !m_image) {
        done(2);
        return;
    }
    // An enabled button means a candidate was chosen but not applied. Answering no goes on with
    // the current image, and done discards the candidate if the dialog owns it.
    if (BRImpiazza->isEnabled()) {
        if (AskYesNo(ss(BRImpiazza->text()) + "?") == idYes)
            BRImpiazzaClick();
    }
    auto* control = qobject_cast<TMyyVisual*>(m_control.data());
    std::unique_ptr<TNXHoggetto> made;
    if (m_picture) {
        // The undo step has to be taken before the first write to the record, or it would hold the
        // new values.
        if (control)
            control->CreateUndoStep();
    } else {
        made = book->NewLooseObject(TOggettiHel::immagineNew);
    }
    TNXHoggetto* picture = m_picture ? m_picture : made.get();
    ReadSizes();
    WrapperPanel1->SaveToObject(*picture);
    TObjectRecord& r = picture->Rec();
    // The limit of 32 is applied again after conversion, since the converted text can differ in
    // length from what EditAlt counted.
    r.Set(RecPicture::AltText, BookSs(book, EditAlt->text()).substr(0, 32));
    // Items 0 to 2 are stored as 3 to 5, and no selection as 3. A floating picture keeps its
    // stored alignment, since overwriting it would stop it from floating.
    if (!m_floating)
        r.Set(RecPicture::Align, static_cast<uint8_t>(3 + std::max(0, Rallinea->ItemIndex())));
    else
        WriteFloatPosition(*picture);
    r.Set(RecPicture::Border, static_cast<uint8_t>(Eborder->value()));
    r.Set(RecPicture::UnscaledWidth, static_cast<int16_t>(m_natW));
    r.Set(RecPicture::UnscaledHeight, static_cast<int16_t>(m_natH));
    r.Set(RecPicture::Width, static_cast<int16_t>(m_dispW));
    r.Set(RecPicture::Height, static_cast<int16_t>(m_dispH));
    r.Set(RecPicture::SizeInPercent, static_cast<uint8_t>(m_percent ? 1 : 0));
    // Tested before RegisterImage, so an image that is only now being registered leaves the
    // picture's zone bytes as they were.
    if (m_image->Registered())
        r.Set(RecPicture::ZoneBytes, m_image->Rec().Get(RecImage::Zones));
    RegisterImage(m_image);
    // The record refers to images by index, so each one is registered before its index is read. A
    // low-resolution or rollover image that is absent or could not be registered is stored as -1.
    r.Set(RecPicture::MainImage, m_image->Index());
    RegisterImage(m_low);
    r.Set(RecPicture::LowResImage, m_low && m_low->Registered() ? m_low->Index() : -1);
    RegisterImage(m_over);
    r.Set(RecPicture::HoverImage, m_over && m_over->Registered() ? m_over->Index() : -1);
    if (made) {
        // handed over to the caller, who places it
        m_picture = made.release();
    } else if (control) {
        // A picture already on a page is updated through its control; a new one has no place yet
        // and is left to the caller in m_picture.
        control->ApplyObject();
        control->RemoveFromPage(true);
    }
    book->SetModified(true);
    done(1);
}

// OK, Cancel and a failed fill end here. The timers stop and the previews let go of their pictures
// before the objects the dialog still owns are deleted.
void TFPropImm::done(int result)
{
    m_front->Stop();
    StopBlinking();
    DisplayImg->SetPicture(nullptr);
    DisplayImg1->SetPicture(nullptr);
    DisplayLow->SetPicture(nullptr);
    DisplayOver->SetPicture(nullptr);
    DisplayDop->SetPicture(nullptr);
    // The unregistered objects the dialog took and did not place go.
    m_candidate = nullptr;
    // Pointers to objects about to be deleted are cleared while Owns can still recognise them.
    // Images that OK registered have left m_owned, so their pointers stay.
    if (m_low && Owns(m_low))
        m_low = nullptr;
    if (m_over && Owns(m_over))
        m_over = nullptr;
    if (m_image && Owns(m_image))
        m_image = nullptr;
    for (auto& o : m_owned)
        if (o)
            o->ReleasePicture();
    m_owned.clear();
    m_sourceImage = nullptr;
    QDialog::done(result);
}
