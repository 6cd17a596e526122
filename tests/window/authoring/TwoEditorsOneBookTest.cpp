// Two authoring programs started by a user on one book, each a process of
// its own on the test's display, driven by real keys. The first edits the
// book and saves it; the second, told that the book is held, types into
// its page and tries Guardar: it is asked and, answered No, leaves the
// file to the first; its Guardar como keeps its own text in another file.
// Once the first has closed, a new program takes the book, edits and saves.
#include "Xdotool.h"
#include "AuthoringFixture.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "book/uNXHfile.h"
#include "book/uNXHset.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace twoEditorsOneBookTest {

#ifdef TOMESCRIBE_PATH

const QString kMainTitle = QStringLiteral(".* - Tomescribe.*");

// One authoring program as a user runs it, with settings of its own; its
// boxes say what they show on its standard error.
class TScribe {
public:
    TScribe(const QString& name, const QStringList& args, const QString& folder) : m_name(name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TOME_CONFIG_DIR"), tometest::newScratchSubdir(name + QStringLiteral("config")));
        env.insert(QStringLiteral("TOME_MSGBOX_ECHO"), QStringLiteral("1"));
        env.remove(QStringLiteral("TOME_MSGBOX_FAIL_UNANSWERED"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setWorkingDirectory(folder);
        m_process.start(QStringLiteral(TOMESCRIBE_PATH), args);
        m_process.waitForStarted(30000);
    }
    ~TScribe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    TScribe(const TScribe&) = delete;
    TScribe& operator=(const TScribe&) = delete;

    bool Running() const { return m_process.state() == QProcess::Running; }

    QStringList Windows() const { return Running() ? tometest::visibleWindowsOf(m_process.processId()) : QStringList{}; }

    QStringList Titles() const
    {
        QStringList titles;
        for (const QString& w : Windows())
            titles << tometest::windowTitle(w);
        return titles;
    }

    // The first visible window whose title matches the pattern (the whole
    // title), once it shows; empty when none did within the limit.
    QString WaitForWindow(const QString& pattern, int limitMs = 30000)
    {
        return tometest::waitForWindowOf(m_process, pattern, limitMs);
    }

    QString MainWindow(int limitMs = 30000) { return WaitForWindow(kMainTitle, limitMs); }

    // Waits until the main window stands alone, answering what a first
    // start shows before it (the examples window with Escape, each box
    // with Return); empty when it did not within the limit.
    QString Started(int limitMs = 60000)
    {
        const QRegularExpression mainTitle(QRegularExpression::anchoredPattern(kMainTitle));
        QString main;
        tometest::waitUntil(
            [&] {
                if (!Running())
                    return true;
                const QStringList windows = Windows();
                QString other;
                main.clear();
                for (const QString& w : windows) {
                    if (mainTitle.match(tometest::windowTitle(w)).hasMatch())
                        main = w;
                    else
                        other = w;
                }
                if (other.isEmpty())
                    return !main.isEmpty();
                tometest::keysTo(other, {tometest::windowTitle(other) == QLatin1String("Welcome") ? "Escape" : "Return"});
                main.clear();
                return false;
            },
            limitMs);
        return main;
    }

    // The window that is not the main window, once one stands; empty when
    // none did within the limit.
    QString Box(int limitMs = 30000) { return WaitForWindow(QStringLiteral("(?!") + kMainTitle + ").*", limitMs); }

    // What the program's boxes said so far (and anything else it wrote to
    // its standard error).
    QString Said()
    {
        m_process.waitForReadyRead(20);
        m_said += QString::fromUtf8(m_process.readAll());
        return m_said;
    }
    // Waits until a box said the text (counted from the `after`th character
    // of what was said); false when none did within the limit.
    bool WaitToBeTold(const QString& text, qsizetype after = 0, int limitMs = 30000)
    {
        return tometest::waitUntil(
            [&] { return Said().indexOf(text, after) >= 0 || !Running(); },
            limitMs)
            && Said().indexOf(text, after) >= 0;
    }

    // Answers its boxes as they come, each with the key that `answer`
    // gives for what the box says, until a window whose title matches
    // `until` stands; that window, or empty when none came within the
    // limit.
    QString AnswerBoxesUntil(const QString& until, const std::function<QString(const QString&)>& answer,
                             int limitMs = 60000)
    {
        const QRegularExpression wanted(QRegularExpression::anchoredPattern(until));
        const QRegularExpression mainTitle(QRegularExpression::anchoredPattern(kMainTitle));
        QString found;
        tometest::waitUntil(
            [&] {
                if (!Running())
                    return true;
                for (const QString& w : Windows()) {
                    const QString title = tometest::windowTitle(w);
                    if (wanted.match(title).hasMatch()) {
                        found = w;
                        return true;
                    }
                    if (mainTitle.match(title).hasMatch())
                        continue;
                    // The box wrote what it says before it showed.
                    const QString said = Said();
                    tometest::keysTo(w, {answer(said.mid(said.lastIndexOf(QLatin1String("MessageBox "))))});
                    tometest::waitUntil([&] { return !Windows().contains(w); }, 10000);
                    return false;
                }
                return false;
            },
            limitMs);
        return found;
    }

    // Waits for the program to end; false (it is killed) when it did not.
    bool WaitForEnd(int limitMs = 30000)
    {
        if (m_process.waitForFinished(limitMs))
            return true;
        m_process.kill();
        m_process.waitForFinished(10000);
        return false;
    }

    const QString& Name() const { return m_name; }

private:
    QString m_name;
    QProcess m_process;
    QString m_said;
};

// The cover page's text as the file holds it (empty when there is no
// such file or it does not load).
std::string CoverText(const QString& file)
{
    // A file not there yet is not loaded: that would stop at a box.
    if (!QFileInfo::exists(file))
        return {};
    TNXHset book;
    if (!LoadBook(book, file.toStdString()) || book.ObjectCount(0) < 1 || !book.ObjectAt(0, 0))
        return {};
    return book.ObjectAt(0, 0)->ReadDataBytes();
}

bool Holds(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Waits until the file's cover page holds the word; false, with what it
// held, when it did not within the limit.
::testing::AssertionResult WaitForCoverWith(const QString& file, const char* word, int limitMs = 30000)
{
    std::string seen;
    if (tometest::waitUntil(
            [&] {
                seen = CoverText(file);
                return Holds(seen, word);
            },
            limitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file.toStdString() << " never held \"" << word
                                         << "\"; its cover page: " << seen;
}

// The program's Guardar todo and Guardar como, from its File menu by keys
// (three items of the menu share the letter c: the first is Guardar como).
void Guardar(const QString& window) { tometest::keysTo(window, {"alt+a", "g"}); }
void GuardarComo(const QString& window) { tometest::keysTo(window, {"alt+a", "c", "Return"}); }

std::string Said(TScribe& p) { return p.Name().toStdString() + " said:\n" + p.Said().toStdString(); }

TEST(TwoEditorsOneBookTest, TheSecondIsAskedAndKeepsItsTextOnlyInItsOwnFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    const QString dir = tometest::newScratchSubdir(QStringLiteral("twoeditors"));
    const QString book = QString::fromStdString(authtest::WriteBook(dir + "/libro.nxh", {"portada", "segunda"}));
    const QString copy = dir + "/segundo.nxh";
    const std::string bookStr = book.toStdString();

    auto first = std::make_unique<TScribe>(QStringLiteral("first"), QStringList{book}, dir);
    const QString firstMain = first->Started();
    ASSERT_FALSE(firstMain.isEmpty()) << "the first program showed " << first->Titles().join(", ").toStdString()
                                      << "\n" << Said(*first);
    EXPECT_FALSE(first->Said().contains(QStringLiteral("Otro programa"))) << Said(*first);

    // The second is told that the book is held, and shows it for reading.
    TScribe second(QStringLiteral("second"), {book}, dir);
    const QString secondMain = second.Started();
    ASSERT_FALSE(secondMain.isEmpty()) << second.Titles().join(", ").toStdString() << "\n" << Said(second);
    ASSERT_TRUE(second.Said().contains("Otro programa tiene abierto el libro " + book + " para editarlo"))
        << Said(second) << "\n" << Said(*first);

    // The first types a word into its cover page and saves.
    const qsizetype firstBefore = first->Said().size();
    tometest::typeTo(firstMain, QStringLiteral("PRIMERO "));
    Guardar(firstMain);
    ASSERT_TRUE(WaitForCoverWith(book, "PRIMERO")) << Said(*first);
    const std::string firstsFile = CoverText(book);
    EXPECT_LT(first->Said().indexOf(QStringLiteral("MessageBox"), firstBefore), 0) << Said(*first);

    // The second goes to editing (F11), types its word and tries Guardar:
    // it is asked before the file is replaced, and No leaves it.
    tometest::keysTo(secondMain, {"F11"});
    tometest::typeTo(secondMain, QStringLiteral("SEGUNDO "));
    const qsizetype before = second.Said().size();
    Guardar(secondMain);
    // What it is told first is answered as a user reads a note (Return);
    // the question before the file is replaced, with No.
    int questions = 0;
    const QString refused = second.AnswerBoxesUntil(QStringLiteral("Salvataggio non riuscito!"), [&](const QString& box) {
        if (!box.contains(QStringLiteral("¿Reemplazar")))
            return QStringLiteral("Return");
        ++questions;
        return QStringLiteral("n");
    });
    EXPECT_EQ(questions, 1) << Said(second);
    const QString told = second.Said().mid(before);
    EXPECT_TRUE(told.contains("El archivo " + book + " cambió en el disco")
                || told.contains("Otro programa tiene abierto el libro " + book))
        << Said(second);
    // The save that did not happen is told.
    ASSERT_FALSE(refused.isEmpty()) << "the refusal was not told; windows: "
                                    << second.Titles().join(", ").toStdString() << "\n" << Said(second)
                                    << "\nthe file's cover page: " << CoverText(book);
    tometest::keysTo(refused, {"Return"});
    ASSERT_TRUE(tometest::waitUntil([&] { return second.Windows().size() == 1; }))
        << second.Titles().join(", ").toStdString();
    EXPECT_EQ(CoverText(book), firstsFile);
    EXPECT_FALSE(Holds(CoverText(book), "SEGUNDO")) << CoverText(book);

    // Guardar como keeps the second's text in a file of its own.
    GuardarComo(secondMain);
    const QString dialog = second.Box();
    ASSERT_FALSE(dialog.isEmpty()) << "no file dialog; " << second.Titles().join(", ").toStdString();
    tometest::typeTo(dialog, copy);
    tometest::keysTo(dialog, {"Return"});
    ASSERT_TRUE(WaitForCoverWith(copy, "SEGUNDO")) << Said(second);
    EXPECT_FALSE(Holds(CoverText(copy), "PRIMERO")) << CoverText(copy);
    EXPECT_TRUE(Holds(CoverText(copy), "portada")) << CoverText(copy);
    EXPECT_EQ(CoverText(book), firstsFile);

    // The first closes; a new program takes the book, edits and saves.
    // Salir, the second of the File menu's items on the letter s.
    tometest::keysTo(firstMain, {"alt+a", "s", "s", "Return"});
    ASSERT_TRUE(first->WaitForEnd()) << "the first did not close; " << Said(*first);
    first.reset();
    TScribe third(QStringLiteral("third"), {book}, dir);
    const QString thirdMain = third.Started();
    ASSERT_FALSE(thirdMain.isEmpty()) << third.Titles().join(", ").toStdString() << "\n" << Said(third);
    EXPECT_FALSE(third.Said().contains(QStringLiteral("Otro programa"))) << Said(third);
    const qsizetype thirdBefore = third.Said().size();
    tometest::typeTo(thirdMain, QStringLiteral("TERCERO "));
    Guardar(thirdMain);
    ASSERT_TRUE(WaitForCoverWith(book, "TERCERO")) << Said(third);
    const std::string last = CoverText(book);
    EXPECT_LT(third.Said().indexOf(QStringLiteral("MessageBox"), thirdBefore), 0) << Said(third);
    EXPECT_TRUE(Holds(last, "PRIMERO")) << last;
    EXPECT_FALSE(Holds(last, "SEGUNDO")) << last;
    // The second still has its own file, untouched by the others.
    EXPECT_TRUE(Holds(CoverText(copy), "SEGUNDO"));
}

#endif

} // namespace twoEditorsOneBookTest
