// The report window through the dialog factory table: its report mode, and
// its tool download mode against files served on the loopback, which hands
// over the unpacked program's path.
#include "LoopbackScript.h"
#include "TestEnv.h"
#include "dialogs/u3Err.h"
#include "foundation/u3Utils_settings.h"
#include "platform/Registry.h"
#include "foundation/uDialogFactories.h"
#include "tools/u3zip.h"
#include "tools/uToolDownload.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <functional>

#include <gtest/gtest.h>

namespace errDialogTest {

namespace {

// Serves the folder given as its argument on the loopback. Port 0 lets the system pick a free
// port, and the script prints the one it got; the flush matters because output to a pipe is
// buffered and the test would wait for the number in vain.
const char* kErrFileServer = R"PY(
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *a: None
s = http.server.HTTPServer(('127.0.0.1', 0), handler)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

// A private settings store in a scratch folder of the test's own.
struct ErrEnv {
    // The order counts: the variable must name the new folder before the reset, so that the
    // settings used afterwards belong to this test.
    explicit ErrEnv(const char* name)
    {
        dir = tometest::newScratchSubdir(QString::fromUtf8(name));
        env.set("TOME_CONFIG_DIR", dir + "/config");
        QDir().mkpath(dir + "/config");
        SettingsStore::reset();
    }
    // This body runs before the members are destroyed, so the store is reset while env still
    // exists.
    ~ErrEnv() { SettingsStore::reset(); }
    QString dir;
    tometest::ScopedEnv env;
};

// Keeps the event loop turning, which the download needs to make progress, for at most about 15
// seconds. The condition is tested once more at the end, so one met just at the limit still
// counts.
bool ErrWaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

} // namespace

TEST(ErrDialogTest, TheReportShowsItsTextAndOkCloses)
{
    ErrEnv env("err-report");
    RegisterErrDialog();
    std::unique_ptr<QDialog> dialog = DialogFactories::Create("TFErr", nullptr, nullptr);
    ASSERT_TRUE(dialog);
    // The report's text goes in through a property named after the memo, as a caller that knows
    // nothing of TFErr would pass it.
    dialog->setProperty("Memo2", QStringLiteral("Páginas: 3\nPalabras clave: 2"));
    dialog->show();
    auto* form = static_cast<TFErr*>(dialog.get());
    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("Páginas: 3\nPalabras clave: 2"));
    EXPECT_TRUE(form->Memo2->isReadOnly());
    form->Button1Click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(form->Memo1->text(), "100%");
}

TEST(ErrDialogTest, TheToolDownloadHandsOverTheUnpackedProgram)
{
    const QString python = tometest::pythonProgram();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    ErrEnv env("err-tools");
    // On Linux Qt takes its data folder from this variable, so the tool is unpacked inside the
    // scratch folder and not in the user's own data.
    env.env.set("XDG_DATA_HOME", env.dir + "/data");
    const QString root = env.dir + "/servidor";
    QDir().mkpath(root);
    QProcess server;
    server.start(python, {"-c", kErrFileServer, root});
    int port = 0;
    ASSERT_TRUE(tometest::awaitPort(server, port));
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

    tometest::writeFile(env.dir + "/mobicompiler", "#!/bin/sh\n");
    ASSERT_EQ(ZipFiles((root + "/tool.zip").toStdString(), {(env.dir + "/mobicompiler").toStdString()}),
              TZipOutcome::Done);
    // The list is written at run time because the download address holds the port the server has
    // just been given. It describes one download and one unpacking; the text Ready is looked for
    // at the end of the memo later.
    tometest::writeFile(root + "/jobs.txt", QByteArray::fromStdString(
                                                "[mobidownload]\r\nmcomm_1033=Ready\r\ndcomm1_1033=Downloading\r\n"
                                                "down1=" + base + "tool.zip\r\nddown1=tool.zip\r\nderr1_1033=Bad\r\n"
                                                "ucomm1_1033=Unpacking\r\nunzipdown1=tool.zip\r\nunzip1=mobicompiler\r\n"
                                                "uerr1_1033=Unpack failed\r\n"));
    WriteSetting(tooldownload::kSettingsSection, "url", base + "jobs.txt");
    // The digest is stored under the archive's name and taken from the served bytes, so this has
    // to come after ZipFiles.
    WriteSetting(std::string(tooldownload::kSettingsSection) + "\\sha256", "tool.zip",
                 tooldownload::Sha256Hex(tometest::readFile(root + "/tool.zip").toStdString()));

    RegisterErrDialog();
    std::unique_ptr<QDialog> dialog = DialogFactories::Create("TFErr", nullptr, nullptr);
    ASSERT_TRUE(dialog);
    auto* form = static_cast<TFErr*>(dialog.get());
    // Set before show(), so the window comes up in download mode.
    dialog->setProperty("ToolDownload", true);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Mobi");
    // The button is disabled, but the next step calls its handler directly, which shows that the
    // handler itself refuses an early Ok.
    EXPECT_FALSE(form->Button1->isEnabled());
    // "&Ok" before the job list is ready does nothing.
    form->Button1Click();
    EXPECT_TRUE(dialog->isVisible());
    // The wait ends at 3 or at -1, so a failed job is reported at once and not after the full time
    // limit. The assertion that follows accepts 3 alone, and the memo's text is printed to explain
    // a failure.
    ASSERT_TRUE(ErrWaitFor([form] { return form->ToolJobState() == 3 || form->ToolJobState() == -1; }))
        << form->Memo2->toPlainText().toStdString();
    ASSERT_EQ(form->ToolJobState(), 3) << form->Memo2->toPlainText().toStdString();
    EXPECT_TRUE(form->Memo2->toPlainText().endsWith("Ready"));
    form->Button1Click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << form->Memo2->toPlainText().toStdString();
    const QString expected = env.dir + "/data/" + QCoreApplication::applicationName() + "/tools/mobicompiler";
    // The path is handed over as a property of the dialog. It is built from XDG_DATA_HOME and the
    // application's name, so it holds whatever name the test program runs under.
    EXPECT_EQ(dialog->property("MobiCompilerPath").toString(), expected);
    EXPECT_EQ(tometest::readFile(expected), "#!/bin/sh\n");
    // The script serves forever and has to be killed; waiting for its end keeps the QProcess from
    // being destroyed while still running.
    server.kill();
    server.waitForFinished(3000);
}

} // namespace errDialogTest
