#pragma once
// The page surface: the scrolling area on which one page of a book is shown
// and edited. It turns the stored page into a page instance with its header
// and footer, hosts the page's text box, numbers the page's controls for
// undo, keeps the page's anchors, automatic actions, floating objects and
// embedded page views, and writes the edited page back into the book when
// the page is left. TNXHsfondo paints the page background while a page is
// being built.
#include "book/uPageSurfaceServices.h"
#include "pageview/uWheelSteps.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TKoSpellHost;
class QMenu;
class QScrollBar;
class QTimer;
class TNXHbox;
class TKoSpellThread;
class TNXHpar;
class TParInfoForThread;
class TSpellCallTarget;
class TNXHparag;
class TParagraphBox;
struct TNXHcharPos;
class TNXHoggetto;
class TPageBoxFactory;
class TNXHset;
class TNXHtesto;
class TNXHundoIndiciList;
class TMemoryStream;
class TStream;

// What a surface asks of the frame of a page view that shows it (the
// surface's parent's parent).
class TPageFrameServices {
public:
    virtual ~TPageFrameServices() = default;
    virtual TPageViewServices* FrameSet() = 0;
    virtual std::string FrameName() const = 0;
    // The frame is its page view's top frame (its parent is the view).
    virtual bool IsTopFrame() const = 0;
};

// Paints a page's background colour, or its background image in tiles,
// under a page that is being built.
class TNXHsfondo : public QWidget {
    Q_OBJECT
public:
    explicit TNXHsfondo(QWidget* owner = nullptr);

    uint32_t Color() const { return m_color; }
    void SetColor(uint32_t color) { m_color = color; }
    // An image object (type 5) of the book; nil for none.
    TNXHoggetto* Image() const { return m_image; }
    void SetImage(TNXHoggetto* image) { m_image = image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_color = 0;
    TNXHoggetto* m_image = nullptr;
};

// The page boxes of the page view subsystem; registered when the program
// starts (BookServices::SetPageBoxes).
TPageBoxFactory& PageBoxFactory();

class TNXHpage : public QWidget, public TPageSurfaceServices {
    Q_OBJECT
public:
    explicit TNXHpage(QWidget* owner = nullptr);
    ~TNXHpage() override;

    // --- showing, leaving and closing
    // Shows a page: a stored page through a page instance; nil a new page
    // that is not in the book; an unregistered page is taken over and shown
    // as a new page. Gives the page shown.
    TNXHoggetto* ShowPage(TNXHoggetto* page);
    void CreateBackground(TNXHoggetto* page);
    void SavePage();
    void LeavePageUnsaved();
    void ClosePage();
    // A new page, never stored, that nobody wrote in is given up: leaving it
    // stores nothing, whatever properties a dialog gave it meanwhile. True
    // when it was given up; a page written in stays to be stored.
    bool GiveUpUnwrittenNewPage();

    // --- modes
    virtual void SetReadOnly(bool on);
    virtual void SetAnimated(bool on);
    void SetShowFramesOnly(bool on);
    void SetScrollMode(uint8_t mode);
    void ApplyScrollMode(uint8_t mode);
    bool ReadOnly() const { return m_readOnly; }
    bool Animated() const { return m_animated; }
    bool ShowFramesOnly() const { return m_framesOnly; }
    uint8_t ScrollMode() const { return m_scrollMode; }
    // The page holds an object that got no control: its text is shown for
    // reading only and the page is not stored.
    bool TextHeld() const { return m_textHeld; }
    static constexpr const char* kTextHeldText =
        "Esta página contiene objetos que todavía no se pueden mostrar: se muestra solo para leer y no se "
        "puede editar.";

    // --- the page view and the frame
    void SetPageView(TPageViewServices* view) { m_pageView = view; }
    TPageViewServices* GetFrameSet() override;
    TPageFrameServices* GetFrame() const;
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const override;

    // --- what is shown
    TNXHbox* TextBox() const;
    TNXHtesto* PageInstance() const { return m_instance; }
    TNXHtesto* StoredPage() const { return m_storedPage; }
    int32_t StoredPageIndex() const { return m_storedIndex; }
    bool NewPage() const { return m_newPage; }
    bool Stored() const { return m_stored; }
    // Names the stored page only while its page instance is being built.
    TNXHtesto* PageBeingLoaded() const { return m_loading; }
    TNXHsfondo* Background() const;

    // --- anchors and automatic actions (registered by their panels)
    void AddAnchor(QWidget* panel);
    void RemoveAnchor(QWidget* panel);
    int NextAnchorNumber() const;
    bool HasAnchors() const { return !m_anchors.empty(); }
    bool GoToAnchor(int number);
    // The text box of the page (its own or a table cell's) whose text
    // holds the object; nil when none does.
    TNXHbox* BoxHoldingObject(const TNXHoggetto* object) const;
    void AddAutoAction(QWidget* panel);
    void RemoveAutoAction(QWidget* panel);
    void RunAutoActions();

    // --- floating objects
    void AddFloatingObject(TNXHoggetto* object);
    void AddHeaderFooterFloatingObject(TNXHoggetto* object);
    void BringObjectToFront(TNXHoggetto* object);
    void SendObjectToBack(TNXHoggetto* object);
    // The object's place in the page's order of floating objects (the last
    // lies on top); -1 when it floats not on this page.
    int FloatingIndex(const TNXHoggetto* object) const;
    // Puts a floating object back at a place of the order and stacks the
    // controls as the order has them.
    void MoveFloatingObject(TNXHoggetto* object, int index);
    const std::vector<TNXHoggetto*>& FloatingObjects() const { return m_floating; }
    const std::vector<TNXHoggetto*>& HeaderFooterFloatingObjects() const { return m_headerFooterFloating; }
    void ResizeFloatingObjects(int width, int height) override;
    void WriteFloatingObjects(TStream& stream) override;
    void ReadFloatingObjects(TMemoryStream& stream, QWidget* box) override;
    void AttachFloatingObjects() override;
    void FreeFloatingObjects();

    // --- embedded page views (independent frames on the page)
    void AddEmbeddedView(QWidget* view);
    void RemoveEmbeddedView(QWidget* view);
    void RefreshEmbeddedViews();
    QObject* FindFrameInEmbeddedViews(const std::string& name);
    int EmbeddedViewCount() const { return static_cast<int>(m_embeddedViews.size()); }

    // The named embedded objects of the given type, as the frame's name
    // and "." (outside the top frame) followed by the object's name.
    void GetNamedObjects(uint8_t type, std::vector<std::pair<std::string, TNXHoggetto*>>& list);

    // --- find and spelling: the timer and thread hooks that the page's
    // spell check fills in. Tag -1: no check pending.
    void ScheduleSpellCheck(int mode) override;
    void ScheduleRespell() { ScheduleSpellCheck(1); }
    void StopSpellThread() override;
    void WaitSpellThread();
    int PendingSpellMode() const { return m_spellMode; }
    uint8_t SearchOptions() const { return m_searchOptions; }

    // --- find (uNXHpag_find.cpp)
    // Starts a walk over the text box's paragraphs and takes the search
    // options from the page view.
    bool PrepareSearch();
    // The next find starts in the box at the second place's character.
    bool SetSearchStart(TNXHbox* box, TNXHcharPos start, TNXHcharPos second);
    // Finds the text from where the walk stands, selects it (or, when not
    // found, places an empty selection at the start of the last paragraph
    // searched) and ends the walk. True when found.
    bool FindText(const std::string& text);
    // The first place from `from` on where `what` occurs in `text` under
    // the options (bit 0 whole words, bit 1 match case), capitals ignored
    // as the code page has them; -1 when none.
    static int MatchInText(const std::string& text, const std::string& what, int from, uint8_t options,
                           int codePage);
    // How many places of the page's text (its paragraphs and table cells,
    // without header and footer) hold the text, capitals ignored and places
    // that overlap counted each: no find over the page, from wherever it
    // starts and whatever the options, has more hits than that.
    int CountMatches(const std::string& what);
    // The text of the next paragraph of the walk (empty for a header or
    // footer paragraph unless mode is 5); false when the walk is done.
    bool NextParagraphText(int mode, std::string& text);

    // --- the background spell check (uNXHpag_spell.cpp)
    // The spell timer's event: starts a check of the pending mode.
    void SpellTimerFired();
    // A check's thread is running for the page.
    bool SpellThreadRunning() const { return m_spellThread != nullptr; }

    // --- the spell dialog's hand-off (uNXHpag_spell.cpp): the dialog
    // calls these as its events once PrepareSpellCheck has started a walk.
    void PrepareSpellCheck();
    // The next non-empty paragraph (header and footer included) and the
    // offset the check starts after; empty text at the end.
    void SpellDialogNextParagraph(std::string& text, int& offset);
    // Selects a misspelled word of the paragraph last handed out.
    void SpellDialogMisspelling(int start, int length);
    // Replaces characters of that paragraph as one undo step.
    void SpellDialogTextChange(int start, int length, const std::string& text);
    void SpellDialogEnd();
    // The host the spelling dialog checks this page through: the four
    // calls above, dropped once the page is gone.
    std::unique_ptr<TKoSpellHost> SpellDialogHost();

    // --- TPageSurfaceServices
    int ClientWidth() const override;
    int ClientHeight() const override;
    int OuterWidth() const override { return width(); }
    int HorzRange() const override { return m_horzRange; }
    void SetHorzRange(int range) override;
    int HorzPosition() const override;
    void SetHorzPosition(int position) override;
    int VertRange() const override { return m_vertRange; }
    void SetVertRange(int range) override;
    int VertPosition() const override;
    void SetVertPosition(int position) override;
    TNXHoggetto* GetIndexedControlObject(int controlNumber) override;
    TNXHoggetto* ResolveId(int id) override;
    int32_t PageLocalId(TNXHoggetto& object) override;
    int32_t AddPageLocalLink(TNXHoggetto& link) override;
    // The page instance shown: the controls on the page resolve their
    // link ids through it and hand it the links made for them.
    TNXHtesto* PageObject() const override { return m_instance; }
    TNXHundoIndiciList* ControlNumbering() override { return m_numbering.get(); }
    int32_t NumberInView() const override { return m_numberInView; }
    bool Modified() const override { return m_modified; }
    void SetModified(bool on) override { m_modified = on; }
    TNXHpage* ControlPage() override { return this; }

    // Both scroll bars, for the frame and for tests.
    QScrollBar* HorzScrollBar() const { return m_hbar; }
    QScrollBar* VertScrollBar() const { return m_vbar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TNXHset* Book();
    // Lays the scroll bars out and puts the text box over the whole range,
    // shifted by the scroll positions.
    void Realign();
    void ScrollBarMoved();
    // A scroll the user made, with the wheel or a scroll bar.
    void ScrolledByUser();
    TNXHoggetto* ObjectOfControl(QObject* control) const;
    bool AutoActionNavigates(TNXHoggetto& marker);
    // The page-object side of showing, storing and closing.
    void BuildInstance(TNXHtesto& stored);
    void MakeTextBox();
    void HoldTextWithoutControls();
    void StoreInstanceAt(int32_t index, bool changed);
    void FreeInstance();

    std::unique_ptr<TNXHundoIndiciList> m_numbering;
    bool m_stored = false;
    bool m_givenUp = false;
    std::vector<TNXHoggetto*> m_floating;
    std::vector<TNXHoggetto*> m_headerFooterFloating;
    std::vector<QPointer<QWidget>> m_anchors;
    std::vector<QPointer<QWidget>> m_autoActions;
    std::vector<QPointer<QWidget>> m_embeddedViews;
    bool m_threadEnded = false;
    QTimer* m_spellTimer = nullptr; // child; absent in the reading program
    int m_spellMode = -1;
    uint8_t m_searchOptions = 0;
    int32_t m_searchStart[4] = {0, 0, 0, 0};
    bool m_searchStartSet = false;
    // the paragraph walk of find and spell checking
    std::unique_ptr<TNXHpar> m_rootWalker;
    TNXHpar* m_currentWalker = nullptr; // inside m_rootWalker's tree
    TParagraphBox* m_walkBox = nullptr; // box of the paragraph last handed out
    int32_t m_walkIndex = -1;
    int32_t m_searchedIndex = -1;
    // the background spell check
    std::shared_ptr<TKoSpellThread> m_spellThread;
    std::shared_ptr<TSpellCallTarget> m_spellTarget; // where its calls run
    QPointer<TNXHbox> m_misspellingBox;
    QPointer<TNXHbox> m_changeBox;
    void StartSpellThread();
    std::string NextSpellParagraph(TParInfoForThread& info);
    void SpellMisspelling(TParInfoForThread& info, int position, int length);
    void SpellParagraphDone(TParInfoForThread& info);
    void SpellThreadEnded(TParInfoForThread& info);
    TNXHtesto* m_loading = nullptr;
    QPointer<TNXHsfondo> m_background;
    int32_t m_storedIndex = -1;
    TNXHtesto* m_storedPage = nullptr;          // the book's
    TNXHtesto* m_instance = nullptr;            // ours until stored
    std::unique_ptr<TNXHtesto> m_ownedInstance; // set while unregistered
    int32_t m_instanceIndex = -1;               // its slot once stored
    QPointer<TNXHbox> m_box;
    uint8_t m_scrollMode = 3;
    bool m_newPage = false;
    // The record of a new page as it was shown: a new page left unedited
    // and with its record as it came is not made a page of the book.
    std::string m_newPageRecord;
    bool m_framesOnly = false;
    bool m_modified = false;
    bool m_animated = true;
    bool m_readOnly = false;
    // The page shown was editable for a while (undo steps may name it).
    bool m_editedWhileShown = false;
    // The page holds an object without control: its box is read-only.
    bool m_textHeld = false;
    TPageViewServices* m_pageView = nullptr;
    int32_t m_numberInView = -1;
    QPointer<QMenu> m_popup;

    TWheelSteps m_wheel;
    QScrollBar* m_hbar; // children
    QScrollBar* m_vbar;
    int m_horzRange = 0;
    int m_vertRange = 1024;
    bool m_horzVisible = true;
    bool m_vertVisible = true;
    bool m_realigning = false;
};
