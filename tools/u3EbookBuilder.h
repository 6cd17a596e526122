#pragma once
// The stand-alone e-book: the stub program's bytes, the total length as an
// unsigned 32-bit little-endian number, 4 reserved bytes and a zip archive
// of the reading program, the book and the licence text, whose first line
// is the command the stub starts. The builder checks what it copies, writes
// the licence, makes the archive (stored by TZip, or deflated by ZipFiles
// when compressing), writes the executable as ".tmp" and renames it.
// Cancelling or a failure leaves no partial file behind.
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

    // The archive, the temporary and the final executable names: the
    // target with ".zip", ".tmp" and ".exe".
    std::string ArchiveName() const;
    std::string TmpName() const;
    std::string ExecutableName() const;
    // The licence file written by the last Build.
    const std::string& LicencePath() const { return m_licencePath; }

    // Raises EEbookBuild when the stub (an ELF image exactly as long as its
    // file), the reading program, the licence template (the author's or
    // the shipped one) or the book is missing.
    void Check() const;

    // The whole build. BuiltAsTmp: the executable could not take its
    // final name and stays as the ".tmp" file. Stopped: the author
    // stopped the compression. Raises EEbookBuild on a failure.
    TResult Build();

    // Told once when the licence cannot be written in the author's folder
    // and goes beside the archive instead.
    std::function<void(const std::string&)> OnWarning;
    // Told of the stored archive's progress (percent).
    std::function<void(int)> OnProgress;

private:
    void WriteLicence();
    void ProbeWritable() const;
    bool MakeArchive();
    void WriteExecutable() const;
    void RemovePartialFiles() const;

    TEbookPlan m_plan;
    std::string m_licencePath;
};

} // namespace ebook
