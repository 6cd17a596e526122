#pragma once
// A list of the live objects of one type of a book, with their icons, sizes
// and file names; sorts by column, renames objects by caption edits and
// reports deletions to its owner.
#include <QPointer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TNXHset;
class TNXHoggetto;

class TNXHListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TNXHListView(QWidget* parent = nullptr);
    ~TNXHListView() override;

    using TNotifyEvent = std::function<void(TNXHListView*)>;
    using TKoDelEvent = std::function<void(TNXHListView*, QTreeWidgetItem*, bool& accept)>;
    using TFilterEvent = std::function<void(TNXHListView*, TNXHoggetto*, bool& accept)>;
    TKoDelEvent OnDel;
    TFilterEvent OnFilter;
    TNotifyEvent OnEditStart;
    TNotifyEvent OnEditStop;
    TNotifyEvent OnReload;
    TNotifyEvent OnAfterDel;

    TNXHset* LinkedNXHset() const;
    void SetLinkedNXHset(TNXHset* book);
    int Objects() const { return m_objects; }
    void SetObjects(int type) { m_objects = type; }
    bool RightMouseSelect() const { return m_rightMouseSelect; }
    void SetRightMouseSelect(bool on) { m_rightMouseSelect = on; }

    void Reload();
    void AddObjectItem(TNXHoggetto* object);
    int32_t SelectedObjectId() const;
    TNXHoggetto* SelectedObject() const;
    TNXHoggetto* ItemObject(const QTreeWidgetItem* item) const;
    void GetSelectedObjects(std::vector<TNXHoggetto*>& list) const;
    void SelectAll(std::vector<TNXHoggetto*>& list, bool includeIdZero);
    void SelectObject(int32_t id);
    void CancelLabelEdit(bool show);
    // Orders the items by a column (0 to 3; other columns leave the order).
    void SortByColumn(int column);

    // The object id an item stands for.
    static int32_t ItemId(const QTreeWidgetItem* item);
    // The caption as book text.
    std::string Caption(const QTreeWidgetItem* item) const;

protected:
    void ItemEdited(QTreeWidgetItem* item);
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class Delegate;
    int CodePage() const;
    QString ToText(const std::string& bytes) const;
    QTreeWidgetItem* MakeItem(TNXHoggetto& object, const std::string& caption, int icon, bool pageIds);

    QPointer<TNXHset> m_book;
    int m_objects = 0;
    bool m_busy = false;
    bool m_rightMouseSelect = true;
    int m_building = 0;
    Delegate* m_delegate = nullptr; // owned by the view (Qt parent)
};

// Selects the next item after the selected one whose caption contains text
// (as typed, whatever the book's code page; the letters A to Z in any case)
// and makes it visible; nothing stays selected when no later item matches.
void FindNextListItem(QTreeWidget* list, const QString& text);
