// A GET form sent from the authoring program's preview on a desktop whose
// opener cannot open the address (an xdg-open first on the path that
// notes its argument and fails as xdg-open does when no program takes the
// address): once the author agreed, the window says that the browser
// could not be reached, and the opener was given the form's address.
#include "AuthoringWindow.h"
#include "MailFormBook.h"

#include "pageview/uNXHvisu_form.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace previewGetFormTest {

using namespace authwin;

class PreviewGetFormTest : public AuthoringWindowTest {
protected:
    PreviewGetFormTest() : AuthoringWindowTest("previewget") {}
    void SetUp() override
    {
        // The agreement to send is remembered outside the window. One left by an earlier test
        // would keep the question from being asked, and the test waits for that question.
        TFormDesktop::ForgetConfirmed();
        const QString bin = env.dir + "/bin";
        QDir().mkpath(bin);
        opened = env.dir + "/abierto.txt";
        // Each call appends its first argument as one line, so a second call would show up as a
        // second line in the file. The exit code 3 is what reports the failure to the caller.
        const QString script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n"
                               "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
        tometest::writeFile(bin + "/xdg-open", script.toUtf8());
        // A newly written file is not executable, and without this bit the search along the path
        // would pass over the script.
        QFile::setPermissions(bin + "/xdg-open", QFile::permissions(bin + "/xdg-open") | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        // The new directory goes first, so its xdg-open is found before an installed one; the old
        // path stays behind it, so other programs are still found.
        qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
    }
    void TearDown() override
    {
        qputenv("PATH", oldPath);
        TFormDesktop::ForgetConfirmed();
    }
    QString opened;
    QByteArray oldPath;
};

TEST_F(PreviewGetFormTest, AFormTheDesktopCannotOpenSaysSo)
{
    std::string bookFile;
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        TNXHoggetto* start = book.NewObject(TOggettiHel::inizioForm);
        start->Rec().Set(RecFormStart::Subtype, FormSubmit::Get);
        start->Rec().Set(RecFormStart::Action, std::string("http://example.invalid/buscar"));
        // The space in the value is there on purpose: it has to arrive encoded, as x%20y, in the
        // address.
        TNXHoggetto* field = tometest::AddFormField(book, 1, "q", "x y");
        TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
        button->Rec().Set(RecButton::Subtype, 1);
        button->Rec().Set(RecButton::Name, std::string("s"));
        button->Rec().Set(RecButton::Caption, std::string("Go"));
        button->Rec().Set(RecButton::Image, -1);
        button->Rec().Set(RecButton::Target, -1);
        using tometest::FormObjectMark;
        // The marks put the form's start before the field and the button, and the field before the
        // button, the order in which their values appear in the address.
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + FormObjectMark(start) + "Buscar: "
                                                            + FormObjectMark(field) + "<Z S0 >"
                                                            + FormObjectMark(button) + std::string(1, '\0')));
        bookFile = authtest::S(env.dir + "/formulario.nxh");
        ASSERT_TRUE(SaveBook(book, bookFile, 2, false));
    }
    OpenWindowOn(bookFile);

    // Into the preview with the toolbar's button.
    QAction* edit = form->Item("EditButton");
    ASSERT_NE(edit, nullptr);
    QWidget* editButton = form->Toolbar("ToolbarFile")->widgetForAction(edit);
    ASSERT_NE(editButton, nullptr);
    QTest::mouseClick(editButton, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "no preview";
    TMyyButton* send = form->findChild<TMyyButton*>();
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return send->isVisible(); }));

    // Both answers are set up before the click, because a modal box runs its own event loop and
    // the click may not return until the box is closed.
    tometest::ModalAnswer agree(tometest::messageBoxSaying(QStringLiteral("se enviarán")), [](QWidget* w) {
        QTest::mouseClick(static_cast<QMessageBox*>(w)->button(QMessageBox::Yes), Qt::LeftButton);
    });
    QString said;
    // This one takes a message box with any text but the question's, so it cannot answer the
    // question by mistake, and an unexpected message is caught and shown by the comparison below.
    tometest::ModalAnswer failure(
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            return box && !box->text().contains(QStringLiteral("se enviarán"));
        },
        [&](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
    // The click goes to the push button inside the control, not to the control around it.
    QTest::mouseClick(&send->Button(), Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return agree.answered(); })) << "the destination was not asked for";
    ASSERT_TRUE(tometest::waitUntil([&] { return failure.answered(); }, 20000)) << "nothing was said";
    EXPECT_EQ(said.toStdString(), "No se puede acceder a su programa de correo o a su Browser.");
    QFile given(opened);
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    // The whole file is compared: the form's action, "?", then q=x%20y and s=Go joined by "&", and
    // the line end the script adds. This also shows that the opener was called exactly once.
    EXPECT_EQ(given.readAll().toStdString(), "http://example.invalid/buscar?q=x%20y&s=Go\n");
    // The book is as it was.
    EXPECT_FALSE(form->IsModified());
}

} // namespace previewGetFormTest
