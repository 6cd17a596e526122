// The link entries of a picture and of its zones, as a user meets them:
// without a link, "Seguir enlace", "Borrar el enlace" and "Propiedades del
// enlace..." are offered neither in the "Imágen" menu nor in the picture's
// pop-up menu, and the book saved holds no new link; a zone right-clicked
// at once (no left click before) is the object of its pop-up's commands,
// so "Propiedades del enlace..." opens the special-links dialog on the
// zone's link.
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_image.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

namespace pictureLinkEntriesTest {

using namespace authwin;

namespace {

// The cover: a line of text and a 40 x 30 picture, in the text or standing
// free; the picture has one zone, linked to the book's other page when
// zoneLinked.
std::string WriteBook(const QString& file, bool freeStanding, bool zoneLinked)
{
    TNXHset book;
    book.NewBook();
    QByteArray png;
    {
        QImage leaf(40, 30, QImage::Format_RGB32);
        leaf.fill(Qt::darkGreen);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        leaf.save(&buffer, "PNG");
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, std::string("hoja.png"));
    image->Rec().Set(RecImage::Width, 40);
    image->Rec().Set(RecImage::Height, 30);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* target = book.NewObject(TOggettiHel::testoHtml);
    target->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >destino" + std::string(1, '\0')));
    const int32_t zoneLink = zoneLinked ? target->GetId() : -1;
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, zoneLink);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    picture->Rec().Set(RecPicture::Width, 120);
    picture->Rec().Set(RecPicture::Height, 90);
    if (freeStanding)
        picture->Rec().Set(RecPicture::Align, 255);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >texto de la tapa<Z S0 >antes " + authtest::MarkOf(*picture)
                                                        + " despues<Z S0 >fin" + std::string(1, '\0')));
    book.Header().Set(BookHdr::CoverPage, page->Index());
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The link objects (text links and special links) that a book holds.
int LinkObjects(TNXHset& book)
{
    int count = 0;
    for (TOggettiHel type : {TOggettiHel::internetLink, TOggettiHel::speclink})
        for (int32_t i = 0; i < book.ObjectCount(static_cast<int>(type)); ++i)
            if (TNXHoggetto* o = book.FindObject(static_cast<int>(type), i); o && !o->IsFree())
                ++count;
    return count;
}

bool IsSpecialLinksDialog(QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) == QLatin1String("TFLinkSpec");
}

} // namespace

class PictureLinkEntriesTest : public AuthoringWindowTest {
protected:
    PictureLinkEntriesTest() : AuthoringWindowTest("picturelinks") {}

    void Open(bool freeStanding, bool zoneLinked)
    {
        OpenWindowOn(WriteBook(env.dir + "/fotos.nxh", freeStanding, zoneLinked));
        form->resize(1100, 800);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible(); })) << "no picture shown";
    }
    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.isEmpty() ? nullptr : all.front();
    }
    TMyyZona* Zone()
    {
        TMyyImage* picture = Picture();
        return picture && picture->Zones().size() == 1 ? picture->Zones()[0] : nullptr;
    }
    void ClickText()
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, 3});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(p.x + 1, p.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }, 5000))
            << "the click into the text did not select the text box";
    }
    // Opens the pop-up menu with a right click on the widget at that point,
    // notes which of the named entries are enabled and, when `choose` is
    // given, chooses that entry with the keyboard; else closes the menu.
    std::map<std::string, bool> RightClick(QWidget* on, QPoint at, const char* popupName,
                                           const std::vector<const char*>& entries, const char* choose = nullptr)
    {
        std::map<std::string, bool> enabled;
        QMenu* popup = form->Popup(popupName);
        EXPECT_NE(popup, nullptr) << popupName;
        if (!popup)
            return enabled;
        bool opened = false;
        const QMetaObject::Connection shown = QObject::connect(popup, &QMenu::aboutToShow, popup, [&] {
            opened = true;
            QMetaObject::invokeMethod(
                popup,
                [&, popup] {
                    for (const char* name : entries)
                        enabled[name] = form->Item(name) && form->Item(name)->isEnabled();
                    selectedWhileOpen = form->Editor()->SelectedControl();
                    if (choose)
                        for (QAction* a : popup->actions())
                            if (a->objectName() == QLatin1String(choose))
                                popup->setActiveAction(a);
                    QTest::keyClick(popup, choose ? Qt::Key_Return : Qt::Key_Escape);
                },
                Qt::QueuedConnection);
        });
        QTest::mouseClick(on, Qt::RightButton, Qt::NoModifier, at);
        EXPECT_TRUE(tometest::waitUntil([&] { return opened && !popup->isVisible(); }, 10000))
            << popupName << " did not open and close";
        QObject::disconnect(shown);
        return enabled;
    }
    // The page view's selected object while the last pop-up was open.
    QWidget* selectedWhileOpen = nullptr;
    // The book as saved, read again.
    std::unique_ptr<TNXHset> SavedBook()
    {
        EXPECT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        auto saved = std::make_unique<TNXHset>();
        EXPECT_TRUE(saved->SetNXHFileName(file));
        return saved;
    }
};

// A picture without a link, in the text or standing free: the menu and
// the pop-up offer no entry for a link that is not there, and nothing
// makes one.
TEST_F(PictureLinkEntriesTest, APictureWithoutLinkOffersNoLinkEntries)
{
    for (const bool freeStanding : {false, true}) {
        SCOPED_TRACE(freeStanding ? "picture standing free" : "picture in the text");
        Open(freeStanding, false);
        ClickText();
        QTest::mouseClick(Picture(), Qt::LeftButton, {}, QPoint(100, 80));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Picture(); }, 5000))
            << "the click did not select the picture";

        // Whatever the entries open is noted and closed.
        int dialogs = 0;
        tometest::ModalAnswer special(IsSpecialLinksDialog, [&](QWidget* w) {
            ++dialogs;
            static_cast<QDialog*>(w)->reject();
        });
        QString said;
        tometest::ModalAnswer box(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });

        // The "Imágen" menu: the entries are there, and cannot be chosen.
        for (const char* entry : {"Seguir enlace", "Borrar el enlace", "Propiedades del enlace"}) {
            ASSERT_NE(tometest::findMenuAction(form.get(), {QString::fromUtf8("Imágen"), entry}), nullptr) << entry;
            EXPECT_FALSE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), entry}))
                << "\"" << entry << "\" is offered for a picture without a link";
            QCoreApplication::processEvents();
        }
        // The picture's pop-up, opened with the right button.
        const auto offered = RightClick(Picture(), QPoint(100, 80), "PopupMenuImmagine",
                                        {"Seguicollegamento2", "Removelink2", "Linkproperties3", "DefCollSpecImage"});
        for (const char* name : {"Seguicollegamento2", "Removelink2", "Linkproperties3"})
            EXPECT_FALSE(offered.count(name) && offered.at(name)) << name << " is offered in the pop-up";
        EXPECT_TRUE(offered.count("DefCollSpecImage") && offered.at("DefCollSpecImage"))
            << "a special link can no longer be defined";
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs, 0) << "an entry opened the special-links dialog";
        EXPECT_FALSE(box.answered()) << said.toStdString();

        // Saved and read again: the picture still has no link.
        std::unique_ptr<TNXHset> saved = SavedBook();
        EXPECT_EQ(LinkObjects(*saved), 0) << "a link was made";
        TNXHoggetto* picture = saved->FindObject(static_cast<int>(TOggettiHel::immagineNew), 0);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Rec().Get(RecPicture::WholeLink), -1);
        form.reset();
    }
}

// A zone right-clicked without a left click first: its pop-up's commands
// work on it. "Definir enlace especial..." opens the special-links dialog
// for a new link, "Propiedades del enlace..." is offered for its link and
// says nothing; the zone is the selected object.
TEST_F(PictureLinkEntriesTest, TheRightButtonMakesTheZoneTheObjectOfItsPopup)
{
    Open(true, true);
    const struct {
        const char* entry;
        int dialogKind; // the special-links dialog's kind; -1: no dialog
    } cases[] = {
        {"DefCollSpecZone", 0},
        {"Linkproperties2", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ClickText();
        TMyyZona* zone = Zone();
        ASSERT_NE(zone, nullptr);
        ASSERT_TRUE(tometest::waitUntil([&] { return zone->isVisible(); }));
        ASSERT_NE(zone->LinkObject(), nullptr);

        int kind = -1;
        tometest::ModalAnswer special(IsSpecialLinksDialog, [&](QWidget* w) {
            kind = w->property("Kind").toInt();
            static_cast<QDialog*>(w)->reject();
        });
        QString said;
        tometest::ModalAnswer box(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
        const auto offered = RightClick(zone, QPoint(5, 5), "PopupMenuZona", {c.entry}, c.entry);
        ASSERT_TRUE(offered.count(c.entry) && offered.at(c.entry)) << "not offered for a linked zone";
        EXPECT_EQ(selectedWhileOpen, zone) << "the zone is not the selected object of its pop-up";
        if (c.dialogKind >= 0) {
            EXPECT_TRUE(tometest::waitUntil([&] { return special.answered() || box.answered(); }, 10000))
                << "the entry opened nothing";
            EXPECT_TRUE(special.answered()) << "no special-links dialog";
            EXPECT_EQ(kind, c.dialogKind);
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(box.answered()) << "the zone's entry said: " << said.toStdString();
    }

    // Saved and read again: the zone keeps its link to the other page, and
    // nothing new came.
    std::unique_ptr<TNXHset> saved = SavedBook();
    EXPECT_EQ(LinkObjects(*saved), 0);
    TNXHoggetto* picture = saved->FindObject(static_cast<int>(TOggettiHel::immagineNew), 0);
    ASSERT_NE(picture, nullptr);
    auto* cover = dynamic_cast<TNXHtesto*>(saved->FindObject(0, saved->Header().Get(BookHdr::CoverPage)));
    ASSERT_NE(cover, nullptr);
    TNXHoggetto* link = cover->ResolveId(ZoneRecords::Read(picture->Rec(), 0).linkId);
    ASSERT_NE(link, nullptr) << "the zone lost its link";
    EXPECT_EQ(link->Type(), static_cast<int>(TOggettiHel::testoHtml));
    EXPECT_NE(link, cover);
}

} // namespace pictureLinkEntriesTest
