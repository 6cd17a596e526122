/*
 * Turns the text of imported HTML tags and style sheets into book formatting. THtmlAttributes
 * splits one tag into upper-case names and raw values; entities are decoded in a separate step
 * afterwards. DeclarationValue picks single properties out of a CSS text, and ApplyDeclarations
 * puts them into a THt2State, for inline styles as well as for sheet rules. ReadStyleSheet
 * collects a "div." rule and its matching "a." rule into one state and hands it to
 * AdoptNamedStyle, which finds or registers the book's style. ResolveImportPath stands apart: it
 * maps a reference in an imported page to an existing file below that page's folder.
 */
#include "convert/uNXHtoHtml_attr.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uHt2State.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uConvert.h"
#include "foundation/uHtmlEntity.h"
#include "convert/uConvertText.h"
#include "platform/AsciiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlankOrControl(char c)
{
    // The cast matters where char is signed: bytes from 128 on would be negative there, count as
    // blanks and be trimmed off accented or UTF-8 text.
    return static_cast<uint8_t>(c) <= ' ';
}

std::string Trim(std::string s)
{
    while (!s.empty() && IsBlankOrControl(s.front()))
        s.erase(0, 1);
    while (!s.empty() && IsBlankOrControl(s.back()))
        s.pop_back();
    return s;
}

using convtext::Clamp16;

void SetBit(THt2State& s, uint8_t bit, bool on)
{
    // The operators work on int, so the result is cast back to the byte the state holds. Bits used
    // here: 1 bold, 2 italic, 4 underline, 8 line-through.
    s.SetStyle(on ? static_cast<uint8_t>(s.Style() | bit) : static_cast<uint8_t>(s.Style() & ~bit));
}

void SetLinkBit(THt2State& s, uint8_t bit, bool on)
{
    s.SetLinkStyle(on ? static_cast<uint8_t>(s.LinkStyle() | bit) : static_cast<uint8_t>(s.LinkStyle() & ~bit));
}

bool AllHex(const std::string& s)
{
    // all_of is true for an empty range, so the empty text has to be refused separately.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The character and link properties that both parts share.
void ApplyFontProperties(const std::string& d, THt2State& s, bool linkPart)
{
    // Both helpers have the same signature, so the code below sets style bits without asking again
    // which part it works on; only size and colour have setters of their own.
    auto setBit = linkPart ? SetLinkBit : SetBit;
    const std::string size = DeclarationValue(d, "font-size");
    // An empty value means the property is absent, and the state keeps what it had. The same holds
    // for the properties below.
    if (!size.empty()) {
        if (linkPart)
            s.SetLinkSize(Clamp16(CssPointSize(size)));
        else
            s.SetFontSize(Clamp16(CssPointSize(size)));
    }
    const std::string color = DeclarationValue(d, "color");
    // Only the six-digit form counts: "#ff0000" is taken, while "#f00" and "red" leave the colour
    // as it was. The size test comes first so that the index and substr stay in range.
    if (color.size() >= 7 && color[0] == '#' && AllHex(color.substr(1, 6))) {
        if (linkPart)
            s.SetLinkColor(HexToColor(color.c_str() + 1));
        else
            s.SetColor(HexToColor(color.c_str() + 1));
    }
    const std::string fontStyle = BookText::Lower(DeclarationValue(d, "font-style"));
    if (fontStyle == "italic")
        setBit(s, 2, true);
    else if (fontStyle == "normal")
        setBit(s, 2, false);
    const std::string weight = BookText::Lower(DeclarationValue(d, "font-weight"));
    if (weight == "bold")
        setBit(s, 1, true);
    else if (weight == "normal")
        setBit(s, 1, false);
    const std::string decoration = BookText::Lower(DeclarationValue(d, "text-decoration"));
    // Underline and line-through exclude each other here, so setting one clears the other. Another
    // value, "none" included, changes neither bit.
    if (decoration == "underline") {
        setBit(s, 4, true);
        setBit(s, 8, false);
    } else if (decoration == "line-through") {
        setBit(s, 8, true);
        setBit(s, 4, false);
    }
}

// The class name of a rule line after its "div." or "a." prefix.
std::string ClassNameOf(const std::string& line, size_t from)
{
    // `from` is the length of the prefix, 4 for "div." and 2 for "a.". "div.Note {" gives "note";
    // lower case lets the two rules of a class be compared directly.
    size_t end = from;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '{')
        ++end;
    return BookText::Lower(line.substr(from, end - from));
}

} // namespace

// --- attributes -----------------------------------------------------------------

size_t THtmlAttributes::Scan(const std::string& text, size_t pos)
{
    // Cleared before anything can fail, so an unclosed tag leaves no attributes of the previous
    // tag behind.
    m_names.clear();
    m_values.clear();
    size_t at = pos;
    // Steps over the tag name, which is not stored as an attribute.
    while (at < text.size() && text[at] != ' ' && text[at] != '>' && !IsBlankOrControl(text[at]))
        ++at;
    while (at < text.size() && IsBlankOrControl(text[at]))
        ++at;
    // The result is the index of the closing ">", or `pos` unchanged when the tag is never closed.
    const size_t close = text.find('>', at);
    if (close == std::string::npos)
        return pos;

    std::string name;
    std::string value;
    bool inValue = false;
    char quote = '\0';
    for (size_t i = at; i <= close; ++i) {
        const char c = text[i];
        // Inside quotes, blanks, "=" and the other kind of quote are plain text. The closing quote
        // stores the pair even when the value is empty, so alt="" is still recorded as present.
        if (quote) {
            if (c == quote) {
                quote = '\0';
                Store(name, value);
                inValue = false;
            } else {
                value += c;
            }
            continue;
        }
        if ((c == '"' || c == '\'') && (inValue || name.empty() || value.empty())) {
            // The bare name gets an empty value, and the quoted text that follows is stored under
            // an empty name.
            if (!inValue && !name.empty()) {
                // A quote right after a name without "=": the name ends.
                Store(name, value);
            }
            quote = c;
            inValue = true;
            continue;
        }
        if (c == '=' && !inValue) {
            // From here characters go to the value. Skipping the blanks keeps "width= 5" from
            // being cut into an empty WIDTH and a name "5".
            inValue = true;
            // Blanks between "=" and the value belong to neither.
            while (i + 1 < close && (text[i + 1] == ' ' || text[i + 1] == '\r' || text[i + 1] == '\n'))
                ++i;
            continue;
        }
        if (c == ' ' || c == '\r' || c == '\n' || c == '>') {
            if (!inValue && !name.empty()) {
                // "name = value": the "=" after the blanks still belongs to it.
                size_t j = i;
                while (j < close && (text[j] == ' ' || text[j] == '\r' || text[j] == '\n'))
                    ++j;
                // For "width = 5" j stops at the "=", and i goes one before it because the loop's
                // ++i then lands on the "=" itself. Without an "=" the name stands alone, as in
                // "nowrap", and is stored below with an empty value.
                if (j < close && text[j] == '=') {
                    i = j - 1;
                    continue;
                }
            }
            // A run of blanks reaches this with both texts empty and stores nothing.
            if ((inValue && !value.empty()) || !name.empty())
                Store(name, value);
            inValue = false;
            continue;
        }
        if (static_cast<uint8_t>(c) >= 32) {
            if (inValue)
                value += c;
            else
                name += c;
        }
    }
    if (!name.empty() || !value.empty())
        Store(name, value);
    return close;
}

void THtmlAttributes::Store(std::string& name, std::string& value)
{
    // Removes single quotes left inside double ones: "'Arial'" as a double-quoted value becomes
    // Arial.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        value = value.substr(1, value.size() - 2);
    // Names are kept in upper case because Find compares them exactly with an upper-cased name.
    // The two lists grow together, so one index serves both.
    m_names.push_back(BookText::Upper(name));
    m_values.push_back(value);
    // Both are the caller's variables; emptying them here is what lets Scan start on the next
    // attribute.
    name.clear();
    value.clear();
}

void THtmlAttributes::DecodeValues(const std::function<std::string(char32_t)>& bytesOf)
{
    // To be run once after Scan: decoding earlier would let "&quot;" or "&gt;" end a value, and a
    // second run would turn "&amp;lt;" first into "&lt;" and then into "<".
    for (std::string& value : m_values)
        value = DecodeAttributeValue(value, bytesOf);
}

std::string DecodeAttributeValue(const std::string& value, const std::function<std::string(char32_t)>& bytesOf)
{
    auto isAlnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    out.reserve(value.size());
    const char* p = value.data();
    const char* end = p + value.size();
    while (p < end) {
        if (*p != '&') {
            out += *p++;
            continue;
        }
        const char* next = p + 1;
        bool reference = false;
        if (next < end && *next == '#') {
            // A numeric reference needs at least one digit after "&#" or "&#x"; otherwise the "&"
            // is ordinary text.
            const bool hex = next + 2 < end && (next[1] == 'x' || next[1] == 'X') &&
                             std::isxdigit(static_cast<unsigned char>(next[2]));
            reference = hex || (next + 1 < end && std::isdigit(static_cast<unsigned char>(next[1])));
        } else if (next < end && std::isalpha(static_cast<unsigned char>(*next))) {
            // A trial on a copy of the pointer: `after` shows how far the name reaches, while p
            // stays on the "&" in case the name is refused.
            const char* after = p;
            DecodeEntityCharacter(after, end);
            // A known name: taken when ";" ends it, or when no letter,
            // digit or "=" follows it.
            reference = after > next && (after[-1] == ';' || after == end || (!isAlnum(*after) && *after != '='));
        }
        if (!reference) {
            // Copies only the "&"; the characters after it pass through the loop as normal text.
            out += *p++;
            continue;
        }
        const char32_t ch = DecodeEntityCharacter(p, end);
        // References to control characters, such as "&#10;", are consumed but add nothing to the
        // value.
        if (ch >= 32)
            out += bytesOf(ch);
    }
    return out;
}

const std::string* THtmlAttributes::Find(const std::string& name) const
{
    // The first of several attributes with the same name wins. The pointer refers into m_values,
    // so it must not be kept across another Scan.
    const std::string wanted = BookText::Upper(name);
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == wanted)
            return &m_values[i];
    return nullptr;
}

std::string THtmlAttributes::GetAttr(const std::string& name) const
{
    // A missing attribute and an empty one both give an empty text; HasAttr tells them apart.
    const std::string* v = Find(name);
    return v ? *v : std::string();
}

std::string THtmlAttributes::GetAttrFirst(const std::string& name) const
{
    std::string v = GetAttr(name);
    // Without a separator find gives npos and substr keeps the whole text. Whichever separator
    // comes first ends the result: "Arial ; x, y" gives "Arial".
    v = v.substr(0, v.find(','));
    v = v.substr(0, v.find(';'));
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

bool THtmlAttributes::HasAttr(const std::string& name) const
{
    return Find(name) != nullptr;
}

int32_t THtmlAttributes::GetAttrInt(const std::string& name, int32_t fallback) const
{
    const std::string* v = Find(name);
    if (!v)
        return fallback;
    const std::string t = Trim(*v);
    char* end = nullptr;
    const long n = std::strtol(t.c_str(), &end, 10);
    // The whole text must be a number: " 12 " gives 12, but "50%" and "12px" give the fallback, so
    // a caller that accepts percentages has to read the text itself.
    if (t.empty() || end == t.c_str() || *end != '\0')
        return fallback;
    // Numbers beyond 32 bits stop at the nearest limit instead of wrapping round.
    return static_cast<int32_t>(std::clamp<long>(n, INT32_MIN, INT32_MAX));
}

uint32_t THtmlAttributes::GetAttrColor(const std::string& name, uint32_t fallback) const
{
    const std::string* v = Find(name);
    // Exactly "#" and six hex digits; colour names and shorter forms give the fallback.
    if (!v || v->size() != 7 || (*v)[0] != '#' || !AllHex(v->substr(1)))
        return fallback;
    return HexToColor(v->c_str() + 1);
}

// --- declarations -----------------------------------------------------------------

std::string DeclarationValue(const std::string& declarations, const std::string& property)
{
    size_t start = 0;
    // The "<=" lets an empty text run once; after the last entry start is size + 1, which ends the
    // loop.
    while (start <= declarations.size()) {
        size_t end = declarations.find(';', start);
        if (end == std::string::npos)
            end = declarations.size();
        std::string entry = declarations.substr(start, end - start);
        // For an entry of blanks only, find_first_not_of gives npos, and min turns that into
        // erasing the whole entry.
        entry.erase(0, std::min(entry.size(), entry.find_first_not_of(" \t\r\n")));
        // The character after the name must end it, so asking for "margin" does not match
        // "margin-left". The first matching entry decides.
        if (BookText::StartsWithNoCase(entry, property) &&
            (entry.size() == property.size() || IsBlankOrControl(entry[property.size()]) ||
             entry[property.size()] == ':')) {
            const size_t colon = entry.find(':');
            if (colon == std::string::npos)
                return {};
            std::string v = entry.substr(colon + 1);
            while (!v.empty() && IsBlankOrControl(v.front()))
                v.erase(0, 1);
            // Takes at most one quote off each end. A quoted list such as "Arial", "Times"
            // therefore keeps its inner quotes, which ApplyDeclarations removes after cutting at
            // the comma.
            if (!v.empty() && (v.front() == '"' || v.front() == '\''))
                v.erase(0, 1);
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
            if (!v.empty() && (v.back() == '"' || v.back() == '\''))
                v.pop_back();
            return v;
        }
        start = end + 1;
    }
    return {};
}

int CssPointSize(const std::string& value)
{
    // A size without "pt" is not converted; it becomes 10 points, as does one without a readable
    // number.
    if (value.find("pt") == std::string::npos)
        return 10;
    // The number before the first comma with its decimals ("10.5pt",
    // ".5pt"), to the nearest whole point.
    const std::string before = value.substr(0, value.find(','));
    std::string number;
    for (char c : before)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
            number += c;
    // The limits are applied before rounding, and lround takes halves away from zero: "10.5pt"
    // gives 11 if the limits allow it.
    double points = 0;
    if (tome::text::readDecimal(number, points) == 0)
        return 10;
    // Only the sizes that the style dialog lets the user give.
    return static_cast<int>(std::lround(std::clamp(points, double(kMinCssPointSize), double(kMaxCssPointSize))));
}

int32_t CssLengthPixels(const std::string& value)
{
    // Collects the digits and drops the unit letters; a comma counts as a decimal sign, so "1,5cm"
    // is read as 1.5.
    std::string number;
    for (char c : value)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            number += c;
        else if (c == ',')
            number += '.';
    // Read with '.' as the decimal sign whatever the desktop's locale.
    double n = 1;
    tome::text::readDecimal(number, n);
    const std::string lower = BookText::Lower(value);
    // A length without a known unit is taken as millimetres. The first table entry found in the
    // text decides.
    TUnitOfMeasure unit = umMillimeters;
    const std::pair<const char*, TUnitOfMeasure> units[] = {{"cm", umCentimetres}, {"mm", umMillimeters},
                                                            {"in", umInches},      {"pt", umPoints},
                                                            {"pc", umPica},        {"px", umPixel}};
    for (const auto& u : units)
        if (lower.find(u.first) != std::string::npos) {
            unit = u.second;
            break;
        }
    // Rounded to a whole pixel and held within 16 bits, the range of the state's length setters,
    // so a huge length cannot wrap round.
    const double px = ConvertUnits(unit, umPixel, static_cast<float>(n));
    return static_cast<int32_t>(std::clamp<double>(std::nearbyint(px), -32768, 32767));
}

void ApplyDeclarations(const std::string& d, THt2State& s, bool linkPart)
{
    // The link part of a style takes only font properties; family, lengths, alignment and list
    // type belong to the text part.
    ApplyFontProperties(d, s, linkPart);
    if (linkPart)
        return;
    // The first family of the list, without its quotes.
    std::string family = DeclarationValue(d, "font-family");
    // From Arial", serif (its opening quote already gone) the cut leaves Arial", and the two erase
    // calls below remove the remaining quote.
    family = family.substr(0, family.find(','));
    family.erase(std::remove(family.begin(), family.end(), '\''), family.end());
    family.erase(std::remove(family.begin(), family.end(), '"'), family.end());
    family = Trim(family);
    if (!family.empty())
        s.SetFontName(family.substr(0, 32));
    // Pairs each property with the setter it feeds, so another length property needs only a new
    // entry with a setter of this type.
    const std::pair<const char*, void (THt2State::*)(int16_t)> lengths[] = {
        {"line-height", &THt2State::SetLineHeight}, {"margin-left", &THt2State::SetLeftMargin},
        {"margin-right", &THt2State::SetRightMargin}, {"margin-top", &THt2State::SetTopMargin},
        {"margin-bottom", &THt2State::SetBottomMargin}, {"text-indent", &THt2State::SetFirstIndent}};
    for (const auto& l : lengths) {
        const std::string v = DeclarationValue(d, l.first);
        if (!v.empty())
            (s.*l.second)(Clamp16(CssLengthPixels(v)));
    }
    // Alignment codes of the state: 0 left, 1 right, 2 centred, 3 justified. An unknown value
    // changes nothing.
    const std::string align = BookText::Lower(DeclarationValue(d, "text-align"));
    if (align == "left")
        s.SetAlignment(0);
    else if (align == "right")
        s.SetAlignment(1);
    else if (align == "center")
        s.SetAlignment(2);
    else if (align == "justify")
        s.SetAlignment(3);
    // Only these three list types are mapped; another type leaves the numbering as it is.
    const std::string list = BookText::Lower(DeclarationValue(d, "list-style-type"));
    if (list == "disc")
        s.Numbering = 10;
    else if (list == "decimal")
        s.Numbering = 6;
    else if (list == "none")
        s.Numbering = 0;
}

void InlineParagraphKeys(const std::string& declarations, THt2State& state, std::string& keys)
{
    // The declarations go into a copy, so old and new values can be compared field by field.
    // Centring a left-aligned paragraph appends "A2 " to keys; a property set to its present value
    // appends nothing.
    THt2State changed;
    changed.Assign(state);
    ApplyDeclarations(declarations, changed, false);
    auto key = [&](const char* k, int32_t before, int32_t after) {
        if (before != after)
            keys += k + std::to_string(after) + " ";
    };
    // Case matters in the keys: "L" is the line height, "l" the left margin.
    key("A", state.Alignment(), changed.Alignment());
    key("N", state.Numbering, changed.Numbering);
    key("L", state.LineHeight(), changed.LineHeight());
    key("I", state.FirstIndent(), changed.FirstIndent());
    key("l", state.LeftMargin(), changed.LeftMargin());
    key("r", state.RightMargin(), changed.RightMargin());
    key("t", state.TopMargin(), changed.TopMargin());
    key("b", state.BottomMargin(), changed.BottomMargin());
    // Comes after the comparisons, which need the old values. Character changes in the same
    // declarations reach the caller's state this way too, though no key reports them.
    state.Assign(changed);
}

void InlineCharacterStyle(const std::string& declarations, THt2State& state)
{
    // Paragraph properties among the declarations are applied as well; unlike InlineParagraphKeys,
    // this reports no changes.
    ApplyDeclarations(declarations, state, false);
}

// --- style sheets --------------------------------------------------------------------

namespace {

// One style being read from a style sheet.
struct TSheetStyle {
    // True from a "div." rule until the style is handed over; EndStyle does nothing while it is
    // false.
    bool open = false;
    // Lower case, from ClassNameOf; the "a." rule must match it.
    std::string className;
    THt2State format;
};

void EndStyle(TSheetStyle& style, const std::string& pendingName, TNXHset& book, THtmlClassList& classes)
{
    if (!style.open)
        return;
    // Reset first, so one style is adopted only once even if EndStyle is called again. A style
    // that AdoptNamedStyle refuses gets no entry in the class list.
    style.open = false;
    if (TNXHoggetto* taken = AdoptNamedStyle(style.format, pendingName, book))
        classes.emplace_back(style.className, taken);
}

// The declarations of a rule: from after "{" on its line to the first "}".
std::string RuleBlock(const std::vector<std::string>& lines, size_t& k)
{
    // k belongs to the caller and is left on the line holding the "}", so the caller's loop goes
    // on after the rule. Lines are joined without a separator, so each declaration needs its own
    // ";".
    std::string block;
    std::string line = lines[k];
    size_t open = line.find('{');
    std::string rest = open == std::string::npos ? std::string() : line.substr(open + 1);
    for (;;) {
        const size_t close = rest.find('}');
        std::string part = rest.substr(0, close);
        while (!part.empty() && IsBlankOrControl(part.front()))
            part.erase(0, 1);
        block += part;
        // A rule that is never closed ends with the last line and keeps what was collected.
        if (close != std::string::npos || k + 1 >= lines.size())
            return block;
        rest = lines[++k];
    }
}

} // namespace

TNXHoggetto* AdoptNamedStyle(const THt2State& format, const std::string& name, TNXHset& book)
{
    // A candidate used first only for comparing. It stays with the unique_ptr, so the returns that
    // pick an existing style or give up delete it.
    auto object = std::make_unique<TNXHoggetto>();
    object->SetOwner(&book);
    object->SetType(TOggettiHel::stileParagrafo);
    object->Delete();
    object->InitAsNew();
    TObjectRecord& r = object->Rec();
    // The format part of the state's block (the font name and what follows).
    for (int at = RecStyle::FontName.offset; at < THt2State::kBlockSize; ++at)
        r.SetByteAt(at, format.Block()[static_cast<size_t>(at)]);
    // These three are separate members of the state, so they are carried over one by one besides
    // its block.
    r.Set(RecStyle::Numbering, format.Numbering);
    r.Set(RecStyle::KeyP, format.PValue);
    r.Set(RecStyle::VerticalPos, format.Position);
    object->SetName(name.substr(0, 32));

    // The book's style of that name when it has this format, or when no
    // style has it; another style that merely looks the same is not taken.
    TNXHoggetto* named = name.empty() ? nullptr : book.FindStyle(name);
    // Same name and same format: importing a sheet again reuses the style instead of adding a
    // copy.
    if (named && named->IsSameFormat(*object))
        return named;
    if (named && !book.FindSameStyle(*object))
        return named;
    // A new style cannot be registered without a name, so a rule with no name comment before it
    // yields no style.
    if (name.empty())
        return nullptr;
    object->SetName(book.UniqueStyleName(name.substr(0, 32)));
    object->Register(-1);
    // If the book did not take the object, the unique_ptr still owns it and deletes it on return;
    // release is right only after a successful registration.
    if (!object->Registered())
        return nullptr;
    return object.release(); // the book owns it
}

void ReadStyleSheet(const std::string& fileName, TNXHset& book, THtmlClassList& classes)
{
    QFile file(QString::fromStdString(fileName));
    // An unreadable sheet is no error: the class list stays as it was, and the import can go on
    // without these styles.
    if (!file.open(QIODevice::ReadOnly))
        return;
    std::vector<std::string> lines;
    // Splitting at line feeds and dropping a trailing carriage return handles both Windows and
    // Unix line ends.
    for (const QByteArray& l : file.readAll().split('\n')) {
        std::string line = l.toStdString();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    std::string pendingName;
    TSheetStyle current;
    // Starts at the second line; a rule on the first line has no effect. RuleBlock also moves k
    // forward.
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.rfind("/*", 0) == 0) {
            pendingName = line.size() > 6 ? line.substr(3, line.size() - 6) : std::string();
            continue;
        }
        if (BookText::StartsWithNoCase(line, "div.")) {
            // A style whose "a." rule never came is finished here, before its fields are reused.
            EndStyle(current, pendingName, book, classes);
            current.open = true;
            current.className = ClassNameOf(line, 4);
            // Without the reset, properties of the previous class would carry over into this one.
            current.format.Reset();
            ApplyDeclarations(RuleBlock(lines, k), current.format, false);
            continue;
        }
        if (BookText::StartsWithNoCase(line, "a.")) {
            const std::string cls = ClassNameOf(line, 2);
            // Read before the class is compared, so that the lines of a rule for another class are
            // skipped too.
            const std::string block = RuleBlock(lines, k);
            if (current.open && cls == current.className) {
                // The link rule completes the style, so it is adopted at once; a second "a." rule
                // of the class finds it closed and is ignored.
                ApplyDeclarations(block, current.format, true);
                EndStyle(current, pendingName, book, classes);
            }
        }
    }
    // No later rule closes the last style when it has no "a." rule.
    EndStyle(current, pendingName, book, classes);
}

// --- references ------------------------------------------------------------------------

std::string ResolveImportPath(const std::string& importedFile, const std::string& reference)
{
    std::string ref = reference;
    const size_t cut = ref.find_first_of("#?");
    // "page.htm#top" becomes "page.htm"; a mere "#top" becomes empty and is refused below.
    if (cut != std::string::npos)
        ref = ref.substr(0, cut);
    // Done before the tests below, so that "..\\" and a leading backslash are caught like their
    // "/" forms.
    std::replace(ref.begin(), ref.end(), '\\', '/');
    if (ref.empty() || ref.front() == '/')
        return {};
    // An address of any scheme ("http:", "data:", "file:", a drive letter).
    const size_t colon = ref.find(':');
    // A colon counts only before the first "/"; with no "/" at all npos is larger, so "C:x" is
    // refused while "img/a:b.gif" passes.
    if (colon != std::string::npos && ref.find('/') > colon)
        return {};
    for (size_t start = 0; start <= ref.size();) {
        size_t end = ref.find('/', start);
        if (end == std::string::npos)
            end = ref.size();
        // Compares whole parts: "a..b.gif" is allowed, but "img/../x.gif" is refused even though
        // it would stay inside the folder.
        if (ref.compare(start, end - start, "..") == 0)
            return {};
        start = end + 1;
    }
    const QFileInfo imported(QString::fromStdString(importedFile));
    // The canonical form has symbolic links resolved, as the file's path has below; otherwise the
    // prefix test could fail for a file that is inside. It is empty when the folder does not
    // exist.
    const QString root = imported.absoluteDir().canonicalPath();
    if (root.isEmpty())
        return {};
    QString path = QDir(root).filePath(QString::fromStdString(ref));
    if (!QFileInfo(path).isFile()) {
        // Windows finds names without case: look for the one entry of that
        // folder whose name matches.
        const QFileInfo wanted(path);
        // Only the file name is matched without case; the folders in the reference must exist as
        // written. If several names match, the last one listed is taken.
        const QDir folder = wanted.absoluteDir();
        path.clear();
        for (const QString& entry : folder.entryList(QDir::Files))
            if (entry.compare(wanted.fileName(), Qt::CaseInsensitive) == 0)
                path = folder.filePath(entry);
        if (path.isEmpty())
            return {};
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Resolving links first means that a link inside the folder leading elsewhere is refused. The
    // added "/" keeps "/site2/a.gif" from passing as part of "/site".
    if (canonical.isEmpty() || !canonical.startsWith(root + "/"))
        return {};
    return canonical.toStdString();
}
