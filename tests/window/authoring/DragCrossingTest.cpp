// Every kind of thing an author drags with the mouse (X pointer events on
// the display) onto every kind of place: selected text of the page,
// selected text of a table cell, a picture that stands in the text, a
// picture's clickable zone and a table, each dropped in its own box,
// in another paragraph, in a table cell, in another cell and on a
// floating frame. Each pair has its result in the table below; where a
// pair cannot exist the table says so, and where nothing may move the
// test checks that nothing was lost or changed. Every result is saved,
// the program starts again and the book is read back.
#include "AuthoringWindow.h"
#include "BookPieces.h"
#include "PointerDrag.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHparag.h"

#include <QApplication>

namespace dragCrossingTest {

using namespace authwin;
using namespace pointerdrag;

enum class Source { PageText, CellText, Picture, Zone, Table };
enum class Place { SameBox, OtherParagraph, Cell, OtherCell, Frame };
// What a drop does: the thing moves there; the place takes no drop and
// nothing changes; the thing does not move with the mouse at all; the
// pair cannot be made.
enum class Outcome { Moves, Refused, NoMove, NoPair };

const char* Name(Source s)
{
    switch (s) {
    case Source::PageText: return "PageText";
    case Source::CellText: return "CellText";
    case Source::Picture: return "Picture";
    case Source::Zone: return "Zone";
    case Source::Table: return "Table";
    }
    return "?";
}
const char* Name(Place p)
{
    switch (p) {
    case Place::SameBox: return "SameBox";
    case Place::OtherParagraph: return "OtherParagraph";
    case Place::Cell: return "Cell";
    case Place::OtherCell: return "OtherCell";
    case Place::Frame: return "Frame";
    }
    return "?";
}

// The texts a drop changes ("#" a character that holds an object); an
// empty field stays as the book was written.
struct Texts {
    std::string p0, p1, p2, cell00, cell11;
};

struct Case {
    Source source;
    Place place;
    Outcome outcome;
    Texts after;
    const char* why; // for the pairs without a move
};

void PrintTo(const Case& c, std::ostream* os) { *os << Name(c.source) << " on " << Name(c.place); }

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(Name(info.param.source)) + "_on_" + Name(info.param.place);
}

// The cover as written: the page's text "dos " selected in paragraph 0,
// the cell's "delta" selected in the second row's second cell, the
// picture standing at character 6 of paragraph 1.
const Texts kWritten{"uno dos tres cuatro", "antes # despues", "otro parrafo destino", "celda alfa", "celda delta"};

const char* const kFrameReadOnly = "the floating frame shows its page read-only: it takes no drop";
const char* const kNotInCell = "the source is not in a cell: \"another cell\" is the same drop as \"a table cell\"";
const char* const kInCell = "the source is in a cell: a drop into a cell is \"another cell\"";
const char* const kZoneInPicture = "a zone moves inside its picture only: it stops at the picture's edge, the text "
                                   "stays";
const char* const kTableNoSource = "a table is dragged by nothing: the mouse on it moves nothing";

std::vector<Case> AllCases()
{
    using O = Outcome;
    using S = Source;
    using P = Place;
    return {
        {S::PageText, P::SameBox, O::Moves, {"uno tres dos cuatro", "", "", "", ""}, ""},
        {S::PageText, P::OtherParagraph, O::Moves, {"uno tres cuatro", "", "otro dos parrafo destino", "", ""}, ""},
        {S::PageText, P::Cell, O::Moves, {"uno tres cuatro", "", "", "celda dos alfa", ""}, ""},
        {S::PageText, P::OtherCell, O::NoPair, {}, kNotInCell},
        {S::PageText, P::Frame, O::Refused, {}, kFrameReadOnly},

        {S::CellText, P::SameBox, O::Moves, {"", "", "", "", "deltacelda "}, ""},
        {S::CellText, P::OtherParagraph, O::Moves, {"", "", "otro deltaparrafo destino", "", "celda "}, ""},
        {S::CellText, P::Cell, O::NoPair, {}, kInCell},
        {S::CellText, P::OtherCell, O::Moves, {"", "", "", "celda deltaalfa", "celda "}, ""},
        {S::CellText, P::Frame, O::Refused, {}, kFrameReadOnly},

        {S::Picture, P::SameBox, O::Moves, {"", "#antes  despues", "", "", ""}, ""},
        {S::Picture, P::OtherParagraph, O::Moves, {"", "antes  despues", "otro #parrafo destino", "", ""}, ""},
        {S::Picture, P::Cell, O::Moves, {"", "antes  despues", "", "celda #alfa", ""}, ""},
        {S::Picture, P::OtherCell, O::NoPair, {}, kNotInCell},
        {S::Picture, P::Frame, O::Refused, {}, kFrameReadOnly},

        {S::Zone, P::SameBox, O::Moves, {}, ""},
        {S::Zone, P::OtherParagraph, O::NoMove, {}, kZoneInPicture},
        {S::Zone, P::Cell, O::NoMove, {}, kZoneInPicture},
        {S::Zone, P::OtherCell, O::NoPair, {}, "a zone is in no cell"},
        {S::Zone, P::Frame, O::NoMove, {}, kZoneInPicture},

        {S::Table, P::SameBox, O::NoMove, {}, kTableNoSource},
        {S::Table, P::OtherParagraph, O::NoMove, {}, kTableNoSource},
        {S::Table, P::Cell, O::NoMove, {}, kTableNoSource},
        {S::Table, P::OtherCell, O::NoPair, {}, "a table is in no cell"},
        {S::Table, P::Frame, O::NoMove, {}, kTableNoSource},
    };
}

namespace {

const std::string kZero(1, '\0');
const QRect kZoneWritten(10, 10, 40, 20);
const char* const kFramedText = "texto del marco";

// The cover "uno": the paragraphs of kWritten with a 200 x 100 picture
// (one zone at 10, 10, 40 x 20) in paragraph 1, the 2 x 2 table after
// paragraph 2, a floating frame showing the page "marco", a last line.
std::string WriteBook(const QString& file, int32_t& framedPage)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Cruce de arrastres"));
    TNXHoggetto* image = tometest::AddImage(book, "hoja.png", Qt::darkGreen, 200, 100);
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, ZoneRecords::kNoLink);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    TNXHoggetto* table = authtest::AddTable2x2(book);
    TNXHoggetto* frame = tometest::AddFloatingFrame(book);

    TNXHoggetto* cover = book.NewObject(TOggettiHel::testoHtml);
    cover->Rec().Set(RecPage::Title, std::string("uno"));
    cover->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >" + kWritten.p0 + "<Z S0 >antes " + authtest::MarkOf(*picture) + " despues<Z S0 >" + kWritten.p2
        + "<Z S0 >" + authtest::MarkOf(*table) + "<Z S0 >" + kWritten.cell00 + "<T><Z S0 >celda beta<T><Z S0 >celda "
        "gamma<T><Z S0 >" + kWritten.cell11 + "<T><Z S0 >marco " + authtest::MarkOf(*frame) + "<Z S0 >ultima linea"
        + kZero));
    TNXHoggetto* framed = book.NewObject(TOggettiHel::testoHtml);
    framed->Rec().Set(RecPage::Title, std::string("marco"));
    framed->SetMemoryData(
        std::make_unique<TMemoryStream>("<Z S0 >" + std::string(kFramedText) + "<Z S0 >otra linea" + kZero));
    frame->Rec().Set(RecFloatingFrame::HolderPage, cover->Index());
    frame->Rec().Set(RecFloatingFrame::Page, framed->Index());
    framedPage = framed->Index();
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

std::string Plain(const TNXHparag& p)
{
    std::string text = p.text;
    for (size_t i = 0; i < text.size() && i < p.Records().size(); ++i)
        if (p.Records()[i].object >= 0)
            text[i] = '#';
    return text;
}

QPoint PointOf(TNXHbox* box, TNXHcharPos place, int dx = 1)
{
    if (!box)
        return {};
    const TNXHtextPos at = box->Navigator().Resolve(place);
    return box->mapToGlobal(QPoint(at.x + dx, at.y + 4));
}

} // namespace

class DragCrossingTest : public AuthoringWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    DragCrossingTest() : AuthoringWindowTest("dragcrossing") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to drag with";
        OpenWindowOn(WriteBook(env.dir + "/arrastres.nxh", framedPage));
        Settled();
    }

    void Settled()
    {
        form->resize(1200, 880);
        QCoreApplication::processEvents();
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Picture()->x() >= 0; }))
            << "no picture shown";
        ASSERT_TRUE(tometest::waitUntil([&] { return Floating() && Floating()->isVisible(); })) << "no frame shown";
        ASSERT_TRUE(WaitStill(Box()));
    }

    void StartAgain()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << "the book was not saved";
        form.reset();
        QCoreApplication::processEvents();
        OpenWindowOn(file);
        Settled();
    }

    template <class T>
    T* One()
    {
        const QList<T*> all = form->Editor()->findChildren<T*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    TMyyImage* Picture() { return One<TMyyImage>(); }
    TMyyTable* Table() { return One<TMyyTable>(); }
    TMyyFloating* Floating() { return One<TMyyFloating>(); }
    TMyyZona* Zone()
    {
        TMyyImage* picture = Picture();
        const QList<TMyyZona*> all = picture ? picture->findChildren<TMyyZona*>() : QList<TMyyZona*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    TNXHbox* Cell(int row, int col) { return Table() ? Table()->CellBox(row, col) : nullptr; }

    std::string Text(TNXHbox* box, int paragraph = 0)
    {
        return box && paragraph < box->Model().ParagraphCount() ? Plain(box->Model().Paragraph(paragraph)) : "(none)";
    }
    // Every paragraph of the page and every cell, "|" between them.
    std::string Everything()
    {
        std::string all;
        TNXHbox* box = Box();
        for (int p = 0; box && p < box->Model().ParagraphCount(); ++p)
            all += Text(box, p) + "|";
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                all += Text(Cell(row, col)) + "|";
        return all;
    }
    // The whole page as the case expects it after the drop.
    std::string Expected(const Texts& t)
    {
        auto pick = [](const std::string& changed, const std::string& written) {
            return changed.empty() ? written : changed;
        };
        return pick(t.p0, kWritten.p0) + "|" + pick(t.p1, kWritten.p1) + "|" + pick(t.p2, kWritten.p2)
               + "|#|marco #|ultima linea|" + pick(t.cell00, kWritten.cell00) + "|celda beta|celda gamma|"
               + pick(t.cell11, kWritten.cell11) + "|";
    }

    // A first click into a cell shows the table's toolbar, which moves the
    // page: it is made before any point is taken, and the page settles.
    void PrepareTableToolbar()
    {
        ASSERT_TRUE(ClickAt(PointOf(Cell(0, 1), {0, 0})));
        ASSERT_TRUE(WaitStill(Box()));
    }

    // Where the drag starts; the source's selection is made first.
    QPoint StartPoint(Source s)
    {
        switch (s) {
        case Source::PageText:
            Box()->SetSelection({0, 4}, {0, 8});
            return PointOf(Box(), {0, 6});
        case Source::CellText:
            Cell(1, 1)->SetSelection({0, 6}, {0, 11});
            return PointOf(Cell(1, 1), {0, 8});
        case Source::Picture:
            return Picture()->mapToGlobal(QPoint(150, 70));
        case Source::Zone: {
            // The picture is selected first, as a hand does before it
            // takes one of its zones.
            ClickAt(Picture()->mapToGlobal(QPoint(150, 80)));
            tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Picture(); }, 5000);
            return Zone()->mapToGlobal(QPoint(20, 10));
        }
        case Source::Table:
            return Table()->mapToGlobal(QPoint(1, 1));
        }
        return {};
    }

    // Where the drop goes, taken from the widgets when it is asked for.
    QPoint DropPoint(Source s, Place p)
    {
        switch (p) {
        case Place::SameBox:
            switch (s) {
            case Source::PageText: return PointOf(Box(), {0, 13});
            case Source::CellText: return PointOf(Cell(1, 1), {0, 0});
            case Source::Picture: return PointOf(Box(), {1, 0});
            case Source::Zone: return Picture() ? Picture()->mapToGlobal(QPoint(110, 50)) : QPoint();
            case Source::Table: return PointOf(Box(), {0, 2});
            }
            break;
        case Place::OtherParagraph: return PointOf(Box(), {2, 5});
        case Place::Cell:
        case Place::OtherCell: return PointOf(Cell(0, 0), {0, 6});
        case Place::Frame:
            return Floating() ? Floating()->mapToGlobal(Floating()->rect().center()) : QPoint();
        }
        return {};
    }

    void ExpectZoneInPicture(const char* when)
    {
        TMyyZona* zone = Zone();
        ASSERT_NE(zone, nullptr) << when << ": the picture has no zone";
        EXPECT_TRUE(Picture()->rect().contains(zone->geometry()))
            << when << ": the zone stands at " << zone->x() << "," << zone->y() << " " << zone->width() << "x"
            << zone->height() << ", outside its " << Picture()->width() << "x" << Picture()->height() << " picture";
        EXPECT_EQ(zone->size(), kZoneWritten.size()) << when;
    }

    int32_t framedPage = -1;
};

TEST_P(DragCrossingTest, DropsAsTheTableSaysAndTheBookKeepsIt)
{
    const Case c = GetParam();
    if (c.outcome == Outcome::NoPair)
        GTEST_SKIP() << c.why;
    PrepareTableToolbar();
    const std::string before = Everything();
    ASSERT_EQ(before, Expected({})) << "the book as written";

    const QPoint from = StartPoint(c.source);
    QCoreApplication::processEvents();
    {
        THeldButton button;
        ASSERT_TRUE(DragFromTo(button, from, [&] { return DropPoint(c.source, c.place); }));
        ASSERT_TRUE(button.Release());
    }
    // The release reaches the program a moment later on a busy machine.
    EXPECT_TRUE(tometest::waitUntil([] { return QWidget::mouseGrabber() == nullptr; }, 5000))
        << "the mouse is still held";
    EXPECT_TRUE(tometest::waitUntil([&] { return !Box()->Dragging(); }, 5000)) << "the page still counts a drag";

    const std::string expected = c.outcome == Outcome::Moves ? Expected(c.after) : before;
    EXPECT_TRUE(tometest::waitUntil([&] { return Everything() == expected; }, 5000))
        << "after the drop: " << Everything() << "\nexpected:       " << expected << "\n" << c.why;
    EXPECT_EQ(Picture() ? 1 : 0, 1) << "the page shows one picture";
    if (c.source == Source::Zone) {
        if (c.outcome == Outcome::Moves) {
            EXPECT_EQ(Zone()->geometry(), QRect(QPoint(90, 40), kZoneWritten.size()));
        }
        ExpectZoneInPicture("after the drop");
    }

    // Saved; a new main window reads the book back.
    const QRect zoneAfter = Zone() ? Zone()->geometry() : QRect();
    StartAgain();
    EXPECT_EQ(Everything(), expected) << "saved and opened again";
    if (c.source == Source::Zone) {
        ExpectZoneInPicture("saved and opened again");
        EXPECT_EQ(Zone()->geometry(), zoneAfter) << "saved and opened again";
    } else {
        EXPECT_EQ(Zone() ? Zone()->geometry() : QRect(), kZoneWritten) << "saved and opened again";
    }
    // The frame's page is as it was written.
    form->Editor()->SetMainPageNumber(framedPage);
    QCoreApplication::processEvents();
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == framedPage; }, 5000));
    EXPECT_EQ(Text(Box(), 0), kFramedText);
    EXPECT_EQ(Text(Box(), 1), "otra linea");
}

INSTANTIATE_TEST_SUITE_P(EveryPair, DragCrossingTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace dragCrossingTest
