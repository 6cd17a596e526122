#pragma once
// What the export tests share: a book of five pages whose cover shows three
// of them in frames and whose last page shows a picture, and an export host
// over it with the real converters, a page view that only remembers its page
// number, and an office converter that is either soffice or a fake.
#include "BookPieces.h"
#include "HtmlFixtureBooks.h"

#include "book/uNXHrecord.h"
#include "convert/uExportHost.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "convert/uOfficeConvert.h"
#include "foundation/uHtmlEntity.h"
#include "pageview/uNXHframeTree.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace exportfixture {

struct ExportBook {
    TNXHset book;
    TNXHtesto *cover = nullptr, *menu = nullptr, *text = nullptr, *notes = nullptr, *photo = nullptr;
    TNXHoggetto* image = nullptr;

    ExportBook()
    {
        using htmlfixtures::NewPage;
        SetKeepUpperChars(false);
        book.NewBook();
        book.Header().Set(BookHdr::CoverAsIndex, 0);
        book.SetFileNameField("/tmp/Libro de prueba.nxh");
        book.SetExpPrefix("lp");
        book.SetCharSet("windows-1252");
        cover = NewPage(book, "Portada", "<Z S0 >Portada del libro");
        menu = NewPage(book, "Men\xFA", "<Z S0 >Men\xFA principal");
        text = NewPage(book, "Texto", "<Z S0 >El texto del cap\xEDtulo uno");
        notes = NewPage(book, "Notas", "<Z S0 >Notas al margen");
        photo = NewPage(book, "Foto", "");
        book.Header().Set(BookHdr::CoverPage, cover->Index());

        // A 30 % frame with the menu above two columns: notes and text.
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag0", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("menu", 0, 0, 30, menu->Index());
        TNonVisCornice& lower = root.AddChild();
        lower.Record() = tometest::FrameRecord("abajo", 3, 2, 0, -1);
        lower.AddChild().Record() = tometest::FrameRecord("notas", 1, 1, 180, notes->Index());
        lower.AddChild().Record() = tometest::FrameRecord("texto", 5, 2, 0, text->Index());
        TMemoryStream records;
        EXPECT_TRUE(root.WriteFrameTree(records));
        TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
        map->Rec().Set(RecFrameMap::FrameRecordSize, 58);
        map->SetMemoryData(std::make_unique<TMemoryStream>(records.Bytes()));
        cover->Rec().Set(RecPage::FrameMap, map->Index());

        const std::string gif(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1);
        image = htmlfixtures::NewImage(book, "foto.gif", gif);
        TNXHoggetto* picture = htmlfixtures::NewPicture(book, image, nullptr, nullptr);
        htmlfixtures::SetText(photo, "<Z S0 >Una foto " + htmlfixtures::Ref(picture) + " al final");
    }
};

// An office converter that lets the test decide, reporting progress once
// per file as the real one judges its targets.
class FakeOffice : public TOfficeConverter {
public:
    bool available = true;
    int failAt = -1; // the file the conversion stops at, as a failing run does
    std::vector<std::string> sources;
    // Called for file i before it is "converted"; may throw.
    std::function<void(int)> beforeFile;

    bool Available() const override { return available; }
    int Convert(const std::vector<std::string>& from, const std::vector<std::string>& to, const std::string&,
                const TMyExpProgressEvent& progress, int phase) override
    {
        for (size_t i = 0; i < from.size(); ++i) {
            if (progress)
                progress(nullptr, int(i), int(from.size()), phase);
            if (beforeFile)
                beforeFile(int(i));
            if (int(i) == failAt)
                return failAt;
            sources.push_back(from[i]);
            QFile::copy(QString::fromStdString(from[i]), QString::fromStdString(to[i]));
        }
        return int(from.size());
    }
};

class ExportTestHost : public TExportHost {
public:
    explicit ExportTestHost(TNXHset& book) : m_book(book)
    {
        html.SetLinkedNXHset(&book);
        rtf.SetLinkedNXHset(&book);
        text.SetLinkedNXHset(&book);
    }
    TNXHset* Book() override { return &m_book; }
    TNXHtoHtml& HtmlConverter() override { return html; }
    TNXHtortf& RtfConverter() override { return rtf; }
    TNXHtoTxt& TextConverter() override { return text; }
    TOfficeConverter& OfficeConverter() override
    {
        if (useSoffice)
            return soffice;
        return fake;
    }
    int32_t MainPageNumber() override { return shownPage; }
    void SetMainPageNumber(int32_t page) override
    {
        shownPage = page;
        if (onPageNumber)
            onPageNumber(page);
    }
    std::vector<int32_t> ChoosePages(QWidget*) override { return chosen; }
    void OpenDocument(const std::string& pathOrUrl) override { opened.push_back(pathOrUrl); }
    void OpenHelp() override { ++helpShown; }
    bool DialogAvailable(const std::string& name) override
    {
        return std::find(dialogs.begin(), dialogs.end(), name) != dialogs.end();
    }
    std::string DownloadMobiCompiler(QWidget*) override
    {
        ++downloads;
        return downloadedCompiler;
    }
    TPictureChoice ChoosePicture(QWidget*, int32_t preselectId) override
    {
        preselected.push_back(preselectId);
        TPictureChoice choice;
        if (pictureFromDisk)
            choice.loose = std::move(pictureFromDisk);
        else
            choice.registered = pictureFromBook;
        return choice;
    }
    std::optional<int32_t> ChoosePage(QWidget*, int32_t initialPageId) override
    {
        initialPages.push_back(initialPageId);
        return pageToChoose;
    }
    void ShowBookOptions(QWidget*) override { ++bookOptionsShown; }
    void EditPageOrder(QWidget*) override { ++pageOrderEdited; }

    TNXHtoHtml html;
    TNXHtortf rtf;
    TNXHtoTxt text;
    FakeOffice fake;
    TSofficeConverter soffice;
    bool useSoffice = false;
    int32_t shownPage = -1;
    std::function<void(int32_t)> onPageNumber;
    std::vector<int32_t> chosen;
    std::vector<std::string> opened;
    int helpShown = 0;
    // What the e-book tabs' dialogs answer.
    std::vector<std::string> dialogs;
    std::string downloadedCompiler;
    int downloads = 0;
    std::unique_ptr<TNXHoggetto> pictureFromDisk;
    TNXHoggetto* pictureFromBook = nullptr;
    std::vector<int32_t> preselected;
    std::optional<int32_t> pageToChoose;
    std::vector<int32_t> initialPages;
    int bookOptionsShown = 0;
    int pageOrderEdited = 0;

private:
    TNXHset& m_book;
};

// The user's data and cache folders of one test, in its scratch folder: the
// default export folder and the office profile never reach the real ones.
class ScopedUserFolders {
public:
    ScopedUserFolders()
    {
        const QString home = tometest::newScratchSubdir("xdg");
        m_env.set("XDG_DATA_HOME", home + "/data");
        m_env.set("XDG_CACHE_HOME", home + "/cache");
    }

private:
    tometest::ScopedEnv m_env;
};

inline bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// Runs a checking tool to its end; -1 when it did not start or finish.
inline int RunTool(const QString& program, const QStringList& args, QString& output, int ms = 120000,
                   const QString& folder = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(ms))
        return -1;
    output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

// epubcheck can run here (Debian's is a jar that only runs through the
// kernel's binary formats when those are set up: java runs it everywhere),
// and zip is there to make the EPUB.
inline bool HaveEpubcheck()
{
    if (!HaveTool("epubcheck") || !HaveTool("zip"))
        return false;
    return !QFileInfo(QStandardPaths::findExecutable("epubcheck")).canonicalFilePath().endsWith(".jar") ||
           HaveTool("java");
}

// Zips an exported folder as an EPUB: the mimetype first and stored, a
// container naming the package, then every file of the folder. False (with
// zip's words in `output`) when zip failed.
inline bool ZipAsEpub(const QString& folder, const QString& package, const QString& epub, QString& output)
{
    tometest::writeFile(folder + "/mimetype", "application/epub+zip");
    tometest::writeFile(folder + "/META-INF/container.xml",
                        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n  <rootfiles>\n"
                        "    <rootfile full-path=\"" + package.toUtf8() +
                            "\" media-type=\"application/oebps-package+xml\"/>\n"
                        "  </rootfiles>\n</container>\n");
    QFile::remove(epub);
    if (RunTool("zip", {"-X0q", epub, "mimetype"}, output, 120000, folder) != 0)
        return false;
    QStringList content{"-Xrq", epub, "META-INF"};
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (name != "mimetype")
            content << name;
    return RunTool("zip", content, output, 120000, folder) == 0;
}

// epubcheck's exit code on an EPUB, its words in `output`.
inline int RunEpubcheck(const QString& epub, QString& output)
{
    const QString epubcheck = QFileInfo(QStandardPaths::findExecutable("epubcheck")).canonicalFilePath();
    return epubcheck.endsWith(".jar") ? RunTool("java", {"-jar", epubcheck, epub}, output)
                                      : RunTool(epubcheck, {epub}, output);
}

} // namespace exportfixture
