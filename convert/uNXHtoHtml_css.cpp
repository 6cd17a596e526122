/*
 * Produces three files of an exported site: the style sheet, the keyword search page and the
 * shopping cart script. Each has one method that builds its text and touches no output file, and
 * one that hands this text to ReplaceFile with a path in the export folder. The style sheet comes
 * from the linked book's style objects, the search page from a template in the program folder, the
 * script from a constant. The style sheet and the search page both build the name ending in
 * "_style.css" from the export prefix, so a change of that name has to be made in both.
 */
#include "convert/uNXHtoHtml.h"
#include "convert/uHt2State.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uConvert.h"
#include "foundation/u3Utils_text.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"
#include "platform/AsciiText.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

// The site's style sheet (a rule per named style) and its keyword search
// page.

namespace {

using convtext::kUnitNames;
using convtext::kAlignNames;

// Turns pixels into the style's own unit, rounds to a whole number and appends the unit's name,
// ready to follow a CSS property.
std::string StyleLength(int pixels, uint8_t unit)
{
    // A unit above 5 is taken as 5, which keeps the index inside the table of names and the
    // conversion on the same unit as the name.
    const uint8_t u = unit <= 5 ? unit : 5;
    const float value = ConvertUnits(umPixel, static_cast<TUnitOfMeasure>(u), static_cast<float>(pixels));
    // Halves go to the even neighbour.
    const long whole = std::lrint(static_cast<double>(value));
    return std::to_string(whole) + kUnitNames[u];
}

// A style name inside a CSS comment: "*/" would end it.
std::string CssCommentValue(std::string text)
{
    ReplaceAll(text, "*/", "* /");
    return text;
}

void ReplaceFile(const std::string& path, const std::string& text)
{
    // The result of the removal is ignored, so a file that does not exist yet is no error. The
    // stream below creates the file whether or not the removal was tried.
    if (platform::filefaults::Check(platform::filefaults::Op::Remove, path) == 0)
        std::remove(path.c_str());
    TFileStream file(path, TFileStream::fmCreate);
    file.WriteBytes(text);
}

} // namespace

std::string SiteDomain(const std::string& address)
{
    std::string out;
    if (const size_t www = address.find("www."); www != std::string::npos)
        out = address.substr(www);
    else if (const size_t scheme = address.find("://"); scheme != std::string::npos)
        out = address.substr(scheme + 3);
    else
        return {};
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

std::string TNXHtoHtml::StyleSheetText()
{
    // With no linked book the sheet consists of this heading alone.
    std::string out = "/* Brightmoor Vorta CSS */\n\n";
    TNXHset* book = LinkedNXHset();
    if (!book)
        return out;
    const int count = book->ObjectCount(T(TOggettiHel::stileParagrafo));
    for (int n = 0; n < count; ++n) {
        TNXHoggetto* style = book->FindObject(T(TOggettiHel::stileParagrafo), n);
        // Freed styles are passed over without renumbering: the class name carries the object's
        // index, so with style 1 freed the rules are s0, s2 and so on.
        if (!style || style->IsFree())
            continue;
        const TObjectRecord& r = style->Rec();
        const uint8_t unit = r.Get(RecStyle::Unit);
        const uint8_t bits = r.Get(RecStyle::FontStyle);
        const std::string index = std::to_string(n);
        out += "/* " + CssCommentValue(r.Get(RecStyle::Name)) + " */\ndiv.s" + index + " {\n";
        out += "\tfont-family:\"" + CssStringValue(r.Get(RecStyle::FontName)) + "\";\n";
        if (!StripSizeFromCSS)
            out += "\tfont-size:" + std::to_string(r.Get(RecStyle::FontSize)) + "pt;\n";
        out += "\tcolor:#" + ColorToHex(static_cast<uint32_t>(r.Get(RecStyle::TextColor))) + ";\n";
        // Bit 1 is bold, 2 italic, 4 underline and 8 strike-through. Underline and strike-through
        // share one CSS property, so only one is written and underline wins: 7 gives italic, bold
        // and underline, 12 gives underline alone.
        if (bits & 2)
            out += "\tfont-style:italic;\n";
        if (bits & 1)
            out += "\tfont-weight:bold;\n";
        if (bits & 4)
            out += "\ttext-decoration:underline;\n";
        else if (bits & 8)
            out += "\ttext-decoration:line-through;\n";
        // The value -32000 marks a style without a line height of its own; the property is then
        // left out.
        if (r.Get(RecStyle::LineHeight) != -32000)
            out += "\tline-height:" + StyleLength(r.Get(RecStyle::LineHeight), unit) + ";\n";
        // An alignment above 3 has no name in the table and falls back to entry 0.
        const uint8_t align = r.Get(RecStyle::Alignment);
        out += "\tmargin-left:" + StyleLength(r.Get(RecStyle::LeftMargin), unit) + ";\n\tmargin-right:" +
               StyleLength(r.Get(RecStyle::RightMargin), unit) + ";\n\tmargin-top:" +
               StyleLength(r.Get(RecStyle::SpaceAbove), unit) + ";\n\tmargin-bottom:" +
               StyleLength(r.Get(RecStyle::SpaceBelow), unit) + ";\n\ttext-indent:" +
               StyleLength(r.Get(RecStyle::FirstIndent), unit) + ";\n\ttext-align:" +
               kAlignNames[align < 4 ? align : 0] + ";\n";
        const uint8_t numbering = r.Get(RecStyle::Numbering);
        out += numbering == 6 ? "\tlist-style-type:decimal;" : numbering == 10 ? "\tlist-style-type:disc;"
                                                                                : "\tlist-style-type:none;";
        out += "\t}\n";
        out += "a.s" + index + " {\n\tcolor:#" + ColorToHex(static_cast<uint32_t>(r.Get(RecStyle::LinkColor))) +
               ";\n";
        // A size of 0 or less writes nothing, and the link takes the size of the text around it.
        if (r.Get(RecStyle::LinkSize) > 0)
            out += "\tfont-size:" + std::to_string(r.Get(RecStyle::LinkSize)) + "pt;\n";
        const uint8_t linkBits = r.Get(RecStyle::LinkStyle);
        if (linkBits & 2)
            out += "\tfont-style:italic;\n";
        if (linkBits & 1)
            out += "\tfont-weight:bold;\n";
        // Browsers underline links by themselves, so a link without bit 4 needs an explicit
        // "none", while one with bit 4 and not 8 needs no rule.
        if (!(linkBits & 4))
            out += "\ttext-decoration:none;\n";
        else if (linkBits & 8)
            out += "\ttext-decoration:line-through;\n";
        out += "\t}\n";
    }
    return out;
}

void TNXHtoHtml::WriteStyleSheet()
{
    std::string added;
    // The text of the book's "css-add" property goes in front of the generated rules. Where both
    // set the same property with equal specificity, the later, generated rule applies.
    if (TNXHset* book = LinkedNXHset())
        if (TNXHoggetto* props = book->GetPropertiesObject())
            added = ExpandText(props->GetProperty("css-add"));
    if (!added.empty())
        added += "\n";
    ReplaceFile(ExportPath() + ExportPrefix() + "_style.css", added + StyleSheetText());
}

std::string TNXHtoHtml::SearchPageText(const std::string& domain)
{
    std::string address = domain;
    std::string site = SiteDomain(address);
    // Without a usable domain both the site and the address are replaced, because the scheme test
    // further down reads the address.
    if (site.empty()) {
        address = kMakerAddress;
        site = SiteDomain(address);
    }
    const std::string path = platform::programFolder() + "Utils/search-vorta.htm";
    std::ifstream in(path, std::ios::binary);
    // A missing template gives this message in place of the page, and WriteSearchPage writes it
    // like any other text.
    if (!in)
        return "No se encontró el archivo: " + path;
    std::ostringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    // The domain goes into a script string and an attribute of the
    // template: it is kept to the characters of a host and path.
    std::string safeSite;
    for (char ch : site)
        if (std::isalnum(static_cast<unsigned char>(ch)) || std::string_view(".-_/~:%").find(ch) != std::string_view::npos)
            safeSite += ch;
    // A site on https is searched on https.
    std::string scheme;
    for (char ch : address.substr(0, 8))
        scheme += tome::text::asciiLower(ch);
    // This has to run before the general replacement below, which uses up the "!RefD" marks that
    // it searches for.
    if (scheme == "https://")
        ReplaceAll(out, "http://!RefD", "https://!RefD");
    ReplaceAll(out, "!RefD", safeSite);
    ReplaceAll(out, "!RefL", HtmlAttributeValue(ExportPrefix()) + "_style.css");
    return out;
}

void TNXHtoHtml::WriteSearchPage()
{
    ReplaceFile(ExportPath() + "search-vorta.htm", SearchPageText(ExpDomain));
}

std::string TNXHtoHtml::CartScriptText()
{
    // The cart lives in the browser's local storage (or, without it, for
    // the page's life) and is shown in a window of its own.
    return R"(// Shopping cart of the exported site.
var colpari = '#FFFFFF';
var coldisp = '#EEEEEE';
var VortaK_items = [];

function VortaK_load()
{
  try {
    if (window.localStorage) {
      var text = window.localStorage.getItem('VortaCart');
      if (text) VortaK_items = JSON.parse(text);
    }
  } catch (e) { }
}

function VortaK_save()
{
  try {
    if (window.localStorage) window.localStorage.setItem('VortaCart', JSON.stringify(VortaK_items));
  } catch (e) { }
}

function VortaK_html(text)
{
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function MyShowCart(evenColor, oddColor)
{
  VortaK_load();
  var totals = {};
  var rows = '';
  for (var i = 0; i < VortaK_items.length; i++) {
    var item = VortaK_items[i];
    var amount = item.price * item.count;
    totals[item.currency] = (totals[item.currency] || 0) + amount;
    rows += '<tr style="background-color:' + (i % 2 == 0 ? evenColor : oddColor) + '"><td>' + VortaK_html(item.code) +
            '</td><td>' + VortaK_html(item.description) + '</td><td>' + item.count + '</td><td>' +
            VortaK_html(item.currency) + ' ' + amount.toFixed(2) + '</td></tr>';
  }
  var sums = '';
  for (var currency in totals)
    sums += '<p>' + VortaK_html(currency) + ' ' + totals[currency].toFixed(2) + '</p>';
  var cart = open('', 'vortacart', 'height=300,width=500,resizable=1,scrollbars=1');
  if (!cart) return;
  cart.document.open();
  cart.document.write('<html><head><title></title></head><body><table border="1">' + rows + '</table>' + sums +
                      '</body></html>');
  cart.document.close();
}

function MyAddAndShowCart(code, price, currency, description, evenColor, oddColor)
{
  VortaK_load();
  var found = false;
  for (var i = 0; i < VortaK_items.length; i++) {
    if (VortaK_items[i].code == code) {
      VortaK_items[i].count++;
      found = true;
    }
  }
  if (!found)
    VortaK_items.push({code: code, price: parseFloat(price) || 0, currency: currency, description: description, count: 1});
  VortaK_save();
  MyShowCart(evenColor, oddColor);
}
)";
}

void TNXHtoHtml::WriteCartScript()
{
    ReplaceFile(ExportPath() + ExportPrefix() + "_js.js", CartScriptText());
}
