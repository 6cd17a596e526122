// The selected object and what the window offers for it: the toolbars of
// objects that are not selected stay hidden and disabled (with the caret
// in text, after the preview and back), and a clicked picture is the
// object that the picture menu's commands work on: the quick link to the
// cover page links it, and "Definir enlace especial..." opens the
// special-links dialog for a new link; the link is kept in the book saved
// and opened again.
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHvisu_image.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>

namespace selectedObjectTest {

using namespace authwin;

namespace {

// One page (the cover): a line of text, a 40 x 30 picture in the text, and
// more text after it.
std::string WritePictureBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    QByteArray png;
    {
        // The inner block destroys the buffer, and so closes it, before the PNG bytes it wrote
        // into png are handed to the image object.
        QImage leaf(40, 30, QImage::Format_RGB32);
        leaf.fill(Qt::darkGreen);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        leaf.save(&buffer, "PNG");
    }
    // The book keeps a picture as two objects: this one holds the file's bytes and name, and the
    // one made below is what the page text places and a click selects.
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, std::string("hoja.png"));
    image->Rec().Set(RecImage::Width, 40);
    image->Rec().Set(RecImage::Height, 30);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
    // An empty zone list is stored over whatever AddPictureWithZone set up.
    ZoneRecords::Store(picture->Rec(), {});
    // The picture refers to its image by the index among the images, while marks in the page text
    // carry an object id, with the type in the top byte.
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    picture->Rec().Set(RecPicture::Width, 40);
    picture->Rec().Set(RecPicture::Height, 30);
    // Each "<Z S0 >" opens a line, so paragraph 0 is plain text for ClickText to aim at, and the
    // picture sits in paragraph 1 between two words. A std::string made from a literal leaves out
    // the terminator, so the closing zero byte is appended explicitly.
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >texto de la tapa<Z S0 >antes " + authtest::MarkOf(*picture)
                                                        + " despues<Z S0 >fin" + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// A QMenu itself counts as visible only while it is popped up; whether the menu bar offers it is
// told by its menuAction. A menu that was not found counts as not shown.
bool Shown(QMenu* menu) { return menu && menu->menuAction()->isVisible(); }

// The toolbar as a user meets it: shown, and its buttons usable.
bool Offered(QToolBar* bar) { return bar && bar->isVisible() && bar->isEnabled(); }

} // namespace

// Each test starts with the picture book open and its picture on display. The click helpers wait
// until the window has taken up the new selection, so a test can check toolbars and menus straight
// after them. Their ASSERTs end only the helper, not the test that called it.
class SelectedObjectTest : public AuthoringWindowTest {
protected:
    void SetUp() override
    {
        OpenWindowOn(WritePictureBook(env.dir + "/tapa.nxh"));
        form->resize(1260, 860);
        // The picture's widget may not exist yet when the window opens, hence the null check
        // inside the wait. A fatal failure here keeps gtest from running the test body.
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible(); })) << "no picture shown";
    }
    // Looked up afresh at each call, so that no test holds on to a widget that the editor may have
    // replaced. Null while there is none.
    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.isEmpty() ? nullptr : all.front();
    }
    TKoToolBar97* Bar(const char* name) { return form->findChild<TKoToolBar97*>(QString::fromLatin1(name)); }
    QString Panel3()
    {
        const QList<QLabel*> panels = form->statusBar()->findChildren<QLabel*>();
        for (QLabel* panel : panels)
            if (panel->objectName() == QLatin1String("StatusPanel3"))
                return panel->text();
        // Without a label of that name, the texts of all the panels are joined, so that a failure
        // message still shows what the status bar said.
        QString all;
        for (QLabel* panel : panels)
            all += panel->text() + "|";
        return all;
    }
    void ClickText()
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        // Resolve turns character 3 of paragraph 0 into a point in the box; the small offset moves
        // the click off that exact point and into the line.
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, 3});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(p.x + 1, p.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }, 5000))
            << "the click into the text did not select the text box";
    }
    // The point (10, 10) lies inside the 40 x 30 picture. The wait is on the status text, which
    // has to begin with the picture's name.
    void ClickPicture()
    {
        QTest::mouseClick(Picture(), Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(tometest::waitUntil([&] { return Panel3().startsWith(QString::fromUtf8("Imágen")); }, 5000))
            << "the status bar does not describe the clicked picture: " << Panel3().toStdString();
    }
    // The cover page's special link that the saved book's page text puts on
    // the picture's character, or -1 when none.
    int32_t SavedPictureLinkTarget()
    {
        // The window's book is written out and read into a second set, so the answer comes from
        // the file and not from memory. Besides -1, the result is -2 when the link's id leads to
        // no special link object and -3 when that link is of another subtype, so a failed
        // comparison tells the cases apart.
        form->SaveAll();
        TNXHset reloaded;
        reloaded.SetNXHFileName(file);
        TNXHoggetto* page = reloaded.FindObject(static_cast<int>(TOggettiHel::testoHtml), 0);
        if (!page || !page->MemoryData())
            return -1;
        const std::string text = page->MemoryData()->Bytes();
        // The page's one object is the picture (its id holds the picture
        // type in the top byte); any other "<$...>" opens a link, which
        // "<%>" ends. The link open at the picture's mark is the picture's.
        unsigned id = 0;
        bool open = false, found = false;
        // With "<$A>" for a link and "<$P>" for the picture, "<$A><$P><%>" sets id to A and open
        // to true, then stops at P with the link still open. In "<$A>word<%><$P>" the "<%>" has
        // cleared open before P is reached, so the picture has no link.
        for (size_t at = 0; at < text.size() && !found; ++at) {
            if (text.compare(at, 3, "<%>") == 0) {
                open = false;
            } else if (text.compare(at, 2, "<$") == 0) {
                unsigned tag = 0;
                // A "<$" with no hexadecimal number after it is no mark; the scan goes on at the
                // next character.
                if (std::sscanf(text.c_str() + at, "<$%X>", &tag) != 1)
                    continue;
                // The search ends here without touching id, which still names the last link opened
                // before the picture.
                if ((tag >> 24) == static_cast<unsigned>(TOggettiHel::immagineNew))
                    found = true;
                else {
                    id = tag;
                    open = true;
                }
            }
        }
        if (!found || !open) {
            ADD_FAILURE() << "the saved page: " << text;
            return -1;
        }
        TNXHoggetto* object = reloaded.FindObjectById(static_cast<int32_t>(id));
        if (!object || object->Type() != static_cast<int>(TOggettiHel::speclink))
            return -2;
        const TSpecialLinkRecord r = TSpecialLinkRecord::Read(object->Rec());
        return r.Subtype == SpecialLink::LinkToTarget ? r.Target : -3;
    }
};

TEST_F(SelectedObjectTest, OnlyTheToolbarsOfTheSelectedObjectAreOfferedAlsoAfterThePreview)
{
    struct Expect {
        const char* bar;
        bool withText, withPicture;
    };
    // The table and floating toolbars are wanted in neither state, since the book has no such
    // object to select.
    const Expect bars[] = {{"ToolbarFormato", true, false},  {"ToolbarParag", true, false},
                           {"ToolbarInserimenti", true, false}, {"ToolBarImage", false, true},
                           {"ToolbarTable", false, false},   {"ToolbarFloating", false, false}};
    auto check = [&](const char* when, bool picture) {
        for (const Expect& e : bars) {
            TKoToolBar97* bar = Bar(e.bar);
            ASSERT_NE(bar, nullptr) << e.bar;
            const bool wanted = picture ? e.withPicture : e.withText;
            // Offered turns false as soon as a bar is hidden or disabled, so this wait alone would
            // accept a hidden bar that is still enabled. The check of Disabled() below requires
            // the bar's own state to agree as well.
            EXPECT_TRUE(tometest::waitUntil([&] { return Offered(bar) == wanted; }, 3000))
                << when << ": " << e.bar << (wanted ? " is not offered" : " is offered")
                << " (visible " << bar->isVisible() << ", enabled " << bar->isEnabled() << ")";
            EXPECT_EQ(bar->Disabled(), !wanted) << when << ": " << e.bar;
        }
    };
    ClickText();
    check("caret in the text", false);
    ClickPicture();
    check("picture clicked", true);
    // Going back to the text shows that the picture's toolbar is withdrawn again and the text
    // toolbars return, not just that they appear the first time.
    ClickText();
    check("caret in the text again", false);

    // F11 twice: the preview and back to editing.
    QAction* preview = form->Item("Sololettura1");
    ASSERT_NE(preview, nullptr);
    preview->trigger();
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); }));
    // In the preview only visibility is checked; whether a bar is enabled is left open.
    for (const Expect& e : bars)
        EXPECT_FALSE(Bar(e.bar)->isVisible()) << "preview: " << e.bar;
    preview->trigger();
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->Editor()->ReadOnly(); }));
    // The selection is made anew after the preview, so the test does not rely on one surviving it.
    ClickText();
    check("editing again, caret in the text", false);
    ClickPicture();
    check("editing again, picture clicked", true);
}

TEST_F(SelectedObjectTest, TheQuickLinkOfThePictureMenuLinksTheClickedPictureToTheCover)
{
    QMenu* pictureMenu = form->Menu("Immagine2");
    ASSERT_NE(pictureMenu, nullptr);
    // Starting from the text shows that the menu is absent without a picture, so its presence
    // after the next click is due to the selection.
    ClickText();
    EXPECT_FALSE(Shown(pictureMenu));
    ClickPicture();
    ASSERT_TRUE(Shown(pictureMenu)) << "no \"Imágen\" menu with the picture clicked";

    // No message box is expected. The handler is there so that one would be closed instead of
    // holding up the test, with its text kept for the failure message. The string is declared
    // first because the handler writes to it.
    QString said;
    tometest::ModalAnswer box(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
        said = static_cast<QMessageBox*>(w)->text();
        static_cast<QMessageBox*>(w)->accept();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"),
                                                 QString::fromUtf8("Enlace especial rápida a  to"), "Tapa"}))
        << "no quick link to the cover in the picture menu";
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    // One more turn of the event loop, so that events still queued are handled before the test
    // concludes that no box came.
    QTest::qWait(0);
    EXPECT_FALSE(box.answered()) << "the quick link said: " << said.toStdString();
    // The picture stays the selected object, with its menu and status.
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Picture(); }, 3000));
    EXPECT_TRUE(Shown(pictureMenu));
    EXPECT_TRUE(Panel3().startsWith(QString::fromUtf8("Imágen"))) << Panel3().toStdString();
    // Checked last because it saves the book; the negative results stand for a missing or
    // different link.
    EXPECT_EQ(SavedPictureLinkTarget(), form->mainNXHset().GetCoverPageId())
        << "the saved page puts no quick link to the cover on the picture";
}

TEST_F(SelectedObjectTest, DefiningASpecialLinkOnTheClickedPictureOpensTheSpecialLinksDialogForANewLink)
{
    ClickPicture();
    // Twice: the picture stays the selected object after the dialog.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Starts at -1 so that a dialog that never came is not taken for kind 0, a new link.
        int kind = -1;
        // The dialog is recognised by its class name at run time, so the test needs no declaration
        // of it.
        tometest::ModalAnswer special(
            [](QWidget* w) { return QString::fromLatin1(w->metaObject()->className()) == QLatin1String("TFLinkSpec"); },
            [&](QWidget* w) {
                kind = w->property("Kind").toInt();
                tometest::clickButton(w, QStringLiteral("Cancelar"));
                // If the button did not close the dialog, it is rejected here; left open, it would
                // keep its modal loop running and the test waiting.
                if (w->isVisible())
                    static_cast<QDialog*>(w)->reject();
            });
        QString said;
        tometest::ModalAnswer other(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Definir enlace especial"}))
            << "no \"Definir enlace especial...\" in the picture menu";
        EXPECT_TRUE(tometest::waitUntil([&] { return special.answered(); }, 10000))
            << "\"Definir enlace especial...\" opened no special-links dialog";
        EXPECT_EQ(kind, 0) << "the dialog is not asked for a new link";
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_FALSE(other.answered()) << said.toStdString();
        // The second round does not click the picture again, so it depends on the selection that
        // this line checks.
        EXPECT_EQ(form->Editor()->SelectedControl(), Picture()) << "the picture is no longer the selected object";
        EXPECT_TRUE(Panel3().startsWith(QString::fromUtf8("Imágen"))) << Panel3().toStdString();
        EXPECT_TRUE(Shown(form->Menu("Immagine2")));
    }
}

} // namespace selectedObjectTest
