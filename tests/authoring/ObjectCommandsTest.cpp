// The main window's commands on the objects of a page, offscreen on a book
// whose page holds a picture with a zone, a table, a form field and an
// anchor: the entries of the picture, zone, table and form-field popups,
// the commands they run on the real controls, and the dialogs they reach
// through the dialog factory registry (disabled until registered).
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uObjectCommands.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <cstdio>

namespace objectCommandsTest {

using namespace authtest;

namespace {

// The count and character constructor is needed here: a string built from the literal "\0" would
// stop at the NUL and come out empty. The text streams below end with this one byte.
const std::string kZero(1, '\0');

// Builds the mark that embeds an object in a page's text: its id as eight upper-case hex digits,
// so id 26 becomes <$0000001A>. The object must already exist, because the id is read from it.
std::string Mark(const TNXHoggetto& o)
{
    // The longest mark takes 2 + 8 + 1 characters plus the terminating NUL, 12 bytes, so 16 leave
    // room.
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o.GetId()));
    return m;
}

// Handling one event may post another, so a single pass could return before a chain of posted work
// has ended. The passes don't wait: a timer that isn't yet due stays pending.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The entries of a menu, separators left out: name and caption.
std::vector<std::pair<std::string, std::string>> Entries(QMenu* menu)
{
    // Captions are kept as UTF-8 with their & accelerator marks, so the expected lists must spell
    // both exactly.
    std::vector<std::pair<std::string, std::string>> all;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            all.emplace_back(a->objectName().toStdString(), a->text().toStdString());
    return all;
}

// True when the wanted entries all occur in the menu in the given order; others may stand between
// them. With entries A, X, B, wanting A, B succeeds and wanting B, A fails. An empty wanted list
// always succeeds.
bool Contains(const std::vector<std::pair<std::string, std::string>>& entries,
              const std::vector<std::pair<std::string, std::string>>& wanted)
{
    // Index of the next wanted entry to find; it advances only on a match of both name and
    // caption, and reaching the list's size means all were found.
    size_t at = 0;
    for (const auto& e : entries)
        if (at < wanted.size() && e == wanted[at])
            ++at;
    return at == wanted.size();
}

// The dialogs these commands open, as the registry would make them: each
// records what it was given and closes at once with its answer.
struct TSeen {
    std::string name;
    // The pointers stay null, and the flag false, when the command didn't set the matching
    // property on the dialog.
    QObject* control = nullptr;
    void* object = nullptr;
    bool rollover = false;
    QObject* cell = nullptr;
};
// One list for the whole process, so it keeps its records from test to test; a test that counts
// them has to clear it first.
std::vector<TSeen>& Seen()
{
    static std::vector<TSeen> seen;
    return seen;
}

// Overriding exec() means no event loop runs and no window waits for input, so a triggered command
// comes back at once as if the user had accepted.
class TFakeDialog : public QDialog {
public:
    TFakeDialog(std::string name, QWidget* parent) : QDialog(parent), m_name(std::move(name)) {}
    int exec() override
    {
        // The inputs are dynamic properties, so they must be set before exec(). They are copied
        // here because the dialog itself may be gone when the test looks at them.
        Seen().push_back({m_name, property("Control").value<QObject*>(), property("Object").value<void*>(),
                          property("Rollover").toBool(), property("Cell").value<QObject*>()});
        return QDialog::Accepted;
    }

private:
    std::string m_name;
};

void RegisterFake(const std::string& name)
{
    // The name is captured by value, since the factory is called long after RegisterFake has
    // returned. The second argument of the factory is ignored.
    DialogFactories::Register(name, [name](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        auto d = std::make_unique<TFakeDialog>(name, parent);
        // These properties stand for the user's choices and are set before the dialog is handed
        // over, so the command can read them after acceptance. Enum 2 is what takes the table from
        // 2 to 4 columns in the last test.
        if (name == "TFaggInTab") { // two columns after the cell
            d->setProperty("RGtipo", 1);
            d->setProperty("RGposiz", 1);
            d->setProperty("Enum", 2);
        }
        return d;
    });
}

// Each test gets its own fixture, so the book is built and saved anew and changes made by one test
// don't reach the next.
class ObjectCommandsTest : public ::testing::Test {
protected:
    ObjectCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("demoShown", "1");
        // The book lives only in this constructor. The tests work on what the window loads from
        // the saved file, so just the file name and the page index are kept, not object pointers.
        TNXHset book;
        book.NewBook();
        TNXHoggetto* first = book.NewObject(TOggettiHel::testoHtml);
        first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >primera" + kZero));

        // The first page's id is passed in so that the zone has an object to link to; the follow
        // entry is later expected to deliver a non-null link.
        TNXHoggetto* picture = AddPictureWithZone(book, first->GetId());
        TNXHoggetto* table = AddTable2x2(book);

        TNXHoggetto* field = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& f = field->Rec();
        f.Set(RecFormField::Subtype, 1);
        f.Set(RecFormField::Name, std::string("nombre"));
        f.Set(RecFormField::Value, std::string("Ana"));
        f.Set(RecFormField::Width, 12);
        f.Set(RecFormField::ShowValue, 1);

        TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
        anchor->SetSubtype(14);
        anchor->Rec().Set(RecMarker::Reference, 0);

        // The page comes last because its text needs the ids of the objects it embeds.
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        pageIndex = page->Index();
        // The table's mark is followed by the text of its cells, each closed by <T>, row by row:
        // a1, b1, then a2, b2. That is why CellBox(0, 1) is b1 and CellBox(1, 0) is a2 in the
        // tests.
        page->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >foto " + Mark(*picture) + " fin<Z S0 >" + Mark(*table)
            + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T><Z S0 >campo " + Mark(*field) + " ancla "
            + Mark(*anchor) + kZero));
        file = S(env.dir + "/objetos.nxh");
        // A constructor can't use the ASSERT macros, which return from the function, so a failed
        // save is reported here but the test body still runs.
        EXPECT_TRUE(SaveBook(book, file, 2, false));
    }

    // Events are processed once after showing and again after the page change, so that the page's
    // controls exist before a test searches for them. The caller owns the window, and control
    // pointers are valid only while it lives.
    std::unique_ptr<TMainForm> Open()
    {
        auto window = std::make_unique<TMainForm>(std::vector<std::string>{file});
        window->show();
        Settle();
        window->Editor()->SetMainPageNumber(pageIndex);
        Settle();
        return window;
    }
    // Gives null both when there is no such control and when there are several, so a second
    // picture or table on the fixture's page would make the tests stop at their null checks.
    template <class C>
    static C* One(TMainForm& window)
    {
        const QList<C*> all = window.Editor()->findChildren<C*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Caption of the newest undo step, or an empty string when nothing can be undone, so a command
    // that recorded no step shows up as a mismatch.
    static std::string LastCaption(TMainForm& window)
    {
        const auto captions = window.mainNXHset().UndoList().UndoCaptions();
        return captions.empty() ? std::string() : captions.back();
    }

    // Declared first, so it is destroyed last, after the other members.
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string file;
    int32_t pageIndex = -1;
};

TEST_F(ObjectCommandsTest, ThePopupsOfPicturesZonesTablesAndFieldsCarryTheirEntries)
{
    auto window = Open();
    const std::vector<std::pair<std::string, std::string>> picture = {
        {"ProprietaImmag1", "Propiedades de la &Imágen..."},
        {"Edita1", "&Editar..."},
        {"Img100perc", "100%"},
        {"Img50perc", "50%"},
        {"AggiungiZona2", "Agregar área de click"},
        {"Primopiano2", "&Traer a Primer Plano"},
        {"Sfondo2", "&Mandar al fondo"},
        {"DefCollImage", "&Definir enlace..."},
        {"DefCollSpecImage", "Definir enlace e&special..."},
        {"Seguicollegamento2", "&Seguir enlace"},
        {"Removelink2", "Bo&rrar el enlace"},
        {"Linkproperties3", "Propiedades del en&lace..."},
    };
    const std::vector<std::pair<std::string, std::string>> zone = {
        {"NuovaZona1", "Agregar área de click"},
        {"DefCollZone", "&Definir enlace..."},
        {"DefCollSpecZone", "Definir enlace e&special..."},
        {"Definiscicollancora1", "Definir enlace a la ultima ancla insertada"},
        {"SeguiCollZone", "&Seguir enlace"},
        {"RemovelinkZone", "Bo&rrar el enlace"},
        {"Linkproperties2", "Propiedades del en&lace..."},
    };
    const std::vector<std::pair<std::string, std::string>> table = {
        {"ProprietaTabella", "Propiedades de &Tabla/celda..."},
        {"Selezionatabella1", "Escoger &tabla"},
        {"Aggiungiriga1", "&Agregar Fila"},
        {"Aggiungicolonna1", "&Agregar columna"},
        {"Aggiungi1", "&Agregar..."},
        {"Eliminariga1", "&Borrar Fila"},
        {"Eliminacolonna1", "&Borrar columna"},
    };
    EXPECT_TRUE(Contains(Entries(window->Popup("PopupMenuImmagine")), picture));
    EXPECT_TRUE(Contains(Entries(window->Popup("PopupMenuZona")), zone));
    EXPECT_TRUE(Contains(Entries(window->Popup("PopupMenuTabella")), table));
    EXPECT_TRUE(Contains(Entries(window->Popup("PopupMenuInput")), {{"ProprietaOggettoIn", "&Propiedades..."}}));
    // The fixture's one form field shows as an edit, so the button popup is checked by its entries
    // alone and not on a control.
    EXPECT_TRUE(Contains(Entries(window->Popup("PopupMenuButton")),
                         {{"ProprietaBottoni", "&Propiedades..."}, {"SeguicollegamentoBtn", "&Seguir enlace..."}}));
    EXPECT_TRUE(Contains(Entries(window->Menu("Tabella2")), {{"Aggiungi3", "&Agregar..."}}));
    EXPECT_TRUE(Contains(Entries(window->Menu("Immagine2")), {{"Aggiungizona1", "Agregar área de click"}}));

    // The controls show them.
    TMyyImage* image = One<TMyyImage>(*window);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PopupMenu(), window->Popup("PopupMenuImmagine"));
    // The assertion guards the index on the next line.
    ASSERT_EQ(image->Zones().size(), 1u);
    EXPECT_EQ(image->Zones()[0]->PopupMenu(), window->Popup("PopupMenuZona"));
    TMyyEdit* edit = One<TMyyEdit>(*window);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->PopupMenu(), window->Popup("PopupMenuInput"));

    // The picture popup on a picture in the text: no stacking entries, and
    // following needs a link.
    QTest::mouseClick(image, Qt::RightButton, Qt::NoModifier, QPoint(150, 80));
    QMenu* popup = window->Popup("PopupMenuImmagine");
    // Visibility and enabling are read while the popup is open, so the checks see the state it was
    // opened with for this picture.
    ASSERT_TRUE(popup->isVisible());
    EXPECT_FALSE(window->Item("Primopiano2")->isVisible());
    EXPECT_FALSE(window->Item("Sfondo2")->isVisible());
    EXPECT_FALSE(window->Item("Seguicollegamento2")->isEnabled());
    EXPECT_TRUE(window->Item("Img50perc")->isEnabled());
    // An open popup captures mouse input, so it is closed before the test ends.
    popup->hide();
}

TEST_F(ObjectCommandsTest, PictureAndZoneEntriesScaleAddDeleteAndFollow)
{
    auto window = Open();
    TMyyImage* image = One<TMyyImage>(*window);
    ASSERT_NE(image, nullptr);
    // The commands take their target from the editor's selection, so selecting comes before each
    // trigger.
    window->Editor()->SelectControl(image);
    window->Item("AggiungiZona2")->trigger();
    ASSERT_EQ(image->Zones().size(), 2u);
    EXPECT_EQ(LastCaption(*window), "Agregar zona cliqueable");
    EXPECT_TRUE(window->ObjectCommands()->ZoneAddedMark);

    // A selected zone stands for its picture; the toolbar deletes it.
    TMyyZona* added = image->Zones().back(); // the newest zone is on top, last
    window->Editor()->SelectControl(added);
    window->Item("Img50perc")->trigger();
    EXPECT_EQ(image->size(), QSize(100, 100)) << "without an image: 100 x 100";
    // Undo captions are compared as single-byte text, unlike the UTF-8 menu captions. Each hex
    // escape ends at the first character that isn't a hex digit, here o and g; a following letter
    // from a to f would be swallowed.
    EXPECT_EQ(LastCaption(*window), "Cambiar tama\xF1o de la im\xE1gen");
    window->Editor()->SelectControl(added);
    added->SetSelected(true);
    window->Item("CancelClickZone")->trigger();
    EXPECT_EQ(image->Zones().size(), 1u);
    EXPECT_EQ(LastCaption(*window), "Borrar zona cliqueable");

    // The zone popup's follow entry takes the zone it was opened on.
    TMyyZona* linked = image->Zones()[0];
    int followed = 0;
    // The handler replaces real navigation with a count and adds 1 only when a link object
    // arrives, so a follow without a target would leave 0.
    window->Editor()->OnDoLink = [&](QObject*, QObject*, TNXHoggetto* link) { followed += link != nullptr; };
    QMenu* zonePopup = window->Popup("PopupMenuZona");
    QTest::mouseClick(linked, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_TRUE(zonePopup->isVisible());
    EXPECT_EQ(zonePopup->property("PopupComponent").value<QObject*>(), linked);
    // The popup is closed before its entry is triggered, so the component it was opened on must
    // outlast the hiding.
    zonePopup->hide();
    window->Item("SeguiCollZone")->trigger();
    Settle();
    EXPECT_EQ(followed, 1);
}

TEST_F(ObjectCommandsTest, TableEntriesWorkOnTheCellTheyWereOpenedOn)
{
    auto window = Open();
    TMyyTable* table = One<TMyyTable>(*window);
    ASSERT_NE(table, nullptr);
    TNXHbox* b1 = table->CellBox(0, 1);
    ASSERT_NE(b1, nullptr);

    // Right-clicking a cell opens the text and table popup on that cell.
    window->Editor()->SelectControl(nullptr);
    QMenu* popup = window->Popup("PopupMenuTabella");
    QTest::mouseClick(b1, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_TRUE(popup->isVisible());
    popup->hide();
    // The selection is cleared again after the click, so the entry can find its table only through
    // the cell the popup was opened on.
    window->Editor()->SelectControl(nullptr);
    window->Item("Aggiungiriga1")->trigger();
    EXPECT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(LastCaption(*window), "Agr\xE9gue filas");

    window->Editor()->SelectControl(table->CellBox(0, 0));
    window->Item("Eliminacolonna1")->trigger();
    // The column goes only once pending events have run; counting before this would still give 2.
    Settle();
    EXPECT_EQ(table->GetColCount(), 1) << "deleted after the event";
    EXPECT_EQ(LastCaption(*window), "Borre columnas");
    // One undo takes back the column deletion alone; the row added earlier is a separate step.
    window->mainNXHset().UndoList().Undo();
    Settle();
    EXPECT_EQ(table->GetColCount(), 2);
}

TEST_F(ObjectCommandsTest, DialogEntriesWaitForTheirDialogsAndGetWhatTheyWorkOn)
{
    auto window = Open();
    TMyyImage* image = One<TMyyImage>(*window);
    TMyyTable* table = One<TMyyTable>(*window);
    TMyyBelPanel* anchor = One<TMyyBelPanel>(*window);
    ASSERT_TRUE(image && table && anchor);
    const char* dialogItems[] = {"ProprietaImmag1", "Rollover1", "ImageProp", "Edita1", "BEditImage",
                                 "ProprietaTabella", "TableProp", "Aggiungi1", "BaggInTab"};
    // The enabled state is worked out by RefreshItems, so it is called here and again after the
    // registrations, before the items are checked.
    window->ObjectCommands()->RefreshItems();
    for (const char* name : dialogItems)
        EXPECT_FALSE(window->Item(name)->isEnabled()) << name << ": no dialog yet";
    // A double click on an anchor finds no dialog: nothing opens.
    Seen().clear();
    QTest::mouseDClick(anchor, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(Seen().empty());

    for (const char* name : {"TFPropImm", "TFeditImg", "TFtabelle", "TFaggInTab", "TFancora"})
        RegisterFake(name);
    window->ObjectCommands()->RefreshItems();
    for (const char* name : dialogItems)
        EXPECT_TRUE(window->Item(name)->isEnabled()) << name;

    window->Editor()->SelectControl(image);
    window->Item("Rollover1")->trigger();
    window->Item("Edita1")->trigger();
    // The size is asserted before indexing; the records stand in the order the entries were
    // triggered.
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0].name, "TFPropImm");
    EXPECT_EQ(Seen()[0].control, image);
    // The object travels as an untyped pointer, so this compares addresses: the dialog must get
    // the very object the control shows, not a copy.
    EXPECT_EQ(Seen()[0].object, image->Object());
    EXPECT_TRUE(Seen()[0].rollover);
    EXPECT_EQ(Seen()[1].name, "TFeditImg");

    TNXHbox* a2 = table->CellBox(1, 0);
    window->Editor()->SelectControl(a2);
    window->Item("ProprietaTabella")->trigger();
    ASSERT_EQ(Seen().size(), 3u);
    EXPECT_EQ(Seen()[2].name, "TFtabelle");
    EXPECT_EQ(Seen()[2].cell, a2);
    // The same cell pointer is used again, which relies on the accepted properties dialog having
    // left the table's cells in place.
    window->Editor()->SelectControl(a2);
    window->Item("Aggiungi1")->trigger();
    ASSERT_EQ(Seen().size(), 4u);
    EXPECT_EQ(Seen()[3].name, "TFaggInTab");
    EXPECT_EQ(table->GetColCount(), 4) << "two columns after the cell's";

    // The anchor's double click reaches its dialog through the view.
    QTest::mouseDClick(anchor, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_EQ(Seen().size(), 5u);
    EXPECT_EQ(Seen()[4].name, "TFancora");
    EXPECT_EQ(Seen()[4].object, anchor->Object());
    // A form field has no properties dialog: its double click opens none.
    QTest::mouseDClick(&One<TMyyEdit>(*window)->Edit(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(Seen().size(), 5u);
}

} // namespace

} // namespace objectCommandsTest
