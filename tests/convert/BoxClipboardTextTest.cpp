// A text box's copy and paste with the program's own converters: the text
// on the clipboard is the selection in Unicode, without the converters'
// closing zero, and comes back as the book's bytes and paragraphs.
#include "../textengine/EditFixture.h"

#include "convert/uRegisterConvert.h"
#include "foundation/KoClipbrd.h"
#include "textengine/uNXHconvServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <gtest/gtest.h>

using namespace edittest;

namespace {

class BoxClipboardTextTest : public EditTest {
protected:
    BoxClipboardTextTest() { RegisterConvertServices(); }
    ~BoxClipboardTextTest() override { TextServices::SetConverters(nullptr); }
};

} // namespace

TEST_F(BoxClipboardTextTest, CopiedTextAndRtfEndWithTheTextAndTextPastesBackAsParagraphs)
{
    Load("<Z S0 >el a\xF1o<Z S0 >dos \x80");
    Select({0, 3}, {1, 5});
    box->CopyToClipboard();
    QClipboard& clip = *QGuiApplication::clipboard();
    EXPECT_EQ(clip.text(), QString::fromUtf8("año\r\ndos €"));
    const QByteArray rtf = clip.mimeData()->data(QString::fromLatin1(CF_KORTF));
    ASSERT_FALSE(rtf.isEmpty());
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(rtf.endsWith('}')) << "no zero byte after the RTF";

    // Text alone on the clipboard, as another program leaves it.
    clip.setText(QString::fromUtf8("uno\r\nma\u00F1ana"));
    Load("<Z S0 >[]");
    CaretAt(0, 1);
    box->PasteFromClipboard();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[uno", "ma\xF1" "ana]"}));
    EXPECT_EQ(Captions(), std::vector<std::string>{"Inserci\xF3n del clipboard "});
}

TEST_F(BoxClipboardTextTest, RtfAndTextFromAWordProcessorPasteAsTheText)
{
    // A word processor offers its selection as RTF and as text; while the
    // RTF cannot be read, the text is what the user gets.
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(CF_KORTF), QByteArray("{\\rtf1\\ansi {\\b negrita} y m\\'e1s}"));
    data->setText(QString::fromUtf8("negrita y más"));
    QGuiApplication::clipboard()->setMimeData(data.release());
    Load("<Z S0 >[]");
    CaretAt(0, 1);
    box->PasteFromClipboard();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[negrita y m\xE1s]"}));
    EXPECT_EQ(Captions(), std::vector<std::string>{"Inserci\xF3n del clipboard "});
}

TEST_F(BoxClipboardTextTest, TextWithExtremeLengthsCopiesAsRtfWithinTheStoredRange)
{
    // A paragraph of a book with margins, indents and spacing at the ends
    // of 32 bits, in centimetres.
    Load("<Z S0 M0 L2147483647 I-2147483648 l2147483647 r2147483647 t2147483647 b-2147483648 >lejos"
         "<Z S0 M2 l-2147483648 >cerca");
    Select({0, 0}, {1, 5});
    box->CopyToClipboard();
    const QByteArray rtf = QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(CF_KORTF));
    ASSERT_FALSE(rtf.isEmpty());
    EXPECT_TRUE(rtf.contains("lejos"));
    // No value beyond what the stored range gives in twips.
    for (const char* word : {"\\li", "\\ri", "\\fi", "\\sb", "\\sa", "\\sl"}) {
        for (qsizetype at = rtf.indexOf(word); at >= 0; at = rtf.indexOf(word, at + 1)) {
            qsizetype end = at + qsizetype(std::strlen(word));
            if (end < rtf.size() && rtf[end] == '-')
                ++end;
            qsizetype digits = end;
            while (digits < rtf.size() && rtf[digits] >= '0' && rtf[digits] <= '9')
                ++digits;
            if (digits == end)
                continue; // another control word
            EXPECT_LE(rtf.mid(end, digits - end).toLongLong(), (1LL << 20) * 20) << word;
        }
    }
}
