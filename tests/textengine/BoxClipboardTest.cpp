// A text box and the clipboard: copy, cut and paste through the real Qt
// clipboard in each format, the order in which paste takes what is
// offered, damaged data of the program's own format from outside, the
// paste's progress form, and the reading program.
#include "EditFixture.h"

#include "book/uNXHset.h"
#include "foundation/KoClipbrd.h"
#include "foundation/KoTimer.h"
#include "foundation/u3timeElapse.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHbox_clip.h"
#include "textengine/uNXHconvServices.h"

#include <QBuffer>
#include <algorithm>
#include <cstdio>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <functional>
#include <gtest/gtest.h>

namespace boxClipboardTest {

using namespace edittest;

namespace {

// The caption is in the book's single-byte code page, where \xF3 is the accented o. The letter n
// after it is no hex digit, so the escape ends there.
const char* const kPaste = "Inserci\xF3n del clipboard ";
const char* const kStreamError = "Errore leggendo dati da stream!";

// Plain text out: the characters of the markup, paragraphs apart by CR LF,
// and a zero byte.
std::string MarkupText(const std::string& markup)
{
    // The text runs up to the first zero byte, so a terminator carried by the markup does not get
    // into the result.
    std::string out;
    bool first = true;
    for (size_t i = 0; i < markup.size() && markup[i] != '\0'; ++i) {
        if (markup[i] != '<') {
            out += markup[i];
            continue;
        }
        // Each "<Z" tag opens a paragraph, and the separator goes before every one but the first:
        // "<Z S0 >uno<Z S0 >dos" gives "uno", CR LF, "dos", with nothing after the last.
        if (i + 1 < markup.size() && markup[i + 1] == 'Z') {
            if (!first)
                out += "\r\n";
            first = false;
        }
        // Jumps to the closing bracket, and the loop's ++i then steps past it, so a tag adds no
        // characters of its own. A tag that is never closed must end the loop, because ++i on npos
        // would wrap to 0 and start the scan over for ever.
        i = markup.find('>', i);
        if (i == std::string::npos)
            break;
    }
    return out;
}

// Text in: one paragraph of the text, as the selection data a converter
// gives. RTF in: the paragraph "rtf" for "{\\rtf1 ok}", nothing for any
// other RTF (as a reader that cannot read it).
class ClipConverter : public TSelectionConverter {
public:
    // The log and the hook are held by reference and belong to the factory, so a converter must
    // not outlive the factory that made it.
    ClipConverter(bool rtf, std::vector<std::string>& log, std::function<void()>& during)
        : m_rtf(rtf), m_log(log), m_during(during)
    {
    }
    void ConvertToStream(TMemoryStream& source, TStream& destination) override
    {
        const std::string text = MarkupText(source.ReadBytes(source.Remaining()));
        // As the program's converters do, with the clipboard's zero byte.
        destination.WriteBytes(m_rtf ? "{\\rtf1 " + text + "}" : text);
        // Tests that read the clipboard back expect the text without this byte, so the copy has to
        // take it off before it offers the format.
        destination.WriteByte(0);
    }
    void ImportToClipboardStream(const std::string& source, TStream& destination, bool wrap, int32_t) override
    {
        std::string entry = m_rtf ? "rtf in: " : "text in: ";
        entry += source;
        if (wrap)
            entry += " (wrapped)";
        // Logged before the hook runs and before RTF is refused, so imports also shows the
        // attempts that gave nothing.
        m_log.push_back(entry);
        if (m_during)
            m_during();
        // Leaving the destination empty is how this converter says it could not read the source.
        // The paste then goes on to the text, if there is one.
        if (m_rtf && source != "{\\rtf1 ok}")
            return;
        // From here on the bytes have the same layout as NativeText: five integers, one paragraph
        // of markup and a closing zero byte.
        destination.WriteInteger(1);
        destination.WriteInteger(0);
        destination.WriteInteger(0);
        destination.WriteInteger(0);
        destination.WriteInteger(1);
        // The source goes into the markup as it is, so the texts offered in these tests must not
        // contain an angle bracket.
        destination.WriteBytes("<Z S0 >" + (m_rtf ? std::string("rtf") : source));
        destination.WriteByte(0);
    }

private:
    bool m_rtf;
    std::vector<std::string>& m_log;
    std::function<void()>& m_during;
};

// Registers itself as the converter factory for as long as it lives. As a fixture member it serves
// one test and is taken out again before the next begins.
class ClipConverters : public TSelectionConverterFactory {
public:
    ClipConverters() { TextServices::SetConverters(this); }
    ~ClipConverters() override { TextServices::SetConverters(nullptr); }
    std::unique_ptr<TSelectionConverter> MakeConverter(TSelectionConverterKind kind, TNXHset*, TNXHtesto*,
                                                       TNXHundoIndiciList*) override
    {
        // Each request makes a new converter, but all of them share the log and the hook, so
        // imports keeps the order of attempts across RTF and text.
        return std::make_unique<ClipConverter>(kind == TSelectionConverterKind::Rtf, imports, during);
    }
    std::vector<std::string> imports;
    // Runs inside an import (a slow paste).
    std::function<void()> during;
};

// Stands in for the view around the box: it chooses wrapper mode, supplies a picture on request
// and records what the box asked of it.
class ClipView : public EditView {
public:
    using EditView::EditView;
    bool WrapperMode() const override { return wrap; }
    void SelectControl(QWidget* control) override
    {
        selected = control;
        ++selections;
    }
    void DoImageFromClip(QObject* control, TNXHoggetto*& object) override
    {
        asked = control;
        // The timer has to be sampled here, during the call, since after the paste it would be
        // stopped anyway.
        timerOnWhenAsked = BoxClipboard::ProgressTimer()->Enabled();
        object = picture;
    }
    bool wrap = false;
    QWidget* selected = nullptr;
    int selections = 0;
    QObject* asked = nullptr;
    // Starts as true, so that a check for false can pass only if the view was really asked.
    bool timerOnWhenAsked = true;
    TNXHoggetto* picture = nullptr;
};

QClipboard& Clip() { return *QGuiApplication::clipboard(); }

// The names are sorted, so the expected lists do not depend on the order in which the clipboard
// reports them. An empty clipboard gives an empty list.
std::vector<std::string> Formats()
{
    std::vector<std::string> out;
    if (const QMimeData* data = Clip().mimeData())
        for (const QString& f : data->formats())
            out.push_back(f.toStdString());
    std::sort(out.begin(), out.end());
    return out;
}

// A format that is not there gives an empty string, so taking the first four bytes of the result
// fails the comparison and does not throw.
std::string Bytes(const std::string& format)
{
    const QByteArray b = Clip().mimeData()->data(QString::fromLatin1(format.c_str()));
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Puts data on the clipboard as another program would.
void Offer(const std::vector<std::pair<std::string, std::string>>& formats, const QImage& image = {})
{
    auto* data = new QMimeData; // the clipboard takes it
    // Text goes in as UTF-8 through setText, as Qt expects of any program. The other formats are
    // raw bytes, so zero bytes and damaged data arrive unchanged.
    for (const auto& [format, bytes] : formats) {
        if (format == CF_TEXT)
            data->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        else
            data->setData(QString::fromLatin1(format.c_str()),
                          QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // The default argument is a null image, which leaves the image format out altogether.
    if (!image.isNull())
        data->setImageData(image);
    Clip().setMimeData(data);
}

// Four bytes with the lowest first, as the selection data stores its integers: 1000 (0x3E8)
// becomes E8 03 00 00. The cast to unsigned keeps the shift well defined for negative values.
std::string Int(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// The selection data of one plain paragraph.
std::string NativeText(const std::string& text)
{
    // The first integer is the kind, then come the counts of links and of objects. For "x" the
    // whole is 20 bytes of integers, 7 of tag, the letter and the zero byte, 29 in all.
    return Int(1) + Int(0) + Int(0) + Int(0) + Int(1) + "<Z S0 >" + text + std::string(1, '\0');
}

// Member order matters here: the page is destroyed first and takes the box with it, while the
// view, measurer, book and converters it refers to still exist.
class BoxClipboardTest : public ::testing::Test {
protected:
    BoxClipboardTest()
    {
        PlainStyle(book.FindObject(17, 0), 0x04);
        book.UndoList().SetDepth(20);
        controls.book = &book;
        controls.measurer = &measurer;
        controls.page = &page;
        box = new TNXHbox(&page, &book, &measurer);
        box->SetPage(&page);
        box->Model().SetBounds(0, 0, 200, 10);
        // The clipboard is shared by the whole process, so what an earlier test left there would
        // otherwise be seen by this one.
        Clip().clear();
    }

    // Replaces the whole text of the box from markup, then puts the caret at the start and empties
    // the undo list. The clipboard is not touched, so a test can copy, load another text and
    // paste.
    void Load(const std::string& markup)
    {
        std::string bytes = markup;
        bytes += '\0';
        TMemoryStream s(bytes);
        box->Model().Clear();
        for (;;) {
            // Reading ends when the reader reports the last paragraph. The position check ends it
            // too when a call consumes nothing, which would otherwise add paragraphs without end.
            const int64_t before = s.Position();
            TNXHparag& p = box->Model().AddParagraph();
            if (ReadParagraphMarkup(p, s, 0) || s.Position() == before)
                break;
        }
        box->Model().LayoutAll();
        // The old selection may point at paragraphs that no longer exist, so it is reset once the
        // new text is laid out.
        box->StoreSelection({0, 0}, {0, 0});
        // Captions and undo counts then show only what the test does after loading.
        book.UndoList().Clear();
    }
    // An embedded object takes up one character and appears here as a space, so "a b" can mean an
    // object between a and b.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (int i = 0; i < box->Model().ParagraphCount(); ++i)
            out.push_back(box->Model().Paragraph(i).text);
        return out;
    }
    std::string Markup()
    {
        TMemoryStream s;
        WriteBoxParagraphs(box->Model(), s);
        return s.Bytes();
    }
    // Positions count from zero and the end is exclusive: {0, 0} to {0, 3} in "uno dos" is "uno".
    void Select(TNXHcharPos from, TNXHcharPos to) { box->StoreSelection(from, to); }
    // Equal ends mean a caret with no selection.
    void CaretAt(int paragraph, int character) { Select({paragraph, character}, {paragraph, character}); }
    std::vector<std::string> Captions() { return book.UndoList().UndoCaptions(); }

    CountingMessages messages;
    NumberedControls controls;
    ClipConverters converters;
    TNXHset book;
    TFixedTextMeasurer measurer;
    ClipView view{book};
    EditPage page{view};
    TNXHbox* box; // child of the page
};

} // namespace

// --- copy and paste ------------------------------------------------------------------

TEST_F(BoxClipboardTest, ACopyOffersEveryFormatAndPastesBackInTheProgramsOwnForm)
{
    Load("<Z S0 >uno <Y y1 >negrita<Y > fin<Z S0 >dos");
    // Starts at the n of "negrita" and ends after "do", so the copy holds a formatted run and a
    // paragraph break.
    Select({0, 4}, {1, 2});
    box->CopyToClipboard();

    EXPECT_EQ(Formats(), (std::vector<std::string>{CF_KOOBJECTS, CF_KOORIGIN, CF_TEXT, CF_KORTF}));
    EXPECT_EQ(Clip().text().toStdString(), "negrita fin\r\ndo");
    EXPECT_EQ(Bytes(CF_KORTF), "{\\rtf1 negrita fin\r\ndo}");
    // Kind 1 marks a text selection. A picture copied from the page carries kind 3.
    EXPECT_EQ(Bytes(CF_KOOBJECTS).substr(0, 4), Int(1));
    EXPECT_EQ(view.selected, box);
    EXPECT_TRUE(Captions().empty()) << "a copy changes nothing";

    // Pasted at the start of the text: the bold run comes back with it.
    CaretAt(1, 3);
    box->PasteFromClipboard();
    // The first copied paragraph joins the one with the caret, and the second becomes a paragraph
    // of its own.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"uno negrita fin", "dosnegrita fin", "do"}));
    EXPECT_NE(Markup().find("<Z S0 >dos<Y y1 >negrita"), std::string::npos) << Markup();
    EXPECT_EQ(Captions(), std::vector<std::string>{kPaste});
    EXPECT_TRUE(converters.imports.empty()) << "neither RTF nor text was read";
    EXPECT_TRUE(messages.errors.empty());

    // A paste over two paragraphs is a single undo step, so one Undo removes both parts.
    book.UndoList().Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"uno negrita fin", "dos"}));
}

TEST_F(BoxClipboardTest, TextTravelsInTheBooksCodePage)
{
    // \x80 is the euro sign in this code page, one byte and one character, which is why the
    // selection below ends at 7.
    Load("<Z S0 >a\xF1o \x80 5");
    Select({0, 0}, {0, 7});
    box->CopyToClipboard();
    EXPECT_EQ(Clip().text(), QString::fromUtf8("año € 5"));

    // Text another program put there comes in as the book's bytes.
    Offer({{CF_TEXT, "ñandú"}});
    Load("<Z S0 >xy");
    CaretAt(0, 1);
    box->PasteFromClipboard();
    // The literal is split because the a of "and" is a hex digit and would be taken into the \xF1
    // escape.
    EXPECT_EQ(converters.imports, std::vector<std::string>{"text in: \xF1" "and\xFA"});
    EXPECT_EQ(Texts(), std::vector<std::string>{"x\xF1" "and\xFAy"});
    EXPECT_EQ(Captions(), std::vector<std::string>{kPaste});
}

TEST_F(BoxClipboardTest, PasteTakesTheFirstOfWhatIsOffered)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> formats;
        bool withImage;
        std::vector<std::string> texts;
        std::vector<std::string> imports;
        bool pictureAsked;
    };
    // Each case pastes between the a and the b of "ab", so texts shows what was inserted and
    // imports which converters were tried, in order.
    const std::vector<Case> cases = {
        {"own data before RTF and text", {{CF_KOOBJECTS, NativeText("nat")}, {CF_KORTF, "{\\rtf1 r}"}, {CF_TEXT, "t"}},
         true, {"anatb"}, {}, false},
        {"the own picture format when there is no objects format",
         {{CF_KOPICTURE, NativeText("pic")}, {CF_TEXT, "t"}}, false, {"apicb"}, {}, false},
        {"empty own data counts as absent", {{CF_KOOBJECTS, ""}, {CF_TEXT, "t"}}, false, {"atb"}, {"text in: t"},
         false},
        {"a picture before RTF and text", {{CF_KORTF, "{\\rtf1 r}"}, {CF_TEXT, "t"}}, true, {"a b"}, {}, true},
        {"RTF before text, and the text is not taken too", {{CF_KORTF, "{\\rtf1 ok}"}, {CF_TEXT, "t"}}, false,
         {"artfb"}, {"rtf in: {\\rtf1 ok}"}, false},
        {"RTF that cannot be read gives way to the text", {{CF_KORTF, "{\\rtf1 r}"}, {CF_TEXT, "t"}}, false,
         {"atb"}, {"rtf in: {\\rtf1 r}", "text in: t"}, false},
        {"RTF that cannot be read, alone", {{CF_KORTF, "{\\rtf1 r}"}}, false, {"ab"}, {"rtf in: {\\rtf1 r}"}, false},
        {"text", {{CF_TEXT, "t"}}, false, {"atb"}, {"text in: t"}, false},
        {"nothing usable", {{"application/x-other", "zz"}}, false, {"ab"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load("<Z S0 >ab");
        CaretAt(0, 1);
        converters.imports.clear();
        // A new picture for each case, since a paste may put the view's object into the text,
        // which the next Load clears.
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        view.picture = picture;
        view.asked = nullptr;
        Offer(c.formats, c.withImage ? image : QImage());
        box->PasteFromClipboard();
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(converters.imports, c.imports);
        EXPECT_EQ(view.asked != nullptr, c.pictureAsked);
        if (c.pictureAsked) {
            EXPECT_EQ(view.asked, box);
            EXPECT_FALSE(view.timerOnWhenAsked) << "the progress timer stops before the view is asked";
            // The very object the view handed over is in the text, not a copy of it.
            EXPECT_EQ(box->Model().Paragraph(0).ObjectOf(1), picture);
        }
        EXPECT_EQ(view.selected, box);
    }
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(BoxClipboardTest, AWrapperViewCopiesAndPastesTextOnly)
{
    view.wrap = true;
    Load("<Z S0 >uno<Z S0 >dos");
    // Takes "no" from the first paragraph and "d" from the second, so the separator is tested as
    // well.
    Select({0, 1}, {1, 1});
    box->CopyToClipboard();
    EXPECT_EQ(Formats(), std::vector<std::string>{CF_TEXT});
    EXPECT_EQ(Clip().text().toStdString(), "no\r\nd");

    // The program's own data and RTF would both win in an ordinary view, so the text shows that
    // wrapper mode skips them.
    Offer({{CF_KOOBJECTS, NativeText("nat")}, {CF_KORTF, "{\\rtf1 r}"}, {CF_TEXT, "t"}});
    CaretAt(1, 0);
    box->PasteFromClipboard();
    EXPECT_EQ(converters.imports, std::vector<std::string>{"text in: t (wrapped)"});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"uno", "tdos"}));

    // Without text a wrapper view pastes nothing.
    converters.imports.clear();
    Offer({{CF_KOOBJECTS, NativeText("nat")}, {CF_KORTF, "{\\rtf1 r}"}});
    box->PasteFromClipboard();
    EXPECT_TRUE(converters.imports.empty());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"uno", "tdos"}));
}

TEST_F(BoxClipboardTest, DamagedOwnDataInsertsNothingAndNoOtherFormatIsTried)
{
    const std::string oneParagraph = NativeText("x");
    struct Case {
        const char* what;
        std::string data;
        bool reported; // damaged data of the right kind is reported
    };
    // Data too short to hold a kind, or of a kind that is not accepted, is passed over silently.
    // Once the kind is right, anything that does not fit is a stream error. The last case keeps 24
    // of 29 bytes, which ends inside the tag at "<Z S".
    const std::vector<Case> cases = {
        {"shorter than its kind", std::string("\x01\x00", 2), false},
        {"another kind", Int(2) + oneParagraph.substr(4), false},
        {"a count of links it cannot hold", Int(1) + Int(0x7FFFFFFF) + Int(0) + Int(0) + Int(1), true},
        {"a count of objects it cannot hold", Int(1) + Int(0) + Int(1000) + std::string(20, '\0'), true},
        {"an object block whose lengths lie",
         Int(1) + Int(0) + Int(1) + Int(5) + Int(3) + std::string(1, '\x05') + std::string(2000, 'z'), true},
        {"cut inside the markup", oneParagraph.substr(0, 24), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load("<Z S0 >ab");
        CaretAt(0, 1);
        messages.errors.clear();
        converters.imports.clear();
        // RTF and text are offered as well, so a fall back to either would show in imports. Only
        // empty own data counts as absent; damaged data ends the paste.
        Offer({{CF_KOOBJECTS, c.data}, {CF_KORTF, "{\\rtf1 r}"}, {CF_TEXT, "t"}});
        box->PasteFromClipboard();
        EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
        // The failed paste must leave no undo step, or Undo would offer to take back nothing.
        EXPECT_TRUE(Captions().empty());
        EXPECT_TRUE(converters.imports.empty());
        EXPECT_EQ(messages.errors, c.reported ? std::vector<std::string>{kStreamError} : std::vector<std::string>{});
    }
}

TEST_F(BoxClipboardTest, CutCopiesAndDeletesAsOneUndoStep)
{
    Load("<Z S0 >uno dos tres");
    // Characters 4 to 8 are "dos " with its trailing space, so what remains has a single space
    // between the words.
    Select({0, 4}, {0, 8});
    box->CutToClipboard();
    EXPECT_EQ(Texts(), std::vector<std::string>{"uno tres"});
    EXPECT_EQ(Clip().text().toStdString(), "dos ");
    EXPECT_TRUE(Clip().mimeData()->hasFormat(QString::fromLatin1(CF_KOOBJECTS)));
    ASSERT_EQ(book.UndoList().UndoCount(), 1);
    book.UndoList().Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"uno dos tres"});

    // What was cut pastes back.
    Load("<Z S0 >ab");
    CaretAt(0, 2);
    box->PasteFromClipboard();
    EXPECT_EQ(Texts(), std::vector<std::string>{"abdos "});
}

TEST_F(BoxClipboardTest, ACopiedPictureGoesOnTheClipboardAsAnImageToo)
{
    // A real PNG is needed, because the copy has to decode the stored bytes to offer an image.
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    TNXHoggetto* stored = book.NewObject(TOggettiHel::immagine);
    stored->SetMemoryData(std::make_unique<TMemoryStream>(std::string(png.constData(), size_t(png.size()))));
    stored->SetName("pic");
    auto* picture = new TNXHoggetto; // the box's text owns it once loaded
    picture->SetOwner(&book);
    picture->SetType(TOggettiHel::immagineNew);
    picture->InitAsNew();
    // The picture's record holds only the index of the stored object, and the image bytes stay
    // with that object.
    picture->Rec().Set(RecPicture::MainImage, stored->Index());
    picture->CreateControl(page.ControlPage());
    char mark[16];
    // The mark names the object by its control number in six hex digits, so the control must exist
    // before the text is loaded. Number 1 gives "<$FF000001>", 11 characters and the zero byte,
    // which fits in 16.
    std::snprintf(mark, sizeof mark, "<$FF%06x>", static_cast<unsigned>(picture->GetControlNumber()));
    Load(std::string("<Z S0 >x") + mark + "y");

    // The object counts as one character between x and y, so three characters cover everything.
    Select({0, 0}, {0, 3});
    box->CopyToClipboard();
    ASSERT_TRUE(Clip().mimeData()->hasImage());
    // The size of the stored PNG shows that the clipboard image comes from the object's own data.
    EXPECT_EQ(qvariant_cast<QImage>(Clip().mimeData()->imageData()).size(), QSize(5, 4));
    EXPECT_TRUE(Clip().mimeData()->hasFormat(QString::fromLatin1(CF_KOOBJECTS)));
    EXPECT_TRUE(Clip().mimeData()->hasText());

    // The program's own data goes before the picture.
    Load("<Z S0 >ab");
    CaretAt(0, 1);
    box->PasteFromClipboard();
    EXPECT_EQ(view.asked, nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"ax yb"});
    // In "ax yb" the object is at character 2, after the old a and the pasted x.
    EXPECT_NE(box->Model().Paragraph(0).ObjectOf(2), nullptr);
}

TEST_F(BoxClipboardTest, APictureObjectCopiedFromThePagePastesAsAnEmbeddedObject)
{
    TNXHoggetto* stored = book.NewObject(TOggettiHel::immagine);
    stored->SetMemoryData(std::make_unique<TMemoryStream>(std::string("image bytes")));
    // The test itself owns this picture, as it is never part of a text. It is released at the end
    // of the test body, before the fixture's page and book.
    auto owned = std::make_unique<TNXHoggetto>(); // a picture on the page, with its control
    TNXHoggetto* picture = owned.get();
    picture->SetOwner(&book);
    picture->SetType(TOggettiHel::immagineNew);
    picture->InitAsNew();
    picture->Rec().Set(RecPicture::MainImage, stored->Index());
    picture->CreateControl(page.ControlPage());
    picture->CopyImageToClipboard();
    ASSERT_EQ(Bytes(CF_KOOBJECTS).substr(0, 4), Int(3));

    Load("<Z S0 >ab");
    CaretAt(0, 1);
    box->PasteFromClipboard();
    ASSERT_EQ(Texts(), std::vector<std::string>{"a b"});
    TNXHoggetto* pasted = box->Model().Paragraph(0).ObjectOf(1);
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, picture) << "a copy of its own";
    EXPECT_EQ(pasted->Type(), T(TOggettiHel::immagineNew));
    // The pasted object is new, but it refers to the same stored image, so the image bytes are not
    // duplicated within the book.
    EXPECT_EQ(pasted->Rec().Get(RecPicture::MainImage), stored->Index());
    EXPECT_EQ(Captions(), std::vector<std::string>{kPaste});
}

// --- the progress form -------------------------------------------------------------------

TEST_F(BoxClipboardTest, OnlyAPasteThatTakesLongShowsTheProgressForm)
{
    Load("<Z S0 >ab");
    CaretAt(0, 1);
    Offer({{CF_TEXT, "t"}});
    box->PasteFromClipboard();
    EXPECT_EQ(Texts(), std::vector<std::string>{"atb"});
    EXPECT_EQ(BoxClipboard::ProgressForm(), nullptr);
    EXPECT_FALSE(BoxClipboard::ProgressTimer()->Enabled());
    EXPECT_EQ(BoxClipboard::ProgressTimer()->Interval(), 200);

    // Two shared ticks (200 ms) pass while the text is converted.
    QString caption, line;
    bool visible = false;
    // Runs inside the text import, in the middle of the paste. The ticks are given by hand, so the
    // result does not depend on the speed of the machine.
    converters.during = [&]() {
        TKoSingleTimer* timer = BoxClipboard::ProgressTimer();
        timer->Tick();
        EXPECT_EQ(BoxClipboard::ProgressForm(), nullptr) << "not after 100 ms";
        timer->Tick();
        // The values are copied out now because the form no longer exists once the paste returns.
        if (TFTimeElapse* form = BoxClipboard::ProgressForm()) {
            caption = form->windowTitle();
            line = form->Label1()->text();
            visible = form->isVisible();
        }
        // The timer fires once and stops, so a long paste does not open the form again.
        EXPECT_FALSE(timer->Enabled());
    };
    CaretAt(0, 2);
    box->PasteFromClipboard();
    EXPECT_EQ(caption, QStringLiteral("Clipboard"));
    EXPECT_TRUE(line.isEmpty());
    EXPECT_TRUE(visible);
    EXPECT_EQ(BoxClipboard::ProgressForm(), nullptr) << "the form goes with the paste";
    EXPECT_EQ(Texts(), std::vector<std::string>{"attb"});
}

TEST_F(BoxClipboardTest, RtfIsReadWithTheProgressFormShown)
{
    Load("<Z S0 >ab");
    CaretAt(0, 1);
    QString line;
    // No tick is given here, so a form found at this point was shown for the RTF itself and not by
    // the timer.
    converters.during = [&]() {
        if (TFTimeElapse* form = BoxClipboard::ProgressForm())
            line = form->Label1()->text();
    };
    Offer({{CF_KORTF, "{\\rtf1 r}"}});
    box->PasteFromClipboard();
    EXPECT_EQ(converters.imports, std::vector<std::string>{"rtf in: {\\rtf1 r}"});
    EXPECT_EQ(line, QStringLiteral("Importando, fase 1"));
    // The converter refuses this RTF, so the form has to go away after a failed import too.
    EXPECT_EQ(BoxClipboard::ProgressForm(), nullptr);
}

// --- the reading program -------------------------------------------------------------------

// The reading program's boxes, and a read-only box of the authoring program
// (the preview, a page shown only for reading), only copy.
TEST_F(BoxClipboardTest, TheReadingProgramAndAReadOnlyBoxOnlyCopy)
{
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "reading program" : "read-only box");
        Load("<Z S0 >uno dos");
        if (reading)
            platform::setProgramKind(platform::ProgramKind::Reading);
        else
            box->SetReadOnly(true);
        // With an empty clipboard, the check after the cut proves that a refused cut does not even
        // copy.
        Clip().clear();
        Select({0, 0}, {0, 3});
        box->CutToClipboard();
        EXPECT_EQ(Texts(), std::vector<std::string>{"uno dos"});
        EXPECT_TRUE(Formats().empty());
        Offer({{CF_TEXT, "t"}});
        box->PasteFromClipboard();
        EXPECT_EQ(Texts(), std::vector<std::string>{"uno dos"});
        EXPECT_EQ(book.UndoList().UndoCount(), 0);
        box->CopyToClipboard();
        // Both settings are put back whichever was used, and before the last checks, because the
        // program kind is global and would carry over into later tests. The copy above must stay
        // before this line.
        platform::setProgramKind(platform::ProgramKind::Authoring);
        box->SetReadOnly(false);
        EXPECT_EQ(Clip().text().toStdString(), "uno");
        EXPECT_TRUE(Clip().mimeData()->hasFormat(QString::fromLatin1(CF_KOOBJECTS)));
    }
}

// --- plain text of the box -----------------------------------------------------------------

TEST_F(BoxClipboardTest, PlainTextOfTheWholeBoxLeavesSelectionAndCaret)
{
    Load("<Z S0 >uno<Z S0 >dos<Z S0 >tres");
    // A selection that begins and ends inside paragraphs would reveal any change that taking the
    // whole text made to it.
    Select({1, 1}, {2, 2});
    const TNXHcharPos caret = box->Caret().GetPosition();
    EXPECT_EQ(box->GetPlainText(), "uno\r\ndos\r\ntres");
    EXPECT_TRUE(box->Selection().hasSelection);
    EXPECT_EQ(box->GetSelStart().paragraph, 1);
    EXPECT_EQ(box->GetSelStart().character, 1);
    EXPECT_EQ(box->GetSelEnd().paragraph, 2);
    EXPECT_EQ(box->GetSelEnd().character, 2);
    EXPECT_EQ(box->Caret().GetPosition().paragraph, caret.paragraph);
    EXPECT_EQ(box->Caret().GetPosition().character, caret.character);

    // The same again without a selection: the call must not leave the whole box selected or move
    // the caret to the end.
    CaretAt(0, 2);
    EXPECT_EQ(box->GetPlainText(), "uno\r\ndos\r\ntres");
    EXPECT_FALSE(box->Selection().hasSelection);
    EXPECT_EQ(box->Caret().GetPosition().character, 2);
}

} // namespace boxClipboardTest
