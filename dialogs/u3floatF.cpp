/*
 * Edits an independent frame object, or makes a new one, from a settings tab with a live page
 * preview. The caller sets the object, its control and the excluded page before showing;
 * ShowValues then fills the controls from the object's record or sets the start state of a new
 * frame. OK runs StoreValues, which checks the page, writes the record and leaves the result in
 * m_object, and the dialog closes only if that succeeds. The preview's current page is itself the
 * value stored, so choosing a page, going back or following a link there changes the frame's page.
 */
#include "dialogs/u3floatF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/uColorChoice.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uPagePicker.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/KoSpin.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpRequest.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "platform/Colors.h"
#include "platform/Streams.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// These limits serve both the spin ranges and the clamps in StoreValues. 100 fits the one-byte
// margins and 32767 is the largest int16_t, so raising either one needs a wider record field.
constexpr int kFloatMaxMargin = 100;
constexpr int kFloatMaxSize = 32767;
constexpr int kFloatMaxPercent = 100;
constexpr int kFloatNameBytes = 79;

QLabel* FloatLabel(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// A spin value limited to what its record field holds.
int FloatSpinValue(const TKoSpinEdit* spin, int high) { return std::clamp(spin->Value(), 0, high); }

} // namespace

// The initializers must come before the body: MakeFrameTab paints the swatch from m_borderColor,
// and both tabs ask Book(), which reads m_editor. The tabs in turn are built before the
// connections, which use their controls.
TFFloat::TFFloat(QWidget* parent, TInsiemeCornici* editor)
    : QDialog(parent), m_editor(editor), m_borderColor(clBtnFace)
{
    setObjectName("FFloat");
    setWindowTitle(QStringLiteral("marco libre"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TSfloat = MakeFrameTab();
    TShtml = MakeCodeTab();
    PageControl1->addTab(TSfloat, QString::fromUtf8("Parámetros:"));
    PageControl1->addTab(TShtml, QStringLiteral("Html"));
    SetTabShown(PageControl1, PageControl1->indexOf(TShtml), false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(OkCancelRow(this, BOk, BAnnulla));
    new TFormPlacement(this, "TFFloat");
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] {
        if (Ename->isVisible() && Ename->isEnabled())
            Ename->setFocus();
    });
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(BscegliPag, &QPushButton::clicked, this, [this] { ChoosePage(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { InsiemeCornici1->ShowLastVisited(); });
    // These boxes use clicked, which setChecked does not send. Loading a record therefore clamps
    // nothing, and ShowValues has to pass the nested-frames state to the preview itself.
    connect(CBpercent, &QCheckBox::clicked, this, [this] { ClampPercentSizes(); });
    connect(CBscroll, &QCheckBox::clicked, this, [this] { ClampPercentSizes(); });
    connect(CBuseframeset, &QCheckBox::clicked, this,
            [this] { InsiemeCornici1->SetShowNested(CBuseframeset->isChecked()); });
}

TFFloat::~TFFloat() = default;

// Null when there is no editor or it has been destroyed, so code that works on the book tests the
// result first.
TNXHset* TFFloat::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

QWidget* TFFloat::MakeFrameTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSfloat");
    Ename = new QLineEdit(tab);
    Ename->setObjectName("Ename");
    // This limit counts characters, while the record's limit counts bytes after conversion;
    // StoreValues therefore cuts the converted name once more.
    Ename->setMaxLength(kFloatNameBytes);
    CBscroll = new QCheckBox(QStringLiteral("Scrolling"), tab);
    CBscroll->setObjectName("CBscroll");
    EditMH = DialogSpin(tab, "EditMH", 0, kFloatMaxMargin, kDefaultMargin);
    EditMW = DialogSpin(tab, "EditMW", 0, kFloatMaxMargin, kDefaultMargin);
    BBorderCol = new QFrame(tab);
    BBorderCol->setObjectName("BBorderCol");
    BBorderCol->setFixedSize(24, 18);
    // A QFrame has no click signal, so eventFilter catches the mouse press that opens the colour
    // choice.
    BBorderCol->installEventFilter(this);
    CBuseframeset = new QCheckBox(QStringLiteral("mostrar marcos"), tab);
    CBuseframeset->setObjectName("CBuseframeset");
    CBpercent = new QCheckBox(QStringLiteral("Porciento"), tab);
    CBpercent->setObjectName("CBpercent");
    EditX = DialogSpin(tab, "EditX", 0, kFloatMaxSize, kDefaultSize);
    EditY = DialogSpin(tab, "EditY", 0, kFloatMaxSize, kDefaultSize);
    BscegliPag = DialogButton(tab, "BscegliPag", QString::fromUtf8("navegar página..."));
    SpeedButton1 = new QToolButton(tab);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText(QString::fromUtf8("Atrás"));
    InsiemeCornici1 = MakePreviewView(tab, "InsiemeCornici1");
    InsiemeCornici1->SetLinkedNXHset(Book());
    InsiemeCornici1->SetAutoJump(true);
    InsiemeCornici1->SetShowNested(false);
    InsiemeCornici1->setMinimumSize(240, 180);
    // Page links move the preview by its own link handling; nothing more.
    InsiemeCornici1->OnDoLink = [](QObject*, QObject*, TNXHoggetto*) {};
    SetBorderColor(m_borderColor);

    auto* fields = new QGridLayout;
    fields->addWidget(FloatLabel(tab, "Nombre:"), 0, 0);
    fields->addWidget(Ename, 0, 1, 1, 3);
    fields->addWidget(FloatLabel(tab, "X"), 1, 0);
    fields->addWidget(EditX, 1, 1);
    fields->addWidget(FloatLabel(tab, "Y"), 1, 2);
    fields->addWidget(EditY, 1, 3);
    fields->addWidget(CBpercent, 2, 1);
    fields->addWidget(CBscroll, 2, 3);
    fields->addWidget(FloatLabel(tab, "MH"), 3, 0);
    fields->addWidget(EditMH, 3, 1);
    fields->addWidget(FloatLabel(tab, "MW"), 3, 2);
    fields->addWidget(EditMW, 3, 3);
    fields->addWidget(BBorderCol, 4, 1);
    fields->addWidget(CBuseframeset, 4, 3);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(BscegliPag);
    pageRow->addWidget(SpeedButton1);
    pageRow->addStretch();
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(fields);
    layout->addLayout(pageRow);
    layout->addWidget(InsiemeCornici1, 1);
    return tab;
}

QWidget* TFFloat::MakeCodeTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TShtml");
    WrapperPanel1 = new TWrapperPanel(tab);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetDescription(QString::fromUtf8(
        "Se puede insertar los Parámetros HTML.Serán insertados en <IFRAME> marca, sin verificación."));
    WrapperPanel1->SetMainNXHset(Book());
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(WrapperPanel1, 1);
    return tab;
}

// The colour is kept exactly as given and only the swatch gets the ColorToRGB result. A colour the
// user never touches thus goes back into the record with the value it came with.
void TFFloat::SetBorderColor(uint32_t color)
{
    m_borderColor = color;
    ShowColorSwatch(BBorderCol, ColorToRGB(color));
}

void TFFloat::ChooseBorderColor()
{
    uint32_t color = ColorToRGB(m_borderColor);
    if (ChooseBookColor(this, color))
        SetBorderColor(color);
}

// With percent ticked, a width of 250 becomes 100 and one of 70 stays. The earlier value is not
// remembered, so clearing the tick does not bring 250 back.
void TFFloat::ClampPercentSizes()
{
    if (!CBpercent->isChecked())
        return;
    for (TKoSpinEdit* size : {EditX, EditY})
        if (size->Value() > kFloatMaxPercent)
            size->SetValue(kFloatMaxPercent);
}

bool TFFloat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BBorderCol && event->type() == QEvent::MouseButtonPress) {
        ChooseBorderColor();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFFloat::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        HelpRequest::OpenHelp(this);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFFloat::showEvent(QShowEvent* event)
{
    ShowValues();
    QDialog::showEvent(event);
    m_front->Start();
}

// accept() and reject() both end here, so the front timer stops whichever way the dialog is
// closed.
void TFFloat::done(int result)
{
    m_front->Stop();
    QDialog::done(result);
}

void TFFloat::ShowValues()
{
    PageControl1->setCurrentWidget(TSfloat);
    if (m_object) {
        setWindowTitle(QStringLiteral("Propiedades de Marco Independiente"));
        // An object of another type leaves the controls as they are, because the fields read below
        // have meaning only in a form field's record.
        if (m_object->Type() != T(TOggettiHel::inputStat))
            return;
        const TObjectRecord& r = m_object->Rec();
        Ename->setText(BookQs(Book(), r.Get(RecFormField::Name)));
        CBscroll->setChecked(r.Get(RecFloatingFrame::ScrollBars) != 0);
        EditMH->SetValue(r.Get(RecFloatingFrame::MarginHeight));
        EditMW->SetValue(r.Get(RecFloatingFrame::MarginWidth));
        SetBorderColor(static_cast<uint32_t>(r.Get(RecFloatingFrame::BorderColor)));
        CBuseframeset->setChecked(r.Get(RecFloatingFrame::NestedFrames) != 0);
        CBpercent->setChecked(r.Get(RecFloatingFrame::SizeInPercent) != 0);
        EditY->SetValue(r.Get(RecFloatingFrame::Height));
        EditX->SetValue(r.Get(RecFloatingFrame::Width));
        InsiemeCornici1->SetShowNested(CBuseframeset->isChecked());
        InsiemeCornici1->SetMainPageNumber(r.Get(RecFloatingFrame::Page));
        // For an existing frame the holder page in its record replaces whatever the caller put in
        // ExcludedPage.
        ExcludedPage = r.Get(RecFloatingFrame::HolderPage);
        WrapperPanel1->LoadFromStream(m_object->AttrStream());
        return;
    }
    setWindowTitle(QStringLiteral("Inserte propiedades de Marco Independiente"));
    // A new frame sets only these controls. On the first showing the spins still hold their
    // constructor values, so the frame starts 70 by 70 percent with margins of 2.
    CBpercent->setChecked(true);
    CBuseframeset->setChecked(false);
    InsiemeCornici1->SetShowNested(false);
    // Starts on a page that differs from the excluded one: page 1 when page 0 is excluded,
    // otherwise page 0. OK is then not refused before the user has chosen anything.
    InsiemeCornici1->SetMainPageNumber(ExcludedPage == 0 ? 1 : 0);
    WrapperPanel1->LoadFromStream(nullptr);
}

bool TFFloat::StoreValues()
{
    TNXHset* book = Book();
    if (!book)
        return false;
    const int32_t shown = InsiemeCornici1->MainPageNumber();
    // Checked before anything changes: a refused page leaves the object,
    // the undo list and the code as they were.
    if (ExcludedPage == shown) {
        ShowWarning("No se puede insertar la página en sí misma.");
        return false;
    }
    // Owns a new object until the last step, so an exception on the way frees it; when editing it
    // stays empty, which is how the code below tells the two cases apart.
    std::unique_ptr<TNXHoggetto> made;
    TNXHoggetto* object = m_object;
    auto* visual = qobject_cast<TMyyVisual*>(m_control.data());
    if (!object) {
        made = book->NewLooseObject(TOggettiHel::inputStat);
        object = made.get();
    } else if (visual) {
        try {
            // The undo step has to be taken before the parameters and record fields change, or it
            // would hold the new state.
            visual->CreateUndoStep();
        } catch (const std::exception&) {
            // the change goes on without its undo step
        }
    }
    // The panel writes the parameters only when they were changed.
    if (TMemoryStream* code = object->AttrStream()) {
        WrapperPanel1->SaveToStream(*code);
    } else {
        // An object without a parameter stream gets one only if the panel wrote at least one byte.
        std::unique_ptr<TMemoryStream> stream;
        if (WrapperPanel1->SaveToStream(stream) > 0)
            object->SetAttrStream(std::move(stream));
    }
    TObjectRecord& r = object->Rec();
    const bool percent = CBpercent->isChecked();
    object->SetSubtype(RecFormField::FloatingFrame);
    r.Set(RecFloatingFrame::SizeInPercent, static_cast<uint8_t>(percent ? 1 : 0));
    // The clamp comes before the narrowing cast: 40000 would wrap to -25536 as int16_t, but is cut
    // to 32767 first.
    r.Set(RecFloatingFrame::Width, static_cast<int16_t>(FloatSpinValue(EditX, kFloatMaxSize)));
    r.Set(RecFloatingFrame::Height, static_cast<int16_t>(FloatSpinValue(EditY, kFloatMaxSize)));
    r.Set(RecFloatingFrame::LinksInside, static_cast<uint8_t>(0));
    r.Set(RecFormField::Name, BookSs(book, Ename->text()).substr(0, kFloatNameBytes));
    r.Set(RecFloatingFrame::MarginHeight, static_cast<uint8_t>(FloatSpinValue(EditMH, kFloatMaxMargin)));
    r.Set(RecFloatingFrame::MarginWidth, static_cast<uint8_t>(FloatSpinValue(EditMW, kFloatMaxMargin)));
    r.Set(RecFloatingFrame::Page, shown);
    r.Set(RecFloatingFrame::ScrollBars, static_cast<uint8_t>(CBscroll->isChecked() ? 1 : 0));
    r.Set(RecFloatingFrame::HolderPage, ExcludedPage);
    r.Set(RecFloatingFrame::BorderColor, static_cast<int32_t>(m_borderColor));
    r.Set(RecFloatingFrame::NestedFrames, static_cast<uint8_t>(CBuseframeset->isChecked() ? 1 : 0));
    // Zeroes the bytes between the one-byte NestedFrames field and LinksInside, so no old content
    // stays in that gap. The loop relies on the order of these two offsets.
    for (int at = RecFloatingFrame::NestedFrames.offset + 1; at < RecFloatingFrame::LinksInside.offset; ++at)
        r.SetByteAt(at, 0);
    // The control is refreshed only if it shows this very object; a control passed along with a
    // new frame shows something else.
    if (visual && visual->Object() == object) {
        visual->ApplyObject();
        if (!made)
            visual->RemoveFromPage(true);
    }
    // From here m_object is set even for a new frame, so storing again would edit that same object
    // rather than make a second one.
    m_object = made ? made.release() : object; // a new object is the caller's now
    return true;
}

void TFFloat::BOkClick()
{
    if (StoreValues())
        done(QDialog::Accepted);
}

void TFFloat::ChoosePage()
{
    TNXHset* book = Book();
    TNXHoggetto* preselected = nullptr;
    if (m_object && book)
        preselected = book->FindObjectById(m_object->Rec().Get(RecFloatingFrame::Page));
    // The choice only moves the preview; the record changes when StoreValues reads the page back
    // from it. A cancelled choice or an object that is not a page leaves the preview where it was.
    TNXHoggetto* chosen = PickTargetObject(this, m_editor, 5, preselected);
    if (chosen && chosen->IsPage())
        InsiemeCornici1->SetMainPageNumber(chosen->Index());
}
