// The publishing client against a server script of the test's own, run by
// Python's standard HTTP server on the loopback: it checks the login
// digest itself, records every request, and answers as the protocol says.
// The pure parts (rights, listings, addresses, digest) are tables.
#include "LoopbackScript.h"
#include "TestEnv.h"
#include "tools/uHttpClient.h"
#include "tools/uPublishClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

#include <gtest/gtest.h>

namespace publishClientTest {

namespace {

using publish::TPublishClient;
using publish::TSection;

// Takes the log path, the document root and the password as arguments, binds port 0 so that the
// system picks a free port, and prints that port for Start to read. Each request goes to the log
// as request line, headers, body and a closing "--" line, so counting "--" counts requests. A POST
// body is split into four name=value lines and a file name on the fifth. The digest is spelled
// with two letters from A to P per byte, low half first: 0x4E becomes "OE".
const char* kPublishServer = R"PY(
import hashlib, http.server, os, socketserver, sys, time, urllib.parse
log, root, password = sys.argv[1], sys.argv[2], sys.argv[3].encode()
challenges = {}
def letters(d):
    return ''.join(chr(65 + (b & 15)) + chr(65 + (b >> 4)) for b in d).encode()
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def record(self, body):
        with open(log, 'ab') as f:
            f.write(self.requestline.encode() + b'\n' + str(self.headers).encode() + body + b'\n--\n')
    def reply(self, code, body):
        self.send_response(code)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        self.record(b'')
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path == '/lento':
            time.sleep(4)
        f = os.path.join(root, path.lstrip('/'))
        if os.path.isfile(f):
            self.reply(200, open(f, 'rb').read())
        else:
            self.reply(404, b'nada')
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        self.record(body)
        lines = body.split(b'\r\n')
        fields = dict(l.split(b'=', 1) for l in lines[:4])
        user, actn, name = fields[b'user'], fields[b'actn'], lines[4]
        if actn == b'GETMYRIGHTS':
            self.reply(200, open(os.path.join(root, 'rights.txt'), 'rb').read())
        elif actn == b'AUTHINI':
            n = {b'bob31': 31, b'bob33': 33}.get(user, 32)
            challenges[user] = b'C' * n
            self.reply(200, challenges[user] + b'\r\notra linea\r\n')
        elif fields[b'pass'] != letters(hashlib.md5(challenges.get(user, b'') + password).digest()):
            self.reply(200, b'N clave')
        elif name == b'rechazo.nxh':
            self.reply(200, b'y no hay sitio')
        elif name == b'vacio.nxh':
            self.reply(200, b'')
        else:
            self.reply(200, b'Y ok')
    def log_message(self, *a):
        pass
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

// Shared by the script's arguments, ConnectTo and the digest table. The literal digest that two
// tests expect was worked out from this value, so the three have to change together.
constexpr const char* kPassword = "s3cr3t";

// One scratch folder and one server process for a test. Url and Log are of use only after Start
// has returned true, since the port and the log path are set there.
class PublishServer {
public:
    // False means that there is no Python or that no port was read; the tests then skip instead of
    // failing.
    bool Start()
    {
        const QString python = tometest::pythonProgram();
        if (python.isEmpty())
            return false;
        root = tometest::newScratchSubdir("publish-server");
        log = root + "/requests.log";
        QDir().mkpath(root + "/bob");
        // Two of the four lines belong to bob. "bobby" shares his first letters and ana is someone
        // else, so a client that compared only the prefix would find three sections. The script
        // opens this file anew for each request, so a test may rewrite it while the server runs.
        tometest::writeFile(root + "/rights.txt", "bob  pub/  bob/ Mis libros;;12\r\nbobby  x/  y/ no es de bob\r\n"
                                                  "ana  a/ a/ otra\r\nbob  priv/  bob/privado/\r\n");
        // Covers the shapes an entry can take: a bare name with a capital, a name with quoted
        // attributes, and one behind the end marker, which must not be listed yet has to survive
        // when the listing is rewritten.
        tometest::writeFile(root + "/bob/lista.html", "<html>\r\n<!-- comentario -->\r\n<!=Uno.nxh>\r\n<p>uno</p>\r\n"
                                                      "<!=dos.nxh\"dos\"12\"1.0\"2026>\r\n<p>dos</p>\r\n<!/>\r\n"
                                                      "<!=tres.nxh>\r\n</html>\r\n");
        process.start(python, {"-c", kPublishServer, log, root, kPassword});
        return tometest::awaitPort(process, port);
    }
    ~PublishServer()
    {
        // The script serves forever and would not end by itself. The bounded wait lets the process
        // finish before the QProcess member is destroyed.
        process.kill();
        process.waitForFinished(3000);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // A log file that does not exist reads as an empty string, which is the state between ClearLog
    // and the next request.
    std::string Log() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    // Removing the file under the running server works because the script opens it in append mode
    // for each record and so creates it again.
    void ClearLog() const { QFile::remove(log); }
    int Count(const std::string& text) const
    {
        const std::string all = Log();
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }

    QString root;
    QString log;
    QProcess process;
    int port = 0;
};

// Runs a step once while the client waits, as a stop button would.
class ScriptedView : public publish::TPublishView {
public:
    std::function<void()> duringWait;
    int shown = 0;
    void ShowBar() override { ++shown; }
    void Wait(const std::function<bool()>& busy) override
    {
        if (duringWait) {
            auto step = std::move(duringWait);
            // A moved-from std::function is left in an unspecified state, so it is emptied
            // explicitly. This happens before the call because the step talks to the client again:
            // if that led back into Wait, the step would otherwise run a second time.
            duringWait = nullptr;
            step();
        }
        // The waiting itself stays that of the base class. The step comes before it, so it runs
        // once however long the request stays busy.
        TPublishView::Wait(busy);
    }
};

// The script ignores the path of a POST, so the CGI address only has to reach the right port. The
// user name matters more: it selects the rights lines and, in the script, the length of the
// challenge.
void ConnectTo(TPublishClient& client, const PublishServer& server, const std::string& user = "bob")
{
    client.SetServer("127.0.0.1");
    client.SetPort(std::to_string(server.port));
    client.SetCgiUpUrl(server.Url("/cgi-bin/publica"));
    client.SetUser(user);
    client.SetPass(kPassword);
}

} // namespace

TEST(PublishClientTest, RightsLinesNeedABlankAfterTheUserName)
{
    // Eight lines, of which four count. "bobby", "bob" with nothing after it, "Bob" with a capital
    // and the line that has bob in the middle are all passed over, so the name must match exactly
    // at the start of the line and be followed by a blank.
    const std::vector<TSection> sections = publish::ParseRights(
        "bob", "bob  pub/  bob/ Mis libros;;12\r\nbob  pub/  bob/ Otros;;x\nbobby  x/ y/ z\nbob\nBob a/ b/\n"
               "bob a/\nbob a/ b/ sin numero\r\n x bob a/ b/\n");
    // A section holds the folder before the base, the reverse of their order in the line. The
    // description keeps its leading blank and ends at ";;"; a number that is absent or unreadable,
    // such as "x", becomes 0.
    const std::vector<TSection> expected{
        {"bob/", "pub/", " Mis libros", 12}, {"bob/", "pub/", " Otros", 0}, {"", "a/", "", 0},
        {"b/", "a/", " sin numero", 0}};
    EXPECT_EQ(sections, expected);
    // The fields keep their limits.
    const std::string longFolder(300, 'f');
    // The 300 letters are cut to 255 and the section is still accepted, not dropped.
    const auto cut = publish::ParseRights("u", "u b " + longFolder + " d;;7");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].Folder.size(), 255u);
}

TEST(PublishClientTest, ListingEntriesStopAtTheEndMarker)
{
    // An entry is lowercased as a whole, attributes included: "Dos" comes back as "dos". Ordinary
    // comments and a bare "<!=" give no entry, and what follows "<!/>" is not read.
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> entries;
    } cases[] = {
        {{"<!=Uno.NXH>", "<!-- nota -->", "<!=", "<!=dos.nxh\"Dos\"1\"2\"3>", "<!/>", "<!=tres.nxh>"},
         {"uno.nxh", "dos.nxh\"dos\"1\"2\"3"}},
        {{"<!=sin cierre"}, {""}},
        {{"<p>", "<!=a>", "<!/"}, {"a"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(publish::ParseListing(c.lines), c.entries);
}

TEST(PublishClientTest, ListingAddressesAreBuiltFromCheckedParts)
{
    // The folder arrives in a server's rights line, so it may not change where the address points:
    // parent steps, a scheme, "@", "?" and a leading slash are refused, while a blank is encoded
    // as %20. The server may not carry a user or a path, and the port has to be a whole number in
    // range, which rules out 0, 70000 and "8o". Rows without an expected address are the refusals.
    const struct {
        const char* server;
        const char* port;
        const char* folder;
        const char* url;
    } cases[] = {
        {"libros.example.org", "80", "bob/", "http://libros.example.org:80/bob/lista.html"},
        {"127.0.0.1", "8080", "a/b c/", "http://127.0.0.1:8080/a/b%20c/lista.html"},
        {"libros.example.org", "80", "", "http://libros.example.org:80/lista.html"},
        {"libros.example.org", "80", "../etc/", ""},
        {"libros.example.org", "80", "a/../../", ""},
        {"libros.example.org", "80", "http://otro/", ""},
        {"libros.example.org", "80", "a@b/", ""},
        {"libros.example.org", "80", "a?x=1/", ""},
        {"libros.example.org", "80", "/raiz/", ""},
        {"user@libros.example.org", "80", "a/", ""},
        {"libros.example.org/x", "80", "a/", ""},
        {"libros.example.org", "0", "a/", ""},
        {"libros.example.org", "70000", "a/", ""},
        {"libros.example.org", "8o", "a/", ""},
        {"", "80", "a/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(publish::ListingUrl(c.server, c.port, c.folder), c.url) << c.server << " " << c.folder;
}

TEST(PublishClientTest, SecretsGoOnlyOverHttpsOrToTheLoopback)
{
    // Plain http with a secret passes for loopback hosts only, and those include the whole 127
    // block. A host name that merely begins like a loopback address is an ordinary name and is
    // refused. Schemes other than http and https fail even without a secret.
    const struct {
        const char* url;
        bool sensitive;
        bool allowed;
    } cases[] = {
        {"https://libros.example.org/cgi", true, true},  {"http://libros.example.org/cgi", true, false},
        {"http://libros.example.org/cgi", false, true},  {"http://127.0.0.1:8080/cgi", true, true},
        {"http://127.9.9.9/cgi", true, true},            {"http://localhost/cgi", true, true},
        {"http://[::1]:8080/cgi", true, true},           {"http://127.0.0.1.example.org/cgi", true, false},
        {"ftp://libros.example.org/x", false, false},    {"file:///etc/passwd", false, false},
        {"no es una direccion", false, false},
    };
    // CheckUrl returns an empty string for an address that may be used and a message otherwise, so
    // empty() is compared with the allowed column.
    for (const auto& c : cases)
        EXPECT_EQ(http::CheckUrl(c.url, c.sensitive).empty(), c.allowed) << c.url;
    EXPECT_EQ(publish::LoginDigest("", ""), "ENNBMIJNPIAACLEAJOAIJAIJMOIPCEOH");
    // The same 32 letters the script hands to bob as his challenge, so this is also the pass value
    // that the upload test looks for in the log.
    EXPECT_EQ(publish::LoginDigest(std::string(32, 'C'), kPassword), "JCIDDGEBHEABNLOOIPFAHFFJCCCPLBAJ");

    // A secret for a plain http server elsewhere is not even sent.
    http::THttpRequest request;
    request.Method = http::THttpRequest::TMethod::Post;
    // The ".invalid" domain is reserved and does not resolve, so the request could not reach a
    // real host even if the check let it through.
    request.Url = "http://libros.example.invalid/cgi-bin/publica";
    request.Body = "pass=x";
    request.Sensitive = true;
    const http::THttpResponse answer = http::THttpClient::Perform(request);
    EXPECT_EQ(answer.Status, 0);
    // The exact text matters: a failed name lookup would bring no HTTP status either, but it would
    // not carry this message.
    EXPECT_EQ(answer.Error, "Solo se envían datos de acceso por HTTPS: " + request.Url);
}

TEST(PublishClientTest, RightsListingAndAnUploadWithTheLogin)
{
    PublishServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    ScriptedView view;
    TPublishClient client(&view);
    ConnectTo(client, server);
    ASSERT_EQ(client.ReadRights(), 200) << client.StatusText();
    ASSERT_EQ(client.Rights().size(), 2u);
    EXPECT_EQ(client.Rights()[0], (TSection{"bob/", "pub/", " Mis libros", 12}));
    EXPECT_EQ(client.SelectedSection(), -1);

    // Reading the rights selects nothing, so a listing asked for at this point is answered with
    // rcNoSection.
    EXPECT_EQ(client.LoadListing(), TPublishClient::rcNoSection);
    client.SelectSection(0);
    // No LoadListing stands between the selection and this call: the listing is fetched on demand.
    // The entry for tres.nxh is missing because it lies behind the end marker.
    EXPECT_EQ(client.BookNames(), (std::vector<std::string>{"uno.nxh", "dos.nxh\"dos\"12\"1.0\"2026"}));
    EXPECT_EQ(client.ListedSection(), 0);

    // The server checks the digest: "Y" only for the right one.
    EXPECT_EQ(client.Upload("nuevo.nxh", "LIBRO-BYTES"), 200) << client.StatusText();
    // A wrong password still gets a challenge; the refusal comes with the second request, when the
    // script compares digests.
    client.SetPass("otra");
    EXPECT_EQ(client.Upload("nuevo.nxh", "LIBRO-BYTES"), TPublishClient::rcRefused);
    EXPECT_EQ(client.StatusText(), "N clave");
    client.SetPass(kPassword);
    // The refusal begins with a small "y", so the client must tell it from the capital "Y" of
    // success. The HTTP status is 200 in these cases, and the result is decided by the body.
    EXPECT_EQ(client.Upload("rechazo.nxh", "x"), TPublishClient::rcRefused);
    EXPECT_EQ(client.StatusText(), "y no hay sitio");
    EXPECT_EQ(client.DeleteFromServer("vacio.nxh"), TPublishClient::rcEmptyReply);
    EXPECT_EQ(client.StatusText(), "Quote Ko or Clave Ko");

    const std::string log = server.Log();
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    // The upload body in full: four fields, the file name, the size in decimal on a line of its
    // own, then the bytes. "LIBRO-BYTES" has 11 of them.
    EXPECT_NE(log.find("user=bob\r\npass=JCIDDGEBHEABNLOOIPFAHFFJCCCPLBAJ\r\nbase=pub/\r\nactn=MPUT\r\nnuevo.nxh\r\n"
                       "11\r\nLIBRO-BYTES"),
              std::string::npos)
        << log;
    // The request for a challenge keeps the same layout, with pass and base left blank and "dummy"
    // in the place of the file name.
    EXPECT_NE(log.find("user=bob\r\npass=\r\nbase=\r\nactn=AUTHINI\r\ndummy\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("base=pub/\r\nactn="), std::string::npos);
    // Compared with the number of "--" lines and not with a fixed figure, so a step added above
    // does not upset the checks on protocol, User-Agent and Host.
    EXPECT_EQ(server.Count("HTTP/1.1\n"), server.Count("--\n"));
    EXPECT_EQ(server.Count("User-Agent: " + http::UserAgent() + "\n"), server.Count("--\n"));
    EXPECT_EQ(server.Count("Host: 127.0.0.1:" + std::to_string(server.port) + "\n"), server.Count("--\n"));
    EXPECT_EQ(http::UserAgent().rfind("tome", 0), 0u);
}

TEST(PublishClientTest, AChallengeOtherThanThirtyTwoLettersSendsNoAction)
{
    PublishServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    for (const char* user : {"bob31", "bob33"}) {
        TPublishClient client;
        ConnectTo(client, server, user);
        // The rights file from Start names neither of these users, and without a section the
        // upload would end before it asked for a challenge.
        tometest::writeFile(server.root + "/rights.txt", QByteArray(user) + " pub/ carpeta/ d\r\n");
        ASSERT_EQ(client.ReadRights(), 200);
        client.SelectSection(0);
        // Drops the requests of ReadRights and of the previous user, so the counts below concern
        // this upload alone.
        server.ClearLog();
        EXPECT_EQ(client.Upload("libro.nxh", "datos"), TPublishClient::rcChallenge) << user;
        const std::size_t letters = std::string(user) == "bob31" ? 31 : 33;
        // The challenge is the first line of the reply; the script's second line does not show up
        // in the status text.
        EXPECT_EQ(client.StatusText(), std::string(letters, 'C') + "\nChallenge KO.");
        EXPECT_EQ(server.Count("actn=AUTHINI"), 1);
        EXPECT_EQ(server.Count("actn=MPUT"), 0) << server.Log();
    }
}

TEST(PublishClientTest, DeletingABookUploadsTheShortenedListingThenDeletesTheFile)
{
    PublishServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    TPublishClient client;
    ConnectTo(client, server);
    ASSERT_EQ(client.ReadRights(), 200);
    client.SelectSection(0);
    ASSERT_EQ(client.LoadListing(), 200);
    server.ClearLog();
    // A book that is not in the loaded listing ends before any request, even the one for a
    // challenge.
    EXPECT_EQ(client.DeleteBook("Desconocido.nxh"), TPublishClient::rcBusy);
    EXPECT_EQ(server.Log(), "");

    // The name is matched without regard to case, and the file deleted is the one the listing
    // names, "dos.nxh".
    EXPECT_EQ(client.DeleteBook("DOS.nxh"), 200) << client.StatusText();
    const std::string log = server.Log();
    EXPECT_NE(log.find("actn=MPUT\r\nlista.html\r\n"), std::string::npos) << log;
    // Entry and text of dos.nxh are cut up to the next marker and the rest is sent as it was read:
    // Uno.nxh keeps its capital, although BookNames would give it in small letters, and tres.nxh
    // stays behind the end marker.
    EXPECT_NE(log.find("<!=Uno.nxh>\r\n<p>uno</p>\r\n<!/>\r\n<!=tres.nxh>"), std::string::npos) << log;
    EXPECT_EQ(log.find("<p>dos</p>"), std::string::npos) << log;
    EXPECT_NE(log.find("actn=DEL\r\ndos.nxh\r\n"), std::string::npos) << log;
    // With this order, a failure of the second step leaves a file nobody lists, not a listing that
    // points at a missing file.
    EXPECT_LT(log.find("actn=MPUT\r\nlista.html"), log.find("actn=DEL\r\ndos.nxh"));
}

TEST(PublishClientTest, BusyCancelAndMissingAddresses)
{
    PublishServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 cannot run a local HTTP server here";
    ScriptedView view;
    TPublishClient client(&view);
    ConnectTo(client, server);

    std::string body;
    // The status text is the reason phrase of the 404, not the body "nada" that the script sends
    // with it.
    EXPECT_EQ(client.Download(server.Url("/no-existe.html"), body), TPublishClient::rcFailed);
    EXPECT_EQ(client.StatusText(), "Not Found");

    // The script sleeps four seconds on this path before it answers, which gives the steps below a
    // request that is still open.
    tometest::writeFile(server.root + "/lento", "tarde");
    int busyAnswer = 1;
    // A second call from inside the wait is turned away with rcBusy, and the outer download still
    // completes.
    view.duringWait = [&] { busyAnswer = client.ReadRights(); };
    EXPECT_EQ(client.Download(server.Url("/lento"), body), 200);
    EXPECT_EQ(body, "tarde");
    EXPECT_EQ(busyAnswer, TPublishClient::rcBusy);
    // The one ReadRights so far was refused as busy, so it is Rights itself that fetches the
    // sections here.
    EXPECT_TRUE(client.Rights().size() == 2u);

    // Stop while the answer is late: the client is free at once, the
    // worker joined, everything read is dropped.
    client.SelectSection(0);
    view.duringWait = [&] { client.Cancel(); };
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.Download(server.Url("/lento"), body), TPublishClient::rcCancelled);
    // Well below the server's four seconds, so the download cannot have waited for the answer.
    EXPECT_LT(timer.elapsed(), 3500);
    EXPECT_EQ(client.StatusText(), "Cancelado por el usuario");
    EXPECT_FALSE(client.Busy());
    EXPECT_EQ(client.SelectedSection(), -1);
    // The variable still held "tarde" from the earlier download, so the cancelled one must have
    // emptied it.
    EXPECT_EQ(body, "");

    // Setting the server to its value keeps what was read; another drops it.
    ASSERT_EQ(client.ReadRights(), 200);
    client.SelectSection(1);
    client.SetServer("127.0.0.1");
    EXPECT_EQ(client.SelectedSection(), 1);
    // Both names lead to the same machine. The setter compares the text, not the host behind it.
    client.SetServer("localhost");
    EXPECT_EQ(client.SelectedSection(), -1);
}

} // namespace publishClientTest
