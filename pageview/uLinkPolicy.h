#pragma once
// What a followed link may start: the one policy of both programs for link
// texts that leave the book (addresses, files, programs). It classifies a
// link text, resolves the paths a book names against the book's folder and
// decides whether the link opens at once, starts or opens after the user
// agreed, or is refused. Nothing from a book ever reaches a shell: programs
// start with an argument list, documents open through the desktop.
#include <functional>
#include <string>
#include <vector>

class TNXHoggetto;
class TNXHset;
class TStream;

// The prefixes a link text may start with, lower case and at the very
// first character only.
enum class TLinkTextKind { Plain, Book, Run, RunM, Save, Prog, Dump };

struct TLinkText {
    TLinkTextKind kind = TLinkTextKind::Plain;
    std::string rest; // the text after the prefix (the whole text when Plain or Book)
};
TLinkText ClassifyLinkText(const std::string& text);

enum class TLinkAction {
    Open,     // the document or address goes to the desktop
    Start,    // the program starts with the arguments
    SaveCopy, // the file is offered for a copy
    Refuse,   // nothing happens; the message says why
    NotFound, // the file is not there
    Nothing   // nothing happens, nothing is said
};

struct TLinkDecision {
    TLinkAction action = TLinkAction::Nothing;
    bool confirm = false;   // ask `question` first
    std::string target;     // address, document or program
    std::vector<std::string> arguments;
    std::string folder;     // the working folder of a program
    std::string question;   // names what opens or starts
    std::string message;    // the refusal or error text
};

// Texts of the decisions, shown as they are.
namespace LinkTexts {
std::string AskOpen(const std::string& target);
std::string AskStart(const std::string& program, const std::vector<std::string>& arguments);
std::string AskSave(const std::string& file);
std::string RefuseLauncher(const std::string& file);
std::string RefuseDocumentType(const std::string& file);
std::string NotFound(const std::string& file); // "Error al abrir el archivo: "
} // namespace LinkTexts

// Paths as a book names them: backslashes become slashes, a relative path
// lies in the folder (which ends with '/'). The result is absolute and
// without "." or ".." parts (symbolic links resolved when the file exists).
std::string ResolveBookPath(const std::string& path, const std::string& folder);
// Whether the resolved path lies inside the folder (at any depth).
bool IsInsideFolder(const std::string& path, const std::string& folder);
bool IsDesktopLauncher(const std::string& path);
// A regular file the user may execute.
bool IsUserExecutable(const std::string& path);
// Document types opened for a parameter file: plain text kinds only.
bool IsPlainDocumentType(const std::string& extension);
// Document types that a link to a file in the book's folder opens at once:
// texts, office documents, pictures, sound and video. Scripts, archives,
// installers and anything else the desktop might run are not among them.
bool IsDocumentType(const std::string& extension);
// A file that may run as a program when the desktop opens it: an
// executable bit, an interpreter line ("#!") or a program image at its
// start, or a name whose type is not a plain document.
bool IsProgramLike(const std::string& path);

// Plain link text: http, https and mailto addresses open at once; every
// other address or path only after the user agreed; desktop launchers never.
TLinkDecision DecidePlainLink(const std::string& text, const std::string& bookFolder);
// "run:", "runm:" and "save:": a document (its "cddrive:" prefix already
// replaced) in the book's folder opens (or is offered) at once; a path
// outside it, or a program-like file, needs the user's word; launchers never.
TLinkDecision DecideFileLink(TLinkTextKind kind, const std::string& path, const std::string& bookFolder);

// A "prog:" or "dump:" reference: up to the first "?" the program, then
// its query. A reference with a slash or backslash names a program (a
// leading backslash: a settings value naming it); one without names the
// type of document the parameter file becomes.
struct TProgramReference {
    enum TForm { Setting, Path, Document } form = Document;
    std::string reference;
    std::string query; // without the "?"
};
TProgramReference SplitProgramReference(const std::string& rest);
// The program a Path or Setting reference names, resolved; empty when a
// setting is missing or empty. Settings are read without creating keys.
std::string FindReferencedProgram(const TProgramReference& ref, const std::string& bookFolder);
// The program starts, in the book's folder, with the query (one argument,
// when there is one) and the parameter file, once the user agreed.
TLinkDecision DecideProgramStart(const std::string& program, const std::string& query,
                                 const std::string& parameterFile, const std::string& bookFolder);
// A parameter file named by a document type opens only for a plain type,
// once the user agreed.
TLinkDecision DecideParameterDocument(const std::string& parameterFile);

// How decisions are carried out: the desktop and the process starter.
class TLinkLauncher {
public:
    virtual ~TLinkLauncher() = default;
    // Hands the document or address to the desktop; false when it was
    // refused at once. `answered`, when given, hears the desktop's answer
    // (platform::OpenResult numbers), maybe later.
    virtual bool OpenDocument(const std::string& pathOrUrl, const std::function<void(int result)>& answered = {});
    virtual long long StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& folder);
};
// The launcher the links use; tests put a recording one in place (nil
// restores the real one).
TLinkLauncher& LinkLauncher();
void SetLinkLauncher(TLinkLauncher* launcher);

// Reports a document or program that could not be opened or started:
// the result (platform::OpenResult numbers) and the target.
using TOpenFailureReport = std::function<void(int result, const std::string& target)>;

// Asks where the decision says so, then opens, starts or says why not.
// SaveCopy goes to the callback. True when something was opened or started.
// With a report, a missing file and a desktop that cannot open the target
// (also when it answers later) go to the report instead of the decision's
// own message.
bool CarryOut(const TLinkDecision& decision, const std::function<void(const std::string&)>& saveCopy = {},
              const TOpenFailureReport& report = {});

// What a program link needs of its program.
struct TProgramLinkContext {
    TNXHset* book = nullptr;      // its folder, its private temporary folder, the "cddrive:" folder
    TNXHoggetto* link = nullptr;  // the parameters written for "prog:"
    // The page's text for "dump:".
    std::function<void(TStream&)> writePageText;
    // "save:": offers a copy of the file.
    std::function<void(const std::string&)> saveCopy;
    // "runm:": said after the file was opened.
    std::function<void()> afterRunM;
    // Files, documents and programs that could not be opened or started;
    // without it only a missing "run:", "runm:" or "save:" file is said.
    TOpenFailureReport reportFailure;
};
// "run:", "runm:", "save:", "prog:" and "dump:" texts. Errors while writing
// a parameter file or starting a program are swallowed.
void ExecuteProgramLink(const std::string& text, const TProgramLinkContext& context);
// The book's folder, ending with '/'; the current folder for a book
// without a file.
std::string BookFolderOf(TNXHset& book);
