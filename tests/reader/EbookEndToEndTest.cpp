// A stand-alone e-book end to end: the real stub unpacks the real reading
// program, its licence and a book; the program installs itself and opens
// the book.
#include "EbookFile.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <gtest/gtest.h>

namespace ebookEndToEndTest {

using namespace readertest;

#if defined(TOMEVIEWER_PATH) && defined(TOMESFX_PATH)

namespace {

// The processes whose program is that file (the reading program the stub
// started, found by its unique path).
std::vector<pid_t> ProcessesOf(const QString& program)
{
    std::vector<pid_t> found;
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int n = pid.toInt(&ok);
        if (ok && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == target)
            found.push_back(static_cast<pid_t>(n));
    }
    return found;
}

} // namespace

TEST(EbookEndToEnd, InstallsStartsTheReaderAndOpensTheBook)
{
    if (const std::string why = WhyNoEbook(); !why.empty())
        GTEST_SKIP() << why;
    const QString src = tometest::newScratchSubdir("e2e-src");
    const QString dir = tometest::newScratchSubdir("e2e");
    const QString exe = dir + "/libro";
    ASSERT_NO_FATAL_FAILURE(WriteEbook(exe, QStringLiteral(TOMESFX_PATH), src, QStringLiteral(TOMEVIEWER_PATH),
                                       QStringLiteral("mi libro.nxh"), "Libro instalado"));
    const QString install = dir + "/instalado";
    const QString home = dir + "/home";
    QDir().mkpath(home);

    QProcess stub;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOMESFX_AUTO", "1");
    env.insert("TOMESFX_INSTALLDIR", install);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_DIRS", home + "/nodata");
    env.insert("TOME_CONFIG_DIR", home + "/tome");
    env.insert("TMPDIR", dir);
    stub.setProcessEnvironment(env);
    // Files, not pipes: the reading program outlives the stub and keeps
    // writing to what it inherited.
    const QString log = dir + "/salida.txt";
    stub.setStandardOutputFile(log);
    stub.setStandardErrorFile(log);
    stub.start(exe, {});
    ASSERT_TRUE(stub.waitForFinished(60000));
    EXPECT_EQ(stub.exitCode(), 0) << ReadIfThere(log).toStdString();

    // The reading program opened the book: it is in the desktop's recent
    // documents, which only a successful open writes.
    const QString recent = home + "/data/recently-used.xbel";
    const QString book = install + "/mi libro.nxh";
    const QByteArray href = QUrl::fromLocalFile(book).toString(QUrl::FullyEncoded).toUtf8();
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && !ReadIfThere(recent).contains(href))
        QThread::msleep(100);
    EXPECT_TRUE(ReadIfThere(recent).contains(href)) << ReadIfThere(log).toStdString();

    // And installed itself: the book's menu items and the book type.
    QStringList entries;
    QDirIterator it(home + "/data/applications", {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QFileInfo(it.next()).fileName();
    entries.sort();
    EXPECT_EQ(entries.size(), 3) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.contains("tomeviewer-books.desktop")) << entries.join(' ').toStdString();
    const QByteArray item = [&] {
        QDirIterator ebooks(home + "/data/applications/Ebooks", {"*.desktop"}, QDir::Files);
        while (ebooks.hasNext()) {
            const QByteArray text = ReadIfThere(ebooks.next());
            if (!text.contains("Uninstall"))
                return text;
        }
        return QByteArray();
    }();
    EXPECT_TRUE(item.contains("Name=mi libro\n")) << item.toStdString();

    // The reader keeps running until the person closes it.
    for (pid_t pid : ProcessesOf(install + "/tomeviewer"))
        ::kill(pid, SIGTERM);
}

#endif

} // namespace ebookEndToEndTest
