// The reading main window's book updates: the newer edition downloaded from
// the address the author stored, or handed to the web browser.
#include "reader/u3MainFormR.h"

#include "reader/uReaderDownload.h"
#include "reader/uReaderFiles.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uMsgDir.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "platform/FileFaults.h"

#include <QFileInfo>

namespace {

std::string ReaderUpgradeLink(TNXHset& book)
{
    TNXHoggetto* props = book.GetPropertiesObject();
    return props ? props->GetProperty("upgradelink") : std::string();
}

} // namespace

void TMainForm::AutomaticUpdate1Click()
{
    const std::string file = m_book->NXHFileName();
    const TUpdateAddress address = UpdateAddressFor(ReaderUpgradeLink(*m_book), file);
    if (file.empty() || !address.valid)
        return;
    // An address without encryption is shown before anything is fetched.
    if (address.plainHttp && AskYesNo("La dirección no es segura (http):\r" + address.url + "\r¿Continuar?") != idYes)
        return;
    const std::string title = platform::CodePageToUtf8(m_book->Header().Get(BookHdr::Title), BookCodePage(m_book.get()));
    const std::string download = UpdateDownloadName(file);
    TFErrR window(this);
    window.URL = address.url;
    window.Target = download;
    window.SetCaptionText("Download update for " + title);
    const int answer = RunUpdateWindow ? RunUpdateWindow(window) : window.exec();
    // The new edition replaces the book only when the reader closed the
    // window with Ok; Cancel, Stop and Escape keep the book.
    const bool downloaded = answer == QDialog::Accepted && window.State() == TFErrR::Downloaded;
    // The book lets go of its file; the new edition, or the old one when
    // nothing usable came, is opened again.
    Editor->ClearView();
    m_book->NewBook();
    if (downloaded)
        ReplaceBookWithUpdate(file, download);
    else
        platform::removeFile(download);
    OpenBook(file);
}

void TMainForm::SemiAutomaticUpdate1Click()
{
    const std::string file = m_book->NXHFileName();
    const TUpdateAddress address = UpdateAddressFor(ReaderUpgradeLink(*m_book), file);
    if (file.empty() || !address.valid)
        return;
    std::string question = "Now your browser will attempt to download the file %s that is the upgrade for the current "
                           "document. You must then use File >Open to load and see it. It may be saved to your "
                           "\"Documents\" folder.";
    question.replace(question.find("%s"), 2, QFileInfo(QString::fromStdString(file)).fileName().toStdString());
    if (AskYesNo(question) == idYes)
        LinkLauncher().OpenDocument(address.url);
}
