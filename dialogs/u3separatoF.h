#pragma once
// The secondary book window: shows pages outside the main window, as the
// target of a link that opens a named window, a new browser-like window or
// a popup at the click. It has its own read-only page view, a toolbar with
// a history of the pages visited and, when it shows a book other than the
// main window's, its own book.
#include "book/uNXHspecLink.h"

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QPushButton;
class QToolBar;
class TInsiemeCornici;
class TNXHbox;
class TNXHoggetto;
class TNXHset;
class TOwnedTimer;

// Where a popup goes for a click at `click` (screen coordinates): a little
// left of the click, moved left and up so that it stays on `screen`; a
// popup taller than the screen is cut to it (`height` is updated).
QPoint PopupPlace(QPoint click, QSize window, const QRect& screen, int& height);

class TFseparato : public QMainWindow {
    Q_OBJECT
public:
    // 0 normal, 1 without toolbar, 2 borderless popup, 3 keep the kind.
    enum Kind { Normal = 0, NoToolbar = 1, Popup = 2, KeepKind = 3 };

    // `mainEditor` is the main window's page view: its book is the one this
    // window shows unless a link names another.
    explicit TFseparato(TInsiemeCornici* mainEditor, QWidget* parent = nullptr);
    ~TFseparato() override;

    std::string GetWindowName() const { return m_name; }
    int WindowKind() const { return m_kind; }
    // Applies a window record (none: the default look) and the name.
    void ApplyWindowData(const std::string* record, const std::string& name);
    // The window itself (kinds 1 and 2, by name without case), a frame of
    // its view, or null.
    QObject* FindTargetByName(const std::string& name);
    // Shows a target: a page (alone or with its frames), a book link or an
    // address; frame is one of this window's frames or null.
    bool ShowTarget(QObject* frame, TNXHoggetto* target, int32_t anchor, int kind, int appear);
    void BeforeMainBookChange();
    void AfterMainBookChange();
    // Places a popup at the last click in a text box.
    void PlacePopupAtClick(TNXHbox* box);

    // --- history
    const std::vector<std::string>& HistoryEntries() const { return m_history; }
    int HistoryIndex() const { return m_historyIndex; }
    void GoToHistory(int index);
    void PreviewPageChanged();

    // A link clicked in the window.
    void PreviewDoLink(QObject* source, TNXHoggetto* target);
    // Opens a "vorta:" book link in the window.
    void OpenBookLink(const std::string& link);

    TInsiemeCornici* Preview = nullptr;
    QWidget* Panel1 = nullptr;
    QToolBar* ToolbarFile = nullptr;
    QToolBar* ToolbarHistory = nullptr;
    QPushButton* BPrecedente = nullptr;
    QPushButton* Bseguente = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* CoverButton = nullptr;
    QPushButton* SummaryButton = nullptr;
    QPushButton* CercaKeyButton = nullptr;
    QComboBox* HistoryCombo = nullptr;
    // The program draws through its own palette (256-colour screens): the
    // pages are repainted whenever the window is activated again.
    bool OwnPalette = false;
    TNXHset& NXHset1() { return *m_book; }
    const QSize& SizeToApply() const { return m_sizeToApply; }
    bool Resizable() const { return m_record.Resizable != 0; }

signals:
    // Queued to the main window when the window closes; it then frees it.
    void Closed(TFseparato* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNXHset* MainBook() const;
    bool LoadBook(const std::string& file);
    void BasicLink(QObject* source, TNXHoggetto* target, int32_t anchor);
    void SpecialLinkClicked(QObject* source, TNXHoggetto& link);
    void FrontTick();
    // A click in a popup closes it once what the click set going is done.
    void CloseAfterClick();
    void ApplyKind(int kind);
    void UpdateHistoryButtons();

    TInsiemeCornici* m_mainEditor;
    std::unique_ptr<TNXHset> m_book;
    std::unique_ptr<TOwnedTimer> m_front;
    std::string m_name;
    TWindowData m_record;
    QSize m_sizeToApply;
    std::vector<std::string> m_history;
    int m_historyIndex = -1;
    int m_kind = Normal;
    int m_frontTicks = 0;
    int32_t m_pendingAnchor = -1;
    bool m_fullScreen = false;
    bool m_recordHistory = true;
    bool m_historyBusy = false;
    bool m_closing = false;
    std::string m_rememberedFile;
    int32_t m_rememberedPage = -1;
};
