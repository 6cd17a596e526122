// A page split into frames with Hipertexto > "Manejo avanzado de conjuntos
// de marcos" keeps the page of every frame when the editor leaves it and
// comes back, whichever way it goes (the page box, "Todo en hipertexto" of
// the find window, "Editar..." of a floating frame that shows the split
// page), and no visit makes a page. A page shown in a frame and deleted
// with "Borrar páginas" leaves that frame without a page; the other frame
// and every other page stay, and no page is made in its place. Each case
// is saved, and the book is read back and opened in a new main window.
#include "AuthoringWindow.h"
#include "BookPieces.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHListView.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3album.h"
#include "dialogs/u3cancella.h"
#include "dialogs/u3propCorn.h"
#include "dialogs/u3propTestoF.h"
#include "foundation/KoSpin.h"
#include "foundation/WKoSplit.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTest>

#include <functional>

namespace framedPageVisitsTest {

using namespace authwin;
using tometest::ModalAnswer;

// The page index of the examples book's pages by their place in it.
constexpr int32_t kCover = 0;
constexpr int32_t kWriting = 1;
constexpr int32_t kSaving = 4;

// The titles of the live pages of a book, in slot order; a free slot as "-".
std::string TitlesOf(TNXHset& book)
{
    std::string out;
    for (int32_t i = 0; i < book.ObjectCount(0); ++i) {
        TNXHoggetto* page = book.FindObject(0, i);
        out += (page && !page->IsFree() ? page->GetName() : std::string("-")) + ";";
    }
    return out;
}

std::string TitlesOf(const std::string& file)
{
    TNXHset book;
    return book.SetNXHFileName(file) ? TitlesOf(book) : std::string("(not loaded)");
}

int LivePages(TNXHset& book)
{
    int n = 0;
    for (int32_t i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree())
            ++n;
    return n;
}

// The page references of the leaves of a page's stored layout, read with
// the frame tree reader: "2,0" for two frames; "(no layout)" without one.
std::string LayoutOf(TNXHset& book, int32_t page)
{
    TNXHoggetto* map = book.GetPageFrameMap(page);
    if (!map || map->IsFree())
        return "(no layout)";
    TMemoryStream data(map->ReadDataBytes());
    TNonVisCornice root;
    root.SetBook(&book);
    root.ReadFrameTree(data, map->Rec().Get(RecFrameMap::FrameRecordSize));
    std::string out;
    std::function<void(const TNonVisCornice&)> walk = [&](const TNonVisCornice& node) {
        if (node.ChildCount() == 0)
            out += (out.empty() ? "" : ",") + std::to_string(node.Record().PageRef());
        for (size_t i = 0; i < node.ChildCount(); ++i)
            walk(node.Child(i));
    };
    walk(root);
    return out;
}

std::string LayoutOf(const std::string& file, int32_t page)
{
    TNXHset book;
    return book.SetNXHFileName(file) ? LayoutOf(book, page) : std::string("(not loaded)");
}

// The stored text of a page of a book file.
std::string TextOf(const std::string& file, int32_t page)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return "(not loaded)";
    TNXHoggetto* p = book.FindObject(0, page);
    return p && !p->IsFree() ? p->ReadDataBytes() : std::string("(no page)");
}

// How often the word stands in the text, ASCII capitals ignored.
int Count(const std::string& text, const std::string& word)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string t = lower(text), w = lower(word);
    int n = 0;
    for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + w.size()))
        ++n;
    return n;
}

// The leaf frames of a view, in layout order.
std::vector<TNXHFrame*> Leaves(TNXHCustomFrameSet* view)
{
    std::vector<TNXHFrame*> out;
    std::function<void(TNXHFrame*)> walk = [&](TNXHFrame* f) {
        if (!f)
            return;
        if (!f->HasChildFrames())
            out.push_back(f);
        for (const auto& c : f->ChildFrames())
            walk(c.data());
    };
    walk(view ? view->RootFrame() : nullptr);
    return out;
}

// What each frame of a view shows: the index of a page of the book, or
// "nuevo" for a page that is not in the book.
std::string ShownPages(TNXHCustomFrameSet* view)
{
    std::string out;
    for (TNXHFrame* leaf : Leaves(view)) {
        TNXHpage* surface = leaf->PageSurface();
        out += out.empty() ? "" : ",";
        if (!surface)
            out += "(none)";
        else if (surface->StoredPage())
            out += std::to_string(surface->StoredPage()->Index());
        else
            out += "nuevo";
    }
    return out;
}

// The item of a page list that shows the page with that title.
QTreeWidgetItem* ListItem(TNXHListView* list, const std::string& title)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if (TNXHoggetto* o = list->ItemObject(*it); o && o->GetName() == title)
            return *it;
    return nullptr;
}

void ClickItem(TNXHListView* list, QTreeWidgetItem* item)
{
    list->scrollToItem(item);
    const QRect r = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 12, r.center().y()));
}

void ClickRadio(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The page a frame gets in the frame-set dialog.
struct TFrameChoice {
    int mode;          // "Página el marco:": 0 an existing page, 1 "principal", 2 "nuevo"
    std::string title; // the existing page's title
};

class FramedPageVisitsTest : public AuthoringWindowTest {
protected:
    FramedPageVisitsTest() : AuthoringWindowTest("framedvisits") {}

    void SetUp() override
    {
        file = authtest::S(env.dir + "/ejemplos.nxh");
        TNXHset examples;
        BuildExamplesBook(examples);
        AddToBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
        titles = TitlesOf(file);
        ASSERT_EQ(Count(titles, ";"), 6) << titles;
        OpenWindowOn(file);
        form->resize(1260, 860);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor()->MainPageNumber(), kCover);
    }

    // What a fixture adds to the examples book before it is saved.
    virtual void AddToBook(TNXHset&) {}

    TInsiemeCornici* Editor() { return form->Editor(); }

    // Hipertexto > "Manejo avanzado de conjuntos de marcos": the left
    // border of the page dragged to the middle splits it in two columns;
    // each frame clicked and given its page; Ok.
    void SplitInTwoThroughDialog(const TFrameChoice& left, const TFrameChoice& right)
    {
        std::string trouble = "the dialog was not answered";
        ModalAnswer answer(tometest::modalOf<TFpropCorn>(), [&](QWidget* w) {
            auto* d = static_cast<TFpropCorn*>(w);
            trouble = SplitAndChoose(d, left, right);
            QTest::mouseClick(trouble.empty() ? d->BOk : d->BAnnulla, Qt::LeftButton);
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Manejo avanzado de conjuntos de marcos"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); })) << "the frame-set dialog never came";
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        // The main window is active again, as a window manager makes it.
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        QCoreApplication::processEvents();
        ASSERT_EQ(trouble, "");
    }

    std::string SplitAndChoose(TFpropCorn* d, const TFrameChoice& left, const TFrameChoice& right)
    {
        TInsiemeCornici* frames = d->InsiemeCorniciFrame;
        if (!tometest::waitUntil([&] { return frames->RootFrame() && frames->RootFrame()->LeftBar()->isVisible(); },
                                 5000))
            return "the frame editor shows no bar to drag";
        TNXHFrame* root = frames->RootFrame();
        TTigerSplit* bar = root->LeftBar();
        const QPoint from(bar->width() / 2, bar->height() / 2);
        const QPoint to = from + QPoint(root->width() / 2, 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(10, 0));
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
        if (root->ChildFrames().size() != 2)
            return "the drag did not split the page in two";
        const std::vector<TNXHFrame*> leaves = Leaves(frames);
        const TFrameChoice* choices[] = {&left, &right};
        for (size_t i = 0; i < 2; ++i) {
            TNXHFrame* frame = leaves[i];
            const QPoint middle = frame->mapTo(frames, frame->rect().center());
            QWidget* under = frames->childAt(middle);
            if (!under)
                return "nothing under the mouse in frame " + std::to_string(i);
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(frames, middle));
            if (d->Selected() != frame)
                return "a click did not select frame " + std::to_string(i);
            const TFrameChoice& c = *choices[i];
            ClickRadio(d->RGnuova->Item(c.mode));
            QCoreApplication::processEvents();
            int32_t page = c.mode == 1 ? Editor()->MainPageNumber() : -1;
            if (c.mode == 0) {
                QTreeWidgetItem* item = ListItem(d->NXHListViewPag, c.title);
                if (!item)
                    return "no page \"" + c.title + "\" in the list";
                if (!tometest::waitUntil([&] { return d->NXHListViewPag->isVisible(); }, 5000))
                    return "the page list is not shown";
                TNXHListView* list = d->NXHListViewPag;
                list->scrollToItem(item);
                if (!tometest::waitUntil(
                        [&] {
                            const QRect r = list->visualItemRect(item);
                            return !r.isEmpty()
                                   && list->viewport()->rect().contains(QPoint(r.left() + 12, r.center().y()));
                        },
                        5000))
                    return "the page list does not show \"" + c.title + "\"";
                ClickItem(list, item);
                page = list->ItemObject(item)->Index();
            }
            if (d->RGnuova->ItemIndex() != c.mode || frame->Record().PageRef() != page)
                return "frame " + std::to_string(i) + " did not take its page: choice "
                       + std::to_string(d->RGnuova->ItemIndex()) + ", page " + std::to_string(frame->Record().PageRef())
                       + " for " + std::to_string(page);
        }
        return {};
    }

    // Types the page into the page box and presses Enter.
    void TypeInPageBox(int32_t page)
    {
        auto* box = form->findChild<TKoSpinEdit*>(QStringLiteral("PageNumber"));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible()) << "the page box is not shown";
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
        QTest::keyClick(box, Qt::Key_End);
        for (int i = box->text().size(); i > 0; --i)
            QTest::keyClick(box, Qt::Key_Backspace);
        tometest::typeText(box, QString::number(page));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(tometest::waitUntil([&] { return Editor()->MainPageNumber() == page; }, 5000))
            << "the editor shows page " << Editor()->MainPageNumber() << ", not " << page;
        QCoreApplication::processEvents();
    }

    // The status bar's text panel, after a click in the frame's text.
    std::string StatusOfFrame(TNXHFrame* frame)
    {
        TNXHpage* surface = frame ? frame->PageSurface() : nullptr;
        QWidget* box = surface ? surface->TextBox() : nullptr;
        if (!box)
            return "(no text box)";
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 12));
        QCoreApplication::processEvents();
        for (QLabel* panel : form->statusBar()->findChildren<QLabel*>())
            if (panel->text().startsWith(QStringLiteral("Texto:")))
                return authtest::S(panel->text());
        return "(no text panel)";
    }

    void Save()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    }

    // The program started again on the saved book: a new main window.
    void StartAgain()
    {
        form.reset();
        OpenWindowOn(file);
        form->resize(1260, 860);
        QCoreApplication::processEvents();
    }

    std::string file;
    std::string titles; // of the book as the fixture saved it
};

// --- leaving a split page and coming back ------------------------------------------

// The cover split: "Los estilos del libro" on the left, the cover itself
// ("principal") on the right, saved.
class ASplitCover : public FramedPageVisitsTest {
protected:
    void SplitTheCover()
    {
        ASSERT_NO_FATAL_FAILURE(SplitInTwoThroughDialog({0, "Los estilos del libro"}, {1, ""}));
        ASSERT_EQ(ShownPages(Editor()), "2,0");
        Save();
        ASSERT_EQ(LayoutOf(file, kCover), "2,0");
        ASSERT_EQ(TitlesOf(file), titles);
    }

    // Both frames show their pages, neither says it is new, no page was
    // made; then Guardar, and the saved book and a new start show the same.
    void ExpectTheCoverWhole(const char* after)
    {
        SCOPED_TRACE(after);
        ASSERT_EQ(Editor()->MainPageNumber(), kCover);
        EXPECT_EQ(ShownPages(Editor()), "2,0");
        const std::vector<TNXHFrame*> leaves = Leaves(Editor());
        ASSERT_EQ(leaves.size(), 2u);
        EXPECT_EQ(StatusOfFrame(leaves[1]).find("nueva"), std::string::npos) << StatusOfFrame(leaves[1]);
        EXPECT_EQ(LivePages(form->mainNXHset()), 6) << TitlesOf(form->mainNXHset());

        Save();
        EXPECT_EQ(LayoutOf(file, kCover), "2,0");
        EXPECT_EQ(TitlesOf(file), titles);
        StartAgain();
        ASSERT_EQ(Editor()->MainPageNumber(), kCover);
        EXPECT_EQ(ShownPages(Editor()), "2,0") << "a new start";
    }
};

TEST_F(ASplitCover, KeepsBothFramesPagesThroughThePageBox)
{
    ASSERT_NO_FATAL_FAILURE(SplitTheCover());
    for (int visit = 0; visit < 2; ++visit) {
        TypeInPageBox(kWriting);
        TypeInPageBox(kCover);
        EXPECT_EQ(ShownPages(Editor()), "2,0") << "visit " << visit;
    }
    ExpectTheCoverWhole("the page box");
}

TEST_F(ASplitCover, KeepsBothFramesPagesThroughReplaceInTheWholeBookFromPageZero)
{
    ASSERT_NO_FATAL_FAILURE(SplitTheCover());
    const std::string word = "p\xE1gina"; // "página" as the book stores it
    const int onCover = Count(TextOf(file, kCover), word);
    ASSERT_GT(onCover, 0) << "the cover page should hold the word";

    QDialog* find = nullptr;
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar / Remplazar"}));
    ASSERT_TRUE(tometest::waitUntil([&] {
        find = form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr;
        return find && find->isVisible();
    })) << "no find window";
    for (const char* name : {"EsostSrc", "EsostDest"}) {
        auto* combo = find->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(combo, nullptr) << name;
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        tometest::typeText(combo->lineEdit(), name == std::string("EsostSrc") ? QStringLiteral("página")
                                                                              : QStringLiteral("HOJA"));
    }
    auto* confirmAll = find->findChild<QCheckBox*>(QStringLiteral("CBconfT"));
    ASSERT_NE(confirmAll, nullptr);
    if (confirmAll->isChecked())
        QTest::mouseClick(confirmAll, Qt::LeftButton, {}, QPoint(6, confirmAll->height() / 2));
    ASSERT_FALSE(confirmAll->isChecked());
    QRadioButton* fromZero = nullptr;
    for (auto* r : find->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Página 0"))
            fromZero = r;
    ASSERT_NE(fromZero, nullptr);
    ClickRadio(fromZero);
    ASSERT_TRUE(fromZero->isChecked());
    auto* all = find->findChild<QPushButton*>(QStringLiteral("BSostTutteIpertesto"));
    ASSERT_NE(all, nullptr);
    QTest::mouseClick(all, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return all->isEnabled(); })) << "the replacement never ended";
    QCoreApplication::processEvents();
    find->hide();

    EXPECT_EQ(LivePages(form->mainNXHset()), 6) << TitlesOf(form->mainNXHset());
    if (Editor()->MainPageNumber() != kCover)
        TypeInPageBox(kCover);
    ExpectTheCoverWhole("Todo en hipertexto");
    const std::string cover = TextOf(file, kCover);
    EXPECT_EQ(Count(cover, word), 0) << "the cover was passed over:\n" << cover;
    EXPECT_EQ(Count(cover, "HOJA"), onCover);
}

// Page "Escribir y dar formato" begins with a floating frame that shows
// the cover.
class AFloatingFrameOnTheCover : public ASplitCover {
protected:
    void AddToBook(TNXHset& book) override
    {
        TNXHoggetto* frame = tometest::AddFloatingFrame(book, "portada", 300, 120);
        TObjectRecord& r = frame->Rec();
        r.Set(RecFloatingFrame::HolderPage, kWriting);
        r.Set(RecFloatingFrame::Page, kCover);
        TNXHoggetto* page = book.FindObject(0, kWriting);
        // In a paragraph of its own before the page's text, where the
        // editor shows it without scrolling.
        page->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >" + authtest::MarkOf(*frame) + page->ReadDataBytes()));
    }

    TMyyFloating* Floating()
    {
        for (TMyyFloating* f : Editor()->findChildren<TMyyFloating*>())
            if (f->Object() && f->isVisible())
                return f;
        return nullptr;
    }
};

TEST_F(AFloatingFrameOnTheCover, KeepsBothFramesPagesThroughEditingTheFloatingFrame)
{
    ASSERT_NO_FATAL_FAILURE(SplitTheCover());
    TypeInPageBox(kWriting);
    ASSERT_TRUE(tometest::waitUntil([&] { return Floating() && Floating()->InnerView()->GetMainTextBox(); }))
        << "the floating frame shows no page";
    ASSERT_EQ(Floating()->InnerView()->MainPageNumber(), kCover);
    QTest::mouseClick(Floating()->InnerView()->GetMainTextBox(), Qt::LeftButton, {}, QPoint(30, 20));
    ASSERT_TRUE(tometest::waitUntil([&] { return Editor()->SelectedControl() == Floating(); }, 5000))
        << "a click did not select the floating frame";
    auto* bar = form->findChild<TKoToolBar97*>(QStringLiteral("ToolbarFloating"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return !bar->Disabled(); }, 5000));
    ASSERT_TRUE(tometest::clickToolButton(form.get(), form->Item("ToolbarButton974")))
        << "no toolbar shows \"Editar marco flotante\"";
    ASSERT_TRUE(tometest::waitUntil([&] { return Editor()->MainPageNumber() == kCover; }, 5000))
        << "the editor did not go to the frame's page";
    EXPECT_EQ(ShownPages(Editor()), "2,0");

    TypeInPageBox(kWriting);
    TypeInPageBox(kCover);
    ExpectTheCoverWhole("Editar marco flotante");
}

// --- deleting a page shown in a frame ------------------------------------------------

TEST_F(FramedPageVisitsTest, DeletingThePageOfAFrameLeavesThatFrameWithoutAPageAndMakesNone)
{
    // "Guardar el trabajo" split: itself on the left, a new page on the
    // right that the author writes and saves.
    TypeInPageBox(kSaving);
    ASSERT_NO_FATAL_FAILURE(SplitInTwoThroughDialog({1, ""}, {2, ""}));
    ASSERT_EQ(ShownPages(Editor()), std::to_string(kSaving) + ",nuevo");
    std::vector<TNXHFrame*> leaves = Leaves(Editor());
    ASSERT_EQ(leaves.size(), 2u);
    TNXHbox* right = leaves[1]->PageSurface()->TextBox();
    ASSERT_NE(right, nullptr);
    QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(30, 12));
    tometest::typeText(right, QStringLiteral("Pagina en marco"));
    Save();
    const std::string withFramePage = titles + "Pagina en marco;";
    ASSERT_EQ(TitlesOf(file), withFramePage);
    ASSERT_EQ(LayoutOf(file, kSaving), "4,6");
    ASSERT_EQ(ShownPages(Editor()), "4,6");

    // Hipertexto > Borrar páginas: "Pagina en marco", Borrar, Ok, Ok.
    std::string report;
    ModalAnswer deletion(
        [](QWidget* w) {
            auto* d = qobject_cast<TFCancella*>(w);
            return d && !d->Searching();
        },
        [&](QWidget* w) {
            auto* d = static_cast<TFCancella*>(w);
            report = authtest::S(d->MemoList->toPlainText());
            QTest::mouseClick(d->BOk, Qt::LeftButton);
        });
    bool picked = false;
    ModalAnswer album(tometest::modalOf<TFalbum>(), [&](QWidget* w) {
        auto* d = static_cast<TFalbum*>(w);
        if (QTreeWidgetItem* item = ListItem(d->NXHListViewImg, "Pagina en marco")) {
            ClickItem(d->NXHListViewImg, item);
            std::vector<TNXHoggetto*> selected;
            d->NXHListViewImg->GetSelectedObjects(selected);
            picked = selected.size() == 1;
            if (picked)
                QTest::mouseClick(d->BCanc, Qt::LeftButton);
        }
        QTest::mouseClick(d->BOk, Qt::LeftButton);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Borrar páginas"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return album.answered(); })) << "the album never came";
    ASSERT_TRUE(picked) << "the page could not be picked in the album";
    ASSERT_TRUE(deletion.answered()) << "the delete dialog never came";
    QCoreApplication::processEvents();
    EXPECT_NE(report.find("{como marco de un conjunto de marcos}"), std::string::npos) << report;

    EXPECT_EQ(TitlesOf(form->mainNXHset()), titles + "-;");
    ASSERT_EQ(Editor()->MainPageNumber(), kSaving);
    EXPECT_EQ(ShownPages(Editor()), "4,nuevo") << "only the frame of the deleted page lost its page";

    Save();
    EXPECT_EQ(TitlesOf(file), titles + "-;") << "a page was made";
    EXPECT_EQ(LayoutOf(file, kSaving), "4,-1");

    // A new start: the layout shows its own page and nothing in the other
    // frame; leaving it and saving again makes no page either.
    StartAgain();
    TypeInPageBox(kSaving);
    EXPECT_EQ(ShownPages(Editor()), "4,nuevo");
    TypeInPageBox(kWriting);
    TypeInPageBox(kSaving);
    EXPECT_EQ(ShownPages(Editor()), "4,nuevo");
    form->SaveAll();
    EXPECT_EQ(TitlesOf(file), titles + "-;");
    EXPECT_EQ(LayoutOf(file, kSaving), "4,-1");
}

// --- a page given to a frame of the editor --------------------------------------------

// The cover split in the editor by dragging its left border to the middle:
// the new left frame shows a new page.
class AFrameOfTheEditor : public FramedPageVisitsTest {
protected:
    void SplitTheCover()
    {
        TNXHFrame* root = Editor()->RootFrame();
        ASSERT_NE(root, nullptr);
        TTigerSplit* bar = root->LeftBar();
        ASSERT_TRUE(tometest::waitUntil([&] { return bar->isVisible(); }, 5000)) << "the editor shows no bar to drag";
        const QPoint from(bar->width() / 2, bar->height() / 2);
        const QPoint to = from + QPoint(root->width() / 2, 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(10, 0));
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
        ASSERT_EQ(ShownPages(Editor()), "nuevo,0") << "the drag did not split the cover in two";
        left = Leaves(Editor())[0]->PageSurface()->TextBox();
        ASSERT_NE(left, nullptr);
        QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(30, 12));
        ASSERT_TRUE(tometest::waitUntil([&] { return Editor()->SelectedControl() == left; }, 5000))
            << "a click did not put the caret in the new frame";
    }

    // Hipertexto > "Escoger página en el marco...", "escoger uno existente",
    // the page of that title in the list, Ok.
    void GiveTheFrame(const std::string& title)
    {
        std::string trouble = "the dialog was not answered";
        ModalAnswer answer(tometest::modalOf<TFpropTesto>(), [&](QWidget* w) {
            auto* d = static_cast<TFpropTesto*>(w);
            trouble = [&]() -> std::string {
                if (d->PageControl1->currentWidget() != d->TScornici)
                    return "the dialog does not show its frame tab";
                ClickRadio(d->RGnuova->Item(0));
                QCoreApplication::processEvents();
                TNXHListView* list = d->NXHListViewPag;
                if (!tometest::waitUntil([&] { return list->isVisible(); }, 5000))
                    return "the page list is not shown";
                QTreeWidgetItem* item = ListItem(list, title);
                if (!item)
                    return "no page \"" + title + "\" in the list";
                ClickItem(list, item);
                if (d->RGnuova->ItemIndex() != 0 || list->SelectedObject() != list->ItemObject(item))
                    return "the page was not chosen";
                return {};
            }();
            QTest::mouseClick(trouble.empty() ? d->BOk : d->BAnnulla, Qt::LeftButton);
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", QString::fromUtf8("Escoger página en el marco")}));
        ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); })) << "the page dialog never came";
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        QCoreApplication::processEvents();
        ASSERT_EQ(trouble, "");
    }

    TNXHbox* left = nullptr;
};

// The new frame given "Los estilos del libro": the frame shows that page
// and no page is made for the new page it showed, in the book, in the saved
// book, and after a new start.
TEST_F(AFrameOfTheEditor, GivenAnExistingPageMakesNoPageOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(SplitTheCover());
    ASSERT_NO_FATAL_FAILURE(GiveTheFrame("Los estilos del libro"));
    EXPECT_EQ(ShownPages(Editor()), "2,0");
    EXPECT_EQ(TitlesOf(form->mainNXHset()), titles) << "a page was made";
    Save();
    EXPECT_EQ(TitlesOf(file), titles) << "a page was saved";
    EXPECT_EQ(LayoutOf(file, kCover), "2,0");

    // A new start on the saved book; leaving the page and coming back, and
    // saving again, make none either.
    StartAgain();
    ASSERT_EQ(Editor()->MainPageNumber(), kCover);
    EXPECT_EQ(ShownPages(Editor()), "2,0");
    EXPECT_EQ(TitlesOf(form->mainNXHset()), titles);
    TypeInPageBox(kWriting);
    TypeInPageBox(kCover);
    form->SaveAll();
    EXPECT_EQ(TitlesOf(file), titles);
}

// What the author wrote in the new frame's page before giving the frame
// another page is not lost: it stays a page of the book.
TEST_F(AFrameOfTheEditor, GivenAnExistingPageKeepsWhatWasWrittenInItsNewPage)
{
    ASSERT_NO_FATAL_FAILURE(SplitTheCover());
    tometest::typeText(left, QStringLiteral("Pagina escrita"));
    ASSERT_NO_FATAL_FAILURE(GiveTheFrame("Los estilos del libro"));
    EXPECT_EQ(ShownPages(Editor()), "2,0");
    Save();
    EXPECT_EQ(TitlesOf(file), titles + "Pagina escrita;");
    EXPECT_EQ(LayoutOf(file, kCover), "2,0");
}

} // namespace framedPageVisitsTest
