#pragma once
// The stored forms of the HTML code panel: the code panel stream that an
// owner keeps in its object, and the template files of the panel's folder
// with their names by the panel's mask.
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace CodePanel {

// The code text of a code panel stream (int32 count of bytes to skip, the
// skipped bytes, then the text, ended by a zero byte or by the stream).
// A count that does not lie within the stream is a damaged stream: none.
std::optional<std::string> ReadStreamText(const std::string& bytes);
// A stream as the panel writes it: count 0, the text and one zero byte.
std::string StreamBytes(const std::string& text);

// The patterns of a mask "*.a;*.b;" (each part before a ";"; a mask
// without ";" is one pattern); empty parts are left out.
std::vector<std::string> MaskPatterns(const std::string& mask);
// The extension (with its dot) of the first pattern of the mask that names
// one, ".htm_txt" for "*.htm_txt;"; empty when no pattern names one
// ("*.*" and "*" match any file).
std::string FirstConcreteExtension(const std::string& mask);
// True when the file name matches the pattern (wildcards * and ?, case
// ignored; "*.*" matches every name).
bool MatchesPattern(const std::string& name, const std::string& pattern);
// The file a template is saved to: a chosen name that matches a pattern of
// the mask stays as it is; any other gets the first concrete extension
// appended (none when the mask has none).
std::string TemplateSaveName(const std::string& chosen, const std::string& mask);

// The template folder: `directory` itself when dirApp, else the folder
// "HtmlTemplates" beside the program followed by `directory`. Ends with
// '/'.
std::string TemplateFolder(bool dirApp, const std::string& directory);
// Makes the folder when missing; a failure is ignored.
void EnsureFolder(const std::string& folder);
// The names of the folder's files that match each pattern in turn (a name
// once per pattern it matches, as the folder lists them); folders are left
// out.
std::vector<std::string> ListTemplates(const std::string& folder, const std::vector<std::string>& patterns);

} // namespace CodePanel
