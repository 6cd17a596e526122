#pragma once
// What the HTML import reads of a tag beside its name: the attributes, the
// style declarations of a "style" attribute, and the style sheets a page
// links, mapped onto the book's named styles.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class THt2State;
class TNXHoggetto;
class TNXHset;

// The attributes of one tag: names upper-cased, values as written.
class THtmlAttributes {
public:
    // Reads the tag whose name starts at `pos` (just after "<"); returns
    // the position of its closing ">", or `pos` when it has none (then no
    // attribute is read). Never reads past the text.
    size_t Scan(const std::string& text, size_t pos);

    std::string GetAttr(const std::string& name) const;
    // The value cut before its first "," and ";", trailing blanks removed.
    std::string GetAttrFirst(const std::string& name) const;
    bool HasAttr(const std::string& name) const;
    int32_t GetAttrInt(const std::string& name, int32_t fallback) const;
    // "#RRGGBB" as a colour (red in the low byte); the fallback otherwise.
    uint32_t GetAttrColor(const std::string& name, uint32_t fallback) const;

    // Decodes the character references of every value (DecodeAttributeValue).
    void DecodeValues(const std::function<std::string(char32_t)>& bytesOf);

    const std::vector<std::string>& Names() const { return m_names; }
    const std::vector<std::string>& Values() const { return m_values; }

private:
    const std::string* Find(const std::string& name) const;
    void Store(std::string& name, std::string& value);

    std::vector<std::string> m_names;
    std::vector<std::string> m_values;
};

// An attribute value with its character references decoded as a browser
// reads them: numeric references, and named ones that end with ";" or are
// followed by neither a letter, a digit nor "=" (so "?a=1&copy=2" and a
// bare "&" keep their ampersand). `bytesOf` writes each decoded character;
// control characters are left out.
std::string DecodeAttributeValue(const std::string& value, const std::function<std::string(char32_t)>& bytesOf);

// Style declarations ("name: value; ...") applied to a formatting state;
// with `linkPart` only the link size, colour and style bits change.
void ApplyDeclarations(const std::string& declarations, THt2State& style, bool linkPart);
// The value of one property of a declaration text; empty when absent.
std::string DeclarationValue(const std::string& declarations, const std::string& property);
// A CSS size in whole points: only a value in "pt" counts, else 10; a
// size beyond what the style dialog allows (1 to 1000 points) is taken as
// the nearest it allows.
inline constexpr int kMinCssPointSize = 1;
inline constexpr int kMaxCssPointSize = 1000;
int CssPointSize(const std::string& value);
// A CSS length in pixels (no unit: millimetres).
int32_t CssLengthPixels(const std::string& value);

// A "style" attribute on a paragraph: the state takes it, and the keys of
// the paragraph properties it changed are appended (key, value, blank).
void InlineParagraphKeys(const std::string& declarations, THt2State& state, std::string& keys);
// A "style" attribute on a font tag: the state takes it; no keys.
void InlineCharacterStyle(const std::string& declarations, THt2State& state);

// The classes of the style sheets read so far: lower-cased class name and
// the named style it stands for.
using THtmlClassList = std::vector<std::pair<std::string, TNXHoggetto*>>;
// The book's named style for a format read from a page under a name: the
// style of that name when it has the format or when no style has it, else
// a new style under a unique form of the name, registered at a free slot
// (no style of the book is overwritten). Null for a nameless format.
TNXHoggetto* AdoptNamedStyle(const THt2State& format, const std::string& name, TNXHset& book);
// Reads a style sheet into named styles of the book (a style of the same
// name and format is shared); a file that cannot be read adds nothing.
void ReadStyleSheet(const std::string& fileName, TNXHset& book, THtmlClassList& classes);

// The file a page's reference names, for reading: only a relative
// reference that stays inside the imported file's folder tree (its name
// found there with or without its case); empty for anything else
// (absolute paths, "..", addresses such as "http:", "data:", "file:").
std::string ResolveImportPath(const std::string& importedFile, const std::string& reference);
