// The reading main window's remarks panel, and forgetting page passwords.
#include "reader/u3MainFormR.h"

#include "reader/uReaderRemarks.h"

#include "book/uNXHset.h"
#include "foundation/WKoSplit.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QPlainTextEdit>

namespace {

std::string ReaderRemarksKey(TNXHset& book)
{
    return RemarksBookKey(book.Header().Get(BookHdr::Title), book.Header().Get(BookHdr::Author));
}

} // namespace

std::string TMainForm::RemarksFileName() const
{
    return RemarksFileFor(m_book->NXHFileName(), ReaderRemarksKey(*m_book));
}

void TMainForm::SetRemarksFileName(const std::string& name) { ChooseRemarksFile(ReaderRemarksKey(*m_book), name); }

void TMainForm::LoadRemark()
{
    const std::string file = RemarksFileName();
    const int32_t page = Editor->MainPageNumber();
    if (file.empty() || page < 0)
        return;
    m_loadingRemark = true;
    m_memo->setPlainText(QString::fromStdString(ReadPageRemark(file, page, BookCodePage(m_book.get()))));
    m_loadingRemark = false;
}

void TMainForm::SaveRemark()
{
    // A touched remark is written even when the panel was hidden since.
    const std::string file = RemarksFileName();
    const int32_t page = Editor->MainPageNumber();
    if (file.empty() || page < 0 || !m_remarkTouched)
        return;
    m_remarkTouched = false;
    const std::string text = m_memo->toPlainText().toStdString();
    const int codePage = BookCodePage(m_book.get());
    std::string target = file;
    for (;;) {
        try {
            WritePageRemark(target, page, text, codePage);
            return;
        } catch (...) {
            if (text.empty())
                return;
        }
        ShowWarning("No es posible guardar los comentarios en el archivo predefinidos. En la siguiente ventana "
                    "podrás elegir dónde guardar sus comentarios para el presente documento.");
        TReaderFileAsk ask;
        ask.save = true;
        ask.filter = "Observaciones (*.rem)|*.rem;";
        ask.defaultExt = ".rem";
        target = AskFile ? AskFile(ask) : std::string();
        if (target.empty())
            return; // Cancel: the remark of this page is lost
        SetRemarksFileName(target);
    }
}

void TMainForm::AddShowremarks1Click()
{
    // What was typed is kept before the stored remark is loaded again.
    SaveRemark();
    QAction* item = Item("AddShowremarks1");
    const bool show = item && item->isChecked();
    const bool hadKeyboard = m_memo->hasFocus();
    m_memo->setVisible(show);
    m_memoSplit->setVisible(show);
    LoadRemark();
    // Opened, the remarks take the keyboard; closed, the page has it back.
    if (show)
        m_memo->setFocus(Qt::OtherFocusReason);
    else if (hadKeyboard)
        Editor->Refocus();
}

void TMainForm::Resetpasswords1Click(bool fromMenu)
{
    if (fromMenu && AskYesNo("¿Está seguro?\rNo será posible anular lo hecho.") != idYes)
        return;
    for (int slot = 1; slot <= 127; ++slot)
        m_passwords.SetPagePassword(*m_book, slot, "");
    if (fromMenu)
        close();
}
