// The print dialog and the page-choice dialog, driven through their
// widgets offscreen, printing on a recording printer.
#include "PrintFixture.h"

#include "convert/uFprint.h"
#include "convert/uFscegliPag.h"
#include "convert/uRegisterPrint.h"
#include "book/uNXHListView.h"
#include "book/uNXHfile.h"
#include "book/uNXHorderedTree.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QCheckBox>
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

class PrintDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        RegisterPrintServices();
        book.NewBook();
        a = NewPage(book, "Alfa", "<Z S0 >alfa");
        b = NewPage(book, "Beta", "<Z S0 >beta");
        c = NewPage(book, "Gamma", "<Z S0 >gamma");
        editor.SetLinkedNXHset(&book);
        editor.SetMainPageNumber(b->Index());
        setup.Printer = &printer;
    }
    void TearDown() override { editor.ClearView(); }
    std::unique_ptr<TFprint> Dialog(int mode = 0)
    {
        auto d = std::make_unique<TFprint>(nullptr, &editor);
        d->SetMode(mode);
        d->SetPrintSetup(&setup);
        d->show();
        return d;
    }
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
    auto d = DialogFactories::Create("TFprint", nullptr, &editor);
    ASSERT_NE(dynamic_cast<TFprint*>(d.get()), nullptr);
}

TEST_F(PrintDialogs, AnEmptyListPrintsThePreviewsPage)
{
    auto d = Dialog();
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
        printer = RecordingPrinter{};
        auto d = Dialog();
        d->AddPage(c->GetId());
        d->AddPage(a->GetId());
        d->CBallinone->setChecked(allInOne);
        d->BOkClick();
        if (allInOne)
            EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: Gamma", "page", "end"}));
        else
            EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: Gamma", "end",
                                                                "begin:Tomescribe,  from pag: Alfa", "end"}));
        EXPECT_EQ(printer.SheetTexts(0), std::vector<std::string>{"gamma"});
    }
}

TEST_F(PrintDialogs, APageIsListedOnceAndTheListKeepsItsOrder)
{
    auto d = Dialog();
    QTest::mouseClick(d->BCorrente, Qt::LeftButton);
    QTest::mouseClick(d->BCorrente, Qt::LeftButton);
    d->AddPage(a->GetId());
    d->AddPage(-1);
    d->AddPage(0x00FFFFFF); // no such page
    EXPECT_EQ(d->ChosenIds(), (std::vector<int32_t>{b->GetId(), a->GetId()}));
    d->PagScelte->setCurrentItem(d->PagScelte->topLevelItem(1));
    QTest::mouseClick(d->Bup, Qt::LeftButton);
    EXPECT_EQ(d->ChosenIds(), (std::vector<int32_t>{a->GetId(), b->GetId()}));
    QTest::mouseClick(d->SpeedButton2, Qt::LeftButton); // "Todo": every page by index
    EXPECT_EQ(d->ChosenIds(), (std::vector<int32_t>{a->GetId(), b->GetId(), c->GetId()}));
}

TEST_F(PrintDialogs, OptionsRoundTrip)
{
    WriteOption("printscale", "abc");
    {
        auto d = Dialog(2);
        EXPECT_EQ(d->Escale->value(), 2500); // not a number
        EXPECT_TRUE(d->CBprev->isChecked()); // never stored
        EXPECT_TRUE(d->CBante->isChecked());
        EXPECT_TRUE(d->Bokey->isVisible());
        EXPECT_FALSE(d->BOk->isVisible());
        d->CBsfondo->setChecked(true);
        d->CBsfondoTab->setChecked(false);
        d->Escale->setValue(3000);
        d->CBprintcolorasblack->setChecked(true);
        d->CBallinone->setChecked(true);
        d->CBprev->setChecked(false);
        QTest::mouseClick(d->Bokey, Qt::LeftButton);
    }
    EXPECT_EQ(ReadOption("printscale"), "3000");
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
    const std::string before = b->ReadDataBytes();
    auto d = Dialog();
    QTest::mouseClick(d->BOk, Qt::LeftButton);
    EXPECT_EQ(b->ReadDataBytes(), before);
    EXPECT_EQ(b->PrintObject(), nullptr);
}

TEST_F(PrintDialogs, APrinterErrorEndsTheLoopAndRestoresTheDialog)
{
    printer.failBegin = true;
    auto d = Dialog();
    d->AddPage(a->GetId());
    d->AddPage(c->GetId());
    EXPECT_THROW(d->BOkClick(), EPrinterError);
    EXPECT_TRUE(d->BOk->isEnabled());
    EXPECT_FALSE(d->ProgressBar1->isVisible());
    EXPECT_FALSE(TPrintRun::Current().DocumentOpen());
}

TEST_F(PrintDialogs, TheOrderEditedInTheDialogIsStored)
{
    bool modified = false;
    {
        auto d = Dialog(1);
        d->OnMarkModified = [&] { modified = true; };
        // A new chapter as the root's first child, then Ok.
        d->NXHorderedTree1->setCurrentItem(d->NXHorderedTree1->topLevelItem(0));
        d->Aggiungicapitoloincoda1Click();
        d->NXHorderedTree1->closePersistentEditor(d->NXHorderedTree1->currentItem());
        if (QWidget* editor = d->NXHorderedTree1->findChild<QLineEdit*>())
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(d->Bokey, Qt::LeftButton);
    }
    EXPECT_TRUE(modified);
    // Saved and opened again, the book keeps the order.
    const std::string file = (tometest::newScratchSubdir("order") + "/orden.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset reopened;
    ASSERT_TRUE(LoadBook(reopened, file));
    TNXHorderedTree reread;
    reread.SetLinkedNXHset(&reopened);
    reread.Reload();
    std::vector<std::pair<std::string, TNXHoggetto*>> outline;
    reread.GetOutline(outline);
    bool chapter = false;
    for (const auto& [title, page] : outline)
        chapter = chapter || (title.find("nuevo") != std::string::npos && !page);
    EXPECT_TRUE(chapter);
}

// --- the page-choice dialog ---------------------------------------------------------------

class PageChoice : public PrintDialogs {};

TEST_F(PageChoice, EnterInTheSearchFieldSearchesAndNeverCloses)
{
    TFscegliPag d(nullptr, &editor);
    d.show();
    d.Edit1->setFocus();
    d.Edit1->setText("gam");
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.NXHListViewPag->SelectedObjectId(), c->GetId());
    // Ok while the search field has the focus searches too.
    d.activateWindow();
    if (QTest::qWaitForWindowActive(&d)) {
        d.Edit1->setFocus();
        ASSERT_TRUE(d.Edit1->hasFocus());
        d.BOkClick();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.PickedIds().empty());
    }
}

TEST_F(PageChoice, OkWithNothingPickedOrSelectedStaysOpen)
{
    TFscegliPag d(nullptr, &editor);
    d.show();
    d.NXHListViewPag->clearSelection();
    d.NXHListViewPag->setCurrentItem(nullptr);
    d.BOk->setFocus();
    d.BOkClick();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.OkFlag());
    // A selected page is picked by Ok.
    d.NXHListViewPag->SelectObject(a->GetId());
    d.BOkClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.PickedIds(), std::vector<int32_t>{a->GetId()});
}

TEST_F(PageChoice, APageIsPickedOnceInTheOrderPicked)
{
    TFscegliPag d(nullptr, &editor);
    d.show();
    for (TNXHtesto* p : {c, a, c}) {
        d.NXHListViewPag->SelectObject(p->GetId());
        QTest::mouseClick(d.BAggiungiPagina, Qt::LeftButton);
    }
    EXPECT_EQ(d.PickedIds(), (std::vector<int32_t>{c->GetId(), a->GetId()}));
    d.PagScelte->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(d.BCestinaFile, Qt::LeftButton);
    EXPECT_EQ(d.PickedIds(), std::vector<int32_t>{a->GetId()});
}

} // namespace

} // namespace printDialogTest
