// "tomescribe /PRINT libro.nxh" run as a program on the test's X display,
// with the printer chosen in an earlier session through the program's own
// printer setup (printing to a PDF file): the print dialog comes up on top,
// a Return key press answers it as a user does, and the PDF holds the
// book's page (read back with pdftotext). Also on a first run, when the
// welcome presentation opens first. And "/print" on a Turkish and a German
// desktop (LANG), where the upper case of "i" is not "I" in the first.
#include "AuthoringWindow.h"
#include "DesktopLocale.h"

#include "foundation/u3Utils_settings.h"

#include <QTest>
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <map>

namespace printSwitchTest {

using namespace authwin;

namespace {

QString RunTool(const QString& program, const QStringList& args, int limitMs = 20000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfText(const QString& path) { return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"}); }

// The visible top-level window of the display with exactly that title.
QString WindowTitled(const QString& title)
{
    return RunTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"})
        .split('\n', Qt::SkipEmptyParts)
        .value(0)
        .trimmed();
}

// The values of an xdotool "--shell" answer.
std::map<QString, QString> ShellValues(const QString& answer)
{
    std::map<QString, QString> values;
    for (const QString& line : answer.split('\n', Qt::SkipEmptyParts))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            values[line.left(eq)] = line.mid(eq + 1).trimmed();
    return values;
}

// The top-level window that a person sees at the middle of the window:
// the pointer is moved there and the display says which window is under it.
QString WindowSeenAtTheMiddleOf(const QString& window)
{
    auto g = ShellValues(RunTool(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window}));
    const int x = g["X"].toInt() + g["WIDTH"].toInt() / 2;
    const int y = g["Y"].toInt() + g["HEIGHT"].toInt() / 2;
    RunTool(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(x), QString::number(y)});
    return ShellValues(RunTool(QStringLiteral("xdotool"), {"getmouselocation", "--shell"}))["WINDOW"];
}

// The program started with its arguments, ended when the test ends.
class TProgram {
public:
    TProgram(const QString& folder, const QStringList& args, const char* locale)
    {
        m_process.setWorkingDirectory(folder);
        if (locale) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("LC_ALL"));
            env.remove(QStringLiteral("LC_CTYPE"));
            env.remove(QStringLiteral("LC_NUMERIC"));
            env.remove(QStringLiteral("LANGUAGE"));
            env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
            m_process.setProcessEnvironment(env);
        }
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(TOMESCRIBE_PATH), args);
    }
    ~TProgram()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool Started() { return m_process.waitForStarted(15000); }
    bool Running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

struct TStartCase {
    const char* name;
    bool presentationSeen; // the welcome presentation was seen in an earlier session
    const char* printSwitch;
    const char* locale;    // the desktop's LANG; nullptr keeps the test's own
};

void PrintTo(const TStartCase& c, std::ostream* out) { *out << c.name; }

} // namespace

class PrintSwitchTest : public AuthoringWindowTest, public ::testing::WithParamInterface<TStartCase> {
protected:
    // Archivo > Configuración de la impresora in an earlier session: the
    // user picks printing to a PDF file and names it.
    void ChoosePdfPrinter(const QString& pdf)
    {
        OpenWindowOn(authtest::WriteBook(env.dir + "/otro.nxh", {"otro libro"}));
        tometest::ModalAnswer setup(tometest::modalOf<QPrintDialog>(), [&](QWidget* w) {
            auto* file = w->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(file, nullptr) << "the print dialog offers no file";
            ASSERT_TRUE(file->isVisible()) << "the print dialog does not print to a file";
            file->setText(pdf);
            if (!tometest::clickButton(w, QStringLiteral("Aceptar"))) {
                ADD_FAILURE() << "the printer setup has no \"Aceptar\"";
                static_cast<QDialog*>(w)->reject();
            }
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Configuración de la impresora"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return setup.answered(); })) << "no printer dialog";
        form.reset();
        WriteOption("demoShown", GetParam().presentationSeen ? "1" : "0");
        SettingsStore::reset();
    }
};

TEST_P(PrintSwitchTest, ThePrintSwitchPrintsTheBookOnTheChosenPrinterOnceThePrintDialogIsAnswered)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed: the print dialog cannot be answered from the keyboard";
    const QString pdf = env.dir + "/impreso.pdf";
    if (GetParam().locale && !tometest::localeInstalled(GetParam().locale))
        GTEST_SKIP() << "the locale " << GetParam().locale
                     << " is not installed (add it to /etc/locale.gen and run locale-gen)";
    if (pdf.toUtf8().size() > 79)
        GTEST_SKIP() << "the scratch folder's name is too long for a printer's port: " << pdf.toStdString();
    ChoosePdfPrinter(pdf);
    if (HasFatalFailure())
        return;
    const std::string book =
        authtest::WriteBook(env.dir + "/libro.nxh", {"Primera pagina del libro", "Segunda pagina del libro"});

    TProgram program(env.dir, {QString::fromLatin1(GetParam().printSwitch), QString::fromStdString(book)},
                     GetParam().locale);
    ASSERT_TRUE(program.Started());
    QString dialog;
    ASSERT_TRUE(tometest::waitUntil([&] { return !(dialog = WindowTitled(QStringLiteral("Imprimir"))).isEmpty(); }, 60000))
        << "the print dialog did not come up";
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "printed before the dialog was answered";
    // The moment a person takes to read it (a shorter one on a slow machine
    // can only let a fault pass): nothing that opened before it covers it
    // meanwhile. Then Return presses its default button, "Imprimir".
    QTest::qWait(1000);
    EXPECT_EQ(WindowSeenAtTheMiddleOf(dialog), dialog) << "another window covers the print dialog";
    RunTool(QStringLiteral("xdotool"), {"key", "Return"});
    QString text;
    const bool printed = tometest::waitUntil(
        [&] {
            text = QFileInfo(pdf).size() > 0 ? PdfText(pdf) : QString();
            return text.contains(QStringLiteral("Primera pagina del libro"));
        },
        60000);
    EXPECT_TRUE(printed) << "the PDF holds: " << text.toStdString();
    EXPECT_TRUE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(Starts, PrintSwitchTest,
                         ::testing::Values(TStartCase{"PresentationSeenBefore", true, "/PRINT", nullptr},
                                           TStartCase{"FirstRunWithThePresentation", false, "/PRINT", nullptr},
                                           TStartCase{"SmallLettersOnATurkishDesktop", true, "/print", "tr_TR.UTF-8"},
                                           TStartCase{"SmallLettersOnAGermanDesktop", true, "/print", "de_DE.UTF-8"}),
                         [](const ::testing::TestParamInfo<TStartCase>& info) { return info.param.name; });

} // namespace printSwitchTest
