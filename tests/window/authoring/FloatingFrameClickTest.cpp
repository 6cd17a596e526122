// A left click on an independent frame on the xcb platform selects it as a
// click selects a picture: the "Marco flotante" menu shows, the floating
// frames toolbar is enabled, and that toolbar's properties button opens
// the frame's dialog, whose change is kept in the book saved and reopened.
#include "AuthoringWindow.h"
#include "BookPieces.h"

#include "book/uNXHrecord.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_image.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace floatingFrameClickTest {

using namespace authwin;

namespace {

// Page "uno" holds a picture and, after it, a 300 x 120 frame named
// "lateral" that shows page "dos".
std::string WriteFrameBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* frame = tometest::AddFloatingFrame(book, "lateral", 300, 120);
    TObjectRecord& r = frame->Rec();

    TNXHoggetto* image = tometest::AddImage(book, "hoja.png", Qt::darkGreen, 40, 30);
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
    picture->Rec().Set(RecPicture::MainImage, image->Index());

    std::vector<int32_t> pages;
    for (const char* name : {"uno", "dos"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        std::string text = std::string("<Z S0 >") + name + " texto de la pagina";
        if (pages.empty())
            text += "<Z S0 >" + authtest::MarkOf(*picture) + "<Z S0 >" + authtest::MarkOf(*frame) + "<Z S0 >fin";
        page->SetMemoryData(std::make_unique<TMemoryStream>(text + std::string(1, '\0')));
        pages.push_back(page->Index());
    }
    r.Set(RecFloatingFrame::HolderPage, pages[0]);
    r.Set(RecFloatingFrame::Page, pages[1]);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

bool Shown(QMenu* menu) { return menu && menu->menuAction()->isVisible(); }

} // namespace

class FloatingFrameClickTest : public AuthoringWindowTest {
protected:
    void SetUp() override
    {
        OpenWindowOn(WriteFrameBook(env.dir + "/marcos.nxh"));
        // The whole screen's width, where the toolbars show all their buttons.
        form->resize(1260, 860);
        ASSERT_TRUE(tometest::waitUntil([&] { return Frame() && Frame()->isVisible(); })) << "no frame on the page";
        ASSERT_TRUE(tometest::waitUntil([&] { return Frame()->InnerView()->GetMainTextBox() != nullptr; }))
            << "the frame shows no page";
    }
    TMyyFloating* Frame()
    {
        for (TMyyFloating* f : form->Editor()->findChildren<TMyyFloating*>())
            if (f->Object() && !qobject_cast<TMyyFloating*>(f->parentWidget()))
                return f;
        return nullptr;
    }
    TKoToolBar97* FloatingBar() { return form->findChild<TKoToolBar97*>(QStringLiteral("ToolbarFloating")); }
    // A left click where the user sees the frame: on the page it shows.
    void ClickFrame()
    {
        QWidget* inner = Frame()->InnerView()->GetMainTextBox();
        ASSERT_NE(inner, nullptr);
        QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(30, 20));
    }
};

TEST_F(FloatingFrameClickTest, ALeftClickShowsTheFrameMenuAndEnablesItsToolbarAsAPictureClickDoes)
{
    QMenu* frameMenu = form->Menu("Cornicelibera1");
    QMenu* pictureMenu = form->Menu("Immagine2");
    ASSERT_NE(frameMenu, nullptr);
    ASSERT_NE(FloatingBar(), nullptr);
    EXPECT_FALSE(Shown(frameMenu));
    EXPECT_TRUE(FloatingBar()->Disabled());

    // The picture beside it shows its own menu when clicked.
    const QList<TMyyImage*> pictures = form->Editor()->findChildren<TMyyImage*>();
    ASSERT_FALSE(pictures.isEmpty());
    QTest::mouseClick(pictures.front(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(tometest::waitUntil([&] { return Shown(pictureMenu); }, 5000));

    ClickFrame();
    EXPECT_TRUE(tometest::waitUntil([&] { return Shown(frameMenu); }, 5000)) << "\"Marco flotante\" stays hidden";
    EXPECT_FALSE(Shown(pictureMenu));
    EXPECT_FALSE(FloatingBar()->Disabled()) << "the floating frames toolbar stays disabled";
    EXPECT_EQ(form->Editor()->SelectedControl(), Frame());
    EXPECT_TRUE(form->Item("FloatProp")->isEnabled());

    // Its menu names the frame's commands, and the status bar describes
    // the frame with the name of the page it shows.
    ASSERT_NE(tometest::findMenuAction(form.get(), {"Marco flotante", "Propiedades"}), nullptr);
    QString described;
    for (QLabel* panel : form->statusBar()->findChildren<QLabel*>())
        if (panel->text().startsWith(QStringLiteral("Marco indepentiente")))
            described = panel->text();
    EXPECT_TRUE(described.contains(QString::fromUtf8("Texto: \"Sin Título")) && described.contains("\"lateral\""))
        << described.toStdString();
}

TEST_F(FloatingFrameClickTest, TheToolbarPropertiesButtonOpensTheDialogOfTheClickedFrameAndItsChangeIsSaved)
{
    ClickFrame();
    ASSERT_TRUE(tometest::waitUntil([&] { return !FloatingBar()->Disabled(); }, 5000));
    QAction* properties = form->Item("FloatProp");
    ASSERT_NE(properties, nullptr);

    // The dialog of the frame: a new name for it, and OK.
    QString nameShown;
    tometest::ModalAnswer answer(
        [](QWidget* w) { return QString::fromLatin1(w->metaObject()->className()) == QLatin1String("TFFloat"); },
        [&](QWidget* w) {
            auto* name = w->findChild<QLineEdit*>(QStringLiteral("Ename"));
            if (name) {
                nameShown = name->text();
                name->setText(QStringLiteral("central"));
            }
            tometest::clickButton(w, QStringLiteral("Ok"));
        });
    ASSERT_TRUE(tometest::clickToolButton(form.get(), properties)) << "no toolbar shows the button";
    ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); }, 10000))
        << "\"Propiedades de marcos flotantes\" opened nothing";
    EXPECT_EQ(nameShown, QStringLiteral("lateral")) << "the dialog of the clicked frame";

    // Saved and opened again, the frame keeps its new name.
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    form->SaveAll();
    TNXHset reloaded;
    reloaded.SetNXHFileName(file);
    bool found = false;
    const int fields = static_cast<int>(TOggettiHel::inputStat);
    for (int32_t i = 0; i < reloaded.ObjectCount(fields); ++i)
        if (TNXHoggetto* o = reloaded.FindObject(fields, i); o && o->Subtype() == RecFormField::FloatingFrame)
            found = o->Rec().Get(RecFormField::Name) == std::string("central");
    EXPECT_TRUE(found) << "the frame's new name was not saved";
}

} // namespace floatingFrameClickTest
