// The reading window used with the keyboard only, as a keyboard user does:
// real key presses on the X display (xdotool). Every dialog its menus open
// goes round by keys (the first focus, Tab and Shift+Tab in screen order,
// Return to Ok, Escape), one program start per menu, and the book file is
// left as it was; Alt and the letter of each menu the bar shows opens that
// menu, and no hidden or disabled menu takes a letter.
#include "DialogByKeys.h"
#include "MenuBarKeys.h"
#include "ReaderTestUtil.h"
#include "RealKeys.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "WordClicks.h"

#include "convert/uRegisterConvert.h"
#include "dialogs/uRegisterAbout.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "dialogs/uRegisterTools.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"

#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace readerDialogKeysTest {

using namespace dialogbykeys;

class ReaderDialogKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        platform::setProgramKind(platform::ProgramKind::Reading);
        dir = tometest::newScratchSubdir("readerdialogkeys");
        // The dialogs the reading program registers when it starts.
        const std::vector<std::string> before = DialogFactories::Names();
        RegisterConvertServices();
        RegisterLinkDialogs();
        RegisterAboutBox();
        RegisterReaderFileDialogs();
        RegisterToolDialogs();
        RegisterEmailDialog();
        for (const std::string& name : DialogFactories::Names())
            if (std::find(before.begin(), before.end(), name) == before.end())
                registered.push_back(name);
    }
    void TearDown() override
    {
        for (const std::string& name : registered)
            DialogFactories::Unregister(name);
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    // The window on a book of three pages, shown and active.
    std::unique_ptr<TMainForm> Open()
    {
        readertest::TBookPlan plan;
        plan.pages = {"Hola mundo claro", "segunda hoja", "tercera hoja"};
        readertest::WriteBook(book, plan);
        std::unique_ptr<TMainForm> form = readertest::OpenWindow({book.toStdString()});
        EXPECT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
        return form;
    }

    QString dir;
    QString book;
    std::vector<std::string> registered;
    // A dialog stays open while Tab goes round it key by key, which takes
    // longer than the watchdog's usual margin on a busy machine.
    tometest::ScopedModalMargin margin{120000};
};

// The only entry that ends with "..." but that the table does not open.
const char* SkipReason(const QAction* entry)
{
    return entry->objectName() == QLatin1String("FileOpenItem") ? "a file dialog that replaces the open book" : nullptr;
}

class ReaderDialogTableTest : public ReaderDialogKeysTest, public ::testing::WithParamInterface<const char*> {};

// Every dialog that an entry of the menu opens is checked by keys; the
// book file is the same at the end.
TEST_P(ReaderDialogTableTest, EveryDialogOfTheMenuGoesRoundByKeys)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    book = dir + "/tabla.nxh";
    std::unique_ptr<TMainForm> form = Open();
    const QByteArray before = FileBytes(book);
    ASSERT_FALSE(before.isEmpty());

    QMenu* menu = nullptr;
    for (QAction* a : form->menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String(GetParam()))
            menu = a->menu();
    ASSERT_TRUE(menu) << GetParam();
    const std::vector<Outcome> outcomes = OpenEveryDialog(form.get(), menu, {SkipReason});
    std::cout << "[ table ] " << GetParam() << "\n";
    for (const Outcome& o : outcomes)
        std::cout << "[ table ]   " << o.entry.toStdString() << ": " << o.what.toStdString() << "\n";
    EXPECT_TRUE(std::any_of(outcomes.begin(), outcomes.end(),
                            [](const Outcome& o) { return o.what.startsWith(QLatin1String("checked")); }))
        << "no dialog of the menu was checked";
    EXPECT_EQ(FileBytes(book), before) << "the dialogs closed by Escape changed the book";
}

// The other menus open no dialog: "Buscar" opens the find window, which
// is not modal and has no Ok, and the entries of "Ebook / elibro" that ask
// something are disabled in this program.
INSTANTIATE_TEST_SUITE_P(Menus, ReaderDialogTableTest, ::testing::Values("FileMenu", "HelpMenu"));

// Alt and the letter of each menu the bar shows opens it, at every press
// ("&Buscar" and "&Brightmoor" share theirs), with nothing and with a
// word selected; the hidden "&Herramientas" and the disabled "C&opiar"
// take no letter, and Escape gives the keyboard back to the page.
TEST_F(ReaderDialogKeysTest, AltAndTheLetterOfEachShownMenuOpensIt)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    book = dir + "/letras.nxh";
    std::unique_ptr<TMainForm> form = Open();
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_TRUE(box);
    // A click in the page puts the keyboard there, as a reader starts.
    QTest::mouseClick(box, Qt::LeftButton, {}, tometest::PointOfWord(box, "claro"));
    ASSERT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == box; }, 5000))
        << tometest::NameOf(QApplication::focusWidget()).toStdString();
    const std::string text = readertest::ShownText(*form);

    QStringList wrong = tometest::UseMenuLetters(form.get(), QStringLiteral("nothing selected"));
    // A double click hands the keyboard to the page view, which gives it
    // to the page's text box at the next activation of the window (a menu
    // that closes is one): the letters are pressed from there.
    tometest::DoubleClickWord(box, "mundo");
    box->setFocus();
    ASSERT_TRUE(tometest::waitUntil([&] { return QApplication::focusWidget() == box; }, 5000))
        << tometest::NameOf(QApplication::focusWidget()).toStdString();
    wrong << tometest::UseMenuLetters(form.get(), QStringLiteral("a word selected"));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
    EXPECT_EQ(readertest::ShownText(*form), text);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace readerDialogKeysTest
