// The link policy: which link texts open at once, which only after the
// user agreed, which start a program and which are refused, against a
// launcher that records instead of starting; and real starts of a program
// and a document.
#include "TestEnv.h"
#include "RecordingLinkLauncher.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uLinkPolicy.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Streams.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace linkPolicyTest {

namespace {

using platform::msgresult::No;
using platform::msgresult::Ok;
using platform::msgresult::Yes;

// Gives the UTF-8 bytes of a Qt string, the form in which the paths are compared with the policy's
// own strings.
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

using RecordingLauncher = tometest::RecordingLinkLauncher;

// Writes one file and, if asked, adds the owner's execute bit once the file is closed. ASSERT_TRUE
// leaves only this function, so a failed open marks the test as failed but the caller goes on. It
// also has to stand in a void function like this one, as a constructor cannot use it.
void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// Lays out a book folder "libro" beside a folder "fuera", with one sample file for each case the
// policy tells apart. Launches go to a recorder and message boxes get answers prepared by the
// test, so a decision can be checked without anything starting.
class LinkPolicyTest : public ::testing::Test {
protected:
    LinkPolicyTest()
    {
        // The folder bears the name of the running test, which keeps the files of different tests
        // apart.
        root = tometest::newScratchSubdir(QString::fromUtf8(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The variable has to be set before the store is reset, so that settings used from then on
        // belong to the scratch folder.
        env.set("TOME_CONFIG_DIR", root + "/config");
        SettingsStore::reset();
        // Targets are compared as exact strings, so links in the scratch path are resolved first.
        // canonicalFilePath gives an empty string for a path that does not exist, so root must be
        // there by now. The closing slash lets the tests append a file name directly.
        folder = S(QFileInfo(root).canonicalFilePath()) + "/libro/";
        QDir().mkpath(QString::fromStdString(folder + "docs"));
        QDir().mkpath(root + "/fuera");
        WriteFile(QString::fromStdString(folder + "docs/guia.pdf"), "%PDF");
        WriteFile(QString::fromStdString(folder + "nota.txt"), "hola");
        WriteFile(QString::fromStdString(folder + "lanza.sh"), "#!/bin/sh\n", true);
        WriteFile(QString::fromStdString(folder + "menu.desktop"), "[Desktop Entry]\n");
        WriteFile(QString::fromStdString(folder + "guion.py"), "print(1)\n");
        // The name says text but the content starts like a script. It has no execute bit, so the
        // expected action is Open with a question, where lanza.sh gets Start.
        WriteFile(QString::fromStdString(folder + "raro.txt"), "#!/bin/sh\n");
        // The literal is split because E is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        WriteFile(QString::fromStdString(folder + "imagen.png"), QByteArray("\x7F" "ELF", 4));
        WriteFile(root + "/fuera/secreto.txt", "x");
        outside = S(QFileInfo(root).canonicalFilePath()) + "/fuera/secreto.txt";
        SetLinkLauncher(&launcher);
    }
    ~LinkPolicyTest() override
    {
        // The launcher is a member and is destroyed after this body, so the pointer to it has to
        // be withdrawn here.
        SetLinkLauncher(nullptr);
        // Done while env still exists, since members are destroyed after the body of the
        // destructor.
        SettingsStore::reset();
    }

    QString root;
    std::string folder;
    std::string outside;
    tometest::ScopedEnv env;
    RecordingLauncher launcher;
    // Answers are queued before the call that shows the box and are used in order; shown() then
    // gives the boxes for checking.
    platform::MessageBoxAnswerer boxes;
};

TEST(LinkText, PrefixesCountOnlyInLowerCaseAtTheFirstCharacter)
{
    struct Case {
        const char* text;
        TLinkTextKind kind;
        const char* rest;
    } cases[] = {
        {"run:docs/a.pdf", TLinkTextKind::Run, "docs/a.pdf"},
        {"runm:a.avi", TLinkTextKind::RunM, "a.avi"},
        {"save:b.zip", TLinkTextKind::Save, "b.zip"},
        {"prog:\\Software\\X\\path?a=1", TLinkTextKind::Prog, "\\Software\\X\\path?a=1"},
        {"dump:tools/p", TLinkTextKind::Dump, "tools/p"},
        {"vorta://otro.nxh|3", TLinkTextKind::Book, "vorta://otro.nxh|3"},
        {"RUN:a.pdf", TLinkTextKind::Plain, "RUN:a.pdf"},
        {" run:a.pdf", TLinkTextKind::Plain, " run:a.pdf"},
        {"http://example.com/run:x", TLinkTextKind::Plain, "http://example.com/run:x"},
    };
    for (const Case& c : cases) {
        const TLinkText t = ClassifyLinkText(c.text);
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_EQ(t.rest, c.rest) << c.text;
    }
}

// Relative paths are resolved against the book's folder before the decision. "docs/../nota.txt"
// ends inside it and opens without a question; "../fuera/secreto.txt" ends outside and asks, as
// does the same file given by its full path. Refuse and NotFound carry no question, as there is
// nothing to agree to.
TEST_F(LinkPolicyTest, FileLinksOpenInTheBooksFolderAndAskForAnythingElse)
{
    struct Case {
        std::string path;
        TLinkTextKind kind;
        TLinkAction action;
        bool confirm;
        std::string target;
    };
    const Case cases[] = {
        {"docs/guia.pdf", TLinkTextKind::Run, TLinkAction::Open, false, folder + "docs/guia.pdf"},
        {"docs\\guia.pdf", TLinkTextKind::Run, TLinkAction::Open, false, folder + "docs/guia.pdf"},
        {"docs/../nota.txt", TLinkTextKind::Run, TLinkAction::Open, false, folder + "nota.txt"},
        {"../fuera/secreto.txt", TLinkTextKind::Run, TLinkAction::Open, true, outside},
        {outside, TLinkTextKind::Run, TLinkAction::Open, true, outside},
        {"lanza.sh", TLinkTextKind::Run, TLinkAction::Start, true, folder + "lanza.sh"},
        {"menu.desktop", TLinkTextKind::Run, TLinkAction::Refuse, false, folder + "menu.desktop"},
        // Program-like files in the book's folder: asked.
        {"guion.py", TLinkTextKind::Run, TLinkAction::Open, true, folder + "guion.py"},
        {"raro.txt", TLinkTextKind::RunM, TLinkAction::Open, true, folder + "raro.txt"},
        {"imagen.png", TLinkTextKind::Run, TLinkAction::Open, true, folder + "imagen.png"},
        {"docs", TLinkTextKind::Run, TLinkAction::Open, true, folder + "docs"},
        {"falta.pdf", TLinkTextKind::Run, TLinkAction::NotFound, false, folder + "falta.pdf"},
        {"nota.txt", TLinkTextKind::Save, TLinkAction::SaveCopy, false, folder + "nota.txt"},
        {"../fuera/secreto.txt", TLinkTextKind::Save, TLinkAction::SaveCopy, true, outside},
        {"lanza.sh", TLinkTextKind::Save, TLinkAction::SaveCopy, true, folder + "lanza.sh"},
    };
    for (const Case& c : cases) {
        const TLinkDecision d = DecideFileLink(c.kind, c.path, folder);
        EXPECT_EQ(d.action, c.action) << c.path;
        EXPECT_EQ(d.confirm, c.confirm) << c.path;
        EXPECT_EQ(d.target, c.target) << c.path;
        if (d.confirm) {
            // The question must show the resolved target, so for "../fuera/secreto.txt" the user
            // reads the full path and not the relative text of the link.
            EXPECT_NE(d.question.find(c.target), std::string::npos) << "the question names it: " << d.question;
        }
    }
    EXPECT_EQ(DecideFileLink(TLinkTextKind::Run, "falta.pdf", folder).message,
              "Error al abrir el archivo: " + folder + "falta.pdf");
}

// The scheme is matched without regard to case, as the HTTPS row shows. A file in the book's
// folder is asked about here, although the same nota.txt opens at once as a run link. The refusal
// of menu.desktop also holds behind a scheme such as smb.
TEST_F(LinkPolicyTest, PlainTextOpensAtOnceOnlyAsWebOrMailAddress)
{
    struct Case {
        std::string text;
        TLinkAction action;
        bool confirm;
    };
    const Case cases[] = {
        {"http://example.com/", TLinkAction::Open, false},
        {"HTTPS://example.com/a?b", TLinkAction::Open, false},
        {"mailto:alguien@example.com", TLinkAction::Open, false},
        {"ftp://example.com/f", TLinkAction::Open, true},
        {"file://" + folder + "nota.txt", TLinkAction::Open, true},
        {"nota.txt", TLinkAction::Open, true},
        {"lanza.sh", TLinkAction::Start, true},
        {"menu.desktop", TLinkAction::Refuse, false},
        {"smb://server/menu.desktop", TLinkAction::Refuse, false},
    };
    for (const Case& c : cases) {
        const TLinkDecision d = DecidePlainLink(c.text, folder);
        EXPECT_EQ(d.action, c.action) << c.text;
        EXPECT_EQ(d.confirm, c.confirm) << c.text;
    }

    // Carried out: the web address at once, the other one only after Yes.
    EXPECT_TRUE(CarryOut(DecidePlainLink("http://example.com/", folder)));
    boxes.answerNext(No);
    EXPECT_FALSE(CarryOut(DecidePlainLink("ftp://example.com/f", folder)));
    boxes.answerNext(Yes);
    EXPECT_TRUE(CarryOut(DecidePlainLink("ftp://example.com/f", folder)));
    // A refusal shows a box too, which needs its answer, and CarryOut returns false.
    boxes.answerNext(Ok);
    EXPECT_FALSE(CarryOut(DecidePlainLink("menu.desktop", folder)));
    // Four decisions were carried out and two reached the launcher: the web address and the ftp
    // address after Yes.
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"open http://example.com/", "open ftp://example.com/f"}));
    // Two questions and one refusal; the web address showed no box.
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, "¿Quiere abrir \"ftp://example.com/f\"?");
}

// The form follows from the separators: a leading backslash makes a Setting, a slash or backslash
// elsewhere a Path, and a name with neither a Document. The query is what follows the question
// mark, so "tools\\calc.exe?a" splits into "tools\\calc.exe" and "a", with the backslash kept.
TEST(ProgramReference, SettingPathOrDocumentType)
{
    struct Case {
        const char* rest;
        TProgramReference::TForm form;
        const char* reference;
        const char* query;
    } cases[] = {
        {"\\Software\\Herr\\prog?x=1&y=2", TProgramReference::Setting, "\\Software\\Herr\\prog", "x=1&y=2"},
        {"/usr/bin/touch?marca", TProgramReference::Path, "/usr/bin/touch", "marca"},
        {"tools/calc", TProgramReference::Path, "tools/calc", ""},
        {"tools\\calc.exe?a", TProgramReference::Path, "tools\\calc.exe", "a"},
        {"datos.csv", TProgramReference::Document, "datos.csv", ""},
    };
    for (const Case& c : cases) {
        const TProgramReference r = SplitProgramReference(c.rest);
        EXPECT_EQ(r.form, c.form) << c.rest;
        EXPECT_EQ(r.reference, c.reference) << c.rest;
        EXPECT_EQ(r.query, c.query) << c.rest;
    }
}

// Adds a saved book with one link object to the sample files. The base constructor has run by
// then, so the folder the book is saved in already exists.
class ProgramLinkTest : public LinkPolicyTest {
protected:
    ProgramLinkTest()
    {
        bookFile = folder + "libro.nxh";
        book.NewBook();
        // EXPECT is used since the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(SaveBook(book, bookFile, 2, false));
        EXPECT_TRUE(book.SetNXHFileName(bookFile));
        link = book.NewObject(TOggettiHel::internetLink);
        // This value is looked for later in the parameter file, to show that the link's attributes
        // got there.
        link->SetAttribute("destino", "enlace");
        context.book = &book;
        context.link = link;
        // The length is in bytes: the text has 18 characters, and the accented one takes two bytes
        // in UTF-8, which makes 19.
        context.writePageText = [](TStream& s) { s.Write("texto de la página", 19); };
    }
    // Names the files in the book's temporary folder. The tests compare the count before and after
    // a link to see whether a parameter file was made.
    std::vector<QString> TempFiles()
    {
        std::vector<QString> names;
        for (const QFileInfo& fi : QDir(QString::fromStdString(book.GetTempFolder())).entryInfoList(QDir::Files))
            names.push_back(fi.fileName());
        return names;
    }

    std::string bookFile;
    TNXHset book;
    TNXHoggetto* link = nullptr;
    TProgramLinkContext context;
};

// Six links are followed and five boxes shown, as the PDF opens without one. The queued answers
// therefore match in order: No and Yes for lanza.sh, Ok for the refused launcher, No for the file
// outside and Ok for the missing one.
TEST_F(ProgramLinkTest, RunLinksOpenDocumentsStartProgramsOnlyWhenAgreedAndNeverLaunchers)
{
    ExecuteProgramLink("run:docs/guia.pdf", context);
    boxes.answerNext(No);
    ExecuteProgramLink("run:lanza.sh", context);
    boxes.answerNext(Yes);
    ExecuteProgramLink("run:lanza.sh", context);
    boxes.answerNext(Ok);
    ExecuteProgramLink("run:menu.desktop", context);
    boxes.answerNext(No);
    ExecuteProgramLink("runm:../fuera/secreto.txt", context);
    boxes.answerNext(Ok);
    ExecuteProgramLink("run:falta.pdf", context);
    // The last character of folder is its slash, and the recorded working folder has none, hence
    // the shorter substr.
    EXPECT_EQ(launcher.calls, (std::vector<std::string>{"open " + folder + "docs/guia.pdf",
                                                        "start " + folder + "lanza.sh in " + folder.substr(0, folder.size() - 1)}));
    std::vector<std::string> texts;
    for (const auto& b : boxes.shown())
        texts.push_back(b.text);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_NE(texts[2].find("menu.desktop"), std::string::npos);
    EXPECT_EQ(texts[4], "Error al abrir el archivo: " + folder + "falta.pdf");
}

TEST_F(ProgramLinkTest, ProgramLinksStartOnlyWhatTheUserAgreedToWithTheParameterFile)
{
    // A settings value names the program; the key is only read.
    {
        TRegistry reg(TRegRoot::CurrentUser);
        // The second argument lets the key be created, as the scratch settings start without it.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Herr\\", true));
        reg.WriteString("prog", folder + "lanza.sh");
        reg.WriteString("vacio", "");
    }
    // Taken as a base, so that files already in the folder do not matter.
    const size_t before = TempFiles().size();
    boxes.answerNext(Yes);
    ExecuteProgramLink("prog:\\Software\\Herr\\prog?a=1", context);
    ASSERT_EQ(launcher.calls.size(), 1u);
    const std::string call = launcher.calls[0];
    // rfind with position 0 compares just the beginning. The query comes first among the arguments
    // and the parameter file second, and only its folder is checked, since the rest of its name is
    // not known here.
    EXPECT_EQ(call.rfind("start " + folder + "lanza.sh [a=1] [" + book.GetTempFolder(), 0), 0u) << call;
    ASSERT_EQ(TempFiles().size(), before + 1) << "the parameter file";
    QString params;
    for (const QString& name : TempFiles())
        if (name.startsWith("params"))
            params = name;
    QFile file(QString::fromStdString(book.GetTempFolder()) + params);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("enlace")) << "the link's parameters";

    // An empty value stops with the message; no program stands in.
    launcher.calls.clear();
    boxes.clearShown();
    // One answer for each link below: the first finds a value that is empty, the second a key that
    // does not exist.
    boxes.answerNext({Ok, Ok});
    ExecuteProgramLink("prog:\\Software\\Herr\\vacio", context);
    ExecuteProgramLink("prog:\\Software\\Nadie\\prog", context);
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "La clave de registración es vacia! (prog:\\Software\\Herr\\vacio)");
    TRegistry check(TRegRoot::CurrentUser);
    EXPECT_FALSE(check.KeyExists("\\Software\\Nadie\\")) << "reading created no key";

    // Refused: nothing starts and no parameter file is made.
    boxes.clearShown();
    boxes.answerNext(No);
    // The slashes make this a path, which leads back to lanza.sh in the book's folder. After No
    // the count stays at before + 1, the one file being that of the earlier prog link.
    ExecuteProgramLink("dump:lanza.sh/../lanza.sh?b", context);
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(TempFiles().size(), before + 1);

    // A document type: only plain ones open, after a question.
    boxes.answerNext(Yes);
    // No program is named here, only a type: the parameter file itself gets the ending .csv and is
    // what is opened.
    ExecuteProgramLink("prog:datos.csv", context);
    // Both links below end in a box and launch nothing, so the single recorded call remains the
    // one for datos.csv.
    boxes.answerNext({Ok, Ok});
    ExecuteProgramLink("prog:truco.sh", context);
    ExecuteProgramLink("prog:truco.desktop", context);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].rfind("open " + book.GetTempFolder() + "params", 0), 0u) << launcher.calls[0];
    EXPECT_EQ(launcher.calls[0].substr(launcher.calls[0].size() - 4), ".csv");
}

// The started program runs on its own, so its result has to be waited for. Looks every 20 ms,
// returns as soon as the file exists and gives up after about 10 seconds.
bool WaitForFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (QFileInfo::exists(path))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Takes the addresses that would otherwise go to the desktop. QDesktopServices calls the handler
// by the name of its slot, so the class needs Q_OBJECT, and the moc file included at the end of
// this source.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(ProgramLinkTest, AConfirmedProgramLinkReallyStartsAndARunLinkReachesTheDesktop)
{
    // Removes the fixture's recorder, so the links below really start something.
    SetLinkLauncher(nullptr);
    const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
    if (touch.isEmpty())
        GTEST_SKIP() << "no touch program here";
    boxes.answerNext(No);
    ExecuteProgramLink("prog:" + S(touch) + "?rechazado", context);
    boxes.answerNext(Yes);
    // The full path of touch contains a slash, so it is taken as a program path. Its argument
    // "marca" is relative, and the file therefore appears in whatever folder the program was
    // started in.
    ExecuteProgramLink("prog:" + S(touch) + "?marca", context);
    EXPECT_TRUE(WaitForFile(QString::fromStdString(folder + "marca"))) << "touch ran in the book's folder";
    // This link was followed before the other one, so the wait for "marca" has given it time to
    // show up as well.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "rechazado")));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    ExecuteProgramLink("run:nota.txt", context);
    // The handler is taken out before the ASSERT below, which may leave the function and destroy
    // catcher while it is still registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(S(catcher.urls[0].toLocalFile()), folder + "nota.txt");
}

} // namespace

} // namespace linkPolicyTest

#include "LinkPolicyTest.moc"
