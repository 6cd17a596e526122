// The reading program's find window writes the end of its searches into
// the main window's status bar, and its book search tests only the pages
// after the page shown, then shows page 0.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "dialogs/uRegisterTools.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QImage>
#include <QToolBar>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace readerFindStatusTest {

class ReaderFindStatusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterPageViewServices();
        RegisterToolDialogs();
    }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        const QString dir = tometest::newScratchSubdir("readerfind");
        path = dir + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.pages = {"uno gato", "dos", "tres"};
        pages = readertest::WriteBook(path, plan);
        ASSERT_EQ(pages.size(), 3u);
        platform::setProgramKind(platform::ProgramKind::Reading);
        form = readertest::OpenWindow({path.toStdString()});
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
    }
    void TearDown() override
    {
        form.reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    // The X pointer, left on the menu bar by the menu's click, goes where
    // no window is: the hint of a toolbar button that lies under it would
    // take the status bar as soon as the main window is entered again.
    void PointerAway()
    {
        QCursor::setPos(QPoint(1279, 899));
        // The window hears that the pointer left it (and a button under it
        // clears its hint) a moment later on a busy machine: before the
        // test's own texts, not over them.
        EXPECT_TRUE(tometest::waitUntil([&] {
            for (QWidget* w : form->findChildren<QWidget*>())
                if (w->isVisible() && w->underMouse())
                    return false;
            return !form->underMouse();
        }, 5000)) << "the window still has the pointer";
        QCoreApplication::processEvents();
    }

    static QDialog* Find()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Fcerca") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }

    void Type(const QString& text)
    {
        auto* box = Find() ? Find()->findChild<QComboBox*>(QStringLiteral("Edit2")) : nullptr;
        ASSERT_NE(box, nullptr);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        tometest::typeText(box->lineEdit(), text);
    }

    void Run(const char* name)
    {
        auto* button = Find() ? Find()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(tometest::waitUntil([&] { return button->isEnabled(); })) << name << " never ended";
        QCoreApplication::processEvents();
    }

    // A hint in the status bar, as a menu item under the mouse gives.
    void ShowHint(const char* text)
    {
        QStatusTipEvent tip(QString::fromLatin1(text));
        QCoreApplication::sendEvent(form.get(), &tip);
        ASSERT_EQ(Status(), text);
    }

    std::string Status() { return form->statusBar()->currentMessage().toStdString(); }

    // What the status bar shows of its simple text, read from the screen:
    // empty when the text is not the bar's or a panel covers the room the
    // text needs, or when that room is painted in the bar's background
    // alone.
    std::string Drawn(const QString& text)
    {
        QStatusBar* bar = form->statusBar();
        if (!tometest::waitUntil([&] { return bar->currentMessage() == text; }, 5000))
            return "message: " + bar->currentMessage().toStdString();
        QCoreApplication::processEvents();
        const QRect room(0, 0, std::min(bar->width(), bar->fontMetrics().horizontalAdvance(text) + 8), bar->height());
        for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->geometry().intersects(room) && child->objectName() != "qt_size_grip")
                return "covered by " + child->objectName().toStdString();
        const QImage shot = bar->grab().toImage();
        const QRgb background = bar->palette().color(bar->backgroundRole()).rgb();
        const double scale = shot.devicePixelRatio();
        const int right = std::min(shot.width(), static_cast<int>(room.width() * scale));
        int inked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < right; ++x)
                if (qGray(shot.pixel(x, y)) + 60 < qGray(background))
                    ++inked;
        // A line of text inks far more than a few pixels.
        return inked > 20 ? text.toStdString() : "nothing inked";
    }

    QString path;
    std::vector<int> pages;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ReaderFindStatusTest, TheEndOfEachSearchShowsInTheStatusBarAndTheBookSearchEndsOnPageZero)
{
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Buscar", "Buscar"}));
    ASSERT_TRUE(tometest::waitUntil([] { return Find() != nullptr; })) << "no find window";
    // The find window comes forward a moment after it opens (its activation
    // would come in the middle of the first search on a busy machine); the
    // user types once it has.
    ASSERT_TRUE(tometest::waitUntil([] {
        for (QTimer* t : Find()->findChildren<QTimer*>())
            if (t->isSingleShot() && t->isActive())
                return false;
        return true;
    }, 10000)) << "the find window never came forward";
    PointerAway();

    ShowHint("antes");
    Type(QStringLiteral("zorro"));
    Run("BCNellaPagina");
    EXPECT_EQ(Status(), "Búsqueda de página completa");

    // A word found after the page shown.
    form->Editor->SetMainPageNumber(pages[0]);
    QCoreApplication::processEvents();
    Type(QStringLiteral("tres"));
    Run("BContinuaNellIpertesto");
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[2]);
    EXPECT_EQ(Status(), "");

    // A word only on a page before the page shown.
    ShowHint("antes");
    Type(QStringLiteral("dos"));
    Run("BContinuaNellIpertesto");
    EXPECT_EQ(form->Editor->MainPageNumber(), 0);
    EXPECT_EQ(Status(), "Búsqueda de hipertexto completa");
    EXPECT_EQ(Find()->property("StatusText").toString().toStdString(), "Búsqueda de hipertexto completa");
}

// The simple texts of the bar are read on the screen: a toolbar hint under
// the pointer and the ends of both searches take the whole bar.
TEST_F(ReaderFindStatusTest, SimpleTextsAreDrawnInTheStatusBar)
{
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Buscar", "Buscar"}));
    ASSERT_TRUE(tometest::waitUntil([] { return Find() != nullptr; })) << "no find window";
    // It takes the keyboard, as the user goes on typing there.
    EXPECT_TRUE(tometest::waitUntil([] { return Find()->isActiveWindow(); }, 5000)) << "the find window is not active";
    PointerAway();
    Type(QStringLiteral("zorro"));
    Run("BCNellaPagina");
    EXPECT_EQ(Drawn(QStringLiteral("Búsqueda de página completa")), "Búsqueda de página completa");
    Run("BContinuaNellIpertesto");
    EXPECT_EQ(Drawn(QStringLiteral("Búsqueda de hipertexto completa")), "Búsqueda de hipertexto completa");

    // A new search puts the panels back; the promotional text shows again.
    Type(QStringLiteral("uno"));
    Run("BCNellaPagina");
    EXPECT_EQ(Status(), "");
    auto* promotion = form->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    ASSERT_NE(promotion, nullptr);
    EXPECT_TRUE(tometest::waitUntil([&] { return promotion->isVisible(); }, 5000));

    // The hint of a toolbar button under the pointer, last: the button's
    // leave, which clears its hint, reaches the program later, as an event
    // of the window system.
    auto* toolbar = form->findChild<QToolBar*>(QStringLiteral("ToolbarFile"));
    ASSERT_NE(toolbar, nullptr);
    // A button the toolbar shows at the window's size (the last ones stand
    // behind its overflow button).
    QWidget* button = toolbar->widgetForAction(form->Item("PrintButton"));
    ASSERT_NE(button, nullptr);
    // The user goes back to the main window, whose button the find window
    // does not cover.
    const QPoint onButton = button->mapToGlobal(button->rect().center());
    if (Find()->frameGeometry().contains(onButton))
        Find()->move(onButton + QPoint(40, 40));
    form->activateWindow();
    EXPECT_TRUE(tometest::waitUntil([&] { return form->isActiveWindow() && QApplication::topLevelAt(onButton) == form.get(); }, 5000));
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(Drawn(QStringLiteral("Imprimir")), "Imprimir");
    PointerAway();
}

} // namespace readerFindStatusTest
