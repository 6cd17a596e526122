#pragma once
// The page view as the book model and the text engine reach it. The page
// view subsystem implements these; the page surface hands its page view to
// the controls placed on it.

#include <QtCore/qcontainerfwd.h>

#include <cstdint>

class QMenu;
class QObject;
class QWidget;
class TKoSpellChecker;
class TNXHoggetto;
class TNXHset;
class TNXHundoIndiciList;

class TPageViewServices {
public:
    virtual ~TPageViewServices() = default;
    // A control on the view's page was selected for editing. Null when the
    // selected control is one the view does not keep as its selection (a
    // picture zone, a table).
    virtual void DoEditStart(QWidget* control) = 0;
    // The control's editing ended (null as above).
    virtual void DoEditStop(QWidget* control) = 0;
    // The view shows the boundaries of text boxes (tables and cells).
    virtual bool ShowBoundaries() const { return false; }
    // The view's pages are read, not edited.
    virtual bool ReadOnly() const { return false; }

    // The book the view shows; objects made on its pages belong to it.
    virtual TNXHset* LinkedNXHset() const { return nullptr; }
    // The view's number in its book's numbering of page views; -1 none.
    virtual int32_t ControlNumber() const { return -1; }
    // The view's numbering of the page surfaces it has shown.
    virtual TNXHundoIndiciList* PageSurfaceNumbering() { return nullptr; }
    // Set when a page the view stored had changed.
    virtual bool Modified() const { return false; }
    virtual void SetModified(bool /*on*/) {}
    // A page left in the view is stored into the book (else dropped).
    virtual bool SaveOnExit() const { return true; }
    // The pages run their automatic actions (reading and preview).
    virtual bool ActivePreview() const { return false; }
    // Search options: bit 0 whole words, bit 1 match case.
    virtual uint8_t SearchOptions() const { return 0; }
    // Follows a link object after the present event (a queued call).
    virtual void PostLink(QObject* /*sender*/, TNXHoggetto* /*link*/) {}
    // Makes a control the view's selected control (nil forgets it).
    virtual void SelectControl(QWidget* /*control*/) {}

    // --- what the on-page controls ask of their view
    // The view's selected control; nil when none.
    virtual QWidget* SelectedControl() const { return nullptr; }
    // The popup menu of inactive controls (objects of a header or footer
    // page) while the page is edited; nil when the view has none.
    virtual QMenu* PopupInactive() const { return BoxMenu(TBoxMenu::Inactive); }

    // --- what the page surface and its text box tell the view
    // A box loaded or moved: the owner follows it with its ruler.
    virtual void DoRulerPosChanged(QWidget* /*box*/) {}
    // In frame editing, the frame becomes the selected one.
    virtual void SelectFrame(QWidget* /*frame*/) {}

    // --- undo
    // Every frame rebuilds the text of the page it shows, so that changed
    // pictures and styles take effect.
    virtual void RebuildAllPages() {}
    // The control that was selected before an undo (the main window sets
    // it before it undoes; a table step reads it).
    virtual QWidget* SelectedBeforeUndo() const { return nullptr; }

    // --- typing
    // Straight quotes typed into the view's text boxes become typographic.
    virtual bool AutoEngQuote() const { return false; }

    // --- spelling
    // Misspelled words are marked in the background while the author writes.
    virtual bool AutoSpellCheckOn() const { return false; }
    // The speller the view's pages check with; nil when none is linked.
    virtual TKoSpellChecker* PageSpellChecker() const { return nullptr; }
    // The view is switching between editing and preview.
    virtual bool SwitchingPreview() const { return false; }

    // --- pasting
    // Pasted plain text keeps its lines as paragraphs of the style "Code".
    virtual bool WrapperMode() const { return false; }
    // A paste added a style entry to the book.
    virtual void DoAddStyle() {}
    // --- what the keyboard and the mouse of a text box tell the view
    // A character was typed into one of the view's boxes.
    virtual void NoteKeyPressed() {}
    // The box whose selection the view keeps: the one kept before loses its
    // selection; a box is kept only while the view is read-only.
    virtual void SwitchSelectionBox(QWidget* /*box*/) {}
    // A click on read-only text that hit no link (the view's own click).
    virtual void DoClick() {}
    // Links are handed to the view only while it is enabled.
    virtual bool Enabled() const { return true; }
    // The link object the link menu of a box acts on.
    virtual void SetPopupLink(TNXHoggetto* /*link*/) {}

    // --- context menus, pasted pictures and dropped files of a text box
    enum class TBoxMenu {
        Spell,    // suggestions for a misspelled word
        SpecLink, // a command link's
        GenLink,  // a page, internet or file link's
        Drop,     // "&Mover", "&Copiar", "-", "&Anular" for a selection dropped with the right button
        Inactive, // header and footer text, and the objects of a header or footer page, while the page is edited
    };
    // Nil when the view has no such menu.
    virtual QMenu* BoxMenu(TBoxMenu /*which*/) const { return nullptr; }
    // A picture object of the book made from the clipboard's picture for
    // the control; stays nil when the view makes none.
    virtual void DoImageFromClip(QObject* /*control*/, TNXHoggetto*& /*object*/) {}
    // Files dropped on a text box; the box is nil for a read-only or
    // inactive one. The owner opens or imports them.
    virtual void DoDropFile(const QStringList& /*files*/, QObject* /*box*/) {}
    // The spelling dialog runs over the box's page from a character place.
    virtual void CheckSpellingFrom(QWidget* /*box*/, int /*paragraph*/, int /*character*/) {}
    // The focus goes back to the control the view keeps as its active one.
    virtual void Refocus() {}
};

// What a page surface offers the controls on it: the page view it belongs to.
class TPageViewHolder {
public:
    virtual ~TPageViewHolder() = default;
    // Null while the surface is not shown in a page view.
    virtual TPageViewServices* GetFrameSet() = 0;
};
