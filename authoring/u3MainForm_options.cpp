// The program options the window applies (the book's cache and undo depth,
// the save reminder, the page view's quotes, the picture and backup
// switches, the left border, the browser preview items), the HTML
// exporter's options from the book or the settings, and the skin picture
// behind the ruler, the toolbars and the panels.
#include "authoring/u3MainForm.h"

#include "authoring/u3MainForm_guards.h"
#include "authoring/u3Start.h"
#include "authoring/uFileDialogs.h"
#include "authoring/uPageCommands.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/KoRuler.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "platform/Picture.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QToolBar>

#include <cstdlib>
#include <exception>

namespace {

// The whole text has to be a decimal number: "12" gives 12, while "", "abc" and "12px" all give
// the fallback.
int OptionsNumber(const std::string& text, int fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so anything left before the terminator
    // means that the text was no plain number.
    return end && *end == '\0' ? static_cast<int>(value) : fallback;
}

// True at 8 bits per pixel or fewer; without a primary screen the answer is false, so ApplySkin
// goes ahead.
bool OptionsLowColour()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8;
}

// Each description is followed by its patterns, parted by bars. The á is written as its two UTF-8
// bytes; the second escape ends at the g, which is no hex digit, whereas a letter from a to f
// there would be read as part of it.
const char* const kSkinFilter = "Im\xC3\xA1genes|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.ico;*.emf;*.wmf|Todos|*.*";

} // namespace

// --- program options ------------------------------------------------------------------

void TMainForm::ApplyBookAndReminderOptions()
{
    m_mainNXHset->MaxCacheImg = ReadOptionNumber("maxCacheImg", 20);
    m_mainNXHset->SetUndoDeep(ReadOptionNumber("undoDeep", 20));
    // Only "1" turns the reminder on; an option that is unset or holds other text passes the
    // interval 0 below.
    if (ReadOption("PromemSave") == "1") {
        int minutes = OptionsNumber(ReadOption("TimeSave"), 5);
        // Text that is no number has already become 5; this catches numbers such as "0" or "-3",
        // since 0 is the value passed for a reminder that is off.
        if (minutes <= 0)
            minutes = 5;
        SetSaveReminderInterval(minutes);
    } else {
        SetSaveReminderInterval(0);
    }
}

void TMainForm::ApplyViewOptions()
{
    // A help viewer skips the quote, image name and backup options, but still gets the left border
    // and the browser items.
    if (!m_helpViewer) {
        if (m_editor)
            m_editor->AutoEngQuote = ReadOption("Virgolette") == "1";
        m_mainNXHset->ImageNameAsText = ReadOption("Alt") == "1";
        // Backups are on unless the option says "0", so an unset option keeps them; the two
        // options above need an explicit "1".
        m_mainNXHset->KeepBackup = ReadOption("Bak") != "0";
    }
    if (m_leftBorder)
        m_leftBorder->setVisible(ReadOption("BordoSx") == "1");
    RebuildBrowserItems();
}

void TMainForm::ApplySearchWindowsOption()
{
    if (TSearchCommands* search = SearchCommands())
        search->ApplyStayOnTopOption();
    if (TPageCommands* pages = PageCommands())
        pages->ApplyStayOnTopOption();
}

// Can run again at any time: it first removes the entries an earlier run made, then builds them
// from the settings.
void TMainForm::RebuildBrowserItems()
{
    QMenu* preview = Menu("Anteprima1");
    QAction* separator = Item("N28");
    if (!preview || !separator)
        return;
    // A missing, unreadable or negative number counts as no browsers, which also hides the
    // separator.
    const int count = std::max(0, OptionsNumber(ReadSetting("Browser", "num"), 0));
    separator->setVisible(count > 0);
    // Every entry after N28 goes; the browsers' entries are made again.
    bool after = false;
    // actions() returns a list of its own, so removing entries from the menu doesn't disturb this
    // loop.
    for (QAction* entry : preview->actions()) {
        if (after) {
            preview->removeAction(entry);
            // removeAction only takes the entry off the menu. Deletion waits for the event loop,
            // so an entry whose signal is still being handled isn't destroyed under it.
            entry->deleteLater();
        } else if (entry->objectName().toLower() == QLatin1String("n28")) {
            // Set only once N28 itself has been passed, so the separator stays; an entry added to
            // the menu by hand after it would be removed.
            after = true;
        }
    }
    for (int i = 0; i < count; ++i) {
        const QString name =
            QString::fromStdString(ReadSetting("Browser\\" + std::to_string(i), "Name"));
        // Each browser gets two entries with the same Tag, its index in the settings; the object
        // names tell them apart. Two browsers give BrowserPage0, BrowserBook0, BrowserPage1 and
        // BrowserBook1, in that order.
        QAction* page = preview->addAction(QStringLiteral("La p\u00E1gina actual en") + name);
        page->setProperty("Tag", i);
        page->setObjectName(QStringLiteral("BrowserPage%1").arg(i));
        QAction* book = preview->addAction(QStringLiteral("Todo el hipertexto en") + name);
        book->setProperty("Tag", i);
        book->setObjectName(QStringLiteral("BrowserBook%1").arg(i));
    }
}

// --- the HTML exporter ------------------------------------------------------------------

void TMainForm::ConfigureHtmlExporter()
{
    TNXHtoHtml& html = *m_mainNXHtoHtml;
    TNXHoggetto* properties = m_mainNXHset->GetPropertiesObject();
    // The book is the source as soon as it holds expOrigName with any text, even "0", or when the
    // settings switch expGlobal off.
    const bool fromBook = (properties && !properties->GetProperty("expOrigName").empty()) ||
                          ReadSetting("htmlexp", "expGlobal") == "0";
    // Options read through this come from one source and are never mixed: a property missing in
    // the book gives an empty text, not the value from the settings.
    auto value = [&](const char* name) {
        if (fromBook)
            return properties ? properties->GetProperty(name) : std::string();
        return ReadSetting("htmlexp", name);
    };
    html.ExpOrigName = value("expOrigName") == "1";
    html.ExpOrigHtml = value("expOrigHtml") == "1";
    html.ExpSepImage = value("expSepImage") == "1";
    html.ExpSepKeys = value("expSepKeys") == "1";
    // An empty value leaves this switch on, as with ExpMetaKey and ExpAlt; the switches compared
    // with "1" are off when empty.
    html.ExpMetaTitle = value("expMetaTitle") != "0";
    html.ExpMetaKey = value("expMetaKey") != "0";
    html.ExpCompatibleOB = value("expCompatibleOB") == "1";
    html.ExpAlt = value("expAlt") != "0";
    html.ExpTipoExt = OptionsNumber(value("expTipoExt"), 0);
    html.ExpImages = value("expImages");
    html.ExpKeys = value("expKeys");
    html.ExpKMain = value("expKMain");
    // The domain is asked of the book whichever source was chosen above.
    html.ExpDomain = properties ? properties->GetProperty("expDomain") : std::string();
    html.ExportPrefixCache = m_mainNXHset->GetExpPrefix();
    if (html.ExpImages.empty())
        html.ExpImages = "images";
    if (html.ExpKeys.empty())
        html.ExpKeys = "util";
    if (html.ExpKMain.empty())
        html.ExpKMain = "/";
    // Without a domain in the book, the "www" of the selected ftpnet entry is used, entry 0 if
    // none is selected, and a fixed placeholder if that is empty too.
    if (html.ExpDomain.empty()) {
        const int selected = OptionsNumber(ReadSetting("ftpnet", "NumSelectedConf0"), 0);
        html.ExpDomain = ReadSetting("ftpnet\\" + std::to_string(selected), "www");
        if (html.ExpDomain.empty())
            html.ExpDomain = "tobeconfigured";
    }
}

// --- skin -------------------------------------------------------------------------------------

void TMainForm::SetSkinBackground(const QImage& image)
{
    if (m_ruler)
        m_ruler->SetBackground(image);
    if (m_leftBorder)
        m_leftBorder->SetBackground(image);
    for (auto& [name, bar] : m_toolbars)
        if (bar)
            bar->SetBackground(image);
    update();
}

// A missing or unnamed file applies a null picture, while a file that fails to load keeps the skin
// shown before. At low colour nothing changes at all.
void TMainForm::ApplySkin()
{
    if (OptionsLowColour())
        return;
    const std::string file = ReadOption("skinf");
    QImage picture;
    if (!file.empty() && QFileInfo(QString::fromStdString(file)).isFile()) {
        try {
            TPicture loaded;
            loaded.LoadFromFile(file);
            picture = loaded.Image().convertToFormat(QImage::Format_RGB32);
            if (picture.isNull())
                return; // a picture that cannot be converted leaves the backgrounds
        } catch (const std::exception&) {
            return;
        }
    }
    // Reached only when loading succeeded or no file was found, so m_skinImage and the backgrounds
    // change together.
    m_skinImage = picture;
    SetSkinBackground(picture);
}

void TMainForm::Skin1Click()
{
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard)
        return;
    const std::string current = ReadOption("skinf");
    TFileDialogRequest request;
    request.filter = kSkinFilter;
    if (!current.empty() && QFileInfo(QString::fromStdString(current)).isFile()) {
        request.initialDir = QFileInfo(QString::fromStdString(current)).absolutePath().toStdString();
        request.fileName = current;
    } else {
        request.initialDir = ProgramFolder();
    }
    const TFileDialogAnswer answer = RunFileDialog(request);
    // A cancelled dialog empties the option as well, so cancelling takes the skin away.
    if (answer.ok && QFileInfo(QString::fromStdString(answer.fileName)).isFile())
        WriteOption("skinf", answer.fileName);
    else
        WriteOption("skinf", "");
    // ApplySkin reads the file name from the option, so the option has to be written first.
    ApplySkin();
}

// Flips the check mark itself and stores the new state, so a caller must not have flipped it
// already.
void TMainForm::Debugger1Click()
{
    QAction* item = Item("Debugger1");
    if (!item)
        return;
    item->setChecked(!item->isChecked());
    WriteOption("dbdebuggerwin", item->isChecked() ? "1" : "0");
}

void TMainForm::ConnectOptionItems()
{
    if (QAction* skin = Item("Skin1")) {
        skin->setEnabled(true);
        connect(skin, &QAction::triggered, this, [this] { Skin1Click(); });
    }
    if (QAction* debugger = Item("Debugger1")) {
        debugger->setCheckable(true);
        debugger->setVisible(false);
        connect(debugger, &QAction::triggered, this, [this, debugger] {
            // Qt has checked the item before this runs. From unchecked: Qt checks it, this line
            // unchecks it, Debugger1Click checks it again and stores "1".
            debugger->setChecked(!debugger->isChecked()); // the handler toggles it
            Debugger1Click();
        });
    }
}

const QImage& TMainForm::SkinImage() const { return m_skinImage; }
