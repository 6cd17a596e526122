// The RTF reader and the RTF import: tokens, the formatting state, the head
// with its tables and stylesheet, the body as paragraph markup with tables,
// pictures and notes, pages cut and linked, WinHelp sources, pasted RTF,
// and RTF written by outside programs and by our own export.
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "convert/uRtfHeader.h"
#include "convert/uRtfPage.h"
#include "convert/uRtfRead.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "platform/CodePage.h"
#include "platform/JpegImage.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"
#include "CodePageReference.h"
#include "HtmlFixtureBooks.h"
#include "CorpusWords.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace rtfImportTest {

namespace {

std::string Z(const std::string& s)
{
    return s + std::string(1, '\0');
}

class TRecordedMessages : public TBookMessages {
public:
    std::vector<std::string> shown;
    void ShowInfo(const std::string& t) override { shown.push_back("I:" + t); }
    void ShowWarning(const std::string& t) override { shown.push_back("W:" + t); }
    void ShowError(const std::string& t) override { shown.push_back("E:" + t); }
    int AskYesNo(const std::string& t) override
    {
        shown.push_back("Q:" + t);
        return idYes;
    }
    int AskYesNoAll(const std::string& t) override { return AskYesNo(t); }
};

class TFixedMetrics : public TFontMetricsSource {
public:
    TTextMetrics GetTextMetrics(const std::string&) override
    {
        TTextMetrics m;
        m.tmHeight = 16;
        m.tmPitchAndFamily = 0x21;
        return m;
    }
};

std::string PngBytes(int width, int height, QRgb color)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    pixels.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    return png.toStdString();
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += digits[static_cast<uint8_t>(bytes[i]) >> 4];
        out += digits[static_cast<uint8_t>(bytes[i]) & 15];
        if (i % 32 == 31)
            out += "\r\n";
    }
    return out;
}

// Words of a text, so that line breaks and blanks of different writers
// compare equal.
std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> words;
    std::string w;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        words.push_back(w);
    return words;
}

QString OfficeProgram()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// One run of the office suite over the files, with a profile of its own;
// the converted files land in outDir. False when it is not installed.
bool OfficeConvert(const std::vector<std::string>& files, const QString& format, const std::string& outDir)
{
    const QString program = OfficeProgram();
    if (program.isEmpty())
        return false;
    QStringList args{"-env:UserInstallation=file://" + QString::fromStdString(outDir) + "/profile", "--headless",
                     "--convert-to", format, "--outdir", QString::fromStdString(outDir)};
    for (const std::string& file : files)
        args << QString::fromStdString(file);
    QProcess p;
    p.start(program, args);
    p.waitForFinished(240000);
    return true;
}

bool HasPandoc()
{
    return !QStandardPaths::findExecutable("pandoc").isEmpty();
}

bool Pandoc(const QStringList& args)
{
    QProcess p;
    p.start("pandoc", args);
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}


// The documents of the fidelity corpus: letters, poems, timetables with
// merged cells, nested lists, a Russian text and a page of symbols, each
// written by LibreOffice and by pandoc, with the text LibreOffice reads
// from each (tests/data/fidelity, made by its make.sh).
QString CorpusFolder()
{
    return qEnvironmentVariable("TOME_TEST_DATA") + "/fidelity";
}

std::vector<std::string> CorpusFiles(const QString& suffix)
{
    std::vector<std::string> files;
    for (const QString& name : QDir(CorpusFolder()).entryList({"*" + suffix}, QDir::Files, QDir::Name))
        files.push_back((CorpusFolder() + "/" + name).toStdString());
    return files;
}

using tometest::KeepsEveryWord;
using tometest::WithoutBom;

// The texts of a table's cells in the markup, row by row, tags left out.
std::vector<std::string> CellTexts(const std::string& markup, const TNXHoggetto& table)
{
    std::vector<std::string> cells;
    size_t at = markup.find(MarkupReference(static_cast<uint32_t>(table.GetId())));
    if (at == std::string::npos)
        return cells;
    at += 11;
    const int count = table.Rec().Get(RecTable::Rows) * table.Rec().Get(RecTable::Columns);
    std::string cell;
    bool paragraph = false;
    while (at < markup.size() && static_cast<int>(cells.size()) < count) {
        if (markup.compare(at, 3, "<T>") == 0) {
            cells.push_back(cell);
            cell.clear();
            paragraph = false;
            at += 3;
        } else if (markup[at] == '<') {
            if (markup.compare(at, 2, "<Z") == 0 && paragraph)
                cell += ' ';
            paragraph = paragraph || markup.compare(at, 2, "<Z") == 0;
            at = markup.find('>', at) + 1;
        } else {
            cell += markup[at++];
        }
    }
    return cells;
}

class RtfImport : public ::testing::Test {
protected:
    RtfImport()
    {
        BookServices::SetMessages(&messages);
        BookServices::SetFontMetrics(&metrics);
        book.SetFontCharSet(0); // code page 1252
        conv.SetLinkedNXHset(&book);
        text.SetLinkedNXHset(&book);
    }
    ~RtfImport() override
    {
        BookServices::SetMessages(nullptr);
        BookServices::SetFontMetrics(nullptr);
    }

    // Reads a whole document into one markup as a paste does, without the
    // clipboard stream around it.
    std::string Body(const std::string& rtf)
    {
        conv.ClipboardMode = false;
        run = std::make_unique<TRtfImp>(conv);
        TRtfInput in(rtf);
        EXPECT_TRUE(run->Header().ReadHeader(in));
        reader = std::make_unique<TRtfPage>(*run);
        while (reader->ReadPage(in, 0)) {
        }
        return reader->Markup + reader->FootnoteTexts;
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        tometest::writeFile(QString::fromStdString(path), QByteArray::fromStdString(bytes));
        return path;
    }

    std::vector<TNXHtesto*> LivePages() const
    {
        std::vector<TNXHtesto*> pages;
        for (int i = 0; i < book.ObjectCount(0); ++i) {
            TNXHoggetto* p = book.ObjectAt(0, i);
            if (p && !p->IsFree())
                pages.push_back(static_cast<TNXHtesto*>(p));
        }
        return pages;
    }

    std::string Markup(int32_t page) const
    {
        std::string m = book.FindObject(0, page)->ReadDataBytes();
        while (!m.empty() && m.back() == '\0')
            m.pop_back();
        return m;
    }

    // The page's text through the text export, as UTF-8.
    std::string PlainText(int32_t page, int codePage = 1252)
    {
        const std::string file = folder + "/page.txt";
        text.SetExportFileName(file);
        text.ExportPages({page});
        return platform::CodePageToUtf8(tometest::readFile(QString::fromStdString(file)).toStdString(), codePage);
    }

    int LiveCount(int type) const { return book.LiveObjectCount(type); }

    TRecordedMessages messages;
    TFixedMetrics metrics;
    TNXHset book;
    TNXHtortf conv;
    TNXHtoTxt text;
    std::unique_ptr<TRtfImp> run;
    std::unique_ptr<TRtfPage> reader;
    std::string folder = tometest::newScratchSubdir("rtfimport").toStdString();
};

const std::string kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                          "{\\stylesheet{\\s0 Normal;}{\\s1\\fs32\\b heading 1;}{\\s2\\fs28\\b heading 2;}}\n";

} // namespace

// --- the readers ---------------------------------------------------------------

TEST(RtfReaders, ControlWordRuns)
{
    const struct {
        std::string rtf;
        std::vector<std::pair<std::string, int32_t>> words;
        char stopsOn;
    } cases[] = {
        {"\\b\\i0 x", {{"b", kRtfNoParam}, {"i", 0}}, 'x'},
        {"\\fs-24 y", {{"fs", -24}}, 'y'},
        {"\\par\\sect\\pard z", {{"par", kRtfNoParam}, {"sect", kRtfNoParam}}, '\\'},
        {"\\page\\pard z", {{"page", kRtfNoParam}}, '\\'},
        {"\\b\r\n\\i\r\nx", {{"b", kRtfNoParam}, {"i", kRtfNoParam}}, 'x'},
        {"\\b\r\n y", {{"b", kRtfNoParam}}, ' '}, // a blank after a line break is text
        {"\\b\\emdash", {{"b", kRtfNoParam}}, '\\'},   // a word that is text ends the run
        {"\\b\\u225?", {{"b", kRtfNoParam}}, '\\'},    // so does a character
        {"\\b\\uc2\\ul x", {{"b", kRtfNoParam}, {"uc", 2}, {"ul", kRtfNoParam}}, 'x'},
        {"\\b\\'e1", {{"b", kRtfNoParam}}, '\\'},
        {"\\b{", {{"b", kRtfNoParam}}, '{'},
        {"\\fs", {{"fs", kRtfNoParam}}, '\0'},
    };
    for (const auto& c : cases) {
        TRtfInput in(c.rtf);
        TRtfWords words;
        ReadControlWords(in, words);
        std::vector<std::pair<std::string, int32_t>> got;
        for (const TRtfWord& w : words)
            got.emplace_back(w.name, w.param);
        EXPECT_EQ(got, c.words) << c.rtf;
        EXPECT_EQ(in.Peek(), c.stopsOn) << c.rtf;
    }
    TRtfWords words{{"b", kRtfNoParam}, {"fs", 20}};
    EXPECT_EQ(LookupParam("fs", words), 20);
    EXPECT_EQ(LookupParam("b", words), kRtfNoParam);
    EXPECT_EQ(LookupParam("i", words), kRtfNoWord);
}

TEST(RtfReaders, TextRuns)
{
    const struct {
        std::string rtf;
        int codePage;
        std::string text;
        char stopsOn;
    } cases[] = {
        {"a\\emdash b\\endash c}", 1252, "a\x97" "b\x96" "c", '}'},
        {"x\\tab y", 1252, "x      y", '\0'},
        {"in\\~to\\-gether", 1252, "in\xA0together", '\0'}, // a non-breaking blank; an optional hyphen adds nothing
        {"co\\_autor", 1252, "co-autor", '\0'},               // a non-breaking hyphen is a hyphen
        {"100\\~km", 1251, "100\xA0km", '\0'},
        {"a < b & c > d\\par", 1252, "a &lt; b &#38; c &gt; d", '\\'},
        {"P\\u225?gina", 1252, "P\xE1gina", '\0'},                 // a character of the page, its fallback dropped
        {"\\u8364?\\u8220\"x\\u8221\"", 1252, "\x80\x93x\x94", '\0'},
        {"\\u1055?\\u1088?", 1251, "\xCF\xF0", '\0'},
        {"\\u1055?\\u1088?", 1252, "??", '\0'},                    // none in this page: the fallback shows
        {"\\u-3913?", 1252, "\x95", '\0'},                         // negative numbers count from 65536: U+F0B7
        {"a\\'e1\\'3c", 1252, "a\xE1&lt;", '\0'},
        {"\\\\ \\{\\}", 1252, "\\ {}", '\0'},
        {"a\r\nb\\*c", 1252, "ab", '\\'},
        {"\\lquote x\\rquote \\ldblquote y\\rdblquote \\bullet", 1252, "\x91x\x92\x93y\x94\x95", '\0'},
    };
    for (const auto& c : cases) {
        TRtfInput in(c.rtf);
        int32_t counter = 0;
        std::string text;
        TRtfTextRules rules;
        rules.codePage = c.codePage;
        ReadText(in, counter, text, rules);
        EXPECT_EQ(text, c.text) << c.rtf;
        EXPECT_EQ(in.Peek(), c.stopsOn) << c.rtf;
    }
    // "\uc2": two fallback characters, a "\'hh" counting as one.
    {
        const std::string rtf = "\\u225\\'e1\\'e1z";
        TRtfInput in(rtf);
        int32_t counter = 0;
        std::string text;
        TRtfTextRules rules;
        rules.unicodeSkip = 2;
        ReadText(in, counter, text, rules);
        EXPECT_EQ(text, "\xE1z");
    }
    // A footnote mark in the text raises the counter before it shows it;
    // inside the footnote the same number shows.
    {
        const std::string rtf = "a\\chftn b\\chatn c";
        TRtfInput in(rtf);
        int32_t counter = 0;
        std::string text;
        ReadText(in, counter, text);
        EXPECT_EQ(text, "a1bc");
        EXPECT_EQ(counter, 1);
        const std::string noteRtf = "\\chftn x";
        TRtfInput note(noteRtf);
        std::string noteText;
        TRtfTextRules rules;
        rules.footnoteMark = true;
        ReadText(note, counter, noteText, rules);
        EXPECT_EQ(noteText, "1x");
    }
}

// The bytes of a text are read in the code page of their font and written
// in the book's; what the book's page cannot show becomes "?" and counts.
TEST(RtfReaders, TextRunsInTheCodePageOfTheirFont)
{
    const struct {
        std::string rtf;
        int font;  // the code page of the font's bytes; 0: taken as they are
        int book;
        std::string text;
        int replaced;
    } cases[] = {
        {"\\'cf\\'f0\\'e8", 1251, 1251, "\xCF\xF0\xE8", 0},
        {"\\'cf\\'f0\\'e8 mir", 1251, 1252, "??? mir", 3},     // Cyrillic in a Western book
        {"\\'e1\\'f1", 1252, 1250, "\xE1?", 1},                 // a Central European page has "á", not "ñ"
        {"\\'e1", 1253, 1251, "?", 1},                          // Greek alpha in a Cyrillic book
        {"\\'e1", 1253, 1253, "\xE1", 0},
        {"caf\xE9", 1252, 1254, "caf\xE9", 0},                  // a byte written as it is, read the same way
        {"\\'b7\\'d7", 0, 1251, "\xB7\xD7", 0},                 // a symbol font's bytes stay as they are
        {"\\'80", 1252, 1251, "\x88", 0},                       // the euro has its own byte in each page
        {"\\u1055?\\u1088?", 1252, 1252, "??", 2},              // "?" fallbacks: characters the page lacks
        {"\\u1055\\'cf", 1251, 1252, "?", 1},                   // a fallback of the font's page, counted once
        {"\\u1055\\'cf", 1251, 1251, "\xCF", 0},
        {"\\u7879?", 1252, 1258, "\xEA\xF2", 0},                // Vietnamese: a base letter and its tone mark
        {"\\u61623\\'b7", 0, 1252, "\x95", 0},                  // the Symbol font's bullet is a bullet
    };
    for (const auto& c : cases) {
        TRtfInput in(c.rtf);
        int32_t counter = 0;
        int32_t replaced = 0;
        std::string text;
        TRtfTextRules rules;
        rules.codePage = c.book;
        rules.sourceCodePage = c.font;
        rules.replaced = &replaced;
        ReadText(in, counter, text, rules);
        EXPECT_EQ(text, c.text) << c.rtf;
        EXPECT_EQ(replaced, c.replaced) << c.rtf;
    }
}

// The private code points of symbol fonts (their bytes moved to U+F0xx)
// stand for the font's characters; a character beyond 16 bits, written as
// two halves, is one character however its fallbacks are written.
TEST(RtfReaders, SymbolFontCodePointsAndCharactersBeyond16Bits)
{
    const struct {
        std::string rtf;
        int book;
        TRtfSymbolFont font;
        std::string text;
        int replaced;
    } cases[] = {
        {"\\u61623?x", 1252, TRtfSymbolFont::Symbol, "\x95x", 0},          // U+F0B7, the bullet
        {"\\u-3913?x", 1252, TRtfSymbolFont::Symbol, "\x95x", 0},          // the same, written negative
        {"\\u61537?\\u61527?", 1253, TRtfSymbolFont::Symbol, "\xE1\xD9", 0}, // alpha and omega in Greek
        {"\\u61537?", 1252, TRtfSymbolFont::Symbol, "?", 1},              // alpha has no Western byte
        {"\\u61548?", 1253, TRtfSymbolFont::Symbol, "\xEB", 0},            // lambda
        {"\\u61548?", 1253, TRtfSymbolFont::Wingdings, "?", 1},           // a Wingdings circle is no lambda
        {"\\u61548?", 1253, TRtfSymbolFont::Dingbats, "?", 1},
        {"\\u8226\\'95", 1252, TRtfSymbolFont::Symbol, "\x95", 0},       // a bullet written as one
        {"a\\u-10179?\\u-8704?b", 1252, TRtfSymbolFont::Symbol, "a?b", 1}, // an emoji: one "?"
        {"\\u55357\\'3f\\u56832\\'3f", 1251, TRtfSymbolFont::Symbol, "?", 1},
        {"\\u55357?x", 1252, TRtfSymbolFont::Symbol, "?x", 1},            // a first half alone
        {"\\u56832?x", 1252, TRtfSymbolFont::Symbol, "?x", 1},            // a second half alone
        {"\\u55357?\\u55357?\\u56832?", 1252, TRtfSymbolFont::Symbol, "??", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        TRtfInput in(c.rtf);
        int32_t counter = 0;
        int32_t replaced = 0;
        char32_t high = 0;
        std::string text;
        TRtfTextRules rules;
        rules.codePage = c.book;
        rules.sourceCodePage = c.book;
        rules.symbolFont = c.font;
        rules.replaced = &replaced;
        rules.highSurrogate = &high;
        ReadText(in, counter, text, rules);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(replaced, c.replaced);
    }
    EXPECT_EQ(RtfSymbolFontOf("Symbol"), TRtfSymbolFont::Symbol);
    EXPECT_EQ(RtfSymbolFontOf("Times New Roman"), TRtfSymbolFont::Symbol);
    EXPECT_EQ(RtfSymbolFontOf("WINGDINGS"), TRtfSymbolFont::Wingdings);
    EXPECT_EQ(RtfSymbolFontOf("Wingdings 2"), TRtfSymbolFont::Dingbats);
    EXPECT_EQ(RtfSymbolFontOf("Webdings"), TRtfSymbolFont::Dingbats);
}

TEST(RtfReaders, SkipGroupAndBinaryData)
{
    {
        const std::string rtf = "{a{b}c}d";
        TRtfInput in(rtf);
        SkipGroup(in, 0);
        EXPECT_EQ(in.Peek(), 'd');
    }
    {
        const std::string rtf = "x\\bin3 }}}\\}y}z";
        TRtfInput in(rtf);
        SkipGroup(in, 1);
        EXPECT_EQ(in.Peek(), 'z');
    }
    {
        // A length beyond the data stops at its end.
        const std::string rtf = "{\\bin999999999999 ab}";
        TRtfInput in(rtf);
        SkipGroup(in, 0);
        EXPECT_TRUE(in.AtEnd());
    }
    {
        const std::string rtf = "{\\\\}x}y";
        TRtfInput in(rtf);
        SkipGroup(in, 0);
        EXPECT_EQ(in.Peek(), 'x');
    }
}

TEST(RtfReaders, SplitBySetAndStateStack)
{
    std::vector<std::string> list{"old"};
    SplitBySet(" uno;dos ;;Tres", list, ";", false);
    EXPECT_EQ(list, (std::vector<std::string>{"uno", "dos ", "Tres"}));
    SplitBySet("A,b", list, ",", true);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));

    TRtfStateList states;
    states.Current().Image.Set(RecStyle::FontSize, 20);
    states.Push();
    states.Current().Image.Set(RecStyle::FontSize, 30);
    EXPECT_EQ(states.Depth(), 1);
    EXPECT_TRUE(states.Pop());
    EXPECT_EQ(states.Current().Image.Get(RecStyle::FontSize), 20);
    EXPECT_FALSE(states.Pop());
    EXPECT_EQ(states.Current().Image.Get(RecStyle::FontName), "Arial");
    EXPECT_EQ(states.Current().Image.Get(RecStyle::FontSize), 10);
}

// --- the head ---------------------------------------------------------------------

TEST_F(RtfImport, HeadTablesAndStyles)
{
    TNXHoggetto* normal = book.NewObject(TOggettiHel::stileParagrafo);
    normal->SetName("Normal");
    TNXHoggetto* cita = book.NewObject(TOggettiHel::stileParagrafo);
    cita->SetName("Cita");
    const int styleCount = book.ObjectCount(17);

    const std::string rtf = "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1{\\*\\panose 0}Arial;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;\\green9;}"
                            "{\\stylesheet{\\s0 Normal;}"
                            "{\\s1 heading 1;}"                          // the format of Normal, another name
                            "{\\s2\\i Cita;}"                            // a book style name, another format
                            "{\\s3\\li0\\fi0\\dn6 Bajo;}"
                            "{\\s4\\li567\\fi-567\\up6 Sobre;}"
                            "{\\*\\cs5 Caracter;}"
                            "{\\s6{\\*\\pn\\pnlvlbody}Lista;}}\\pard texto}";
    TRtfImp imp(conv);
    TRtfInput in(rtf);
    TRtfHeader& head = imp.Header();
    ASSERT_TRUE(head.ReadHeader(in));
    EXPECT_TRUE(in.LooksAt("\\pard texto"));
    EXPECT_EQ(head.DefaultFont(), 1);
    EXPECT_EQ(head.FontName(0), "Times New Roman");
    EXPECT_EQ(head.FontName(1), "Arial");
    EXPECT_EQ(head.FontName(7), "Arial");
    EXPECT_EQ(head.Colors(), (std::vector<uint32_t>{0, 0x0000FF, 0}));
    EXPECT_EQ(head.ColorAt(9), 0u);

    // "Normal" has the format of the book's first style, which it takes.
    EXPECT_EQ(head.StyleIndexFor(0), 0);
    EXPECT_NE(normal->Index(), 0);
    TNXHoggetto* heading = book.FindObject(17, head.StyleIndexFor(1));
    EXPECT_EQ(heading->GetName(), "heading 1");
    EXPECT_EQ(head.StyleIndexFor(2), cita->Index());
    const int margin = DefaultRtfMargin();
    TNXHoggetto* bajo = book.FindObject(17, head.StyleIndexFor(3));
    EXPECT_EQ(bajo->GetName(), "Bajo");
    EXPECT_EQ(bajo->Rec().Get(RecStyle::LeftMargin), margin);
    EXPECT_EQ(bajo->Rec().Get(RecStyle::VerticalPos), 1);
    TNXHoggetto* sobre = book.FindObject(17, head.StyleIndexFor(4));
    EXPECT_EQ(sobre->Rec().Get(RecStyle::LeftMargin), TwipsToPixels(567) + margin);
    EXPECT_EQ(sobre->Rec().Get(RecStyle::FirstIndent), TwipsToPixels(-567));
    EXPECT_EQ(sobre->Rec().Get(RecStyle::VerticalPos), 2);
    EXPECT_EQ(head.StyleIndexFor(5), 0) << "character styles are passed over";
    EXPECT_EQ(book.FindObject(17, head.StyleIndexFor(6))->Rec().Get(RecStyle::Numbering), 6);
    EXPECT_EQ(book.ObjectCount(17), styleCount + 4);

    // A second head with the same reader is refused.
    TRtfInput again(rtf);
    EXPECT_FALSE(head.ReadHeader(again));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), "W:Mi sa che non stai usando l'oggetto correttamente.");
}

TEST_F(RtfImport, HeadGroupsInAnyOrder)
{
    const struct {
        std::string rtf;
        std::string bodyStart;
        int styles; // mapped styles, "Normal" included
    } cases[] = {
        // No colour table: the stylesheet is still read.
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b Fuerte;}}\\pard uno}", "\\pard uno", 2},
        // Stylesheet before the font table, an information group between.
        {"{\\rtf1{\\stylesheet{\\s1\\b Fuerte;}}{\\info{\\title t}}{\\fonttbl{\\f0 Arial;}}\\deftab709\n{\\pard uno}}",
         "{\\pard uno}", 1},
        // Optional groups of the head are passed over; a picture is body.
        {"{\\rtf1{\\fonttbl}{\\*\\generator x;}{\\*\\shppict{\\pict}}}", "{\\*\\shppict", 1},
        // Not RTF at all has no head.
    };
    for (const auto& c : cases) {
        TNXHset fresh;
        conv.SetLinkedNXHset(&fresh);
        TRtfImp imp(conv);
        TRtfInput in(c.rtf);
        ASSERT_TRUE(imp.Header().ReadHeader(in)) << c.rtf;
        EXPECT_TRUE(in.LooksAt(c.bodyStart.c_str())) << c.rtf << " at " << in.data.substr(in.pos);
        EXPECT_TRUE(imp.Header().HasStyles());
        if (c.styles == 2) {
            EXPECT_EQ(fresh.FindObject(17, imp.Header().StyleIndexFor(1))->GetName(), "Fuerte");
        }
    }
    conv.SetLinkedNXHset(&book);
    TRtfImp imp(conv);
    const std::string unfinished = "{\\rtf";
    TRtfInput in(unfinished);
    EXPECT_FALSE(imp.Header().ReadHeader(in));
}

// --- the body -----------------------------------------------------------------------

TEST_F(RtfImport, RunAndParagraphTags)
{
    const struct {
        std::string body;
        std::string markup;
    } cases[] = {
        {"\\pard uno {\\b dos} tres\\par}", "<Z S0 >uno <Y y1 >dos<Y > tres"},
        {"\\pard\\qc centro\\par}", "<Z S0 A2 >centro"},
        {"\\pard a{\\dn4 b}{\\up4 c}\\par}", "<Z S0 >a<Y p1 >b<Y p2 >c"},
        {"\\pard\\s1 Titulo\\par\\pard normal\\par}", "<Z S2 >Titulo<Z S0 >normal"},
        {"\\pard\\f1\\fs24\\cf1 x\\par}", "<Z S0 cFF0000 F\"Courier New\" s12 >x"},
        {"\\pard\\li1440\\ri0\\sb240 x\\par}",
         "<Z S0 l" + std::to_string(TwipsToPixels(1440)) + " r" + std::to_string(DefaultRtfMargin()) + " t" +
             std::to_string(TwipsToPixels(240)) + " >x"},
        {"\\pard a\\par\\par b\\par}", "<Z S0 >a<Z S0 ><Z S0 >b"},
        {"\\pard {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt enlace}} fin\\par}", "<Z S0 >enlace<Y > fin"},
        {"\\pard a{\\*\\bkmkstart m}b{\\pntext 1.}c\\par}", "<Z S0 >a<Y >b<Y >c"},
    };
    for (const auto& c : cases) {
        TNXHset fresh;
        conv.SetLinkedNXHset(&fresh);
        // Style 0 of the book is "Normal" as the head maps it: Arial 10.
        const std::string markup = Body(kHead + c.body);
        EXPECT_EQ(markup, c.markup) << c.body;
    }
    conv.SetLinkedNXHset(&book);
}

TEST_F(RtfImport, TablesBecomeTableObjects)
{
    const std::string rtf = kHead + "\\pard antes\\par"
                                    "\\trowd\\cellx1440\\clcfpat1\\cellx2880\\pard\\intbl a1\\cell b1\\cell\\row"
                                    "\\trowd\\cellx1440\\cellx2880\\pard\\intbl a2\\cell\\row"
                                    "\\pard despu\\'e9s\\par}";
    const std::string markup = Body(rtf);
    ASSERT_EQ(run->ListB.size(), 1u);
    TNXHoggetto* table = run->ListB.front();
    EXPECT_TRUE(table->Registered());
    const std::string ref = MarkupReference(static_cast<uint32_t>(table->GetId()));
    EXPECT_EQ(markup, "<Z S0 >antes<Z S0 >" + ref + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 ><T><Z S0 >despu\xE9s");
    const TObjectRecord& r = table->Rec();
    EXPECT_EQ(r.Get(RecTable::Rows), 2);
    EXPECT_EQ(r.Get(RecTable::Columns), 2);
    EXPECT_EQ(r.ByteAt(RecTable::ColumnKinds.offset), 1);
    EXPECT_EQ(r.Int16At(RecTable::ColumnSizes), TwipsToPixels(1440));
    EXPECT_EQ(r.Int16At(RecTable::ColumnSizes + 2), TwipsToPixels(2880) - TwipsToPixels(1440));
    const std::string cells = table->ReadDataBytes();
    ASSERT_EQ(cells.size(), 16u);
    std::vector<int32_t> backgrounds(4);
    std::memcpy(backgrounds.data(), cells.data(), 16);
    EXPECT_EQ(backgrounds, (std::vector<int32_t>{-1, 0x0000FF, -1, -1}));
}

// Cell edges at both ends of the parameters' range (and one beyond it, held
// at its end): each cell keeps a column of its own, and no edge is read as
// lying next to another far away from it.
TEST_F(RtfImport, CellEdgesAtTheEndsOfTheRangeKeepTheirCells)
{
    const struct {
        const char* rtf;
        std::vector<std::string> cells;
    } cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2147483647\\intbl A\\cell\\row\\par}", {"A"}},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2147483640\\cellx5\\intbl A\\cell B\\cell\\row\\par}",
         {"A", "B"}},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx-2147483647\\cellx2147483647\\intbl A\\cell "
         "B\\cell\\row\\par}",
         {"A", "B"}},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx1000\\cellx10555555555555550\\intbl A\\cell "
         "B\\cell\\row\\trowd\\cellx1000\\cellx10555555555555550\\intbl C\\cell D\\cell\\row\\pard fin\\par}",
         {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        const std::string m = Body(c.rtf);
        ASSERT_EQ(run->ListB.size(), 1u);
        const TNXHoggetto& table = *run->ListB.front();
        const int columns = c.cells.size() == 1 ? 1 : 2;
        EXPECT_EQ(table.Rec().Get(RecTable::Columns), columns);
        EXPECT_EQ(table.Rec().Get(RecTable::Rows), static_cast<int>(c.cells.size()) / columns);
        EXPECT_EQ(CellTexts(m, table), c.cells) << m;
        EXPECT_EQ(table.ReadDataBytes().size(), c.cells.size() * 4);
        for (int k = 0; k < columns; ++k)
            EXPECT_GE(table.Rec().Int16At(RecTable::ColumnSizes + 2 * k), 1);
    }
}

TEST_F(RtfImport, FootnotesAnnotationsAndHeaderGroups)
{
    const int pagesBefore = LiveCount(0);
    const std::string markup =
        Body(kHead + "\\pard uno{\\super\\chftn}{\\*\\footnote\\pard{\\super\\chftn} nota uno} y dos"
                     "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} nota dos}\\par"
                     "{\\*\\atnauthor Ana}{\\chatn}{\\*\\annotation\\pard Revisar & ver}"
                     "{\\header\\pard Cabecera\\par}fin\\par}");
    EXPECT_EQ(markup.substr(0, markup.find("<$")), "<Z S0 >uno<Y p2 >1<Y > y dos<Y p2 >2<Z S0 >");
    // The notes follow the text after an empty paragraph, with the numbers
    // of their marks.
    EXPECT_EQ(markup.substr(markup.find("fin") + 3), "<Z S0 ><Z S0 p2 >1<Y > nota uno<Z S0 p2 >2<Y > nota dos");
    ASSERT_EQ(run->ListB.size(), 1u);
    TNXHoggetto* remark = run->ListB.front();
    EXPECT_EQ(remark->Type(), T(TOggettiHel::shortObj));
    EXPECT_EQ(remark->Subtype(), 10);
    EXPECT_EQ(remark->ReadDataBytes(), "Ana\r\nRevisar &#38; ver");
    EXPECT_NE(markup.find(MarkupReference(static_cast<uint32_t>(remark->GetId())) + "<Y >fin"), std::string::npos);
    // The header group became a page of its own.
    ASSERT_EQ(LiveCount(0), pagesBefore + 1);
    EXPECT_EQ(Markup(LivePages().back()->Index()), "<Z S0 >Cabecera");
}

TEST_F(RtfImport, FootnotesInsideFootnotesEndAtADepth)
{
    // Notes nested thousands deep are read to a depth and passed over
    // beyond it, without running out of stack.
    std::string notes;
    for (int k = 0; k < 5000; ++k)
        notes += "{\\footnote n";
    const std::string markup = Body(kHead + "\\pard a" + notes + std::string(5000, '}') + " b\\par}");
    EXPECT_EQ(markup.substr(0, 9), "<Z S0 >a<");
    EXPECT_NE(markup.find(" b"), std::string::npos);
}

TEST_F(RtfImport, PicturesDecodedAndShared)
{
    const std::string png = PngBytes(4, 3, qRgb(0, 200, 0));
    const std::string pict = "{\\pict\\pngblip\\picw4\\pich3\\picwgoal60\\pichgoal45 " + Hex(png) + "}";
    QImage jpegSource(8, 8, QImage::Format_RGB32);
    jpegSource.fill(qRgb(10, 20, 200));
    const QByteArray jpeg = QByteArray::fromStdString(EncodeJpeg(jpegSource, 90));
    const std::string metafile = BitmapToPlaceableMetafile(jpegSource, 8, 8, 96).substr(kPlaceableHeaderSize);
    const std::string markup =
        Body(kHead + "\\pard " + pict + " y " + pict +                                      // one image, two pictures
             "{\\*\\shppict{\\pict\\jpegblip\\picwgoal120\\pichgoal120 " + Hex(jpeg.toStdString()) + "}}"
             "{\\nonshppict{\\pict\\wmetafile8 0100}}"                                      // the twin is not read
             "{\\pict\\wmetafile8\\picwgoal150\\pichgoal150 " + Hex(metafile) + "}"       // kept as a metafile
             "{\\pict\\wmetafile8\\picbmp\\picwgoal150\\pichgoal150 " + Hex(metafile) + "}" // asked as a bitmap
             "{\\pict\\emfblip 0102}\\par}");                                               // the error frame
    ASSERT_EQ(run->ListB.size(), 6u);
    std::vector<std::string> names;
    std::vector<int32_t> images;
    for (TNXHoggetto* picture : run->ListB) {
        EXPECT_EQ(picture->Type(), T(TOggettiHel::immagineNew));
        const int32_t image = picture->Rec().Get(RecPicture::MainImage);
        images.push_back(image);
        names.push_back(book.FindObject(5, image)->Rec().Get(RecImage::FileName));
        EXPECT_NE(markup.find(MarkupReference(static_cast<uint32_t>(picture->GetId()))), std::string::npos);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"p.gif", "p.gif", "p.jpg", "p.wmf", "p.gif", "p.gif"}));
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(LiveCount(5), 5);
    TNXHoggetto* first = run->ListB[0];
    EXPECT_EQ(first->Rec().Get(RecPicture::UnscaledWidth), 4);
    EXPECT_EQ(first->Rec().Get(RecPicture::Width), TwipsToPixels(60));
    // The PNG's pixels, the metafile's bitmap and the error frame.
    QImage decoded;
    const std::string gif = book.FindObject(5, images[0])->ReadDataBytes();
    ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(gif.data()), int(gif.size()), "GIF"));
    EXPECT_EQ(decoded.pixel(1, 1), qRgb(0, 200, 0));
    EXPECT_EQ(book.FindObject(5, images[2])->ReadDataBytes(), jpeg.toStdString());
    const std::string wmf = book.FindObject(5, images[3])->ReadDataBytes();
    EXPECT_EQ(wmf.substr(kPlaceableHeaderSize), metafile);
    TMetafileSize size;
    EXPECT_TRUE(PlaceableMetafileSize(wmf, size));
    const std::string fromMetafile = book.FindObject(5, images[4])->ReadDataBytes();
    ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(fromMetafile.data()), int(fromMetafile.size())));
    EXPECT_EQ(decoded.size(), QSize(8, 8));
    TNXHoggetto* errorImage = book.FindObject(5, images[5]);
    EXPECT_EQ(errorImage->Rec().Get(RecImage::Width), 100);
    EXPECT_EQ(run->ListB[5]->Rec().Get(RecPicture::Width), 100);
}

// --- pages ---------------------------------------------------------------------------

namespace {

std::string Paragraphs(int count)
{
    std::string rtf = kHead;
    for (int k = 1; k <= count; ++k)
        rtf += "\\pard p" + std::to_string(k) + "\\par\n";
    return rtf + "}";
}

} // namespace

TEST_F(RtfImport, PagesCutAfterParagraphs)
{
    for (bool many : {true, false}) {
        TNXHset fresh;
        conv.SetLinkedNXHset(&fresh);
        conv.ParagraphsPerPage = 10;
        const std::string file = Write("p25.rtf", Paragraphs(25));
        const int32_t first = conv.ImportFiles({file}, many);
        std::vector<int32_t> pages;
        for (int i = 0; i < fresh.ObjectCount(0); ++i)
            if (fresh.ObjectAt(0, i) && !fresh.ObjectAt(0, i)->IsFree())
                pages.push_back(i);
        ASSERT_EQ(pages.size(), 3u) << many;
        EXPECT_EQ(first, pages[0]);
        auto markupOf = [&](int32_t p) {
            std::string m = fresh.FindObject(0, p)->ReadDataBytes();
            EXPECT_EQ(m.back(), '\0');
            return m.substr(0, m.find('\0'));
        };
        const std::string back = "(...contin\xFA" "a)<%>";
        const std::string forward = "(contin\xFA" "a...)<%> <$00000000>(Contenidos)<%>";
        const std::vector<std::string> texts{"p1", "p12", "p23"};
        const std::vector<std::string> lasts{"p11", "p22", "p25"};
        for (size_t k = 0; k < 3; ++k) {
            const std::string m = markupOf(pages[k]);
            EXPECT_EQ(m.find(back) != std::string::npos, k > 0) << many << " page " << k << ": " << m;
            EXPECT_EQ(m.find(forward) != std::string::npos, k < 2) << many << " page " << k << ": " << m;
            EXPECT_NE(m.find(texts[k]), std::string::npos);
            EXPECT_NE(m.find(lasts[k]), std::string::npos);
        }
        // The body of each page: 11, 11 and 3 paragraphs of text.
        auto textParagraphs = [&](const std::string& m) {
            int n = 0;
            for (int p = 1; p <= 25; ++p) {
                const std::string t = ">p" + std::to_string(p);
                for (size_t at = m.find(t); at != std::string::npos; at = m.find(t, at + 1))
                    if (at + t.size() == m.size() || m[at + t.size()] == '<') {
                        ++n;
                        break;
                    }
            }
            return n;
        };
        EXPECT_EQ(textParagraphs(markupOf(pages[0])), 11) << markupOf(pages[0]);
        EXPECT_EQ(textParagraphs(markupOf(pages[1])), 11);
        EXPECT_EQ(textParagraphs(markupOf(pages[2])), 3);
        // The links name the neighbours.
        EXPECT_NE(markupOf(pages[1]).find("<$00" + BookText::HexLower(uint32_t(pages[0]), 6) + ">" + back),
                  std::string::npos);
        EXPECT_NE(markupOf(pages[1]).find("<$00" + BookText::HexLower(uint32_t(pages[2]), 6) + ">(contin"),
                  std::string::npos);
    }
    conv.SetLinkedNXHset(&book);
}

// A row that continues a table on the next page takes the columns of the
// table before it, read when that table was closed; a table without
// columns leaves the book when its page is stored, and the row after it
// makes a table of its own. The last case is a file the fuzzer found.
TEST_F(RtfImport, ARowOnTheNextPageContinuesTheTableBeforeOrStartsItsOwn)
{
    const struct {
        const char* name;
        std::string rtf;
        int tables;  // live tables after the import, each with columns
        int columns; // of the last one
        std::vector<std::string> words;
    } cases[] = {
        {"after a sound table",
         kHead + "\\trowd\\cellx1440\\cellx2880\\pard\\intbl a1\\cell b1\\cell\\row\\pard uno\\par\\page"
                 "\\pard\\intbl a2\\cell b2\\cell\\row\\pard fin\\par}",
         2, 2, {"a1", "b1", "uno", "a2", "b2", "fin"}},
        {"after a table without columns",
         kHead + "\\trowd\\pard\\intbl a1\\cell b1\\cell\\row\\pard uno\\par\\page"
                 "\\pard\\intbl a2\\cell b2\\cell\\row\\trowd\\cellx1440\\intbl c2\\cell\\row\\pard fin\\par}",
         1, 1, {"a1", "b1", "uno", "a2", "b2", "c2", "fin"}},
        {"fuzzer input",
         "{\\rtf1{\\font a;b}\\pard {\\uldb}\\trowd\\Celmx1000ccellx14555555555555550\\intbl A\\cell B\\cell\\row"
         "\\pard\"fin\\par} ver}{\\v dos}\\{bmc a.bmos}\\{bmc a.pbm\\}\\par\\page dos}\\pard 555550\\intbl "
         "A\\cex\\par}",
         0, 0, {"A", "B", "fin"}},
    };
    for (const auto& c : cases) {
        for (bool winHelp : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (winHelp ? ", WinHelp topics" : ""));
            TNXHset fresh;
            conv.SetLinkedNXHset(&fresh);
            conv.WinHelpMode = winHelp;
            const std::string file = Write("continued.rtf", c.rtf);
            ASSERT_GE(conv.ImportFiles({file}, true), 0);
            const int type = T(TOggettiHel::tabellaHtml);
            std::vector<const TNXHoggetto*> tables;
            for (int i = 0; i < fresh.ObjectCount(type); ++i)
                if (const TNXHoggetto* t = fresh.FindObject(type, i); t && !t->IsFree())
                    tables.push_back(t);
            std::string all;
            for (int i = 0; i < fresh.ObjectCount(0); ++i)
                if (const TNXHoggetto* p = fresh.ObjectAt(0, i); p && !p->IsFree())
                    all += p->ReadDataBytes();
            if (!winHelp || c.tables == 0) {
                ASSERT_EQ(static_cast<int>(tables.size()), c.tables) << all;
                if (c.tables > 0) {
                    EXPECT_EQ(tables.back()->Rec().Get(RecTable::Columns), c.columns) << all;
                }
            }
            for (const TNXHoggetto* t : tables) {
                EXPECT_GE(t->Rec().Get(RecTable::Columns), 1);
                EXPECT_NE(all.find(MarkupReference(static_cast<uint32_t>(t->GetId()))), std::string::npos) << all;
            }
            for (const std::string& word : c.words)
                EXPECT_NE(all.find(word), std::string::npos) << word << " in " << all;
        }
    }
    conv.WinHelpMode = false;
    conv.SetLinkedNXHset(&book);
}

TEST_F(RtfImport, HeadingsCutPagesWithAContentsPage)
{
    conv.SplitByTitles = true;
    conv.TitleLevel = 2;
    const std::string rtf = kHead + "\\pard intro\\par\\pard\\s1 Uno\\par\\pard texto\\par\\pard\\s2 Uno.a\\par"
                                    "\\pard texto\\par\\pard\\s1 Dos\\par\\pard fin\\par}";
    const int32_t first = conv.ImportFiles({Write("titles.rtf", rtf)}, true);
    const std::vector<TNXHtesto*> pages = LivePages();
    ASSERT_EQ(pages.size(), 5u); // contents, intro, Uno, Uno.a, Dos
    TNXHtesto* contents = pages[0];
    EXPECT_EQ(first, contents->Index());
    std::string c = Markup(contents->Index());
    EXPECT_EQ(c.substr(0, 24), "<Z S0 >Contenidos<Z S0 >");
    std::vector<std::string> entries;
    for (size_t k = 1; k < pages.size(); ++k) {
        const std::string idx = std::to_string(pages[k]->Index());
        const size_t at = c.find(">P\xE1gina " + idx + "<%>");
        ASSERT_NE(at, std::string::npos) << c;
    }
    // The piece cut at the level-2 heading "Uno.a" is the page before it
    // ("Uno"), its entry indented by one ". ".
    EXPECT_NE(c.find("<Z S0 >. <$00" + BookText::HexLower(uint32_t(pages[2]->Index()), 6) + ">"), std::string::npos)
        << c;
    EXPECT_NE(Markup(pages[2]->Index()).find(">Uno<"), std::string::npos);
    EXPECT_NE(Markup(pages[3]->Index()).find(">Uno.a<"), std::string::npos);
    // Each cut piece links to the contents page it built.
    const std::string toContents = "<$00" + BookText::HexLower(uint32_t(contents->Index()), 6) + ">";
    EXPECT_NE(Markup(pages[1]->Index()).find(toContents + "Contenidos<%>"), std::string::npos);
    EXPECT_NE(Markup(pages[1]->Index()).find(toContents + "(Contenidos)<%>"), std::string::npos);
}

TEST_F(RtfImport, OneContentsPageForAllFilesWhenAsked)
{
    conv.SplitByTitles = true;
    conv.TitleLevel = 1;
    const std::string body = "\\pard intro\\par\\pard\\s1 Cap\\par\\pard texto\\par}";
    const std::vector<std::string> files{Write("uno.rtf", kHead + body), Write("dos.rtf", kHead + body)};
    for (bool keep : {false, true}) {
        TNXHset fresh;
        conv.SetLinkedNXHset(&fresh);
        conv.KeepContentsPage = keep;
        conv.ImportFiles(files, true);
        int contentsPages = 0;
        for (int i = 0; i < fresh.ObjectCount(0); ++i) {
            const TNXHoggetto* p = fresh.ObjectAt(0, i);
            if (p && !p->IsFree() && p->ReadDataBytes().rfind("<Z S0 >Contenidos<Z S0 >", 0) == 0)
                ++contentsPages;
        }
        EXPECT_EQ(contentsPages, keep ? 1 : 2) << keep;
        EXPECT_EQ(fresh.LiveObjectCount(0), keep ? 5 : 6) << keep;
    }
    conv.SetLinkedNXHset(&book);
}

TEST_F(RtfImport, FilesThatAreNotRtfAreListedAndTheOthersImported)
{
    const std::string a = Write("a.rtf", kHead + "\\pard uno\\par}");
    const std::string b = Write("b.txt", "solo texto");
    const std::string c = Write("c.rtf", kHead + "\\pard tres\\par}");
    const int32_t first = conv.ImportFiles({a, b, folder + "/falta.rtf", c}, true);
    const std::vector<TNXHtesto*> pages = LivePages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(first, pages[0]->Index());
    EXPECT_NE(Markup(pages[0]->Index()).find("uno"), std::string::npos);
    EXPECT_NE(Markup(pages[1]->Index()).find("tres"), std::string::npos);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "W:Hay problemas al leer los archivos de importar. Asegúrese que no están en uso "
                                 "con otra aplicación.\n" + b + "\n" + folder + "/falta.rtf");

    TNXHset empty;
    TNXHtortf other;
    other.SetLinkedNXHset(&empty);
    EXPECT_EQ(other.ImportFiles({b}, false), -1);
}

// --- WinHelp sources -------------------------------------------------------------------

TEST_F(RtfImport, WinHelpTopicsHotspotsKeywordsAndBitmaps)
{
    const std::string source = folder + "/help";
    QDir().mkpath(QString::fromStdString(source));
    QImage bmp(3, 2, QImage::Format_RGB32);
    bmp.fill(qRgb(1, 2, 3));
    bmp.save(QString::fromStdString(source + "/Pic.BMP"), "BMP");
    bmp.save(QString::fromStdString(folder + "/x.bmp"), "BMP"); // beside the folder, not in it
    const std::string rtf =
        kHead + "#{\\footnote # primero}${\\footnote $ Primer tema}K{\\footnote K alfa;beta}"
                "\\pard Ver {\\uldb el segundo}{\\v segundo} y \\{bmc pic.bmp\\} y \\{bmc ../x.bmp\\}\\par\\page"
                "#{\\footnote # segundo}${\\footnote $ Segundo tema}\\pard Hola\\par}";
    const std::string file = source + "/topics.rtf";
    tometest::writeFile(QString::fromStdString(file), QByteArray::fromStdString(rtf));
    conv.WinHelpMode = true;
    conv.ImportFiles({file}, true);
    const std::vector<TNXHtesto*> pages = LivePages();
    ASSERT_EQ(pages.size(), 2u);
    // The page of the later topic was made when the jump named it.
    TNXHtesto* one = pages[0]->Rec().Get(RecPage::Context) == "primero" ? pages[0] : pages[1];
    TNXHtesto* two = one == pages[0] ? pages[1] : pages[0];
    EXPECT_EQ(one->Rec().Get(RecPage::Context), "primero");
    EXPECT_EQ(one->GetName(), "Primer tema");
    EXPECT_EQ(two->Rec().Get(RecPage::Context), "segundo");
    EXPECT_EQ(two->GetName(), "Segundo tema");
    EXPECT_NE(Markup(two->Index()).find("Hola"), std::string::npos);
    const std::string m = Markup(one->Index());
    const size_t link = m.find("<$00" + BookText::HexLower(uint32_t(two->Index()), 6) + ">el segundo");
    ASSERT_NE(link, std::string::npos) << m;
    EXPECT_NE(m.find("<%>", link), std::string::npos) << m;
    EXPECT_EQ(m.find(">segundo"), std::string::npos) << "the hidden target is no text: " << m;
    // Two keywords; the bitmap of the folder found without its case; the
    // one outside it left as text.
    int keywords = 0;
    for (int k = 0; k < RecPage::KeywordCount; ++k)
        keywords += one->Rec().Int32At(RecPage::Keywords + 4 * k) != -1;
    EXPECT_EQ(keywords, 2);
    EXPECT_EQ(LiveCount(T(TOggettiHel::keyword)), 2);
    EXPECT_EQ(LiveCount(T(TOggettiHel::immagine)), 1);
    ASSERT_EQ(LiveCount(T(TOggettiHel::immagineNew)), 1);
    EXPECT_EQ(m.find("{bmc pic.bmp}"), std::string::npos) << m;
    EXPECT_NE(m.find("{bmc ../x.bmp}"), std::string::npos) << m;
    int pageLines = 0;
    int keywordLines = 0;
    for (const auto& line : conv.ImportReport) {
        pageLines += line.second == 0;
        keywordLines += line.second == 1;
    }
    EXPECT_EQ(pageLines, 2);
    EXPECT_EQ(keywordLines, 2);
}

// --- paste -------------------------------------------------------------------------------

TEST_F(RtfImport, PasteGivesOneTextWithItsObjects)
{
    const std::string png = PngBytes(2, 2, qRgb(9, 9, 9));
    const std::string rtf = kHead + "\\pard {\\b uno}\\par\\sect\\pard dos\\par"
                                    "\\trowd\\cellx1000\\pard\\intbl c\\cell\\row"
                                    "\\pard{\\pict\\pngblip " + Hex(png) + "}\\par}";
    const int tablesBefore = LiveCount(8);
    const int picturesBefore = LiveCount(16);
    TMemoryStream dest;
    conv.ImportToClipboardStream(rtf, dest, 0, 0);
    EXPECT_TRUE(conv.ClipboardMode);
    dest.SetPosition(0);
    EXPECT_EQ(dest.ReadInteger(), 1);
    EXPECT_EQ(dest.ReadInteger(), 0);
    EXPECT_EQ(dest.ReadInteger(), 0); // list A
    ASSERT_EQ(dest.ReadInteger(), 2); // list B: the table and the picture
    // Neither is registered: the paste places them.
    EXPECT_EQ(LiveCount(8), tablesBefore);
    EXPECT_EQ(LiveCount(16), picturesBefore);
    EXPECT_EQ(LiveCount(5), 1); // the image is the book's at once
    const std::string bytes = dest.Bytes();
    // The first paragraph's character format also stands in a run tag: a
    // pasted first paragraph joins the one at the caret without its tag.
    const size_t start = bytes.rfind("<Z S0 y1 >");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(bytes.substr(start),
              Z("<Z S0 y1 ><Y y1 >uno<Z S0 >dos<Z S0 ><$ff000000><Z S0 >c<T><Z S0 ><$ff000001>"));

    // Data that is not RTF leaves nothing: the paste takes the plain text.
    TMemoryStream none;
    conv.ImportToClipboardStream("solo texto", none, 0, 0);
    EXPECT_EQ(none.Size(), 0);
}

// --- outside writers and our own export --------------------------------------------------

TEST_F(RtfImport, OurExportReadsBack)
{
    // A book with styles, a table and letters of code page 1251.
    book.SetFontCharSet(204);
    TNXHoggetto* normal = book.FindObject(17, 0);
    normal->SetName("Normal");
    TNXHoggetto* titulo = book.NewObject(TOggettiHel::stileParagrafo);
    titulo->SetName("Titulo");
    titulo->Rec().Set(RecStyle::FontSize, 18);
    titulo->Rec().Set(RecStyle::FontStyle, 1);
    titulo->Rec().Set(RecStyle::Alignment, 2);
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    table->Rec().Set(RecTable::Rows, 2);
    table->Rec().Set(RecTable::Columns, 2);
    const std::string ref = MarkupReference(static_cast<uint32_t>(table->GetId()));
    const std::string c = "<Z S0 >";
    auto* page = static_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
    const std::string s1 = "<Z S" + std::to_string(titulo->Index()) + " >";
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        Z(s1 + "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0" + c + "uno <Y y2 >dos<Y > &lt;tres&gt;" + c + ref + c +
          "a1<T>" + c + "b1<T>" + c + "a2<T>" + c + "b2<T>" + c + "fin")));
    conv.SetExportFileName(folder + "/own.rtf");
    conv.ExportPages({page->Index()});

    TNXHset target;
    target.SetFontCharSet(204);
    TNXHtortf reader;
    reader.SetLinkedNXHset(&target);
    const int32_t first = reader.ImportFiles({folder + "/own.rtf"}, false);
    ASSERT_GE(first, 0);
    std::string m = target.FindObject(0, first)->ReadDataBytes();
    m = m.substr(0, m.find('\0'));
    const int styleIndex = target.FindStyleIndex("Titulo");
    ASSERT_GE(styleIndex, 0) << m;
    TNXHoggetto* style = target.FindObject(17, styleIndex);
    EXPECT_EQ(style->Rec().Get(RecStyle::FontSize), 18);
    EXPECT_EQ(style->Rec().Get(RecStyle::FontStyle), 1);
    EXPECT_EQ(style->Rec().Get(RecStyle::Alignment), 2);
    EXPECT_NE(m.find("<Z S" + std::to_string(styleIndex) + " >\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("uno <Y y2 >dos<Y > &lt;tres&gt;"), std::string::npos) << m;
    // The table: its object with two rows and columns, each cell's text.
    TNXHoggetto* read = nullptr;
    for (int i = 0; i < target.ObjectCount(8); ++i)
        if (target.ObjectAt(8, i) && !target.ObjectAt(8, i)->IsFree())
            read = target.ObjectAt(8, i);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Rec().Get(RecTable::Rows), 2);
    EXPECT_EQ(read->Rec().Get(RecTable::Columns), 2) << tometest::readFile(QString::fromStdString(folder + "/own.rtf")).toStdString();
    const std::string cells = m.substr(m.find(MarkupReference(static_cast<uint32_t>(read->GetId()))));
    for (const char* cell : {">a1<T>", ">b1<T>", ">a2<T>", ">b2<T>"})
        EXPECT_NE(cells.find(cell), std::string::npos) << cell << " in " << m;
    EXPECT_NE(m.find(">fin"), std::string::npos);
}

namespace {

// The paragraphs of a page's markup in order: their text, other tags left
// out, and whether they are numbered, by their own tag or by their style.
std::vector<std::pair<std::string, bool>> NumberedParagraphs(TNXHset& book, const std::string& markup)
{
    std::vector<std::pair<std::string, bool>> paragraphs;
    size_t at = markup.find("<Z S");
    while (at != std::string::npos) {
        const size_t close = markup.find('>', at);
        if (close == std::string::npos)
            break;
        const std::string tag = markup.substr(at, close - at);
        bool numbered = false;
        if (const size_t n = tag.find(" N"); n != std::string::npos)
            numbered = std::atoi(tag.c_str() + n + 2) == 6;
        else if (TNXHoggetto* style = book.FindObject(17, std::atoi(tag.c_str() + 4)))
            numbered = style->Rec().Get(RecStyle::Numbering) == 6;
        const size_t next = markup.find("<Z S", close);
        std::string text;
        for (size_t k = close + 1; k < std::min(next, markup.size()); ++k) {
            if (markup[k] == '<') {
                k = markup.find('>', k);
                if (k == std::string::npos)
                    break;
                continue;
            }
            if (markup[k] != '\0')
                text += markup[k];
        }
        paragraphs.emplace_back(text, numbered);
        at = next;
    }
    return paragraphs;
}

} // namespace

// The numbered lists of a one-file export: the office suite counts each run
// of numbered paragraphs from 1, page after page, as the page shows it, in
// the RTF and in the Word file it makes of it; our own import reads the
// paragraphs back numbered, without the numbers in their text.
TEST_F(RtfImport, EachNumberedListOfOurExportCountsFromOne)
{
    TNXHoggetto* lista = book.NewObject(TOggettiHel::stileParagrafo);
    lista->SetName("Lista");
    lista->Rec().Set(RecStyle::Numbering, 6);
    lista->Rec().Set(RecStyle::FirstIndent, -20);
    lista->Rec().Set(RecStyle::LeftMargin, 20);
    const std::string n = "<Z S" + std::to_string(lista->Index()) + " >";
    const std::string c = "<Z S0 >";
    auto newPage = [this](const std::string& markup) {
        auto* page = static_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
        page->SetMemoryData(std::make_unique<TMemoryStream>(Z(markup)));
        return page->Index();
    };
    const std::vector<int32_t> pages{
        newPage(c + "Primera" + n + "uno" + n + "dos" + n + "tres" + c + "medio" + n + "cuatro" + n + "cinco"),
        newPage(c + "Segunda" + n + "seis" + n + "siete"),
        newPage(c + "Tercera" + n + "ocho")};
    const std::string file = folder + "/listas.rtf";
    conv.SetExportFileName(file);
    conv.ExportPages(pages);

    // Our import: the same paragraphs, the numbered ones numbered.
    TNXHset target;
    TNXHtortf reader;
    reader.SetLinkedNXHset(&target);
    const int32_t first = reader.ImportFiles({file}, false);
    ASSERT_GE(first, 0);
    const std::vector<std::pair<std::string, bool>> expected{
        {"Primera", false}, {"uno", true},     {"dos", true},   {"tres", true},     {"medio", false},
        {"cuatro", true},   {"cinco", true},   {"Segunda", false}, {"seis", true},  {"siete", true},
        {"Tercera", false}, {"ocho", true}};
    std::vector<std::pair<std::string, bool>> read;
    for (int i = 0; i < target.ObjectCount(0); ++i)
        if (TNXHoggetto* p = target.FindObject(0, i); p && !p->IsFree())
            for (auto& paragraph : NumberedParagraphs(target, p->ReadDataBytes()))
                if (!paragraph.first.empty())
                    read.push_back(paragraph);
    EXPECT_EQ(read, expected);

    // The office suite, from the RTF and from the Word file made of it.
    const std::string out = folder + "/office";
    if (!OfficeConvert({file}, "doc", out))
        GTEST_SKIP() << "LibreOffice is not installed: the lists are not read by it";
    ASSERT_TRUE(OfficeConvert({file}, "txt:Text (encoded):UTF8", out + "/rtf"));
    ASSERT_TRUE(OfficeConvert({out + "/listas.doc"}, "txt:Text (encoded):UTF8", out + "/doc"));
    const std::string numbers = "Primera 1. uno 2. dos 3. tres medio 1. cuatro 2. cinco Segunda 1. seis 2. siete "
                                "Tercera 1. ocho";
    for (const char* made : {"/rtf/listas.txt", "/doc/listas.txt"}) {
        const std::string text = WithoutBom(tometest::readFile(QString::fromStdString(out + made)).toStdString());
        EXPECT_EQ(Words(text), Words(numbers)) << made << ":\n" << text;
    }
}

TEST_F(RtfImport, OutsideWritersImportWithTheirText)
{
    if (!HasPandoc())
        GTEST_SKIP() << "pandoc is not installed: it makes the RTF inputs";
    const std::string md = Write("doc.md", "# T\xC3\xADtulo con acentos\n\n"
                                           "P\xC3\xA1rrafo con **negrita**, *cursiva* y \xE2\x82\xAC: "
                                           "a\xC3\xB1o, ca\xC3\xB1\xC3\xB3n.\n\n"
                                           "- uno\n- dos\n\n"
                                           "| Col A | Col B |\n|---|---|\n| c\xC3\xA9lda1 | celda2 |\n\n"
                                           "## Final\n\nFin del texto.\n\n![](foto.png)\n");
    const QImage photo = QImage::fromData(QByteArray::fromStdString(PngBytes(12, 8, qRgb(200, 40, 40))), "PNG");
    photo.save(QString::fromStdString(folder + "/foto.png"), "PNG");
    const std::string pandocRtf = folder + "/pandoc.rtf";
    const std::string odt = folder + "/office.odt";
    const QString resources = "--resource-path=" + QString::fromStdString(folder);
    ASSERT_TRUE(Pandoc({"-s", resources, QString::fromStdString(md), "-o", QString::fromStdString(pandocRtf)}));
    ASSERT_TRUE(Pandoc({"-s", resources, QString::fromStdString(md), "-o", QString::fromStdString(odt)}));

    std::vector<std::string> inputs{pandocRtf};
    const std::string officeDir = folder + "/office";
    if (OfficeConvert({odt}, "rtf", officeDir) && QFileInfo::exists(QString::fromStdString(officeDir + "/office.rtf")))
        inputs.push_back(officeDir + "/office.rtf");
    const std::string textDir = folder + "/texts";
    const bool office = OfficeConvert(inputs, "txt:Text (encoded):UTF8", textDir);

    for (const std::string& input : inputs) {
        TNXHset target;
        TNXHtortf reader;
        reader.SetLinkedNXHset(&target);
        const int32_t first = reader.ImportFiles({input}, false);
        ASSERT_GE(first, 0) << input;
        std::string m = target.FindObject(0, first)->ReadDataBytes();
        m = m.substr(0, m.find('\0'));
        EXPECT_NE(m.find("T\xEDtulo con acentos"), std::string::npos) << input << "\n" << m;
        EXPECT_NE(m.find("a\xF1o, ca\xF1\xF3n"), std::string::npos) << input;
        EXPECT_EQ(m.find("P?rrafo"), std::string::npos) << input;
        EXPECT_NE(m.find("\x80"), std::string::npos) << input;
        // The table: an object of one header row and one row, its cells.
        int tables = 0;
        for (int i = 0; i < target.ObjectCount(8); ++i)
            if (target.ObjectAt(8, i) && !target.ObjectAt(8, i)->IsFree()) {
                ++tables;
                EXPECT_EQ(target.ObjectAt(8, i)->Rec().Get(RecTable::Rows), 2) << input;
                EXPECT_EQ(target.ObjectAt(8, i)->Rec().Get(RecTable::Columns), 2) << input;
            }
        EXPECT_EQ(tables, 1) << input;
        // The picture: one picture object showing the photo's pixels.
        EXPECT_EQ(target.LiveObjectCount(T(TOggettiHel::immagineNew)), 1) << input;
        for (const char* cell : {">Col A<T>", ">Col B<T>", ">c\xE9lda1<T>", ">celda2<T>"})
            EXPECT_NE(m.find(cell), std::string::npos) << cell << " in " << input << "\n" << m;
        if (input != pandocRtf) {
            // The office suite names its styles: headings map by name.
            EXPECT_GE(target.FindStyleIndex("heading 1"), 0);
            EXPECT_NE(m.find("<Z S" + std::to_string(target.FindStyleIndex("heading 1")) + " "), std::string::npos);
        }
        if (office) {
            const QString base = QFileInfo(QString::fromStdString(input)).completeBaseName();
            std::string expected = tometest::readFile(QString::fromStdString(textDir) + "/" + base + ".txt").toStdString();
            if (expected.rfind("\xEF\xBB\xBF", 0) == 0)
                expected.erase(0, 3);
            text.SetLinkedNXHset(&target);
            const std::string got = PlainText(first);
            EXPECT_EQ(Words(got), Words(expected)) << input << "\n--- ours:\n" << got << "\n--- office:\n" << expected;
        }
    }
    if (!office)
        std::cout << "[   NOTE   ] LibreOffice is not installed: its RTF and its text were not compared\n";
}


TEST_F(RtfImport, CorpusKeepsEveryWordLibreOfficeReads)
{
    const std::vector<std::string> files = CorpusFiles(".rtf");
    ASSERT_GE(files.size(), 14u);
    for (const std::string& input : files) {
        const bool russian = input.find("/ruso.") != std::string::npos;
        TNXHset target;
        target.SetFontCharSet(russian ? 204 : 0);
        TNXHtortf reader;
        reader.SetLinkedNXHset(&target);
        const int32_t first = reader.ImportFiles({input}, false);
        ASSERT_GE(first, 0) << input;
        text.SetLinkedNXHset(&target);
        const std::string got = PlainText(first, russian ? 1251 : 1252);
        const std::string expected = WithoutBom(tometest::readFile(QString::fromStdString(input + ".txt")).toStdString());
        std::string missing;
        EXPECT_TRUE(KeepsEveryWord(got, expected, missing))
            << input << ": \"" << missing << "\" is missing\n--- ours:\n" << got << "\n--- office:\n" << expected;
        // Only the body makes the page: a footer's page number read in the
        // page styles' table is no page of its own.
        for (int i = 0; i < target.ObjectCount(0); ++i) {
            TNXHoggetto* p = target.ObjectAt(0, i);
            if (p && !p->IsFree()) {
                EXPECT_NE(p->GetName(), "1") << input;
            }
        }
    }
}

TEST_F(RtfImport, CorpusWhereLibreOfficeReadsItLive)
{
    if (OfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed: the stored texts it read stand in for it";
    const std::vector<std::string> files = CorpusFiles(".rtf");
    const std::string textDir = folder + "/live";
    ASSERT_TRUE(OfficeConvert(files, "txt:Text (encoded):UTF8", textDir));
    for (const std::string& input : files) {
        const QString base = QFileInfo(QString::fromStdString(input)).completeBaseName();
        const std::string live = WithoutBom(tometest::readFile(QString::fromStdString(textDir) + "/" + base + ".txt").toStdString());
        const std::string stored = WithoutBom(tometest::readFile(QString::fromStdString(input + ".txt")).toStdString());
        EXPECT_EQ(Words(live), Words(stored)) << input;
    }
}

TEST_F(RtfImport, LineBreaksKeepWordsApart)
{
    const std::string m = Body(kHead + "\\pard\\plain Calle Mayor 12\\line 37001 Salamanca\\line Tel. 923\\par\n"
                                       "\\trowd\\cellx2000\\cellx4000 \\pard\\intbl Cien a\\'f1os\\line de soledad\\cell "
                                       "18,50\\cell \\row\n\\pard fin\\par}");
    EXPECT_NE(m.find("Calle Mayor 12<Z S0 "), std::string::npos) << m;
    EXPECT_NE(m.find(">37001 Salamanca<Z S0 "), std::string::npos) << m;
    EXPECT_NE(m.find(">Tel. 923"), std::string::npos) << m;
    EXPECT_NE(m.find(">Cien a\xF1os<Z S0 "), std::string::npos) << m;
    EXPECT_NE(m.find(">de soledad<T>"), std::string::npos) << m;
    // Both lines stay in the first cell.
    TNXHoggetto* table = book.ObjectAt(8, book.ObjectCount(8) - 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CellTexts(m, *table), (std::vector<std::string>{"Cien a\xF1os de soledad", "18,50"}));
}

TEST_F(RtfImport, MergedCellsStayInTheirColumns)
{
    const std::vector<std::string> files = {CorpusFolder().toStdString() + "/horario.lo.rtf",
                                            CorpusFolder().toStdString() + "/turnos.lo.rtf"};
    const std::vector<std::vector<std::string>> expected = {
        {"Hora", "Lunes", "Martes", "Importe", "9:00", "Matem\xE1ticas juntas", "", "10,00", "10:00", "Historia",
         "F\xEDsica", "12,50", "11:00", "Recreo largo", "", "0,00", "Total", "uno", "dos", "22,50"},
        {"D\xED" "a", "Ma\xF1" "ana", "Tarde", "S\xE1" "bado", "Ana", "Luis", "", "Marta", "Pedro", "Domingo", "Sara",
         "Juan"}};
    for (size_t k = 0; k < files.size(); ++k) {
        TNXHset target;
        target.SetFontCharSet(0);
        TNXHtortf reader;
        reader.SetLinkedNXHset(&target);
        const int32_t first = reader.ImportFiles({files[k]}, false);
        ASSERT_GE(first, 0) << files[k];
        std::string m = target.FindObject(0, first)->ReadDataBytes();
        m = m.substr(0, m.find('\0'));
        TNXHoggetto* table = nullptr;
        for (int i = 0; i < target.ObjectCount(8); ++i)
            if (target.ObjectAt(8, i) && !target.ObjectAt(8, i)->IsFree())
                table = target.ObjectAt(8, i);
        ASSERT_NE(table, nullptr) << files[k];
        const int columns = k == 0 ? 4 : 3;
        EXPECT_EQ(table->Rec().Get(RecTable::Columns), columns) << files[k];
        EXPECT_EQ(table->Rec().Get(RecTable::Rows), static_cast<int>(expected[k].size()) / columns) << files[k];
        EXPECT_EQ(CellTexts(m, *table), expected[k]) << files[k] << "\n" << m;
        EXPECT_EQ(table->ReadDataBytes().size(), expected[k].size() * 4) << files[k];
    }
    // By hand: a first row of one cell over three columns, then three cells.
    const std::string m = Body(kHead + "\\trowd\\cellx6000 \\pard\\intbl t\\'edtulo\\cell \\row\n"
                                       "\\trowd\\cellx2000\\cellx4000\\cellx6000 \\pard\\intbl a\\cell b\\cell c\\cell \\row\n"
                                       "\\trowd\\cellx2000\\cellx6000 \\pard\\intbl d\\cell ef\\cell \\row\n\\pard fin\\par}");
    TNXHoggetto* table = book.ObjectAt(8, book.ObjectCount(8) - 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rec().Get(RecTable::Columns), 3);
    EXPECT_EQ(CellTexts(m, *table), (std::vector<std::string>{"t\xEDtulo", "", "", "a", "b", "c", "d", "ef", ""}));
}

// --- documents of tests/data/imports (made by its make.sh) ------------------------------

namespace {

std::string ImportsDocument(const char* name)
{
    return (qEnvironmentVariable("TOME_TEST_DATA") + "/imports/" + name).toStdString();
}

} // namespace

// LibreOffice writes the bullets that a word processor drew in the Symbol
// font at its private code point with a "?" fallback, and an emoji as two
// halves: the import shows a bullet where LibreOffice does, and one "?" for
// each emoji, which the Western code page cannot hold.
TEST_F(RtfImport, SymbolFontBulletsAndEmojiAsLibreOfficeShowsThem)
{
    const std::string input = ImportsDocument("lista.lo.rtf");
    const std::string office = WithoutBom(tometest::readFile(QString::fromStdString(input + ".txt")).toStdString());
    const QString shown = QString::fromStdString(office);
    const auto bullets = shown.count(QChar(0x2022));
    int beyond16Bits = 0;
    for (const char32_t c : shown.toUcs4())
        beyond16Bits += c > 0xFFFF ? 1 : 0;
    ASSERT_EQ(bullets, 5);
    ASSERT_EQ(beyond16Bits, 2);

    TNXHset target;
    target.SetFontCharSet(0);
    htmlfixtures::NewPage(target, "Portada", "<Z S0 >Texto");
    TNXHtortf reader;
    reader.SetLinkedNXHset(&target);
    const int32_t first = reader.ImportFiles({input}, false);
    ASSERT_GE(first, 0);
    text.SetLinkedNXHset(&target);
    const std::string got = PlainText(first);
    EXPECT_EQ(QString::fromStdString(got).count(QChar(0x2022)), bullets) << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), '?'), beyond16Bits) << got;
    EXPECT_EQ(reader.ReplacedCharacters, beyond16Bits);
    std::string missing;
    EXPECT_TRUE(tometest::KeepsEveryWord(got, office, missing)) << missing << "\n" << got;
}

// A word processor writes a right-to-left run with the font associated
// with it ("\af") beside the run's own: the run's bytes are in the code page
// of that font, and the run shows in it. The text is read through the code
// page reference table.
TEST_F(RtfImport, RightToLeftRunsTakeTheAssociatedFont)
{
    const std::string input = ImportsDocument("hebreo.word.rtf");
    const std::string hebrew1 = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";                       // shalom
    const std::string hebrew2 = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";                       // olam
    for (const bool newBook : {true, false}) {
        SCOPED_TRACE(newBook ? "a new book" : "a Hebrew book with text");
        TNXHset target;
        target.SetFontCharSet(newBook ? 0 : 177);
        if (!newBook)
            htmlfixtures::NewPage(target, "Portada", "<Z S0 >Texto");
        TNXHtortf reader;
        reader.SetLinkedNXHset(&target);
        const int32_t first = reader.ImportFiles({input}, false);
        ASSERT_GE(first, 0);
        EXPECT_EQ(target.GetFontCharSet(), 177);
        const std::string m = target.FindObject(0, first)->ReadDataBytes();
        const tometest::CodePageReference table = tometest::ReadCodePageReference(1255);
        QString read;
        for (const unsigned char b : m.substr(0, m.find('\0'))) {
            const char32_t c = table[b].value_or(U'\uFFFD');
            read += QString::fromUcs4(&c, 1);
        }
        // Tags left out: the paragraphs' texts one after the other.
        read.remove(QRegularExpression("<[^>]*>"));
        EXPECT_EQ(read.toStdString(), "Saludo: " + hebrew1 + " y caf?." + hebrew1 + " " + hebrew2);
        EXPECT_EQ(reader.ReplacedCharacters, 1); // the Hebrew page has no "\xC3\xA9"
        // The run shows in the font that was associated with it.
        const size_t font = m.find("F\"Arial (Hebrew)\"");
        ASSERT_NE(font, std::string::npos) << m;
        EXPECT_EQ(m.substr(m.find('>', font) + 1, 4), "\xF9\xEC\xE5\xED") << m;
    }
}

} // namespace rtfImportTest
