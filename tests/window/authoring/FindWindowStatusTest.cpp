// The find window writes the end of its searches into the main window's
// status bar ("Búsqueda de página completa", "Búsqueda de hipertexto
// completa", "Remplazo de página completo"), and the search through the
// book tests only the pages after the page shown: without a match there
// the editor shows page 0.
#include "AuthoringWindow.h"

#include "authoring/uSearchCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>

namespace findWindowStatusTest {

using namespace authwin;

class FindWindowStatusTest : public AuthoringWindowTest {
protected:
    FindWindowStatusTest() : AuthoringWindowTest("findstatus") {}

    void SetUp() override
    {
        const std::string name =
            authtest::WriteBook(env.dir + "/buscar.nxh", {"gato uno", "dos", "tres", "cuatro perro"}, &pages);
        ASSERT_EQ(pages, (std::vector<int32_t>{0, 1, 2, 3}));
        OpenWindowOn(name);
    }

    // The X pointer, left on the menu bar by the menu's click, goes where
    // no window is: the hint of a toolbar button that lies under it would
    // take the status bar as soon as the main window is entered again.
    static void PointerAway() { ASSERT_TRUE(tometest::movePointerAway()) << "the pointer did not leave the windows"; }

    QDialog* Find() { return form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr; }

    template <class T>
    T* In(const char* name)
    {
        return Find() ? Find()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    void Type(QComboBox* box, const QString& text)
    {
        ASSERT_NE(box, nullptr);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        tometest::typeText(box->lineEdit(), text);
    }

    void OpenFind(const char* item, const char* tab)
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", item}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
        // It takes the keyboard, as the user goes on typing there.
        EXPECT_TRUE(tometest::waitUntil([&] { return Find()->isActiveWindow(); }, 5000)) << "the find window is not active";
        ASSERT_EQ(Find()->property("ActivePage").toString(), QString::fromLatin1(tab));
        PointerAway();
    }

    // Clicks the button and waits until the command it runs has ended.
    void Run(const char* name)
    {
        auto* button = In<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(tometest::waitUntil([&] { return button->isEnabled(); })) << name << " never ended";
        QCoreApplication::processEvents();
    }

    // The simple text of the main window's status bar; "(panels)" while
    // the bar shows its panels.
    std::string Status()
    {
        auto* simple = form->findChild<QLabel*>(QStringLiteral("StatusSimple"));
        if (!simple)
            return "(no status bar)";
        return simple->isVisible() ? simple->text().toStdString() : "(panels)";
    }

    // A hint in the status bar, as a menu item under the mouse gives.
    void ShowHint(const char* text)
    {
        QStatusTipEvent tip(QString::fromLatin1(text));
        QCoreApplication::sendEvent(form.get(), &tip);
        ASSERT_EQ(Status(), text);
    }

    void ShowPage(int32_t page)
    {
        form->Editor()->SetMainPageNumber(page);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor()->MainPageNumber(), page);
    }

    std::vector<int32_t> pages;
};

TEST_F(FindWindowStatusTest, TheEndOfAPageSearchShowsInTheMainWindowsStatusBar)
{
    OpenFind("Buscar", "TSparola");
    Type(In<QComboBox>("Edit2"), QStringLiteral("zorro"));
    Run("BCNellaPagina");
    EXPECT_EQ(Find()->property("BCNellaPaginaCaption").toString().toStdString(), "Búsqueda de página completa");
    EXPECT_EQ(Status(), "Búsqueda de página completa");
}

// Where the book search starts, what it looks for, and the page shown and
// the status bar afterwards.
TEST_F(FindWindowStatusTest, TheBookSearchTestsOnlyThePagesAfterThePageShownAndThenShowsPageZero)
{
    const struct {
        int32_t from;
        const char* word;
        int32_t shown;
        const char* status;
    } cases[] = {
        {0, "perro", 3, "(panels)"},
        {1, "tres", 2, "(panels)"},
        // only on a page before the page shown: no wrap-around
        {2, "dos", 0, "Búsqueda de hipertexto completa"},
        {3, "gato", 0, "Búsqueda de hipertexto completa"},
        // nowhere
        {2, "zorro", 0, "Búsqueda de hipertexto completa"},
        // only on page 0, which the search after page 0 does not test
        {0, "gato", 0, "Búsqueda de hipertexto completa"},
    };
    OpenFind("Buscar", "TSparola");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from page " << c.from << " for " << c.word);
        ShowPage(c.from);
        // the status bar shows something else before
        ShowHint("antes");
        Type(In<QComboBox>("Edit2"), QString::fromLatin1(c.word));
        Run("BContinuaNellIpertesto");
        EXPECT_EQ(form->Editor()->MainPageNumber(), c.shown);
        EXPECT_EQ(Status(), c.status);
    }
}

TEST_F(FindWindowStatusTest, TheEndOfAReplacementInThePageShowsInTheStatusBarAndTheReplacedTextIsSaved)
{
    OpenFind("Buscar / Remplazar", "TSsost");
    auto* confirmAll = In<QCheckBox>("CBconfT");
    ASSERT_NE(confirmAll, nullptr);
    if (confirmAll->isChecked())
        QTest::mouseClick(confirmAll, Qt::LeftButton, {}, QPoint(6, confirmAll->height() / 2));
    ASSERT_FALSE(confirmAll->isChecked());

    // A word the page does not hold: one press of "Buscar/Remplazar".
    Type(In<QComboBox>("EsostSrc"), QStringLiteral("zorro"));
    Type(In<QComboBox>("EsostDest"), QStringLiteral("lobo"));
    ShowHint("antes");
    Run("Bsost");
    EXPECT_EQ(Status(), "Remplazo de página completo");

    // Every "uno" of the page.
    Type(In<QComboBox>("EsostSrc"), QStringLiteral("uno"));
    Type(In<QComboBox>("EsostDest"), QStringLiteral("UNO"));
    ShowHint("antes");
    Run("BsostTutte");
    EXPECT_EQ(Status(), "Remplazo de página completo");
    EXPECT_EQ(authtest::Texts(Box()), "gato UNO|");

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    form.reset();
    OpenWindowOn(file);
    EXPECT_EQ(authtest::Texts(Box()), "gato UNO|");
}

} // namespace findWindowStatusTest
