#pragma once
// The tool download: a job list (lines key=value with a "[mobidownload]"
// line) names files to download, zip archives to unpack and installers to
// open. Every downloaded file must match the SHA-256 that a trusted setting
// gives for its name (never the job list); names are plain file names kept
// in the user's own tools folder; nothing runs unless verified and the
// user agreed, shown its path.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tooldownload {

// The settings section that holds the job list's address ("url") and, in
// its subkey "sha256", the checksum of each file by its name.
inline constexpr const char* kSettingsSection = "mobidownload";

class TToolJobList {
public:
    // Nullopt without a "[mobidownload]" line.
    static std::optional<TToolJobList> Parse(const std::string& text);
    // The value of the first line whose key equals `key` ignoring case;
    // empty when there is none.
    std::string Value(const std::string& key) const;
    bool Has(const std::string& key) const;
    // key + "_" + language, else key + "_1033".
    std::string Text(const std::string& key, const std::string& language) const;
    bool HasText(const std::string& key, const std::string& language) const;

private:
    std::vector<std::pair<std::string, std::string>> m_lines;
};

// A name that may be used inside the tools folder: not empty, no "/",
// "\", NUL or line break, not "." or "..".
bool PlainFileName(const std::string& name);
// The lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(const std::string& bytes);

struct TToolSettings {
    std::string JobListUrl;                     // empty: no download offered
    std::map<std::string, std::string> Sha256;  // by file name, lower-case hex
    // Where a name missing from Sha256 is looked up, when set.
    std::function<std::string(const std::string& name)> ReadChecksum;
    // The trusted settings of the program.
    static TToolSettings FromSettings();
};

// The user's own tools folder (ends with '/').
std::string ToolsFolder();

// What the run needs of its window and of the network.
struct TToolHost {
    // Downloads into body; the HTTP status (200 on success).
    std::function<int(const std::string& url, std::string& body)> Fetch;
    // A line for the text area.
    std::function<void(const std::string& line)> Say;
    // The yes/no question; true for yes.
    std::function<bool(const std::string& question)> Ask;
    // Opens a verified file, or the folder, through the desktop.
    std::function<void(const std::string& path)> Open;
};

struct TToolOutcome {
    enum class TEnd { Unpacked, Installed, Failed } End = TEnd::Failed;
    std::string ResultPath; // the first unpacked file
};

class TToolDownload {
public:
    TToolDownload(TToolSettings settings, std::string folder, std::string language = "1034");

    // Fetches the job list; nullopt (after saying so) when it is not usable.
    std::optional<TToolJobList> FetchJobList(const TToolHost& host) const;
    // The download, unpack and install steps of the list.
    TToolOutcome Run(const TToolJobList& jobs, const TToolHost& host);
    // Unpacks the first entry of folder + archive whose name holds the
    // fragment to folder + fragment; the path, or empty.
    std::string UnzipDownloadedFile(const std::string& fragment, const std::string& archive) const;

private:
    bool Verified(const std::string& name, const std::string& bytes) const;

    TToolSettings m_settings;
    std::string m_folder;
    std::string m_language;
    std::vector<std::string> m_verified; // names downloaded and checked in this run
};

} // namespace tooldownload
