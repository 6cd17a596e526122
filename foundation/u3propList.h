#pragma once
// The property grid: two columns, names and values, of the typed properties
// of a prototype object. In edit mode the user edits the values, each kind
// with its own in-place editor; in create mode the declarations themselves
// (names and kinds). GUI thread only.
#include "foundation/u3propLoader.h"

#include <QListWidget>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QColorDialog;
class QComboBox;
class QLineEdit;
class QToolButton;
class TFColorComboBox;
class TMemoryStream;

enum TKoPropListType { pgPropCreate, pgPropEdit };

class TKoPropList : public QListWidget {
public:
    explicit TKoPropList(QWidget* parent = nullptr);
    ~TKoPropList() override;

    TKoPropListType Kind() const { return m_kind; }
    // A different mode empties the grid.
    void SetKind(TKoPropListType kind);
    // Used for custom colours; forgotten when the dialog goes away.
    QColorDialog* LinkedColorDialog() const;
    void SetLinkedColorDialog(QColorDialog* dialog);
    bool DisplayColorNames() const { return m_displayColorNames; }
    void SetDisplayColorNames(bool on);
    // The code page of the names and values shown (1252 unless told).
    int CodePage() const { return m_codePage; }
    void SetCodePage(int codePage) { m_codePage = codePage; }

    // Empties the grid and reads a definition stream from the position;
    // raises EReadError when the count cannot be read.
    void LoadDefinitions(TStream& stream);
    // Edit mode: reads a value stream into the rows' values.
    void LoadValues(TStream& stream);
    // Edit mode: writes the value stream of every row, in grid order.
    void SaveValues(TMemoryStream& stream);

    std::function<void(TKoPropList*, TProp*&)> OnEdit;
    std::function<void(TKoPropList*, TProp*&)> OnShowObj;
    std::function<void(TKoPropList*, const std::string& value, std::string& display)> OnGetName;

    virtual void DoEdit(int row);
    virtual void DoShowObj(int row);
    virtual std::string GetDisplayName(const std::string& value);

    // The rows, in grid order.
    int PropCount() const { return count(); }
    TProp* Prop(int row) const;
    int Split() const { return m_split; }
    int ActiveColumn() const { return m_activeColumn; }
    bool DraggingSplit() const { return m_dragging; }

    // The in-place editors.
    QLineEdit* TextEditor() const { return m_edit; }
    QComboBox* KindEditor() const { return m_kindList; }
    QComboBox* FontEditor() const { return m_fontList; }
    TFColorComboBox* ColorEditor() const { return m_colorList; }
    QToolButton* ChooserButton() const { return m_chooser; }
    // The editor shown now, or null.
    QWidget* VisibleEditor() const;

    // A property name made fit: identifier characters only, not empty, and
    // unique among the other rows (a number appended when needed).
    std::string UniqueName(const std::string& wanted, const TProp* except) const;
    static std::string IdentifierName(const std::string& wanted);

    // Paints one row (the view's delegate calls it).
    void PaintRow(QPainter& painter, const QRect& rect, int row, bool selected);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Clear();
    void HideEditors();
    void ShowEditor(bool focus);
    void AddRow(std::unique_ptr<TProp> prop);
    void RefreshRows();
    QString ToUi(const std::string& bytes) const;
    std::string FromUi(const QString& text) const;
    void CommitText();
    void CommitKind();
    void CommitColor();
    void CommitFont();
    void ChooseCustomColor();
    bool IncorrectUsage(TKoPropListType needed);

    TKoPropListType m_kind = pgPropEdit;
    QPointer<QObject> m_linkedColorDialog;
    bool m_displayColorNames = true;
    int m_codePage = 1252;
    std::vector<std::string> m_typeNames;
    int m_split = 0;
    int m_activeColumn = 1;
    bool m_dragging = false;
    std::vector<std::unique_ptr<TProp>> m_props; // the rows' entries
    TProp* m_editing = nullptr;                  // the row the text editor shows

    QLineEdit* m_edit = nullptr;
    QComboBox* m_kindList = nullptr;
    QComboBox* m_fontList = nullptr;
    TFColorComboBox* m_colorList = nullptr;
    QToolButton* m_chooser = nullptr;
};
