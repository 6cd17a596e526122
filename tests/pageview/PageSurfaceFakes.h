/*
 * Stands in for the application around a page surface: PageTestBase installs the control factory,
 * the message recorder and the page boxes as global services, and a test hands the view to its
 * surface. When an object needs a control, the factory makes a hidden widget numbered by that
 * surface and maps it back to its object. Views, factory and messages record what they are told,
 * and tests read those records afterwards. Recorded pointers are borrowed, so they are good only
 * while their objects live.
 */
#pragma once
// A page view, a control factory and a book small enough for the page
// surface's tests. Controls are plain widgets numbered in their page's
// numbering; the factory remembers which object each stands for.
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "book/uPageViewServices.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHbox.h"
#include "textengine/uTextMeasurer.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace fakepage {

class FakePageView : public TPageViewServices {
public:
    explicit FakePageView(TNXHset* book) : book(book) {}
    TNXHset* book;
    TNXHundoIndiciList surfaces;
    bool modified = false;
    bool activePreview = false;
    bool saveOnExit = true;
    uint8_t searchOptions = 0;
    std::vector<TNXHoggetto*> posted;
    std::vector<QWidget*> selected;
    std::vector<QWidget*> selectedFrames;

    void DoEditStart(QWidget*) override {}
    void DoEditStop(QWidget*) override {}
    TNXHset* LinkedNXHset() const override { return book; }
    TNXHundoIndiciList* PageSurfaceNumbering() override { return &surfaces; }
    bool Modified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }
    bool SaveOnExit() const override { return saveOnExit; }
    bool ActivePreview() const override { return activePreview; }
    uint8_t SearchOptions() const override { return searchOptions; }
    void PostLink(QObject*, TNXHoggetto* link) override { posted.push_back(link); }
    void SelectControl(QWidget* control) override { selected.push_back(control); }
    void SelectFrame(QWidget* frame) override { selectedFrames.push_back(frame); }
};

// Makes a plain widget for every object, numbered on its page surface.
class FakeControls : public TObjectControlFactory {
public:
    std::map<QObject*, TNXHoggetto*> objects;
    std::vector<TNXHoggetto*> applied;
    std::vector<std::pair<int, int>> hostSizes;

    // The number comes from the page given, so one object can have a different number on each
    // surface. It is kept as a property of the widget for ControlNumber to read.
    QObject* CreateControl(TControlKind, TNXHoggetto& object, TNXHpage& page) override
    {
        auto* control = new QWidget(&page);
        control->hide();
        control->setProperty("number", page.ControlNumbering()->AddControl(control));
        objects[control] = &object;
        // Subtype 14 goes to the page's anchors and 13 to its automatic actions as soon as the
        // control exists, so a test need not add them itself.
        if (object.Type() == T(TOggettiHel::shortObj) && object.Subtype() == 14)
            page.AddAnchor(control);
        if (object.Type() == T(TOggettiHel::shortObj) && object.Subtype() == 13)
            page.AddAutoAction(control);
        // Drops the entry when the widget dies, so a dead control is not looked up. The lambda
        // holds this factory's address, so the factory must outlive its widgets.
        QObject::connect(control, &QObject::destroyed, [this, control] { objects.erase(control); });
        return control;
    }
    int ControlNumber(QObject* control) override
    {
        // The map is asked before the property is read: null or a control made elsewhere gives -1.
        return control && objects.count(control) ? control->property("number").toInt() : -1;
    }
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        width = 20;
        height = 10;
        reapply = false;
    }
    TNXHoggetto* ObjectOfControl(QObject* control) override
    {
        auto it = objects.find(control);
        return it == objects.end() ? nullptr : it->second;
    }
    void ApplyObject(QObject* control) override { applied.push_back(ObjectOfControl(control)); }
    void HostBoundsChanged(QObject*, int width, int height) override { hostSizes.emplace_back(width, height); }
};

// Records the message boxes: "I:", "W:", "E:" + text.
class FakeMessages : public TBookMessages {
public:
    std::vector<std::string> shown;
    void ShowInfo(const std::string& t) override { shown.push_back("I:" + t); }
    void ShowWarning(const std::string& t) override { shown.push_back("W:" + t); }
    void ShowError(const std::string& t) override { shown.push_back("E:" + t); }
    int AskYesNo(const std::string& t) override
    {
        // Questions are recorded with "Q:" and answered yes at once, so no test waits for a user.
        shown.push_back("Q:" + t);
        return idYes;
    }
    int AskYesNoAll(const std::string& t) override { return AskYesNo(t); }
};

// The fakes installed for one test, with a book and a page view of it.
class PageTestBase {
public:
    // The view keeps only the address of the book, and the services keep addresses of members, so
    // one fixture at a time can be installed.
    PageTestBase() : view(&book)
    {
        BookServices::SetControls(&controls);
        BookServices::SetMessages(&messages);
        BookServices::SetPageBoxes(&PageBoxFactory());
    }
    // Runs after a derived fixture's members are destroyed, so a page being torn down still finds
    // the services, and before the fakes themselves go, so no service points to a dead one.
    ~PageTestBase()
    {
        BookServices::SetControls(nullptr);
        BookServices::SetMessages(nullptr);
        BookServices::SetPageBoxes(nullptr);
    }
    FakeMessages messages;
    TNXHset book;
    FakePageView view;
    FakeControls controls;
};

} // namespace fakepage
