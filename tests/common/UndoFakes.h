#pragma once
// A page view and a page surface as small as the undo list needs them:
// each numbers itself in the numbering above it (the book's numbering of
// views, the view's numbering of pages) and keeps its modified flag, so
// that undo steps can record paths of numbers and find their controls
// again.
#include "book/uNXHundo.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"

#include <QWidget>

#include <functional>

namespace undofake {

class UndoView : public QWidget, public TPageViewServices {
public:
    explicit UndoView(TNXHset& book) : m_book(&book) { number = book.ViewNumbering().AddControl(this); }
    void DoEditStart(QWidget*) override {}
    void DoEditStop(QWidget*) override {}
    TNXHset* LinkedNXHset() const override { return m_book; }
    int32_t ControlNumber() const override { return number; }
    TNXHundoIndiciList* PageSurfaceNumbering() override { return &pages; }
    bool Modified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }
    void RebuildAllPages() override { ++rebuilds; }

    int32_t number = -1;
    TNXHundoIndiciList pages;
    bool modified = false;
    int rebuilds = 0;

private:
    TNXHset* m_book;
};

class UndoPage : public QWidget, public TPageSurfaceServices {
public:
    explicit UndoPage(UndoView& view) : QWidget(&view), m_view(&view) { number = view.pages.AddControl(this); }
    // The children go while the page can still answer them, as a real page's do.
    ~UndoPage() override
    {
        while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }
    TPageViewServices* GetFrameSet() override { return m_view; }
    int ClientWidth() const override { return 300; }
    int ClientHeight() const override { return 200; }
    int OuterWidth() const override { return 317; }
    int HorzRange() const override { return 0; }
    void SetHorzRange(int) override {}
    int HorzPosition() const override { return 0; }
    void SetHorzPosition(int) override {}
    int VertRange() const override { return vRange; }
    void SetVertRange(int range) override { vRange = range; }
    int VertPosition() const override { return 0; }
    void SetVertPosition(int) override {}
    TNXHoggetto* GetIndexedControlObject(int n) override { return controlObject ? controlObject(n) : nullptr; }
    TNXHundoIndiciList* ControlNumbering() override { return &controls; }
    int32_t NumberInView() const override { return number; }
    bool Modified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }

    int32_t number = -1;
    TNXHundoIndiciList controls;
    bool modified = false;
    int vRange = 0;
    // The object of the control with a number; nil without it.
    std::function<TNXHoggetto*(int)> controlObject;

private:
    UndoView* m_view;
};

} // namespace undofake
