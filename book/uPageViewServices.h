#pragma once
// The page view as the book model and the text engine reach it. The page
// view subsystem implements these; the page surface hands its page view to
// the controls placed on it.

class QWidget;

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
};

// What a page surface offers the controls on it: the page view it belongs to.
class TPageViewHolder {
public:
    virtual ~TPageViewHolder() = default;
    // Null while the surface is not shown in a page view.
    virtual TPageViewServices* GetFrameSet() = 0;
};
