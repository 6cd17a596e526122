/*
 * Builds the Qt windows of an installer with Spanish texts and connects them to the logic that
 * does the installing. The main dialog owns a TStubProgram and is also the TStubWindow it was
 * given, so control passes from a button slot into m_program, which can call back here for
 * messages, questions, labels and status text. Whether the main window closes depends on the
 * program's state, not on the click itself. The password and overwrite dialogs live for one
 * question, run with exec() and are read afterwards. Strings are taken as UTF-8, except the
 * licence, which is Windows-1252.
 */
#include "uSFXdialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace sfx {

// Converts byte by byte, so the result has as many characters as the input has bytes. Byte 0x93
// takes high[0x13], which is 0x201C, while 0xE9 stays U+00E9. The five bytes the code page leaves
// unassigned become U+FFFD.
QString FromWindows1252(const std::string& bytes)
{
    // 0x80..0x9F differ from Latin-1; the rest is the same.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    // The loop variable must be unsigned: as a signed char, bytes from 0x80 up would be negative
    // and miss the range test.
    for (unsigned char c : bytes)
        s += (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(c);
    return s;
}

namespace {

void CentreOnScreen(QWidget* w)
{
    // The size has to be settled before the position is worked out from it. On a 1920 wide screen
    // a 320 wide dialog starts at (1920 - 320) / 2 = 800, plus the screen's own origin.
    w->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
    }
}

} // namespace

// ------------------------------------------------------------- password

TStubPasswordDialog::TStubPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("PASSWD");
    setWindowTitle(QString::fromUtf8("Insertar Contraseña..."));
    // CustomizeWindowHint with just the title hint leaves out the close button, in line with the
    // empty reject() that makes Escape do nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_field = new QLineEdit(this);
    m_field->setObjectName("id101");
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(79);
    m_ok = new QPushButton(tr("&OK"), this);
    m_ok->setObjectName("id1");
    m_ok->setDefault(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_ok);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    CentreOnScreen(this);
    m_field->setFocus();
}

std::string TStubPasswordDialog::Password() const
{
    // The limit counts UTF-16 units, but the result is UTF-8, so it can be longer than 79 bytes
    // when accented letters are used.
    return m_field->text().left(79).toStdString();
}

void TStubPasswordDialog::closeEvent(QCloseEvent* event)
{
    // result() becomes Accepted once OK has run accept(); until then a close request from the
    // window system is refused.
    if (result() != QDialog::Accepted)
        event->ignore();
}

// ------------------------------------------------------------ overwrite

TStubFileExistDialog::TStubFileExistDialog(const std::string& existingName, QWidget* parent) : QDialog(parent)
{
    setObjectName("FileExist");
    setWindowTitle(QString::fromUtf8("Confirmar la sustitución de..."));
    m_text = new QLabel(QString::fromStdString(existingName) + QString::fromUtf8("...ya existe, ¿remplazar?"), this);
    m_text->setObjectName("id101");
    m_text->setAlignment(Qt::AlignCenter);
    m_yes = new QPushButton(QString::fromUtf8("&Sí"), this);
    m_yes->setObjectName("id1");
    m_yes->setDefault(true);
    m_no = new QPushButton(tr("&No"), this);
    m_no->setObjectName("id2");
    m_dontAsk = new QCheckBox(tr("No volver a p&reguntar"), this);
    m_dontAsk->setObjectName("id401");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    layout->addLayout(buttons);
    layout->addWidget(m_dontAsk);
    // Both buttons end in accept(), so the dialog's result code does not tell Yes from No;
    // m_answer does. It starts as false, so leaving with Escape or the close box counts as No.
    connect(m_yes, &QPushButton::clicked, this, [this] {
        m_answer = true;
        accept();
    });
    connect(m_no, &QPushButton::clicked, this, [this] {
        m_answer = false;
        accept();
    });
    CentreOnScreen(this);
}

bool TStubFileExistDialog::DontAskAgain() const
{
    return m_dontAsk->isChecked();
}

// ----------------------------------------------------------------- main

TStubMainDialog::TStubMainDialog(TSFXStub& stub, QWidget* parent)
    : QDialog(parent), m_stub(stub), m_program(stub, *this)
{
    // m_program already holds a reference to this window, but the widget pointers are unset until
    // the lines below run. Calls back into the window must wait until then, which is why the
    // program's Opening() is started from showEvent().
    setObjectName("MainDialog");
    setWindowTitle(QString::fromUtf8("Configuración Elibro/Ebook"));
    m_label100 = new QLabel(QString::fromUtf8("&Ruta de Instalación:"), this);
    m_label100->setObjectName("id100");
    m_folder = new QLineEdit(QString::fromStdString(DefaultInstallFolder()), this);
    m_folder->setObjectName("id101");
    m_label100->setBuddy(m_folder);
    m_label132 = new QLabel(".", this);
    m_label132->setObjectName("id132");
    m_label120 = new QLabel("Si oprime Instalar, ", this);
    m_label120->setObjectName("id120");
    m_label121 = new QLabel("usted acepta esta licencia:", this);
    m_label121->setObjectName("id121");
    m_install = new QPushButton("&Instalar", this);
    m_install->setObjectName("id1");
    m_install->setDefault(true);
    m_quit = new QPushButton("S&alir", this);
    m_quit->setObjectName("id2");
    m_licence = new QPlainTextEdit(this);
    m_licence->setObjectName("id701");
    m_licence->setReadOnly(true);
    m_licence->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_status = new QLineEdit(this);
    m_status->setObjectName("id601");
    m_status->setReadOnly(true);
    m_marks = new QListWidget(this);
    m_marks->setObjectName("id301");
    m_marks->setSelectionMode(QAbstractItemView::MultiSelection);
    m_marks->setSortingEnabled(true);
    // The list is in no layout, so without hide() it would appear on top of the other widgets when
    // the dialog is shown.
    m_marks->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label100, 0, 0);
    grid->addWidget(m_folder, 0, 1);
    grid->addWidget(m_install, 0, 2);
    grid->addWidget(m_label132, 1, 1);
    grid->addWidget(m_quit, 1, 2);
    auto* notice = new QHBoxLayout;
    notice->addWidget(m_label120);
    notice->addWidget(m_label121);
    notice->addStretch(1);
    grid->addLayout(notice, 2, 0, 1, 3);
    grid->addWidget(m_licence, 3, 0, 1, 3);
    grid->addWidget(m_status, 4, 0, 1, 3);
    grid->setRowStretch(3, 1);
    resize(530, 340);

    connect(m_install, &QPushButton::clicked, this, &TStubMainDialog::InstallClicked);
    connect(m_quit, &QPushButton::clicked, this, &TStubMainDialog::QuitClicked);
    m_folder->setFocus();
}

TStubMainDialog::~TStubMainDialog() = default;

// The ids match the numbers in the object names. An unknown id gives null, which SetLabel() takes
// as nothing to do.
QLabel* TStubMainDialog::Label(int id) const
{
    switch (id) {
    case 100: return m_label100;
    case 132: return m_label132;
    case 120: return m_label120;
    case 121: return m_label121;
    default: return nullptr;
    }
}

void TStubMainDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden; centring and opening
    // must happen just the first time.
    if (m_opened)
        return;
    m_opened = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // A zero timer runs Opening() from the event loop after this handler returns, so a box the
    // program puts up does not run its own loop inside the show event.
    QTimer::singleShot(0, this, &TStubMainDialog::Opening);
}

void TStubMainDialog::Opening()
{
    // Runs before the marks are read, so the list reflects their state after the program has
    // opened.
    m_program.Opening();
    m_marks->clear();
    for (const auto& m : m_stub.Marks()) {
        // The item is given its list on creation because setSelected() has no effect on an item
        // that belongs to no list.
        auto* item = new QListWidgetItem(QString::fromStdString(m.first), m_marks);
        item->setSelected(m.second);
    }
}

void TStubMainDialog::InstallClicked()
{
    std::string folder = m_folder->text().toStdString();
    // On false the window stays open and the field keeps what the user typed, ready for another
    // try.
    if (!m_program.Install(folder))
        return;
    m_folder->setText(QString::fromStdString(folder));
    FinishIfDone();
}

void TStubMainDialog::QuitClicked()
{
    m_program.Quit();
    FinishIfDone();
}

// Qt sends Escape and the close box here. The base reject() is not called, so these act like the
// quit button and the dialog stays open unless the program reports psFinished.
void TStubMainDialog::reject()
{
    QuitClicked();
}

void TStubMainDialog::FinishIfDone()
{
    // done() is used rather than reject(), which would lead back into QuitClicked(). The caller of
    // exec() gets Accepted if Started() is true.
    if (m_program.State() == TStubProgram::psFinished)
        done(m_program.Started() ? QDialog::Accepted : QDialog::Rejected);
}

void TStubMainDialog::MessageBox(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.exec();
}

std::string TStubMainDialog::AskPassword()
{
    TStubPasswordDialog dialog(this);
    // The result of exec() can be ignored, since OK is the one way out of this dialog.
    dialog.exec();
    return dialog.Password();
}

bool TStubMainDialog::AskOverwrite(const std::string& existingName, bool& dontAskAgain)
{
    TStubFileExistDialog dialog(existingName, this);
    dialog.exec();
    // Set whatever the answer was, so a ticked box also counts together with No.
    dontAskAgain = dialog.DontAskAgain();
    return dialog.Answer();
}

void TStubMainDialog::SetStatus(const std::string& text)
{
    m_status->setText(QString::fromStdString(text));
    // Draws at once instead of waiting for the event loop, so the text changes even while a long
    // Install() call is still running.
    m_status->repaint();
}

void TStubMainDialog::SetLicence(const std::string& text)
{
    m_licence->setPlainText(FromWindows1252(text));
}

void TStubMainDialog::SetLabel(int id, const std::string& text)
{
    if (QLabel* label = Label(id))
        label->setText(QString::fromStdString(text));
}

void TStubMainDialog::PostInstall()
{
    // Queued, so the install starts later from the event loop and not inside the program call that
    // asked for it.
    QMetaObject::invokeMethod(this, &TStubMainDialog::InstallClicked, Qt::QueuedConnection);
}

} // namespace sfx
