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
