#pragma once
// The rich text box control and its caret. The box's text, layout and
// ranges live in its model (TNXHboxModel); the widget turns Qt events into
// calls on the model and shows what it lays out.
#include "book/uNXHundo.h"
#include "textengine/uDragCustomControl.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag_paint.h"
#include "textengine/uNXHtextPos.h"
#include "textengine/uNXHtextPos_select.h"

#include <QPoint>
#include <QPointer>
#include <QtCore/qcontainerfwd.h>

#include <functional>
#include <memory>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QImage;
class QMenu;
class QTimer;
class TNXHbox;
class TNXHTextAttributes;
class TNXHParaAttributes;
class TPageSurfaceServices;
class TQtTextMeasurer;
class TStream;
class TTextCanvas;
struct TRect;

// The caret of a text box: it remembers a text place, sits over it three
// pixels wide and one line high, and blinks. The box draws it in its paint
// pass while it is in its drawn phase. All carets share one 500 ms timer,
// which serves the caret shown last. The reading program never draws or
// blinks a caret; placing and scrolling work the same.
class TNXHcursor : public TKoTransCustomControl {
    Q_OBJECT
public:
    explicit TNXHcursor(TNXHbox* box);
    ~TNXHcursor() override;

    // Shows or hides the caret; shown with `scroll`, the page brings it
    // into view.
    void SetCaretVisible(bool visible, bool scroll = true);
    bool Shown() const { return m_shown; }
    bool BlinkOwner() const { return m_blinkOwner; }
    // The caret is drawn now (the visible half of a blink).
    bool Drawn() const { return m_drawn; }
    int KeepInViewTicks() const { return m_keepInView; }
    const TNXHtextPos& Place() const { return m_place; }

    TNXHcharPos GetPosition() const;
    // Stores the place without drawing or scrolling.
    void SetPosition(const TNXHtextPos& place) { m_place = place; }
    void MoveTo(TNXHtextPos place) { PlaceAt(place, true); }
    void MoveToRef(const TNXHtextPos& place) { PlaceAt(place, true); }
    void PlaceAt(TNXHtextPos place, bool scroll);
    void EnsureVisible();
    // The user has scrolled the view: the next blinks leave it where he
    // put it.
    void StopKeepingInView() { m_keepInView = 0; }
    void ScrollIntoView();
    void ScrollToTop();
    // One blink step: the caret flips between drawn and erased.
    virtual void InvertCaret();
    void BlinkTick();

    // The program-wide blink timer; null until a caret was first shown.
    static QTimer* BlinkTimer();

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void Erase();

    TNXHbox* m_box;
    bool m_blinkOwner = false;
    bool m_shown = false;
    bool m_drawn = false;
    int m_keepInView = 0;
    TNXHtextPos m_place;
};

class TNXHbox : public TDragCustomControl, private TBoxView, public TUndoNumbered {
    Q_OBJECT
public:
    // A box measures with the given measurer, or with the program's Qt
    // measurer.
    explicit TNXHbox(QWidget* parent = nullptr, TNXHset* book = nullptr, TTextMeasurer* measurer = nullptr);
    ~TNXHbox() override;

    TNXHboxModel& Model() { return *m_model; }
    const TNXHboxModel& Model() const { return *m_model; }
    TNXHcursor& Caret() { return *m_caret; }
    TNXHcursor& DropCaret() { return *m_dropCaret; }

    void SetPage(TPageSurfaceServices* page);
    TPageSurfaceServices* Page() const { return m_model->Page(); }
    bool IsObjectBox() const { return m_model->IsObjectBox(); }

    // --- the controls of embedded objects (uNXHbox_objects.cpp)
    // Selects the one-character anchor of an embedded control and focuses
    // the box; false when the control's object is not in the box's text.
    bool SelectObject(QWidget* control);
    // The place of the anchor character of a control (or, without one, of
    // an object); paragraph -1 when it is not in the box's text.
    TNXHtextPos FindObjectPosition(const QWidget* control, const TNXHoggetto* object) const;
    // Where the layout puts a control that stands in the text (its
    // top-left corner, box coordinates), painted yet or not; false for a
    // control the text does not hold.
    bool LaidOutPlaceOf(const QWidget* control, QPoint& at) const;
    // The screen point of the last press on the box or on a control in it:
    // where a drag of its text or of an embedded object starts from.
    QPoint DragOrigin() const { return m_dragOrigin; }
    void SetDragOrigin(const QPoint& screenPoint) { m_dragOrigin = screenPoint; }
    // A drag of the selection (an embedded object dragged like a
    // character) runs from BeginDrag until EndDrag.
    bool Dragging() const { return m_dragging; }
    void BeginDrag() { m_dragging = true; }
    void EndDrag() { m_dragging = false; }

    // --- appearance. Each setter does nothing when the value stays;
    // otherwise it stores it and repaints the box (colour and picture only
    // once the box has a parent).
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    TColor BackColor() const { return m_background; }
    void SetBackColor(TColor colour);
    TNXHoggetto* BackPicture() const { return m_model->BackgroundPicture(); }
    void SetBackPicture(TNXHoggetto* picture);
    // Bit 1: one picture instead of tiles; bit 0: the picture stays fixed
    // in the view while the page scrolls.
    uint8_t BackPictureMode() const { return m_backPictureMode; }
    void SetBackPictureMode(uint8_t bits);
    // Lines of the sunken frame of a table or cell.
    int32_t BoundaryWidth() const { return m_boundaryWidth; }
    void SetBoundaryWidth(int32_t lines) { m_boundaryWidth = lines; }

    // The graphic of a picture object, as the book's picture cache holds
    // it; the picture unit registers it when the program starts. Without
    // it, or when it answers null, a background picture has no graphic.
    using TPictureSource = std::function<const QImage*(TNXHoggetto& picture)>;
    static void SetPictureSource(TPictureSource source);

    // The selection the paint pass highlights; null when nothing is
    // selected.
    const TPaintSelection* PaintSelection() const { return m_hasPaintSelection ? &m_paintSelection : nullptr; }
    void SetPaintSelection(const TPaintSelection& selection);
    void ClearPaintSelection();

    // Paints the rectangle of the box on the canvas: background, boundary,
    // and every paragraph that meets it. Nothing inside an update.
    void PaintRect(TTextCanvas& canvas, const TRect& clip);
    // For a cell box: the paragraph of the holding box that anchors the
    // table is painted again at once (first in the holding box's own
    // holder when that is a cell too).
    void RepaintInParent();

    void BeginUpdate() { m_model->BeginUpdate(); }
    void EndUpdate() { m_model->EndUpdate(); }

    void SetBounds(int left, int top, int width, int height) override;
    TPageViewServices* GetFrameSet() override;
    void SetReadOnly(bool on) override;
    void FocusGained() override;
    void FocusLost() override;
    void focusInEvent(QFocusEvent* event) override;
    bool IsOpaque() const override;
    // Whether the pointer stands on a control laid over the box.
    bool PointerOnLaidControl() const;

    // Scrolls the page so that a rectangle of a control (in that control's
    // coordinates) comes into view.
    void ScrollRectIntoView(QWidget* control, int x, int y, int height, int width);
    // The caret is placed again at its character place.
    void RefreshCaretPosition();
    // After a drop into a cell box: the table is laid out again in its
    // host once the present event is done, and the box takes the focus
    // when asked.
    void PostCellDropped(bool takeFocus);

    // --- places and selection (uNXHtextPos_box.cpp)
    // The box that shows a model (a table's cell), or nil.
    static TNXHbox* BoxOf(TParagraphBox* model);
    TTextNavigator& Navigator() { return m_nav; }
    const TTextNavigator& Navigator() const { return m_nav; }
    const TTextSelection& Selection() const { return m_selection; }
    TTextSelection& Selection() { return m_selection; }
    void SetSelection(TNXHcharPos from, TNXHcharPos to);
    void StoreSelection(TNXHcharPos from, TNXHcharPos to) override;
    void SelectAll();
    void ClearSelection();
    void HideSelection();
    void ShowSelection();
    bool IsSelectionShown() const { return m_selection.shown; }
    const TNXHtextPos& GetOrderedStart() const { return m_selection.OrderedStart(); }
    const TNXHtextPos& GetOrderedEnd() const { return m_selection.OrderedEnd(); }
    TNXHcharPos GetSelStart() const;
    TNXHcharPos GetSelEnd() const;
    bool IsInSelection(TNXHcharPos place) const { return m_selection.IsInSelection(m_nav, place); }
    int LineSelectionState(int paragraph, int line, TNXHcharPos end, TNXHcharPos start) const
    {
        return m_nav.LineSelectionState(paragraph, line, end, start);
    }
    void SaveSelectionState(TStream& stream) const;
    void RestoreSelectionState(TStream& stream);
    int32_t SelectLinkAtCaret();
    void MoveCaretNext();
    void CaretLineUp();
    void CaretToStart();
    void FocusAtStart();
    void FocusWithCaret();
    // Repaints the characters between two places, through transparent
    // parents or on the box alone.
    void InvalidateRange(const TNXHtextPos& a, const TNXHtextPos& b, bool throughParents);
    // Acts on the edge a caret movement met: enters the table it ran into,
    // moves to the neighbour cell, or leaves the table at its edge. Codes
    // 1 to 4 are cleared in a box that is not a cell.
    void CrossTableBoundary();
    // The caret to a place, with scrolling.
    void MoveCaretTo(const TNXHtextPos& place);

    // --- the page text (uNXHbox_stream.cpp)
    // Loads the box from its page object: the page's floating objects, then
    // the paragraphs between those of the header and footer pages (either
    // may be nil). The caret goes hidden to the start of the text and the
    // page and its view count as unchanged.
    void LoadFromTextObject(TNXHoggetto& page, TNXHoggetto* header, TNXHoggetto* footer);
    // Writes the page's floating objects and the editable paragraphs into
    // the page object's text stream, ended by one 0 byte (format 2).
    void SaveToTextObject(TNXHoggetto& page);
    // Set when the page text could not be read (an older text format, or
    // markup of which nothing could be read): the box is empty, and the
    // page's stored text must not be replaced by it.
    bool TextUnreadable() const { return m_textUnreadable; }
    // The editable paragraphs in the stored form.
    void WriteParagraphs(TStream& stream);
    // The whole text as plain text; the selection and caret stay.
    std::string GetPlainText();
    // The background record: the colour, then the background picture
    // object when there is one. Reading an empty record changes nothing;
    // a picture equal to one of the book is taken from the book.
    void WriteBackground(TMemoryStream& stream) const;
    void ReadBackground(TMemoryStream& stream);

    // --- the clipboard (uNXHbox_clip.cpp)
    // Copy puts the selection on the clipboard in the program's own format,
    // as RTF and as text (only as text in a wrapper view); paste takes the
    // first of the program's own data, a picture, RTF or text. The reading
    // program only copies.
    virtual void CopyToClipboard();
    virtual void PasteFromClipboard();
    virtual void CutToClipboard();

    // --- undo
    // The box's number in its page's numbering, given on first use.
    int32_t GetUndoIndex() override;
    void SetUndoIndex(int32_t number) override { m_undoIndex = number; }
    // Sets the page view's and the page's modified flags (only the page's
    // in the reading program).
    void MarkModified() override;
    void ClearTextSelection() override { ClearSelection(); }
    // After an undo step: the caret shows again where nothing is selected,
    // and a focused box is the view's selected control again.
    void RefreshEditState();

    // --- text commands (uNXHTextAttributes.h)
    // Nil inside an update.
    TNXHTextAttributes* GetTextAttributes();

    // --- paragraph formatting commands (uNXHTextAttributes.h)
    // Nil inside an update and in the reading program.
    TNXHParaAttributes* GetParaAttributes();
    // --- keyboard and mouse (uNXHbox_keys.cpp, uNXHbox_mouse.cpp)
    // Clears the selection, hides the caret and hands the object the page
    // resolves the id to (nil when it resolves nothing) to an enabled page
    // view, which follows it after the present event.
    void FollowLinkId(int32_t id);
    // The link of the character at the place given, or at the caret: web and
    // mail addresses open with the desktop's handler in an editable box;
    // every other link goes to the page view.
    void FollowLinkAtCaret(const TNXHtextPos* at = nullptr);
    // The link under the mouse whose description the hint shows; -1 none.
    int32_t HoveredLinkId() const { return m_hoveredLink; }
    // The screen point of the last mouse release on the box.
    QPoint LastReleasePoint() const { return m_lastRelease; }
    // A double click marks itself; the next release selects the word or
    // follows the link under it.
    void DblClick() override;
    // What the keys and the mouse ask of the clipboard, the context menus
    // and the dragging of text; the units of those provide it. Kinds of
    // menu: 0 the box's own, 1 a command link's, 2 a page, internet or file
    // link's; place is where the release hit.
    virtual void ShowContextMenu(int kind, const TNXHtextPos& place, Qt::MouseButton button);
    // The menu a right click at the caret opens (on a selection, the text's
    // own; on a link of an editable box, the link's), under the caret.
    bool PopupFromKeyboard() override;
    // Starts dragging the selection; the drag runs until the mouse is
    // released (or Escape is pressed).
    virtual void DragSelection();
    // Starts dragging the anchor character of an embedded control that the
    // control has just selected (SelectObject), with the left button and
    // the keys held: the box takes the mouse from the control, so that the
    // moves and the release reach the drag.
    void DragSelectedObject(Qt::KeyboardModifiers modifiers);
    // Some box's text (or embedded object) is being dragged.
    static bool AnyTextDrag();
    // A drop made with the right button waits for the choice in its menu.
    static bool DropChoicePending();

    // --- context menus (uNXHbox_menus.cpp)
    // The misspelled word the spelling menu was last made for: its
    // paragraph (-1 none), its characters [start, end) and its bytes.
    struct TMisspelling {
        int32_t paragraph = -1;
        int32_t start = 0;
        int32_t end = 0;
        std::string word;
    };
    const TMisspelling& Misspelling() const { return m_misspelling; }

    // --- dragging text within and between boxes (uNXHbox_drag.cpp)
    // A box under the mouse while another box's text (or its own) is
    // dragged: accept tells whether a drop there would be taken.
    void DragOver(QObject* source, const QPoint& point, bool& accept);
    // The dragged text dropped at a point of the box.
    void DragDrop(QObject* source, const QPoint& point);
    void DoStartDrag() {}
    void DoEndDrag();
    // An editable, active box: the only kind that takes dropped text.
    bool TakesDrops() const;
    // The drag started by DragSelection is running.
    bool TextDragRunning() const { return m_textDrag; }
    // Ends a running drag without a drop.
    void CancelTextDrag();
    // Files dropped from the desktop at a point of the box (the files'
    // whole paths, in order).
    void DropFiles(const QStringList& files, const QPoint& point);

protected:
    bool IsTextBox() const override { return true; }
    void paintEvent(QPaintEvent* event) override;
    // --- keyboard and mouse
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // --- files dropped from the desktop (uNXHbox_drag.cpp)
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // --- TBoxView
    void ApplyBounds(int left, int top, int width, int height) override;
    void InvalidateRect(int left, int top, int right, int bottom) override;
    void InvalidateAll() override;
    void ParkControl(TNXHoggetto& object) override;
    void AdoptControl(TNXHoggetto& object) override;
    void RefreshCaret() override { RefreshCaretPosition(); }
    void ShowCaretIfEditing() override;
    void BoundsChanged() override {}
    QWidget* ViewWidget() override { return this; }
    void EnterTable(int tableParagraph, TBoundary code);

    std::unique_ptr<TNXHboxModel> m_model;
    TNXHcursor* m_caret;     // child of the box
    TNXHcursor* m_dropCaret; // child of the box
    TNXHcharPos m_caretChar;
    // The focus came with a press on a control laid over the box, on its
    // way to that control: the caret stays out of the page's scrolling.
    bool m_focusOnWayToControl = false;
    bool m_transparent = false;
    TColor m_background = 0xF0F0F0;
    uint8_t m_backPictureMode = 0;
    int32_t m_boundaryWidth = 0;
    bool m_hasPaintSelection = false;
    TPaintSelection m_paintSelection;
    // Kept for painting, so that its width tables fill once.
    std::unique_ptr<TQtTextMeasurer> m_paintMeasurer;
    TTextNavigator m_nav{*m_model};
    TTextSelection m_selection;
    QPoint m_dragOrigin;
    bool m_dragging = false;
    int32_t m_undoIndex = -1;
    bool m_textUnreadable = false;
    std::unique_ptr<TNXHTextAttributes> m_textAttributes;
    // Made on first use.
    std::unique_ptr<TNXHParaAttributes> m_paraAttributes;

    // --- keyboard and mouse
    // A typed character in Unicode: the book's byte for it is typed, and a
    // character the book's code page lacks is refused.
    void TypeCharacter(char32_t ch);
    void KeyDownEditable(QKeyEvent* event);
    bool KeyDownReadOnly(QKeyEvent* event);
    void MoveByKey(int key, bool ctrl, bool shift);
    void ForwardDelete();
    void HandleDoubleClickRelease(const QPoint& point);
    void Hover(const TNXHtextPos& place, const QPoint& point);
    // The place before or after the hit character, whichever edge the
    // middle of pixel column x is nearer to.
    TNXHtextPos NearestEdge(const TNXHtextPos& hit, int x);
    // The box's pixel under the pointer of a mouse event: the one that
    // holds the middle of the screen pixel the pointer stands on. On a
    // scaled screen the pointer moves by screen pixels, each smaller than
    // the box's, and text, selection and clicks must agree on which
    // character a screen pixel shows.
    QPoint PixelPoint(const QMouseEvent& event) const;
    void ClickWithoutSelection(const QPoint& point, Qt::MouseButton button);
    QPoint m_pressPoint;
    uint8_t m_pressKind = 0;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    Qt::KeyboardModifiers m_dragShift;
    bool m_dblClickPending = false;
    bool m_dblClickAfterLink = false;
    bool m_noMouseDownYet = true;
    int32_t m_hoveredLink = -1;
    QPoint m_lastRelease;

    // --- context menus and dragging text
    bool FindMisspelling(const TNXHtextPos& place);
    QMenu* MakeSpellMenu();
    void SpellMenuChosen(int tag);
    void ReplaceMisspelling(const std::string& suggestion);
    void DragMoveTo(const QPoint& globalPoint);
    void FinishTextDrag(const QPoint& globalPoint);
    void EndTextDrag();
    void AutoScrollTo(const QPoint& point);
    void ShowDropMenu(const QPoint& globalPoint);
    // Moves (or copies) the source's selection to the drop place.
    void DropText(bool copy);
    TMisspelling m_misspelling;
    bool m_textDrag = false;
    bool m_insideDragOver = false;
    TNXHtextPos m_dropPlace;
    QPointer<TNXHbox> m_dragSource;
    QPointer<TNXHbox> m_dragTarget;
    QPointer<QObject> m_dropMenuBinding;
};
