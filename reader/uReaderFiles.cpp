/*
 * Decides whether a downloaded file may replace a book, and puts it in place by a rename.
 * UpdateAddressFor and UpdateDownloadName give the transfer its two ends; afterwards
 * ReplaceBookWithUpdate tests the file, makes the backup and swaps the names. The test goes from
 * cheap to costly: size, magic and directory first, then a full trial load. Downloads and backups
 * stay in the book's own folder, since a rename works only within one file system. Nothing is kept
 * between calls, but a trial load replaces the program-wide message handler while it runs.
 */
#include "reader/uReaderFiles.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"
#include "platform/FileFaults.h"
#include "platform/QtText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// A relative name is resolved against the working directory, and the slash lets a file name be
// appended directly.
std::string ReaderFilesFolderOf(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).absolutePath().toStdString() + "/";
}

std::string ReaderFilesNameOf(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).fileName().toStdString();
}

// What a trial opening of a file would say goes nowhere while it lives.
class TQuietBookMessages : public TBookMessages {
public:
    // The handler found here is put back by the destructor, also when an exception ends the trial.
    // A copy would put it back a second time, so copying is ruled out.
    TQuietBookMessages() : m_before(&BookServices::Messages()) { BookServices::SetMessages(this); }
    ~TQuietBookMessages() override { BookServices::SetMessages(m_before); }
    TQuietBookMessages(const TQuietBookMessages&) = delete;
    TQuietBookMessages& operator=(const TQuietBookMessages&) = delete;
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    // Questions are answered no at once, so a trial load never waits for the user.
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idNo; }

private:
    TBookMessages* m_before;
};

} // namespace

bool CopyFileOverTarget(const std::string& source, const std::string& target, std::string& error)
{
    QFile in(QString::fromStdString(source));
    if (!QFileInfo(in).isFile() || !in.open(QIODevice::ReadOnly)) {
        error = "Error al leer el archivo: " + source;
        return false;
    }
    QSaveFile out(QString::fromStdString(target));
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString().toStdString();
        return false;
    }
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count is a read error and zero is the end. Taking one for the other would
        // commit a shortened copy over the target.
        if (n < 0) {
            out.cancelWriting();
            error = in.errorString().toStdString();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            error = out.errorString().toStdString();
            return false;
        }
    }
    // The target changes only here; errors that show up late, such as a full disk, are still
    // caught.
    if (!out.commit()) {
        error = out.errorString().toStdString();
        return false;
    }
    return true;
}

std::string UpdateBackupName(const std::string& bookFile)
{
    const std::string folder = ReaderFilesFolderOf(bookFile);
    const std::string name = ReaderFilesNameOf(bookFile);
    // The first gap is taken: with old-1-guide.nxh present the name is old-2-guide.nxh, but once
    // old-1 is deleted it is used again. A higher number is therefore not always the newer backup.
    for (int n = 1;; ++n) {
        const std::string candidate = folder + "old-" + std::to_string(n) + "-" + name;
        if (!QFileInfo::exists(QString::fromStdString(candidate)))
            return candidate;
    }
}

bool IsAcceptedBookUpdate(const std::string& file)
{
    if (!IsReadableBook(file))
        return false;
    // Opened as the reader would open it: a file whose header passes but
    // whose objects are zeros or lie outside it is no edition of the book.
    TQuietBookMessages quiet;
    // The trial book lives inside the try block and so is destroyed while messages are still
    // silenced.
    try {
        TNXHset trial;
        // A book that loads with warnings is refused as well.
        if (!LoadBook(trial, file) || !trial.LoadWarnings().empty())
            return false;
        // One page in use is enough; null and free slots do not count, so a directory of free
        // slots alone is refused.
        for (int32_t i = 0; i < trial.ObjectCount(0); ++i)
            if (const TNXHoggetto* page = trial.ObjectAt(0, i); page && !page->IsFree())
                return true;
        return false;
    } catch (...) {
        return false;
    }
}

bool IsReadableBook(const std::string& file)
{
    QFile in(QString::fromStdString(file));
    if (!QFileInfo(in).isFile() || !in.open(QIODevice::ReadOnly) || in.size() < 80)
        return false;
    if (!HasBookMagic(in.read(4).toStdString()))
        return false;
    // The stream below opens the file again by its name.
    in.close();
    // Its header and object directory read as a book's and fit the file.
    try {
        TFileStream stream(file, TFileStream::fmOpenRead);
        TBookHeader header;
        TBookDirectory directory;
        return ReadOtherBookDirectory(stream, header, directory);
    } catch (...) {
        return false;
    }
}

std::string UpdateDownloadName(const std::string& bookFile)
{
    // A name that anything holds (a file, a folder, a link, even one that
    // leads nowhere) is left to it.
    const std::string first = ReaderFilesFolderOf(bookFile) + "." + ReaderFilesNameOf(bookFile) + ".download";
    std::string name = first;
    struct stat info {};
    // The plain name counts as the first, so the next is "-2". The name is not reserved: the HTTP
    // downloader creates its file exclusively and reports a failure if something has taken the
    // name meanwhile.
    for (int n = 2; ::lstat(name.c_str(), &info) == 0; ++n)
        name = first + "-" + std::to_string(n);
    return name;
}

std::string ReplaceBookWithUpdate(const std::string& bookFile, const std::string& download)
{
    // The file is tested again right before the swap, whatever the caller has already checked.
    if (!IsAcceptedBookUpdate(download)) {
        platform::removeFile(download);
        return {};
    }
    // The backup is a second name of the old book (a copy where the file
    // system has no such names); the download then replaces the book in
    // one step, so the book's name never stands empty.
    const std::string backup = UpdateBackupName(bookFile);
    std::string error;
    // After a link both names lead to the same data, and the rename below moves only the book's
    // name, leaving the old edition under the backup name. A copy is made only when linking fails.
    if (platform::linkFile(bookFile, backup) != 0 && !CopyFileOverTarget(bookFile, backup, error)) {
        platform::removeFile(download);
        return {};
    }
    // If the rename fails the book still has its name, so the backup is superfluous and goes along
    // with the download.
    if (platform::renameFile(download, bookFile) != 0) {
        platform::removeFile(backup);
        platform::removeFile(download);
        return {};
    }
    return backup;
}

TUpdateAddress UpdateAddressFor(const std::string& upgradeLink, const std::string& bookFile)
{
    TUpdateAddress address;
    // Only the scheme test ignores case; the address is built from the link as stored, because
    // paths can depend on case.
    const std::string lower = tome::text::asciiLower(upgradeLink);
    const bool https = lower.rfind("https://", 0) == 0;
    const bool http = lower.rfind("http://", 0) == 0;
    const std::string name = ReaderFilesNameOf(bookFile);
    // A bare scheme has to be refused here: with the file name appended, that name would be read
    // as the host and pass the check below.
    if ((!http && !https) || name.empty() || lower == "http://" || lower == "https://")
        return address;
    // "My Book.nxh" becomes "My%20Book.nxh"; "?" and "#" are encoded too and cannot start a query
    // or fragment. No slash is added, so the link must end where a name can follow.
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(name));
    const QUrl url(QString::fromStdString(upgradeLink + encoded.toStdString()), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return address;
    address.valid = true;
    address.plainHttp = http;
    address.url = upgradeLink + encoded.toStdString();
    return address;
}
