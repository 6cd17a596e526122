// The object writer of the HTML export (pictures, maps, forms, buttons,
// frames, media, markers), the references authors put into their texts,
// the link scripts, and the style sheet and search page of a site.
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoHtml_body.h"
#include "convert/uNXHtoHtml_links.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHrecord.h"
#include "foundation/uHtmlEntity.h"
#include "foundation/u3Utils_text.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "TestEnv.h"
#include "HtmlFixtureBooks.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstring>

namespace htmlObjectsTest {

namespace {

using htmlfixtures::SetText;

// The fields for background, header, footer, next slide, frame map, redirect and keywords are set
// by hand, so a test finds on the page only what it adds itself. The page is made inside the book
// and no test deletes it.
TNXHtesto* NewPage(TNXHset& book, const std::string& title, const std::string& markup)
{
    auto* page = dynamic_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
    page->SetName(title);
    page->SetSubtype(RecPage::Live);
    page->Rec().Set(RecPage::BackgroundImage, -1);
    page->Rec().Set(RecPage::HeaderPage, -2);
    page->Rec().Set(RecPage::FooterPage, -2);
    page->Rec().Set(RecPage::NextSlide, -1);
    page->Rec().Set(RecPage::FrameMap, -1);
    page->Rec().Set(RecPage::HtmlRedirect, "");
    // The keywords lie as 32-bit slots four bytes apart, so slot 2 starts at Keywords + 8. A slot
    // of -1 is empty; ReferenceExpansion fills the first two with keyword indexes.
    for (int k = 0; k < RecPage::KeywordCount; ++k)
        page->Rec().SetInt32At(RecPage::Keywords + 4 * k, -1);
    SetText(page, markup);
    return page;
}

using htmlfixtures::Ref;

// References such as !RefI: and !RefP: take an object id as eight lowercase hex digits, so id 26
// is written 0000001a.
std::string Hex8(const TNXHoggetto* o)
{
    return IntToHexLower(static_cast<uint32_t>(o->GetId()), 8);
}

// The attribute stream begins with an integer and the text follows it. Fields use the text as
// extra attributes of their tag, and markers of subtype 11 use it as the HTML they write.
void SetAttributes(TNXHoggetto* o, const std::string& text)
{
    TMemoryStream s;
    s.WriteInteger(0);
    s.WriteBytes(text);
    o->SetAttrStream(std::make_unique<TMemoryStream>(s.Bytes()));
}

// The data means something different for each object: the options of a list, the text of a text
// area or note, the window record of a popup, or the script lines of a plugin link. The object
// takes over the stream.
void SetData(TNXHoggetto* o, const std::string& bytes)
{
    o->SetMemoryData(std::make_unique<TMemoryStream>(bytes));
}

// No picture file is made on disk. The tests need just the name, whose extension carries over to
// the exported name: image 0 with a.gif becomes abc_i000000.gif.
TNXHoggetto* NewImage(TNXHset& book, const std::string& file)
{
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->SetFileName(file);
    return image;
}

// The kind picks the action. In these tests 1 opens the target, 2 closes a window, 3 searches, 4
// and 5 go to the previous and next page, 7 is the cart, 8 prints and 10 holds plugin code. Kind 1
// opens in the same window with mode 0, in a named one with mode 1 and as a popup with mode 4.
// Kinds that lead to no fixed page get the target -1.
TNXHoggetto* NewLink(TNXHset& book, uint8_t kind, uint8_t mode, const std::string& window, int32_t target)
{
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    TObjectRecord& r = link->Rec();
    r.Set(RecCommand::Kind, kind);
    r.Set(RecCommand::WindowMode, mode);
    r.Set(RecCommand::WindowName, window);
    r.Set(RecCommand::Anchor, -1);
    r.Set(RecCommand::Target, target);
    r.Set(RecCommand::ShowAs, 0);
    link->SetAttrStream(nullptr);
    return link;
}

// Builds the 22 bytes that a popup link keeps as its data. The width sits at offset 4 as a 16-bit
// number in the machine's byte order, and a width of 0 asks for the "not set" mark instead.
std::string WindowRecord(int16_t width)
{
    std::string d(22, '\0');
    // A plain 0 cannot stand for "not set", since it would be read as a real measure, so the three
    // measures carry this number when they are empty.
    const int16_t notSet = -20000;
    std::memcpy(&d[0], &notSet, 2);
    std::memcpy(&d[4], width ? &width : &notSet, 2);
    std::memcpy(&d[8], &notSet, 2);
    return d;
}

// Each test gets a fresh book, converter and scratch folder. The book is declared before the
// converter that points to it, so it is destroyed after it. Tests check objects through Body,
// which gives the markup of one paragraph, and use Write when they need the page head too.
class HtmlObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This setting is a free function and not part of the converter, so a new fixture object
        // alone would not reset it.
        SetKeepUpperChars(false);
        folder = tometest::newScratchSubdir("objects");
        book.NewBook();
        book.Header().Set(BookHdr::CoverAsIndex, 0);
        book.SetExpPrefix("abc");
        book.SetCharSet("windows-1252");
        page = NewPage(book, "Uno", "");
        // The first page is the cover, and so links to it read abc_index.html while later pages
        // are named by their index, as in abc_000001.html.
        book.Header().Set(BookHdr::CoverPage, page->Index());
        conv.SetLinkedNXHset(&book);
        conv.SetExportPath(folder.toStdString() + "/");
    }
    // Writes the whole page with its head, where the script functions, preloads and plugin head
    // code go. Mode 0 is the web site and mode 3 the e-book.
    std::string Write(TNXHtesto& p, int mode = 0)
    {
        TMemoryStream s;
        conv.WritePage(p, s, mode, &files, &twins);
        return s.Bytes();
    }
    // What one markup writes inside its paragraph div.
    std::string Body(const std::string& markup, int mode = 0)
    {
        // The leading tag opens a paragraph in style 0, which gives the div of class s0 that is
        // cut off again below.
        SetText(page, "<Z S0 >" + markup);
        // Script flags and preloads start empty at each call, but files and twins belong to the
        // fixture and keep growing. A test that calls Body several times must clear them or expect
        // the entries of all calls.
        lists = THtmlPageLists();
        lists.FileList = &files;
        lists.TwinList = &twins;
        // The mode is set by hand because WriteBody is called here directly and takes no mode of
        // its own.
        conv.WriteMode = static_cast<uint8_t>(mode);
        std::string out;
        conv.WriteBody(out, 0, true, lists, page);
        // The wrapper is removed only where it stands exactly as expected. If the writer puts
        // something before the div, the wrapper stays in the result and the comparison shows it. A
        // plain "a" comes back as "a".
        const std::string start = "<div class=\"s0\">\n";
        if (out.compare(0, start.size(), start) == 0)
            out.erase(0, start.size());
        const std::string end = "&#160;</div>\r\n";
        if (out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0)
            out.resize(out.size() - end.size());
        return out;
    }

    TNXHset book;
    TNXHtoHtml conv;
    TNXHtesto* page = nullptr;
    QString folder;
    THtmlPageLists lists;
    std::vector<TNXHoggetto*> files, twins;
};

} // namespace

// Covers the field subtypes 1 text, 4 text area, 5 hidden, 7 check box and 8 list, then buttons
// with and without a picture or an action.
TEST_F(HtmlObjects, FormFieldsAndButtons)
{
    // All fields get the same full set of properties, so the expected strings also prove that a
    // field writes only those of its own type: the hidden field shows no size and the text field
    // no rows or columns.
    auto field = [&](uint8_t subtype, const std::string& name, const std::string& value) {
        TNXHoggetto* f = book.NewObject(TOggettiHel::inputStat);
        f->SetSubtype(subtype);
        f->Rec().Set(RecFormField::Name, name);
        f->Rec().Set(RecFormField::Value, value);
        f->Rec().Set(RecFormField::ShowValue, 1);
        f->Rec().Set(RecFormField::Checked, 1);
        f->Rec().Set(RecFormField::MultiSelect, 1);
        f->Rec().Set(RecFormField::Width, 20);
        f->Rec().Set(RecFormField::Rows, 3);
        f->Rec().Set(RecFormField::Columns, 40);
        f->SetAttrStream(nullptr);
        return f;
    };
    TNXHoggetto* text = field(1, "q\"x", "<v>");
    TNXHoggetto* hidden = field(5, "h", "1");
    TNXHoggetto* check = field(7, "c", "on");
    TNXHoggetto* list = field(8, "l", "");
    // An option takes three lines: its label, its value and the selection flag. "Uno", "1", "y"
    // gives a selected option with value 1.
    SetData(list, "Uno\r\n1\r\ny\r\nDos & tres\r\n2\r\n1\r\n");
    TNXHoggetto* area = field(4, "t", "");
    SetData(area, "a < b");
    // The extra attributes must appear inside the opening tag, after the ones the writer makes
    // itself.
    SetAttributes(area, "class=\"grande\"");

    TNXHoggetto* picture = NewImage(book, "boton.gif");
    // Image and target are -1 for none. Width and height are given to all buttons but show up only
    // on the one with a picture. Subtype 1 submits and 4 clears the form.
    auto button = [&](uint8_t subtype, int32_t image, const std::string& caption) {
        TNXHoggetto* b = book.NewObject(TOggettiHel::bottoneCGI);
        b->SetSubtype(subtype);
        b->Rec().Set(RecButton::Name, "b");
        b->Rec().Set(RecButton::Caption, caption);
        b->Rec().Set(RecButton::Image, image);
        b->Rec().Set(RecButton::Target, -1);
        b->Rec().Set(RecButton::Width, 50);
        b->Rec().Set(RecButton::Height, 20);
        b->SetAttrStream(nullptr);
        return b;
    };
    TNXHoggetto* submit = button(1, -1, "Enviar");
    TNXHoggetto* clear = button(4, -1, "Borrar");
    // A button keeps its picture as a bare image index, as the editor stores it.
    TNXHoggetto* clearPicture = button(4, picture->Index(), "Borrar");
    TNXHoggetto* close = button(1, -1, "Cerrar");
    // The target holds the id of a link that closes a window. With it the button turns from a
    // submit button into a plain one that runs the script. The apostrophe in the name comes out as
    // byte 0x92, the curly quote of windows-1252, which cannot end the script string.
    close->Rec().Set(RecButton::Target, NewLink(book, 2, 0, "w'1", -1)->GetId());

    struct Case {
        std::string markup;
        std::string html;
    };
    const Case cases[] = {
        {Ref(text), "<input name=\"q&#34;x\" value=\"&lt;v&gt;\" size=\"20\"/>\n"},
        {Ref(hidden), "<input type=\"hidden\" name=\"h\" value=\"1\" />\n"},
        {Ref(check), "<input type=\"checkbox\" name=\"c\" value=\"on\" checked />\n"},
        // An open select holds its options; "y" selects, "1" does not.
        {Ref(list), "<select name=\"l\" size=\"20\" multiple>\n<option value=\"1\" selected>Uno</option>\n"
                    "<option value=\"2\">Dos &#38; tres</option>\n</select>"},
        {Ref(area), "<textarea name=\"t\" rows=\"3\" cols=\"40\" class=\"grande\">\na &lt; b\n</textarea>"},
        {Ref(submit), "<input type=\"submit\" name=\"b\" value=\"Enviar\"/>\n"},
        // The clear button is a reset button.
        {Ref(clear), "<input type=\"reset\" name=\"b\" value=\"Borrar\"/>\n"},
        {Ref(clearPicture), "<a href=\"#\" onclick=\"document.forms[0].reset()\"><img src=\"abc_i" +
                                IntToHexLower(static_cast<uint32_t>(picture->Index()), 6) +
                                ".gif\" border=\"0\" width=\"50\" height=\"20\" alt=\"\"/></a>\n"},
        // A button with an action: the window name is made safe and is a
    // script value.
        {Ref(close), "<input type=\"button\" value=\"Cerrar\" onClick=\"javascript:VortaF_close('w\x92" "1');\" />\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.markup), c.html) << c.markup;
    // XHTML gets no attribute without a value.
    EXPECT_EQ(Body(Ref(check), 3), "<input type=\"checkbox\" name=\"c\" value=\"on\" checked=\"checked\" />\n");
    // Body keeps the file list over its calls, so this one entry is the result of all cases
    // together: the picture button alone needs a file.
    EXPECT_EQ(files, std::vector<TNXHoggetto*>{picture});
}

// A floating frame's border colour: a plain colour as it is, the frame's
// default (the system's button face) as the colour that face has.
TEST_F(HtmlObjects, AFloatingFramesBorderColourIsARealColour)
{
    // The frame refers to its page by id, so the page must exist first.
    TNXHtesto* inside = NewPage(book, "Dentro", "");
    // A floating frame is the same kind of object as a form field. Its subtype makes the rest of
    // the record hold the frame's own fields.
    auto frameWith = [&](uint32_t colour) {
        TNXHoggetto* frame = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& r = frame->Rec();
        r.Set(RecFormField::Subtype, RecFormField::FloatingFrame);
        r.Set(RecFormField::Name, std::string("Lateral"));
        r.Set(RecFloatingFrame::Page, inside->GetId());
        r.Set(RecFloatingFrame::Width, int16_t(50));
        r.Set(RecFloatingFrame::Height, int16_t(40));
        // The colour comes in unsigned because 0x8000000F does not fit a signed 32-bit number; the
        // cast keeps its bits.
        r.Set(RecFloatingFrame::BorderColor, static_cast<int32_t>(colour));
        frame->SetAttrStream(nullptr);
        return frame;
    };
    // The search text is 13 characters long, and the 7 after it are the colour with its number
    // sign. A frame without the attribute gives an empty string, which no case expects.
    auto borderOf = [&](TNXHoggetto* frame) {
        const std::string out = Body(Ref(frame));
        const size_t at = out.find("bordercolor=\"");
        return at == std::string::npos ? std::string() : out.substr(at + 13, 7);
    };
    EXPECT_EQ(borderOf(frameWith(0x0000FF)), "#FF0000") << "stored blue-green-red";
    // The button colour depends on the desktop's palette, so the test asks for it instead of
    // fixing a value. Qt gives the name in lower case and the writer uses upper case.
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(borderOf(frameWith(0x8000000F)), face.name().toUpper().toStdString());
}

// A form cannot start inside the div of a paragraph and end outside it, so its tag is written
// before the paragraph that holds it. The text on both sides of the marker stays joined: "a",
// form, "b" gives "ab".
TEST_F(HtmlObjects, FormStartMovesBeforeItsParagraph)
{
    TNXHoggetto* form = book.NewObject(TOggettiHel::inizioForm);
    form->SetSubtype(2);
    form->Rec().Set(RecFormStart::Action, "/cgi?a=1&b=2");
    form->Rec().Set(RecFormStart::HasEncoding, 0);
    form->SetAttrStream(nullptr);
    TNXHoggetto* mail = book.NewObject(TOggettiHel::inizioForm);
    // Subtype 4 sends the form by mail: the address gets the mailto: prefix and the encoding is
    // text/plain, though the record names none. Subtype 2 posts to the address as it stands.
    mail->SetSubtype(4);
    mail->Rec().Set(RecFormStart::Action, "ana@example.org");
    mail->SetAttrStream(nullptr);
    // The paragraph "antes" has no form and must stay in front of the first one. The second form
    // start closes the first form, since forms cannot be nested, and the end of the text closes
    // the second.
    SetText(page, "<Z S0 >antes<Z S0 >a" + Ref(form) + "b<Z S0 >c" + Ref(mail) + "d");
    std::string out;
    THtmlPageLists l;
    conv.WriteMode = 0;
    // WriteBody is called directly because Body would cut the first or last div out of the very
    // order this test checks.
    conv.WriteBody(out, 0, true, l, page);
    EXPECT_EQ(out, "<div class=\"s0\">\nantes&#160;</div>\r\n"
                   "<form target=\"_top\" method=\"post\" action=\"/cgi?a=1&#38;b=2\">\n<div class=\"s0\">\nab&#160;</div>\r\n"
                   "</form><form method=\"post\" action=\"mailto:ana@example.org\" enctype=\"text/plain\">\n"
                   "<div class=\"s0\">\ncd&#160;</div>\r\n</form>");
}

// A form start whose encoding flag and field are filled with 0xFF, as some
// books store an unused field, has no encoding.
TEST_F(HtmlObjects, FormEncodingFilledWithFFIsUnset)
{
    // In the second case the flag says there is an encoding, but the length byte 0xFF claims 255
    // characters in a run of 80 bytes. The third has length 0. The last is a proper value: 0x13 is
    // 19, the length of multipart/form-data.
    const struct {
        uint8_t flag;
        std::string stored; // the field's bytes, its length byte first
        std::string attribute;
    } cases[] = {
        {0xFF, std::string(80, '\xFF'), ""},
        {1, std::string(80, '\xFF'), ""},
        {1, std::string(1, '\0'), ""},
        {1, std::string(1, '\x13') + "multipart/form-data", " enctype=\"multipart/form-data\""},
    };
    for (const auto& c : cases) {
        TNXHoggetto* form = book.NewObject(TOggettiHel::inizioForm);
        form->SetSubtype(2);
        form->Rec().Set(RecFormStart::Action, "/cgi");
        form->Rec().Set(RecFormStart::HasEncoding, c.flag);
        // The bytes are put in raw, length byte included, so that the record can hold a length
        // that does not match its text.
        form->Rec().SetBytesAt(RecFormStart::Encoding.offset, c.stored);
        form->SetAttrStream(nullptr);
        SetText(page, "<Z S0 >a" + Ref(form) + "b");
        std::string out;
        THtmlPageLists l;
        conv.WriteMode = 0;
        conv.WriteBody(out, 0, true, l, page);
        // The closing bracket follows the expected attribute at once, so a leftover or empty
        // enctype would make the search fail.
        EXPECT_NE(out.find("<form target=\"_top\" method=\"post\" action=\"/cgi\"" + c.attribute + ">"),
                  std::string::npos)
            << out;
        // Even where the attribute is dropped, none of the filler bytes may turn up elsewhere in
        // the output.
        EXPECT_EQ(out.find('\xFF'), std::string::npos) << out;
    }
}

// One picture object brings together a main image, a hover image and a link zone. The test follows
// it into the map, the rollover script, the lists and finally the page head.
TEST_F(HtmlObjects, PicturesMapsAndRollovers)
{
    TNXHoggetto* main = NewImage(book, "a.gif");
    TNXHoggetto* over = NewImage(book, "b.jpg");
    TNXHtesto* target = NewPage(book, "Dos", "");
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    TObjectRecord& r = picture->Rec();
    // Bare image indexes, as the editor stores them: image 0 is not page 0.
    r.Set(RecPicture::MainImage, main->Index());
    r.Set(RecPicture::LowResImage, -1);
    r.Set(RecPicture::HoverImage, over->Index());
    // Alignment 4 is written as middle, the border value 255 as border 0, and the quotes of the
    // alternative text as the curly quote 0x94.
    r.Set(RecPicture::Align, 4);
    r.Set(RecPicture::Border, 255);
    r.Set(RecPicture::AltText, "Un \"mapa\"");
    r.Set(RecPicture::Width, 100);
    r.Set(RecPicture::Height, 50);
    // A zone whose first four bytes are -1 is unused. All are emptied here and the first alone is
    // filled below, so the map must have exactly one area.
    for (int z = 0; z < RecZone::Count; ++z)
        r.SetInt32At(RecPicture::Zones + z * RecZone::Size, -1);
    r.SetInt32At(RecPicture::Zones + RecZone::LinkId, target->GetId());
    // The record keeps left, top, width and height, but an area wants left, top, right and bottom:
    // 1, 2, 1 + 10 = 11 and 2 + 20 = 22.
    r.SetInt16At(RecPicture::Zones + RecZone::Left, 1);
    r.SetInt16At(RecPicture::Zones + RecZone::Top, 2);
    r.SetInt16At(RecPicture::Zones + RecZone::Width, 10);
    r.SetInt16At(RecPicture::Zones + RecZone::Height, 20);
    picture->SetAttrStream(nullptr);
    // Map and image names are built from the index of the picture object, while the file names
    // below use the indexes of the two images.
    const std::string i6 = IntToHexLower(static_cast<uint32_t>(picture->Index()), 6);
    const std::string a = "abc_i" + IntToHexLower(static_cast<uint32_t>(main->Index()), 6) + ".gif";
    const std::string b = "abc_i" + IntToHexLower(static_cast<uint32_t>(over->Index()), 6) + ".jpg";
    // Without a link the picture links to its own page.
    EXPECT_EQ(Body(Ref(picture)),
              "<map name=\"ma" + i6 + "\" id=\"ma" + i6 + "\">\n<area coords=\"1,2,11,22\" href=\"abc_000001.html\" />\n"
              "</map>\n<a href=\"abc_index.html\" onMouseOver=\"VortaF_over('i" + i6 + "','" + b +
              "');\" onMouseOut=\"VortaF_over('i" + i6 + "','" + a + "');\" ><img src=\"" + a +
              "\" border=\"0\" align=\"middle\" alt=\"Un \x94mapa\x94\" name=\"i" + i6 + "\" usemap=\"#ma" + i6 +
              "\" width=\"100\" height=\"50\" /></a>");
    // The lists still hold what the last Body call left: the script functions the page head will
    // need.
    EXPECT_EQ(lists.ScriptFlags, ScriptFlag::Browser | ScriptFlag::Rollover);
    // Only the hover image is preloaded; the main one is loaded with the page anyway. Both are
    // listed as files to export.
    EXPECT_EQ(lists.Preload, std::vector<TNXHoggetto*>{over});
    EXPECT_EQ(files, (std::vector<TNXHoggetto*>{main, over}));
    // The page head gets the rollover functions and the preload script.
    SetText(page, "<Z S0 >" + Ref(picture));
    // Body writes no head, so the page is written whole to see the script functions. The preload
    // variables are numbered from 0.
    const std::string html = Write(*page);
    EXPECT_NE(html.find("function VortaF_over(img,ref)"), std::string::npos);
    EXPECT_NE(html.find("VortaP_0.src=\"" + b + "\";"), std::string::npos);
}

// Markers are short objects told apart by subtype: 14 is an anchor, 10 an author's note and 11
// custom HTML. The media part checks a film with a poster, first for the site and then for an
// e-book.
TEST_F(HtmlObjects, MarkersAnchorsAndMedia)
{
    TNXHtesto* target = NewPage(book, "Dos", "");
    TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
    anchor->SetSubtype(14);
    // The number becomes part of the anchor's name, here an3.
    anchor->Rec().Set(RecMarker::Reference, 3);
    TNXHoggetto* note = book.NewObject(TOggettiHel::shortObj);
    note->SetSubtype(10);
    note->Rec().Set(RecMarker::ExportNote, 1);
    // Two hyphens in a row may not stand inside an HTML comment, so the note must come out with a
    // space between them.
    SetData(note, "nota -- fin");
    TNXHoggetto* custom = book.NewObject(TOggettiHel::shortObj);
    custom->SetSubtype(11);
    // !RefN: is replaced by the page's file name without its extension. !Refz is no known
    // reference and must stay as it was typed.
    SetAttributes(custom, "<b>!RefN:</b>!Refz");
    TNXHoggetto* video = book.NewObject(TOggettiHel::multiMedia);
    TNXHoggetto* file = book.NewObject(TOggettiHel::genLink);
    file->SetFileName("peli.mov");
    TNXHoggetto* poster = NewImage(book, "p.gif");
    // The name of the poster object is used as its alternative text.
    poster->SetName("Cartel");
    video->SetSubtype(3);
    // Media and poster are stored here as full ids, unlike the bare image indexes of pictures and
    // buttons.
    video->Rec().Set(RecMedia::Media, file->GetId());
    video->Rec().Set(RecMedia::Poster, poster->GetId());
    video->Rec().Set(RecMedia::Action, 0);
    video->Rec().Set(RecMedia::Loops, 0);
    video->Rec().Set(RecMedia::Width, 320);
    video->Rec().Set(RecMedia::Height, 240);
    // The size is not in percent, so 320 and 240 are written as plain numbers.
    video->Rec().Set(RecMedia::SizeInPercent, 0);
    video->SetAttrStream(nullptr);
    // The writer's result depends on the media object being found through the record, so the test
    // stops here if that fails.
    ASSERT_EQ(video->GetAuxObject(), file);
    const std::string g = "peli.mov"; // the player finds a .mov by its own name
    const std::string p = "abc_i" + IntToHexLower(static_cast<uint32_t>(poster->Index()), 6) + ".gif";
    const std::string posterTag =
        "<img border=\"0\" alt=\"Cartel\" src=\"" + p + "\" height=\"240\" width=\"320\" />";

    // An anchor inside a link closes it and opens it again.
    EXPECT_EQ(Body(Ref(target) + "a" + Ref(anchor) + "b<%>"),
              "<a class=\"s0\" href=\"abc_000001.html\">a</a><a name=\"an3\"></a><a class=\"s0\" "
              "href=\"abc_000001.html\">b</a>");
    EXPECT_EQ(Body(Ref(note)), "<!-- nota - - fin -->");
    EXPECT_EQ(Body(Ref(custom)), "<b>abc_index</b>!Refz");
    EXPECT_EQ(Body(Ref(video)), "<embed src=\"" + g +
                                    "\" width=\"320\" height=\"240\" autostart=\"false\" controls=\"smallconsole\" "
                                    "controller=\"true\" pluginspage=\"http://www.apple.com/quicktime/download/\">\n" +
                                    posterTag + "</embed>\n");
    // An e-book without multimedia shows only the poster.
    files.clear();
    EXPECT_EQ(Body(Ref(video), 3), posterTag);
    // The film is not listed, because nothing on the e-book page refers to it.
    EXPECT_EQ(files, std::vector<TNXHoggetto*>{poster});
}

// Checks the references for images, keywords and names, first in a marker on a page and then in a
// text expanded without a page.
TEST_F(HtmlObjects, ReferenceExpansion)
{
    TNXHoggetto* image = NewImage(book, "x.png");
    const std::string name = "abc_i" + IntToHexLower(static_cast<uint32_t>(image->Index()), 6) + ".png";
    const char* keywords[] = {"a", "b c"};
    for (int k = 0; k < 2; ++k) {
        TNXHoggetto* kw = book.NewObject(TOggettiHel::keyword);
        kw->SetName(keywords[k]);
        // The slots take the bare index of the keyword, not its id.
        page->Rec().SetInt32At(RecPage::Keywords + 4 * k, kw->Index());
    }
    TNXHoggetto* custom = book.NewObject(TOggettiHel::shortObj);
    custom->SetSubtype(11);
    // !RefI: takes an image id. The number after !RefK: is the style of the links, so 00000002
    // gives class s2; the page's two keywords become links joined by a comma, and the space in "b
    // c" becomes an underscore in the address. !RefX: leaves nothing between its brackets.
    SetAttributes(custom, "[!RefI:" + Hex8(image) + "][!RefK:00000002][!RefX:00000000]");
    EXPECT_EQ(Body(Ref(custom)), "[" + name + "][<a class=\"s2\" href=\"/a.html\">a</a>, <a class=\"s2\" "
                                                  "href=\"/b_c.html\">b c</a>][]");
    // The image is reached only through a reference inside text, and it must still be listed for
    // export.
    EXPECT_EQ(files, std::vector<TNXHoggetto*>{image});
    // Without a page only names are filled in, and nothing is listed.
    EXPECT_EQ(conv.ExpandText("u!RefF:" + Hex8(image) + "!RefN:!RefK:00000001!Ref"), "u" + name + "!Ref");
}

// Pages can insert other pages with !RefP:, so two of them can insert each other. A page already
// inserted, or the one being written, is replaced by nothing, which ends the recursion.
TEST_F(HtmlObjects, SelfReferencingPagesAreInsertedOnce)
{
    TNXHtesto* second = NewPage(book, "Dos", "");
    // The brackets around the reference stay in the output even when the inserted page is left
    // out, so the expected text shows where each attempt was made.
    auto insert = [&](TNXHoggetto* of) {
        TNXHoggetto* o = book.NewObject(TOggettiHel::shortObj);
        o->SetSubtype(11);
        SetAttributes(o, "[!RefP:" + Hex8(of) + "]");
        return Ref(o);
    };
    // Page one inserts itself and page two; page two inserts page one.
    const std::string self = insert(page), other = insert(second), back = insert(page);
    SetText(second, "<Z S0 >dos" + back);
    SetText(page, "<Z S0 >uno" + self + other);
    std::string out;
    THtmlPageLists l;
    conv.WriteMode = 0;
    conv.WriteBody(out, 0, true, l, page);
    // The first brackets are empty because page one is already being written. The second hold page
    // two, whose own reference back to page one is empty again.
    EXPECT_EQ(out, "<div class=\"s0\">\nuno[][<div class=\"s0\">\ndos[]&#160;</div>\r\n]&#160;</div>\r\n");
}

TEST_F(HtmlObjects, InsertedPagesGoInOnceAlongLongerCycles)
{
    // Page k of a chain of five inserts page k+1 and the last inserts the
    // first; in the second book every page inserts every other one.
    std::vector<TNXHtesto*> pages{page};
    // There are seven pages with the fixture's own. The chain uses the first five and the second
    // part uses them all.
    for (int k = 1; k < 7; ++k)
        pages.push_back(NewPage(book, "P" + std::to_string(k), ""));
    auto insert = [&](TNXHoggetto* of) {
        TNXHoggetto* o = book.NewObject(TOggettiHel::shortObj);
        o->SetSubtype(11);
        SetAttributes(o, "[!RefP:" + Hex8(of) + "]");
        return Ref(o);
    };
    // The words searched for end in a full stop, so "texto1." cannot be found inside a longer
    // number.
    auto countOf = [](const std::string& text, const std::string& word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    };
    auto write = [&]() {
        std::string out;
        THtmlPageLists l;
        conv.WriteMode = 0;
        conv.WriteBody(out, 0, true, l, page);
        return out;
    };

    // The remainder closes the ring: page 4 inserts page (4 + 1) % 5 = 0.
    for (size_t k = 0; k < 5; ++k)
        SetText(pages[k], "<Z S0 >texto" + std::to_string(k) + "." + insert(pages[(k + 1) % 5]));
    // Starting at page 0, each page of the chain must appear one time, and the reference from page
    // 4 back to page 0 adds nothing.
    std::string out = write();
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(countOf(out, "texto" + std::to_string(k) + "."), 1u) << k << "\n" << out;
    // Written again, the page inserts the same text: nothing stays behind.
    EXPECT_EQ(write(), out);

    // The new texts replace the chain, and now every page inserts the six others. Stopping only at
    // pages that are still open would not be enough: seven pages have 1 + 6 + 30 + 120 + 360 + 720
    // + 720 = 1957 paths from the first one.
    for (size_t k = 0; k < pages.size(); ++k) {
        std::string markup = "<Z S0 >texto" + std::to_string(k) + ".";
        for (size_t j = 0; j < pages.size(); ++j)
            if (j != k)
                markup += insert(pages[j]);
        SetText(pages[k], markup);
    }
    out = write();
    for (size_t k = 0; k < pages.size(); ++k)
        EXPECT_EQ(countOf(out, "texto" + std::to_string(k) + "."), 1u) << k;
    // The size limit also catches repeated empty wrappers, which the word counts would not see.
    EXPECT_LT(out.size(), 4000u);
}

// Checks the address or script that a link of each kind gets, seen from page 5, and which twins
// and script flags it adds to the lists.
TEST_F(HtmlObjects, LinkScripts)
{
    // Pages up to index 5; the popup goes from page 5 to page 3.
    std::vector<TNXHtesto*> pages{page};
    // The fixture's page has index 0, so P3 has index 3 and its file name ends in 000003.
    while (pages.size() < 6)
        pages.push_back(NewPage(book, "P" + std::to_string(pages.size()), ""));
    TNXHoggetto* popup = NewLink(book, 1, 4, "w1", pages[3]->GetId());
    SetData(popup, WindowRecord(0));
    TNXHoggetto* sized = NewLink(book, 1, 4, "w1", pages[3]->GetId());
    // With a width of 300 and no height the popup gets both measures, the height as 0. The popup
    // before it has neither and writes no size at all.
    SetData(sized, WindowRecord(300));
    TNXHoggetto* single = NewLink(book, 1, 0, "", pages[3]->GetId());
    TNXHoggetto* framed = NewLink(book, 1, 0, "", pages[3]->GetId());
    // ShowAs 0 leads to the frame-free twin, named with a hyphen as in abc-000003.html. ShowAs 1
    // leads to the ordinary page, named with an underscore.
    framed->Rec().Set(RecCommand::ShowAs, 1);
    TNXHoggetto* print = NewLink(book, 8, 0, "", -1);
    TNXHoggetto* search = NewLink(book, 3, 0, "", -1);
    TNXHoggetto* cart = NewLink(book, 7, 0, "", -1);
    // The quote in the window name must not end the target attribute, so it is written as the
    // curly quote 0x94.
    TNXHoggetto* named = NewLink(book, 1, 1, "a\"b", pages[3]->GetId());

    // The window records switch none of these on, so each is written as 0. The closing quote is
    // left out because a size may follow.
    const std::string features = ",'dependent=0,fullscreen=0,location=0,menubar=0,resizable=0,scrollbars=0,status=0,"
                                 "toolbar=0";
    struct Case {
        TNXHoggetto* link;
        std::string href;
    };
    const Case cases[] = {
        {popup, "href=\"javascript:VortaF_open('abc-000003.html','w1'" + features + "','Pag5');\""},
        {sized, "href=\"javascript:VortaF_open('abc-000003.html','w1'" + features + ",height=0,width=300','Pag5');\""},
        {single, "target=\"_self\" href=\"abc-000003.html\""},
        {framed, "target=\"_self\" href=\"abc_000003.html\""},
        {print, "href=\"javascript:window.print()\" "},
        {search, "href=\"javascript:VortaF_open('search-vorta.htm','vortasearch','height=140,width=450,dependent=0,"
                 "fullscreen=0,location=0,menubar=0,resizable=0,scrollbars=0,status=0,toolbar=0','Pag5');\""},
        {cart, "href=\"javascript:MyAddAndShowCart('auto" + std::to_string(cart->Index()) +
                   "','0','$','',colpari,coldisp)\""},
        {named, "target=\"a\x94" "b\" href=\"abc-000003.html\""},
    };
    for (const Case& c : cases) {
        twins.clear();
        THtmlPageLists l;
        l.TwinList = &twins;
        std::string buffer;
        // The writer is built for the page that holds the link. Its index gives the last argument
        // of the popup scripts, Pag5.
        THtmlBodyWriter body(conv, *pages[5], buffer, l);
        conv.WriteMode = 0;
        EXPECT_EQ(LinkHrefAttr(body, *c.link), c.href);
    }
    // A single page names the frame-free twin and lists it.
    {
        twins.clear();
        THtmlPageLists l;
        l.TwinList = &twins;
        std::string buffer;
        THtmlBodyWriter body(conv, *pages[5], buffer, l);
        LinkHrefAttr(body, *single);
        // The list names the target page itself. Its hyphened file is a second output of the same
        // page.
        EXPECT_EQ(twins, std::vector<TNXHoggetto*>{pages[3]});
        LinkHrefAttr(body, *popup);
        // The link in the same window needs no script, so the popup's flag is the only one set
        // after both calls.
        EXPECT_EQ(l.ScriptFlags, ScriptFlag::Popup);
    }
    // An e-book without scripts: popups become addresses, print stays.
    conv.StripJS = true;
    conv.WriteMode = 3;
    THtmlPageLists l;
    std::string buffer;
    THtmlBodyWriter body(conv, *pages[5], buffer, l);
    // Besides losing its script, the link changes its file name: the e-book address has the
    // underscore although ShowAs is 0.
    EXPECT_EQ(LinkHrefAttr(body, *popup), "href=\"abc_000003.html\"");
    EXPECT_EQ(LinkHrefAttr(body, *print), "href=\"javascript:window.print()\" ");
}

TEST_F(HtmlObjects, PreviousAndNextPageLinksFollowTheBrowseSequence)
{
    // Pages 1 to 3 in group 7 numbered 5, 1 and 3; page 4 outside any sequence.
    std::vector<TNXHtesto*> pages{page};
    // Sorted by number the group runs page 2 (1), page 3 (3), page 1 (5). Page 4 has the same
    // group but the number -1, which keeps it out of the sequence.
    const int numbers[] = {5, 1, 3, -1};
    for (int n : numbers) {
        TNXHtesto* p = NewPage(book, "P" + std::to_string(pages.size()), "");
        p->Rec().Set(RecPage::BrowseGroup, 7);
        p->Rec().Set(RecPage::BrowseNumber, static_cast<int16_t>(n));
        pages.push_back(p);
    }
    // These links start without a target, because the neighbour depends on the page that holds the
    // link and is looked up when the address is written.
    TNXHoggetto* previous = NewLink(book, 4, 0, "", -1);
    TNXHoggetto* next = NewLink(book, 5, 0, "", -1);
    struct Case {
        int page;
        int previous, next;
    };
    // Without a neighbour the link leads to the page itself.
    const Case cases[] = {{3, 2, 1}, {2, 2, 3}, {1, 3, 1}, {4, 4, 4}};
    for (const Case& c : cases) {
        THtmlPageLists l;
        std::string buffer;
        THtmlBodyWriter body(conv, *pages[static_cast<size_t>(c.page)], buffer, l);
        EXPECT_EQ(LinkHrefAttr(body, *previous), "href=\"abc-00000" + std::to_string(c.previous) + ".html\"") << c.page;
        // Writing the address also stores the page found in the link's record. The same two links
        // serve all cases, so each call must replace the target left by the one before.
        EXPECT_EQ(previous->Rec().Get(RecCommand::Target), pages[static_cast<size_t>(c.previous)]->GetId());
        EXPECT_EQ(LinkHrefAttr(body, *next), "href=\"abc-00000" + std::to_string(c.next) + ".html\"") << c.page;
        EXPECT_EQ(next->Rec().Get(RecCommand::Target), pages[static_cast<size_t>(c.next)]->GetId());
    }
}

// Two plugin links with the same head code stand on one page. The code must go into the head a
// single time, while each link keeps its own script.
TEST_F(HtmlObjects, PluginHeadCodeIsWrittenOnce)
{
    TNXHoggetto* one = NewLink(book, 10, 0, "", -1);
    // After the first two lines come the script lines, which are joined into the address without
    // line breaks. The lines between the two markers go into the page head.
    SetData(one, "id\r\ntexto\r\nalert(1);\r\nfoo();\r\n$$kovo-heads$$\r\n<script src=\"p.js\"></script>\r\n"
                 "$$kovo-future$$\r\nnada\r\n");
    TNXHoggetto* two = NewLink(book, 10, 0, "", -1);
    // The data is copied from the first link, so both carry exactly the same head code.
    SetData(two, one->ReadDataBytes());
    SetText(page, "<Z S0 >" + Ref(one) + "a<%>" + Ref(two) + "b<%>");
    const std::string html = Write(*page);
    EXPECT_NE(html.find("href=\"alert(1);foo();\">a</a>"), std::string::npos) << html;
    const size_t head = html.find("<script src=\"p.js\"></script>\n");
    // The position is used in the next two checks, so the test cannot go on without it.
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(html.find("<script src=\"p.js\"></script>", head + 1), std::string::npos);
    EXPECT_LT(head, html.find("</head>"));
}

// Follows one style through the style sheet while other styles are deleted, sizes are stripped and
// awkward names are set.
TEST_F(HtmlObjects, StyleSheet)
{
    // Three styles are needed so that one can be deleted in front of the style under test, whose
    // rules must still be called s2.
    for (int n = 0; n < 3; ++n)
        book.NewObject(TOggettiHel::stileParagrafo);
    TNXHoggetto* body = book.FindObject(T(TOggettiHel::stileParagrafo), 2);
    ASSERT_NE(body, nullptr);
    TObjectRecord& r = body->Rec();
    r.Set(RecStyle::Name, "Body");
    r.Set(RecStyle::FontName, "Arial");
    r.Set(RecStyle::FontSize, 12);
    r.Set(RecStyle::TextColor, 0);
    r.Set(RecStyle::FontStyle, 0);
    r.Set(RecStyle::Unit, 1);
    // A left margin of 38 comes out as 10mm, which fits 38 pixels at 96 to the inch: 38 * 25.4 /
    // 96 = 10.05.
    r.Set(RecStyle::LeftMargin, 38);
    r.Set(RecStyle::LineHeight, -32000);
    // The link size differs from the text size of 12, so the checks can tell which of the two
    // rules kept its size.
    r.Set(RecStyle::LinkSize, 14);
    r.Set(RecStyle::LinkStyle, 4);
    std::string css = conv.StyleSheetText();
    EXPECT_NE(css.find("/* Body */\ndiv.s2 {\n\tfont-family:\"Arial\";\n\tfont-size:12pt;\n\tcolor:#000000;\n"),
              std::string::npos)
        << css;
    EXPECT_NE(css.find("\tmargin-left:10mm;\n"), std::string::npos);
    EXPECT_NE(css.find("a.s2 {\n"), std::string::npos);
    // Deleted styles keep the numbers of the others.
    book.FindObject(T(TOggettiHel::stileParagrafo), 1)->ResetToFree();
    css = conv.StyleSheetText();
    // The space after the name keeps the search from matching a longer number such as s10.
    EXPECT_EQ(css.find("div.s1 "), std::string::npos);
    EXPECT_NE(css.find("div.s2 "), std::string::npos);
    // Without sizes in the div rules the link sizes stay.
    conv.StripSizeFromCSS = true;
    css = conv.StyleSheetText();
    EXPECT_EQ(css.find("\tfont-size:12pt;"), std::string::npos);
    EXPECT_NE(css.find("\tfont-size:14pt;\n"), std::string::npos);
    // A name cannot end the comment or the font string early.
    r.Set(RecStyle::Name, "a */ b");
    // The quote is written as the CSS escape \22. The space after it ends the escape, so that a
    // following hex digit could not be read as part of it.
    r.Set(RecStyle::FontName, "x\";}");
    css = conv.StyleSheetText();
    EXPECT_NE(css.find("/* a * / b */"), std::string::npos);
    EXPECT_NE(css.find("font-family:\"x\\22 ;}\";"), std::string::npos);
}

// First the address is reduced to its domain, then the domain is put into the search page
// template, and last both files are written to the export folder.
TEST_F(HtmlObjects, SiteDomainAndSearchPage)
{
    // The scheme and the closing slash are dropped, but a path stays. An address without a scheme
    // gives an empty domain.
    const std::pair<const char*, const char*> cases[] = {
        {"http://www.example.org/libros/", "www.example.org/libros"},
        {"http://example.org/", "example.org"},
        {"https://example.org/", "example.org"},
        {"ftp://host", "host"},
        {"example.org", ""},
        {"", ""},
    };
    for (const auto& [address, domain] : cases)
        EXPECT_EQ(SiteDomain(address), domain) << address;

    // Without the template its message becomes the page.
    const std::string folderUtils = platform::programFolder() + "Utils";
    const std::string path = folderUtils + "/search-vorta.htm";
    // The whole Utils folder beside the test program is deleted, so the template is surely missing
    // for the first check. It is removed again at the end.
    QDir(QString::fromStdString(folderUtils)).removeRecursively();
    EXPECT_EQ(conv.SearchPageText(""), "No se encontr\xC3\xB3 el archivo: " + path);
    platform::makeFolderPath(folderUtils);
    // !RefD stands for the domain and !RefL for the style sheet's file name. The scheme is fixed
    // in the template, so the cases below show it being changed for a site on https.
    tometest::writeFile(QString::fromStdString(path), "<a href=\"http://!RefD/\">!RefD</a> <link href=\"!RefL\">");
    EXPECT_EQ(conv.SearchPageText("http://www.libros.org/"),
              "<a href=\"http://www.libros.org/\">www.libros.org</a> <link href=\"abc_style.css\">");
    // A site on https is searched there.
    EXPECT_EQ(conv.SearchPageText("https://libros.org/"),
              "<a href=\"https://libros.org/\">libros.org</a> <link href=\"abc_style.css\">");
    // An empty domain falls back to the maker's address, also on https.
    ASSERT_EQ(std::string(kMakerAddress).substr(0, 8), "https://");
    EXPECT_FALSE(SiteDomain(kMakerAddress).empty());
    EXPECT_EQ(conv.SearchPageText(""), "<a href=\"https://" + SiteDomain(kMakerAddress) + "/\">" +
                                           SiteDomain(kMakerAddress) + "</a> <link href=\"abc_style.css\">");
    // Quotes of a domain cannot leave the attribute or script string.
    EXPECT_EQ(conv.SearchPageText("http://www.a\"b'<c>.org"),
              "<a href=\"http://www.abc.org/\">www.abc.org</a> <link href=\"abc_style.css\">");
    // The template must still be in place here, so the folder is removed only after this call.
    conv.WriteSearchPage();
    conv.WriteStyleSheet();
    EXPECT_TRUE(QFile::exists(folder + "/search-vorta.htm"));
    EXPECT_TRUE(QFile::exists(folder + "/abc_style.css"));
    QDir(QString::fromStdString(folderUtils)).removeRecursively();
}

namespace {

// Both output channels are read as one, so a failed check can show the program's full report. The
// wait is limited to 30 seconds, and callers first make sure that the program is installed.
int RunChecker(const QString& program, const QStringList& args, QString& output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

} // namespace

// Gives whole pages to outside programs: tidy for the site's HTML, node for its scripts and
// xmllint for the e-book's XHTML. A program that is not installed is passed over.
TEST_F(HtmlObjects, PagesWithObjectsPassTheCheckers)
{
    TNXHtesto* second = NewPage(book, "Dos", "");
    TNXHoggetto* form = book.NewObject(TOggettiHel::inizioForm);
    form->SetSubtype(1);
    form->Rec().Set(RecFormStart::Action, "/buscar");
    form->Rec().Set(RecFormStart::HasEncoding, 0);
    form->SetAttrStream(nullptr);
    TNXHoggetto* list = book.NewObject(TOggettiHel::inputStat);
    list->SetSubtype(9);
    list->Rec().Set(RecFormField::Name, "l");
    list->SetAttrStream(nullptr);
    SetData(list, "Uno\r\n1\r\nY\r\n");
    // The window name holds both kinds of quotes, since it ends up in a script string inside an
    // attribute.
    TNXHoggetto* popup = NewLink(book, 1, 4, "w'1\"", second->GetId());
    SetData(popup, WindowRecord(200));
    // Markers of subtype 13 refer to a link by its id. One refers to the popup link, the other to
    // the link that closes a window.
    TNXHoggetto* launcher = book.NewObject(TOggettiHel::shortObj);
    launcher->SetSubtype(13);
    launcher->Rec().Set(RecMarker::Reference, popup->GetId());
    TNXHoggetto* close = NewLink(book, 2, 0, "x y", -1);
    TNXHoggetto* closer = book.NewObject(TOggettiHel::shortObj);
    closer->SetSubtype(13);
    closer->Rec().Set(RecMarker::Reference, close->GetId());
    SetText(page, "<Z S0 >a" + Ref(form) + Ref(list) + "<Z S0 >" + Ref(popup) + "popup<%>" + Ref(launcher) +
                      Ref(closer));

    const std::string site = Write(*page, 0);
    const QString sitePath = folder + "/site.html";
    tometest::writeFile(sitePath, QByteArray::fromStdString(site));
    int checked = 0;
    if (!QStandardPaths::findExecutable("tidy").isEmpty()) {
        QString output;
        // Tidy returns 1 for warnings and 2 for errors, so warnings are accepted.
        EXPECT_LT(RunChecker("tidy", {"-errors", "-q", sitePath}, output), 2) << output.toStdString() << site;
        EXPECT_FALSE(output.contains("Error:")) << output.toStdString() << site;
        ++checked;
    }
    if (!QStandardPaths::findExecutable("node").isEmpty()) {
        // Every script block, and every script of an attribute.
        std::vector<std::string> scripts;
        for (size_t at = site.find("<script"); at != std::string::npos; at = site.find("<script", at + 1)) {
            const size_t start = site.find('>', at) + 1;
            const size_t end = site.find("</script>", start);
            scripts.push_back(site.substr(start, end - start));
        }
        for (size_t at = site.find("\"javascript:"); at != std::string::npos; at = site.find("\"javascript:", at + 1)) {
            // The search text with its opening quote is 12 characters long. The script runs to the
            // next double quote, so a raw quote inside it would cut it short and leave broken code
            // for the check.
            const size_t start = at + 12;
            std::string code = site.substr(start, site.find('"', start) - start);
            scripts.push_back("function VortaF_open(){}\n" + code);
        }
        // Without this count the loop below would pass even if the searches found no script.
        EXPECT_GE(scripts.size(), 4u) << site;
        for (const std::string& script : scripts) {
            const QString path = folder + "/script.js";
            tometest::writeFile(path, QByteArray::fromStdString(script));
            QString output;
            // With --check node only parses the file and runs nothing, so functions of the browser
            // need not exist.
            EXPECT_EQ(RunChecker("node", {"--check", path}, output), 0) << output.toStdString() << script;
        }
        ++checked;
    }
    // The e-book page gets an XHTML head in place of the site's, set only after the site page has
    // been written.
    conv.DocType = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                   "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    const std::string ebook = Write(*page, 3);
    if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
        const QString path = folder + "/page.xhtml";
        tometest::writeFile(path, QByteArray::fromStdString(ebook));
        QString output;
        // Xmllint is not asked to validate against the DTD, so this proves that the page is
        // well-formed XML and no more.
        EXPECT_EQ(RunChecker("xmllint", {"--noout", path}, output), 0) << output.toStdString() << ebook;
        ++checked;
    }
    // One installed program is enough for the test to count as run.
    if (checked == 0)
        GTEST_SKIP() << "no checker is installed";
}

} // namespace htmlObjectsTest
