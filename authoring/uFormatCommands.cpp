#include "authoring/uFormatCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uCommandScope.h"
#include "foundation/Fontcomb.h"
#include "foundation/KoSpin.h"
#include "book/uNXHset.h"
#include "platform/CodePage.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uQtTextMeasurer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>

#include <cstdlib>

namespace {

bool IsEnterKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool ListOpen(QComboBox* box) { return box && box->view() && box->view()->isVisible(); }

// The installed style of the family that is bold and italic as asked: the
// one of regular or bold weight, plain width before condensed or light
// cuts. Empty when the family is not installed.
QString FontDialogStyleName(const QString& family, bool bold, bool italic)
{
    QString best;
    int bestDistance = 0;
    const int wanted = bold ? QFont::Bold : QFont::Normal;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != italic || (QFontDatabase::weight(family, style) >= QFont::DemiBold) != bold)
            continue;
        const int distance = std::abs(QFontDatabase::weight(family, style) - wanted);
        if (best.isEmpty() || distance < bestDistance || (distance == bestDistance && style.size() < best.size())) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

// The font dialog on the font. Its lists can show only installed fonts
// and styles, and a font it cannot show starts as another one: what the
// user leaves as the dialog showed it keeps the value it came with, so
// that OK without a change gives the font back unchanged.
bool RunFontDialog(QFont& font, QWidget* parent)
{
    QFontDialog dialog(font, parent);
    const QFont shown = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    QFont result = font;
    if (chosen.family() != shown.family()) {
        result.setFamily(chosen.family());
        result.setStyleName(QString());
    }
    if (chosen.pointSize() != shown.pointSize())
        result.setPointSize(chosen.pointSize());
    if (chosen.bold() != shown.bold() || chosen.italic() != shown.italic())
        result.setStyleName(QString());
    if (chosen.bold() != shown.bold())
        result.setBold(chosen.bold());
    if (chosen.italic() != shown.italic())
        result.setItalic(chosen.italic());
    if (chosen.underline() != shown.underline())
        result.setUnderline(chosen.underline());
    if (chosen.strikeOut() != shown.strikeOut())
        result.setStrikeOut(chosen.strikeOut());
    font = result;
    return true;
}

} // namespace

std::function<bool(QFont&, QWidget*)>& TFormatCommands::FontChooser()
{
    static std::function<bool(QFont&, QWidget*)> chooser = RunFontDialog;
    return chooser;
}

TFormatCommands::TFormatCommands(TMainForm& form) : TCommandGroup(form)
{
    Connect({"FontButton", "Carattere1"}, [this](QAction*) { SelectFont(); });
    Connect({"BoldButton"}, [this](QAction* item) { BoldButtonClick(item); });
    Connect({"ItalicButton"}, [this](QAction* item) { ItalicButtonClick(item); });
    Connect({"Normale1"}, [this](QAction*) { SetPosition(0); });
    Connect({"Apice1"}, [this](QAction*) { SetPosition(2); });
    Connect({"Pedice1"}, [this](QAction*) { SetPosition(1); });
    for (const char* name : {"BoldButton", "ItalicButton"})
        if (QAction* button = m_form.Item(name))
            button->setCheckable(true);
    Connect({"FontName", "FontColor", "FontSize"}, [](QAction*) {});
    m_fontName = m_form.findChild<TFFontComboBox*>(QStringLiteral("FontName"));
    m_fontColor = m_form.findChild<TFColorComboBox*>(QStringLiteral("FontColor"));
    m_fontSize = m_form.findChild<TKoSpinEdit*>(QStringLiteral("FontSize"));
    if (TFFontComboBox* box = FontNameBox()) {
        box->OnClick = [this](TFFontComboBox*) { FontNameClick(); };
        m_fontNameObject = box;
        box->installEventFilter(this);
    }
    if (TFColorComboBox* box = FontColorBox()) {
        box->OnClick = [this](TFColorComboBox*) { FontColorClick(); };
        box->OnCustomColor = [this](TFColorComboBox* colors) {
            TReminderPause pause(m_form.SaveReminderAllowed);
            const QColor chosen = QColorDialog::getColor(ColorOf(colors->ColorValue()), &m_form);
            if (chosen.isValid())
                colors->SetColorValue(ColorValueOf(chosen));
        };
        m_fontColorObject = box;
        box->installEventFilter(this);
    }
    if (TKoSpinEdit* size = FontSizeBox()) {
        size->SetMinValue(0);
        size->SetMaxValue(0);
        size->OnBtnClick = [this](TKoSpinEdit*) { ApplyFontSize(); };
        size->OnReturn = [this](TKoSpinEdit*) { ApplyFontSize(); };
    }
}

TFFontComboBox* TFormatCommands::FontNameBox() const { return m_fontName.data(); }

TFColorComboBox* TFormatCommands::FontColorBox() const { return m_fontColor.data(); }

TKoSpinEdit* TFormatCommands::FontSizeBox() const { return m_fontSize.data(); }

void TFormatCommands::Apply(const std::function<void(TNXHTextAttributes&)>& change)
{
    TReminderPause pause(m_form.SaveReminderAllowed);
    if (TNXHTextAttributes* attributes = TextAttributes()) {
        change(*attributes);
        m_form.DescribeSelection();
    }
    Refocus();
}

bool TFormatCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first, then the boxes as plain objects: while a box
    // is being destroyed it is no font or colour box any more, so nothing
    // may be cast to one, and the events it sends then are neither presses
    // nor keys.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
        return TCommandGroup::eventFilter(watched, event);
    if (watched == m_fontNameObject) {
        if (type == QEvent::MouseButtonPress && !ListOpen(FontNameBox()))
            FontNameDropDown();
        if (IsEnterKey(event)) {
            FontNameReturn();
            return true;
        }
    } else if (watched == m_fontColorObject && IsEnterKey(event)) {
        FontColorClick();
        return true;
    }
    return TCommandGroup::eventFilter(watched, event);
}

void TFormatCommands::SelectFont()
{
    TCommandScope scope(m_form, TCommandScope::kNoDescribe);
    if (!scope)
        return;
    TNXHTextAttributes* attributes = TextAttributes();
    if (!attributes)
        return;
    const QPointer<TNXHbox> box = SelectedBox();
    // The dialog starts on the installed font that the text is drawn with
    // (a book's "Arial" is drawn with a font of the same metrics), in the
    // style of that font that matches the text's bold and italic: the
    // dialog finds styles by their names, which its own translation of
    // "Bold" or "Italic" would not match.
    const std::string bookName = attributes->GetFontName();
    const QString family = QString::fromStdString(TQtTextMeasurer::SubstituteFamily(
        platform::CodePageToUtf8(bookName, BookCodePage(&m_form.mainNXHset()))));
    QFont font(family);
    font.setPointSize(std::max(1, attributes->GetSize()));
    const uint8_t style = attributes->GetStyle();
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    font.setStyleName(FontDialogStyleName(family, style & 1, style & 2));
    if (!FontChooser()(font, &m_form) || !box || SelectedBox() != box)
        return;
    attributes = TextAttributes();
    if (!attributes)
        return;
    // The family the dialog started on, kept, is the text's own font name.
    attributes->SetFontName(font.family() == family && !bookName.empty() ? bookName : BookFontName(font.family()));
    if (font.pointSize() > 0)
        attributes->SetSize(font.pointSize());
    const uint8_t bits = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0)
                         | (font.strikeOut() ? 8 : 0);
    attributes->ChangeStyle(bits, static_cast<uint8_t>(~bits & 15));
    m_form.DescribeSelection();
}

std::string TFormatCommands::BookFontName(const QString& shown)
{
    return platform::Utf8ToCodePage(shown.toStdString(), BookCodePage(&m_form.mainNXHset()));
}

void TFormatCommands::FontNameClick()
{
    TFFontComboBox* box = FontNameBox();
    if (m_form.IsUpdatingControls() || !box || ListOpen(box))
        return;
    m_fontNameTag = 1;
    const std::string name = BookFontName(box->FontName());
    if (!name.empty())
        Apply([&name](TNXHTextAttributes& a) { a.SetFontName(name); });
}

void TFormatCommands::FontNameReturn()
{
    if (m_fontNameTag == 1) {
        m_fontNameTag = 0;
        return;
    }
    TFFontComboBox* box = FontNameBox();
    if (m_form.IsUpdatingControls() || !box)
        return;
    const std::string name = BookFontName(box->FontName());
    if (!name.empty())
        Apply([&name](TNXHTextAttributes& a) { a.SetFontName(name); });
}

void TFormatCommands::FontColorClick()
{
    TFColorComboBox* box = FontColorBox();
    if (m_form.IsUpdatingControls() || !box || ListOpen(box))
        return;
    const uint32_t color = box->ColorValue();
    Apply([color](TNXHTextAttributes& a) { a.SetColor(color); });
}

void TFormatCommands::ApplyFontSize()
{
    TKoSpinEdit* box = FontSizeBox();
    if (m_form.IsUpdatingControls() || !box)
        return;
    int size = 10;
    try {
        size = box->Value();
        if (size <= 0)
            size = 1;
    } catch (...) {
        size = 10;
    }
    Apply([size](TNXHTextAttributes& a) { a.SetSize(size); });
    box->SetValue(size);
}

void TFormatCommands::ChangeStyleBit(QAction* button, uint8_t bit)
{
    if (m_form.IsUpdatingControls() || !button)
        return;
    const bool down = button->isChecked();
    Apply([down, bit](TNXHTextAttributes& a) {
        if (down)
            a.ChangeStyle(bit, 0);
        else
            a.ChangeStyle(0, bit);
    });
}

void TFormatCommands::BoldButtonClick(QAction* button) { ChangeStyleBit(button, 1); }

void TFormatCommands::ItalicButtonClick(QAction* button) { ChangeStyleBit(button, 2); }

void TFormatCommands::SetPosition(uint8_t position)
{
    if (m_form.HelpViewerMode())
        return;
    Apply([position](TNXHTextAttributes& a) { a.SetPosition(position); });
}
