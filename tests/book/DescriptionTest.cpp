// Captions and descriptions of stored objects, as lists and hints show them.
#include "BookFakes.h"
#include "platform/ProgramKind.h"

#include <gtest/gtest.h>

namespace descriptionTest {

namespace {

// Checks the texts GetName and GetDescription return for objects of a fresh book. The fixture
// readies a page named "Intro" that link cases use as their target; Command and Typed then build
// one object each by writing its subtype, name or record fields, and the tests compare its text
// with a literal. Many texts hold a short and a long part split by "|", others a single part. The
// program kind lives outside the fixture and changes the texts, so it must be set before a
// description is asked for.
class DescriptionTest : public ::testing::Test, public BookTestBase {
protected:
    DescriptionTest()
    {
        platform::setProgramKind(platform::ProgramKind::Authoring);
        // Pages 0 to 3; page 3 is "Intro".
        while (book.ObjectCount(0) < 4)
            book.NewObject(TOggettiHel::testoHtml);
        // Index 3 is what the expected texts print as "@3" and "(3)", so changing the number of
        // pages above changes those literals too.
        intro = book.ObjectAt(0, 3);
        intro->SetName("Intro");
    }
    // ReadingProgramShortForms leaves the kind at Reading. Resetting it here works even when an
    // assertion ends a test early, so the next test does not inherit it.
    ~DescriptionTest() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    // The target is an object id, not an index; the tests pass -1 for a command that goes to no
    // page, and -1 as anchor for none.
    TNXHoggetto* Command(uint8_t kind, uint8_t mode, int32_t target, int32_t anchor = -1,
                         const std::string& window = {})
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::speclink);
        o->SetSubtype(kind);
        o->Rec().Set(RecCommand::WindowMode, mode);
        o->Rec().Set(RecCommand::ShowAs, 0);
        o->Rec().Set(RecCommand::Target, target);
        o->Rec().Set(RecCommand::Anchor, anchor);
        o->Rec().Set(RecCommand::WindowName, window);
        return o;
    }
    TNXHoggetto* Typed(TOggettiHel type, uint8_t kind, const std::string& name = {})
    {
        TNXHoggetto* o = book.NewObject(type);
        o->SetSubtype(kind);
        o->SetName(name);
        return o;
    }

    TNXHset book;
    TNXHoggetto* intro = nullptr;
};

} // namespace

TEST_F(DescriptionTest, CommandLinksByWindowMode)
{
    const int32_t id = intro->GetId();
    struct Case {
        uint8_t mode;
        int32_t anchor;
        std::string window;
        std::string expected;
    };
    // The texts are single-byte strings, hence escapes such as \xED for accented letters. The two
    // rows of mode 0 differ only in the anchor: 2 adds "#a2" before "@3". Mode 6 stays on the
    // current page, so its text has no "|" part and does not name the target.
    const Case cases[] = {
        {0, -1, "", "Intro|Aqu\xED nosotros Remplazar la ventana corriente con la p\xE1gina: Intro @3"},
        {0, 2, "", "Intro|Aqu\xED nosotros Remplazar la ventana corriente con la p\xE1gina: Intro #a2 @3"},
        {1, -1, "izq", "Intro|Aqu\xED nosotros Remplace el marco \"izq\" con la p\xE1gina: Intro @3"},
        {2, -1, "w", "Intro|Aqu\xED nosotros crear en ventana independiente \"w\"  la p\xE1gina: Intro @3"},
        {5, -1, "", "Intro|Aqu\xED nosotros saltar a la p\xE1gina: Intro @3"},
        {6, 4, "", "Se salta en la p\xE1gina corriente a la ancla:  #a4"},
    };
    // The cast makes a failure print the mode as a number; a uint8_t would be streamed as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(Command(1, c.mode, id, c.anchor, c.window)->GetDescription(), c.expected) << int(c.mode);

    // The link's name is its target's; an anchor link is "--".
    EXPECT_EQ(Command(1, 0, id)->GetName(), "Intro");
    EXPECT_EQ(Command(1, 6, id)->GetName(), "--");
    // A target that is gone.
    TNXHoggetto* lost = Command(1, 0, MakeObjectId(0, 77));
    // rfind with start 0 can match only at the front, so this tests the prefix "Errore|" and
    // leaves the rest of the text open.
    EXPECT_EQ(lost->GetDescription().rfind("Errore|", 0), 0u) << lost->GetDescription();
    EXPECT_EQ(lost->GetName(), "");
}

TEST_F(DescriptionTest, OtherObjectKinds)
{
    struct Case {
        TNXHoggetto* object;
        std::string expected;
    };
    TNXHoggetto* mail = Typed(TOggettiHel::internetLink, 4, "mailto:ana@example.org");
    TNXHoggetto* web = Typed(TOggettiHel::internetLink, 4, "http://example.org/");
    TNXHoggetto* prog = Typed(TOggettiHel::internetLink, 4, "prog:calc");
    TNXHoggetto* file = Typed(TOggettiHel::genLink, 4);
    file->Rec().Set(RecFile::FileName, "datos.zip");
    TNXHoggetto* proto = Typed(TOggettiHel::custom, 1, "Reloj");
    TNXHoggetto* edit = Typed(TOggettiHel::inputStat, 1, "nombre");
    edit->Rec().Set(RecFormField::Value, "Ana");
    edit->Rec().Set(RecFormField::ShowValue, 1);
    // ShowValue is not set here, unlike for the edit box above, yet the value is still expected in
    // parentheses.
    TNXHoggetto* hidden = Typed(TOggettiHel::inputStat, 5, "h");
    hidden->Rec().Set(RecFormField::Value, "v");
    TNXHoggetto* button = Typed(TOggettiHel::bottoneCGI, 4, "");
    TNXHoggetto* named = Typed(TOggettiHel::bottoneCGI, 1, "enviar");
    // With a target the button is described by that page first, and its own name comes last, after
    // "de entrega:".
    named->Rec().Set(RecButton::Target, intro->GetId());
    TNXHoggetto* anchor = Typed(TOggettiHel::shortObj, 14);
    anchor->Rec().Set(RecMarker::Reference, 5);
    TNXHoggetto* start = Typed(TOggettiHel::inizioForm, 1, "/cgi/f");
    TNXHoggetto* close = Command(2, 0, -1, -1, "pie");
    TNXHoggetto* print = Command(9, 0, -1, -1, "_ShowPrint");
    const Case cases[] = {
        {intro, "Intro|Enlace a: Intro (3)"},
        {mail, "ana@example.org|Enlace al correo electr\xF3nico: ana@example.org"},
        {web, "http://example.org/|Enlace a: http://example.org/"},
        {prog, "prog:calc"},
        {file, "datos.zip|Enlace al archivo: datos.zip"},
        {proto, "Reloj|Custom/Personalizado  Reloj"},
        {edit, "Casilla de Edit: nombre\r\n(Ana)"},
        {hidden, "Invisible: h\r\n(v)"},
        {button, "Bot\xF3n de borr\xF3n y cuenta nueva [C]"},
        {named, "Intro|Enlace a: Intro (3) de entrega: enviar"},
        {anchor, "Ancla: a5"},
        {start, "Comienzo de formulario: /cgi/f"},
        {close, "Cierre ventana: pie|Cierre ventana: pie"},
        {print, "Imprimir marco / ventana: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->GetDescription(), c.expected) << c.expected;
}

TEST_F(DescriptionTest, FreedObjectsAreUndefined)
{
    for (TOggettiHel type : {TOggettiHel::internetLink, TOggettiHel::speclink, TOggettiHel::inputStat}) {
        TNXHoggetto* o = book.NewObject(type);
        // The object is read again after Delete, so the test relies on Delete leaving it
        // allocated.
        o->Delete();
        EXPECT_EQ(o->GetDescription(), "Indefinido.") << int(type);
    }
}

TEST_F(DescriptionTest, PasswordValueIsNeverShown)
{
    TNXHoggetto* pw = Typed(TOggettiHel::inputStat, 2, "clave");
    pw->Rec().Set(RecFormField::Value, "secreto");
    // ShowValue makes an ordinary edit box show its value, so only the password subtype can be
    // what masks it. Eight asterisks stand for the seven letters of "secreto": the mask does not
    // follow the length.
    pw->Rec().Set(RecFormField::ShowValue, 1);
    const std::string d = pw->GetDescription();
    EXPECT_EQ(d.find("secreto"), std::string::npos) << d;
    // The literal is split after \xF1 because the next letter, "a", is a hex digit and would be
    // taken into the escape.
    EXPECT_EQ(d, "Casilla de contrase\xF1" "a: clave\r\n(********)");
}

TEST_F(DescriptionTest, AttributeTextFollowsASeparator)
{
    TNXHoggetto* start = Typed(TOggettiHel::inizioForm, 1, "/f");
    // The zero bytes need the count constructor; a literal starting with a zero byte would give an
    // empty string.
    std::string attr(4, '\0');
    attr[0] = 0; // an empty header block: the text follows at once
    attr += "method=post";
    start->SetAttrStream(std::make_unique<TMemoryStream>(attr));
    EXPECT_EQ(start->GetDescription(), "Comienzo de formulario: /f\r\n----------\r\nmethod=post");
}

TEST_F(DescriptionTest, ReadingProgramShortForms)
{
    // The page was made under Authoring, yet it now loses its "(3)": the text follows the kind at
    // the time of the call.
    platform::setProgramKind(platform::ProgramKind::Reading);
    const int32_t id = intro->GetId();
    EXPECT_EQ(intro->GetDescription(), "Intro|Enlace a: Intro");
    EXPECT_EQ(Command(1, 0, id)->GetDescription(), "Intro|Enlace a: Intro");
    EXPECT_EQ(Command(1, 7, id)->GetDescription(), "");
    EXPECT_EQ(Command(2, 0, -1, -1, "pie")->GetDescription(), "");
    EXPECT_EQ(Typed(TOggettiHel::internetLink, 4, "run:x")->GetDescription(), "");
    EXPECT_EQ(Typed(TOggettiHel::inputStat, 1, "n")->GetDescription(), "");
    // A leading "{...}" block is cut off.
    EXPECT_EQ(Typed(TOggettiHel::internetLink, 4, " {x}http://a/")->GetDescription(), "http://a/|Enlace a:  {x}http://a/");
}

} // namespace descriptionTest
