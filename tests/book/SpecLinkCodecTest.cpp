// The stored forms of links that open windows: the 22-byte window record,
// the special link record, cart and plug-in lines, and book link addresses
// written with either folder separator.
#include "BookFakes.h"

#include "book/uNXHspecLink.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace specLinkCodecTest {

namespace {

// Copies the two bytes with memcpy, because an offset into a string need not be aligned for an
// int16_t. The value comes out in the byte order of the machine. Nothing checks the range, so
// offset + 2 must not exceed bytes.size().
int16_t Int16At(const std::string& bytes, size_t offset)
{
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 2);
    return v;
}

// Lays out the words first, two bytes each, then one byte for each flag, with no padding. Six
// words and ten flags therefore make 12 + 10 = 22 bytes, the size FromBytes needs.
std::string Record(std::initializer_list<int16_t> words, std::initializer_list<uint8_t> flags)
{
    std::string bytes;
    for (int16_t w : words)
        bytes.append(reinterpret_cast<const char*>(&w), 2);
    for (uint8_t f : flags)
        bytes += static_cast<char>(f);
    return bytes;
}

class SpecLinkCodecTest : public ::testing::Test, public BookTestBase {};

} // namespace

TEST_F(SpecLinkCodecTest, WindowRecordLayout)
{
    // Defaults: position and screen not set, a 400 x 300 size, no flags.
    const std::string defaults = TWindowData().ToBytes();
    // An ASSERT, because the reads below would run past the end of a shorter string.
    ASSERT_EQ(defaults.size(), 22u);
    EXPECT_EQ(Int16At(defaults, 0), -20000);
    EXPECT_EQ(Int16At(defaults, 4), 400);
    EXPECT_EQ(Int16At(defaults, 6), 300);
    EXPECT_EQ(Int16At(defaults, 8), -20000);
    EXPECT_EQ(defaults.substr(12), std::string(10, '\0'));

    // A stored record read back field by field, spare bytes written as 0.
    const std::string stored =
        Record({10, 20, 640, 480, -20000, 7}, {9, 1, 9, 1, 1, 0, 1, 0, 1, 1});
    // The two 9s stand at offsets 12 and 14, the spare bytes. They are not 0 here, so that the
    // checks on `again` can tell whether ToBytes clears them or carries them over.
    const TWindowData d = TWindowData::FromBytes(stored);
    EXPECT_EQ(d.Left, 10);
    EXPECT_EQ(d.Top, 20);
    EXPECT_EQ(d.Width, 640);
    EXPECT_EQ(d.Height, 480);
    EXPECT_FALSE(d.ScreenSet());
    EXPECT_EQ(d.ScreenY, 7); // the second field of an unset pair is kept
    EXPECT_EQ(d.Dependent, 1);
    EXPECT_EQ(d.FullScreen, 1);
    EXPECT_EQ(d.AddressBar, 1);
    EXPECT_EQ(d.MenuBar, 0);
    EXPECT_EQ(d.Resizable, 1);
    EXPECT_EQ(d.Toolbar, 1);
    const std::string again = d.ToBytes();
    EXPECT_EQ(again[12], '\0');
    EXPECT_EQ(again[14], '\0');
    EXPECT_EQ(again.substr(0, 12), stored.substr(0, 12));
    EXPECT_EQ(again.substr(15), stored.substr(15));

    // A short stream gives the defaults, a long one is read from its start.
    EXPECT_EQ(TWindowData::FromBytes(stored.substr(0, 21)).ToBytes(), defaults);
    // 22 + 3 = 25 bytes. The comparison is with `again` and not with `stored`, since the spare
    // bytes have been set to 0 on the way.
    EXPECT_EQ(TWindowData::FromBytes(stored + "xyz").ToBytes(), again);

    // Typed numbers beyond 16 bits clamp.
    EXPECT_EQ(TWindowData::Clamp16(70000), 32767);
    EXPECT_EQ(TWindowData::Clamp16(-70000), -32768);
    // The value that marks a field as not set lies inside the 16-bit range, so clamping must let
    // it through unchanged.
    EXPECT_EQ(TWindowData::Clamp16(-20000), -20000);
}

TEST_F(SpecLinkCodecTest, SpecialLinkRecordFields)
{
    TObjectRecord rec;
    TSpecialLinkRecord r;
    r.Subtype = SpecialLink::LinkToTarget;
    r.Display = SpecialLink::Popup;
    r.Anchor = 3;
    r.Target = 0x00000005;
    r.Appear = 1;
    r.Name = "una_ventana_de_nombre_largo";
    r.Write(rec);
    EXPECT_EQ(rec.ByteAt(4), 1);
    EXPECT_EQ(rec.Int32At(9), 3);
    EXPECT_EQ(rec.Int32At(13), 5);
    EXPECT_EQ(rec.ByteAt(17), 1);
    EXPECT_EQ(rec.ByteAt(18), 4);
    // Byte 19 holds the length of the name. The 27 characters given are cut to the first 19, which
    // end in "nomb", and the cut name is what Read gives back.
    EXPECT_EQ(rec.ByteAt(19), 19);
    EXPECT_EQ(rec.NameAt(19, 19), "una_ventana_de_nomb");
    const TSpecialLinkRecord back = TSpecialLinkRecord::Read(rec);
    EXPECT_EQ(back.Name, "una_ventana_de_nomb");
    EXPECT_EQ(back.Display, SpecialLink::Popup);
    EXPECT_TRUE(back.HasWindowData());

    // Anchors: 0 and up; -2 only closes the main window.
    struct Case { int32_t anchor; uint8_t subtype; int32_t stored; };
    // A negative anchor is stored as -1, with one exception: -2 survives when the subtype is 2. So
    // -2 with subtype 1 gives -1, and -7 with subtype 2 gives -1 as well. The same record is
    // written again each time, so a Write must replace the anchor left by the one before.
    for (const Case c : {Case{0, 1, 0}, Case{-5, 1, -1}, Case{-2, 1, -1}, Case{-2, 2, -2}, Case{-7, 2, -1},
                         Case{123456, 1, 123456}}) {
        r.Anchor = c.anchor;
        r.Subtype = c.subtype;
        r.Write(rec);
        // The cast makes the message show a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(rec.Int32At(9), c.stored) << c.anchor << " " << int(c.subtype);
    }
}

TEST_F(SpecLinkCodecTest, CartAndPluginLines)
{
    TCartItem cart{"id12", "3.5", "\x80", "Libro de l'autor"};
    EXPECT_EQ(cart.ToData(), "id12\r\n3.5\r\n\x80\r\nLibro de l'autor\r\n");
    // A bare line feed ends a line just as a CR LF pair does, so "c" is the third line. The fourth
    // is missing and leaves its field empty.
    const TCartItem read = TCartItem::FromData("a\nb\r\nc");
    EXPECT_EQ(read.Code, "a");
    EXPECT_EQ(read.Currency, "c");
    EXPECT_EQ(read.Description, "");

    // One-line link text, empty head: exactly four lines.
    EXPECT_EQ(TPluginLinkData::Compose("plug", "texto\r\n\r\n", ""), "plug\r\n\r\ntexto\r\n$$kovo-heads$$\r\n");
    // The line after the plug-in id stays empty, and the head marker divides the link lines from
    // the head lines. The line break that already ends the head text is not doubled.
    EXPECT_EQ(TPluginLinkData::Compose("plug", "a\r\nb", "h1\r\nh2\r\n"),
              "plug\r\n\r\na\r\nb\r\n$$kovo-heads$$\r\nh1\r\nh2\r\n");

    struct Case { const char* data; const char* id; const char* link; size_t heads; };
    const Case cases[] = {
        {"p\r\n\r\nl1\r\nl2\r\n$$kovo-heads$$\r\nh1\r\n$$kovo-future$$\r\nh2\r\n", "p", "l1l2", 1},
        {"p\r\n\r\nl1\r\nl2\r\n", "p", "l1l2", 0},                       // no head marker
        {"p\r\n\r\nl1\r\n$$kovo-future$$\r\nl2\r\n", "p", "l1", 0},     // end marker in the link lines
        {"p\r\nsolo", "p", "", 0},                                        // fewer than three lines
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        // Link lines begin at the third line, and LinkText joins them without a separator: "l1"
        // and "l2" give "l1l2". In the first case h2 follows the end marker, so one head line is
        // counted.
        const TPluginLinkData d = TPluginLinkData::Parse(c.data);
        EXPECT_EQ(d.PluginId, c.id) << c.data;
        EXPECT_EQ(d.LinkText(), c.link) << c.data;
        EXPECT_EQ(d.HeadLines.size(), c.heads) << c.data;
    }
    const TPluginLinkData composed = TPluginLinkData::Parse(TPluginLinkData::Compose("x", "a\r\nb", "h"));
    EXPECT_EQ(composed.LinkLines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(composed.HeadLines, (std::vector<std::string>{"h"}));
}

TEST_F(SpecLinkCodecTest, LinkDataStreams)
{
    TNXHset book;
    TNXHoggetto link;
    link.SetOwner(&book);
    link.SetType(TOggettiHel::speclink);
    // Starts as the opposite of the expected answer, so the check proves that the call wrote it.
    bool found = true;
    EXPECT_EQ(SpecialLinkWindow(link, found).Width, 400);
    EXPECT_FALSE(found);
    TWindowData d;
    d.Left = 5;
    SetSpecialLinkData(link, d.ToBytes());
    EXPECT_EQ(SpecialLinkWindow(link, found).Left, 5);
    EXPECT_TRUE(found);
    SetSpecialLinkData(link, "");
    EXPECT_FALSE(link.HasData());
}

TEST_F(SpecLinkCodecTest, BookLinksReadEitherSeparator)
{
    TNXHset book;
    // Links are resolved against the folder of this file name, so it has to be set before the
    // first ParseBookLink.
    book.SetFileNameField("/libros/casa/guia.nxh");
    std::string file;
    bool self = false;
    int32_t page = 0;
    struct Case { const char* link; const char* file; int32_t page; };
    // The second and third links differ in their separators alone and must give the same path.
    // They also end in the file name of the open book but lie in another folder, so `self` has to
    // stay false. The ".." parts are kept in the result, not folded away.
    for (const Case c : {Case{"vorta://..\\..\\nombre.nxh|7", "/libros/casa/../../nombre.nxh", 7},
                         Case{"vorta://..\\manuales\\guia.nxh|12", "/libros/casa/../manuales/guia.nxh", 12},
                         Case{"vorta://../manuales/guia.nxh|12", "/libros/casa/../manuales/guia.nxh", 12},
                         Case{"vorta://sub\\x.nxh|0", "/libros/casa/sub/x.nxh", 0}}) {
        ASSERT_TRUE(book.ParseBookLink(c.link, file, self, page)) << c.link;
        EXPECT_EQ(file, c.file) << c.link;
        EXPECT_EQ(page, c.page) << c.link;
        EXPECT_FALSE(self);
    }
}

} // namespace specLinkCodecTest
