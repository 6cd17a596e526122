// Under a window manager, the reading program's find window keeps the
// keyboard across the boxes that its book search raises: the question for
// a protected page's password and, with a wrong password, the refusal.
// Once they are answered with keys, the word box takes the next keys, as
// it did before F4.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WhenShown.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "dialogs/uRegisterTools.h"
#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace findWindowKeyboardBackTest {

using tometest::WindowManager;

class FindWindowKeyboardBackTest : public readerwindow::ReaderWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        ReaderWindowFixture::SetUpTestSuite();
        RegisterToolDialogs();
    }
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        path = tometest::newScratchSubdir("findkeyboard") + "/libro.nxh";
        pages = readertest::WriteBook(path, Plan());
        Start({path.toStdString()});
    }
    virtual readertest::TBookPlan Plan() const
    {
        readertest::TBookPlan plan;
        plan.pages = {"uno", "dos secreta", "tres"};
        plan.protectedPage = 1;
        plan.passwordSlot = 1;
        plan.password = "CLAVE";
        return plan;
    }

    static QDialog* Find()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Fcerca") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    static QLineEdit* WordBox()
    {
        auto* box = Find() ? Find()->findChild<QComboBox*>(QStringLiteral("Edit2")) : nullptr;
        return box ? box->lineEdit() : nullptr;
    }
    // The find window has the keyboard: the window manager shows it
    // active, and its word box has the focus.
    static bool FindHasTheKeyboard()
    {
        return Find() && Find()->isActiveWindow() && WindowManager::activeWindow() == WindowManager::windowOf(Find())
               && WordBox() && (QApplication::focusWidget() == WordBox() || QApplication::focusWidget() == WordBox()->parentWidget());
    }
    static std::string Where()
    {
        QWidget* active = QApplication::activeWindow();
        QWidget* focus = QApplication::focusWidget();
        return "active: " + (active ? active->objectName().toStdString() : std::string("none")) + ", focus: "
               + (focus ? focus->objectName().toStdString() + " (" + focus->metaObject()->className() + ")"
                        : std::string("none"))
               + ", window manager: " + WindowManager::title(WindowManager::activeWindow()).toStdString();
    }

    // Answers the password question with `typed` and Return once it has the
    // keyboard; then, with `refused`, the box that follows with Return.
    void ArmAnswers(const QString& typed, bool refused, std::vector<std::string>& seen)
    {
        tometest::RetryFromEventLoop([typed, &seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || qobject_cast<QMessageBox*>(modal) || !modal->isActiveWindow())
                return false;
            seen.push_back("question");
            WindowManager::typeKeys(typed);
            WindowManager::pressKey(QStringLiteral("Return"));
            return true;
        });
        if (!refused)
            return;
        tometest::RetryFromEventLoop([&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow())
                return false;
            seen.push_back("box: " + box->text().toStdString());
            WindowManager::pressKey(QStringLiteral("Return"));
            return true;
        });
    }

    QString path;
    std::vector<int> pages;
};

TEST_F(FindWindowKeyboardBackTest, TheWordBoxTakesTheKeysAfterThePasswordQuestionAndItsRefusal)
{
    // Buscar > Buscar... by keys.
    WindowManager::pressKey(QStringLiteral("alt+b"));
    WindowManager::pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(tometest::waitUntil(FindHasTheKeyboard, 10000)) << "the find window did not take the keyboard; " << Where();
    WindowManager::typeKeys(QStringLiteral("secreta"));
    ASSERT_TRUE(tometest::waitUntil([] { return WordBox()->text() == QLatin1String("secreta"); }, 5000))
        << WordBox()->text().toStdString();

    struct Case {
        const char* typed;
        bool refused;
        int pageShown;
    } cases[] = {{"OTRA", true, -1}, {"CLAVE", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> seen;
        ArmAnswers(QString::fromLatin1(c.typed), c.refused, seen);
        const int before = form->Editor->MainPageNumber();
        WindowManager::pressKey(QStringLiteral("F4"));
        const size_t boxes = c.refused ? 2u : 1u;
        ASSERT_TRUE(tometest::waitUntil([&] { return seen.size() == boxes && !QApplication::activeModalWidget(); }, 20000))
            << "answered: " << seen.size() << "; " << Where();
        if (c.refused) {
            EXPECT_EQ(seen.back().rfind("box: Contraseña KO.", 0), 0u) << seen.back();
        }
        EXPECT_EQ(form->Editor->MainPageNumber(), c.pageShown < 0 ? before : pages[static_cast<size_t>(c.pageShown)]);

        EXPECT_TRUE(tometest::waitUntil(FindHasTheKeyboard, 10000)) << "the keyboard did not come back; " << Where();
        WindowManager::pressKey(QStringLiteral("End"));
        WindowManager::typeKeys(QStringLiteral("x"));
        EXPECT_TRUE(tometest::waitUntil([] { return WordBox()->text() == QLatin1String("secretax"); }, 5000))
            << "the word box reads \"" << WordBox()->text().toStdString() << "\"; " << Where();
        WindowManager::pressKey(QStringLiteral("BackSpace"));
        ASSERT_TRUE(tometest::waitUntil([] { return WordBox()->text() == QLatin1String("secreta"); }, 5000));
        if (c.refused) {
            // A refused password is asked again at the next visit.
            form->Editor->SetMainPageNumber(pages[0]);
            readertest::Settle(*form);
        }
    }
}

// A user who pressed a search button with Space presses Space again to
// go on searching: the button keeps the keyboard across its search (it is
// grey while the search runs), so the second Space searches again and
// never reaches the check box after it.
class FindButtonKeepsTheKeysTest : public FindWindowKeyboardBackTest {
protected:
    readertest::TBookPlan Plan() const override
    {
        readertest::TBookPlan plan;
        plan.pages = {"uno", "dos palabra y palabra", "tres palabra", "cuatro palabra"};
        return plan;
    }
};

TEST_F(FindButtonKeepsTheKeysTest, SpaceOnASearchButtonSearchesAgainAndTheButtonKeepsTheKeys)
{
    WindowManager::pressKey(QStringLiteral("alt+b"));
    WindowManager::pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(tometest::waitUntil(FindHasTheKeyboard, 10000)) << "the find window did not take the keyboard; " << Where();
    WindowManager::typeKeys(QStringLiteral("palabra"));
    ASSERT_TRUE(tometest::waitUntil([] { return WordBox()->text() == QLatin1String("palabra"); }, 5000));
    auto* caps = Find()->findChild<QCheckBox*>(QStringLiteral("CBcaps1"));
    ASSERT_TRUE(caps && caps->isChecked());

    auto focusIs = [](const char* name) {
        return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(name);
    };
    auto tabTo = [&](const char* name) {
        for (int presses = 0; presses < 20 && !focusIs(name); ++presses) {
            QWidget* at = QApplication::focusWidget();
            WindowManager::pressKey(QStringLiteral("Tab"));
            tometest::waitUntil([&] { return QApplication::focusWidget() != at; }, 3000);
        }
        return focusIs(name);
    };

    // The book's search: each Space shows the next page with the word.
    ASSERT_TRUE(tabTo("BContinuaNellIpertesto")) << Where();
    for (int expected : {1, 2, 3}) {
        SCOPED_TRACE(expected);
        WindowManager::pressKey(QStringLiteral("space"));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[size_t(expected)]; }, 10000))
            << "page " << form->Editor->MainPageNumber() << "; " << Where();
        EXPECT_TRUE(tometest::waitUntil([&] { return focusIs("BContinuaNellIpertesto") && Find()->isActiveWindow(); }, 5000))
            << "the keyboard left the button: " << Where();
        EXPECT_TRUE(caps->isChecked()) << "Space reached \"ignorar mayúscula\"";
    }

    // The page's search: the second Space finds the word's second place.
    form->Editor->SetMainPageNumber(pages[1]);
    readertest::Settle(*form);
    ASSERT_TRUE(tabTo("BCNellaPagina")) << Where();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString before = Find()->findChild<QWidget*>(QStringLiteral("BCNellaPagina"))->property("text").toString();
        WindowManager::pressKey(QStringLiteral("space"));
        EXPECT_TRUE(tometest::waitUntil([&] { return focusIs("BCNellaPagina") && Find()->isActiveWindow(); }, 5000))
            << "the keyboard left the button after \"" << before.toStdString() << "\": " << Where();
        EXPECT_TRUE(caps->isChecked()) << "Space reached \"ignorar mayúscula\"";
    }
}

} // namespace findWindowKeyboardBackTest
