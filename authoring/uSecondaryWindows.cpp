#include "authoring/uSecondaryWindows.h"

#include "authoring/u3MainForm.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3separatoF.h"
#include "pageview/uNXHCornice.h"

TSecondaryWindows::TSecondaryWindows(TMainForm& form) : QObject(&form), m_form(form)
{
    setObjectName("SecondaryWindows");
    SetDialogHost(this);
    form.mainNXHset().OnAfterNew = [this](TNXHset*) { AfterMainBookChange(); };
}

TSecondaryWindows::~TSecondaryWindows()
{
    if (&DialogHost() == this)
        SetDialogHost(nullptr);
    for (const QPointer<TFseparato>& w : m_windows)
        delete w.data();
}

std::vector<TFseparato*> TSecondaryWindows::Windows() const
{
    std::vector<TFseparato*> out;
    for (const QPointer<TFseparato>& w : m_windows)
        if (w)
            out.push_back(w.data());
    return out;
}

QWidget* TSecondaryWindows::FindOrCreateSecondaryWindow(const std::string& name)
{
    if (name != "<<<new" && name != "<<<pop")
        for (TFseparato* w : Windows())
            if (QString::fromStdString(w->GetWindowName()).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return w;
    auto* window = new TFseparato(m_form.Editor());
    m_windows.emplace_back(window);
    // The window tells of its close later; it is freed then.
    connect(window, &TFseparato::Closed, this, [](TFseparato* closed) { closed->deleteLater(); },
            Qt::QueuedConnection);
    return window;
}

QObject* TSecondaryWindows::FindTarget(const std::string& name, TFseparato*& window)
{
    window = nullptr;
    for (TFseparato* w : Windows())
        if (QObject* found = w->FindTargetByName(name)) {
            window = w;
            return found;
        }
    return nullptr;
}

bool TSecondaryWindows::CloseNamed(const std::string& name)
{
    TFseparato* window = nullptr;
    if (FindTarget(name, window) != window || !window)
        return false;
    window->close();
    return true;
}

void TSecondaryWindows::ShowLinkTarget(TNXHoggetto& link, TNXHoggetto* target, TNXHbox* box)
{
    const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link.Rec());
    bool found = false;
    const std::string bytes = SpecialLinkWindow(link, found).ToBytes();
    const std::string* record = found ? &bytes : nullptr;
    using namespace SpecialLink;
    if (r.Display == OwnWindow) {
        auto* w = static_cast<TFseparato*>(FindOrCreateSecondaryWindow(r.Name));
        w->ApplyWindowData(record, r.Name);
        w->ShowTarget(nullptr, target, r.Anchor, TFseparato::NoToolbar, r.Appear);
    } else if (r.Display == NewBrowserWindow) {
        auto* w = static_cast<TFseparato*>(FindOrCreateSecondaryWindow("<<<new"));
        w->ShowTarget(nullptr, target, r.Anchor, TFseparato::Normal, r.Appear);
    } else if (r.Display == Popup || r.Display == MouseOverPopup) {
        auto* w = static_cast<TFseparato*>(FindOrCreateSecondaryWindow("<<<pop"));
        w->ApplyWindowData(record, r.Name);
        w->PlacePopupAtClick(box);
        w->ShowTarget(nullptr, target, r.Anchor, TFseparato::Popup, r.Appear);
    }
}

void TSecondaryWindows::BeforeMainBookChange()
{
    for (TFseparato* w : Windows())
        w->BeforeMainBookChange();
}

void TSecondaryWindows::AfterMainBookChange()
{
    for (TFseparato* w : Windows())
        w->AfterMainBookChange();
}

bool TSecondaryWindows::FileSaveAs()
{
    m_form.FileSaveAs();
    const std::string file = m_form.mainNXHset().NXHFileName();
    return !file.empty();
}

void TSecondaryWindows::EditorDoLink(QObject* sender, TNXHoggetto* target)
{
    m_form.EditorDoLink(m_form.Editor(), sender, target);
}

void TSecondaryWindows::ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, int appear)
{
    m_form.ShowInTargetWindow(name, target, anchor, appear == 1);
}

void TSecondaryWindows::CloseOrPrintNamedTarget(const std::string& name, int what)
{
    m_form.CloseOrPrintNamedTarget(name, what);
}

void TSecondaryWindows::ExecuteProgramLink(const std::string& text, TNXHoggetto* link)
{
    m_form.ExecuteProgramLink(text, link);
}

void TSecondaryWindows::FollowFileLink(TNXHoggetto* link) { m_form.FollowFileLink(link); }

QWidget* TSecondaryWindows::MainWindow() { return &m_form; }

void TSecondaryWindows::ChooseReference(QObject* sender, int kind, int32_t& id)
{
    m_form.ChooseReference(sender, kind, id);
}
