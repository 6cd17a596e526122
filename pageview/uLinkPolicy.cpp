/*
 * Decides what a link text may open or start, and carries that out. Text is classified, its path
 * resolved against the book's folder, and a Decide function returns a TLinkDecision that has
 * opened or started nothing yet; CarryOut then asks, acts or reports. ExecuteProgramLink runs this
 * chain for the prefixed texts, but asks by itself for "prog:" and "dump:", because their
 * parameter file is written between the user's yes and the start. Opening and starting go through
 * LinkLauncher(), whose replaceable pointer is shared by all callers.
 */
#include "pageview/uLinkPolicy.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "foundation/uMsgDir.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "platform/QtText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

using tome::text::asciiLower;

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The folder part is cut off first, so a dot in a folder name does not count: "/a.b/readme" has no
// extension. The last dot decides, so "x.tar.gz" gives ".gz", dot included.
std::string ExtensionOf(const std::string& path)
{
    const std::string name = S(QFileInfo(Q(path)).fileName());
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

const char* const kCdKey = "\\SOFTWARE\\BM\\VortaRD\\";

// A stored "cddrive:" folder that is gone is forgotten.
void ForgetMissingCdFolder()
{
    TBookEnvironment& env = BookServices::Environment();
    const std::string folder = env.ReadRegString(kCdKey, "cddrive");
    // The stored word "notfound" is not a path and stays as it is; only a path that is no longer a
    // folder is blanked.
    if (!folder.empty() && folder != "notfound" && !QFileInfo(Q(folder)).isDir())
        env.WriteRegString(kCdKey, "cddrive", "");
}

TLinkLauncher g_realLauncher;
TLinkLauncher* g_launcher = nullptr;

} // namespace

// --- texts ---------------------------------------------------------------------------

namespace LinkTexts {
std::string AskOpen(const std::string& target) { return "¿Quiere abrir \"" + target + "\"?"; }
std::string AskStart(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string text = "¿Quiere iniciar el programa \"" + program + "\"";
    if (!arguments.empty()) {
        text += " con los argumentos";
        for (const std::string& a : arguments)
            text += " \"" + a + "\"";
    }
    return text + "?";
}
std::string AskSave(const std::string& file) { return "¿Quiere guardar una copia de \"" + file + "\"?"; }
std::string RefuseLauncher(const std::string& file)
{
    return "Un lanzador de escritorio no se abre desde un enlace: " + file;
}
std::string RefuseDocumentType(const std::string& file)
{
    return "Este tipo de archivo no se abre desde un enlace: " + file;
}
std::string NotFound(const std::string& file) { return "Error al abrir el archivo: " + file; }
} // namespace LinkTexts

// --- classification and paths ---------------------------------------------------------

TLinkText ClassifyLinkText(const std::string& text)
{
    struct TPrefix {
        const char* prefix;
        TLinkTextKind kind;
    };
    static const TPrefix prefixes[] = {
        {"runm:", TLinkTextKind::RunM}, {"run:", TLinkTextKind::Run},   {"save:", TLinkTextKind::Save},
        {"prog:", TLinkTextKind::Prog}, {"dump:", TLinkTextKind::Dump},
    };
    // The prefix stays in the text here, unlike the kinds in the table below.
    if (StartsWith(text, "vorta:"))
        return {TLinkTextKind::Book, text};
    // Each prefix ends in its colon, so none is the start of another and the table's order does
    // not matter. "runm:a.pdf" gives RunM with "a.pdf"; "Run:a.pdf" stays Plain, as case counts.
    for (const TPrefix& p : prefixes)
        if (StartsWith(text, p.prefix))
            return {p.kind, text.substr(std::char_traits<char>::length(p.prefix))};
    return {TLinkTextKind::Plain, text};
}

std::string ResolveBookPath(const std::string& path, const std::string& folder)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    // The folder is joined without a separator, so it must already end in '/'. With folder "/b/"
    // the path "..\c.txt" becomes "/b/../c.txt" and, once cleaned, "/c.txt".
    QString full = QDir::isAbsolutePath(Q(p)) ? Q(p) : Q(folder) + Q(p);
    full = QDir::cleanPath(full);
    // Empty for a file that does not exist, hence the fallback to the cleaned path. For an
    // existing file the links are followed, so a symbolic link in the book's folder that points
    // elsewhere yields the outside path, and IsInsideFolder judges the real place.
    const QString canonical = QFileInfo(full).canonicalFilePath();
    return S(canonical.isEmpty() ? full : canonical);
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    // The folder must be resolved as the path was. Otherwise a book reached through a symbolic
    // link would find none of its own files inside.
    QString base = QFileInfo(Q(folder)).canonicalFilePath();
    if (base.isEmpty())
        base = QDir::cleanPath(Q(folder));
    const QString p = QDir::cleanPath(Q(path));
    // The added slash keeps "/b/book2/x" from counting as inside "/b/book". The folder itself is
    // not inside either.
    return p.startsWith(base + "/") && p.size() > base.size() + 1;
}

bool IsDesktopLauncher(const std::string& path) { return asciiLower(ExtensionOf(path)) == ".desktop"; }

bool IsUserExecutable(const std::string& path)
{
    const QFileInfo info(Q(path));
    // Folders usually carry the execute bit as well, so the test for a regular file is needed.
    return info.isFile() && info.isExecutable();
}

// Expects the leading dot and ignores case. ".ini" is listed here but not in IsDocumentType, so an
// .ini file may become a parameter document, yet IsProgramLike counts it as program-like.
bool IsPlainDocumentType(const std::string& extension)
{
    static const char* const plain[] = {".txt", ".text", ".csv", ".tsv", ".log", ".ini",
                                        ".xml", ".htm", ".html", ".rtf"};
    const std::string e = asciiLower(extension);
    return std::any_of(std::begin(plain), std::end(plain), [&](const char* p) { return e == p; });
}

bool IsDocumentType(const std::string& extension)
{
    static const char* const documents[] = {
        ".txt", ".text", ".csv", ".tsv", ".log", ".htm", ".html", ".xml", ".rtf", ".pdf", ".djvu", ".epub",
        ".doc", ".docx", ".odt", ".ott", ".xls", ".xlsx", ".ods", ".ppt", ".pptx", ".pps", ".ppsx", ".odp", ".odg",
        ".jpg", ".jpeg", ".png", ".gif", ".bmp", ".tif", ".tiff", ".webp", ".ico",
        ".mp3", ".wav", ".ogg", ".oga", ".flac", ".mid", ".midi", ".wma", ".m4a", ".aac", ".opus",
        ".avi", ".mp4", ".m4v", ".mpg", ".mpeg", ".mov", ".wmv", ".ogv", ".webm", ".mkv", ".flv"};
    const std::string e = asciiLower(extension);
    return std::any_of(std::begin(documents), std::end(documents), [&](const char* d) { return e == d; });
}

bool IsProgramLike(const std::string& path)
{
    const QFileInfo info(Q(path));
    // The name and the permission settle most cases without reading the file. A file without an
    // extension is in no list and so counts as program-like.
    if (info.isExecutable() || !IsDocumentType(ExtensionOf(path)))
        return true;
    QFile file(Q(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The literal is split because "\x7F" would otherwise take the following E as a further hex
    // digit. A file shorter than four bytes cannot equal the program mark, but can still begin
    // with "#!".
    return head.startsWith("#!") || head == QByteArray("\x7F" "ELF", 4);
}

// --- decisions ---------------------------------------------------------------------------

TLinkDecision DecidePlainLink(const std::string& text, const std::string& bookFolder)
{
    TLinkDecision d;
    d.target = text;
    if (text.empty())
        return d;
    const std::string lower = asciiLower(text);
    // Opens with confirm left false. The comparison uses the lower-case copy, while the target
    // keeps the text as written.
    if (StartsWith(lower, "http:") || StartsWith(lower, "https:") || StartsWith(lower, "mailto:")) {
        d.action = TLinkAction::Open;
        return d;
    }
    // A local path (no scheme of two letters or more): the same rules as a
    // file the book names, always asked.
    const auto colon = text.find(':');
    const bool scheme = colon != std::string::npos && colon >= 2
        && std::all_of(text.begin(), text.begin() + static_cast<long>(colon), [](unsigned char c) {
               return std::isalnum(c) || c == '+' || c == '.' || c == '-';
           });
    if (!scheme || StartsWith(lower, "file:")) {
        std::string path = text;
        if (StartsWith(lower, "file:"))
            path = S(QUrl(Q(text)).toLocalFile());
        // Run stands in as the kind, since plain text has no prefix of its own and must not end as
        // SaveCopy. Refuse and NotFound pass through unchanged; Open and Start get their
        // confirmation forced, even for a file inside the book's folder.
        TLinkDecision f = DecideFileLink(TLinkTextKind::Run, path, bookFolder);
        if (f.action == TLinkAction::Open || f.action == TLinkAction::Start) {
            f.confirm = true;
            f.question = f.action == TLinkAction::Open ? LinkTexts::AskOpen(f.target)
                                                       : LinkTexts::AskStart(f.target, f.arguments);
        }
        return f;
    }
    // Reached only by other schemes, where no local file can be examined; the ending of the
    // address is all there is to judge by.
    if (IsDesktopLauncher(text)) {
        d.action = TLinkAction::Refuse;
        d.message = LinkTexts::RefuseLauncher(text);
        return d;
    }
    d.action = TLinkAction::Open;
    d.confirm = true;
    d.question = LinkTexts::AskOpen(text);
    return d;
}

TLinkDecision DecideFileLink(TLinkTextKind kind, const std::string& path, const std::string& bookFolder)
{
    TLinkDecision d;
    const std::string resolved = ResolveBookPath(path, bookFolder);
    d.target = resolved;
    // Tested on the resolved path, so a symbolic link "a.txt" leading to "b.desktop" is refused.
    // It also precedes the existence test, so a missing launcher is refused rather than reported
    // as not found.
    if (IsDesktopLauncher(resolved)) {
        d.action = TLinkAction::Refuse;
        d.message = LinkTexts::RefuseLauncher(resolved);
        return d;
    }
    if (!QFileInfo::exists(Q(resolved))) {
        d.action = TLinkAction::NotFound;
        d.message = LinkTexts::NotFound(resolved);
        return d;
    }
    const bool executable = IsUserExecutable(resolved);
    const bool inside = IsInsideFolder(resolved, bookFolder);
    if (kind == TLinkTextKind::Save) {
        d.action = TLinkAction::SaveCopy;
        // An executable inside the book's folder still needs a yes, although it is only copied.
        d.confirm = !inside || executable;
        d.question = LinkTexts::AskSave(resolved);
        return d;
    }
    if (executable) {
        d.action = TLinkAction::Start;
        // The program works in its own folder, whereas DecideProgramStart uses the book's folder.
        d.folder = S(QFileInfo(Q(resolved)).absolutePath());
        d.confirm = true;
        d.question = LinkTexts::AskStart(resolved, {});
        return d;
    }
    d.action = TLinkAction::Open;
    // Executable files have left above, so for a regular file the type and first bytes decide
    // here. Inside the folder "a.pdf" opens at once and "a.zip" asks first. A file outside asks
    // without being read.
    d.confirm = !inside || IsProgramLike(resolved);
    d.question = LinkTexts::AskOpen(resolved);
    return d;
}

TProgramReference SplitProgramReference(const std::string& rest)
{
    TProgramReference ref;
    const auto q = rest.find('?');
    // With no "?", q is npos and the whole text is the reference. Only the first "?" splits:
    // "bin/x?a=1?b" gives "bin/x" and "a=1?b".
    ref.reference = rest.substr(0, q);
    if (q != std::string::npos)
        ref.query = rest.substr(q + 1);
    // Must come before the search for any slash, which would also match a leading backslash and
    // make every setting a Path.
    if (!ref.reference.empty() && ref.reference[0] == '\\')
        ref.form = TProgramReference::Setting;
    else if (ref.reference.find_first_of("/\\") != std::string::npos)
        ref.form = TProgramReference::Path;
    else
        ref.form = TProgramReference::Document;
    return ref;
}

std::string FindReferencedProgram(const TProgramReference& ref, const std::string& bookFolder)
{
    std::string program;
    if (ref.form == TProgramReference::Setting) {
        const auto slash = ref.reference.rfind('\\');
        // The key keeps its closing backslash: "\A\B\Name" splits into "\A\B\" and "Name". A
        // reference ending in a backslash names no value and gives an empty result.
        const std::string key = ref.reference.substr(0, slash + 1);
        const std::string name = ref.reference.substr(slash + 1);
        if (name.empty())
            return {};
        TRegistry reg(TRegRoot::CurrentUser);
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
            return {};
        program = reg.ReadString(name);
        if (program.empty())
            return {};
    } else if (ref.form == TProgramReference::Path) {
        program = ref.reference;
    } else {
        return {};
    }
    // A path read from a setting goes through the same rules as one written in the link, so it too
    // may be relative to the book's folder.
    return ResolveBookPath(program, bookFolder);
}

TLinkDecision DecideProgramStart(const std::string& program, const std::string& query,
                                 const std::string& parameterFile, const std::string& bookFolder)
{
    TLinkDecision d;
    d.target = program;
    if (IsDesktopLauncher(program)) {
        d.action = TLinkAction::Refuse;
        d.message = LinkTexts::RefuseLauncher(program);
        return d;
    }
    // A file that exists but may not be executed also ends as NotFound.
    if (!IsUserExecutable(program)) {
        d.action = TLinkAction::NotFound;
        d.message = LinkTexts::NotFound(program);
        return d;
    }
    d.action = TLinkAction::Start;
    if (!query.empty())
        d.arguments.push_back(query);
    // Must stay the last argument, because ExecuteProgramLink replaces the last one with the real
    // file. The query goes in front as a single argument, spaces included.
    d.arguments.push_back(parameterFile);
    d.folder = bookFolder;
    d.confirm = true;
    d.question = LinkTexts::AskStart(program, d.arguments);
    return d;
}

TLinkDecision DecideParameterDocument(const std::string& parameterFile)
{
    TLinkDecision d;
    d.target = parameterFile;
    if (!IsPlainDocumentType(ExtensionOf(parameterFile))) {
        d.action = TLinkAction::Refuse;
        d.message = LinkTexts::RefuseDocumentType(parameterFile);
        return d;
    }
    d.action = TLinkAction::Open;
    d.confirm = true;
    d.question = LinkTexts::AskOpen(parameterFile);
    return d;
}

// --- carrying out --------------------------------------------------------------------------

bool TLinkLauncher::OpenDocument(const std::string& pathOrUrl, const std::function<void(int result)>& answered)
{
    if (!answered)
        return platform::openDocument(pathOrUrl);
    struct TState {
        bool returned = false;
        bool refused = false;
    };
    // Shared, because the answer may arrive during the call or after this method has returned,
    // when its locals are gone.
    const auto state = std::make_shared<TState>();
    platform::openDocument(pathOrUrl, [state, answered](int result) {
        // Results up to 32 are failures. One that arrives during the call makes this method return
        // false as well as reaching the callback; a later one reaches only the callback, and the
        // method has by then returned true.
        if (!state->returned)
            state->refused = result <= 32;
        answered(result);
    });
    state->returned = true;
    return !state->refused;
}

long long TLinkLauncher::StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& folder)
{
    return platform::startProgram(program, arguments, folder);
}

TLinkLauncher& LinkLauncher() { return g_launcher ? *g_launcher : g_realLauncher; }
// The pointer is kept, not owned, so the launcher must outlive its use here or be replaced with
// null first.
void SetLinkLauncher(TLinkLauncher* launcher) { g_launcher = launcher; }

// The first switch ends the decisions that open nothing, so the question is put only for Open,
// Start and SaveCopy. A "no" returns false, just as a failure does.
bool CarryOut(const TLinkDecision& d, const std::function<void(const std::string&)>& saveCopy,
              const TOpenFailureReport& report)
{
    switch (d.action) {
    case TLinkAction::Nothing:
        return false;
    case TLinkAction::Refuse:
        ShowWarning(d.message);
        return false;
    case TLinkAction::NotFound:
        if (report)
            report(platform::OpenResult::FileNotFound, d.target);
        else
            ShowError(d.message);
        return false;
    default:
        break;
    }
    if (d.confirm && AskYesNo(d.question) != idYes)
        return false;
    switch (d.action) {
    case TLinkAction::Open:
        if (!report)
            return LinkLauncher().OpenDocument(d.target);
        // The target is copied into the callback because the answer may come after the decision is
        // gone.
        return LinkLauncher().OpenDocument(d.target, [report, target = d.target](int result) {
            if (result <= 32)
                report(result, target);
        });
    case TLinkAction::Start:
        if (LinkLauncher().StartProgram(d.target, d.arguments, d.folder) > 0)
            return true;
        if (report)
            report(platform::OpenResult::Failed, d.target);
        return false;
    case TLinkAction::SaveCopy:
        if (saveCopy)
            saveCopy(d.target);
        // False even after the callback has run, since nothing was opened or started.
        return false;
    default:
        return false;
    }
}

// --- program links -------------------------------------------------------------------------

std::string BookFolderOf(TNXHset& book)
{
    const std::string file = book.NXHFileName();
    QString folder = file.empty() ? QDir::currentPath() : QFileInfo(Q(file)).absolutePath();
    return S(folder) + "/";
}

namespace {

// A new file of that name in the book's private temporary folder, made by
// this call alone; empty when it could not be made.
std::string CreateParameterFile(TNXHset& book, const std::string& name, const std::string& bytes)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string path = book.UniqueTempFileName(name);
        QFile file(Q(path));
        // NewOnly makes the open fail when the name already exists, so a file that appeared after
        // the name was chosen is never overwritten. The loop then asks for another name, eight
        // times at most.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size()))
            == static_cast<qint64>(bytes.size());
        file.close();
        if (written)
            return path;
        // A partly written file is removed and ends the attempts; a new name is tried only when
        // the open itself failed.
        QFile::remove(Q(path));
        return {};
    }
    return {};
}

// Without a link object the result is empty, and the parameter file is still created with no
// content.
std::string LinkParameters(TNXHoggetto* link)
{
    TMemoryStream stream;
    if (link)
        link->WriteAttributes(stream);
    return stream.Bytes();
}

} // namespace

void ExecuteProgramLink(const std::string& text, const TProgramLinkContext& context)
{
    if (!context.book)
        return;
    TNXHset& book = *context.book;
    const std::string folder = BookFolderOf(book);
    const TLinkText link = ClassifyLinkText(text);
    switch (link.kind) {
    case TLinkTextKind::Run:
    case TLinkTextKind::RunM:
    case TLinkTextKind::Save: {
        std::string path = link.rest;
        // The prefix must be replaced before DecideFileLink, which expects a path it can resolve
        // and look up.
        if (StartsWith(asciiLower(path), "cddrive:")) {
            bool refused = false;
            path = book.ResolveCdDrivePath(path, true, &refused);
            if (refused)
                return; // the user would not say where the CD is
            ForgetMissingCdFolder();
        }
        const TLinkDecision d = DecideFileLink(link.kind, path, folder);
        const bool opened = CarryOut(d, context.saveCopy, context.reportFailure);
        // A refusal, a missing file or a "no" leaves opened false, so the callback does not run
        // then.
        if (opened && link.kind == TLinkTextKind::RunM && context.afterRunM)
            context.afterRunM();
        return;
    }
    case TLinkTextKind::Prog:
    case TLinkTextKind::Dump: {
        try {
            const TProgramReference ref = SplitProgramReference(link.rest);
            if (ref.form == TProgramReference::Document) {
                // Only the extension of the reference is used: "data.csv" becomes "params.csv". A
                // reference without a dot becomes "params" and is refused, as it has no plain
                // type.
                const TLinkDecision d = DecideParameterDocument("params" + ExtensionOf(ref.reference));
                if (d.action == TLinkAction::Refuse) {
                    CarryOut(d);
                    return;
                }
                if (AskYesNo(LinkTexts::AskOpen(d.target)) != idYes)
                    return;
                // Written only after the yes, so a declined link leaves no file behind.
                const std::string file = CreateParameterFile(book, d.target, LinkParameters(context.link));
                if (!file.empty()) {
                    if (context.reportFailure)
                        LinkLauncher().OpenDocument(file, [report = context.reportFailure, file](int result) {
                            if (result <= 32)
                                report(result, file);
                        });
                    else
                        LinkLauncher().OpenDocument(file);
                }
                return;
            }
            const std::string program = FindReferencedProgram(ref, folder);
            if (program.empty()) {
                ShowInfo("La clave de registración es vacia! (" + text + ")");
                return;
            }
            // The parameter file is named in the question before it exists.
            TLinkDecision d = DecideProgramStart(program, ref.query, "params.txt", folder);
            if (d.action != TLinkAction::Start) {
                // No report is passed, so the decision's own message is shown even when the
                // context has reportFailure.
                CarryOut(d);
                return;
            }
            // Asked here and not through CarryOut, which would start the program straight after
            // the yes, before the parameter file exists.
            if (AskYesNo(d.question) != idYes)
                return;
            std::string bytes;
            if (link.kind == TLinkTextKind::Dump) {
                TMemoryStream page;
                if (context.writePageText)
                    context.writePageText(page);
                bytes = page.Bytes();
            } else {
                bytes = LinkParameters(context.link);
            }
            const std::string file = CreateParameterFile(book, "params.txt", bytes);
            if (file.empty())
                return;
            // The name shown in the question gives way to the real path: {"q", "params.txt"}
            // becomes {"q", file}.
            d.arguments.back() = file;
            if (LinkLauncher().StartProgram(d.target, d.arguments, d.folder) <= 0 && context.reportFailure)
                context.reportFailure(platform::OpenResult::Failed, d.target);
        } catch (const std::exception&) {
        }
        return;
    }
    // Plain and Book texts end here without effect.
    default:
        return;
    }
}
