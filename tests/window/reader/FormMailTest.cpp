// A page form sent by e-mail from the reading window, to a real SMTP
// server on the loopback: the reader types a name with an accent, ticks
// the check box and clicks the send button; the message, read back by
// python's email package as a mail program would, has one line a field
// (the check box and the hidden field glue nothing onto their lines) and
// the name as typed.
#include "LoopbackMailServer.h"
#include "MailFormBook.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "tools/uKoMailThread.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace formMailTest {

class FormMailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        TFormDesktop::ForgetConfirmed();
        dir = tometest::newScratchSubdir("formmail");
        RegisterMailSender();
    }
    void TearDown() override
    {
        TFormDesktop::ForgetConfirmed();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    template <class T>
    T* Field(QWidget* window, const std::string& name)
    {
        for (T* control : window->findChildren<T*>())
            if (control->Object() && control->Object()->Rec().Get(RecFormField::Name) == name)
                return control;
        return nullptr;
    }

    QString dir;
};

// Presses a standard button of a message box with the mouse.
void Press(QWidget* box, QMessageBox::StandardButton which)
{
    if (auto* b = qobject_cast<QMessageBox*>(box))
        if (QAbstractButton* button = b->button(which)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    box->close();
}

TEST_F(FormMailTest, TheMailHasOneLineAFieldAndTheTypedAccent)
{
    tometest::LoopbackMailServer server;
    if (!server.Start(dir + "/correo"))
        GTEST_SKIP() << "python3 with aiosmtpd (python3-aiosmtpd) is not installed: no SMTP server to send to";
    readertest::TBookPlan plan;
    plan.pages = {"formulario"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) { tometest::AddMailForm(book, pages[0]); };
    const QString file = dir + "/libro.nxh";
    readertest::WriteBook(file, plan);
    platform::setProgramKind(platform::ProgramKind::Reading);
    // The reading program's own e-mail settings.
    WriteOption("email1", "autor@example.org");
    WriteOption("smtp1", "127.0.0.1:" + std::to_string(server.port));
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({file.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    // The name typed into its field, the box ticked with a click.
    TMyyEdit* name = Field<TMyyEdit>(form.get(), "nombre");
    TMyyCheckBox* check = Field<TMyyCheckBox>(form.get(), "acepto");
    TMyyButton* send = form->findChild<TMyyButton*>();
    ASSERT_TRUE(name && check && send);
    ASSERT_TRUE(tometest::waitUntil([&] { return name->isVisible() && check->isVisible() && send->isVisible(); }));
    QTest::mouseClick(&name->Edit(), Qt::LeftButton);
    tometest::typeText(&name->Edit(), QString::fromUtf8("P\xC3\xA9rez"));
    ASSERT_FALSE(check->Checked());
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(check->height() / 2, check->height() / 2));
    ASSERT_TRUE(check->Checked());

    tometest::ModalAnswer confirm(tometest::messageBoxSaying(QStringLiteral("se enviarán")),
                                  [](QWidget* box) { Press(box, QMessageBox::Yes); });
    // The outcome, whatever it says.
    QString outcome;
    tometest::ModalAnswer sent(
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            return box && !box->text().contains(QStringLiteral("se enviarán"));
        },
        [&](QWidget* box) {
            outcome = qobject_cast<QMessageBox*>(box)->text();
            Press(box, QMessageBox::Ok);
        });
    QTest::mouseClick(&send->Button(), Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return confirm.answered(); })) << "the destination was not asked for";
    ASSERT_TRUE(tometest::waitUntil([&] { return server.Count() == 1 && sent.answered(); }, 30000))
        << "messages: " << server.Count() << ", told: " << outcome.toStdString();

    EXPECT_EQ(server.Envelope(1).toStdString(), "autor@example.org lector@example.org");
    const QByteArray raw = server.Raw(1);
    EXPECT_FALSE(raw.contains("%0d")) << raw.toStdString();
    const QJsonObject mail = server.Decoded(1);
    ASSERT_FALSE(mail.contains("error")) << mail["error"].toString().toStdString();
    EXPECT_EQ(mail["subject"].toString().toStdString(), "Email from: (libro.nxh)");
    EXPECT_EQ(mail["content_type"].toString().toStdString(), "text/plain");
    EXPECT_FALSE(mail["charset"].toString().isEmpty()) << "no charset declared";
    EXPECT_EQ(mail["defects"].toString().toStdString(), "");
    EXPECT_EQ(mail["body"].toString().toStdString(), "nombre=P\xC3\xA9rez\r\n"
                                                     "acepto=si\r\n"
                                                     "oculto=clave-oculta\r\n"
                                                     "ciudad=Sevilla\r\n"
                                                     "enviar=Enviar\r\n");
    EXPECT_EQ(outcome.toStdString(), "El formulario se envió.");
}

} // namespace formMailTest
