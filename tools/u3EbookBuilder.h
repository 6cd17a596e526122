#pragma once
// The stand-alone e-book: the stub program's bytes, the total length as an
// unsigned 32-bit little-endian number, 4 reserved bytes and a zip archive
// of the reading program, the book and the licence text, whose first line
// is the command the stub starts. The builder checks what it copies, writes
// the licence, and makes the archive (stored by TZip, or deflated by
// ZipFiles when compressing) and the executable in a private folder of its
// own beside the target; only the complete executable is renamed onto the
// target. No other file beside the target is made, replaced or removed, and
// cancelling or a failure leaves the folder as it was.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ebook {

inline constexpr const char* kReaderName = "tomeviewer";
inline constexpr const char* kStubName = "tomesfx";
inline constexpr const char* kLicenceName = "!!licenseE.txt";
inline constexpr const char* kCannotCreate = "El programa no puede crear (o Windows no permite que toques): ";

// A build that cannot go on; the text is for the author.
class EEbookBuild : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The licence's first line: "a=" ("v=" when showlic is "0"), the reading
// program, " /INIT " (" /INITV " when delonex is "1") and the book's file
// name. Raises EEbookBuild for a name that holds a line break.
std::string LicenceFirstLine(const std::string& showlic, const std::string& delonex, const std::string& bookFileName);

// The template's text for editing, without its first line: the author's
// last licence in userFolder, else the template shipped in utilsFolder;
// empty when there is neither. Lines end with CR LF.
std::string LoadLicenceTemplate(const std::string& userFolder, const std::string& utilsFolder);

// The author's own folder for the licence that becomes the next template.
std::string EbookUserFolder();

struct TEbookPlan {
    std::string UtilsFolder; // ends with '/'
    std::string UserFolder;  // ends with '/'
    std::string BookPath;    // the saved book, full path
    std::string Target;      // the executable chosen by the author
    std::string FirstLine;   // from LicenceFirstLine
    std::string LicenceBody; // the edited text, bytes in the book's code page
    bool Compress = false;
};

class TEbookBuilder {
public:
    enum class TResult { Built, BuiltAsTmp, Stopped };

    explicit TEbookBuilder(TEbookPlan plan);

    // The archive's and the executable's names: the target with ".zip" and
    // ".exe"; the archive is made under its name in the private folder.
    // TmpName: the target with ".tmp", where a complete executable goes
    // when it cannot take its final name.
    std::string ArchiveName() const;
    std::string TmpName() const;
    std::string ExecutableName() const;
    // Where the last Build left the e-book: the executable's name, or the
    // ".tmp" name (with a number added when that name was taken).
    const std::string& ResultName() const { return m_resultName; }
    // The licence file written by the last Build: the author's own, or
    // one in the private folder that went with it.
    const std::string& LicencePath() const { return m_licencePath; }

    // Raises EEbookBuild when the stub (an ELF image exactly as long as its
    // file), the reading program, the licence template (the author's or
    // the shipped one) or the book is missing.
    void Check() const;

    // The whole build. BuiltAsTmp: the executable could not take its
    // final name and stays under ResultName. Stopped: the author
    // stopped the compression. Raises EEbookBuild on a failure.
    TResult Build();

    // Told once when the licence cannot be written in the author's folder
    // and goes beside the archive instead.
    std::function<void(const std::string&)> OnWarning;
    // Told of the stored archive's progress (percent).
    std::function<void(int)> OnProgress;

private:
    void WriteLicence(const std::string& workFolder);
    bool MakeArchive(const std::string& archive);
    void WriteExecutable(const std::string& archive, const std::string& executable) const;
    TResult PutInPlace(const std::string& executable);
    // The text of a failure met while making `workFile` in the private
    // folder: told as the e-book's, with the cause (an errno, else the
    // text with the work file's name replaced by the e-book's); a failure
    // that does not name the work file (another file's) keeps its text,
    // unless `anyText`.
    std::string MakingText(const std::string& text, const std::string& workFile, int cause, bool anyText = false) const;

    TEbookPlan m_plan;
    std::string m_licencePath;
    std::string m_resultName;
};

} // namespace ebook
