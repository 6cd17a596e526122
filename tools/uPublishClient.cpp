/*
 * Talks to the publishing server over HTTP and turns its line-based replies into rights, listings
 * and result codes. The usual path is ReadRights, SelectSection, LoadListing, and then Upload,
 * DeleteFromServer or DeleteBook on the selected section. An exchange is started on m_worker and
 * WaitDone blocks in the view until it ends, while TakeAnswer fills m_result and m_status. Events
 * may run during that wait, so Cancel can be called in the middle of it; m_cancels is how the
 * waiting method finds out. The selection is an index into m_rights, so new rights or a cancel
 * also drop the selection and the listing.
 */
#include "tools/uPublishClient.h"

#include "codecs/Md5unit.h"
#include "platform/QtText.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>
#include <utility>

namespace publish {

namespace {

// RunAction compares m_status with this same constant to recognise a cancel, so Cancel and that
// test must keep sharing it.
constexpr const char* kPublishCancelled = "Cancelado por el usuario";

// Blank lines inside the text are kept, but a final newline adds no extra line: "a\r\n\r\nb\n"
// gives "a", "" and "b". Empty text gives no lines at all.
std::vector<std::string> PublishSplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// The whole text as a decimal integer (an optional sign); 0 otherwise.
int32_t PublishIntOrZero(const std::string& text)
{
    std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    // Catches the empty text and a lone sign, where nothing is left after the sign, as well as
    // trailing text such as "12 x".
    if (at == text.size() || text.find_first_not_of("0123456789", at) != std::string::npos)
        return 0;
    // A long run of digits makes stoll throw, while "9999999999" fits a long long but not 32 bits;
    // both end as 0.
    try {
        const long long value = std::stoll(text);
        return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
    } catch (...) {
        return 0;
    }
}

// Leaves at on the blank after the word, so repeated calls walk along the line. At the end of the
// line it returns an empty word and moves no further.
std::string PublishWord(const std::string& line, std::size_t& at)
{
    while (at < line.size() && line[at] == ' ')
        ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ')
        ++at;
    return line.substr(start, at - start);
}

// Refuses the characters that would end the host early or start another part of an address, and
// "%", which could hide one of them as an escape.
bool PublishHostAcceptable(const std::string& host)
{
    return !host.empty() && host.find_first_of("/@?#:\\ \t\r\n%") == std::string::npos;
}

// An empty folder passes and means the server's root. A leading slash is refused because
// ListingUrl puts its own in front.
bool PublishFolderAcceptable(const std::string& folder)
{
    if (folder.find_first_of("@?#\\\r\n\t%") != std::string::npos || folder.find("://") != std::string::npos ||
        folder.find(':') != std::string::npos || (!folder.empty() && folder[0] == '/'))
        return false;
    std::size_t at = 0;
    while (at <= folder.size()) {
        const std::size_t slash = folder.find('/', at);
        const std::string part = folder.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        // Compares whole path parts, so "a/../b" is refused while "a..b/" passes.
        if (part == ".." || part == ".")
            return false;
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return true;
}

std::string PublishFirstLine(const std::string& body)
{
    const std::vector<std::string> lines = PublishSplitLines(body);
    return lines.empty() ? std::string() : lines.front();
}

} // namespace

// For user "ana" the line "ana b1 libros/ Novelas;;12" gives Base "b1", Folder "libros/",
// Description " Novelas" with its leading blank, and Number 12. A line starting with "anabel" is
// skipped, because the character after the name must be a blank. An empty user matches nothing.
std::vector<TSection> ParseRights(const std::string& user, const std::string& reply)
{
    std::vector<TSection> sections;
    for (const std::string& line : PublishSplitLines(reply)) {
        if (user.empty() || line.compare(0, user.size(), user) != 0 || line.size() <= user.size() ||
            line[user.size()] != ' ')
            continue;
        TSection section;
        std::size_t at = user.size();
        section.Base = PublishWord(line, at).substr(0, 255);
        section.Folder = PublishWord(line, at).substr(0, 255);
        const std::string rest = line.substr(at, 254);
        const std::size_t mark = rest.find(";;");
        section.Description = rest.substr(0, mark).substr(0, 255);
        // Without ";;" the number stays 0 and the description takes the whole rest. Otherwise at
        // most ten characters after the mark are read, and they must form a number to their end.
        if (mark != std::string::npos)
            section.Number = PublishIntOrZero(rest.substr(mark + 2, 10));
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<std::string> ParseListing(const std::vector<std::string>& lines)
{
    std::vector<std::string> entries;
    for (const std::string& original : lines) {
        const std::string line = tome::text::asciiLower(original);
        if (line.size() <= 3 || line.compare(0, 2, "<!") != 0)
            continue;
        if (line[2] == '/')
            break;
        if (line[2] == '=') {
            const std::size_t close = line.find('>');
            // "<!=Book.htm>" gives "book.htm". A line without ">" still adds an entry, an empty
            // one.
            entries.push_back(close == std::string::npos ? std::string() : line.substr(3, close - 3));
        }
    }
    return entries;
}

std::string ListingUrl(const std::string& server, const std::string& port, const std::string& folder)
{
    if (!PublishHostAcceptable(server) || !PublishFolderAcceptable(folder))
        return {};
    // The length and digit tests must come before stoi: at most five digits can neither throw nor
    // overflow.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535)
        return {};
    CURLU* url = curl_url();
    if (!url)
        return {};
    std::string result;
    // The folder is joined as it stands and has to bring its own final slash: "libros/" gives
    // "/libros/lista.html".
    const std::string path = "/" + folder + "lista.html";
    // The parts are set one by one, so curl assembles the address and escapes blanks and the like
    // in the path. If one part is refused the result stays empty.
    if (curl_url_set(url, CURLUPART_SCHEME, "http", 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_HOST, server.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
            result = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return result;
}

std::string LoginDigest(const std::string& challenge, const std::string& password)
{
    // The cut applies to the joined text. With the 32-character challenge that the login requires,
    // the first 223 characters of the password count.
    const std::string digest = MD5Digest((challenge + password).substr(0, 255));
    std::string letters;
    for (const char c : digest) {
        const auto byte = static_cast<uint8_t>(c);
        // The low half goes first: byte 0x3C becomes "MD", as 12 gives "M" and 3 gives "D".
        letters += static_cast<char>('A' + (byte & 0x0F));
        letters += static_cast<char>('A' + (byte >> 4));
    }
    return letters;
}

// With an empty digest the body holds a bare "pass=" line, which the login step later finds and
// fills in. A three-byte "MPUT" file "abc" ends the body with "3", CR LF and "abc", with no line
// end after the bytes.
std::string PostBody(const std::string& user, const std::string& digest, const std::string& base,
                     const std::string& action, const std::string& fileName, const std::string* file)
{
    std::string body = "user=" + user + "\r\npass=" + digest + "\r\nbase=" + base + "\r\nactn=" + action + "\r\n" +
                       (fileName.empty() ? std::string("dummy") : fileName) + "\r\n";
    if (action == "MPUT" && file)
        body += std::to_string(file->size()) + "\r\n" + *file;
    return body;
}

void TPublishView::Wait(const std::function<bool()>& busy)
{
    while (busy()) {
        // Without an application object there are no events to process, and the loop just sleeps
        // until the work is done.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(5);
    }
}

// Written by the login step on the worker and read by RunAction after WaitDone, when the action
// was not cancelled. Both sides hold it through a shared pointer, so it lives as long as either
// needs it.
struct TPublishClient::TLoginState {
    bool challengeFailed = false;
    std::string challenge;
};

namespace {

// The login and the action after it, on the worker.
class TPublishLoginSteps : public http::THttpWorker::TStep {
public:
    TPublishLoginSteps(http::THttpRequest login, http::THttpRequest action, std::string password,
                       std::shared_ptr<TPublishClient::TLoginState> state)
        : m_login(std::move(login)), m_action(std::move(action)), m_password(std::move(password)),
          m_state(std::move(state))
    {
    }
    http::THttpRequest First() override { return m_login; }
    bool Next(const http::THttpResponse& answer, http::THttpRequest& next) override
    {
        // The first answer is the challenge and the second belongs to the action. Returning false
        // on the second call ends the job with the action's answer.
        if (m_done)
            return false;
        m_done = true;
        const std::string challenge = answer.Ok() && answer.Status == 200 ? PublishFirstLine(answer.Body) : "";
        // Anything but exactly 32 characters stops here, so neither the digest nor the action is
        // sent. A failed login request arrives as an empty challenge.
        if (challenge.size() != 32) {
            m_state->challengeFailed = true;
            m_state->challenge = challenge;
            return false;
        }
        // RunAction builds the action with an empty digest, so this marker is present. The first
        // match lies ahead of the file's bytes, which may hold the same text and must stay
        // untouched.
        const std::string marker = "\r\npass=\r\n";
        const std::size_t at = m_action.Body.find(marker);
        m_action.Body.replace(at, marker.size(), "\r\npass=" + LoginDigest(challenge, m_password) + "\r\n");
        next = m_action;
        return true;
    }

private:
    http::THttpRequest m_login;
    http::THttpRequest m_action;
    std::string m_password;
    std::shared_ptr<TPublishClient::TLoginState> m_state;
    bool m_done = false;
};

} // namespace

// A given view must outlive the client, since the destructor calls Cancel and that may still hide
// the bar.
TPublishClient::TPublishClient(TPublishView* view) : m_view(view ? view : &m_defaultView) {}

TPublishClient::~TPublishClient() { Cancel(); }

http::THttpRequest TPublishClient::NewRequest(const std::string& url) const
{
    http::THttpRequest request;
    request.Url = url;
    request.Proxy = m_proxy;
    request.NoCache = NoCache;
    return request;
}

void TPublishClient::ChangeSetting(std::string& field, const std::string& value)
{
    // Setting the same value again keeps the rights, the selection and a running transfer. A real
    // change leaves rcCancelled as the result even when nothing was running.
    if (field == value)
        return;
    field = value;
    Cancel();
}

void TPublishClient::SetServer(const std::string& value) { ChangeSetting(m_server, value); }
void TPublishClient::SetPort(const std::string& value) { ChangeSetting(m_port, value); }
void TPublishClient::SetProxy(const std::string& value) { ChangeSetting(m_proxy, value); }
void TPublishClient::SetCgiUpUrl(const std::string& value) { ChangeSetting(m_cgiUpUrl, value); }
void TPublishClient::SetUser(const std::string& value) { ChangeSetting(m_user, value); }

void TPublishClient::Forget()
{
    m_rights.clear();
    m_rightsRead = false;
    m_selected = -1;
    m_listed = -1;
    m_listing.clear();
    m_entries.clear();
}

void TPublishClient::Cancel()
{
    // Asked before the worker is stopped, so that the bar is hidden here only if a transfer was
    // under way.
    const bool running = m_worker.Busy();
    m_worker.Cancel();
    m_worker.Finish();
    if (running)
        m_view->HideBar();
    // Tells a WaitDone further up the call stack that its exchange is gone.
    ++m_cancels;
    m_result = rcCancelled;
    m_status = kPublishCancelled;
    m_trace.clear();
    Forget();
}

// A transport error wins over the status. A 404 without a reason becomes rcFailed with "HTTP 404",
// while any status from 1 to 399 is passed on as the result itself, so callers test for exactly
// 200.
void TPublishClient::TakeAnswer(const http::THttpResponse& answer)
{
    if (!answer.Error.empty()) {
        m_result = rcFailed;
        m_status = answer.Error;
    } else if (answer.Status >= 400 || answer.Status <= 0) {
        m_result = rcFailed;
        m_status = answer.Reason.empty() ? "HTTP " + std::to_string(answer.Status) : answer.Reason;
    } else {
        m_result = static_cast<int>(answer.Status);
        m_status = answer.Reason;
    }
}

std::string TPublishClient::WaitDone()
{
    // Cancel may run inside the wait and has then already finished the worker. Comparing the
    // counter keeps this method from finishing it again and overwriting the cancelled result.
    const int cancels = m_cancels;
    m_view->Wait([this] { return m_worker.Busy(); });
    if (cancels != m_cancels)
        return {}; // stopped during the wait: Cancel has reset everything
    const http::THttpResponse answer = m_worker.Finish();
    TakeAnswer(answer);
    m_view->HideBar();
    return answer.Body;
}

std::string TPublishClient::SelectedBase() const
{
    return m_selected >= 0 && m_selected < static_cast<int>(m_rights.size()) ? m_rights[m_selected].Base
                                                                              : std::string();
}

// m_rightsRead becomes true only after a 200, so a failed read is tried again by the next call of
// Rights.
int TPublishClient::ReadRights()
{
    m_rights.clear();
    m_rightsRead = false;
    http::THttpRequest request = NewRequest(m_cgiUpUrl);
    request.Method = http::THttpRequest::TMethod::Post;
    request.ContentType = "application/octet-stream";
    // The rights are asked for without a login, so the password line stays empty.
    request.Body = PostBody(m_user, "", "", "GETMYRIGHTS", "", nullptr);
    if (m_worker.Busy())
        return m_result = rcBusy;
    m_view->ShowBar();
    m_status.clear();
    m_trace = "POST " + m_cgiUpUrl;
    m_worker.Start(request);
    const std::string body = WaitDone();
    if (m_result == 200) {
        m_rights = ParseRights(m_user, body);
        m_rightsRead = true;
    }
    // Done after a failure too, because the old selection is an index into a list that no longer
    // exists.
    m_listing.clear();
    m_entries.clear();
    m_selected = -1;
    m_listed = -1;
    m_trace.clear();
    return m_result;
}

// May block in a server exchange. The reference is to the client's own list, which a later read or
// cancel empties.
const std::vector<TSection>& TPublishClient::Rights()
{
    if (!m_rightsRead)
        ReadRights();
    return m_rights;
}

void TPublishClient::SelectSection(int index)
{
    // Choosing the current section again keeps its listing. Another one drops it, and BookNames
    // loads the new listing when asked.
    if (index < 0 || index >= static_cast<int>(m_rights.size()) || index == m_selected)
        return;
    m_selected = index;
    m_listed = -1;
    m_listing.clear();
    m_entries.clear();
}

int TPublishClient::LoadListing()
{
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rights.size()))
        return m_result = rcNoSection;
    const std::string url = ListingUrl(m_server, m_port, m_rights[m_selected].Folder);
    m_listing.clear();
    m_entries.clear();
    m_listed = -1;
    if (url.empty()) {
        m_status = "Dirección no válida";
        return m_result = rcFailed;
    }
    std::string body;
    if (Download(url, body) == 200) {
        m_listing = PublishSplitLines(body);
        m_entries = ParseListing(m_listing);
        // Set only after a good download, so m_listed equals a valid m_selected just when
        // m_listing belongs to that section.
        m_listed = m_selected;
    } else {
        m_listing.clear();
        m_entries.clear();
    }
    m_trace.clear();
    return m_result;
}

const std::vector<std::string>& TPublishClient::BookNames()
{
    // With no selection both indexes are -1 and would look equal, hence the second test. After a
    // failed load m_listed is still -1, so the next call tries again.
    if (m_listed != m_selected || m_selected < 0)
        LoadListing();
    return m_entries;
}

// Login and action run as one worker job, and the result is judged in order: cancelled, bad
// challenge, then the script's own reply.
int TPublishClient::RunAction(const std::string& action, const std::string& name, const std::string* file)
{
    if (m_selected < 0)
        return m_result = rcNoSection;
    if (m_worker.Busy())
        return m_result = rcBusy;
    http::THttpRequest login = NewRequest(m_cgiUpUrl);
    login.Method = http::THttpRequest::TMethod::Post;
    login.ContentType = "application/octet-stream";
    login.Sensitive = true;
    login.Body = PostBody(m_user, "", "", "AUTHINI", "", nullptr);
    // Copying the login gives the action the same address, method, content type and Sensitive
    // mark; only the body differs.
    http::THttpRequest request = login;
    request.Body = PostBody(m_user, "", SelectedBase(), action, name, file);
    m_login = std::make_shared<TLoginState>();
    m_view->ShowBar();
    m_trace = "POST " + m_cgiUpUrl;
    m_worker.Start(std::make_unique<TPublishLoginSteps>(login, request, m_pass, m_login));
    const std::string body = WaitDone();
    if (m_result == rcCancelled && m_status == kPublishCancelled) {
        // Stopped.
    } else if (m_login->challengeFailed) {
        // Replaces what TakeAnswer stored. A login answered with 200 and "no user" ends as
        // rcChallenge, and the status shows that text.
        m_result = rcChallenge;
        m_status = m_login->challenge + "\nChallenge KO.";
    } else if (m_result == 200) {
        // Status 200 only says that the script answered. Its verdict is the first letter of the
        // body, and just "Y" leaves 200 as the result.
        if (body.empty()) {
            m_result = rcEmptyReply;
            m_status = "Quote Ko or Clave Ko";
        } else if (body[0] != 'Y') {
            m_result = rcRefused;
            m_status = body;
        }
    }
    // WaitDone has usually hidden the bar already, so a view must accept HideBar more often than
    // ShowBar.
    m_view->HideBar();
    m_trace.clear();
    return m_result;
}

int TPublishClient::Upload(const std::string& name, const std::string& bytes) { return RunAction("MPUT", name, &bytes); }

int TPublishClient::DeleteFromServer(const std::string& name) { return RunAction("DEL", name, nullptr); }

// Needs a loaded listing. Having no section, no listing or no such book is answered with rcBusy,
// before anything is sent.
int TPublishClient::DeleteBook(const std::string& name)
{
    if (m_selected < 0)
        return m_result = rcBusy;
    const std::string lower = tome::text::asciiLower(name);
    if (m_listing.empty())
        return m_result = rcBusy;
    // The name must be followed by ">" at the line's end or by a quote, so "book.htm" does not
    // match the entry of "book.html".
    const std::string exact = "<!=" + lower + ">";
    const std::string quoted = "<!=" + lower + "\"";
    std::size_t found = m_listing.size();
    for (std::size_t i = 0; i < m_listing.size() && found == m_listing.size(); ++i) {
        const std::string line = tome::text::asciiLower(m_listing[i]);
        if (line == exact || line.compare(0, quoted.size(), quoted) == 0)
            found = i;
    }
    if (found == m_listing.size())
        return m_result = rcBusy;
    m_view->ShowBar();
    std::size_t end = found + 1;
    while (end < m_listing.size() && m_listing[end].compare(0, 3, "<!=") != 0 &&
           m_listing[end].compare(0, 3, "<!/") != 0)
        ++end;
    m_listing.erase(m_listing.begin() + static_cast<std::ptrdiff_t>(found),
                    m_listing.begin() + static_cast<std::ptrdiff_t>(end));
    m_entries = ParseListing(m_listing);
    std::string page;
    for (const std::string& line : m_listing)
        page += line + "\r\n";
    // The page goes up before the file is deleted. If the deletion then fails, the server's
    // listing does not name a file that is half gone.
    if (Upload("lista.html", page) != 200) {
        m_view->HideBar();
        // A cancel keeps its own code; other failures become rcListingUpload, while m_status still
        // holds the cause.
        if (m_result != rcCancelled)
            m_result = rcListingUpload;
        return m_result;
    }
    const int result = DeleteFromServer(lower);
    m_view->HideBar();
    m_trace.clear();
    return result;
}

int TPublishClient::Download(const std::string& url, std::string& body)
{
    body.clear();
    // Stays as the status if the worker is busy. Once a transfer starts, TakeAnswer or Cancel
    // replaces it.
    m_status = "Ocupado";
    m_view->ShowBar();
    if (m_worker.Busy()) {
        m_view->HideBar();
        return m_result = rcBusy;
    }
    m_trace = "GET " + url;
    m_worker.Start(NewRequest(url));
    body = WaitDone();
    m_view->HideBar();
    return m_result;
}

} // namespace publish
