// The status bar tells of the e-book build while it runs ("Exportando fase
// 1: ") and, once the e-book is built, shows its panels again with the
// caret's place, as before the command.
#include "AuthoringWindow.h"

#include "dialogs/u3Err.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

namespace ebookStatusTest {

using namespace authwin;
using tometest::ModalAnswer;

// Takes the folder that the finished build opens, instead of the desktop.
class EbookStatusTest : public AuthoringWindowTest {
protected:
    EbookStatusTest() : AuthoringWindowTest("ebookstatus") {}

    // The text the status bar shows: its single text when that is shown,
    // else its panels joined by "|".
    QString Shown()
    {
        if (auto* simple = form->statusBar()->findChild<QLabel*>(QStringLiteral("StatusSimple")); simple && simple->isVisible())
            return simple->text();
        QString all;
        for (int i = 0; i < 4; ++i)
            if (QLabel* panel = form->StatusPanel(i); panel && panel->isVisible())
                all += panel->text() + "|";
        return all;
    }
};

TEST_F(EbookStatusTest, TheStatusBarShowsItsPanelsAgainOnceTheEbookIsBuilt)
{
    env.env.set("XDG_DATA_HOME", env.dir + "/data");
    WriteOption("comprss", "0");
    const QString shipped = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + "/EbookUtils/";
    QDir().mkpath(env.dir + "/prog/EbookUtils");
    for (const char* name : {"tomesfx", "tomeviewer", "!!licenseE.txt"})
        ASSERT_TRUE(QFile::copy(shipped + name, env.dir + "/prog/EbookUtils/" + name)) << name;
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"uno dos"}));
    // The desktop's opener, first on the path: it notes what it was given.
    const QString bin = env.dir + "/bin";
    const QString opened = env.dir + "/abierto.txt";
    QDir().mkpath(bin);
    tometest::writeFile(bin + "/xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit 0\n").arg(opened).toUtf8());
    QFile::setPermissions(bin + "/xdg-open", QFile::permissions(bin + "/xdg-open") | QFile::ExeOwner);
    env.env.set("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    ASSERT_TRUE(tometest::waitUntil([&] { return Shown().startsWith(QStringLiteral("0: 0|")); }, 5000))
        << Shown().toStdString();

    const QString target = env.dir + "/libro.exe";
    QString duringBuild;
    ModalAnswer noLinks(tometest::messageBoxSaying(QString::fromUtf8("No se ha colocado ningún enlace")),
                        [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
    ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) { tometest::answerFileDialog(w, target); });
    ModalAnswer licence(tometest::modalOf<TFErr>(), [&](QWidget* w) {
        duringBuild = Shown();
        QTest::mouseClick(static_cast<TFErr*>(w)->Button1, Qt::LeftButton);
    });
    ModalAnswer tryIt(tometest::messageBoxSaying(QString::fromUtf8("¿quieres probarlo ahora?")),
                      [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::No); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro autoejecutable"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return tryIt.answered(); }, 60000)) << "the build did not end";
    ASSERT_TRUE(licence.answered());
    EXPECT_EQ(duringBuild.toStdString(), "Exportando fase 1: ");
    EXPECT_TRUE(QFileInfo(target).isFile()) << "no e-book";
    ASSERT_TRUE(tometest::waitUntil([&] { return QFileInfo(opened).size() > 0; }, 10000)) << "the folder was not opened";
    QFile note(opened);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFileInfo(QString::fromUtf8(note.readAll())).canonicalFilePath(), QFileInfo(env.dir).canonicalFilePath())
        << "the opened folder";
    QCoreApplication::processEvents();
    EXPECT_TRUE(Shown().startsWith(QStringLiteral("0: 0|"))) << "after the build the status bar says "
                                                             << Shown().toStdString();
}

} // namespace ebookStatusTest

