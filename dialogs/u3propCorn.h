#pragma once
// The frame-set dialog: the author designs how the main window's page is
// split into frames on a copy of its frame tree (names, sizes, scroll bars,
// borders and the page of every frame), saves the layout as a ".frm"
// template, loads one, or copies another page's layout. OK makes the layout
// the page's frame map.
//
// Properties: "ActivePage" ("TSmodello" opens on the templates page).
// Results: 1 OK (the page's frame map replaced), 2 Cancel (nothing changed).
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoFileComboBox;
class TKoFileListView;
class TKoSpinEdit;
class TNXHFrame;
class TNXHListView;
class TNXHset;
class TRadioGroup;

class TFpropCorn : public QDialog {
    Q_OBJECT
public:
    // `editor` is the main window's page view: its book and its page.
    TFpropCorn(QWidget* parent, TInsiemeCornici* editor);
    ~TFpropCorn() override;

    // The frame chosen in the frame editor (a click there), or none.
    void SelectFrame(TNXHFrame* frame);
    TNXHFrame* Selected() const;
    // The selected frame takes the check boxes, sizes and spacing.
    void WriteFrameProperties();
    void NameEdited();
    void PageChoiceClicked();
    void PageListClicked();
    void SearchPage();
    void SizeUnitClicked();
    // Saves the frame editor's layout as a template under a chosen name.
    void SaveTemplateAs(const std::string& chosen);
    void BSalvaClick();
    void BriprisOrigClick();
    void TemplateChosen();
    void CopyTemplate();
    void CopyPageClicked();
    void CopyLayout(bool withPages);
    void BOkClick();
    void done(int result) override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSavanzato = nullptr;
    QWidget* TSmodello = nullptr;
    QWidget* TScopia = nullptr;
    // The advanced page.
    TInsiemeCornici* InsiemeCorniciFrame = nullptr;
    QPushButton* BSalva = nullptr;
    QPushButton* BriprisOrig = nullptr;
    QGroupBox* PanelProp = nullptr;
    QLineEdit* EnomeCor = nullptr;
    QCheckBox* CBscroll = nullptr;
    QCheckBox* CBsize = nullptr;
    QCheckBox* CBborder = nullptr;
    TRadioGroup* RGnuova = nullptr;
    TRadioGroup* RGdim = nullptr;
    TKoSpinEdit* EditPerc = nullptr;
    TKoSpinEdit* EditSpaz = nullptr;
    QWidget* PanelPages = nullptr;
    TNXHListView* NXHListViewPag = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    TInsiemeCornici* InsiemeCornici1 = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    // The templates page.
    TKoFileComboBox* KoFileComboBoxMod = nullptr;
    TKoFileListView* KoFileListViewMod = nullptr;
    QPushButton* BdirModelli = nullptr;
    QPushButton* BdirPrevio = nullptr;
    TInsiemeCornici* InsiemeCorniciMod = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    // The copy page.
    TNXHListView* NXHListViewPa = nullptr;
    QLabel* LabelNum = nullptr;
    QLineEdit* EditPa = nullptr;
    QPushButton* BcercaPa = nullptr;
    QPushButton* BIndietro = nullptr;
    TInsiemeCornici* Preview = nullptr;
    QPushButton* BCopia1 = nullptr;
    QPushButton* BcopiaAncheInt = nullptr;

    bool ClosedByOk() const { return m_closedByOk; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Before OK: a frame shows the page itself when none would.
    void KeepMainPageShown();
    TNXHset* Book() const;
    int32_t MainPage() const;
    void BuildAdvancedPage();
    void BuildTemplatesPage();
    void BuildCopyPage();
    void ReadMainLayout();
    void LayoutReplaced();
    void FillControls();
    void ShowFramePage(int32_t page);
    void TabChanged();
    std::string SelectedTemplate() const;

    TInsiemeCornici* m_editor;
    std::unique_ptr<TNXHset> m_bookMod;
    std::unique_ptr<TFrontTimer> m_front;
    bool m_filling = false;
    bool m_choosingPage = false;
    bool m_closedByOk = false;
    bool m_copyListFilled = false;
    bool m_shown = false;
    int m_captionEdits = 0; // captions of the page lists being edited
};
