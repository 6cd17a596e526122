// The main window's popup menus as they open, offscreen on a book whose
// page holds a picture with a zone and a table: where the Insert entries,
// the quick special link and the plug-in link go, the link entries of the
// picture and zone menus for each kind of link, the next-slide entry of the
// page-number popup, a popup whose control a page change freed, and rows or
// columns added with the table itself selected.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uFileDialogs.h"
#include "authoring/uObjectCommands.h"
#include "book/uNXHrecord.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <cstdio>
#include <tuple>
#include <vector>

namespace popupMenusTest {

using namespace authtest;

namespace {

// One zero byte. The count constructor is needed because a "\0" literal converted to std::string
// stops at its first zero and gives an empty string. It is appended to each text below, so the
// stored page data ends with that byte.
const std::string kZero(1, '\0');

// The Insert menu as designed, top to bottom.
const std::vector<std::string> kDesignedInsert = {
    "Simbolo1", "Filesditesto1", "N11", "Immagine1", "Imagemapfloating1", "Imagegalleryphotoalbum1", "Tabella1",
    "Tablefloating1", "Textfloating1", "Corniceindipendente1", "Animazione1", "EmbedpluginactiveX1", "Flash1",
    "Moduli1", "DiPagina1", "Html1", "Annotazioni1", "Html2", "Componentepersonalizzato1", "ComponenteDBlocale1",
    "Indice1", "N20", "PluginText1", "PluginObj1", "Collegamentoautokey1", "Collegamentoautoreferente1",
    "Nuovapagina1", "Ancora1", "Emaillink1", "Collegamento1", "Collegamentospeciale1", "Pluginlink1",
    "Linktoshoppingcart1", "Linktoexternalfile1", "Linktoembeddedfile1", "Collegamentospecialevelocea1",
    "Linktofollowingpage1"};

// Compares by object name, so captions can change without breaking the order tests.
// QMenu::actions() also returns separators and the actions that open submenus, so these take up
// positions too and need their own place in an expected list.
std::vector<std::string> Names(QMenu* menu)
{
    std::vector<std::string> names;
    for (QAction* a : menu->actions())
        names.push_back(a->objectName().toStdString());
    return names;
}

// Lets pending work finish before a test looks at the result. processEvents() does not deliver
// deferred deletions here, so they are sent explicitly. The round is repeated because handling one
// event can post others.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The count lasts for the whole process, not for one test, so a test that reads it sets it to 0
// first.
int& DialogsShown()
{
    static int shown = 0;
    return shown;
}

// Builds a book in memory, saves it, and lets the main window load it from disk, so the tests act
// on objects the window read itself. The members are constructed before the constructor body runs,
// so env.dir can be used for the file and the message box answerer is in place before StartWindow.
class PopupMenusTest : public ::testing::Test, public TBookWindow {
protected:
    PopupMenusTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* first = book.NewObject(TOggettiHel::testoHtml);
        first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno dos tres" + kZero));
        first->SetName("Primera");
        // Two numberings are in use: pages are opened by Index(), while links and the next-slide
        // field refer to objects by GetId(). Mixing them up would aim at another object.
        firstPage = first->Index();

        TNXHoggetto* picture = AddPictureWithZone(book, first->GetId());
        picture->Rec().Set(RecPicture::Align, 255); // floating: a link of its own needs a picture that stands free
        TNXHoggetto* table = AddTable2x2(book);

        // One link of each kind for the picture and zone entries.
        TNXHoggetto* plain = book.NewObject(TOggettiHel::internetLink);
        plain->SetSubtype(RecLink::WebAddress);
        plain->Rec().Set(RecLink::Address, std::string("http://example.org/"));
        TNXHoggetto* special = book.NewObject(TOggettiHel::speclink);
        special->SetSubtype(SpecialLinkShow);
        special->Rec().Set(RecCommand::Target, first->GetId());
        special->Rec().Set(RecCommand::Anchor, -1);
        TNXHoggetto* plugin = book.NewObject(TOggettiHel::speclink);
        plugin->SetSubtype(SpecialLinkPlugin);
        plugin->Rec().Set(RecCommand::Target, -1);
        plugin->Rec().Set(RecCommand::Anchor, -1);
        plugin->SetMemoryData(std::make_unique<TMemoryStream>("efecto\r\n"));
        // Ids are kept, not pointers, because this book is a local that goes away with the
        // constructor while the window works on its own loaded copy. The order matters: Link(1),
        // Link(2) and Link(3) expect plain, special and plug-in.
        linkIds = {plain->GetId(), special->GetId(), plugin->GetId()};

        // The marks place the picture and the table in the text, and the cell texts follow row by
        // row: a1 and b1 are row 0, a2 and b2 row 1. The table test relies on b1 starting at
        // column 1 and a2 at row 1.
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >foto " + MarkOf(*picture) + " fin<Z S0 >"
                                                            + MarkOf(*table)
                                                            + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T>"
                                                            + kZero));
        page->Rec().Set(RecPage::NextSlide, first->GetId());
        objectPage = page->Index();
        const std::string name = S(env.dir + "/popups.nxh");
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        StartWindow(name);
        // The tests start on the page with the picture and the table, since One() can only find
        // controls the editor currently holds.
        Reopen(objectPage);
    }
    ~PopupMenusTest() override
    {
        // The factories are registered by name outside the fixture, so they are removed here to
        // keep one test's dialogs from reaching the next. The names are removed whether or not the
        // test registered them. A test that registers another name must add it to this list.
        for (const char* name : {"TFPropImm", "TFaggInTab", "TFLinkSpec"})
            DialogFactories::Unregister(name);
    }
    template <class C>
    C* One()
    {
        // The search goes through nested children too. Both no match and several matches give
        // null, so the callers' null check also fails when the control would be ambiguous.
        const QList<C*> all = form->Editor()->findChildren<C*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Opens the popup as the page view does for a control.
    void OpenOn(QMenu* popup, QObject* control)
    {
        // The property is set before the signal because the handlers of aboutToShow run inside the
        // emit. Passing the control as QObject* makes the variant hold that type whatever the
        // control's class is. The menu itself is not put on screen.
        popup->setProperty("PopupComponent", QVariant::fromValue(control));
        emit popup->aboutToShow();
    }
    // Kind 0 means no link; kinds 1 to 3 map to linkIds[0] to linkIds[2]. The object is looked up
    // on each call in the book the window has open.
    TNXHoggetto* Link(int kind) { return kind == 0 ? nullptr : form->mainNXHset().FindObjectById(linkIds[kind - 1]); }

    static constexpr uint8_t SpecialLinkShow = 1;
    static constexpr uint8_t SpecialLinkPlugin = 10;
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    int32_t firstPage = -1;
    int32_t objectPage = -1;
    std::vector<int32_t> linkIds;
};

// The entries are a single set of actions that moves between menus when one is about to open. The
// test therefore compares action pointers, not just names, and checks both that the opened menu
// has them and that the previous one lost them.
TEST_F(PopupMenusTest, EachPopupTakesTheInsertEntriesInTheirOrderAndTheInsertMenuTakesThemBack)
{
    QMenu* insert = form->Menu("Inserisci1");
    QMenu* submenu = form->Menu("Inserisci2");
    QAction* quick = form->Item("Collegamentospecialevelocea5");
    QAction* plugin = form->Item("Pluginlink2");
    emit insert->aboutToShow();
    EXPECT_EQ(Names(insert), kDesignedInsert) << "the main menu at the start";

    struct TPlace {
        const char* popup;
        // Zero-based positions in the popup's whole action list. In these popups the plug-in link
        // comes right after the quick link.
        int quickAt, pluginAt;
    };
    const TPlace places[] = {{"PopupMenuCorniceFiglia", 12, 13},
                             {"PopupMenuCorniceUnica", 9, 10},
                             {"PopupMenuTabella", 11, 12},
                             {"PopupSpecLink", 12, 13},
                             {"PopupGenLink", 12, 13}};
    for (const TPlace& place : places) {
        QMenu* popup = form->Popup(place.popup);
        emit popup->aboutToShow();
        const QList<QAction*> entries = popup->actions();
        // Checks against the larger of the two positions, so both subscripts below are in range:
        // with pluginAt 13 the popup needs at least 14 entries.
        ASSERT_GT(entries.size(), place.pluginAt) << place.popup;
        EXPECT_EQ(entries[1], submenu->menuAction()) << place.popup;
        EXPECT_EQ(entries[place.quickAt], quick) << place.popup;
        EXPECT_EQ(entries[place.pluginAt], plugin) << place.popup;
        EXPECT_EQ(Names(submenu), kDesignedInsert) << place.popup << ": the Insert submenu";
        EXPECT_TRUE(insert->actions().isEmpty()) << place.popup << ": one place at a time";
        // Qt allows one action to sit in several menus at once, so finding it in the opened popup
        // does not prove it was moved. The other popups must be checked for its absence.
        for (const char* other : {"PopupMenuCorniceFiglia", "PopupMenuCorniceUnica", "PopupMenuTabella",
                                  "PopupSpecLink", "PopupGenLink"})
            if (std::string(other) != place.popup) {
                EXPECT_FALSE(form->Popup(other)->actions().contains(quick)) << other;
            }

        // Opening the main menu again returns the entries, so each pass starts from the same state
        // and the way back is tested once for each popup.
        emit insert->aboutToShow();
        EXPECT_EQ(Names(insert), kDesignedInsert) << "back in the main menu after " << place.popup;
        EXPECT_TRUE(submenu->actions().isEmpty());
    }
    // The quick-link submenus keep the cover entry first; the recent pages
    // follow their separator, each with its page.
    for (const auto& [menu, cover, separator] :
         {std::tuple{"Collegamentospecialevelocea1", "Copertina2", "N38"},
          std::tuple{"Collegamentospecialevelocea5", "Copertina6", "N50"}}) {
        const QList<QAction*> entries = form->Menu(menu)->actions();
        // Only the cover and the separator are required. With no recent pages the list has exactly
        // two entries and the loop below checks nothing.
        ASSERT_GE(entries.size(), 2) << menu;
        EXPECT_EQ(entries[0]->objectName().toStdString(), cover) << menu;
        EXPECT_EQ(entries[1]->objectName().toStdString(), separator) << menu;
        for (qsizetype i = 2; i < entries.size(); ++i)
            EXPECT_TRUE(entries[i]->data().isValid()) << menu << " entry " << i;
    }

    // The picture menus and the zone popup take only the two link entries.
    const std::tuple<QMenu*, int, int> pictureMenus[] = {
        {form->Popup("PopupMenuImmagine"), 16, 15}, {form->Popup("PopupMenuZona"), 12, 11},
        {form->Menu("Immagine2"), 11, 10}};
    for (const auto& [menu, quickAt, pluginAt] : pictureMenus) { // NOLINT
        // The Insert menu is not opened between these passes, so the two entries go straight from
        // one picture menu to the next. Here the plug-in link comes before the quick link, which
        // is why the size check uses quickAt.
        emit menu->aboutToShow();
        const QList<QAction*> entries = menu->actions();
        ASSERT_GT(entries.size(), quickAt) << menu->objectName().toStdString();
        EXPECT_EQ(entries[quickAt], quick) << menu->objectName().toStdString();
        EXPECT_EQ(entries[pluginAt], plugin) << menu->objectName().toStdString();
    }
    // The page menus' separators are there for their entries.
    for (const char* name : {"N37", "N39", "N50", "N38"})
        EXPECT_NE(form->Item(name), nullptr) << name;
    // The QObject parent decides ownership: as a child of the menu, the separator is deleted
    // together with it.
    EXPECT_EQ(form->Item("N37")->parent(), form->Menu("Vaiapagina1"));
}

TEST_F(PopupMenusTest, PictureAndZoneEntriesFollowTheKindOfLink)
{
    TMyyImage* picture = One<TMyyImage>();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Zones().size(), 1u);
    TMyyZona* zone = picture->Zones()[0];
    // The link properties entries need their dialog.
    DialogFactories::Register("TFLinkSpec", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<QDialog>(parent);
    });
    struct TCase {
        const char* kind;
        bool plain, special, plugin;
    };
    const TCase cases[] = {
        {"no link", false, false, false},
        {"plain link", true, false, false},
        {"special link", false, true, false},
        {"plug-in link", false, false, true},
    };
    // The same number picks the expected row and the link, so the order of cases must match
    // linkIds. For kind 2, cases[2] is the special link and Link(2) looks up linkIds[1].
    for (int kind = 0; kind < 4; ++kind) {
        const TCase& c = cases[kind];
        const bool linked = kind != 0;
        picture->SetLinkObject(Link(kind));
        zone->SetLinkObject(Link(kind));

        OpenOn(form->Popup("PopupMenuImmagine"), picture);
        EXPECT_EQ(form->Item("DefCollImage")->isChecked(), c.plain) << c.kind;
        EXPECT_EQ(form->Item("DefCollSpecImage")->isChecked(), c.special) << c.kind;
        // Pluginlink2 is one action shared by all three menus, so its check mark must be read
        // before the next menu opens and sets it again.
        EXPECT_EQ(form->Item("Pluginlink2")->isChecked(), c.plugin) << c.kind;
        for (const char* name : {"Seguicollegamento2", "Removelink2", "Linkproperties3"})
            EXPECT_EQ(form->Item(name)->isEnabled(), linked) << c.kind << " " << name;

        OpenOn(form->Popup("PopupMenuZona"), zone);
        EXPECT_EQ(form->Item("DefCollZone")->isChecked(), c.plain) << c.kind;
        EXPECT_EQ(form->Item("DefCollSpecZone")->isChecked(), c.special) << c.kind;
        EXPECT_EQ(form->Item("Pluginlink2")->isChecked(), c.plugin) << c.kind;
        for (const char* name : {"SeguiCollZone", "RemovelinkZone", "Linkproperties2"})
            EXPECT_EQ(form->Item(name)->isEnabled(), linked) << c.kind << " " << name;

        // The menu bar's picture menu is given no PopupComponent here; it is tested through the
        // selected control, so the picture has to be selected before the menu opens.
        form->Editor()->SelectControl(picture);
        emit form->Menu("Immagine2")->aboutToShow();
        EXPECT_EQ(form->Item("Definiscicollegamento1")->isChecked(), c.plain) << c.kind;
        EXPECT_EQ(form->Item("Definiscicollegamentospeciale1")->isChecked(), c.special) << c.kind;
        EXPECT_EQ(form->Item("Pluginlink2")->isChecked(), c.plugin) << c.kind;
        for (const char* name : {"Segui1", "Removelink1", "Linkproperties1"})
            EXPECT_EQ(form->Item(name)->isEnabled(), linked) << c.kind << " " << name;
    }
}

TEST_F(PopupMenusTest, ThePageNumberPopupOffersTheNextSlide)
{
    QMenu* popup = form->Popup("PopupMenuChPag");
    QAction* next = form->Item("Vaiaprossimaslide1");
    // This popup is opened without naming a control. The focus is put on the main text box
    // instead, and again before the second opening, after the page has changed.
    form->Editor()->GetMainTextBox()->setFocus();
    emit popup->aboutToShow();
    EXPECT_TRUE(next->isEnabled());
    // The caption carries the target's name and its index after the @. The bytes C3 B3 are the
    // UTF-8 form of an accented o; the escape ends there because the x that follows is not a
    // hexadecimal digit.
    EXPECT_EQ(next->text().toStdString(),
              "A la pr\xC3\xB3xima &diapositiva (Primera @" + std::to_string(firstPage) + ")");
    next->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Editor()->MainPageNumber(), firstPage);

    // The first page has no next slide.
    form->Editor()->GetMainTextBox()->setFocus();
    // The signal is sent again because the entry still holds the state from the previous opening.
    // With no target the caption must drop the bracketed part, not keep the old page name.
    emit popup->aboutToShow();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(next->text().toStdString(), "A la pr\xC3\xB3xima &diapositiva");
}

TEST_F(PopupMenusTest, APictureFreedByAPageChangeIsNoLongerThePopupsPicture)
{
    DialogsShown() = 0;
    DialogFactories::Register("TFPropImm", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        ++DialogsShown();
        return std::make_unique<QDialog>(parent);
    });
    // The refresh comes after the registration so that the entry's state takes the new dialog into
    // account. The entry must be enabled for the test to mean anything: Qt ignores trigger() on a
    // disabled action, and the count of 0 at the end would then prove nothing.
    form->ObjectCommands()->RefreshItems();
    ASSERT_TRUE(form->Item("ProprietaImmag1")->isEnabled());
    TMyyImage* picture = One<TMyyImage>();
    ASSERT_NE(picture, nullptr);
    QMenu* popup = form->Popup("PopupMenuImmagine");
    // A real right click, not OpenOn, so the popup learns its picture the way it does in use.
    QTest::mouseClick(picture, Qt::RightButton, Qt::NoModifier, QPoint(150, 80));
    ASSERT_TRUE(popup->isVisible());
    popup->hide();

    // Another page: the picture control is freed.
    QPointer<TMyyImage> watched(picture);
    form->Editor()->SetMainPageNumber(firstPage);
    Settle();
    // The QPointer turns null only once the control is destroyed. Without this check the entries
    // below might run against a picture that is still alive.
    ASSERT_TRUE(watched.isNull());
    // With nothing selected, the only picture the entries could still act on is the one the popup
    // was opened for.
    form->Editor()->SelectControl(nullptr);
    form->Item("ProprietaImmag1")->trigger();
    form->Item("Img50perc")->trigger();
    form->Item("Seguicollegamento2")->trigger();
    Settle();
    EXPECT_EQ(DialogsShown(), 0) << "no picture to show";
    EXPECT_EQ(form->Editor()->MainPageNumber(), firstPage);
}

TEST_F(PopupMenusTest, RowsAndColumnsAddedWithTheTableSelectedCountFromItsLastRowOrColumn)
{
    struct TCase {
        // As the cases use them, kind is 0 for rows and 1 for columns, and after is 0 for before
        // the last one and 1 for behind it.
        int kind, after, count;
        int rows, cols;
        int a2Row, b1Col; // where the cells "a2" and "b1" end up
    };
    // Each case starts from the 2x2 table. One row before the last gives 3 rows and pushes a2 from
    // row 1 to row 2; two rows after the last give 4 and leave a2 at row 1. Columns work the same
    // way with b1.
    const TCase cases[] = {
        {0, 0, 1, 3, 2, 2, 1}, // one row before the last
        {0, 1, 2, 4, 2, 1, 1}, // two rows after the last
        {1, 0, 1, 2, 3, 1, 2}, // one column before the last
        {1, 1, 1, 2, 3, 1, 1}, // one column after the last
    };
    // Static so that the lambda can read it without a capture. The factory is registered once, and
    // each dialog it makes takes the values of the case being run.
    static TCase current;
    DialogFactories::Register("TFaggInTab", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        struct TAnswering : QDialog {
            using QDialog::QDialog;
            // Returns at once as accepted. The real exec() would wait in a modal loop for a user
            // who is not there.
            int exec() override { return QDialog::Accepted; }
        };
        auto d = std::make_unique<TAnswering>(parent);
        // The properties are the dialog's answers: kind, position and number to add. They are set
        // before the dialog is handed over, since exec() changes nothing.
        d->setProperty("RGtipo", current.kind);
        d->setProperty("RGposiz", current.after);
        d->setProperty("Enum", current.count);
        return d;
    });
    form->ObjectCommands()->RefreshItems();
    for (const TCase& c : cases) {
        // Loads the saved page again, so additions from the previous case do not add up. The table
        // control is then looked up afresh, because the earlier one belonged to the earlier view.
        Reopen(objectPage);
        TMyyTable* table = One<TMyyTable>();
        ASSERT_NE(table, nullptr);
        current = c;
        form->Editor()->SelectControl(table);
        form->Item("BaggInTab")->trigger();
        Settle();
        // The failure text joins the two numbers: 01 means rows added after the last, 10 means
        // columns added before it.
        EXPECT_EQ(table->GetRowCount(), c.rows) << c.kind << c.after;
        EXPECT_EQ(table->GetColCount(), c.cols) << c.kind << c.after;
        ASSERT_NE(table->CellBox(c.a2Row, 0), nullptr);
        EXPECT_EQ(Texts(table->CellBox(c.a2Row, 0)), "a2|") << c.kind << c.after;
        ASSERT_NE(table->CellBox(0, c.b1Col), nullptr);
        EXPECT_EQ(Texts(table->CellBox(0, c.b1Col)), "b1|") << c.kind << c.after;
    }
}

TEST_F(PopupMenusTest, ALocalDatabaseObjectSaysItHasNoDialog)
{
    TNXHoggetto* param = form->mainNXHset().NewObject(TOggettiHel::dbloc);
    // The answer is queued before the call because the message box comes up inside it.
    boxes.answerNext(platform::msgresult::Ok);
    form->ObjectCommands()->EditObjectProperties(param, nullptr);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Esta versi\xC3\xB3n no apoya componentes locales de DB.");
}

TEST_F(PopupMenusTest, SavingThePictureFileWritesItsImageUnderTheChosenName)
{
    // A book whose picture shows a stored PNG image.
    QByteArray png;
    {
        // The encoded bytes are kept in png, both to store in the book and to compare with the
        // written file at the end.
        QImage dot(4, 3, QImage::Format_RGB32);
        dot.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(dot.save(&buffer, "PNG"));
    }
    TNXHset book;
    book.NewBook();
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    // A full path with a folder, so that the dialog's proposed name and extension can be seen to
    // be taken from its last part.
    image->Rec().Set(RecImage::FileName, std::string("C:\\fotos\\Flor.png"));
    image->Rec().Set(RecImage::Width, 4);
    image->Rec().Set(RecImage::Height, 3);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = AddPictureWithZone(book, -1);
    // The picture refers to its image by Index(), unlike the links, which use ids.
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    picture->Rec().Set(RecPicture::Align, 255);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >foto " + MarkOf(*picture) + kZero));
    const int32_t pageIndex = page->Index();
    // file is set first because Reopen is passed only a page index.
    file = S(env.dir + "/imagen.nxh");
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    Reopen(pageIndex);

    TFileDialogRequest asked;
    const std::string target = S(env.dir + "/copia.png");
    // Takes the place of the file dialog: it keeps the request for the checks below and answers
    // with the target path. It must be installed before the entry is triggered.
    SetFileDialogRunner([&](const TFileDialogRequest& request) {
        asked = request;
        return TFileDialogAnswer{true, target, 1};
    });
    TMyyImage* shown = One<TMyyImage>();
    ASSERT_NE(shown, nullptr);
    form->Editor()->SelectControl(shown);
    form->Item("Saveas1")->trigger();
    SetFileDialogRunner(nullptr);
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.fileName, "Flor.png") << "without its folder";
    EXPECT_EQ(asked.defaultExt, "png");
    QFile written(QString::fromStdString(target));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compares the stored bytes, not decoded pixels, so an image that merely looks the same is not
    // enough.
    EXPECT_EQ(written.readAll(), png);
}

TEST_F(PopupMenusTest, AWindowCommandsPopupGoesToThePageItRefersTo)
{
    // A window command in the text of a page, referring to a special link
    // that shows the first page.
    TNXHset book;
    book.NewBook();
    TNXHoggetto* first = book.NewObject(TOggettiHel::testoHtml);
    first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >destino" + kZero));
    TNXHoggetto* show = book.NewObject(TOggettiHel::speclink);
    show->SetSubtype(1);
    show->Rec().Set(RecCommand::Target, first->GetId());
    show->Rec().Set(RecCommand::Anchor, -1);
    TNXHoggetto* command = book.NewObject(TOggettiHel::shortObj);
    command->SetSubtype(13);
    // The command does not name the page itself. It refers to the link by id, and the link's
    // Target holds the page's id, so the popup entry has to follow two steps.
    command->Rec().Set(RecMarker::Reference, show->GetId());
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >abrir " + MarkOf(*command) + kZero));
    const int32_t firstIndex = first->Index(), pageIndex = page->Index();
    file = S(env.dir + "/ventana.nxh");
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    Reopen(pageIndex);

    TMyyBelPanel* panel = One<TMyyBelPanel>();
    ASSERT_NE(panel, nullptr);
    QAction* popupEntry = form->Item("Vaiapaginariferita1");
    QAction* menuEntry = form->Item("Vaiapaginariferita2");
    // Opened on the text box first and on the panel next, so the test also shows that visibility
    // is worked out anew at each opening.
    OpenOn(form->Popup("PopupMenuSemplice"), form->Editor()->GetMainTextBox());
    EXPECT_FALSE(popupEntry->isVisible()) << "a text box refers to no page";
    EXPECT_FALSE(menuEntry->isVisible());
    OpenOn(form->Popup("PopupMenuSemplice"), panel);
    EXPECT_TRUE(popupEntry->isVisible());
    EXPECT_FALSE(menuEntry->isVisible()) << "only the popup's entry for a window command";
    // The entry acts on the control of the latest opening, which is the panel.
    popupEntry->trigger();
    Settle();
    EXPECT_EQ(form->Editor()->MainPageNumber(), firstIndex);
}

} // namespace

} // namespace popupMenusTest
