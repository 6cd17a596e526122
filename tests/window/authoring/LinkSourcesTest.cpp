// Every kind of link from every place a link can start, as an author makes
// it: a word of a paragraph, a whole picture, a clickable zone of a
// picture, a word in a table cell and a word of the page that a floating
// frame shows (reached through "Editar..." of the frame's menu). Each link
// kind goes through its own command and dialog (the link target dialog on
// its page, address and embedded-file tabs, the self-referring link, the
// special-links dialog on each of its tabs) and is accepted with each OK
// button the dialog offers. The book is then saved, the program starts
// again, the book is read back, and the link found where it was put and
// followed.
#include "AuthoringWindow.h"
#include "LinkPlacesBook.h"
#include "PopupMenus.h"

#include "RecordingLinkLauncher.h"
#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3datiFinestra.h"
#include "dialogs/uFiles.h"
#include "foundation/KoSpin.h"
#include "dialogs/u3linkSpecF.h"
#include "convert/u3ScegliApriHtml.h"
#include "book/uNXHListView.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace linkSourcesTest {

using namespace authwin;

enum class Source { Word, Picture, Zone, Cell, FramePage };
enum class Kind { Page, Address, File, Self, Anchor, Normal, Window, Frame, Close, Other };
enum class Button { Ok, OkNoJump };

const char* Name(Source s)
{
    switch (s) {
    case Source::Word: return "Word";
    case Source::Picture: return "Picture";
    case Source::Zone: return "Zone";
    case Source::Cell: return "Cell";
    case Source::FramePage: return "FramePage";
    }
    return "?";
}
const char* Name(Kind k)
{
    switch (k) {
    case Kind::Page: return "Page";
    case Kind::Address: return "Address";
    case Kind::File: return "File";
    case Kind::Self: return "Self";
    case Kind::Anchor: return "Anchor";
    case Kind::Normal: return "SpecialNormal";
    case Kind::Window: return "SpecialWindow";
    case Kind::Frame: return "SpecialFrame";
    case Kind::Close: return "SpecialClose";
    case Kind::Other: return "SpecialOther";
    }
    return "?";
}

struct Case {
    Source source;
    Kind kind;
    Button button;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(Name(info.param.source)) + "_" + Name(info.param.kind) + "_"
           + (info.param.button == Button::Ok ? "Ok" : "OkNoJump");
}

// The kinds chosen in the link target dialog, where a second OK button
// ("Ok, pero no se salta ahora") is offered on the page tab.
bool ChosenInTargetDialog(Kind k)
{
    return k == Kind::Page || k == Kind::Normal || k == Kind::Window || k == Kind::Frame;
}
bool IsSpecial(Kind k) { return k >= Kind::Anchor; }
bool IsTextSource(Source s) { return s == Source::Word || s == Source::Cell || s == Source::FramePage; }

std::vector<Case> AllCases()
{
    std::vector<Case> all;
    for (Source s : {Source::Word, Source::Picture, Source::Zone, Source::Cell, Source::FramePage})
        for (Kind k : {Kind::Page, Kind::Address, Kind::File, Kind::Self, Kind::Anchor, Kind::Normal, Kind::Window,
                       Kind::Frame, Kind::Close, Kind::Other}) {
            all.push_back({s, k, Button::Ok});
            if (ChosenInTargetDialog(k))
                all.push_back({s, k, Button::OkNoJump});
        }
    return all;
}

const char* const kAddress = "http://example.org/guia";
const char* const kFileName = "nota.txt";

struct BookIds {
    int32_t cover = -1, target = -1, framed = -1; // page indexes
    int32_t targetId = 0, fileId = 0, addressId = 0, hojaId = 0, mapaId = 0;
};

// The cover "uno": a paragraph with the word "palabra", a picture "hoja"
// in the text, a picture "mapa" with one zone, a 2 x 2 table, a floating
// frame showing the page "marco", and a last line. The page "destino" is
// the target of the page links. An embedded file and an address wait in
// the book's collections.
std::string WriteBook(const QString& file, BookIds& ids)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Cruce de enlaces"));

    const tometest::TLinkPlaces places = tometest::AddLinkPlaces(book);

    TNXHoggetto* frame = tometest::AddFloatingFrame(book);
    TObjectRecord& r = frame->Rec();

    TNXHoggetto* cover = tometest::AddLinkPlacesCover(book, places, "marco " + authtest::MarkOf(*frame));
    TNXHoggetto* target = tometest::AddLinkTargetPage(book);
    TNXHoggetto* framed = tometest::AddTitledPage(book, "marco", "<Z S0 >texto del marco visible<Z S0 >otra linea");
    // The zone links to the frame's page until the test links it anew (a
    // zone without a link is an empty slot).
    ZoneRecords::Write(places.mapa->Rec(), 0, {framed->GetId(), 10, 10, 40, 20});
    r.Set(RecFloatingFrame::HolderPage, cover->Index());
    r.Set(RecFloatingFrame::Page, framed->Index());

    // The embedded file, taken into the collection from disk as the link
    // dialog's "Agregar" does.
    const QString notePath = QFileInfo(file).absolutePath() + "/" + kFileName;
    {
        QFile note(notePath);
        EXPECT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("una nota\r\n");
    }
    TNXHoggetto* embedded = book.AddEmbeddedFile(authtest::S(notePath));
    EXPECT_NE(embedded, nullptr);
    embedded->Rec().Set(RecFile::RunWithoutAsking, 0); // its box "run ... without asking" unticked
    std::unique_ptr<TNXHoggetto> address = book.CreateLinkObject(kAddress);
    address->Register(-1);
    TNXHoggetto* registered = address.release();

    ids.cover = cover->Index();
    ids.target = target->Index();
    ids.framed = framed->Index();
    ids.targetId = target->GetId();
    ids.fileId = embedded->GetId();
    ids.addressId = registered->GetId();
    ids.hojaId = places.hoja->GetId();
    ids.mapaId = places.mapa->GetId();
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// Every message box that opens while the object lives is answered "No"
// (else its escape) and its text kept.
class BoxesSeen {
public:
    BoxesSeen()
        : answer_(
              [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
              [this](QWidget* w) { Take(w); })
    {
    }
    std::vector<std::string> texts;
    std::string All() const
    {
        std::string all;
        for (const std::string& t : texts)
            all += "[" + t + "] ";
        return all;
    }

private:
    void Take(QWidget* w)
    {
        auto* box = qobject_cast<QMessageBox*>(w);
        texts.push_back(box->text().toStdString());
        if (!tometest::clickBoxButton(box, QMessageBox::No) && !tometest::clickBoxButton(box, QMessageBox::Cancel)
            && !tometest::clickBoxButton(box, QMessageBox::Ok))
            box->reject();
        // The next box is answered too.
        next_ = std::make_unique<tometest::ModalAnswer>(
            [](QWidget* x) { return qobject_cast<QMessageBox*>(x) != nullptr; }, [this](QWidget* x) { Take(x); });
    }
    tometest::ModalAnswer answer_;
    std::unique_ptr<tometest::ModalAnswer> next_;
};

class LinkSourcesTest : public AuthoringWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    LinkSourcesTest() : AuthoringWindowTest("linksources") {}
    ~LinkSourcesTest() override { SetLinkLauncher(nullptr); }

    void SetUp() override
    {
        SetLinkLauncher(&launcher);
        OpenWindowOn(WriteBook(env.dir + "/cruce.nxh", ids));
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
    }

    // The pictures are told apart by their size: "hoja" is 60 x 40, "mapa"
    // 200 x 100 (a save may give objects new ids).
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
    TMyyFloating* Floating()
    {
        const QList<TMyyFloating*> all = form->Editor()->findChildren<TMyyFloating*>();
        return all.isEmpty() ? nullptr : all.front();
    }

    // The text box that holds the source word, its paragraph and the first
    // character of the word.
    using Place = tometest::TWordPlace;
    Place TextPlace(Source s)
    {
        switch (s) {
        case Source::Word: return tometest::CoverWord(Box()); // "palabra"
        case Source::Cell: return tometest::FirstCellWord(form->Editor()); // "uno"
        case Source::FramePage: return {Box(), 0, 10}; // "marco"
        default: return {};
        }
    }

    // For the frame's page: "Editar..." of the floating frame's menu, after
    // a click on the frame, shows its page in the editor.
    void GoToFramedPage()
    {
        TMyyFloating* frame = Floating();
        ASSERT_NE(frame, nullptr) << "no floating frame on the cover";
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == frame; }, 5000))
            << "the click did not select the floating frame";
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Marco flotante", "Editar"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == ids.framed; }, 5000))
            << "the editor does not show the frame's page: " << form->Editor()->MainPageNumber();
        QCoreApplication::processEvents();
    }

    // Double-clicks the word, as a mouse does.
    void SelectWord(const Place& p)
    {
        ASSERT_NO_FATAL_FAILURE(tometest::DoubleClickWordAt(p));
        ASSERT_EQ(form->Editor()->SelectedControl(), p.box) << "the word's text box is not the selected control";
    }
    // Puts the caret into the word with a click.
    void ClickInto(const Place& p)
    {
        ASSERT_NE(p.box, nullptr);
        QTest::mouseClick(p.box, Qt::LeftButton, Qt::NoModifier, tometest::PointIn(p));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == p.box; }, 5000));
    }

    void ClickPicture(TMyyImage* picture, QPoint at)
    {
        ASSERT_NE(picture, nullptr);
        QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }

    // Opens the zone's pop-up menu with the right button and chooses the
    // entry by its name.
    void ZonePopup(const char* entry)
    {
        TMyyZona* zone = Zone();
        ASSERT_NE(zone, nullptr) << "no zone on the picture (picture " << (PictureOf(ids.mapaId) ? "shown" : "missing")
                                 << ")";
        QTest::mouseClick(zone, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCoreApplication::processEvents();
        tometest::ChooseFromPopup(form->Popup("PopupMenuZona"), zone, QPoint(5, 5), entry);
    }

    // Selects the source and runs the command that makes a link of the
    // kind (its dialogs answered by answers made before).
    void RunLinkCommand(Source s, Kind k)
    {
        if (s == Source::FramePage)
            GoToFramedPage();
        if (IsTextSource(s)) {
            SelectWord(TextPlace(s));
            if (::testing::Test::HasFatalFailure())
                return;
            const char* item = k == Kind::Self ? "Enlace Autoreferenciado" : IsSpecial(k) ? "Enlace Especial" : "Enlace";
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", item})) << "Insertar > " << item;
        } else if (s == Source::Picture) {
            ClickPicture(PictureOf(ids.hojaId), QPoint(20, 20));
            ASSERT_TRUE(tometest::clickMenu(form.get(),
                                            {QString::fromUtf8("Imágen"), IsSpecial(k) ? "Definir enlace especial" : "Definir enlace"}));
        } else {
            ASSERT_NO_FATAL_FAILURE(ZonePopup(IsSpecial(k) ? "DefCollSpecZone" : "DefCollZone"));
        }
        QCoreApplication::processEvents();
    }

    // Answers the link target dialog: the tab of the kind, its entry, then
    // the button.
    std::unique_ptr<tometest::ModalAnswer> AnswerTarget(Kind k, Button b)
    {
        return std::make_unique<tometest::ModalAnswer>(tometest::modalOf<TFCollega>(), [this, k, b](QWidget* w) {
            auto* d = qobject_cast<TFCollega*>(w);
            auto done = [d] { d->reject(); };
            switch (k) {
            case Kind::Address:
                d->PageControl1->setCurrentWidget(d->TSinternet);
                tometest::waitUntil([&] { return d->NXHListViewInt->topLevelItemCount() > 0; }, 5000);
                d->NXHListViewInt->SelectObject(ids.addressId);
                break;
            case Kind::Anchor:
                // Choosing the anchor: the number, on the page shown.
                d->EditAncor->setText(QStringLiteral("1"));
                break;
            case Kind::File:
                d->PageControl1->setCurrentWidget(d->TSzip);
                d->PageControlZip->setCurrentWidget(d->TSalbum);
                tometest::waitUntil([&] { return d->NXHListViewZip->topLevelItemCount() > 0; }, 5000);
                d->NXHListViewZip->SelectObject(ids.fileId);
                break;
            default:
                d->PageControl1->setCurrentWidget(d->TSlinkInterno);
                tometest::waitUntil([&] { return d->NXHListViewPag->topLevelItemCount() > 0; }, 5000);
                d->NXHListViewPag->SelectObject(ids.targetId);
                d->NXHListViewPagClick();
                break;
            }
            QCoreApplication::processEvents();
            QPushButton* button = b == Button::Ok ? d->BOk : d->BokNotChange;
            if (!button->isVisible() || !button->isEnabled()) {
                ADD_FAILURE() << "the link target dialog's button " << button->text().toStdString()
                              << " is not offered (visible " << button->isVisible() << ")";
                done();
                return;
            }
            QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    // Answers the special-links dialog on the kind's tab.
    std::unique_ptr<tometest::ModalAnswer> AnswerSpecial(Kind k)
    {
        return std::make_unique<tometest::ModalAnswer>(tometest::modalOf<TFLinkSpec>(), [k](QWidget* w) {
            auto* d = qobject_cast<TFLinkSpec*>(w);
            switch (k) {
            case Kind::Anchor:
                d->PageControl1->setCurrentWidget(d->TSancora);
                d->Eancora->setText(QStringLiteral("1"));
                break;
            case Kind::Normal:
                d->PageControl1->setCurrentWidget(d->TSnormal);
                break;
            case Kind::Window:
                d->PageControl1->setCurrentWidget(d->TSfinestra);
                d->DatiFinPanel1->SetNomeText(QStringLiteral("ventana"));
                break;
            case Kind::Frame:
                d->PageControl1->setCurrentWidget(d->TScornice);
                d->EditNome->setText(QStringLiteral("lateral"));
                break;
            case Kind::Close:
                d->PageControl1->setCurrentWidget(d->TSchiudiFinestra);
                d->Echiudif->setEditText(QStringLiteral("ayuda"));
                break;
            default:
                d->PageControl1->setCurrentWidget(d->TSvarie);
                d->RGvarie->SetItemIndex(2); // the next page
                break;
            }
            QCoreApplication::processEvents();
            if (!d->BOk->isEnabled()) {
                ADD_FAILURE() << "the special-links dialog's OK is disabled";
                d->reject();
                return;
            }
            QTest::mouseClick(d->BOk, Qt::LeftButton);
        });
    }

    // The link that the source carries now.
    TNXHoggetto* LinkAtSource(Source s)
    {
        if (s == Source::Picture || s == Source::Zone) {
            if (!tometest::waitUntil([&] { return PictureOf(s == Source::Picture ? ids.hojaId : ids.mapaId); }, 5000))
                ADD_FAILURE() << "the picture is not shown";
        }
        if (s == Source::Picture) {
            TMyyImage* p = PictureOf(ids.hojaId);
            if (!p)
                return nullptr;
            // A picture in the text carries its link on its character; the
            // picture reads it from there.
            p->UpdateObjectHint();
            return p->LinkObject();
        }
        if (s == Source::Zone)
            return Zone() ? Zone()->LinkObject() : nullptr;
        Place p = TextPlace(s);
        if (!p.box)
            return nullptr;
        p.box->SetSelection(TNXHcharPos{p.paragraph, p.character + 2}, TNXHcharPos{p.paragraph, p.character + 2});
        return p.box->GetTextAttributes()->GetLink();
    }

    // What the link must be, or a text that says how it differs.
    std::string CheckLink(TNXHoggetto* link, Kind k)
    {
        if (!link)
            return "no link";
        const int type = link->Type();
        auto special = [&](uint8_t subtype, int display) -> std::string {
            if (type != static_cast<int>(TOggettiHel::speclink))
                return "not a special link (type " + std::to_string(type) + ")";
            const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
            if (r.Subtype != subtype)
                return "special link of subtype " + std::to_string(r.Subtype);
            if (display >= 0 && r.Display != display)
                return "special link shown as " + std::to_string(r.Display);
            return "";
        };
        switch (k) {
        case Kind::Page:
            return link->GetId() == ids.targetId ? "" : "links to object " + std::to_string(link->GetId());
        case Kind::Address:
            return type == static_cast<int>(TOggettiHel::internetLink) && link->GetName() == kAddress
                       ? ""
                       : "address link to \"" + link->GetName() + "\"";
        case Kind::File:
            return link->GetId() == ids.fileId ? "" : "file link to object " + std::to_string(link->GetId());
        case Kind::Self:
            return type == static_cast<int>(TOggettiHel::internetLink) && link->GetName().rfind(selfWord, 0) == 0
                       ? ""
                       : "self link to \"" + link->GetName() + "\"";
        case Kind::Anchor: return special(SpecialLink::LinkToTarget, 6);
        case Kind::Normal: return special(SpecialLink::LinkToTarget, -1);
        case Kind::Window: return special(SpecialLink::LinkToTarget, -1);
        case Kind::Frame: return special(SpecialLink::LinkToTarget, 1);
        case Kind::Close: return special(2, -1);
        case Kind::Other: return special(5, -1);
        }
        return "?";
    }

    // Follows the source's link as a user does.
    void Follow(Source s)
    {
        if (IsTextSource(s)) {
            ClickInto(TextPlace(s));
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Seguir enlace (doble click)"}));
        } else if (s == Source::Picture) {
            ClickPicture(PictureOf(ids.hojaId), QPoint(20, 20));
            ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Seguir enlace"}));
        } else {
            ASSERT_NO_FATAL_FAILURE(ZonePopup("SeguiCollZone"));
        }
        QCoreApplication::processEvents();
    }

    tometest::RecordingLinkLauncher launcher;
    BookIds ids;
    std::string selfWord;
};

TEST_P(LinkSourcesTest, IsKeptSavedAndFollowed)
{
    const Case c = GetParam();
    if (c.kind == Kind::Self && !IsTextSource(c.source))
        GTEST_SKIP() << "the self-referring link is made from selected text only: a picture or a zone has no "
                        "text to refer to";

    const bool onFramedPage = c.source == Source::FramePage;
    const int32_t sourcePage = onFramedPage ? ids.framed : ids.cover;
    // The special anchor link needs an anchor on the page: one is put
    // there first, through Insertar > Ancla at the end of the page's
    // first line.
    if (c.kind == Kind::Anchor) {
        if (onFramedPage)
            GoToFramedPage();
        const Place first{Box(), 0, 0};
        ClickInto(first);
        QTest::keyClick(Box(), Qt::Key_End);
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Ancla"}));
        // The new anchor shows and takes the focus, as the user sees.
        ASSERT_TRUE(tometest::waitUntil([] { return qobject_cast<TMyyBelPanel*>(QApplication::focusWidget()); }, 5000))
            << "the new anchor did not take the focus";
        QCoreApplication::processEvents();
        if (onFramedPage) {
            form->Editor()->SetMainPageNumber(ids.cover);
            QCoreApplication::processEvents();
        }
    }

    BoxesSeen boxes;
    std::unique_ptr<tometest::ModalAnswer> special, target;
    if (IsSpecial(c.kind))
        special = AnswerSpecial(c.kind);
    if (c.kind == Kind::Page || c.kind == Kind::Address || c.kind == Kind::File || c.kind == Kind::Anchor
        || (IsSpecial(c.kind) && ChosenInTargetDialog(c.kind)))
        target = AnswerTarget(c.kind, c.button);

    RunLinkCommand(c.source, c.kind);
    if (HasFatalFailure())
        return;
    if (special) {
        EXPECT_TRUE(tometest::waitUntil([&] { return special->answered(); }, 8000)) << "no special-links dialog";
    }
    if (target) {
        EXPECT_TRUE(tometest::waitUntil([&] { return target->answered(); }, 8000)) << "no link target dialog";
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts.empty()) << "boxes while linking: " << boxes.All();

    // OK on the page tab of the editor's own link dialog shows the target.
    const bool jumps = c.kind == Kind::Page && c.button == Button::Ok;
    EXPECT_TRUE(tometest::waitUntil(
        [&] { return form->Editor()->MainPageNumber() == (jumps ? ids.target : sourcePage); }, 5000))
        << "the editor shows page " << form->Editor()->MainPageNumber();
    EXPECT_TRUE(form->IsModified()) << "the book is not marked changed after the link";

    // The word the self link refers to is the selection it was made on.
    if (c.kind == Kind::Self)
        selfWord = c.source == Source::Cell ? "uno" : c.source == Source::Word ? "palabra" : "marco";
    if (jumps) {
        form->Editor()->SetMainPageNumber(sourcePage);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(CheckLink(LinkAtSource(c.source), c.kind), "") << "the link on the source before saving";

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 8000)) << "Guardar left the book changed";
    EXPECT_TRUE(boxes.texts.empty()) << "boxes while saving: " << boxes.All();

    StartAgain();
    if (HasFatalFailure())
        return;
    if (onFramedPage)
        GoToFramedPage();
    ASSERT_EQ(form->Editor()->MainPageNumber(), sourcePage);
    TNXHoggetto* link = LinkAtSource(c.source);
    const std::string wrong = CheckLink(link, c.kind);
    ASSERT_EQ(wrong, "") << "the link read back from the saved book";

    // Followed: a page link shows its page, an address or a file goes to
    // the desktop, and nothing says it failed.
    launcher.calls.clear();
    std::string filesLabel;
    auto files = std::make_unique<tometest::ModalAnswer>(tometest::modalOf<TFFiles>(), [&](QWidget* w) {
        filesLabel = qobject_cast<TFFiles*>(w)->LabelFile->text().toStdString();
        qobject_cast<QDialog*>(w)->reject();
    });
    Follow(c.source);
    if (HasFatalFailure())
        return;
    switch (c.kind) {
    case Kind::Page:
    case Kind::Normal:
        EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == ids.target; }, 5000))
            << "following the link shows page " << form->Editor()->MainPageNumber();
        break;
    case Kind::Address:
        EXPECT_TRUE(tometest::waitUntil([&] { return !launcher.calls.empty(); }, 5000)) << "the address was not opened";
        if (!launcher.calls.empty()) {
            EXPECT_EQ(launcher.calls.front(), std::string("open ") + kAddress);
        }
        break;
    case Kind::File:
        // Nothing set for the extension: the embedded-file dialog asks.
        EXPECT_TRUE(tometest::waitUntil([&] { return files->answered(); }, 5000))
            << "following the file link did not offer the file";
        EXPECT_NE(filesLabel.find(kFileName), std::string::npos) << filesLabel;
        break;
    case Kind::Anchor:
        EXPECT_EQ(form->Editor()->MainPageNumber(), sourcePage) << "the anchor is on the page that holds the link";
        break;
    default:
        break;
    }
    QCoreApplication::processEvents();
    for (const std::string& t : boxes.texts)
        EXPECT_EQ(t.find("Error"), std::string::npos) << "following reported: " << t;
    for (const std::string& t : boxes.texts)
        EXPECT_EQ(t.find("Problem"), std::string::npos) << "following reported: " << t;
}

INSTANTIATE_TEST_SUITE_P(EachSourceAndKind, LinkSourcesTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace linkSourcesTest
