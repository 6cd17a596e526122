/*
 * Turns the fields of a form into name=value text and sends it to the form's target. Collect
 * builds the text without side effects; SendForm then checks the address, asks the user, and hands
 * the text to the desktop, to the registered poster or mailer, or to a file. The registered
 * senders, the desktop and the confirmed destinations live in function statics shared by the whole
 * program. Replies from a sender look up the current desktop when they arrive, not the one the
 * send began with.
 */
#include "pageview/uNXHvisu_submit.h"

#include "book/uNXHtext.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uDialogFactories.h"
#include "foundation/DialogsNew.h"
#include "foundation/uNXHbox_hint.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Process.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

#include <fstream>
#include <set>

namespace FormSubmit {

namespace {

constexpr const char* kCrLf = "\r\n";

// One pair of the text by target.
void AddPair(std::string& c, const std::string& name, const std::string& value, uint8_t target)
{
    c += name + "=";
    switch (target) {
    case Get:
        // The separator follows each pair, so fields a=1 and b=2 give a=1&b=2& until the button
        // adds its own pair.
        c += UrlEncode(value) + "&";
        break;
    case Post:
        c += UrlEncode(value) + kCrLf;
        break;
    case Mail:
        // One line a field, whatever its kind: the form escapes keep a value
        // on its line and CR LF ends the line, as a mail's lines end.
        c += EscapeFormValue(value) + kCrLf;
        break;
    case TextFile:
        c += value + kCrLf;
        break;
    default:
        break;
    }
}

} // namespace

// Goes through the fields in the order given and appends each to one string; the pair of the
// pressed button comes last.
TCollected Collect(const std::vector<TField>& fields, uint8_t target, const std::string& buttonName,
                   const std::string& caption)
{
    TCollected out;
    std::string& c = out.text;
    for (const TField& f : fields) {
        if (f.type != 20)
            continue;
        if (f.subtype >= 10 && f.subtype <= 14)
            continue;
        // Passwords never travel in an address.
        if (f.subtype == Password && target == Get)
            continue;
        const std::string value = f.values.empty() ? std::string() : f.values.front();
        if (f.subtype == Hidden) {
            if (target == None) {
                c += f.name + "=";
                continue;
            }
            AddPair(c, f.name, value, target);
            continue;
        }
        if (f.subtype == Radio || f.subtype == CheckBox) {
            // A radio button or check box with an empty value sends no pair at all, while a text
            // field sends its name with an empty value.
            if (value.empty())
                continue;
            AddPair(c, f.name, value, target);
            continue;
        }
        if (f.multiple) {
            // The pairs repeat the name: items x and y of a list c give c=x&c=y& in a query. With
            // nothing selected the list leaves no trace in the text.
            for (const std::string& v : f.values)
                AddPair(c, f.name, v, target);
            continue;
        }
        // For a query the field was skipped further up, so there the flag stays false and SendForm
        // has no password to warn about.
        if (f.subtype == Password)
            out.hasPassword = true;
        AddPair(c, f.name, value, target);
    }
    // A button without a name adds nothing. In a query its pair closes the text without a
    // separator: a=1& and a button ok with the caption Go give a=1&ok=Go.
    if (!buttonName.empty()) {
        c += buttonName + "=";
        switch (target) {
        case Get:
            c += UrlEncode(caption);
            break;
        case Post:
            c += UrlEncode(caption) + kCrLf;
            break;
        case Mail:
        case TextFile:
            c += caption + kCrLf;
            break;
        default:
            break;
        }
    }
    return out;
}

bool IsWebAddress(const std::string& action)
{
    return BookText::StartsWithNoCase(action, "http://") || BookText::StartsWithNoCase(action, "https://");
}

std::string QueryAddress(const std::string& action, const std::string& text) { return action + "?" + text; }

std::string PostBody(const std::string& text)
{
    std::string body;
    size_t from = 0;
    while (from < text.size()) {
        // A line may end in CR LF, a lone CR or a lone LF, and the last line gets its CR LF even
        // when the text has none there. Empty lines are kept; an empty text gives an empty body.
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        body += text.substr(from, end - from) + kCrLf;
        from = end;
        // CR is stepped over before LF so that the pair counts as one break; the other way round
        // CR LF would produce an extra empty line.
        if (from < text.size() && text[from] == '\r')
            ++from;
        if (from < text.size() && text[from] == '\n')
            ++from;
    }
    return body;
}

std::string BookTextToUtf8(const std::string& bytes, int codePage)
{
    if (platform::IsMultiByteCodePage(codePage))
        return platform::MultiByteToUtf8(bytes, codePage);
    return platform::CodePageToUtf8(bytes, codePage);
}

std::string SafeRecipient(const std::string& action)
{
    // One such character refuses the whole address; nothing is stripped or repaired.
    if (action.find_first_of("\r\n ,;<>\"?&") != std::string::npos)
        return {};
    const size_t at = action.find('@');
    // The "@" needs text on both sides and must be the only one: a@b passes, while @b, a@ and
    // a@b@c give an empty string.
    if (at == std::string::npos || at == 0 || at + 1 >= action.size() || action.find('@', at + 1) != std::string::npos)
        return {};
    return action;
}

} // namespace FormSubmit

// --- the sender and the desktop --------------------------------------------------

namespace {

// The slot is set up whatever the order in which the program's units start, so a tool can register
// early. It holds a bare pointer and deletes nothing: whoever registers must keep the object
// alive.
TFormPoster*& PosterSlot()
{
    static TFormPoster* poster = nullptr;
    return poster;
}

TFormMailer*& MailerSlot()
{
    static TFormMailer* mailer = nullptr;
    return mailer;
}

TFormDesktop*& DesktopSlot()
{
    static TFormDesktop* desktop = nullptr;
    return desktop;
}

// Destinations the user has agreed to, kept until ForgetConfirmed or the end of the program.
// SendForm stores mail recipients with a mailto: prefix, which keeps them apart from web
// addresses.
std::set<std::string>& Confirmed()
{
    static std::set<std::string> confirmed;
    return confirmed;
}

constexpr const char* kNoBrowser = "No se puede acceder a su programa de correo o a su Browser.";

std::string Utf8(const std::string& bookBytes) { return HintTextFromBook(bookBytes).toStdString(); }

} // namespace

void TFormPoster::Register(TFormPoster* poster) { PosterSlot() = poster; }
TFormPoster* TFormPoster::Registered() { return PosterSlot(); }
void TFormMailer::Register(TFormMailer* mailer) { MailerSlot() = mailer; }
TFormMailer* TFormMailer::Registered() { return MailerSlot(); }

bool TFormDesktop::ConfirmDestination(const std::string& destination)
{
    return AskYesNo("Los datos del formulario se enviarán a:\r\n" + Utf8(destination) + "\r\n¿Desea enviarlos?")
           == idYes;
}

bool TFormDesktop::ConfirmPlainPassword(const std::string& destination)
{
    return AskYesNo("El formulario envía contraseñas sin cifrar a:\r\n" + Utf8(destination)
                    + "\r\n¿Desea enviarlas de todos modos?")
           == idYes;
}

bool TFormDesktop::ConfirmMailedPassword(const std::string& recipient)
{
    return AskYesNo("El formulario pone contraseñas en un correo sin cifrar para:\r\n" + Utf8(recipient)
                    + "\r\n¿Desea enviarlas de todos modos?")
           == idYes;
}

void TFormDesktop::AskMailSettings()
{
    std::unique_ptr<QDialog> dialog = DialogFactories::Create("TFemail", QApplication::activeWindow(), nullptr);
    // Without a dialog nothing is shown; SendForm reads the options again afterwards and reports
    // what is still lacking.
    if (dialog)
        dialog->exec();
}

bool TFormDesktop::Open(const std::string& address)
{
    // The desktop may answer after the form has gone: the box needs nothing of it.
    platform::openDocument(address, [](int result) {
        // Results up to 32 count as failure, the same convention as ShellExecute on Windows.
        if (result <= 32)
            TFormDesktop::Current().TellError(kNoBrowser);
    });
    // The outcome comes later through the callback, which shows the error itself; true keeps
    // SendForm from showing a second one.
    return true;
}

std::string TFormDesktop::AskTextFile(const std::string& title)
{
    TKoSaveDialog dialog;
    if (!title.empty())
        dialog.SetTitle(Utf8(title));
    dialog.SetDefaultExt("txt");
    TOpenOptions options = dialog.Options();
    // SendForm truncates the chosen file, so the user has to agree here before an existing one is
    // replaced.
    options.Include(ofOverwritePrompt);
    dialog.SetOptions(options);
    return dialog.Execute() ? dialog.FileName() : std::string();
}

void TFormDesktop::Tell(const std::string& text) { ShowInfo(text); }
void TFormDesktop::TellError(const std::string& text) { ShowError(text); }

TFormDesktop& TFormDesktop::Current()
{
    static TFormDesktop defaults;
    return DesktopSlot() ? *DesktopSlot() : defaults;
}

void TFormDesktop::Set(TFormDesktop* desktop) { DesktopSlot() = desktop; }
void TFormDesktop::ForgetConfirmed() { Confirmed().clear(); }

namespace {

bool ConfirmOnce(TFormDesktop& desktop, const std::string& destination)
{
    // The destination is compared as an exact string. Only a yes is remembered, so after a no the
    // next send asks again.
    if (Confirmed().count(destination))
        return true;
    if (!desktop.ConfirmDestination(destination))
        return false;
    Confirmed().insert(destination);
    return true;
}

} // namespace

void SendForm(uint8_t target, const std::string& action, const FormSubmit::TCollected& collected,
              const std::string& bookFile, int codePage)
{
    using namespace FormSubmit;
    TFormDesktop& desktop = TFormDesktop::Current();
    // The range test alone would let None through, since its value 3 lies between Post and Mail.
    if (target == None || target < Get || target > TextFile)
        return;
    // A text file needs no address: there the action serves only as the title of the save dialog.
    if (action.empty() && target != TextFile) {
        desktop.Tell("El formulario no tiene dirección de envío: no se envió nada.");
        return;
    }
    const std::string book = BookText::BaseName(bookFile);
    switch (target) {
    case Get:
    case Post: {
        if (!IsWebAddress(action)) {
            desktop.Tell("La dirección del formulario no es una dirección web: no se envió nada.");
            return;
        }
        if (!ConfirmOnce(desktop, action))
            return;
        if (target == Get) {
            if (!desktop.Open(QueryAddress(action, collected.text)))
                desktop.TellError(kNoBrowser);
            return;
        }
        // Asked at every such send, unlike the destination, which is confirmed once.
        if (collected.hasPassword && BookText::StartsWithNoCase(action, "http://")
            && !desktop.ConfirmPlainPassword(action))
            return;
        TFormPoster* poster = TFormPoster::Registered();
        if (!poster) {
            desktop.TellError("No se pudo enviar el formulario.");
            return;
        }
        poster->Post(action, PostBody(collected.text), [](bool ok, const std::string& message) {
            TFormDesktop& d = TFormDesktop::Current();
            if (ok)
                d.Tell("El formulario se envió.");
            else
                d.TellError("No se pudo enviar el formulario: " + message);
        });
        return;
    }
    case Mail: {
        const std::string to = SafeRecipient(action);
        if (to.empty()) {
            desktop.TellError("La dirección de correo del formulario no es válida.");
            return;
        }
        if (!ConfirmOnce(desktop, "mailto:" + to))
            return;
        if (collected.hasPassword && !desktop.ConfirmMailedPassword(to))
            return;
        // The dialog runs before the mail is put together, and both options are read afresh below,
        // so what the user enters there already counts for this send.
        if (ReadOption("email1").empty())
            desktop.AskMailSettings();
        // The mail's text is Unicode; the book's bytes are read in its code page.
        TFormMail mail{ReadOption("email1"), to, "Email from: (" + book + ")",
                       FormSubmit::BookTextToUtf8(collected.text, codePage), ReadOption("smtp1")};
        if (mail.sender.empty() || mail.host.empty()) {
            desktop.TellError("Falta la dirección de correo del autor o el servidor de correo: no se envió nada.");
            return;
        }
        TFormMailer* mailer = TFormMailer::Registered();
        if (!mailer) {
            desktop.TellError("No se pudo enviar el formulario.");
            return;
        }
        mailer->Mail(mail, [](bool ok, const std::string& message) {
            TFormDesktop& d = TFormDesktop::Current();
            if (ok)
                d.Tell("El formulario se envió.");
            else
                d.TellError("No se pudo enviar el formulario: " + message);
        });
        return;
    }
    case TextFile: {
        const std::string file = desktop.AskTextFile(action);
        if (file.empty())
            return;
        // Binary mode keeps the CR LF pairs as they are; text mode on Windows would turn them into
        // CR CR LF.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "Form from: (" << book << ")\r\n--\xA7\xA7--\r\n" << collected.text;
        if (!out)
            desktop.TellError("No se pudo escribir el archivo " + file);
        return;
    }
    default:
        return;
    }
}
