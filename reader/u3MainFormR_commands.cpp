// The reading main window's commands: open, copying, saving a picture,
// frames, text size, window size, keys and the wheel.
#include "reader/u3MainFormR.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/DialogsNew.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_media.h"
#include "pageview/uNXHvisu_image.h"
#include "textengine/uNXHbox.h"
#include "textengine/uTextMeasurer.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>

namespace {

// Wires the window's menu and toolbar actions to their handlers and answers resizing, keys and the
// wheel. ConnectCommands comes first: it needs Editor and the named actions to exist, because it
// copies the frames state from one to the other. After that a handler finds its subject at the
// moment of the click, mostly through Editor's selected control or active text box, and several
// hand the focus back to the page at the end. File names are asked through AskFile, where an empty
// answer means that the user cancelled.
std::string ReaderRunFileDialog(const TReaderFileAsk& ask)
{
    // The save dialog is held as its open-dialog base, so one setup below serves both kinds.
    std::unique_ptr<TKovoOpenDialog> dialog =
        ask.save ? std::make_unique<TKovoSaveDialog>() : std::make_unique<TKovoOpenDialog>();
    dialog->SetFilter(ask.filter);
    dialog->SetFileName(ask.fileName);
    dialog->SetDefaultExt(ask.defaultExt);
    if (!ask.initialDir.empty())
        dialog->SetInitialDir(ask.initialDir);
    // The options are read, changed and written back, so the dialog's own defaults stay in force.
    TOpenOptions options = dialog->Options();
    if (ask.overwritePrompt)
        options.Include(ofOverwritePrompt);
    dialog->SetOptions(options);
    // A cancelled dialog gives an empty name, which the callers take as nothing to do.
    return dialog->Execute() ? dialog->FileName() : std::string();
}

} // namespace

// Several names share one handler, so a menu item, its toolbar button and its popup twins behave
// alike.
void TMainForm::ConnectCommands()
{
    // Held in a replaceable function, so the commands below never name a dialog class themselves.
    AskFile = ReaderRunFileDialog;
    // A name without an action is passed over; one that has an action is enabled as well, since it
    // now has something to do.
    const auto on = [this](const char* name, auto handler) {
        if (QAction* item = Item(name)) {
            item->setEnabled(true);
            connect(item, &QAction::triggered, this, handler);
        }
    };
    on("FileOpenItem", [this] { FileOpen(); });
    on("BFileOpen", [this] { FileOpen(); });
    on("EditCopyItem", [this] { EditCopy(); });
    // The copy keys of the editing program's menu: Ctrl+Insert shows
    // beside the item, Ctrl+C copies as well. A field of the window (the
    // quick search, the remarks) keeps them for its own text.
    if (QAction* copy = Item("EditCopyItem"))
        copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_C)});
    // Copia1 to Copia13. The built name is a temporary that lives to the end of the statement,
    // long enough because the lambda uses it at once.
    for (int i = 1; i <= 13; ++i)
        on(("Copia" + std::to_string(i)).c_str(), [this] { EditCopy(); });
    on("Selezionabrano1", [this] { Selezionabrano1Click(); });
    on("Selezionatutto3", [this] { Selezionatutto3Click(); });
    on("CopiaSfondoincartellaappunti1", [this] { CopiaSfondoincartellaappuntiClick(); });
    QMenu* picturePopup = PopupMenu("PopupMenuImmagine");
    // PopupComponent is read when the item is clicked, not here, so the handler sees the control
    // the property holds at that time.
    on("Saveas1", [this, picturePopup] {
        Saveas1Click(picturePopup ? picturePopup->property("PopupComponent").value<QObject*>() : nullptr);
    });
    QMenu* floatingPopup = PopupMenu("PopupMenuFloating");
    // The selected floating control goes first; the popup's control is used when the selection is
    // of another kind.
    on("Precedente1", [this, floatingPopup] {
        auto* floating = qobject_cast<TMyyFloating*>(Editor->SelectedControl());
        if (!floating && floatingPopup)
            floating = qobject_cast<TMyyFloating*>(floatingPopup->property("PopupComponent").value<QObject*>());
        if (floating && floating->InnerView())
            floating->InnerView()->ShowLastVisited();
        Editor->Refocus();
    });
    // The frames button starts as the page view shows frames.
    Item("NestedButton")->setChecked(Editor->ShowNested());
    Item("Mostracornici1")->setChecked(Editor->ShowNested());
    on("NestedButton", [this] { NestedButtonClick(); });
    // The button holds the state: the menu item flips it, and NestedButtonClick then applies it
    // and copies it back to the item. setChecked does not emit triggered, so the handler runs
    // once.
    on("Mostracornici1", [this] {
        if (QAction* button = Item("NestedButton"))
            button->setChecked(!button->isChecked());
        NestedButtonClick();
    });
    on("Naumenta", [this] { NaumentaClick(); });
    on("Ndiminuisci", [this] { NdiminuisciClick(); });
    for (int i = 1; i <= 5; ++i) {
        QAction* item = Item("Resize" + std::to_string(i));
        on(("Resize" + std::to_string(i)).c_str(), [this, item] { Resize1Click(item); });
    }
    ConnectPrintCommands();
    on("AddShowremarks1", [this] { AddShowremarks1Click(); });
    on("AutomaticUpdate1", [this] { AutomaticUpdate1Click(); });
    on("SemiAutomaticUpdate1", [this] { SemiAutomaticUpdate1Click(); });
    for (int i = 1; i <= 7; ++i)
        on(("Resetpasswords" + std::to_string(i)).c_str(), [this] { Resetpasswords1Click(true); });
    on("BPrecedente", [this] { BPrecedenteClick(); });
    on("Indietro1", [this] { BPrecedenteClick(); });
    on("Bseguente", [this] { BseguenteClick(); });
    on("Avanti1", [this] { BseguenteClick(); });
    // This must follow the connections above, which enabled the four items. They stay off until
    // RefreshHistoryControls finds somewhere to go.
    for (const char* name : {"BPrecedente", "Indietro1", "Bseguente", "Avanti1"})
        Item(name)->setEnabled(false);
    // The activated signal comes from a choice of the user, not from setCurrentIndex; the flag
    // also holds it off while a page jump is under way.
    connect(HistoryCombo, &QComboBox::activated, this, [this](int index) {
        if (!m_pageJump)
            HistoryGo(index);
    });
}

void TMainForm::FileOpen()
{
    TReaderFileAsk ask;
    ask.filter = "Tomescribe ebook (*.nxh)|*.nxh;";
    ask.defaultExt = ".nxh";
    // The dialog starts in the folder of the open book; with no book file the folder stays empty
    // and is not set.
    if (!m_book->NXHFileName().empty())
        ask.initialDir = QFileInfo(QString::fromStdString(m_book->NXHFileName())).absolutePath().toStdString();
    // Calling an empty std::function would throw, so an unset AskFile counts as a cancelled
    // dialog.
    const std::string file = AskFile ? AskFile(ask) : std::string();
    if (!file.empty())
        OpenBook(file);
}

void TMainForm::EditCopy()
{
    Editor->CopySelection();
    Editor->Refocus();
}

// Works on the box that is active for text, whereas Selezionatutto3Click needs the selected
// control itself to be a text box.
void TMainForm::Selezionabrano1Click()
{
    if (TNXHbox* box = Editor->GetActiveTextBox()) {
        box->SelectAll();
        box->ShowSelection();
    }
}

void TMainForm::Selezionatutto3Click()
{
    if (auto* box = qobject_cast<TNXHbox*>(Editor->SelectedControl())) {
        box->SelectAll();
        box->ShowSelection();
    }
}

void TMainForm::CopiaSfondoincartellaappuntiClick()
{
    // Each step from the box to its page's background object may be missing. The first null makes
    // the later ones null too, and the command then does nothing.
    TNXHbox* box = Editor->GetActiveTextBox();
    TPageSurfaceServices* surface = box ? box->Page() : nullptr;
    TNXHpage* page = surface ? surface->ControlPage() : nullptr;
    TNXHtesto* stored = page ? page->StoredPage() : nullptr;
    if (TNXHoggetto* picture = stored ? stored->GetAuxObject() : nullptr)
        picture->CopyImageToClipboard();
}

// The picture is looked for in three places in turn: the selected control, the picture of a
// selected zone, and last the control the popup was opened on.
void TMainForm::Saveas1Click(QObject* popupControl)
{
    TMyyImage* picture = qobject_cast<TMyyImage*>(Editor->SelectedControl());
    if (!picture)
        if (auto* zone = qobject_cast<TMyyZona*>(Editor->SelectedControl()))
            picture = zone->Picture();
    if (!picture)
        picture = qobject_cast<TMyyImage*>(popupControl);
    // The bytes are those of the picture's image object.
    TNXHoggetto* object = picture ? picture->Object() : nullptr;
    TNXHoggetto* image = object ? object->GetAuxObject() : nullptr;
    if (image) {
        const QFileInfo info(QString::fromStdString(image->GetFileName()));
        TReaderFileAsk ask;
        ask.save = true;
        ask.filter = "Imágenes GIF|*.GIF|Imágenes JPEG|*.JPG;*.JPEG|Imágenes BMP|*.BMP|Imágenes PCX|*.PCX|Imágenes "
                     "TIF|*.TIF|Imágenes WMF|*.WMF|Imágenes EMF|*.EMF|Todos los archivos(*.*)|*.*";
        // The stored name proposes both name and extension: "fotos/casa.jpg" offers "casa.jpg"
        // with the default extension "jpg".
        ask.fileName = info.fileName().toStdString();
        ask.defaultExt = info.suffix().toStdString();
        ask.overwritePrompt = true;
        const std::string target = AskFile ? AskFile(ask) : std::string();
        // A cancelled dialog is silent; the message appears when a name was chosen and the writing
        // failed.
        if (!target.empty() && !image->SaveDataToFile(target))
            ShowError("Error al escribir el archivo:" + target);
    }
    Editor->Refocus();
}

void TMainForm::NestedButtonClick()
{
    QAction* button = Item("NestedButton");
    // A missing button counts as not pressed, which hides the frames.
    const bool down = button && button->isChecked();
    Editor->SetShowNested(down);
    if (QAction* item = Item("Mostracornici1"))
        item->setChecked(down);
    Editor->Refocus();
}

void TMainForm::NaumentaClick()
{
    // The zoom goes up by one to 20 at most: 19 becomes 20, and at 20 the command does nothing.
    if (TextZoom() >= 20)
        return;
    SetTextZoom(TextZoom() + 1);
    // The page is taken away with -1 and set again, so that it is built anew with the new zoom.
    const int32_t page = Editor->MainPageNumber();
    Editor->SetMainPageNumber(-1);
    Editor->SetMainPageNumber(page);
}

void TMainForm::NdiminuisciClick()
{
    // The lowest zoom is 5: 6 is still let through and becomes 5, and 5 is refused.
    if (TextZoom() < 6)
        return;
    SetTextZoom(TextZoom() - 1);
    const int32_t page = Editor->MainPageNumber();
    Editor->SetMainPageNumber(-1);
    Editor->SetMainPageNumber(page);
}

// Qt flips a checkable action before it emits triggered, so the mark read here is already the one
// after the click.
void TMainForm::Resize1Click(QAction* item)
{
    if (m_forcedFullScreen) {
        ShowInfo("Esta función fué deshabilitado por el autor del libro.");
        return;
    }
    // The item carries the check mark while the window is normal.
    if (item && !item->isChecked()) {
        // The click took the mark away: the window was normal.
        if (m_fullScreenMode)
            menuBar()->setVisible(false);
        showMaximized();
    } else {
        // The menu may have been hidden by the maximised branch, so it is brought back with the
        // normal size.
        menuBar()->setVisible(true);
        showNormal();
    }
    // The marks follow the state the window really has, not the clicked item, which keeps the five
    // items alike.
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    for (int i = 1; i <= 5; ++i)
        if (QAction* r = Item("Resize" + std::to_string(i)))
            r->setChecked(normal);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Sizes that arrive during construction, closing or before the first layout pass are not the
    // user's doing and change nothing here.
    if (m_closing || m_creating || !m_firstLayoutDone)
        return;
    // A book that forces the full screen gets its window maximised again whenever it is resized
    // out of that state.
    if (m_forcedFullScreen && !(windowState() & Qt::WindowMaximized))
        showMaximized();
    // Videos are nudged when the window state changes, not at each step of a dragged border.
    if (windowState() != m_lastWindowState)
        for (TMyyMultimedia* media : Editor->findChildren<TMyyMultimedia*>())
            media->NudgeVideo();
    m_lastWindowState = windowState();
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    for (int i = 1; i <= 5; ++i)
        if (QAction* r = Item("Resize" + std::to_string(i)))
            r->setChecked(normal);
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The keys arrive here when the focused child did not take them. The focus goes back to
        // the page, so the next press can scroll it.
        if (Editor->ReadOnly())
            Editor->Refocus();
        break;
    default:
        break;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::wheelEvent(QWheelEvent* event)
{
    if (Editor->ReadOnly())
        Editor->setFocus();
    QMainWindow::wheelEvent(event);
}
