// A link made and saved earlier is changed through its "Propiedades del
// enlace..." after the program starts again: a special link on a word of
// the page, on a word in a table cell, on a picture in the text and on a
// clickable zone, reached through each entry that offers its properties
// (the link's own pop-up menu, Formato > "Enlace y propiedades...", the
// Imágen menu, the picture's and the zone's pop-up menus), is given each
// kind of the special-links dialog; a plain link to a page on a word is
// given another page. The change marks the book and the page changed,
// Guardar stores it, and after a new start the link is read back with its
// new kind and name and is followed.
#include "AuthoringWindow.h"
#include "LinkPlacesBook.h"
#include "PopupMenus.h"

#include "RecordingLinkLauncher.h"
#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3datiFinestra.h"
#include "dialogs/u3linkSpecF.h"
#include "foundation/KoSpin.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace linkPropertiesTest {

using namespace authwin;

// Where the link is and the entry its properties are asked from.
enum class Source { Word, Cell, WordFormatMenu, Picture, PicturePopup, Zone };
// What the properties make of it: a plain link to another page, or a
// special link of a tab (and choice) of the special-links dialog.
enum class Kind { Page, Normal, NewWindow, Frame, Window, Popup, Anchor, Close, Other };

const char* Name(Source s)
{
    switch (s) {
    case Source::Word: return "Word";
    case Source::Cell: return "Cell";
    case Source::WordFormatMenu: return "WordFormatMenu";
    case Source::Picture: return "Picture";
    case Source::PicturePopup: return "PicturePopup";
    case Source::Zone: return "Zone";
    }
    return "?";
}
const char* Name(Kind k)
{
    switch (k) {
    case Kind::Page: return "PageLink";
    case Kind::Normal: return "Normal";
    case Kind::NewWindow: return "NewWindow";
    case Kind::Frame: return "Frame";
    case Kind::Window: return "Window";
    case Kind::Popup: return "Popup";
    case Kind::Anchor: return "Anchor";
    case Kind::Close: return "Close";
    case Kind::Other: return "Other";
    }
    return "?";
}

struct Case {
    Source source;
    Kind kind;
};

bool IsText(Source s) { return s == Source::Word || s == Source::Cell || s == Source::WordFormatMenu; }
bool IsPicture(Source s) { return s == Source::Picture || s == Source::PicturePopup; }

std::vector<Case> AllCases()
{
    std::vector<Case> all;
    for (Source s : {Source::Word, Source::Cell, Source::WordFormatMenu, Source::Picture, Source::PicturePopup,
                     Source::Zone})
        for (Kind k : {Kind::Page, Kind::Normal, Kind::NewWindow, Kind::Frame, Kind::Window, Kind::Popup,
                       Kind::Anchor, Kind::Close, Kind::Other}) {
            // A plain link's properties are those of its text: a picture or
            // a zone offers them for special links only, and the Format
            // menu's entry edits the special link at the caret.
            if (k == Kind::Page && (s == Source::WordFormatMenu || !IsText(s)))
                continue;
            all.push_back({s, k});
        }
    return all;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(Name(info.param.source)) + "_" + Name(info.param.kind);
}

struct BookIds {
    int32_t cover = -1, target = -1, other = -1; // page indexes
    int32_t targetId = 0, otherId = 0, hojaId = 0, mapaId = 0;
};

// The cover "uno": a paragraph with the word "palabra", a picture "hoja"
// in the text, a picture "mapa" with one zone, a 2 x 2 table, an anchor
// and a last line. The pages "destino" and "tercera" are link targets.
std::string WriteBook(const QString& file, BookIds& ids)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Propiedades de enlaces"));

    const tometest::TLinkPlaces places = tometest::AddLinkPlaces(book);

    TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
    anchor->SetSubtype(14);
    anchor->Rec().Set(RecMarker::Reference, 0);

    TNXHoggetto* cover = tometest::AddLinkPlacesCover(book, places, "ancla " + authtest::MarkOf(*anchor) + " aqui");
    TNXHoggetto* target = tometest::AddLinkTargetPage(book);
    TNXHoggetto* other = tometest::AddTitledPage(book, "tercera", "<Z S0 >la tercera pagina");
    // The zone links to the third page until the test links it anew (a
    // zone without a link is an empty slot).
    ZoneRecords::Write(places.mapa->Rec(), 0, {other->GetId(), 10, 10, 40, 20});

    ids.cover = cover->Index();
    ids.target = target->Index();
    ids.other = other->Index();
    ids.targetId = target->GetId();
    ids.otherId = other->GetId();
    ids.hojaId = places.hoja->GetId();
    ids.mapaId = places.mapa->GetId();
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// Every message box that opens while the object lives is answered (OK,
// else No, else its escape) and its text kept.
class BoxesSeen {
public:
    BoxesSeen() : answer_(Match(), [this](QWidget* w) { Take(w); }) {}
    std::vector<std::string> texts;
    std::string All() const
    {
        std::string all;
        for (const std::string& t : texts)
            all += "[" + t + "] ";
        return all;
    }

private:
    static tometest::ModalAnswer::Match Match()
    {
        return [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; };
    }
    void Take(QWidget* w)
    {
        auto* box = qobject_cast<QMessageBox*>(w);
        texts.push_back(box->text().toStdString());
        if (!tometest::clickBoxButton(box, QMessageBox::Ok) && !tometest::clickBoxButton(box, QMessageBox::No))
            box->reject();
        next_ = std::make_unique<tometest::ModalAnswer>(Match(), [this](QWidget* x) { Take(x); });
    }
    tometest::ModalAnswer answer_;
    std::unique_ptr<tometest::ModalAnswer> next_;
};

class LinkPropertiesTest : public AuthoringWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    LinkPropertiesTest() : AuthoringWindowTest("linkprops") {}
    ~LinkPropertiesTest() override { SetLinkLauncher(nullptr); }

    void SetUp() override
    {
        SetLinkLauncher(&launcher);
        OpenWindowOn(WriteBook(env.dir + "/propiedades.nxh", ids));
        form->resize(1200, 900);
        QCoreApplication::processEvents();
    }

    // A new start of the program on the saved book.
    void StartAgain()
    {
        form.reset();
        QCoreApplication::processEvents();
        StartWindow(file);
        form->resize(1200, 900);
        Reopen();
        ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the main window was not shown again";
        ASSERT_EQ(form->Editor()->MainPageNumber(), ids.cover);
    }

    // "hoja" is 60 x 40, "mapa" 200 x 100.
    TMyyImage* PictureOf(int32_t id)
    {
        const int width = id == ids.hojaId ? tometest::kHojaWidth : tometest::kMapaWidth;
        return tometest::ShownPictureOfWidth(form->Editor(), width);
    }
    TMyyZona* Zone()
    {
        TMyyImage* mapa = PictureOf(ids.mapaId);
        return mapa && !mapa->Zones().empty() ? mapa->Zones().front() : nullptr;
    }
    using Place = tometest::TWordPlace;
    Place TextPlace(Source s)
    {
        if (s == Source::Cell)
            return tometest::FirstCellWord(form->Editor()); // "uno"
        return tometest::CoverWord(Box());                  // "palabra"
    }
    // Double-clicks the word, as a mouse does.
    void SelectWord(const Place& p)
    {
        ASSERT_NO_FATAL_FAILURE(tometest::DoubleClickWordAt(p));
        ASSERT_EQ(form->Editor()->SelectedControl(), p.box);
    }
    // Puts the caret into the word with a click.
    void ClickInto(const Place& p)
    {
        ASSERT_NE(p.box, nullptr);
        QTest::mouseClick(p.box, Qt::LeftButton, Qt::NoModifier, tometest::PointIn(p));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == p.box; }, 5000));
    }

    void ClickPicture()
    {
        TMyyImage* picture = PictureOf(ids.hojaId);
        ASSERT_NE(picture, nullptr);
        QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == picture; }, 5000))
            << "the click did not select the picture";
    }
    void ClickZone()
    {
        TMyyZona* zone = Zone();
        ASSERT_NE(zone, nullptr);
        QTest::mouseClick(zone, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == zone; }, 5000))
            << "the click did not select the zone";
    }

    // The first link, as the author made it: a special link "Normal", "en
    // la ventana corriente, remplaza la página-origen" to "destino", or a
    // plain link to "destino", accepted with "Ok, pero no se salta ahora".
    void MakeFirstLink(Source s, bool plain)
    {
        tometest::ModalAnswer special(tometest::modalOf<TFLinkSpec>(), [](QWidget* w) {
            auto* d = qobject_cast<TFLinkSpec*>(w);
            d->PageControl1->setCurrentWidget(d->TSnormal);
            d->RGnormal->SetItemIndex(1);
            QCoreApplication::processEvents();
            QTest::mouseClick(d->BOk, Qt::LeftButton);
        });
        tometest::ModalAnswer target(tometest::modalOf<TFCollega>(), [this](QWidget* w) {
            auto* d = qobject_cast<TFCollega*>(w);
            ChoosePage(*d, ids.targetId);
            QTest::mouseClick(d->BokNotChange, Qt::LeftButton);
        });
        if (IsText(s)) {
            SelectWord(TextPlace(s));
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", plain ? "Enlace" : "Enlace Especial"}));
        } else if (IsPicture(s)) {
            ClickPicture();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Definir enlace especial"}));
        } else {
            ClickZone();
            if (HasFatalFailure())
                return;
            tometest::ChooseFromPopup(form->Popup("PopupMenuZona"), Zone(), QPoint(5, 5), "DefCollSpecZone");
        }
        ASSERT_TRUE(tometest::waitUntil([&] { return target.answered() && !QApplication::activeModalWidget(); }, 8000))
            << "the link target dialog did not open";
        EXPECT_EQ(special.answered(), !plain);
    }

    void ChoosePage(TFCollega& d, int32_t id)
    {
        d.PageControl1->setCurrentWidget(d.TSlinkInterno);
        tometest::waitUntil([&] { return d.NXHListViewPag->topLevelItemCount() > 0; }, 5000);
        d.NXHListViewPag->SelectObject(id);
        d.NXHListViewPagClick();
        QCoreApplication::processEvents();
    }

    // Asks for the properties of the source's link through its entry.
    void AskProperties(Source s, bool plain)
    {
        switch (s) {
        case Source::Word:
        case Source::Cell: {
            const Place p = TextPlace(s);
            ClickInto(p);
            if (HasFatalFailure())
                return;
            tometest::ChooseFromPopup(form->Popup(plain ? "PopupGenLink" : "PopupSpecLink"), p.box, tometest::PointIn(p),
                                      plain ? "Editafile1" : "Proprietcollegamento1");
            break;
        }
        case Source::WordFormatMenu:
            ClickInto(TextPlace(s));
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Enlace y propiedades"}));
            break;
        case Source::Picture:
            ClickPicture();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Propiedades del enlace"}));
            break;
        case Source::PicturePopup:
            ClickPicture();
            if (HasFatalFailure())
                return;
            tometest::ChooseFromPopup(form->Popup("PopupMenuImmagine"), PictureOf(ids.hojaId), QPoint(20, 20), "Linkproperties3");
            break;
        case Source::Zone:
            ClickZone();
            if (HasFatalFailure())
                return;
            tometest::ChooseFromPopup(form->Popup("PopupMenuZona"), Zone(), QPoint(5, 5), "Linkproperties2");
            break;
        }
    }

    // Sets the special-links dialog on the kind's tab and presses OK.
    static void AnswerSpecial(TFLinkSpec& d, Kind k)
    {
        switch (k) {
        case Kind::Normal:
            d.PageControl1->setCurrentWidget(d.TSnormal);
            d.RGnormal->SetItemIndex(0);
            break;
        case Kind::NewWindow:
            d.PageControl1->setCurrentWidget(d.TSnormal);
            d.RGnormal->SetItemIndex(2);
            break;
        case Kind::Frame:
            d.PageControl1->setCurrentWidget(d.TScornice);
            d.EditNome->setText(QStringLiteral("otra"));
            break;
        case Kind::Window:
            d.PageControl1->setCurrentWidget(d.TSfinestra);
            d.RGpopup->SetItemIndex(0);
            d.DatiFinPanel1->SetNomeText(QStringLiteral("ventana"));
            break;
        case Kind::Popup:
            d.PageControl1->setCurrentWidget(d.TSfinestra);
            d.RGpopup->SetItemIndex(1);
            d.DatiFinPanel1->SetNomeText(QStringLiteral("emergente"));
            break;
        case Kind::Anchor:
            d.PageControl1->setCurrentWidget(d.TSancora);
            d.Eancora->setText(QStringLiteral("0"));
            break;
        case Kind::Close:
            d.PageControl1->setCurrentWidget(d.TSchiudiFinestra);
            d.Echiudif->setEditText(QString());
            if (!d.CBchiudi->isChecked())
                QTest::mouseClick(d.CBchiudi, Qt::LeftButton, Qt::NoModifier, QPoint(4, d.CBchiudi->height() / 2));
            break;
        case Kind::Other:
            d.PageControl1->setCurrentWidget(d.TSvarie);
            d.RGvarie->SetItemIndex(2); // the next page
            break;
        case Kind::Page: break;
        }
        QCoreApplication::processEvents();
        if (!d.BOk->isEnabled()) {
            ADD_FAILURE() << "the special-links dialog's OK is disabled";
            d.reject();
            return;
        }
        QTest::mouseClick(d.BOk, Qt::LeftButton);
    }

    // The link that the source carries now.
    TNXHoggetto* LinkAtSource(Source s)
    {
        if (IsPicture(s)) {
            TMyyImage* p = PictureOf(ids.hojaId);
            if (!p)
                return nullptr;
            // A picture in the text carries its link on its character.
            p->UpdateObjectHint();
            return p->LinkObject();
        }
        if (s == Source::Zone)
            return Zone() ? Zone()->LinkObject() : nullptr;
        const Place p = TextPlace(s);
        if (!p.box)
            return nullptr;
        p.box->SetSelection(TNXHcharPos{p.paragraph, p.character + 2}, TNXHcharPos{p.paragraph, p.character + 2});
        return p.box->GetTextAttributes()->GetLink();
    }

    // What the link must be after the change, or how it differs.
    std::string CheckLink(TNXHoggetto* link, Kind k)
    {
        if (!link)
            return "no link";
        if (k == Kind::Page)
            return link->GetId() == ids.otherId ? "" : "links to object " + std::to_string(link->GetId());
        if (link->Type() != T(TOggettiHel::speclink))
            return "not a special link (type " + std::to_string(link->Type()) + ")";
        const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
        struct Want {
            int subtype, display;
            std::string name;
            int anchor;
        };
        const Want want = [&]() -> Want {
            switch (k) {
            case Kind::Normal: return {SpecialLink::LinkToTarget, 5, "", -99};
            case Kind::NewWindow: return {SpecialLink::LinkToTarget, 3, "", -99};
            case Kind::Frame: return {SpecialLink::LinkToTarget, 1, "otra", -99};
            case Kind::Window: return {SpecialLink::LinkToTarget, 2, "ventana", -99};
            case Kind::Popup: return {SpecialLink::LinkToTarget, 4, "emergente", -99};
            case Kind::Anchor: return {SpecialLink::LinkToTarget, 6, "", 0};
            case Kind::Close: return {SpecialLink::CloseWindow, -1, "", -2};
            default: return {5, -1, "", -99};
            }
        }();
        std::string wrong;
        if (r.Subtype != want.subtype)
            wrong += "subtype " + std::to_string(r.Subtype) + "; ";
        if (want.display >= 0 && r.Display != want.display)
            wrong += "display " + std::to_string(r.Display) + "; ";
        if (!want.name.empty() && r.Name != want.name)
            wrong += "name \"" + r.Name + "\"; ";
        if (want.anchor != -99 && r.Anchor != want.anchor)
            wrong += "anchor " + std::to_string(r.Anchor) + "; ";
        // The target stays the page the link was made to.
        if (want.subtype == SpecialLink::LinkToTarget && want.display != 6) {
            TNXHoggetto* target = form->mainNXHset().FindObjectById(r.Target);
            if (!target || target->GetId() != ids.targetId)
                wrong += "target " + std::to_string(r.Target) + "; ";
        }
        return wrong;
    }

    // Follows the source's link as a user does.
    void Follow(Source s)
    {
        if (IsText(s)) {
            ClickInto(TextPlace(s));
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Seguir enlace (doble click)"}));
        } else if (IsPicture(s)) {
            ClickPicture();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Seguir enlace"}));
        } else {
            ClickZone();
            if (HasFatalFailure())
                return;
            tometest::ChooseFromPopup(form->Popup("PopupMenuZona"), Zone(), QPoint(5, 5), "SeguiCollZone");
        }
        QCoreApplication::processEvents();
    }

    QString Panel(int i) { return form->StatusPanel(i) ? form->StatusPanel(i)->text() : QString(); }

    tometest::RecordingLinkLauncher launcher;
    BookIds ids;
};

TEST_P(LinkPropertiesTest, TheChangedLinkIsSavedReadBackAndFollowed)
{
    const Case c = GetParam();
    const bool plain = c.kind == Kind::Page;

    // The first link, saved; the program starts again.
    {
        BoxesSeen boxes;
        MakeFirstLink(c.source, plain);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(boxes.texts.empty()) << "boxes while linking: " << boxes.All();
    }
    ASSERT_EQ(form->Editor()->MainPageNumber(), ids.cover);
    ASSERT_TRUE(form->IsModified()) << "the first link did not change the book";
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 8000)) << "Guardar left the book changed";
    StartAgain();
    if (HasFatalFailure())
        return;
    {
        TNXHoggetto* first = LinkAtSource(c.source);
        ASSERT_NE(first, nullptr) << "the first link was not saved";
        if (plain) {
            ASSERT_EQ(first->GetId(), ids.targetId) << "the first link is not the one the author made";
        } else {
            ASSERT_EQ(first->Type(), T(TOggettiHel::speclink));
            ASSERT_EQ(TSpecialLinkRecord::Read(first->Rec()).Display, 0) << "the first link is not the one the author made";
        }
    }
    ASSERT_FALSE(form->IsModified());

    // Its properties changed.
    {
        BoxesSeen boxes;
        std::unique_ptr<tometest::ModalAnswer> special, target;
        if (plain) {
            // A link to a page of the book is edited here alone: the link
            // dialog opens on it at once.
            target = std::make_unique<tometest::ModalAnswer>(tometest::modalOf<TFCollega>(), [this](QWidget* w) {
                auto* d = qobject_cast<TFCollega*>(w);
                ChoosePage(*d, ids.otherId);
                QTest::mouseClick(d->BOk, Qt::LeftButton);
            });
        } else {
            special = std::make_unique<tometest::ModalAnswer>(tometest::modalOf<TFLinkSpec>(), [k = c.kind](QWidget* w) {
                AnswerSpecial(*qobject_cast<TFLinkSpec*>(w), k);
            });
        }
        AskProperties(c.source, plain);
        if (HasFatalFailure())
            return;
        for (auto* answer : {special.get(), target.get()})
            if (answer) {
                ASSERT_TRUE(tometest::waitUntil([&] { return answer->answered(); }, 8000))
                    << "a dialog of the link's properties did not open";
            }
        ASSERT_TRUE(tometest::waitUntil([] { return !QApplication::activeModalWidget(); }, 8000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.texts.empty()) << "boxes while changing the link: " << boxes.All();
    }
    if (form->Editor()->MainPageNumber() != ids.cover) {
        form->Editor()->SetMainPageNumber(ids.cover);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(form->IsModified()) << "the changed link does not mark the book changed";
    EXPECT_EQ(Panel(1).toStdString(), "HY modificado");
    EXPECT_EQ(Panel(2).toStdString(), "P modificado");
    EXPECT_EQ(CheckLink(LinkAtSource(c.source), c.kind), "") << "the link in the window after the change";

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 8000)) << "Guardar left the book changed";
    StartAgain();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(CheckLink(LinkAtSource(c.source), c.kind), "") << "the link read back from the saved book";

    // Followed as the new kind says.
    BoxesSeen boxes;
    Follow(c.source);
    if (HasFatalFailure())
        return;
    switch (c.kind) {
    case Kind::Page:
        EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == ids.other; }, 5000))
            << "following the link shows page " << form->Editor()->MainPageNumber();
        break;
    case Kind::Normal:
    case Kind::NewWindow:
    case Kind::Frame:
    case Kind::Window:
    case Kind::Popup:
        // While the book is edited, a link that shows a page shows it in
        // the editor, whatever window or frame it names.
        EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == ids.target; }, 5000))
            << "following the link shows page " << form->Editor()->MainPageNumber();
        break;
    case Kind::Close:
        EXPECT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 5000)) << "the link closed nothing";
        if (!boxes.texts.empty()) {
            EXPECT_NE(boxes.texts.front().find("Cierre ventana"), std::string::npos) << boxes.All();
        }
        break;
    case Kind::Anchor:
    case Kind::Other:
        EXPECT_EQ(form->Editor()->MainPageNumber(), ids.cover);
        break;
    }
    QCoreApplication::processEvents();
    for (const std::string& t : boxes.texts) {
        EXPECT_EQ(t.find("Error"), std::string::npos) << "following reported: " << t;
        EXPECT_EQ(t.find("Problem"), std::string::npos) << "following reported: " << t;
        EXPECT_EQ(t.find("Sin definir"), std::string::npos) << "following reported: " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(EachSourceAndKind, LinkPropertiesTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace linkPropertiesTest
