/*
 * Connects the main form's search actions and the quick-search box to a single find window,
 * created on first use. Commands set its properties and call its operations by name, then read its
 * caption or status text to learn the outcome. The event filter runs a search on Enter and
 * afterwards hands the keyboard back to the box when the page view takes it, until the user types
 * or moves away.
 */
#include "reader/uReaderSearch.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"
#include "dialogs/u3trovaF.h"
#include "platform/ToolWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QVariant>

#include <string>
#include <utility>

namespace {

const char* const kReaderFindDialog = "TFcerca";
const char* const kReaderFoundCaption = "&Seguir en la página  F3";
const char* const kReaderBookDone = "Búsqueda de hipertexto completa";

} // namespace

TReaderSearch::TReaderSearch(TMainForm& form) : QObject(&form), m_form(form)
{
    // Registration is checked once, here; a dialog registered later does not enable these actions.
    const bool ready = DialogFactories::Registered(kReaderFindDialog);
    // A null handler stands for "open the find window on the word tab"; the other entries repeat
    // the last search.
    const std::pair<const char*, void (TReaderSearch::*)()> items[] = {
        {"Cercasostituisci1", nullptr},           {"Cercaconoperatori1", nullptr},
        {"Ripetiultimaricerca1", &TReaderSearch::FindAgainInPage},
        {"Ripetinellipertesto1", &TReaderSearch::FindAgainInBook},
    };
    for (const auto& [name, handler] : items) {
        QAction* item = m_form.Item(name);
        if (!item)
            continue;
        item->setEnabled(ready);
        if (handler)
            connect(item, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
        else
            connect(item, &QAction::triggered, this, [this] { OpenFind("TSparola"); });
    }
    for (const char* name : {"CercaKeyButton", "Cercaperparolachiave1"}) {
        QAction* item = m_form.Item(name);
        if (!item)
            continue;
        item->setEnabled(ready);
        // The same command from the toolbar and from the menu differs in one way: only the toolbar
        // one may fall back to the word tab.
        const bool toolbar = std::string(name) == "CercaKeyButton";
        connect(item, &QAction::triggered, this, [this, toolbar] { KeywordSearch(toolbar); });
    }
    if (QAction* item = m_form.Item("Ripetiultimaricerca1"))
        item->setShortcut(QKeySequence(Qt::Key_F3));
    if (QAction* item = m_form.Item("Ripetinellipertesto1"))
        item->setShortcut(QKeySequence(Qt::Key_F4));
}

// Defined here, where QDialog is a complete type, because the unique_ptr member needs that to
// delete the dialog.
TReaderSearch::~TReaderSearch() = default;

bool TReaderSearch::EnsureDialog()
{
    // A failed creation leaves the pointer null, so the next command tries again.
    if (!m_find) {
        m_find = DialogFactories::Create(kReaderFindDialog, nullptr, m_form.Editor);
        if (m_find)
            new platform::TToolWindow(m_find.get(), &m_form, platform::TToolWindow::TButtons::CloseOnly);
        // A word outside the page's main text is looked for with the
        // frames switched off.
        if (auto* find = qobject_cast<TFcerca*>(m_find.get()))
            find->SetFramesOffHook([this] {
                QAction* button = m_form.Item("NestedButton");
                // The button is unchecked before the form's click handler is called, because
                // setChecked does not emit the clicked signal.
                if (!button)
                    return;
                button->setChecked(false);
                m_form.NestedButtonClick();
            });
    }
    return m_find != nullptr;
}

QString TReaderSearch::ActivePage() const
{
    return m_find ? m_find->property("ActivePage").toString() : QString();
}

void TReaderSearch::Call(const char* operation)
{
    // The lookup needs the full signature, such as "FocusSearchBox()", while invokeMethod takes
    // the bare name. An operation the dialog lacks is skipped silently.
    if (m_find && m_find->metaObject()->indexOfMethod((std::string(operation) + "()").c_str()) >= 0)
        QMetaObject::invokeMethod(m_find.get(), operation);
}

void TReaderSearch::OpenFind(const char* tab)
{
    if (!EnsureDialog())
        return;
    // The tab is set before the window is presented, so that it appears on the right one and the
    // focus request comes after the change.
    m_find->setProperty("ActivePage", QString::fromLatin1(tab));
    Present();
}

void TReaderSearch::Present()
{
    platform::TToolWindow::Present(m_find.get());
    Call("FocusSearchBox");
}

void TReaderSearch::KeywordSearch(bool toolbar)
{
    // Counts live keyword objects at each call, so the choice follows the book now open.
    const bool noKeywords = m_form.mainNXHset().LiveObjectCount(T(TOggettiHel::keyword)) == 0;
    OpenFind(toolbar && noKeywords ? "TSparola" : "TSkey");
}

void TReaderSearch::FindAgainInPage()
{
    // With no dialog there is no earlier search to repeat, so the user is asked for a word first.
    if (!m_find) {
        OpenFind("TSparola");
        return;
    }
    // On the "TSsost" tab this command does nothing, while FindAgainInBook moves to the word tab
    // instead.
    if (ActivePage() != QLatin1String("TSsost"))
        Call("BCNellaPaginaClick");
}

void TReaderSearch::FindAgainInBook()
{
    if (!m_find) {
        OpenFind("TSparola");
        return;
    }
    if (ActivePage() != QLatin1String("TSsost")) {
        Call("BContinuaNellIpertestoClick");
    } else {
        m_find->setProperty("ActivePage", QStringLiteral("TSparola"));
        Present();
    }
}

void TReaderSearch::AttachQuickSearch(QLineEdit* box)
{
    if (!box)
        return;
    // The filter recognises the box by its object name "QuickSearch"; a box with another name
    // would be enabled but never searched from.
    box->installEventFilter(this);
    box->setEnabled(DialogFactories::Registered(kReaderFindDialog));
}

bool TReaderSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->objectName() != QLatin1String("QuickSearch"))
        return QObject::eventFilter(watched, event);
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress) {
        // Any key typed in the box ends the keeping of the keyboard; a search started by this same
        // key turns it on again.
        m_boxKeepsKeys = false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The result goes straight back to Qt: true stops the key here, false lets the box handle
        // Enter itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return QuickSearchKeyPress(box);
    } else if (event->type() == QEvent::FocusOut && m_boxKeepsKeys && box) {
        // Only the view's own taking of the keyboard is undone: a click or
        // Tab elsewhere moves it as usual.
        const bool byView = static_cast<QFocusEvent*>(event)->reason() == Qt::OtherFocusReason;
        QWidget* now = QApplication::focusWidget();
        // The reason alone is not enough: the new focus widget must also be the editor or
        // something inside it.
        if (byView && now && m_form.Editor->isAncestorOf(now)) {
            QPointer<QLineEdit> guarded(box);
            // Focus is given back only after the current change has finished. By then the box may
            // be gone, hidden or disabled, or a key may have ended the wait, so all of this is
            // tested again.
            QMetaObject::invokeMethod(
                this,
                [this, guarded] {
                    if (guarded && m_boxKeepsKeys && guarded->isVisible() && guarded->isEnabled())
                        guarded->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        } else {
            m_boxKeepsKeys = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TReaderSearch::QuickSearchKeyPress(QLineEdit* box)
{
    if (!box || box->text().isEmpty() || !EnsureDialog())
        return false;
    m_find->setProperty("Edit2", box->text());
    Call("BCNellaPaginaClick");
    bool consumed = true;
    // The caption is the only sign of a hit on the page. Any other text means none was found, and
    // the search goes on through the book.
    if (m_find->property("BCNellaPaginaCaption").toString() != QString::fromUtf8(kReaderFoundCaption)) {
        Call("BContinuaNellIpertestoClick");
        // The key stays unconsumed only when the whole book has been searched to its end.
        consumed = m_find->property("StatusText").toString() != QString::fromUtf8(kReaderBookDone);
    }
    box->setFocus();
    // Set after the searches, so the view taking the keyboard later, when it shows the page found,
    // is undone by the filter.
    m_boxKeepsKeys = true;
    return consumed;
}
