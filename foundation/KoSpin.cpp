/*
 * Builds a whole-number edit field with a pair of up and down buttons at its right edge. The
 * button pair only reports clicks through callbacks and moves the focus. The field owns the pair,
 * hooks those callbacks and does the arithmetic, so a button click and an arrow key pressed in the
 * field end in the same step. The text is the only store of the value: it is parsed on each read,
 * and limits are applied when a value is set or the focus leaves, not while typing. Keystrokes
 * pass a character filter before the line edit sees them.
 */
#include "foundation/KoSpin.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// A triangle of rows 1, 3 and 5 pixels wide, centred in 9 x 3.
QPixmap triangleGlyph(bool up)
{
    QImage img(9, 3, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int row = 0; row < 3; ++row) {
        // The down glyph uses the same rows bottom up: the one-pixel row 0 lands on y 2 and the
        // five-pixel row 2 on y 0.
        const int y = up ? row : 2 - row;
        for (int x = 4 - row; x <= 4 + row; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0));
    }
    return QPixmap::fromImage(img);
}

void postEnterTo(QWidget* target)
{
    // The event queue takes ownership of the posted event and deletes it after delivery. Posting
    // also lets the current key handler finish before the target sees the Return.
    if (target)
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                                          QStringLiteral("\r")));
}

bool isArrowOrEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Delete: case Qt::Key_Insert: case Qt::Key_Tab: case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- TKoSpinButton ---------------------------------------------------------

TKoSpinButton::TKoSpinButton(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus); // not a tab stop at creation
    auto makeButton = [this](bool up) {
        auto* b = new QToolButton(this);
        b->setObjectName(up ? QStringLiteral("UpButton") : QStringLiteral("DownButton"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(false);
        b->setAutoRaise(false);
        b->setIconSize(QSize(9, 3));
        // A press is signalled before the click, so the focus has already moved when the click
        // callback runs. QToolButton::click() emits both signals too, so the keyboard path takes
        // the same route.
        connect(b, &QToolButton::pressed, this, [this, b] { ButtonPressed(b); });
        connect(b, &QToolButton::clicked, this, [this, b] {
            if (b == m_up) {
                if (OnUpClick)
                    OnUpClick(this);
            } else if (OnDownClick) {
                OnDownClick(this);
            }
        });
        return b;
    };
    m_up = makeButton(true);
    m_down = makeButton(false);
    // Must point at a button from here on, because the Space key clicks it without a null check.
    m_focused = m_up;
    // A null pixmap selects the built-in triangle. Both buttons must exist by now, since the icon
    // is applied at once.
    SetUpGlyph(QPixmap());
    SetDownGlyph(QPixmap());
    resize(20, 25);
    // A hidden widget gets its resize event only when shown, so the buttons are laid out here
    // directly.
    AdjustButtons();
}

QPixmap TKoSpinButton::DefaultUpGlyph()
{
    return triangleGlyph(true);
}

QPixmap TKoSpinButton::DefaultDownGlyph()
{
    return triangleGlyph(false);
}

void TKoSpinButton::SetFocusControl(QWidget* control)
{
    m_focusControl = control;
}

void TKoSpinButton::ApplyGlyph(QToolButton* button, const QPixmap& glyph, int numGlyphs)
{
    // A strip of several images: the first one is the normal look.
    QPixmap face = glyph;
    // A strip 40 pixels wide with 4 images gives a face 10 wide. A strip narrower than its count
    // is used whole, as the division would give a width of zero.
    if (numGlyphs > 1 && glyph.width() >= numGlyphs)
        face = glyph.copy(0, 0, glyph.width() / numGlyphs, glyph.height());
    button->setIcon(QIcon(face));
    button->setIconSize(face.size());
}

void TKoSpinButton::SetUpGlyph(const QPixmap& glyph)
{
    if (glyph.isNull()) {
        m_upGlyph = DefaultUpGlyph();
        // The built-in triangle is a single image, so a count left from an earlier strip must not
        // cut it.
        m_upNumGlyphs = 1;
    } else {
        m_upGlyph = glyph;
    }
    ApplyGlyph(m_up, m_upGlyph, m_upNumGlyphs);
}

void TKoSpinButton::SetDownGlyph(const QPixmap& glyph)
{
    if (glyph.isNull()) {
        m_downGlyph = DefaultDownGlyph();
        m_downNumGlyphs = 1;
    } else {
        m_downGlyph = glyph;
    }
    ApplyGlyph(m_down, m_downGlyph, m_downNumGlyphs);
}

void TKoSpinButton::SetUpNumGlyphs(int n)
{
    m_upNumGlyphs = std::max(1, n);
    ApplyGlyph(m_up, m_upGlyph, m_upNumGlyphs);
}

void TKoSpinButton::SetDownNumGlyphs(int n)
{
    m_downNumGlyphs = std::max(1, n);
    ApplyGlyph(m_down, m_downGlyph, m_downNumGlyphs);
}

void TKoSpinButton::SetTabStop(bool on)
{
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TKoSpinButton::AdjustButtons()
{
    // The resize below can come back here through resizeEvent; the flag stops that second pass.
    if (m_adjusting)
        return;
    m_adjusting = true;
    const int w = std::max(15, width());
    const int h = height();
    // With a height of 25 the up button covers rows 0 to 12 and the down button rows 12 to 24.
    const int upHeight = (h + 1) / 2; // an odd height gives the up button the extra pixel
    m_up->setGeometry(0, 0, w, upHeight);
    m_down->setGeometry(0, upHeight - 1, w, h - upHeight + 1); // the two overlap by one pixel
    if (w != width())
        resize(w, h);
    m_adjusting = false;
}

void TKoSpinButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AdjustButtons();
}

void TKoSpinButton::SetFocusedButton(QToolButton* button)
{
    if (button == m_focused)
        return;
    m_focused = button;
    if (hasFocus())
        update();
}

void TKoSpinButton::ButtonPressed(QToolButton* button)
{
    if (TabStop() && isEnabled() && isVisible() && button != m_focused)
        SetFocusedButton(button);
    QWidget* fc = m_focusControl;
    // With a focus control set, the focus goes there or stays where it is; the pair takes it for
    // itself only when there is none.
    if (fc && (fc->focusPolicy() & Qt::TabFocus) && fc->isEnabled() && fc->isVisible() && !fc->hasFocus())
        fc->setFocus(Qt::MouseFocusReason);
    else if (!fc && TabStop() && !hasFocus() && isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
}

void TKoSpinButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        SetFocusedButton(m_up);
        m_up->click();
        return;
    case Qt::Key_Down:
        SetFocusedButton(m_down);
        m_down->click();
        return;
    case Qt::Key_Space:
        m_focused->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // When the pair is itself the top-level window nothing is posted, or the Return would come
        // back to this handler endlessly.
        postEnterTo(window() != this ? window() : nullptr);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TKoSpinButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TKoSpinButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- TKoSpinEdit -----------------------------------------------------------

TKoSpinEdit::TKoSpinEdit(QWidget* parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Dropped text would not pass through the key filter.
    setAcceptDrops(false);
    setText(QStringLiteral("0"));
    m_button = new TKoSpinButton(this);
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->resize(15, 17);
    // Pressing a spin button thus puts the focus in the field, so typing can go on there.
    m_button->SetFocusControl(this);
    m_button->OnUpClick = [this](TKoSpinButton*) { UpClick(); };
    m_button->OnDownClick = [this](TKoSpinButton*) { DownClick(); };
    m_button->show();
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    PlaceButton();
}

int TKoSpinEdit::Limited(int value) const
{
    // Equal bounds mean no limit at all, not a single allowed value.
    if (m_minValue == m_maxValue)
        return value;
    // std::clamp needs its low bound first, so bounds set the wrong way round are put in order:
    // with 10 and 1, a value of 15 becomes 10.
    return std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
}

int TKoSpinEdit::Value() const
{
    bool ok = false;
    const int v = text().trimmed().toInt(&ok, 10);
    // Text that is no whole number, such as an empty field or a lone minus sign, or one too large
    // for an int, reads as the minimum.
    return ok ? v : m_minValue;
}

void TKoSpinEdit::SetValue(int value)
{
    // The text change signal, and with it OnChange, fires only if the new text differs from the
    // old.
    setText(QString::number(Limited(value)));
}

void TKoSpinEdit::UpClick()
{
    // The sum is formed in 64 bits and cut to the int range before the limits apply, so stepping
    // up from 2147483647 cannot wrap round. With limits 0 to 10 and an increment of 3, 9 goes to
    // 12 and is set as 10. OnBtnClick is called even when a read-only field refused the step.
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(static_cast<int>(std::clamp<long long>(static_cast<long long>(Value()) + m_increment, INT32_MIN,
                                                        INT32_MAX)));
    if (OnBtnClick)
        OnBtnClick(this);
}

void TKoSpinEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(static_cast<int>(std::clamp<long long>(static_cast<long long>(Value()) - m_increment, INT32_MIN,
                                                        INT32_MAX)));
    if (OnBtnClick)
        OnBtnClick(this);
}

bool TKoSpinEdit::IsValidChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    bool valid = c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') || c < 32
                 || QString(ch) == QLocale().decimalPoint();
    // With typing switched off, Backspace (8) and printable characters are refused, while other
    // control characters still pass, so keys such as Escape keep working.
    if (valid && !m_editorEnabled && (c == 8 || c >= 32))
        valid = false;
    return valid;
}

void TKoSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // Key strokes first, as keys.
    if (event->key() == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        DownClick();
        return;
    }
    // Tested before the character filter, which skips Ctrl chords and would let these through.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (ClipboardEditAllowed())
            QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (OnReturn)
            OnReturn(this);
        // The line edit does not get this key, so its own returnPressed signal is not emitted;
        // OnReturn takes that place.
        postEnterTo(parentWidget());
        return;
    }
    // Then the characters they type.
    const QString typed = event->text();
    const bool backspace = event->key() == Qt::Key_Backspace;
    // Shortcuts such as Ctrl+A also carry a control character as text, so chords with a modifier
    // skip the filter, as do the navigation keys.
    if ((backspace || !typed.isEmpty()) && !isArrowOrEditingKey(event->key())
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QChar ch = backspace ? QChar(8) : typed.at(0);
        if (!IsValidChar(ch)) {
            QApplication::beep();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TKoSpinEdit::focusInEvent(QFocusEvent* event)
{
    // A click, including one on a spin button, arrives with the left button still down and must
    // not select the whole text.
    if (m_autoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
    QLineEdit::focusInEvent(event);
}

void TKoSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // Typing may leave a value outside the limits; it is corrected here. With limits 0 to 10, a
    // typed 25 becomes 10 on leaving.
    if (Limited(Value()) != Value())
        SetValue(Value());
    QLineEdit::focusOutEvent(event);
}

void TKoSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The caller owns the menu that Qt creates here.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (!ClipboardEditAllowed()) {
        for (QAction* action : menu->actions()) {
            // The actions are found by object name because their captions are translated.
            const QString name = action->objectName();
            if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-paste"))
                action->setEnabled(false);
        }
    }
    menu->exec(event->globalPos());
}

void TKoSpinEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The selection paste of the middle button is a paste like any other.
    if (event->button() == Qt::MiddleButton && !ClipboardEditAllowed())
        return;
    QLineEdit::mouseReleaseEvent(event);
}

int TKoSpinEdit::MinHeight() const
{
    const int border = 1;
    const QFontMetrics fm(font());
    const QFontMetrics sys(QApplication::font());
    // With both fonts 16 high this gives 4 + 16 + 4 = 24.
    return 4 * border + fm.height() + std::min(fm.height(), sys.height()) / 4;
}

void TKoSpinEdit::PlaceButton()
{
    // Inside the field's frame, at its right; the text stops before it.
    const int bw = m_button->width();
    // In a field 100 wide with a button of 15, the button starts at x 83 and leaves 2 pixels at
    // the right; the text margin is then 17.
    m_button->setGeometry(width() - bw - 2, 2, bw, std::max(0, height() - 4));
    setTextMargins(0, 0, bw + 2, 0);
}

void TKoSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int minHeight = MinHeight();
    if (height() < minHeight) {
        // Growing the field brings another resize event, and that one places the button.
        resize(width(), minHeight);
        return;
    }
    PlaceButton();
}
