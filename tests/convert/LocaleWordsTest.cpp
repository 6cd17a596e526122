// The converters on a Turkish and a German desktop read and write as on
// any other: character-set names and tag words in any case (the Turkish
// upper case of "i" is not "I"), lengths of style sheets with '.' as their
// decimal sign (the German one is ','), and the initial of a remark's
// author in an RTF file.
#include "convert/uHtmlImport.h"
#include "convert/uNXHexp_charset.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoHtml_attr.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "DesktopLocale.h"
#include "TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace localeWordsTest {

namespace {

class TSilentMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idYes; }
    int AskYesNoAll(const std::string&) override { return idYes; }
};

class TPlainMetrics : public TFontMetricsSource {
public:
    TTextMetrics GetTextMetrics(const std::string&) override
    {
        TTextMetrics m;
        m.tmHeight = 16;
        m.tmPitchAndFamily = 0x21;
        return m;
    }
};

std::string Utf8Of(const std::string& bytes, int codePage) { return platform::CodePageToUtf8(bytes, codePage); }

} // namespace

class ConvertInLocale : public ::testing::TestWithParam<tometest::TDesktopLocale> {
protected:
    ConvertInLocale()
    {
        BookServices::SetMessages(&messages);
        BookServices::SetFontMetrics(&metrics);
    }
    ~ConvertInLocale() override
    {
        BookServices::SetMessages(nullptr);
        BookServices::SetFontMetrics(nullptr);
    }

    TSilentMessages messages;
    TPlainMetrics metrics;
    std::string folder = tometest::newScratchSubdir("locale-words").toStdString();
};

TEST_P(ConvertInLocale, CharacterSetNamesInCapitals)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    EXPECT_EQ(CodePageOfCharSet("WINDOWS-1251"), 1251);
    EXPECT_EQ(CodePageOfCharSet("Windows-1250"), 1250);
    EXPECT_EQ(CodePageOfCharSet("ISO-8859-1"), 1252);
    EXPECT_EQ(DeclaredHtmlCharSet("<HTML><HEAD><META CHARSET=\"WINDOWS-1251\">"), "windows-1251");
    EXPECT_EQ(DeclaredHtmlCharSet("<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=ISO-8859-1\">"),
              "iso-8859-1");
    EXPECT_EQ(DeclaredHtmlCharSet("<?XML VERSION=\"1.0\" ENCODING=\"WINDOWS-1251\"?>"), "windows-1251");
}

// A Russian page that an old editor wrote in capitals, imported into a new
// book: the book takes the page's code page and the words come in whole.
TEST_P(ConvertInLocale, ImportedPageInItsDeclaredCodePage)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    TNXHset book;
    book.NewBook();
    book.SetFontCharSet(0);
    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&book);
    const std::string file = folder + "/pagina.htm";
    tometest::writeFile(QString::fromStdString(file),
                        "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=WINDOWS-1251\">"
                        "</HEAD><BODY><P>\xC4\xE0 \xED\xE5\xF2"
                        "</P></BODY></HTML>");
    const int32_t page = conv.ImportFiles({file}, false);
    const TNXHoggetto* imported = book.FindObject(0, page);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(BookCodePage(&book), 1251);
    std::string markup = imported->ReadDataBytes();
    while (!markup.empty() && markup.back() == '\0')
        markup.pop_back();
    EXPECT_NE(Utf8Of(markup, BookCodePage(&book)).find("Да нет"), std::string::npos) << markup;
}

TEST_P(ConvertInLocale, StyleSheetLengthsReadWithTheirDecimalSign)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    // Pixels at 96 per inch, worked out by hand: 2.54 cm make an inch, 72
    // points make one.
    const struct {
        const char* value;
        int pixels;
    } lengths[] = {{"2.5cm", 94}, {"0.5in", 48}, {"1,5cm", 57}, {"7.5pt", 10},
                   {"-0.25in", -24}, {"12.4px", 12}, {".5in", 48}, {"12.5mm", 47}};
    for (const auto& l : lengths)
        EXPECT_EQ(CssLengthPixels(l.value), l.pixels) << l.value;
}

TEST_P(ConvertInLocale, RemarkAuthorsInitialInAnRtfFile)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    TNXHset book;
    TNXHtortf conv;
    conv.SetLinkedNXHset(&book);
    const struct {
        const char* author;
        const char* initial;
    } cases[] = {{"ines", "I"}, {"ignacio", "I"}, {"Isabel", "I"}, {"luis", "L"}};
    for (const auto& c : cases) {
        TNXHoggetto* remark = book.NewObject(TOggettiHel::shortObj);
        remark->SetSubtype(10);
        remark->SetMemoryData(std::make_unique<TMemoryStream>(std::string(c.author) + "\r\nnota"));
        TMemoryStream source("<Z S0 >a" + MarkupReference(static_cast<uint32_t>(remark->GetId())) + "b" +
                             std::string(1, '\0'));
        TMemoryStream out;
        conv.WriteBody(source, out, 0);
        const std::string rtf = out.TakeBytes();
        EXPECT_NE(rtf.find(std::string("{\\*\\atnid ") + c.initial + "}{\\*\\atnauthor " + c.author + "}"),
                  std::string::npos)
            << rtf;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ConvertInLocale, ::testing::ValuesIn(tometest::desktopLocales()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace localeWordsTest
