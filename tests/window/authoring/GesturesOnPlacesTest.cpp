// The right click and the double click of every kind of object an author
// points at, on the page, in a table cell and in the page a floating
// frame shows, with real pointer events on the display. Each case names
// what the gesture must give: the word selected, the menu that opens with
// the entries it must offer and the control it selects, the link
// followed, or the properties dialog of a form field.
#include "AuthoringWindow.h"
#include "BookPieces.h"
#include "PointerGestures.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>

namespace gesturesOnPlacesTest {

using namespace authwin;
using namespace pointergestures;

const std::string kZero(1, '\0');

struct BookIds {
    int32_t target = -1;     // index of the page the links lead to
    int32_t picture = -1;    // object ids of the pictures
    int32_t mapa = -1;
    int32_t cellPicture = -1;
    int32_t cellMapa = -1;
};

std::string Link(const TNXHoggetto& page, const std::string& words)
{
    return authtest::MarkOf(page) + words + "<%>";
}

// The cover: a word, a linked word, a linked picture, a picture with a
// linked zone, a table whose cells hold the same four, a floating frame,
// a form field; a header page above it. The frame shows a page with a
// word and a linked word.
std::string WriteBook(const QString& file, BookIds& ids)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* cover = book.NewObject(TOggettiHel::testoHtml);
    cover->Rec().Set(RecPage::Title, std::string("uno"));
    TNXHoggetto* target = tometest::AddTitledPage(book, "destino", "<Z S0 >pagina de destino");
    TNXHoggetto* framed = tometest::AddTitledPage(
        book, "marco", "<Z S0 >palabra del marco<Z S0 >ir al " + Link(*target, "destino") + " marcado");
    TNXHoggetto* header = tometest::AddTitledPage(book, "cabecera", "<Z S0 >texto de cabecera");

    // 60 x 40 pictures that the text links to a page (their anchor
    // characters carry the links, as the picture link command stores
    // them), and 200 x 100 pictures whose one zone links to a page.
    TNXHoggetto* picture = tometest::AddColouredPicture(book, "hoja.png", Qt::darkGreen, 60, 40);
    TNXHoggetto* mapa = tometest::AddZonePicture(book, "mapa.png", Qt::darkBlue, target->GetId());
    TNXHoggetto* cellPicture = tometest::AddColouredPicture(book, "hoja2.png", Qt::darkGreen, 60, 40);
    TNXHoggetto* cellMapa = tometest::AddZonePicture(book, "mapa2.png", Qt::darkBlue, target->GetId());
    TNXHoggetto* table = authtest::AddTable2x2(book);
    TNXHoggetto* frame = tometest::AddFloatingFrame(book);
    TNXHoggetto* field = book.NewObject(TOggettiHel::inputStat);
    {
        TObjectRecord& r = field->Rec();
        r.Set(RecFormField::Subtype, 1);
        r.Set(RecFormField::Name, std::string("nombre"));
        r.Set(RecFormField::Value, std::string("su nombre"));
        r.Set(RecFormField::Width, 20);
        r.Set(RecFormField::ShowValue, 1);
        r.Set(RecFormField::Checked, 0);
        r.Set(RecFormField::MultiSelect, 0);
    }
    cover->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >palabra suelta aqui<Z S0 >ir al " + Link(*target, "destino") + " ahora<Z S0 >antes " +
        Link(*target, authtest::MarkOf(*picture)) + " despues<Z S0 >mapa " + authtest::MarkOf(*mapa) + " fin<Z S0 >" +
        authtest::MarkOf(*table) + "<Z S0 >celda palabra<T><Z S0 >celda " + Link(*target, "destino") +
        "<T><Z S0 >foto " + Link(*target, authtest::MarkOf(*cellPicture)) + "<T><Z S0 >zona " + authtest::MarkOf(*cellMapa) +
        "<T><Z S0 >marco " + authtest::MarkOf(*frame) + "<Z S0 >campo " + authtest::MarkOf(*field) +
        "<Z S0 >ultima linea" + kZero));
    cover->Rec().Set(RecPage::HeaderPage, header->GetId());
    frame->Rec().Set(RecFloatingFrame::HolderPage, cover->Index());
    frame->Rec().Set(RecFloatingFrame::Page, framed->Index());
    ids.target = target->Index();
    ids.picture = picture->GetId();
    ids.mapa = mapa->GetId();
    ids.cellPicture = cellPicture->GetId();
    ids.cellMapa = cellMapa->GetId();
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

enum class Place { Page, Cell, Frame };
enum class Kind { Word, LinkedWord, Picture, Zone, FloatingFrame, FormField, HeaderText };
enum class Gesture { Right, Double };

const char* Name(Place p)
{
    switch (p) {
    case Place::Page: return "Page";
    case Place::Cell: return "Cell";
    case Place::Frame: return "Frame";
    }
    return "?";
}
const char* Name(Kind k)
{
    switch (k) {
    case Kind::Word: return "Word";
    case Kind::LinkedWord: return "LinkedWord";
    case Kind::Picture: return "Picture";
    case Kind::Zone: return "Zone";
    case Kind::FloatingFrame: return "FloatingFrame";
    case Kind::FormField: return "FormField";
    case Kind::HeaderText: return "HeaderText";
    }
    return "?";
}

// What a gesture must give.
struct Expected {
    std::string word;             // the word selected ("" for none to check)
    QString menu;                 // the menu that opens ("" for none)
    QStringList entries;          // entries the menu must offer enabled
    const char* selects = nullptr; // class of the control the gesture selects
    bool follows = false;         // the link leads to the target page
    bool dialog = false;          // a properties dialog opens
    QString thenClick{};          // an entry then clicked, which another right click no longer offers
};

struct Case {
    Place place;
    Kind kind;
    Gesture gesture;
    Expected expected;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(Name(info.param.place)) + "_" + Name(info.param.kind) + "_" +
           (info.param.gesture == Gesture::Right ? "RightClick" : "DoubleClick");
}

const QString kCut = QStringLiteral("Cortar");
const QString kCopy = QStringLiteral("Copiar");
const QString kPaste = QStringLiteral("Pegar");
const QString kFollow = QStringLiteral("Seguir enlace");
const QString kRemoveLink = QStringLiteral("Borrar el enlace");
const QString kProperties = QStringLiteral("Propiedades...");
const QString kEdit = QStringLiteral("Editar...");

// The table of cases. Left out, as they cannot exist: a floating frame, a
// form field or a header inside a table cell or inside a floating frame's
// page as this book lays them out (a header belongs to the page, not to a
// cell or frame); a picture or zone in the frame's page is the frame's own
// menu like its text (the frame's page is shown, not edited, in place, so
// its objects take the frame's gestures: see the Frame cases).
std::vector<Case> AllCases()
{
    using G = Gesture;
    std::vector<Case> cases = {
        // On the page.
        // The page's text offers the menu its frame passes to its page: the
        // table and insert menu.
        {Place::Page, Kind::Word, G::Right, {"", "PopupMenuTabella", {kPaste}, "TNXHbox"}},
        {Place::Page, Kind::Word, G::Double, {"palabra", "", {}, "TNXHbox"}},
        {Place::Page, Kind::LinkedWord, G::Right, {"", "PopupGenLink", {kFollow, kRemoveLink}, "TNXHbox", false, false, kRemoveLink}},
        {Place::Page, Kind::LinkedWord, G::Double, {"", "", {}, nullptr, true}},
        {Place::Page, Kind::Picture, G::Right, {"", "PopupMenuImmagine", {kCut, kCopy, kFollow, kRemoveLink}, "TMyyImage", false, false, kRemoveLink}},
        {Place::Page, Kind::Picture, G::Double, {"", "", {}, nullptr, true}},
        {Place::Page, Kind::Zone, G::Right, {"", "PopupMenuZona", {kCut, kCopy, kFollow, kRemoveLink}, "TMyyZona", false, false, kRemoveLink}},
        {Place::Page, Kind::Zone, G::Double, {"", "", {}, nullptr, true}},
        {Place::Page, Kind::FloatingFrame, G::Right, {"", "PopupMenuFloating", {kProperties, kEdit}, "TMyyFloating"}},
        // The frame's page covers the whole frame: a double click on the
        // frame reaches the page it shows, which is shown, not edited, in
        // place (no word is selected, nothing opens, the page stays).
        {Place::Page, Kind::FloatingFrame, G::Double, {}},
        // A text field has no properties dialog in this program: its menu's
        // one entry stays grey and a double click opens nothing.
        {Place::Page, Kind::FormField, G::Right, {"", "PopupMenuInput", {}, "TMyyEdit"}},
        {Place::Page, Kind::FormField, G::Double, {"", "", {}, "TMyyEdit"}},
        {Place::Page, Kind::HeaderText, G::Right, {"", "PopupHeader", {}, nullptr}},
        // In a table cell.
        {Place::Cell, Kind::Word, G::Right, {"", "PopupMenuTabella", {kPaste}, "TNXHbox"}},
        {Place::Cell, Kind::Word, G::Double, {"palabra", "", {}, "TNXHbox"}},
        {Place::Cell, Kind::LinkedWord, G::Right, {"", "PopupGenLink", {kFollow, kRemoveLink}, "TNXHbox", false, false, kRemoveLink}},
        {Place::Cell, Kind::LinkedWord, G::Double, {"", "", {}, nullptr, true}},
        {Place::Cell, Kind::Picture, G::Right, {"", "PopupMenuImmagine", {kCut, kCopy, kFollow, kRemoveLink}, "TMyyImage", false, false, kRemoveLink}},
        {Place::Cell, Kind::Picture, G::Double, {"", "", {}, nullptr, true}},
        {Place::Cell, Kind::Zone, G::Right, {"", "PopupMenuZona", {kCut, kCopy, kFollow, kRemoveLink}, "TMyyZona", false, false, kRemoveLink}},
        {Place::Cell, Kind::Zone, G::Double, {"", "", {}, nullptr, true}},
        // In the page a floating frame shows.
        {Place::Frame, Kind::Word, G::Right, {"", "PopupMenuFloating", {kProperties, kEdit}, "TMyyFloating"}},
        {Place::Frame, Kind::Word, G::Double, {}},
        // The frame's page is read-only text: a right click on its link
        // follows the link, as in the reading program.
        {Place::Frame, Kind::LinkedWord, G::Right, {"", "", {}, nullptr, true}},
        {Place::Frame, Kind::LinkedWord, G::Double, {"", "", {}, nullptr, true}},
    };
    return cases;
}

class GesturesOnPlacesTest : public AuthoringWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    GesturesOnPlacesTest() : AuthoringWindowTest("gestures") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to click with";
        OpenWindowOn(WriteBook(env.dir + "/gestos.nxh", ids));
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Floating() && Floating()->isVisible() && Field(); }))
            << "the cover shows no table, frame and field";
        ASSERT_TRUE(tometest::waitUntil([&] { return FrameBox() != nullptr; })) << "the frame shows no page";
        cover = form->Editor()->MainPageNumber();
        tometest::waitUntil([] { return false; }, 300);
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TMyyFloating* Floating()
    {
        const QList<TMyyFloating*> all = form->Editor()->findChildren<TMyyFloating*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TMyyEdit* Field()
    {
        const QList<TMyyEdit*> all = form->Editor()->findChildren<TMyyEdit*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TMyyImage* PictureOf(int32_t id)
    {
        for (TMyyImage* p : form->Editor()->findChildren<TMyyImage*>())
            if (p->Object() && p->Object()->GetId() == id)
                return p;
        return nullptr;
    }
    static TMyyZona* ZoneOf(TMyyImage* picture)
    {
        const QList<TMyyZona*> all = picture ? picture->findChildren<TMyyZona*>() : QList<TMyyZona*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // The text box of the frame's page.
    TNXHbox* FrameBox()
    {
        TMyyFloating* f = Floating();
        if (!f)
            return nullptr;
        for (TNXHbox* b : f->findChildren<TNXHbox*>())
            if (ParagraphStarting(b, "palabra del marco") >= 0)
                return b;
        return nullptr;
    }
    static int ParagraphStarting(TNXHbox* box, const std::string& text)
    {
        for (int i = 0; box && i < box->Model().ParagraphCount(); ++i)
            if (box->Model().Paragraph(i).text.rfind(text, 0) == 0)
                return i;
        return -1;
    }
    // A point inside a character of a paragraph that begins with `text`.
    static QPoint OnText(TNXHbox* box, const std::string& text, int character)
    {
        const int paragraph = ParagraphStarting(box, text);
        EXPECT_GE(paragraph, 0) << "no paragraph begins with \"" << text << "\"";
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{paragraph, character});
        return box->mapToGlobal(QPoint(p.x + 3, p.y + 5));
    }

    QPoint Target(Place place, Kind kind)
    {
        TNXHbox* page = Box();
        switch (kind) {
        case Kind::Word:
            if (place == Place::Page)
                return OnText(page, "palabra suelta", 2);
            if (place == Place::Cell)
                return OnText(Table()->CellBox(0, 0), "celda palabra", 8);
            return OnText(FrameBox(), "palabra del marco", 2);
        case Kind::LinkedWord:
            if (place == Place::Page)
                return OnText(page, "ir al destino", 8);
            if (place == Place::Cell)
                return OnText(Table()->CellBox(0, 1), "celda destino", 8);
            return OnText(FrameBox(), "ir al destino", 8);
        case Kind::Picture: {
            TMyyImage* p = PictureOf(place == Place::Cell ? ids.cellPicture : ids.picture);
            return p ? p->mapToGlobal(QPoint(p->width() / 2, p->height() / 2)) : QPoint();
        }
        case Kind::Zone: {
            TMyyZona* z = ZoneOf(PictureOf(place == Place::Cell ? ids.cellMapa : ids.mapa));
            return z ? z->mapToGlobal(QPoint(z->width() / 2, z->height() / 2)) : QPoint();
        }
        case Kind::FloatingFrame:
            // The frame's border, outside the page it shows.
            return Floating()->mapToGlobal(QPoint(Floating()->width() - 3, Floating()->height() - 3));
        case Kind::FormField:
            return Field()->mapToGlobal(QPoint(Field()->width() / 2, Field()->height() / 2));
        case Kind::HeaderText:
            return OnText(page, "texto de cabecera", 2);
        }
        return {};
    }

    // The word selected in the selected text box, without the blank after it.
    std::string SelectedWord()
    {
        auto* box = dynamic_cast<TNXHbox*>(form->Editor()->SelectedControl());
        if (!box)
            return "";
        const TNXHcharPos a = box->GetSelStart();
        const TNXHcharPos b = box->GetSelEnd();
        if (a.paragraph != b.paragraph || a.paragraph < 0 || a.paragraph >= box->Model().ParagraphCount() ||
            b.character <= a.character)
            return "";
        std::string word = box->Model().Paragraph(a.paragraph).text.substr(
            static_cast<size_t>(a.character), static_cast<size_t>(b.character - a.character));
        while (!word.empty() && word.back() == ' ')
            word.pop_back();
        return word;
    }

    void ExpectSelected(const char* className)
    {
        if (!className)
            return;
        QWidget* selected = form->Editor()->SelectedControl();
        EXPECT_TRUE(selected && selected->inherits(className))
            << "selected: " << (selected ? selected->metaObject()->className() : "nothing");
    }

    BookIds ids;
    int32_t cover = -1;
};

TEST_P(GesturesOnPlacesTest, TheGestureGivesItsResult)
{
    const Case& c = GetParam();
    const Expected& e = c.expected;
    const QPoint at = Target(c.place, c.kind);
    ASSERT_FALSE(at.isNull()) << "the object is not on the page";

    QString dialogClass;
    tometest::ModalAnswer properties(
        [](QWidget* w) { return qobject_cast<QDialog*>(w) != nullptr; },
        [&dialogClass](QWidget* w) {
            dialogClass = QString::fromLatin1(w->metaObject()->className());
            static_cast<QDialog*>(w)->reject();
        });
    ASSERT_TRUE(c.gesture == Gesture::Right ? RightClick(at) : DoubleClick(at));

    if (!e.menu.isEmpty()) {
        ASSERT_TRUE(tometest::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000))
            << "no menu opened";
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(menu->objectName(), e.menu);
        QStringList enabled;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator())
                enabled << a->text().remove(QLatin1Char('&'));
        for (const QString& entry : e.entries)
            EXPECT_TRUE(enabled.contains(entry)) << "\"" << entry.toStdString() << "\" is not offered; enabled: "
                                                 << enabled.join(QStringLiteral(", ")).toStdString();
        ExpectSelected(e.selects);
        QAction* then = nullptr;
        for (QAction* a : menu->actions())
            if (!e.thenClick.isEmpty() && a->text().remove(QLatin1Char('&')) == e.thenClick)
                then = a;
        if (then) {
            ASSERT_TRUE(Click(menu->mapToGlobal(menu->actionGeometry(then).center())));
            ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
            Settle();
            ASSERT_TRUE(RightClick(at));
            ASSERT_TRUE(tometest::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000))
                << "no menu opened again";
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* a : menu->actions()) {
                if (a->text().remove(QLatin1Char('&')) == e.thenClick) {
                    EXPECT_FALSE(a->isEnabled()) << "\"" << e.thenClick.toStdString() << "\" did nothing";
                }
            }
        }
        menu->close();
    } else {
        ExpectSelected(e.selects);
    }
    if (!e.word.empty()) {
        EXPECT_TRUE(tometest::waitUntil([&] { return SelectedWord() == e.word; }, 5000))
            << "selected \"" << SelectedWord() << "\"";
    }
    if (e.follows) {
        EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == ids.target; }, 5000))
            << "the link was not followed; the view shows page " << form->Editor()->MainPageNumber();
    } else if (e.menu.isEmpty() || c.gesture == Gesture::Right) {
        EXPECT_EQ(form->Editor()->MainPageNumber(), cover) << "the gesture left the page";
    }
    if (e.dialog) {
        EXPECT_TRUE(tometest::waitUntil([&] { return properties.answered(); }, 5000)) << "no properties dialog opened";
    } else {
        EXPECT_FALSE(properties.answered()) << "a dialog opened: " << dialogClass.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Places, GesturesOnPlacesTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace gesturesOnPlacesTest
