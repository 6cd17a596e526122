/*
 * Runs searches through one find dialog that it makes on first need and drives by property and
 * method name, without calling its search code directly. Menu and toolbar actions go through
 * OpenFind, which picks the tab, or through the repeat commands, which press the dialog's own
 * buttons. The event filter serves both the dialog, whose activation borrows the clipboard keys,
 * and the quick-search box, whose Enter key starts a search. Methods that use m_find first check
 * it or call EnsureDialog; Present relies on its callers for that.
 */
#include "authoring/uSearchCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uPageCommands.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "dialogs/u3trovaF.h"
#include "platform/ModalFront.h"
#include "platform/ToolWindow.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QVariant>

#include <iterator>

namespace {

const char* const kFindDialog = "TFcerca";
// This caption and the text below are compared with what the dialog and the status bar show,
// accents and spaces included; a different wording there would make QuickSearchKeyPress misread
// the result.
const char* const kFoundCaption = "&Seguir en la página  F3";
const char* const kBookDone = "Búsqueda de hipertexto completa";
// The Edit menu's clipboard items, whose keys the find window takes while
// it is active.
const char* const kSearchClipboardItems[] = {"EditCopyItem", "EditPasteItem", "EditCutItem"};

} // namespace

TSearchCommands::TSearchCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"Cercasostituisci1"}, kFindDialog, [this](QAction*) { OpenFind("TSparola", true); });
    ConnectDialog({"Cercaconoperatori1"}, kFindDialog, [this](QAction*) { OpenFind("TSparola", false); });
    ConnectDialog({"CercaSostituisci2"}, kFindDialog, [this](QAction*) { OpenFind("TSsost", false); });
    ConnectDialog({"CercaKeyButton", "Cercaperparolachiave1"}, kFindDialog,
                  [this](QAction* item) { KeywordSearch(item); });
    ConnectDialog({"Ripetiultimaricerca1"}, kFindDialog, [this](QAction*) { FindAgainInPage(); });
    ConnectDialog({"Ripetinellipertesto1"}, kFindDialog, [this](QAction*) { FindAgainInBook(); });
    const std::pair<const char*, QKeySequence> keys[] = {
        {"Cercasostituisci1", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"CercaSostituisci2", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"Cercaperparolachiave1", QKeySequence(Qt::CTRL | Qt::Key_F3)},
        {"Ripetiultimaricerca1", QKeySequence(Qt::Key_F3)},
        {"Ripetinellipertesto1", QKeySequence(Qt::Key_F4)},
    };
    for (const auto& [name, key] : keys)
        if (QAction* item = m_form.Item(name))
            item->setShortcut(key);
}

TSearchCommands::~TSearchCommands()
{
    // Members are destroyed in reverse order, m_lentKeys before m_find, so a Hide event from the
    // dying dialog would otherwise reach LendClipboardKeys when its key lists are gone.
    if (m_find)
        m_find->removeEventFilter(this);
}

bool TSearchCommands::EnsureDialog()
{
    // Everything in this block happens once per dialog; later calls find it made and return true.
    // When the factory gives none, m_find stays empty and the next call tries again.
    if (!m_find) {
        m_find = DialogFactories::Create(kFindDialog, nullptr, m_form.Editor());
        if (!m_find)
            return false;
        // A search or replacement holds the save reminder off while it runs.
        if (auto* find = qobject_cast<TFcerca*>(m_find.get())) {
            connect(find, &TFcerca::CommandRunning, this,
                    [this](bool running) { m_form.SaveReminderAllowed = !running; });
            // A word outside the page's main text is looked for with the
            // frames switched off.
            find->SetFramesOffHook([this] {
                QAction* button = m_form.Item("NestedButton");
                TPageCommands* pages = m_form.PageCommands();
                if (!button || !pages)
                    return;
                // setChecked does not emit the action's triggered signal, so the click handler is
                // called by hand, after the button has its new state.
                button->setChecked(false);
                pages->NestedButtonClick();
            });
        }
        m_find->installEventFilter(this);
        m_find->setWindowFlag(Qt::WindowStaysOnTopHint, ReadOption("CercaTop") == "1");
        new platform::TToolWindow(m_find.get(), &m_form, platform::TToolWindow::TButtons::CloseOnly);
    }
    return true;
}

void TSearchCommands::ApplyStayOnTopOption()
{
    if (!m_find)
        return;
    // Hiding first sends the Hide event through eventFilter, which gives the clipboard keys back
    // to the Edit menu. The window stays hidden until a command presents it again.
    m_find->hide();
    m_find->setWindowFlag(Qt::WindowStaysOnTopHint, ReadOption("CercaTop") == "1");
}

void TSearchCommands::BookReplaced()
{
    // A std::exception from the clearing ends here, so the caller's work on the new book goes on.
    try {
        Call("ClearBookResults");
    } catch (const std::exception&) {
    }
}

QString TSearchCommands::ActivePage() const
{
    return m_find ? m_find->property("ActivePage").toString() : QString();
}

void TSearchCommands::Call(const char* operation)
{
    // The lookup needs the full signature, "BsostClick()" for "BsostClick", so only operations
    // without parameters can be called. An operation that the dialog lacks, or a missing dialog,
    // makes the call do nothing.
    if (m_find && m_find->metaObject()->indexOfMethod((std::string(operation) + "()").c_str()) >= 0)
        QMetaObject::invokeMethod(m_find.get(), operation);
}

void TSearchCommands::OpenFind(const char* tab, bool find)
{
    if (CheckResources(true) || !EnsureDialog())
        return;
    // With find true the on-top flag is set or cleared to match the maximised state; with false it
    // stays as it was.
    if (find) {
        const bool onTop = m_form.isMaximized();
        if (m_find->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
            platform::setStaysOnTop(m_find.get(), onTop);
    }
    // The tab is chosen before Present, which puts the keyboard in the search box once the window
    // is shown.
    m_find->setProperty("ActivePage", QString::fromLatin1(tab));
    Present();
}

void TSearchCommands::Present()
{
    platform::TToolWindow::Present(m_find.get());
    Call("FocusSearchBox");
}

void TSearchCommands::KeywordSearch(QAction* sender)
{
    // A null sender counts as the menu, as when a secondary window asks. In a book with no
    // keywords the toolbar button opens "TSparola", while the menu still opens "TSkey".
    const bool toolbar = sender && sender->objectName() == QLatin1String("CercaKeyButton");
    const bool noKeywords = m_form.mainNXHset().LiveObjectCount(T(TOggettiHel::keyword)) == 0;
    OpenFind(toolbar && noKeywords ? "TSparola" : "TSkey", false);
}

void TSearchCommands::FindAgainInPage()
{
    // Without a dialog there is no earlier search to repeat, so the key opens the word search
    // instead.
    if (!m_find) {
        OpenFind("TSparola", true);
        return;
    }
    // On the replace tab the key repeats the replacement, and only in an editor that can be
    // written to.
    if (ActivePage() != QLatin1String("TSsost"))
        Call("BCNellaPaginaClick");
    else if (m_form.Editor() && !m_form.Editor()->ReadOnly())
        Call("BsostClick");
}

void TSearchCommands::FindAgainInBook()
{
    if (!m_find) {
        OpenFind("TSparola", true);
        return;
    }
    // The replace tab has no book-wide repeat: in a read-only editor the dialog changes to the
    // word tab and waits for the user, in a writable one nothing happens.
    if (ActivePage() != QLatin1String("TSsost")) {
        Call("BContinuaNellIpertestoClick");
    } else if (m_form.Editor() && m_form.Editor()->ReadOnly()) {
        m_find->setProperty("ActivePage", QStringLiteral("TSparola"));
        Present();
        if (!m_find->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            m_form.showNormal();
    }
}

void TSearchCommands::AttachQuickSearch(QLineEdit* box)
{
    // eventFilter knows the box by its object name, so a box not named "QuickSearch" gets no
    // search on Enter.
    if (box)
        box->installEventFilter(this);
}

void TSearchCommands::LendClipboardKeys(bool toFind)
{
    // Deactivating and hiding the dialog can both ask for the keys back, and the second request
    // must do nothing. Lending twice would be worse: the saved keys would be overwritten by the
    // emptied lists.
    if (toFind == m_keysLent)
        return;
    m_keysLent = toFind;
    for (size_t i = 0; i < std::size(kSearchClipboardItems); ++i) {
        QAction* item = m_form.Item(kSearchClipboardItems[i]);
        if (!item)
            continue;
        if (toFind) {
            // Saved under the item's index in kSearchClipboardItems; m_lentKeys has three places,
            // so a fourth item needs a larger array.
            m_lentKeys[i] = item->shortcuts();
            item->setShortcuts({});
        } else {
            item->setShortcuts(m_lentKeys[i]);
            m_lentKeys[i].clear();
        }
    }
    if (QMenu* menu = m_form.Menu("EditMenu"))
        menu->setEnabled(!toFind);
}

bool TSearchCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (m_find && watched == m_find.get()) {
        // While the find window is active the clipboard keys act in its boxes.
        if (event->type() == QEvent::WindowActivate)
            LendClipboardKeys(true);
        else if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide)
            LendClipboardKeys(false);
    }
    if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("QuickSearch")) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return QuickSearchKeyPress(qobject_cast<QLineEdit*>(watched));
    }
    return TCommandGroup::eventFilter(watched, event);
}

bool TSearchCommands::QuickSearchKeyPress(QLineEdit* box)
{
    // False lets the key go on to the box as usual.
    if (!box || box->text().isEmpty() || !EnsureDialog())
        return false;
    m_find->setProperty("Edit2", box->text());
    Call("BCNellaPaginaClick");
    bool consumed = true;
    // The page search reports through its button: this caption means the word was found in the
    // page. With another caption the search goes on through the book, and the key is left unused
    // only if the status bar then says that the book is done.
    if (m_find->property("BCNellaPaginaCaption").toString() != QString::fromUtf8(kFoundCaption)) {
        Call("BContinuaNellIpertestoClick");
        const bool simple = m_form.StatusSimple();
        const QLabel* label = m_form.m_statusSimple.data();
        consumed = !(simple && label && label->text() == QString::fromUtf8(kBookDone));
    }
    // The searches may have moved the keyboard, and the next Enter must reach the box again.
    box->setFocus();
    return consumed;
}
