/*
 * Carries out a downloaded job list: it fetches files, keeps those whose SHA-256 matches the
 * settings, and then unpacks them or offers to open them. FetchJobList supplies the parsed list
 * that Run takes, and messages, questions and transfers go through the TToolHost. Run goes through
 * downloads, unpacking and installers in that order, and m_verified links them: the later steps
 * use only files that passed the check in the same run. A list with an unpack step ends there and
 * never reaches the installers.
 */
#include "tools/uToolDownload.h"

#include "foundation/u3Utils_settings.h"
#include "platform/Folders.h"
#include "platform/QtText.h"
#include "sfx/uSFXderzip.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace tooldownload {

namespace {

// Trims the end only; leading blanks stay part of a key or value.
std::string ToolTrim(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The question with its two "%s" replaced, without any other formatting.
std::string ToolFormat(const std::string& pattern, const std::string& first, const std::string& second)
{
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Scans the pattern and not the inserted texts, so a "%s" inside a file name is left
        // alone. A third "%s" in the pattern is copied as it is.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && used < 2) {
            out += used++ == 0 ? first : second;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool ToolWriteFile(const std::string& path, const std::string& bytes)
{
    QFile file(tome::text::qs(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                         static_cast<qint64>(bytes.size());
    // flush stands first so that it runs in either case; data still in the buffer could otherwise
    // fail unnoticed. A partly written file is left for Run to remove.
    return file.flush() && written;
}

} // namespace

// The marker line may stand anywhere, and key lines before it count too. Without it the reply is
// refused, which keeps an error page from passing as a job list.
std::optional<TToolJobList> TToolJobList::Parse(const std::string& text)
{
    TToolJobList list;
    bool marked = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = ToolTrim(text.substr(at, end - at));
        at = end + 1;
        if (tome::text::asciiLower(line) == "[mobidownload]")
            marked = true;
        const std::size_t equals = line.find('=');
        // Splits at the first "=", so "down1=x?a=b" gives the key "down1" and the value "x?a=b".
        if (equals != std::string::npos)
            list.m_lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    if (!marked)
        return std::nullopt;
    return list;
}

// True for a key with an empty value as well, which Value alone cannot tell from a missing key.
bool TToolJobList::Has(const std::string& key) const
{
    const std::string lower = tome::text::asciiLower(key);
    for (const auto& [name, value] : m_lines)
        if (tome::text::asciiLower(name) == lower)
            return true;
    return false;
}

// Ignores ASCII case, and the first of several equal keys wins.
std::string TToolJobList::Value(const std::string& key) const
{
    const std::string lower = tome::text::asciiLower(key);
    for (const auto& [name, value] : m_lines)
        if (tome::text::asciiLower(name) == lower)
            return value;
    return {};
}

bool TToolJobList::HasText(const std::string& key, const std::string& language) const
{
    return Has(key + "_" + language) || Has(key + "_1033");
}

std::string TToolJobList::Text(const std::string& key, const std::string& language) const
{
    // For language "1034" the key "mcomm" is looked up as "mcomm_1034" and then as "mcomm_1033".
    // An empty text in the asked language still wins over the fallback.
    return Has(key + "_" + language) ? Value(key + "_" + language) : Value(key + "_1033");
}

bool PlainFileName(const std::string& name)
{
    // The explicit length 5 keeps the closing NUL in the set; without it the string would end
    // before that character.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\r\n\0", 5)) == std::string::npos;
}

std::string Sha256Hex(const std::string& bytes)
{
    // fromRawData does not copy, which is fine because bytes outlives the hash call.
    return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

TToolSettings TToolSettings::FromSettings()
{
    TToolSettings settings;
    settings.JobListUrl = ReadSetting(kSettingsSection, "url");
    // The reader captures this text by value, since it is called after this function has returned.
    const std::string section = std::string(kSettingsSection) + "\\sha256";
    // The checksums are read by name when a file is checked.
    settings.ReadChecksum = [section](const std::string& name) { return ReadSetting(section, name); };
    return settings;
}

std::string ToolsFolder()
{
    return platform::withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) +
           "tools/";
}

TToolDownload::TToolDownload(TToolSettings settings, std::string folder, std::string language)
    : m_settings(std::move(settings)), m_folder(platform::withSlash(std::move(folder))), m_language(std::move(language))
{
}

bool TToolDownload::Verified(const std::string& name, const std::string& bytes) const
{
    std::string expected;
    const auto it = m_settings.Sha256.find(name);
    // An entry in Sha256 wins over ReadChecksum, even when it is empty.
    if (it != m_settings.Sha256.end())
        expected = it->second;
    else if (m_settings.ReadChecksum)
        expected = m_settings.ReadChecksum(name);
    expected = tome::text::asciiLower(ToolTrim(expected));
    // The length test refuses a file that has no checksum: a missing one is an empty text and
    // never 64 characters.
    return expected.size() == 64 && expected == Sha256Hex(bytes);
}

std::optional<TToolJobList> TToolDownload::FetchJobList(const TToolHost& host) const
{
    host.Say("Connecting to the BM server for the job list (if this stalls, press Stop then retry later, or contact "
             "support)...");
    std::string body;
    std::optional<TToolJobList> jobs;
    if (!m_settings.JobListUrl.empty() && host.Fetch(m_settings.JobListUrl, body) == 200)
        jobs = TToolJobList::Parse(body);
    if (!jobs) {
        host.Say("Error al leer el archivo:  <-- ");
        return std::nullopt;
    }
    // A list without the opening message in either language is given up, although it parsed.
    if (!jobs->HasText("mcomm", m_language))
        return std::nullopt;
    host.Say(jobs->Text("mcomm", m_language));
    return jobs;
}

std::string TToolDownload::UnzipDownloadedFile(const std::string& fragment, const std::string& archive) const
{
    if (!PlainFileName(fragment) || !PlainFileName(archive))
        return {};
    std::vector<std::string> names;
    sfx::ListZipEntries(m_folder + archive, &names);
    for (const std::string& name : names) {
        // Takes the first entry whose name contains the fragment and saves it under the fragment
        // itself, so the entry's own folders play no part: "bin/tool.exe" with fragment "tool.exe"
        // lands directly in the tools folder. If that entry fails to extract, no later one is
        // tried.
        if (name.find(fragment) == std::string::npos)
            continue;
        std::string result;
        const std::string target = m_folder + fragment;
        if (sfx::ExtractZipEntry(m_folder + archive, name, target, result, true, "") != sfx::TExtractResult::erOk)
            return {};
        // A program to be run by its own choice later: the owner may run it.
        QFile::setPermissions(tome::text::qs(target),
                              QFile::permissions(tome::text::qs(target)) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return target;
    }
    return {};
}

TToolOutcome TToolDownload::Run(const TToolJobList& jobs, const TToolHost& host)
{
    TToolOutcome outcome;
    // Files checked in an earlier run no longer count, even if they are still in the folder.
    m_verified.clear();
    platform::makeFolderPath(m_folder);
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        // The first gap in the numbering ends the loop, so a list with steps 1 and 3 runs only
        // step 1. The two later loops follow the same rule.
        if (!jobs.HasText("dcomm" + n, m_language) || !jobs.Has("down" + n) || !jobs.Has("ddown" + n))
            break;
        host.Say(jobs.Text("dcomm" + n, m_language) + "...");
        const std::string name = jobs.Value("ddown" + n);
        bool ok = false;
        if (PlainFileName(name)) {
            // The old copy goes first, so a failed download cannot leave an earlier file under
            // this name.
            QFile::remove(tome::text::qs(m_folder + name));
            std::string body;
            // The order matters: the bytes are checked in memory and reach the disk only when the
            // checksum fits.
            ok = host.Fetch(jobs.Value("down" + n), body) == 200 && !body.empty() && Verified(name, body) &&
                 ToolWriteFile(m_folder + name, body);
            if (!ok)
                QFile::remove(tome::text::qs(m_folder + name));
        }
        if (ok) {
            m_verified.push_back(name);
            host.Say("OK");
        } else {
            host.Say(jobs.Text("derr" + n, m_language));
        }
    }

    bool anyUnpack = false;
    bool failed = false;
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        if (!jobs.HasText("ucomm" + n, m_language) || !jobs.Has("unzipdown" + n) || !jobs.Has("unzip" + n))
            break;
        anyUnpack = true;
        host.Say(jobs.Text("ucomm" + n, m_language) + "...");
        const std::string archive = jobs.Value("unzipdown" + n);
        const bool verified = std::find(m_verified.begin(), m_verified.end(), archive) != m_verified.end();
        // An archive that was not verified in this run gives an empty path and so counts as a
        // failed unpack.
        const std::string path = verified ? UnzipDownloadedFile(jobs.Value("unzip" + n), archive) : std::string();
        if (path.empty()) {
            host.Say(jobs.Text("uerr" + n, m_language));
            failed = true;
        } else if (outcome.ResultPath.empty()) {
            outcome.ResultPath = path;
        }
    }
    if (anyUnpack) {
        // One failed step fails the whole run, and the path of an earlier good one is dropped
        // below. With several good steps the first path is reported.
        outcome.End = failed || outcome.ResultPath.empty() ? TToolOutcome::TEnd::Failed : TToolOutcome::TEnd::Unpacked;
        if (failed)
            outcome.ResultPath.clear();
        return outcome;
    }

    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        if (!jobs.HasText("icomm" + n, m_language) || !jobs.Has("inst" + n))
            break;
        const std::string name = jobs.Value("inst" + n);
        const bool verified = std::find(m_verified.begin(), m_verified.end(), name) != m_verified.end();
        // An installer that failed its check is passed over without a question; its download step
        // has already reported the error.
        if (!verified)
            continue;
        const std::string path = m_folder + name;
        // The file itself is opened only after a yes. Otherwise the folder is shown, so that the
        // user can start it later.
        if (host.Ask(ToolFormat(jobs.Text("icomm" + n, m_language), name, m_folder) + "\n\n" + path))
            host.Open(path);
        else
            host.Open(m_folder);
    }
    host.Say(jobs.Text("ecomm", m_language));
    // Also reached when the list named no installer or the answer was no, so it means the list was
    // worked through, not that a program ran.
    outcome.End = TToolOutcome::TEnd::Installed;
    return outcome;
}

} // namespace tooldownload
