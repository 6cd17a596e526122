#pragma once
// The page view: a panel that shows one page of a book in a tree of frames,
// with the back history, the link calls, the timed advance of an active
// preview and the editing commands routed to the selected control.
#include "book/uNXHset.h"
#include "book/uPageViewServices.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uWheelSteps.h"
#include "platform/Controls.h"
#include "platform/DialogKeyboard.h"
#include "textengine/uNXHtextPos.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class TNXHbox;
class TNXHFrame;
class TNXHCustomFrameSet;
class TNoBgPaintPanel;
class TNXHSplit;
class TTigerSplit;

// The panel with the two splitter bars along its top and left edges; the
// base of the page view and of its frames.
class TNXHFramePanel : public QWidget {
public:
    explicit TNXHFramePanel(QWidget* parent = nullptr);
    ~TNXHFramePanel() override;

    TNXHFrame* RootFrame() const { return m_rootFrame.data(); }
    const std::vector<QPointer<TNXHFrame>>& ChildFrames() const { return m_childFrames; }
    bool HasChildFrames() const { return !m_childFrames.empty(); }

    TPanelBevel TigerBevel() const { return m_tigerBevel; }
    void SetTigerBevel(TPanelBevel bevel);
    int LineStep() const { return m_lineStep; }
    void SetLineStep(int step);
    int BarWidth() const { return m_barWidth; }
    bool ReadOnly() const { return m_readOnly; }
    bool Animated() const { return m_animated; }
    bool ShowFramesOnly() const { return m_showFramesOnly; }
    bool FrameMargins() const { return m_frameMargins; }
    int SplitMode() const { return m_splitMode; }
    // Which bars may show: 0 the top bar, 1 the left bar, 2 both, 3 none.
    virtual void SetSplitMode(int mode);
    QMenu* TablePopup() const;
    void SetTablePopup(QMenu* menu);

    virtual void SetBarWidth(int width);
    virtual void SetReadOnly(bool on);
    virtual void SetAnimated(bool on);
    virtual void SetShowFramesOnly(bool on);
    virtual void SetFrameMargins(bool on);
    virtual void TopSplitDone() {}
    virtual void LeftSplitDone() {}
    virtual void SplitDragStart() {}

    // Both drag panels hidden; the bars shown only when editable, by the
    // split mode (0 top, 1 left, 2 both, 3 none).
    void UpdateBars();
    TTigerSplit* TopBar() const { return m_topBar; }
    TTigerSplit* LeftBar() const { return m_leftBar; }
    QWidget* TopDragPanel() const { return m_topDrag; }
    QWidget* LeftDragPanel() const { return m_leftDrag; }

    // The frames below the panel, the root frame or the children.
    std::vector<TNXHFrame*> SubFrames() const;
    // The panel less its visible bars: where its page or children lie.
    QRect PageArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void PlaceBars();
    // A bar was shown or hidden.
    virtual void BarsChanged() {}

    QPointer<TNXHFrame> m_rootFrame;
    std::vector<QPointer<TNXHFrame>> m_childFrames;
    int m_splitMode = 3;

private:
    TPanelBevel m_tigerBevel = bvRaised;
    int m_lineStep = 10;
    int m_barWidth = 10;
    bool m_readOnly = false;
    bool m_animated = true;
    bool m_showFramesOnly = false;
    bool m_frameMargins = false;
    QPointer<QMenu> m_tablePopup;
    QWidget* m_topDrag = nullptr;
    QWidget* m_leftDrag = nullptr;
    TTigerSplit* m_topBar = nullptr;
    TTigerSplit* m_leftBar = nullptr;
};

// One frame of a page view: shows one page surface, or holds child frames.
// Its inner panel is the parent of the page surface and of the children.
class TNXHFrame : public TNXHFramePanel, public TPageFrameServices {
public:
    TNXHFrame(TNXHCustomFrameSet* frameSet, QWidget* parent);
    ~TNXHFrame() override;

    TNXHCustomFrameSet* View() const { return m_frameSet; }
    void SetFrameName(const std::string& name);
    // The page object shown, nil when none.
    TNXHoggetto* GetPageObject() const;
    // The page surface shown (nil while the frame shows none).
    TNXHpage* PageSurface() const { return m_pageSurface.data(); }
    TNoBgPaintPanel* InnerPanel() const { return m_inner; }
    // Shows a page object (nil: a new page) in a new page surface; the
    // surface shown before is left (stored when the view saves on exit).
    // Errors are swallowed.
    void ShowPage(TNXHoggetto* page);
    void LeavePage(bool store);
    void ClosePage();
    uint8_t ScrollMode() const { return m_scrollMode; }
    // The root frame of an independent frame's inner view takes its
    // margins, colour and scrolling from the object; the view's frame
    // margins mode leaves that margin alone. Margins 0 and 0: no border.
    void SetHolderLook(int marginWidth, int marginHeight, uint32_t colour, bool scrolling);
    bool HolderLook() const { return m_holderLook; }

    void SetReadOnly(bool on) override;
    void SetAnimated(bool on) override;
    void SetShowFramesOnly(bool on) override;

    // --- link targets
    // Frees the child frames: the frame becomes a leaf again.
    void FreeChildFrames();
    // Shows a page's frame map inside the frame: its page surface goes,
    // the frame becomes read-only and takes the map's children, each
    // showing its page. False (nothing changed) when the map is missing or
    // cannot be read.
    bool ShowFrameMap(TNXHoggetto* frameMap);
    // --- the frame tree (uNXHCornice_frames.cpp)
    // The frame's record: sizes, kind, name, page reference and the looks.
    TFrameRecord& Record() { return m_record; }
    const TFrameRecord& Record() const { return m_record; }
    // The identity written as the record's id: unique while the program runs.
    int32_t Identity() const { return m_identity; }
    // The frame this one is a child of; nil for a root frame.
    TNXHFrame* ParentFrame() const;
    int Spacing() const { return m_spacing; }
    // The bar that follows this frame inside its parent; nil for the last.
    TNXHSplit* OwnBar() const;
    // The own bar of the previous sibling.
    TNXHSplit* BarBefore() const;
    bool Busy() const { return m_busy; }
    // The frame's position in its parent from the record's kind: alignment
    // and split mode.
    void ApplyKind();
    void ApplySettings(bool relayout);
    // Takes over the settings of the view or of a parent frame.
    void CopySettings(const TNXHFramePanel& source);
    void SetFrameMargins(bool on) override;
    // Lays the child frames out from their records, then their subtrees.
    void Arrange();
    void ArrangeTree();
    // Places the children by their present sizes; the last one takes the rest.
    void Realign();
    void StoreSize();
    void SetFrameSize(int32_t value);
    // Direction 0 rows, 1 columns; position in pixels inside the frame.
    void SplitFrame(int direction, int position);
    void DeleteFrame(TNXHFrame* child);
    // Deletes a child after the present event, when both are still there.
    void PostDeleteFrame(TNXHFrame* child);
    // A new child frame on the inner panel (placed at `bounds` when its size
    // is positive), appended to the children when `append` is set.
    TNXHFrame* PlaceChildFrame(const QRect& bounds, bool append = true);
    void CreateSplitBar(TNXHFrame* child);
    // A bar between children was released.
    void EndSplit(TNXHFrame* child);
    void TopSplitDone() override;
    void LeftSplitDone() override;
    void SplitDragStart() override;
    // The leaves: each shows its record's page (pass 1 a page surface with
    // the background only, pass 2 the page), all in one pass, or a new
    // empty page with the page references cleared when asked.
    void PrepareAllLeaves(int step);
    void ShowAllLeafPages();
    void ClearAllLeaves(bool clearReferences);
    // The book page a leaf's record names; nil for none.
    TNXHoggetto* RecordPage() const;
    // The index of the page shown for the record: mode 0 gives -1 for a new
    // page that was never stored, mode 1 the index of the page however it
    // came; -1 when the frame shows no page.
    int32_t ShownPageIndex(int pageMode) const;
    // Hands the page surface to another frame (split and delete).
    void MoveSurfaceTo(TNXHFrame& other);

    // TPageFrameServices
    TPageViewServices* FrameSet() override;
    std::string FrameName() const override { return m_name; }
    bool IsTopFrame() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void BarsChanged() override { Relayout(); }

private:
    TNXHCustomFrameSet* m_frameSet;
    std::string m_name;
    TNoBgPaintPanel* m_inner;
    QPointer<TNXHpage> m_pageSurface;
    uint8_t m_scrollMode = 3;

    // --- the frame tree
    // Makes a page surface on the inner panel (does not show a page).
    TNXHpage* MakeSurface();
    // The inner panel, the page surface and the children fitted to the frame.
    void Relayout();
    // What to do with the page of a child that is deleted.
    void DisposeChildPage(TNXHFrame& child);
    void UpdateBarSizeable();
    void SplitDone(QWidget* dragPanel, int direction, bool vertical);
    TFrameRecord m_record;
    int32_t m_identity = 0;
    int m_spacing = 3;
    QPointer<TNXHSplit> m_ownBar; // on the parent's inner panel; freed with this frame
    bool m_busy = false;
    bool m_timerWasRunning = false;
    bool m_holderLook = false;
};

// One element of a selection path: a selection in a text box (kind 0),
// with the box's row and column when it is a table cell (row -1
// otherwise), or the name of the frame that holds the outermost box
// (kind 4). A path runs from the innermost box outwards.
struct TPosListEl {
    TNXHcharPos start;
    TNXHcharPos end;
    uint8_t kind = 0;
    int32_t row = -1;
    int32_t column = -1;
    std::string frameName;
};
using TSelectionPath = std::vector<TPosListEl>;

// All behaviour of the page view; publishes nothing.
class TNXHCustomFrameSet : public TNXHFramePanel,
                           public TPageViewServices,
                           public TNXHbookView,
                           private TPageViewHost {
public:
    explicit TNXHCustomFrameSet(QWidget* parent = nullptr);
    ~TNXHCustomFrameSet() override;

    using TNXHObjEvent = std::function<void(QObject* sender, QObject* obj)>;
    using TImageClipEvent = std::function<void(QObject* sender, QObject* obj, TNXHoggetto*& object)>;
    using TILinkEvent = std::function<void(QObject* sender, QObject* obj, TNXHoggetto* object)>;
    using TIGetHintEvent = std::function<void(QObject* sender, TNXHoggetto* object, std::string& hint)>;
    using TDropFileEvent = std::function<void(QObject* sender, const QStringList& files, QObject* caller)>;
    using TNotifyEvent = std::function<void(QObject* sender)>;

    TPageViewController& Controller() { return *m_controller; }
    const TPageViewController& Controller() const { return *m_controller; }

    // --- published properties
    TNXHset* LinkedNXHset() const override { return m_controller->Book(); }
    void SetLinkedNXHset(TNXHset* book);
    QObject* LinkedSpellChecker() const { return m_spellChecker.data(); }
    void SetLinkedSpellChecker(QObject* checker);
    bool ReadOnly() const override { return TNXHFramePanel::ReadOnly(); }
    void SetReadOnly(bool on) override;
    void SetAnimated(bool on) override;
    bool ShowNested() const { return m_controller->ShowNested(); }
    void SetShowNested(bool on);
    bool SaveOnExit() const override { return m_controller->SaveOnExit(); }
    virtual void SetSaveOnExit(bool on);
    bool ShowBoundaries() const override { return m_showBoundaries; }
    void SetShowBoundaries(bool on);
    int32_t MainPageNumber() const override { return m_controller->MainPageNumber(); }
    virtual void SetMainPageNumber(int32_t page) override;
    bool AutoJump() const { return m_controller->AutoJump(); }
    void SetAutoJump(bool on) { m_controller->SetAutoJump(on); }
    bool ActivePreview() const override { return m_controller->ActivePreview(); }
    void SetActivePreview(bool on) { m_controller->SetActivePreview(on); }
    bool AnchorPreview = false;
    uint8_t SearchOptions() const override { return m_searchOptions; }
    void SetSearchOptions(uint8_t bits) { m_searchOptions = bits & 3; }
    bool AutoSpellCheck = false;
    bool AutoSpellCheckOn() const override { return AutoSpellCheck; }
    bool AutoEngQuote = false;
    bool Wrapper() const { return m_controller->Wrapper(); }
    void SetWrapper(bool on) { m_controller->SetWrapper(on); }
    void SetBarWidth(int width) override;
    // A page view has no split mode of its own.
    void SetSplitMode(int mode) override;
    const std::string& HintMoveToCreate() const { return m_hintMoveToCreate; }
    void SetHintMoveToCreate(const std::string& hint);

    // The view's menus. The first eleven the controls show themselves
    // (setting one clears its AutoPopup); the class library pops the others.
    enum TPopupSlot {
        PopupSpell, PopupSpecLink, PopupGenLink, PopupComment, PopupJava, PopupImage, PopupMapZone,
        PopupTable, PopupTableChild, PopupFrameChild, PopupFrame,
        PopupInactive, PopupButton, PopupMultimedia, PopupInput, PopupDin, PopupFormStart, PopupFloating,
        PopupMenu,
        PopupCount
    };
    QMenu* Popup(TPopupSlot slot) const;
    void SetPopup(TPopupSlot slot, QMenu* menu);
    // "&Mover", "&Copiar", "-", "&Anular": offered when a selection is dropped.
    QMenu* DragPopup() const { return m_dragPopup; }

    // --- published events
    TNXHObjEvent OnEditStart, OnEditStop, OnSelectionChange, OnRulerPosChanged, OnProperties;
    TImageClipEvent OnImageFromClip;
    TILinkEvent OnDoLink;
    TIGetHintEvent OnGetHint;
    TNotifyEvent OnClickFrame, OnPageChanged, OnFrameSetChanged, OnAddStyle;
    TDropFileEvent OnDropFile;
    // A new root frame was made (the inner view of an independent frame
    // gives it the object's looks).
    std::function<void(TNXHFrame& root)> OnRootFrameMade;

    // --- unpublished state
    bool Modified() const override { return m_controller->Modified(); }
    void SetModified(bool on) override { m_controller->SetModified(on); }
    bool PageSwitching() const { return m_controller->PageSwitching(); }
    bool Building() const { return m_controller->Building(); }
    bool InPageChanged() const { return m_controller->InPageChanged(); }
    TNotifyEvent OnPageChanging;
    bool RecordHistory() const { return m_controller->RecordHistory(); }
    void SetRecordHistory(bool on) { m_controller->SetRecordHistory(on); }
    bool NoAutoFocus() const { return m_controller->NoAutoFocus(); }
    // A view that never takes the keyboard focus (a dialog's preview): its
    // controls pass the focus on as well.
    void SetNoAutoFocus(bool on)
    {
        m_controller->SetNoAutoFocus(on);
        setProperty(platform::kNoKeyboardFocus, on);
    }
    bool Embedded() const { return m_controller->Embedded(); }
    void SetEmbedded(bool on) { m_controller->SetEmbedded(on); }
    bool ModeSwitching = false;
    TNXHoggetto* PopupLinkObject = nullptr;
    bool ErrorLatch() const { return m_controller->ErrorLatch(); }
    bool PreviewLinkPending() const { return m_controller->PreviewLinkPending(); }
    bool IsShowingTmpFrameSet() const { return m_controller->IsShowingTmpFrameSet(); }
    const std::vector<int32_t>& History() const { return m_controller->History(); }
    QWidget* SelectedControl() const { return m_controller->SelectedControl(); }
    QWidget* LastTextBox() const { return m_controller->LastTextBox(); }
    TNXHFrame* SelectedFrame() const { return m_selectedFrame.data(); }
    bool ShownNested() const { return m_controller->ShownNested(); }
    int32_t ControlNumber() const override { return m_controlNumber; }
    TNXHundoIndiciList* PageSurfaceNumbering() override { return m_controller->PageNumbering(); }

    // --- showing pages and history
    // Lets go of the book. A view in its error state is taken down without
    // storing anything: its half-built page must not outlive the records
    // it shows when the book is emptied or replaced.
    void ClearView() override;
    // Reloads a page from the book after the present event (-1: the page
    // shown): the view is cleared, then shows that page.
    void PostReload(int32_t page);
    TNXHoggetto* GetMainPageObject() const { return m_controller->GetMainPageObject(); }
    int32_t ShowSummaryPage() { return m_controller->ShowSummaryPage(); }
    int32_t ShowCoverPage() { return m_controller->ShowCoverPage(); }
    void JumpToPage(int32_t page) { m_controller->JumpToPage(page, this); }
    int32_t GoBack() { return m_controller->GoBack(); }
    int32_t ShowLastVisited() { return m_controller->ShowLastVisited(); }
    void GoToPageStart();
    // Moves to an anchor of the page shown; false when it has none such.
    bool GoToAnchor(int number);
    // A link's jump to an anchor of its own page: the page of the frame
    // that holds the link's source (a frame's page of a split page, or
    // the page of an independent frame's view); without one, as above.
    bool GoToAnchor(int number, QObject* source);
    // Builds the frames of the page shown again (ShowNested changed).
    bool BuildPageFrames(int32_t page) { return m_controller->BuildPageFrames(page); }

    // --- selection and editing commands
    void SelectControl(QWidget* control) override;
    void DoEditStart(QWidget* control) override;
    void DoEditStop(QWidget* control) override;
    void SwitchSelectionBox(QWidget* box) { m_controller->SwitchSelectionBox(box); }
    void DefocusSelected() { m_controller->DefocusSelected(); }
    void Refocus() override { m_controller->Refocus(); }
    void FocusActiveControl(int attempt) { m_controller->FocusActiveControl(attempt); }
    TNXHbox* GetActiveTextBox();
    TNXHbox* GetMainTextBox() const;
    QWidget* GetFormActiveControl() const;
    bool SelectAll() { return m_controller->SelectAll(); }
    bool ClearSelection() { return m_controller->ClearSelection(); }
    void CutSelection() { m_controller->CutSelection(); }
    void CopySelection() { m_controller->CopySelection(); }
    void PasteClipboard() { m_controller->PasteClipboard(); }
    void NoteKeyPressed();
    bool FirstKeyPending() const { return m_firstKeyPending; }
    void DoDropFile(const QStringList& files, QObject* box) override;
    void DoImageFromClip(QObject* control, TNXHoggetto*& object) override;
    QMenu* BoxMenu(TBoxMenu which) const override;
    // --- spelling from a text box's menu
    // The linked speller, when it is one.
    TKoSpellChecker* PageSpellChecker() const override;
    void CheckSpellingFrom(QWidget* box, int paragraph, int character) override;
    // --- find and spelling over the pages shown (uNXHCornice_services.cpp)
    // Finds the text from the start of the active box's page, of the main
    // page, or onwards from the end of the active box's selection; the
    // place found is selected. False when not found or without a box.
    bool FindInActivePage(const std::string& text);
    bool FindInMainPage(const std::string& text);
    bool FindNext(const std::string& text);
    // The most hits a walk of FindNext calls over the active box's page can
    // give, however the text found is replaced meanwhile: each find starts
    // after the place found before, so each hit takes a place of the text
    // as it stood at the start (TNXHpage::CountMatches).
    int MostHitsInActivePage(const std::string& text);
    // The active page checks its spelling again in the background.
    void StartBackgroundSpellCheck();
    // The spelling dialog from the start of the active box's selection.
    void CheckSpelling();
    // The spelling dialog page after page through the whole book; the page
    // shown before comes back afterwards.
    void CheckSpellingBook();
    // Writes where the selection stands (through table cells and the frame
    // of a split view) and puts it back after the page was shown again; a
    // path that no longer matches the page restores nothing.
    void SaveSelectionPath(TSelectionPath& path);
    void RestoreSelectionPath(TSelectionPath& path);
    void DoRulerPosChanged(QWidget* box) override;
    void DoAddStyle();
    // --- what the keyboard and the mouse of a text box tell the view
    // A click on read-only text that hit no link: the view's own click.
    TNotifyEvent OnClick;
    void DoClick() override;
    bool Enabled() const override { return isEnabled(); }
    void SetPopupLink(TNXHoggetto* link) override { PopupLinkObject = link; }
    bool WrapperMode() const override { return Wrapper(); }
    void DoProperties(QObject* object);
    void DoGetHint(TNXHoggetto* object, std::string& text);
    // The page surfaces of all frames, depth first.
    const std::vector<TNXHpage*>& GetPageList();
    // The named objects of a type on every page shown.
    void CollectObjects(uint8_t type, std::vector<std::pair<std::string, TNXHoggetto*>>& list);

    // --- frames and links
    void SelectFrame(QWidget* frame) override;
    // FindFrame; in frame editing the frame found becomes the selected one.
    bool SelectFrameByName(const std::string& name);
    void PostLink(QObject* sender, TNXHoggetto* link) override;
    // True while a follow-link call posted by the view has not arrived.
    bool LinkInFlight() const;
    QObject* FindFrame(const std::string& name) override;
    // Every page shown rebuilds its text (changed pictures and styles).
    void RebuildAllPages() override;
    // Repaints the text box of every page shown.
    void InvalidatePages();
    QWidget* SelectedBeforeUndo() const override;
    void SetSelectedBeforeUndo(QWidget* control);
    // The source of the last follow-link call.
    QObject* LastLinkSource() const { return m_controller->LastLinkSource(); }

    // --- link targets and the temporary frame-set display
    // Shows an object in the frame of that name; "_root" (any case) is the
    // whole view, which shows only pages. False when no frame has the name.
    bool ShowInTargetFrame(const std::string& name, TNXHoggetto* object, int anchor, int mode);
    // Shows an object in a frame for the time of the temporary display: a
    // page (scrolled to the anchor), any other object on a generated page
    // that presents it. The view should be read-only: entering the display
    // rebuilds an editable view's frames, and the frame is then gone (false).
    bool ShowObjectInFrame(TNXHFrame* frame, TNXHoggetto* object, int anchor, int mode);
    // ShowObjectInFrame into the frame that holds the page surface.
    bool ShowObjectInPageFrame(TNXHpage* page, TNXHoggetto* object, int anchor, int mode);
    // A link's target for its own frame (the frame of the page surface
    // that holds the link): when that frame is the whole view (a page shown
    // alone), a page becomes the view's page, as a plain page link makes it;
    // otherwise as ShowObjectInPageFrame.
    bool ShowObjectInLinkFrame(TNXHpage* page, TNXHoggetto* object, int anchor, int mode);
    // The temporary display shows frame content that is never stored. The
    // mode flag also rebuilds a read-only view when the display begins.
    bool TmpFrameSetMode() const { return m_tmpFrameSetMode; }
    void SetTmpFrameSetMode(bool on);
    virtual void SetIsShowingTmpFrameSet(bool on);
    // Prints the page of a source control (a text box's page, the page of
    // an on-page control), else the active page; read-only views only.
    void PrintCurrentPage(bool withDialog, QObject* source);
    // Writes the whole text of the page of the last link's source (else of
    // the active page) as plain text; read-only views only.
    void SavePageAsText(TStream& stream);
    // The page-setup dialog the owner assigns for printing: its printer
    // profile, printer and margins serve the page printed. None: printing
    // takes the program's printer and page setup.
    QObject* PageSetupDialog() const { return m_pageSetupDialog; }
    void SetPageSetupDialog(QObject* dialog) { m_pageSetupDialog = dialog; }
    // --- frame tree streams and frame maps (uNXHCornice_frametree.cpp)
    // Writes the frame layout stream of the tree (nothing for a page shown
    // alone); an error box without frames.
    void SaveFrameTree(TStream& stream, int pageMode = 0);
    // Replaces the tree by that of a frame layout stream; a stream that is
    // not one leaves the tree shown.
    void LoadFrameTree(TStream& stream, bool clearPages);
    // A new frame map object, not in the book, holding the tree; nil when
    // the page is shown alone.
    std::unique_ptr<TNXHoggetto> CreateFrameMapObject();
    void ReplaceFramePage(int32_t oldPage, int32_t newPage);
    // The frame map of the page shown, nil when it has none.
    TNXHoggetto* FrameMapObject() const;
    // The frames changed by a splitter bar.
    void NoteFrameSetChanged(TNXHFrame* frame);
    void ForgetSelectedFrame() { m_selectedFrame = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Shift+F10 or the Menu key while the view itself has the keyboard: the
    // menu of the selected control, else of the text box the keys act on.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // --- frame tree helpers
    int32_t StoreFrameTree() override;
    TNXHFrame* NewRootFrame(const std::string& name);
    TNXHoggetto* m_frameMap = nullptr; // the book's; checked against it before use
    int32_t m_frameMapIndex = -1;

    // TPageViewHost
    bool HasRootFrame() const override { return m_rootFrame != nullptr; }
    void LeaveAllPages(bool store) override;
    void CloseAllPages() override;
    void FreeRootFrame() override;
    void ShowPageFrames(TNXHoggetto& page, TNXHoggetto* frameMap) override;
    void BeginBuild() override;
    void EndBuild() override;
    void PageChanging() override;
    void PageChanged() override;
    void DoLink(QObject* source, TNXHoggetto* object) override;
    TSelectedKind KindOf(QWidget* control) override;
    void RunEditAction(TEditAction action, QWidget* control) override;
    QWidget* ActiveTextBox() override;
    bool IsTextBox(QWidget* control) const override;
    void ClearBoxSelection(QWidget* box) override;
    void SelectAllInBox(QWidget* box) override;
    bool CanFocus(QWidget* control) override;
    bool HasFocus(QWidget* control) override;
    bool TryFocus(QWidget* control) override;
    void DefocusControl(QWidget* control) override;
    bool HoldsWidget(const QWidget* widget) const override { return widget == this || isAncestorOf(widget); }
    QWidget* WindowKeys() const override { return window()->focusWidget(); }
    bool IsPageView(QObject* source) const override;
    bool HeldByModalWindow() const override;
    bool PageHoldsView(int32_t page) const override;
    int32_t ResolveSpecialLinkPage(QObject* source, TNXHoggetto& link) override;
    TNXHoggetto* FindLocalLink(QObject* source, const TNXHoggetto* link) override;
    void PrintForLink(QObject* source) override;
    bool ShowPageEndingTmpDisplay(int32_t page) override;

    // The text box of the page to print or write out for a source control.
    TNXHbox* PageBoxForSource(QObject* source);
    // Scrolls the page of a text box; errors are swallowed.
    void ScrollPageOf(TNXHbox* box, int dx, int dy);

    std::unique_ptr<TPageViewController> m_controller;
    QPointer<QObject> m_spellChecker;
    QPointer<QObject> m_pageSetupDialog;
    bool m_showBoundaries = true;
    uint8_t m_searchOptions = 0;
    std::string m_hintMoveToCreate;
    std::array<QPointer<QMenu>, PopupCount> m_popups;
    QMenu* m_dragPopup = nullptr;
    QPointer<TNXHFrame> m_selectedFrame;
    QPointer<QWidget> m_parentForm;
    int32_t m_controlNumber = -1;
    bool m_registered = false;
    bool m_firstKeyPending = true;
    bool m_animatedBeforeBuild = true;
    std::vector<TNXHpage*> m_pageList;
    QPointer<QWidget> m_selectedBeforeUndo;
    TWheelSteps m_wheel;

    // The temporary frame-set display: its mode flag and what it restores.
    void EnterTmpFrameSet();
    void LeaveTmpFrameSet();
    void ShowGeneratedPage(TNXHFrame& frame, TNXHoggetto& object);
    void NameRootAfterHolder();
    bool m_tmpFrameSetMode = false;
    bool m_tmpSwitching = false; // the display is being entered or left
    bool m_tmpReadOnly = false;
    bool m_tmpSaveOnExit = false;
    int32_t m_tmpPage = -1;
};

// --- frame records of live frames (uNXHCornice_frametree.cpp)
// Writes the frame's record and then its subtree; false when writing failed.
bool WriteFrameRecord(TNXHFrame& frame, TStream& stream, int pageMode);
// Reads a record and its children into the frame from the stream's
// position; every record must fit in the bytes that remain. Raises
// EFormatError for a damaged tree, before the frame was changed.
void ReadFrameRecord(TNXHFrame& frame, TStream& stream, int size);
// Builds the frame's record and subtree from a non-visual tree.
void BuildFrameTree(TNXHFrame& frame, const TNonVisCornice& node);

// The page view as forms place it: the published properties and events.
class TInsiemeCornici : public TNXHCustomFrameSet {
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Animated READ Animated WRITE SetAnimated)
    Q_PROPERTY(bool ShowNested READ ShowNested WRITE SetShowNested)
    Q_PROPERTY(bool ShowFramesOnly READ ShowFramesOnly WRITE SetShowFramesOnly)
    Q_PROPERTY(bool SaveOnExit READ SaveOnExit WRITE SetSaveOnExit)
    Q_PROPERTY(bool ShowBoundaries READ ShowBoundaries WRITE SetShowBoundaries)
    Q_PROPERTY(int MainPageNumber READ MainPageNumber WRITE SetMainPageNumber)
    Q_PROPERTY(bool AutoJump READ AutoJump WRITE SetAutoJump)
    Q_PROPERTY(bool ActivePreview READ ActivePreview WRITE SetActivePreview)
    Q_PROPERTY(bool Wrapper READ Wrapper WRITE SetWrapper)
    Q_PROPERTY(int LineStep READ LineStep WRITE SetLineStep)
    Q_PROPERTY(int BarWidth READ BarWidth WRITE SetBarWidth)
    Q_PROPERTY(QString HintMoveToCreate READ HintMoveToCreateText WRITE SetHintMoveToCreateText)
public:
    explicit TInsiemeCornici(QWidget* parent = nullptr);

    // The root frame is split into frames.
    bool HasFrames() const;

    QString HintMoveToCreateText() const;
    void SetHintMoveToCreateText(const QString& hint);
};

// The page view of the secondary windows, the demo viewer and dialogs.
class TNXHframeSet : public TInsiemeCornici {
public:
    using TInsiemeCornici::TInsiemeCornici;
};

// Prints the page of a text box with the print model; registered when the
// program starts. Without one, a page asked to print is not printed.
class TPagePrinter {
public:
    virtual ~TPagePrinter() = default;
    virtual void PrintPage(TNXHCustomFrameSet& view, TNXHbox& pageBox, bool withDialog) = 0;
};
void SetPagePrinter(TPagePrinter* printer);
TPagePrinter* PagePrinter();
