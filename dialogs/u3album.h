#pragma once
// The album: the book's collections of stored objects, one list per type
// (images, embedded files, prototypes, pages, external links, placed
// pictures), where the author adds, replaces, renames, edits and deletes
// them. Every change goes straight into the main window's book; OK and
// Close only end the dialog.
//
// Properties: "TabControl1" (the tab, 0 to 5) and "InitialObject" (the
// object selected once the dialog shows; void*, nil for none).
//
// An embedded file is edited outside the program while the dialog stays
// open: "Aplicar" takes the edit at any time, the editor's end takes it
// once more, Close stops waiting (the editor goes on).
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QSplitter;
class TAlbumFileEdit;
class TAlbumListView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class TFrontTimer;
class TInsiemeCornici;
class TWrapperPanel;
class TNXHListView;
class TNXHoggetto;
class TNXHpictureDisplay;
class TNXHset;

class TFalbum : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int TabControl1 READ GetTab WRITE SetTab)
    Q_PROPERTY(void* InitialObject READ GetInitialObject WRITE SetInitialObject)
public:
    TFalbum(QWidget* parent, TInsiemeCornici* view);
    ~TFalbum() override;

    int GetTab() const;
    // Chooses the tab and switches the list to it.
    void SetTab(int tab);
    void* GetInitialObject() const { return m_initial; }
    void SetInitialObject(void* o) { m_initial = static_cast<TNXHoggetto*>(o); }

    // What the tab change, the front timer and the buttons do.
    void TabControl1Change();
    void SelectInitialObject();
    void RefreshPreview();
    void BCercaClick();
    void BAddClick();
    void BReplaceClick();
    void BeditaClick();
    void Delete(bool onlyUnused);
    // The files tab's outside editing: taking the edit back (also
    // "Aplicar"), and whether nothing is being edited.
    void BapplicaClick();
    bool Idle() const { return m_idle; }
    // The edited copy of the file being edited; empty when none.
    std::string EditedCopy() const;

    TNXHListView* NXHListViewImg = nullptr;
    QTabBar* TabControl1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BCerca = nullptr;
    QPushButton* BAdd = nullptr;
    QPushButton* BReplace = nullptr;
    QPushButton* Bedita = nullptr;
    QPushButton* BCanc = nullptr;
    QPushButton* BDelUnused = nullptr;
    QPushButton* BreportFAI = nullptr;
    QPushButton* Bapplica = nullptr;
    TNXHpictureDisplay* DisplayImg = nullptr;
    TInsiemeCornici* NXHframeSet1 = nullptr;
    QCheckBox* cbpreview = nullptr;
    QLabel* LabelE = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    // Between the list and the buttons; the list's width is kept.
    QSplitter* Splitter1 = nullptr;
    // Hidden: the form's code panel.
    TWrapperPanel* WrapperPanel1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Items of the list dropped on BCanc are deleted.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNXHset* Book() const;
    int ListType() const;
    // The image the insert-picture dialog answers in mode 2; an
    // unregistered answer is handed over to the caller.
    TNXHoggetto* ChooseImage();
    void CaptionEditStarted();
    void CaptionEditEnded();
    void ChangedBook();
    void EditFile(TNXHoggetto* object);
    void EditorEnded();
    void EnableEditControls(bool on);
    void RestoreListWidth();
    void StoreListWidth();

    TInsiemeCornici* m_view;
    TNXHoggetto* m_initial = nullptr;
    bool m_busy = false;
    bool m_editingCaption = false;
    int32_t m_pageDuringEdit = -1;
    bool m_pageHidden = false;
    std::unique_ptr<TFrontTimer> m_front;
    TAlbumListView* m_list = nullptr;
    std::unique_ptr<TAlbumFileEdit> m_fileEdit;
    bool m_idle = true;
    bool m_cancelled = false;
    bool m_widthRestored = false;
};
