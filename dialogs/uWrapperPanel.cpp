/*
 * Edits a piece of code in a small book of its own, with references embedded among the text as
 * objects, and moves that code between streams, book objects and template files. The widgets
 * belong to a TFwrapper form whose main panel is borrowed and placed inside this one. Text enters
 * through InsertCodeText and leaves through CodeText, both working on the box that CodeBox picks.
 * The editor's Modified mark decides whether SaveToStream writes at all, so loading and clearing
 * must leave it right. Commands check m_destroying and EditorShowsPage before they touch the
 * editor, and Filling mutes the template combo while its list is rebuilt.
 */
#include "dialogs/uWrapperPanel.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "convert/uNXHtoTxt.h"
#include "dialogs/u3List.h"
#include "dialogs/uCodePanelFiles.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uFloatListBox.h"
#include "foundation/DialogsNew.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "platform/QtText.h"
#include "platform/Streams.h"
#include "platform/TextEditorOpen.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kWrapperInsertCaption = "Insertar texto en envoltura";
const char* const kNoTemplate = "Ninguno";

void WrapperInfo(const std::string& text)
{
    platform::MessageBoxRequest box;
    box.title = "Information";
    box.text = text;
    box.icon = platform::MessageIcon::Information;
    box.buttons = {platform::msgresult::Ok};
    platform::showMessageBox(box);
}

bool WrapperAsk(const std::string& text)
{
    platform::MessageBoxRequest box;
    box.title = "Confirm";
    box.text = text;
    box.icon = platform::MessageIcon::Question;
    box.buttons = {platform::msgresult::Yes, platform::msgresult::No};
    // Closing the box without an answer counts as No, because just Yes gives true.
    return platform::showMessageBox(box) == platform::msgresult::Yes;
}

} // namespace

TWrapperPanel::TWrapperPanel(QWidget* parent) : TXPPanel(parent)
{
    setObjectName(QStringLiteral("WrapperPanel1"));
    m_patterns = {"*.*"};
    m_form = std::make_unique<TFwrapper>(*this);
    // Remembered so that the destructor can give the borrowed panel back.
    m_previousParent = m_form->PanelWrapper->parentWidget();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_form->PanelWrapper->setParent(this);
    layout->addWidget(m_form->PanelWrapper);
    // Changing a widget's parent hides it, so it has to be shown again.
    m_form->PanelWrapper->show();
    ApplyOptionalButtons();
    // Gives the editor its page 0, without which EditorShowsPage would turn the commands away.
    ClearCode();
}

TWrapperPanel::~TWrapperPanel()
{
    // Set first, so handlers that fire during the teardown return before they reach the form.
    m_destroying = true;
    delete m_pickList.data();
    // The borrowed panel goes back to its former parent before the form is freed, so it is no
    // longer a child of this widget at that point.
    if (m_form && m_form->PanelWrapper && m_previousParent)
        m_form->PanelWrapper->setParent(m_previousParent);
    m_form.reset();
}

// --- properties ------------------------------------------------------------------

void TWrapperPanel::SetKind(TWrapperKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    ApplyKind();
}

void TWrapperPanel::ApplyKind()
{
    // PanelNormal1 is for wkNormal alone, while PanelNormal2 and the insert menu serve each kind
    // except wkPrototype.
    TFwrapper& f = *m_form;
    f.PanelNormal1->setVisible(m_kind == wkNormal);
    f.PanelProt->setVisible(m_kind == wkPrototype);
    f.PanelNormal2->setVisible(m_kind != wkPrototype);
    f.Inserisci1->menuAction()->setVisible(m_kind != wkPrototype);
}

void TWrapperPanel::ApplyOptionalButtons()
{
    TFwrapper& f = *m_form;
    f.Bfondamentale->setVisible(m_canInsObj);
    f.BinsOggFond->setVisible(m_canInsObj);
    f.Oggettofondamentale1->setVisible(m_canInsObj);
    f.Riferimentogenericoadoggettofondamentale1->setVisible(m_canInsObj);
    f.PanelSiz->setVisible(m_canInsDim);
    f.DimensioneX1->setVisible(m_canInsDim);
    f.DimensioneY1->setVisible(m_canInsDim);
    f.BInsPag->setVisible(m_canInsText);
    f.Paginaditesto1->setVisible(m_canInsText);
}

void TWrapperPanel::SetCanInsObj(bool on)
{
    m_canInsObj = on;
    ApplyOptionalButtons();
}

void TWrapperPanel::SetCanInsDim(bool on)
{
    m_canInsDim = on;
    ApplyOptionalButtons();
}

void TWrapperPanel::SetCanInsText(bool on)
{
    m_canInsText = on;
    ApplyOptionalButtons();
}

void TWrapperPanel::SetMask(const std::string& mask)
{
    // An unchanged mask returns early, since refreshing would set the template choice back to its
    // first entry.
    if (mask == m_mask)
        return;
    m_mask = mask;
    m_patterns = CodePanel::MaskPatterns(mask);
    RefreshTemplates();
}

QString TWrapperPanel::MaskText() const { return tome::text::qs(m_mask); }
void TWrapperPanel::SetMaskText(const QString& mask) { SetMask(tome::text::ss(mask)); }

void TWrapperPanel::SetDirectory(const std::string& directory)
{
    if (directory == m_directory)
        return;
    m_directory = directory;
    RefreshTemplates();
}

QString TWrapperPanel::DirectoryText() const { return tome::text::qs(m_directory); }
void TWrapperPanel::SetDirectoryText(const QString& directory) { SetDirectory(tome::text::ss(directory)); }

void TWrapperPanel::SetDirApp(bool on)
{
    if (on == m_dirApp)
        return;
    m_dirApp = on;
    RefreshTemplates();
}

bool TWrapperPanel::IsPercent() const { return m_form->CBpercent->isChecked(); }
void TWrapperPanel::SetIsPercent(bool on) { m_form->CBpercent->setChecked(on); }

void TWrapperPanel::SetOnSearchButton(std::function<void(QObject*)> handler)
{
    m_onSearchButton = std::move(handler);
    if (m_destroying)
        return;
    m_form->BScerca->setVisible(static_cast<bool>(m_onSearchButton));
    // Earlier connections go first; otherwise a handler set twice would run twice for one click.
    // An empty handler hides the button.
    QObject::disconnect(m_form->BScerca, nullptr, this, nullptr);
    connect(m_form->BScerca, &QToolButton::clicked, this, [this] {
        if (!m_destroying && m_onSearchButton)
            m_onSearchButton(this);
    });
}

void TWrapperPanel::SetMainNXHset(TNXHset* book)
{
    m_mainBook = book;
    TNXHset& code = m_form->NXHset1();
    // The code book keeps a link to the main book, and ResetCodeBook reads it from here again. The
    // character set is taken over when there is a book; with null the present one stays.
    code.WrapperSet = book;
    if (book)
        code.SetFontCharSet(book->GetFontCharSet());
}

void TWrapperPanel::SetDescription(const QString& text)
{
    SetCaption(text);
    m_form->Label1->setText(text);
    m_form->Lfile->setText(text);
}

void TWrapperPanel::changeEvent(QEvent* event)
{
    TXPPanel::changeEvent(event);
}

void TWrapperPanel::mousePressEvent(QMouseEvent* event) { TXPPanel::mousePressEvent(event); }

// Text that is no number reads as 0.
int TWrapperPanel::GetSizeX() const { return m_form->EditX->text().trimmed().toInt(); }
int TWrapperPanel::GetSizeY() const { return m_form->EditY->text().trimmed().toInt(); }
void TWrapperPanel::SetSizeX(int value) { m_form->EditX->setText(QString::number(value)); }
void TWrapperPanel::SetSizeY(int value) { m_form->EditY->setText(QString::number(value)); }

// Null once the form is gone, which callers have to test.
TNXHframeSet* TWrapperPanel::GetCodeEditor() const { return m_form ? m_form->EditHtml : nullptr; }

void TWrapperPanel::FocusCodeEditor()
{
    TNXHframeSet* editor = GetCodeEditor();
    if (!editor)
        return;
    // Refocus comes first, as the selected control is read after it.
    editor->Refocus();
    if (auto* box = qobject_cast<TNXHbox*>(editor->SelectedControl()))
        box->FocusWithCaret();
}

// --- the code ----------------------------------------------------------------------

bool TWrapperPanel::EditorShowsPage() const
{
    return m_form && m_form->EditHtml->MainPageNumber() >= 0;
}

TNXHbox* TWrapperPanel::CodeBox() const
{
    TNXHframeSet* editor = GetCodeEditor();
    if (!editor)
        return nullptr;
    // A selected text box wins, then the editor's active one, then the main one. The result can
    // still be null, and the callers check for that.
    if (auto* box = qobject_cast<TNXHbox*>(editor->SelectedControl()))
        return box;
    if (TNXHbox* box = editor->GetActiveTextBox())
        return box;
    return editor->GetMainTextBox();
}

bool TWrapperPanel::CodeModified() const { return m_form && m_form->EditHtml->Modified(); }

void TWrapperPanel::ResetCodeBook()
{
    TNXHset& code = m_form->NXHset1();
    TNXHframeSet* editor = m_form->EditHtml;
    editor->ClearView();
    // Read before NewBook and put back after it, so the link to the main book survives the reset
    // whatever NewBook does to it.
    TNXHset* wrapperSet = code.WrapperSet;
    code.NewBook();
    code.WrapperSet = wrapperSet;
    if (wrapperSet)
        code.SetFontCharSet(wrapperSet->GetFontCharSet());
}

bool TWrapperPanel::InsertCodeText(const std::string& text)
{
    // The text is converted to the clipboard stream format and inserted as a selection, in one
    // undo step under the caption. False means there was no text box or the conversion gave no
    // bytes.
    TNXHbox* box = CodeBox();
    TNXHTextAttributes* attributes = box ? box->GetTextAttributes() : nullptr;
    if (!attributes)
        return false;
    TNXHtoTxt converter;
    converter.SetLinkedNXHset(&m_form->NXHset1());
    TMemoryStream data;
    converter.ImportToClipboardStream(text, data, 1, 0);
    if (data.Size() == 0)
        return false;
    // The converter leaves the position at the end of what it wrote, and the insertion has to read
    // from the start.
    data.SetPosition(0);
    return attributes->InsertSelection(data, kWrapperInsertCaption, false);
}

void TWrapperPanel::ClearCode()
{
    ResetCodeBook();
    TNXHframeSet* editor = m_form->EditHtml;
    // Page 0 must be shown before the insertion, because CodeBox finds its text box through the
    // editor's page.
    editor->SetMainPageNumber(0);
    if (InsertCodeText(" ")) {
        if (TNXHbox* box = CodeBox()) {
            box->SelectAll();
            if (TNXHTextAttributes* attributes = box->GetTextAttributes())
                attributes->DeleteSelection();
        }
    }
    // The blank that was inserted and deleted is no edit by the user, so its mark and its undo
    // steps are dropped. This has to come after both.
    editor->SetModified(false);
    m_form->NXHset1().UndoList().Clear();
    UpdateEditButtons(false);
}

void TWrapperPanel::LoadFromStream(TStream* stream)
{
    ClearCode();
    if (!stream)
        return;
    try {
        // The stream may have been read or written before, so it is rewound and then read in full.
        stream->SetPosition(0);
        const std::optional<std::string> text = CodePanel::ReadStreamText(stream->ReadBytes(stream->Size()));
        // Bytes that ReadStreamText gives no text for leave the editor empty, as ClearCode made
        // it.
        if (!text)
            return;
        InsertCodeText(*text);
        if (TNXHbox* box = CodeBox())
            box->ClearSelection();
        // Loaded code counts as unmodified: until the user edits it, SaveToStream returns 0 and
        // leaves the stored bytes alone.
        m_form->EditHtml->SetModified(false);
        m_form->NXHset1().UndoList().Clear();
        UpdateEditButtons(false);
    } catch (const std::exception&) {
        // The exception may have come halfway through the insertion, so what got in is removed.
        ClearCode();
    }
}

std::string TWrapperPanel::CodeText()
{
    TNXHbox* box = CodeBox();
    TNXHTextAttributes* attributes = box ? box->GetTextAttributes() : nullptr;
    if (!attributes)
        return {};
    if (QWidget* selected = m_form->EditHtml->SelectedControl(); selected && selected != box)
        selected->clearFocus();
    // The export works on a selection, so the whole text is selected and then released; a
    // selection the user had is lost.
    box->SelectAll();
    TMemoryStream text;
    attributes->SaveSelectionAsText(text);
    box->ClearSelection();
    std::string bytes = text.TakeBytes();
    // The text ends at the first zero byte: "ab", a zero and "cd" come back as "ab".
    if (const size_t zero = bytes.find('\0'); zero != std::string::npos)
        bytes.resize(zero);
    return bytes;
}

int64_t TWrapperPanel::SaveToStream(TMemoryStream& stream)
{
    // Returning 0 means nothing was written and the stream still holds its old bytes, so callers
    // must not take it for empty code.
    if (!CodeModified())
        return 0;
    const std::string bytes = CodePanel::StreamBytes(CodeText());
    // The new bytes are complete before the old ones are cleared, so an exception while reading
    // the editor leaves the stream whole.
    stream.Clear();
    stream.WriteBytes(bytes);
    return stream.Size();
}

int64_t TWrapperPanel::SaveToStream(std::unique_ptr<TMemoryStream>& stream)
{
    if (!CodeModified())
        return 0;
    // Made after the modified test, so unmodified code leaves a null pointer null.
    if (!stream)
        stream = std::make_unique<TMemoryStream>();
    return SaveToStream(*stream);
}

void TWrapperPanel::LoadFromObject(const TNXHoggetto* object)
{
    // A null object is handled like a null stream and empties the editor.
    LoadFromStream(object ? object->AttrStream() : nullptr);
}

bool TWrapperPanel::SaveToObject(TNXHoggetto& object)
{
    // An existing attribute stream is rewritten in place. An object without one receives a stream
    // just when something was written, so unchanged code adds none.
    if (TMemoryStream* code = object.AttrStream())
        return SaveToStream(*code) > 0;
    std::unique_ptr<TMemoryStream> made;
    if (SaveToStream(made) <= 0)
        return false;
    object.SetAttrStream(std::move(made));
    return true;
}

// --- references ------------------------------------------------------------------

void TWrapperPanel::RunGetRif(int kind, int32_t& value)
{
    // A handler that is set replaces the dialog host's chooser. Either way `value` carries the
    // present choice in and the new one out.
    if (OnGetRif)
        OnGetRif(m_form.get(), kind, value);
    else
        DialogHost().ChooseReference(m_form.get(), kind, value);
}

void TWrapperPanel::InsertReference(int32_t value, int kind)
{
    InsertParameter({}, value, kind);
}

void TWrapperPanel::InsertParameter(const std::string& text, int32_t index, int kind)
{
    if (m_destroying || !EditorShowsPage())
        return;
    auto object = m_form->NXHset1().NewLooseObject(TOggettiHel::shortObj);
    object->SetSubtype(static_cast<uint8_t>(kind));
    object->Rec().Set(RecMarker::Reference, index);
    // Parameters and files carry their name as data beside the list index; the other kinds are
    // known by the number alone.
    if (kind == kRefParameter || kind == kRefFile)
        object->SetMemoryData(std::make_unique<TMemoryStream>(text));
    TNXHframeSet* editor = m_form->EditHtml;
    // With something other than a text box selected, the active box gets the focus before CodeBox
    // looks for a target.
    if (!qobject_cast<TNXHbox*>(editor->SelectedControl()))
        if (TNXHbox* box = editor->GetActiveTextBox())
            box->setFocus();
    TNXHbox* box = CodeBox();
    TNXHTextAttributes* attributes = box ? box->GetTextAttributes() : nullptr;
    if (!attributes) {
        WrapperInfo("Internal error");
        return;
    }
    // Ownership passes on success alone; when the insertion fails, the unique_ptr frees the
    // object.
    if (attributes->InsertObject(object.get(), true)) {
        object.release(); // the paragraph keeps it
        box->MoveCaretNext(); // the next reference follows this one
    }
    UpdateEditButtonsFromSelection();
}

void TWrapperPanel::ChooseAndInsert(int kind)
{
    if (m_destroying || !EditorShowsPage())
        return;
    // Starts at -1 so that an untouched value means nothing was chosen; 0 is a valid reference.
    int32_t value = -1;
    RunGetRif(kind, value);
    if (value >= 0)
        InsertReference(value, kind);
}

void TWrapperPanel::ChooseMainObject()
{
    if (m_destroying || !EditorShowsPage())
        return;
    // The chooser opens on the main object that was taken last time.
    int32_t value = m_lastMainObject;
    RunGetRif(kRefMainObject, value);
    if (value >= 0)
        InsertReference(value, kRefMainObject);
    m_lastMainObject = value;
}

void TWrapperPanel::PickAndInsert(int kind, QAbstractButton* button)
{
    if (m_destroying || !EditorShowsPage() || !button)
        return;
    // A list still open from an earlier click is removed first, so m_pickList stands for one list
    // at a time. Deleting null is harmless.
    delete m_pickList.data();
    const QStringList& list = kind == kRefParameter ? m_parameterNames : m_fileList;
    auto* pick = new TFloatListBox(button->window());
    pick->addItems(list);
    pick->SetButton(button);
    m_pickList = pick;
    connect(pick, &TFloatListBox::Closed, this, [this, pick, kind](bool accepted) {
        PickListClosed(accepted, kind);
        // The list is still emitting its signal here, so its deletion waits for the event loop.
        pick->deleteLater();
    });
    pick->ShowAt(pick->PlaceUnder(*button));
}

void TWrapperPanel::PickListClosed(bool accepted, int kind)
{
    TFloatListBox* pick = m_pickList.data();
    if (!pick)
        return;
    QAbstractButton* button = pick->Button();
    const int row = pick->currentRow();
    // Runs before the list is cleared, as it reads the item's text. The row becomes the reference
    // index, so the third name is stored as 2.
    if (accepted && row >= 0 && pick->currentItem() && pick->currentItem()->isSelected())
        InsertParameter(BookSs(&m_form->NXHset1(), pick->item(row)->text()), row, kind);
    pick->clear();
    // With the pointer reset, a second Closed signal finds no list and returns.
    m_pickList = nullptr;
    if (button)
        button->setEnabled(true);
}

void TWrapperPanel::ReferenceProperties(TNXHoggetto* object)
{
    if (m_destroying)
        return;
    m_form->EditHtml->Refocus();
    if (!object || object->Type() != T(TOggettiHel::shortObj))
        return;
    const int kind = object->Subtype();
    auto rebuild = [object] {
        // An object may have no visual at the moment; then changing its record is enough.
        if (auto* control = qobject_cast<TMyyVisual*>(object->Control())) {
            control->ApplyObject();
            control->update();
        }
    };
    // These kinds refer by number, so the chooser starts from the stored number and its answer is
    // written back. Parameters and files go on to the list below.
    if (kind >= kRefPicture && kind <= kRefMainObject) {
        int32_t value = object->Rec().Get(RecMarker::Reference);
        RunGetRif(kind, value);
        object->Rec().Set(RecMarker::Reference, value);
        rebuild();
        return;
    }
    if (kind != kRefParameter && kind != kRefFile)
        return;
    TNXHset* book = &m_form->NXHset1();
    const QStringList& list = kind == kRefParameter ? m_parameterNames : m_fileList;
    auto pick = std::make_unique<TFlist>(this);
    pick->setWindowTitle(QStringLiteral("Scegli:"));
    pick->SetItems(list);
    // A parameter is looked up by its stored name, which still finds it after the list has changed
    // order; a name no longer listed gives -1. A file is looked up by its stored index.
    if (kind == kRefParameter)
        pick->SetItemIndex(list.indexOf(BookQs(book, object->ReadDataBytes())));
    else
        pick->SetItemIndex(object->Rec().Get(RecMarker::Reference));
    if (pick->exec() != QDialog::Accepted)
        return;
    const int index = pick->ItemIndex();
    object->Rec().Set(RecMarker::Reference, index);
    // Accepting without a selected row stores index -1 with the text "Undef".
    const std::string text = index >= 0 ? BookSs(book, pick->SelectedText()) : std::string("Undef");
    object->SetMemoryData(std::make_unique<TMemoryStream>(text));
    rebuild();
}

// --- edit buttons and undo ---------------------------------------------------------

void TWrapperPanel::UpdateEditButtons(bool enabled)
{
    TFwrapper& f = *m_form;
    // Changing the buttons can lead back here through signals, and the flag ends such a nested
    // call.
    if (f.UpdatingButtons)
        return;
    f.UpdatingButtons = true;
    f.CopyButton->setEnabled(enabled);
    f.CutButton->setEnabled(enabled);
    f.Copia1->setEnabled(enabled);
    f.Copia7->setEnabled(enabled);
    f.Taglia1->setEnabled(enabled);
    f.Taglia7->setEnabled(enabled);
    // Depends on the undo list and not on `enabled`, so undo stays available when nothing is
    // selected.
    f.UndoButton->setEnabled(f.NXHset1().UndoList().CanUndo());
    f.UpdatingButtons = false;
}

void TWrapperPanel::UpdateEditButtonsFromSelection()
{
    if (!m_form)
        return;
    QWidget* selected = m_form->EditHtml->SelectedControl();
    if (auto* box = qobject_cast<TNXHbox*>(selected))
        UpdateEditButtons(box->GetTextAttributes() && box->Selection().hasSelection);
    else
        UpdateEditButtons(selected != nullptr);
}

void TWrapperPanel::Undo()
{
    if (!EditorShowsPage())
        return;
    TFwrapper& f = *m_form;
    TNXHundoList& undo = f.NXHset1().UndoList();
    if (undo.CanUndo()) {
        TNXHframeSet* editor = f.EditHtml;
        // Held as a QPointer because the undo may delete this widget; it then turns null and is
        // not given the focus below.
        QPointer<QWidget> before = editor->SelectedControl();
        if (before) {
            editor->ClearSelection();
            before->clearFocus();
        }
        // The editor lets go of its selection before the undo, so it does not hold a control that
        // the undo removes.
        editor->SelectControl(nullptr);
        QObject* restored = undo.Undo();
        f.UndoButton->setEnabled(undo.CanUndo());
        auto* focus = qobject_cast<QWidget*>(restored);
        // What the undo brought back gets the focus if it can take it; otherwise the widget that
        // was selected before does, if it still exists.
        if (focus && focus->focusPolicy() != Qt::NoFocus)
            focus->setFocus();
        else if (before)
            before->setFocus();
    } else {
        f.UndoButton->setEnabled(false);
    }
    // With nothing left to undo, the list is emptied as well.
    if (!f.UndoButton->isEnabled())
        undo.Clear();
}

// --- templates ---------------------------------------------------------------------

std::string TWrapperPanel::TemplateFolder() const { return CodePanel::TemplateFolder(m_dirApp, m_directory); }

void TWrapperPanel::RefreshTemplates()
{
    if (m_kind != wkNormal || m_destroying || !m_form)
        return;
    TFwrapper& f = *m_form;
    // Clearing and filling the combo change its current text, and ChooseTemplate ignores those
    // changes while this is set.
    f.Filling = true;
    const std::string folder = TemplateFolder();
    CodePanel::EnsureFolder(folder);
    f.CBmodelli->clear();
    f.CBmodelli->addItem(QString::fromLatin1(kNoTemplate));
    for (const std::string& name : CodePanel::ListTemplates(folder, m_patterns))
        f.CBmodelli->addItem(tome::text::qs(name));
    f.CBmodelli->setCurrentIndex(0);
    // The code the author has is kept: refreshing the list changes no text.
    m_currentTemplate = kNoTemplate;
    f.Filling = false;
}

void TWrapperPanel::ChooseTemplate()
{
    TFwrapper& f = *m_form;
    if (f.Filling || m_destroying || !EditorShowsPage())
        return;
    const std::string name = tome::text::ss(f.CBmodelli->currentText());
    // Choosing the current entry again must not reload the template over the user's edits.
    if (name == m_currentTemplate)
        return;
    m_currentTemplate = name;
    if (name == kNoTemplate) {
        ClearCode();
        return;
    }
    if (AllowChange(f.CBmodelli))
        LoadTemplate(TemplateFolder() + name);
}

bool TWrapperPanel::AllowChange(QObject* source)
{
    if (m_destroying)
        return true;
    // A handler that is set has the last word, and leaving `allow` alone means yes. Without one,
    // just the template combo asks, and only with m_confirm on; the load button passes unasked.
    if (OnChangeFile) {
        bool allow = true;
        OnChangeFile(this, source, allow);
        return allow;
    }
    if (source == m_form->CBmodelli && m_confirm)
        return WrapperAsk("Si se carga el  nuevo modelo, las modificaciones actuales se perder\xC3\xA1n. "
                          "\xC2\xBF"
                          "Est\xC3\xA1 seguro?");
    return true;
}

void TWrapperPanel::LoadTemplateDialog()
{
    if (m_destroying || !EditorShowsPage())
        return;
    TKoOpenDialog& open = *m_form->OpenDialog;
    const std::string folder = TemplateFolder();
    CodePanel::EnsureFolder(folder);
    open.SetInitialDir(folder);
    open.SetFilter("File modelli|" + m_mask);
    open.SetFileName({});
    // The question comes after a file was picked, so cancelling the dialog asks nothing.
    if (open.Execute() && AllowChange(m_form->Bcarica))
        LoadTemplate(open.FileName());
}

void TWrapperPanel::SaveTemplateDialog()
{
    if (m_destroying || !EditorShowsPage())
        return;
    TKoSaveDialog& save = *m_form->SaveDialog;
    const std::string folder = TemplateFolder();
    CodePanel::EnsureFolder(folder);
    save.SetInitialDir(folder);
    save.SetFilter("File modelli|" + m_mask);
    std::string extension = CodePanel::FirstConcreteExtension(m_mask);
    // The first character is the dot, so ".txt" becomes "txt". The empty case is kept apart
    // because substr(1) on an empty string throws.
    save.SetDefaultExt(extension.empty() ? std::string() : extension.substr(1));
    save.SetFileName({});
    if (!save.Execute())
        return;
    // Kept so that SaveCurrentTemplate can later write to the same file without a dialog.
    m_currentFile = CodePanel::TemplateSaveName(save.FileName(), m_mask);
    SaveTemplate(m_currentFile);
}

void TWrapperPanel::LoadTemplate(const std::string& file)
{
    if (m_destroying)
        return;
    TFwrapper& f = *m_form;
    m_currentFile = file;
    // The old code goes before the file is read, so a failed read cannot leave the old text under
    // the new name.
    ClearCode();
    f.Lfile->setText(QStringLiteral("..."));
    f.EditHtml->SetMainPageNumber(0);
    f.BSave->show();
    try {
        TMemoryStream bytes;
        bytes.LoadFromFile(file);
        InsertCodeText(bytes.Bytes());
    } catch (const std::exception&) {
        // an unreadable file leaves the code empty
    }
    if (TNXHbox* box = CodeBox()) {
        box->ClearSelection();
        box->CaretToStart();
    }
    // The load itself cannot be undone. Unlike LoadFromStream, this leaves the Modified mark as
    // the insertion set it, so that a template can be saved as the object's new code.
    f.NXHset1().UndoList().Clear();
    UpdateEditButtons(false);
    f.Lfile->setText(tome::text::qs(file));
}

void TWrapperPanel::SaveTemplate(const std::string& file)
{
    if (m_destroying)
        return;
    if (TNXHbox* box = CodeBox())
        box->setFocus();
    // The text is taken before the file is touched.
    const std::string text = CodeText();
    try {
        TMemoryStream bytes(text);
        bytes.SaveToFile(file);
    } catch (const std::exception& e) {
        WrapperInfo(e.what());
    }
    // Lists a file saved into the template folder. It runs after a failed write too and sets the
    // choice back to the first entry, while the code stays.
    RefreshTemplates();
}

void TWrapperPanel::SaveCurrentTemplate()
{
    // m_currentFile stays empty until a template was loaded or a save name was chosen, and without
    // it there is nowhere to write.
    if (m_destroying || !EditorShowsPage() || m_currentFile.empty())
        return;
    SaveTemplate(m_currentFile);
}

void TWrapperPanel::OpenTemplateAsText()
{
    // The label names a file only once a template was loaded or saved.
    const std::string file = tome::text::ss(m_form->Lfile->text());
    // SetDescription writes to the same label, so its text is taken for a path just when it equals
    // the current file.
    if (m_currentFile.empty() || file != m_currentFile)
        return;
    if (!WrapperAsk("Elija S\xC3\xAD para abrir el archivo dentro de su editor predefinido. Recuerde que la ventana "
                    "actual, a la salida, puede guardar / sobreescribir el archivo con el contenido de la caja de "
                    "arriba. Elija No para cancelar."))
        return;
    platform::openInTextEditor(file);
}
