#pragma once
// The typed properties that a prototype object of a book declares, and the
// values that each object made from it stores for them.
//
// Definition stream: a 32-bit count n, then CR LF separated lines in pairs:
// a name, then its kind in decimal. Value stream: a 32-bit count n, then
// pairs of lines: a name, then its value. Readers take min(n, lines) div 2
// pairs; writers put n = 2 x the number of properties.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TStream;

// Kinds of property; a kind that is no number, or none of these, is 0.
enum TPropKind : int {
    pkNone = 0,
    pkString = 1,
    pkNumber = 2,
    pkColor = 3,        // "#RRGGBB", upper-case hexadecimal
    pkFontName = 4,
    pkFontStyle = 5,
    pkPage = 6,         // object id of a page, decimal
    pkPicture = 7,      // object id of a picture, decimal
    pkInternalFile = 8, // object id of a file kept inside the book, decimal
    pkExternalFile = 9, // a file path or web address
};

struct TProp {
    int Kind = pkNone;
    std::string Name;  // as declared, case kept
    std::string Value;
};

// The lines of the stream from its position to its end, split at CR LF, CR
// or LF; a line break at the very end starts no further line.
std::vector<std::string> ReadStreamLines(TStream& stream);
// The kind of a kind line.
int ParsePropKind(const std::string& line);
// The name key of a property: its name in lower case (ASCII letters).
std::string PropKey(const std::string& name);

// The properties of an object, for code that only needs the values.
class TKoPropLoader {
public:
    // With more than 3 bytes left after the position: forgets every entry and
    // reads a definition stream, one entry with an empty value per pair.
    void LoadDefinitions(TStream& stream);
    // With at least 4 bytes left: reads a value stream into the known
    // entries; unknown names are skipped.
    void LoadValues(TStream& stream);
    // The entry of that name, case ignored (the first declared of names
    // that differ only in case), or null.
    const TProp* FindProp(const std::string& name) const;

    int Count() const { return static_cast<int>(m_props.size()); }
    const TProp& Prop(int index) const { return *m_props.at(static_cast<size_t>(index)); }
    void Clear();

private:
    std::vector<std::unique_ptr<TProp>> m_props;
    std::unordered_map<std::string, TProp*> m_byKey; // by PropKey of the name
};
