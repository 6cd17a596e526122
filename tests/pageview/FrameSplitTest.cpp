// The frames of a page view offscreen with real pages: splitting by the
// bars and by command, deleting, resizing below a bar, the frame map a split
// page keeps in the book (through page switches and a save and reload), frame
// layout streams and damaged maps from a book file.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "book/uNXHfile.h"
#include "book/uNXHrecord.h"
#include "foundation/WKoSplit.h"
#include "foundation/uNXHsplit.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace frameSplitTest {

namespace {

const std::string kZero(1, '\0');

using pvtest::RunQueued;

std::string Texts(TNXHpage* page)
{
    TNXHbox* box = page ? page->TextBox() : nullptr;
    if (!box)
        return "(no page)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

// The user types over the first paragraph of a page.
void TypeOver(TNXHpage* page, const std::string& text)
{
    TNXHbox* box = page->TextBox();
    auto& model = box->Model();
    auto rewritten = std::make_unique<TNXHparag>(&model);
    TMemoryStream markup("<Z S0 >" + text);
    ReadParagraphMarkup(*rewritten, markup, 0);
    model.Paragraphs()[0] = std::move(rewritten);
    model.ReflowParagraphs(0, model.ParagraphCount() - 1);
    box->MarkModified();
}

TNXHFrame* Child(TNXHFrame* frame, size_t i)
{
    return frame && i < frame->ChildFrames().size() ? frame->ChildFrames()[i].data() : nullptr;
}

// The tree as text: a leaf shows its page's text, a split frame its kind and
// its children in brackets.
std::string Shape(TNXHFrame* f)
{
    if (!f)
        return "-";
    if (!f->HasChildFrames())
        return f->PageSurface() ? Texts(f->PageSurface()) : "(no page)";
    std::string s = "[";
    for (size_t i = 0; i < f->ChildFrames().size(); ++i) {
        TNXHFrame* c = Child(f, i);
        s += (i ? " " : "") + std::to_string(c->Record().Kind()) + ":" + Shape(c);
    }
    return s + "]";
}

class FrameSplitTest : public ::testing::Test {
protected:
    FrameSplitTest()
    {
        book.NewBook();
        for (const char* text : {"uno", "dos", "tres"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + kZero));
            pages.push_back(page->Index());
        }
        view.resize(500, 400);
        view.SetLinkedNXHset(&book);
        view.SetSaveOnExit(true);
        view.OnFrameSetChanged = [this](QObject* sender) { changed.push_back(sender); };
    }
    TNXHFrame* Root() { return view.RootFrame(); }
    std::string StoredText(int32_t index)
    {
        TNXHoggetto* page = book.FindObject(0, index);
        return page ? page->ReadDataBytes() : std::string("(none)");
    }
    std::vector<std::string>& Shown() { return scope.messages.shown; }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
    std::vector<int32_t> pages;
    std::vector<QObject*> changed;
};

TEST_F(FrameSplitTest, SplitsIntoRowsAndColumnsAndGoesBackByDeletion)
{
    view.SetMainPageNumber(pages[0]);
    TNXHpage* original = Root()->PageSurface();
    ASSERT_NE(original, nullptr);

    Root()->SplitFrame(0, 100);
    // The new first frame shows a new empty page, the second keeps the page.
    EXPECT_EQ(Shape(Root()), "[0:| 3:uno|]");
    EXPECT_EQ(Root()->PageSurface(), nullptr);
    EXPECT_EQ(Child(Root(), 1)->PageSurface(), original) << "the page surface moves, it is not rebuilt";
    EXPECT_EQ(Root()->SplitMode(), 0) << "split in rows, the root shows the top bar";
    TNXHFrame* top = Child(Root(), 0);
    TNXHFrame* bottom = Child(Root(), 1);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 500, 100));
    // The children lie on the root's panel, below the root's own top bar.
    EXPECT_EQ(bottom->geometry(), QRect(0, 103, 500, 400 - 9 - 103)) << "after the spacing of 3";
    ASSERT_NE(top->OwnBar(), nullptr);
    EXPECT_EQ(bottom->OwnBar(), nullptr);
    EXPECT_EQ(bottom->BarBefore(), top->OwnBar());
    EXPECT_EQ(top->SplitMode(), 1) << "children of rows are split in columns";
    EXPECT_EQ(top->Record().Percent(), 100 * 100 / 397);
    EXPECT_EQ(view.GetPageList().size(), 2u);

    bottom->SplitFrame(1, 150);
    EXPECT_EQ(Shape(Root()), "[0:| 3:[1:| 5:uno|]]");
    EXPECT_EQ(Child(bottom, 0)->width(), 150);
    EXPECT_EQ(Child(bottom, 1)->PageSurface(), original);
    EXPECT_EQ(Child(bottom, 1)->geometry().left(), 153);
    EXPECT_EQ(view.GetPageList().size(), 3u);

    // A third row goes in first and the former first row gives up its room.
    Root()->SplitFrame(0, 40);
    EXPECT_EQ(Shape(Root()), "[0:| 0:| 3:[1:| 5:uno|]]");
    EXPECT_EQ(Child(Root(), 0)->height(), 40);
    EXPECT_EQ(Child(Root(), 1)->height(), 100 - 43);

    // Back by deleting: one of three, then the columns, then the rows.
    Root()->DeleteFrame(Child(Root(), 0));
    EXPECT_EQ(Shape(Root()), "[0:| 3:[1:| 5:uno|]]");
    bottom->DeleteFrame(Child(bottom, 0));
    EXPECT_EQ(Shape(Root()), "[0:| 3:uno|]");
    EXPECT_EQ(bottom->PageSurface(), original);
    Root()->DeleteFrame(Child(Root(), 0));
    EXPECT_FALSE(Root()->HasChildFrames());
    EXPECT_EQ(Root()->PageSurface(), original);
    EXPECT_EQ(Texts(Root()->PageSurface()), "uno|");
    EXPECT_EQ(Root()->SplitMode(), 2) << "a root frame shown alone shows both bars again";
    EXPECT_EQ(view.GetMainTextBox(), original->TextBox());
    EXPECT_TRUE(Shown().empty()) << Shown().front();
}

TEST_F(FrameSplitTest, DeletingTheFrameOfTheMainPageShowsTheMainPageAgain)
{
    view.SetMainPageNumber(pages[1]);
    Root()->SplitFrame(1, 200);
    TypeOver(Child(Root(), 1)->PageSurface(), "dos editado");
    // The frame with the main page goes; its edits are stored, and the root
    // frame shows the main page rather than the other frame's new page.
    Root()->DeleteFrame(Child(Root(), 1));
    EXPECT_EQ(Texts(Root()->PageSurface()), "dos editado|");
    EXPECT_NE(StoredText(pages[1]).find("dos editado"), std::string::npos);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(FrameSplitTest, AnEditedNewPageOfADeletedFrameIsStoredOnlyWhenTheUserSaysSo)
{
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 100);
    TypeOver(Child(Root(), 0)->PageSurface(), "nueva");
    const int before = book.LiveObjectCount(0);
    Root()->DeleteFrame(Child(Root(), 0));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("Q:¿Quiere guardar el marco borrado?\nSi se guarda la página", 0), 0u) << Shown()[0];
    EXPECT_EQ(book.LiveObjectCount(0), before + 1) << "the fake answers Yes: the page is in the book";

    // A new page nobody edited goes without a question.
    Shown().clear();
    Root()->SplitFrame(0, 100);
    Root()->DeleteFrame(Child(Root(), 0));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(book.LiveObjectCount(0), before + 1);
}

TEST_F(FrameSplitTest, RefusedDeletionsLeaveTheTreeAndAGrabbableFrame)
{
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 100);
    TNXHFrame* top = Child(Root(), 0);
    TNXHFrame* bottom = Child(Root(), 1);
    bottom->SplitFrame(1, 150);
    const std::string shape = Shape(Root());

    Root()->DeleteFrame(bottom);
    EXPECT_EQ(Shown(), std::vector<std::string>{"I:¡Hay que borrar los marcos hijos primero!"});
    EXPECT_EQ(Shape(Root()), shape);

    Shown().clear();
    top->resize(500, 4); // as a bar drag leaves it
    Root()->DeleteFrame(top);
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"I:No se puede borrar. Hay que borrar primero los otros marcos de la página."});
    EXPECT_EQ(Shape(Root()), shape);
    EXPECT_EQ(top->height(), 60) << "left big enough to be grabbed again";
    EXPECT_EQ(bottom->geometry().top(), 63);
}

TEST_F(FrameSplitTest, DeletingOneOfThreeKeepsTheOthersAndTheirSizes)
{
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(1, 300);
    Root()->SplitFrame(1, 100);
    ASSERT_EQ(Root()->ChildFrames().size(), 3u);
    TNXHFrame* first = Child(Root(), 0);
    TNXHFrame* middle = Child(Root(), 1);
    TNXHFrame* last = Child(Root(), 2);
    EXPECT_EQ(first->width(), 100);
    EXPECT_EQ(middle->width(), 300 - 103);

    Root()->DeleteFrame(middle);
    ASSERT_EQ(Root()->ChildFrames().size(), 2u);
    EXPECT_EQ(Child(Root(), 0), first);
    EXPECT_EQ(Child(Root(), 1), last);
    EXPECT_EQ(first->width(), 100);
    EXPECT_EQ(last->geometry(), QRect(103, 0, 500 - 9 - 103, 400)) << "beside the root's left bar";
    EXPECT_EQ(Texts(last->PageSurface()), "uno|");

    // Deleting the last frame: the one before takes the rest and its bar goes.
    Root()->SplitFrame(1, 50);
    Root()->DeleteFrame(Child(Root(), 2));
    ASSERT_EQ(Root()->ChildFrames().size(), 2u);
    EXPECT_EQ(Child(Root(), 1), first);
    EXPECT_EQ(first->OwnBar(), nullptr);
    EXPECT_EQ(first->Record().Kind(), 5);
    EXPECT_EQ(first->geometry(), QRect(53, 0, 500 - 9 - 53, 400));
}

TEST_F(FrameSplitTest, DraggingTheTopBarMoreThanFourBarWidthsSplits)
{
    view.SetMainPageNumber(pages[0]);
    TNXHFrame* root = Root();
    ASSERT_TRUE(root->TopBar()->Sizeable());

    root->TopDragPanel()->resize(500, 40);
    root->TopSplitDone();
    EXPECT_FALSE(root->HasChildFrames()) << "40 pixels are four bar widths: no frame";
    EXPECT_EQ(root->TopDragPanel()->height(), 0);
    EXPECT_EQ(changed, std::vector<QObject*>{root});
    EXPECT_TRUE(view.Modified());

    // A real drag of the bar: 80 pixels down.
    auto& drag = root->TopBar()->Drag();
    drag.BeginSplit();
    drag.MoveSplit(0, 80);
    drag.EndSplit();
    ASSERT_TRUE(root->HasChildFrames());
    EXPECT_EQ(Child(root, 0)->height(), 80);
    EXPECT_EQ(Texts(Child(root, 1)->PageSurface()), "uno|");
    EXPECT_EQ(root->TopDragPanel()->height(), 0);

    // The left bar splits a row into columns.
    TNXHFrame* row = Child(root, 0);
    auto& left = row->LeftBar()->Drag();
    left.BeginSplit();
    left.MoveSplit(120, 0);
    left.EndSplit();
    EXPECT_EQ(Shape(root), "[0:[1:| 5:|] 3:uno|]");
    EXPECT_EQ(Child(row, 0)->width(), 120);
}

TEST_F(FrameSplitTest, ABarDraggedBelowItsWidthDeletesTheChildAfterTheEvent)
{
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 150);
    TNXHFrame* top = Child(Root(), 0);

    // An ordinary drag resizes and stores the sizes.
    auto& drag = top->OwnBar()->Drag();
    drag.BeginSplit();
    drag.MoveSplit(0, -50);
    drag.EndSplit();
    EXPECT_EQ(top->height(), 100);
    EXPECT_EQ(Child(Root(), 1)->geometry(), QRect(0, 103, 500, 400 - 9 - 103));
    EXPECT_EQ(top->Record().Percent(), 100 * 100 / 397);
    EXPECT_EQ(top->Record().PixelSize(), 100);

    // Dragged smaller than a bar: the child goes once the event is over.
    drag.BeginSplit();
    drag.MoveSplit(0, -400);
    drag.EndSplit();
    EXPECT_TRUE(Root()->HasChildFrames()) << "not inside the bar's own event";
    RunQueued();
    EXPECT_FALSE(Root()->HasChildFrames());
    EXPECT_EQ(Texts(Root()->PageSurface()), "uno|");
    EXPECT_TRUE(view.Modified());
}

TEST_F(FrameSplitTest, APostedDeletionOfAFrameThatWentMeanwhileDoesNothing)
{
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 150);
    Root()->PostDeleteFrame(Child(Root(), 0));
    // Another page is shown before the deletion arrives: both frames are gone.
    view.SetMainPageNumber(pages[1]);
    RunQueued();
    EXPECT_FALSE(Root()->HasChildFrames());
    EXPECT_EQ(Texts(Root()->PageSurface()), "dos|");

    // The child alone went: the frame stays as it is.
    view.SetMainPageNumber(pages[0]);
    ASSERT_TRUE(Root()->HasChildFrames()) << "the split page comes back from its frame map";
    TNXHFrame* top = Child(Root(), 0);
    Root()->PostDeleteFrame(top);
    // A third row comes, then the child goes before the call arrives.
    Root()->SplitFrame(0, 30);
    Root()->DeleteFrame(top);
    RunQueued();
    EXPECT_EQ(Root()->ChildFrames().size(), 2u);
}

TEST_F(FrameSplitTest, TheFramesOfAPageSurviveAPageSwitchAndABookSaveAndReload)
{
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 120);
    Child(Root(), 1)->SplitFrame(1, 200);
    TypeOver(Child(Root(), 0)->PageSurface(), "cabecera");
    TypeOver(Child(Child(Root(), 1), 0)->PageSurface(), "indice");
    TypeOver(Child(Child(Root(), 1), 1)->PageSurface(), "uno editado");

    view.SetMainPageNumber(pages[1]);
    TNXHoggetto* page0 = book.FindObject(0, pages[0]);
    const int32_t mapIndex = page0->Rec().Get(RecPage::FrameMap);
    ASSERT_GE(mapIndex, 0);
    TNXHoggetto* map = book.FindObject(9, mapIndex);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Rec().Get(RecFrameMap::FrameRecordSize), 58);
    EXPECT_EQ(map->ReadDataBytes().size(), 5u * 58);
    EXPECT_NE(StoredText(pages[0]).find("uno editado"), std::string::npos);
    EXPECT_FALSE(Root()->HasChildFrames());

    const std::string rootName = "Pag" + std::to_string(pages[0]);
    auto expectSplit = [&rootName](TInsiemeCornici& v) {
        TNXHFrame* root = v.RootFrame();
        EXPECT_EQ(Shape(root), "[0:cabecera| 3:[1:indice| 5:uno editado|]]");
        ASSERT_TRUE(root->HasChildFrames());
        // Stored as whole percents of the room beside the bars.
        EXPECT_NEAR(Child(root, 0)->height(), 120, 3);
        EXPECT_NEAR(Child(Child(root, 1), 0)->width(), 200, 3);
        EXPECT_NE(Child(root, 0)->OwnBar(), nullptr);
        EXPECT_EQ(root->FrameName(), rootName);
        // The main text box is the one of the frame that shows the main page.
        EXPECT_EQ(v.GetMainTextBox(), Child(Child(root, 1), 1)->PageSurface()->TextBox());
    };
    view.SetMainPageNumber(pages[0]);
    expectSplit(view);
    EXPECT_TRUE(view.ShownNested());
    EXPECT_EQ(view.FrameMapObject(), map);
    EXPECT_TRUE(Shown().empty()) << Shown().front();

    // Saved and loaded by another view: the same frames.
    view.SetMainPageNumber(pages[2]);
    QTemporaryDir dir;
    const std::string file = dir.filePath("marcos.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset loaded;
    ASSERT_TRUE(loaded.SetNXHFileName(file));
    TInsiemeCornici other;
    other.resize(500, 400);
    other.SetLinkedNXHset(&loaded);
    other.SetMainPageNumber(pages[0]);
    expectSplit(other);

    // Joined again, the page no longer needs its map: it is freed.
    view.SetMainPageNumber(pages[0]);
    TNXHFrame* bottom = Child(Root(), 1);
    bottom->DeleteFrame(Child(bottom, 0));
    Root()->DeleteFrame(Child(Root(), 0));
    view.SetMainPageNumber(pages[1]);
    // Storing the page replaced its object: look it up again.
    page0 = book.FindObject(0, pages[0]);
    ASSERT_NE(page0, nullptr);
    EXPECT_EQ(page0->Rec().Get(RecPage::FrameMap), -1);
    EXPECT_TRUE(book.FindObject(9, mapIndex) == nullptr || book.FindObject(9, mapIndex)->IsFree());
    view.SetMainPageNumber(pages[0]);
    EXPECT_FALSE(Root()->HasChildFrames());
    EXPECT_EQ(Texts(Root()->PageSurface()), "uno editado|");
}

TEST_F(FrameSplitTest, WithoutSaveOnExitOrShowNestedNoMapIsStoredOrRead)
{
    view.SetSaveOnExit(false);
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 100);
    view.SetMainPageNumber(pages[1]);
    EXPECT_EQ(book.FindObject(0, pages[0])->Rec().Get(RecPage::FrameMap), -1);

    view.SetSaveOnExit(true);
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 100);
    view.SetMainPageNumber(pages[1]);
    ASSERT_GE(book.FindObject(0, pages[0])->Rec().Get(RecPage::FrameMap), 0);
    view.SetShowNested(false);
    view.SetMainPageNumber(pages[0]);
    EXPECT_FALSE(Root()->HasChildFrames());
    EXPECT_EQ(Texts(Root()->PageSurface()), "uno|");
    view.SetMainPageNumber(pages[1]);
    EXPECT_GE(book.FindObject(0, pages[0])->Rec().Get(RecPage::FrameMap), 0) << "a page shown alone keeps its map";
}

// A frame map whose data came damaged from a book file.
struct DamagedMap {
    const char* what;
    int32_t recordSize;
    std::function<std::string()> data;
};

std::string Rec(int32_t id, int32_t parent, uint8_t kind = 0)
{
    TFrameRecord r;
    r.SetId(id);
    r.SetParentId(parent);
    r.SetKind(kind);
    return std::string(reinterpret_cast<const char*>(r.Bytes().data()), TFrameRecord::kSize);
}

TEST_F(FrameSplitTest, ADamagedFrameMapShowsThePageAlone)
{
    const std::vector<DamagedMap> cases = {
        {"no bytes", 58, [] { return std::string(); }},
        {"record size 0", 0, [] { return Rec(1, -1, 1) + Rec(2, 1); }},
        {"negative record size", -58, [] { return Rec(1, -1, 1) + Rec(2, 1); }},
        {"record size past the data", 1 << 30, [] { return Rec(1, -1, 1) + Rec(2, 1); }},
        {"a child cut short", 58, [] { return Rec(1, -1, 1) + Rec(2, 1) + Rec(3, 1).substr(0, 30); }},
        {"nesting without end", 58,
         [] {
             std::string s = Rec(1, -1, 1);
             for (int i = 2; i < 200; ++i)
                 s += Rec(i, i - 1);
             return s;
         }},
        {"a record shorter than its ids", 6, [] { return std::string(60, '\x01'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetMainPageNumber(pages[0]);
        Shown().clear();
        TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
        map->Rec().Set(RecFrameMap::FrameRecordSize, c.recordSize);
        map->SetMemoryData(std::make_unique<TMemoryStream>(c.data()));
        book.FindObject(0, pages[1])->Rec().Set(RecPage::FrameMap, map->Index());
        view.SetMainPageNumber(pages[1]);
        EXPECT_FALSE(view.ErrorLatch());
        EXPECT_EQ(Shown(), std::vector<std::string>{"W:Map problem."});
        ASSERT_NE(Root(), nullptr);
        EXPECT_FALSE(Root()->HasChildFrames());
        EXPECT_EQ(Texts(Root()->PageSurface()), "dos|");
        EXPECT_EQ(view.FrameMapObject(), nullptr);
    }
    // A map object without data at all.
    Shown().clear();
    TNXHoggetto* empty = book.NewObject(TOggettiHel::mappaFrame);
    empty->DropData();
    book.FindObject(0, pages[2])->Rec().Set(RecPage::FrameMap, empty->Index());
    view.SetMainPageNumber(pages[2]);
    EXPECT_EQ(Shown(), std::vector<std::string>{"W:Map problem."});
    EXPECT_EQ(Texts(Root()->PageSurface()), "tres|");
}

// A map of a 200-pixel column showing one page and a "*" column beside it
// showing another, kept by the page `owner`.
TNXHoggetto* AddColumnsMap(TNXHset& book, int32_t owner, int32_t leftPage, int32_t rightPage)
{
    TFrameRecord root, left, right;
    root.SetId(7);
    root.SetKind(0);
    left.SetId(8);
    left.SetParentId(7);
    left.SetKind(1);
    left.SetSizeUnit(TFrameRecord::kPixels);
    left.SetPixelSize(200);
    left.SetPageRef(leftPage);
    left.SetName("indice");
    right.SetId(9);
    right.SetParentId(7);
    right.SetKind(5);
    right.SetSizeUnit(TFrameRecord::kRest);
    right.SetPageRef(rightPage);
    std::string data;
    for (const TFrameRecord* r : {&root, &left, &right})
        data.append(reinterpret_cast<const char*>(r->Bytes().data()), TFrameRecord::kSize);
    TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
    map->Rec().Set(RecFrameMap::FrameRecordSize, 58);
    map->SetMemoryData(std::make_unique<TMemoryStream>(data));
    book.FindObject(0, owner)->Rec().Set(RecPage::FrameMap, map->Index());
    return map;
}

TEST_F(FrameSplitTest, AHandMadeMapWithPixelAndRestSizesIsLaidOut)
{
    // A 200-pixel column and a "*" column beside it in a 500-pixel view.
    AddColumnsMap(book, pages[1], pages[2], pages[1]);

    view.SetMainPageNumber(pages[1]);
    EXPECT_EQ(Shape(Root()), "[1:tres| 5:dos|]");
    EXPECT_EQ(Child(Root(), 0)->geometry(), QRect(0, 0, 200, 400));
    EXPECT_EQ(Child(Root(), 1)->geometry(), QRect(203, 0, 288, 400)) << "500 - 9 (the root's left bar) - 3 - 200";
    EXPECT_EQ(Child(Root(), 0)->FrameName(), "indice");
    EXPECT_EQ(view.FindFrame("INDICE"), Child(Root(), 0));
    EXPECT_EQ(Root()->SplitMode(), 1) << "children in columns: the left bar splits further";

    // The frame properties give the last frame a pixel size: nothing takes
    // the rest any more, so the first frame is made to.
    TNXHFrame* last = Child(Root(), 1);
    last->Record().SetSizeUnit(TFrameRecord::kPixels);
    last->SetFrameSize(100);
    EXPECT_EQ(Child(Root(), 0)->Record().SizeUnit(), TFrameRecord::kRest);
    EXPECT_EQ(Child(Root(), 0)->width(), 500 - 9 - 3 - 100);
    EXPECT_EQ(last->geometry(), QRect(391, 0, 100, 400));

    // Read-only, a frame that may not be resized locks its bar.
    EXPECT_TRUE(Child(Root(), 0)->OwnBar()->Sizeable());
    view.SetReadOnly(true);
    EXPECT_FALSE(Child(Root(), 0)->OwnBar()->Sizeable());
}

TEST_F(FrameSplitTest, FrameLayoutStreamsGoFromOneViewToAnother)
{
    view.SetMainPageNumber(pages[0]);
    TMemoryStream none;
    view.SaveFrameTree(none);
    EXPECT_EQ(none.Size(), 0) << "a page shown alone writes nothing, not even the head";

    Root()->SplitFrame(1, 120);
    Child(Root(), 1)->SplitFrame(0, 90);
    TMemoryStream layout;
    view.SaveFrameTree(layout);
    ASSERT_EQ(layout.Size(), 8 + 5 * 58);

    TInsiemeCornici other;
    other.resize(500, 400);
    other.SetLinkedNXHset(&book);
    other.SetMainPageNumber(pages[2]);
    other.LoadFrameTree(layout, true);
    EXPECT_EQ(Shape(other.RootFrame()), "[1:| 5:[0:| 3:|]]") << "every frame shows a new empty page";
    EXPECT_EQ(other.RootFrame()->Record().Kind(), 0) << "children in columns";
    // Sizes travel as percents of the room between the bars.
    EXPECT_NEAR(Child(other.RootFrame(), 0)->width(), 120, 2);
    EXPECT_NEAR(Child(Child(other.RootFrame(), 1), 0)->height(), 90, 2);
    EXPECT_EQ(Child(Child(other.RootFrame(), 1), 1)->Record().PageRef(), -1);

    // Not a layout: the error box, and the view keeps what it showed.
    TMemoryStream bad(std::string(20, 'x'));
    TNXHFrame* before = other.RootFrame();
    other.LoadFrameTree(bad, true);
    EXPECT_EQ(Shown(), std::vector<std::string>{"E:¡Error en el formato del archivo!"});
    EXPECT_EQ(other.RootFrame(), before);

    // A view without frames cannot save.
    Shown().clear();
    TInsiemeCornici empty;
    TMemoryStream out;
    empty.SaveFrameTree(out);
    EXPECT_EQ(Shown(), std::vector<std::string>{"E:Errore in salvataggio frames."});
}

TEST_F(FrameSplitTest, FrameMapObjectsAndPageReplacementFollowTheTree)
{
    view.SetMainPageNumber(pages[0]);
    EXPECT_EQ(view.CreateFrameMapObject(), nullptr);
    Root()->SplitFrame(0, 100);
    auto map = view.CreateFrameMapObject();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Type(), 9);
    EXPECT_FALSE(map->Registered());
    EXPECT_EQ(map->ReadDataBytes().size(), 3u * 58);
    auto tree = ReadFrameMap(*map);
    ASSERT_EQ(tree->ChildCount(), 2u);
    EXPECT_EQ(tree->Child(0).Record().PageRef(), -1) << "a new page never stored";
    EXPECT_EQ(tree->Child(1).Record().PageRef(), pages[0]);

    view.ReplaceFramePage(pages[0], pages[2]);
    EXPECT_EQ(Child(Root(), 1)->Record().PageRef(), pages[2]);
    EXPECT_EQ(Child(Root(), 0)->Record().PageRef(), -1);
}

TEST_F(FrameSplitTest, InFrameEditingTheFrameWorkedOnIsSelectedAndPageReferencesStay)
{
    view.SetMainPageNumber(pages[0]);
    Root()->SplitFrame(0, 100);
    // The page references are taken from the pages shown ...
    TMemoryStream first;
    view.SaveFrameTree(first);
    EXPECT_EQ(Child(Root(), 1)->Record().PageRef(), pages[0]);

    std::vector<QObject*> clicked;
    view.OnClickFrame = [&clicked](QObject* frame) { clicked.push_back(frame); };
    view.SetShowFramesOnly(true);
    EXPECT_TRUE(Child(Root(), 0)->ShowFramesOnly());
    TNXHFrame* bottom = Child(Root(), 1);
    bottom->SplitFrame(1, 200);
    EXPECT_EQ(view.SelectedFrame(), bottom);
    TNXHFrame* corner = Child(bottom, 0);
    corner->InnerPanel()->OnMyClick(corner->InnerPanel());
    EXPECT_EQ(view.SelectedFrame(), corner);
    EXPECT_EQ(clicked, (std::vector<QObject*>{bottom, corner}));

    // ... while in frame editing they are the author's: a page replaced in
    // the layout is written as it was set.
    view.ReplaceFramePage(pages[0], pages[2]);
    auto map = view.CreateFrameMapObject();
    ASSERT_NE(map, nullptr);
    auto tree = ReadFrameMap(*map);
    ASSERT_EQ(tree->ChildCount(), 2u);
    ASSERT_EQ(tree->Child(1).ChildCount(), 2u);
    EXPECT_EQ(tree->Child(1).Child(1).Record().PageRef(), pages[2]);
}

TEST_F(FrameSplitTest, ALinkInFrameMapModeShowsThePagesFramesInsideTheTargetFrame)
{
    AddColumnsMap(book, pages[1], pages[2], pages[1]);
    view.SetReadOnly(true);
    view.SetMainPageNumber(pages[0]);
    ASSERT_EQ(Shape(Root()), "uno|");

    // The page with a map shows its columns inside the frame.
    EXPECT_TRUE(view.ShowObjectInFrame(Root(), book.FindObject(0, pages[1]), -1, 1));
    EXPECT_EQ(Shape(Root()), "[1:tres| 5:dos|]");
    EXPECT_EQ(Root()->PageSurface(), nullptr);
    EXPECT_TRUE(Root()->ReadOnly());
    EXPECT_EQ(Child(Root(), 0)->FrameName(), "indice");
    EXPECT_EQ(view.FindFrame("indice"), Child(Root(), 0)) << "links can target the new frames";
    EXPECT_EQ(view.MainPageNumber(), pages[0]);

    // A page without a map shows alone, in either mode; so does any page
    // in the plain mode.
    EXPECT_TRUE(view.ShowObjectInFrame(Root(), book.FindObject(0, pages[2]), -1, 1));
    EXPECT_EQ(Shape(Root()), "tres|");
    EXPECT_TRUE(view.ShowObjectInFrame(Root(), book.FindObject(0, pages[1]), -1, 0));
    EXPECT_EQ(Shape(Root()), "dos|");

    // A damaged map leaves the page alone in the frame.
    book.FindObject(T(TOggettiHel::mappaFrame), book.FindObject(0, pages[1])->Rec().Get(RecPage::FrameMap))
        ->SetMemoryData(std::make_unique<TMemoryStream>(std::string(10, '\x01')));
    EXPECT_TRUE(view.ShowObjectInFrame(Root(), book.FindObject(0, pages[1]), -1, 1));
    EXPECT_EQ(Shape(Root()), "dos|");
    EXPECT_FALSE(view.ErrorLatch());
}

} // namespace

} // namespace frameSplitTest
