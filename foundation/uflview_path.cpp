/*
 * Lets the user pick a folder, tests whether a folder can take files, and enters documents in the
 * desktop's recently used list. EnsureWritableFolder joins the first two: it tries a folder with
 * CanWriteInFolder and, on failure, runs a TPathDialog and tries the folder chosen there, until
 * one passes or the user cancels. The test is a real write, so a missing folder is created on the
 * way. AddToRecentDocuments stands apart and returns silently when the list can't be read or
 * opened for writing.
 */
#include "foundation/uflview_path.h"

#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tome::text::qs;

} // namespace

// ---- The folder dialog -----------------------------------------------------

TPathDialog::TPathDialog(QObject* owner) : TCommonDialogKo(owner) {}

bool TPathDialog::Execute()
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, m_options.Contains(pfReturnOnlyFSDirs));
    if (m_options.Contains(pfStatusText) && !m_statusText.empty())
        dialog.setWindowTitle(qs(m_statusText));
    if (!m_directory.empty())
        dialog.setDirectory(qs(m_directory));
    if (TaskModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog without a usable name counts as cancelled, and m_directory keeps its old
    // value.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return false;
    std::string folder = chosen.front().toUtf8().toStdString();
    // "/home/u//" becomes "/home/u"; the size test stops at "/", which would otherwise end up
    // empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_directory = folder;
    return true;
}

// ---- Folder checks ---------------------------------------------------------

bool CanWriteInFolder(const std::string& folder)
{
    namespace ff = platform::filefaults;
    if (folder.empty())
        return false;
    // Success is judged by the existence test alone. A folder made here stays even if the probe
    // then fails.
    platform::makeFolderPath(folder);
    if (!platform::folderExists(folder))
        return false;
    // A probe of a name made for this check only, so that no file of the
    // user's is ever opened, overwritten or removed.
    std::string probe = folder + (folder.back() == '/' ? "" : "/") + "_tmp.test.XXXXXX.txt";
    if (ff::Active() && ff::Check(ff::Op::Create, probe) != 0)
        return false;
    // Fills in the six X in probe itself, so stat and unlink below use the real name; 4 is the
    // length of ".txt". O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::mkostemps(probe.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return false;
    const char text[] = "test\n";
    int error = 0;
    bool written = true;
    // Fewer than 5 bytes allowed (sizeof counts the closing null too) means a failed write, and
    // the real one is skipped.
    if (ff::Active() && ff::AllowedWrite(probe, sizeof text - 1, error) < int64_t(sizeof text - 1))
        written = false;
    if (written)
        written = ::write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
    // close stands first so that it runs even after a failed write; the other way round, && would
    // skip it and leak the descriptor. Its result counts because some file systems report write
    // errors only here.
    written = ::close(fd) == 0 && written;
    struct stat st;
    written = written && ::stat(probe.c_str(), &st) == 0;
    ::unlink(probe.c_str());
    return written;
}

// Each pass of the loop tests one candidate, and result is assigned only just before returning.
// The working copy lets folder and result be the same string.
void EnsureWritableFolder(const std::string& folder, const std::string& statusText, std::string& result)
{
    std::string candidate = folder;
    for (;;) {
        bool writable = false;
        try {
            writable = CanWriteInFolder(candidate);
        } catch (...) {
            writable = false;
        }
        if (writable) {
            result = candidate;
            return;
        }
        // A dialog that throws ends the loop with an empty result; carrying on could retry the
        // same candidate without end.
        try {
            TPathDialog dialog;
            if (!statusText.empty())
                dialog.SetStatusText(statusText);
            if (!dialog.Execute()) {
                result.clear();
                return;
            }
            candidate = dialog.Directory();
        } catch (...) {
            result.clear();
            return;
        }
    }
}

// ---- Recent documents ------------------------------------------------------

void AddToRecentDocuments(const std::string& path)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || path.empty())
        return;
    const QFileInfo file(qs(path));
    QString href = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded).toHtmlEscaped();
    // Bytes that are not valid UTF-8 don't survive the trip through QString, so a difference shows
    // that the href above names another file.
    if (qs(path).toStdString() != path) {
        // A name that is not UTF-8: its own bytes, encoded, not the
        // toolkit's reading of them.
        std::string absolute = path;
        if (absolute[0] != '/')
            absolute = QDir::currentPath().toStdString() + "/" + absolute;
        // Slashes stay as separators, while other special bytes turn into escapes such as %FF. The
        // result is plain ASCII without & or quotes, so it needs no HTML escaping.
        href = QStringLiteral("file://")
            + QString::fromLatin1(QUrl::toPercentEncoding(QByteArray::fromStdString(absolute), "/"));
    }
    const QString listPath = dataHome + QStringLiteral("/recently-used.xbel");
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toHtmlEscaped();
    static const QMimeDatabase mimes;
    const QString mime = mimes.mimeTypeForFile(file).name().toHtmlEscaped();

    // The entry declares its own name spaces, so that it stays readable in
    // a list whose head does not.
    const QString bookmark =
        QStringLiteral("  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n"
                       "    <info>\n"
                       "      <metadata owner=\"http://freedesktop.org\"\n"
                       "                xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                       "                xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "        <mime:mime-type type=\"%3\"/>\n"
                       "        <bookmark:applications>\n"
                       "          <bookmark:application name=\"%4\" exec=\"&apos;%4 %u&apos;\" modified=\"%2\" count=\"1\"/>\n"
                       "        </bookmark:applications>\n"
                       "      </metadata>\n"
                       "    </info>\n"
                       "  </bookmark>\n")
            .arg(href, now, mime, program);

    QByteArray content;
    QFile existing(listPath);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return;
        content = existing.readAll();
        existing.close();
        // The search uses the escaped form in which entries are stored. It includes the closing
        // quote, so "/a/b" isn't taken for listed because "/a/bc" is.
        if (content.contains(QByteArray("href=\"") + href.toUtf8() + '"'))
            return;   // listed already
        const qsizetype end = content.lastIndexOf("</xbel>");
        if (end < 0)
            return;   // not a list we understand: left as it is
        content.insert(end, bookmark.toUtf8());
    } else {
        content = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<xbel version=\"1.0\"\n"
                             "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                             "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                             ">\n") +
                  bookmark.toUtf8() + QByteArray("</xbel>\n");
    }
    QDir().mkpath(dataHome);
    // Writes go to a temporary file that replaces the list on commit, so a failed write leaves the
    // old list whole.
    QSaveFile out(listPath);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(content);
    out.commit();
}
