/*
 * Checks the two halves of form translation. The languager reads a text of key lines, each
 * followed by its value line, finds the named component and property on its form and sets it; what
 * it cannot match stays as designed. The store keeps a Pascal unit with one block of strings for
 * each language and writes it when the languages are set. Most tests build a form with named
 * children first and a languager on it last, call SetLocalizationString and then look at the
 * widgets themselves.
 */
#include "foundation/uKoLangs.h"

#include "platform/Errors.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace koLangsTest {

namespace {

// Joins key and value lines with CR LF.
std::string Text(std::initializer_list<const char*> lines)
{
    // The line break goes between lines and not after the last one, so a text can end in a key
    // that has no value line.
    std::string s;
    for (const char* l : lines) {
        if (!s.empty())
            s += "\r\n";
        s += l;
    }
    return s;
}

bool Has(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A small form: a label, a button, a combo box, an edit and a group box
// holding another label.
struct Form {
    // The form owns all the widgets and the languager as children. It has to be declared first,
    // since the members below are built with it, and the group box has to come before the label it
    // holds.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QLabel* label1 = new QLabel("Etichetta", form.get());
    QPushButton* bmodi = new QPushButton("Apri", form.get());
    QComboBox* rgkind = new QComboBox(form.get());
    QLineEdit* edit1 = new QLineEdit("testo", form.get());
    QGroupBox* gb1 = new QGroupBox("Gruppo", form.get());
    QLabel* label2 = new QLabel("Dentro", gb1);
    TKoLanguager* languager = new TKoLanguager(form.get());

    Form()
    {
        // The names mix upper and lower case on purpose, as the keys in the tests spell them
        // differently: "fnewhyp" and "Label1" must both be found. A component needs a name to be
        // translated at all.
        form->setObjectName("FNewHyp");
        form->setWindowTitle("Nuovo collegamento");
        label1->setObjectName("Label1");
        bmodi->setObjectName("bModi");
        bmodi->setToolTip("Modifica");
        rgkind->setObjectName("rgKind");
        rgkind->addItems({"uno", "due"});
        edit1->setObjectName("Edit1");
        gb1->setObjectName("gb1");
        label2->setObjectName("label2");
        languager->setObjectName("KoLanguager1");
    }
};

TEST(KoLanguager, SetsCaptionsHintsTextsAndItems)
{
    // A simple property has a key such as "*_*component_property"; a list has
    // "*_.component_list*count" and one key for each item. The last keys name an unknown component
    // and an unknown property, and the last line is no key; they must be passed over without harm
    // to the rest.
    Form f;
    f.languager->SetLocalizationString(Text({
        "*_*fnewhyp_caption", " Nuevo hiperv\xEDnculo",
        "*_*Label1_Caption", " uno\xA7!dos",
        "*_*bmodi_caption", " Abrir",
        "*_*bmodi_hint", " Abre el libro",
        "*_*gb1_caption", " Grupo",
        "*_*label2_caption", " 50 \xA7\xA7 y l''uno",
        "*_*edit1_text", " ",
        "*_.rgkind_items*count", " 3",
        "*_.rgkind_items*item0", " Texto",
        "*_.rgkind_items*item1", " Imagen",
        "*_.rgkind_items*item2", " Sonido",
        "*_*nobody_caption", " Nadie",
        "*_*bmodi_colour", " Rojo",
        "una l\xEDnea cualquiera",
    }));
    // The bytes of the text are read in code page 1252, where ED is í.
    EXPECT_EQ(f.form->windowTitle(), QString::fromUtf8("Nuevo hipervínculo"));
    // In a value the section sign with an exclamation mark stands for a line break, a doubled
    // section sign for a single one, and a doubled apostrophe for one apostrophe.
    EXPECT_EQ(f.label1->text(), "uno\ndos");
    EXPECT_EQ(f.bmodi->text(), "Abrir");
    EXPECT_EQ(f.bmodi->toolTip(), "Abre el libro");
    EXPECT_EQ(f.gb1->title(), "Grupo");
    EXPECT_EQ(f.label2->text(), QString::fromUtf8("50 § y l'uno"));
    // The value is a single space, which is trimmed to nothing. An empty value that is there does
    // replace "testo", unlike a value that is missing.
    EXPECT_EQ(f.edit1->text(), "");
    // The box was designed with two items; the count of 3 makes it grow before the items are set.
    ASSERT_EQ(f.rgkind->count(), 3);
    EXPECT_EQ(f.rgkind->itemText(0), "Texto");
    EXPECT_EQ(f.rgkind->itemText(1), "Imagen");
    EXPECT_EQ(f.rgkind->itemText(2), "Sonido");
}

TEST(KoLanguager, MissingKeysAndValuesKeepTheDesignedTexts)
{
    Form f;
    // bmodi's caption key is the last line: it has no value line.
    f.languager->SetLocalizationString(Text({"*_*bmodi_hint", " Abre", "*_*bmodi_caption"}));
    EXPECT_EQ(f.bmodi->text(), "Apri");
    EXPECT_EQ(f.bmodi->toolTip(), "Abre");
    EXPECT_EQ(f.label1->text(), "Etichetta");
    EXPECT_EQ(f.form->windowTitle(), "Nuovo collegamento");
    // No key for the list means no change to its length either.
    EXPECT_EQ(f.rgkind->count(), 2);

    // A line end after the last key gives it no (empty) value line.
    Form g;
    // The closing CR LF could be taken for the start of an empty value, which would wipe "Apri".
    g.languager->SetLocalizationString("*_*bmodi_hint\r\n Abre\r\n*_*bmodi_caption\r\n");
    EXPECT_EQ(g.bmodi->text(), "Apri");
    EXPECT_EQ(g.bmodi->toolTip(), "Abre");
}

TEST(KoLanguager, TrimsValuesAndKeepsLineBreaksInside)
{
    Form f;
    // Lone LF separators are read as line ends too.
    f.languager->SetLocalizationString(
        "*_*label1_caption\n   riga\xA7!\xA7!\r\n*_*label2_caption\r\n \xA7!a\xA7!b\xA7\r\n");
    // The line breaks decoded at the end are trimmed like spaces, while the one between a and b
    // stays. A lone section sign at the end of a value is dropped.
    EXPECT_EQ(f.label1->text(), "riga");
    EXPECT_EQ(f.label2->text(), "a\nb");
}

TEST(KoLanguager, ComponentsWithoutNameAndTheLanguagerAreLeftOut)
{
    Form f;
    auto* anonymous = new QLabel("Senza nome", f.form.get());
    // The first key has an empty component name, which must not match the label that has none. The
    // second names the languager itself.
    f.languager->SetLocalizationString(Text({"*_*_caption", " X", "*_*koLanguager1_caption", " Y"}));
    EXPECT_EQ(anonymous->text(), "Senza nome");
    const auto& list = f.languager->PropertiesList();
    for (const std::string& name : list) {
        // Entries have the form "component.property", so a component without a name would show up
        // as an entry that starts with a dot.
        EXPECT_NE(name.front(), '.') << name;
        // rfind from position 0 looks only at the start of the entry, so this asks whether it
        // begins with the languager's name.
        EXPECT_NE(name.rfind("kolanguager1.", 0), 0u) << name;
    }
}

TEST(KoLanguager, PropertiesListNamesEachQtPropertyOnce)
{
    Form f;
    auto* menu = new QMenu(f.form.get());
    menu->setObjectName("mFile");
    auto* open = new QAction("Apri", menu);
    open->setObjectName("mOpen");
    const auto& list = f.languager->PropertiesList();
    // The form comes before its children, and names are given in lower case whatever the component
    // is called.
    EXPECT_EQ(list.front(), "fnewhyp.caption");
    EXPECT_TRUE(Has(list, "fnewhyp.hint"));
    EXPECT_TRUE(Has(list, "label1.caption"));
    EXPECT_FALSE(Has(list, "label1.text")); // the same Qt property as the caption
    EXPECT_TRUE(Has(list, "bmodi.caption"));
    EXPECT_TRUE(Has(list, "bmodi.hint"));
    EXPECT_TRUE(Has(list, "rgkind.items"));
    // A combo box has both its list and its own text, two different Qt properties, so both are
    // listed.
    EXPECT_TRUE(Has(list, "rgkind.text"));
    EXPECT_TRUE(Has(list, "edit1.text"));
    EXPECT_FALSE(Has(list, "edit1.caption"));
    EXPECT_TRUE(Has(list, "mfile.caption"));
    // The action is a child of the menu and not of the form, so components are found at any depth.
    EXPECT_TRUE(Has(list, "mopen.caption"));
    EXPECT_TRUE(Has(list, "mopen.hint"));
}

TEST(KoLanguager, ListCounts)
{
    struct Case {
        const char* count;
        QStringList expected;
    };
    const Case cases[] = {
        {" 0", {}},
        {" 1", {"Texto"}},
        {" 4", {"Texto", "due", "", ""}}, // items missing from the text keep theirs
        {" tre", {"uno", "due"}},          // not a number: unchanged
        {" -1", {"uno", "due"}},
        {" 999999999", {"uno", "due"}}, // more than the text can hold: unchanged
    };
    for (const Case& c : cases) {
        // Each case changes the items, so each needs a form with the designed "uno" and "due".
        Form f;
        f.languager->SetLocalizationString(
            Text({"*_.rgkind_items*count", c.count, "*_.rgkind_items*item0", " Texto"}));
        QStringList items;
        for (int i = 0; i < f.rgkind->count(); ++i)
            items << f.rgkind->itemText(i);
        // For the count 4 the text gives only item 0: "Texto" replaces "uno", "due" is kept, and
        // the two new places are empty. A count of 0 is valid and clears the list, while a count
        // that is refused also leaves item 0 untranslated.
        EXPECT_EQ(items, c.expected) << c.count;
    }
}

TEST(KoLanguager, OwnQtPropertiesAreFoundByNameInAnyCase)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName("fexp");
    auto* dialog = new QObject(form.get());
    dialog->setObjectName("OpenDialog1");
    // Plain objects with dynamic properties serve here, so the properties can only be found by
    // their names, "Filter" by the key "filter" and "Title" by "TITLE".
    dialog->setProperty("Filter", QString("Libri|*.tome"));
    dialog->setProperty("Title", QString("Apri"));
    dialog->setProperty("Width", 10); // not a text: never localised
    auto* memo = new QObject(form.get());
    memo->setObjectName("memo1");
    memo->setProperty("lines", QStringList{"a"});
    auto* languager = new TKoLanguager(form.get());
    languager->SetLocalizationString(Text({
        "*_*opendialog1_filter", " Libros|*.tome",
        "*_*OPENDIALOG1_TITLE", " Abrir libro",
        "*_*opendialog1_width", " 20",
        "*_.memo1_lines*count", " 2",
        "*_.memo1_lines*item0", " primera",
        "*_.memo1_lines*item1", " segunda",
    }));
    EXPECT_EQ(dialog->property("Filter").toString(), "Libros|*.tome");
    EXPECT_EQ(dialog->property("Title").toString(), "Abrir libro");
    EXPECT_EQ(dialog->property("Width").toInt(), 10);
    // The list had one entry; the count of 2 sets its new length, as with the items of a combo
    // box.
    EXPECT_EQ(memo->property("lines").toStringList(), (QStringList{"primera", "segunda"}));
}

TEST(KoLanguager, StockListsTabsLinesAndColumns)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName("fopt");
    auto* list = new QListWidget(form.get());
    list->setObjectName("lbFiles");
    list->addItems({"a", "b", "c"});
    auto* tabs = new QTabWidget(form.get());
    tabs->setObjectName("pcMain");
    tabs->addTab(new QWidget, "Generale");
    tabs->addTab(new QWidget, "Avanzate");
    auto* memo = new QPlainTextEdit("x\ny", form.get());
    memo->setObjectName("Memo1");
    auto* view = new QTreeWidget(form.get());
    view->setObjectName("ListView1");
    view->setColumnCount(3);
    view->setHeaderLabels({"Nome", "Tipo", "Misura"});
    // The languager works on what the form holds when the text is set, so the pages, items and
    // columns are all made before.
    auto* languager = new TKoLanguager(form.get());
    languager->SetLocalizationString(Text({
        "*_.lbfiles_items*count", " 2",
        "*_.lbfiles_items*item0", " uno",
        "*_.lbfiles_items*item1", " dos",
        "*_.pcmain_tabs*count", " 3",
        "*_.pcmain_tabs*item0", " General",
        "*_.pcmain_tabs*item1", " Avanzado",
        "*_.pcmain_tabs*item2", " Sobra",
        "*_.memo1_lines*count", " 2",
        "*_.memo1_lines*item0", " l\xEDnea",
        "*_.memo1_lines*item1", " otra",
        "*_.listview1_columns*item0_caption", " Nombre",
        "*_.listview1_columns*item2_caption", " Tama\xF1o",
        "*_.listview1_columns*item2_width", " 77",
        "*_.listview1_columns*item2_alignment", " taRightJustify",
        "*_.listview1_columns*item1_width", " ancho",
    }));
    // The count shrinks the list as well: the third item, "c", is removed.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "uno");
    EXPECT_EQ(list->item(1)->text(), "dos");
    ASSERT_EQ(tabs->count(), 2); // pages are not made from a text
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Avanzado");
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("línea\notra"));
    EXPECT_EQ(view->headerItem()->text(0), "Nombre");
    // Columns have no count key and are addressed one by one. Column 1 gets only a width that is
    // not a number, so it keeps its title and the bad value does not stop the others.
    EXPECT_EQ(view->headerItem()->text(1), "Tipo");
    EXPECT_EQ(view->headerItem()->text(2), QString::fromUtf8("Tamaño"));
    EXPECT_EQ(view->columnWidth(2), 77);
    // The text gives the alignment by its Delphi name, taRightJustify, which becomes Qt's right
    // alignment.
    EXPECT_TRUE(Qt::Alignment(view->headerItem()->textAlignment(2)) & Qt::AlignRight);
}

TEST(KoLanguager, MenusTabBarsAndTableColumns)
{
    auto form = std::make_unique<QMainWindow>();
    form->setObjectName("u3MainForm");
    QMenu* file = form->menuBar()->addMenu("File");
    file->setObjectName("mFile");
    QAction* open = file->addAction("Apri");
    open->setObjectName("mOpen");
    auto* bar = new QTabBar(form.get());
    bar->setObjectName("tcPages");
    bar->addTab("uno");
    auto* pages = new QTabWidget(form.get()); // holds an inner tab bar named by Qt
    pages->setObjectName("pcMain");
    auto* table = new QTableWidget(2, 2, form.get());
    table->setObjectName("sgGrid");
    auto* languager = new TKoLanguager(form.get());
    languager->SetLocalizationString(Text({
        "*_*u3mainform_caption", " Tomescribe",
        "*_*mfile_caption", " Archivo",
        "*_*mopen_caption", " &Abrir...",
        "*_*mopen_hint", " Abre un libro",
        "*_.mopen_items*count", " 1",
        "*_.tcpages_tabs*count", " 2",
        "*_.tcpages_tabs*item0", " Una",
        "*_.tcpages_tabs*item1", " Dos",
        "*_.sggrid_columns*item1_caption", " Valor",
        "*_.sggrid_columns*item1_width", " 55",
    }));
    EXPECT_EQ(form->windowTitle(), "Tomescribe");
    EXPECT_EQ(file->title(), "Archivo");
    EXPECT_EQ(open->text(), "&Abrir...");
    EXPECT_EQ(open->toolTip(), "Abre un libro");
    // A bare tab bar has no pages behind its tabs, so it can grow from one tab to two, unlike the
    // tab widget, whose count stays fixed.
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(0), "Una");
    EXPECT_EQ(bar->tabText(1), "Dos");
    // A table widget has no header item for a column until one is set, so the languager has to
    // make it before it can hold the title.
    ASSERT_NE(table->horizontalHeaderItem(1), nullptr);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Valor");
    EXPECT_EQ(table->columnWidth(1), 55);
    // The text above holds an items count for this action; an action has no items, so the key is
    // passed over and no such entry is listed.
    EXPECT_FALSE(Has(languager->PropertiesList(), "mopen.items"));
    for (const std::string& name : languager->PropertiesList())
        EXPECT_NE(name.rfind("qt_", 0), 0u) << name; // Qt's inner widgets are not components
}

TEST(KoLanguager, ListIsRebuiltUntilItIsRead)
{
    Form f;
    // An empty text changes nothing but makes the languager look over the form once, before the
    // late label exists. The next call must look again to find it.
    f.languager->SetLocalizationString("");
    auto* late = new QLabel("Tardi", f.form.get());
    late->setObjectName("late");
    f.languager->SetLocalizationString(Text({"*_*late_caption", " Tarde"}));
    EXPECT_EQ(late->text(), "Tarde");

    // Reading the list fixes it: from here on the languager keeps these entries, and components
    // added later are not found.
    EXPECT_TRUE(Has(f.languager->PropertiesList(), "late.caption"));
    auto* later = new QLabel("Dopo", f.form.get());
    later->setObjectName("later");
    delete late; // an entry whose component is gone is passed over
    f.languager->SetLocalizationString(Text({"*_*later_caption", " Luego", "*_*late_caption", " X"}));
    // This label came after the list was read, so it keeps its designed text. The entry for the
    // deleted label is still in the list and must not be followed to the dead widget.
    EXPECT_EQ(later->text(), "Dopo");
}

TEST(KoLanguager, StoreLinkIsClearedWhenTheStoreGoes)
{
    Form f;
    auto* store = new TKoLanguagesStore(f.form.get());
    // These are the values of a store on which nothing has been set, and the language list holds
    // the default language.
    EXPECT_EQ(store->DefaultLang(), "eng");
    EXPECT_EQ(store->LanguagesDefines(), std::vector<std::string>{"eng"});
    EXPECT_EQ(store->LanguagesPasUnit(), "c:\\FormLocalizations1.pas");
    f.languager->SetLanguagesStore(store);
    EXPECT_EQ(f.languager->LanguagesStore(), store);
    // The languager outlives the store here, so it has to drop its pointer by itself; otherwise it
    // would hand out a dangling one.
    delete store;
    EXPECT_EQ(f.languager->LanguagesStore(), nullptr);
}

// The text stands before every block and is compared byte for byte, its spelling included. It
// starts with a line break of its own, which the expected files below rely on.
const char kComment[] =
    "\r\n//STRING mantained by KoLanguagesStore.\r\n//Please modify only strings marked by {##>} {<##}.";

TEST(KoLanguagesStore, WritesAndExtendsTheStringsFile)
{
    const QString dir = tometest::newScratchSubdir("kolangs");
    const std::string path = (dir + "/FormLocs.pas").toStdString();
    QObject owner;
    TKoLanguagesStore store(&owner);
    store.SetLanguagesPasUnit(path);
    store.SetDefaultLang("ita");
    // An empty list falls back to the default language, which is why "ita" has to be set first.
    // This call also writes the file, and the unit takes its name from the file name without its
    // extension.
    store.SetLanguagesDefines({});
    EXPECT_EQ(store.LanguagesDefines(), std::vector<std::string>{"ita"});
    const std::string fresh = std::string("unit FormLocs;\r\ninterface\r\n\r\nconst\r\n") + kComment +
                              "\r\n{$ifdef ita}\r\n\r\n{$endif}//KoLanguagesStore\r\n\r\n" +
                              "\r\nimplementation\r\nend.";
    EXPECT_EQ(tometest::readFile(dir + "/FormLocs.pas").toStdString(), fresh);

    // The first block found is the template of the new ones.
    std::string edited = fresh;
    // Only the first two characters of the match, one CR LF, are replaced. The empty line in the
    // block thus becomes the line with S1, and the line break before the closing directive stays.
    edited.replace(edited.find("\r\n\r\n{$endif}"), 2, "\r\n  S1 = 'x';");
    tometest::writeFile(dir + "/FormLocs.pas", QByteArray::fromStdString(edited));
    // The block already there stays first although "eng" precedes it in the list. The missing
    // languages follow it in the order given, each with a copy of its body, so S1 appears in all
    // three.
    store.SetLanguagesDefines({"eng", "ita", "spa"});
    const std::string block = "\r\n  S1 = 'x';\r\n{$endif}//KoLanguagesStore\r\n\r\n";
    const std::string expected = std::string("unit FormLocs;\r\ninterface\r\n\r\nconst\r\n") + kComment +
                                 "\r\n{$ifdef ita}" + block + kComment + "\r\n{$ifdef eng}" + block +
                                 kComment + "\r\n{$ifdef spa}" + block + "\r\nimplementation\r\nend.";
    EXPECT_EQ(tometest::readFile(dir + "/FormLocs.pas").toStdString(), expected);

    // A file without its sections is written anew.
    tometest::writeFile(dir + "/FormLocs.pas", "rubbish");
    store.SetLanguagesDefines({"ita"});
    EXPECT_EQ(tometest::readFile(dir + "/FormLocs.pas").toStdString(), fresh);
}

TEST(KoLanguagesStore, UncreatableFileRaises)
{
    const QString dir = tometest::newScratchSubdir("kolangs2");
    QObject owner;
    TKoLanguagesStore store(&owner);
    // Setting the path alone raises nothing, even though its folders do not exist; the error comes
    // only when the languages are set and the file has to be created.
    store.SetLanguagesPasUnit((dir + "/missing/folder/x.pas").toStdString());
    EXPECT_THROW(store.SetLanguagesDefines({"eng"}), EFCreateError);
}

} // namespace

} // namespace koLangsTest
