// A page form sent by e-mail from the reading window, to an SMTP server on
// the loopback (aiosmtpd, which records each message it takes): the e-mail
// settings are asked for first when the sender address is missing, a
// password goes into the mail only when the reader agrees, and the message
// arrives with the form's text. Without aiosmtpd the test skips.
#include "LoopbackScript.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WhenShown.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_submit.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "tools/uKoMailThread.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace readerFormMailTest {

namespace {

// Takes every message and appends its envelope and its bytes to the log.
const char* kMailServer = R"(
import socket, sys, time
from aiosmtpd.controller import Controller
log = sys.argv[1]
class H:
    async def handle_DATA(self, server, session, envelope):
        data = envelope.original_content or envelope.content
        with open(log, 'ab') as f:
            f.write(('%s\n%s\n' % (envelope.mail_from, ','.join(envelope.rcpt_tos))).encode() + data + b'--END--\n')
        return '250 OK'
s = socket.socket()
s.bind(('127.0.0.1', 0))
port = s.getsockname()[1]
s.close()
c = Controller(H(), hostname='127.0.0.1', port=port)
c.start()
print(port, flush=True)
while True:
    time.sleep(3600)
)";

// Runs the SMTP script as a child process. Start must return true before port or Log mean
// anything, and the process lives until the object is destroyed.
class MailServer {
public:
    bool Start()
    {
        const QString python = tometest::pythonProgram({"aiosmtpd"});
        if (python.isEmpty())
            return false;
        // The path is set before the process starts because it is the script's only argument. The
        // file itself does not exist until the first message arrives.
        log = tometest::newScratchSubdir("mailserver") + "/log";
        process.start(python, {"-c", kMailServer, log});
        // The script prints its port only after its controller has started, so once the port is
        // known the server already takes connections.
        return tometest::awaitPort(process, port);
    }
    ~MailServer()
    {
        // The script sleeps in an endless loop and never ends by itself, so it is killed. The wait
        // lets the process finish before its QProcess is destroyed.
        process.kill();
        process.waitForFinished(3000);
    }
    std::string Log() const
    {
        // Before the first message there is no file to open, so the result is an empty string. A
        // caller that polls therefore sees no end marker yet, rather than an error.
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    QString log;
    QProcess process;
    int port = 0;
};

bool WaitFor(const std::function<bool()>& done)
{
    // Events are processed between the checks so that results handed back to this thread can be
    // delivered while waiting. After 15 seconds the condition is asked one last time, and that
    // answer is returned.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

std::string Mark(const TNXHoggetto* o)
{
    // The mark holds the object's id as eight hexadecimal digits: id 26 gives "<$0000001A>". That
    // is 11 characters and the ending zero, which fit in the 16 bytes.
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

TNXHoggetto* Field(TNXHset& book, uint8_t subtype, const std::string& name, const std::string& value)
{
    // The record is filled in place, and the object is returned so that the caller can put its
    // mark into the page text. Without that mark the page would not refer to the field.
    TNXHoggetto* o = book.NewObject(TOggettiHel::inputStat);
    TObjectRecord& r = o->Rec();
    r.Set(RecFormField::Subtype, subtype);
    r.Set(RecFormField::Name, name);
    r.Set(RecFormField::Value, value);
    r.Set(RecFormField::Width, 10);
    r.Set(RecFormField::ShowValue, 1);
    return o;
}

// A page with a form mailed to lector@example.org: a name, a password and
// a submit button.
void AddMailForm(TNXHset& book, int page)
{
    TNXHoggetto* start = book.NewObject(TOggettiHel::inizioForm);
    start->Rec().Set(RecFormStart::Subtype, FormSubmit::Mail);
    start->Rec().Set(RecFormStart::Action, std::string("lector@example.org"));
    TNXHoggetto* name = Field(book, 1, "nombre", "Ana");
    TNXHoggetto* password = Field(book, FormSubmit::Password, "clave", "secreto");
    TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
    button->Rec().Set(RecButton::Subtype, 1);
    button->Rec().Set(RecButton::Name, std::string("enviar"));
    button->Rec().Set(RecButton::Caption, std::string("Enviar"));
    button->Rec().Set(RecButton::Image, -1);
    button->Rec().Set(RecButton::Target, -1);
    // The form's start comes first, then the two fields and the button, the order in which the
    // mail later lists them. The closing zero byte is added as a one-character string, because
    // adding the literal "\0" would append nothing.
    book.FindObject(0, page)->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >" + Mark(start) + Mark(name) + " " + Mark(password) + " " + Mark(button) + std::string(1, '\0')));
}

class ReaderFormMailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        // The confirmations are kept by the class and not by a window, so they outlast a test.
        // They are cleared here and in TearDown, so that the first click asks about the
        // destination again.
        TFormDesktop::ForgetConfirmed();
        dir = tometest::newScratchSubdir("readerformmail");
        // What the reading program registers when it starts.
        RegisterMailSender();
        RegisterEmailDialog();
    }
    void TearDown() override
    {
        TFormDesktop::ForgetConfirmed();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    platform::MessageBoxAnswerer boxes;
    QString dir;
};

} // namespace

TEST_F(ReaderFormMailTest, AMailFormAsksForTheSettingsAndArrivesWithItsText)
{
    // The server is declared before the window, so it is destroyed after it and is still there
    // while the window closes.
    MailServer server;
    if (!server.Start())
        GTEST_SKIP() << "python3 with aiosmtpd (python3-aiosmtpd) is not installed: no SMTP server to send to";
    // Both settings start empty. The missing sender address is what makes the agreed sending open
    // the settings dialog further down.
    WriteOption("email1", "");
    WriteOption("smtp1", "");
    readertest::TBookPlan plan;
    plan.pages = {"formulario"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) { AddMailForm(book, pages[0]); };
    const QString file = dir + "/libro.nxh";
    readertest::WriteBook(file, plan);
    auto form = readertest::OpenWindow({file.toStdString()});
    TMyyButton* button = form->findChild<TMyyButton*>();
    ASSERT_NE(button, nullptr);

    // The destination is confirmed; the password is refused: nothing goes.
    boxes.answerNext({platform::msgresult::Yes, platform::msgresult::No});
    button->Button().click();
    // This stops the test on a wrong count, since the next line reads the second box, the one
    // about the password.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_NE(boxes.shown()[1].text.find("contraseñas"), std::string::npos) << boxes.shown()[1].text;
    // Both answers must be used up, or one left over would answer a question of the second click.
    EXPECT_EQ(boxes.pendingAnswers(), 0);

    // Agreed: the e-mail settings come first, as no sender is set.
    bool settingsShown = false;
    const std::string smtp = "127.0.0.1:" + std::to_string(server.port);
    // The handler has to be in place before the click, because the dialog opens and is answered
    // while the click is still running. The last argument picks the dialog by its object name, so
    // another dialog does not trigger the handler.
    tometest::WhenShown<QDialog>(
        [&](QDialog& dialog) {
            settingsShown = true;
            dialog.findChild<QLineEdit*>("Email")->setText("autor@example.org");
            dialog.findChild<QLineEdit*>("Esmtp")->setText(QString::fromStdString(smtp));
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "&Ok")
                    b->click();
        },
        [](QDialog& dialog) { return dialog.objectName() == "Femail"; });
    // Only the boxes of the second click are to be counted. It raises one question, answered with
    // Yes, and the closing message, answered with Ok.
    boxes.clearShown();
    boxes.answerNext({platform::msgresult::Yes, platform::msgresult::Ok});
    button->Button().click();
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(ReadOption("email1"), "autor@example.org");
    // The script writes the marker after the message bytes, so finding it means that the whole
    // message is in the log and not just its beginning.
    ASSERT_TRUE(WaitFor([&] { return server.Log().find("--END--") != std::string::npos; })) << server.Log();
    // The closing message can come later than the server's log entry, so it is waited for
    // separately.
    ASSERT_TRUE(WaitFor([&] { return boxes.shown().size() == 2; }));
    EXPECT_EQ(boxes.shown()[1].text, "El formulario se envió.");
    const std::string log = server.Log();
    // The two envelope lines end in "\n" as the script writes them, the mail's own headers in
    // "\r\n". The piece compared runs through the first empty line. With no empty line, npos + 4
    // wraps round to 3, and the comparison fails on a three-character piece.
    EXPECT_EQ(log.substr(0, log.find("\r\n\r\n") + 4), "autor@example.org\nlector@example.org\n"
                                                       "From: <autor@example.org>\r\nTo: <lector@example.org>\r\n"
                                                       "Subject: Email from: (libro.nxh)\r\n"
                                                       "MIME-Version: 1.0\r\n"
                                                       "Content-Type: text/plain; charset=UTF-8\r\n"
                                                       "Content-Transfer-Encoding: quoted-printable\r\n\r\n");
    // Quoted-printable: each "=" of the text as "=3D".
    EXPECT_NE(log.find("\r\n\r\nnombre=3DAna\r\nclave=3Dsecreto\r\nenviar=3DEnviar\r\n--END--"), std::string::npos)
        << log;
}

} // namespace readerFormMailTest
