#pragma once
// What the frame-set dialog does to the book and to template files: the
// page's frame map replaced by the edited layout, and the ".frm" templates
// (frame layout streams) read from the installed templates and the user's
// own folder, where new ones are saved.
#include <cstdint>
#include <memory>
#include <string>

class TNXHCustomFrameSet;
class TNXHoggetto;
class TNXHset;

namespace FrameSetRules {

// Gives the page `page` the frame map `map` (nil: no map). An old map keeps
// its index and the new one takes it, or the page's index becomes -1; a
// first map takes a free index that the page records. The page's change
// stamp takes the book's save counter. False (nothing changed) when the
// page has neither an old nor a new map, or there is no such page.
bool ReplacePageFrameMap(TNXHset& book, int32_t page, std::unique_ptr<TNXHoggetto> map);

} // namespace FrameSetRules

namespace FrameTemplates {

// The templates installed beside the program, and the user's own folder
// ($XDG_DATA_HOME/tome/FrameTemplates/); both end with '/'.
std::string InstallFolder();
std::string UserFolder();
// Where the template list opens: the user's folder once it holds a
// template, else the installed templates when there are any, else the
// user's folder (made).
std::string BrowseFolder();
// The user's folder path a chosen name is saved under: its last part only,
// ".frm" added unless it ends so (any case); empty when no name is left.
std::string UserTemplatePath(const std::string& chosen);
// Writes the view's frame layout stream to the user's folder under the
// chosen name (created or overwritten; an unsplit layout writes an empty
// file). The path written, or empty when it failed.
std::string Save(TNXHCustomFrameSet& view, const std::string& chosen);
// Reads a template file whole and gives it to the view; a file that is no
// layout is reported by the view and changes nothing. False when the file
// cannot be read.
bool Load(TNXHCustomFrameSet& view, const std::string& path, bool clearPages);

} // namespace FrameTemplates
