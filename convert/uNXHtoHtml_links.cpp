/*
 * Builds the HTML and script text for one link at a time. LinkOpenTag adds class and style and
 * hands over to LinkHrefAttr; that function and LinkOnClickAttr choose by the link's Kind and, for
 * page links, by its WindowMode. Links to pages, popups included, end in PageLinkScript, which
 * finds the target and returns either a plain address or a script call. Building a link also
 * changes the body's lists: script flags, head code and the objects that need an output of their
 * own are entered there. With scripts stripped, page links fall back to plain addresses.
 */
#include "convert/uNXHtoHtml_links.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "convert/uNXHtoHtml_body.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

using convtext::IsLive;

bool IsSpecialLink(const TNXHoggetto& o)
{
    return o.Type() == T(TOggettiHel::speclink);
}

bool StripScripts(THtmlBodyWriter& body)
{
    // StripJS counts only in mode 3; in the other modes scripts are written whatever it says.
    return body.Mode() == 3 && body.Writer().StripJS;
}

std::string WindowName(const TNXHoggetto& link)
{
    return MakeAttributeSafe(link.Rec().Get(RecCommand::WindowName));
}

// The window record of a popup link, when its data holds one.
bool ReadWindowData(const TNXHoggetto& link, std::string& data)
{
    bool found = false;
    // data is overwritten even when no record is found, so only the return value tells whether it
    // may be used.
    data = SpecialLinkWindow(link, found).ToBytes();
    return found;
}

// Kind 2 of a link: its target page, or the previous or next page.
std::string SequenceTarget(THtmlBodyWriter& body, TNXHoggetto& link, int subtype)
{
    // Subtype 4 means the previous page and any other value the next one; callers pass the link's
    // Kind, which is 4 or 5 there.
    const int32_t index = subtype == 4 ? body.Page().PreviousPageIndex() : body.Page().NextPageIndex();
    const int32_t id = MakeObjectId(T(TOggettiHel::testoHtml), index);
    // The computed neighbour is written into the link's own record, so later readers of Target see
    // it. A neighbour that is not a live object makes PageLinkScript return an empty address.
    link.Rec().Set(RecCommand::Target, id);
    return PageLinkScript(body, 2, link.Rec().Get(RecCommand::ShowAs) != 0, link.Rec().Get(RecCommand::WindowName),
                          nullptr, -1, id);
}

std::string Kind(THtmlBodyWriter& body, TNXHoggetto& link, int kind, bool withWindow)
{
    // PageLinkScript gets a pointer to this string, so it has to live until that call returns.
    std::string data;
    const bool hasData = withWindow && ReadWindowData(link, data);
    return PageLinkScript(body, kind, link.Rec().Get(RecCommand::ShowAs) != 0,
                          link.Rec().Get(RecCommand::WindowName), hasData ? &data : nullptr,
                          link.Rec().Get(RecCommand::Anchor), link.Rec().Get(RecCommand::Target));
}

std::string TargetName(THtmlBodyWriter& body, TNXHoggetto& link, int variant)
{
    return HtmlHrefValue(body.Writer().ObjectAddress(&link, variant));
}

} // namespace

std::string JsStringValue(const std::string& text, bool escapeAmpersands)
{
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // For example, it's becomes it\x27s. Bytes from 128 up pass unchanged, so text in the
        // book's code page or in UTF-8 is not broken up.
        if (ch == '\\' || ch == '\'' || ch == '"' || ch == '<' || ch == '>' || c < 32 || c == 127 ||
            (ch == '&' && escapeAmpersands)) {
            // The escape takes four characters and a zero; the unsigned value keeps it at two hex
            // digits.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// A script name may not start with a digit, so 2nd win becomes _2nd_win, and an empty name becomes
// a single underscore. Popup, close and print code all derive the variable this way and so meet on
// the same one; names such as a-b and a.b fall together.
std::string JsIdentifier(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' ? ch : '_';
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out.front())))
        out.insert(out.begin(), '_');
    return out;
}

std::string AttributeText(const TNXHoggetto& object)
{
    TMemoryStream* attributes = object.AttrStream();
    if (!attributes || attributes->Size() < 4)
        return {};
    const std::string& bytes = attributes->Bytes();
    // The first four bytes give the size of the header block after them. A negative size is
    // refused before the cast to size_t, and one larger than the rest of the stream gives empty
    // text.
    int32_t header = 0;
    std::memcpy(&header, bytes.data(), 4);
    if (header < 0 || static_cast<size_t>(header) > bytes.size() - 4)
        return {};
    std::string text = bytes.substr(4 + static_cast<size_t>(header));
    // The text ends at the first zero byte, if there is one.
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

std::string ExtraAttributes(THtmlBodyWriter& body, TNXHoggetto& object)
{
    if (body.Mode() == 3 && body.Writer().StripAddedHtml)
        return {};
    const std::string text = ExpandObjectText(body, &object, AttributeText(object));
    return text.empty() ? std::string() : " " + text;
}

std::string WindowFeatures(const std::string* windowData)
{
    // A missing or too short record still yields an empty argument, so the page name that follows
    // stays the fourth argument of VortaF_open. The leading comma lets callers append the result
    // directly after the window name.
    if (!windowData || windowData->size() < static_cast<size_t>(TWindowData::kSize))
        return ",''";
    const TWindowData d = TWindowData::FromBytes(*windowData);
    auto flag = [](uint8_t v) { return std::to_string(static_cast<int>(v)); };
    std::string out = ",'dependent=" + flag(d.Dependent) + ",fullscreen=" + flag(d.FullScreen) +
                      ",location=" + flag(d.AddressBar) + ",menubar=" + flag(d.MenuBar) + ",resizable=" +
                      flag(d.Resizable) + ",scrollbars=" + flag(d.ScrollBars) + ",status=" + flag(d.StatusBar) +
                      ",toolbar=" + flag(d.Toolbar);
    if (d.SizeSet())
        out += ",height=" + std::to_string(d.Height) + ",width=" + std::to_string(d.Width);
    // Screen and left/top positions are tested separately, so a record may give either pair, both
    // or neither.
    if (d.ScreenSet())
        out += ",screenX=" + std::to_string(d.ScreenX);
    if (d.PositionSet())
        out += ",left=" + std::to_string(d.Left);
    if (d.ScreenSet())
        out += ",screenY=" + std::to_string(d.ScreenY);
    if (d.PositionSet())
        out += ",top=" + std::to_string(d.Top);
    return out + "'";
}

std::string PageLinkScript(THtmlBodyWriter& body, int kind, bool frameSet, const std::string& windowName,
                           const std::string* windowData, int32_t anchor, int32_t targetId)
{
    TNXHoggetto* target = body.Book().FindObjectById(targetId);
    // A target that is gone gives an empty string before any list or script flag is touched.
    if (!IsLive(target))
        return {};
    int variant = 0;
    // Outside mode 3 a target opened without its frame set is entered in a list by type, and its
    // address is taken in variant 1. In mode 3, or with the frame set, the ordinary address of
    // variant 0 is used and nothing is entered.
    if (body.Mode() != 3 && !frameSet) {
        if (target->Type() == T(TOggettiHel::testoHtml))
            AddOnce(body.Lists().TwinList, target);
        else if (target->Type() == T(TOggettiHel::genLink))
            AddOnce(body.Lists().FileList, target);
        variant = 1;
    }
    const std::string name = body.Writer().ObjectAddress(target, variant);
    // Anchor 12 gives #an12. 0 is a valid anchor; only negative values mean none.
    const std::string anchorText = anchor >= 0 ? "#an" + std::to_string(anchor) : std::string();
    // Kinds 1 and 3 lose the anchor here, just as their script forms below carry none.
    if (StripScripts(body))
        return HtmlHrefValue(name) + (kind == 0 || kind == 2 || kind == 4 ? anchorText : std::string());
    const std::string window = JsStringValue(MakeAttributeSafe(windowName));
    const std::string current = "'Pag" + std::to_string(body.Page().Index()) + "'";
    switch (kind) {
    case 0:
        body.Lists().ScriptFlags |= ScriptFlag::Popup;
        // The address stands in an attribute, whose entities the browser decodes before the script
        // runs, so its ampersands stay. Kind 1 writes into a script element, where nothing is
        // decoded, and escapes them.
        return "javascript:VortaF_open('" + JsStringValue(name, false) + anchorText + "','" + window + "'" +
               WindowFeatures(windowData) + "," + current + ");";
    case 1:
        body.Lists().ScriptFlags |= ScriptFlag::Popup;
        // The opened window is kept in a variable named after it, which a print link for the same
        // window name can then use.
        return "\n<script language=\"javascript\">\n<!--//\n  " + JsIdentifier(MakeAttributeSafe(windowName)) +
               "=VortaF_open('" + JsStringValue(name) + "','" + window + "'" + WindowFeatures(windowData) + "," +
               current + ");\n//-->\n</script>\n";
    case 3:
        body.Lists().ScriptFlags |= ScriptFlag::NewWindow;
        return "javascript:VortaF_openB('" + JsStringValue(name, false) + "');";
    default:
        return HtmlHrefValue(name) + anchorText;
    }
}

std::string CloseWindowScript(THtmlBodyWriter& body, int flag, const std::string& windowName)
{
    if (StripScripts(body))
        return {};
    const std::string safe = MakeAttributeSafe(windowName);
    if (flag == 1) {
        body.Lists().ScriptFlags |= ScriptFlag::CloseWindow;
        return "javascript:VortaF_close('" + JsStringValue(safe) + "');";
    }
    const std::string variable = JsIdentifier(safe);
    // Opening an empty address under the name of an open window returns that window without
    // reloading it, which gives the handle to close. Only built-in calls are used, so no script
    // flag is set.
    return "\n<script language=\"javascript\"><!--//\n  " + variable + "=open('','" + JsStringValue(safe) +
           "' );\n  " + variable + ".close( );\n//--></script>\n";
}

std::string SearchWindowScript(THtmlBodyWriter& body)
{
    if (body.Mode() == 3)
        return {};
    body.Lists().ScriptFlags |= ScriptFlag::Popup;
    return "javascript:VortaF_open('search-vorta.htm','vortasearch','height=140,width=450,dependent=0,fullscreen=0,"
           "location=0,menubar=0,resizable=0,scrollbars=0,status=0,toolbar=0','Pag" +
           std::to_string(body.Page().Index()) + "');";
}

std::string CartLinkScript(THtmlBodyWriter& body, int flag, TNXHoggetto& link)
{
    if (StripScripts(body) || flag == 0)
        return {};
    body.Lists().ScriptFlags |= ScriptFlag::CartFile;
    // A link without data still gets a usable item: link 17 is sent as auto17 with price 0,
    // currency $ and no description.
    std::vector<std::string> item{"auto" + std::to_string(link.Index()), "0", "$", ""};
    if (link.GetDataSize() > 0) {
        const TCartItem cart = TCartItem::FromData(SpecialLinkData(link));
        item = {cart.Code, cart.Price, cart.Currency, cart.Description};
    }
    return "javascript:MyAddAndShowCart('" + JsStringValue(item[0]) + "','" + JsStringValue(item[1]) + "','" +
           JsStringValue(item[2]) + "','" + JsStringValue(item[3]) + "',colpari,coldisp)";
}

std::string PluginLinkCode(THtmlBodyWriter& body, int flag, TNXHoggetto& link)
{
    if (flag == 0)
        return {};
    const TPluginLinkData data = TPluginLinkData::Parse(SpecialLinkData(link));
    const std::string code = data.LinkText();
    std::string head;
    for (const std::string& line : data.HeadLines)
        head += (head.empty() ? "" : "\n") + line;
    if (!head.empty()) {
        bool known = false;
        // Several links of one plug-in often need the same head code; it is compared as a whole
        // block and entered once, while each link still gets its own link text.
        for (const std::string& entry : body.Lists().HeadCode)
            known = known || entry == head;
        if (!known)
            body.Lists().HeadCode.push_back(head);
    }
    return code;
}

// An ordinary link points to its own object's address. For special links an unknown Kind or
// WindowMode adds no href, and only the extra attributes remain.
std::string LinkHrefAttr(THtmlBodyWriter& body, TNXHoggetto& link)
{
    std::string out;
    if (!IsSpecialLink(link)) {
        out = "href=\"" + TargetName(body, link, 0) + "\"";
    } else {
        const std::string window = HtmlAttributeValue(WindowName(link));
        switch (link.Rec().Get(RecCommand::Kind)) {
        case 1:
            switch (link.Rec().Get(RecCommand::WindowMode)) {
            case 0: out = "target=\"_self\" href=\"" + Kind(body, link, 2, false) + "\""; break;
            case 1: out = "target=\"" + window + "\" href=\"" + Kind(body, link, 2, false) + "\""; break;
            // A new window needs no script here: the plain address goes with a target, while
            // LinkOnClickAttr uses the script call of kind 3 for the same mode.
            case 3: out = "href=\"" + Kind(body, link, 4, true) + "\" target=\"_new\" "; break;
            case 5: out = "href=\"" + Kind(body, link, 2, false) + "\""; break;
            case 6:
                out = "href=\"#an" + std::to_string(link.Rec().Get(RecCommand::Anchor)) + "\" target=\"_self\"";
                break;
            case 7:
                // This mode opens its popup when the mouse passes over, so it has no href of its
                // own. Without scripts the anchor points to the current page instead.
                if (StripScripts(body))
                    out = "href=\"" + TargetName(body, body.Page(), body.Variant()) + "\"";
                else
                    out = "onMouseOver=\"" + Kind(body, link, 0, true) + "\"";
                break;
            case 2:
            case 4: out = "href=\"" + Kind(body, link, 0, true) + "\""; break;
            default: break;
            }
            break;
        case 2: out = "href=\"" + CloseWindowScript(body, 1, link.Rec().Get(RecCommand::WindowName)) + "\""; break;
        case 3: out = "href=\"" + SearchWindowScript(body) + "\""; break;
        case 4:
        case 5: out = "href=\"" + SequenceTarget(body, link, link.Rec().Get(RecCommand::Kind)) + "\""; break;
        case 7: out = "href=\"" + CartLinkScript(body, 1, link) + "\""; break;
        case 8: out = "href=\"javascript:window.print()\" "; break;
        case 9: out = "href=\"javascript:" + JsIdentifier(WindowName(link)) + ".print()\" "; break;
        // Plug-in code may hold quotes and angle brackets, so it is encoded to stay inside the
        // attribute.
        case 10: out = "href=\"" + HtmlAttributeValue(PluginLinkCode(body, 1, link)) + "\""; break;
        default: break;
        }
    }
    return out + ExtraAttributes(body, link);
}

std::string LinkOnClickAttr(THtmlBodyWriter& body, TNXHoggetto& link)
{
    std::string out;
    if (!IsSpecialLink(link)) {
        out = " onClick=\"javascript:location='" + JsStringValue(body.Writer().ObjectAddress(&link, 0), false) +
              "'\" ";
    } else if (!StripScripts(body)) {
        // With scripts stripped, a special link skips this switch and returns just its extra
        // attributes.
        switch (link.Rec().Get(RecCommand::Kind)) {
        case 1:
            switch (link.Rec().Get(RecCommand::WindowMode)) {
            case 0:
            case 1:
                // The address sits in a single-quoted script string within a double-quoted
                // attribute. It is escaped for the string, but its entities are left for the
                // attribute parser.
                out = "  onClick=\"location='" + JsStringValue(Kind(body, link, 2, false), false) + "'\"";
                break;
            case 3: out = " onClick=\"" + Kind(body, link, 3, true) + "\""; break;
            case 5: out = " onClick=\"location='" + JsStringValue(Kind(body, link, 2, false), false) + "'\""; break;
            case 6:
                out = " onClick=\"javascript:location='#an" + std::to_string(link.Rec().Get(RecCommand::Anchor)) +
                      "'\" ";
                break;
            case 7: out = " onMouseOver=\"" + Kind(body, link, 0, true) + "\""; break;
            case 2:
            case 4: out = " onClick=\"" + Kind(body, link, 0, true) + "\""; break;
            default: break;
            }
            break;
        case 2: out = " onClick=\"" + CloseWindowScript(body, 1, link.Rec().Get(RecCommand::WindowName)) + "\" "; break;
        case 4:
        case 5:
            out = " onClick=\"location='" +
                  JsStringValue(SequenceTarget(body, link, link.Rec().Get(RecCommand::Kind)), false) + "'\"";
            break;
        case 7: out = " onClick=\"" + CartLinkScript(body, 1, link) + "\" "; break;
        case 8: out = " onClick=\"javascript:window.print()\" "; break;
        case 9: out = " onClick=\"javascript:" + JsIdentifier(WindowName(link)) + ".print()\" "; break;
        case 10: out = " onClick=\"" + HtmlAttributeValue(PluginLinkCode(body, 1, link)) + "\" "; break;
        default: break;
        }
    }
    return out + ExtraAttributes(body, link);
}

// The tag comes back without its closing bracket, so the caller can add more attributes and must
// close it.
std::string LinkOpenTag(THtmlBodyWriter& body, TNXHoggetto& link)
{
    if (body.Mode() == 3 && body.Writer().NoStyle)
        return "<a " + LinkHrefAttr(body, link);
    std::string out = "<a class=\"s" + std::to_string(body.StyleIndex) + "\" ";
    TNXHoggetto* style = body.Book().FindObject(T(TOggettiHel::stileParagrafo), body.StyleIndex);
    // The class already gives the look of the paragraph style, so only what differs from it is
    // written inline. If the style is not live, the class stands alone.
    if (IsLive(style)) {
        const THt2State& state = body.State();
        const TObjectRecord& r = style->Rec();
        std::string css;
        if (state.LinkColor() != static_cast<uint32_t>(r.Get(RecStyle::LinkColor)))
            css += "color:#" + ColorToHex(state.LinkColor()) + ";";
        if (state.LinkSize() != r.Get(RecStyle::LinkSize))
            css += "font-size:" + std::to_string(state.LinkSize()) + "pt;";
        const uint8_t mine = state.LinkStyle(), theirs = r.Get(RecStyle::LinkStyle);
        if (mine != theirs) {
            // The exclusive or leaves only the bits that differ. With a bold style (1) and a bold
            // underlined link (5) it gives 4, so only the underline is written.
            if ((mine ^ theirs) & 1)
                css += mine & 1 ? "font-weight:bold;" : "font-weight:normal;";
            if ((mine ^ theirs) & 2)
                css += mine & 2 ? "font-style:italic;" : "font-style:normal;";
            if ((mine ^ theirs) & 4)
                css += mine & 4 ? "text-decoration:underline;" : "text-decoration:normal;";
        }
        if (!css.empty())
            out += "style=\"" + css + "\" ";
    }
    return out + LinkHrefAttr(body, link);
}
