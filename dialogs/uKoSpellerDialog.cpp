/*
 * Runs a spelling check as a loop that stops at each stretch needing a decision, shows it in its
 * line and goes back to the event loop until a button resumes it. StartCheck takes the first text
 * from the host; ContinueCheck asks the checker for the next stretch and fetches further texts.
 * The button handlers hand the user's choice to the checker and then call ContinueCheck again.
 * m_checking is true while a check runs, and Finish clears it, tells the host and closes the
 * window. m_programChange marks changes of the line made by code, which the typing handler must
 * ignore.
 */
#include "dialogs/uKoSpellerDialog.h"

#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "foundation/uFormPlacement.h"
#include "platform/ListReturn.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* SpellerLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TKoSpellerDialog::TKoSpellerDialog(QWidget* parent, TKoHunspellChecker& checker) : QDialog(parent), m_checker(checker)
{
    setObjectName(QStringLiteral("TKoSpellerDialog"));
    setWindowTitle(QString::fromUtf8(checker.DialogCaption().c_str()));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label3 = SpellerLabel(Panel1, "Label3", QStringLiteral("Controllo in corso..."));
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Label3);
    panelLayout->addWidget(ProgressBar1);
    // A plain QWidget has no double-click signal, so the event is caught in eventFilter.
    Panel1->installEventFilter(this);

    Label1 = SpellerLabel(this, "Label1", QString());
    InfoMsg = SpellerLabel(this, "InfoMsg", QString());
    Misspelling = new QTextEdit(this);
    Misspelling->setObjectName(QStringLiteral("Misspelling"));
    // Pasted text loses its formatting; the colours of the line come from PaintLine.
    Misspelling->setAcceptRichText(false);
    Misspelling->setFixedHeight(Misspelling->fontMetrics().height() * 3);
    Label2 = SpellerLabel(this, "Label2", QStringLiteral("Remplazar la palabra en rojo o bien escoja una sugerencia:"));
    Variants = new QListWidget(this);
    Variants->setObjectName(QStringLiteral("Variants"));

    // The buttons stand in a column of their own, which the keyboard goes
    // down whole after the fields, whichever of them are shown.
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("ButtonColumn"));
    ChangeButton = DialogButton(column, "ChangeButton", QStringLiteral("&Nuevo"));
    ChangeAllButton = DialogButton(column, "ChangeAllButton", QStringLiteral("&Todo Nuevo"));
    SkipButton = DialogButton(column, "SkipButton", QStringLiteral("Salto &Parcial"));
    SkipAllButton = DialogButton(column, "SkipAllButton", QStringLiteral("Salto &General"));
    AddButton = DialogButton(column, "AddButton", QStringLiteral("&Agregar"));
    DelButton = DialogButton(column, "DelButton", QStringLiteral("&Borrar"));
    CancelEdit = DialogButton(column, "CancelEdit", QStringLiteral("Cancelar &Edición"));
    CancelButton = DialogButton(column, "CancelButton", QStringLiteral("&Cancelar"));
    StartButton = DialogButton(column, "StartButton", QStringLiteral("Iniciar"));
    Bresume = DialogButton(column, "Bresume", QStringLiteral("&Reiniciar"));
    BSalta = DialogButton(column, "BSalta", QStringLiteral("&Otra página"));

    auto* buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The order in the column is set here and differs from the order of creation: CancelButton
    // comes last.
    for (QPushButton* b : {ChangeButton, ChangeAllButton, SkipButton, SkipAllButton, AddButton, DelButton, CancelEdit,
                           StartButton, Bresume, BSalta, CancelButton})
        buttons->addWidget(b);
    buttons->addStretch();
    // The kind of error stands above the line and the column of buttons,
    // which start level: the line is read first.
    auto* left = new QVBoxLayout;
    left->addWidget(Misspelling);
    left->addWidget(Label2);
    left->addWidget(Variants);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(column);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addWidget(Label1);
    main->addWidget(InfoMsg);
    main->addLayout(body);

    // These four show up only in certain states: CancelEdit during an edit, DelButton for a
    // repeated word, Bresume after the window was deactivated, BSalta as showEvent decides.
    CancelEdit->hide();
    DelButton->hide();
    Bresume->hide();
    BSalta->hide();

    connect(Misspelling, &QTextEdit::textChanged, this, [this] { MisspellingChanged(); });
    connect(Variants, &QListWidget::itemClicked, this, [this] { VariantClicked(); });
    connect(Variants, &QListWidget::itemDoubleClicked, this, [this] { ChangeClick(); });
    platform::returnActsAsDoubleClick(Variants);
    connect(ChangeButton, &QPushButton::clicked, this, [this] { ChangeClick(); });
    connect(ChangeAllButton, &QPushButton::clicked, this, [this] { ChangeAllClick(); });
    connect(SkipButton, &QPushButton::clicked, this, [this] { Act(&TKoHunspellChecker::SkipFlagged); });
    connect(SkipAllButton, &QPushButton::clicked, this, [this] { Act(&TKoHunspellChecker::IgnoreAllFlagged); });
    connect(AddButton, &QPushButton::clicked, this, [this] { Act(&TKoHunspellChecker::AddFlagged); });
    connect(DelButton, &QPushButton::clicked, this, [this] { Act(&TKoHunspellChecker::DeleteFlagged); });
    connect(CancelEdit, &QPushButton::clicked, this, [this] { CancelEditClick(); });
    // With WaitUserStartToBegin set, StartCheck only loads the text; this click sets the loop
    // going.
    connect(StartButton, &QPushButton::clicked, this, [this] {
        if (m_checker.IsOpen())
            ContinueCheck();
    });
    connect(Bresume, &QPushButton::clicked, this, [this] {
        if (m_checker.ModalDialog || !m_checker.IsOpen())
            return;
        Bresume->hide();
        if (TKoSpellHost* host = m_checker.DialogHost())
            host->Resume();
        // Deactivated emptied the line and the list, so the loop has to run again to fill them.
        ContinueCheck();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        m_checker.RequestStop();
        Finish();
    });
    // Unlike CancelButton, this ends the check without asking the checker to stop.
    connect(BSalta, &QPushButton::clicked, this, [this] { Finish(); });
    // The checker names no place of its own for the window: the dialog
    // comes back where the user left it, as the program's other forms do.
    new TFormPlacement(this, "TKoSpellerDialog");
}

TKoSpellerDialog::~TKoSpellerDialog() = default;

QString TKoSpellerDialog::Qs(const std::string& bytes) const { return CodePageQs(m_checker.TextCodePage(), bytes); }

std::string TKoSpellerDialog::Ss(const QString& text) const { return CodePageSs(m_checker.TextCodePage(), text); }

// Example: "a   b" splits into "a  " and " b"; the head loses its blanks and the result is "a b".
// The last two characters are kept as they are, so one blank survives before the final letter.
std::string TKoSpellerDialog::CollapseExtraSpaces(const std::string& text)
{
    if (text.size() < 2)
        return text;
    std::string head = text.substr(0, text.size() - 2);
    while (!head.empty() && head.back() == ' ')
        head.pop_back();
    return head + text.substr(text.size() - 2);
}

// --- starting and finishing ------------------------------------------------------------

void TKoSpellerDialog::StartCheck()
{
    TKoSpellHost* host = m_checker.DialogHost();
    if (!host)
        return;
    std::string text;
    int start = 0;
    host->GetPar(text, start);
    Bresume->hide();
    m_editing = false;
    CancelEdit->hide();
    // Finish does nothing unless a check is running, so the flag is raised first; otherwise the
    // host would not get its End for an empty text.
    if (text.empty()) {
        m_checking = true;
        Finish();
        return;
    }
    // The check begins after the start place.
    if (start > 0)
        std::fill_n(text.begin(), std::min<size_t>(static_cast<size_t>(start) + 1, text.size()), ' ');
    m_text = text;
    m_checker.StartBuffer(text);
    // Only a text checked from its beginning is known to open a sentence; after a later start
    // place the first word is not marked so.
    if (start <= 0)
        m_checker.MarkSentenceStart();
    m_checking = true;
    if (m_checker.WaitUserStartToBegin) {
        StartButton->show();
        ShowCompactForm();
    } else if (m_checker.ShowProgressWin) {
        ShowProgressForm();
        // The loop runs once the form is up.
        QTimer::singleShot(0, this, [this] {
            if (m_checking)
                ContinueCheck();
        });
    } else {
        StartButton->hide();
        ContinueCheck();
    }
    // When the loop ran at once and found nothing to ask, Finish has already cleared m_checking
    // and no window opens.
    if (m_checking)
        ShowForm();
}

void TKoSpellerDialog::ShowForm()
{
    // A window already up is left alone, so a modal dialog is not executed a second time from
    // within itself.
    if (isVisible())
        return;
    if (m_checker.ModalDialog)
        exec();
    else
        show();
}

void TKoSpellerDialog::ShowProgressForm()
{
    ProgressBar1->setValue(0);
    Panel1->show();
}

void TKoSpellerDialog::ShowCompactForm()
{
    Panel1->hide();
    // In modal mode nothing is shown from here, since exec would block in the middle of the loop;
    // StartCheck opens the form once the view is filled.
    if (!m_checker.ModalDialog)
        ShowForm();
}

void TKoSpellerDialog::showEvent(QShowEvent* event)
{
    // Read at each showing, so a change of the option counts the next time the window opens.
    BSalta->setVisible(m_checker.ShowSkipPage);
    QDialog::showEvent(event);
}

void TKoSpellerDialog::Finish()
{
    // Makes End reach the host once per check, however many ways of closing meet here.
    if (!m_checking)
        return;
    // Cleared before End and done, so that whatever these set off, such as the change of
    // activation when the window closes, finds no check running.
    m_checking = false;
    m_editing = false;
    if (TKoSpellHost* host = m_checker.DialogHost())
        host->End();
    // A check without findings may end before the window was ever shown.
    if (isVisible())
        done(QDialog::Rejected);
}

// --- the loop ------------------------------------------------------------------------------

void TKoSpellerDialog::ContinueCheck()
{
    // Each pass handles one status. Cases that need no decision continue the loop; the others fill
    // a view and return, leaving m_checking true, and the button pressed next calls this method
    // again.
    TKoSpellHost* host = m_checker.DialogHost();
    while (m_checking && host) {
        // The bar only shows that work goes on: it gains one per pass and falls from 100 back to
        // 0, whatever the length of the text.
        ProgressBar1->setValue(ProgressBar1->value() >= 100 ? 0 : ProgressBar1->value() + 1);
        m_status = m_checker.CheckBuffer();
        const int status = m_status;
        // The host hears of a stretch before its view is drawn. Clean ends of text and words
        // replaced automatically are not reported this way.
        if (status != ssNoErrors && status != ssReturningChangeAlways)
            host->Misspelling(status, m_checker.FlaggedOffset(), m_checker.FlaggedLength());
        switch (status) {
        case ssNoErrors: {
            // The current text is used up. The host supplies the next one, and an empty text means
            // there are no more. Here the start place is ignored: a following text is checked
            // whole, from a sentence start.
            std::string text;
            int start = 0;
            host->GetPar(text, start);
            if (text.empty()) {
                Finish();
                return;
            }
            m_text = text;
            m_checker.StartBuffer(text);
            m_checker.MarkSentenceStart();
            continue;
        }
        case ssReturningChangeAlways: {
            // The first suggestion is the replacement chosen earlier with ChangeAllButton; an
            // empty list replaces the stretch with an empty string.
            const std::vector<std::string>& list = m_checker.BufferSuggestions();
            m_checker.Replace(list.empty() ? std::string() : list.front());
            continue;
        }
        case ssUnknownWord:
            ErrorView(QStringLiteral("Palabra Desconocida:"), true);
            return;
        case ssReturningChangeOnce:
            ErrorView(QStringLiteral("Palabra Desconocida:"), true, true);
            return;
        case ssInvalidHyphenation:
            ErrorView(QStringLiteral("Guión Equivocado:"), true);
            return;
        case ssErrorCapitalization:
            ErrorView(QStringLiteral("Error de Mayúscula:"), true);
            return;
        case ssWordConsideredAbbreviation:
            ErrorView(QStringLiteral("Abreviatura:"), false);
            return;
        case ssNoSentenceStartCap:
        case ssExtraSpaces:
            ErrorView(QString::fromUtf8(status == ssNoSentenceStartCap ? "Primera palabra minúscula:"
                                                                         : "Espacios Extra: "),
                      false);
            return;
        case ssRepeatWord:
            RepeatedWordView();
            return;
        case ssMissingSpace:
            EditOnlyView(QStringLiteral("Falta Espacio:"));
            return;
        case ssInitialNumeral:
            EditOnlyView(QStringLiteral("Número Inicial:"));
            return;
        default:
            return;
        }
    }
}

// --- the views ------------------------------------------------------------------------------

void TKoSpellerDialog::PaintLine(const QString& run)
{
    // Clearing and inserting fire textChanged. Without the flag MisspellingChanged would take each
    // step for typing and paint again.
    m_programChange = true;
    Misspelling->clear();
    QTextCursor cursor(Misspelling->document());
    QTextCharFormat plain;
    plain.setForeground(palette().color(QPalette::WindowText));
    QTextCharFormat red = plain;
    red.setForeground(Qt::red);
    cursor.insertText(m_before, plain);
    cursor.insertText(run, red);
    cursor.insertText(m_after, plain);
    // No selection; the caret after the stretch.
    cursor.setPosition(static_cast<int>(m_before.size() + run.size()));
    Misspelling->setTextCursor(cursor);
    // Remembered as the last accepted stretch, to which MisspellingChanged returns after a
    // forbidden change.
    m_run = run;
    m_programChange = false;
}

void TKoSpellerDialog::ShowStretch()
{
    const std::string& text = m_checker.Text();
    // Offset and end are held within the text, so the cuts below stay valid. Example: in "ab\ncd
    // ef" with offset 6 and length 2, the line break at 2 puts the line start at 3; m_before
    // becomes "cd ", m_flagged "ef" and m_after stays empty.
    const size_t at = std::min<size_t>(static_cast<size_t>(m_checker.FlaggedOffset()), text.size());
    const size_t end = std::min(text.size(), at + static_cast<size_t>(m_checker.FlaggedLength()));
    size_t lineStart = text.find_last_of("\r\n", at == 0 ? std::string::npos : at - 1);
    // At offset 0 nothing can stand before the stretch, so the result of the search, which then
    // covered the whole text, is dropped.
    lineStart = at == 0 || lineStart == std::string::npos ? 0 : lineStart + 1;
    size_t lineEnd = text.find_first_of("\r\n", end);
    if (lineEnd == std::string::npos)
        lineEnd = text.size();
    // The checker counts bytes of its code page while the edit line counts QString characters, so
    // the bytes are cut first and converted afterwards.
    m_before = Qs(text.substr(lineStart, at - lineStart));
    m_flagged = Qs(text.substr(at, end - at));
    m_after = Qs(text.substr(end, lineEnd - end));
    m_editing = false;
    CancelEdit->hide();
    PaintLine(m_flagged);
}

void TKoSpellerDialog::SetSuggestions(const std::vector<std::string>& list)
{
    Variants->clear();
    for (const std::string& s : list)
        Variants->addItem(Qs(s));
    // A first row is made current so that ChangeButton has a suggestion to apply without a click
    // in the list.
    if (Variants->count() > 0)
        Variants->setCurrentRow(0);
}

// Fills the view shared by most errors. The buttons follow m_status: skipping everywhere, adding
// and changing everywhere are open to unknown words only. The list is filled from the dictionary
// when suggestions is true, otherwise from what the checker offered with the error.
void TKoSpellerDialog::ErrorView(const QString& message, bool suggestions, bool engineWordFirst)
{
    const int status = m_status;
    InfoMsg->setText(message);
    ShowStretch();
    CancelEdit->hide();
    DelButton->hide();
    ChangeButton->show();
    ChangeAllButton->show();
    SkipButton->show();
    SkipButton->setEnabled(true);
    SkipAllButton->setEnabled(status == ssUnknownWord);
    AddButton->setEnabled(status == ssUnknownWord);
    const std::vector<std::string>& offered = m_checker.BufferSuggestions();
    if (suggestions) {
        std::vector<std::string> list;
        m_checker.GetSuggestions(m_checker.FlaggedText(), list);
        // The checker's own word goes to the top unless the dictionary already lists it; then it
        // keeps its place there.
        if (engineWordFirst && !offered.empty() && std::find(list.begin(), list.end(), offered.front()) == list.end())
            list.insert(list.begin(), offered.front());
        // A wrong capital: the right one when the dictionary offers none.
        if (status == ssErrorCapitalization && list.empty())
            list = offered;
        SetSuggestions(list);
    } else if (status == ssNoSentenceStartCap) {
        SetSuggestions(offered.empty() ? std::vector<std::string>{} : std::vector<std::string>{offered.front()});
    } else if (status == ssExtraSpaces) {
        // When the checker offers nothing, the correction is worked out from the stretch itself.
        SetSuggestions({offered.empty() ? CollapseExtraSpaces(m_checker.FlaggedText()) : offered.front()});
    }
    // An abbreviation leaves the list as it stands.
    const bool any = Variants->count() > 0;
    // With an empty list this button stays off until the user types in the line;
    // MisspellingChanged then enables it.
    ChangeButton->setEnabled(any);
    Variants->setEnabled(any);
    ChangeAllButton->setEnabled(any && status == ssUnknownWord);
    Label2->setText(any ? QStringLiteral("Remplazar la palabra en rojo o bien escoja una sugerencia:")
                        : QStringLiteral("Remplazar la palabra en rojo."));
    ShowCompactForm();
    if (any)
        Misspelling->setFocus();
}

void TKoSpellerDialog::EditOnlyView(const QString& message)
{
    // Must come first: ErrorView sets the buttons by the list, which may still hold entries of an
    // earlier stretch, and the lines below then clear the list and switch those buttons off.
    ErrorView(message, false);
    SkipAllButton->setEnabled(false);
    AddButton->setEnabled(false);
    Variants->clear();
    Variants->setEnabled(false);
    ChangeButton->setEnabled(false);
    ChangeAllButton->setEnabled(false);
    Label2->setText(QStringLiteral("Remplazar la palabra en rojo."));
}

void TKoSpellerDialog::RepeatedWordView()
{
    InfoMsg->setText(QStringLiteral("Palabra repetida:"));
    ShowStretch();
    Variants->clear();
    Variants->setEnabled(false);
    DelButton->show();
    DelButton->setEnabled(true);
    // Deleting takes the place of changing here. If the user edits the line instead,
    // MisspellingChanged brings ChangeButton back and hides DelButton.
    ChangeButton->hide();
    ChangeAllButton->setEnabled(false);
    SkipAllButton->setEnabled(false);
    AddButton->setEnabled(false);
    SkipButton->show();
    SkipButton->setEnabled(true);
    CancelEdit->hide();
    ShowCompactForm();
}

// --- editing the red stretch -----------------------------------------------------------

std::string TKoSpellerDialog::EditedRun() const { return Ss(m_run); }

void TKoSpellerDialog::MisspellingChanged()
{
    if (m_programChange || !m_checking)
        return;
    // Text and caret are taken before PaintLine rewrites the line and moves the caret.
    const QString now = Misspelling->toPlainText();
    const int cursor = Misspelling->textCursor().position();
    // Only the stretch between the protected parts may change.
    const bool kept = now.size() >= m_before.size() + m_after.size() && now.startsWith(m_before) &&
                      now.endsWith(m_after);
    if (!kept) {
        PaintLine(m_run);
        return;
    }
    // With "cd " before and "." after, the text "cd xy." yields the stretch "xy". Painting it
    // again turns newly typed characters red.
    const QString run = now.mid(m_before.size(), now.size() - m_before.size() - m_after.size());
    PaintLine(run);
    QTextCursor c = Misspelling->textCursor();
    // PaintLine left the caret behind the stretch, which would disturb typing in its middle; the
    // user's place is restored, held within the stretch.
    c.setPosition(std::clamp(cursor, static_cast<int>(m_before.size()), static_cast<int>(m_before.size() + run.size())));
    m_programChange = true;
    Misspelling->setTextCursor(c);
    m_programChange = false;
    // The button states are saved at the first change only. Saving them again would store the
    // states of the edit itself, and CancelEditClick could not bring back the view.
    if (m_editing)
        return;
    m_editing = true;
    CancelEdit->show();
    m_saved.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{ChangeButton, ChangeAllButton, SkipAllButton, SkipButton,
                                                      AddButton, DelButton, Variants})
        m_saved.push_back({w, w->isVisibleTo(this), w->isEnabled()});
    ChangeButton->show();
    ChangeButton->setEnabled(true);
    ChangeAllButton->setEnabled(false);
    SkipAllButton->setEnabled(false);
    AddButton->setEnabled(false);
    DelButton->hide();
}

void TKoSpellerDialog::CancelEditClick()
{
    if (!m_editing)
        return;
    // Goes back to the stretch as flagged, not to the last accepted typing, and then puts the
    // buttons back as they were before the edit.
    PaintLine(m_flagged);
    for (const TSavedState& s : m_saved) {
        s.widget->setVisible(s.visible);
        s.widget->setEnabled(s.enabled);
    }
    m_saved.clear();
    m_editing = false;
    CancelEdit->hide();
}

void TKoSpellerDialog::VariantClicked()
{
    // Outside an edit a click merely selects the suggestion for ChangeClick. During an edit its
    // text replaces the red stretch and can be edited further.
    if (!m_editing)
        return;
    if (QListWidgetItem* item = Variants->currentItem())
        PaintLine(item->text());
}

// --- the buttons ----------------------------------------------------------------------------

std::string TKoSpellerDialog::SelectedSuggestion() const
{
    QListWidgetItem* item = Variants->currentItem();
    return item ? Ss(item->text()) : std::string();
}

void TKoSpellerDialog::ChangeClick()
{
    if (!m_checking)
        return;
    // An edited stretch takes precedence over the list. It is read before ContinueCheck, which may
    // paint another one. Without an edit, an unknown word goes through ChangeOnce and other errors
    // through Replace.
    if (m_editing) {
        const std::string run = EditedRun();
        m_editing = false;
        CancelEdit->hide();
        m_checker.Replace(run);
    } else if (m_status == ssUnknownWord) {
        m_checker.ChangeOnce(SelectedSuggestion());
    } else {
        m_checker.Replace(SelectedSuggestion());
    }
    ContinueCheck();
}

void TKoSpellerDialog::ChangeAllClick()
{
    if (!m_checking)
        return;
    const std::string replacement = m_editing ? EditedRun() : SelectedSuggestion();
    m_editing = false;
    CancelEdit->hide();
    m_checker.ChangeAlways(replacement);
    ContinueCheck();
}

void TKoSpellerDialog::Act(void (TKoHunspellChecker::*action)())
{
    if (!m_checking)
        return;
    // Skipping, adding and deleting concern the stretch as flagged, so an unfinished edit is
    // dropped.
    m_editing = false;
    CancelEdit->hide();
    (m_checker.*action)();
    ContinueCheck();
}

// --- modeless: the user worked in the document -------------------------------------

void TKoSpellerDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Counts only when another window of this application takes over. If the user switches to
    // another program, activeWindow is null and the view stays as it is. A modal dialog is left
    // out.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_checking && !m_checker.ModalDialog &&
        QApplication::activeWindow() && QApplication::activeWindow() != this)
        Deactivated();
}

void TKoSpellerDialog::Deactivated()
{
    // The check is suspended, not ended: m_checking stays true and Bresume continues it. The
    // stretch shown may no longer fit the document, so its actions are switched off and the line
    // is emptied.
    Bresume->show();
    for (QWidget* w : std::initializer_list<QWidget*>{DelButton, ChangeButton, ChangeAllButton, SkipButton,
                                                      SkipAllButton, AddButton})
        w->setEnabled(false);
    Variants->clear();
    m_programChange = true;
    Misspelling->clear();
    m_programChange = false;
    m_editing = false;
    CancelEdit->hide();
}

void TKoSpellerDialog::reject()
{
    if (!m_checking) {
        QDialog::reject();
        return;
    }
    // Finish closes the window through done, not reject, so this method is not entered again.
    m_checker.RequestStop();
    Finish();
}

bool TKoSpellerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel1 && event->type() == QEvent::MouseButtonDblClick) {
        done(QDialog::Rejected);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
