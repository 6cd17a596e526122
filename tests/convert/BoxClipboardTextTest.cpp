// A text box's copy and paste with the program's own converters: the text
// on the clipboard is the selection in Unicode, without the converters'
// closing zero, and comes back as the book's bytes and paragraphs.
#include "../textengine/EditFixture.h"

#include "convert/uRegisterConvert.h"
#include "foundation/KoClipbrd.h"
#include "textengine/uNXHconvServices.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <gtest/gtest.h>

namespace boxClipboardTextTest {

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

TEST_F(BoxClipboardTextTest, RtfFromAWordProcessorPastesWithItsFormat)
{
    // A word processor offers its selection as RTF and as text: the RTF is
    // read, so the bold run and the accent come with it.
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(CF_KORTF), QByteArray("{\\rtf1\\ansi {\\b negrita} y m\\'e1s}"));
    data->setText(QString::fromUtf8("negrita y más"));
    QGuiApplication::clipboard()->setMimeData(data.release());
    Load("<Z S0 >[]");
    CaretAt(0, 1);
    box->PasteFromClipboard();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[negrita y m\xE1s]"}));
    EXPECT_TRUE(FontAt(0, 2).Style.Contains(fsBold)) << Markup();
    EXPECT_FALSE(FontAt(0, 10).Style.Contains(fsBold)) << Markup();
    EXPECT_EQ(Captions(), std::vector<std::string>{"Inserci\xF3n del clipboard "});

    // RTF data that is not RTF after all: the text offered beside it.
    data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(CF_KORTF), QByteArray("no es rtf"));
    data->setText(QString::fromUtf8("texto"));
    QGuiApplication::clipboard()->setMimeData(data.release());
    Load("<Z S0 >[]");
    CaretAt(0, 1);
    box->PasteFromClipboard();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[texto]"}));
}

TEST_F(BoxClipboardTextTest, PastedRtfWithATableAndAPictureIsOneUndoStep)
{
    QImage pixels(2, 2, QImage::Format_RGB32);
    pixels.fill(qRgb(5, 6, 7));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard {\\b uno}\\par"
                           "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
                           "\\pard {\\pict\\pngblip " + png.toHex() + "} fin\\par}";
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(CF_KORTF), rtf);
    QGuiApplication::clipboard()->setMimeData(data.release());
    Load("<Z S0 >[]");
    CaretAt(0, 1);
    const int picturesBefore = book.LiveObjectCount(16);
    box->PasteFromClipboard();
    EXPECT_EQ(Captions(), std::vector<std::string>{"Inserci\xF3n del clipboard "});
    const std::string markup = Markup();
    EXPECT_NE(markup.find("uno"), std::string::npos) << markup;
    EXPECT_NE(markup.find(">a<T>"), std::string::npos) << markup;
    EXPECT_NE(markup.find(">b<T>"), std::string::npos) << markup;
    EXPECT_NE(markup.find(" fin"), std::string::npos) << markup;
    // Both objects stand in the text with controls of the page.
    size_t objects = 0;
    for (size_t at = markup.find("<$FF"); at != std::string::npos; at = markup.find("<$FF", at + 1))
        ++objects;
    EXPECT_EQ(objects, 2u) << markup;
    EXPECT_EQ(book.LiveObjectCount(5), 1);

    book.UndoList().Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[]"}));
    EXPECT_EQ(book.LiveObjectCount(16), picturesBefore);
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

} // namespace boxClipboardTextTest
