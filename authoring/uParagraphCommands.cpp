/*
 * Connects the paragraph buttons, the style box, the ruler and the editor's callbacks to handlers
 * that change the paragraph attributes of the selected text box. The toolbar and ruler handlers
 * leave early in help viewer mode and end with DescribeSelection once they have made a change. A
 * style name goes from the box through ChooseStyleFromBox or ParStyleReturn either to
 * ApplyStyleFromBox or into the style editor, which RunStyleEditor opens. The flags
 * m_suppressStyleClick and m_styleBoxLeft keep a refilled or abandoned box from counting as a
 * pick. Where a dialog's result goes to the selected box, that box is compared with the one noted
 * before the dialog.
 */
#include "authoring/uParagraphCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/KoRuler.h"
#include "foundation/KoTimer.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uConvert.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>

#include <cmath>

namespace {

const char* const kParagraphStyleDialog = "TFstili";
const char* const kStyleQuestionDialog = "TFstileRif";


} // namespace

const char* TParagraphCommands::CustomEntry() { return "§ Custom / +"; }

TParagraphCommands::TParagraphCommands(TMainForm& form) : TCommandGroup(form)
{
    Connect({"RiduciRientroButton"}, [this](QAction*) { IndentButtonClick(false); });
    Connect({"AumentaRientroButton"}, [this](QAction*) { IndentButtonClick(true); });
    // Exclusive keeps one alignment checked at a time. The number stored as the button's data is
    // the value AlignButtonClick later hands to SetAlignment.
    auto* align = new QActionGroup(this);
    align->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    const std::pair<const char*, int> alignments[] = {{"LeftAlign", 0}, {"RightAlign", 1}, {"CenterAlign", 2}, {"Justify", 3}};
    for (const auto& [name, tag] : alignments)
        if (QAction* button = m_form.Item(name)) {
            button->setCheckable(true);
            button->setData(tag);
            align->addAction(button);
        }
    if (QAction* left = m_form.Item("LeftAlign"))
        left->setChecked(true);
    Connect({"LeftAlign", "RightAlign", "CenterAlign", "Justify"}, [this](QAction* item) { AlignButtonClick(item); });
    // ExclusiveOptional lets a second click release the checked button, which is how a paragraph
    // gets rid of its bullets or numbers; a plain exclusive group would not allow that.
    auto* bullets = new QActionGroup(this);
    bullets->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const char* name : {"BulletsButton", "NumberButton"})
        if (QAction* button = m_form.Item(name)) {
            button->setCheckable(true);
            bullets->addAction(button);
        }
    Connect({"BulletsButton", "NumberButton"}, [this](QAction*) { BulletsButtonClick(); });
    // The command itself does nothing, because picks arrive through the combo box's activated
    // signal connected below.
    Connect({"ParStyle"}, [](QAction*) {});
    Connect({"Riformatta1"}, [this](QAction*) { ApplyStyleFromBox(); });
    ConnectDialog({"Nuovostile1"}, kParagraphStyleDialog, [this](QAction*) { NewStyleCommand(); }, true);
    ConnectDialog({"Stili1"}, kParagraphStyleDialog, [this](QAction*) { StylesEditor(); });
    ConnectDialog({"StyleParButton"}, kParagraphStyleDialog, [this](QAction*) { ParagraphStyle(); });
    ConnectDialog({"Stileparagrafo1"}, kParagraphStyleDialog, [this](QAction*) { ParagraphStyle(); }, true);
    if (QAction* item = m_form.Item("Riformatta1"))
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));

    m_styleBox = m_form.findChild<QComboBox*>(QStringLiteral("ParStyle"));
    if (QComboBox* box = StyleBox()) {
        // The signal also comes when the user picks the entry already shown, so choosing the
        // paragraph's own style again reaches ChooseStyleFromBox and can raise its question.
        connect(box, &QComboBox::activated, this, [this] {
            if (!m_suppressStyleClick && !m_styleBoxLeft && !m_form.IsUpdatingControls())
                ChooseStyleFromBox();
        });
        // In an editable combo box the line edit holds the keyboard, so both objects are watched;
        // eventFilter accepts either one.
        box->installEventFilter(this);
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(this);
    }
    // Each handle has its own callback, and all four end in RulerHandleMoved, told apart only by
    // the mk constant they pass.
    if (TKoRuler* ruler = Ruler()) {
        ruler->OnIndentChangedAfterMove = [this](TKoRuler*) { RulerHandleMoved(TKoRuler::mkIndent); };
        ruler->OnLeftChangedAfterMove = [this](TKoRuler*) { RulerHandleMoved(TKoRuler::mkLeft); };
        ruler->OnIAndLChangedAfterMove = [this](TKoRuler*) { RulerHandleMoved(TKoRuler::mkLeftIndent); };
        ruler->OnRightChangedAfterMove = [this](TKoRuler*) { RulerHandleMoved(TKoRuler::mkRight); };
        ruler->OnGetTarget = [this](TKoRuler*, QWidget*& target) { target = RulerGetTarget(); };
        ruler->OnMoveStart = [this](TKoRuler*) { RulerMoveStart(); };
        ruler->OnMoveStop = [this](TKoRuler*) { RulerMoveStop(); };
    }
    if (TKoSingleTimer* timer = m_form.m_rulerTimer)
        timer->SetOnTimer([this](TKoSingleTimer*) { RulerTimerFired(); });
    if (TInsiemeCornici* editor = m_form.Editor()) {
        editor->OnRulerPosChanged = [this](QObject*, QObject* box) { EditorRulerPosChanged(qobject_cast<QWidget*>(box)); };
        editor->OnAddStyle = [this](QObject*) { EditorAddStyle(); };
    }
    RefreshStyleBox();
}

QComboBox* TParagraphCommands::StyleBox() const { return m_styleBox.data(); }

TKoRuler* TParagraphCommands::Ruler() const { return m_form.m_ruler.data(); }

std::string TParagraphCommands::StyleBoxName() const
{
    QComboBox* box = StyleBox();
    if (!box)
        return {};
    // The box shows UTF-8 while the book looks styles up in its own code page, so a name must pass
    // through here before FindStyle or ApplyStyle.
    return StyleNameFromUtf8(&m_form.mainNXHset(), box->currentText().toStdString());
}

bool TParagraphCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type before the box: while the box is being destroyed (its
    // line edit with it) it is no combo box any more, and the events sent
    // then are no key presses.
    // The box's own text matched with a style when the keyboard leaves the
    // box chooses nothing: only a pick from the list or Return does (a Tab
    // through the toolbar applies no style and leaves the keys where it
    // takes them).
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (QComboBox* box = StyleBox(); box && (watched == box || watched == box->lineEdit())) {
            // A combo box can emit activated when editing ends with a text that matches an entry.
            // The flag blocks that signal, and the zero timer clears it once control is back in
            // the event loop, so the next real pick counts. Opening the list also takes the focus,
            // which is why the popup reason is left out above.
            m_styleBoxLeft = true;
            QTimer::singleShot(0, this, [this] { m_styleBoxLeft = false; });
        }
    }
    if (event->type() != QEvent::KeyPress)
        return TCommandGroup::eventFilter(watched, event);
    QComboBox* box = StyleBox();
    if (box && (watched == box || watched == box->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ParStyleReturn();
            // Returning true swallows the key. Otherwise the combo box would handle Return as well
            // and could choose the style a second time.
            return true;
        }
    }
    return TCommandGroup::eventFilter(watched, event);
}

// --- toolbar --------------------------------------------------------------------

void TParagraphCommands::IndentButtonClick(bool increase)
{
    if (m_form.HelpViewerMode())
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    TNXHParaAttributes* para = ParaAttributes();
    if (!para || para->NoCurrentParagraph())
        return;
    const TUnitOfMeasure unit = Ruler() ? Ruler()->UnitOfMeasure() : umMillimeters;
    // The paragraphs count in the ruler's unit, the unit of the step.
    para->SetUnits(static_cast<uint8_t>(unit));
    // One step is 10 mm expressed in the ruler's unit. In millimetres a margin of 25 becomes 35 or
    // 15.
    const float step = ConvertUnits(umMillimeters, unit, 10.0f);
    const float left = para->GetLeftMargin();
    if (increase) {
        para->SetLeftMargin(left + step);
    } else {
        // The margin stops at 0, so a margin of 6 mm goes to 0 and not to -4.
        const float narrower = left - step > 0 ? left - step : 0.0f;
        para->SetLeftMargin(narrower);
        // A first indent larger than the new left margin is dropped. With a margin of 15 and a
        // first indent of 8, one step back gives a margin of 5, and the indent becomes 0.
        if (narrower < para->GetFirstIndent())
            para->SetFirstIndent(0);
    }
    m_form.DescribeSelection();
}

void TParagraphCommands::AlignButtonClick(QAction* button)
{
    // While the form is setting the buttons to match the selection, a change of their state must
    // not be written back into the text.
    if (m_form.HelpViewerMode() || m_form.IsUpdatingControls() || !button)
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    if (TNXHParaAttributes* para = ParaAttributes())
        para->SetAlignment(static_cast<uint8_t>(button->data().toInt()));
    m_form.DescribeSelection();
}

void TParagraphCommands::BulletsButtonClick()
{
    if (m_form.HelpViewerMode() || m_form.IsUpdatingControls())
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    QAction* bullets = m_form.Item("BulletsButton");
    QAction* numbers = m_form.Item("NumberButton");
    // The state after the click decides: bullets give 10, numbers give 6, and with both released
    // the value 0 removes the numbering. The group rules out both being checked.
    const uint8_t numbering = bullets && bullets->isChecked() ? 10 : numbers && numbers->isChecked() ? 6 : 0;
    if (TNXHParaAttributes* para = ParaAttributes())
        para->SetNumbering(numbering);
    m_form.DescribeSelection();
}

// --- ruler ------------------------------------------------------------------------

void TParagraphCommands::RulerHandleMoved(int handle)
{
    if (m_form.HelpViewerMode())
        return;
    TKoRuler* ruler = Ruler();
    TNXHParaAttributes* para = ParaAttributes();
    if (!ruler || !para || para->NoCurrentParagraph())
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    // The unit has to be set before the values, since the readings that follow are in the ruler's
    // unit.
    para->SetUnits(static_cast<uint8_t>(ruler->UnitOfMeasure()));
    switch (handle) {
    case TKoRuler::mkIndent:
        // Fractions are cut off, not rounded, here and for the other handles: 12.7 is stored as
        // 12.
        para->SetFirstIndent(std::trunc(ruler->Indent()));
        break;
    case TKoRuler::mkLeft:
        para->SetLeftMargin(std::trunc(ruler->MargLeft()));
        break;
    case TKoRuler::mkLeftIndent:
        // The combined handle carries both markers, so both values are written from where the
        // ruler now has them.
        para->SetFirstIndent(std::trunc(ruler->Indent()));
        para->SetLeftMargin(std::trunc(ruler->MargLeft()));
        break;
    case TKoRuler::mkRight:
        para->SetRightMargin(std::trunc(ruler->MargRight()));
        break;
    default:
        break;
    }
    m_form.DescribeSelection();
}

QWidget* TParagraphCommands::RulerGetTarget()
{
    // The target is looked up afresh on each request. Without a selected box, without a page, or
    // when the page's control is no widget, the ruler gets a null target.
    TNXHbox* box = SelectedBox();
    if (!box || !box->Page())
        return nullptr;
    return dynamic_cast<QWidget*>(box->Page()->ControlPage());
}

void TParagraphCommands::RulerMoveStart()
{
    TNXHbox* box = SelectedBox();
    // Remembers whether the caret was showing, so that RulerMoveStop brings back only a caret that
    // was hidden here.
    m_caretWasVisible = box && box->Caret().Shown();
    if (m_caretWasVisible)
        box->Caret().SetCaretVisible(false);
}

void TParagraphCommands::RulerMoveStop()
{
    if (TNXHbox* box = SelectedBox(); box && m_caretWasVisible)
        box->Caret().SetCaretVisible(true);
    // Clearing the flag makes a further stop without a new start do nothing.
    m_caretWasVisible = false;
}

void TParagraphCommands::EditorRulerPosChanged(QWidget* box)
{
    if (m_form.HelpViewerMode())
        return;
    // Any earlier wait ends first. The timer runs again only if this call finds the box still
    // without a usable position.
    TKoSingleTimer* timer = m_form.m_rulerTimer;
    if (timer)
        timer->SetEnabled(false);
    auto* textBox = dynamic_cast<TNXHbox*>(box);
    TKoRuler* ruler = Ruler();
    if (!textBox || !ruler)
        return;
    // The box's left edge is carried over screen coordinates into those of the ruler: a box at
    // screen x 300 over a ruler starting at 260 gives 40. A hidden box counts as -1 and takes the
    // same waiting path as one that lies left of the ruler.
    const int x = textBox->isVisible() ? ruler->mapFromGlobal(textBox->mapToGlobal(QPoint(0, 0))).x() : -1;
    if (x < 0) {
        // Not placed yet: the timer asks again.
        m_rulerBox = textBox;
        if (timer)
            timer->SetEnabled(true);
        return;
    }
    ruler->SetWindowStartOfs(x);
    ruler->SetWindowSize(textBox->width());
}

void TParagraphCommands::RulerTimerFired()
{
    // Stopped before the new attempt, because EditorRulerPosChanged switches the timer on again
    // when the box is still not placed.
    if (TKoSingleTimer* timer = m_form.m_rulerTimer)
        timer->SetEnabled(false);
    if (TMainForm::Closing())
        return;
    // A box freed meanwhile ends the wait.
    if (QWidget* box = m_rulerBox.data())
        EditorRulerPosChanged(box);
}

// --- styles ---------------------------------------------------------------------------

void TParagraphCommands::RefreshStyleBox()
{
    QComboBox* box = StyleBox();
    if (!box)
        return;
    // The former value is restored at the end instead of false, so a caller that is already
    // suppressing clicks stays protected.
    const bool was = m_suppressStyleClick;
    m_suppressStyleClick = true;
    // Clearing the list also clears the edit line, so what the user sees there is kept and put
    // back last.
    const QString text = box->currentText();
    TNXHset& book = m_form.mainNXHset();
    box->clear();
    // Styles are found by their names, so two entries with the same name could not be told apart
    // in the box.
    book.MakeStyleNamesUnique();
    for (const std::string& name : book.StyleNames())
        box->addItem(QString::fromStdString(StyleNameToUtf8(&book, name)));
    box->addItem(QString::fromUtf8(CustomEntry()));
    // Filling an empty combo box selects its first entry. The selection is removed before the text
    // is restored, because setting the index rewrites the edit line.
    box->setCurrentIndex(-1);
    box->setEditText(text);
    m_suppressStyleClick = was;
}

void TParagraphCommands::ShowEditedStyle(TNXHoggetto* style)
{
    // The list is rebuilt first, since the style may be new or renamed and would not be found
    // among the old entries.
    RefreshStyleBox();
    QComboBox* box = StyleBox();
    if (!box || !style)
        return;
    m_suppressStyleClick = true;
    const QString name = QString::fromStdString(StyleNameToUtf8(&m_form.mainNXHset(), style->GetName()));
    const int at = box->findText(name);
    if (at >= 0)
        box->setCurrentIndex(at);
    // The name is written even when no entry matches, because ApplyStyleFromBox reads its style
    // from this text.
    box->setEditText(name);
    m_suppressStyleClick = false;
}

void TParagraphCommands::ApplyStyleFromBox()
{
    if (m_form.HelpViewerMode())
        return;
    const std::string name = StyleBoxName();
    if (name.empty())
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    if (TNXHParaAttributes* para = ParaAttributes())
        para->ApplyStyle(name);
    m_form.DescribeSelection();
    Refocus();
}

int TParagraphCommands::RunStyleEditor(int mode, TNXHoggetto* edited, TNXHoggetto* sample, TNXHoggetto** result)
{
    auto dialog = DialogFactories::Create(kParagraphStyleDialog, &m_form, m_form.Editor());
    // A missing dialog counts as a cancel. In that case *result is not touched, so callers start
    // it at nullptr.
    if (!dialog)
        return QDialog::Rejected;
    dialog->setProperty("EditMode", mode);
    dialog->setProperty("EditedStyle", ObjectValue(edited));
    dialog->setProperty("SampleStyle", ObjectValue(sample));
    const int answer = dialog->exec();
    // The same property carries the style in and the outcome back, and it has to be read while the
    // dialog still exists.
    if (result)
        *result = answer == QDialog::Accepted ? ObjectOf(dialog->property("EditedStyle")) : nullptr;
    return answer;
}

void TParagraphCommands::ChooseStyleFromBox()
{
    if (m_form.HelpViewerMode() || CheckResources(true))
        return;
    const std::string name = StyleBoxName();
    QComboBox* box = StyleBox();
    if (box && box->currentText() == QString::fromUtf8(CustomEntry())) {
        NewStyleDialog(m_form.mainNXHset().UniqueStyleName(ProgramTextIn(&m_form.mainNXHset(), "Sin T\xEDtulo")), true);
        return;
    }
    TNXHParaAttributes* para = ParaAttributes();
    TNXHTextAttributes* text = TextAttributes();
    // A style other than the paragraph's own is applied at once. Only the same name, compared
    // without regard to case, goes on to the question below.
    if (!para || para->NoCurrentParagraph() || !BookText::EqualNoCase(name, para->GetStyleName())) {
        ApplyStyleFromBox();
        return;
    }
    // Text that does not differ from its style leaves nothing to ask about.
    if (!text || !text->DiffersFromStyle(name)) {
        Refocus();
        return;
    }
    auto question = DialogFactories::Create(kStyleQuestionDialog, &m_form, m_form.Editor());
    if (!question) {
        Refocus();
        return;
    }
    // The pointer turns null if the box is destroyed while the question is open. A box that is
    // gone or no longer selected must not receive the answer.
    const QPointer<TNXHbox> alive = SelectedBox();
    question->setProperty("Label1", QString::fromStdString("Estilo \"" + StyleNameToUtf8(&m_form.mainNXHset(), name) + "\""));
    const int answer = question->exec();
    question.reset();
    if (!alive || SelectedBox() != alive) {
        Refocus();
        return;
    }
    if (answer == 1) {
        TCommandScope scope(m_form, TCommandScope::kNoDescribe);
        TNXHoggetto* style = m_form.mainNXHset().FindStyle(name);
        // The attributes are fetched again, because the pointers taken before the question may no
        // longer be valid.
        para = ParaAttributes();
        text = TextAttributes();
        std::unique_ptr<TNXHoggetto> sample = para ? para->NewStyleFromParagraph() : nullptr;
        if (sample && text)
            text->StoreFontInStyle(*sample);
        // The sample holds the paragraph's current look and font for the editor. It stays owned
        // here and must outlive the dialog.
        if (style && RunStyleEditor(1, style, sample.get(), nullptr) == QDialog::Accepted) {
            // Other pages may use the changed style too, so the rebuild is not limited to the
            // selected box.
            if (TInsiemeCornici* editor = m_form.Editor())
                editor->RebuildAllPages();
            Refocus();
            m_form.DescribeSelection();
        }
    } else if (answer == 3) {
        ApplyStyleFromBox();
    }
    Refocus();
}

void TParagraphCommands::ParStyleReturn()
{
    if (!TextAttributes())
        return;
    QComboBox* box = StyleBox();
    const std::string name = StyleBoxName();
    // Return has three outcomes: the custom entry starts a new style under a free name, a known
    // name is handled like a pick, and an unknown name opens the editor for a new style called
    // what was typed. An empty box changes no style.
    if (box && box->currentText() == QString::fromUtf8(CustomEntry())) {
        NewStyleDialog(m_form.mainNXHset().UniqueStyleName(ProgramTextIn(&m_form.mainNXHset(), "Sin T\xEDtulo")), true);
    } else if (!name.empty() && m_form.mainNXHset().FindStyle(name)) {
        ChooseStyleFromBox();
    } else if (!name.empty()) {
        NewStyleDialog(name, true);
    }
    m_form.DescribeSelection();
}

void TParagraphCommands::NewStyleDialog(const std::string& name, bool apply)
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources | TCommandScope::kNoDescribe);
    if (!scope)
        return;
    TNXHset& book = m_form.mainNXHset();
    std::unique_ptr<TNXHoggetto> sample;
    TNXHParaAttributes* para = ParaAttributes();
    if (para)
        sample = para->NewStyleFromParagraph();
    if (sample) {
        if (TNXHTextAttributes* text = TextAttributes())
            text->StoreFontInStyle(*sample);
    } else {
        // Without a current paragraph to copy from, the editor starts from a fresh paragraph style
        // that belongs to the book.
        sample = std::make_unique<TNXHoggetto>();
        sample->SetOwner(&book);
        sample->SetType(TOggettiHel::stileParagrafo);
        sample->InitAsNew();
    }
    sample->SetName(name);
    const QPointer<TNXHbox> alive = SelectedBox();
    TNXHoggetto* made = nullptr;
    const int answer = RunStyleEditor(2, nullptr, sample.get(), &made);
    // The sample is freed before the result is used, so the style returned in made has to be an
    // object of its own.
    sample.reset();
    if (answer != QDialog::Accepted)
        return;
    // This must come before applying, since it puts the new name into the box from which
    // ApplyStyleFromBox takes it.
    ShowEditedStyle(made);
    if (apply && alive && SelectedBox() == alive)
        ApplyStyleFromBox();
}

void TParagraphCommands::NewStyleCommand()
{
    if (m_form.HelpViewerMode())
        return;
    TNXHset& book = m_form.mainNXHset();
    std::string name;
    // Takes the lowest free number: if "Nuevo estilo0" and "Nuevo estilo1" exist, the name is
    // "Nuevo estilo2".
    for (int n = 0;; ++n) {
        name = "Nuevo estilo" + std::to_string(n);
        if (!book.FindStyle(name))
            break;
    }
    NewStyleDialog(name, false);
}

void TParagraphCommands::StylesEditor()
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources | TCommandScope::kNoDescribe);
    if (!scope)
        return;
    // Stays null when there is no current paragraph or its style is not found, and the list then
    // opens with no style given.
    TNXHoggetto* current = nullptr;
    if (TNXHParaAttributes* para = ParaAttributes(); para && TextAttributes() && !para->NoCurrentParagraph())
        current = m_form.mainNXHset().FindStyle(para->GetStyleName());
    if (RunStyleEditor(0, current, nullptr, nullptr) != QDialog::Accepted)
        return;
    RefreshStyleBox();
    m_form.DescribeSelection();
    if (TInsiemeCornici* editor = m_form.Editor())
        editor->PostReload(-1);
}

void TParagraphCommands::ParagraphStyle()
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources | TCommandScope::kNoDescribe);
    if (!scope)
        return;
    TNXHParaAttributes* para = ParaAttributes();
    if (!para || para->NoCurrentParagraph())
        return;
    TNXHoggetto* style = m_form.mainNXHset().FindStyle(para->GetStyleName());
    const QPointer<TNXHbox> alive = SelectedBox();
    TNXHoggetto* edited = nullptr;
    if (RunStyleEditor(1, style, nullptr, &edited) != QDialog::Accepted)
        return;
    // If the dialog hands back no object, the style that was passed in is shown.
    ShowEditedStyle(edited ? edited : style);
    // Only the box that was selected before the dialog is rebuilt, and only while it still exists
    // and is still selected.
    if (alive && SelectedBox() == alive) {
        alive->Model().RebuildAllParagraphs();
        alive->update();
        m_form.DescribeSelection();
    }
}
