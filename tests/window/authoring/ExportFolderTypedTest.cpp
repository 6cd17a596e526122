// The export dialog's Ruta tab, open on a folder whose subfolders the tree
// has listed: folders made after that (as a file manager makes them while
// the dialog waits) are typed into the box and taken, with Return and with
// Buscar: the tree shows each, the box keeps it, and Exportar writes there.
#include "AuthoringWindow.h"
#include "RealKeys.h"

#include "convert/u3expF.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uflview_controls.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace exportFolderTypedTest {

using namespace authwin;
using tometest::ModalAnswer;

class ExportFolderTypedTest : public AuthoringWindowTest {
protected:
    ExportFolderTypedTest() : AuthoringWindowTest("carpetaexp") {}
};

// The form in which the tree and the box report a folder: ".../nueva" becomes ".../nueva/". The
// argument must come without a final slash, or it would be doubled.
std::string Slashed(const QString& folder) { return authtest::S(folder) + "/"; }

TEST_F(ExportFolderTypedTest, AFolderMadeWhileTheDialogIsOpenIsTakenFromTheBox)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    const QString start = env.dir + "/salida";
    QDir().mkpath(start + "/antigua");
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"una pagina"}));
    // Written before the dialog opens, which is expected to start on this folder; the first wait
    // in the handler checks that it did.
    WriteOption("ExpDir", Slashed(start));

    const QString byReturn = start + "/nueva";
    const QString byButton = start + "/otra";
    std::string trouble = "the dialog was not answered";
    ModalAnswer dialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
        auto* d = static_cast<TFexp*>(w);
        // Ends a dialog that hangs. The four waits below take at most 20 s together, so a slow run
        // still reports its own failure first, and 30 s falls within the 40 s the test waits for
        // the answer.
        QTimer::singleShot(30000, d, [d] { d->reject(); });
        // Called on the spot: the first step that fails returns its message, an empty string means
        // all passed, and either way control reaches the click below that closes the dialog.
        trouble = [&]() -> std::string {
            auto* tree = d->findChild<TKoDirTree*>(QStringLiteral("KoDirTree1"));
            if (!tree)
                return "no folder tree";
            d->PageControl1->setCurrentWidget(d->TSpath);
            if (!tometest::waitUntil([&] { return tree->isVisible() && tree->GetDirectory() == Slashed(start); }, 5000))
                return "the tree does not show the folder the dialog opened on: " + tree->GetDirectory();

            // Return in the box, on a folder made after the tree listed
            // its parent.
            QDir().mkpath(byReturn);
            // Return is sent as a real key, which goes to whatever holds the focus, so the box
            // must have it first.
            d->Edit1->setFocus();
            if (!tometest::waitUntil([&] { return d->Edit1->hasFocus(); }, 5000))
                return "the box took no focus";
            d->Edit1->selectAll();
            tometest::typeText(d->Edit1, byReturn);
            if (!tometest::PressKeys({"Return"}))
                return "xdotool failed";
            // The key arrives through the window system, so its effect has to be waited for.
            if (!tometest::waitUntil([&] { return tree->GetDirectory() == Slashed(byReturn); }, 5000))
                return "after Return the tree shows " + tree->GetDirectory();
            if (d->Edit1->text().toStdString() != Slashed(byReturn))
                return "after Return the box holds " + d->Edit1->text().toStdString();
            // Return in a Qt dialog can also press the default button, which would end the dialog
            // before the Buscar step.
            if (!d->isVisible())
                return "Return closed the dialog";

            // Buscar, on another new folder.
            QDir().mkpath(byButton);
            // The box still holds the path taken with Return; selecting it makes the typed one
            // replace it.
            d->Edit1->selectAll();
            tometest::typeText(d->Edit1, byButton);
            QTest::mouseClick(d->BCerca, Qt::LeftButton);
            if (!tometest::waitUntil([&] { return tree->GetDirectory() == Slashed(byButton); }, 5000))
                return "after Buscar the tree shows " + tree->GetDirectory();
            if (d->Edit1->text().toStdString() != Slashed(byButton))
                return "after Buscar the box holds " + d->Edit1->text().toStdString();
            if (!d->BOk->isEnabled())
                return "Exportar is not enabled";
            return {};
        }();
        // After a failure the dialog is cancelled, so nothing is exported and the modal loop can
        // end.
        QTest::mouseClick(trouble.empty() ? d->BOk : d->BAnnulla, Qt::LeftButton);
    });
    ModalAnswer seeFolder(tometest::messageBoxSaying(QStringLiteral("Los archivos exportados")),
                          [](QWidget* box) { tometest::clickButton(box, QStringLiteral("No")); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Exportar Html"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return dialog.answered(); }, 40000)) << "no export dialog";
    // Stops here after a cancelled dialog, as no export would follow to bring up the question
    // awaited next.
    ASSERT_EQ(trouble, "");
    ASSERT_TRUE(tometest::waitUntil([&] { return seeFolder.answered(); }, 30000)) << "the export did not end";

    const QStringList written = QDir(byButton).entryList(QDir::Files);
    EXPECT_TRUE(written.contains(QStringLiteral("search-vorta.htm"))) << written.join(", ").toStdString();
    // Only files directly in the folder count, so the subfolders "antigua", "nueva" and "otra" do
    // not upset the check.
    EXPECT_TRUE(QDir(start).entryList(QDir::Files).isEmpty()) << "written into the folder the dialog opened on";
}

} // namespace exportFolderTypedTest
