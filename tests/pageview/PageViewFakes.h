#pragma once
// A book of plain pages and a page view host that records what the
// controller asks of it, for the window-free tests of the page view.
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHpag.h"

#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class RecordingMessages : public TBookMessages {
public:
    std::vector<std::string> shown; // "I:", "W:", "E:" + text
    void ShowInfo(const std::string& t) override { shown.push_back("I:" + t); }
    void ShowWarning(const std::string& t) override { shown.push_back("W:" + t); }
    void ShowError(const std::string& t) override { shown.push_back("E:" + t); }
    int AskYesNo(const std::string& t) override
    {
        shown.push_back("Q:" + t);
        return idYes;
    }
    int AskYesNoAll(const std::string& t) override { return AskYesNo(t); }
};

// Installs the recording message boxes for one test.
class MessagesScope {
public:
    MessagesScope() { BookServices::SetMessages(&messages); }
    ~MessagesScope() { BookServices::SetMessages(nullptr); }
    RecordingMessages messages;
};

// Installs the page view's text boxes of pages for one test, as the
// programs do at start-up.
class PageBoxesScope {
public:
    PageBoxesScope() { BookServices::SetPageBoxes(&PageBoxFactory()); }
    ~PageBoxesScope() { BookServices::SetPageBoxes(nullptr); }
};

// A book with `pages` live pages (indexes 0 upwards).
inline void AddPages(TNXHset& book, int pages)
{
    for (int i = 0; i < pages; ++i)
        book.NewObject(TOggettiHel::testoHtml);
}

class FakeHost : public TPageViewHost {
public:
    std::vector<std::string> log;
    bool rootFrame = false;
    int32_t shownPage = -1;
    bool throwOnShow = false;
    bool throwOnLink = false;
    std::map<QWidget*, TSelectedKind> kinds;
    std::set<QWidget*> textBoxes;
    QWidget* activeTextBox = nullptr;
    std::set<QWidget*> focusable;
    QWidget* focused = nullptr;
    bool focusFails = false;
    int focusTries = 0;
    std::set<QObject*> pageViews;
    bool heldByModal = false;
    std::map<QObject*, TNXHoggetto*> localLinks;
    std::function<int32_t(QObject*, TNXHoggetto&)> specialLink;
    std::vector<std::pair<QObject*, TNXHoggetto*>> links;
    std::set<const QWidget*> inView;
    QWidget* windowKeys = nullptr;
    std::function<void()> whileShowing;

    bool HasRootFrame() const override { return rootFrame; }
    void LeaveAllPages(bool store) override { log.push_back(store ? "save" : "leave"); }
    void CloseAllPages() override { log.push_back("close"); }
    void FreeRootFrame() override
    {
        log.push_back("free");
        rootFrame = false;
        shownPage = -1;
    }
    void ShowPageFrames(TNXHoggetto& page, TNXHoggetto* frameMap) override
    {
        if (throwOnShow)
            throw std::runtime_error("page broke");
        log.push_back((frameMap ? "map " : "show ") + std::to_string(page.Index()));
        if (whileShowing)
            whileShowing();
        rootFrame = true;
        shownPage = page.Index();
    }
    void PageChanging() override { log.push_back("changing"); }
    void PageChanged() override { log.push_back("changed"); }
    void DoLink(QObject* source, TNXHoggetto* object) override
    {
        links.emplace_back(source, object);
        if (throwOnLink)
            throw std::runtime_error("owner failed");
    }
    TSelectedKind KindOf(QWidget* c) override
    {
        auto it = kinds.find(c);
        return it == kinds.end() ? TSelectedKind::None : it->second;
    }
    void RunEditAction(TEditAction action, QWidget*) override { log.push_back("action " + std::to_string(int(action))); }
    QWidget* ActiveTextBox() override { return activeTextBox; }
    bool IsTextBox(QWidget* c) const override { return textBoxes.count(c) != 0; }
    void ClearBoxSelection(QWidget*) override { log.push_back("clear selection"); }
    void SelectAllInBox(QWidget*) override { log.push_back("select all"); }
    bool CanFocus(QWidget* c) override { return focusable.count(c) != 0; }
    bool HasFocus(QWidget* c) override { return focused == c; }
    bool TryFocus(QWidget* c) override
    {
        ++focusTries;
        if (focusFails)
            return false;
        focused = c;
        return true;
    }
    bool HoldsWidget(const QWidget* w) const override { return inView.count(w) != 0; }
    QWidget* WindowKeys() const override { return windowKeys; }
    bool IsPageView(QObject* s) const override { return pageViews.count(s) != 0; }
    bool HeldByModalWindow() const override { return heldByModal; }
    int32_t ResolveSpecialLinkPage(QObject* source, TNXHoggetto& link) override
    {
        return specialLink ? specialLink(source, link) : -1;
    }
    TNXHoggetto* FindLocalLink(QObject* source, const TNXHoggetto* link) override
    {
        auto it = localLinks.find(source);
        return it != localLinks.end() && it->second == link ? it->second : nullptr;
    }
    void PrintForLink(QObject*) override { log.push_back("print"); }

    // The log entries that start with a text.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& e : log)
            n += e.rfind(prefix, 0) == 0;
        return n;
    }
};
