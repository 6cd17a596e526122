// What the HTML import reads beside a tag's name: attributes, style
// declarations with their sizes and lengths, linked style sheets onto the
// book's named styles, and which referenced files may be read at all.
#include "convert/uHt2State.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoHtml_attr.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uConvert.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace htmlAttrTest {

namespace {

// Scanning starts at index 1, just past "<". The parallel name and value lists are zipped by
// index, so one attribute in the wrong place shows up as a wrong pair.
std::vector<std::pair<std::string, std::string>> Scan(const std::string& tag, size_t* close = nullptr)
{
    THtmlAttributes attrs;
    const size_t at = attrs.Scan(tag, 1);
    if (close)
        *close = at;
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < attrs.Names().size(); ++i)
        out.emplace_back(attrs.Names()[i], attrs.Values()[i]);
    return out;
}

// Expected lengths go through ConvertUnits instead of being fixed numbers, so they follow the
// pixel resolution it uses. The result is rounded to a whole pixel.
int Px(TUnitOfMeasure unit, float value)
{
    return static_cast<int>(std::nearbyint(ConvertUnits(unit, umPixel, value)));
}

} // namespace

TEST(HtmlAttributes, Scanning)
{
    using A = std::vector<std::pair<std::string, std::string>>;
    // Names come back in upper case and a bare attribute gets an empty value. Only the first "="
    // splits, so a=b=c gives A with "b=c". Nested quotes around a whole value are both stripped,
    // but the apostrophe in "it's" stays. Line breaks separate attributes as spaces do.
    const struct {
        std::string tag;
        A attrs;
    } cases[] = {
        {"<img src=a.gif width=10>", A{{"SRC", "a.gif"}, {"WIDTH", "10"}}},
        {"<img src = \"a b.gif\" alt='x'>", A{{"SRC", "a b.gif"}, {"ALT", "x"}}},
        {"<a href=\"x\">", A{{"HREF", "x"}}},
        {"<p style=\"'quoted'\">", A{{"STYLE", "quoted"}}},
        {"<p title=\"it's\">", A{{"TITLE", "it's"}}},
        {"<td nowrap bgcolor=#FF0000>", A{{"NOWRAP", ""}, {"BGCOLOR", "#FF0000"}}},
        {"<x a=b=c>", A{{"A", "b=c"}}},
        {"<br>", A{}},
        {"<p\r\nclass=s1\r\n>", A{{"CLASS", "s1"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.tag), c.attrs) << c.tag;
    // Without ">" nothing is read and the position stays.
    size_t close = 0;
    EXPECT_TRUE(Scan("<img src=x", &close).empty());
    EXPECT_EQ(close, 1u);
    Scan("<b class=x>z", &close);
    // The returned position is the index of ">" itself, not the one after it: in "<b class=x>z"
    // that is 10.
    EXPECT_EQ(close, 10u);
}

TEST(HtmlAttributes, Lookups)
{
    THtmlAttributes a;
    // The values cover each fallback: "bad" ends in a non-hex digit and "n" is not a number, so
    // both lookups must return the caller's default, as for an absent attribute.
    a.Scan("<font face=\"Arial, Helvetica ;x\" size=\"3\" color=\"#102030\" bad=\"#12345g\" n=\"x\">", 1);
    EXPECT_EQ(a.GetAttr("face"), "Arial, Helvetica ;x");
    // The first-value lookup cuts the list at its first separator, while GetAttr returns the whole
    // text. Both find the name whatever its case.
    EXPECT_EQ(a.GetAttrFirst("FACE"), "Arial");
    EXPECT_TRUE(a.HasAttr("Size"));
    EXPECT_FALSE(a.HasAttr("sizes"));
    EXPECT_EQ(a.GetAttrInt("size", 7), 3);
    EXPECT_EQ(a.GetAttrInt("n", 7), 7);
    EXPECT_EQ(a.GetAttrInt("none", -1), -1);
    // The red byte ends up lowest: #102030 is red 10, green 20, blue 30 and becomes 0x302010.
    EXPECT_EQ(a.GetAttrColor("color", 5), 0x302010u);
    EXPECT_EQ(a.GetAttrColor("bad", 5), 5u);
    EXPECT_EQ(a.GetAttrColor("none", 6), 6u);
}

TEST(HtmlAttributes, DeclarationsSizesAndLengths)
{
    // Halves round up, so 10.5 gives 11 and .5 gives 1, while 9.49 drops to 9. Text after the unit
    // is ignored. "12px" gives 10, the same as a value with no number at all.
    const struct {
        std::string value;
        int points;
    } sizes[] = {{"12px", 10}, {"14pt", 14}, {"pt", 10}, {"11pt,5", 11}, {"10.5pt", 11}, {".5pt", 1}, {"9.49pt", 9}};
    for (const auto& s : sizes)
        EXPECT_EQ(CssPointSize(s.value), s.points) << s.value;
    // A number without a unit counts as millimetres, a comma works as the decimal sign, and a word
    // such as "auto" comes out as one millimetre.
    const struct {
        std::string value;
        int pixels;
    } lengths[] = {{"10", Px(umMillimeters, 10)},  {"1cm", Px(umCentimetres, 1)}, {"0.5in", Px(umInches, 0.5f)},
                   {"12pt", Px(umPoints, 12)},     {"2pc", Px(umPica, 2)},        {"15px", 15},
                   {"-3px", -3},                   {"1,5cm", Px(umCentimetres, 1.5f)}, {"auto", Px(umMillimeters, 1)}};
    for (const auto& l : lengths)
        EXPECT_EQ(CssLengthPixels(l.value), l.pixels) << l.value;

    THt2State s;
    s.Reset();
    // Of the font list only the first family is kept, without its quotes. Style bits are 1 bold, 2
    // italic, 4 underline and 8 line-through.
    ApplyDeclarations("font-family: 'Courier New', monospace; font-size: 14pt; color: #FF0000; font-weight: bold;"
                      " font-style: italic; text-decoration: underline; margin-left: 15px; text-indent: -5px;"
                      " text-align: center; list-style-type: disc; line-height: 20px",
                      s, false);
    EXPECT_EQ(s.FontName(), "Courier New");
    EXPECT_EQ(s.FontSize(), 14);
    EXPECT_EQ(s.Color(), 0x0000FFu);
    EXPECT_EQ(s.Style(), 1 | 2 | 4);
    EXPECT_EQ(s.LeftMargin(), 15);
    EXPECT_EQ(s.FirstIndent(), -5);
    EXPECT_EQ(s.Alignment(), 2);
    EXPECT_EQ(s.Numbering, 10);
    EXPECT_EQ(s.LineHeight(), 20);
    // This call works on the state left by the previous one. Style 7 loses bold, line-through
    // replaces underline, and italic, which is not mentioned, survives: 2 | 8.
    ApplyDeclarations("text-decoration: line-through; font-weight: normal", s, false);
    EXPECT_EQ(s.Style(), 2 | 8);
    // The link part takes only the link's size, colour and style bits.
    ApplyDeclarations("font-size: 9pt; color: #00FF00; font-weight: bold; margin-left: 99px", s, true);
    EXPECT_EQ(s.LinkSize(), 9);
    EXPECT_EQ(s.LinkColor(), 0x00FF00u);
    // Only the bold bit is compared, because Reset already gives the link style the underline bit.
    EXPECT_EQ(s.LinkStyle() & 1, 1);
    EXPECT_EQ(s.LeftMargin(), 15);
    // A property is a whole name: "color" is not "colorx", "margin" not "margin-left".
    EXPECT_EQ(DeclarationValue("colorx: #000000; color : \"#111111\"", "color"), "#111111");
    EXPECT_EQ(DeclarationValue("margin: 3px", "margin-left"), "");

    std::string keys;
    THt2State p;
    p.Reset();
    // Alignment and top margin are also reported as keys, each followed by a space; right
    // alignment is 1, hence "A1". The colour reaches the state but produces no key.
    InlineParagraphKeys("text-align: right; margin-top: 4px; color: #123456", p, keys);
    EXPECT_EQ(keys, "A1 t4 ");
    EXPECT_EQ(p.Alignment(), 1);
    EXPECT_EQ(p.Color(), 0x563412u);
}

TEST(HtmlAttributes, StyleSheetOntoNamedStyles)
{
    TNXHset book;
    // An existing style whose format the sheet's class s3 repeats.
    TNXHoggetto* cita = book.NewObject(TOggettiHel::stileParagrafo);
    // The style gets a name and no formatting, so the empty s3 rules in the sheet describe the
    // same format.
    cita->SetName("Cita");
    const std::string folder = tometest::newScratchSubdir("htmlattr").toStdString();
    const std::string sheet = folder + "/s.css";
    // The comment directly before a div rule gives the style's name. Class names match without
    // case, so div.S4 and a.s4 feed one style, the a rule supplying its link colour. s9 has no div
    // rule and yields no class.
    tometest::writeFile(QString::fromStdString(sheet),
                        "/* sheet */\r\n"
                        "/* Cita */\r\n"
                        "div.s3 { }\r\n"
                        "a.s3 { }\r\n"
                        "/* Grande */\r\n"
                        "div.S4 { font-size: 20pt;\r\n"
                        "   font-weight: bold }\r\n"
                        "a.s4 { color: #00FF00 }\r\n"
                        "a.s9 { color: #0000FF }\r\n");
    // Counted after "Cita" exists, so a rise of exactly one shows that "Grande" was added and
    // "Cita" was reused.
    const int before = book.ObjectCount(17);
    THtmlClassList classes;
    ReadStyleSheet(sheet, book, classes);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].first, "s3");
    EXPECT_EQ(classes[0].second, cita) << "the same name and format: the book's style";
    EXPECT_EQ(classes[1].first, "s4");
    TNXHoggetto* grande = classes[1].second;
    EXPECT_EQ(grande->GetName(), "Grande");
    EXPECT_EQ(grande->Rec().Get(RecStyle::FontSize), 20);
    EXPECT_EQ(grande->Rec().Get(RecStyle::FontStyle), 1);
    EXPECT_EQ(grande->Rec().Get(RecStyle::LinkColor), 0x00FF00);
    EXPECT_EQ(book.ObjectCount(17), before + 1);
    // A missing sheet adds nothing.
    ReadStyleSheet(folder + "/none.css", book, classes);
    EXPECT_EQ(classes.size(), 2u);
}

TEST(HtmlAttributes, OnlyFilesInsideTheImportedFoldersAreRead)
{
    const std::string root = tometest::newScratchSubdir("htmlpaths").toStdString();
    QDir().mkpath(QString::fromStdString(root + "/site/img"));
    for (const char* f : {"/site/page.htm", "/site/img/Foto.GIF", "/outside.gif", "/site/a.css"})
        tometest::writeFile(QString::fromStdString(root + f), "x");
    // The link's own path lies inside the site folder, so comparing path text alone would accept
    // it; its target has to be resolved first.
    QFile::link(QString::fromStdString(root + "/outside.gif"), QString::fromStdString(root + "/site/link.gif"));
    const std::string page = root + "/site/page.htm";
    // Expected paths start from the canonical folder, since a scratch directory reached through a
    // symbolic link would otherwise differ from the resolved result.
    const std::string site = QDir(QString::fromStdString(root + "/site")).canonicalPath().toStdString();
    // Backslashes count as separators and a query after "?" is dropped. outside.gif exists, so its
    // empty results come from its location, whether it is reached by "..", by an absolute path or
    // through the link.
    const struct {
        std::string reference;
        std::string file; // empty: not read
    } cases[] = {
        {"img/Foto.GIF", site + "/img/Foto.GIF"},
        {"img/foto.gif", site + "/img/Foto.GIF"}, // found without its case
        {"img\\Foto.GIF", site + "/img/Foto.GIF"},
        {"a.css?v=2", site + "/a.css"},
        {"../outside.gif", ""},
        {"img/../../outside.gif", ""},
        {root + "/outside.gif", ""},
        {"link.gif", ""}, // a link that leads out of the folder
        {"http://example.org/a.gif", ""},
        {"data:image/gif;base64,R0lGOD", ""},
        {"file:///etc/passwd", ""},
        {"c:/x.gif", ""},
        {"missing.gif", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveImportPath(page, c.reference), c.file) << c.reference;
}

TEST(HtmlAttributes, LinkedPagesOverLevelsStayInTheFolder)
{
    const std::string root = tometest::newScratchSubdir("htmllinks").toStdString();
    const QString site = QString::fromStdString(root + "/site");
    QDir().mkpath(site + "/sub");
    // Upper-case tags, single quotes, a "#x" fragment and an "&amp;" entity must all still lead to
    // the right file. out.htm exists but lies above the start page's folder.
    tometest::writeFile(site + "/index.htm",
                        "<html><body><a href=\"a.htm\">a</a> <A HREF='sub/B.html#x'>b</A> <a href=\"../out.htm\">o</a>"
                        "<a href=\"http://example.org/y.htm\">y</a><img src=\"pic.gif\"><frame src=\"f.txt\">"
                        "<a href=\"d&amp;e.htm\">d</a></body>");
    tometest::writeFile(site + "/d&e.htm", "de");
    tometest::writeFile(site + "/a.htm", "<a href=\"index.htm\">i</a><a href=\"c.htm\">c</a>");
    tometest::writeFile(site + "/c.htm", "fin");
    tometest::writeFile(site + "/f.txt", "texto");
    // The base moves this page's links up one folder, so its c.htm is the same file that a.htm
    // links to, and it may be listed only once.
    tometest::writeFile(site + "/sub/B.html", "<base href=\"..\"><a href=\"c.htm\">c</a>");
    tometest::writeFile(QString::fromStdString(root + "/out.htm"), "fuera");
    const std::string start = QDir(site).canonicalPath().toStdString() + "/index.htm";
    const std::string canon = QDir(site).canonicalPath().toStdString();

    std::vector<std::string> files;
    int steps = 0;
    // The start page is level one, so a limit of 2 takes in the files it links to and stops before
    // c.htm. The start page is not listed, even though a.htm links back to it.
    TNXHtoHtml::CollectLinkedFiles(start, files, [&] { ++steps; }, 2);
    EXPECT_EQ(files, (std::vector<std::string>{canon + "/a.htm", canon + "/sub/B.html", canon + "/f.txt",
                                               canon + "/d&e.htm"}));
    // Five steps match the start page plus the four files collected.
    EXPECT_EQ(steps, 5);
    files.clear();
    // The callback may be null. With a third level c.htm comes last, after all the files of the
    // level above, so the order is level by level.
    TNXHtoHtml::CollectLinkedFiles(start, files, nullptr, 3);
    EXPECT_EQ(files, (std::vector<std::string>{canon + "/a.htm", canon + "/sub/B.html", canon + "/f.txt",
                                               canon + "/d&e.htm", canon + "/c.htm"}));
}

} // namespace htmlAttrTest
