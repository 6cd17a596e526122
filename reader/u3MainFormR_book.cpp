// The reading main window: finding the book at the first showing, opening
// books, the recent list, the chapter tree's clicks and the companion
// programs of a book's folder.
#include "reader/u3MainFormR.h"

#include "reader/uReaderDownload.h"
#include "reader/uReaderStart.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "foundation/KoTimer.h"
#include "foundation/WKoSplit.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "foundation/uNXHbox_hint.h"
#include "foundation/uflview_path.h"
#include "pageview/uNXHCornice.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <sys/stat.h>

namespace {

// What the reader says of a name that leads to no book file: a folder of
// that name is no missing file.
std::string NoBookFileText(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return name + " no es un archivo: es una carpeta.";
    if (const std::string refusing = platform::folderRefusingPath(name); !refusing.empty())
        return platform::folderRefusalText(name, refusing);
    return "No se encontró el archivo: " + name;
}

std::string CurrentFolder()
{
    std::string folder = QDir::currentPath().toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool ParseInt(const std::string& text, int& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

void TMainForm::FindAndOpenBook()
{
    // 1. The splash in front.
    if (m_splash)
        m_splash->repaint();
    // 2. A request of another program that came before this showing.
    const std::string pendingLink = std::move(m_pendingLink);
    m_pendingLink.clear();
    if (!pendingLink.empty())
        OpenLinkedBook(pendingLink, true);
    // 3 to 5. The book named on the command line, or the first beside the program.
    const TBookSearchPlaces places{platform::programFolder(), CurrentFolder()};
    bool folderScan = false;
    const std::string name = !m_book->NXHFileName().empty() ? std::string() : FindBookToOpen(m_args, places, &folderScan);
    if (folderScan)
        m_brochure = false;
    // A book the command line names that is nowhere is reported, before
    // the window goes on as without a name.
    if (folderScan && m_book->NXHFileName().empty()) {
        const std::string named = NamedBook(m_args);
        if (!named.empty())
            ShowWarning(NoBookFileText(named));
    }
    if (!m_book->NXHFileName().empty()) {
        // The request's book is open.
    } else if (!name.empty()) {
        // 6. The book and the switches that act on it. The refusal of
        // passwords comes before the book, so that it is answered before a
        // page of the book asks for one.
        const TBookSwitches bookSwitches = ParseBookSwitches(m_args);
        if (bookSwitches.passwordRefused)
            ShowInfo(kCommandLinePasswordText);
        OpenBook(name);
        int page = 0;
        if (!bookSwitches.page.empty() && ParseInt(bookSwitches.page, page))
            StartLayout(page);
        if (bookSwitches.resetPasswords)
            Resetpasswords1Click(false);
    } else {
        // 7. No book: the last one, or an untitled book.
        m_book->NewBook();
        const std::string last = ReadOption("LastFile");
        const std::string folder = platform::programFolder();
        if (!last.empty() && ReadOption("AtStartBlank") != "1") {
            OpenBook(last);
        } else if (folder.size() > 4 && folder != "/") {
            NewUntitled();
        } else if (IsPlainFile(folder + "brochure.nxh")) {
            m_brochure = true;
            OpenBook(folder + "brochure.nxh");
        } else {
            NewUntitled();
        }
    }
    // 8. The splash goes a second later.
    if (m_splash)
        m_splashTimer->SetEnabled(true);
    // 9. Placement.
    ReadPlacement();
    // 10. The companion programs, a moment later.
    m_selectionTag = 2;
    m_selectionTimer->Reset();
    m_selectionTimer->SetEnabled(true);
}

bool TMainForm::OpenBook(const std::string& file)
{
    // 1. A missing file changes nothing. Any other file goes to the book's
    // loader, which says what is wrong with a damaged one (as the authoring
    // program does) and leaves an empty book in its place.
    if (!IsPlainFile(file)) {
        ShowWarning(NoBookFileText(file));
        return false;
    }
    // 2. The view lets go; the tree is hidden.
    Editor->ClearView();
    if (QAction* see = Item("SeeTree1"))
        see->setChecked(false);
    m_tree->hide();
    m_treeSplit->hide();
    m_tree->ClearNodes();
    // 3. The book.
    const bool loaded = m_book->SetNXHFileName(file);
    // 4. Hints and the status bar take the book's character set.
    SetHintCharSet(m_book->GetFontCharSet());
    // 5. The update commands.
    TNXHoggetto* props = m_book->GetPropertiesObject();
    const std::string upgrade = props ? props->GetProperty("upgradelink") : std::string();
    const bool updates = !upgrade.empty() && upgrade != "http://";
    for (const char* name : {"AutomaticUpdate1", "SemiAutomaticUpdate1"})
        if (QAction* item = Item(name))
            item->setVisible(updates);
    // The automatic update needs the program's downloader.
    if (QAction* item = Item("AutomaticUpdate1"))
        item->setEnabled(BookDownloads::Available());
    if (QAction* item = Item("SemiAutomaticUpdate1"))
        item->setEnabled(true);
    // 6. The chapter tree switch.
    if (QAction* see = Item("SeeTree1")) {
        see->setVisible(true);
        see->setEnabled(m_book->Header().Get(BookHdr::ShowChapterTree) != 0);
    }
    // 7. Title, recent list.
    if (!loaded || m_book->NXHFileName() != file) {
        RemoveRecent(file);
        if (m_book->NXHFileName().empty())
            m_titleText = "Sin Título";
    } else {
        m_titleText = file;
        AddRecent(file);
        AddToRecentDocuments(file);
    }
    if (QMenu* edit = findChild<QMenu*>(QStringLiteral("EditMenu")))
        edit->setEnabled(true);
    // 8. Read-only; the layout pass shows the cover page.
    Editor->SetReadOnly(true);
    StartLayout(m_book->GetCoverPageId());
    return loaded;
}

bool TMainForm::IsBookPage(int32_t page) const
{
    if (page < 0)
        return false;
    TNXHoggetto* object = m_book->FindObject(0, page);
    return object && !object->IsFree();
}

void TMainForm::NewUntitled()
{
    m_titleText = "Sin Título";
    Editor->ClearView();
    m_book->NewBook();
    Editor->SetMainPageNumber(-1);
    ReadOnlySetup();
    UpdateCaption();
}

void TMainForm::StartLayout(int32_t page)
{
    m_pendingPage = page;
    m_pendingMode = m_book->Header().Get(BookHdr::ReaderWindowOption);
    if (m_book->Header().Get(BookHdr::ReaderWindowFlag) != 0)
        m_pendingMode = 10;
    TNXHoggetto* props = m_book->GetPropertiesObject();
    m_pendingSettings = props ? props->GetProperty("rdwindow") : std::string();
    m_layoutTimer->Reset();
    m_layoutTimer->SetEnabled(true);
}

void TMainForm::AddRecent(const std::string& file)
{
    m_currentFile = file;
    m_recent.Add(file);
    RebuildRecentItems();
}

void TMainForm::RemoveRecent(const std::string& file)
{
    m_recent.Remove(file);
    RebuildRecentItems();
}

void TMainForm::ChapterTreeClick()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_selectionTag = 1;
    m_selectionTimer->Reset();
    m_selectionTimer->SetEnabled(true);
}

void TMainForm::SelectionTimerFired()
{
    m_selectionTimer->SetEnabled(false);
    const int tag = m_selectionTag;
    m_selectionTag = 0;
    if (tag == 1) {
        try {
            if (TNXHoggetto* page = m_tree->SelectedPage())
                Editor->SetMainPageNumber(page->Index());
        } catch (...) {
        }
        m_tree->setEnabled(true);
    } else if (tag == 2) {
        StartCompanionPrograms();
    }
}

void TMainForm::SplashTimerFired()
{
    m_splashTimer->SetEnabled(false);
    delete m_splash.data();
}

void TMainForm::StartCompanionPrograms()
{
    // Programs that the book's folder names start only from inside that
    // folder, and only when the reader agrees.
    try {
        for (const std::string& program : CompanionPrograms(platform::programFolder()))
            if (AskYesNo("¿Abrir " + program + "?") == idYes)
                platform::openDocument(program);
    } catch (...) {
    }
}

void TMainForm::ReadPlacement()
{
    auto read = [](const char* name, int fallback) {
        int value = 0;
        return ParseInt(ReadOption(name), value) ? value : fallback;
    };
    int left = read("Main_left", x()), top = read("Main_top", y());
    int width = std::max(100, read("Main_width", this->width()));
    int height = std::max(100, read("Main_height", this->height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        left = std::min(left, std::max(0, area.width() - width));
        top = std::min(top, std::max(0, area.height() - height));
    }
    m_placement[0] = left;
    m_placement[1] = top;
    m_placement[2] = width;
    m_placement[3] = height;
}

void TMainForm::SavePlacement()
{
    // Where the frame stood, never a place off the screen.
    const QPoint corner = platform::cornerToKeep(this);
    WriteOption("Main_left", std::to_string(corner.x()));
    WriteOption("Main_top", std::to_string(corner.y()));
    WriteOption("Main_width", std::to_string(width()));
    WriteOption("Main_height", std::to_string(height()));
}

void TMainForm::UpdateCaption()
{
    const std::string name = QFileInfo(QString::fromStdString(m_titleText)).fileName().toStdString();
    const QString caption = QString::fromStdString(name + " - Tomescribe");
    setWindowTitle(caption);
    SetQuestionCaption(caption.toStdString());
}
