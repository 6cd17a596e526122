#pragma once
// The print dialog of both programs: which pages print and in which order,
// the book's predefined page order, and the print options. Mode 0 prints,
// 1 edits the page order only, 2 the options only.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFormPlacement;
class TFrontTimer;
class TInsiemeCornici;
class TKoLanguager;
class TNXHorderedTree;
class TOwnedTimer;
class TNXHoggetto;
class TNXHset;
struct TPrintSetup;

class TFprint : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Mode READ Mode WRITE SetMode)
public:
    // `editor` is the main window's page view: its book and its page.
    TFprint(QWidget* parent, TInsiemeCornici* editor);
    ~TFprint() override;

    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    // The printer and margins of the jobs (the program's by default).
    void SetPrintSetup(TPrintSetup* setup) { m_setup = setup; }
    // Marks the book changed once the page order is stored; unset, the
    // book's own changed flag is set.
    std::function<void()> OnMarkModified;

    QTabWidget* Tabs = nullptr;
    QWidget* TSstampa = nullptr;
    QWidget* TSordine = nullptr;
    QWidget* TSOpzioni = nullptr;
    QPushButton* BAnnulla = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* Bokey = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTreeWidget* PagScelte = nullptr;
    QPushButton* BAggiungiPagina = nullptr;
    QPushButton* Btutte = nullptr;
    QPushButton* BCorrente = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* Bup = nullptr;
    QPushButton* Bdown = nullptr;
    QPushButton* Bdelpage = nullptr;
    TInsiemeCornici* Preview = nullptr;
    QCheckBox* CBsegna = nullptr;
    QCheckBox* CBprev = nullptr;
    TNXHorderedTree* NXHorderedTree1 = nullptr;
    QPushButton* BaddCapitolo = nullptr;
    QPushButton* BupN = nullptr;
    QPushButton* BdownN = nullptr;
    QPushButton* BFullExpand = nullptr;
    QPushButton* BCancella = nullptr;
    QPushButton* BdelTOC = nullptr;
    TInsiemeCornici* PreviewOrd = nullptr;
    QPushButton* BaddPagina = nullptr;
    QPushButton* BScegli = nullptr;
    QCheckBox* CBante = nullptr;
    QCheckBox* CBsfondo = nullptr;
    QCheckBox* CBsfondoTab = nullptr;
    QSpinBox* Escale = nullptr;
    QCheckBox* CBprintcolorasblack = nullptr;
    QCheckBox* CBallinone = nullptr;
    // The tree's menu and the previews' menu.
    QMenu* PopOrdina = nullptr;
    QAction* Aggiungicapitolo1 = nullptr;
    QAction* Aggiungicapitoloincoda1 = nullptr;
    QAction* Aggiungipagina1 = nullptr;
    QAction* Aggiungipaginaincoda1 = nullptr;
    QAction* Aggiornatitolo1 = nullptr;
    QAction* MenuItem1 = nullptr;
    QMenu* PopPreview = nullptr;
    QAction* Prossimaslide1 = nullptr;
    TKoLanguager* KoLanguager1 = nullptr;
    TFormPlacement* FormPlacement1 = nullptr;

    void FormShow();
    void BOkClick();
    void BokeyClick();
    void BAggiungiPaginaClick();
    void BtutteClick();
    void BCorrenteClick();
    void SpeedButton2Click();
    void BupClick();
    void BdownClick();
    void BdelpageClick();
    void PagScelteClick();
    void PreviewDoLink(TNXHoggetto* page);
    void BaddCapitoloClick();
    void Aggiungicapitoloincoda1Click();
    void BaddPaginaClick();
    void Aggiungipaginaincoda1Click();
    void BFullExpandClick();
    void BCancellaClick();
    void BdelTOCClick();
    // A drag over the delete button is taken when it comes from a page-order tree.
    bool BdelTOCDragOver(QObject* source) const;
    void BdelTOCDragDrop(QObject* source);
    void Aggiornatitolo1Click();
    // Shows, in that preview, the next slide of the page it shows.
    void Prossimaslide1Click(TInsiemeCornici* preview);
    void NXHorderedTree1Click();
    void NXHorderedTree1MouseUp();
    void NXHorderedTree1KeyUp(int key);
    void BScegliClick();
    void ShowSelectedInOrderPreview();

    // Adds a page to the print list unless it is there or is no page.
    void AddPage(int32_t id);
    std::vector<int32_t> ChosenIds() const;

    // The start-up timer (600 ms: brings the dialog to the front once) and
    // the selection timer of the tree (500 ms: the order preview and the
    // buttons follow the selection).
    TFrontTimer& StartupTimer() const { return *m_startupTimer; }
    TOwnedTimer& SelectionTimer() const { return *m_selectionTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNXHset* Book() const;
    int32_t EditorPageIndex() const;
    void StoreOrder();
    void WriteCloseOptions();
    void SwapWith(int delta);
    void UpdateOrderButtons();
    void SelectionTimerTick();
    void BuildMenus();
    void PopupPreviewMenu(TInsiemeCornici* preview, const QPoint& at);

    TInsiemeCornici* m_editor;
    std::unique_ptr<TFrontTimer> m_startupTimer;
    std::unique_ptr<TOwnedTimer> m_selectionTimer;
    TInsiemeCornici* m_popupPreview = nullptr; // the preview whose menu is shown
    bool m_mouseDown = false;
    TPrintSetup* m_setup = nullptr;
    int m_mode = 0;
};
