// The page surface offscreen: floating objects and their stream, the page
// text with header and footer, anchors, automatic actions and scrolling.
#include "PageSurfaceFakes.h"

#include "book/uNXHrecord.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QApplication>
#include <gtest/gtest.h>

namespace pageSurfaceTest {

using namespace fakepage;

namespace {

// Closes each paragraph with "|", so an empty paragraph shows as a lone "|" and a model without
// paragraphs gives an empty string.
std::string Texts(TNXHboxModel& model)
{
    std::string all;
    for (int i = 0; i < model.ParagraphCount(); ++i)
        all += model.Paragraph(i).text + "|";
    return all;
}

// The book owns the marker, so callers do not delete it. For subtype 14 the reference is the
// number GoToAnchor looks for.
TNXHoggetto* NewMarker(TNXHset& book, uint8_t subtype, int32_t reference)
{
    TNXHoggetto* m = book.NewObject(TOggettiHel::shortObj);
    m->SetSubtype(subtype);
    m->Rec().Set(RecMarker::Reference, reference);
    return m;
}

// Builds a text object whose data sits in memory. The zero byte at the end is the same one
// SaveToTextObject writes, so loaded and saved data can be compared byte for byte.
std::unique_ptr<TNXHtesto> PageWithText(TNXHset& book, const std::string& text)
{
    auto page = std::make_unique<TNXHtesto>();
    page->SetOwner(&book);
    page->InitAsNew();
    page->SetMemoryData(std::make_unique<TMemoryStream>(text + std::string(1, '\0')));
    return page;
}

class PageSurfaceTest : public PageTestBase, public ::testing::Test {
protected:
    PageSurfaceTest()
    {
        book.NewBook();
        page = std::make_unique<TNXHpage>();
        page->SetPageView(&view);
        page->resize(400, 300);
        // The page is the box's parent and deletes it, so the fixture holds a bare pointer and
        // must not free it.
        box = new TNXHbox(page.get(), &book, &measurer);
        box->SetPage(page.get());
        box->SetBounds(0, 0, page->ClientWidth(), page->ClientHeight());
        TMemoryStream none; // the page takes the box that reads its text
        page->ReadFloatingObjects(none, box);
    }
    // Feeds the model directly as body text, past LoadFromTextObject: no header, no footer and no
    // floating part.
    void Load(const std::string& text)
    {
        TMemoryStream stream(text + std::string(1, '\0'));
        box->Model().LoadText(kParagBody, &stream, nullptr, nullptr);
    }

    // The box holds a pointer to the measurer, so it is declared before the page and destroyed
    // after it.
    TFixedTextMeasurer measurer;
    std::unique_ptr<TNXHpage> page;
    TNXHbox* box; // child of the page
};

} // namespace

// --- floating objects ------------------------------------------------------------------

TEST_F(PageSurfaceTest, FloatingObjectsComeBackInTheirOrderAndTheFrontOneIsWrittenLast)
{
    TNXHoggetto* a = NewMarker(book, 14, 0);
    TNXHoggetto* b = NewMarker(book, 14, 1);
    // The order of creation fixes the control numbers, and those numbers are what the stream
    // stores.
    a->CreateControl(page.get()); // number 0
    b->CreateControl(page.get()); // number 1
    page->AddFloatingObject(b);
    page->AddFloatingObject(a);
    page->AddFloatingObject(b); // once only

    TMemoryStream written;
    page->WriteFloatingObjects(written);
    // Each object takes 21 bytes: the 10-byte marker and an 11-byte code ending in its control
    // number. The list was b, a, so 1 comes before 0, and the repeated b added nothing.
    EXPECT_EQ(written.Bytes(), "<Z S0 f0 ><$FF000001><Z S0 f0 ><$FF000000>");

    // Front means the end of the list, so the order becomes a, b. Sending b to the back then
    // restores b, a.
    page->BringObjectToFront(b);
    TMemoryStream front;
    page->WriteFloatingObjects(front);
    EXPECT_EQ(front.Bytes(), "<Z S0 f0 ><$FF000000><Z S0 f0 ><$FF000001>");
    page->SendObjectToBack(b);
    EXPECT_EQ(page->FloatingObjects(), (std::vector<TNXHoggetto*>{b, a}));

    // Another surface numbers the controls anew (a 0, b 1) and reads the
    // stream that the page text follows.
    TNXHpage other;
    other.SetPageView(&view);
    auto* otherBox = new TNXHbox(&other, &book, &measurer);
    otherBox->SetPage(&other);
    // Created in the same order as on the first page, so that numbers 0 and 1 in the written bytes
    // mean the same objects here.
    a->CreateControl(&other);
    b->CreateControl(&other);
    TMemoryStream stream(written.Bytes() + "<Z S0 >texto" + std::string(1, '\0'));
    other.ReadFloatingObjects(stream, otherBox);
    EXPECT_EQ(other.FloatingObjects(), (std::vector<TNXHoggetto*>{b, a}));
    // Two objects make 42 bytes. The stream must rest exactly there, at the tag that opens the
    // page text, for the text reader to go on from.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(written.Bytes().size()));
    EXPECT_EQ(otherBox->Model().ParagraphCount(), 0) << "the floating part adds no paragraph";
}

TEST_F(PageSurfaceTest, FloatingPartEndsAtTheFirstBytesThatAreNotTheMarker)
{
    const std::vector<std::string> cases = {
        "",                          // nothing at all
        "<Z S0 f0 >",                // the marker alone: no more than 10 bytes remain
        "<Z S0 >texto",              // page text at once
        "<Z S1 f0 ><$FF000000>",     // another paragraph tag
    };
    TNXHoggetto* a = NewMarker(book, 14, 0);
    // Gives number 0 an object, so the last case is turned down for its tag and not for an unknown
    // control.
    a->CreateControl(page.get());
    for (const std::string& bytes : cases) {
        TMemoryStream stream(bytes);
        page->ReadFloatingObjects(stream, box);
        EXPECT_TRUE(page->FloatingObjects().empty()) << bytes;
        // Bytes that prove not to be a floating object are given back, even the 10 of a lone
        // marker, so the page text is read from its first byte.
        EXPECT_EQ(stream.Position(), 0) << bytes;
    }
}

TEST_F(PageSurfaceTest, FloatingControlsGoOntoTheTextBoxAndHearItsSize)
{
    TNXHoggetto* a = NewMarker(book, 14, 0);
    auto* control = qobject_cast<QWidget*>(a->CreateControl(page.get()));
    TMemoryStream stream("<Z S0 f0 ><$FF000000>");
    page->ReadFloatingObjects(stream, box);
    // The factory made the control hidden and as a child of the page. Attaching moves it onto the
    // text box, shows it and applies its object once.
    page->AttachFloatingObjects();
    EXPECT_EQ(control->parentWidget(), box);
    EXPECT_FALSE(control->isHidden());
    EXPECT_EQ(controls.applied, std::vector<TNXHoggetto*>{a});

    page->ResizeFloatingObjects(300, 200);
    EXPECT_EQ(controls.hostSizes, (std::vector<std::pair<int, int>>{{300, 200}}));

    // A QPointer turns null when its widget is deleted, so it shows that the control is destroyed
    // and not merely hidden or taken off the list.
    QPointer<QWidget> watch(control);
    page->FreeFloatingObjects();
    EXPECT_TRUE(page->FloatingObjects().empty());
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(book.FindObjectById(a->GetId()), a) << "a registered object stays with the book";
}

// --- the page text -------------------------------------------------------------------

TEST_F(PageSurfaceTest, PageTextLoadsBetweenHeaderAndFooterAndSavesOnlyTheEditableParagraphs)
{
    auto header = PageWithText(book, "<Z S0 >cabeza");
    auto footer = PageWithText(book, "<Z S0 >pie");
    TNXHoggetto* a = NewMarker(book, 14, 0);
    // The control must exist before the load, since the text names it only by number 0.
    a->CreateControl(page.get());
    auto main = PageWithText(book, "<Z S0 f0 ><$FF000000><Z S0 >uno<Z S0 >dos");
    // Both flags are raised first, so that finding them down after the load shows the load cleared
    // them.
    view.modified = true;
    page->SetModified(true);

    box->LoadFromTextObject(*main, header.get(), footer.get());
    // The floating object goes to the page's list and leaves no paragraph. Header and footer
    // enclose the body, so "uno" is at index 1 and "dos" at 2.
    EXPECT_EQ(Texts(box->Model()), "cabeza|uno|dos|pie|");
    EXPECT_EQ(box->Model().HeaderCount(), 1);
    EXPECT_EQ(box->Model().FooterCount(), 1);
    EXPECT_EQ(page->FloatingObjects(), std::vector<TNXHoggetto*>{a});
    EXPECT_FALSE(page->Modified());
    EXPECT_FALSE(view.modified);
    EXPECT_TRUE(box->Model().Loaded());
    EXPECT_GT(page->VertRange(), 0);

    // The user rewrites the second paragraph and adds one after it.
    auto& paragraphs = box->Model().Paragraphs();
    auto edited = std::make_unique<TNXHparag>(&box->Model());
    TMemoryStream edit("<Z S0 >DOS cambiado");
    ReadParagraphMarkup(*edited, edit, 0);
    paragraphs[2] = std::move(edited);
    auto added = std::make_unique<TNXHparag>(&box->Model());
    TMemoryStream addition("<Z S0 >tres");
    ReadParagraphMarkup(*added, addition, 0);
    // Index 3 was the footer "pie". Inserting in front of it keeps the new paragraph within the
    // editable ones, between header and footer.
    paragraphs.insert(paragraphs.begin() + 3, std::move(added));

    box->SaveToTextObject(*main);
    // Saving stamps format 2; a text still at format 1 is refused by the load, as the next test
    // shows.
    EXPECT_EQ(main->Rec().Get(RecPage::MarkupFormat), 2);
    // The floating part is written first, then each editable paragraph with its tag, then one zero
    // byte. "cabeza" and "pie" stay out, or they would be doubled at the next load.
    EXPECT_EQ(main->MemoryData()->Bytes(), std::string("<Z S0 f0 ><$FF000000><Z S0 >uno<Z S0 >DOS cambiado<Z S0 >tres") +
                                               std::string(1, '\0'));
}

TEST_F(PageSurfaceTest, OldTextFormatIsReportedAndNotRead)
{
    auto main = PageWithText(book, "<Z S0 >uno");
    main->Rec().Set(RecPage::MarkupFormat, 1);
    box->LoadFromTextObject(*main, nullptr, nullptr);
    EXPECT_EQ(box->Model().ParagraphCount(), 0);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"E:baco; testo ver 1 ancora pres in nxhBox!"});
    // A refused text still leaves the model marked as loaded, only without paragraphs.
    EXPECT_TRUE(box->Model().Loaded());
}

TEST_F(PageSurfaceTest, AnUpgradedOldPageShowsAndStoresAllItsText)
{
    // A lone "&" and a cell end that no table opened, as damaged old pages
    // hold them.
    auto main = PageWithText(book, "AT&T<BR>uno<TE>dos");
    // Set to 1 before the upgrade, because the text is in the old markup. Without the upgrade the
    // load would show its error and read nothing.
    main->Rec().Set(RecPage::MarkupFormat, 1);
    main->UpgradeMarkup();
    box->LoadFromTextObject(*main, nullptr, nullptr);
    // Both "<BR>" and the stray "<TE>" end a paragraph, which gives three, and the lone "&" stays
    // as text.
    EXPECT_EQ(Texts(box->Model()), "AT&T|uno|dos|");

    page->SetModified(true);
    box->SaveToTextObject(*main);
    // Empties the model, so the second load can show only what the save stored.
    box->Model().Clear();
    box->LoadFromTextObject(*main, nullptr, nullptr);
    EXPECT_EQ(Texts(box->Model()), "AT&T|uno|dos|");
}

// --- anchors -------------------------------------------------------------------------

TEST_F(PageSurfaceTest, GoToAnchorSelectsTheAnchorCharacterOrWarnsOnAnEditablePage)
{
    // The anchor number 3 is the marker's reference. Its control number is 0, which is what
    // "<$FF000000>" in the text refers to.
    TNXHoggetto* anchor = NewMarker(book, 14, 3);
    auto* panel = qobject_cast<QWidget*>(anchor->CreateControl(page.get()));
    Load("<Z S0 >uno<Z S0 >ab<$FF000000>cd");
    panel->setParent(box);
    page->AddAnchor(panel);
    // Added twice on purpose, after the factory already did so: a single RemoveAnchor below must
    // empty the list.
    page->AddAnchor(panel);
    EXPECT_TRUE(page->HasAnchors());
    // One more than the anchor number in use, 3 + 1 = 4. Without anchors it starts at 0.
    EXPECT_EQ(page->NextAnchorNumber(), 4);

    EXPECT_FALSE(page->GoToAnchor(-1));
    EXPECT_TRUE(messages.shown.empty()) << "-1 asks for no anchor";

    EXPECT_TRUE(page->GoToAnchor(3));
    EXPECT_EQ(box->GetSelStart().paragraph, 1);
    // Characters count from 0 and a control takes one place: "a" is 0, "b" is 1 and the anchor is
    // 2.
    EXPECT_EQ(box->GetSelStart().character, 2);
    EXPECT_EQ(box->GetSelEnd().character, 2);
    EXPECT_EQ(view.selected, std::vector<QWidget*>{box});

    EXPECT_FALSE(page->GoToAnchor(7));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"W:No se encontró el ancla: a7"});

    page->SetReadOnly(true);
    EXPECT_FALSE(page->GoToAnchor(8));
    // The count stays at the one warning from the search for 7. The search still fails, just
    // without a message.
    EXPECT_EQ(messages.shown.size(), 1u) << "a read-only page does not warn";

    page->RemoveAnchor(panel);
    EXPECT_FALSE(page->HasAnchors());
    EXPECT_EQ(page->NextAnchorNumber(), 0);
}

// --- scrolling and modes ---------------------------------------------------------------

TEST_F(PageSurfaceTest, WheelScrollsAHundredPixelsPerStep)
{
    page->SetVertRange(3000);
    // Makes sure there is room for the steps below, so the expected positions are not cut off by
    // the end of the range.
    ASSERT_GT(page->VertScrollBar()->maximum(), 300);
    // Sends a wheel event with only an angle, in Qt's units of 120 per notch. A negative delta
    // scrolls down.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page.get(), &event);
    };
    wheel(-120);
    EXPECT_EQ(page->VertPosition(), 100);
    wheel(-120);
    EXPECT_EQ(page->VertPosition(), 200);
    wheel(120);
    EXPECT_EQ(page->VertPosition(), 100);
    EXPECT_EQ(box->y(), -100) << "the text box moves with the page";
    wheel(120);
    wheel(120);
    // From 100 the first step reaches 0 and the second has nowhere to go, so the position stops at
    // 0 and does not turn negative.
    EXPECT_EQ(page->VertPosition(), 0);
}

TEST_F(PageSurfaceTest, ScrollModesHideTheBarsOnlyOnAReadOnlyPage)
{
    // Both ranges are far larger than the 400 by 300 page, so a hidden bar is due to the mode and
    // not to content that fits.
    page->SetVertRange(3000);
    page->SetHorzRange(3000);
    struct Case {
        bool readOnly;
        uint8_t mode;
        bool shown;
    };
    // On an editable page the bars show in each mode listed. On a read-only page modes 0 and 1
    // hide them and modes 2 and 3 show them.
    const std::vector<Case> cases = {
        {false, 0, true}, {false, 1, true}, {false, 3, true},
        {true, 0, false}, {true, 1, false}, {true, 2, true}, {true, 3, true},
    };
    for (const Case& c : cases) {
        page->SetReadOnly(c.readOnly);
        page->ApplyScrollMode(c.mode);
        // Asks whether the bar would show if the page did. The page is never shown here, so
        // isVisible would be false in every case.
        EXPECT_EQ(page->VertScrollBar()->isVisibleTo(page.get()), c.shown) << int(c.mode) << c.readOnly;
        EXPECT_EQ(page->HorzScrollBar()->isVisibleTo(page.get()), c.shown) << int(c.mode) << c.readOnly;
    }
    // Another mode leaves the bars as they are.
    page->ApplyScrollMode(7);
    // The last case left the bars shown on a read-only page, and mode 7 keeps them so, though the
    // mode itself is stored.
    EXPECT_TRUE(page->VertScrollBar()->isVisibleTo(page.get()));
    EXPECT_EQ(page->ScrollMode(), 7);
}

TEST_F(PageSurfaceTest, FramesOnlyMakesTheSurfaceReadOnlyAndAClickSelectsItsFrame)
{
    // The one call reaches further than the page: the text box turns read-only too and the
    // vertical range drops to 0.
    page->SetShowFramesOnly(true);
    EXPECT_TRUE(page->ReadOnly());
    EXPECT_TRUE(box->ReadOnly());
    EXPECT_EQ(page->VertRange(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once, so the view has recorded the frame by the time it is counted.
    QApplication::sendEvent(page.get(), &press);
    EXPECT_EQ(view.selectedFrames.size(), 1u);
}

} // namespace pageSurfaceTest
