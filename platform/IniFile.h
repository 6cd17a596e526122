#pragma once
#include <string>
#include <vector>

// An initialisation file with the Windows rules: "[section]" lines and
// "key=value" lines, sections and keys compared without case, blanks
// around keys and values ignored, one pair of enclosing double quotes
// removed from a value on reading, CRLF line ends on writing. Every write
// goes to the disk at once (a complete new file moved into place), as the
// profile functions of the Windows system do. Paths are UTF-8.
class TIniFile {
public:
    // mode: the permission bits of a file that a write creates.
    explicit TIniFile(std::string fileName, unsigned mode = 0644);

    const std::string& FileName() const { return m_fileName; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Raise EWriteError when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // the keys
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    struct Line {
        std::string text;     // the line as read, without its line end
        std::string section;  // folded name of the section it belongs to ("" before the first)
        std::string key;      // folded key, empty for other lines
        bool isHeader = false;
    };
    std::vector<Line> load() const;
    void save(const std::vector<Line>& lines) const;

    std::string m_fileName;
    unsigned m_mode;
};
