#pragma once
// The page-choice dialog: the author picks pages of the open book, by
// browsing them in a preview, by searching their titles or by following
// links; the picked pages come back in the order picked.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormPlacement;
class TFrontTimer;
class TInsiemeCornici;
class TKoLanguager;
class TNXHListView;
class TNXHoggetto;
class TNXHset;

class TFscegliPag : public QDialog {
    Q_OBJECT
public:
    // `editor` is the main window's page view: its book and its page.
    explicit TFscegliPag(QWidget* parent, TInsiemeCornici* editor);
    ~TFscegliPag() override;

    // The picked pages' ids, in order (after Ok).
    std::vector<int32_t> PickedIds() const;
    bool OkFlag() const { return m_ok; }

    TNXHListView* NXHListViewPag = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BCerca = nullptr;
    QLabel* LabelNum = nullptr;
    QTreeWidget* PagScelte = nullptr;
    QPushButton* BAggiungiPagina = nullptr;
    QPushButton* BCestinaFile = nullptr;
    TInsiemeCornici* Preview = nullptr;
    QCheckBox* CBsegna = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    TKoLanguager* KoLanguager1 = nullptr;
    TFormPlacement* FormPlacement1 = nullptr;
    // 600 ms after showing, brings the dialog to the front once.
    TFrontTimer& StartupTimer() const { return *m_startupTimer; }

    void FormShow();
    void BCercaClick();
    void BAggiungiPaginaClick();
    void BCestinaFileClick();
    void NXHListViewPagClick();
    void PreviewDoLink(TNXHoggetto* page);
    void BIndietroClick();
    void BcoverClick();
    void BSummaryClick();
    void BCurPageClick();
    void BOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // Shows the page in the preview and selects it in the page list.
    void ShowInPreview(int32_t id, bool select);
    void AddPicked(int32_t id);
    TNXHset* Book() const;

    TInsiemeCornici* m_editor;
    std::unique_ptr<TFrontTimer> m_startupTimer;
    bool m_ok = false;
};
