#pragma once
// What a text box uses of the page surface it sits on: the surface's client
// area and scroll ranges, its own automatic range, the background spell
// check and the floating objects. The page surface implements it.
#include "book/uPageViewServices.h"

class QMenu;
class QWidget;
class TMemoryStream;
class TNXHoggetto;
class TNXHtesto;
class TStream;
class TNXHpage;
class TNXHundoIndiciList;

class TPageSurfaceServices : public TPageViewHolder {
public:
    // The client area, and the whole width (a vertical scroll bar included).
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual int OuterWidth() const = 0;

    virtual int HorzRange() const = 0;
    virtual void SetHorzRange(int range) = 0;
    virtual int HorzPosition() const = 0;
    virtual void SetHorzPosition(int position) = 0;
    virtual int VertRange() const = 0;
    virtual void SetVertRange(int range) = 0;
    virtual int VertPosition() const = 0;
    virtual void SetVertPosition(int position) = 0;

    // The surface's own scroll range follows its children unless held.
    virtual void SuspendAutoScroll() {}
    virtual void ResumeAutoScroll() {}

    virtual void StopSpellThread() {}
    virtual void ScheduleSpellCheck(int /*delay*/) {}
    virtual void ResizeFloatingObjects(int /*width*/, int /*height*/) {}

    // The floating objects of the page text stream: written before the
    // paragraphs, read back ahead of them into the surface's list (the box
    // is the text box they are read for), and shown once the text is in.
    virtual void WriteFloatingObjects(TStream& /*stream*/) {}
    virtual void ReadFloatingObjects(TMemoryStream& /*stream*/, QWidget* /*box*/) {}
    virtual void AttachFloatingObjects() {}

    // The stored object of the control registered under a number in the
    // page's numbering, and an id as the page object resolves it; nil when
    // they name nothing.
    virtual TNXHoggetto* GetIndexedControlObject(int /*controlNumber*/) { return nullptr; }
    virtual TNXHoggetto* ResolveId(int /*id*/) { return nullptr; }

    // The numbering of the surface's text boxes, tables, cells and
    // on-page controls; nil for a surface that numbers nothing.
    virtual TNXHundoIndiciList* ControlNumbering() { return nullptr; }
    // The surface's number in its page view's numbering; -1 none.
    virtual int32_t NumberInView() const { return -1; }
    // Set by every undo step recorded on the page.
    virtual bool Modified() const { return false; }
    virtual void SetModified(bool /*on*/) {}

    // --- what the on-page controls ask of their surface
    // The page object the surface shows; nil when none.
    virtual TNXHtesto* PageObject() const { return nullptr; }
    // The modes the surface's controls take when they are made.
    virtual bool ReadOnly() const { return false; }
    virtual bool Animated() const { return false; }

    // --- undo
    // The surface as the page whose controls objects make (the page view
    // subsystem's page surface answers itself); nil when it makes none.
    virtual TNXHpage* ControlPage() { return nullptr; }

    // --- what the text commands ask of the page
    // The id under which the page instance shown refers to an object (a
    // page-local id where it keeps a local copy); -1 when it cannot say.
    virtual int32_t PageLocalId(TNXHoggetto& /*object*/) { return -1; }
    // The page instance keeps a local copy of a new command link; its
    // page-local id, -1 when the page keeps no links.
    virtual int32_t AddPageLocalLink(TNXHoggetto& /*link*/) { return -1; }

    // --- context menu
    // The menu a text box on the surface shows as its own; nil when none.
    virtual QMenu* PopupMenu() const { return nullptr; }
};
