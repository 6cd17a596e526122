// The print dialog and the page-choice dialog, driven through their
// widgets offscreen, printing on a recording printer.
#include "PrintFixture.h"

#include "convert/uFprint.h"
#include "convert/uFscegliPag.h"
#include "convert/uPrintLang.h"
#include "convert/uRegisterPrint.h"
#include "book/uNXHListView.h"
#include "book/uNXHfile.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHrecord.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/KoTimer.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uKoLangs.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace printDialogTest {

using namespace printtest;

namespace {

// n steps of the shared 100 ms timer.
void Ticks(int n)
{
    // Each call stands for one 100 ms step, so a 600 ms timer falls due on the sixth. Tests that
    // count steps disable the real timer first, or real time would add steps of its own.
    for (int i = 0; i < n; ++i)
        Ko100Timer().Timer();
}

// The properties that the keys of a localisation text name: "label1.caption"
// for "*_*label1_caption" and for "*_.label1_caption*item0".
std::vector<std::string> KeyedProperties(const std::string& text)
{
    // The text is cut at its CR LF line ends, and lines with another prefix are passed over.
    // Results keep the order of the text and may repeat, since several items of one list give the
    // same property.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        // A last line without a line end still counts. Adding 2 then puts the position past the
        // end of the text, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (line.rfind("*_*", 0) == 0 || line.rfind("*_.", 0) == 0) {
            std::string item = line.substr(3);
            // The item number after the second star is dropped: "label1_caption*item0" becomes
            // "label1_caption".
            if (line[2] == '.')
                item = item.substr(0, item.find('*'));
            // The split is at the last underscore, so a component name may hold underscores
            // itself: "my_label_caption" gives "my_label.caption".
            const size_t cut = item.rfind('_');
            out.push_back(item.substr(0, cut) + "." + item.substr(cut + 1));
        }
    }
    return out;
}

// A book of three pages, an editor that shows the middle one, and a print setup whose printer only
// records what it is told. The editor is declared after the book it is linked to, so it is
// destroyed first, and TearDown empties its view before that.
class PrintDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration comes before any dialog is made, because the first test asks the factories
        // for both dialogs by name.
        RegisterPageViewServices();
        RegisterPrintServices();
        book.NewBook();
        a = NewPage(book, "Alfa", "<Z S0 >alfa");
        b = NewPage(book, "Beta", "<Z S0 >beta");
        c = NewPage(book, "Gamma", "<Z S0 >gamma");
        editor.SetLinkedNXHset(&book);
        // Beta is neither the first nor the last page, so a test that gets Beta back knows it came
        // from the shown page and not from one end of the book.
        editor.SetMainPageNumber(b->Index());
        // The setup holds the address of the fixture's recorder, so what a dialog prints can be
        // read from printer.events afterwards.
        setup.Printer = &printer;
    }
    void TearDown() override { editor.ClearView(); }
    std::unique_ptr<TFprint> Dialog(int mode = 0)
    {
        // The dialog is shown and not executed: the call returns at once, and the test can click
        // its buttons and read isVisible() on its widgets.
        auto d = std::make_unique<TFprint>(nullptr, &editor);
        d->SetMode(mode);
        d->SetPrintSetup(&setup);
        d->show();
        return d;
    }
    // The pages that began a document, in order. What follows the last space of the event is
    // taken, so "begin:Tomescribe,  from pag: Gamma" gives "Gamma"; a title of two words would
    // give just its second.
    std::vector<std::string> Begun() const
    {
        std::vector<std::string> out;
        for (const std::string& e : printer.events)
            if (e.rfind("begin:", 0) == 0)
                out.push_back(e.substr(e.rfind(' ') + 1));
        return out;
    }

    TNXHset book;
    TInsiemeCornici editor;
    RecordingPrinter printer;
    TPrintSetup setup;
    TNXHtesto *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(PrintDialogs, TheDialogsAreRegistered)
{
    EXPECT_TRUE(DialogFactories::Registered("TFprint"));
    EXPECT_TRUE(DialogFactories::Registered("TFscegliPag"));
    // Being registered is not enough: the factory also has to make the right class from the name
    // and the editor passed to it.
    auto d = DialogFactories::Create("TFprint", nullptr, &editor);
    ASSERT_NE(dynamic_cast<TFprint*>(d.get()), nullptr);
}

TEST_F(PrintDialogs, AnEmptyListPrintsThePreviewsPage)
{
    auto d = Dialog();
    // With no page listed, the one to print comes from the preview, which starts on the editor's
    // main page. The capital in "Beta" marks the title and the small letter in "beta" the page's
    // text, so both are checked.
    ASSERT_EQ(d->PagScelte->topLevelItemCount(), 0);
    QTest::mouseClick(d->BOk, Qt::LeftButton);
    EXPECT_EQ(Begun(), std::vector<std::string>{"Beta"});
    EXPECT_EQ(printer.SheetTexts(0), std::vector<std::string>{"beta"});
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(PrintDialogs, AllInOneMakesOneDocument)
{
    for (bool allInOne : {false, true}) {
        SCOPED_TRACE(allInOne);
        // A new value is assigned to the same object, so the pointer in the setup stays good while
        // the events of the first round are gone.
        printer = RecordingPrinter{};
        auto d = Dialog();
        d->AddPage(c->GetId());
        d->AddPage(a->GetId());
        // Set in both rounds, because the dialog opens with the stored option and that could come
        // from another test.
        d->CBallinone->setChecked(allInOne);
        d->BOkClick();
        // One job takes its name from the first listed page and has a "page" event between the two
        // sheets. Separate jobs have a begin and an end for each page and no "page" event.
        if (allInOne)
            EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: Gamma", "page", "end"}));
        else
            EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: Gamma", "end",
                                                                "begin:Tomescribe,  from pag: Alfa", "end"}));
        // Gamma is the last page of the book but was listed first, so the first sheet shows that
        // the list decides the order.
        EXPECT_EQ(printer.SheetTexts(0), std::vector<std::string>{"gamma"});
    }
}

TEST_F(PrintDialogs, APageIsListedOnceAndTheListKeepsItsOrder)
{
    auto d = Dialog();
    // This button adds the page of the preview, Beta. The second click finds it listed and adds
    // nothing.
    QTest::mouseClick(d->BCorrente, Qt::LeftButton);
    QTest::mouseClick(d->BCorrente, Qt::LeftButton);
    d->AddPage(a->GetId());
    d->AddPage(-1);
    d->AddPage(0x00FFFFFF); // no such page
    EXPECT_EQ(d->ChosenIds(), (std::vector<int32_t>{b->GetId(), a->GetId()}));
    // The button moves the current row, so the row is chosen first: Beta, Alfa becomes Alfa, Beta.
    d->PagScelte->setCurrentItem(d->PagScelte->topLevelItem(1));
    QTest::mouseClick(d->Bup, Qt::LeftButton);
    EXPECT_EQ(d->ChosenIds(), (std::vector<int32_t>{a->GetId(), b->GetId()}));
    QTest::mouseClick(d->SpeedButton2, Qt::LeftButton); // "Todo": every page by index
    EXPECT_EQ(d->ChosenIds(), (std::vector<int32_t>{a->GetId(), b->GetId(), c->GetId()}));
}

TEST_F(PrintDialogs, OptionsRoundTrip)
{
    // The option texts are set up before the dialog is made, since it reads them when it opens. A
    // scale that is no number falls back to 2500.
    WriteOption("printscale", "abc");
    // Replaces what an earlier dialog may have stored for these two, so that the ticks checked
    // below are the defaults.
    for (const char* never : {"clicprintprev", "anteprintprev"})
        WriteOption(never, "");
    {
        auto d = Dialog(2);
        EXPECT_EQ(d->Escale->value(), 2500); // not a number
        EXPECT_TRUE(d->CBprev->isChecked()); // never stored
        EXPECT_TRUE(d->CBante->isChecked());
        // In mode 2 the dialog offers Bokey in the place of BOk, and a click on Bokey stores the
        // options.
        EXPECT_TRUE(d->Bokey->isVisible());
        EXPECT_FALSE(d->BOk->isVisible());
        // One box is ticked and its neighbour unticked, so that both states have to survive the
        // trip through the store.
        d->CBsfondo->setChecked(true);
        d->CBsfondoTab->setChecked(false);
        d->Escale->setValue(3000);
        d->CBprintcolorasblack->setChecked(true);
        d->CBallinone->setChecked(true);
        d->CBprev->setChecked(false);
        QTest::mouseClick(d->Bokey, Qt::LeftButton);
    }
    EXPECT_EQ(ReadOption("printscale"), "3000");
    // The first dialog is gone by now, so these values can come only from the stored options, and
    // a dialog in mode 0 reads what mode 2 stored.
    auto d = Dialog(0);
    EXPECT_TRUE(d->CBsfondo->isChecked());
    EXPECT_FALSE(d->CBsfondoTab->isChecked());
    EXPECT_EQ(d->Escale->value(), 3000);
    EXPECT_TRUE(d->CBprintcolorasblack->isChecked());
    EXPECT_TRUE(d->CBallinone->isChecked());
    EXPECT_FALSE(d->CBprev->isChecked());
    // Cancel keeps the mode-2 options as they were.
    d->Escale->setValue(500);
    QTest::mouseClick(d->BAnnulla, Qt::LeftButton);
    EXPECT_EQ(ReadOption("printscale"), "3000");
}

TEST_F(PrintDialogs, PrintingLeavesTheBookUnchanged)
{
    // The page's bytes are kept to compare after the job: printing may lay the page out, but must
    // not alter its data or leave a print object on it.
    const std::string before = b->ReadDataBytes();
    auto d = Dialog();
    QTest::mouseClick(d->BOk, Qt::LeftButton);
    EXPECT_EQ(b->ReadDataBytes(), before);
    EXPECT_EQ(b->PrintObject(), nullptr);
}

TEST_F(PrintDialogs, APrinterErrorEndsTheLoopAndRestoresTheDialog)
{
    // The recorder now fails when a document begins, with two pages listed, so the error leaves
    // the print loop while there is still work in it.
    printer.failBegin = true;
    auto d = Dialog();
    d->AddPage(a->GetId());
    d->AddPage(c->GetId());
    // The handler is called directly, since an exception must not travel through Qt's event
    // delivery, as it would after a simulated mouse click.
    EXPECT_THROW(d->BOkClick(), EPrinterError);
    // The button and the progress bar must be restored on the way out of the exception too. The
    // print run is reached through a static call and outlives the dialog, so a document left open
    // would be there for the next job.
    EXPECT_TRUE(d->BOk->isEnabled());
    EXPECT_FALSE(d->ProgressBar1->isVisible());
    EXPECT_FALSE(TPrintRun::Current().DocumentOpen());
}

TEST_F(PrintDialogs, TheOrderEditedInTheDialogIsStored)
{
    bool modified = false;
    {
        auto d = Dialog(1);
        // The callback writes to a local variable, which is declared outside the block so that it
        // can be read after the dialog is gone.
        d->OnMarkModified = [&] { modified = true; };
        // A new chapter as the root's first child, then Ok.
        d->NXHorderedTree1->setCurrentItem(d->NXHorderedTree1->topLevelItem(0));
        // The new node goes under the current one. With the root current, it becomes the last of
        // the root's children, after the three pages.
        d->Aggiungicapitoloincoda1Click();
        // The caption's editor is closed before Ok is clicked. If a line edit is still found in
        // the tree, Return ends that one and keeps its text.
        d->NXHorderedTree1->closePersistentEditor(d->NXHorderedTree1->currentItem());
        if (QWidget* editor = d->NXHorderedTree1->findChild<QLineEdit*>())
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(d->Bokey, Qt::LeftButton);
    }
    EXPECT_TRUE(modified);
    // Saved and opened again, the book keeps the order.
    const std::string file = (tometest::newScratchSubdir("order") + "/orden.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // A second, empty book takes the file, so the order found in it cannot be left over from the
    // first book in memory.
    TNXHset reopened;
    ASSERT_TRUE(LoadBook(reopened, file));
    TNXHorderedTree reread;
    // The tree takes its nodes from the linked book at Reload, so the link has to come first.
    reread.SetLinkedNXHset(&reopened);
    reread.Reload();
    std::vector<std::pair<std::string, TNXHoggetto*>> outline;
    reread.GetOutline(outline);
    bool chapter = false;
    // A chapter is an outline entry without a page object. A page with "nuevo" in its title would
    // therefore not pass for one, and a single match is enough.
    for (const auto& [title, page] : outline)
        chapter = chapter || (title.find("nuevo") != std::string::npos && !page);
    EXPECT_TRUE(chapter);
}

TEST_F(PrintDialogs, BothDialogsShowTheTextsOfTheirLocalisation)
{
    auto d = Dialog();
    TFscegliPag chooser(nullptr, &editor);
    struct Case {
        QString shown;
        const char* expected;
    };
    // The texts are compared letter by letter, so a change of wording in the localisation needs
    // the same change here. An ampersand is part of the text and marks the shortcut letter.
    const std::vector<Case> cases = {
        {d->windowTitle(), "Imprimir"},
        {d->Tabs->tabText(0), "Imprimir páginas"},
        {d->Tabs->tabText(1), "Poner hipertexto en orden"},
        {d->Tabs->tabText(2), "Opciones"},
        {d->PagScelte->headerItem()->text(0), "Nombre"},
        {d->BOk->text(), "&Imprimir"},
        {d->BAnnulla->text(), "&Cancelar"},
        {d->BAggiungiPagina->text(), "Agregar página de la derecha"},
        {d->Bdelpage->toolTip(), "Borrar lo seleccionado"},
        {d->BCancella->toolTip(), "Morrar y hacer lista de todas las páginas"},
        {d->CBallinone->text(), "todas las páginas a la vez (un trabajo de impresión)"},
        {d->findChild<QLabel*>("Label3")->text(), "Escala de imágenes:"},
        {d->Aggiungipagina1->text(), "Agretar &página"},
        {d->Aggiornatitolo1->text(), "Actualizar título"},
        {d->MenuItem1->text(), "&Cancelar"},
        {d->Prossimaslide1->text(), "Próxima diapositiva..."},
        {chooser.windowTitle(), "Navegar páginas"},
        {chooser.BAggiungiPagina->text(), "Agregar página corriente"},
        {chooser.CBsegna->text(), "Agregar a la lista todas las páginas navegadas visualmente"},
        {chooser.BCestinaFile->toolTip(), "Borrar lo seleccionado"},
        {chooser.findChild<QLabel*>("Label2")->text(), "Buscar página por título:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, QString::fromUtf8(c.expected));

    // Every key of the two texts reaches a property of its form: a key
    // that names no component would leave the designed text on show.
    struct Form {
        QWidget* form;
        const std::string& text;
    };
    // The names that the languager finds on the live form are compared with those in the text.
    // Removing or renaming a component while its key stays in the text makes this fail.
    for (const Form& f : {Form{d.get(), FprintLocalization()}, Form{&chooser, FscegliPagLocalization()}}) {
        TKoLanguager probe(f.form);
        const std::vector<std::string>& known = probe.PropertiesList();
        const std::vector<std::string> keyed = KeyedProperties(f.text);
        // Without a lower limit, a text whose keys were not recognised would give an empty list,
        // and the loop below would pass without checking anything.
        EXPECT_GT(keyed.size(), 15u);
        for (const std::string& name : keyed)
            EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
    }
}

TEST_F(PrintDialogs, BothDialogsComeBackWhereTheyWereLeft)
{
    // Positions stored by earlier tests are removed, so the values read below come from this test.
    DeleteSettingsSection("forms\\");
    // The dialog is closed with reject(), so the position must be stored on cancelling as well as
    // on Ok. The two dialogs get different positions, which shows that each has a section of its
    // own.
    auto placeAndClose = [](QDialog& dialog, int x, int y) {
        dialog.show();
        dialog.move(x, y);
        dialog.reject();
    };
    {
        auto d = Dialog();
        placeAndClose(*d, 137, 151);
    }
    {
        TFscegliPag chooser(nullptr, &editor);
        placeAndClose(chooser, 211, 97);
    }
    EXPECT_EQ(ReadSetting("forms\\TFprint", "Left"), "137");
    EXPECT_EQ(ReadSetting("forms\\TFprint", "Top"), "151");
    EXPECT_EQ(ReadSetting("forms\\TFscegliPag", "Left"), "211");
    auto d = Dialog();
    EXPECT_EQ(d->pos(), QPoint(137, 151));
    // This dialog is not shown before the check, so its position is already restored when the
    // constructor returns.
    TFscegliPag chooser(nullptr, &editor);
    EXPECT_EQ(chooser.pos(), QPoint(211, 97));
    EXPECT_EQ(chooser.minimumSize(), QSize(400, 350));
}

TEST_F(PrintDialogs, TheStartUpTimerBringsEachDialogToTheFrontOnce)
{
    Ko100Timer().SetEnabled(false); // the test gives every 100 ms step itself
    auto d = Dialog();
    TFscegliPag chooser(nullptr, &editor);
    chooser.show();
    // Showing a dialog starts its timer. The interval of 600 ms means six steps of the shared
    // timer.
    for (TFrontTimer* timer : {&d->StartupTimer(), &chooser.StartupTimer()}) {
        EXPECT_TRUE(timer->Pending());
        EXPECT_EQ(timer->Timer()->Interval(), 600);
    }
    QWidget other;
    other.show();
    other.activateWindow();
    // Some platforms never activate a window. The result is kept, and the check of the active
    // window is left out there.
    const bool activation = QTest::qWaitForWindowActive(&other);
    // Five steps make 500 ms, still short of 600; the sixth fires both timers.
    Ticks(5);
    EXPECT_TRUE(d->StartupTimer().Pending());
    Ticks(1);
    EXPECT_FALSE(d->StartupTimer().Pending());
    EXPECT_FALSE(chooser.StartupTimer().Pending());
    if (activation) {
        // A short turn of the event loop lets the change of active window arrive. The check asks
        // only that the other window lost its place, as either dialog may have come to the front
        // last.
        QTest::qWait(20);
        EXPECT_NE(QApplication::activeWindow(), &other);
    }
    // Closing stops a timer that has not fired yet.
    d->hide();
    // Showing the dialog again arms the timer that has already fired, which gives reject() a
    // pending one to stop.
    d->show();
    EXPECT_TRUE(d->StartupTimer().Pending());
    d->reject();
    EXPECT_FALSE(d->StartupTimer().Pending());
}

TEST_F(PrintDialogs, TheOrderPreviewAndTheButtonsFollowAClickAfterTheSelectionTimer)
{
    Ko100Timer().SetEnabled(false); // the test gives every 100 ms step itself
    auto d = Dialog();
    // The tree's tab is brought up first, because the clicks below need a tree that is visible and
    // laid out.
    d->Tabs->setCurrentWidget(d->TSordine);
    d->CBante->setChecked(true);
    QTreeWidgetItem* root = d->NXHorderedTree1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 3);
    QTreeWidgetItem* gamma = root->child(2);
    ASSERT_EQ(TNXHorderedTree::NodeId(gamma), c->GetId());
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the tree. A node outside the visible part is scrolled in first, or its centre could not be
    // hit.
    auto click = [&](QTreeWidgetItem* node) {
        d->NXHorderedTree1->scrollToItem(node);
        QTest::mouseClick(d->NXHorderedTree1->viewport(), Qt::LeftButton, {},
                          d->NXHorderedTree1->visualItemRect(node).center());
    };
    auto shownInOrderPreview = [&] {
        TNXHoggetto* p = d->PreviewOrd->GetMainPageObject();
        return p ? p->GetId() : -1;
    };
    // The preview starts on Beta, so a change to Gamma can only come from the click.
    ASSERT_EQ(shownInOrderPreview(), b->GetId());

    click(gamma);
    ASSERT_EQ(d->NXHorderedTree1->currentItem(), gamma);
    // The selection timer takes five steps, 500 ms: after four the preview still shows the old
    // page, and the fifth changes it.
    Ticks(4);
    EXPECT_EQ(shownInOrderPreview(), b->GetId()) << "not before the timer";
    Ticks(1);
    EXPECT_EQ(shownInOrderPreview(), c->GetId());
    // The start-up timer was still pending: the buttons stayed as they were.
    EXPECT_TRUE(d->BaddCapitolo->isEnabled());

    Ticks(1); // the start-up timer fires
    // Gamma is already the current node, so the timer is started by the click itself and not by a
    // change of the current node.
    click(gamma);
    Ticks(5);
    // The buttons and their menu entries change together: a chapter cannot be added at a page, but
    // another page can.
    EXPECT_FALSE(d->BaddCapitolo->isEnabled()); // a page is selected
    EXPECT_FALSE(d->Aggiungicapitoloincoda1->isEnabled());
    EXPECT_TRUE(d->BaddPagina->isEnabled());
    EXPECT_TRUE(d->Aggiungipaginaincoda1->isEnabled());

    // A released key other than Delete starts the timer; Delete does not.
    d->NXHorderedTree1->setCurrentItem(root);
    QTest::keyRelease(d->NXHorderedTree1, Qt::Key_Delete);
    // This also shows that setting the current node from code does not start the timer.
    EXPECT_FALSE(d->SelectionTimer().Pending());
    QTest::keyRelease(d->NXHorderedTree1, Qt::Key_Home);
    EXPECT_TRUE(d->SelectionTimer().Pending());
    Ticks(5);
    EXPECT_TRUE(d->BaddCapitolo->isEnabled());
    // Unticked "Vista Previa" leaves the preview alone.
    d->CBante->setChecked(false);
    // The timer runs out for Alfa too, but with the box unticked the preview stays on Gamma.
    click(root->child(0));
    Ticks(5);
    EXPECT_EQ(shownInOrderPreview(), c->GetId());
}

TEST_F(PrintDialogs, TheTreesMenuAddsChaptersAndPagesAndRenewsATitle)
{
    // Each entry is named by the object name of its action, with the place and the kind of node it
    // must add.
    struct Case {
        const char* entry;
        bool atEnd;
        TNXHnodeKind kind;
    };
    const std::vector<Case> cases = {
        {"Aggiungicapitolo1", false, TNXHnodeKind::Chapter},
        {"Aggiungicapitoloincoda1", true, TNXHnodeKind::Chapter},
        {"Aggiungipagina1", false, TNXHnodeKind::Page},
        {"Aggiungipaginaincoda1", true, TNXHnodeKind::Page},
    };
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.entry);
        // Each round has its own dialog and never accepts it, so the added node does not reach the
        // book and the next round starts from three children again.
        auto d = Dialog();
        // A page entry adds the page shown in this preview. Gamma is chosen because the preview
        // would otherwise show Beta, the editor's page.
        d->PreviewOrd->SetMainPageNumber(c->Index());
        QTreeWidgetItem* root = d->NXHorderedTree1->topLevelItem(0);
        d->NXHorderedTree1->setCurrentItem(root);
        // The menu pops up over the tree.
        d->Tabs->setCurrentWidget(d->TSordine);
        QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(d->NXHorderedTree1->viewport(), &ask);
        EXPECT_TRUE(d->PopOrdina->isVisible());
        // The menu is closed before the action is triggered directly; an action does not need an
        // open menu to run.
        d->PopOrdina->hide();
        d->findChild<QAction*>(c0.entry)->trigger();
        ASSERT_EQ(root->childCount(), 4);
        // With three pages there already, a node added in front is child 0 and one added at the
        // end is child 3.
        QTreeWidgetItem* added = root->child(c0.atEnd ? 3 : 0);
        EXPECT_EQ(TNXHorderedTree::KindOf(added), c0.kind);
        if (c0.kind == TNXHnodeKind::Page) {
            EXPECT_EQ(TNXHorderedTree::NodeId(added), c->GetId());
        }
        d->NXHorderedTree1->closePersistentEditor(added);
        // A closed editor can still be found until Qt deletes it, so only a visible one gets
        // Escape.
        if (QLineEdit* editor = d->NXHorderedTree1->findChild<QLineEdit*>(); editor && editor->isVisible())
            QTest::keyClick(editor, Qt::Key_Escape);
    }

    auto d = Dialog();
    QTreeWidgetItem* alfa = d->NXHorderedTree1->topLevelItem(0)->child(0);
    ASSERT_EQ(TNXHorderedTree::NodeId(alfa), a->GetId());
    // Renaming the page does not touch the node, which keeps the title it was given until the menu
    // entry reads the page's name again.
    a->SetName("Alfa renombrada");
    d->NXHorderedTree1->setCurrentItem(alfa);
    d->MenuItem1->trigger(); // "&Cancelar" changes nothing
    EXPECT_EQ(alfa->text(0), "Alfa");
    d->Aggiornatitolo1->trigger();
    EXPECT_EQ(alfa->text(0), "Alfa renombrada");
}

TEST_F(PrintDialogs, EitherPreviewShowsTheNextSlideOfItsPage)
{
    // Alfa leads to Gamma, and -1 ends the chain. Gamma is not the page after Alfa in the book, so
    // going on to the next index would be noticed.
    a->Rec().Set(RecPage::NextSlide, c->GetId());
    c->Rec().Set(RecPage::NextSlide, -1);
    auto d = Dialog();
    d->Tabs->setCurrentWidget(d->TSordine);
    for (TInsiemeCornici* preview : {d->Preview, d->PreviewOrd}) {
        SCOPED_TRACE(preview->objectName().toStdString());
        preview->SetMainPageNumber(a->Index());
        // Both previews share one menu and one action. The right click tells the action which
        // preview to move, so it has to come before the trigger.
        QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
        QApplication::sendEvent(preview, &ask);
        EXPECT_TRUE(d->PopPreview->isVisible());
        d->PopPreview->hide();
        d->Prossimaslide1->trigger();
        EXPECT_EQ(preview->GetMainPageObject(), c);
        d->Prossimaslide1->trigger(); // the last slide has none
        EXPECT_EQ(preview->GetMainPageObject(), c);
    }
    // A right click on the text of a page in either preview offers it too.
    for (TInsiemeCornici* preview : {d->PreviewOrd, d->Preview}) {
        SCOPED_TRACE(preview->objectName().toStdString());
        // A simulated click needs a visible widget, so the tab of each preview is brought up. The
        // events sent directly in the loop above did not need that.
        d->Tabs->setCurrentWidget(preview == d->Preview ? d->TSstampa : d->TSordine);
        preview->SetMainPageNumber(a->Index());
        // The text box covers the page and receives the click itself, so it has to pass the
        // request for the menu on to its preview.
        TNXHbox* text = preview->GetMainTextBox();
        ASSERT_NE(text, nullptr);
        QTest::mouseClick(text, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_TRUE(d->PopPreview->isVisible());
        d->PopPreview->hide();
        d->Prossimaslide1->trigger();
        EXPECT_EQ(preview->GetMainPageObject(), c);
    }
    EXPECT_EQ(d->Preview->GetMainPageObject(), c);
}

TEST_F(PrintDialogs, ANodeDroppedOnTheDeleteButtonIsDeleted)
{
    auto d = Dialog();
    EXPECT_TRUE(d->BdelTOC->acceptDrops());
    QTreeWidgetItem* root = d->NXHorderedTree1->topLevelItem(0);
    // A drop deletes the current node of the tree it comes from, so Beta is made current first.
    d->NXHorderedTree1->setCurrentItem(root->child(1));
    // Only drags from a page-order tree are taken.
    EXPECT_TRUE(d->BdelTOCDragOver(d->NXHorderedTree1));
    // The list of chosen pages is a tree widget too, but not a page-order tree, so it is refused.
    EXPECT_FALSE(d->BdelTOCDragOver(d->PagScelte));
    EXPECT_FALSE(d->BdelTOCDragOver(nullptr));
    QMimeData data;
    // An event built by hand has no drag source, because Qt takes the source from a running drag.
    // The button must refuse it although it accepts drops.
    QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(d->BdelTOC, &enter);
    EXPECT_FALSE(enter.isAccepted()); // no tree behind it
    // A drop from the wrong source is ignored as well, so the drop does not rely on the check made
    // while dragging.
    d->BdelTOCDragDrop(d->PagScelte);
    EXPECT_EQ(root->childCount(), 3);

    d->BdelTOCDragDrop(d->NXHorderedTree1);
    ASSERT_EQ(root->childCount(), 2);
    // With Beta gone, Gamma has moved up from child 2 to child 1.
    EXPECT_EQ(TNXHorderedTree::NodeId(root->child(1)), c->GetId());

    // Not while a caption is being edited.
    d->Tabs->setCurrentWidget(d->TSordine);
    d->NXHorderedTree1->setCurrentItem(root);
    // Adding a chapter opens its caption for editing. The count returns to three, and the drop
    // that follows must leave it there.
    d->BaddCapitoloClick();
    ASSERT_EQ(root->childCount(), 3);
    d->BdelTOCDragDrop(d->NXHorderedTree1);
    EXPECT_EQ(root->childCount(), 3);
}

// --- the page-choice dialog ---------------------------------------------------------------

class PageChoice : public PrintDialogs {};

TEST_F(PageChoice, EnterInTheSearchFieldSearchesAndNeverCloses)
{
    TFscegliPag d(nullptr, &editor);
    d.show();
    d.Edit1->setFocus();
    // Part of the title in small letters is enough to find "Gamma".
    d.Edit1->setText("gam");
    // In a dialog, Return normally presses the default button, so the field has to use the key for
    // the search and keep the dialog open.
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.NXHListViewPag->SelectedObjectId(), c->GetId());
    // Ok while the search field has the focus searches too.
    d.activateWindow();
    // A widget has the focus only in an active window, so this part is left out where the platform
    // activates none.
    if (QTest::qWaitForWindowActive(&d)) {
        d.Edit1->setFocus();
        ASSERT_TRUE(d.Edit1->hasFocus());
        // The handler is called directly, since a mouse click could move the focus to the button,
        // and the search depends on the field having it.
        d.BOkClick();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.PickedIds().empty());
    }
}

TEST_F(PageChoice, OkWithNothingPickedOrSelectedStaysOpen)
{
    TFscegliPag d(nullptr, &editor);
    d.show();
    // The selection and the current item are separate in Qt, so both are cleared to leave Ok with
    // nothing to pick.
    d.NXHListViewPag->clearSelection();
    d.NXHListViewPag->setCurrentItem(nullptr);
    // The focus is taken from the search field; with the focus there, Ok would search instead.
    d.BOk->setFocus();
    d.BOkClick();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.OkFlag());
    // A selected page is picked by Ok.
    d.NXHListViewPag->SelectObject(a->GetId());
    d.BOkClick();
    EXPECT_FALSE(d.isVisible());
    // Selecting the page was enough: Ok picked it without the add button and then closed the
    // dialog.
    EXPECT_EQ(d.PickedIds(), std::vector<int32_t>{a->GetId()});
}

TEST_F(PageChoice, APageIsPickedOnceInTheOrderPicked)
{
    TFscegliPag d(nullptr, &editor);
    d.show();
    // Gamma is offered twice and keeps the place of its first pick, so the result is Gamma, Alfa,
    // which is not the order of the book.
    for (TNXHtesto* p : {c, a, c}) {
        d.NXHListViewPag->SelectObject(p->GetId());
        QTest::mouseClick(d.BAggiungiPagina, Qt::LeftButton);
    }
    EXPECT_EQ(d.PickedIds(), (std::vector<int32_t>{c->GetId(), a->GetId()}));
    // The button removes the selected rows. Row 0 is Gamma, so Alfa is left.
    d.PagScelte->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(d.BCestinaFile, Qt::LeftButton);
    EXPECT_EQ(d.PickedIds(), std::vector<int32_t>{a->GetId()});
}

} // namespace

} // namespace printDialogTest
