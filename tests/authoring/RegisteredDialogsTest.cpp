// Every dialog of the program's factory table, made as a command makes it
// from the main window on an open book and shown offscreen: it opens at a
// size that shows all its controls, fits a 1280 x 800 screen with every
// button inside it, and no caption shows text read through the wrong
// character set.
#include "AuthoringFixture.h"

#include "dialogs/u3Err.h"
#include "authoring/u3MainForm.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/uRegisterAbout.h"
#include "dialogs/uRegisterBookOptionDialogs.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "dialogs/uRegisterFloatDialog.h"
#include "dialogs/uRegisterFormatDialogs.h"
#include "dialogs/uRegisterListDialogs.h"
#include "dialogs/uRegisterPageDialogs.h"
#include "dialogs/uRegisterPictureDialogs.h"
#include "dialogs/uRegisterSlideDialogs.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "platform/ScreenFit.h"
#include "dialogs/uRegisterTools.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace registeredDialogsTest {

using namespace authtest;

namespace {

// Accented text whose UTF-8 bytes were read one byte a character: "Ã"
// or "Â" followed by a character of the second half of Latin-1.
bool LooksMisread(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t next = text[i + 1].unicode();
        if ((c == 0xC3 || c == 0xC2) && next >= 0x80 && next <= 0xBF)
            return true;
    }
    return false;
}

std::vector<QString> Captions(QDialog& dialog)
{
    std::vector<QString> all{dialog.windowTitle()};
    for (QLabel* l : dialog.findChildren<QLabel*>())
        all.push_back(l->text());
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        all.push_back(b->text());
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
        all.push_back(g->title());
    for (QTabWidget* t : dialog.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            all.push_back(t->tabText(i));
    return all;
}

class RegisteredDialogsTest : public ::testing::Test, public TBookWindow {
protected:
    RegisteredDialogsTest() : env("registereddialogs") {}
    ~RegisteredDialogsTest() override { form.reset(); }

    AuthoringEnv env;
};

} // namespace

TEST_F(RegisteredDialogsTest, EveryDialogOpensWithAllItsControlsShownOnA1280By800Screen)
{
    // What the authoring program enters at start, and the reading
    // program's own.
    RegisterConvertServices();
    RegisterToolDialogs();
    RegisterErrDialog();
    RegisterLinkDialogs();
    RegisterAboutBox();
    RegisterPageDialogs();
    RegisterListDialogs();
    RegisterPictureDialogs();
    RegisterBookOptionDialogs();
    RegisterFormatDialogs();
    RegisterFileDialogs();
    RegisterFloatDialog();
    RegisterSlideDialogs();
    RegisterWindowDialogs();
    RegisterReaderFileDialogs();

    StartWindow(WriteBook(env.dir + "/libro.nxh", {"uno", "dos"}));
    Reopen();
    const QSize screen(1280, 800);
    std::vector<std::string> made;
    for (const std::string& name : DialogFactories::Names()) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> dialog = DialogFactories::Create(name, form.get(), form->Editor());
        if (!dialog)
            continue; // one that needs what only its own command gives
        // A dialog that needs what only its command gives says so and
        // closes: that box is answered.
        auto boxes = std::make_unique<platform::MessageBoxAnswerer>();
        boxes->answerNext(platform::msgresult::Ok);
        dialog->show();
        // What the showing queues (a page chosen, the fit to the screen)
        // runs before the dialog is judged.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        const bool refused = !boxes->shown().empty();
        boxes.reset();
        if (refused || !dialog->isVisible())
            continue;
        made.push_back(name);
        const QSize size = dialog->size();
        const QSize least = dialog->minimumSizeHint();
        // The test screen may be smaller than the one the dialog was
        // designed for: there its contents scroll, and what stands in the
        // scrolling part is reached by scrolling.
        const auto* fitted =
            dialog->findChild<QScrollArea*>(QLatin1String(platform::kFittedContents), Qt::FindDirectChildrenOnly);
        // A dialog larger than the offscreen test screen (800 x 600) has
        // been fitted to it: the window tables judge those on real screens
        // of 1024 x 768 and 800 x 600.
        const QSize room = dialog->screen()->availableGeometry().size();
        const bool shrunk = least.width() > room.width() || least.height() > room.height();
        if (!fitted && !shrunk) {
            EXPECT_GE(size.width(), least.width()) << size.width() << " x " << size.height();
            EXPECT_GE(size.height(), least.height()) << size.width() << " x " << size.height();
        }
        EXPECT_LE(dialog->frameGeometry().width(), screen.width());
        EXPECT_LE(dialog->frameGeometry().height(), screen.height());
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(dialog.get()) || !b->window() || b->window() != dialog.get())
                continue;
            const QRect at(b->mapTo(dialog.get(), QPoint(0, 0)), b->size());
            // A button on a scrolled or hidden page is reached another way.
            if (!b->isVisible() || (fitted && fitted->isAncestorOf(b)))
                continue;
            EXPECT_TRUE(dialog->rect().contains(at.center()))
                << b->objectName().toStdString() << " at " << at.x() << "," << at.y() << " in " << size.width()
                << " x " << size.height();
        }
        for (const QString& caption : Captions(*dialog))
            EXPECT_FALSE(LooksMisread(caption)) << caption.toStdString();
        dialog->hide();
        dialog.reset();
        QCoreApplication::processEvents();
    }
    // The new-table dialog is one the users met too small.
    EXPECT_NE(std::find(made.begin(), made.end(), "TFnewTab"), made.end());
    EXPECT_GE(made.size(), 40u);
}

} // namespace registeredDialogsTest
