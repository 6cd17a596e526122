/*
 * Stands between the dialogs and the reading main window: it registers itself as the dialogs' host
 * and passes each request on to the form. Windows come from the inherited list, while links,
 * printing and the about box run in the form's own handlers. The form must therefore outlive this
 * object.
 */
#include "reader/uReaderSecondaryWindows.h"

#include "reader/u3MainFormR.h"
#include "reader/uReaderSearch.h"

#include "dialogs/u3separatoF.h"

TReaderSecondaryWindows::TReaderSecondaryWindows(TMainForm& form)
    : TSecondaryWindowList(form.Editor, &form), m_form(form)
{
    setObjectName(QStringLiteral("SecondaryWindows"));
    SetDialogHost(this);
}

TReaderSecondaryWindows::~TReaderSecondaryWindows()
{
    // Another host may have been set in the meantime; only this object's own registration is
    // withdrawn, so no pointer to a destroyed host stays behind.
    if (&DialogHost() == this)
        SetDialogHost(nullptr);
}

QWidget* TReaderSecondaryWindows::FindOrCreateSecondaryWindow(const std::string& name) { return FindOrCreate(name); }

void TReaderSecondaryWindows::EditorDoLink(QObject* sender, TNXHoggetto* target)
{
    // The main editor is passed as the place to act in, with the original sender beside it, so the
    // link works as if followed in the main window.
    m_form.EditorDoLink(m_form.Editor, sender, target);
}

void TReaderSecondaryWindows::ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor,
                                                 int appear)
{
    // The form takes a yes or no here: 1 becomes true, and 0, 2 or any other number false.
    m_form.ShowInTargetWindow(name, target, anchor, appear == 1);
}

void TReaderSecondaryWindows::CloseOrPrintNamedTarget(const std::string& name, int what)
{
    m_form.CloseOrPrintNamedTarget(name, what);
}

void TReaderSecondaryWindows::ExecuteProgramLink(const std::string& text, TNXHoggetto* link)
{
    m_form.ExecuteProgramLink(text, link);
}

void TReaderSecondaryWindows::FollowFileLink(TNXHoggetto* link) { m_form.FollowFileLink(link); }

void TReaderSecondaryWindows::KeywordSearch()
{
    // The search object may be absent, and then nothing happens. True selects the toolbar
    // behaviour, with the word tab for a book without keywords.
    if (TReaderSearch* search = m_form.Search())
        search->KeywordSearch(true);
}

void TReaderSecondaryWindows::PrinterSetup() { m_form.Impostastampante1Click(); }

void TReaderSecondaryWindows::PageMargins() { m_form.Impostamargini1Click(); }

void TReaderSecondaryWindows::FilePrint() { m_form.FilePrint(); }

void TReaderSecondaryWindows::ShowAbout() { m_form.ShowAbout(false); }

QWidget* TReaderSecondaryWindows::MainWindow() { return &m_form; }
