#pragma once
// In-place renaming in the file browser's views: the edit ends by handing
// the typed text to the view, which renames the entry and sets the caption
// itself; the model is never written directly.
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class TRenameDelegate : public QStyledItemDelegate {
public:
    using TOnRenamed = std::function<void(const QModelIndex& index, const QString& text)>;

    TRenameDelegate(QObject* parent, TOnRenamed onRenamed)
        : QStyledItemDelegate(parent), m_onRenamed(std::move(onRenamed))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (m_blocked || !m_onRenamed)
            return;
        const QVariant text = editor->property("text");
        m_onRenamed(index, text.toString());
    }

    // The open editor, if any.
    QWidget* Editor() const { return m_editor; }

    // Ends the edit: with keep, the typed text is handed over first.
    void EndEdit(bool keep)
    {
        QWidget* editor = m_editor;
        if (!editor)
            return;
        if (keep) {
            emit commitData(editor);
        } else {
            m_blocked = true;
        }
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        m_blocked = false;
    }

private:
    TOnRenamed m_onRenamed;
    mutable QPointer<QWidget> m_editor;
    bool m_blocked = false;
};
