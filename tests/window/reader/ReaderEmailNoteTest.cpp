// A page form sent by e-mail from the reading window before the reader
// gave an address: the e-mail settings dialog comes first, and its note
// names no menu that the reading window does not show.
#include "MailFormBook.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "dialogs/uRegisterWindowDialogs.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace readerEmailNoteTest {

// Drives one modal conversation from start to end: a book with a mail form is written, opened in
// the reading window, and its send button is clicked while prepared answers deal with each dialog
// in turn. The label texts collected from the settings dialog are then searched for menu names,
// and each name is looked up in the window's real menus. The fixture clears reader settings and
// remembered confirmations first, so the confirmation box is not skipped because of an earlier
// test.
class ReaderEmailNoteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterPageViewServices();
        RegisterWindowDialogs();
    }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        TFormDesktop::ForgetConfirmed();
        dir = tometest::newScratchSubdir("emailnote");
    }
    void TearDown() override
    {
        TFormDesktop::ForgetConfirmed();
        // The program kind is not part of the fixture object, so it is put back here; TearDown
        // also runs when an ASSERT leaves the test body early.
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    QString dir;
};

TEST_F(ReaderEmailNoteTest, TheSettingsNoteNamesOnlyAMenuTheReaderShows)
{
    readertest::TBookPlan plan;
    plan.pages = {"formulario"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) { tometest::AddMailForm(book, pages[0]); };
    const QString file = dir + "/libro.nxh";
    readertest::WriteBook(file, plan);
    platform::setProgramKind(platform::ProgramKind::Reading);
    // Both values are blanked before the window opens, so that sending has to ask for them.
    WriteOption("email1", "");
    WriteOption("smtp1", "");
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({file.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    TMyyButton* send = form->findChild<TMyyButton*>();
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return send->isVisible(); }));

    // All three answers are set up before the click, so they are in place when the dialogs appear.
    tometest::ModalAnswer agree(tometest::messageBoxSaying(QStringLiteral("se enviarán")), [](QWidget* w) {
        static_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click();
    });
    QStringList labels;
    tometest::ModalAnswer settings([](QWidget* w) { return w->objectName() == QLatin1String("Femail"); },
                                   [&](QWidget* w) {
                                       // The texts are copied while the dialog is still open,
                                       // since they are examined only after it has closed.
                                       for (QLabel* label : w->findChildren<QLabel*>())
                                           labels << label->text();
                                       // Rejecting leaves the address blank, which leads to the
                                       // closing message checked below.
                                       static_cast<QDialog*>(w)->reject();
                                   });
    // Without an address nothing is sent, and that is said.
    QString said;
    tometest::ModalAnswer outcome(
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // The confirmation is a message box too; without this exclusion, this answer could
            // take it and record the wrong text.
            return box && !box->text().contains(QStringLiteral("se enviarán"));
        },
        [&](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
    QTest::mouseClick(&send->Button(), Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return settings.answered(); })) << "no e-mail settings dialog";
    ASSERT_TRUE(tometest::waitUntil([&] { return outcome.answered(); }));
    EXPECT_EQ(said.toStdString(), "Falta la dirección de correo del autor o el servidor de correo: no se envió nada.");

    // With no labels the loop below would check nothing and still pass.
    ASSERT_FALSE(labels.isEmpty());
    // For "menú Uno, Dos." group 1 is "Uno" and group 3 is "Dos"; for "menú Uno." group 3 is empty
    // and the path has one step.
    static const QRegularExpression named(QString::fromUtf8("menú ([^,.]+)(, ([^.]+))?"));
    for (const QString& text : labels) {
        const QRegularExpressionMatch match = named.match(text);
        // A label that names no menu is acceptable.
        if (!match.hasMatch())
            continue;
        QStringList path{match.captured(1)};
        if (!match.captured(3).isEmpty())
            path << match.captured(3);
        QAction* found = tometest::findMenuAction(form.get(), path);
        // A menu entry that exists but is hidden fails just as a missing one does.
        EXPECT_TRUE(found && found->isVisible())
            << "the note names \"" << path.join(" > ").toStdString() << "\", which the reading window does not show: "
            << text.toStdString();
    }
}

} // namespace readerEmailNoteTest
