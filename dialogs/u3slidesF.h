#pragma once
// The slide show editor: the chain of slides that follows a start page
// (each page names the page shown after it and for how many seconds it is
// shown). The author lists the book's pages as slides, sets their times,
// orders them by buttons, keys or drag and drop and previews them; OK
// writes the chain into the page records of the open book.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TNXHListView;
class TNXHoggetto;
class TNXHset;

// Properties: "StartPage" (void*, the page object the chain starts from;
// nil closes the dialog at once with the cancel result).
class TFslides : public QDialog {
    Q_OBJECT
    Q_PROPERTY(void* StartPage READ StartPageValue WRITE SetStartPageValue)
public:
    TFslides(QWidget* parent, TInsiemeCornici* editor);
    ~TFslides() override;

    TNXHoggetto* StartPage() const { return m_start; }
    void SetStartPage(TNXHoggetto* page) { m_start = page; }

    // Fills the lists from the book and the chain of the start page; false
    // (and the cancel result) without a start page.
    bool LoadChain();
    // Adds a page as a slide: appended, or with `insert` before the
    // selected row (the new row is then selected). A page already listed
    // only has its row selected; the start page only closes the chain.
    void AddSlide(TNXHoggetto* page, int time, bool insert);
    // Writes the listed chain into the page records.
    void SaveChain();
    // A drop on the slide list from `source` (the slide list or the page
    // list) over `target` (a row, or nil).
    void MoveByDrag(QObject* source, QTreeWidgetItem* target);
    // Whether the slide list takes a drag from `source` over `target`.
    bool AcceptsDrag(QObject* source, QTreeWidgetItem* target) const;

    // The buttons, the lists' clicks and the preview's links.
    void BOkClick();
    void BAddPageClick();
    void BtutteClick();
    void SpeedButton4Click();
    void BCancClick();
    void BupClick();
    void BdownClick();
    void ListView1Click();
    void EtempoCorrChange();
    void NXHListViewPagClick();
    void CBpreviewClick();
    void PreviewDoLink(TNXHoggetto* target);

    int32_t PreviewPage() const { return m_previewPage; }
    bool Saved() const { return m_saved; }

    QTreeWidget* ListView1 = nullptr;
    TNXHListView* NXHListViewPag = nullptr;
    TInsiemeCornici* Preview = nullptr;
    TKoSpinEdit* Etempo = nullptr;
    TKoSpinEdit* EtempoCorr = nullptr;
    QLabel* LpagCorr = nullptr;
    QCheckBox* CBpreview = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    QPushButton* BAddPage = nullptr;
    QPushButton* Btutte = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* BCanc = nullptr;
    QPushButton* Bup = nullptr;
    QPushButton* Bdown = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void reject() override;

private:
    void* StartPageValue() const { return m_start; }
    void SetStartPageValue(void* page) { SetStartPage(static_cast<TNXHoggetto*>(page)); }
    TNXHset* Book() const;
    TNXHoggetto* LivePage(int32_t id) const;
    QTreeWidgetItem* SelectedRow() const;
    QTreeWidgetItem* RowOfPage(int32_t id) const;
    void SelectRow(QTreeWidgetItem* row);
    void ExchangeRows(int a, int b);
    void ShowPreview(int32_t page);
    bool Dragging() const;
    bool MayClose();
    void ListKeyUp(QKeyEvent* event);

    QPointer<TInsiemeCornici> m_editor;
    TNXHoggetto* m_start = nullptr;
    int32_t m_previewPage = -1;
    bool m_saved = false;
    bool m_filling = false;
    bool m_dragging = false;
    bool m_pageNameEdited = false;
    std::unique_ptr<TFrontTimer> m_front;
};
