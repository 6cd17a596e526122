// The per-page RTF export with no page ticked: the warning that says so is
// the window on top and takes the click, with no progress window behind or
// over it, and the export dialog stays open for a choice.
#include "AuthoringWindow.h"

#include "convert/u3expF.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace pageExportWarningTest {

using namespace authwin;
using tometest::ModalAnswer;

// The visible progress windows of the program.
int VisibleProgressWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
            ++n;
    return n;
}

class PageExportWarningTest : public AuthoringWindowTest {
protected:
    PageExportWarningTest() : AuthoringWindowTest("pageexport")
    {
        // The export folders live in the test's own data folder.
        data.set("XDG_DATA_HOME", env.dir + "/data");
    }
    tometest::ScopedEnv data;
};

TEST_F(PageExportWarningTest, TheNoPageWarningIsOnTopAndTakesTheClick)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/exportar.nxh", {"uno", "dos"}));

    bool warned = false;
    int progressWhileWarned = -1;
    QString onTopInstead;
    bool dialogStillOpen = false;
    ModalAnswer exportDialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
        auto* dialog = static_cast<TFexp*>(w);
        // "un archivo por página" picked with the keyboard in the format box.
        QComboBox* formats = dialog->findChild<QComboBox*>(QStringLiteral("CBformato"));
        formats->setFocus();
        for (int i = 0; i < 12 && formats->currentData().toInt() != 3; ++i)
            QTest::keyClick(formats, Qt::Key_Down);
        if (formats->currentData().toInt() != 3) {
            dialog->reject();
            return;
        }
        ModalAnswer warning(tometest::messageBoxSaying(QString::fromUtf8("ninguna página")), [&](QWidget* box) {
            warned = true;
            progressWhileWarned = VisibleProgressWindows();
            tometest::clickBoxButton(box, QMessageBox::Ok);
        });
        // Should the warning never come on top, what is there is noted and
        // closed, so that the test ends.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            if (QWidget* top = QApplication::activeModalWidget())
                onTopInstead = QString::fromLatin1(top->metaObject()->className());
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(t); box && box->isVisible())
                    box->reject();
        });
        deadline.start(15000);
        QTest::mouseClick(dialog->BOk, Qt::LeftButton);
        deadline.stop();
        dialogStillOpen = dialog->isVisible();
        dialog->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar otros formatos / exportar páginas"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return exportDialog.answered(); }));
    QCoreApplication::processEvents();

    EXPECT_TRUE(warned) << "the warning did not take the click; on top instead: " << onTopInstead.toStdString();
    EXPECT_EQ(progressWhileWarned, 0) << "a progress window showed with the warning";
    EXPECT_TRUE(dialogStillOpen) << "the export dialog closed without an export";
    EXPECT_EQ(VisibleProgressWindows(), 0);
}

} // namespace pageExportWarningTest
