// The authoring window's panels by keys alone, under a window manager: Tab
// and Shift+Tab leave the page's text, which they type nothing into, and go
// round the window's controls (the toolbar's boxes, the chapter tree, the
// remarks) back to it; the remarks pass Tab on too; a Tab released in the
// tree shows no page; and no key of the round types anything anywhere.
#include "AuthoringWindow.h"
#include "WindowManager.h"
#include "tests/window/common/RealKeys.h"

#include "textengine/uNXHbox.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>

#include <functional>

namespace panelsByKeysTest {

using namespace authwin;

QString NameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

class PanelsByKeysTest : public AuthoringWindowTest {
protected:
    PanelsByKeysTest() : AuthoringWindowTest("panelsbykeys") {}

    void SetUp() override
    {
        std::string why;
        if (!tometest::WindowManager::shared(why))
            GTEST_SKIP() << "no window manager: " << why;
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh",
                                         {"primera pagina del libro", "segunda"}));
        for (const char* name : {"Seetree1", "AddShowremarks1"}) {
            QAction* item = form->Item(name);
            ASSERT_TRUE(item && item->isEnabled()) << name;
            if (!item->isChecked())
                item->trigger();
        }
        tree = form->findChild<QWidget*>(QStringLiteral("ChapterTree"));
        memo = form->findChild<QPlainTextEdit*>(QStringLiteral("RemarksMemo"));
        ASSERT_TRUE(tree && memo);
        ASSERT_TRUE(tometest::waitUntil([&] { return tree->isVisible() && memo->isVisible(); }, 5000));
    }

    TNXHbox* Box() { return form->Editor()->GetMainTextBox(); }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static bool Press(const char* key)
    {
        QWidget* at = Focus();
        return tometest::PressKeys({QStringLiteral("--clearmodifiers"), QString::fromLatin1(key)})
               && tometest::waitUntil([at] { return Focus() != at; }, 5000);
    }

    // Presses the key until the keyboard is back in the page's text; the
    // controls met on the way.
    QStringList Round(const char* key, QStringList& problems)
    {
        QStringList met;
        for (int presses = 0; presses < 30; ++presses) {
            if (!Press(key)) {
                problems << QString::fromLatin1(key) + " stays in " + NameOf(Focus()) + " after " + met.join(", ");
                return met;
            }
            if (Focus() == Box())
                return met;
            if (met.contains(NameOf(Focus())))
                problems << QString::fromLatin1(key) + " meets " + NameOf(Focus()) + " twice: " + met.join(", ");
            met << NameOf(Focus());
        }
        problems << QString::fromLatin1(key) + " never comes back to the page: " + met.join(", ");
        return met;
    }

    QWidget* tree = nullptr;
    QPlainTextEdit* memo = nullptr;
};

TEST_F(PanelsByKeysTest, TabLeavesThePageTextAndGoesRoundThePanelsTypingNothing)
{
    TNXHbox* box = Box();
    ASSERT_TRUE(box);
    const std::string text = authtest::Texts(box);
    const QPoint inText = box->mapToGlobal(QPoint(40, 12));
    tometest::WindowManager::clickAt(inText.x(), inText.y());
    ASSERT_TRUE(tometest::waitUntil([&] { return Focus() == box; }, 10000)) << NameOf(Focus()).toStdString();

    for (const char* key : {"Tab", "shift+Tab"}) {
        SCOPED_TRACE(key);
        QStringList problems;
        const QStringList met = Round(key, problems);
        for (const QString& p : problems)
            ADD_FAILURE() << p.toStdString();
        EXPECT_TRUE(met.contains(QStringLiteral("ChapterTree"))) << met.join(", ").toStdString();
        EXPECT_TRUE(met.contains(QStringLiteral("RemarksMemo"))) << met.join(", ").toStdString();
        EXPECT_EQ(authtest::Texts(box), text);
        EXPECT_EQ(memo->toPlainText(), QString());
    }

    // The remarks pass Tab on, both ways, typing nothing.
    for (const char* key : {"Tab", "shift+Tab"}) {
        SCOPED_TRACE(key);
        memo->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(tometest::waitUntil([&] { return Focus() == memo; }, 5000));
        EXPECT_TRUE(Press(key)) << "the remarks keep " << key;
        EXPECT_EQ(memo->toPlainText(), QString());
    }
    EXPECT_EQ(authtest::Texts(box), text);
    EXPECT_FALSE(form->mainNXHset().Modified()) << "a key of the rounds changed the book";
}

} // namespace panelsByKeysTest
