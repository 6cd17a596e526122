/*
 * Keeps the secondary windows of the main view and sends link targets to them. FindOrCreate is the
 * one place where windows are made and listed; the list holds QPointers, which turn null once a
 * closed window has been freed through the event loop. The other methods go through Windows(),
 * which leaves out the freed ones.
 */
#include "dialogs/uSecondaryWindowList.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3separatoF.h"

#include <QString>

TSecondaryWindowList::TSecondaryWindowList(TInsiemeCornici* mainEditor, QObject* parent)
    : QObject(parent), m_mainEditor(mainEditor)
{
}

TSecondaryWindowList::~TSecondaryWindowList()
{
    // Entries of windows already freed are null, and deleting null does nothing.
    for (const QPointer<TFseparato>& w : m_windows)
        delete w.data();
}

// Callers loop over this copy, so a window added to the list during a loop does not disturb it.
std::vector<TFseparato*> TSecondaryWindowList::Windows() const
{
    std::vector<TFseparato*> out;
    for (const QPointer<TFseparato>& w : m_windows)
        if (w)
            out.push_back(w.data());
    return out;
}

TFseparato* TSecondaryWindowList::FindOrCreate(const std::string& name)
{
    // These two names always make a fresh window; any other name is reused without regard to case,
    // so "Notes" finds a window called "notes".
    if (name != "<<<new" && name != "<<<pop")
        for (TFseparato* w : Windows())
            if (QString::fromStdString(w->GetWindowName()).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return w;
    auto* window = new TFseparato(m_mainEditor);
    // Freed windows are dropped from the list here, each time one is added, so it does not grow
    // with every window ever opened.
    std::erase_if(m_windows, [](const QPointer<TFseparato>& w) { return w.isNull(); });
    m_windows.emplace_back(window);
    // The window tells of its close later; it is freed then.
    connect(window, &TFseparato::Closed, this, [](TFseparato* closed) { closed->deleteLater(); },
            Qt::QueuedConnection);
    return window;
}

// The first window in opening order that knows the name wins; window is set together with the
// result and stays null when nothing is found.
QObject* TSecondaryWindowList::FindTarget(const std::string& name, TFseparato*& window)
{
    window = nullptr;
    for (TFseparato* w : Windows())
        if (QObject* found = w->FindTargetByName(name)) {
            window = w;
            return found;
        }
    return nullptr;
}

// Closes only the first match. The window stays in the list until its deferred deletion has run.
bool TSecondaryWindowList::CloseNamed(const std::string& name)
{
    for (TFseparato* w : Windows())
        if (QString::fromStdString(w->GetWindowName()).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) {
            w->close();
            return true;
        }
    return false;
}

void TSecondaryWindowList::ShowLinkTarget(TNXHoggetto& link, TNXHoggetto* target, TNXHbox* box)
{
    const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link.Rec());
    bool found = false;
    // The bytes are held in a local because record points into them; they must outlive the calls
    // below. A null record means the link has no window data.
    const std::string bytes = SpecialLinkWindow(link, found).ToBytes();
    const std::string* record = found ? &bytes : nullptr;
    using namespace SpecialLink;
    // Other display kinds, and popups without a box to place them at, open nothing.
    if (r.Display == OwnWindow) {
        TFseparato* w = FindOrCreate(r.Name);
        w->ApplyWindowData(record, r.Name);
        w->ShowTarget(nullptr, target, r.Anchor, TFseparato::NoToolbar, r.Appear);
    } else if (r.Display == NewBrowserWindow) {
        FindOrCreate("<<<new")->ShowTarget(nullptr, target, r.Anchor, TFseparato::Normal, r.Appear);
    } else if ((r.Display == Popup || r.Display == MouseOverPopup) && box) {
        TFseparato* w = FindOrCreate("<<<pop");
        w->ApplyWindowData(record, r.Name);
        // The popup takes its place from the clicked box before its target is shown.
        w->PlacePopupAtClick(box);
        w->ShowTarget(nullptr, target, r.Anchor, TFseparato::Popup, r.Appear);
    }
}

void TSecondaryWindowList::ShowInNamedWindow(const std::string& name, TNXHoggetto* target, int32_t anchor,
                                             bool frameSet)
{
    TFseparato* window = nullptr;
    if (QObject* found = FindTarget(name, window); found && window) {
        // When the name belongs to the window itself and not to a frame inside it, null is passed
        // as the frame.
        window->ShowTarget(found == window ? nullptr : found, target, anchor, TFseparato::KeepKind, frameSet ? 1 : 0);
        return;
    }
    window = FindOrCreate(name);
    window->ApplyWindowData(nullptr, name);
    window->ShowTarget(nullptr, target, anchor, TFseparato::NoToolbar, frameSet ? 1 : 0);
    window->ApplyWindowData(nullptr, name);
}

void TSecondaryWindowList::BeforeMainBookChange()
{
    // The try stands inside the loop, so a window that throws does not keep the others from being
    // told.
    for (TFseparato* w : Windows())
        try {
            w->BeforeMainBookChange();
        } catch (...) {
        }
}

void TSecondaryWindowList::AfterMainBookChange()
{
    // The list is read afresh, so a window freed since BeforeMainBookChange is not called again.
    for (TFseparato* w : Windows())
        try {
            w->AfterMainBookChange();
        } catch (...) {
        }
}
