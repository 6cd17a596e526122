// The page view's events: the edited control brings its toolbars and
// menus, a selection is described in the status bar, frame changes mark
// the book changed.
#include "authoring/u3MainForm.h"
#include "authoring/uPageCommands.h"
#include "authoring/uToolbarRowKeeper.h"

#include "authoring/uSelectionStatus.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/Fontcomb.h"
#include "foundation/KoRuler.h"
#include "foundation/KoSpin.h"
#include "foundation/uConvert.h"
#include "foundation/uTB97ext.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/CodePage.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>

namespace {

// A form button's object type.
constexpr uint8_t kFormButton = 22;

// The table a text box belongs to: itself, or the table of a cell.
TMyyTable* TableOf(QObject* box)
{
    QObject* o = box;
    // The walk looks at the box itself, its parent and its grandparent. A table further up is not
    // found, and the box then counts as plain text. A null box ends the loop at once.
    for (int up = 0; up < 3 && o; ++up, o = o->parent())
        if (auto* table = dynamic_cast<TMyyTable*>(o))
            return table;
    return nullptr;
}

// The first cast that fits decides, so the general TMyyVisual test stands last and cannot take a
// picture, table, text box or frame that is also a TMyyVisual. A null obj fails each cast and
// gives Other.
TEditedControl ClassifyEdited(QObject* obj)
{
    if (dynamic_cast<TMyyImage*>(obj) || dynamic_cast<TMyyZona*>(obj))
        return TEditedControl::Picture;
    if (dynamic_cast<TMyyTable*>(obj))
        return TEditedControl::Table;
    if (dynamic_cast<TNXHbox*>(obj))
        return TableOf(obj) ? TEditedControl::TableTextBox : TEditedControl::TextBox;
    // An independent frame is an on-page control too, with a row of its own.
    if (dynamic_cast<TMyyFloating*>(obj))
        return TEditedControl::IndependentFrame;
    // A visual without an object cannot be asked for its type and counts as OtherVisual.
    if (auto* visual = dynamic_cast<TMyyVisual*>(obj))
        return visual->Object() && visual->Object()->Type() == kFormButton ? TEditedControl::FormButton
                                                                          : TEditedControl::OtherVisual;
    return TEditedControl::Other;
}

// Holds a flag true for the length of a scope and clears it on an early return or an exception
// too. It clears the flag instead of restoring the former value, so a nested instance would end
// the outer one's protection; the Describe methods therefore test the flag before they make one.
class TUpdating {
public:
    explicit TUpdating(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TUpdating() { m_flag = false; }
    TUpdating(const TUpdating&) = delete;
    TUpdating& operator=(const TUpdating&) = delete;

private:
    bool& m_flag;
};

// Without a book there is no code page to decode by, and the bytes come back unchanged.
std::string ToUtf8(TNXHset* book, const std::string& bytes)
{
    return book ? platform::CodePageToUtf8(bytes, BookCodePage(book)) : bytes;
}

} // namespace

void TMainForm::ConnectEditorEvents()
{
    if (!m_editor)
        return;
    m_editor->OnEditStart = [this](QObject* sender, QObject* obj) { EditorEditStart(sender, obj); };
    // Leaving a control changes nothing here: toolbars and menus keep their state until another
    // control starts editing or is selected.
    m_editor->OnEditStop = [](QObject*, QObject*) {};
    m_editor->OnSelectionChange = [this](QObject* sender, QObject* obj) { EditorSelectionChange(sender, obj); };
    m_editor->OnFrameSetChanged = [this](QObject*) { EditorFrameSetChanged(); };
    m_editor->OnClickFrame = [this](QObject*) { EditorClickFrame(); };
    m_mainNXHset->OnBeforeNew = [this](TNXHset*) { mainNXHsetBeforeNew(); };
    // The object menus show with a selected object only.
    for (const char* const* name = ObjectMenus(); *name; ++name)
        if (QMenu* menu = Menu(*name))
            menu->menuAction()->setVisible(false);
}

// Brings toolbars, ruler and menus in line with the control by looking up one row for its kind.
// The kind is kept in m_editedKind, so that EditorSelectionChange can skip this work while
// controls of the same kind follow one another.
void TMainForm::ApplyEditedControl(QObject* obj)
{
    const TEditedControl kind = ClassifyEdited(obj);
    m_editedKind = static_cast<int>(kind);
    const TEditStartRow& row = EditStartRow(kind);
    ApplyObjectToolbars(row);
    if (m_ruler) {
        m_ruler->setVisible(true);
        m_ruler->SetShowControls(row.rulerHandles);
    }
    if (m_pageCommands)
        m_pageCommands->EditStarted();
    // A name in these null-terminated lists may stand for a menu or for a single item; the menu is
    // looked up first.
    for (const char* const* name = TextMenusShown(); *name; ++name) {
        if (QMenu* menu = Menu(*name))
            menu->menuAction()->setVisible(row.textMenus);
        else if (QAction* item = Item(*name))
            item->setVisible(row.textMenus);
    }
    for (const char* const* name = TextMenusEnabled(); *name; ++name) {
        if (QMenu* menu = Menu(*name))
            menu->menuAction()->setEnabled(row.textMenus);
        else
            SetItemEnabled(*name, row.textMenus);
    }
    // Held as a std::string so that the comparison below is by text, not by pointer. The loop
    // hides each object menu but the one named here, so the step that shows Oggetto1 for Bottone2
    // has to come after it.
    const std::string shown = row.objectMenu;
    for (const char* const* name = ObjectMenus(); *name; ++name)
        if (QMenu* menu = Menu(*name))
            menu->menuAction()->setVisible(shown == *name);
    // A button's menu is a submenu of the object menu, which then shows too.
    if (shown == "Bottone2")
        if (QMenu* menu = Menu("Oggetto1"))
            menu->menuAction()->setVisible(true);
}

void TMainForm::ApplyObjectToolbars(const TEditStartRow& row)
{
    // Matched by index with the names from EditStartToolbars(): both must keep the same six
    // entries in the same order, or a state lands on the wrong toolbar.
    const TBar states[] = {row.inserimenti, row.formato, row.parag, row.table, row.image, row.floating};
    const char* const* bars = EditStartToolbars();
    for (int i = 0; i < 6; ++i) {
        // Looking with count first keeps operator[] from adding an empty entry for a toolbar that
        // does not exist.
        TKoToolBar97* bar = m_toolbars.count(bars[i]) ? m_toolbars[bars[i]].data() : nullptr;
        // Unchanged leaves the toolbar as the previous control set it; Off disables it, and other
        // states enable it.
        if (bar && states[i] != TBar::Unchanged)
            bar->SetDisabled(states[i] == TBar::Off);
    }
}

void TMainForm::ShowEditToolbars()
{
    if (TKoToolBar97* bar = m_toolbars["ToolbarEdit"].data())
        bar->SetDisabled(false);
    if (m_rowKeeper)
        m_rowKeeper->setVisible(true);
    // No plain show: a toolbar in automatic mode shows exactly while it is
    // enabled, and the next edited control enables its own.
    QObject* selected = m_editor ? m_editor->SelectedControl() : nullptr;
    // With nothing selected the row for Other is used. Menus and ruler are not touched here, just
    // the toolbars.
    ApplyObjectToolbars(EditStartRow(selected ? ClassifyEdited(selected) : TEditedControl::Other));
    // Forgetting the kind makes the next EditorSelectionChange apply its whole row, including the
    // menus and the ruler this method left alone.
    m_editedKind = -1;
}

void TMainForm::EditorEditStart(QObject* /*sender*/, QObject* obj)
{
    // Zones and tables start editing without naming themselves: the
    // toolbars of their picture or cell stay as they are.
    if (m_helpViewer || !obj)
        return;
    if (auto* bar = m_toolbars["ToolbarEdit"].data())
        bar->SetDisabled(false);
    ApplyEditedControl(obj);
    Describe(obj);
    RefreshDialogItems(true);
    menuBar()->update();
}

// The row of the control's kind names the describer. The Selection case passes no object on:
// DescribeSelection asks the editor for its selected control itself.
void TMainForm::Describe(QObject* obj)
{
    switch (EditStartRow(ClassifyEdited(obj)).describe) {
    case TDescriber::Picture:
        DescribePicture(obj);
        break;
    case TDescriber::Selection:
        DescribeSelection();
        break;
    case TDescriber::IndependentFrame:
        DescribeIndependentFrame(obj);
        break;
    case TDescriber::OtherObject:
        DescribeOtherObject(obj);
        break;
    }
}

void TMainForm::EditorSelectionChange(QObject* /*sender*/, QObject* obj)
{
    // Cleared before the null test, so it is also forgotten when the selection becomes empty.
    LastPopupControl = nullptr;
    if (!obj)
        return;
    // The toolbars and object menus follow the selected control as its
    // description does, also when it was selected without starting to be
    // edited (a picture back from a command on its character in the text).
    if (!m_helpViewer && m_editor && !m_editor->ReadOnly() && static_cast<int>(ClassifyEdited(obj)) != m_editedKind) {
        ApplyEditedControl(obj);
        menuBar()->update();
    }
    // TMyyVisual is tested last, as in ClassifyEdited, so that the more specific types reach their
    // own describer. An object of none of these types is not described.
    if (dynamic_cast<TNXHbox*>(obj))
        DescribeSelection();
    else if (dynamic_cast<TMyyImage*>(obj) || dynamic_cast<TMyyZona*>(obj))
        DescribePicture(obj);
    else if (dynamic_cast<TMyyFloating*>(obj))
        DescribeIndependentFrame(obj);
    else if (dynamic_cast<TMyyVisual*>(obj))
        DescribeOtherObject(obj);
}

// This refreshes the display and sets no flag; the panels read the changed flags of the page and
// the book.
void TMainForm::EditorFrameSetChanged()
{
    if (!m_helpViewer)
        ShowModifiedState();
}

void TMainForm::EditorClickFrame()
{
    // SetModified(true) sets the book's flag and not the page's. A read-only view leaves both as
    // they are.
    if (m_editor && !m_editor->ReadOnly())
        SetModified(true);
}

// Writes a computed status to the window. Values that are not set leave their control as it was,
// so a describer fills in just what it knows.
void TMainForm::ApplyStatus(const TStatusOutput& status)
{
    if (status.linkHint)
        if (QAction* link = Item("LinkButton"))
            link->setToolTip(QString::fromStdString(*status.linkHint));
    for (const auto& [name, down] : status.down)
        if (QAction* button = Item(name)) {
            // An action can be checked only when it is checkable, so this comes first. setChecked
            // emits toggled but not triggered, so a command connected to triggered does not run.
            button->setCheckable(true);
            button->setChecked(down);
        }
    for (const auto& [name, on] : status.enabled)
        SetItemEnabled(name.c_str(), on);
    if (status.copyCommands) {
        // A failure while enabling the copy commands is dropped, so that the status texts below
        // are still written.
        try {
            EnableCopyCommands(*status.copyCommands);
        } catch (...) {
        }
    }
    // A simple text takes the place of the panels: when it is set, panel0 and panel3 are ignored.
    if (status.simple) {
        ShowStatusSimple(QString::fromStdString(*status.simple));
    } else {
        if (status.panel0)
            if (QLabel* panel = StatusPanel(0))
                panel->setText(QString::fromStdString(*status.panel0));
        if (status.panel3)
            if (QLabel* panel = StatusPanel(3))
                panel->setText(QString::fromStdString(*status.panel3));
    }
}

// Gathers facts about the selected text box into a TTextFacts, lets DescribeText turn them into a
// status, and has ApplyStatus show it. The ruler, style and font controls are set directly on the
// way.
void TMainForm::DescribeSelection()
{
    if (m_helpViewer || UpdatingControls || !m_editor)
        return;
    // Setting the style and font controls can fire their change handlers; a call that comes back
    // here meanwhile returns at the test above.
    TUpdating updating(UpdatingControls);
    auto* box = dynamic_cast<TNXHbox*>(m_editor->SelectedControl());
    TNXHset* book = m_mainNXHset.get();
    if (!box) {
        if (QAction* link = Item("LinkButton"))
            link->setToolTip(QStringLiteral("Enlace"));
        // Besides disabling cut and copy, this call brings the undo and redo items up to date.
        EnableCopyCommands(false);
        ShowModifiedState();
        return;
    }
    TTextFacts f;
    TNXHParaAttributes* para = box->GetParaAttributes();
    f.hasParagraph = para && !para->NoCurrentParagraph();
    // Without a current paragraph there are no attributes to read, so DescribeText gets the facts
    // at their defaults, and the ruler and font controls keep their last values.
    if (!f.hasParagraph) {
        ApplyStatus(DescribeText(f));
        RefreshDialogItems(true);
        return;
    }
    f.alignment = para->GetAlignment();
    f.numbering = para->GetNumbering();
    if (m_ruler) {
        // The paragraph's lengths in the ruler's unit.
        const TUnitOfMeasure from = static_cast<TUnitOfMeasure>(std::min<int>(para->GetUnits(), umPixel));
        const TUnitOfMeasure to = m_ruler->UnitOfMeasure();
        m_ruler->SetIndent(ConvertUnits(from, to, para->GetFirstIndent()));
        m_ruler->SetMargLeft(ConvertUnits(from, to, para->GetLeftMargin()));
        m_ruler->SetMargRight(ConvertUnits(from, to, para->GetRightMargin()));
    }
    if (auto* style = findChild<QComboBox*>(QStringLiteral("ParStyle")))
        style->setCurrentText(QString::fromStdString(StyleNameToUtf8(book, para->GetStyleName())));
    TNXHTextAttributes* text = box->GetTextAttributes();
    f.hasTextAttributes = text != nullptr;
    if (text) {
        f.style = text->GetStyle();
        if (TNXHoggetto* link = text->GetLink()) {
            f.hasLink = true;
            f.linkIsSpecial = link->Type() == T(TOggettiHel::speclink);
            f.linkIsPlugin = f.linkIsSpecial && link->Rec().Get(RecCommand::Kind) == 10;
            // A description that cannot be read stays empty; the other facts of the link are still
            // shown.
            try {
                f.linkDescription = ToUtf8(book, link->GetDescription());
            } catch (...) {
            }
        }
        if (auto* size = findChild<TKoSpinEdit*>(QStringLiteral("FontSize")))
            size->SetValue(text->GetSize());
        if (auto* name = findChild<TFFontComboBox*>(QStringLiteral("FontName")))
            name->SetFontName(QString::fromStdString(ToUtf8(book, text->GetFontName())));
        if (auto* color = findChild<TFColorComboBox*>(QStringLiteral("FontColor")))
            color->SetColorValue(text->GetColor());
        const TNXHcharPos a = box->GetSelStart();
        const TNXHcharPos b = box->GetSelEnd();
        // Both parts of the position count: from paragraph 3, character 5 to paragraph 4,
        // character 5 is a selection although the characters are equal, while two identical
        // positions are just a caret.
        f.selection = a.paragraph != b.paragraph || a.character != b.character;
    }
    f.editMode = !m_editor->ReadOnly();
    TPageSurfaceServices* surface = box->Page();
    TNXHpage* page = surface ? surface->ControlPage() : nullptr;
    if (page) {
        TNXHtesto* stored = page->StoredPage();
        // A page that is not stored in the book still gets its name, from the page instance;
        // pageStored tells the two cases apart.
        TNXHtesto* shown = stored ? stored : page->PageInstance();
        f.pageName = shown ? ToUtf8(book, shown->GetName()) : std::string();
        f.pageStored = stored != nullptr;
        f.pageIndex = page->StoredPageIndex();
        f.pageSlots = book->ObjectCount(0);
        if (TPageFrameServices* frame = page->GetFrame()) {
            f.frameName = frame->FrameName();
            f.frameInView = frame->IsTopFrame();
        }
    }
    const TNXHcharPos start = box->GetSelStart();
    f.selParagraph = start.paragraph;
    f.selCharacter = start.character;
    // The search goes up from the box, so a caret in a cell reports the size of the table around
    // it.
    if (TMyyTable* table = TableOf(box)) {
        f.inTable = true;
        f.columns = table->GetColCount();
        f.rows = table->GetRowCount();
    }
    TStatusOutput status = DescribeText(f);
    // The modified state comes before the text box's panels.
    ShowModifiedState();
    ApplyStatus(status);
    RefreshDialogItems(true);
}

// The event filter calls this before the text box has handled the key, when the caret is still in
// its old place. The queued call runs once control is back in the event loop, and the pending flag
// folds several keys waiting in one turn into a single update.
void TMainForm::FollowTyping()
{
    if (m_caretPlacePending || m_helpViewer)
        return;
    m_caretPlacePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a failure in ShowCaretPlace cannot leave the flag
            // set and block later updates.
            m_caretPlacePending = false;
            ShowCaretPlace();
        },
        Qt::QueuedConnection);
}

// The light counterpart of DescribeSelection for typing: it renews the caret position and the
// modified marks without reading attributes or touching the toolbars. It runs delayed, so it
// checks the window's state afresh.
void TMainForm::ShowCaretPlace()
{
    if (m_helpViewer || UpdatingControls || !m_editor || m_editor->ReadOnly() || Closing())
        return;
    auto* box = dynamic_cast<TNXHbox*>(m_editor->SelectedControl());
    TNXHParaAttributes* para = box ? box->GetParaAttributes() : nullptr;
    if (!para || para->NoCurrentParagraph())
        return;
    const TNXHcharPos start = box->GetSelStart();
    // Paragraph 3, character 12 shows as "3: 12".
    if (QLabel* panel = StatusPanel(0))
        panel->setText(QStringLiteral("%1: %2").arg(start.paragraph).arg(start.character));
    ShowModifiedState();
}

void TMainForm::DescribePicture(QObject* control)
{
    if (m_helpViewer || UpdatingControls)
        return;
    TUpdating updating(UpdatingControls);
    TPictureFacts f;
    TMyyImage* picture = dynamic_cast<TMyyImage*>(control);
    // A zone is described through the picture it belongs to, with f.zone telling
    // DescribePictureStatus which of the two was selected.
    if (auto* zone = dynamic_cast<TMyyZona*>(control)) {
        f.zone = true;
        picture = zone->Picture();
    }
    // Without a picture or its object there is no record to read, and the status bar stays as it
    // was.
    if (!picture || !picture->Object())
        return;
    const TObjectRecord& r = picture->Object()->Rec();
    f.floating = picture->Object()->IsFloating();
    f.hasLinkObject = picture->LinkObject() != nullptr;
    f.percent = r.Get(RecPicture::SizeInPercent) != 0;
    // These are the control's present dimensions on screen, while the stored ones below come from
    // the object's record.
    f.width = picture->width();
    f.height = picture->height();
    f.storedWidth = r.Get(RecPicture::UnscaledWidth);
    f.storedHeight = r.Get(RecPicture::UnscaledHeight);
    ApplyStatus(DescribePictureStatus(f));
    ShowModifiedState();
    RefreshDialogItems(true);
}

void TMainForm::DescribeIndependentFrame(QObject* control)
{
    if (m_helpViewer || UpdatingControls)
        return;
    TUpdating updating(UpdatingControls);
    TFrameFacts f;
    auto* frame = dynamic_cast<TMyyFloating*>(control);
    TNXHoggetto* object = frame ? frame->Object() : nullptr;
    // A control without an object is still passed on, with selected false and the other facts at
    // their defaults, so the status is renewed in that case too.
    f.selected = object != nullptr;
    if (object) {
        const TObjectRecord& r = object->Rec();
        f.width = r.Get(RecFloatingFrame::Width);
        f.height = r.Get(RecFloatingFrame::Height);
        f.percent = r.Get(RecFloatingFrame::SizeInPercent) != 0;
        // A negative page number is not looked up. For it, and for a page that is missing or free,
        // pageName stays empty.
        const int32_t page = r.Get(RecFloatingFrame::Page);
        // Names are the book's bytes; the status bar shows them decoded.
        if (TNXHoggetto* shown = page >= 0 ? m_mainNXHset->FindObject(0, page) : nullptr; shown && !shown->IsFree())
            f.pageName = ToUtf8(m_mainNXHset.get(), shown->GetName());
        f.frameName = ToUtf8(m_mainNXHset.get(), object->GetName());
    }
    ApplyStatus(DescribeFrameStatus(f));
    ShowModifiedState();
}

void TMainForm::DescribeOtherObject(QObject* control)
{
    if (m_helpViewer || UpdatingControls)
        return;
    TUpdating updating(UpdatingControls);
    auto* visual = dynamic_cast<TMyyVisual*>(control);
    // A control that is no visual, or has no object, is described under type 26.
    const uint8_t type = visual && visual->Object() ? visual->Object()->Type() : 26;
    ApplyStatus(DescribeOtherStatus(type, dynamic_cast<TMyyBelPanel*>(control) != nullptr));
}
