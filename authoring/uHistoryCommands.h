#pragma once
// The pages shown, kept as book links "vorta://<file>|<page>" in the
// history box of the toolbar (the box's list is the history; its current
// item the page shown), with back, forward, cover and contents; and the
// short menus of recently shown pages: the go-to-page menu, the page box's
// context menu and the two quick special-link menus. Each entry of these
// menus carries its page index as its data and follows the menu's named
// separator, newest first.
#include "authoring/uCommandGroup.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QMenu;

class THistoryCommands : public TCommandGroup {
public:
    explicit THistoryCommands(TMainForm& form);

    // The book link of a page of a book file.
    static std::string Entry(const std::string& file, int32_t page);

    // The page view showed another page.
    void EditorPageChanged();
    // Opens entry N unless another guarded command runs.
    void NavigateHistory(int index);
    void GoToHistoryEntry(int index);
    // The book link of an entry of the list, as its bytes.
    std::string EntryAt(int index) const;
    void BPrecedenteClick();
    void BseguenteClick();
    void HistoryComboClick(int index);
    void CoverButtonClick();
    void SummaryButtonClick();

    // --- the recent-page menus
    // The entry of a page in a menu after its separator (nothing when the
    // menu has no such separator or the page is not live).
    void AddPageMenuEntry(QMenu* menu, const char* separator, bool quickLink, int32_t page);
    void RebuildPageMenus(int32_t page);
    void ClearPageMenus();
    void FillPageMenus();
    // Enters the live pages from page slot `from` on, the last one on top
    // (the pages an import made).
    void EnterPages(int32_t from);
    void RefreshPageMenuCaptions();
    // Every entry of the four recent-page menus takes the present name of
    // its page, with its index (after a page was renamed).
    void RenamePageEntries();
    void GoToPageFromMenu(QAction* entry);
    // A menu of the window by name: menu, popup, or a menu item's submenu.
    QMenu* MenuNamed(const char* name) const;
    // The entries of a menu after its separator (none without it).
    static QList<QAction*> PageEntries(QMenu* menu, const char* separator);

    // What an entry of the two quick special-link menus does with its page
    // (the quick link of the link commands); nothing until it is set.
    std::function<void(QAction* entry, int32_t page)> QuickLinkHandler;

    bool Recording() const { return m_recording; }
    QComboBox* HistoryBox() const { return m_combo.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();
    std::string PageCaption(int32_t page) const;
    // Whether the page exists in the open book (a live page).
    bool PageExists(int32_t page) const;
    // Whether history entry N names a page of the open book that the book
    // no longer has (a deleted page): opening it would make a new page.
    bool EntryPageGone(int index) const;
    // The nearest entry from `index` on, going by `step`, whose page is not
    // gone; -1 when there is none.
    int NearestOpenableEntry(int index, int step) const;

    QPointer<QComboBox> m_combo;
    bool m_recording = true;
    // The entry the history last went to: a choice of a gone page goes back to it.
    int m_shownEntry = -1;
};
