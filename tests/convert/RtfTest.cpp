// The RTF writer: header and tables, formats, numbering, tables, links,
// pictures, multi-page export and the WinHelp project files. Exported
// documents are read back by outside RTF readers.
#include "convert/uNXHtortf.h"
#include "convert/uNXHtortf_pict.h"
#include "convert/uNXHtoTxt.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <deque>
#include <iostream>
#include <optional>
#include <QFileInfo>

namespace rtfTest {

namespace {

// The helpers below store markup and hand it to the converter with a closing zero byte. The byte
// is appended as a counted string, because adding the literal "\0" would append nothing: it reads
// as an empty C string.
std::string Z(const std::string& s)
{
    return s + std::string(1, '\0');
}

// Markup points to an object by its id. Records differ: a link's Target or a picture's MainImage
// holds Index(), while the book's CoverPage holds GetId(), so the two numbers must not be swapped
// when a test is built.
std::string Ref(const TNXHoggetto* o)
{
    return MarkupReference(static_cast<uint32_t>(o->GetId()));
}

// Message boxes answered from a queue; every box shown is recorded.
class TQueuedMessages : public TBookMessages {
public:
    std::vector<std::string> shown;
    std::deque<int> answers;
    void ShowInfo(const std::string& t) override { shown.push_back("I:" + t); }
    void ShowWarning(const std::string& t) override { shown.push_back("W:" + t); }
    void ShowError(const std::string& t) override { shown.push_back("E:" + t); }
    // The question is recorded before it is answered. With the queue empty the answer is no, so a
    // question that a test did not foresee cannot block the run and still shows up in the list.
    int AskYesNo(const std::string& t) override
    {
        shown.push_back("Q:" + t);
        if (answers.empty())
            return idNo;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Takes its answer from the same queue and records under the same Q, so a test cannot tell the
    // two kinds of question apart.
    int AskYesNoAll(const std::string& t) override { return AskYesNo(t); }
};

// Fixed font metrics: Arial is a variable-pitch swiss font, Courier New a
// fixed-pitch modern one, anything else has no family.
class TFixedMetrics : public TFontMetricsSource {
public:
    // The low bit of tmPitchAndFamily means variable pitch in spite of its Windows name, and the
    // high half is the family. So 0x21 becomes \fswiss with \fprq2, and 0x30 becomes \fmodern with
    // \fprq1. Symbol matches neither name and is listed without a family.
    TTextMetrics GetTextMetrics(const std::string& name) override
    {
        TTextMetrics m;
        m.tmHeight = 16;
        if (name == "Arial")
            m.tmPitchAndFamily = 0x21;
        else if (name == "Courier New")
            m.tmPitchAndFamily = 0x30;
        return m;
    }
};

// Fixture with one book shared by the RTF converter and the text converter. Tests build styles,
// pages, tables and images with the New helpers, then choose how far to go: Body gives the
// converted paragraphs alone, Clip a whole clipboard document, Export a file read back from disk.
// The converter keeps its fonts, colours and window names between calls, and several tests look at
// them afterwards.
class RtfConv : public ::testing::Test {
protected:
    RtfConv()
    {
        // The services are global and keep plain pointers to members of this fixture. They are set
        // before any conversion, so fonts and boxes come from the fakes and not from the machine.
        BookServices::SetMessages(&messages);
        BookServices::SetFontMetrics(&metrics);
        // Style 0, the one that paragraphs fall back on, is plain Arial 10.
        plain = book.FindObject(T(TOggettiHel::stileParagrafo), 0);
        SetStyle(plain, "Normal", "Arial", 10);
        // An empty author keeps the \operator group out of exported headers; the test of the
        // information group relies on this and sets a name later.
        book.Header().Set(BookHdr::Author, "");
        conv.SetLinkedNXHset(&book);
        text.SetLinkedNXHset(&book);
    }
    ~RtfConv() override
    {
        // The two fakes die with the fixture, so the global pointers are cleared first. This body
        // runs before the members are destroyed.
        BookServices::SetMessages(nullptr);
        BookServices::SetFontMetrics(nullptr);
    }

    TNXHoggetto* NewStyle(const std::string& name, const std::string& font, int size)
    {
        TNXHoggetto* s = book.NewObject(TOggettiHel::stileParagrafo);
        SetStyle(s, name, font, size);
        return s;
    }

    // Fills in the fields by hand so that the expected strings below do not hang on the defaults
    // of a new record. Sizes are in points here and in half points in RTF: 10 becomes \fs20 and 14
    // becomes \fs28.
    static void SetStyle(TNXHoggetto* s, const std::string& name, const std::string& font, int size)
    {
        s->SetName(name);
        s->Rec().Set(RecStyle::FontName, font);
        s->Rec().Set(RecStyle::FontSize, static_cast<int16_t>(size));
        // Colours in records have red in the low byte, so 0x0000FF is red. The colour in a markup
        // tag is written the other way round, with red first.
        s->Rec().Set(RecStyle::TextColor, 0);
        s->Rec().Set(RecStyle::FontStyle, 0);
        s->Rec().Set(RecStyle::LinkSize, -1);
        s->Rec().Set(RecStyle::LinkColor, 0xFF0000);
        s->Rec().Set(RecStyle::LinkStyle, 4);
        for (RecInt16 f : {RecStyle::LeftMargin, RecStyle::RightMargin, RecStyle::SpaceAbove, RecStyle::SpaceBelow,
                           RecStyle::FirstIndent})
            s->Rec().Set(f, 0);
        s->Rec().Set(RecStyle::LineHeight, -20000);
        // With this unit a length of 1 comes out as 15 twips, which is one pixel at 96 per inch:
        // the numbering test sets a first indent of -20 and finds \fi-300.
        s->Rec().Set(RecStyle::Unit, 5);
        s->Rec().Set(RecStyle::Alignment, 0);
        s->Rec().Set(RecStyle::Numbering, 0);
        s->Rec().Set(RecStyle::VerticalPos, 0);
    }

    // The cast relies on NewObject making a TNXHtesto for this type. The markup is stored with its
    // closing zero, so ReadDataBytes gives it back with that byte at the end.
    TNXHtesto* NewPage(const std::string& name, const std::string& markup)
    {
        auto* page = static_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
        page->SetName(name);
        // With -1 the page names no header or footer of its own, and the one in the book's header
        // record applies. The multi-page test overrides the footer on a single page.
        page->Rec().Set(RecPage::HeaderPage, -1);
        page->Rec().Set(RecPage::FooterPage, -1);
        page->Rec().Set(RecPage::MarkupFormat, 2);
        page->SetMemoryData(std::make_unique<TMemoryStream>(Z(markup)));
        return page;
    }

    // Makes a table without border, padding or cell shading. Rows and columns are stored in one
    // byte each, so neither may pass 255.
    TNXHoggetto* NewTable(int rows, int columns)
    {
        TNXHoggetto* t = book.NewObject(TOggettiHel::tabellaHtml);
        t->Rec().Set(RecTable::Rows, static_cast<uint8_t>(rows));
        t->Rec().Set(RecTable::Columns, static_cast<uint8_t>(columns));
        t->Rec().Set(RecTable::Border, 0);
        t->Rec().Set(RecTable::CellPadding, 0);
        // The record keeps the kinds and sizes of the first columns only.
        for (int c = 0; c < std::min(columns, RecTable::MaxColumns); ++c) {
            t->Rec().SetByteAt(RecTable::ColumnKinds.offset + c, 0);
            // Sizes take two bytes each, kinds one. The share is a whole number: 2 columns get 50
            // each, 8 get 12, and 60 get 1, so the shares need not add up to 100.
            t->Rec().SetInt16At(RecTable::ColumnSizes + 2 * c, static_cast<int16_t>(100 / columns));
        }
        return t;
    }

    // The picture data is a real PNG in one flat colour, whatever ending fileName has. The name is
    // only stored in the record; its base later names the bitmap written for a help file.
    TNXHoggetto* NewImage(int width, int height, const char* fileName)
    {
        QImage pixels(width, height, QImage::Format_RGB32);
        pixels.fill(qRgb(200, 10, 10));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixels.save(&buffer, "PNG");
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->Rec().Set(RecImage::Width, static_cast<int16_t>(width));
        image->Rec().Set(RecImage::Height, static_cast<int16_t>(height));
        image->Rec().Set(RecImage::FileName, fileName);
        image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
        return image;
    }

    // Runs the clipboard path. The result ends in a zero byte, which is checked and then cut off
    // so that tests compare the RTF text alone.
    std::string Clip(const std::string& markup)
    {
        TMemoryStream source(Z(markup));
        TMemoryStream dest;
        conv.ConvertToStream(source, dest);
        std::string out = dest.TakeBytes();
        EXPECT_EQ(out.back(), '\0');
        out.pop_back();
        return out;
    }

    // Converts paragraphs without header or tables, so style, font and colour numbers appear in
    // the text but are not defined there. Mode 1 leaves annotations out.
    std::string Body(const std::string& markup, int mode = 0)
    {
        TMemoryStream source(Z(markup));
        TMemoryStream out;
        conv.WriteBody(source, out, mode);
        return out.TakeBytes();
    }

    // Leaves the export file name set in the converter, so later calls in the same test go on from
    // it. Tests that use more than one file pass different names, as a second export to the same
    // name replaces the first.
    std::string Export(const std::vector<int32_t>& pages, const std::string& name = "book.rtf")
    {
        const std::string file = folder + "/" + name;
        conv.SetExportFileName(file);
        conv.ExportPages(pages);
        return tometest::readFile(QString::fromStdString(file)).toStdString();
    }

    // The text export of the same pages serves as the reference for what a reader should find in
    // the RTF.
    std::string TextOf(const std::vector<int32_t>& pages)
    {
        const std::string file = folder + "/book.txt";
        text.SetExportFileName(file);
        text.ExportPages(pages);
        return tometest::readFile(QString::fromStdString(file)).toStdString();
    }

    // Members are destroyed in reverse order, so the two fakes declared first outlive the book and
    // the converters that may call on them.
    TQueuedMessages messages;
    TFixedMetrics metrics;
    TNXHset book;
    TNXHoggetto* plain = nullptr;
    TNXHtortf conv;
    TNXHtoTxt text;
    std::string folder = tometest::newScratchSubdir("rtf").toStdString();
};

// Measures are in twips, 1440 to the inch: A4 paper with margins of 25 mm. The width left for text
// is 11905 - 2 * 1417 = 9071, the number that the table tests build on. The blank at the end
// closes the last control word.
const std::string kPaper = "\\paperw11905\\paperh16837\\margt1417\\margb1417\\margl1417\\margr1417 ";
// The character and paragraph format of the plain style, as both the style sheet and each
// paragraph spell it out. It holds only where Arial is the first font met, and so \f0; black is
// colour 1.
const std::string kPlain = "\\f0\\fs20\\cf1\\i0\\b0\\ul0\\strike0\\up0\\ql\\fi0\\li0\\ri0\\sb0\\sa0 ";

// Words of a text, so that line breaks and blanks of different readers
// compare equal.
std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> words;
    std::string w;
    for (char c : s) {
        // The blanks tested here are ASCII, and bytes of a multi-byte UTF-8 letter are all above
        // that range, so the same split works for code-page text and UTF-8. The form feed counts
        // as a blank, so a page break does not glue two words together.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    // A text that does not end in a blank still has its last word pending here.
    if (!w.empty())
        words.push_back(w);
    return words;
}

// The text an outside reader takes from the file, or nullopt when that
// reader is not installed.
std::optional<std::string> UnrtfText(const std::string& file)
{
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        return std::nullopt;
    QProcess p;
    // Arguments go to the program as a list without a shell, so a path with blanks needs no
    // quoting.
    p.start("unrtf", {"--text", "--nopict", QString::fromStdString(file)});
    p.waitForFinished(60000);
    const std::string out = p.readAllStandardOutput().toStdString();
    // Its banner, the document's title and author, and its notes on
    // pictures ("### ...") are its own.
    std::string kept;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        // A last line without a line break runs to the end of the text. The position then moves
        // one past the size, which ends the loop.
        if (nl == std::string::npos)
            nl = out.size();
        std::string line = out.substr(at, nl - at);
        // Without the mark, find gives npos and substr keeps the whole line; with it, the words in
        // front of the note on the same line survive.
        line = line.substr(0, line.find("###"));
        if (line.rfind("TITLE:", 0) != 0 && line.rfind("AUTHOR:", 0) != 0 && line != "-----------------")
            kept += line + "\n";
        at = nl + 1;
    }
    return kept;
}

// The office suite's program, or an empty text when it is not installed.
QString OfficeProgram()
{
    // The same suite is installed under either name, depending on the system. The first one found
    // on the path wins.
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The plain text that the office suite makes of each file, as UTF-8
// without the byte-order mark it puts in front; nullopt when the suite is
// not installed. All files go through one run of it, with a profile of its
// own so that runs beside each other do not meet.
std::optional<std::vector<std::string>> OfficeTexts(const std::vector<std::string>& files, const std::string& outDir)
{
    const QString program = OfficeProgram();
    if (program.isEmpty())
        return std::nullopt;
    QStringList args{"-env:UserInstallation=file://" + QString::fromStdString(outDir) + "/profile", "--headless",
                     "--convert-to", "txt:Text (encoded):UTF8", "--outdir", QString::fromStdString(outDir)};
    for (const std::string& file : files)
        args << QString::fromStdString(file);
    QProcess p;
    p.start(program, args);
    // The limit of four minutes covers the start of the suite and the whole batch of files, not
    // each one.
    p.waitForFinished(240000);
    std::vector<std::string> texts;
    for (const std::string& file : files) {
        // The suite names its output after the input with the last ending replaced, page0.rtf
        // giving page0.txt. Files of one call must therefore differ in base name, or one output
        // would overwrite another.
        const QString base = QFileInfo(QString::fromStdString(file)).completeBaseName();
        std::string text = tometest::readFile(QString::fromStdString(outDir) + "/" + base + ".txt").toStdString();
        if (text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3);
        // One text is added per input file, in the same order; callers match results to files by
        // position.
        texts.push_back(text);
    }
    return texts;
}

// The plain text, as UTF-8, that pandoc reads from the file; nullopt when
// no pandoc that reads RTF is installed. The rules it draws around tables
// are left out.
std::optional<std::string> PandocText(const std::string& file)
{
    if (QStandardPaths::findExecutable("pandoc").isEmpty())
        return std::nullopt;
    QProcess formats;
    formats.start("pandoc", {"--list-input-formats"});
    formats.waitForFinished(60000);
    // Older builds of pandoc can write RTF but not read it. The list of input formats has one name
    // to a line, so the whole line must match.
    if (!formats.readAllStandardOutput().split('\n').contains("rtf"))
        return std::nullopt;
    QProcess p;
    p.start("pandoc", {"-f", "rtf", "-t", "plain", "--wrap=none", QString::fromStdString(file)});
    p.waitForFinished(60000);
    std::string kept;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        // A rule has nothing but dashes and inner blanks: "---- ----" has 8 dashes and 1 blank,
        // which add up to its 9 characters. Empty lines would pass the same test, so they are kept
        // explicitly.
        if (line.trimmed().isEmpty() || line.trimmed().count('-') + line.trimmed().count(' ') != line.trimmed().size())
            kept += line.toStdString() + "\n";
    }
    return kept;
}

// The text that unrtf's HTML output shows, as UTF-8 (its character
// entities decoded); nullopt when unrtf is not installed.
std::optional<std::string> UnrtfHtmlText(const std::string& file)
{
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        return std::nullopt;
    QProcess p;
    p.start("unrtf", {"--html", "--nopict", QString::fromStdString(file)});
    p.waitForFinished(60000);
    // Qt's HTML parser decodes the entities and drops the tags, so the letters can be compared
    // without knowing how unrtf spelled them.
    QTextDocument document;
    document.setHtml(QString::fromUtf8(p.readAllStandardOutput()));
    return document.toPlainText().toStdString();
}

} // namespace

TEST_F(RtfConv, EmptySelectionIsACompleteDocument)
{
    // The input has no paragraph tag and none of its words reach the output. The tables are still
    // written, empty but for black, which is in the colour table from the start, so the result is
    // valid RTF.
    EXPECT_EQ(Clip("no markup"),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet}" + kPaper +
                  "\\par \r\n}");
    EXPECT_TRUE(conv.ClipboardMode);
}

TEST_F(RtfConv, GoldenSelection)
{
    // One run for each kind of change: characters that RTF reserves, a bold blue run, a run in
    // another font, and a second paragraph whose A2 overrides the style's alignment. A Y tag
    // starts again from the paragraph's style, so the last run is neither bold nor blue.
    const std::string rtf = Clip("<Z S" + std::to_string(plain->Index()) +
                                 " >Hola {a}\\b &amp; ~\xE9<Y g1 c0000FF >red<Y F\"Courier New\" >mono<Z S" +
                                 std::to_string(plain->Index()) + " A2 >two");
    // Braces and the backslash get a backslash, &amp; is decoded, and the tilde and the accented
    // byte become hex escapes. In the second paragraph \ql has turned into \qc while the style
    // number stays \s1, because the override belongs to the paragraph only.
    EXPECT_EQ(rtf, "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0\\fprq2 Arial;}"
                   "{\\f1\\fmodern\\fcharset0\\fprq1 Courier New;}}"
                   "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
                   "{\\stylesheet{\\s1 \\widctlpar " + kPlain + "Normal;}}" + kPaper +
                   "\\pard\\plain \\s1" + kPlain +
                   "Hola \\{a\\}\\\\b & \\'7e\\'e9"
                   "\\f0\\fs20\\cf2\\i0\\b\\ul0\\strike0\\up0 red"
                   "\\f1\\cf1\\i0\\b0\\ul0\\strike0 mono"
                   "\\par \r\n\\pard\\plain \\s1\\f0\\fs20\\cf1\\i0\\b0\\ul0\\strike0\\up0\\qc\\fi0\\li0\\ri0\\sb0\\sa0 two"
                   "\\par \r\n}");
}

TEST_F(RtfConv, TablesOfFontsColoursAndStyles)
{
    TNXHoggetto* second = NewStyle("Titulo", "Arial", 14);
    second->Rec().Set(RecStyle::TextColor, 0x0000FF);
    const std::string s1 = std::to_string(plain->Index());
    const std::string s2 = std::to_string(second->Index());
    // The second style is used first, so it becomes \s1 and the plain one \s2, whatever their
    // places in the book. Its return in the third paragraph adds no new entry.
    const std::string rtf = Clip("<Z S" + s2 + " >a<Z S" + s1 + " >b<Z S" + s2 + " >c");
    // A font used twice has one number; black is colour 1; styles are
    // numbered in order of first use.
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fswiss\\fcharset0\\fprq2 Arial;}}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\stylesheet{\\s1 \\widctlpar \\f0\\fs28\\cf2"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(";}{\\s2 \\widctlpar \\f0\\fs20\\cf1"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\s1\\f0\\fs28\\cf2"), std::string::npos);
    // Only exported files have an information group; a selection carries none.
    EXPECT_EQ(rtf.find("\\info"), std::string::npos);
    // The colour table lives as long as the converter.
    EXPECT_EQ(conv.Colors, (std::vector<uint32_t>{0, 0x0000FF}));
}

TEST_F(RtfConv, InformationGroupCarriesNoLoginName)
{
    book.Header().Set(BookHdr::Title, "Mi {libro}");
    book.Header().Set(BookHdr::Copyright, "(c) yo");
    book.Header().Set(BookHdr::Company, "Casa");
    TNXHtesto* page = NewPage("p", "<Z S0 >x");
    // With no author set, the author group is written empty and the operator group is left out.
    std::string rtf = Export({page->Index()});
    // The version is the book's save counter. The comparison stops at the start of the revision
    // time, because the numbers after it depend on the clock.
    EXPECT_NE(rtf.find("{\\info{\\title Mi \\{libro\\}}{\\author }{\\*\\copyright (c) yo}{\\company Casa}{\\version" + std::to_string(book.SaveCounter()) + "}"
                       "{\\revtim\\yr"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(rtf.find("\\operator"), std::string::npos);
    book.Header().Set(BookHdr::Author, "Ana");
    rtf = Export({page->Index()});
    EXPECT_NE(rtf.find("{\\author Ana}{\\operator Ana}"), std::string::npos);
}

TEST_F(RtfConv, Numbering)
{
    TNXHoggetto* numbered = NewStyle("Lista", "Arial", 10);
    // Kind 6 gives decimal numbers followed by a full stop, and kind 10 further down gives
    // bullets.
    numbered->Rec().Set(RecStyle::Numbering, 6);
    numbered->Rec().Set(RecStyle::FirstIndent, -20);
    TNXHoggetto* bullet = NewStyle("Puntos", "Arial", 10);
    bullet->Rec().Set(RecStyle::Numbering, 10);
    const std::string n = "<Z S" + std::to_string(numbered->Index()) + " >";
    const std::string p = "<Z S" + std::to_string(plain->Index()) + " >";
    const std::string b = "<Z S" + std::to_string(bullet->Index()) + " >";
    // Two numbered paragraphs in a row count 1 and 2. A plain paragraph or a bullet in between
    // ends the list, so c and e both start again at 1.
    const std::string rtf = Body(n + "a" + n + "b" + p + "x" + n + "c" + b + "d" + n + "e");
    // The hanging indent is the first indent without its sign: 20 units of 15 twips are 300.
    const std::string pn = "{\\*\\pn \\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent300{\\pntxta .}}";
    std::vector<std::string> marks;
    // The blank in the search text matters: a bullet's mark has \f1 directly after \pntext, so
    // only the four numbered paragraphs are collected.
    for (size_t at = rtf.find("{\\pntext "); at != std::string::npos; at = rtf.find("{\\pntext ", at + 1))
        marks.push_back(rtf.substr(at, rtf.find('}', at) - at + 1));
    EXPECT_EQ(marks, (std::vector<std::string>{"{\\pntext 1.\\tab}", "{\\pntext 2.\\tab}", "{\\pntext 1.\\tab}",
                                               "{\\pntext 1.\\tab}"}));
    EXPECT_NE(rtf.find("\\ql" + pn + "{\\pntext 1.\\tab}\\fi-300\\li0"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\sl"), std::string::npos); // the line height -20000 is left out
    EXPECT_NE(rtf.find("{\\*\\pn\\pnlvlblt\\pnf1\\pnstart1\\pnhang\\pnindent0{\\pntxtb\\'b7}}{\\pntext\\f1\\'b7\\tab}"),
              std::string::npos);
    // The bullet brings in the Symbol font on first use. It comes after Arial and so gets number
    // 1, the \f1 seen in the bullet's mark.
    EXPECT_EQ(conv.FontNames, (std::vector<std::string>{"Arial", "Symbol"}));
}

TEST_F(RtfConv, TableWidthsShadingAndFlattening)
{
    TNXHoggetto* table = NewTable(2, 2);
    table->Rec().SetInt16At(RecTable::ColumnSizes, 50);
    table->Rec().SetByteAt(RecTable::ColumnKinds.offset + 1, 2); // automatic
    TMemoryStream cells;
    // One 32-bit value per cell, row by row. Green is a new colour and becomes number 2, -1 and
    // 0x3000001 give no shading, and 0 is black, colour 1. Hence the first cell of row 0 and the
    // second of row 1 are shaded.
    for (int32_t v : {0x00FF00, -1, 0x3000001, 0x000000})
        cells.WriteInteger(v);
    table->SetMemoryData(std::make_unique<TMemoryStream>(cells.Bytes()));
    TNXHoggetto* inner = NewTable(1, 2);
    // Paper width less two margins of 1417 leaves 9071 for the text. Half of that, cut to a whole
    // number, is the boundary at 4535.
    conv.PaperWidth = 9071 + 2834;
    const std::string c = "<Z S0 >";
    // Each <T> closes the innermost open cell. The two after i2 close the inner table's last cell
    // and then the outer cell that holds it.
    const std::string rtf = Body(c + Ref(table) + c + "a<T>" + c + Ref(inner) + c + "i1<T>" + c + "i2<T><T>" + c +
                                 "c<T>" + c + "d<T>" + c + "after");
    const std::string row0 = "\\trowd\\trleft0\\trgaph0\\clcfpat2\\clshdng10000\\cellx4535\\cellx9071 ";
    const std::string row1 = "\\trowd\\trleft0\\trgaph0\\cellx4535\\clcfpat1\\clshdng10000\\cellx9071 ";
    EXPECT_NE(rtf.find(row0 + "\\par \r\n\\pard\\intbl"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("a\\cell \\pard\\intbl"), std::string::npos) << rtf;
    // The nested table's cells make no cell marks of their own.
    EXPECT_NE(rtf.find("i1\\par \r\n\\pard\\intbl"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("i2\\cell \\row " + row1 + "\\pard\\intbl"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("d\\cell \\row \\pard\\plain \\s"), std::string::npos) << rtf;
    size_t cellsWritten = 0;
    // The blank at the end keeps \cellx from being counted. The markup has six cells, but the two
    // of the nested table are flattened into paragraphs of the outer cell, which leaves four.
    for (size_t at = rtf.find("\\cell "); at != std::string::npos; at = rtf.find("\\cell ", at + 1))
        ++cellsWritten;
    EXPECT_EQ(cellsWritten, 4u);

    // A border of 1 pixel (15 twips) is single, a wide one thick and halved.
    table->Rec().Set(RecTable::Border, 1);
    EXPECT_NE(Body(c + Ref(table)).find("\\trbrdrt\\brdrs\\brdrw15\\trbrdrl\\brdrs\\brdrw15"), std::string::npos);
    table->Rec().Set(RecTable::Border, 12);
    // 12 pixels are 180 twips, and half of that is 90, but the width stops at 75. The 6 pixels
    // below give 90 twips, halved to 45, which stays under that limit.
    EXPECT_NE(Body(c + Ref(table)).find("\\clbrdrb\\brdrth\\brdrw75\\clbrdrt"), std::string::npos);
    table->Rec().Set(RecTable::Border, 6);
    EXPECT_NE(Body(c + Ref(table)).find("\\trbrdrh\\brdrth\\brdrw45"), std::string::npos);
}

TEST_F(RtfConv, LinksAsFieldsAndHotspots)
{
    TNXHoggetto* web = book.NewObject(TOggettiHel::internetLink);
    web->Rec().Set(RecLink::Address, "http://example.org/a{b}");
    TNXHtesto* target = NewPage("Destino, final!", "<Z S0 >t");
    TNXHoggetto* popup = book.NewObject(TOggettiHel::speclink);
    popup->Rec().Set(RecCommand::Kind, 1);
    // A link to a page holds the page's Index(), the same number that ends its context string.
    popup->Rec().Set(RecCommand::Target, target->Index());
    popup->Rec().Set(RecCommand::WindowMode, 4);
    TNXHoggetto* side = book.NewObject(TOggettiHel::speclink);
    side->Rec().Set(RecCommand::Kind, 1);
    side->Rec().Set(RecCommand::Target, target->Index());
    side->Rec().Set(RecCommand::WindowMode, 2);
    side->Rec().Set(RecCommand::WindowName, "Ventana lateral");
    TNXHoggetto* close = book.NewObject(TOggettiHel::speclink);
    close->Rec().Set(RecCommand::Kind, 2);
    close->Rec().Set(RecCommand::WindowName, "otra");
    TNXHoggetto* next = book.NewObject(TOggettiHel::speclink);
    next->Rec().Set(RecCommand::Kind, 5);
    TNXHoggetto* run = book.NewObject(TOggettiHel::internetLink);
    run->Rec().Set(RecLink::Address, "run:calc");

    const std::string c = "<Z S0 >";
    // The <%> tag ends the link's text. Braces in the address are escaped inside the field too;
    // left bare, they would end the group early.
    std::string rtf = Body(c + "see " + Ref(web) + "web<%> and " + Ref(target) + "page<%>");
    EXPECT_NE(rtf.find("see {\\field{\\*\\fldinst { HYPERLINK \"http://example.org/a\\{b\\}\"}}{\\fldrslt web}}"),
              std::string::npos)
        << rtf;
    // A link still open when the next starts, or at the end, is closed.
    rtf = Body(c + Ref(web) + "one" + Ref(web) + "two");
    EXPECT_NE(rtf.find("one}}"), std::string::npos);
    EXPECT_NE(rtf.find("two}}"), std::string::npos);

    conv.WinHelpMode = true;
    // Static, so the expected strings can be worked out without an export. Punctuation and blanks
    // drop out, and the index follows an underscore.
    const std::string ctx = TNXHtortf::ContextString("Destino, final!", target->Index());
    EXPECT_EQ(ctx, "Destinofinal_" + std::to_string(target->Index()));
    rtf = Body(c + Ref(popup) + "pop<%>" + Ref(side) + "side<%>" + Ref(close) + "x<%>" + Ref(next) + "n<%>" +
               Ref(run) + "r<%>" + Ref(side) + "again<%>");
    // WinHelp takes underlined text followed by hidden text as a hotspot: a single underline opens
    // a pop-up and a double one jumps. The hidden part holds the context string or a macro, with
    // the window's name after a > sign.
    EXPECT_NE(rtf.find("\\ul pop\\ul0\\uldb0{\\field{\\fldrslt {\\v " + ctx + "}}}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\uldb side\\ul0\\uldb0{\\field{\\fldrslt {\\v " + ctx + ">Ventanal}}}"), std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("x\\ul0\\uldb0{\\field{\\fldrslt {\\v !CloseWindow(\"otra_0\")}}}"), std::string::npos);
    EXPECT_NE(rtf.find("n\\ul0\\uldb0{\\field{\\fldrslt {\\v !Next()}}}"), std::string::npos);
    EXPECT_NE(rtf.find("r\\ul0\\uldb0{\\field{\\fldrslt {\\v !ExecProgram(\"calc\")}}}"), std::string::npos);
    // Names are added on first use and once only, though the side window is opened twice. The
    // blank is dropped and the name cut to 8 characters. This list later feeds the [WINDOWS]
    // section of the project file.
    EXPECT_EQ(conv.WindowNames, (std::vector<std::string>{"Ventanal", "otra_0"}));
    // No underline switches in the character formats of a topic file.
    EXPECT_EQ(rtf.find("\\ul0\\strike"), std::string::npos);
    EXPECT_EQ(rtf.find("\\b0\\ul"), std::string::npos);

    // The selection copied to the clipboard carries no links.
    conv.WinHelpMode = false;
    EXPECT_EQ(Clip(c + Ref(web) + "web<%>").find("HYPERLINK"), std::string::npos);
}

TEST_F(RtfConv, ContextStrings)
{
    // A context string is the cleaned name, an underscore and the index, 20 characters at most.
    // The name gives way, not the index: "_12" takes 3, so 17 letters of the alphabet remain. Full
    // stops and underscores survive and accented letters drop out. The index keeps pages with
    // equal names apart.
    struct Case {
        std::string name;
        int32_t index;
        std::string context;
    } cases[] = {
        {"Página: uno.dos (3)", 7, "Pginauno.dos3_7"},
        {"abcdefghijklmnopqrstuvwxyz", 12, "abcdefghijklmnopq_12"},
        {"", 0, "_0"},
        {"a_b", 123456, "a_b_123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TNXHtortf::ContextString(c.name, c.index), c.context);
        EXPECT_LE(TNXHtortf::ContextString(c.name, c.index).size(), 20u);
    }
}

TEST_F(RtfConv, AnnotationsAndTopicFootnotes)
{
    TNXHoggetto* remark = book.NewObject(TOggettiHel::shortObj);
    remark->SetSubtype(10);
    // The first line of the data is the author and the rest is the remark. The author's first
    // letter, in upper case, becomes the mark \atnid. Entities are decoded and braces escaped as
    // in page text.
    remark->SetMemoryData(std::make_unique<TMemoryStream>(std::string("luis\r\nfirst &amp; {x}\r\nsecond")));
    std::string rtf = Body("<Z S0 >a" + Ref(remark) + "b");
    EXPECT_NE(rtf.find("a\\v{\\*\\atnid L}{\\*\\atnauthor luis}\\chatn {\\*\\annotation \\pard\\plain\\fs20 "
                       "\\widctlpar{\\chatn }first & \\{x\\}\\par \r\nsecond}\\v0 b"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(Body("<Z S0 >a" + Ref(remark), 1).find("annotation"), std::string::npos);

    TNXHtesto* page = NewPage("Tema; uno", "<Z S0 >x");
    TNXHoggetto* key = book.NewObject(TOggettiHel::keyword);
    key->Rec().Set(RecKeyword::Name, "clave");
    // Clears the keyword slots first, because -1 marks an empty one. The single keyword then goes
    // into the third slot, at byte 8, which shows that empty slots before it are passed over.
    for (int k = 0; k < RecPage::KeywordCount; ++k)
        page->Rec().SetInt32At(RecPage::Keywords + 4 * k, -1);
    page->Rec().SetInt32At(RecPage::Keywords + 8, key->Index());
    page->Rec().Set(RecPage::NotInSequence, 0);
    page->Rec().Set(RecPage::BrowseGroup, 2);
    page->Rec().Set(RecPage::BrowseNumber, 5);
    conv.WinHelpMode = true;
    // The page's title now leads the keyword list. Keywords are parted by semicolons, so the one
    // in the title becomes a comma there, while the title footnote keeps it.
    conv.KeywordFromTitle = true;
    rtf = Export({page->Index()}, "topics.rtf");
    const std::string ctx = conv.ContextString(*page);
    // The footnotes stand for the context string (#), the title ($), the keywords (K) and the
    // place in the browse sequence (+). Group 2 and number 5 of the page give seq2:5.
    EXPECT_NE(rtf.find("\\ftnbj {\\super #{\\footnote {\\super #}{\\field{\\fldrslt " + ctx + "}}}}"
                       "{\\super ${\\footnote {\\super $}{\\field{\\fldrslt Tema; uno}}}}"
                       "{\\super K{\\footnote {\\super K}{\\field{\\fldrslt Tema, uno;clave}}}}"
                       "{\\super +{\\footnote {\\super +}{\\field{\\fldrslt seq2:5}}}}"),
              std::string::npos)
        << rtf;
}

TEST_F(RtfConv, PicturesAsMetafilesAndBitmaps)
{
    TNXHoggetto* image = NewImage(4, 3, "fotos/Casa.png");
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    // The picture object borrows the image's data but has its own size, here twice that of the 4 x
    // 3 image.
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    picture->Rec().Set(RecPicture::Width, 8);
    picture->Rec().Set(RecPicture::Height, 6);

    const std::string rtf = Body("<Z S0 >" + Ref(picture));
    // 8 x 6 pixels at 96 per inch are 120 x 90 twips.
    const std::string head = "{{\\pict\\wmetafile8\\picw211\\pich158\\picwgoal120\\pichgoal90 \\picbmp\r\n";
    const size_t at = rtf.find(head);
    ASSERT_NE(at, std::string::npos) << rtf.substr(0, 400);
    // The expected metafile is built apart from the converter, from the same image data. RTF
    // stores a metafile without the placeable header, so that part is cut off before the hex text
    // is made.
    const std::string metafile = BitmapToPlaceableMetafile(
        QImage::fromData(QByteArray::fromStdString(image->ReadDataBytes())), 8, 6, 96);
    const std::string hex = MetafileHex(metafile.substr(kPlaceableHeaderSize));
    EXPECT_EQ(rtf.substr(at + head.size(), hex.size() + 2), hex + "}}");
    // 32 bytes to a line, then the closing record and its padding.
    EXPECT_EQ(hex.substr(64, 2), "\r\n");
    // The closing record takes 6 bytes. Five data bytes then need one zero to reach 12, and the
    // four of the next line need two.
    EXPECT_EQ(MetafileHex(std::string("\x01\x02\x03\x04\x05", 5)), "010203040503000000000000");
    EXPECT_EQ(MetafileHex(std::string(4, 'A')), "414141410300000000000000");

    TMetafileSize size;
    ASSERT_TRUE(PlaceableMetafileSize(metafile, size));
    // 8 pixels at 96 per inch are 211.67 hundredths of a millimetre. The placeable header rounds
    // this to 212, whereas \picw above cuts it to 211; the height of 158.75 likewise gives 159 and
    // 158.
    EXPECT_EQ(size.mmWidth, 212);
    EXPECT_EQ(size.mmHeight, 159);

    // A topic file names a bitmap written once beside it.
    conv.WinHelpMode = true;
    conv.SetExportPath(folder + "/help");
    const std::string help = Body("<Z S0 >" + Ref(picture) + Ref(picture) + Ref(image));
    EXPECT_NE(help.find("\\{bmc Casa.bmp\\}\\{bmc Casa.bmp\\}\\{bmc Casa.bmp\\}"), std::string::npos) << help;
    QImage written(QString::fromStdString(folder + "/help/Casa.bmp"));
    // The bitmap has the image's own pixels, not the 8 x 6 of the picture object, so the picture
    // and the image itself can share one file.
    EXPECT_EQ(written.size(), QSize(4, 3));
    conv.EmbedHelpPictures = true;
    // With embedding on, the image goes into the topic as a metafile in its own size: 4 x 3 pixels
    // are 60 x 45 twips.
    EXPECT_NE(Body("<Z S0 >" + Ref(image)).find("\\picwgoal60\\pichgoal45 \\picbmp"), std::string::npos);

    // An object without a picture writes nothing.
    TNXHoggetto* empty = book.NewObject(TOggettiHel::immagine);
    conv.WinHelpMode = false;
    EXPECT_EQ(Body("<Z S0 >a" + Ref(empty) + "b").find("pict"), std::string::npos);
}

TEST_F(RtfConv, MultiPageExportWithHeadersAndFooters)
{
    TNXHtesto* header = NewPage("cabecera", "<Z S0 >HEAD");
    TNXHtesto* footer = NewPage("pie", "<Z S0 >FOOT");
    book.Header().Set(BookHdr::HeaderPage, header->Index());
    book.Header().Set(BookHdr::FooterPage, -1);
    TNXHtesto* one = NewPage("uno", "<Z S0 >first page");
    TNXHtesto* two = NewPage("dos", "<Z S0 >second page");
    TNXHtesto* three = NewPage("tres", "<Z S0 >third page");
    three->Rec().Set(RecPage::FooterPage, footer->Index());
    std::vector<int> phases;
    // The last argument of the progress call is the index of the page being exported. The lambda
    // refers to a local list, which has to live as long as further exports in this test may call
    // it.
    conv.OnExpProgress = [&](QObject*, int, int, int phase) { phases.push_back(phase); };
    const std::string rtf = Export({one->Index(), two->Index(), three->Index()});
    EXPECT_EQ(phases, (std::vector<int>{one->Index(), two->Index(), three->Index()}));
    const std::string group = "{\\header \\pard\\plain \\s1" + kPlain + "HEAD\\par \r\n}{\\footer }";
    // First and last position agree only if the group occurs no more than once; the next check
    // shows that it is there. A new RTF section takes over the header and footer of the one
    // before, so page two need not repeat them.
    EXPECT_EQ(rtf.find(group), rtf.rfind(group)); // one and two share it
    EXPECT_NE(rtf.find(group + "\\pard\\plain \\s1" + kPlain + "first page\\par \r\n\\sect\\sectd \\pard"),
              std::string::npos)
        << rtf;
    // Page three has another footer, so both groups are written again for its section, the
    // unchanged header included.
    EXPECT_NE(rtf.find("\\sect\\sectd {\\header \\pard\\plain \\s1" + kPlain + "HEAD\\par \r\n}{\\footer \\pard"),
              std::string::npos);
    EXPECT_EQ(rtf.substr(rtf.size() - 18), "third page\\par \r\n}");
    // The body is gathered in a temporary file because the tables in front of it are complete only
    // when the pages are converted. The file must be gone after the export.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(book.GetTempFolder() + "rtfBody.tmp")));
    EXPECT_TRUE(messages.shown.empty());

    // One page alone leaves out a header or footer that it does not have.
    std::vector<TNXHoggetto*> files, written;
    // A single page is wrapped in a group of its own, which explains the doubled brace at the
    // start and at the end.
    conv.ExportPage(files, written, one->Index());
    const std::string single = tometest::readFile(QString::fromStdString(conv.ExportFileName())).toStdString();
    EXPECT_NE(single.find(kPaper + "{{\\header \\pard"), std::string::npos) << single;
    EXPECT_EQ(single.find("\\footer"), std::string::npos);
    EXPECT_EQ(single.substr(single.size() - 19), "first page\\par \r\n}}");

    // WinHelp topics are separated by page breaks, without headers.
    conv.WinHelpMode = true;
    const std::string topics = Export({one->Index(), two->Index()});
    EXPECT_EQ(topics.find("\\header"), std::string::npos);
    EXPECT_NE(topics.find("first page\\par \r\n\\page"), std::string::npos);
}

TEST_F(RtfConv, LargeExportAsksOnce)
{
    // One page stays below the limit and two pass it, so the question comes after the second page,
    // with two still to do. The number in front of each page's text tells later which pages were
    // written.
    const std::string big(2600000, 'x');
    std::vector<int32_t> pages;
    for (int k = 0; k < 4; ++k)
        pages.push_back(NewPage("p", "<Z S0 >" + std::to_string(k) + big)->Index());

    // Answering no stops the export but does not throw away what is done: the file is closed
    // properly with the first two pages.
    messages.answers = {idNo};
    std::string rtf = Export(pages);
    ASSERT_EQ(messages.shown.size(), 1u);
    // Boxes take UTF-8.
    EXPECT_EQ(messages.shown[0],
              "Q:El archivo es mayor de 5Mb y podr\xC3\xAD" "a ser lento de leer con procesador de textos.Talvez sea "
              "mejor exportar 2 \xC3\xB3 3 grupos de p\xC3\xA1ginas, en lugar de mandar todo de una sola vez.. Con "
              "todo \xC2\xBFquiere seguir exportando?");
    // The two pages done so far make a complete document.
    EXPECT_NE(rtf.find("\\sect\\sectd \\pard\\plain \\s1" + kPlain + "1xxx"), std::string::npos);
    EXPECT_EQ(rtf.find(kPlain + "2xxx"), std::string::npos);
    EXPECT_EQ(rtf.substr(rtf.size() - 9), "x\\par \r\n}");

    messages.shown.clear();
    messages.answers = {idYes};
    rtf = Export(pages);
    // The size is still over the limit for the last two pages, yet the question is not asked
    // again.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(rtf.find(kPlain + "3xxx"), std::string::npos);
}

TEST_F(RtfConv, FailuresAreReported)
{
    TNXHtesto* page = NewPage("p", "<Z S0 >x");
    // The export does not create missing folders, so opening the file fails with ENOENT. The error
    // box names the full path and the system's reason.
    conv.SetExportFileName(folder + "/no/such/folder/out.rtf");
    conv.ExportPages({page->Index()});
    ASSERT_EQ(messages.shown.size(), 1u);
    // The file being made and why it could not be.
    EXPECT_EQ(messages.shown[0], "E:Error al escribir el archivo:" + folder + "/no/such/folder/out.rtf: "
                                     + std::strerror(ENOENT) + ".");
    // The temporary body is removed on the failing path as well.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(book.GetTempFolder() + "rtfBody.tmp")));
}

TEST_F(RtfConv, PageFileNames)
{
    book.SetExpPrefix("Libro");
    TNXHtesto* cover = NewPage("c", "<Z S0 >");
    TNXHtesto* other = NewPage("o", "<Z S0 >");
    book.Header().Set(BookHdr::CoverPage, cover->GetId());
    // The prefix is turned to lower case. The cover page is found by its id and gets the fixed
    // name; other pages get their index as six hex digits.
    EXPECT_EQ(conv.PageFileName(cover), "libroindex.rtf");
    EXPECT_EQ(conv.PageFileName(other), "libro" + BookText::HexLower(static_cast<uint32_t>(other->Index()), 6) + ".rtf");
    // An object that is not a page has no file, which an empty name reports.
    EXPECT_EQ(conv.PageFileName(plain), "");
}

TEST_F(RtfConv, WinHelpProjectAndContents)
{
    book.Header().Set(BookHdr::Title, std::string(90, 'T'));
    TNXHtesto* cover = NewPage("Portada", "<Z S0 >c");
    TNXHtesto* one = NewPage("Uno = \"1\"", "<Z S0 >u");
    TNXHtesto* skipped = NewPage("Fuera", "<Z S0 >f");
    const std::string hpj = folder + "/AYUDA.HPJ";
    const std::string cnt = folder + "/AYUDA.CNT";
    conv.SetExportFileName(folder + "/ayuda.rtf");

    // Without a cover page the options hold only the title.
    book.Header().Set(BookHdr::CoverPage, -1);
    // Set by hand here; in use, the links converted before fill this list, so the project has to
    // be written after the topics.
    conv.WindowNames = {"Ventanal", "otra_0"};
    conv.WriteHelpProject(hpj, {cover->Index(), one->Index()});
    const std::string cc = conv.ContextString(*cover);
    const std::string c1 = conv.ContextString(*one);
    // The title is cut to 79 characters. The map ties each context string to the page's index, and
    // the topic file is listed without its folder.
    EXPECT_EQ(tometest::readFile(QString::fromStdString(hpj)).toStdString(),
              "[OPTIONS]\r\nTITLE=" + std::string(79, 'T') + "\r\n[WINDOWS]\r\n"
              "Ventanal=\"\",(0,0,512,512),,,,2\r\notra_0=\"\",(0,0,512,512),,,,2\r\n"
              "[MAP]\r\n" + cc + " " + std::to_string(cover->Index()) + "\r\n" + c1 + " " +
              std::to_string(one->Index()) + "\r\n\r\n[FILES]\r\nayuda.rtf\r\n[CONFIG]\r\nBROWSEBUTTONS()\r\n");

    // A cover page adds the contents topic, and quotation marks in the title stay as they are. In
    // the contents file they are taken out.
    book.Header().Set(BookHdr::CoverPage, cover->GetId());
    book.Header().Set(BookHdr::Title, "Ayuda \"total\"");
    conv.WindowNames.clear();
    conv.WriteHelpProject(hpj, {one->Index()});
    const std::string project = tometest::readFile(QString::fromStdString(hpj)).toStdString();
    EXPECT_EQ(project.substr(0, project.find("[WINDOWS]")),
              "[OPTIONS]\r\nTITLE=Ayuda \"total\"\r\nCONTENTS=" + cc +
              "\r\nCITATION=Built with Brightmoor Vorta https://tome.example.org/\r\n\r\n");

    // No chapter tree, no contents file.
    conv.WriteHelpContents(cnt, {one->Index()});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(cnt)));

    // The last tree line below has a target that is no number, and it counts as page 1. The
    // expected text relies on this page having that index.
    ASSERT_EQ(one->Index(), 1);
    TNXHoggetto* tree = book.GetChapterTreeObject();
    ASSERT_NE(tree, nullptr);
    conv.WriteHelpContents(cnt, {one->Index()});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(cnt))); // the tree is empty
    // Each line has a letter and a level, a target and a title. A negative target makes a heading,
    // and a line that cannot be split becomes an error entry at level 1. A page takes its own name
    // instead of the node's title, losing = and quotes, and a page outside the exported list is
    // left out.
    tree->SetMemoryData(std::make_unique<TMemoryStream>(
        "a1,-3,Cap\xEDtulo \"uno\"\r\nbroken\r\na2," + std::to_string(one->Index()) + ",node title\r\n"
        "a2," + std::to_string(skipped->Index()) + ",fuera\r\na3,x,no number\r\n"));
    conv.WriteHelpContents(cnt, {one->Index()});
    EXPECT_EQ(tometest::readFile(QString::fromStdString(cnt)).toStdString(),
              ":Base AYUDA.hlp\r\n:Title Ayuda total\r\n1 Cap\xEDtulo uno\r\n1 error decoding nodes\r\n"
              "2 Uno  1=" + c1 + "\r\n3 Uno  1=" + c1 + "\r\n");
}

// A small book exported as RTF reads back, through outside readers, as the
// same words as its text export: tables, links and pictures survive.
TEST_F(RtfConv, OutsideReadersSeeTheTextExport)
{
    TNXHoggetto* table = NewTable(2, 2);
    TNXHoggetto* web = book.NewObject(TOggettiHel::internetLink);
    web->Rec().Set(RecLink::Address, "http://example.org/");
    TNXHoggetto* image = NewImage(5, 5, "punto.png");
    const std::string c = "<Z S0 >";
    // Entities stand for accented letters so that both exports have to decode them. The picture
    // sits between words, where a reader's stray output would show up as an extra word.
    TNXHtesto* one = NewPage("uno", c + "Primera p&aacute;gina con " + Ref(web) + "enlace<%> y " + Ref(image) +
                                        " imagen" + c + "segunda <Y g1 >l&iacute;nea");
    TNXHtesto* two = NewPage("dos", c + "antes" + c + Ref(table) + c + "a1<T>" + c + "b1<T>" + c + "a2<T>" + c +
                                        "b2<T>" + c + "despu&eacute;s {llaves} \\barra");
    const std::vector<int32_t> pages{one->Index(), two->Index()};
    const std::string rtfFile = folder + "/book.rtf";
    const std::string rtf = Export(pages);
    EXPECT_NE(rtf.find("HYPERLINK"), std::string::npos);
    EXPECT_NE(rtf.find("\\pict"), std::string::npos);
    EXPECT_NE(rtf.find("\\cell"), std::string::npos);
    // unrtf keeps the document's code page; the office suite gives UTF-8.
    const std::string plainText = TextOf(pages);
    const std::vector<std::string> expected = Words(plainText);
    // Guards the comparisons below: if the text export were empty, a reader that found nothing
    // would agree with it.
    ASSERT_EQ(expected.front(), "Primera");

    // The letters used here have the same codes in Latin-1 as in the book's code page, so this
    // conversion gives the right UTF-8.
    const std::vector<std::string> expectedUtf8 =
        Words(QString::fromLatin1(QByteArray::fromStdString(plainText)).toStdString());

    std::vector<std::string> missing;
    if (const auto text = UnrtfText(rtfFile))
        EXPECT_EQ(Words(*text), expected) << *text;
    else
        missing.push_back("unrtf");
    if (const auto texts = OfficeTexts({rtfFile}, folder + "/office"))
        EXPECT_EQ(Words(texts->front()), expectedUtf8) << texts->front();
    else
        missing.push_back("LibreOffice");
    if (const auto text = PandocText(rtfFile))
        EXPECT_EQ(Words(*text), expectedUtf8) << *text;
    else
        missing.push_back("pandoc");
    // Any one reader is enough for the test to count. It is skipped only when all three are
    // absent, and otherwise the absent ones are named in the log.
    if (missing.size() == 3)
        GTEST_SKIP() << "no outside RTF reader is installed (unrtf, LibreOffice, pandoc)";
    for (const std::string& name : missing)
        std::cout << "[   NOTE   ] " << name << " is not installed: it did not read the export\n";
}

// Book text is bytes of the book's code page: the header names that page
// and every font the character set that goes with it, in a file and on the
// clipboard alike. Only the bullets' font keeps the symbol set.
TEST_F(RtfConv, HeaderNamesTheBookCodePage)
{
    const struct {
        uint8_t fontCharSet;
        std::string codePage;
        std::string charSet;
    } cases[] = {
        {1, "1252", "0"},     {0, "1252", "0"},     {238, "1250", "238"}, {204, "1251", "204"}, {161, "1253", "161"},
        {162, "1254", "162"}, {177, "1255", "177"}, {178, "1256", "178"}, {186, "1257", "186"}, {163, "1258", "163"},
        {222, "874", "222"},
    };
    // The bullet style brings the Symbol font into the table between the style's Arial and the
    // page's Courier New. Its character set stays 2 while the others follow the book.
    TNXHoggetto* bullet = NewStyle("Puntos", "Arial", 10);
    bullet->Rec().Set(RecStyle::Numbering, 10);
    TNXHtesto* page = NewPage("p", "<Z S" + std::to_string(bullet->Index()) + " >x<Y F\"Courier New\" >y");
    for (const auto& c : cases) {
        // Set before both conversions, as the code page is looked up from it. Values 0 and 1 give
        // the same Western header, so the default set is written as 0.
        book.SetFontCharSet(c.fontCharSet);
        const std::string fonts = "{\\rtf1\\ansi\\ansicpg" + c.codePage + "\\deff0{\\fonttbl"
                                  "{\\f0\\fswiss\\fcharset" + c.charSet + "\\fprq2 Arial;}"
                                  "{\\f1\\fcharset2\\fprq1 Symbol;}"
                                  "{\\f2\\fmodern\\fcharset" + c.charSet + "\\fprq1 Courier New;}}";
        const std::string file = Export({page->Index()});
        EXPECT_EQ(file.substr(0, fonts.size()), fonts) << int(c.fontCharSet);
        const std::string clip = Clip(page->ReadDataBytes());
        EXPECT_EQ(clip.substr(0, fonts.size()), fonts) << int(c.fontCharSet);
    }
}

// A book in a non-Western code page reads back in the outside readers with
// its own letters, exported as a file and copied to the clipboard.
TEST_F(RtfConv, NonWesternBookReadsBackWithItsLetters)
{
    // Some literals are split because a hex escape takes in all hex digits that follow: "\x9Fd"
    // would be read as one number, as d is a digit too.
    const struct {
        uint8_t fontCharSet;
        std::string bytes; // in the book's code page
        std::string text;  // what a reader must show
    } cases[] = {
        {204, "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0", "Привет мир"},
        {161, "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xEA\xFC\xF3\xEC\xE5", "Καλημέρα κόσμε"},
        {238, "\xAF\xF3\xB3w \x9F" "d\x9F" "b\xB3o", "Żółw źdźbło"},
        {162, "\xDE\xFCkr\xFC \xC7i\xE7" "ek", "Şükrü Çiçek"},
    };
    std::vector<std::string> files;
    std::vector<std::string> expected;
    int n = 0;
    for (const auto& c : cases) {
        // The page's bytes mean these letters only under this character set, so it has to be in
        // force for the export and for the copy alike.
        book.SetFontCharSet(c.fontCharSet);
        TNXHtesto* page = NewPage("p", "<Z S0 >" + c.bytes + " &amp; {1}");
        const std::string want = c.text + " & {1}";
        files.push_back(folder + "/page" + std::to_string(n) + ".rtf");
        Export({page->Index()}, "page" + std::to_string(n) + ".rtf");
        expected.push_back(want);
        // The same text copied to the clipboard.
        const std::string clip = Clip(page->ReadDataBytes());
        // Names differ between page and clip and from case to case, because the suite writes all
        // its results into one folder under the base name alone.
        files.push_back(folder + "/clip" + std::to_string(n) + ".rtf");
        tometest::writeFile(QString::fromStdString(files.back()), QByteArray::fromStdString(clip));
        expected.push_back(want);
        ++n;
    }

    bool anyReader = false;
    if (const auto texts = OfficeTexts(files, folder + "/office")) {
        anyReader = true;
        for (size_t k = 0; k < files.size(); ++k)
            EXPECT_EQ(Words((*texts)[k]), Words(expected[k])) << files[k];
    }
    // unrtf is asked for HTML here, since its plain text would keep the code page's bytes, which
    // the expected UTF-8 cannot match.
    for (size_t k = 0; k < files.size(); ++k) {
        if (const auto text = UnrtfHtmlText(files[k])) {
            anyReader = true;
            EXPECT_EQ(Words(*text), Words(expected[k])) << files[k];
        }
    }
    if (!anyReader)
        GTEST_SKIP() << "neither LibreOffice nor unrtf is installed";
}

// Every cell of a wide row has its boundary: the columns past those whose
// kinds the record keeps are automatic, and the row fills the text width.
TEST_F(RtfConv, TablesWiderThanTheStoredColumns)
{
    const int columns = 60;
    TNXHoggetto* table = NewTable(2, columns);
    std::string markup = "<Z S0 >" + Ref(table);
    // Two full rows of one cell each, numbered straight on, so c59 ends the first row and c119 the
    // second.
    for (int k = 0; k < 2 * columns; ++k)
        markup += "<Z S0 >c" + std::to_string(k) + "<T>";
    const std::string rtf = Body(markup + "<Z S0 >after");
    size_t rows = 0;
    for (size_t at = rtf.find("\\trowd"); at != std::string::npos; at = rtf.find("\\trowd", at + 1)) {
        ++rows;
        // A row definition has no blank inside, so the first one after \trowd marks its end. The
        // number starts 6 characters after the start of \cellx and stoi stops at the next
        // backslash.
        const std::string definition = rtf.substr(at, rtf.find(' ', at) - at);
        std::vector<int> bounds;
        for (size_t x = definition.find("\\cellx"); x != std::string::npos; x = definition.find("\\cellx", x + 1))
            bounds.push_back(std::stoi(definition.substr(x + 6)));
        ASSERT_EQ(bounds.size(), static_cast<size_t>(columns)) << definition;
        // Boundaries are measured from the left edge, so each has to lie beyond the one before: 60
        // columns on 9071 twips must not shrink to nothing.
        for (size_t c = 1; c < bounds.size(); ++c)
            EXPECT_GT(bounds[c], bounds[c - 1]) << c;
        EXPECT_EQ(bounds.back(), 11905 - 2 * 1417);
    }
    EXPECT_EQ(rows, 2u);
    size_t cells = 0;
    for (size_t at = rtf.find("\\cell "); at != std::string::npos; at = rtf.find("\\cell ", at + 1))
        ++cells;
    EXPECT_EQ(cells, static_cast<size_t>(2 * columns));
    // The row has to end after the sixtieth cell and the next definition follow at once.
    EXPECT_NE(rtf.find("c59\\cell \\row \\trowd"), std::string::npos);
}

// A table of part of the page's width keeps that part on paper, its
// proportional columns sharing it by their weights as on the page.
TEST_F(RtfConv, TableOfPartOfThePageKeepsItsWidth)
{
    const int columns = 8;
    TNXHoggetto* table = NewTable(1, columns);
    // The weights are equal and add up to 80, not 100. They say only how the columns share the
    // table, whose total width comes from the percentage set below.
    for (int c = 0; c < columns; ++c)
        table->Rec().SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
    table->Rec().Set(RecTable::WidthInPercent, 1);
    table->Rec().Set(RecTable::WidthPercent, 80);
    std::string markup = "<Z S0 >" + Ref(table);
    for (int k = 0; k < columns; ++k)
        markup += "<Z S0 >c" + std::to_string(k) + "<T>";
    const std::string rtf = Body(markup + "<Z S0 >after");
    const size_t at = rtf.find("\\trowd");
    ASSERT_NE(at, std::string::npos) << rtf;
    const std::string definition = rtf.substr(at, rtf.find(' ', at) - at);
    std::vector<int> bounds;
    for (size_t x = definition.find("\\cellx"); x != std::string::npos; x = definition.find("\\cellx", x + 1))
        bounds.push_back(std::stoi(definition.substr(x + 6)));
    ASSERT_EQ(bounds.size(), static_cast<size_t>(columns)) << definition;
    // 80 percent of 9071 is 7256 twips, and each of the 8 columns gets 907. The checks allow a
    // difference of 1 for the rounding of boundaries.
    const int width = (11905 - 2 * 1417) * 80 / 100;
    EXPECT_NEAR(bounds.back(), width, 1) << definition;
    for (size_t c = 0; c < bounds.size(); ++c)
        EXPECT_NEAR(bounds[c] - (c == 0 ? 0 : bounds[c - 1]), width / columns, 1) << definition;
}

// Pictures of different images whose files share a base name get bitmaps
// of their own; an image shown twice, on two pages, is written once.
TEST_F(RtfConv, WinHelpBitmapsOfTheSameNameStayApart)
{
    // The four sizes differ, so the files written can be told apart by their contents and not only
    // by name.
    TNXHoggetto* first = NewImage(4, 3, "fotos/Casa.png");
    TNXHoggetto* second = NewImage(5, 2, "otras/Casa.gif");
    TNXHoggetto* third = NewImage(7, 1, "mas/CASA.jpg");
    TNXHoggetto* taken = NewImage(2, 2, "Casa_2.png");
    const std::string c = "<Z S0 >";
    TNXHtesto* one = NewPage("uno", c + Ref(first) + Ref(second) + Ref(first));
    TNXHtesto* two = NewPage("dos", c + Ref(third) + Ref(taken) + Ref(second));
    conv.WinHelpMode = true;
    conv.SetExportPath(folder + "/help/");
    const std::string rtf = Export({one->Index(), two->Index()}, "help/topics.rtf");
    // The second Casa gets _2. CASA counts as the same name in spite of its letters, as file
    // systems may ignore case, and becomes CASA_3. An image really called Casa_2 then finds its
    // name used and turns into Casa_2_2.
    EXPECT_NE(rtf.find("\\{bmc Casa.bmp\\}\\{bmc Casa_2.bmp\\}\\{bmc Casa.bmp\\}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\{bmc CASA_3.bmp\\}\\{bmc Casa_2_2.bmp\\}\\{bmc Casa_2.bmp\\}"), std::string::npos) << rtf;
    const struct {
        const char* file;
        QSize size;
    } written[] = {{"Casa.bmp", {4, 3}}, {"Casa_2.bmp", {5, 2}}, {"CASA_3.bmp", {7, 1}}, {"Casa_2_2.bmp", {2, 2}}};
    for (const auto& w : written)
        EXPECT_EQ(QImage(QString::fromStdString(folder + "/help/" + w.file)).size(), w.size) << w.file;
    // Six pictures are shown but only four files exist: the first image repeats on one page and
    // the second on both pages, and each keeps the name it was given first.
    EXPECT_EQ(QDir(QString::fromStdString(folder + "/help")).entryList({"*.bmp"}).size(), 4);
}

TEST_F(RtfConv, NoWinHelpCompilerHere)
{
    // The result is false because nothing was compiled. The user gets an information box, not an
    // error, with the path of the project file that was left.
    EXPECT_FALSE(ReportNoWinHelpCompiler(folder + "/AYUDA.HPJ"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].substr(0, 2), "I:");
    EXPECT_NE(messages.shown[0].find(folder + "/AYUDA.HPJ"), std::string::npos);
}

} // namespace rtfTest
