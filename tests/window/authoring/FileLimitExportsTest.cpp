// Where the system limits the size of files (ulimit -f, with the signal
// ignored as the programs ignore it), an RTF export and an e-book build
// whose file passes the limit are told in a box that names the file the
// user asked for and the cause: never a work file of the program's own
// (the pages gathered before the RTF file is written, the archive in the
// e-book's private folder), which the user never named and which is gone
// once the box shows. No part-made e-book stays beside the target.
#include "AuthoringWindow.h"

#include "convert/u3expF.h"
#include "dialogs/u3Err.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace fileLimitExportsTest {

using namespace authwin;
using tometest::ModalAnswer;

constexpr rlim_t kLimit = 150 * 1024;
const char* const kLimitText = "el archivo supera el tama\xC3\xB1o m\xC3\xA1ximo permitido";

// The limit on the size of files, in this process while it lives; the
// signal a write past it sends is ignored, as the programs do.
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {kLimit, m_before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_before {};
    void (*m_handler)(int) = SIG_DFL;
};

// A book whose second page alone is larger than the limit.
std::string LargeBook(const QString& file)
{
    std::string text;
    for (int i = 0; text.size() < 2 * kLimit; ++i)
        text += "Linea " + std::to_string(i) + " de la pagina larga, con palabras que la llenan. ";
    return authtest::WriteBook(file, {"portada", text});
}

class FileLimitExportsTest : public AuthoringWindowTest {
protected:
    FileLimitExportsTest() : AuthoringWindowTest("filelimitexports")
    {
        data.set("XDG_DATA_HOME", env.dir + "/data");
    }
    tometest::ScopedEnv data;
};

TEST_F(FileLimitExportsTest, AnRtfExportOverTheLimitNamesTheRtfFileAndTheCause)
{
    OpenWindowOn(LargeBook(env.dir + "/libro.nxh"));
    const QString folder = env.dir + "/salida/";
    ASSERT_TRUE(QDir().mkpath(folder));

    QStringList told;
    QString target;
    {
        const FileSizeLimit limit;
        ModalAnswer exportDialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
            auto* dialog = static_cast<TFexp*>(w);
            // "RTF ...: solo un archivo", picked with the keyboard.
            QComboBox* formats = dialog->findChild<QComboBox*>(QStringLiteral("CBformato"));
            formats->setFocus();
            QTest::keyClick(formats, Qt::Key_Home);
            for (int i = 0; i < 12 && formats->currentData().toInt() != 2; ++i)
                QTest::keyClick(formats, Qt::Key_Down);
            if (formats->currentData().toInt() != 2) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(folder);
            target = folder + dialog->findChild<QLineEdit*>(QStringLiteral("Eprinc"))->text();
            ModalAnswer box(tometest::messageBoxSaying(QString::fromUtf8(kLimitText)), [&](QWidget* b) {
                told << static_cast<QMessageBox*>(b)->text();
                tometest::clickBoxButton(b, QMessageBox::Ok);
            });
            ModalAnswer where(tometest::messageBoxSaying(QStringLiteral("archivos exportados")),
                              [&](QWidget* b) { tometest::clickBoxButton(b, QMessageBox::No); });
            QTest::mouseClick(dialog->BOk, Qt::LeftButton);
            tometest::waitUntil([&] { return box.answered() || where.answered(); }, 60000);
            QCoreApplication::processEvents();
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar otros formatos / exportar páginas"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return exportDialog.answered(); }, 60000));
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000));
    }
    ASSERT_FALSE(target.isEmpty()) << "the RTF format was not chosen";
    ASSERT_EQ(told.size(), 1) << "boxes that told the limit: " << authtest::S(told.join(" | "));
    const QString said = told.front();
    EXPECT_TRUE(said.contains(target)) << "the box does not name " << authtest::S(target) << ": " << authtest::S(said);
    EXPECT_FALSE(said.contains(QStringLiteral("rtfBody"))) << authtest::S(said);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Error al escribir el archivo:"))) << authtest::S(said);
    // The book is still open, as it was.
    EXPECT_TRUE(form->isVisible());
}

// The e-book stored (the stored archive made here) and compressed (the
// archive made by the zip library).
class FileLimitEbookTest : public FileLimitExportsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileLimitEbookTest, AnEbookOverTheLimitNamesTheEbookAndTheCause)
{
    WriteOption("comprss", GetParam());
    const QString shipped = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + "/EbookUtils/";
    QDir().mkpath(env.dir + "/prog/EbookUtils");
    for (const char* name : {"tomesfx", "tomeviewer", "!!licenseE.txt"})
        ASSERT_TRUE(QFile::copy(shipped + name, env.dir + "/prog/EbookUtils/" + name)) << name;
    ASSERT_GT(QFileInfo(env.dir + "/prog/EbookUtils/tomeviewer").size(), static_cast<qint64>(2 * kLimit));
    const QString folder = env.dir + "/ebook";
    QDir().mkpath(folder);
    OpenWindowOn(authtest::WriteBook(folder + "/libro.nxh", {"uno dos"}));

    const QString target = folder + "/libro.exe";
    QStringList told;
    {
        const FileSizeLimit limit;
        ModalAnswer noLinks(tometest::messageBoxSaying(QString::fromUtf8("No se ha colocado ningún enlace")),
                            [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
        ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) { tometest::answerFileDialog(w, target); });
        ModalAnswer box(tometest::messageBoxSaying(QString::fromUtf8(kLimitText)), [&](QWidget* b) {
            told << static_cast<QMessageBox*>(b)->text();
            tometest::clickBoxButton(b, QMessageBox::Ok);
        });
        ModalAnswer licence(tometest::modalOf<TFErr>(),
                            [&](QWidget* w) { QTest::mouseClick(static_cast<TFErr*>(w)->Button1, Qt::LeftButton); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro autoejecutable"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return licence.answered() && box.answered(); }, 90000))
            << "licence dialog answered: " << licence.answered() << ", limit told: " << box.answered();
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000));
    }
    ASSERT_EQ(told.size(), 1) << authtest::S(told.join(" | "));
    const QString said = told.front();
    EXPECT_TRUE(said.contains(target)) << "the box does not name " << authtest::S(target) << ": " << authtest::S(said);
    EXPECT_FALSE(said.contains(QStringLiteral("-ebook-"))) << authtest::S(said);
    EXPECT_FALSE(said.contains(QStringLiteral("libro.zip"))) << authtest::S(said);
    // Nothing part-made beside the book (the command saves the book
    // first, with its backup).
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("libro.nxh"));
    left.removeAll(QStringLiteral("libro.bak"));
    EXPECT_EQ(authtest::S(left.join(", ")), "");
}

INSTANTIATE_TEST_SUITE_P(Ebook, FileLimitEbookTest, ::testing::Values("0", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '0' ? "Stored" : "Compressed");
                         });

} // namespace fileLimitExportsTest
