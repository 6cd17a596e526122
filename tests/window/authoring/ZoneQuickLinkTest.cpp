// The picture of the examples book's objects page, its clickable zones
// and the link commands that act on one of them: the quick link to a page
// ("Enlace especial rápida a") taken by a selected zone from the zone's
// pop-up menu and from the Imágen menu (and by the whole picture, from the
// Imágen menu), saved, read back after a new start and followed; and the
// toolbar's "Enlace al área de click", offered for a zone only.
#include "AuthoringWindow.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3CollegaF.h"
#include "pageview/uNXHvisu_image.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace zoneQuickLinkTest {

using namespace authwin;

// The examples book's pages that the cases use.
constexpr int32_t kStyles = 2;  // "Los estilos del libro"
constexpr int32_t kObjects = 5; // the picture with its zones
// The number after the @ is the same 2 as kStyles, so the two change together. The pop-up route
// compares this text with the entry's whole text once its & marks are taken out.
const char* const kStylesEntry = "Los estilos del libro (@2)";

// A point of the picture inside its first zone, and one in no zone.
const QPoint kInZone(40, 40);
// Both points are in the picture's own coordinates; a click on a zone has to convert them first.
const QPoint kOutsideZones(120, 80);

// What is selected before the command, and which menu gives it: the first two select the zone, the
// last the whole picture.
enum class Way { ZonePopup, ZoneImageMenu, PictureImageMenu };

// The result becomes the last part of the test's name, where GoogleTest takes only letters, digits
// and underscores. The "?" is reached by no listed value.
const char* Name(Way w)
{
    switch (w) {
    case Way::ZonePopup: return "ZonePopup";
    case Way::ZoneImageMenu: return "ZoneImageMenu";
    case Way::PictureImageMenu: return "PictureImageMenu";
    }
    return "?";
}

// Each test starts from a newly written examples book opened at the objects page. The helpers
// check with ASSERT, which leaves only the helper itself, so a test that must not go on after a
// failed helper asks HasFatalFailure().
class ZoneQuickLinkTest : public AuthoringWindowTest {
protected:
    ZoneQuickLinkTest() : AuthoringWindowTest("zonequick") {}

    void SetUp() override
    {
        file = authtest::S(env.dir + "/ejemplos.nxh");
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
        OpenOnObjects();
    }

    // Serves both the first start and the reopening after a save, so what is read back has gone
    // through the same steps as at the start.
    void OpenOnObjects()
    {
        StartWindow(file);
        Reopen(kObjects);
        ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the main window was not shown";
        ASSERT_EQ(form->Editor()->MainPageNumber(), kObjects);
        // childAt() finds visible children only, so a result from ZoneAt() also means that the
        // zone is already shown and can be clicked.
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && ZoneAt(kInZone); }))
            << "no picture with its zones shown";
    }

    // Searched anew on each call, because the widgets of a closed window are gone. Null unless
    // there is exactly one picture, so that a second one fails the test instead of being picked by
    // chance.
    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Takes a point in picture coordinates. Null when there is no single picture, when no child
    // lies there, or when the child is not a zone.
    TMyyZona* ZoneAt(QPoint at)
    {
        TMyyImage* picture = Picture();
        return picture ? qobject_cast<TMyyZona*>(picture->childAt(at)) : nullptr;
    }

    void SelectZone()
    {
        TMyyZona* zone = ZoneAt(kInZone);
        ASSERT_NE(zone, nullptr);
        // The click is given to the zone widget, so the point is moved into its coordinates: for a
        // zone placed at 10, 10 the point 40, 40 becomes 30, 30.
        QTest::mouseClick(zone, Qt::LeftButton, Qt::NoModifier, zone->mapFrom(Picture(), kInZone));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == zone; }, 5000))
            << "the click did not select the zone";
    }
    void SelectPicture()
    {
        TMyyImage* picture = Picture();
        ASSERT_NE(picture, nullptr);
        // The click below is handed to the picture widget itself, even where a child would cover
        // the point. This check makes it stand for a real click on the bare picture.
        ASSERT_EQ(ZoneAt(kOutsideZones), nullptr);
        QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, kOutsideZones);
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == picture; }, 5000))
            << "the click did not select the picture";
    }

    // Right-clicks the zone, opens the pop-up's quick-link submenu with the
    // keyboard and chooses the page's entry there.
    void QuickLinkFromZonePopup(const char* entry)
    {
        TMyyZona* zone = ZoneAt(kInZone);
        ASSERT_NE(zone, nullptr);
        QMenu* popup = form->Popup("PopupMenuZona");
        ASSERT_NE(popup, nullptr);
        struct TState {
            bool opened = false, chosen = false;
            std::string missing;
        };
        // Shared by the queued steps, which can still run after this function has given up
        // waiting; locals captured by reference would be gone by then.
        auto state = std::make_shared<TState>();
        // Connected before the right click, as the steps have to run from the event loop while the
        // menu is open, even if the click returns only once it has closed.
        const QMetaObject::Connection c = QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, entry, state] {
            // aboutToShow comes before the menu is on the screen. Queuing the step puts it off
            // until the menu is shown and can take keys.
            QMetaObject::invokeMethod(
                popup,
                [popup, entry, state] {
                    state->opened = true;
                    QAction* quick = nullptr;
                    // A hidden or disabled entry counts as missing, since a user could not choose
                    // it either.
                    for (QAction* a : popup->actions())
                        if (a->objectName() == QLatin1String("Collegamentospecialevelocea5") && a->isVisible()
                            && a->isEnabled())
                            quick = a;
                    QMenu* sub = quick ? quick->menu() : nullptr;
                    if (!sub) {
                        state->missing = "no quick-link submenu in the zone's pop-up";
                        // Closing the pop-up ends the wait below at once; the reason in missing is
                        // then reported there.
                        popup->close();
                        return;
                    }
                    // Connected before the key that opens the submenu, and for one showing only,
                    // so it needs no disconnecting.
                    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, entry, state] {
                        QMetaObject::invokeMethod(
                            sub,
                            [sub, entry, state] {
                                for (QAction* a : sub->actions())
                                    if (a->text().remove('&') == QString::fromUtf8(entry) && a->isEnabled()) {
                                        sub->setActiveAction(a);
                                        state->chosen = true;
                                    }
                                if (!state->chosen)
                                    state->missing = std::string("no entry ") + entry;
                                // Return triggers the active entry and closes the whole chain of
                                // menus. Escape closes just the submenu, so a second one goes to
                                // the pop-up left open.
                                QTest::keyClick(sub, state->chosen ? Qt::Key_Return : Qt::Key_Escape);
                                if (!state->chosen)
                                    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
                            },
                            Qt::QueuedConnection);
                    }, Qt::SingleShotConnection);
                    popup->setActiveAction(quick);
                    QTest::keyClick(popup, Qt::Key_Right);
                },
                Qt::QueuedConnection);
        });
        QTest::mouseClick(zone, Qt::RightButton, Qt::NoModifier, zone->mapFrom(Picture(), kInZone));
        // A pop-up not yet shown is invisible too; opened tells that state from one that has been
        // shown and closed.
        const bool closed = tometest::waitUntil([&] { return state->opened && !popup->isVisible(); }, 8000);
        QObject::disconnect(c);
        ASSERT_TRUE(closed) << "the zone's pop-up did not open and close";
        // Checked before chosen, so that a failure prints which entry was not found.
        ASSERT_EQ(state->missing, "");
        ASSERT_TRUE(state->chosen);
        QCoreApplication::processEvents();
    }
};

class ZoneQuickLinkCase : public ZoneQuickLinkTest, public ::testing::WithParamInterface<Way> {};

TEST_P(ZoneQuickLinkCase, TheQuickLinkGoesOnTheSelectedZoneOrPictureAndIsSavedAndFollowed)
{
    const Way way = GetParam();
    const bool zone = way != Way::PictureImageMenu;
    TNXHoggetto* otherZoneLink = nullptr;
    // Kept as an id and not as a pointer, because the window is destroyed and the book read again
    // before the comparison. The id stands for one other zone, and -1 for a zone without a link.
    for (TMyyZona* z : Picture()->Zones())
        if (z != ZoneAt(kInZone))
            otherZoneLink = z->LinkObject();
    const int32_t otherZoneTarget = otherZoneLink ? otherZoneLink->GetId() : -1;

    std::vector<std::string> said;
    // Accepts every message box, so that none blocks the run, and keeps its text; a box during the
    // quick link fails the test further down.
    auto boxes = std::make_unique<tometest::ModalAnswer>(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
        said.push_back(static_cast<QMessageBox*>(w)->text().toStdString());
        static_cast<QMessageBox*>(w)->accept();
    });
    if (zone)
        SelectZone();
    else
        SelectPicture();
    if (HasFatalFailure())
        return;
    if (way == Way::ZonePopup)
        QuickLinkFromZonePopup(kStylesEntry);
    else
        ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"),
                                                     QString::fromUtf8("Enlace especial rápida a  to"), kStylesEntry}));
    if (HasFatalFailure())
        return;
    QCoreApplication::processEvents();
    EXPECT_TRUE(said.empty()) << "the quick link said: " << (said.empty() ? "" : said.front());
    // Setting the link must not follow it: the page shown stays 5.
    EXPECT_EQ(form->Editor()->MainPageNumber(), kObjects);
    EXPECT_TRUE(form->IsModified()) << "the book is not marked changed";

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 8000)) << "Guardar left the book changed";
    // The window goes before the book is opened again, so the link checked below can only come
    // from the file. Widget and object pointers taken earlier must not be used from here on.
    form.reset();
    QCoreApplication::processEvents();
    OpenOnObjects();
    if (HasFatalFailure())
        return;

    // Read back: a special link that shows the page, on the zone or the
    // picture; the other zone keeps its own link.
    TNXHoggetto* link = zone ? ZoneAt(kInZone)->LinkObject() : nullptr;
    if (!zone) {
        Picture()->ApplyObject();
        link = Picture()->LinkObject();
    }
    ASSERT_NE(link, nullptr) << "the saved book has no link there";
    // The type is settled first, as the record read next has meaning only for a special link.
    ASSERT_EQ(link->Type(), T(TOggettiHel::speclink));
    const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
    EXPECT_EQ(r.Subtype, SpecialLink::LinkToTarget);
    EXPECT_EQ(r.Display, 0);
    EXPECT_EQ(r.Anchor, -1);
    // Target holds an object's id and not a page number, so the object is looked up and its index
    // compared with kStyles.
    TNXHoggetto* target = form->mainNXHset().FindObjectById(r.Target);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsPage() && target->Index() == kStyles);
    for (TMyyZona* z : Picture()->Zones())
        if (z != ZoneAt(kInZone)) {
            EXPECT_EQ(z->LinkObject() ? z->LinkObject()->GetId() : -1, otherZoneTarget) << "the other zone's link";
        }

    // Followed.
    if (zone) {
        SelectZone();
        if (HasFatalFailure())
            return;
        TMyyZona* z = ZoneAt(kInZone);
        QMenu* popup = form->Popup("PopupMenuZona");
        // Set up before the click and queued, as for the quick link; Return then triggers the
        // entry made active.
        const QMetaObject::Connection c = QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] {
            QMetaObject::invokeMethod(
                popup,
                [popup] {
                    for (QAction* a : popup->actions())
                        if (a->objectName() == QLatin1String("SeguiCollZone") && a->isEnabled())
                            popup->setActiveAction(a);
                    QTest::keyClick(popup, Qt::Key_Return);
                },
                Qt::QueuedConnection);
        });
        QTest::mouseClick(z, Qt::RightButton, Qt::NoModifier, z->mapFrom(Picture(), kInZone));
        // The result is not checked here: whether the link was followed is decided by the page
        // shown at the end.
        tometest::waitUntil([&] { return !popup->isVisible(); }, 5000);
        QObject::disconnect(c);
    } else {
        SelectPicture();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Seguir enlace"}));
    }
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == kStyles; }, 5000))
        << "following the link shows page " << form->Editor()->MainPageNumber();
}

INSTANTIATE_TEST_SUITE_P(EachWay, ZoneQuickLinkCase,
                         ::testing::Values(Way::ZonePopup, Way::ZoneImageMenu, Way::PictureImageMenu),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(Name(info.param)); });

// "Enlace al área de click" is offered exactly while a zone is selected:
// not for the whole picture, nor after going back to it from a zone.
TEST_F(ZoneQuickLinkTest, TheZoneLinkButtonIsOfferedForAZoneOnly)
{
    QAction* button = form->Item("LinkZone");
    ASSERT_NE(button, nullptr);
    SelectPicture();
    EXPECT_FALSE(button->isEnabled()) << "offered with the whole picture selected";
    // A click on the disabled button opens no dialog and changes nothing.
    {
        // The block ends the life of this answerer, so it cannot take the dialog that is expected
        // later for the zone.
        bool opened = false;
        tometest::ModalAnswer wrong(tometest::modalOf<TFCollega>(), [&](QWidget* w) {
            opened = true;
            qobject_cast<QDialog*>(w)->reject();
        });
        tometest::clickToolButton(form.get(), button);
        // Lets a dialog that was only queued come up before its absence is checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened) << "the link dialog opened for the whole picture";
        EXPECT_FALSE(form->IsModified());
    }

    SelectZone();
    EXPECT_TRUE(button->isEnabled()) << "not offered with a zone selected";
    // Going back matters: the first check alone would also pass if the button, once enabled,
    // stayed so.
    SelectPicture();
    EXPECT_FALSE(button->isEnabled()) << "still offered after going back from the zone to the picture";

    // From the zone, the button opens the link dialog for the zone.
    SelectZone();
    bool asked = false;
    // Rejecting the dialog ends it without choosing a link; only its opening is tested.
    tometest::ModalAnswer dialog(tometest::modalOf<TFCollega>(), [&](QWidget* w) {
        asked = true;
        qobject_cast<QDialog*>(w)->reject();
    });
    ASSERT_TRUE(tometest::clickToolButton(form.get(), button));
    EXPECT_TRUE(tometest::waitUntil([&] { return dialog.answered(); }, 5000)) << "no link dialog for the zone";
    EXPECT_TRUE(asked);
}

} // namespace zoneQuickLinkTest
