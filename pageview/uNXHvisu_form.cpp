/*
 * Shows and runs the form fields and buttons of a page. ApplyObject takes size and state from the
 * object's record and data, ObjectChanged adds the popup menu, and GetValue gives a field's
 * content back as book bytes. Sizes rest on one shared set of measures, so SetFromWidget has to
 * run before the controls are laid out by them. A button's SubmitForm finds its form among the
 * objects listed for the page's main box, then resets, clears or collects and sends the members.
 */
#include "pageview/uNXHvisu_form.h"
#include "book/uNXHrecordText.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "foundation/uKoTransCustom_borders.h"
#include "foundation/uNXHbox_hint.h"
#include "pageview/uNXHvisu_items.h"
#include "pageview/uNXHvisu_popups.h"
#include "pageview/uNXHvisu_submit.h"
#include "platform/ScreenCursors.h"
#include "platform/CodePage.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHbox_forms.h"
#include "textengine/uNXHboxModel.h"
#include "platform/AsciiText.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The edit, memo, list and combo controls also serve objects of other types; for those,
// ApplyObject sets the size but leaves the content alone.
bool IsFormField(const TNXHoggetto* o) { return o && o->Type() == 20; }

std::string Name(const TNXHoggetto& o) { return o.Rec().Get(RecFormField::Name); }

// A double click on a hosted control is the field's own.
bool ForwardDoubleClick(TMyyVisual& field, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    field.DoDblClick();
    // False in both cases: the event is not consumed here, and the callers pass it on to the base
    // class filter, which decides.
    return false;
}

// A form field shows the view's menu of form fields, a dynamic field that
// of dynamic fields.
QMenu* FieldPopup(TMyyVisual& field)
{
    return ViewPopup(field, IsFormField(field.Object()) ? TNXHCustomFrameSet::PopupInput : TNXHCustomFrameSet::PopupDin);
}

// The host widget fills the field control.
template <class W>
W* MakeHosted(TMyyVisual& owner)
{
    // The field is the Qt parent, so the hosted widget is destroyed together with it.
    auto* w = new W(&owner);
    w->installEventFilter(&owner);
    // A list or a memo gets its mouse through its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->installEventFilter(&owner);
    owner.SetReactsToFocus(false);
    return w;
}

// The topmost text box above a control: the page's main box.
TNXHbox* MainBoxAbove(QWidget* control)
{
    // The climb does not stop at the first box: each further one replaces the last, so a button in
    // a nested text box ends up with the outermost. Without a box above, the result is nil.
    TNXHbox* main = nullptr;
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* box = qobject_cast<TNXHbox*>(w))
            main = box;
    return main;
}

} // namespace

// --- layout values ---------------------------------------------------------------

TFormLayoutValues& TFormLayoutValues::Current()
{
    static TFormLayoutValues values;
    return values;
}

void TFormLayoutValues::SetFromWidget(QWidget& reference)
{
    // The values are written into the shared instance, so controls already laid out keep their old
    // size until their next ApplyObject.
    TFormLayoutValues& v = Current();
    const QFontMetrics metrics(reference.font());
    v.charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('h')));
    // The edit and the list are short-lived children of the reference widget, so they take over
    // its font; they are gone again on return.
    QLineEdit edit(&reference);
    v.fieldHeight = std::max(1, edit.sizeHint().height());
    QListWidget list(&reference);
    // One item is needed, as sizeHintForRow gives -1 for a row that does not exist.
    list.addItem("h");
    v.listLineHeight = std::max(1, list.sizeHintForRow(0));
    v.listWidth = std::max(1, list.sizeHint().width());
}

QString FieldText(const std::string& bytes) { return HintTextFromBook(bytes); }

std::string FieldBytes(const QString& text)
{
    // The way back from FieldText: Qt text goes through UTF-8 to the code page of the same
    // character set that hints use.
    return platform::Utf8ToCodePage(text.toStdString(), platform::CodePageOfCharSet(HintCharSet()));
}

// --- one-line fields -------------------------------------------------------------

TMyyEdit::TMyyEdit(QWidget* owner) : TMyyVisual(owner), m_edit(MakeHosted<QLineEdit>(*this))
{
    SetUndoCaption("Modificar casilla de edici\xF3n");
}

bool TMyyEdit::eventFilter(QObject* watched, QEvent* event)
{
    ForwardDoubleClick(*this, event);
    return TMyyVisual::eventFilter(watched, event);
}

void TMyyEdit::ObjectChanged()
{
    ApplyObject();
    SetOwnPopup(FieldPopup(*this));
}

void TMyyEdit::ApplyObject()
{
    TNXHoggetto* o = Object();
    if (!o)
        return;
    const TFormLayoutValues& v = TFormLayoutValues::Current();
    const int chars = o->Rec().Get(RecFormField::Width);
    // The record counts characters: at 7 pixels each, a Width of 20 gives 140 pixels. Zero or less
    // falls back to the list width further down.
    int w = v.charWidth * chars;
    if (IsFormField(o)) {
        m_edit->setEchoMode(o->Subtype() == FormSubmit::Password ? QLineEdit::Password : QLineEdit::Normal);
        // A form reset runs through here too, which is how the recorded value replaces what was
        // typed. Unless ShowValue is 1, the text in the edit stays as it is.
        if (o->Rec().Get(RecFormField::ShowValue) == 1)
            m_edit->setText(FieldText(o->Rec().Get(RecFormField::Value)));
    }
    if (w <= 0)
        w = v.listWidth;
    m_edit->setGeometry(0, 0, w, v.fieldHeight);
    resize(w, v.fieldHeight);
    m_edit->setToolTip(HintTextFromBook(o->GetDescription()));
}

void TMyyEdit::GetValue(std::string& text) { text = FieldBytes(m_edit->text()); }
void TMyyEdit::SetValue(const std::string& text) { m_edit->setText(FieldText(text)); }
void TMyyEdit::ClearValue() { m_edit->clear(); }

// --- multi-line fields -----------------------------------------------------------

TMyyMemo::TMyyMemo(QWidget* owner) : TMyyVisual(owner), m_memo(MakeHosted<QPlainTextEdit>(*this))
{
    SetUndoCaption("Modificar casilla de texto");
    // Tab moves on to the next control, as from every field of several lines.
    m_memo->setTabChangesFocus(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

bool TMyyMemo::eventFilter(QObject* watched, QEvent* event)
{
    ForwardDoubleClick(*this, event);
    return TMyyVisual::eventFilter(watched, event);
}

void TMyyMemo::ObjectChanged()
{
    ApplyObject();
    SetOwnPopup(FieldPopup(*this));
}

void TMyyMemo::ApplyObject()
{
    TNXHoggetto* o = Object();
    if (!o)
        return;
    const TFormLayoutValues& v = TFormLayoutValues::Current();
    const int w = std::max(1, v.charWidth * o->Rec().Get(RecFormField::Columns));
    // With lines of 15 pixels, 5 rows give 5 * 15 + 4 = 79 pixels.
    const int h = v.listLineHeight * o->Rec().Get(RecFormField::Rows) + 4;
    resize(w, h);
    m_memo->setGeometry(0, 0, w, h);
    // The text comes from the data stream, not from the record's Value, and a missing stream
    // empties the memo. It is loaded only when the control's parent has a parent itself; before
    // that only the size is set.
    if (IsFormField(o) && o->Rec().Get(RecFormField::ShowValue) && parentWidget() && parentWidget()->parentWidget())
        m_memo->setPlainText(FieldText(o->DataStream() ? o->ReadDataBytes() : std::string()));
}

void TMyyMemo::GetValue(std::string& text) { text = FieldBytes(m_memo->toPlainText()); }
void TMyyMemo::SetValue(const std::string& text) { m_memo->setPlainText(FieldText(text)); }
void TMyyMemo::ClearValue() { m_memo->clear(); }

// --- lists -----------------------------------------------------------------------

TMyyListBox::TMyyListBox(QWidget* owner) : TMyyVisual(owner), m_list(MakeHosted<QListWidget>(*this))
{
    SetUndoCaption("Modificar lista");
}

bool TMyyListBox::eventFilter(QObject* watched, QEvent* event)
{
    ForwardDoubleClick(*this, event);
    return TMyyVisual::eventFilter(watched, event);
}

// The widget's selection mode is the only place this is kept; ApplyObject sets it from the record.
// SubmitForm relies on it to choose between SelectedValues and GetValue.
bool TMyyListBox::Multiple() const { return m_list->selectionMode() == QAbstractItemView::MultiSelection; }

void TMyyListBox::ObjectChanged()
{
    ApplyObject();
    SetOwnPopup(FieldPopup(*this));
}

void TMyyListBox::ApplyObject()
{
    TNXHoggetto* o = Object();
    if (!o)
        return;
    const TFormLayoutValues& v = TFormLayoutValues::Current();
    // For a list the record's Width counts lines, not characters: 4 with lines of 16 pixels gives
    // a height of 68. The width of the control is the shared list width.
    const int h = v.listLineHeight * o->Rec().Get(RecFormField::Width) + 4;
    resize(v.listWidth, h);
    m_list->setGeometry(0, 0, v.listWidth, h);
    // Set before the items are loaded, so that a selection made while loading falls under the
    // right mode.
    m_list->setSelectionMode(o->Rec().Get(RecFormField::MultiSelect) ? QAbstractItemView::MultiSelection
                                                                      : QAbstractItemView::SingleSelection);
    if (IsFormField(o)) {
        const std::string data = o->DataStream() ? o->ReadDataBytes() : std::string();
        // Nil stands for an object without a data stream, as distinct from one whose stream is
        // empty.
        LoadListItems(o->DataStream() ? &data : nullptr, *m_list, {});
    }
}

void TMyyListBox::GetValue(std::string& text)
{
    text.clear();
    TNXHoggetto* o = Object();
    // A list with multiple selection gives empty text here; its values come from SelectedValues.
    if (!o || Multiple() || !o->DataStream())
        return;
    const int row = m_list->currentRow();
    // In Qt the current row need not be selected, so both are checked. The row is used as the
    // item's index in the data, so the widget's rows have to keep the order of the stored items.
    if (row >= 0 && m_list->item(row)->isSelected())
        text = ListItems::GetItemValue(o->ReadDataBytes(), row);
}

std::vector<std::string> TMyyListBox::SelectedValues() const
{
    std::vector<std::string> values;
    TNXHoggetto* o = Object();
    if (!o || !o->DataStream())
        return values;
    const std::string data = o->ReadDataBytes();
    // Goes by row, so the values come in list order, not in the order in which they were selected.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            values.push_back(ListItems::GetItemValue(data, i));
    return values;
}

TMyyComboBox::TMyyComboBox(QWidget* owner) : TMyyVisual(owner), m_combo(MakeHosted<QComboBox>(*this))
{
    SetUndoCaption("Modificar lista combo");
}

bool TMyyComboBox::eventFilter(QObject* watched, QEvent* event)
{
    ForwardDoubleClick(*this, event);
    return TMyyVisual::eventFilter(watched, event);
}

void TMyyComboBox::ObjectChanged()
{
    ApplyObject();
    SetOwnPopup(FieldPopup(*this));
}

void TMyyComboBox::ApplyObject()
{
    TNXHoggetto* o = Object();
    if (!o)
        return;
    const TFormLayoutValues& v = TFormLayoutValues::Current();
    int w = v.listWidth;
    if (IsFormField(o)) {
        const int chars = o->Rec().Get(RecFormField::Width);
        // Zero or less keeps the shared list width, as for an object that is not a form field.
        if (chars > 0)
            w = v.charWidth * chars;
        const std::string data = o->DataStream() ? o->ReadDataBytes() : std::string();
        LoadListItems(o->DataStream() ? &data : nullptr, *m_combo, {});
    }
    m_combo->setGeometry(0, 0, w, v.fieldHeight);
    // Qt holds setGeometry within the widget's minimum and maximum size, so the field takes the
    // height that the combo box really got.
    resize(w, m_combo->height());
}

void TMyyComboBox::GetValue(std::string& text)
{
    text.clear();
    TNXHoggetto* o = Object();
    // Gives the value stored for the item in the object's data; the text on show comes from
    // GetSecondValue. An index of -1, nothing chosen, leaves the result empty.
    if (o && o->DataStream() && m_combo->currentIndex() >= 0)
        text = ListItems::GetItemValue(o->ReadDataBytes(), m_combo->currentIndex());
}

void TMyyComboBox::GetSecondValue(std::string& text) { text = FieldBytes(m_combo->currentText()); }

// --- radio buttons and check boxes -----------------------------------------------

TMyyCheckedControl::TMyyCheckedControl(QWidget* owner) : TMyyVisual(owner)
{
    SetUndoCaption("Modificar casilla");
}

void TMyyCheckedControl::SetChecked(bool on)
{
    if (on == m_checked)
        return;
    m_checked = on;
    update();
}

void TMyyCheckedControl::ObjectChanged()
{
    ApplyObject();
    // The radio button's circle, a 12 pixel rectangle drawn with a one pixel pen, covers columns 0
    // to 12, so it needs all 13.
    resize(13, BoxHeight());
    SetOwnPopup(FieldPopup(*this));
}

void TMyyCheckedControl::ApplyObject()
{
    if (TNXHoggetto* o = Object()) {
        // Puts the recorded state back over the user's, which is what a form reset relies on.
        SetChecked(o->Rec().Get(RecFormField::Checked) != 0);
        setToolTip(HintTextFromBook(o->GetDescription()));
    }
}

void TMyyCheckedControl::GetValue(std::string& text)
{
    text.clear();
    // The record's value is in book bytes already and needs no conversion. An unchecked control
    // gives empty text.
    if (m_checked && Object())
        text = Object()->Rec().Get(RecFormField::Value);
}

void TMyyCheckedControl::SetValue(const std::string& text)
{
    // Only the word "checked", in any case, sets the mark. Other text clears it, so what GetValue
    // returned does not in general restore the state.
    SetChecked(tome::text::asciiEqualNoCase(text, "checked"));
}

void TMyyCheckedControl::ClearValue() { SetChecked(false); }

int TMyyCheckedControl::Middle() const { return QFontMetrics(font()).height() / 2; }

int TMyyCheckedControl::BoxHeight() const
{
    // The check box reaches 8 pixels below the middle, the circle 6.
    return std::max(QFontMetrics(font()).height(), Middle() + 8);
}

void TMyyCheckedControl::changeEvent(QEvent* event)
{
    TMyyVisual::changeEvent(event);
    // The middle that the painting starts from moves with the font, so the height has to follow
    // it.
    if (event->type() == QEvent::FontChange && height() != BoxHeight())
        resize(width(), BoxHeight());
}

void TMyyCheckedControl::mousePressEvent(QMouseEvent* event)
{
    TMyyVisual::mousePressEvent(event);
    m_pressed = true;
    update();
}

void TMyyCheckedControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off and let go outside ends without Released, so only the pressed look is
    // undone. The far edges count as inside: x may equal the width.
    const QPoint at = event->position().toPoint();
    if (at.x() >= 0 && at.x() <= width() && at.y() >= 0 && at.y() <= height())
        Released();
    m_pressed = false;
    update();
    TMyyVisual::mouseReleaseEvent(event);
}

void TMyyRadioButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int m = Middle();
    const QRect circle(0, m - 6, 12, 12);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(palette().dark().color());
    // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock: 45 to 225
    // is the upper left half, drawn dark, and the next 180 degrees the lower right, drawn light,
    // for a sunken ring.
    p.drawArc(circle, 45 * 16, 180 * 16);
    p.setPen(palette().light().color());
    p.drawArc(circle, 225 * 16, 180 * 16);
    p.setPen(Qt::black);
    p.setBrush(m_pressed ? palette().button() : QBrush(Qt::white));
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (Checked()) {
        p.setBrush(Qt::black);
        // With its one pixel pen the 4 by 4 rectangle covers columns 4 to 8 and rows m - 2 to m +
        // 2, centred on the circle.
        p.drawRect(4, m - 2, 4, 4);
    }
}

void TMyyCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int m = Middle();
    const QRect box(0, m - 4, 12, 12);
    // Each fill covers the one before except for an edge, so their order matters: column 0 stays
    // dark, column 1 black and column 11 light, and the inside starts at column 2.
    p.fillRect(box, palette().dark());
    p.fillRect(box.adjusted(1, 1, 0, 0), palette().light());
    p.fillRect(box.adjusted(1, 1, -1, -1), Qt::black);
    p.fillRect(box.adjusted(2, 2, -1, -1), m_pressed ? palette().button() : QBrush(Qt::white));
    // The inner edge of the bottom and right closes the box, as the radio
    // button's ring closes its circle: a highlight alone beside the white
    // inside (and a light page) leaves the box open there.
    p.fillRect(QRect(box.left() + 2, box.bottom() - 1, box.width() - 3, 1), palette().mid());
    p.fillRect(QRect(box.right() - 1, box.top() + 2, 1, box.height() - 3), palette().mid());
    if (Checked()) {
        p.setPen(Qt::black);
        // The tick is drawn three times, each one pixel higher, which makes it three pixels thick:
        // first (3, m + 3) to (5, m + 5) to (10, m), last from (3, m + 1).
        for (int k = 0; k < 3; ++k) {
            p.drawLine(3, m + 3 - k, 5, m + 5 - k);
            p.drawLine(5, m + 5 - k, 10, m - k);
        }
    }
}

// --- buttons ---------------------------------------------------------------------

TMyyButton::TMyyButton(QWidget* owner) : TMyyVisual(owner), m_button(new QPushButton(this))
{
    SetUndoCaption("Modificar bot\xF3n");
    m_button->installEventFilter(this);
    // A picture button hides the push button, so this signal serves caption buttons; Activate
    // leads to the same SubmitForm.
    connect(m_button, &QPushButton::clicked, this, [this] { SubmitForm(); });
}

bool TMyyButton::IsPictureButton() const
{
    // The image number alone decides: a button whose image cannot be found still counts as a
    // picture button, and paintEvent then draws nothing.
    return Object() && Object()->Rec().Get(RecButton::Image) >= 0;
}

bool TMyyButton::eventFilter(QObject* watched, QEvent* event)
{
    ForwardDoubleClick(*this, event);
    return TMyyVisual::eventFilter(watched, event);
}

void TMyyButton::ObjectChanged()
{
    ApplyObject();
    SetOwnPopup(ViewPopup(*this, TNXHCustomFrameSet::PopupButton));
}

void TMyyButton::ApplyObject()
{
    TNXHoggetto* o = Object();
    if (!o)
        return;
    const TObjectRecord& r = o->Rec();
    const QString hint = HintTextFromBook(o->GetDescription());
    const bool linked = r.Get(RecButton::Target) != -1;
    if (!IsPictureButton()) {
        const TFormLayoutValues& v = TFormLayoutValues::Current();
        const std::string caption = r.Get(RecButton::Caption);
        // Two characters are added to the caption's length, with 70 as the least: at 7 pixels
        // each, 4 characters give 42 and so 70, and 12 give 98.
        const int w = std::max(70, v.charWidth * (static_cast<int>(caption.size()) + 2));
        resize(w, v.fieldHeight);
        Borders().SetHandleMode(0);
        m_button->setGeometry(0, 0, w, v.fieldHeight);
        // The value is text: an "&" in it is shown, not taken as a key letter.
        m_button->setText(FieldText(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // While reading, a button without a link shows no hint. The push button covers the field
        // and carries the hint itself, so the field's own is cleared.
        m_button->setToolTip(ReadOnly() && !linked ? QString() : hint);
        setToolTip(QString());
        m_button->show();
        SetPointer(linked ? platform::ScreenCursor(2, Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor));
        return;
    }
    // Both names refer to the same record: sizes set through w are what r reads for the resize
    // further down.
    TObjectRecord& w = o->Rec();
    TNXHoggetto* image = o->Owner() ? o->Owner()->FindObject(5, r.Get(RecButton::Image)) : nullptr;
    // A size chosen by the user lasts as long as the picture's own size matches the recorded one.
    // A button recorded at 100 by 40 and stretched to 200 by 80 stays so; if the picture becomes
    // 120 by 40, image size and button size both turn to 120 by 40.
    if (image && !image->IsFree())
        if (TNXHpicture* picture = image->GetPicture(); picture && !picture->Empty()
                                                        && (r.Get(RecButton::ImageWidth) != picture->Width()
                                                            || r.Get(RecButton::ImageHeight) != picture->Height())) {
            w.Set(RecButton::ImageWidth, static_cast<int16_t>(picture->Width()));
            w.Set(RecButton::ImageHeight, static_cast<int16_t>(picture->Height()));
            w.Set(RecButton::Width, static_cast<int16_t>(picture->Width()));
            w.Set(RecButton::Height, static_cast<int16_t>(picture->Height()));
        }
    resize(std::max<int>(1, r.Get(RecButton::Width)), std::max<int>(1, r.Get(RecButton::Height)));
    Borders().SetHandleMode(2);
    m_button->hide();
    setToolTip(ReadOnly() && !linked ? QString() : hint);
    SetPointer(platform::ScreenCursor(2, Qt::PointingHandCursor));
}

bool TMyyButton::IsOpaque() const
{
    TNXHoggetto* o = Object();
    if (!o)
        return false;
    if (!IsPictureButton())
        return true;
    TNXHoggetto* image = o->Owner() ? o->Owner()->FindObject(5, o->Rec().Get(RecButton::Image)) : nullptr;
    TNXHpicture* picture = image ? image->GetPicture() : nullptr;
    // Without a picture nothing covers the button's area, so it does not count as opaque.
    return picture && picture->IsOpaque();
}

void TMyyButton::paintEvent(QPaintEvent*)
{
    TNXHoggetto* o = Object();
    if (!o || !IsPictureButton())
        return;
    TNXHoggetto* image = o->Owner() ? o->Owner()->FindObject(5, o->Rec().Get(RecButton::Image)) : nullptr;
    TNXHpicture* picture = image && !image->IsFree() ? image->GetPicture() : nullptr;
    if (!picture || picture->Empty())
        return;
    QPainter p(this);
    // The image is scaled to the size in the record, which EndSizing takes from the control.
    p.drawImage(QRect(0, 0, o->Rec().Get(RecButton::Width), o->Rec().Get(RecButton::Height)), picture->Image());
}

void TMyyButton::BeginSizing()
{
    const std::string own = UndoCaption();
    SetUndoCaption("Cambiar tama\xF1o del bot\xF3n");
    // Taken before the sizing begins, so that the step holds the old size. The caption is
    // exchanged for this one step only, and later steps get the usual one again.
    CreateUndoStep();
    SetUndoCaption(own);
    TMyyVisual::BeginSizing();
}

void TMyyButton::EndSizing()
{
    if (TNXHoggetto* o = Object()) {
        // The record gets the new size before the base class ends the sizing.
        o->Rec().Set(RecButton::Width, static_cast<int16_t>(width()));
        o->Rec().Set(RecButton::Height, static_cast<int16_t>(height()));
    }
    TMyyVisual::EndSizing();
}

void TMyyButton::Activate() { SubmitForm(); }

void TMyyButton::FollowLink()
{
    TNXHoggetto* o = Object();
    TNXHtesto* page = GetOwnerPageObject(this);
    if (!o || !page)
        return;
    TNXHoggetto* link = page->ResolveId(o->Rec().Get(RecButton::Target));
    if (!link)
        return;
    if (TPageViewServices* view = GetFrameSet())
        view->PostLink(this, link);
}

std::vector<TNXHoggetto*> FormOf(const std::vector<TNXHoggetto*>& listed, const TNXHoggetto* member)
{
    // A form runs from the nearest object of type 23 at or before the member up to the next one
    // after it. In the list 23, 20, member, 23, 20 the result is the first three. The first
    // element is always the form's start; a member that is not listed, or has no start before it,
    // gives an empty result.
    const auto at = std::find(listed.begin(), listed.end(), member);
    if (at == listed.end())
        return {};
    auto start = listed.end();
    for (auto it = at; ; --it) {
        if ((*it)->Type() == 23) {
            start = it;
            break;
        }
        // Checked before the step back, as an iterator must not move before the beginning.
        if (it == listed.begin())
            break;
    }
    if (start == listed.end())
        return {};
    auto end = std::find_if(at + 1, listed.end(), [](const TNXHoggetto* o) { return o->Type() == 23; });
    return {start, end};
}

void TMyyButton::SubmitForm()
{
    TNXHoggetto* o = Object();
    if (!o)
        return;
    const bool reading = ReadOnly() || Inactive();
    // The link comes first and does not depend on the action: a button that neither submits nor
    // resets still follows its link, though only while reading or inactive.
    if (reading)
        FollowLink();
    const uint8_t action = o->Subtype();
    // 3 resets and 4 clears the members; 1 and 2 both go on to collect and send.
    if (action < 1 || action > 4)
        return;
    TNXHbox* main = MainBoxAbove(this);
    if (!main)
        return;
    const std::vector<TNXHoggetto*> form = FormOf(FindFormStart(main->Model()), o);
    if (form.empty())
        return;
    const TNXHoggetto& start = *form.front();
    const uint8_t target = start.Rec().Get(RecFormStart::Subtype);
    std::vector<FormSubmit::TField> fields;
    for (TNXHoggetto* member : form) {
        auto* control = qobject_cast<TMyyVisual*>(member->Control());
        // A member without a control takes no part, and that includes hidden fields, although
        // their value is read from the record.
        if (!control)
            continue;
        if (action == 3) {
            // Reset and clear reach every member that has a control, not just fields of type 20,
            // and they work in an editor as well.
            control->ApplyObject();
            continue;
        }
        if (action == 4) {
            control->ClearValue();
            continue;
        }
        if (member->Type() != 20)
            continue;
        FormSubmit::TField f;
        f.type = member->Type();
        f.subtype = member->Subtype();
        f.name = Name(*member);
        // The value goes out as recorded, without asking the control.
        if (f.subtype == FormSubmit::Hidden) {
            f.values.push_back(member->Rec().Get(RecFormField::Value));
        } else if (auto* list = qobject_cast<TMyyListBox*>(control); list && list->Multiple()) {
            // A multiple list may add several values or none at all; any other field adds exactly
            // one, which can be empty.
            f.multiple = true;
            f.values = list->SelectedValues();
        } else {
            std::string value;
            control->GetValue(value);
            f.values.push_back(value);
        }
        fields.push_back(std::move(f));
    }
    if (action == 3 || action == 4)
        return;
    // The name and caption of the pressed button go along with the fields.
    const FormSubmit::TCollected collected = FormSubmit::Collect(fields, target, o->Rec().Get(RecButton::Name),
                                                                 o->Rec().Get(RecButton::Caption));
    if (!reading)
        return; // an editor's submit button sends nothing
    TNXHset* book = o->Owner();
    // Target and action come from the form's start object, not from the button. The book gives its
    // file name and code page; without one the file name is empty.
    SendForm(target, RecordTextIfSet(start.Rec(), RecFormStart::Action), collected,
             book ? book->NXHFileName() : std::string(), BookCodePage(book));
}

void TMyyEdit::DblClick()
{
    // The properties are asked for before the base class handles the double click; the other
    // DblClick methods keep the same order.
    AskProperties(*this);
    TMyyVisual::DblClick();
}

void TMyyMemo::DblClick()
{
    AskProperties(*this);
    TMyyVisual::DblClick();
}

void TMyyListBox::DblClick()
{
    AskProperties(*this);
    TMyyVisual::DblClick();
}

void TMyyComboBox::DblClick()
{
    AskProperties(*this);
    TMyyVisual::DblClick();
}

void TMyyButton::DblClick()
{
    AskProperties(*this);
    TMyyVisual::DblClick();
}

void TMyyCheckedControl::DblClick()
{
    // No widget is hosted here, so double clicks reach the control itself and need no
    // ForwardDoubleClick.
    AskProperties(*this);
    TMyyVisual::DblClick();
}
