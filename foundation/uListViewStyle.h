#pragma once
// The view styles of a list that is a tree widget: the tree shows the
// report; icons, small icons and list are shown by a list view over the
// same items and the same selection, put in the tree's place. Clicks, double
// clicks, the Delete key and released keys in that view reach the tree as
// if they had happened there, so the owner of the tree sees no difference.
#include <QListView>
#include <QObject>
#include <QPointer>

class QTreeWidget;

enum class TListViewStyle { Icon, SmallIcon, List, Report };

class TListStyleSwitch : public QObject {
    Q_OBJECT
public:
    // Belongs to the tree (Qt parent).
    explicit TListStyleSwitch(QTreeWidget* list);
    ~TListStyleSwitch() override;

    TListViewStyle Style() const { return m_style; }
    void SetStyle(TListViewStyle style);
    // The list view of the other styles; null until one was chosen.
    QListView* OtherView() const { return m_view; }
    // The widget that shows the list now.
    QWidget* Shown() const;

    // The switch of a tree, made when missing.
    static TListStyleSwitch* Of(QTreeWidget* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeView();
    void Swap(QWidget* from, QWidget* to);

    QTreeWidget* m_list;
    QPointer<QListView> m_view;
    TListViewStyle m_style = TListViewStyle::Report;
};
