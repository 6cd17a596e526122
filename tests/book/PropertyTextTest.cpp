// Attribute text and property text of objects: the entry scanner, setting
// entries, the parameters written as text and element names.
#include "BookFakes.h"

#include <gtest/gtest.h>

namespace propertyTextTest {

namespace {

// Checks how objects find, set and write out entries such as name="value" in their attribute text.
// The tests build an attribute stream by hand with AttrBytes, hand it to an object through
// WithAttributes, and compare single values from GetAttribute or the exact bytes. A header stands
// before the text, and setting an entry must leave it alone. Values are often set and then read
// back, since the two sides have to agree on quotes and line breaks.
class PropertyTextTest : public ::testing::Test, public BookTestBase {};

// An attribute stream: int32 header size, the header, then the text.
std::string AttrBytes(const std::string& header, const std::string& text)
{
    TMemoryStream ms;
    // The size counts the header alone and not its own four bytes: with the header "IMP" it is 3,
    // and the text starts at byte 7.
    ms.WriteInteger(static_cast<int32_t>(header.size()));
    ms.WriteBytes(header);
    ms.WriteBytes(text);
    return ms.TakeBytes();
}

// Sets the stream directly and not through SetAttribute, so the text can hold forms that
// SetAttribute does not write, such as unquoted or unclosed values.
std::unique_ptr<TNXHoggetto> WithAttributes(TNXHset* book, int type, const std::string& header,
                                            const std::string& text)
{
    std::unique_ptr<TNXHoggetto> o = MakeObject(book, type);
    o->SetAttrStream(std::make_unique<TMemoryStream>(AttrBytes(header, text)));
    return o;
}

std::string TextAfterHeader(const TNXHoggetto& o)
{
    const std::string& b = o.AttrStream()->Bytes();
    // Only the first of the four size bytes is read, which is enough for headers of up to 255
    // bytes. The object must already have a stream.
    const uint32_t n = static_cast<uint8_t>(b[0]);
    return b.substr(4 + n);
}

} // namespace

TEST_F(PropertyTextTest, ScannerFindsEachEntryWhateverTheCaseAndQuotes)
{
    struct Case {
        const char* what;
        std::string text;
        const char* name;
        std::string value;
    };
    // An empty expected value means that nothing was found. The text is a std::string because of
    // the NUL case: its length of 7 takes in the zero byte and the b=2 behind it, which must not
    // be read.
    const Case cases[] = {
        {"double quoted", "alt=\"a b\" Title='x\"y' width=120", "ALT", "a b"},
        {"single quoted keeps a double quote", "alt=\"a b\" Title='x\"y' width=120", "title", "x\"y"},
        {"unquoted at the end of the text", "alt=\"a b\" Title='x\"y' width=120", "Width", "120"},
        {"first match wins", "k=\"1\"\r\nK=\"2\"", "k", "1"},
        {"CR, LF and tabs separate", "a=1\r\n\t\tb=2\nc=3", "b", "2"},
        {"NUL ends the text", std::string("a=1\0b=2", 7), "b", ""},
        {"blank inside quotes stays, tab is dropped", "v=\" x\ty \"", "v", " xy "},
        {"stored line breaks come back", "note=\"one\x02\x03two\"", "note", "one\r\ntwo"},
        {"quote opened and never closed", "v=\"abc", "v", "abc"},
        {"a name without value", "checked alt=\"z\"", "alt", "z"},
        {"a prefix of a name is not the name", "alternate=\"q\"", "alt", ""},
        {"the value after a blank around = is lost", "alt = \"q\"", "alt", ""},
        {"missing", "a=1", "b", ""},
    };
    TNXHset book;
    for (const Case& c : cases) {
        auto o = WithAttributes(&book, 16, "", c.text);
        EXPECT_EQ(o->GetAttribute(c.name), c.value) << c.what;
    }
}

TEST_F(PropertyTextTest, HeaderBlockIsSkippedAndAllFieldsGivesTheText)
{
    TNXHset book;
    // An imported page keeps its import name in the header; it is no entry.
    const std::string header = std::string("\x07\0\0\0", 4) + "x=\"hdr\"";
    // The header is 11 bytes, a length of 7 and then x="hdr", which looks just like an entry. A
    // scan that began at the header would find x.
    auto page = WithAttributes(&book, 0, header, "y=\"1\"\r\n");
    EXPECT_EQ(page->GetAttribute("x"), "");
    EXPECT_EQ(page->GetAttribute("y"), "1");

    bool whole = false;
    EXPECT_EQ(page->ReadAttribute("AllFields", whole), "y=\"1\"\r\n");
    EXPECT_TRUE(whole);
    // The flag is written on each call: an ordinary name sets it back to false after AllFields
    // made it true.
    page->ReadAttribute("y", whole);
    EXPECT_FALSE(whole);

    // A header that runs past the stream reads as nothing.
    auto bad = MakeObject(&book, 16);
    // The size announces 0x40, that is 64 bytes, but only the three of a=1 follow.
    bad->SetAttrStream(std::make_unique<TMemoryStream>(std::string("\x40\0\0\0a=1", 7)));
    EXPECT_EQ(bad->GetAttribute("a"), "");
    EXPECT_EQ(bad->ReadAttribute("allfields", whole), "");

    // Prototypes have no attributes.
    auto proto = WithAttributes(&book, 12, "", "a=1");
    EXPECT_EQ(proto->GetAttribute("a"), "");
    // Setting reports success although nothing is stored, so the result does not tell a caller
    // that the text changed.
    EXPECT_TRUE(proto->SetAttribute("a", "2"));
    EXPECT_EQ(TextAfterHeader(*proto), "a=1");
}

TEST_F(PropertyTextTest, SettingEntries)
{
    TNXHset book;
    auto o = MakeObject(&book, 22);
    EXPECT_EQ(o->AttrStream(), nullptr);
    EXPECT_TRUE(o->SetAttribute("Name", "uno"));
    // The first set creates the stream with an empty header. The name is stored in lower case, and
    // a lone entry gets no line break after it.
    EXPECT_EQ(o->AttrStream()->Bytes(), AttrBytes("", "name=\"uno\""));

    o->SetAttribute("title", "t");
    o->SetAttribute("NAME", "dos");
    // The new value takes the old entry's place, so name stays ahead of title, and now each line
    // ends in CR LF.
    EXPECT_EQ(TextAfterHeader(*o), "name=\"dos\"\r\ntitle=\"t\"\r\n");
    EXPECT_EQ(o->GetAttribute("name"), "dos");

    // The header stays as it was; lines that are no entry of the name stay.
    auto page = WithAttributes(&book, 0, "IMP", "# comment\r\nalt=\"a\"\nnamed=\"n\"");
    page->SetAttribute("name", "line\r\nbreak");
    // The lone LF after alt becomes CR LF, while the line break inside the value is stored as
    // bytes 02 03 to keep the entry on one line. The literal is split because the b of "break"
    // would otherwise count as a hex digit of \x03.
    EXPECT_EQ(page->AttrStream()->Bytes(),
              AttrBytes("IMP", "# comment\r\nalt=\"a\"\r\nnamed=\"n\"\r\nname=\"line\x02\x03" "break\"\r\n"));
    EXPECT_EQ(page->GetAttribute("name"), "line\r\nbreak");
    EXPECT_EQ(page->GetAttribute("named"), "n");

    // An entry that shares its line with others is replaced in place: the
    // value set is the one read, and its neighbours stay.
    auto imported = WithAttributes(&book, 16, "", "alt='a' NAME=x title=\"t\"\r\nname=\"late\"");
    imported->SetAttribute("name", "y");
    // Only the first match changes. The later name="late" stays, and does no harm to reading
    // because the first entry wins.
    EXPECT_EQ(TextAfterHeader(*imported), "alt='a' name=\"y\" title=\"t\"\r\nname=\"late\"\r\n");
    EXPECT_EQ(imported->GetAttribute("name"), "y");
    EXPECT_EQ(imported->GetAttribute("title"), "t");
}

TEST_F(PropertyTextTest, QuotesInAValueReadBackWholeAndAddNoEntries)
{
    struct Case {
        std::string value;
        std::string readBack;
    };
    // Put between plain double quotes, the first value would end after x and leave admin="1" as an
    // entry of its own.
    const Case cases[] = {
        {"x\" admin=\"1", "x\" admin=\"1"},
        {"it's \"ok\" admin=\"1", "it's \"ok\" admin=\"1"},
        // the escape's own text stays text
        {"a &quot; b", "a &quot; b"},
        {"it's", "it's"},
        {"\"", "\""},
    };
    TNXHset book;
    for (const Case& c : cases) {
        auto o = MakeObject(&book, 16);
        o->SetAttribute("alt", c.value);
        // A second entry after the value shows that the scanner finds where the value ends.
        o->SetAttribute("next", "n");
        EXPECT_EQ(o->GetAttribute("alt"), c.readBack) << c.value;
        EXPECT_EQ(o->GetAttribute("admin"), "") << c.value;
        EXPECT_EQ(o->GetAttribute("next"), "n") << c.value;
    }
}

TEST_F(PropertyTextTest, ParametersAsText)
{
    TNXHset book;
    auto p = MakeObject(&book, 13);
    p->InitAsNew();
    p->SetName("MiDb");
    p->SetProperty("color", "#FF0000");
    p->SetProperty("texto", "dice \"hola\"\r\nadi\xF3s");
    p->SetAttrStream(std::make_unique<TMemoryStream>(AttrBytes("", "extra=\"1\"\r\n")));
    TMemoryStream out;
    p->WriteAttributes(out);
    // Properties come first, then the name in lower case as _idname, then the attribute text. A
    // value with double quotes is put in single quotes.
    EXPECT_EQ(out.Bytes(), "color=\"#FF0000\"\r\n"
                           "texto='dice \"hola\"\x02\x03" "adi\xF3s'\r\n"
                           "_idname=\"midb\"\r\n"
                           "extra=\"1\"\r\n");

    // Other objects give their attribute text alone.
    auto pic = WithAttributes(&book, 16, std::string(20, 'P'), "name=\"foto\"");
    TMemoryStream out2;
    pic->WriteAttributes(out2);
    // The 20 header bytes are left out, and the last line gets no break added.
    EXPECT_EQ(out2.Bytes(), "name=\"foto\"");
}

TEST_F(PropertyTextTest, ElementNames)
{
    TNXHset book;
    auto field = MakeObject(&book, 20);
    field->SetName("Correo");
    EXPECT_EQ(field->GetElementName(), "correo");
    field->SetName("");
    EXPECT_EQ(field->GetElementName(), "element-1"); // no control: no number

    auto pic = WithAttributes(&book, 16, "", "NAME=\"Logo\"");
    // The picture takes its name from the attribute and keeps the capital, whereas the field above
    // gives its name in lower case.
    EXPECT_EQ(pic->GetElementName(), "Logo");

    auto form = MakeObject(&book, 23);
    // The numbered name is only a fallback; the name attribute replaces it once set.
    EXPECT_EQ(form->GetElementName(), "formstart-1");
    form->SetAttribute("name", "pedido");
    EXPECT_EQ(form->GetElementName(), "pedido");

    EXPECT_EQ(MakeObject(&book, 1)->GetElementName(), "");
}

} // namespace propertyTextTest
