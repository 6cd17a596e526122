// Double clicks on words with real pointer events on the display: on the
// first, second and last letter of the first, a middle and the last word
// of a box's first paragraph and of a later one, in the page's text, in a
// table cell, in the page a floating frame shows and in the page a split
// page's frame shows, each select exactly
// that word (with the blanks after it), never a letter less or a
// paragraph break more; on the header's text nothing is selected. A word
// so selected, dragged elsewhere, moves alone, as the saved book shows.
// A mouse selection starts where a click on the press puts the caret,
// before the letter pressed on either half of it (the copied text shows
// it, at each of the program's scales), and the click that completes a
// double click on a followed link does nothing on the page the link
// showed. Shift with the arrow keys extends a word selected by a double
// click from its end.
#include "AuthoringWindow.h"
#include "BookPieces.h"
#include "LetterDrags.h"
#include "PointerDrag.h"
#include "RealKeys.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>

#include <sstream>
#include <vector>

namespace wordSelectionTest {

using namespace authwin;
using namespace pointerdrag;

const std::string kZero(1, '\0');

// The texts of the book: two paragraphs in each box, three words in each.
const std::string kPage0 = "Objeto segundo tercero";
const std::string kPage1 = "cola medio final";
const std::string kPageLast = "Una tabla fin";
const std::string kCell0 = "Imagenes celda uno";
const std::string kCell1 = "Los dos tres";
const std::string kFrame0 = "Marco flotante aqui";
const std::string kFrame1 = "En otra linea";
const std::string kHeader = "Cabecera de pagina";
const std::string kSide0 = "Lado izquierdo arriba";
const std::string kSide1 = "Fila de abajo";

struct BookPages {
    int32_t cover = -1;
    int32_t target = -1;
    int32_t split = -1; // split into frames; "izquierda" shows `side`
    int32_t side = -1;
};

// The cover has a header page, two paragraphs, a 2 x 2 table whose first
// cell holds two paragraphs, a floating frame and a last paragraph. The
// frame shows a page of two paragraphs and a link to the target page.
std::string WriteBook(const QString& file, BookPages& pages)
{
    TNXHset book;
    book.NewBook();
    auto page = [&](const char* title, const std::string& markup) {
        TNXHoggetto* p = book.NewObject(TOggettiHel::testoHtml);
        p->Rec().Set(RecPage::Title, std::string(title));
        p->SetMemoryData(std::make_unique<TMemoryStream>(markup + kZero));
        return p;
    };
    TNXHoggetto* cover = page("portada", "");
    TNXHoggetto* target = page("destino", "<Z S0 >pagina de destino");
    TNXHoggetto* framed = page("marco", "<Z S0 >" + kFrame0 + "<Z S0 >" + kFrame1 + "<Z S0 >ir al " +
                                            authtest::MarkOf(*target) + "destino<%> ya");
    TNXHoggetto* header = page("cabecera", "<Z S0 >" + kHeader);
    TNXHoggetto* table = authtest::AddTable2x2(book);
    TNXHoggetto* frame = tometest::AddFloatingFrame(book);
    cover->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >" + kPage0 + "<Z S0 >" + kPage1 + "<Z S0 >" + authtest::MarkOf(*table) + "<Z S0 >" + kCell0 +
        "<Z S0 >" + kCell1 + "<T><Z S0 >celda b<T><Z S0 >celda c<T><Z S0 >celda d<T><Z S0 >" +
        authtest::MarkOf(*frame) + "<Z S0 >" + kPageLast + kZero));
    cover->Rec().Set(RecPage::HeaderPage, header->GetId());
    frame->Rec().Set(RecFloatingFrame::HolderPage, cover->Index());
    frame->Rec().Set(RecFloatingFrame::Page, framed->Index());
    // A page split into two frames; the left one shows a page of two
    // paragraphs.
    TNXHoggetto* side = page("lado", "<Z S0 >" + kSide0 + "<Z S0 >" + kSide1);
    TNXHoggetto* other = page("otro", "<Z S0 >otro lado");
    TNXHoggetto* split = page("marcos", "<Z S0 >marcos");
    TNonVisCornice root;
    root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
    root.AddChild().Record() = tometest::FrameRecord("izquierda", 1, 0, 60, side->Index());
    root.AddChild().Record() = tometest::FrameRecord("derecha", 3, 2, 0, other->Index());
    EXPECT_TRUE(tometest::SplitPage(book, *split, root));
    pages.cover = cover->Index();
    pages.target = target->Index();
    pages.split = split->Index();
    pages.side = side->Index();
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

int ParagraphOf(TNXHbox* box, const std::string& text)
{
    for (int i = 0; box && i < box->Model().ParagraphCount(); ++i)
        if (box->Model().Paragraph(i).text == text)
            return i;
    return -1;
}

// The middle of a character as the box lays it out, on the screen.
QPoint OnCharacter(TNXHbox* box, int paragraph, int character)
{
    const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{paragraph, character});
    const TNXHtextPos next = box->Navigator().Resolve(TNXHcharPos{paragraph, character + 1});
    const int right = next.line == at.line && next.x > at.x ? next.x : at.x + 6;
    return box->mapToGlobal(QPoint((at.x + right) / 2, at.y + at.lineHeight / 2));
}

// A word of a text by its number: where it starts and where its blanks
// after it end.
struct Word {
    int start = 0, end = 0;
    std::string text;
};
Word WordOf(const std::string& text, int number)
{
    Word w;
    int n = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        const size_t wordEnd = i;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (n++ == number) {
            w.start = static_cast<int>(start);
            w.end = static_cast<int>(i);
            w.text = text.substr(start, wordEnd - start);
            return w;
        }
    }
    return w;
}
int WordCount(const std::string& text)
{
    std::istringstream in(text);
    std::string w;
    int n = 0;
    while (in >> w)
        ++n;
    return n;
}

// What a box has selected: "p,a-b" or "none".
std::string SelectionOf(TNXHbox* box)
{
    if (!box || !box->Selection().hasSelection)
        return "none";
    const TNXHcharPos a = box->GetSelStart();
    const TNXHcharPos b = box->GetSelEnd();
    std::ostringstream out;
    if (a.paragraph == b.paragraph)
        out << a.paragraph << "," << a.character << "-" << b.character;
    else
        out << a.paragraph << "," << a.character << "-" << b.paragraph << "," << b.character;
    return out.str();
}

// The paragraphs of a stored page text, markup left out: "|" before each
// (a table's cells follow its paragraph).
std::string PlainParagraphs(const std::string& stored)
{
    std::string out;
    size_t i = 0;
    while (i < stored.size() && stored[i] != '\0') {
        if (stored.compare(i, 3, "<Z ") == 0) {
            out += '|';
            i = stored.find('>', i) + 1;
        } else if (stored[i] == '<') {
            i = stored.find('>', i) + 1;
        } else {
            out += stored[i++];
        }
    }
    return out;
}

// The first, second and last letter of a word, each once.
std::vector<int> LettersOf(const std::string& word)
{
    std::vector<int> letters{0};
    for (int letter : {1, static_cast<int>(word.size()) - 1})
        if (letter > letters.back())
            letters.push_back(letter);
    return letters;
}

// The pointer moved onto the point and clicked twice.
bool DoubleClickAt(const QPoint& at)
{
    return MoveTo(at) && tometest::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
}

// A press at one point, a drag to another and the release there.
bool DragTo(const QPoint& from, const QPoint& to)
{
    THeldButton button;
    return DragFromTo(button, from, [to] { return to; }) && button.Release();
}

class WordSelectionTest : public AuthoringWindowTest {
protected:
    WordSelectionTest() : AuthoringWindowTest("words") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to click with";
        OpenWindowOn(WriteBook(env.dir + "/palabras.nxh", pages));
        form->resize(1200, 880);
        QCoreApplication::processEvents();
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && FrameBox() && Floating()->isVisible(); }))
            << "the cover shows no table and frame";
        // A first click into a cell shows the table's toolbar, which moves
        // the page: it is made before any point is taken.
        ASSERT_TRUE(ClickAt(OnCharacter(Cell(), 0, 1)));
        ASSERT_TRUE(WaitStill(Box()));
    }

    template <class T>
    T* One()
    {
        const QList<T*> all = form->Editor()->findChildren<T*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    TMyyTable* Table() { return One<TMyyTable>(); }
    TMyyFloating* Floating() { return One<TMyyFloating>(); }
    TNXHbox* Cell() { return Table() ? Table()->CellBox(0, 0) : nullptr; }
    // The box of the page a split page's frame shows.
    TNXHbox* SideBox()
    {
        for (TNXHbox* box : form->Editor()->findChildren<TNXHbox*>())
            if (box->isVisible() && ParagraphOf(box, kSide0) >= 0)
                return box;
        return nullptr;
    }
    TNXHbox* FrameBox()
    {
        TMyyFloating* f = Floating();
        return f && f->InnerView() ? f->InnerView()->GetMainTextBox() : nullptr;
    }

    // Double clicks a letter and waits for the box to show the expected
    // selection; the message says what it showed instead.
    void ExpectDoubleClick(TNXHbox* box, const char* where, int paragraph, int character, const std::string& expected)
    {
        ASSERT_TRUE(DoubleClickAt(OnCharacter(box, paragraph, character)));
        const bool shown = tometest::waitUntil([&] { return SelectionOf(box) == expected; }, 3000);
        EXPECT_TRUE(shown) << where << ": a double click on character " << character << " of \""
                           << box->Model().Paragraph(paragraph).text << "\" selected " << SelectionOf(box)
                           << ", expected " << expected;
    }

    // Every letter case of every word of a paragraph.
    void DoubleClickEveryWord(TNXHbox* box, const char* where, const std::string& text)
    {
        const int paragraph = ParagraphOf(box, text);
        ASSERT_GE(paragraph, 0) << where << ": no paragraph \"" << text << "\"";
        for (int n = 0; n < WordCount(text); ++n) {
            const Word w = WordOf(text, n);
            const std::string expected =
                std::to_string(paragraph) + "," + std::to_string(w.start) + "-" + std::to_string(w.end);
            for (int letter : LettersOf(w.text))
                ExpectDoubleClick(box, where, paragraph, w.start + letter, expected);
        }
    }

    // Double clicks the second letter of the word, then drags it onto the
    // first letter of the word `before`.
    void DragWord(TNXHbox* box, const std::string& from, int number, const std::string& to, int beforeNumber)
    {
        const int p = ParagraphOf(box, from);
        const int q = ParagraphOf(box, to);
        ASSERT_GE(p, 0) << "no paragraph \"" << from << "\"";
        ASSERT_GE(q, 0) << "no paragraph \"" << to << "\"";
        const Word w = WordOf(from, number);
        ExpectDoubleClick(box, "drag", p, w.start + 1,
                          std::to_string(p) + "," + std::to_string(w.start) + "-" + std::to_string(w.end));
        const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{q, WordOf(to, beforeNumber).start});
        ASSERT_TRUE(DragTo(OnCharacter(box, p, w.start + 1),
                           box->mapToGlobal(QPoint(at.x + 1, at.y + at.lineHeight / 2))));
    }

    std::string Paragraphs(TNXHbox* box)
    {
        std::string all;
        for (int i = box->Model().HeaderCount(); i < box->Model().ParagraphCount(); ++i)
            all += "|" + box->Model().Paragraph(i).text;
        return all;
    }

    BookPages pages;
};

TEST_F(WordSelectionTest, ADoubleClickSelectsTheWordUnderThePointerAndADragMovesItAlone)
{
    // The header's text is shown, not edited: a double click there selects
    // nothing, not the word of the text below it.
    ASSERT_TRUE(ClickAt(OnCharacter(Box(), ParagraphOf(Box(), kPage1), 2)));
    ASSERT_EQ(SelectionOf(Box()), "none");
    ASSERT_EQ(ParagraphOf(Box(), kHeader), 0) << "no header text on the page";
    for (int n = 0; n < WordCount(kHeader); ++n) {
        const Word w = WordOf(kHeader, n);
        for (int letter : LettersOf(w.text))
            ExpectDoubleClick(Box(), "header", 0, w.start + letter, "none");
    }

    DoubleClickEveryWord(Box(), "page", kPage0);
    DoubleClickEveryWord(Box(), "page", kPage1);
    DoubleClickEveryWord(Cell(), "cell", kCell0);
    DoubleClickEveryWord(Cell(), "cell", kCell1);
    DoubleClickEveryWord(FrameBox(), "floating frame", kFrame0);
    DoubleClickEveryWord(FrameBox(), "floating frame", kFrame1);

    // A drag selection pressed on the first letter starts before it, on
    // its right half as on its left half.
    {
        const int p = ParagraphOf(Box(), kPageLast);
        const TNXHtextPos u = Box()->Navigator().Resolve(TNXHcharPos{p, 0});
        const TNXHtextPos n = Box()->Navigator().Resolve(TNXHcharPos{p, 1});
        const TNXHtextPos a = Box()->Navigator().Resolve(TNXHcharPos{p, 8});
        const TNXHtextPos blank = Box()->Navigator().Resolve(TNXHcharPos{p, 9});
        const int y = u.y + u.lineHeight / 2;
        struct Drag {
            int fromX, toX;
            std::string selected;
        };
        const Drag drags[] = {
            {n.x - 2, (a.x + blank.x) / 2 + 1, std::to_string(p) + ",0-9"}, // "Una tabla"
            {u.x + 1, blank.x - 1, std::to_string(p) + ",0-9"},             // "Una tabla"
        };
        for (const Drag& d : drags) {
            ASSERT_TRUE(DragTo(Box()->mapToGlobal(QPoint(d.fromX, y)), Box()->mapToGlobal(QPoint(d.toX, y))));
            EXPECT_TRUE(tometest::waitUntil([&] { return SelectionOf(Box()) == d.selected; }, 3000))
                << "a drag from x " << d.fromX << " (\"U\" spans " << u.x << "-" << n.x << ") to " << d.toX
                << " selected " << SelectionOf(Box()) << ", expected " << d.selected;
        }
    }

    // Dragged words move alone: no paragraph joins another.
    DragWord(Box(), kPage1, 0, kPageLast, 2);          // "cola " before "fin"
    DragWord(Box(), kPage0, 0, "Una tabla cola fin", 2); // "Objeto " before "cola"
    DragWord(Cell(), kCell1, 0, kCell0, 2);            // "Los " before "uno"
    DragWord(Cell(), "Imagenes celda Los uno", 0, "dos tres", 1);
    const std::string page = "|segundo tercero|medio final|";
    const std::string last = "|Una tabla Objeto cola fin";
    const std::string cell = "|celda Los uno|dos Imagenes tres";
    EXPECT_TRUE(tometest::waitUntil([&] { return Paragraphs(Box()).find(page) == 0; }, 3000)) << Paragraphs(Box());
    EXPECT_NE(Paragraphs(Box()).find(last), std::string::npos) << Paragraphs(Box());
    EXPECT_EQ(Paragraphs(Cell()), cell);

    // Saved, the page's stored text holds the words where they were moved.
    form->SaveAll();
    TNXHset reloaded;
    reloaded.SetNXHFileName(file);
    TNXHoggetto* cover = reloaded.FindObject(static_cast<int>(TOggettiHel::testoHtml), pages.cover);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->MemoryData(), nullptr);
    const std::string stored = PlainParagraphs(cover->MemoryData()->Bytes());
    EXPECT_EQ(stored, page + cell + "|celda b|celda c|celda d|" + last) << cover->MemoryData()->Bytes();

    // The page a split page's frame shows.
    form->Editor()->SetMainPageNumber(pages.split);
    ASSERT_TRUE(tometest::waitUntil([&] { return SideBox() != nullptr; })) << "no frame shows the page";
    const QPointer<TNXHbox> sideBox = SideBox();
    ASSERT_TRUE(WaitStill(sideBox));
    DoubleClickEveryWord(sideBox, "frame's page", kSide0);
    DoubleClickEveryWord(sideBox, "frame's page", kSide1);
    DragWord(sideBox, kSide1, 0, kSide0, 2); // "Fila " before "arriba"
    const std::string side = "|Lado izquierdo Fila arriba|de abajo";
    EXPECT_TRUE(tometest::waitUntil([&] { return sideBox && Paragraphs(sideBox) == side; }, 3000))
        << (sideBox ? Paragraphs(sideBox) : std::string("the frame's page is gone"));
    form->SaveAll();
    TNXHset saved;
    saved.SetNXHFileName(file);
    TNXHoggetto* sidePage = saved.FindObject(static_cast<int>(TOggettiHel::testoHtml), pages.side);
    ASSERT_NE(sidePage, nullptr);
    ASSERT_NE(sidePage->MemoryData(), nullptr);
    EXPECT_EQ(PlainParagraphs(sidePage->MemoryData()->Bytes()), side) << sidePage->MemoryData()->Bytes();
}

// A word selected by a double click is a selection like one dragged:
// Shift with the arrow keys (real keys) moves its end, the word's start
// stays; in the page's text and in a cell.
TEST_F(WordSelectionTest, ShiftAndTheArrowsExtendAWordSelectedByADoubleClickFromItsEnd)
{
    struct Case {
        const char* where;
        TNXHbox* box;
        std::string text;
        const char* keys;
        int end; // where the selection ends after the keys
    };
    // "segundo " and "celda " are the second words, with their blanks.
    const Word page = WordOf(kPage0, 1);
    const Word cell = WordOf(kCell0, 1);
    const Case cases[] = {
        {"page", Box(), kPage0, "shift+Right", page.end + 1},
        {"page", Box(), kPage0, "shift+Left", page.end - 1},
        {"page", Box(), kPage0, "shift+ctrl+Right", static_cast<int>(kPage0.size())},
        {"page", Box(), kPage0, "shift+End", static_cast<int>(kPage0.size())},
        {"cell", Cell(), kCell0, "shift+Right", cell.end + 1},
        {"cell", Cell(), kCell0, "shift+ctrl+Right", static_cast<int>(kCell0.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + ", " + c.keys);
        const int p = ParagraphOf(c.box, c.text);
        ASSERT_GE(p, 0);
        const Word w = WordOf(c.text, 1);
        const std::string word = std::to_string(p) + "," + std::to_string(w.start) + "-";
        ExpectDoubleClick(c.box, c.where, p, w.start + 1, word + std::to_string(w.end));
        ASSERT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == c.box; }, 3000))
            << "the double-clicked box has no keyboard focus";
        ASSERT_TRUE(tometest::PressKeys({QStringLiteral("--clearmodifiers"), QString::fromLatin1(c.keys)}));
        const std::string expected = word + std::to_string(c.end);
        EXPECT_TRUE(tometest::waitUntil([&] { return SelectionOf(c.box) == expected; }, 3000))
            << "selected " << SelectionOf(c.box) << ", expected " << expected;
    }
}

TEST_F(WordSelectionTest, TheClickThatCompletesADoubleClickOnAFollowedLinkSelectsNothing)
{
    const int p = ParagraphOf(FrameBox(), "ir al destino ya");
    ASSERT_GE(p, 0);
    ASSERT_TRUE(DoubleClickAt(OnCharacter(FrameBox(), p, 8)));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == pages.target; }, 5000))
        << "the link was not followed";
    Settle();
    // The second click fell on the page now shown: nothing of it is selected.
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(SelectionOf(Box()), "none") << "on \"" << Paragraphs(Box()) << "\"";
}

class LetterHalfDragTest : public AuthoringWindowTest {
protected:
    LetterHalfDragTest() : AuthoringWindowTest("letterhalves") {}
};

TEST_F(LetterHalfDragTest, ADragStartsBeforeTheLetterPressedOnEitherHalfAtEachScale)
{
    if (!tometest::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed: no pointer to drag with";
    TNXHset book;
    book.NewBook();
    tometest::AddTitledPage(book, "uno", "<Z S0 >" + letterDrags::kLine);
    const std::string name = authtest::S(env.dir + "/letras.nxh");
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    OpenWindowOn(name);
    ASSERT_TRUE(WaitStill(Box()));
    letterDrags::CheckDrags([&] { return Box(); });
}

} // namespace wordSelectionTest
