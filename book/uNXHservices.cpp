/*
 * Keeps one replaceable pointer per service that the book model calls on, and hands out the
 * registered implementation or a fallback. Message boxes, environment and font metrics fall back
 * to static objects defined here, and passwords to the shared default store. The control,
 * printable and page-box factories and the frame-tree writer have no fallback, so their callers
 * must test for null. The pointers own nothing: a registered object has to outlive its
 * registration, and its owner withdraws it by passing null to the setter.
 */
#include "book/uNXHservices.h"
#include "book/uPagePasswords.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uflview_path.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

// The program's message boxes (tests answer them through the box seam).
class TDefaultMessages : public TBookMessages {
public:
    // The leading :: picks the foundation function of the same name; without it the method would
    // call itself without end.
    void ShowInfo(const std::string& text) override { ::ShowInfo(text); }
    void ShowWarning(const std::string& text) override { ::ShowWarning(text); }
    void ShowError(const std::string& text) override { ::ShowError(text); }
    int AskYesNo(const std::string& text) override { return ::AskYesNo(text); }
    int AskYesNoAll(const std::string& text) override { return ::AskYesNoAll(text); }
};

class TDefaultEnvironment : public TBookEnvironment {
public:
    std::string UserName() override
    {
        // The account entry of the real user id comes first, so a changed USER variable does not
        // alter the name. The variable serves when there is no entry, and an empty string is the
        // last answer.
        if (const passwd* pw = getpwuid(getuid()))
            if (pw->pw_name)
                return pw->pw_name;
        const char* u = std::getenv("USER");
        return u ? u : "";
    }
    // A fixed 96 whatever the screen; NewBook stores it in the header of a new book.
    int ScreenPixelsPerInch() override { return 96; }
    int LocaleAnsiCodePage() override { return 1252; }
    std::string ReadRegString(const std::string& key, const std::string& name) override
    {
        return ::ReadRegString(key, name);
    }
    void WriteRegString(const std::string& key, const std::string& name, const std::string& value) override
    {
        ::WriteRegString(key, name, value);
    }
    // The folder dialog with the status text as its title; no answer in a
    // program without windows.
    bool SelectFolder(const std::string& statusText, std::string& folder) override
    {
        // The instance may be null or a plain QCoreApplication, and the cast gives null for both,
        // so no widget is built where Qt cannot show one.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return false;
        TPathDialog dialog;
        dialog.SetStatusText(statusText);
        if (!folder.empty())
            dialog.SetDirectory(folder);
        if (!dialog.Execute())
            return false;
        // Written only after the dialog was accepted: a cancelled one leaves the caller's folder
        // as it was.
        folder = dialog.Directory();
        return true;
    }
    std::string SystemTempPath() override
    {
        std::string p = QDir::tempPath().toStdString();
        // Callers join names straight onto the result, so /tmp becomes /tmp/.
        if (!p.empty() && p.back() != '/')
            p += '/';
        return p;
    }
};

class TDefaultFontMetrics : public TFontMetricsSource {
public:
    TTextMetrics GetTextMetrics(const std::string& fontName) override
    {
        QFont font(QString::fromStdString(fontName));
        // A size in pixels keeps the figures independent of the default point size and of the
        // screen's resolution.
        font.setPixelSize(11);
        const QFontMetrics fm(font);
        // QFontInfo tells of the font Qt really matched, so weight, slant and family describe the
        // substitute when the named font is not installed.
        const QFontInfo info(font);
        TTextMetrics m;
        m.tmHeight = fm.height();
        m.tmAscent = fm.ascent();
        m.tmDescent = fm.descent();
        m.tmExternalLeading = fm.leading() > 0 ? fm.leading() : 0;
        m.tmAveCharWidth = fm.averageCharWidth();
        m.tmMaxCharWidth = fm.maxWidth();
        m.tmWeight = info.bold() ? 700 : 400;
        m.tmItalic = info.italic() ? 1 : 0;
        const QString family = info.family().toLower();
        // Fixed pitch outranks the name. A name with "serif" counts as roman only without "sans":
        // DejaVu Serif gives 0x10, while MS Sans Serif stays 0x20.
        uint8_t fam = 0x20; // swiss
        if (info.fixedPitch())
            fam = 0x30; // modern
        else if (family.contains("times") || (family.contains("serif") && !family.contains("sans"))
                 || family.contains("roman"))
            fam = 0x10; // roman
        // As in Windows, the low bit set means variable pitch: a Times font gives 0x11, a fixed
        // one 0x30.
        m.tmPitchAndFamily = static_cast<uint8_t>(fam | (info.fixedPitch() ? 0 : 1));
        m.tmCharSet = 0;
        return m;
    }
};

TDefaultMessages g_defaultMessages;
TDefaultEnvironment g_defaultEnvironment;
TDefaultFontMetrics g_defaultFontMetrics;

TBookMessages* g_messages = nullptr;
TBookEnvironment* g_environment = nullptr;
TObjectControlFactory* g_controls = nullptr;
TPrintObjectFactory* g_printables = nullptr;
TPageBoxFactory* g_pageBoxes = nullptr;
TFrameTreeWriter* g_frames = nullptr;
TPagePasswords* g_passwords = nullptr;
TFontMetricsSource* g_metrics = nullptr;
bool g_programClosing = false;

} // namespace

namespace BookServices {
TBookMessages& Messages() { return g_messages ? *g_messages : g_defaultMessages; }
TBookEnvironment& Environment() { return g_environment ? *g_environment : g_defaultEnvironment; }
TObjectControlFactory* Controls() { return g_controls; }
TPrintObjectFactory* Printables() { return g_printables; }
TPageBoxFactory* PageBoxes() { return g_pageBoxes; }
TFrameTreeWriter* FrameTrees() { return g_frames; }
TPagePasswords* Passwords() { return g_passwords ? g_passwords : &DefaultPagePasswords(); }
TFontMetricsSource& FontMetrics() { return g_metrics ? *g_metrics : g_defaultFontMetrics; }

bool ProgramClosing() { return g_programClosing; }
void SetProgramClosing(bool closing) { g_programClosing = closing; }

void SetMessages(TBookMessages* s) { g_messages = s; }
void SetEnvironment(TBookEnvironment* s) { g_environment = s; }
void SetControls(TObjectControlFactory* s) { g_controls = s; }
void SetPrintables(TPrintObjectFactory* s) { g_printables = s; }
void SetPageBoxes(TPageBoxFactory* s) { g_pageBoxes = s; }
void SetFrameTrees(TFrameTreeWriter* s) { g_frames = s; }
void SetPasswords(TPagePasswords* s) { g_passwords = s; }
void SetFontMetrics(TFontMetricsSource* s) { g_metrics = s; }
}
