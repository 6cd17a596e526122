#pragma once
// The special links dialog: makes and edits the links that do more than
// jump to a page (a frame or window target, a popup, an anchor, closing a
// window, the keyword search, the page sequence, printing, a cart item, a
// plug-in call, an automatic import path).
//
// Properties: "Kind" (0 a new link on the editor's selection, 2 edit
// "EditedObject", 5 a new cart link), "EditedObject" (object, as void*);
// after close "ClosedObject" (the edited or made object; a made one that no
// page took is freed with the dialog).
#include "dialogs/uLinkSpecTabs.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TDatiFinPanel;
class TWrapperPanel;
class TFCollega;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TNXHoggetto;
class TNXHset;
class TOwnedTimer;
class TRadioGroup;

class TFLinkSpec : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Kind MEMBER Kind)
    Q_PROPERTY(void* EditedObject READ GetEditedObject WRITE SetEditedObject)
    Q_PROPERTY(void* ClosedObject READ GetClosedObject)
public:
    explicit TFLinkSpec(QWidget* parent, TInsiemeCornici* editor);
    ~TFLinkSpec() override;

    int Kind = 0;
    TNXHoggetto* EditedObject = nullptr;
    TNXHoggetto* ClosedObject = nullptr;

    QTabWidget* PageControl2 = nullptr;
    QWidget* TStipo = nullptr;
    QWidget* TShtml1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TSancora = nullptr;
    QWidget* TSnormal = nullptr;
    QWidget* TSfinestra = nullptr;
    QWidget* TScornice = nullptr;
    QWidget* TSchiudiFinestra = nullptr;
    QWidget* TSvarie = nullptr;
    QWidget* TSht = nullptr;
    QWidget* TSCarrello = nullptr;
    QWidget* TSplugin = nullptr;
    QWidget* PanelPagDest = nullptr;
    TRadioGroup* RGappare = nullptr;
    QPushButton* BscegliPag = nullptr;
    QLabel* LabelPag = nullptr;
    QLabel* LabelAnc1 = nullptr;
    TKoSpinEdit* Eancora = nullptr;
    QPushButton* BDefAncora = nullptr;
    QLabel* LabelA = nullptr;
    QLabel* LabelAncoraOk = nullptr;
    QLabel* LabelAncoraKO = nullptr;
    QLabel* LabelAnc = nullptr;
    TRadioGroup* RGnormal = nullptr;
    TDatiFinPanel* DatiFinPanel1 = nullptr;
    // The link's HTML parameters (the object's second stream), on the
    // hidden "Html" tab.
    TWrapperPanel* WrapperPanel1 = nullptr;
    TRadioGroup* RGpopup = nullptr;
    QLineEdit* EditNome = nullptr;
    QPushButton* BApplica = nullptr;
    TInsiemeCornici* InsiemeCorniciFrame = nullptr;
    QComboBox* Echiudif = nullptr;
    QCheckBox* CBchiudi = nullptr;
    TRadioGroup* RGvarie = nullptr;
    QLineEdit* Eframeprint = nullptr;
    QPushButton* BPrint = nullptr;
    QLineEdit* EditHt = nullptr;
    QLineEdit* Eproductcode = nullptr;
    QLineEdit* Eproductprice = nullptr;
    QLineEdit* Ecurrency = nullptr;
    QLineEdit* Edesc = nullptr;
    QLineEdit* EpluginID = nullptr;
    QPlainTextEdit* EmemoPluginLT = nullptr;
    QPlainTextEdit* EmemoPluginHead = nullptr;
    QLabel* LabelLAb = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

    void FormShow();
    void PageControl1Change();
    // The mouse over tab `index`: its caption becomes the hint.
    void PageControl1TabTrack(int index);
    void BOkClick();
    void BAnnullaClick();
    void BscegliPagClick(bool anchorOnly);
    void BapplicaClick();
    void EchiudifDropDown();
    // Puts the link on the editor's selection (a text box's selected text
    // or a zone), the target first entered in the selection's page.
    void ApplyLink(TNXHoggetto* target);
    // The tab and choice now set in the dialog.
    TLinkSpecPlace CurrentPlace() const;

    // How a window name is asked for: false when the user cancelled.
    std::function<bool(std::string& name)> AskWindowName;
    // How the link target dialog is run (tests answer it); empty runs exec().
    std::function<int(TFCollega&)> RunLinkDialog;
    TFrontTimer& FrontTimer() const { return *m_front; }
    // Hides the tab hint 500 ms after it was shown.
    TOwnedTimer& HintTimer() const { return *m_hintTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void* GetEditedObject() const { return EditedObject; }
    void SetEditedObject(void* object) { EditedObject = static_cast<TNXHoggetto*>(object); }
    void* GetClosedObject() const { return ClosedObject; }
    TNXHset* Book() const;
    bool Save();
    bool NameAccepted(const QString& typed, const std::string& safe);
    void FlashEmpty(QLineEdit* field);
    int RunTargetDialog(TFCollega& dialog);
    void SelectTab(TLinkSpecPlace place);
    // The frame map shows the editor's frame tree.
    void CopyEditorFrames();

    TInsiemeCornici* m_editor;
    std::unique_ptr<TNXHset> m_frameBook;
    std::unique_ptr<TNXHoggetto> m_made;
    std::unique_ptr<TFrontTimer> m_front;
    std::unique_ptr<TOwnedTimer> m_hintTimer;
    bool m_hasAnchors = false;
    bool m_loading = false;
};
