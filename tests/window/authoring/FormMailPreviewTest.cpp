// A page form sent by e-mail from the authoring program's preview, to a
// real SMTP server on the loopback: the same button and the same sending
// as in the reading program. The book is Cyrillic (code page 1251): the
// name typed in Cyrillic letters arrives as typed, the check box and the
// hidden field on lines of their own.
#include "AuthoringWindow.h"
#include "LoopbackMailServer.h"
#include "MailFormBook.h"

#include "pageview/uNXHvisu_form.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace formMailPreviewTest {

using namespace authwin;

// Fills in a mail form in the authoring window's preview, sends it and compares the message the
// SMTP server received with what was typed. The single test starts the server, writes the mail
// options and the book, and opens the window after that. Field finds the controls by their record
// name, and Press answers the two message boxes that follow the send button. The objects that
// answer those boxes have to exist before the click that brings the boxes up.
class FormMailPreviewTest : public AuthoringWindowTest {
protected:
    template <class T>
    T* Field(const std::string& name)
    {
        // The name compared is the one in the book's record, not Qt's objectName. Controls without
        // a record are passed over, and no match gives null, which the test asserts on.
        for (T* control : form->findChildren<T*>())
            if (control->Object() && control->Object()->Rec().Get(RecFormField::Name) == name)
                return control;
        return nullptr;
    }
};

void Press(QWidget* box, QMessageBox::StandardButton which)
{
    if (auto* b = qobject_cast<QMessageBox*>(box))
        if (QAbstractButton* button = b->button(which)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    // A box that lacks the wanted button is closed, so that no modal box stays open and holds up
    // the test.
    box->close();
}

TEST_F(FormMailPreviewTest, ThePreviewSendsTheFormAsTheReaderDoes)
{
    tometest::LoopbackMailServer server;
    if (!server.Start(env.dir + "/correo"))
        GTEST_SKIP() << "python3 with aiosmtpd (python3-aiosmtpd) is not installed: no SMTP server to send to";
    WriteOption("email1", "autor@example.org");
    // The port is known once the server has started, so this option cannot be written earlier.
    WriteOption("smtp1", "127.0.0.1:" + std::to_string(server.port));
    std::string bookFile;
    {
        TNXHset book;
        book.NewBook();
        book.GetPropertiesObject()->SetProperty("FCharSet", "204");
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        tometest::AddMailForm(book, page->Index());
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

    TMyyEdit* name = Field<TMyyEdit>("nombre");
    TMyyCheckBox* check = Field<TMyyCheckBox>("acepto");
    TMyyButton* send = form->findChild<TMyyButton*>();
    ASSERT_TRUE(name && check && send);
    ASSERT_TRUE(tometest::waitUntil([&] { return name->isVisible() && check->isVisible() && send->isVisible(); }));
    QTest::mouseClick(&name->Edit(), Qt::LeftButton);
    // Written as UTF-8 bytes, two for each of the six letters: \xD0\x9F is the first one, П.
    const QString typed = QString::fromUtf8("\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"); // Петров
    tometest::typeText(&name->Edit(), typed);
    ASSERT_EQ(name->Edit().text(), typed);
    // Half the height in both directions lands near the left edge, where the square is drawn: 20
    // pixels high gives (10, 10), however wide the control is.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(check->height() / 2, check->height() / 2));
    ASSERT_TRUE(check->Checked());

    tometest::ModalAnswer confirm(tometest::messageBoxSaying(QStringLiteral("se enviarán")),
                                  [](QWidget* box) { Press(box, QMessageBox::Yes); });
    QString outcome;
    tometest::ModalAnswer sent(
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Takes whatever other message box appears, so the text of a failure notice also ends
            // up in `outcome` and in the messages below.
            return box && !box->text().contains(QStringLiteral("se enviarán"));
        },
        [&](QWidget* box) {
            outcome = qobject_cast<QMessageBox*>(box)->text();
            Press(box, QMessageBox::Ok);
        });
    QTest::mouseClick(&send->Button(), Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return confirm.answered(); })) << "the destination was not asked for";
    ASSERT_TRUE(tometest::waitUntil([&] { return server.Count() == 1 && sent.answered(); }, 30000))
        << "messages: " << server.Count() << ", told: " << outcome.toStdString();
    EXPECT_EQ(outcome.toStdString(), "El formulario se envió.");

    const QJsonObject mail = server.Decoded(1);
    ASSERT_FALSE(mail.contains("error")) << mail["error"].toString().toStdString();
    EXPECT_EQ(mail["subject"].toString().toStdString(), "Email from: (formulario.nxh)");
    EXPECT_EQ(mail["defects"].toString().toStdString(), "");
    // One name=value line per field, each ended by CRLF. The test itself supplies just the name
    // and the tick, which arrives as "si"; the other three values come with the form.
    EXPECT_EQ(mail["body"].toString().toStdString(), "nombre=" + typed.toStdString() + "\r\n"
                                                     "acepto=si\r\n"
                                                     "oculto=clave-oculta\r\n"
                                                     "ciudad=Sevilla\r\n"
                                                     "enviar=Enviar\r\n");
}

} // namespace formMailPreviewTest
