// The multimedia object dialog's other kinds: a custom object's property
// values edited in the property grid (a page chosen through the link
// dialog), saved and reopened; a new custom object made from a prototype
// of the component library; and a generic object's code shown in the code
// panel as inert text whose stored bytes stay unless the code is changed.
#include "DialogFixture.h"

#include "book/uNXHorderedTree.h"
#include "book/uNXHrecord.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/u3multimedia.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/KoSpin.h"
#include "foundation/u3propList.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <string>

namespace multimediaCustomTest {

using namespace dialogfixture;

namespace {

// Copies the integer's four bytes as they lie in memory, so the prefix has the byte order of the
// machine the test runs on. The same helper builds the input streams and the expected ones.
std::string CustomInt(int32_t v)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &v, 4);
    return bytes;
}

// A prototype's data: 3 bytes of its own, then three declared properties.
std::string PrototypeData()
{
    // The length 3 covers "abc"; what follows, a second integer and the text, is what
    // PrototypeDefinitions gives back for this stream. The text goes in pairs of lines, a name and
    // then a number, and its three pairs are the three rows the tests expect in the grid.
    return CustomInt(3) + "abc" + CustomInt(6) + "Titulo\r\n1\r\nDestino\r\n6\r\nColor\r\n3\r\n";
}

// The book passed in decides where the prototype lives: the open book in one test, a separate
// library in another. Callers borrow the pointer and do not delete it. The subtype matters to the
// dialog: with 2 the size panel shows, with 1 it stays hidden.
TNXHoggetto* AddPrototype(TNXHset& book, const char* name, uint8_t subtype)
{
    TNXHoggetto* p = book.NewObject(TOggettiHel::custom);
    p->SetName(name);
    p->SetSubtype(subtype);
    p->SetMemoryData(std::make_unique<TMemoryStream>(PrototypeData()));
    return p;
}

// The grid's row of a property, by name.
int CustomRow(TKoPropList* grid, const std::string& name)
{
    // The comparison is exact, so a row is found as "Titulo", the spelling of the definitions, and
    // not as the "titulo" of the stored values.
    for (int row = 0; row < grid->PropCount(); ++row)
        if (grid->Prop(row)->Name == name)
            return row;
    // No row has this index, so a caller has to rule out -1 before handing the result to Prop.
    return -1;
}

// A click into the value column of a row, as the user picks a value.
void ClickValue(TKoPropList* grid, int row)
{
    const QRect r = grid->visualItemRect(grid->item(row));
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the grid widget. Ten pixels right of the split lands in the value column, at half the
    // height of the row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(grid->Split() + 10, r.center().y()));
}

} // namespace

// The result is what remains after four bytes of length and that many bytes more: with 3 and "abc"
// it starts at byte 7, with 0 at byte 4. A length that cannot be honoured gives an empty string.
TEST(PrototypeDefinitionStreams, TheDefinitionsFollowTheLengthPrefixedBytes)
{
    EXPECT_EQ(MediaObject::PrototypeDefinitions(CustomInt(3) + "abc" + "rest"), "rest");
    EXPECT_EQ(MediaObject::PrototypeDefinitions(CustomInt(0) + "rest"), "rest");
    EXPECT_EQ(MediaObject::PrototypeDefinitions(CustomInt(5) + "abc"), "") << "a length past the end";
    // A negative length must be refused before it is used as an offset: 4 + -1 would point back
    // into the prefix.
    EXPECT_EQ(MediaObject::PrototypeDefinitions(CustomInt(-1) + "abc"), "");
    // Two bytes cannot even hold the prefix, so the size has to be checked before the length is
    // read.
    EXPECT_EQ(MediaObject::PrototypeDefinitions("ab"), "");
}

class MultimediaCustomTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        RegisterConvertServices();
        folder = Folder("personalizado");
    }
    void TearDown() override
    {
        // This runs after each test of the fixture, also after those that did not call AnswerPage,
        // so removing a name that is not registered has to be harmless.
        DialogFactories::Unregister("TFCollega");
        LinkDialogFixture::TearDown();
    }
    // The link dialog answers a page in mode 4.
    void AnswerPage(TNXHoggetto* page)
    {
        // The factory keeps the bare pointer, so the page must still exist when the link dialog is
        // opened.
        DialogFactories::Register("TFCollega", [page](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
            auto d = std::make_unique<QDialog>(parent);
            QDialog* raw = d.get();
            // The answer waits for the event loop, because the caller can set Mode only after the
            // factory has returned the dialog. With raw as the timer's context, the call is
            // dropped if the dialog is destroyed first.
            QTimer::singleShot(0, raw, [raw, page] {
                EXPECT_EQ(raw->property("Mode").toInt(), 4);
                raw->setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(page)));
                raw->done(1);
            });
            return d;
        });
    }
    std::string folder;
};

TEST_F(MultimediaCustomTest, ACustomObjectsValuesAreEditedInTheGridSavedAndReopened)
{
    TNXHoggetto* prototype = AddPrototype(book, "Boton", 2);
    TNXHoggetto* object = book.NewObject(TOggettiHel::multiMedia);
    object->SetSubtype(6);
    // The Media field of a custom object holds the id of its prototype, and this is how the dialog
    // finds the definitions that give the grid its rows.
    object->Rec().Set(RecMedia::Media, prototype->GetId());
    object->Rec().Set(RecMedia::Width, 40);
    object->Rec().Set(RecMedia::Height, 20);
    // The names are in lower case here and capitalised in the prototype, so the dialog has to
    // match them without regard to case. A page is stored as its id in decimal digits.
    const std::string values = CustomInt(6) + "titulo\r\nHola\r\ndestino\r\n" + std::to_string(capa->GetId())
                               + "\r\ncolor\r\n#FF0000\r\n";
    object->SetMemoryData(std::make_unique<TMemoryStream>(values));
    // The position among the multimedia objects is used to find this one again in the reopened
    // file.
    const int32_t index = object->Index();
    // Saving makes new objects of the book: ids are kept, not pointers.
    const int32_t prototypeId = prototype->GetId();
    const int32_t mapaId = mapa->GetId();
    AnswerPage(mapa);

    {
        TFmultimedia d(nullptr, &editor);
        d.setProperty("Object", QVariant::fromValue(static_cast<void*>(object)));
        d.show();
        EXPECT_EQ(d.PageControl1->currentWidget(), d.TabSheet1);
        EXPECT_FALSE(d.PageControl1->isTabVisible(0));
        EXPECT_FALSE(d.NXHorderedTree1->isVisibleTo(&d)) << "no prototype tree for an existing object";
        EXPECT_EQ(d.Prototype(), prototype);
        EXPECT_TRUE(d.PDimensioni->isVisibleTo(&d)) << "a prototype of subtype 2 has a size";
        EXPECT_EQ(d.EDimX->Value(), 40);
        ASSERT_EQ(d.KoPropList1->PropCount(), 3);
        const int title = CustomRow(d.KoPropList1, "Titulo");
        const int target = CustomRow(d.KoPropList1, "Destino");
        // CustomRow gives -1 for a missing name, so both rows are asserted before they are used as
        // indexes.
        ASSERT_GE(title, 0);
        ASSERT_GE(target, 0);
        EXPECT_EQ(d.KoPropList1->Prop(title)->Value, "Hola");
        EXPECT_EQ(d.KoPropList1->Prop(target)->Value, std::to_string(capa->GetId()));

        // The user types a new title and picks another page.
        ClickValue(d.KoPropList1, title);
        // The click on the value opens the grid's one text editor over that row. Selecting all
        // first makes the inserted text replace "Hola" and not join it.
        QLineEdit* text = d.KoPropList1->TextEditor();
        ASSERT_TRUE(text->isVisibleTo(&d));
        text->selectAll();
        text->insert(QStringLiteral("Adi\u00F3s"));
        ClickValue(d.KoPropList1, target);
        // Editing the page row opens the registered link dialog, which answers mapa; the row then
        // holds that page's id. Moving to this row has also ended the edit of the title, whose new
        // value is read below.
        d.KoPropList1->DoEdit(target);
        EXPECT_EQ(d.KoPropList1->Prop(target)->Value, std::to_string(mapa->GetId()));
        // The letter typed as U+00F3 is held as the single byte F3 and not as the two bytes of
        // UTF-8. The grid's values are already in the book's code page.
        EXPECT_EQ(d.KoPropList1->Prop(title)->Value, "Adi\xF3s");
        d.EDimX->SetValue(55);
        d.BOk->click();
        ASSERT_EQ(d.result(), 1);
    }
    EXPECT_EQ(object->Rec().Get(RecMedia::Width), 55);

    editor.SetMainPageNumber(-1);
    ASSERT_TRUE(SaveBook(book, folder + "libro.nxh", 2, false));
    // A second book reads the file back, so the checks below see what was written to disk and not
    // what the first book still has in memory.
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(folder + "libro.nxh"));
    TNXHoggetto* stored = again.FindObject(T(TOggettiHel::multiMedia), index);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Subtype(), 6);
    EXPECT_EQ(stored->Rec().Get(RecMedia::Media), prototypeId);
    // The values went in as titulo, destino, color and come out sorted by name, which is the
    // grid's order. The leading integer and the untouched colour come through as they were.
    EXPECT_EQ(stored->ReadDataBytes(), CustomInt(6) + "color\r\n#FF0000\r\ndestino\r\n" + std::to_string(mapaId)
                                           + "\r\ntitulo\r\nAdi\xF3s\r\n")
        << "the values in the book's code page, in grid order";

    // Reopened, the grid shows what was stored.
    TInsiemeCornici view;
    // The stored object belongs to the reopened book, so the dialog needs a view linked to that
    // book and not the fixture's editor.
    view.SetLinkedNXHset(&again);
    TFmultimedia d(nullptr, &view);
    d.setProperty("Object", QVariant::fromValue(static_cast<void*>(stored)));
    d.show();
    ASSERT_EQ(d.KoPropList1->PropCount(), 3);
    EXPECT_EQ(d.KoPropList1->Prop(CustomRow(d.KoPropList1, "Titulo"))->Value, "Adi\xF3s");
    EXPECT_EQ(d.EDimX->Value(), 55);
    d.BAnnulla->click();
}

TEST_F(MultimediaCustomTest, ANewCustomObjectTakesACopyOfTheLibrarysPrototype)
{
    // Declared before the dialog, the library outlives it, as it must while the dialog holds a
    // pointer to it.
    TNXHset library;
    library.NewBook();
    TNXHoggetto* prototype = AddPrototype(library, "Reloj", 1);
    TFmultimedia d(nullptr, &editor);
    d.setProperty("ActivePage", QStringLiteral("TabSheet1"));
    d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(nullptr)));
    // This id is meant within the library given below, not within the open book. The four
    // properties are set before show, which is when the page is expected to be filled.
    d.setProperty("PrototypeId", prototype->GetId());
    d.setProperty("NXHsetLib", QVariant::fromValue(static_cast<void*>(&library)));
    d.show();
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TabSheet1);
    EXPECT_EQ(d.Prototype(), prototype);
    EXPECT_FALSE(d.PDimensioni->isVisibleTo(&d));
    ASSERT_EQ(d.KoPropList1->PropCount(), 3);
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    // The new object is not yet placed in the book's text, so the test takes it over and frees it.
    auto made = std::unique_ptr<TNXHoggetto>(static_cast<TNXHoggetto*>(d.property("EditObject").value<void*>()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Subtype(), 6);
    // The lookup goes to the open book: the Media field must hold the id of the copy, since the
    // library's own id would mean nothing there.
    TNXHoggetto* copy = book.FindObjectById(made->Rec().Get(RecMedia::Media));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Owner(), &book) << "the prototype is copied into the open book";
    EXPECT_EQ(copy->GetName(), "Reloj");
    // Values left untouched are still written, each as its name followed by an empty line, so all
    // three properties are present in the stored data.
    EXPECT_EQ(made->ReadDataBytes(), CustomInt(6) + "color\r\n\r\ndestino\r\n\r\ntitulo\r\n\r\n");
}

TEST_F(MultimediaCustomTest, WithoutAPrototypeOkMakesNothing)
{
    TFmultimedia d(nullptr, &editor);
    d.setProperty("ActivePage", QStringLiteral("TabSheet1"));
    d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(nullptr)));
    d.setProperty("PrototypeId", -1);
    d.show();
    EXPECT_TRUE(d.isVisible()) << "the custom page opens even without a library";
    // OK has no prototype to build from, so it must leave the dialog open and EditObject null.
    // Cancel then closes it.
    d.BOk->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.property("EditObject").value<void*>(), nullptr);
    d.BAnnulla->click();
}

// The arrow keys on the bar of the tabs pass over the page this use of
// the dialog hides: from the custom page, Left shows the multimedia page,
// never the generic code page, whose editor would keep the keyboard.
TEST_F(MultimediaCustomTest, TheArrowsOnTheTabsPassOverTheHiddenCodePage)
{
    TFmultimedia d(nullptr, &editor);
    d.setProperty("ActivePage", QStringLiteral("TabSheet1"));
    d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(nullptr)));
    d.setProperty("PrototypeId", -1);
    d.show();
    ASSERT_EQ(d.PageControl1->currentWidget(), d.TabSheet1);
    // The hidden page has index 1, between the multimedia page and the custom one. A single Left
    // therefore has to move two places, and Right has to do the same on the way back.
    ASSERT_FALSE(d.PageControl1->isTabVisible(1));
    QTabBar* bar = d.PageControl1->tabBar();
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TSmulti);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TabSheet1);
    d.BAnnulla->click();
}

TEST_F(MultimediaCustomTest, GenericCodeIsInertTextAndItsBytesStayUnlessChanged)
{
    const std::string header = CustomInt(2) + "xy";
    // The text holds a script, an object tag and something shaped like a text tag, so code that
    // were parsed at any point would not come back equal.
    const std::string code = "<object data=\"a.swf\"><Z S1 >no es marca<script>alert(1)</script></object>";
    TNXHoggetto* object = book.NewObject(TOggettiHel::multiMedia);
    object->SetSubtype(5);
    object->Rec().Set(RecMedia::Width, 300);
    object->Rec().Set(RecMedia::Height, 50);
    object->Rec().Set(RecMedia::SizeInPercent, 1);
    // The stream is a length-prefixed header, the code and a closing zero byte. The panel is
    // expected to show the middle part alone.
    object->SetAttrStream(std::make_unique<TMemoryStream>(header + code + std::string(1, '\0')));
    // The address is kept to tell an untouched stream from one rewritten with equal bytes.
    const TMemoryStream* stored = object->AttrStream();
    {
        TFmultimedia d(nullptr, &editor);
        d.setProperty("Object", QVariant::fromValue(static_cast<void*>(object)));
        d.show();
        EXPECT_EQ(d.PageControl1->currentWidget(), d.TShtml);
        EXPECT_FALSE(d.PageControl1->isTabVisible(0));
        EXPECT_EQ(d.WrapperPanel1->CodeText(), code) << "the code shows as the text it is";
        EXPECT_EQ(d.WrapperPanel1->GetSizeX(), 300);
        EXPECT_TRUE(d.WrapperPanel1->IsPercent());
        d.BOk->click();
        ASSERT_EQ(d.result(), 1);
    }
    ASSERT_EQ(object->AttrStream(), stored);
    EXPECT_EQ(object->AttrStream()->Bytes(), header + code + std::string(1, '\0'));
    EXPECT_EQ(object->Rec().Get(RecMedia::Width), 300);

    TFmultimedia d(nullptr, &editor);
    d.setProperty("Object", QVariant::fromValue(static_cast<void*>(object)));
    d.show();
    TNXHbox* box = d.WrapperPanel1->GetCodeEditor()->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    // Typing over the full selection replaces the whole code, which makes OK write a new stream.
    box->SelectAll();
    QTest::keyClicks(box, "<embed src=\"b.swf\">");
    d.BOk->click();
    // The seven... header bytes, here six, are carried over in front of the new text. The closing
    // zero of the first stream is not written again.
    EXPECT_EQ(object->AttrStream()->Bytes(), header + "<embed src=\"b.swf\">") << "the header stays";
}

} // namespace multimediaCustomTest
