#pragma once
// The export file list: the pages of a book shown as the output files of an
// export, each with a check box. One checkable model is shown either in a
// details view or in an icon or list view. HTML lists also show the style
// sheet and the search page and, for every page, the name and size of its
// page file and of its frame file as they stand in the export folder.
// Editing a caption renames the page.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class QIcon;
class QListView;
class QStackedLayout;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class TNXHset;
class TNXHtoHtml;

enum class TKoListType { ltHtml, ltOneFile, ltManyFiles };
// The order the list is sorted in.
enum class TExpFileSort { fsName, fsSize, fsType, fsVersion };
enum class TExpViewStyle { vsIcon, vsList, vsReport };

// The sizes of the files of one folder, read once: the size of a name's
// exact match, else of a match without case (as FileSizeByName finds them),
// -1 when none.
class TFolderSizes {
public:
    explicit TFolderSizes(const std::string& folder);
    int64_t Size(const std::string& name) const;

private:
    std::unordered_map<std::string, int64_t> m_exact;
    std::unordered_map<std::string, int64_t> m_folded;
};

class TNXHListHtmlToTx : public QWidget {
    Q_OBJECT
public:
    // Columns; sub-item n of an entry is column n + 1.
    enum Column { colTitle, colSize, colType, colFile, colFrameSize, colFrameFile, colVersion, colCount };
    // Data of the two extra entries of an HTML list.
    static constexpr int32_t kStyleSheetData = -1;
    static constexpr int32_t kSearchPageData = -4;

    explicit TNXHListHtmlToTx(QWidget* parent = nullptr);
    ~TNXHListHtmlToTx() override;

    TExpFileSort FileSortType() const { return m_sortType; }
    // Sorts at once when the value changes.
    void SetFileSortType(TExpFileSort value);
    bool RightMouseSelect = true;
    TNXHtoHtml* LinkedNXHtoHtml() const;
    void SetLinkedNXHtoHtml(TNXHtoHtml* converter);
    std::function<void()> OnReload;
    TKoListType ListType() const { return m_listType; }
    void SetListType(TKoListType value) { m_listType = value; }
    TExpViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TExpViewStyle style);

    void Reload();
    // Sort values: 0 names, 1 sizes, 2 types, 3 versions; a negative value
    // reverses the order; any other leaves it.
    void SortBy(int k);

    // --- the entries in list order
    int Count() const;
    int32_t Data(int row) const;
    bool Ticked(int row) const;
    void SetTicked(int row, bool on);
    void SetAllTicked(bool on);
    std::string Caption(int row) const;
    std::string SubItem(int row, int column) const;
    // Renames through the caption, as the author's edit does.
    void EditCaption(int row, const std::string& text);
    int SelectedRow() const;

    QTreeView* DetailsView() const { return m_details; }
    QListView* IconView() const { return m_icons; }
    QStandardItemModel* Model() const { return m_model; }

signals:
    void Clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddEntry(const QIcon& icon, const std::string& caption, const std::string& size,
                  const std::string& type,
                  const std::string& file, const std::string& frameSize, const std::string& frameFile,
                  const std::string& version, int32_t data, bool ticked, bool page);
    void CaptionChanged(QStandardItem* item);
    TNXHset* Book() const;

    QStandardItemModel* m_model = nullptr;
    QTreeView* m_details = nullptr;
    QListView* m_icons = nullptr;
    QStackedLayout* m_stack = nullptr;
    QPointer<TNXHtoHtml> m_converter;
    TKoListType m_listType = TKoListType::ltHtml;
    TExpFileSort m_sortType = TExpFileSort::fsType;
    TExpViewStyle m_viewStyle = TExpViewStyle::vsReport;
    bool m_filling = false;
};
