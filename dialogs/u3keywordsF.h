#pragma once
// The keywords window: the book's global keywords, the keywords of the
// page being edited and the pages that hold a keyword. It changes the
// page records in place and marks the main page view modified; it has no
// OK button and stays open beside the main window.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TFrontTimer;
class TInsiemeCornici;
class TNXHListView;
class TNXHoggetto;
class TNXHset;

// Properties: "Page" (void*, the page object whose slots are shown; set
// calls SetPage). Invokable: Reload().
class TFKeywords : public QDialog {
    Q_OBJECT
    Q_PROPERTY(void* Page READ CurrentPageValue WRITE SetPageValue)
public:
    TFKeywords(QWidget* parent, TInsiemeCornici* editor);
    ~TFKeywords() override;

    // The window the program keeps, when there is one.
    static TFKeywords* Existing();

    void SetPage(TNXHoggetto* page);
    Q_INVOKABLE void Reload();
    TNXHoggetto* CurrentPage() const { return m_page; }
    int32_t SelectedKeyword() const { return m_selectedKeyword; }

    // The commands of the window's buttons.
    void RemoveFromPage();
    void AddToPage();
    void NewGlobalKeyword();
    void FindGlobalKeyword();
    void DeleteGlobalKeyword();
    void GlobalSelected();
    void KeyListSelected();
    void PageListToggled();
    void PageSelected();

    QListWidget* KeyList = nullptr;
    QPushButton* CancellaParolaChiave = nullptr;
    TNXHListView* NXHListViewKW = nullptr;
    QPushButton* NuovaParolaGlobale = nullptr;
    QPushButton* AddKeyGloToPage = nullptr;
    QPushButton* CancellaKeyGlob = nullptr;
    QPushButton* CercaKey = nullptr;
    QLabel* LabelGC = nullptr;
    QCheckBox* CBListaPag = nullptr;
    TNXHListView* NXHListViewPag = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void* CurrentPageValue() const { return m_page; }
    void SetPageValue(void* page) { SetPage(static_cast<TNXHoggetto*>(page)); }
    TNXHset* Book() const;
    void FillKeyList();
    void ReloadGlobal();
    void MarkModified();
    void PageKeywordsChanged();

    QPointer<TInsiemeCornici> m_editor;
    TNXHoggetto* m_page = nullptr;
    int32_t m_selectedKeyword = -2;
    std::unique_ptr<TFrontTimer> m_front;
};
