/*
 * Hands an image, or the data of a link, to an outside program through a temporary file and takes
 * the result back into the book. RunKind chooses the path: 0 edits in an editor, 1 to 4 make or
 * change a picture with a plugin, 6 makes a link. BokClick writes the file with PrepareExchange
 * and starts the program; its end, or the Apply button, leads to TakeResult, which calls
 * TakePicture or TakeLink. m_waiting tells whether a program is being waited for, and the result 1
 * means taken, 2 nothing taken.
 */
#include "dialogs/uEditImg.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "book/uNXHtext.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uImgFromClip.h"
#include "dialogs/uOutsideRun.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "platform/GifImage.h"
#include "platform/Picture.h"
#include "platform/QtText.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "tools/uProcDoneThread.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using tome::text::qs;

std::string EditReadFile(const std::string& path, bool& ok)
{
    QFile f(qs(path));
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll().toStdString() : std::string();
}

bool EditWriteFile(const std::string& path, const std::string& bytes)
{
    QFile f(qs(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

bool EditExists(const std::string& path) { return QFileInfo(qs(path)).isFile(); }

// Only a dot after the last slash starts an extension: "/tmp/a.b/pic" with ".bmp" gives
// "/tmp/a.b/pic.bmp", not "/tmp/a.bmp".
std::string EditWithExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot) : path;
    return stem + extension;
}

// No break follows the last line, and an empty list gives an empty text, which PrepareExchange
// takes as nothing to write.
std::string EditJoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

TFeditImg::TFeditImg(QWidget* parent, TInsiemeCornici* view) : QDialog(parent), m_view(view)
{
    InstallHelpKey(this);
    setObjectName("FeditImg");
    setWindowTitle(QString::fromUtf8("Edici\xC3\xB3n de la im\xC3\xA1gen"));
    RGtipoM = new TRadioGroup(QStringLiteral("Editar:"),
                              {QString::fromUtf8("esta im\xC3\xA1gen"),
                               QString::fromUtf8("esta im\xC3\xA1gen aparece cada vez en el hipertexto")},
                              this);
    RGtipoM->setObjectName("RGtipoM");
    // The change applies everywhere by default; PrepareExchange moves the choice to 0 for an image
    // that isn't registered.
    RGtipoM->SetItemIndex(1);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Bok = DialogButton(this, "Bok", QStringLiteral("&Ok"));
    Bok->setDefault(true);
    Bannulla = DialogButton(this, "Bannulla", QStringLiteral("&Cancelar"));
    Bopzioni = DialogButton(this, "Bopzioni", QStringLiteral("&Opciones..."));
    BApplica = DialogButton(this, "BApplica", QStringLiteral("A&plicar"));
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Bopzioni);
    buttons->addStretch();
    buttons->addWidget(BApplica);
    buttons->addWidget(Bok);
    buttons->addWidget(Bannulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RGtipoM);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    m_front = std::make_unique<TFrontTimer>(*this, 300, [this] { RGtipoM->setFocus(); });

    connect(Bok, &QPushButton::clicked, this, [this] { BokClick(); });
    connect(BApplica, &QPushButton::clicked, this, [this] { BApplicaClick(); });
    connect(Bannulla, &QPushButton::clicked, this, [this] { BannullaClick(); });
    // For the plugin kinds that need no choice from the user, showEvent starts this timer, and it
    // stands in for a press of Ok.
    connect(Timer1, &QTimer::timeout, this, [this] { BokClick(); });
    connect(Bopzioni, &QPushButton::clicked, this, [this] {
        std::unique_ptr<QDialog> options = DialogFactories::Create("TFopzProg", this, nullptr);
        if (!options)
            return;
        options->setProperty("ActivePage", QStringLiteral("TShelper"));
        options->exec();
    });
    Bopzioni->setEnabled(DialogFactories::Registered("TFopzProg"));
}

TFeditImg::~TFeditImg()
{
    // A program still running keeps running; nobody is told of its end.
    StopWaiting(m_waiter);
    // A link that a page took belongs to that page, and deleting it here would free it twice. One
    // that nobody took is deleted with the dialog, so LinkObject may then no longer be used.
    if (m_madeLink && m_madeLink->OwnerInstance())
        (void)m_madeLink.release(); // a page took it
}

QVariant TFeditImg::ControlValue() const { return QVariant::fromValue(static_cast<QObject*>(m_control.data())); }

// An object of another class becomes null through qobject_cast. The pictures, images and links
// travel as void pointers and get no such check, so the caller must pass the right type.
void TFeditImg::SetControl(const QVariant& control) { m_control = qobject_cast<TMyyVisual*>(control.value<QObject*>()); }

QVariant TFeditImg::PictureValue() const { return QVariant::fromValue(static_cast<void*>(EditedPicture)); }

void TFeditImg::SetPicture(const QVariant& picture)
{
    EditedPicture = static_cast<TNXHoggetto*>(picture.value<void*>());
    // The image a picture shows is the one edited, unless one was given.
    if (EditedPicture && !EditedImage && EditedPicture->Owner())
        EditedImage = EditedPicture->Owner()->FindObject(T(TOggettiHel::immagine),
                                                         EditedPicture->Rec().Get(RecPicture::MainImage));
}

QVariant TFeditImg::ImageValue() const { return QVariant::fromValue(static_cast<void*>(EditedImage)); }
void TFeditImg::SetImage(const QVariant& image) { EditedImage = static_cast<TNXHoggetto*>(image.value<void*>()); }

QStringList TFeditImg::PluginParametersQ() const
{
    QStringList list;
    for (const std::string& p : PluginParameters)
        list << qs(p);
    return list;
}

void TFeditImg::SetPluginParametersQ(const QStringList& list)
{
    PluginParameters.clear();
    for (const QString& p : list)
        PluginParameters.push_back(p.toStdString());
}

QVariant TFeditImg::LinkValue() const { return QVariant::fromValue(static_cast<void*>(LinkObject)); }
void TFeditImg::SetLinkValue(const QVariant& link) { LinkObject = static_cast<TNXHoggetto*>(link.value<void*>()); }
QVariant TFeditImg::ResultValue() const { return QVariant::fromValue(static_cast<void*>(ResultImage)); }
int TFeditImg::Scope() const { return RGtipoM->ItemIndex(); }
void TFeditImg::SetScope(int index) { RGtipoM->SetItemIndex(index); }

// The edited object's own book goes first; the view's book serves when no object was given, as
// when a plugin makes a new picture.
TNXHset* TFeditImg::Book() const
{
    if (EditedImage && EditedImage->Owner())
        return EditedImage->Owner();
    if (EditedPicture && EditedPicture->Owner())
        return EditedPicture->Owner();
    return m_view ? m_view->LinkedNXHset() : nullptr;
}

std::string TFeditImg::RunningText() const
{
    return RunKind == 6 ? "Inserci\xC3\xB3n de enlace con plugin (running)"
                        : "Se est\xC3\xA1 editando una im\xC3\xA1gen...";
}

void TFeditImg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance on restoring a minimised
    // window; resetting the state then would lose track of a running program.
    if (event->spontaneous())
        return;
    ResultImage = nullptr;
    BApplica->setEnabled(false);
    m_exchange.clear();
    m_cancelled = false;
    m_waiting = false;
    m_waiter.clear();
    if (RunKind == 0 || RunKind == 1) {
        if (RunKind == 1)
            Bopzioni->hide();
        m_front->Start();
        return;
    }
    if (RunKind == 2)
        setWindowTitle(QString::fromUtf8("Edici\xC3\xB3n gr\xC3\xA1""fica de texto con plugin"));
    else if (RunKind == 3 || RunKind == 4)
        setWindowTitle(QString::fromUtf8("Inserci\xC3\xB3n de objeto con plugin"));
    else if (RunKind == 6)
        setWindowTitle(QString::fromUtf8("Inserci\xC3\xB3n de enlace con plugin"));
    Bopzioni->hide();
    RGtipoM->hide();
    Timer1->start();
}

void TFeditImg::EnableControls(bool on)
{
    Bok->setEnabled(on);
    Bopzioni->setEnabled(on && DialogFactories::Registered("TFopzProg"));
    RGtipoM->setEnabled(on);
}

// Makes the file the program will work on and sets m_exchange to its path. On false nothing may be
// started, and BokClick gives the controls back.
bool TFeditImg::PrepareExchange()
{
    TNXHset* book = Book();
    if (!book)
        return false;
    m_hadOriginal = false;
    m_original.clear();
    if (RunKind == 0 || RunKind == 1) {
        if (!EditedImage)
            return false;
        if (RGtipoM->ItemIndex() == 1 && !EditedImage->Registered())
            RGtipoM->SetItemIndex(0);
        EditedImage->UnpackToDisk();
        std::string name = BookText::SafeBaseName(EditedImage->GetFileName());
        if (name.empty())
            name = "imagen.gif";
        m_exchange = book->UniqueTempFileName(name);
        if (!EditedImage->SaveDataToFile(m_exchange)) {
            ShowError("Error saving: " + m_exchange);
            return false;
        }
        // The bytes are read back from the saved file, so that TakePicture can tell an edited file
        // from one left as it was.
        m_original = EditReadFile(m_exchange, m_hadOriginal);
        return true;
    }
    if (RunKind >= 2 && RunKind <= 4) {
        // Only the name is settled here: the plugin has to write the file, and TakePicture takes a
        // missing one as no result.
        m_exchange = book->UniqueTempFileName("pippo.gif");
        return true;
    }
    if (RunKind == 6) {
        m_exchange = book->UniqueTempFileName("pluglink.txt");
        // An existing plugin link is handed over for editing: its link lines go into the .txt file
        // and its head lines, if there are some, into a .psc file beside it. A new link starts
        // without either.
        const std::string data = LinkObject ? SpecialLinkData(*LinkObject) : std::string();
        if (!data.empty()) {
            const TPluginLinkData parsed = TPluginLinkData::Parse(data);
            if (!EditWriteFile(m_exchange, EditJoinLines(parsed.LinkLines))) {
                ShowError("Error saving: " + m_exchange);
                return false;
            }
            const std::string heads = EditJoinLines(parsed.HeadLines);
            const std::string psc = EditWithExtension(m_exchange, ".psc");
            if (!heads.empty() && !EditWriteFile(psc, heads)) {
                ShowError("Error saving: " + psc);
                return false;
            }
        }
        return true;
    }
    return false;
}

// Starts the program and returns while it runs; the rest happens in ProgramEnded or BApplicaClick.
// The controls are locked first, so a second press can't start another program on the same
// exchange, and each failure below unlocks them.
void TFeditImg::BokClick()
{
    Timer1->stop();
    EnableControls(false);
    m_cancelled = false;
    BApplica->setEnabled(false);
    if (!PrepareExchange()) {
        EnableControls(true);
        return;
    }
    m_waiting = true;
    // The program can outlive the dialog, so its end is reported through a QPointer that turns
    // null when the dialog is destroyed.
    QPointer<TFeditImg> self(this);
    auto ended = [self] {
        if (self)
            self->ProgramEnded();
    };
    TProcDoneThread* waiter = RunKind == 0 ? OpenWithEditor(m_exchange, ended)
                                           : RunProgramWith(PluginProgram, PluginParameters, m_exchange, ended);
    // The waiter is what marks a started program; Apply is of use only from then on.
    if (waiter) {
        m_waiter = waiter;
        Label1->setText(qs(RunningText()));
        Label1->repaint();
        BApplica->setEnabled(true);
        return;
    }
    m_waiting = false;
    ShowInfo("Talvez tenga que definir el editor de texto en Windows, \xC3\xB3 en Tomescribe usando "
             "\"Tools >Program options...\"");
    EnableControls(true);
}

void TFeditImg::ProgramEnded()
{
    m_waiter.clear();
    // A cancelled wait takes nothing from the file and closes with kAbort instead of 1 or 2.
    if (m_cancelled) {
        done(kAbort);
        return;
    }
    const int result = TakeResult();
    if (result != 0)
        done(result);
}

// Takes what the file holds now without waiting for the program to end. The wait is stopped first,
// so that the later end of the program doesn't take the same result again.
void TFeditImg::BApplicaClick()
{
    if (m_waiting) {
        StopWaiting(m_waiter);
        m_waiting = false;
    }
    const int result = TakeResult();
    if (result != 0)
        done(result);
}

void TFeditImg::BannullaClick()
{
    if (m_waiting) {
        m_cancelled = true;
        StopWaiting(m_waiter);
        EnableControls(true);
        // With m_waiting cleared, the call of done below doesn't stop the same waiter a second
        // time.
        m_waiting = false;
    }
    done(2);
}

void TFeditImg::closeEvent(QCloseEvent* event)
{
    // The base handler rejects a visible dialog and so arrives at done; the wait is already over
    // by then.
    if (m_waiting) {
        m_cancelled = StopWaiting(m_waiter);
        m_waiting = false;
    }
    QDialog::closeEvent(event);
}

// Picks the taker by RunKind and returns its result, or 2 after a cancel or for a kind with no
// taker. A std::exception is shown and also becomes 2, so the controls are unlocked on that path
// too.
int TFeditImg::TakeResult()
{
    int result = 2;
    if (!m_cancelled) {
        try {
            if (RunKind >= 0 && RunKind <= 4)
                result = TakePicture();
            else if (RunKind == 6)
                result = TakeLink();
        } catch (const std::exception& e) {
            ShowError(e.what());
            result = 2;
        }
    }
    m_waiting = false;
    EnableControls(true);
    BApplica->setEnabled(false);
    return result;
}

// Imports the exchange file as an image object and puts it where RunKind wants it: into one
// picture, into the edited image, at the text cursor, or into ResultImage. The early returns with
// 2 leave the dialog's caller with nothing to use.
int TFeditImg::TakePicture()
{
    TNXHset* book = Book();
    if (!book)
        return 2;
    // An editor that saved a bitmap instead: converted in file mode.
    const std::string bitmap = EditWithExtension(m_exchange, ".bmp");
    // The bitmap counts only when the expected file is missing; with both there, the expected one
    // is taken.
    if (!EditExists(m_exchange) && EditExists(bitmap)) {
        TFimgFromClip convert(this, book);
        convert.InputFile = bitmap;
        if (RunClipDialog(convert) != QDialog::Accepted)
            return 2;
        QFile::remove(qs(bitmap));
        if (convert.InputFile != m_exchange)
            QFile::remove(qs(m_exchange));
        m_exchange = convert.InputFile;
        // The converted file has no earlier bytes to compare with, so the test for an unchanged
        // file below is skipped.
        m_hadOriginal = false;
    }
    if (!EditExists(m_exchange))
        return 2; // nothing written: nothing taken
    bool read = false;
    const std::string now = EditReadFile(m_exchange, read);
    if (!read)
        return 2;
    if (m_hadOriginal && now == m_original) {
        QFile::remove(qs(m_exchange));
        return 2; // unchanged: the book stays as it is
    }
    TPicture loaded;
    loaded.LoadFromFile(m_exchange);
    bool transparent = false;
    // The first frame alone decides on transparency, and a GIF without frames or without a graphic
    // control counts as opaque.
    if (const TGIFImage* gif = loaded.Gif())
        if (!gif->Frames.empty())
            if (const TGIFExtension* control = gif->Frames.front().GraphicControl())
                transparent = TGIFGraphicControl::Decode(*control).Transparent;
    // The image record keeps sizes in 16 bits.
    TNXHset::TImportResult made = book->CreateImageObject(m_exchange, transparent, std::min(loaded.Width(), 32767),
                                                          std::min(loaded.Height(), 32767));
    TNXHoggetto* image = made.get();
    if (!image || (made.made && made.made->MemoryData() && made.made->MemoryData()->Size() == 0))
        return 2; // the copy stays in the temporary folder
    // Ownership of a newly made image passes to the book only once it is registered; until then
    // `made` deletes it on return. When made.made is empty, nothing is registered and the image's
    // present state is the answer.
    auto registerImage = [&made, image] {
        if (made.made) {
            image->Register();
            if (image->Registered())
                (void)made.made.release();
        }
        return image->Registered();
    };
    if (RunKind <= 1) {
        if (RGtipoM->ItemIndex() == 0) {
            if (!EditedPicture)
                return 2;
            // The undo step has to hold the picture as it was, so it comes before the record
            // changes.
            if (m_control)
                m_control->CreateUndoStep();
            if (!registerImage())
                return 2;
            // The picture refers to its image by index, so the image is registered before this;
            // the old loaded picture is then released and the control built again from the record.
            EditedPicture->Rec().Set(RecPicture::MainImage, image->Index());
            EditedPicture->ReleasePicture();
            if (m_control) {
                m_control->ApplyObject();
                m_control->update();
            }
            // The page shown now differs from the one stored.
            if (m_view)
                m_view->SetModified(true);
        } else {
            // The import can hand back the edited image itself, and then there is nothing to
            // replace.
            if (!EditedImage || image == EditedImage)
                return 2;
            // The content is swapped inside the existing object, so the pictures that refer to it
            // need no change in their records. The imported object isn't registered and goes away
            // on return.
            if (!EditedImage->ReplaceContent(*image))
                return 2;
            if (m_view)
                m_view->RebuildAllPages();
        }
        QFile::remove(qs(m_exchange));
        return 1;
    }
    if (RunKind == 2 || RunKind == 3) {
        // Kinds 2 and 3 need a text box as the selected control; the cast also gives null for no
        // selection or another kind of control.
        TNXHbox* box = m_view ? dynamic_cast<TNXHbox*>(m_view->SelectedControl()) : nullptr;
        TNXHTextAttributes* text = box ? box->GetTextAttributes() : nullptr;
        if (!text)
            return 2;
        // The new picture takes the place of the selected text.
        if (!text->GetSelectionText().empty())
            text->DeleteSelection();
        if (!registerImage())
            return 2;
        std::unique_ptr<TNXHoggetto> picture = AddImmagineNew(*book, TNXHset::TImportResult{nullptr, image});
        if (!picture || !text->InsertObject(picture.get(), true))
            return 2;
        (void)picture.release(); // the page keeps it
        QFile::remove(qs(m_exchange));
        return 1;
    }
    if (!registerImage())
        return 2;
    // Kind 4 changes no page: the caller picks the registered image up through ResultValue.
    ResultImage = image;
    QFile::remove(qs(m_exchange));
    return 1;
}

// Reads the link text and the optional .psc heads, then writes both into LinkObject or into a new
// link. A missing text file is an error, while missing heads just count as empty.
int TFeditImg::TakeLink()
{
    TNXHset* book = Book();
    if (!book)
        return 2;
    const std::string psc = EditWithExtension(m_exchange, ".psc");
    bool read = false;
    const std::string text = EditReadFile(m_exchange, read);
    if (!read) {
        ShowError("No se encontr\xC3\xB3 el archivo: " + m_exchange);
        QFile::remove(qs(psc));
        return 2;
    }
    bool readHeads = false;
    // Line breaks that the program left at the end would otherwise be stored as part of the heads;
    // the link text is trimmed the same way below.
    const std::string heads = TrimTrailingBreaks(EditReadFile(psc, readHeads));
    QFile::remove(qs(m_exchange));
    QFile::remove(qs(psc));
    TNXHoggetto* link = LinkObject;
    if (!link) {
        // Not registered: a link of a page's text lives in the page.
        m_madeLink = book->NewLooseObject(TOggettiHel::speclink);
        // The dialog keeps owning the new link until a page takes it, so the caller must insert it
        // while the dialog still lives.
        link = m_madeLink.get();
        link->Rec().Set(RecCommand::Anchor, -1);
    }
    SetSpecialLinkData(*link, TPluginLinkData::Compose(LinkPluginName, TrimTrailingBreaks(text), heads));
    link->SetSubtype(SpecialLink::Plugin);
    LinkObject = link;
    return 1;
}

// Each way of closing passes through here. Stopping Timer1 keeps a dialog closed within its first
// 200 ms from starting the program afterwards, and a wait still open is ended before the dialog
// closes.
void TFeditImg::done(int result)
{
    Timer1->stop();
    m_front->Stop();
    if (m_waiting) {
        m_cancelled = StopWaiting(m_waiter);
        m_waiting = false;
    }
    QDialog::done(result);
}
