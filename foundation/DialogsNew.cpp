/*
 * Runs Qt file dialogs and a small prompt box modally and hands their results back as std::string
 * values. Filter texts go through SplitFilter and QtNameFilters, and both file dialog families
 * pack their settings into a FileDialogSetup that setUp applies to a QFileDialog on the stack.
 * RunPlain then simply executes it, while TKovoOpenDialog connects its signals to events and runs
 * it through TaskModalDialog, which adds centring, OnShow and OnClose. While that dialog is open,
 * m_open redirects FileName and FilterIndex to its live state; the stored name and filter index
 * take over the user's choice after acceptance. InputPrompt builds its own form and shares just
 * the ShowWatcher.
 */
#include "foundation/DialogsNew.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

using tome::text::qs;

using tome::text::ss;

// Strips blanks and tabs from both ends, no other white space. A text of nothing else gives an
// empty string.
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Keeps empty parts and returns at least one: "a||b" gives "a", "" and "b", and a trailing
// separator adds an empty last part. SplitFilter relies on this to keep descriptions and patterns
// in step.
std::vector<std::string> splitOn(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto at = s.find(separator, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Everything a file dialog is set up from.
struct FileDialogSetup {
    bool save = false;
    TOpenOptions options;
    std::string filter, initialDir, fileName, title, defaultExt;
    int filterIndex = 1;   // counted from 1
};

// Filters are installed before one is selected, and the directory is set before the file name is
// proposed. Empty texts are skipped, which leaves Qt's own defaults in place.
void setUp(QFileDialog& dialog, const FileDialogSetup& s)
{
    dialog.setAcceptMode(s.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Multiple selection applies to opening only and wins over ofFileMustExist, since
    // ExistingFiles already demands that the files exist.
    if (s.options.Contains(ofAllowMultiSelect) && !s.save)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (s.options.Contains(ofFileMustExist))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative of ours: it suppresses the overwrite question, so it is on when
    // ofOverwritePrompt is absent.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !s.options.Contains(ofOverwritePrompt));
    if (!s.title.empty())
        dialog.setWindowTitle(qs(s.title));
    if (!s.defaultExt.empty())
        dialog.setDefaultSuffix(qs(s.defaultExt));
    const QStringList filters = QtNameFilters(s.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // Turns the index counted from 1 into a list position. With three filters, 2 gives
        // position 1, while 0 or 4 fall back to the first filter.
        const int index = s.filterIndex >= 1 && s.filterIndex <= filters.size() ? s.filterIndex - 1 : 0;
        dialog.selectNameFilter(filters.at(index));
    }
    if (!s.initialDir.empty())
        dialog.setDirectory(qs(s.initialDir));
    if (!s.fileName.empty())
        dialog.selectFile(qs(s.fileName));
}

// Inverse of the index step in setUp: position 0 becomes 1. An unknown filter also gives 1, and of
// two identical filter texts the first is found.
int filterIndexOf(const QFileDialog& dialog, const QString& nameFilter)
{
    const int at = dialog.nameFilters().indexOf(nameFilter);
    return at < 0 ? 1 : at + 1;
}

// Calls a function when the watched window is shown for the first time.
class ShowWatcher : public QObject {
public:
    // The watcher is a child of the window it watches, so callers create it with new and never
    // delete it.
    ShowWatcher(QObject* watched, std::function<void()> onShow) : QObject(watched), m_onShow(std::move(onShow))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_onShow) {
            watched->removeEventFilter(this);
            // The function is moved out and the member cleared before the call, so another show
            // event raised from inside it cannot run it a second time.
            auto call = std::move(m_onShow);
            m_onShow = nullptr;
            call();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onShow;
};

// The edit of a password prompt shows "#" for every character.
class HashPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// ---- Filters ---------------------------------------------------------------

std::vector<TFilterEntry> SplitFilter(const std::string& filter)
{
    std::vector<TFilterEntry> entries;
    if (filter.empty())
        return entries;
    const std::vector<std::string> parts = splitOn(filter, '|');
    // Steps over whole pairs: "A|*.a|B" splits into three parts and yields one entry, because B
    // has no partner. An entry whose patterns are all blank is still kept, so the positions of
    // later filters don't shift.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFilterEntry entry;
        entry.description = parts[i];
        for (const std::string& p : splitOn(parts[i + 1], ';')) {
            const std::string pattern = trimmed(p);
            if (!pattern.empty())
                entry.patterns.push_back(pattern);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Produces one name filter for each entry in the same order, which lets filter indexes be used on
// either list.
QStringList QtNameFilters(const std::string& filter)
{
    QStringList result;
    for (const TFilterEntry& entry : SplitFilter(filter)) {
        QStringList patterns;
        for (const std::string& p : entry.patterns)
            patterns << (p == "*.*" ? QStringLiteral("*") : qs(p));
        // "*.htm" takes ".html" pages too (the dialog ignores letter case).
        if (patterns.contains(QStringLiteral("*.htm"), Qt::CaseInsensitive)
            && !patterns.contains(QStringLiteral("*.html"), Qt::CaseInsensitive))
            patterns << QStringLiteral("*.html");
        // A filter needs at least one pattern here, so an entry without any matches every file.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        QString description = qs(entry.description).trimmed();
        // Qt takes the patterns from the last parentheses: a description
        // that shows exactly these patterns already keeps its own.
        QString shown = description;
        // Brings the description into the form of the pattern list for the comparison. "Pictures
        // (*.bmp;*.jpg)" becomes "Pictures (*.bmp *.jpg)" and ends with the list, so its
        // parentheses are replaced. "Pages (*.htm)" does not end with "(*.htm *.html)", so the
        // list is appended after it.
        shown.replace(QLatin1Char(';'), QLatin1Char(' '));
        shown.replace(QLatin1String("*.*"), QLatin1String("*"));
        if (shown.endsWith(list))
            result << description.left(description.lastIndexOf(QLatin1Char('('))) + list;
        else
            result << (description.isEmpty() ? list : description + QLatin1Char(' ') + list);
    }
    return result;
}

// ---- Plain open and save ---------------------------------------------------

TSimpleOpenSaveCommon::TSimpleOpenSaveCommon(QObject* owner) : QObject(owner) {}

// Leaves filterIndex at 1, so the first filter is preselected. When the user cancels, m_fileName
// keeps its earlier value.
bool TSimpleOpenSaveCommon::RunPlain(bool save)
{
    QFileDialog dialog(OwnerControl.data());
    FileDialogSetup setup;
    setup.save = save;
    setup.options = m_options;
    setup.filter = m_filter;
    setup.initialDir = m_initialDir;
    setup.fileName = m_fileName;
    setup.title = m_title;
    setup.defaultExt = m_defaultExt;
    setUp(dialog, setup);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    m_fileName = ss(chosen.front());
    return true;
}

// ---- Dialogs with events ---------------------------------------------------

TCommonDialogKo::TCommonDialogKo(QObject* owner) : QObject(owner) {}

// Uses the frame size, title bar included, and adds the screen's origin so that it works on a
// secondary screen. A 600 by 400 window on a 1920 by 1080 screen at the origin lands at x = 660
// and y = 226, a third of the free height. Without a window or a screen nothing happens.
void TCommonDialogKo::CentreDialog(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 3);
}

int TCommonDialogKo::TaskModalDialog(QDialog& dialog)
{
    // A QPointer, because the window may be destroyed while the dialog runs; it then reads as null
    // and is not activated.
    QPointer<QWidget> previous = QApplication::activeWindow();
    m_window = &dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    // exec does not return until the dialog is finished, so the work due at show time is hooked in
    // beforehand. By then the frame size can be used for centring.
    new ShowWatcher(&dialog, [this, &dialog] {
        CentreDialog(&dialog);
        if (OnShow)
            OnShow(this);
    });
    const int result = dialog.exec();
    // Cleared before OnClose, so a handler there already gets null from DialogWindow.
    m_window = nullptr;
    if (OnClose)
        OnClose(this);
    if (previous)
        previous->activateWindow();
    return result;
}

TKovoOpenDialog::TKovoOpenDialog(QObject* owner) : TCommonDialogKo(owner) {}

TKovoOpenDialog::~TKovoOpenDialog() = default;

// With several files selected in the open dialog, this is the first of them.
std::string TKovoOpenDialog::FileName() const
{
    if (m_open) {
        const QStringList chosen = m_open->selectedFiles();
        return chosen.isEmpty() ? std::string() : ss(chosen.front());
    }
    return m_fileName;
}

// The name is stored even while the dialog is open, so it remains after a cancel; acceptance
// replaces it with the chosen path.
void TKovoOpenDialog::SetFileName(const std::string& v)
{
    m_fileName = v;
    if (m_open)
        m_open->selectFile(qs(v));
}

// The live index is kept apart from the stored one, so a filter tried out in a cancelled dialog
// does not alter m_filterIndex.
int TKovoOpenDialog::FilterIndex() const
{
    return m_open ? m_liveFilterIndex : m_filterIndex;
}

void TKovoOpenDialog::SetInitialDir(const std::string& v)
{
    m_initialDir = v;
    // The size test keeps "/" intact, while "/home/" becomes "/home".
    if (m_initialDir.size() > 1 && m_initialDir.back() == '/')
        m_initialDir.pop_back();
}

bool TKovoOpenDialog::Execute()
{
    // Emptied first, so a cancelled run leaves no files from the previous one.
    m_selectedFiles.clear();
    QWidget* owner = QApplication::activeWindow();
    QFileDialog dialog(owner);
    FileDialogSetup setup;
    setup.save = m_save;
    setup.options = m_options;
    setup.filter = m_filter;
    setup.filterIndex = m_filterIndex;
    setup.initialDir = m_initialDir;
    setup.fileName = m_fileName;
    setup.title = m_title;
    setup.defaultExt = m_defaultExt;
    setUp(dialog, setup);
    if (!m_showPlacesBar)
        dialog.setSidebarUrls({});
    // Read back from the dialog, since setUp may have replaced an index out of range with the
    // first filter. It is set before the signals are connected, giving the filterSelected handler
    // a correct value to compare with.
    m_liveFilterIndex = dialog.nameFilters().isEmpty() ? m_filterIndex : filterIndexOf(dialog, dialog.selectedNameFilter());

    QObject::connect(&dialog, &QFileDialog::currentChanged, this, [this] {
        if (OnSelectionChange)
            OnSelectionChange(this);
    });
    QObject::connect(&dialog, &QFileDialog::directoryEntered, this, [this] {
        if (OnFolderChange)
            OnFolderChange(this);
    });
    QObject::connect(&dialog, &QFileDialog::filterSelected, this, [this, &dialog](const QString& nameFilter) {
        const int index = filterIndexOf(dialog, nameFilter);
        // OnTypeChange fires on a real change only, after the live index is updated, so a handler
        // that calls FilterIndex sees the new filter.
        if (index != m_liveFilterIndex) {
            m_liveFilterIndex = index;
            if (OnTypeChange)
                OnTypeChange(this);
        }
    });

    // Stays set through the whole of TaskModalDialog, so handlers, OnClose among them, read the
    // name and filter from the dialog itself. SelectedFiles is still empty then, as it is filled
    // further down.
    m_open = &dialog;
    const int result = TaskModalDialog(dialog);
    m_open = nullptr;
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    for (const QString& path : chosen)
        m_selectedFiles.push_back(ss(path));
    m_fileName = m_selectedFiles.front();
    if (!dialog.nameFilters().isEmpty())
        m_filterIndex = filterIndexOf(dialog, dialog.selectedNameFilter());
    // The extension differs from the default one the dialog proposed.
    const QString suffix = QFileInfo(chosen.front()).suffix();
    // Recomputed on each accepted run, ignoring letter case. With default "txt", "a.TXT" clears
    // the flag and "a.doc" sets it; without a default extension it is cleared.
    m_options.Set(ofExtensionDifferent,
                  !m_defaultExt.empty() && suffix.compare(qs(m_defaultExt), Qt::CaseInsensitive) != 0);
    return true;
}

// ---- The prompt box --------------------------------------------------------

bool InputPrompt(const std::string& caption, const std::string& prompt, std::string& value,
                 const std::vector<std::string>* choices, bool password)
{
    QDialog form(QApplication::activeWindow());
    form.setWindowTitle(qs(caption));
    form.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const QFontMetrics metrics(form.font());
    // Average letter width, rounded to the nearest pixel by adding half of 52 before dividing.
    const int average = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
    const int height = metrics.height();
    // Positions below are in units of a quarter of the average letter width and an eighth of the
    // font height, so the box scales with the font. With a width of 7 and a height of 16, the 180
    // by 63 form becomes 315 by 126 pixels.
    auto dx = [average](int units) { return units * average / 4; };
    auto dy = [height](int units) { return units * height / 8; };
    form.setFixedSize(dx(180), dy(63));

    auto* label = new QLabel(qs(prompt), &form);
    label->setObjectName(QStringLiteral("Prompt"));
    label->setTextFormat(Qt::PlainText);
    label->move(dx(8), dy(8));
    label->adjustSize();

    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QWidget* editor = nullptr;
    if (choices) {
        combo = new QComboBox(&form);
        combo->setEditable(true);
        for (const std::string& c : *choices)
            combo->addItem(qs(c));
        // Comes after the items, because adding the first one to an empty list selects it and puts
        // its text in the editor. The value need not be among the choices.
        combo->setEditText(qs(value));
        combo->lineEdit()->setMaxLength(255);
        combo->lineEdit()->selectAll();
        editor = combo;
    } else {
        edit = new QLineEdit(&form);
        edit->setMaxLength(255);
        edit->setText(qs(value));
        if (password) {
            auto* style = new HashPasswordStyle;
            // setStyle does not take ownership, so the edit is made the parent and deletes the
            // style along with itself.
            style->setParent(edit);
            edit->setStyle(style);
            edit->setEchoMode(QLineEdit::Password);
        }
        edit->selectAll();
        editor = edit;
    }
    editor->setObjectName(QStringLiteral("Edit"));
    // The width of 164 leaves a margin of 8 units on both sides of the form. The height comes from
    // the editor itself, as a drop-down list and a plain edit may differ.
    editor->setGeometry(dx(8), dy(19), dx(164), editor->sizeHint().height());

    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("OK"));
    // Lets Enter in the editor confirm the box.
    ok->setDefault(true);
    ok->setGeometry(dx(38), dy(41), dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // OK spans 38 to 88 and Cancel 92 to 142, which leaves 38 units free on either side, so the
    // pair is centred.
    cancel->setGeometry(dx(92), dy(41), dx(50), dy(14));
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);

    editor->setFocus();
    form.setWindowModality(Qt::ApplicationModal);
    // Centred once shown, when the frame size is available. Unlike CentreDialog, this halves the
    // free height too.
    new ShowWatcher(&form, [&form] {
        if (const QScreen* screen = form.screen()) {
            const QRect area = screen->geometry();
            const QSize size = form.frameGeometry().size();
            form.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
        }
    });
    if (form.exec() != QDialog::Accepted)
        return false;
    // Exactly one of combo and edit exists, depending on choices.
    value = ss(combo ? combo->currentText() : edit->text());
    return true;
}

// The default is written to value before the box opens, so after a cancel value holds the default
// and not what the caller had in it.
bool InputPassword(const std::string& caption, const std::string& prompt, const std::string& defaultValue,
                   std::string& value)
{
    value = defaultValue;
    return InputPrompt(caption, prompt, value, nullptr, true);
}

// As with InputPassword, a cancel returns false with the default in value. An empty list still
// gives a drop-down editor, because the address passed on is not null.
bool InputChoice(const std::string& caption, const std::string& prompt, const std::string& defaultValue,
                 std::string& value, const std::vector<std::string>& choices)
{
    value = defaultValue;
    return InputPrompt(caption, prompt, value, &choices, false);
}
