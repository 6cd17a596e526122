/*
 * Runs the dialogs that yield pictures, tables and multimedia objects and places what they answer
 * at the caret of the selected text box. The constructor ties menu items to dialog names; the menu
 * handlers check Ready, open a command scope, set the dialog's properties, execute it and read the
 * answer back as an object pointer. HandedOver turns an unregistered answer into a unique_ptr,
 * which is released only after InsertAtCaret succeeded, so a refused object is freed here. The
 * selected box is noted before a dialog and compared afterwards, because the selection may have
 * moved meanwhile.
 */
#include "authoring/uInsertCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace {

const char* const kPictureDialog = "TFimmagini";
const char* const kTableDialog = "TFnewTab";
const char* const kMediaDialog = "TFmultimedia";
const char* const kClipDialog = "TFimgFromClip";
const char* const kPicturePropertiesDialog = "TFPropImm";

// An answered object: a registered one stays the book's, an unregistered
// one is handed over.
std::unique_ptr<TNXHoggetto> HandedOver(TNXHoggetto* object)
{
    // Null and registered objects both give an empty pointer. A caller that must also insert a
    // registered answer therefore keeps the raw pointer next to this one.
    return std::unique_ptr<TNXHoggetto>(object && !object->Registered() ? object : nullptr);
}

} // namespace

TInsertCommands::TInsertCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"ImageButton", "Immagine1", "Imagemapfloating1"}, kPictureDialog,
                  [this](QAction* item) { InsertPictures(item); });
    ConnectDialog({"TableButton", "Tabella1"}, kTableDialog, [this](QAction*) { InsertTable(); });
    ConnectDialog({"AniButton", "Animazione1"}, kMediaDialog, [this](QAction* item) { InsertMultimedia(item); });
    ConnectDialog({"Componentepersonalizzato1"}, kMediaDialog, [this](QAction*) { InsertCustomComponent(); });
    const std::pair<const char*, QKeySequence> keys[] = {
        {"Immagine1", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"Tabella1", QKeySequence(Qt::CTRL | Qt::Key_T)},
    };
    for (const auto& [name, key] : keys)
        if (QAction* item = m_form.Item(name))
            item->setShortcut(key);
    // The editor's event is hooked here once, and only if the editor already exists when the
    // commands are made.
    if (TInsiemeCornici* editor = m_form.Editor())
        editor->OnImageFromClip = [this](QObject*, QObject*, TNXHoggetto*& object) { EditorImageFromClip(object); };
}

bool TInsertCommands::Ready() const
{
    // A true answer from CheckResources stops the command. The test comes last, so it is not run
    // at all when one of the other conditions already fails.
    return !m_form.HelpViewerMode() && m_form.CommandReady && TextAttributes() && !CheckResources(true);
}

bool TInsertCommands::InsertAtCaret(TNXHoggetto* object)
{
    TNXHTextAttributes* text = TextAttributes();
    // A true result means that the text took the object and the caller must let go of its
    // unique_ptr. False, also for a null object or no text box, leaves the object with the caller.
    return text && object && text->InsertObject(object, true);
}

void TInsertCommands::InsertPictures(QAction* sender)
{
    if (!Ready())
        return;
    // Read before the dialog and the insertions, which can change the selection; it decides only
    // about the message at the end.
    const bool controlSelected = m_form.Editor() && m_form.Editor()->SelectedControl();
    int inserted = 0;
    {
        TCommandScope scope(m_form, TCommandScope::kNoDescribe);
        if (!scope)
            return;
        const QPointer<TNXHbox> box = SelectedBox();
        auto dialog = DialogFactories::Create(kPictureDialog, &m_form, m_form.Editor());
        if (!dialog)
            return;
        dialog->setProperty("Mode", 4);
        dialog->setProperty("PreselectId", -1);
        dialog->setProperty("RBfloat", sender && sender->objectName() == QLatin1String("Imagemapfloating1"));
        if (dialog->exec() != QDialog::Accepted)
            return;
        // The list is copied out before the dialog is destroyed, so the loop works on the object
        // pointers alone.
        const QVariantList chosen = dialog->property("ChosenObjects").toList();
        dialog.reset();
        TNXHset& book = m_form.mainNXHset();
        for (const QVariant& value : chosen) {
            TNXHset::TImportResult image;
            TNXHoggetto* object = ObjectOf(value);
            if (!object)
                continue;
            // Exactly one of the two slots is filled: a registered image stays the book's and goes
            // in as existing, an unregistered one moves into made together with its ownership.
            if (object->Registered())
                image.existing = object;
            else
                image.made = HandedOver(object);
            // AddImmagineNew runs for each chosen image, even when the box has gone. A picture
            // that finds no place is freed at the end of its turn of the loop.
            std::unique_ptr<TNXHoggetto> picture = AddImmagineNew(book, std::move(image));
            if (!picture || !box || SelectedBox() != box)
                continue;
            if (InsertAtCaret(picture.get())) {
                picture.release(); // the paragraph keeps it
                ++inserted;
            }
        }
    }
    // The scope has closed before this message shows. With a control selected at the start, two
    // inserted pictures give the message and one gives none.
    if (inserted > 1 && controlSelected)
        ShowInfo("Ok");
}

void TInsertCommands::InsertTable()
{
    if (!Ready())
        return;
    TCommandScope scope(m_form);
    if (!scope)
        return;
    auto dialog = DialogFactories::Create(kTableDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    const QPointer<TNXHbox> box = SelectedBox();
    dialog->setProperty("NewTable", ObjectValue(nullptr));
    if (dialog->exec() != QDialog::Accepted)
        return;
    // For a registered table owned is empty while table still points to it, so both are needed:
    // table is what gets inserted, owned only frees a table that was refused.
    std::unique_ptr<TNXHoggetto> owned = HandedOver(ObjectOf(dialog->property("NewTable")));
    TNXHoggetto* table = ObjectOf(dialog->property("NewTable"));
    if (table && box && SelectedBox() == box && InsertAtCaret(table))
        owned.release();
}

int TInsertCommands::RunMediaDialog(const char* tab, bool custom)
{
    // The scope ends with this method, so the caller can start another command on the returned
    // result. Rejected is also the answer when the scope is refused or the dialog cannot be made.
    TCommandScope scope(m_form);
    if (!scope)
        return QDialog::Rejected;
    auto dialog = DialogFactories::Create(kMediaDialog, &m_form, m_form.Editor());
    if (!dialog)
        return QDialog::Rejected;
    const QPointer<TNXHbox> box = SelectedBox();
    dialog->setProperty("ActivePage", QString::fromLatin1(tab));
    dialog->setProperty("EditObject", ObjectValue(nullptr));
    if (custom)
        dialog->setProperty("PrototypeId", -1);
    // The custom page comes with the component library while the main
    // window offers its custom-component command.
    if (QAction* item = m_form.Item("Componentepersonalizzato1"); item && item->isVisible() && item->isEnabled())
        dialog->setProperty("NXHsetLib", QVariant::fromValue(static_cast<void*>(&m_form.NXHsetLib())));
    const int result = dialog->exec();
    if (result == QDialog::Accepted) {
        TNXHoggetto* object = ObjectOf(dialog->property("EditObject"));
        std::unique_ptr<TNXHoggetto> owned = HandedOver(object);
        if (object && box && SelectedBox() == box && InsertAtCaret(object))
            owned.release();
    }
    return result;
}

void TInsertCommands::InsertMultimedia(QAction* sender)
{
    if (!Ready())
        return;
    // After the command has let go: 3 asks for a picture instead; 4 for a
    // Flash movie, an entry without action here.
    if (RunMediaDialog("TSmulti", false) == 3)
        InsertPictures(sender);
}

void TInsertCommands::InsertCustomComponent()
{
    // The dialog's result is dropped here, so a 3 does not lead on to the picture command as it
    // does in InsertMultimedia.
    if (Ready())
        RunMediaDialog("TabSheet1", true);
}

void TInsertCommands::InsertDroppedPicture(const std::string& file)
{
    if (m_form.HelpViewerMode() || !TextAttributes())
        return;
    // Both dialogs are asked for up front, so that nobody chooses a picture whose properties step
    // could not follow.
    if (!DialogFactories::Registered(kPictureDialog) || !DialogFactories::Registered(kPicturePropertiesDialog))
        return;
    const QPointer<TNXHbox> box = SelectedBox();
    m_form.raise();
    m_form.activateWindow();
    auto pictures = DialogFactories::Create(kPictureDialog, &m_form, m_form.Editor());
    pictures->setProperty("Mode", 3);
    pictures->setProperty("StartFile", QString::fromStdString(file));
    if (pictures->exec() != QDialog::Accepted)
        return;
    TNXHoggetto* image = ObjectOf(pictures->property("ChosenObject"));
    std::unique_ptr<TNXHoggetto> ownedImage = HandedOver(image);
    pictures.reset();
    if (!image)
        return;
    auto properties = DialogFactories::Create(kPicturePropertiesDialog, &m_form, m_form.Editor());
    properties->setProperty("PictureObject", ObjectValue(nullptr));
    properties->setProperty("InitialImage", ObjectValue(image));
    const bool ok = properties->exec() == QDialog::Accepted;
    // The properties dialog registers the image it places.
    if (image->Registered())
        ownedImage.release();
    // The picture is read only after OK and before the dialog is destroyed. After Cancel it is
    // null, nothing is inserted, and the focus still goes back to the editor.
    TNXHoggetto* picture = ok ? ObjectOf(properties->property("PictureObject")) : nullptr;
    properties.reset();
    if (picture) {
        std::unique_ptr<TNXHoggetto> owned = HandedOver(picture);
        picture->SetFloating(false);
        if (box && SelectedBox() == box && InsertAtCaret(picture))
            owned.release();
    }
    if (TInsiemeCornici* editor = m_form.Editor())
        editor->Refocus();
}

void TInsertCommands::EditorImageFromClip(TNXHoggetto*& object)
{
    if (m_form.HelpViewerMode() || CheckResources(true))
        return;
    if (!DialogFactories::Registered(kClipDialog) || !DialogFactories::Registered(kPicturePropertiesDialog))
        return;
    // Keeps the incoming object: a null one means that a new picture is wanted, and only then is
    // the parameter written.
    TNXHoggetto* given = object;
    auto clip = DialogFactories::Create(kClipDialog, &m_form, m_form.Editor());
    clip->setProperty("InputFile", QString());
    if (clip->exec() != QDialog::Accepted)
        return;
    TNXHoggetto* image = ObjectOf(clip->property("ClipImage"));
    std::unique_ptr<TNXHoggetto> ownedImage = HandedOver(image);
    clip.reset();
    auto properties = DialogFactories::Create(kPicturePropertiesDialog, &m_form, m_form.Editor());
    properties->setProperty("PictureObject", ObjectValue(given));
    properties->setProperty("SourceImage", ObjectValue(image));
    const bool ok = properties->exec() == QDialog::Accepted;
    // The properties dialog registers the image it places.
    if (image && image->Registered())
        ownedImage.release();
    // A given picture is edited in place, so the caller's pointer stays as it came. With none
    // given, Cancel leaves it null and the floating step below is skipped.
    if (!given && ok)
        object = ObjectOf(properties->property("PictureObject"));
    if (object)
        object->SetFloating(false);
}
