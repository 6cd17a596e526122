// A special link made on a picture's click zone with the zone's pop-up
// menu ("Definir enlace especial..."): on the "Normal" tab to a page with
// either Ok button of the page dialog, and on the "Cerrar ventana" tab.
// The book is saved, opened again by a new main window, and the zone's
// "Seguir enlace" follows the link; the other zone keeps its own link.
#include "AuthoringWindow.h"
#include "LinkDialogs.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHspecLink.h"
#include "pageview/uNXHvisu_image.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

namespace zoneSpecialLinkTest {

using namespace authwin;

// The index of the page whose title ends so (titles are in the book's
// code page), -1 when none.
int32_t PageTitled(TNXHset& book, const std::string& ending)
{
    // Freed entries keep their index and are skipped, so the index returned can be given to
    // FindObject(0, i) as it stands. The first match wins.
    for (int32_t i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree()) {
            // The size check comes first: for a title shorter than the ending the subtraction
            // would wrap around and compare would throw. Only the tail is compared, so letters
            // before it that the book's code page stores differently from this source do not
            // matter.
            const std::string title = page->GetName();
            if (title.size() >= ending.size() && title.compare(title.size() - ending.size(), ending.size(), ending) == 0)
                return i;
        }
    return -1;
}

// Compares the text of the widget's own class name, so dialogs can be told apart without their
// headers. A base class's name does not match, and the widget must not be null.
bool OfClass(QWidget* w, const char* name) { return QLatin1String(w->metaObject()->className()) == QLatin1String(name); }

// One way of making the link. A null okButton also means that the page dialog must not appear at
// all, which the test checks.
struct TCase {
    const char* name;
    const char* tab;
    const char* okButton; // of the page dialog; nullptr: the tab opens none
    bool closeMain;       // "Cerrar ventana" with "principal"
};

class ZoneSpecialLinkTest : public AuthoringWindowTest {
protected:
    ZoneSpecialLinkTest() : AuthoringWindowTest("zonespecial") {}

    // Null unless the page shown has exactly one picture, so a page still being built counts as
    // not ready.
    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Zones are told apart by their left edge, 10 for the one that gets the link and 166 for the
    // other. They are looked up anew at each use, since reopening the book makes new widgets.
    TMyyZona* ZoneAt(int left)
    {
        if (TMyyImage* picture = Picture())
            for (TMyyZona* zone : picture->Zones())
                if (zone->x() == left)
                    return zone;
        return nullptr;
    }
    // Selects the zone with a click, opens its pop-up menu with the right
    // button and clicks the entry.
    void ChooseInZoneMenu(TMyyZona* zone, const char* entry)
    {
        // A failed ASSERT leaves only this method; the test goes on to its own checks of what the
        // menu entry should have caused.
        ASSERT_NE(zone, nullptr);
        QTest::mouseClick(zone, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == zone; }))
            << "the click did not select the zone";
        QMenu* menu = form->Popup("PopupMenuZona");
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(zone, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
        ASSERT_TRUE(tometest::waitUntil([&] { return menu->isVisible(); })) << "no pop-up menu on the zone";
        // The entry is found by its object name, so its visible text can change without breaking
        // the search.
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(entry))
                action = a;
        ASSERT_NE(action, nullptr) << entry;
        ASSERT_TRUE(action->isEnabled()) << entry << " is disabled";
        // The entry's rectangle is in the menu's own coordinates, hence the click goes to the
        // menu. The entry may open a modal dialog, so whoever answers it must be set up before
        // this method is called.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        ASSERT_TRUE(tometest::waitUntil([&] { return !menu->isVisible(); })) << "the pop-up menu stays open";
    }

    void OpenObjectsPage()
    {
        // Needs objectsPage to be set. The wait ends only when the linked zone can be found too,
        // not just the picture.
        form->Editor()->SetMainPageNumber(objectsPage);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && ZoneAt(10); }))
            << "no picture with its zones shown";
    }

    std::string name;
    int32_t objectsPage = -1;
    int32_t stylesPage = -1;
};

TEST_F(ZoneSpecialLinkTest, TheZonesSpecialLinkIsSavedAndFollowedAfterOpeningTheBookAgain)
{
    // All cases write to this one path, each replacing the book of the case before.
    name = authtest::S(env.dir + "/ejemplos.nxh");
    const TCase cases[] = {
        {"Normal, to a page, Ok", "Normal", "Ok", false},
        {"Normal, to a page, Ok without jumping", "Normal", "Ok, pero no se salta ahora", false},
        {"Cerrar ventana, principal", "Cerrar ventana", nullptr, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t secondZoneTarget = -1;
        {
            // The book is built afresh for each case, so a link made in one cannot satisfy the
            // next. The block ends its life before the window opens the file.
            TNXHset examples;
            BuildExamplesBook(examples);
            objectsPage = PageTitled(examples, ", tablas y formularios");
            stylesPage = PageTitled(examples, "Los estilos del libro");
            // The id that the untouched zone must still hold after saving and after reopening.
            secondZoneTarget = examples.FindObject(0, 1)->GetId();
            ASSERT_TRUE(SaveBook(examples, name, 2, false));
        }
        ASSERT_GE(objectsPage, 0);
        ASSERT_GE(stylesPage, 0);
        OpenWindowOn(name);
        OpenObjectsPage();
        TNXHoggetto* styles = form->mainNXHset().FindObject(0, stylesPage);
        ASSERT_NE(styles, nullptr);

        // The special-links dialog on the tab, then (on "Normal") the page.
        bool special = false, pages = false;
        // Both answerers are in place before the menu is used, because the second dialog opens out
        // of the first one's Ok.
        tometest::ModalAnswer linkSpec([](QWidget* w) { return OfClass(w, "TFLinkSpec"); }, [&](QWidget* w) {
            special = true;
            tometest::ChooseDialogTab(w, QString::fromUtf8(c.tab));
            if (c.closeMain) {
                // A click toggles the box, so one already checked is left alone. The point near
                // the left edge hits the check mark's square even if the box is wider than its
                // text.
                for (QCheckBox* box : w->findChildren<QCheckBox*>())
                    if (box->text() == QLatin1String("principal") && !box->isChecked())
                        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
            }
            EXPECT_TRUE(tometest::clickButton(w, QStringLiteral("Ok")));
        });
        tometest::ModalAnswer pageDialog([](QWidget* w) { return OfClass(w, "TFCollega"); }, [&](QWidget* w) {
            pages = true;
            tometest::ClickPageInLinkList(w, stylesPage);
            // Should the page dialog appear for "Cerrar ventana", it is cancelled rather than left
            // blocking the run, and the flag set above makes the test fail.
            EXPECT_TRUE(tometest::clickButton(w, QString::fromUtf8(c.okButton ? c.okButton : "Cancelar")));
        });
        ChooseInZoneMenu(ZoneAt(10), "DefCollSpecZone");
        // The flags are judged only once no dialog is left open.
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        ASSERT_TRUE(special) << "no special-links dialog";
        EXPECT_EQ(pages, c.okButton != nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->IsModified());

        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_FALSE(form->IsModified()) << "the book was not saved";

        // The saved book: the zone names a special link of that kind.
        {
            // A separate book object reads the file, so these checks see what was written and not
            // what the window holds in memory.
            TNXHset saved;
            ASSERT_TRUE(saved.SetNXHFileName(name));
            TNXHoggetto* picture = nullptr;
            for (int32_t i = 0; i < saved.ObjectCount(static_cast<int>(TOggettiHel::immagineNew)); ++i)
                if (TNXHoggetto* o = saved.FindObject(static_cast<int>(TOggettiHel::immagineNew), i); o && !o->IsFree())
                    picture = o;
            ASSERT_NE(picture, nullptr);
            TNXHoggetto* link = nullptr;
            int32_t other = -1;
            // Only used slots are read, and the zones are recognised by their left edge, not by
            // slot number.
            for (int slot : ZoneRecords::UsedSlots(picture->Rec())) {
                const TZoneRecord zone = ZoneRecords::Read(picture->Rec(), slot);
                if (zone.left == 10)
                    link = saved.FindObjectById(zone.linkId);
                else if (zone.left == 166)
                    other = zone.linkId;
            }
            ASSERT_NE(link, nullptr) << "the saved zone has no link";
            ASSERT_EQ(link->Type(), static_cast<int>(TOggettiHel::speclink));
            const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
            if (c.closeMain) {
                EXPECT_EQ(r.Subtype, SpecialLink::CloseWindow);
                EXPECT_EQ(r.Anchor, -2);
            } else {
                // Both Ok buttons must store the same record. Its target is an object id while
                // stylesPage is an index, so the index is turned into an id for the comparison.
                EXPECT_EQ(r.Subtype, SpecialLink::LinkToTarget);
                EXPECT_EQ(r.Display, 5);
                EXPECT_EQ(r.Target, saved.FindObject(0, stylesPage)->GetId());
            }
            EXPECT_EQ(other, secondZoneTarget) << "the other zone lost its link";
        }

        // A new start of the program on the saved book; the zone's link is
        // followed from its pop-up menu.
        form.reset();
        OpenWindowOn(name);
        OpenObjectsPage();
        ASSERT_NE(ZoneAt(10)->LinkObject(), nullptr) << "the reopened zone has no link";
        EXPECT_EQ(ZoneAt(10)->LinkObject()->Type(), static_cast<int>(TOggettiHel::speclink));
        ASSERT_NE(ZoneAt(166)->LinkObject(), nullptr);
        EXPECT_EQ(ZoneAt(166)->LinkObject()->GetId(), secondZoneTarget);
        if (c.closeMain) {
            // Here following the link shows a message box instead of another page. The answerer
            // must exist before the menu entry is clicked.
            tometest::ModalAnswer said(tometest::messageBoxSaying(QStringLiteral("Cierre ventana")),
                                       [](QWidget* w) { static_cast<QMessageBox*>(w)->accept(); });
            ChooseInZoneMenu(ZoneAt(10), "SeguiCollZone");
            EXPECT_TRUE(tometest::waitUntil([&] { return said.answered(); })) << "the link closed nothing";
            // The box alone is not enough: the page shown must also have stayed the same.
            EXPECT_EQ(form->Editor()->MainPageNumber(), objectsPage);
        } else {
            // The window starts this step on objectsPage, so arriving at stylesPage can only come
            // from the link.
            ChooseInZoneMenu(ZoneAt(10), "SeguiCollZone");
            EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == stylesPage; }))
                << "the link did not lead to its page; the page shown is " << form->Editor()->MainPageNumber();
        }
        // Closes the window before the next case writes its book to the same path.
        form.reset();
    }
}

} // namespace zoneSpecialLinkTest
