// The converters as the text engine reaches them once the program has
// registered them: a selection's markup to plain text and RTF, and pasted
// text to selection data.
#include "convert/uRegisterConvert.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"
#include "textengine/uNXHconvServices.h"

#include <gtest/gtest.h>

namespace convertServicesTest {

namespace {

class ConvertServicesTest : public ::testing::Test {
protected:
    ConvertServicesTest() { RegisterConvertServices(); }
    ~ConvertServicesTest() override { TextServices::SetConverters(nullptr); }

    std::unique_ptr<TSelectionConverter> Make(TSelectionConverterKind kind)
    {
        TSelectionConverterFactory* factory = TextServices::Converters();
        return factory ? factory->MakeConverter(kind, &book, nullptr, nullptr) : nullptr;
    }
    std::string Convert(TSelectionConverterKind kind, const std::string& markup)
    {
        auto converter = Make(kind);
        std::string bytes = markup;
        bytes += '\0';
        TMemoryStream source(bytes);
        TMemoryStream out;
        converter->ConvertToStream(source, out);
        return out.Bytes();
    }

    TNXHset book;
};

} // namespace

TEST_F(ConvertServicesTest, TheSelectionBecomesTextOrRtf)
{
    EXPECT_EQ(Convert(TSelectionConverterKind::PlainText, "<Z S0 >one<Z S0 >two"), std::string("one\r\ntwo") + '\0');
    std::string rtf = Convert(TSelectionConverterKind::Rtf, "<Z S0 >one<Z S0 >two");
    if (!rtf.empty() && rtf.back() == '\0')
        rtf.pop_back(); // the clipboard's closing zero
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    EXPECT_NE(rtf.find("one"), std::string::npos);
    EXPECT_EQ(rtf.back(), '}');
}

TEST_F(ConvertServicesTest, PastedTextBecomesSelectionData)
{
    auto paste = [&](bool wrap, int32_t style) {
        TMemoryStream out;
        Make(TSelectionConverterKind::PlainText)->ImportToClipboardStream("a\r\nb", out, wrap, style);
        return out.Bytes();
    };
    const std::string plain = paste(false, 3);
    EXPECT_EQ(plain.substr(0, 4), std::string("\1\0\0\0", 4));
    EXPECT_NE(plain.find(std::string("<Z S3 >a<Z S3 >b") + '\0'), std::string::npos);

    // Wrapping puts the lines into the style "Code", made once.
    const std::string wrapped = paste(true, 3);
    const int code = book.FindStyleIndex("Code");
    ASSERT_GE(code, 0);
    const std::string tag = "<Z S" + std::to_string(code) + " >";
    EXPECT_NE(wrapped.find(tag + "a" + tag + "b"), std::string::npos);
}

} // namespace convertServicesTest
