#pragma once
// Form submission: the name=value text a submit button collects from the
// fields of its form, by the form's target, and where it goes. Collecting
// is a pure function; sending goes through the shell (address queries),
// a web sender (HTTP POST) or a mail sender (SMTP), both registered by the
// tools when the program starts, or a text file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace FormSubmit {

// Targets of a form start.
enum TTarget : uint8_t { Get = 1, Post = 2, None = 3, Mail = 4, TextFile = 5 };
// Form field subtypes the collector tells apart.
enum TFieldKind : uint8_t { Password = 2, Hidden = 5, Radio = 6, CheckBox = 7, List = 8 };

struct TField {
    uint8_t type = 20; // only form fields (object type 20) are sent
    uint8_t subtype = 1;
    std::string name;
    // The value; a multiple-selection list gives one per selected item.
    std::vector<std::string> values;
    bool multiple = false;
};

struct TCollected {
    std::string text;
    bool hasPassword = false; // a password field went into the text
};

// The text of a submission. Password fields are left out of an address
// query; a multiple-selection list sends one pair per selected item.
TCollected Collect(const std::vector<TField>& fields, uint8_t target, const std::string& buttonName,
                   const std::string& caption);

// Where a form's action may be opened or posted: http and https only.
bool IsWebAddress(const std::string& action);

// The address opened for an address query: the action, "?" and the text.
std::string QueryAddress(const std::string& action, const std::string& text);

// The body of a POST: the lines of the text, each ended by CR LF.
std::string PostBody(const std::string& text);

// A text in a book's code page as UTF-8 (the double-byte pages included).
std::string BookTextToUtf8(const std::string& bytes, int codePage);

// An e-mail recipient: one address, without CR, LF, blanks, commas or
// semicolons, with one "@"; else empty.
std::string SafeRecipient(const std::string& action);

} // namespace FormSubmit

// The sender of HTTP POST form submissions. The tools register theirs
// when the program starts; without one a POST reports that it cannot be
// sent. The result comes back on the GUI thread: ok, and a message.
class TFormPoster {
public:
    virtual ~TFormPoster() = default;
    using TDone = std::function<void(bool ok, const std::string& message)>;
    virtual void Post(const std::string& url, const std::string& body, TDone done) = 0;

    static void Register(TFormPoster* poster);
    static TFormPoster* Registered();
};

// The sender of e-mail form submissions, registered like the poster. The
// result comes back on the GUI thread: ok, and a message.
struct TFormMail {
    std::string sender;
    std::string recipient;
    std::string subject; // UTF-8
    std::string body;    // UTF-8: the form's lines, each ended by CR LF
    std::string host; // the mail server, "name" or "name:port"
};

class TFormMailer {
public:
    virtual ~TFormMailer() = default;
    using TDone = std::function<void(bool ok, const std::string& message)>;
    virtual void Mail(const TFormMail& mail, TDone done) = 0;

    static void Register(TFormMailer* mailer);
    static TFormMailer* Registered();
};

// What a submission asks of the user and the desktop; the page view's
// defaults use the message boxes, the shell and the save dialog. Tests
// put their own in.
class TFormDesktop {
public:
    virtual ~TFormDesktop() = default;
    // Asks before the first send to a destination; true to send.
    virtual bool ConfirmDestination(const std::string& destination);
    // Warns that passwords go over plain http; true to send anyway.
    virtual bool ConfirmPlainPassword(const std::string& destination);
    // Warns that passwords would go into a mail; true to send anyway.
    virtual bool ConfirmMailedPassword(const std::string& recipient);
    // Shows the e-mail settings dialog ("email1", "smtp1") modally.
    virtual void AskMailSettings();
    // Opens an address with the desktop's handler; false when it cannot.
    // The defaults say so themselves, also when the desktop answers later.
    virtual bool Open(const std::string& address);
    // The file to write a text-file form to; empty when cancelled.
    virtual std::string AskTextFile(const std::string& title);
    virtual void Tell(const std::string& text);
    virtual void TellError(const std::string& text);

    static TFormDesktop& Current();
    static void Set(TFormDesktop* desktop); // nil: the defaults
    // Forgets the destinations confirmed so far.
    static void ForgetConfirmed();
};

// Sends a collected text to the form start's action by its target, on the
// reading side. bookFile names the book in the file and mail texts; the
// collected text is in the book's code page, and a mail carries it as
// Unicode.
void SendForm(uint8_t target, const std::string& action, const FormSubmit::TCollected& collected,
              const std::string& bookFile, int codePage = 1252);
