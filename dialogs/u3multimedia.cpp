/*
 * Builds and runs the dialog that makes or edits a multimedia object in a book: an audio or video
 * file, a block of generic object code, or a custom component. The first show reads the edited
 * object's record into the widgets, or sets defaults when there is none, and OK writes the widgets
 * of the current tab back. Each way of closing goes through done(), which closes the player,
 * deletes its temporary copy and removes files that were added to the book but not kept. The
 * chosen file, the path of the playing copy and the ids of added files are the state these steps
 * share.
 */
#include "dialogs/u3multimedia.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uTableCellTargets.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_media.h"
#include "platform/CodePage.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <array>
#include <set>
#include <utility>

namespace {

const char* const kMediaLinkDialog = "TFCollega";

QCheckBox* MediaCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

} // namespace

namespace MediaObject {

// The first six entries are the audio extensions, so an index below 6 means audio: ".MP3" is index
// 2. The last entry, index 6, falls outside the test and counts as not audio.
bool IsAudioName(const std::string& fileName)
{
    static const std::array<std::string, 7> audio = {".WAV", ".MID", ".MP3", ".WMA", ".AU", ".MPA", ".???"};
    return ExtensionIndex(fileName, audio) < 6;
}

// In the record -1 stands for endless play, so a typed count must not produce it by chance. The
// spin box allows negative values, and the clamp turns them into 0: with endless off, -1 is stored
// as 0 and 5 as 5. The upper bound keeps the cast to 16 bits exact.
int16_t StoredLoops(bool endless, int count)
{
    if (endless)
        return -1;
    return static_cast<int16_t>(std::clamp(count, 0, 32767));
}

// The result has two uses in ChooseMedia: it selects the message, and the same 3 or 4 becomes the
// dialog's result code. 0 means the file may be used here. The name is raised to capitals first,
// so "a.gif" and "A.GIF" both give 3.
int RefusedKind(const std::string& fileName)
{
    const std::string upper = BookText::Upper(fileName);
    auto endsWith = [&upper](const char* ext) {
        const std::string e(ext);
        // The length test comes first because the unsigned subtraction would wrap for a name
        // shorter than the extension.
        return upper.size() >= e.size() && upper.compare(upper.size() - e.size(), e.size(), e) == 0;
    };
    if (endsWith(".GIF"))
        return 3;
    if (endsWith(".SWF"))
        return 4;
    return 0;
}

} // namespace MediaObject

TFmultimedia::TFmultimedia(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("Fmultimedia");
    setWindowTitle(QStringLiteral("multimedia"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    TSmulti = new QWidget;
    TSmulti->setObjectName("TSmulti");
    Bname = DialogButton(TSmulti, "Bname", QStringLiteral("escoger archivo..."));
    // Without a registered chooser the button could open nothing, so it stays disabled.
    Bname->setEnabled(DialogFactories::Registered(kMediaLinkDialog));
    RGtipo = new TRadioGroup(QStringLiteral("Tipo de Media:"), {QStringLiteral("Audio"), QStringLiteral("Video")}, TSmulti);
    RGtipo->setObjectName("RGtipo");
    RTipoAz = new TRadioGroup(QString::fromUtf8("Tipo de Acción:"),
                              {QStringLiteral("Mostrar controles"), QStringLiteral("Vuelta")}, TSmulti);
    RTipoAz->setObjectName("RTipoAz");
    Eloop = DialogSpin(TSmulti, "Eloop", -32000, 32000, -1);
    CInfiniti = MediaCheck(TSmulti, "CInfiniti", QStringLiteral("Vuelta Infinita"));
    PanelSiz = new QWidget(TSmulti);
    PanelSiz->setObjectName("PanelSiz");
    EditX = DialogSpin(PanelSiz, "EditX", 0, 10000, 100);
    EditY = DialogSpin(PanelSiz, "EditY", 0, 10000, 100);
    CBpercent = MediaCheck(PanelSiz, "CBpercent", QStringLiteral("%"));
    auto* size = new QHBoxLayout(PanelSiz);
    size->addWidget(new QLabel(QString::fromUtf8("Tamaño (X,Y):"), PanelSiz));
    size->addWidget(EditX);
    size->addWidget(EditY);
    size->addWidget(CBpercent);
    PanelMulti = new QFrame(TSmulti);
    PanelMulti->setObjectName("PanelMulti");
    PanelMulti->setMinimumSize(200, 120);
    MediaPlayer = new TMyMediaPlayer(TSmulti);
    MediaPlayer->setObjectName("MediaPlayer");
    MediaPlayer->SetDisplay(PanelMulti);
    auto* m = new QGridLayout(TSmulti);
    m->addWidget(new QLabel(QStringLiteral("Escoger archivo multimedia:"), TSmulti), 0, 0);
    m->addWidget(Bname, 0, 1);
    m->addWidget(RGtipo, 1, 0);
    m->addWidget(RTipoAz, 1, 1);
    m->addWidget(new QLabel(QStringLiteral("Vueltas:"), TSmulti), 2, 0);
    m->addWidget(Eloop, 2, 1);
    m->addWidget(CInfiniti, 3, 0, 1, 2);
    m->addWidget(PanelSiz, 4, 0, 1, 2);
    m->addWidget(PanelMulti, 0, 2, 4, 1);
    m->addWidget(MediaPlayer, 4, 2);
    PageControl1->addTab(TSmulti, QStringLiteral("Objeto Multimedia"));

    // Fill() shows and hides the tabs by number: 0 media, 1 code, 2 custom. The pages must
    // therefore be added in this order.
    BuildCodePage();
    BuildCustomPage();

    auto* buttons = OkCancelRow(this, BOk, BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(Bname, &QPushButton::clicked, this, [this] { BnameClick(); });
    // The group has two choices, so watching the first button is enough: it toggles both when
    // audio is chosen and when it is left.
    connect(RGtipo->Item(0), &QRadioButton::toggled, this, [this] { TypeChanged(); });
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    // Only the result 1 keeps added files, so closing with 2 makes done() remove them.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    new TFormPlacement(this, "TFmultimedia");
    m_front = std::make_unique<TFrontTimer>(*this, 500, [this] {
        // The size fields show for a video only.
        if (EditX->isVisible() && EditX->isEnabled())
            EditX->setFocus();
    });
}

TFmultimedia::~TFmultimedia()
{
    // The children go after this dialog's own members, and the prototype
    // tree empties itself as it goes: none of their signals may reach the
    // half-destroyed dialog.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // Covers a dialog destroyed without passing through done(). The player is a child widget and
    // still exists here, since children go only after this body has run.
    DropTemporaryCopy();
}

void TFmultimedia::BuildCodePage()
{
    TShtml = new QWidget;
    TShtml->setObjectName("TShtml");
    WrapperPanel1 = new TWrapperPanel(TShtml);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetMask("*.ogg_txt;*.jav_txt;*.ocx_txt");
    WrapperPanel1->SetCanInsObj(true);
    WrapperPanel1->SetCanInsDim(true);
    WrapperPanel1->SetCanInsText(true);
    WrapperPanel1->SetMainNXHset(Book());
    // The literal is split after \xB3 because a hex escape takes in every hex digit that follows,
    // and the "d" of the next word is one.
    WrapperPanel1->SetDescription(QString::fromUtf8("Inserte el c\xC3\xB3" "digo para el objecto. Podr\xC3\xA1 utilizar "
                                                    "referencias a cualquier objeto interno al hipertexto."));
    auto* h = new QVBoxLayout(TShtml);
    h->addWidget(WrapperPanel1, 1);
    PageControl1->addTab(TShtml, QString::fromUtf8("Objeto Gen\xC3\xA9rico (Java / ActiveX)"));
}

// Null when the dialog has no editor or the editor has no book, so callers test the result before
// using it.
TNXHset* TFmultimedia::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// The object comes in through a property, "EditObject" being asked before "Object". Null means
// that a new object is to be made, and both Fill() and BOkClick() branch on it.
TNXHoggetto* TFmultimedia::Edited() const
{
    for (const char* name : {"EditObject", "Object"})
        if (auto* object = static_cast<TNXHoggetto*>(property(name).value<void*>()))
            return object;
    return nullptr;
}

void TFmultimedia::TypeChanged() { PanelSiz->setVisible(RGtipo->ItemIndex() == 1); }

void TFmultimedia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Filling only once keeps what the user has typed, so the caller must set the
    // properties before the first show.
    if (event->spontaneous() || m_filled)
        return;
    m_filled = true;
    Fill();
    m_front->Start();
}

// Without an object the defaults for a new one are set. Otherwise the subtype picks the page: 5 is
// code, 6 is custom, and the rest are audio or video. The other tabs are hidden, so an existing
// object cannot change between these three forms.
void TFmultimedia::Fill()
{
    TNXHoggetto* object = Edited();
    const bool custom = property("ActivePage").toString() == QLatin1String("TabSheet1");
    // The custom page is offered with a component library to make from.
    SetTabShown(PageControl1, 2, Library() != nullptr || custom || (object && object->Subtype() == 6));
    if (!object) {
        setWindowTitle(QStringLiteral("Inserte objeto multimedia"));
        SetTabShown(PageControl1, 1, false);
        FillNewCustom();
        EditX->SetValue(100);
        EditY->SetValue(100);
        Eloop->SetValue(-1);
        CInfiniti->setChecked(true);
        RGtipo->SetItemIndex(0);
        RTipoAz->SetItemIndex(0);
        PageControl1->setCurrentWidget(custom ? TabSheet1 : TSmulti);
        // Called directly because the radio button's signal comes only when its state changes, and
        // audio may already have been selected.
        TypeChanged();
        return;
    }
    setWindowTitle(QStringLiteral("Propiedades de objeto multimedia"));
    const TObjectRecord& r = object->Rec();
    if (object->Subtype() == 5) {
        SetTabShown(PageControl1, 0, false);
        SetTabShown(PageControl1, 2, false);
        PageControl1->setCurrentWidget(TShtml);
        WrapperPanel1->SetMainNXHset(Book());
        WrapperPanel1->SetSizeX(r.Get(RecMedia::Width));
        WrapperPanel1->SetSizeY(r.Get(RecMedia::Height));
        WrapperPanel1->SetIsPercent(r.Get(RecMedia::SizeInPercent) != 0);
        // The code is shown as the text it is; nothing in it runs.
        WrapperPanel1->LoadFromStream(object->AttrStream());
        return;
    }
    if (object->Subtype() == 6) {
        SetTabShown(PageControl1, 0, false);
        SetTabShown(PageControl1, 1, false);
        PageControl1->setCurrentWidget(TabSheet1);
        FillCustom(*object);
        return;
    }
    SetTabShown(PageControl1, 1, false);
    SetTabShown(PageControl1, 2, false);
    PageControl1->setCurrentWidget(TSmulti);
    RTipoAz->SetItemIndex(r.Get(RecMedia::Action) == 1 ? 1 : 0);
    // Subtypes 1 and 2 both show as audio. BOkClick() stores audio as 1 and video as 3.
    RGtipo->SetItemIndex(object->Subtype() == 1 || object->Subtype() == 2 ? 0 : 1);
    Eloop->SetValue(r.Get(RecMedia::Loops));
    CInfiniti->setChecked(r.Get(RecMedia::Loops) == -1);
    EditX->SetValue(r.Get(RecMedia::Width));
    EditY->SetValue(r.Get(RecMedia::Height));
    CBpercent->setChecked(r.Get(RecMedia::SizeInPercent) != 0);
    // This page has no field for the poster; the value is held so that OK can write it back
    // unchanged.
    m_poster = r.Get(RecMedia::Poster);
    // If the id leads to no object, m_media stays null, the button keeps its first caption, and OK
    // asks for a file.
    if (TNXHset* book = Book())
        m_media = book->FindObjectById(r.Get(RecMedia::Media));
    if (m_media) {
        Bname->setText(BookQs(Book(), AbbreviateText(m_media->GetFileName(), 30)));
        LoadIntoPlayer();
    }
    TypeChanged();
}

// The device is closed before the file is removed, because Windows refuses to delete a file that
// is held open. Clearing the path makes repeated calls harmless, and they do happen: before each
// load, in done() and in the destructor.
void TFmultimedia::DropTemporaryCopy()
{
    if (MediaPlayer)
        MediaPlayer->CloseDevice();
    if (!m_tempCopy.empty())
        QFile::remove(QString::fromStdString(m_tempCopy));
    m_tempCopy.clear();
}

// Plays a copy of the book's data instead of the stored file itself. Any step that fails returns
// quietly, leaving the player empty while m_media stays chosen, so the object can still be saved
// without a preview.
void TFmultimedia::LoadIntoPlayer()
{
    DropTemporaryCopy();
    TNXHset* book = Book();
    if (!m_media || !book)
        return;
    // The copy is ours alone: the file's base name in the book's private
    // folder, made new (never an existing file or link followed).
    const std::string base = BookText::SafeBaseName(
        platform::CodePageToUtf8(m_media->GetFileName(), BookServices::Environment().LocaleAnsiCodePage()));
    if (base.empty())
        return;
    const std::string path = book->UniqueTempFileName("_tmp_" + base);
    QFile copy(QString::fromStdString(path));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const std::string bytes = m_media->ReadDataBytes();
    const bool written = copy.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    copy.close();
    // Remembered before the write result is looked at, so that a half-written copy is also deleted
    // later.
    m_tempCopy = path;
    if (!written)
        return;
    try {
        MediaPlayer->SetFileName(path);
        MediaPlayer->OpenDevice();
        MediaPlayer->SetDisplayRect(PanelMulti->rect());
    } catch (const std::exception&) {
        // A file the player cannot open leaves it empty.
    }
}

// Returns true only when m_media has been set to a usable file. On false the earlier choice is
// untouched, but the dialog itself may already have been closed through done(3) or done(4).
bool TFmultimedia::ChooseMedia()
{
    std::unique_ptr<QDialog> link = DialogFactories::Create(kMediaLinkDialog, this, m_editor);
    if (!link)
        return false;
    link->setProperty("Mode", 12);
    // The chooser may add a file to the book: what was there before is the
    // author's, what comes now is this dialog's until OK.
    std::set<int32_t> before;
    if (TNXHset* book = Book())
        for (int i = 0; i < book->ObjectCount(T(TOggettiHel::genLink)); ++i)
            if (TNXHoggetto* o = book->FindObject(T(TOggettiHel::genLink), i); o && !o->IsFree())
                before.insert(o->GetId());
    const int answer = link->exec();
    // Read before the reset below, because the property goes away with the chooser dialog.
    auto* chosen = static_cast<TNXHoggetto*>(link->property("ResultObject").value<void*>());
    link.reset();
    m_front->Start();
    // Runs before the answer is checked, so files added in a chooser that was then cancelled are
    // recorded too. With ids 4 and 9 before and 4, 9 and 12 now, only 12 is noted for
    // DropAddedFiles().
    if (TNXHset* book = Book())
        for (int i = 0; i < book->ObjectCount(T(TOggettiHel::genLink)); ++i)
            if (TNXHoggetto* o = book->FindObject(T(TOggettiHel::genLink), i);
                o && !o->IsFree() && !before.count(o->GetId()))
                m_addedFiles.push_back(o->GetId());
    if (answer != QDialog::Accepted || !chosen)
        return false;
    const std::string name = chosen->GetFileName().empty() ? chosen->GetName() : chosen->GetFileName();
    switch (MediaObject::RefusedKind(name)) {
    case 3:
        ShowInfo("Utilice Inserte >Im\xC3\xA1gen para inserta los GIF animados");
        // The result is not 1, so done() also removes the refused file if this chooser added it.
        // For that reason chosen must not be used after this call.
        done(3);
        return false;
    case 4:
        ShowInfo("Utilice Inserte >Flash para inserta Flash");
        done(4);
        return false;
    default: break;
    }
    m_media = chosen;
    Bname->setText(BookQs(Book(), AbbreviateText(name, 30)));
    LoadIntoPlayer();
    auto* control = qobject_cast<TMyyMultimedia*>(chosen->Control());
    // The file's own control decides when it is a multimedia one; the extension is only the
    // fallback.
    const bool audio = control ? control->IsAudio() : MediaObject::IsAudioName(name);
    RGtipo->SetItemIndex(audio ? 0 : 1);
    TypeChanged();
    return true;
}

void TFmultimedia::BnameClick() { ChooseMedia(); }

// The current tab decides what is stored. Each early return leaves the dialog open with the object
// unchanged; writing starts only once there is something to store.
void TFmultimedia::BOkClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    const bool code = PageControl1->currentWidget() == TShtml;
    const bool custom = PageControl1->currentWidget() == TabSheet1;
    if (custom && !m_prototype)
        return;
    // OK without a file opens the chooser first, and goes on to save in the same click if a file
    // is picked.
    if (!code && !custom && !m_media && !ChooseMedia())
        return;
    if (!code && !custom && !m_media)
        return;
    TNXHoggetto* object = Edited();
    auto* control = qobject_cast<TMyyVisual*>(property("Control").value<QObject*>());
    if (!control && object)
        control = qobject_cast<TMyyVisual*>(object->Control());
    std::unique_ptr<TNXHoggetto> made;
    if (!object) {
        // made owns the new object until the end, so an exception on the way frees it.
        made = book->NewLooseObject(TOggettiHel::multiMedia);
        object = made.get();
    } else if (control) {
        // Must come before the first write to the record, while the object still holds its old
        // values.
        control->CreateUndoStep();
    }
    TObjectRecord& r = object->Rec();
    if (custom) {
        StoreCustom(*object, *book);
    } else if (code) {
        object->SetSubtype(5);
        // The clamp keeps the cast to 16 bits from wrapping: 40000 is stored as 10000.
        r.Set(RecMedia::Width, static_cast<int16_t>(std::clamp(WrapperPanel1->GetSizeX(), 0, 10000)));
        r.Set(RecMedia::Height, static_cast<int16_t>(std::clamp(WrapperPanel1->GetSizeY(), 0, 10000)));
        r.Set(RecMedia::SizeInPercent, WrapperPanel1->IsPercent() ? 1 : 0);
        // The main object stays as stored until the panel chooses another.
        if (WrapperPanel1->LastMainObject() >= 0)
            r.Set(RecMedia::Media, WrapperPanel1->LastMainObject());
        // Changed code replaces the text after the stream's header; code
        // left alone keeps the stored bytes as they are.
        if (WrapperPanel1->CodeModified())
            TableCells::SetParameterText(*object, WrapperPanel1->CodeText());
    } else {
        object->SetSubtype(RGtipo->ItemIndex() == 1 ? 3 : 1);
        r.Set(RecMedia::Action, static_cast<uint8_t>(RTipoAz->ItemIndex() == 1 ? 1 : 0));
        r.Set(RecMedia::Loops, MediaObject::StoredLoops(CInfiniti->isChecked(), Eloop->Value()));
        r.Set(RecMedia::Width, static_cast<int16_t>(std::clamp(EditX->Value(), 0, 10000)));
        r.Set(RecMedia::Height, static_cast<int16_t>(std::clamp(EditY->Value(), 0, 10000)));
        r.Set(RecMedia::SizeInPercent, CBpercent->isChecked() ? 1 : 0);
        r.Set(RecMedia::Media, m_media->GetId());
        // A new object has no poster, marked by -1; an edited one gets back the value read by
        // Fill().
        r.Set(RecMedia::Poster, made ? -1 : m_poster);
        // An audio or video object keeps no attribute text.
        object->SetAttrStream(nullptr);
    }
    if (made) {
        // Ownership leaves the dialog here: the caller finds the new object in "EditObject" and
        // must take it over.
        setProperty("EditObject", QVariant::fromValue(static_cast<void*>(made.release())));
    } else if (control) {
        control->ApplyObject();
        control->RemoveFromPage(true);
    }
    done(1);
}

// Removes from the book the files that came in through the chooser. With keepChosen the one now
// selected stays; files picked earlier and then replaced still go.
void TFmultimedia::DropAddedFiles(bool keepChosen)
{
    TNXHset* book = Book();
    // The list is emptied at once, so a second call has nothing left to delete.
    const std::vector<int32_t> added = std::exchange(m_addedFiles, {});
    if (!book)
        return;
    const std::string tempFolder = book->GetTempFolder();
    for (int32_t id : added) {
        if (keepChosen && m_media && m_media->GetId() == id)
            continue;
        TNXHoggetto* file = book->FindObjectById(id);
        if (!file || file->IsFree())
            continue;
        // Cleared before the deletion so that m_media does not point to a deleted object.
        if (file == m_media)
            m_media = nullptr;
        try {
            // Only a copy in the book's own folder is removed with it.
            const std::string& copy = file->ExternalPath();
            // rfind from position 0 tests whether the path begins with the folder. With the folder
            // "/t/b1/", "/t/b1/a.mp3" is removed and "/home/a.mp3" is left alone. The folder must
            // not be empty, since an empty prefix would match every path.
            if (!copy.empty() && !tempFolder.empty() && copy.rfind(tempFolder, 0) == 0)
                QFile::remove(QString::fromStdString(copy));
            file->Delete();
        } catch (const std::exception&) {
            // one file that cannot go does not keep the others
        }
    }
}

// OK, Cancel, Escape and the refused file kinds all end here, so the cleaning up is kept in this
// one place. The timer stops first so that it cannot move the focus in a closing dialog.
void TFmultimedia::done(int result)
{
    m_front->Stop();
    // Written whatever the result, so the preview choice is kept after a cancel too.
    WriteOption("MMAnte", CBante->isChecked() ? "1" : "0");
    ClearPropertyPreview();
    // The player lets go of its file before an added file can go.
    DropTemporaryCopy();
    DropAddedFiles(result == 1);
    QDialog::done(result);
}
