#pragma once
// The behaviour of the page view that needs no window: which page is shown
// and what happens when it changes, the back history, the timed advance of
// an active preview, the follow-link calls, the routing of the editing
// commands by the class of the selected control, the focus hand-back and
// the error latch. The page view widget owns one and answers its host
// calls with frames, page surfaces and widgets.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QWidget;
class TNXHoggetto;
class TNXHset;
class TNXHundoIndiciList;

// The texts of the page view's boxes.
namespace PageViewText {
inline constexpr const char* UnknownError =
    "Error desconocido. Será mejor guardar y salir. Talvez tenga que encender el equipo de nuevo.";
inline constexpr const char* NoMasterFrame = "Nessuna cornice è stata registrata come master per la mappa cornici!";
inline constexpr const char* MapProblem = "Map problem.";
}

// The class of the selected control as the editing commands see it.
enum class TSelectedKind { None, TextBox, Zone, Picture, Visual };
enum class TEditCommand { Cut, Copy, Paste };

// One step of an editing command on the selected control.
enum class TEditAction {
    MarkModified,        // the view's Modified flag
    BoxCut,              // the text box cuts its selection to the clipboard
    BoxCopy,             // the text box copies its selection
    BoxPaste,            // the text box pastes the clipboard
    ZoneCopy,            // the zone goes to the clipboard
    DeleteSelectedZone,  // the zone's picture deletes its selected zone
    SelectAnchorAndCopy, // the picture's anchor character is selected in its host box and copied
    CopyObject,          // the control copies its object
    DeleteTextSelection, // the selection of the selected text box is deleted
    PasteObject,         // the picture (a zone's own picture) pastes an object
};

// The steps of a command for a selected control of a kind; `wrapper` is the
// view's code-wrapper mode, in which pictures and zones are left alone.
std::vector<TEditAction> RouteEditCommand(TEditCommand command, TSelectedKind kind, bool wrapper);

// What a control on a page offers the editing commands of the page view
// beyond a text box: its class for the routing and the steps it takes.
class TEditRoutable {
public:
    virtual ~TEditRoutable() = default;
    virtual TSelectedKind RoutingKind() const = 0;
    virtual void RunEditAction(TEditAction action) = 0;
};

// What the controller asks of the page view around it.
class TPageViewHost {
public:
    virtual ~TPageViewHost() = default;

    // --- frames and page surfaces
    virtual bool HasRootFrame() const = 0;
    // Leaves every page surface, storing its edits or dropping them; each
    // surface's errors are swallowed.
    virtual void LeaveAllPages(bool store) = 0;
    // Stores the frame tree shown into the page's frame map; the map's
    // index, -1 when none was made.
    virtual int32_t StoreFrameTree() { return -1; }
    virtual void CloseAllPages() = 0;
    virtual void FreeRootFrame() = 0;
    // A new root frame shows the page: from its frame map when `frameMap`
    // is given, else alone.
    virtual void ShowPageFrames(TNXHoggetto& page, TNXHoggetto* frameMap) = 0;
    // Around a build: animations are held and the parent form remembered.
    virtual void BeginBuild() {}
    virtual void EndBuild() {}

    // --- events
    virtual void PageChanging() {}
    virtual void PageChanged() {}
    virtual void DoLink(QObject* /*source*/, TNXHoggetto* /*object*/) {}

    // --- controls
    virtual TSelectedKind KindOf(QWidget* control) = 0;
    virtual void RunEditAction(TEditAction action, QWidget* control) = 0;
    // The nearest text box of the selected control, else of the page shown.
    virtual QWidget* ActiveTextBox() = 0;
    virtual bool IsTextBox(QWidget* control) const = 0;
    // Clears the text selection of a text box.
    virtual void ClearBoxSelection(QWidget* box) = 0;
    virtual void SelectAllInBox(QWidget* /*box*/) {}
    // Focus: whether the control can take it and whether it has it; the
    // attempt to give it (false when it failed).
    virtual bool CanFocus(QWidget* control) = 0;
    virtual bool HasFocus(QWidget* control) = 0;
    virtual bool TryFocus(QWidget* control) = 0;
    // The widget is the view or stands inside it.
    virtual bool HoldsWidget(const QWidget* /*widget*/) const { return false; }
    // The control that has the keys in the view's window, also while
    // another window is active (none when no control there has them).
    virtual QWidget* WindowKeys() const { return nullptr; }
    // The parent form drops the focus of a control it holds.
    virtual void DefocusControl(QWidget* /*control*/) {}
    // Never take the focus (previews) or being an inner view.
    virtual bool FocusBlocked() const { return false; }
    // A modal window that is not the view's own stands over it: a command
    // behind that box may still hold what the view shows.
    virtual bool HeldByModalWindow() const { return false; }
    // The page holds this view (an independent frame's inner view on that
    // page, directly or through other frames): it is never shown here.
    virtual bool PageHoldsView(int32_t /*page*/) const { return false; }

    // --- links
    // The source is a page view (the timed advance).
    virtual bool IsPageView(QObject* source) const = 0;
    // The page index a special link leads to from the page of its source;
    // -1 when it leads to no page or the source has no host text box.
    virtual int32_t ResolveSpecialLinkPage(QObject* /*source*/, TNXHoggetto& /*link*/) { return -1; }
    // An unregistered link object as the source's page knows it (its local
    // link list); nil when the page holds no such object.
    virtual TNXHoggetto* FindLocalLink(QObject* /*source*/, const TNXHoggetto* /*link*/) { return nullptr; }
    // Prints the page shown (the print dialog first) for a link's "onclick".
    virtual void PrintForLink(QObject* /*source*/) {}

    // --- the temporary frame-set display
    // Another page is asked for while a link's temporary display shows
    // what it showed: the display ends and the page is shown in the view's
    // own modes. False when the display lasts (the owner's mode keeps it,
    // or it is being entered or left) and the page is shown within it.
    virtual bool ShowPageEndingTmpDisplay(int32_t /*page*/) { return false; }
};

class TPageViewController : public QObject {
public:
    explicit TPageViewController(TPageViewHost& host, QObject* parent = nullptr);
    ~TPageViewController() override;

    // --- the book
    TNXHset* Book() const;
    void SetBook(TNXHset* book);

    // --- the reading program's view has no editing operations
    bool ReadingBuild() const { return m_readingBuild; }
    void SetReadingBuild(bool on) { m_readingBuild = on; }

    // --- modes
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on)
    {
        if (on != m_readOnly)
            ++m_modeTurn;
        m_readOnly = on;
    }
    bool ShowNested() const { return m_showNested; }
    void SetShowNested(bool on) { m_showNested = on; }
    bool SaveOnExit() const { return m_saveOnExit; }
    void SetSaveOnExit(bool on) { m_saveOnExit = on; }
    bool AutoJump() const { return m_autoJump; }
    // A change empties the back history.
    void SetAutoJump(bool on);
    bool ActivePreview() const { return m_activePreview; }
    void SetActivePreview(bool on) { m_activePreview = on; }
    bool Wrapper() const { return m_wrapper; }
    void SetWrapper(bool on) { m_wrapper = on; }
    // Page links are recorded in the back history even with AutoJump off.
    bool RecordHistory() const { return m_recordHistory; }
    void SetRecordHistory(bool on) { m_recordHistory = on; }
    // The inner view of an independent frame: it never takes the focus and
    // runs no slide show of its own.
    bool Embedded() const { return m_embedded; }
    void SetEmbedded(bool on) { m_embedded = on; }
    // Never take the keyboard focus (dialog previews).
    bool NoAutoFocus() const { return m_noAutoFocus; }
    void SetNoAutoFocus(bool on) { m_noAutoFocus = on; }
    // The temporary frame-set display is on. Only the page view's own mode
    // switch enters and leaves it, so that what it remembers (the view's
    // modes and page) is always put back.
    bool IsShowingTmpFrameSet() const { return m_showingTmpFrameSet; }

    // --- state
    int32_t MainPageNumber() const { return m_mainPage; }
    bool ErrorLatch() const { return m_errorLatch; }
    bool PageSwitching() const { return m_pageSwitching; }
    // True while the frames of a page are being made (a page's password may
    // be asked meanwhile); a page asked for then is shown once they are made.
    bool Building() const { return m_building; }
    bool InPageChanged() const { return m_inPageChanged; }
    bool ShownNested() const { return m_shownNested; }
    bool Modified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    bool PreviewLinkPending() const { return m_previewLinkPending; }
    const std::vector<int32_t>& History() const { return m_history; }
    int DelayUnit() const { return m_delayUnit; }
    TNXHundoIndiciList* PageNumbering() const { return m_pageNumbering.get(); }
    // The source of the last follow-link call.
    QObject* LastLinkSource() const { return m_lastLinkSource.data(); }

    // --- selection
    QWidget* SelectedControl() const { return m_selected.data(); }
    QWidget* LastTextBox() const { return m_lastTextBox.data(); }
    void SetLastTextBox(QWidget* box) { m_lastTextBox = box; }
    void SelectControl(QWidget* control);
    void DoEditStart(QWidget* control);
    void SwitchSelectionBox(QWidget* box);
    void DefocusSelected();
    // The text box that is the selected control, else nil.
    QWidget* SelectedTextBox() const;

    // --- showing pages
    void SetMainPageNumber(int32_t page);
    // Builds the frames of a page; false when nothing is shown.
    bool BuildPageFrames(int32_t page);
    // No page shown, history and selection dropped; in the error state the
    // view is taken down (TearDown).
    void ClearView();
    // Takes down whatever the view shows, storing nothing, and ends the
    // error state: the book is emptied or replaced, or the view shows
    // another, and no page of it may stay on screen.
    void TearDown();
    TNXHoggetto* GetMainPageObject() const;
    int32_t ShowSummaryPage();
    int32_t ShowCoverPage();

    // --- history
    int32_t GoBack();
    int32_t ShowLastVisited();
    void JumpToPage(int32_t page, QObject* view);
    bool GoingBack() const { return m_goingBack; }

    // --- links: the follow-link call runs after the present event
    void PostLink(QObject* source, TNXHoggetto* object);
    // Follow-link calls posted that have not arrived yet.
    int LinksInFlight() const { return m_linksInFlight; }
    // Follows a link now (what a posted call does when it arrives).
    void FollowLink(QObject* source, TNXHoggetto* object);

    // --- timed advance
    bool AdvanceTimerActive() const;
    int AdvanceInterval() const;
    int32_t NextPreviewPageId() const { return m_nextPreviewId; }
    void StopAdvance();
    // The timer fired (the view is the link's source).
    void AdvanceTick(QObject* view);
    // The source that the timer's ticks give their link (the view).
    void SetAdvanceSource(QObject* view) { m_advanceSource = view; }

    // --- editing commands
    bool SelectAll();
    bool ClearSelection();
    void CutSelection() { RunEditCommand(TEditCommand::Cut); }
    void CopySelection() { RunEditCommand(TEditCommand::Copy); }
    void PasteClipboard() { RunEditCommand(TEditCommand::Paste); }
    void RunEditCommand(TEditCommand command);

    // --- focus
    void Refocus();
    void FocusActiveControl(int attempt);
    // The keys went to this control (the application's focus change).
    void KeysMoved(QWidget* now);

protected:
    // Follows the keys through the application: a control that takes them
    // as its window turns active was picked by the toolkit, not the user.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TNXHCustomFrameSet;
    // The flag of the temporary frame-set display; the view remembers and
    // puts back its modes around it.
    void BeginTmpFrameSet() { m_showingTmpFrameSet = true; }
    void EndTmpFrameSet() { m_showingTmpFrameSet = false; }

    void PushHistory();
    void StartAdvance(int32_t page, TNXHoggetto* pageObject);
    void PostRefocus(int attempt);
    TNXHoggetto* ResolvePosted(QObject* source, TNXHoggetto* object, int32_t id, bool registered);
    // Posts a link; a slide's next page carries the mode turn it was sent
    // in (-1 for any other link).
    void PostLinkIn(QObject* source, TNXHoggetto* object, int64_t slideTurn);
    // Carries out a posted link; the timed advance's waits while a box
    // stands over the view, and is dropped once the view left the mode
    // its slide ran in.
    void DeliverPosted(QPointer<QObject> source, QPointer<TNXHset> book, TNXHoggetto* object, int32_t id,
                       bool registered, int64_t slideTurn);

    TPageViewHost& m_host;
    QPointer<TNXHset> m_book;
    bool m_readingBuild = false;
    bool m_readOnly = false;
    bool m_showNested = true;
    bool m_saveOnExit = false;
    bool m_autoJump = true;
    bool m_activePreview = false;
    bool m_wrapper = false;
    bool m_recordHistory = false;
    bool m_embedded = false;
    bool m_noAutoFocus = false;
    bool m_showingTmpFrameSet = false;

    int32_t m_mainPage = -2;
    bool m_errorLatch = false;
    bool m_pageSwitching = false;
    bool m_building = false;
    bool m_deferred = false;   // a page was asked for while frames were made
    int32_t m_deferredPage = -1;
    bool m_inPageChanged = false;
    bool m_shownNested = false;
    bool m_modified = false;
    bool m_previewLinkPending = false;
    int m_linksInFlight = 0;
    // Counts the switches between reading and editing: a slide's next
    // page posted before a switch is not shown after it.
    int64_t m_modeTurn = 0;
    bool m_goingBack = false;
    std::vector<int32_t> m_history;
    int m_delayUnit = 1000;
    // How often a show held by a box looks whether the box has closed.
    static constexpr int kModalHoldPollMs = 100;
    int32_t m_nextPreviewId = -1;
    QTimer* m_advanceTimer; // child: the slide timer
    // The control outside the view that the keys went to last while the
    // view was not changing its page: where the user put them (none once
    // they came back into the view).
    QPointer<QWidget> m_keysPutOutside;
    // A slide of the running show has gone on.
    bool m_slideGoneOn = false;
    std::unique_ptr<TNXHundoIndiciList> m_pageNumbering;
    QPointer<QObject> m_lastLinkSource;
    QPointer<QObject> m_advanceSource;
    QPointer<QWidget> m_selected;
    QPointer<QWidget> m_lastTextBox;
};
