// The insert-symbol dialog, the keywords window and the page properties
// dialog, driven through their widgets offscreen on a small book.
#include "DialogFixture.h"

#include "book/uNXHrecord.h"
#include "book/uPagePasswords.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3inssymF.h"
#include "dialogs/u3keywordsF.h"
#include "dialogs/u3propTestoF.h"
#include "dialogs/uKeywordSlots.h"
#include "book/uNXHListView.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVariant>
#include <vector>

namespace pageDialogsTest {

using namespace dialogfixture;

namespace {

// Reads the page's slots from 0 to kCount - 1, so the position in the result is the slot number.
// Free slots stay in the result as -1, which lets a test compare gaps and repeats as well as the
// keywords held.
std::vector<int32_t> Slots(const TNXHoggetto& page)
{
    std::vector<int32_t> held;
    for (int i = 0; i < KeywordSlots::kCount; ++i)
        held.push_back(KeywordSlots::Get(page, i));
    return held;
}

// The book makes the object and the caller gets a plain pointer, which no test deletes. Slots
// refer to a keyword by its Index(), while the list views select it by GetId(); the two are not
// interchangeable.
TNXHoggetto* Keyword(TNXHset& book, const std::string& name)
{
    TNXHoggetto* k = book.NewObject(TOggettiHel::keyword);
    k->SetName(name);
    return k;
}

int LiveKeywords(TNXHset& book) { return book.LiveObjectCount(T(TOggettiHel::keyword)); }

class PageDialogs : public LinkDialogFixture {
protected:
    // The page and the starting tab are set before show(), since the tests read the tab and the
    // fields straight afterwards. The default tab 3 leaves the slides tab unopened, which matters
    // for what OK stores. The caller owns the dialog.
    std::unique_ptr<TFpropTesto> Properties(TNXHoggetto* page, int startTab = 3)
    {
        auto d = std::make_unique<TFpropTesto>(nullptr, &editor);
        d->PageObject = page;
        d->StartTab = startTab;
        d->show();
        return d;
    }
    // Lives as long as one test, so answers queued in one test cannot reach the next. Its shown()
    // list also lets a test prove that no message box was opened.
    platform::MessageBoxAnswerer answers;
};

} // namespace

// --- insert symbol --------------------------------------------------------------------

TEST(InsertSymbol, GridCodesAndSizes)
{
    // A cell's code is 32 + 32 * row + column: row 6, column 31 gives 32 + 192 + 31 = 255, the
    // last cell of a grid of 7 rows and 32 columns.
    EXPECT_EQ(TFInsSym::CellCode(0, 0), 32);
    EXPECT_EQ(TFInsSym::CellCode(6, 31), 255);
    EXPECT_EQ(TFInsSym::CellCode(1, 0), 64);
    // The figures agree with a one pixel line after each cell and 4 pixels around the grid: 32 *
    // (18 + 1) + 4 = 612 across and 7 * (22 + 1) + 4 = 165 down. The 5 pixels left of the 170 are
    // too few for another pixel per row.
    const TFInsSym::TGridMetrics m = TFInsSym::FitGrid(612, 170);
    EXPECT_EQ(m.columnWidth, 18);
    EXPECT_EQ(m.rowHeight, 22);
    EXPECT_EQ(m.gridWidth, 612);
    EXPECT_EQ(m.gridHeight, 165);
}

TEST(InsertSymbol, CellsFollowTheBooksCodePageAndOkGivesTheCode)
{
    struct Case {
        uint8_t charSet;
        QString shown; // what code 241 (row 6, column 17) shows
    };
    // The same byte 241 is ñ in the Western code page and the Cyrillic с in the Russian one, so a
    // grid that ignored the book's character set would fail the second case. That с is not the
    // Latin letter it resembles.
    for (const Case& c : {Case{0, QString::fromUtf8("ñ")}, Case{204, QString::fromUtf8("с")}}) {
        TNXHset book;
        book.NewBook();
        book.SetFontCharSet(c.charSet);
        TFInsSym dialog(nullptr, &book);
        // The font name travels as a dynamic property and is set before show(), because the grid
        // is expected to have the font once it is visible.
        dialog.setProperty("FontName", QStringLiteral("DejaVu Sans"));
        dialog.show();
        EXPECT_EQ(dialog.StringGrid1->item(0, 0)->text(), QStringLiteral(" "));
        EXPECT_EQ(dialog.StringGrid1->item(6, 17)->text(), c.shown) << int(c.charSet);
        EXPECT_EQ(dialog.StringGrid1->font().family(), QStringLiteral("DejaVu Sans"));
        // OK without moving: the first cell, a blank.
        dialog.Button2->click();
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(dialog.property("Character").toInt(), 32);
        // The same dialog is shown a second time, so the code chosen now must replace the 32 left
        // in the property by the first OK.
        dialog.show();
        // Row 6, column 17 is code 32 + 6 * 32 + 17 = 241. Moving to the cell also brings up the
        // panel that shows the symbol.
        dialog.StringGrid1->setCurrentCell(6, 17);
        EXPECT_TRUE(dialog.Panel1->isVisible());
        EXPECT_EQ(dialog.Panel1->text(), c.shown);
        dialog.Button2->click();
        EXPECT_EQ(dialog.property("Character").toInt(), 241);
    }
}

// --- keyword held ---------------------------------------------------------------------

TEST(KeywordSlotsTerms, CutTrimmedAndWithoutRepeats)
{
    struct Case {
        QString text;
        std::vector<QString> terms;
    };
    // Builds 25 different terms with a comma after the last one. The first 20 are expected back,
    // as many as a page has slots, and the closing comma must not add an empty term.
    QString many;
    std::vector<QString> first20;
    for (int i = 0; i < 25; ++i) {
        many += QStringLiteral("k%1,").arg(i);
        if (i < 20)
            first20.push_back(QStringLiteral("k%1").arg(i));
    }
    // Repeats are found without regard to case and the first spelling wins, so "alpha, ALPHA"
    // gives "alpha". Blanks around a term and empty terms go, and a tab inside a term becomes a
    // space. The terms keep the order in which they were typed.
    const Case cases[] = {
        {QStringLiteral(" alpha , Beta,alpha "), {QStringLiteral("alpha"), QStringLiteral("Beta")}},
        {QStringLiteral("alpha, ALPHA, , beta\tgamma"), {QStringLiteral("alpha"), QStringLiteral("beta gamma")}},
        {QStringLiteral(""), {}},
        {QStringLiteral(" , ,"), {}},
        {many, first20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeywordSlots::Terms(c.text), c.terms) << c.text.toStdString();
}

TEST_F(PageDialogs, KeywordMemoMatchesIgnoringCaseAndDropsRepeats)
{
    // Stored in lower case while the memo below says "Beta": the existing object must be found and
    // keep its own spelling, which is why the memo later reads "beta".
    TNXHoggetto* beta = Keyword(book, "beta");
    auto d = Properties(capa);
    EXPECT_EQ(d->MemoK->toPlainText(), QString());
    // insertPlainText edits the document as typing does. setPlainText would replace the content
    // and clear the document's modified mark, and an untouched memo is not written back at OK.
    d->MemoK->insertPlainText(QStringLiteral("alpha, Beta, alpha"));
    d->BOk->click();
    ASSERT_EQ(d->result(), 1);
    // One new keyword (alpha), the existing beta; the repeat is dropped.
    EXPECT_EQ(LiveKeywords(book), 2);
    // Slots are filled from 0 in the order of the memo: the new alpha first, then beta, then -1 in
    // the other eighteen.
    const std::vector<int32_t> held = Slots(*capa);
    TNXHoggetto* alpha = book.FindObject(T(TOggettiHel::keyword), held[0]);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetName(), "alpha");
    EXPECT_EQ(held[1], beta->Index());
    for (int i = 2; i < 20; ++i)
        EXPECT_EQ(held[static_cast<size_t>(i)], -1) << i;
    EXPECT_TRUE(editor.Modified());

    // Shown again: one line of names, each followed by ", ".
    auto again = Properties(capa);
    EXPECT_EQ(again->MemoK->toPlainText(), QStringLiteral("alpha, beta, "));
    // An emptied memo frees every slot.
    again->MemoK->selectAll();
    // Inserting an empty text over the selection deletes it, so this counts as an edit, unlike a
    // memo that was empty from the start.
    again->MemoK->insertPlainText(QString());
    again->BOk->click();
    EXPECT_EQ(Slots(*capa), std::vector<int32_t>(20, -1));
}

// The memo's text cannot express gaps, repeats or deleted keywords, so storing it again would lose
// them. Here "kept, kept, " would be cut to one term and go into slot 0, and slots 5 and 7 would
// be freed. OK must therefore leave the slots alone when the memo was not edited.
TEST_F(PageDialogs, UntouchedKeywordMemoKeepsEverySlot)
{
    TNXHoggetto* gone = Keyword(book, "gone");
    TNXHoggetto* kept = Keyword(book, "kept");
    KeywordSlots::Set(*capa, 0, gone->Index());
    KeywordSlots::Set(*capa, 5, kept->Index());
    KeywordSlots::Set(*capa, 7, kept->Index());
    gone->Delete();
    // Taken after the deletion, so the comparison covers slot 0 as the deletion left it. The memo
    // leaves the deleted keyword out of its text.
    const std::vector<int32_t> before = Slots(*capa);
    auto d = Properties(capa);
    EXPECT_EQ(d->MemoK->toPlainText(), QStringLiteral("kept, kept, "));
    d->BOk->click();
    EXPECT_EQ(Slots(*capa), before);
}

TEST_F(PageDialogs, ShowingWritesNothingAndOkStoresTheSoundValues)
{
    // A reference to the live record, while `before` below is a copy. Comparing the two after
    // Cancel shows whether filling the tabs wrote anything.
    TObjectRecord& r = capa->Rec();
    // Starts from values that the dialog cannot show as they stand: a background mode matching
    // neither check box, and a delay of 5 with no next slide to go to. They show as two clear
    // boxes and "0", and OK stores 0 for both.
    r.Set(RecPage::BackgroundMode, 7);
    r.Set(RecPage::NextSlide, -1);
    r.Set(RecPage::SlideDelay, static_cast<int16_t>(5));
    r.Set(RecPage::HeaderPage, -2);
    r.Set(RecPage::FooterPage, mapa->GetId());
    const TObjectRecord before = r;
    {
        auto d = Properties(capa);
        EXPECT_FALSE(d->CBfixed->isChecked());
        EXPECT_FALSE(d->CBnotile->isChecked());
        EXPECT_EQ(d->Ecambia->text(), QStringLiteral("0"));
        // The header and footer fields hold a page id for a page of their own, -2 for none and -1
        // for the global one. The footer below has mapa's id, so it opens as kOwn with that page
        // already chosen.
        EXPECT_EQ(d->RGhead->ItemIndex(), TFpropTesto::kNone);
        EXPECT_EQ(d->RGfoot->ItemIndex(), TFpropTesto::kOwn);
        EXPECT_EQ(d->OwnFooter(), mapa);
        d->BAnnulla->click();
    }
    // Cancel: the record is exactly as it was.
    EXPECT_TRUE(r == before);
    {
        auto d = Properties(capa);
        d->BOk->click();
    }
    // OK replaces the two unsound values but leaves alone those that already had a meaning: -1 for
    // no next slide, -2 for no header and the footer's page id.
    EXPECT_EQ(r.Get(RecPage::BackgroundMode), 0);
    EXPECT_EQ(r.Get(RecPage::SlideDelay), 0);
    EXPECT_EQ(r.Get(RecPage::NextSlide), -1);
    EXPECT_EQ(r.Get(RecPage::HeaderPage), -2);
    EXPECT_EQ(r.Get(RecPage::FooterPage), mapa->GetId());
}

TEST_F(PageDialogs, SlidesAndHeadersAsTheTabsLeaveThem)
{
    TObjectRecord& r = capa->Rec();
    // The delay has a target page this time, so 9 is a sound value and must survive, unlike a
    // delay without a next slide.
    r.Set(RecPage::NextSlide, mapa->GetId());
    r.Set(RecPage::SlideDelay, static_cast<int16_t>(9));
    // No page picker: "definido aquí" without a page stays without one.
    DialogFactories::Unregister("TFCollega");
    {
        // The slides tab never shown: delay and target stay.
        auto d = Properties(capa, 3);
        d->RGhead->SetItemIndex(TFpropTesto::kOwn); // no page chosen
        d->RGfoot->SetItemIndex(TFpropTesto::kGlobal);
        d->BOk->click();
    }
    EXPECT_EQ(r.Get(RecPage::SlideDelay), 9);
    EXPECT_EQ(r.Get(RecPage::NextSlide), mapa->GetId());
    // Choosing a page of its own without naming one ends as -1, the same value that the global
    // choice stores for the footer.
    EXPECT_EQ(r.Get(RecPage::HeaderPage), -1);
    EXPECT_EQ(r.Get(RecPage::FooterPage), -1);
    {
        // Opened on the slides: a new delay; unchecking drops the target.
        auto d = Properties(capa, 4);
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TSaltro);
        EXPECT_TRUE(d->CBchangepage->isChecked());
        // The label shows the page's description up to the first '|'. Without a '|', find gives
        // npos and substr keeps the whole text, so the expected value holds in both cases.
        EXPECT_EQ(d->Label8->text().toStdString(), mapa->GetDescription().substr(0, mapa->GetDescription().find('|')));
        EXPECT_EQ(d->Ecambia->text(), QStringLiteral("9"));
        d->Ecambia->setText(QStringLiteral("12"));
        d->BOk->click();
    }
    EXPECT_EQ(r.Get(RecPage::SlideDelay), 12);
    EXPECT_EQ(r.Get(RecPage::NextSlide), mapa->GetId());
    {
        auto d = Properties(capa, 4);
        // Clearing the box disables the page button at once, but the record changes at OK, where
        // the target becomes -1.
        d->CBchangepage->setChecked(false);
        EXPECT_FALSE(d->BscegliPagC->isEnabled());
        d->BOk->click();
    }
    EXPECT_EQ(r.Get(RecPage::NextSlide), -1);
    // Tag 1 of a page in no frame set, and tag 0: the page tab.
    for (int tab : {0, 1}) {
        auto d = Properties(capa, tab);
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TSprop) << tab;
    }
}

TEST_F(PageDialogs, TitleColourAndPasswordCaption)
{
    const std::string folder = Folder("pageprops");
    book.SetPasswordFile(folder + "libro.tsp");
    SetPagePassword(3, book, "secreto");
    // The slot field carries 128 on top of the slot number. The caption must show #3 and not #131,
    // so it has to take the 128 off before it looks up the password.
    capa->Rec().Set(RecPage::PasswordSlot, 128 + 3);
    mapa->Rec().Set(RecPage::PasswordSlot, 9); // no password stored for 9
    auto d = Properties(capa);
    EXPECT_EQ(d->Bpass->text(), QStringLiteral("Pass: #3 (****)"));
    EXPECT_FALSE(d->Bpass->text().contains(QStringLiteral("secreto")));
    // A slot number with no stored password gets the same caption as slot 0, so the button does
    // not announce a password that is not there.
    EXPECT_EQ(TFpropTesto::PasswordCaption(book, 9), QStringLiteral("Pass: [ninguna]"));
    EXPECT_EQ(TFpropTesto::PasswordCaption(book, 0), QStringLiteral("Pass: [ninguna]"));
    // 81 characters go in and 71 are kept, so the cut falls well before the ñ and the stored title
    // is plain 't's.
    d->EditTit->setText(QString(80, QLatin1Char('t')) + QString::fromUtf8("ñ"));
    d->BOk->click();
    EXPECT_EQ(capa->Rec().Get(RecPage::Title), std::string(71, 't'));

    // What OK stored survives a save and a reload.
    KeywordSlots::Store(book, *capa, {QStringLiteral("uno"), QString::fromUtf8("dós")});
    ASSERT_TRUE(SaveBook(book, folder + "libro.nxh", 2, false));
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(folder + "libro.nxh"));
    TNXHoggetto* page = nullptr;
    // The reloaded book has objects of its own, so the page is found by its title and not through
    // capa. FindObject can return null for an index, hence the test on p before its record is
    // read.
    for (int i = 0; i < again.ObjectCount(0); ++i)
        if (TNXHoggetto* p = again.FindObject(0, i); p && p->Rec().Get(RecPage::Title) == std::string(71, 't'))
            page = p;
    ASSERT_NE(page, nullptr);
    // The book's text holds one byte per character, so ó comes back as the byte F3 and not as two
    // bytes of UTF-8. The escape ends before the 's' because that is not a hexadecimal digit.
    EXPECT_EQ(KeywordSlots::MemoText(again, *page), "uno, d\xF3s, ");
}

TEST_F(PageDialogs, FrameTabStoresTheFrameAndShowsTheChosenPage)
{
    editor.RootFrame()->SplitFrame(0, 100);
    // The list holds plain pointers to frames that belong to the editor. The size is checked
    // before frames[1] is used, because an index past the end is undefined.
    const std::vector<TNXHFrame*> frames = editor.RootFrame()->SubFrames();
    ASSERT_EQ(frames.size(), 2u);
    TNXHFrame* bottom = frames[1];
    ASSERT_NE(bottom->PageSurface(), nullptr);
    {
        // A new page in the other frame: "new".
        auto d = std::make_unique<TFpropTesto>(nullptr, &editor);
        d->PageObject = frames[0]->PageSurface()->PageInstance();
        // The frame goes in as a QObject pointer, and the cast matters: a QVariant remembers the
        // exact type it was given. With a frame set, tab 1 opens the frame tab; without one the
        // same tab number opens the page tab.
        d->setProperty("HostFrame", QVariant::fromValue(static_cast<QObject*>(frames[0])));
        d->StartTab = 1;
        d->show();
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TScornici);
        EXPECT_EQ(d->RGnuova->ItemIndex(), 2);
        d->BAnnulla->click();
    }
    auto d = std::make_unique<TFpropTesto>(nullptr, &editor);
    d->PageObject = bottom->PageSurface()->PageInstance();
    d->setProperty("HostFrame", QVariant::fromValue(static_cast<QObject*>(bottom)));
    d->StartTab = 1;
    d->show();
    ASSERT_EQ(d->PageControl1->currentWidget(), d->TScornici);
    EXPECT_EQ(d->RGnuova->ItemIndex(), 1) << "the main page";
    EXPECT_TRUE(d->EditSpaz->isEnabled());
    // The spacing shown belongs to the root frame and not to the frame being edited, so OK has to
    // write two records: bottom for name, border and size, the root for the spacing.
    EXPECT_EQ(d->EditSpaz->text(), QString::number(editor.RootFrame()->Record().Spacing()));
    d->CBborder->setChecked(true);
    d->EditTitCor->setText(QStringLiteral("abajo"));
    // Switching the unit to pixels loads EditPerc with the frame's pixel size. The unit is
    // therefore chosen before 120 is typed, or the switch could overwrite it.
    d->RGdim->SetItemIndex(1);
    EXPECT_EQ(d->EditPerc->text(), QString::number(bottom->Record().PixelSize()));
    d->EditPerc->setText(QStringLiteral("120"));
    d->EditSpaz->setText(QStringLiteral("5"));
    // Picking a page in the list moves the choice from the main page (1) to an existing page (0).
    // The list takes the page's id, while the frame's record stores its index, as checked after
    // OK.
    d->NXHListViewPag->SelectObject(mapa->GetId());
    EXPECT_EQ(d->RGnuova->ItemIndex(), 0);
    d->BOk->click();
    ASSERT_EQ(d->result(), 1);
    EXPECT_EQ(bottom->Record().Name(), "abajo");
    EXPECT_EQ(bottom->Record().FrameBorder(), 1);
    EXPECT_EQ(bottom->Record().SizeUnit(), 1);
    EXPECT_EQ(bottom->Record().PixelSize(), 120);
    EXPECT_EQ(editor.RootFrame()->Record().Spacing(), 5);
    EXPECT_EQ(bottom->Record().PageRef(), mapa->Index());
    ASSERT_NE(bottom->PageSurface(), nullptr);
    // The record alone is not enough: the frame's surface must already show the chosen page when
    // the dialog has closed.
    EXPECT_EQ(bottom->PageSurface()->StoredPageIndex(), mapa->Index());
}

// --- keywords window ---------------------------------------------------------------------

TEST_F(PageDialogs, KeywordsWindowAddsRemovesAndFilters)
{
    TNXHoggetto* alpha = Keyword(book, "alpha");
    TNXHoggetto* beta = Keyword(book, "beta");
    // Puts beta on a page that is not the current one, in a slot other than the first, for the
    // page filter further down to find.
    KeywordSlots::Set(*mapa, 3, beta->Index());
    TFKeywords window(nullptr, &editor);
    window.show();
    // Lets events queued by show() run before the labels and lists are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(TFKeywords::Existing(), &window);
    EXPECT_EQ(window.LabelGC->text(), QStringLiteral("2 "));
    window.SetPage(capa);
    EXPECT_EQ(window.KeyList->count(), 0);

    window.NXHListViewKW->SelectObject(alpha->GetId());
    window.AddToPage();
    EXPECT_EQ(KeywordSlots::Get(*capa, 0), alpha->Index());
    EXPECT_EQ(window.KeyList->count(), 1);
    EXPECT_TRUE(editor.Modified());
    // Adding again changes nothing.
    editor.SetModified(false);
    window.AddToPage();
    EXPECT_EQ(window.KeyList->count(), 1);
    EXPECT_FALSE(editor.Modified());

    // A full page refuses a 21st keyword without a word.
    for (int i = 1; i < 20; ++i)
        KeywordSlots::Set(*indice, i, alpha->Index());
    // Set writes a slot without looking for repeats, so one keyword can fill all twenty. AddToPage
    // would have refused the second alpha.
    KeywordSlots::Set(*indice, 0, alpha->Index());
    window.SetPage(indice);
    window.NXHListViewKW->SelectObject(beta->GetId());
    window.AddToPage();
    EXPECT_EQ(Slots(*indice), std::vector<int32_t>(20, alpha->Index()));
    EXPECT_TRUE(answers.shown().empty());

    // The page list shows the pages holding the selected keyword.
    window.CBListaPag->setChecked(true);
    // Renews the caption and the page list for the selected keyword. beta was refused by the full
    // page and capa holds alpha alone, so mapa with its slot 3 is the one page left.
    window.GlobalSelected();
    EXPECT_EQ(window.CBListaPag->text(), QString::fromUtf8("Páginas que contienen \"beta\""));
    ASSERT_EQ(window.NXHListViewPag->topLevelItemCount(), 1);
    EXPECT_EQ(window.NXHListViewPag->ItemObject(window.NXHListViewPag->topLevelItem(0)), mapa);

    // Removing the selected rows frees their held.
    window.SetPage(capa);
    window.KeyList->item(0)->setSelected(true);
    window.RemoveFromPage();
    EXPECT_EQ(KeywordSlots::Get(*capa, 0), -1);
    EXPECT_EQ(window.KeyList->count(), 0);
}

TEST_F(PageDialogs, KeywordsWindowWithNoKeywordSelectedListsNoPage)
{
    Keyword(book, "alpha");
    // Slot 0 now names index 0. A missing selection treated as index 0 would list this page.
    KeywordSlots::Set(*mapa, 0, 0);
    TFKeywords window(nullptr, &editor);
    window.show();
    QCoreApplication::processEvents();
    window.CBListaPag->setChecked(true);
    // The value for no selection differs from -1, which marks a free slot. With -1 the filter
    // would match the pages that have a free slot.
    EXPECT_EQ(window.SelectedKeyword(), -2);
    EXPECT_EQ(window.NXHListViewPag->topLevelItemCount(), 0);
}

TEST_F(PageDialogs, DeletingAGlobalKeywordClearsEverySlotHoldingIt)
{
    TNXHoggetto* alpha = Keyword(book, "alpha");
    TNXHoggetto* beta = Keyword(book, "beta");
    KeywordSlots::Set(*capa, 0, alpha->Index());
    KeywordSlots::Set(*capa, 1, beta->Index());
    // alpha is held twice on this page and once on another, so a search that stopped at the first
    // hit, or at the current page, would leave a slot behind.
    KeywordSlots::Set(*capa, 4, alpha->Index());
    KeywordSlots::Set(*mapa, 2, alpha->Index());
    TFKeywords window(nullptr, &editor);
    window.show();
    QCoreApplication::processEvents();
    window.SetPage(capa);
    window.NXHListViewKW->SelectObject(alpha->GetId());
    // Declined: nothing changes.
    answers.answerNext(idNo);
    window.DeleteGlobalKeyword();
    EXPECT_FALSE(alpha->IsFree());
    EXPECT_EQ(KeywordSlots::Get(*capa, 4), alpha->Index());
    EXPECT_EQ(window.NXHListViewKW->topLevelItemCount(), 2);

    // Declining must keep the selection, since the next call deletes whatever is selected. The
    // ASSERT stops the test before another keyword could be deleted.
    ASSERT_EQ(window.NXHListViewKW->SelectedObject(), alpha);
    answers.answerNext(idYes);
    window.DeleteGlobalKeyword();
    // The queued answer was used, so the second deletion did ask.
    EXPECT_EQ(answers.pendingAnswers(), 0);
    EXPECT_TRUE(alpha->IsFree());
    // Freed slots become -1 in place and nothing moves up: beta stays in slot 1 of capa with a gap
    // before it.
    std::vector<int32_t> expected(20, -1);
    expected[1] = beta->Index();
    EXPECT_EQ(Slots(*capa), expected);
    EXPECT_EQ(Slots(*mapa), std::vector<int32_t>(20, -1));
    EXPECT_EQ(window.NXHListViewKW->topLevelItemCount(), 1);
    EXPECT_EQ(window.LabelGC->text(), QStringLiteral("1 "));
    // A keyword made later may take the freed slot: no page names it.
    TNXHoggetto* later = Keyword(book, "later");
    EXPECT_EQ(KeywordSlots::MemoText(book, *capa), "beta, ");
    (void)later;
}

} // namespace pageDialogsTest
