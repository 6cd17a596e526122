// The authoring program run as a user runs it, where the system limits
// the size of files (ulimit -f, set in the program's process): Guardar of
// a book larger than the limit, and an export larger than it, are told in
// a box with the cause; the program goes on with the book open and its
// changes, the old book stays whole and no work file is left beside it.
// A settings file left empty by an earlier run keeps the settings of the
// next one. Archivo > Abrir of a book behind a folder that refuses the
// user says so, as the command line does. Insertar > Imagen of a bitmap
// whose converted picture is larger than the limit is told in a box with
// the cause; no part written picture stays in the program's own temporary
// folder or beside the book, the page takes no picture and the book, with
// its changes, is saved once the limit is raised.
#include "AuthoringFixture.h"
#include "RefusedFolder.h"
#include "ScribeProcess.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_settings.h"
#include "platform/Registry.h"

#include <QDir>
#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace scribeFileLimitsTest {

#ifdef TOMESCRIBE_PATH

using scribeprocess::TScribe;

constexpr rlim_t kLimit = 150 * 1024;

// The limit on the size of files, set in the program's process.
void LimitFileSize()
{
    const struct rlimit limit {kLimit, kLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A book of a short cover and a long second page: the book, and an export
// of its pages, are larger than the limit.
std::string LargeBook(const QString& file)
{
    std::string text;
    for (int i = 0; text.size() < 2 * kLimit; ++i)
        text += "Linea " + std::to_string(i) + " de la pagina larga, con palabras que la llenan. ";
    return authtest::WriteBook(file, {"portada", text});
}

QStringList WorkFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("thefile*"), QStringLiteral("*.new")}, QDir::Files | QDir::Hidden);
}

// A bitmap of noise: its converted picture (GIF, else JPEG) is larger than
// the limit.
QString NoiseBitmap(const QString& file)
{
    QImage image(520, 520, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noise.generate() | 0xff000000u);
    EXPECT_TRUE(image.save(file, "BMP"));
    return file;
}

// The files under the folders whose names start with the picture's name or
// that are work files of a write (other than the picture itself).
QStringList PictureFilesUnder(const QStringList& folders, const QString& base, const QString& picture)
{
    QStringList found;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString name = QFileInfo(file).fileName();
            if (name != QFileInfo(picture).fileName() && (name.startsWith(base) || name.endsWith(QStringLiteral(".tmp~"))))
                found << file;
        }
    }
    return found;
}

// The private folders a program of that process id made under the
// temporary folder ("<pid>_..."), where it keeps its work files.
QStringList PrivateFoldersOf(qint64 pid, const QString& temporary)
{
    const QString prefix = QStringLiteral("%1_").arg(static_cast<qulonglong>(pid), 8, 16, QLatin1Char('0'));
    return QDir(temporary).entryList({prefix + '*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Whether the window is the active one and has the keyboard (the display's
// input focus), and stays so for a second: keys sent before go to the
// window behind it, which the modal window blocks, or are lost. What the
// display showed last is in `saw`.
bool KeyboardSettlesIn(const QString& window, QString& saw, int limitMs = 20000)
{
    tometest::xdotoolOutput({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    QElapsedTimer settled;
    return tometest::waitUntil(
        [&] {
            const QString active = tometest::xdotoolOutput({QStringLiteral("getactivewindow")}).trimmed();
            const QString focus = tometest::xdotoolOutput({QStringLiteral("getwindowfocus")}).trimmed();
            saw = QStringLiteral("active window %1 \"%2\", keyboard in window %3")
                      .arg(active, tometest::windowTitle(active), focus);
            if (active != window || focus != window) {
                settled.invalidate();
                return false;
            }
            if (!settled.isValid())
                settled.start();
            return settled.elapsed() >= 1000;
        },
        limitMs);
}

// The text of the field of the window that has the keys, all of it
// selected and copied (Ctrl+A, Ctrl+C), as the clipboard gives it; empty
// when nothing was copied.
QString TextOfFieldWithTheKeys(const QString& window)
{
    QGuiApplication::clipboard()->clear();
    tometest::keysTo(window, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    QString copied;
    tometest::waitUntil([&] { return !(copied = QGuiApplication::clipboard()->text()).isEmpty(); }, 10000);
    return copied;
}

// The same limit, which the program's owner may raise while it runs.
void LimitFileSizeSoftly()
{
    const struct rlimit limit {kLimit, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

class ScribeFileLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        std::string why;
        if (!tometest::WindowManager::shared(why))
            GTEST_SKIP() << "no window manager: " << why;
        dir = tometest::newScratchSubdir(QStringLiteral("filelimits"));
        config = dir + "/config";
        temp = dir + "/temporal";
        QDir().mkpath(config);
        QDir().mkpath(temp);
    }

    // Answers every box with Return, keeping what each said, until the
    // main window stands alone and stays so for a moment (a box that a
    // start shows late is answered too); false when it did not.
    bool AnswerAll(TScribe& scribe, QStringList& told)
    {
        for (int round = 0; round < 20; ++round) {
            if (!scribe.AnswerBoxes([&](const QString& box) {
                    told << box;
                    return QStringLiteral("Return");
                }))
                return false;
            QThread::msleep(1500);
            if (scribe.Windows().size() <= 1)
                return scribe.Running();
        }
        return false;
    }

    // The settings of a user who has seen the program's presentation.
    void PresentationSeen()
    {
        const QByteArray saved = qgetenv("TOME_CONFIG_DIR");
        qputenv("TOME_CONFIG_DIR", config.toLocal8Bit());
        SettingsStore::reset();
        WriteOption("demoShown", "1");
        qputenv("TOME_CONFIG_DIR", saved);
        SettingsStore::reset();
    }

    // Archivo > Salir: the letter S falls first on "Configuración de la
    // impre&sora", then on "&Salir".
    static void ChooseSalir(const QString& main) { tometest::keysTo(main, {"alt+a", "s", "s", "Return"}); }

    QString dir, config, temp;
};

TEST_F(ScribeFileLimitsTest, GuardarOverTheLimitIsToldAndTheBookStaysOpenWithItsChanges)
{
    const std::string book = LargeBook(dir + "/libro.nxh");
    QFile::remove(dir + "/libro.bak");
    const QByteArray before = tometest::readFile(QString::fromStdString(book));
    ASSERT_GT(static_cast<rlim_t>(before.size()), kLimit);
    PresentationSeen();

    TScribe scribe({QString::fromStdString(book)}, config, temp, QString(), LimitFileSize);
    QStringList told;
    ASSERT_TRUE(AnswerAll(scribe, told)) << scribe.HowItEnded().toStdString() << "\n" << scribe.Said().toStdString();
    const QString main = scribe.MainWindow();
    ASSERT_FALSE(main.isEmpty()) << scribe.Said().toStdString();

    tometest::typeTo(main, QStringLiteral("NUEVO "));
    tometest::keysTo(main, {"alt+a", "g"});
    // The list of the save's errors (its lines are checked where the book
    // is saved under a limit, in the book's tests).
    const bool listed = tometest::waitUntil([&] {
        return !scribe.Running() || scribe.Titles().contains(QStringLiteral("Salvataggio non riuscito!"));
    }, 60000);
    ASSERT_TRUE(scribe.Running()) << "the program ended: " << scribe.HowItEnded().toStdString() << "\n"
                                  << scribe.Said().toStdString();
    EXPECT_TRUE(listed) << "no list of the save's errors; windows: " << scribe.Titles().join(", ").toStdString();
    told.clear();
    EXPECT_TRUE(AnswerAll(scribe, told)) << scribe.Said().toStdString();
    EXPECT_TRUE(tometest::readFile(QString::fromStdString(book)) == before) << "the old book did not stay whole";
    EXPECT_EQ(WorkFilesIn(dir), QStringList()) << "work files stay beside the book";

    // The book is still open with its change: Salir asks whether to save
    // it (and Cancelar keeps the program open).
    ChooseSalir(scribe.MainWindow());
    bool asked = false;
    EXPECT_TRUE(scribe.AnswerBoxes([&](const QString& box) {
        if (box.contains(QString::fromUtf8("\xC2\xBFQuiere guardar los cambios hechos a")))
            asked = true;
        return QStringLiteral("Escape");
    }));
    EXPECT_TRUE(asked) << "Salir did not ask about the changes: " << scribe.Said().toStdString();
    EXPECT_TRUE(scribe.Running()) << scribe.HowItEnded().toStdString();
    EXPECT_TRUE(tometest::readFile(QString::fromStdString(book)) == before);
}

TEST_F(ScribeFileLimitsTest, AnExportOverTheLimitIsToldAndTheProgramGoesOn)
{
    const std::string book = LargeBook(dir + "/libro.nxh");
    const QByteArray before = tometest::readFile(QString::fromStdString(book));
    PresentationSeen();

    TScribe scribe({QString::fromStdString(book)}, config, temp, QString(), LimitFileSize);
    QStringList told;
    ASSERT_TRUE(AnswerAll(scribe, told)) << scribe.HowItEnded().toStdString() << "\n" << scribe.Said().toStdString();
    const QString main = scribe.MainWindow();
    ASSERT_FALSE(main.isEmpty()) << scribe.Said().toStdString();

    // Guardar otros formatos: the export dialog, accepted as it opens.
    tometest::keysTo(main, {"ctrl+e"});
    QString dialog;
    ASSERT_TRUE(tometest::waitUntil([&] {
        for (const QString& w : scribe.Windows())
            if (w != main)
                dialog = w;
        return !dialog.isEmpty();
    }, 20000)) << "no export dialog: " << scribe.Titles().join(", ").toStdString();
    tometest::keysTo(dialog, {"Return"});
    // The box that tells the failure; the dialog stays open behind it.
    const QString limit = QString::fromUtf8("el archivo supera el tama\xC3\xB1o m\xC3\xA1ximo permitido");
    EXPECT_TRUE(tometest::waitUntil([&] { return scribe.Said().contains(limit) || !scribe.Running(); }, 60000))
        << "no box told the limit: " << scribe.Said().toStdString();
    ASSERT_TRUE(scribe.Running()) << "the program ended: " << scribe.HowItEnded().toStdString() << "\n"
                                  << scribe.Said().toStdString();
    QString box;
    ASSERT_TRUE(tometest::waitUntil([&] {
        for (const QString& w : scribe.Windows())
            if (w != main && w != dialog)
                box = w;
        return !box.isEmpty();
    }, 20000)) << scribe.Titles().join(", ").toStdString();
    tometest::keysTo(box, {"Return"});
    EXPECT_TRUE(tometest::waitUntil([&] { return !scribe.Windows().contains(box); }, 20000));
    EXPECT_EQ(scribe.Said().count(limit), 1) << "the failure was told more than once: " << scribe.Said().toStdString();
    if (scribe.Windows().contains(dialog))
        tometest::keysTo(dialog, {"Escape"});
    told.clear();
    EXPECT_TRUE(AnswerAll(scribe, told)) << scribe.Said().toStdString();
    EXPECT_TRUE(tometest::readFile(QString::fromStdString(book)) == before) << "the old book did not stay whole";
}

TEST_F(ScribeFileLimitsTest, AnEmptySettingsFileKeepsTheSettingsOfTheRun)
{
    const std::string book = authtest::WriteBook(dir + "/libro.nxh", {"portada"});
    tometest::writeFile(config + "/settings.db", QByteArray());
    {
        TScribe scribe({QString::fromStdString(book)}, config, temp);
        QStringList told;
        ASSERT_TRUE(AnswerAll(scribe, told)) << scribe.HowItEnded().toStdString() << "\n" << scribe.Said().toStdString();
        const QString main = scribe.MainWindow();
        ASSERT_FALSE(main.isEmpty()) << scribe.Said().toStdString();
        ChooseSalir(main);
        EXPECT_TRUE(tometest::waitUntil([&] { return !scribe.Running(); }, 30000)) << scribe.Titles().join(", ").toStdString();
    }
    const QByteArray saved = qgetenv("TOME_CONFIG_DIR");
    qputenv("TOME_CONFIG_DIR", config.toLocal8Bit());
    SettingsStore::reset();
    const std::string left = ReadRegString(SettingsKey() + "forms\\MainForm", "Left");
    const std::string seen = ReadOption("demoShown");
    qputenv("TOME_CONFIG_DIR", saved);
    SettingsStore::reset();
    // The window's place and the presentation seen.
    EXPECT_NE(left, "notfound") << "the run kept no window place";
    EXPECT_EQ(seen, "1") << "the run kept no option";

}

TEST_F(ScribeFileLimitsTest, AbrirOfABookBehindAFolderThatRefusesTheUserSaysSo)
{
    if (const std::string why = refusedfolder::WhyNotHere(); !why.empty())
        GTEST_SKIP() << why;
    const QString folder = refusedfolder::MakePrivateFolder(dir);
    const std::string book = authtest::WriteBook(folder + "/libro.nxh", {"libro ajeno"});
    ASSERT_NO_FATAL_FAILURE(refusedfolder::GiveToAnotherUser(folder, book));
    PresentationSeen();
    // The user's own book open (in the home the launcher gives the user).
    const std::string own = authtest::WriteBook(dir + "/casa/mio.nxh", {"mi libro"});
    TScribe scribe({QString::fromStdString(own)}, config, temp,
                   refusedfolder::OrdinaryUserLauncher(dir, {"TOME_CONFIG_DIR", "TMPDIR", "XDG_RUNTIME_DIR"}));
    QStringList told;
    ASSERT_TRUE(AnswerAll(scribe, told)) << scribe.HowItEnded().toStdString() << "\n" << scribe.Said().toStdString();
    const QString main = scribe.MainWindow();
    ASSERT_FALSE(main.isEmpty()) << scribe.Said().toStdString();

    // Archivo > Abrir: the letter A falls first on "&Abrir", then on
    // "Buscar &archivo".
    tometest::keysTo(main, {"alt+a", "a", "Return"});
    QString dialog;
    ASSERT_TRUE(tometest::waitUntil([&] {
        for (const QString& w : scribe.Windows())
            if (w != main)
                dialog = w;
        return !dialog.isEmpty();
    }, 20000)) << "no open dialog: " << scribe.Titles().join(", ").toStdString();
    // The name typed into the dialog's name field, as a user does.
    tometest::typeTo(dialog, QString::fromStdString(book));
    tometest::keysTo(dialog, {"Return"});
    const QString refused = QString::fromStdString("No se puede abrir el archivo " + book + ": la carpeta ") + folder
        + "/ no deja entrar al usuario nobody.";
    const bool said = tometest::waitUntil([&] { return scribe.Said().contains(refused); }, 20000);
    QStringList titles = scribe.Titles();
    EXPECT_TRUE(said) << "the program did not say that the folder refuses the user; windows: "
                      << titles.join(", ").toStdString() << "\n" << scribe.Said().toStdString();
    EXPECT_FALSE(titles.join('\n').contains(QStringLiteral("Fichero no encontrado")));
    told.clear();
    EXPECT_TRUE(AnswerAll(scribe, told)) << scribe.Said().toStdString();
    // The user's book stays open.
    EXPECT_TRUE(tometest::windowTitle(scribe.MainWindow()).startsWith(QStringLiteral("mio.nxh")))
        << tometest::windowTitle(scribe.MainWindow()).toStdString();
}

TEST_F(ScribeFileLimitsTest, APictureWhoseConversionIsOverTheLimitIsToldAndNothingHalfWrittenStays)
{
    const std::string book = authtest::WriteBook(dir + "/libro.nxh", {"portada"});
    const QString picture = NoiseBitmap(dir + "/ruido.bmp");
    ASSERT_GT(static_cast<rlim_t>(QFileInfo(picture).size()), 2 * kLimit);
    PresentationSeen();

    TScribe scribe({QString::fromStdString(book)}, config, temp, QString(), LimitFileSizeSoftly);
    QStringList told;
    ASSERT_TRUE(AnswerAll(scribe, told)) << scribe.HowItEnded().toStdString() << "\n" << scribe.Said().toStdString();
    const QString main = scribe.MainWindow();
    ASSERT_FALSE(main.isEmpty()) << scribe.Said().toStdString();
    tometest::typeTo(main, QStringLiteral("NUEVO "));

    // Insertar > Imagen/mapa... (Ctrl+G): a book without pictures opens
    // the dialog on its disk page; the name typed into its search field.
    tometest::keysTo(main, {"ctrl+g"});
    QString dialog;
    ASSERT_TRUE(tometest::waitUntil([&] {
        for (const QString& w : scribe.Windows())
            if (w != main)
                dialog = w;
        return !dialog.isEmpty();
    }, 20000)) << "no picture dialog: " << scribe.Titles().join(", ").toStdString();
    // The search field is eight stops before the one that has the keys as
    // the dialog opens, once the dialog has the keyboard.
    QString saw;
    ASSERT_TRUE(KeyboardSettlesIn(dialog, saw)) << "the picture dialog " << dialog.toStdString()
                                                << " did not get the keyboard: " << saw.toStdString();
    tometest::keysTo(dialog, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                              "shift+Tab", "shift+Tab"});
    tometest::typeTo(dialog, picture);
    const QString typed = TextOfFieldWithTheKeys(dialog);
    ASSERT_EQ(typed, picture) << "the name went elsewhere than into a field of its own: the field with the keys holds \""
                              << typed.toStdString() << "\"; " << (KeyboardSettlesIn(dialog, saw, 3000), saw.toStdString())
                              << "; windows: " << scribe.Titles().join(", ").toStdString();
    tometest::keysTo(dialog, {"Return"});

    const QString limit = QString::fromUtf8("el archivo supera el tama\xC3\xB1o m\xC3\xA1ximo permitido");
    const bool said = tometest::waitUntil([&] { return scribe.Said().contains(limit) || !scribe.Running(); }, 60000);
    ASSERT_TRUE(scribe.Running()) << "the program ended: " << scribe.HowItEnded().toStdString() << "\n"
                                  << scribe.Said().toStdString();
    EXPECT_TRUE(said) << "no box told the limit; windows: " << scribe.Titles().join(", ").toStdString() << "\n"
                      << scribe.Said().toStdString();
    // The box closed, then the dialog (its Ok has nothing to take), with
    // Escape.
    EXPECT_TRUE(scribe.AnswerBoxes([](const QString&) { return QStringLiteral("Escape"); }, false, 90000))
        << scribe.Titles().join(", ").toStdString();
    ASSERT_EQ(scribe.Windows().size(), 1) << scribe.Titles().join(", ").toStdString();
    // The program has a temporary folder of its own (TMPDIR), which other
    // programs on the machine do not share: its work files are looked for
    // there and beside the book, and its private folder is there, none
    // in the shared one.
    EXPECT_FALSE(PrivateFoldersOf(scribe.Pid(), temp).isEmpty())
        << "the program keeps no private folder in its temporary folder " << temp.toStdString();
    EXPECT_EQ(PrivateFoldersOf(scribe.Pid(), QDir::tempPath()), QStringList())
        << "the program keeps a private folder in the shared temporary folder";
    EXPECT_EQ(PictureFilesUnder({temp, dir}, QStringLiteral("ruido"), picture), QStringList())
        << "part written pictures stay: "
        << PictureFilesUnder({temp, dir}, QStringLiteral("ruido"), picture).join(", ").toStdString();

    // The limit raised, Guardar keeps the change and no picture.
    const struct rlimit none {RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(scribe.Pid()), RLIMIT_FSIZE, &none, nullptr), 0) << std::strerror(errno) << " pid " << scribe.Pid();
    const QByteArray before = tometest::readFile(QString::fromStdString(book));
    tometest::keysTo(scribe.MainWindow(), {"alt+a", "g"});
    const bool written = tometest::waitUntil([&] {
        return tometest::readFile(QString::fromStdString(book)) != before || !scribe.Running();
    }, 60000);
    QThread::msleep(1000);
    told.clear();
    EXPECT_TRUE(AnswerAll(scribe, told)) << scribe.Said().toStdString();
    ASSERT_TRUE(written) << "Guardar wrote no book: " << told.join("\n").toStdString();
    TNXHset saved;
    ASSERT_TRUE(LoadBook(saved, book)) << "the saved book does not open";
    EXPECT_EQ(saved.LiveObjectCount(static_cast<int>(TOggettiHel::immagine)), 0) << "the book took a picture";
    EXPECT_EQ(saved.LiveObjectCount(static_cast<int>(TOggettiHel::immagineNew)), 0) << "the page took a picture";
    const TNXHoggetto* cover = saved.FindObject(static_cast<int>(TOggettiHel::testoHtml), 0);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->MemoryData(), nullptr);
    const std::string text(cover->MemoryData()->Memory(), cover->MemoryData()->Size());
    EXPECT_NE(text.find("NUEVO"), std::string::npos) << "the change was not saved: " << text;
}

#endif

} // namespace scribeFileLimitsTest
