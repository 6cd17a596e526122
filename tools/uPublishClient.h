#pragma once
// TPublishClient: the client of the publishing server's own protocol. A
// server script keeps, for each user, sections (folders holding published
// books and a listing page "lista.html"). The client reads the sections a
// user may publish to and a section's listing, uploads and deletes files
// after a challenge-response login, and downloads any address. Each
// exchange runs on the HTTP client's worker while the GUI thread waits
// (modally: only a stop acts) through its view. The password stays in
// memory; only a digest made from it travels, and only over HTTPS or to
// the loopback.
#include "tools/uHttpClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace publish {

// One section the user may publish to.
struct TSection {
    std::string Folder;
    std::string Base;
    std::string Description;
    int32_t Number = 0;
    bool operator==(const TSection&) const = default;
};

// The sections of the rights reply for the user: a line counts when it
// begins with the user name followed by a blank.
std::vector<TSection> ParseRights(const std::string& user, const std::string& reply);
// The book entries of a listing's lines (lower-cased "<!=" lines up to the
// first "<!/" line).
std::vector<std::string> ParseListing(const std::vector<std::string>& lines);
// The address of a section's listing, built from checked parts; empty when
// a part is not acceptable (a host with "/", "@", "?", ":" or blanks, a
// port that is not 1..65535, a folder with "..", a scheme, "@", "?", "#"
// or "\").
std::string ListingUrl(const std::string& server, const std::string& port, const std::string& folder);
// The login digest: MD5 of the challenge and the password (the first 255
// characters), each byte as two letters "A" + low four bits, "A" + high.
std::string LoginDigest(const std::string& challenge, const std::string& password);
// The POST body: the CR LF lines user=, pass=, base=, actn=, the file name
// ("dummy" when empty) and, for "MPUT", the size; the file's bytes follow.
std::string PostBody(const std::string& user, const std::string& digest, const std::string& base,
                     const std::string& action, const std::string& fileName, const std::string* file);

// What the client needs of its window: the bar and the modal wait.
class TPublishView {
public:
    virtual ~TPublishView() = default;
    virtual void ShowBar() {}
    virtual void HideBar() {}
    // Keeps the program alive until busy() is false; only a stop may act
    // meanwhile. The default processes events other than user input.
    virtual void Wait(const std::function<bool()>& busy);
};

class TPublishClient {
public:
    // Results besides HTTP statuses.
    enum : int {
        rcCancelled = 0,
        rcBusy = -1,
        rcNoSection = -4,
        rcListingUpload = -5,
        rcFailed = -6,
        rcRefused = -7,
        rcEmptyReply = -8,
        rcChallenge = -9
    };

    // What the login on the worker tells back.
    struct TLoginState;

    explicit TPublishClient(TPublishView* view = nullptr);
    // Cancels a running transfer and waits for its worker.
    ~TPublishClient();
    TPublishClient(const TPublishClient&) = delete;
    TPublishClient& operator=(const TPublishClient&) = delete;

    // Changing one of these to another value cancels and forgets what was
    // read from the server.
    void SetServer(const std::string& value);
    void SetPort(const std::string& value);
    void SetProxy(const std::string& value);
    void SetCgiUpUrl(const std::string& value);
    void SetUser(const std::string& value);
    const std::string& Server() const { return m_server; }
    const std::string& Port() const { return m_port; }
    const std::string& Proxy() const { return m_proxy; }
    const std::string& CgiUpUrl() const { return m_cgiUpUrl; }
    const std::string& User() const { return m_user; }
    // Kept in memory only.
    void SetPass(const std::string& value) { m_pass = value; }
    bool HasPass() const { return !m_pass.empty(); }
    bool NoCache = false;
    std::string CgiParseUrl;
    std::string TemplateUrl;

    int ReadRights();
    const std::vector<TSection>& Rights();
    void SelectSection(int index);
    int SelectedSection() const { return m_selected; }
    int ListedSection() const { return m_listed; }
    int LoadListing();
    const std::vector<std::string>& BookNames();
    const std::vector<std::string>& ListingLines() const { return m_listing; }
    int Upload(const std::string& name, const std::string& bytes);
    int DeleteFromServer(const std::string& name);
    int DeleteBook(const std::string& name);
    // Downloads the address into body (empty on failure).
    int Download(const std::string& url, std::string& body);
    void Cancel();

    int ResultCode() const { return m_result; }
    const std::string& StatusText() const { return m_status; }
    const std::string& TraceText() const { return m_trace; }
    bool Busy() const { return m_worker.Busy(); }
    int64_t BytesDone() const { return m_worker.Progress().Done.load(); }
    int64_t BytesTotal() const { return m_worker.Progress().Total.load(); }

private:
    http::THttpRequest NewRequest(const std::string& url) const;
    // Waits for the worker and takes its answer into the result and
    // status; the answer's body comes back.
    std::string WaitDone();
    void TakeAnswer(const http::THttpResponse& answer);
    int RunAction(const std::string& action, const std::string& name, const std::string* file);
    void ChangeSetting(std::string& field, const std::string& value);
    void Forget();
    std::string SelectedBase() const;

    TPublishView m_defaultView;
    TPublishView* m_view;
    http::THttpWorker m_worker;
    std::string m_server, m_port, m_proxy, m_cgiUpUrl, m_user = "user unknown", m_pass;
    int m_result = 0;
    std::string m_status = "Error unknown!";
    std::string m_trace;
    std::vector<TSection> m_rights;
    bool m_rightsRead = false;
    int m_selected = -1;
    int m_listed = -1;
    std::vector<std::string> m_listing;
    std::vector<std::string> m_entries;
    // Set by a login whose challenge was not acceptable.
    std::shared_ptr<TLoginState> m_login;
    int m_cancels = 0;
};

} // namespace publish
