/*
 * Reads and edits a file of sections and keys without keeping its content between calls: each read
 * or write begins with load, which splits the file into lines. A Line holds the raw text beside a
 * folded section and key, so lookups ignore case while lines that are not edited go back with
 * their own spelling, comments included. The writing calls change that list and hand the whole of
 * it to save, which builds a new file and moves it over the old one.
 */
#include "platform/IniFile.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Folds A to Z only, so " Main " becomes "main" while the bytes of accented UTF-8 letters stay as
// they are and must match exactly.
std::string fold(const std::string& s)
{
    std::string r = trim(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// "[name]" (blanks allowed around) gives name.
bool parseHeader(const std::string& line, std::string& name)
{
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    // The first bracket closes the name and the rest of the line is ignored: "[a] x]" gives "a".
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = t.substr(1, close - 1);
    return true;
}

// Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c". Lines with a blank
// key or a leading semicolon are no key lines; load keeps them as plain text.
bool parseKey(const std::string& line, std::string& key, std::string& value)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(line.substr(0, eq));
    if (key.empty() || key[0] == ';')
        return false;
    value = trim(line.substr(eq + 1));
    return true;
}

} // namespace

TIniFile::TIniFile(std::string fileName, unsigned mode) : m_fileName(std::move(fileName)), m_mode(mode) {}

std::vector<TIniFile::Line> TIniFile::load() const
{
    std::vector<Line> lines;
    std::FILE* f = std::fopen(m_fileName.c_str(), "rb");
    // A file that cannot be opened counts as empty: reads give their defaults, and a write starts
    // from no lines.
    if (!f)
        return lines;
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);

    std::string section;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        // The last line may lack its line end. A final line end adds no empty line, so repeated
        // saving does not make the file grow.
        if (end == std::string::npos)
            end = data.size();
        std::string text = data.substr(pos, end - pos);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        pos = end + 1;
        Line line;
        line.text = text;
        std::string name, key, value;
        if (parseHeader(text, name)) {
            // The section changes before the line is stored, so a header belongs to its own
            // section; EraseSection relies on this to remove it with its keys.
            section = fold(name);
            line.isHeader = true;
        } else if (parseKey(text, key, value)) {
            line.key = fold(key);
        }
        line.section = section;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Writes all lines to a temporary file beside the target and renames it only when complete, so a
// failed write leaves the existing file untouched.
void TIniFile::save(const std::vector<Line>& lines) const
{
    std::string data;
    for (const Line& l : lines) {
        data += l.text;
        data += "\r\n";
    }
    // The same folder keeps the rename within one file system, and the process number keeps two
    // programs from sharing a temporary file.
    const std::string tmp = m_fileName + ".tmp" + std::to_string(::getpid());
    namespace ff = platform::filefaults;
    if (ff::Active() && ff::Check(ff::Op::Create, tmp) != 0)
        throw EWriteError("No se puede escribir el archivo " + m_fileName);
    // A leftover file of that name is emptied and reused, but a symbolic link there makes the open
    // fail. The mode is narrowed by the process's umask.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, m_mode);
    if (fd < 0)
        throw EWriteError("No se puede escribir el archivo " + m_fileName);
    int fault = 0;
    // The fault hook may allow fewer bytes than wanted. That part is still written, but ok is
    // already false, so the save ends as a failure.
    const size_t allowed = ff::Active() && !data.empty()
        ? static_cast<size_t>(ff::AllowedWrite(tmp, static_cast<int64_t>(data.size()), fault))
        : data.size();
    bool ok = allowed == data.size();
    size_t done = 0;
    while (done < allowed) {
        const ssize_t w = ::write(fd, data.data() + done, allowed - done);
        // A signal interrupted the call before anything was written; try the same bytes again.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    // Keep the permissions of a file that is already there.
    struct stat st {};
    if (::stat(m_fileName.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    // The close stands first so that it runs even when ok is already false; its own failure counts
    // too, as it can report a late write error.
    ok = ::close(fd) == 0 && ok;
    if (!ok || platform::renameFile(tmp, m_fileName) != 0) {
        ::unlink(tmp.c_str());
        throw EWriteError("No se puede escribir el archivo " + m_fileName);
    }
}

// The first matching line wins when a key is repeated; def is returned only when there is none, so
// "key=" gives an empty string.
std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const std::string s = fold(section), k = fold(key);
    for (const Line& l : load()) {
        if (!l.isHeader && l.section == s && l.key == k) {
            std::string name, value;
            // The Line keeps only the folded key, so the value is taken from the raw text again.
            parseKey(l.text, name, value);
            // The length test keeps a lone quote from counting as both ends. Quotes are how a
            // value keeps outer blanks: "  a " in quotes comes back with them.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return def;
}

// The whole value must be a decimal number that fits an int. Missing, empty, "12a" and overflowing
// values all give def.
int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    const std::string v = ReadString(section, key, "");
    int result = def;
    const char* first = v.data();
    const char* last = v.data() + v.size();
    // from_chars accepts a minus sign but no plus sign, so "+5" is read from the 5 on.
    if (first != last && *first == '+')
        ++first;
    int parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    if (ec == std::errc() && end == last && first != last)
        result = parsed;
    return result;
}

// Any number but 0 is true; words such as "yes" are not numbers and give def.
bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Replaces the first line with this key, or adds one at the end of the section, creating the
// section if needed. The value is written without quotes, so outer blanks in it are lost on the
// next read.
void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string s = fold(section), k = fold(key);
    std::vector<Line> lines = load();
    const std::string text = trim(key) + "=" + value;
    int lastOfSection = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].section != s)
            continue;
        if (!lines[i].isHeader && lines[i].key == k) {
            lines[i].text = text;
            save(lines);
            return;
        }
        // Blank lines do not count as the section's end, so a new key goes above the gap before
        // the next section. With "[a]", "x=1", "", "[b]", a new key of a is inserted at index 2,
        // before the blank line.
        if (!lines[i].isHeader && trim(lines[i].text).empty())
            continue;
        lastOfSection = static_cast<int>(i);
    }
    Line added;
    added.text = text;
    added.section = s;
    added.key = k;
    if (lastOfSection >= 0) {
        lines.insert(lines.begin() + lastOfSection + 1, added);
    } else {
        Line header;
        header.text = "[" + trim(section) + "]";
        header.section = s;
        header.isHeader = true;
        lines.push_back(header);
        lines.push_back(added);
    }
    save(lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

// Looks for the header itself, so a section without keys exists, and lines before the first header
// make none.
bool TIniFile::SectionExists(const std::string& section) const
{
    const std::string s = fold(section);
    const auto lines = load();
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.isHeader && l.section == s; });
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    const std::string s = fold(section), k = fold(key);
    const auto lines = load();
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return !l.isHeader && l.section == s && l.key == k; });
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const Line& l : load()) {
        std::string name;
        // The stored section name is folded, so the header is parsed again to give the file's
        // spelling. A repeated section is listed once for each header.
        if (l.isHeader && parseHeader(l.text, name))
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    const std::string s = fold(section);
    for (const Line& l : load()) {
        std::string key, value;
        if (!l.isHeader && l.section == s && !l.key.empty() && parseKey(l.text, key, value))
            keys.push_back(key);
    }
    return keys;
}

void TIniFile::EraseSection(const std::string& section)
{
    const std::string s = fold(section);
    std::vector<Line> lines = load();
    const auto before = lines.size();
    // Removes every section of that name with its comments and blank lines. An empty name matches
    // nothing, which protects the lines before the first header.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const Line& l) { return l.section == s && !s.empty(); }),
                lines.end());
    // With nothing removed there is no save, so erasing an absent section neither creates nor
    // rewrites the file.
    if (lines.size() != before)
        save(lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    const std::string s = fold(section), k = fold(key);
    std::vector<Line> lines = load();
    const auto before = lines.size();
    // Removes all duplicates of the key; otherwise the next one would become visible to
    // ReadString.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const Line& l) { return !l.isHeader && l.section == s && l.key == k; }),
                lines.end());
    if (lines.size() != before)
        save(lines);
}
