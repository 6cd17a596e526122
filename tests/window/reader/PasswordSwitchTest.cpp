// A password on the reading program's command line ("/PASS1=clave") is not
// taken, since every user of the machine can read a command line: the
// reader is told so once, and the book's page still asks for it.
#include "BoxesAnswered.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace passwordSwitchTest {

class PasswordSwitchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("passwordswitch");
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(PasswordSwitchTest, PasswordsOnTheCommandLineAreRefusedWithOneWord)
{
    const QString path = dir + "/protegido.nxh";
    readertest::TBookPlan plan;
    plan.protectedPage = 1;
    plan.passwordSlot = 1;
    plan.password = "CLAVE";
    readertest::WriteBook(path, plan);
    platform::setProgramKind(platform::ProgramKind::Reading);
    const std::string told =
        "Las contraseñas no se toman de la línea de comandos: se pedirán al abrir las páginas que las necesiten.";

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    } cases[] = {
        {{path.toStdString(), "/PASS1=clave"}, {told}},
        // Any case, any number of them: said once.
        {{path.toStdString(), "/pass1=clave", "/PASS2=otra", "/PASSsinigual"}, {told}},
        {{path.toStdString(), "/PAGE=0"}, {}},
    };
    for (const Case& c : cases) {
        tometest::TBoxesAnswered boxes;
        std::unique_ptr<TMainForm> form = readertest::MakeWindow(c.args);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
        tometest::waitUntil([&] { return boxes.texts.size() >= c.said.size(); });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(boxes.texts, c.said) << c.args.back();
        // The book opened, and no password was kept for it.
        EXPECT_EQ(form->CurrentFile(), path.toStdString());
        for (int slot : {1, 2})
            EXPECT_EQ(GetPagePassword(slot, form->mainNXHset()), "") << slot;
    }
}

} // namespace passwordSwitchTest
