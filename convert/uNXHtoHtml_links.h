#pragma once
// Links of a page as anchors, href and onClick attributes and the small
// scripts of the author's special links (popups, close, search, cart,
// print, plug-in code). The scripts a page uses are flagged in its lists so
// that the head defines them.
#include <cstdint>
#include <string>

class THtmlBodyWriter;
class TNXHoggetto;

// A text inside a single- or double-quoted script string, also safe inside
// a double-quoted attribute and a script element: quotes, backslashes,
// angle brackets and control characters become \xNN escapes; with
// escapeAmpersands "&" too (names of link objects keep their entities for
// the attribute parser).
std::string JsStringValue(const std::string& text, bool escapeAmpersands = true);
// A window name as a script variable name: letters, digits, "_" and "$";
// anything else becomes "_".
std::string JsIdentifier(const std::string& text);

std::string LinkOpenTag(THtmlBodyWriter& body, TNXHoggetto& link);
std::string LinkHrefAttr(THtmlBodyWriter& body, TNXHoggetto& link);
std::string LinkOnClickAttr(THtmlBodyWriter& body, TNXHoggetto& link);
// Kinds: 0 popup call, 1 popup script block, 2 and 4 address, 3 new window.
std::string PageLinkScript(THtmlBodyWriter& body, int kind, bool frameSet, const std::string& windowName,
                           const std::string* windowData, int32_t anchor, int32_t targetId);
// The feature argument of a popup: ",''" without a window record.
std::string WindowFeatures(const std::string* windowData);
// Flag 1 the call for an href, 0 a script block placed in the page.
std::string CloseWindowScript(THtmlBodyWriter& body, int flag, const std::string& windowName);
std::string SearchWindowScript(THtmlBodyWriter& body);
std::string CartLinkScript(THtmlBodyWriter& body, int flag, TNXHoggetto& link);
std::string PluginLinkCode(THtmlBodyWriter& body, int flag, TNXHoggetto& link);
// The author's extra attributes of an object: a blank and the expansion of
// its attribute text, or empty.
std::string ExtraAttributes(THtmlBodyWriter& body, TNXHoggetto& object);
// The expansion of the references in an object's (or page's) attribute
// text; object may be null.
std::string ExpandObjectText(THtmlBodyWriter& body, TNXHoggetto* object, const std::string& text);
// The attribute text of an object: the stream after its header block.
std::string AttributeText(const TNXHoggetto& object);
// The HTML of a custom component: the prototype's template with its file
// and property references filled in from the media object.
std::string ExpandComponentTemplate(THtmlBodyWriter& body, TNXHoggetto& media, TNXHoggetto* prototype);
// Closes the innermost open table: its open cell and row, the table, and
// the paragraph that held it; empty when no table is open.
std::string CloseTopTable(THtmlBodyWriter& body);
