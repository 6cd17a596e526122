// The tool download against files served on the loopback by Python's
// standard HTTP server, fetched through the publishing client as the
// program does: only files whose SHA-256 the trusted settings give are
// kept, names stay plain and inside the tools folder, nothing opens
// without the user's yes.
#include "LoopbackScript.h"
#include "TestEnv.h"
#include "tools/uPublishClient.h"
#include "tools/uToolDownload.h"
#include "tools/u3zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace toolDownloadTest {

namespace {

using tooldownload::TToolDownload;
using tooldownload::TToolJobList;
using tooldownload::TToolOutcome;

// Port 0 lets the system choose a free port, so parallel runs cannot collide. The script prints
// that port and flushes at once, because awaitPort waits for it on the output. The folder to serve
// arrives as sys.argv[1], the argument after the "-c" script, and the handler's request log is
// silenced.
const char* kFileServer = R"PY(
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *a: None
s = http.server.HTTPServer(('127.0.0.1', 0), handler)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

class FileServer {
public:
    // Gives false when there is no Python or no port could be read; the tests then skip instead of
    // failing.
    bool Start()
    {
        const QString python = tometest::pythonProgram();
        if (python.isEmpty())
            return false;
        // The folder must exist before the process starts, since its path is passed on the command
        // line. Files may still be written into it later: the handler reads them from disk at each
        // request.
        root = tometest::newScratchSubdir("tool-server");
        process.start(python, {"-c", kFileServer, root});
        return tometest::awaitPort(process, port);
    }
    // serve_forever does not return by itself, so the process is killed. The wait lets it end
    // before the QProcess member is destroyed, and gives up after three seconds.
    ~FileServer()
    {
        process.kill();
        process.waitForFinished(3000);
    }
    // Valid only after Start has succeeded, because the port is 0 until then. The slash is added
    // here, so the path is given without one.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + path; }
    QString root;
    QProcess process;
    int port = 0;
};

// The window's side of a run: the lines said, the questions asked, the
// paths opened.
struct ToolHostRecord {
    publish::TPublishClient client;
    std::vector<std::string> said;
    std::vector<std::string> asked;
    std::vector<std::string> opened;
    // Read at the moment a question is asked, so a test can change it between two runs.
    bool answer = true;
    // The callbacks hold a pointer to this record, which therefore has to outlive the host and
    // stay where it is. Hosts made by separate calls write into the same lists, so the lines of
    // FetchJobList and Run add up in order.
    tooldownload::TToolHost Host()
    {
        tooldownload::TToolHost host;
        host.Fetch = [this](const std::string& url, std::string& body) { return client.Download(url, body); };
        host.Say = [this](const std::string& line) { said.push_back(line); };
        host.Ask = [this](const std::string& question) {
            asked.push_back(question);
            return answer;
        };
        host.Open = [this](const std::string& path) { opened.push_back(path); };
        return host;
    }
};

// A zip holding the compiler and a readme, as the maker ships it.
QByteArray ToolArchive(const QString& dir)
{
    QDir().mkpath(dir + "/pieces");
    tometest::writeFile(dir + "/pieces/mobicompiler", "#!/bin/sh\necho compilado\n");
    tometest::writeFile(dir + "/pieces/readme.txt", "leeme");
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. A
    // failed zip is recorded and the read below still runs.
    EXPECT_EQ(ZipFiles((dir + "/pieces/tool.zip").toStdString(),
                       {(dir + "/pieces/readme.txt").toStdString(), (dir + "/pieces/mobicompiler").toStdString()}),
              TZipOutcome::Done);
    return tometest::readFile(dir + "/pieces/tool.zip");
}

} // namespace

TEST(ToolDownloadTest, TheJobListNeedsItsMarkAndFallsBackToEnglishTexts)
{
    // A well-formed text line is not enough: without the mark there is no list at all.
    EXPECT_FALSE(TToolJobList::Parse("mcomm_1033=hola\r\n"));
    // The input puts a line before the mark, writes the mark and one key in other letter case,
    // leaves one text empty and repeats a key.
    const auto jobs = TToolJobList::Parse("x=1\r\n[MobiDownload]\r\nmcomm_1033=Hello\r\nMCOMM_1034=\r\n"
                                          "dcomm1_1033=Getting\r\nDown1=http://a/b=c\r\ndown1=second\r\n");
    ASSERT_TRUE(jobs);
    // An empty text that is present still counts, so mcomm does not fall back to "Hello". dcomm1
    // has no 1034 line, so the 1033 text is used.
    EXPECT_EQ(jobs->Text("mcomm", "1034"), "");
    EXPECT_EQ(jobs->Text("dcomm1", "1034"), "Getting");
    EXPECT_EQ(jobs->Value("down1"), "http://a/b=c") << "the first line of a key counts";
    EXPECT_FALSE(jobs->Has("ddown1"));
    // Separators of both kinds, a line break, the empty name and the two dot names are refused.
    // Two leading dots alone are no reason: "..x" is an ordinary name.
    const struct {
        const char* name;
        bool plain;
    } names[] = {{"kindlegen.zip", true}, {"", false}, {"..", false}, {".", false}, {"../x", false},
                 {"a/b", false},          {"a\\b", false}, {"a\nb", false}, {"..x", true}};
    for (const auto& n : names)
        EXPECT_EQ(tooldownload::PlainFileName(n.name), n.plain) << n.name;
}

TEST(ToolDownloadTest, AVerifiedArchiveIsUnpackedAndItsPathHandedOver)
{
    FileServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    const QByteArray zip = ToolArchive(server.root);
    tometest::writeFile(server.root + "/tool.zip", zip);
    // down1 gives the address and ddown1 the local name; unzipdown1 names that same file again as
    // the archive, and unzip1 the entry wanted from it.
    tometest::writeFile(server.root + "/jobs.txt",
                        QByteArray("[mobidownload]\r\nmcomm_1033=Ready\r\ndcomm1_1033=Downloading\r\ndown1=") +
                            server.Url("tool.zip").c_str() +
                            "\r\nddown1=tool.zip\r\nderr1_1033=Download failed\r\nucomm1_1033=Unpacking\r\n"
                            "unzipdown1=tool.zip\r\nunzip1=mobicompiler\r\nuerr1_1033=Unpack failed\r\n");
    const QString folder = tometest::newScratchSubdir("tool-folder");
    tooldownload::TToolSettings settings;
    settings.JobListUrl = server.Url("jobs.txt");
    // The checksum is filed under the local name, not the address, and is taken from the same
    // bytes the server hands out.
    settings.Sha256["tool.zip"] = tooldownload::Sha256Hex(zip.toStdString());
    TToolDownload download(settings, folder.toStdString());
    ToolHostRecord record;
    const auto jobs = download.FetchJobList(record.Host());
    ASSERT_TRUE(jobs);
    const TToolOutcome outcome = download.Run(*jobs, record.Host());
    EXPECT_EQ(outcome.End, TToolOutcome::TEnd::Unpacked);
    EXPECT_EQ(outcome.ResultPath, (folder + "/mobicompiler").toStdString());
    EXPECT_EQ(tometest::readFile(folder + "/mobicompiler"), "#!/bin/sh\necho compilado\n");
    // The ucomm1 text is said with three dots added.
    EXPECT_EQ(record.said.back(), "Unpacking...");
    EXPECT_NE(std::find(record.said.begin(), record.said.end(), "OK"), record.said.end());
    // Index 1, because another line is said before the list's own greeting.
    EXPECT_EQ(record.said[1], "Ready");
    EXPECT_TRUE(record.opened.empty());
}

TEST(ToolDownloadTest, AMismatchAPathNameOrAMissingFileUsesNothing)
{
    FileServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    const QByteArray zip = ToolArchive(server.root);
    tometest::writeFile(server.root + "/tool.zip", zip);
    // The tools folder lies one level down, so that "../tool.zip" would land inside this test's
    // scratch folder, where the last check of the loop looks for it.
    const QString folder = tometest::newScratchSubdir("tool-bad") + "/tools";
    // Each case spoils one thing and leaves the rest right. The name that leaves the folder, for
    // instance, comes with the correct checksum, so only the name can cause the refusal.
    const struct {
        const char* what;
        std::string path;
        std::string name;
        std::string sha;
    } cases[] = {
        {"checksum of another file", "tool.zip", "tool.zip", tooldownload::Sha256Hex("otra cosa")},
        {"no checksum in the settings", "tool.zip", "tool.zip", ""},
        {"a name that leaves the folder", "tool.zip", "../tool.zip", tooldownload::Sha256Hex(zip.toStdString())},
        {"not on the server", "no-existe.zip", "tool.zip", tooldownload::Sha256Hex(zip.toStdString())},
    };
    for (const auto& c : cases) {
        tooldownload::TToolSettings settings;
        // An empty sha means no entry for the name, which is not the same as an entry with an
        // empty value.
        if (!c.sha.empty())
            settings.Sha256[c.name] = c.sha;
        // The reader answers with nothing for whatever it is asked, so no case can obtain a
        // checksum this way.
        settings.ReadChecksum = [](const std::string&) { return std::string(); };
        const auto jobs = TToolJobList::Parse("[mobidownload]\r\ndcomm1_1033=Downloading\r\ndown1=" + server.Url(c.path) +
                                              "\r\nddown1=" + c.name + "\r\nderr1_1033=Download failed\r\n"
                                              "ucomm1_1033=Unpacking\r\nunzipdown1=" + c.name +
                                              "\r\nunzip1=mobicompiler\r\nuerr1_1033=Unpack failed\r\n");
        ASSERT_TRUE(jobs);
        TToolDownload download(settings, folder.toStdString());
        ToolHostRecord record;
        const TToolOutcome outcome = download.Run(*jobs, record.Host());
        EXPECT_EQ(outcome.End, TToolOutcome::TEnd::Failed) << c.what;
        EXPECT_EQ(outcome.ResultPath, "") << c.what;
        EXPECT_EQ(std::count(record.said.begin(), record.said.end(), "OK"), 0) << c.what;
        // Searched for and not expected last: the unpack step is still reached after the failed
        // download and adds its own error, which the next check finds at the end.
        EXPECT_NE(std::find(record.said.begin(), record.said.end(), "Download failed"), record.said.end()) << c.what;
        EXPECT_EQ(record.said.back(), "Unpack failed") << c.what;
        // The folder is shared by the cases, so a file left behind by one would also show up in
        // those that follow.
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(QFileInfo(folder).absolutePath() + "/tool.zip")) << c.what;
    }
}

TEST(ToolDownloadTest, InstallStepsAskWithThePathAndOpenOnlyVerifiedFiles)
{
    FileServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    tometest::writeFile(server.root + "/setup.bin", "instalador");
    const QString folder = tometest::newScratchSubdir("tool-install");
    tooldownload::TToolSettings settings;
    settings.Sha256["setup.bin"] = tooldownload::Sha256Hex("instalador");
    // The first question has two %s: the file name goes into the first, the folder with its
    // closing slash into the second. inst2 names a file that no down line fetches.
    const auto jobs = TToolJobList::Parse(
        "[mobidownload]\r\ndcomm1_1034=Bajando\r\ndown1=" + server.Url("setup.bin") +
        "\r\nddown1=setup.bin\r\nicomm1_1034=¿Abrir %s en %s?\r\ninst1=setup.bin\r\n"
        "icomm2_1034=¿Y %s?\r\ninst2=otro.bin\r\necomm_1034=Fin\r\n");
    ASSERT_TRUE(jobs);
    TToolDownload download(settings, folder.toStdString());
    ToolHostRecord record;
    const TToolOutcome outcome = download.Run(*jobs, record.Host());
    EXPECT_EQ(outcome.End, TToolOutcome::TEnd::Installed);
    const std::string path = (folder + "/setup.bin").toStdString();
    // ASSERT, because the next line reads asked[0].
    ASSERT_EQ(record.asked.size(), 1u) << "otro.bin was never downloaded";
    // Whatever the list's text says, the full path follows after a blank line, so the user sees
    // which file would be opened.
    EXPECT_EQ(record.asked[0], "¿Abrir setup.bin en " + (folder + "/").toStdString() + "?\n\n" + path);
    EXPECT_EQ(record.opened, std::vector<std::string>{path});
    EXPECT_EQ(record.said.back(), "Fin");

    // With the answer no, the folder is opened in place of the file. The opened list is emptied
    // first so that it holds the second run alone.
    record.answer = false;
    record.opened.clear();
    download.Run(*jobs, record.Host());
    EXPECT_EQ(record.opened, std::vector<std::string>{(folder + "/").toStdString()});
}

TEST(ToolDownloadTest, AJobListWithoutItsMarkOrAddressIsNotUsed)
{
    FileServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    tometest::writeFile(server.root + "/jobs.txt", "mcomm_1033=Hello\r\n");
    // Three ways to have no list: a file without the mark, no address at all, and a file the
    // server does not have. They end in the same line, which is compared to its last space.
    for (const std::string& url : {server.Url("jobs.txt"), std::string(), server.Url("missing.txt")}) {
        tooldownload::TToolSettings settings;
        settings.JobListUrl = url;
        TToolDownload download(settings, tometest::newScratchSubdir("tool-list").toStdString());
        ToolHostRecord record;
        EXPECT_FALSE(download.FetchJobList(record.Host())) << url;
        EXPECT_EQ(record.said.back(), "Error al leer el archivo:  <-- ") << url;
    }
}

} // namespace toolDownloadTest
