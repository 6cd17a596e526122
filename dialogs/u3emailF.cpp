/*
 * Asks for the outgoing mail server and the user's e-mail address and keeps them as the program
 * options "smtp1" and "email1". The fields are filled from the options each time the program shows
 * the dialog, and written back only by the Ok button.
 */
#include "dialogs/u3emailF.h"

#include "dialogs/uDialogControls.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpRequest.h"
#include "platform/ProgramKind.h"
#include "platform/QtText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFemail::TFemail(QWidget* parent) : QDialog(parent)
{
    setObjectName("Femail");
    setWindowTitle(QString::fromUtf8("Configuraci\xC3\xB3n de Email"));
    auto* smtpLabel = new QLabel(QStringLiteral("Nombre del servidor de correo saliente (SMTP), por ejemplo "
                                                "smtp.ejemplo.com:"),
                                 this);
    Esmtp = new QLineEdit(this);
    Esmtp->setObjectName("Esmtp");
    auto* mailLabel = new QLabel(QString::fromUtf8("Su direcci\xC3\xB3n de e-mail, por ejemplo autor@ejemplo.com:"),
                                 this);
    Email = new QLineEdit(this);
    Email->setObjectName("Email");
    // The note names the menu that holds the command; the reading program
    // shows none.
    auto* note = new QLabel(platform::isReadingProgram()
                                ? QStringLiteral("Se configura una sola vez.")
                                : QString::fromUtf8("Se configura una sola vez; se puede cambiar despu\xC3\xA9s en el men\xC3\xBA "
                                                    "Opciones, Opciones de Email."),
                            this);
    note->setWordWrap(true);
    Button1 = DialogButton(this, "Button1", QStringLiteral("&Ok"));
    // As the default button it also answers Enter pressed in either field.
    Button1->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(smtpLabel);
    layout->addWidget(Esmtp);
    layout->addWidget(mailLabel);
    layout->addWidget(Email);
    layout->addWidget(note);
    layout->addLayout(row);
    // The callback puts the cursor in the server field; showEvent starts the timer.
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] { Esmtp->setFocus(); });
    connect(Button1, &QPushButton::clicked, this, &TFemail::Button1Click);
}

// Defined here, where uFrontTimer.h is included, because deleting what m_front owns needs the full
// type.
TFemail::~TFemail() = default;

void TFemail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system also sends show events, for instance when a minimized window is restored.
    // Filling the fields again then would overwrite what the user has typed but not yet stored.
    if (event->spontaneous())
        return;
    FormShow();
    m_front->Start();
}

void TFemail::FormShow()
{
    Email->setText(tome::text::qs(ReadOption("email1")));
    Esmtp->setText(tome::text::qs(ReadOption("smtp1")));
}

// Stores both texts as typed, an empty one included, before closing, so a caller that sees the
// dialog accepted can read the new options at once.
void TFemail::Button1Click()
{
    WriteOption("email1", tome::text::ss(Email->text()));
    WriteOption("smtp1", tome::text::ss(Esmtp->text()));
    accept();
}

void TFemail::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        // The reading program's window has no help key.
        if (!platform::isReadingProgram())
            HelpRequest::OpenHelp(this);
        // Plain F1 ends here in both kinds of program; other keys, and F1 with a modifier, go on
        // to QDialog, which handles Escape and Enter.
        return;
    }
    QDialog::keyPressEvent(event);
}
