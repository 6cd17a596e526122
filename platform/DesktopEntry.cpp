/*
 * Turns a launcher or link into the text of a desktop file and back. Writing runs in two layers:
 * desktopExecValue joins the arguments with quotes and doubled percent signs, then escapeValue
 * protects the result as a value of the file. Reading undoes the layers in the opposite order,
 * unescapeValue first and parseDesktopExecValue after it, and a change to one side needs its match
 * on the other. The functions share no state; all data passes through DesktopEntry and strings.
 */
#include "platform/DesktopEntry.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace platform {

namespace {

// Characters that force an argument into quotes. '%' is not among them, since doubling it is
// enough.
bool isReserved(char c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '"': case '\'': case '\\': case '>': case '<':
    case '~': case '|': case '&': case ';': case '$': case '*': case '?': case '#': case '(':
    case ')': case '`': case '=':
        return true;
    default:
        return false;
    }
}

// The escapes of a string value in the file: backslash, line breaks, tabs,
// and a leading blank.
std::string escapeValue(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Only a blank at the start needs this: the reader trims a value before it unescapes it,
        // so a plain leading blank would be lost while "\s" survives.
        case ' ': out += i == 0 ? "\\s" : " "; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string unescapeValue(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const char n = value[++i];
        switch (n) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // An unknown escape keeps both of its characters, so "\;" stays "\;".
        default: out += '\\'; out += n; break;
        }
    }
    return out;
}

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    // '\r' counts as blank at the end only, which lets lines ending in "\r\n" read like those
    // ending in "\n".
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Undoes the field-code escapes of one argument; false when the argument
// was a field code only.
bool expandFieldCodes(const std::string& arg, std::string& out)
{
    out.clear();
    bool hadCode = false;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] != '%' || i + 1 == arg.size()) {
            out += arg[i];
            continue;
        }
        const char n = arg[++i];
        if (n == '%')
            out += '%';
        else
            hadCode = true;   // %f, %U, %i, ... expand to nothing here
    }
    // "%f" alone is dropped, "--file=%f" stays as "--file=", and an argument that was empty from
    // the start is kept because it held no code.
    return !(hadCode && out.empty());
}

} // namespace

// For example, the arguments [/opt/a b] and [50%] give "/opt/a b" 50%% as the line.
std::string desktopExecValue(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        // An empty argument has to be written as "", or the parser would see only blanks and lose
        // it.
        bool quote = arg.empty();
        for (char c : arg)
            quote = quote || isReserved(c);
        std::string piece;
        for (char c : arg) {
            if (c == '%') {
                piece += "%%";
                continue;
            }
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
                piece += '\\';
            piece += c;
        }
        line += quote ? '"' + piece + '"' : piece;
    }
    return line;
}

std::vector<std::string> parseDesktopExecValue(const std::string& value)
{
    std::vector<std::string> raw;
    std::size_t i = 0;
    const std::size_t n = value.size();
    while (i < n) {
        while (i < n && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        // Tells an argument written as "" from no argument at all, as both leave arg empty.
        bool any = false;
        while (i < n && value[i] != ' ' && value[i] != '\t' && value[i] != '\n') {
            const char c = value[i];
            any = true;
            if (c == '"') {
                ++i;
                while (i < n && value[i] != '"') {
                    // Inside double quotes a backslash escapes just these four characters; before
                    // anything else it is an ordinary character.
                    if (value[i] == '\\' && i + 1 < n
                        && (value[i + 1] == '"' || value[i + 1] == '`' || value[i + 1] == '$' || value[i + 1] == '\\'))
                        ++i;
                    arg += value[i++];
                }
                // With the closing quote missing, i ends up one past n; the loops compare with i <
                // n, so parsing simply stops there.
                ++i; // the closing quote
            } else if (c == '\'') {
                ++i;
                while (i < n && value[i] != '\'')
                    arg += value[i++];
                ++i;
            } else if (c == '\\' && i + 1 < n) {
                arg += value[i + 1];
                i += 2;
            } else {
                arg += c;
                ++i;
            }
        }
        if (any)
            raw.push_back(arg);
    }
    // Field codes are expanded after the split, when quotes are already gone, so a quoted "%f" is
    // dropped as well.
    std::vector<std::string> argv;
    for (const std::string& a : raw) {
        std::string expanded;
        if (expandFieldCodes(a, expanded))
            argv.push_back(expanded);
    }
    return argv;
}

bool writeDesktopEntry(const std::string& file, const DesktopEntry& entry)
{
    std::string text = "[Desktop Entry]\n";
    text += "Type=" + escapeValue(entry.type) + "\n";
    text += "Version=1.0\n";
    text += "Name=" + escapeValue(entry.name) + "\n";
    if (entry.type == "Link") {
        text += "URL=" + escapeValue(entry.url) + "\n";
    } else {
        std::string exec = desktopExecValue(entry.exec);
        // Added after desktopExecValue has run, which would have doubled its '%' and turned the
        // code into plain text.
        if (!entry.execFieldCode.empty()) {
            exec += ' ';
            exec += entry.execFieldCode;
        }
        // Backslashes are doubled a second time here: the argument a\b becomes "a\\b" in the Exec
        // value and "a\\\\b" in the file.
        text += "Exec=" + escapeValue(exec) + "\n";
        if (!entry.path.empty())
            text += "Path=" + escapeValue(entry.path) + "\n";
        if (!entry.mimeTypes.empty()) {
            std::string list;
            for (const std::string& type : entry.mimeTypes) {
                list += type;
                list += ';';
            }
            text += "MimeType=" + escapeValue(list) + "\n";
        }
        if (entry.noDisplay)
            text += "NoDisplay=true\n";
    }
    // QSaveFile collects the data in a temporary file and puts it in place on commit, so returning
    // early leaves an existing file untouched.
    QSaveFile out(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        out.cancelWriting();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                       | QFileDevice::ExeOther);
    return out.commit();
}

// When a key is repeated the last value wins, except that MimeType lists add up. Field codes
// vanish in parsing, so execFieldCode stays empty.
std::optional<DesktopEntry> readDesktopEntry(const std::string& file)
{
    QFile in(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 1 MiB; whatever follows is ignored.
    const QByteArray bytes = in.read(1024 * 1024);
    DesktopEntry entry;
    // Clears the default "Application", so that a file without a Type key gives an empty type.
    entry.type.clear();
    bool inGroup = false;
    bool found = false;
    std::size_t start = 0;
    const std::string text = bytes.toStdString();
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line break ends at the text's end; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other group header switches reading off again, so keys of further groups don't
            // overwrite the entry's.
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // The first '=' splits the line; later ones, as in a URL's query, belong to the value.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = unescapeValue(trimmed(line.substr(eq + 1)));
        if (key == "Type")
            entry.type = value;
        else if (key == "Name")
            entry.name = value;
        else if (key == "Exec")
            entry.exec = parseDesktopExecValue(value);
        else if (key == "URL")
            entry.url = value;
        else if (key == "Path")
            entry.path = value;
        else if (key == "NoDisplay")
            entry.noDisplay = value == "true";
        else if (key == "MimeType") {
            std::string type;
            // The added ';' closes a last type that has none of its own; empty items are skipped,
            // so "a;;b" gives a and b.
            for (char c : value + ";") {
                if (c != ';') {
                    type += c;
                } else if (!type.empty()) {
                    entry.mimeTypes.push_back(type);
                    type.clear();
                }
            }
        }
    }
    if (!found)
        return std::nullopt;
    return entry;
}

} // namespace platform
