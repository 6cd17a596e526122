// Insertar > Enlazar al archivo externo... on a selected word: a path of
// this computer typed into the address box ("/..." or "~/...") and
// "Agregar" make a file address, not a web address; the link saved and
// read back from the file is that file address, and following it opens
// that local file through the desktop once the user agreed.
#include "AuthoringWindow.h"

#include "RecordingLinkLauncher.h"

#include "book/uNXHrecord.h"
#include "dialogs/u3CollegaF.h"
#include "pageview/uLinkPolicy.h"
#include "textengine/uNXHTextAttributes.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace localPathLinkTest {

using namespace authwin;

namespace {

struct TPathCase {
    const char* word;   // the word the link is made on
    QString typed;      // what the user types into the address box
    QString file;       // the local file it names
    std::string stored; // the link's address
};

} // namespace

class LocalPathLinkTest : public AuthoringWindowTest {
protected:
    LocalPathLinkTest() : AuthoringWindowTest("enlacelocal") { home.set("HOME", env.dir + "/casa"); }
    ~LocalPathLinkTest() override { SetLinkLauncher(nullptr); }

    // The caret into the word at that character of the first line.
    void CaretTo(int character)
    {
        // The window is active again once a dialog closed, as a window
        // manager makes it.
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        Box()->setFocus();
        ASSERT_TRUE(tometest::waitUntil([&] { return Box()->hasFocus(); }));
        QTest::keyClick(Box(), Qt::Key_Left);
        QTest::keyClick(Box(), Qt::Key_Home);
        for (int i = 0; i < character; ++i)
            QTest::keyClick(Box(), Qt::Key_Right);
    }

    tometest::ScopedEnv home;
    tometest::RecordingLinkLauncher launcher;
};

TEST_F(LocalPathLinkTest, ATypedLocalPathBecomesAFileAddressThatOpensTheFile)
{
    const QString notes = env.dir + "/notas de ana.txt";
    const QString diary = env.dir + "/casa/diario.txt";
    QDir().mkpath(env.dir + "/casa");
    tometest::writeFile(notes, "notas");
    tometest::writeFile(diary, "diario");
    const std::string text = "Vea las notas y el diario";
    const TPathCase cases[] = {
        {"notas", notes, notes, "file://" + authtest::S(QString(notes).replace(' ', QStringLiteral("%20")))},
        {"diario", QStringLiteral("~/diario.txt"), diary, "file://" + authtest::S(diary)},
    };
    // The book has an address already, so that the address list opens as
    // it is.
    {
        TNXHset book;
        book.NewBook();
        book.CreateLinkObject("http://ejemplo.org/").release()->Register(-1);
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        ASSERT_TRUE(SaveBook(book, authtest::S(env.dir + "/enlaces.nxh"), 2, false));
    }
    OpenWindowOn(authtest::S(env.dir + "/enlaces.nxh"));

    for (const TPathCase& c : cases) {
        SCOPED_TRACE(c.word);
        const int at = static_cast<int>(text.find(c.word));
        CaretTo(at);
        for (size_t i = 0; i < std::string(c.word).size(); ++i)
            QTest::keyClick(Box(), Qt::Key_Right, Qt::ShiftModifier);
        ASSERT_EQ(Box()->GetTextAttributes()->GetSelectionText(), c.word)
            << "caret " << Box()->Caret().Place().paragraph << ":" << Box()->Caret().Place().character;
        bool answered = false;
        bool hadKeyboard = false;
        tometest::ModalAnswer dialog(tometest::modalOf<TFCollega>(), [&](QWidget* w) {
            auto* links = static_cast<TFCollega*>(w);
            // The user types once the dialog has the keyboard: before, a
            // click moves no focus, so Ok would not end the caption edit
            // that "Agregar" opens, and would only cancel it.
            hadKeyboard = tometest::waitUntil([&] { return w->isActiveWindow(); }, 10000);
            links->ECercaUrl->setFocus();
            QTest::keyClicks(links->ECercaUrl, c.typed);
            QTest::mouseClick(links->BaggiungiInternetLink, Qt::LeftButton);
            answered = tometest::clickButton(w, QStringLiteral("Ok"));
            if (!answered)
                static_cast<QDialog*>(w)->reject();
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Enlazar al archivo externo..."}));
        ASSERT_TRUE(tometest::waitUntil([&] { return dialog.answered(); })) << "the link dialog did not open";
        ASSERT_TRUE(hadKeyboard) << "the dialog never had the keyboard";
        ASSERT_TRUE(answered) << "the dialog's Ok could not be pressed";
    }

    // Saved and read back from the file: each word links to its file.
    form->SaveAll();
    Reopen();
    for (const TPathCase& c : cases) {
        SCOPED_TRACE(c.word);
        CaretTo(static_cast<int>(text.find(c.word)) + 2);
        TNXHoggetto* link = Box()->GetTextAttributes()->GetLink();
        ASSERT_NE(link, nullptr) << "the word has no link";
        EXPECT_EQ(link->Rec().Get(RecLink::Address), c.stored);

        // Followed (F9), the user agrees, and the desktop is asked to open
        // the local file.
        SetLinkLauncher(&launcher);
        launcher.calls.clear();
        QString question;
        tometest::ModalAnswer agree(tometest::messageBoxSaying(QStringLiteral("¿Quiere abrir")), [&](QWidget* box) {
            question = static_cast<QMessageBox*>(box)->text();
            tometest::clickBoxButton(box, QMessageBox::Yes);
        });
        QTest::keyClick(Box(), Qt::Key_F9);
        ASSERT_TRUE(tometest::waitUntil([&] { return !launcher.calls.empty(); }))
            << "nothing was opened; asked: " << question.toStdString();
        EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + authtest::S(c.file)});
        EXPECT_TRUE(question.contains(c.file)) << question.toStdString();
        SetLinkLauncher(nullptr);
    }
}

} // namespace localPathLinkTest
