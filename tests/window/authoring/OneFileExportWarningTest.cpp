// An export into one file (RTF, plain text) with every page unticked: the
// dialog says that no page was chosen, writes no file and stays open; with
// the pages ticked again the same export writes the pages' text and says
// where.
#include "AuthoringWindow.h"

#include "convert/u3expF.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace oneFileExportWarningTest {

using namespace authwin;
using tometest::ModalAnswer;

// One export format per case: the name labels the test, while the code is matched against the item
// data in the format box, so the entries there may change order without breaking a case.
struct TOneFileCase {
    const char* name;
    int code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// a failure then prints "rtf" instead of raw bytes.
void PrintTo(const TOneFileCase& c, std::ostream* out) { *out << c.name; }

const TOneFileCase kCases[] = {
    {"rtf", 2},
    {"texto", 5},
};

class OneFileExportWarningTest : public AuthoringWindowTest, public ::testing::WithParamInterface<TOneFileCase> {
protected:
    OneFileExportWarningTest() : AuthoringWindowTest("onefileexport")
    {
        // The export folders live in the test's own data folder.
        data.set("XDG_DATA_HOME", env.dir + "/data");
    }
    // Filled in the constructor, which runs before the test body opens the window.
    tometest::ScopedEnv data;
};

TEST_P(OneFileExportWarningTest, NoPageTickedWarnsAndWritesNothing)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/exportar.nxh", {"primera pagina", "segunda pagina"}));
    const QString folder = env.dir + "/salida/";
    ASSERT_TRUE(QDir().mkpath(folder));
    const int code = GetParam().code;

    QStringList warnings;
    bool dialogOpenAfterWarning = false;
    QStringList filesAfterWarning;
    QString writtenName;
    bool whereAsked = false;
    // The handler fills the locals above by reference, and they are checked only after the dialog
    // is gone. If it returns early they keep their starting values, and the checks below fail.
    ModalAnswer exportDialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
        auto* dialog = static_cast<TFexp*>(w);
        // The format picked with the keyboard in the format box.
        QComboBox* formats = dialog->findChild<QComboBox*>(QStringLiteral("CBformato"));
        formats->setFocus();
        QTest::keyClick(formats, Qt::Key_Home);
        // Home starts from the first entry, and the limit of 12 steps ends the search when no
        // entry carries the code.
        for (int i = 0; i < 12 && formats->currentData().toInt() != code; ++i)
            QTest::keyClick(formats, Qt::Key_Down);
        if (formats->currentData().toInt() != code) {
            dialog->reject();
            return;
        }
        auto* place = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        place->setText(folder);
        // "None": every page unticked.
        QTest::mouseClick(dialog->BscegliTutte, Qt::LeftButton);
        // The button toggles, and its caption names what the next click does: "All" means that the
        // pages are now unticked. With any other caption a second click is needed.
        if (dialog->BscegliTutte->text() != QStringLiteral("All"))
            QTest::mouseClick(dialog->BscegliTutte, Qt::LeftButton);
        {
            ModalAnswer warning(tometest::messageBoxSaying(QString::fromUtf8("ninguna página")), [&](QWidget* box) {
                warnings << static_cast<QMessageBox*>(box)->text();
                tometest::clickBoxButton(box, QMessageBox::Ok);
            });
            // Answers the success box too, so that an export that goes through by mistake ends the
            // wait early and shows up in the file list. The inner block ends this answer before
            // another for the same text is set up below.
            ModalAnswer where(tometest::messageBoxSaying(QStringLiteral("archivos exportados")),
                              [&](QWidget* box) { tometest::clickBoxButton(box, QMessageBox::No); });
            QTest::mouseClick(dialog->BOk, Qt::LeftButton);
            tometest::waitUntil([&] { return warning.answered() || where.answered(); }, 10000);
            QCoreApplication::processEvents();
            dialogOpenAfterWarning = dialog->isVisible();
            filesAfterWarning = QDir(folder).entryList(QDir::Files);
        }
        // "All": the pages ticked, the same export writes its file.
        QTest::mouseClick(dialog->BscegliTutte, Qt::LeftButton);
        // Read before the click, since a successful export may close the dialog.
        writtenName = dialog->findChild<QLineEdit*>(QStringLiteral("Eprinc"))->text();
        ModalAnswer where(tometest::messageBoxSaying(QStringLiteral("archivos exportados")), [&](QWidget* box) {
            whereAsked = true;
            tometest::clickBoxButton(box, QMessageBox::No);
        });
        QTest::mouseClick(dialog->BOk, Qt::LeftButton);
        tometest::waitUntil([&] { return where.answered(); }, 15000);
        // A dialog still open here would keep the later wait for no modal window from ending.
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar otros formatos / exportar páginas"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return exportDialog.answered(); }));
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));

    // Joined with "|", so a warning shown twice fails as surely as none at all.
    EXPECT_EQ(authtest::S(warnings.join("|")), "No se ha elegido ninguna página para exportar.");
    EXPECT_TRUE(dialogOpenAfterWarning) << "the export dialog closed without an export";
    EXPECT_TRUE(filesAfterWarning.isEmpty()) << "written with no page: " << authtest::S(filesAfterWarning.join(" "));

    // With the pages ticked: one file holding both pages' text.
    EXPECT_TRUE(whereAsked);
    ASSERT_FALSE(writtenName.isEmpty());
    // Equality with the single name also rules out extra files: two would read "a|b".
    EXPECT_EQ(authtest::S(QDir(folder).entryList(QDir::Files).join("|")), authtest::S(writtenName));
    const QByteArray written = tometest::readFile(folder + writtenName);
    // The page texts are plain ASCII, so a byte search finds them in RTF as well, where accented
    // letters would be escaped.
    EXPECT_TRUE(written.contains("primera pagina")) << written.left(400).toStdString();
    EXPECT_TRUE(written.contains("segunda pagina")) << written.left(400).toStdString();
}

INSTANTIATE_TEST_SUITE_P(OneFile, OneFileExportWarningTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TOneFileCase>& info) {
                             // Becomes the test's suffix, as in "/rtf", so names must be unique
                             // and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

} // namespace oneFileExportWarningTest
