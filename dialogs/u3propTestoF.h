#pragma once
// The page properties dialog: title, background, keywords and password of
// one page, its header and footer pages and the timed change to another
// page (slides). It edits the page's record in place at OK only; Cancel
// leaves the record as it was.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TFrontTimer;
class TInsiemeCornici;
class TNXHFrame;
class TNXHListView;
class TNXHoggetto;
class TNXHset;
class TRadioGroup;
class TWrapperPanel;

// Properties: "PageObject" (void*, the page whose record is edited: the
// page of the active text box), "HostFrame" (QObject*, the frame of the
// main page view that shows it; may be left out), "StartTab" (0 code, 1
// frame, 2 header and footer, 3 page, 4 slides), "OkPressed" (read).
class TFpropTesto : public QDialog {
    Q_OBJECT
    Q_PROPERTY(void* PageObject READ PageValue WRITE SetPageValue)
    Q_PROPERTY(QObject* HostFrame READ HostFrameValue WRITE SetHostFrameValue)
    Q_PROPERTY(int StartTab MEMBER StartTab)
    Q_PROPERTY(bool OkPressed READ IsOkPressed)
public:
    TFpropTesto(QWidget* parent, TInsiemeCornici* editor);
    ~TFpropTesto() override;

    // The header and footer radio groups.
    enum { kNone = 0, kGlobal = 1, kOwn = 2 };
    // The slots of a page record's header and footer pages.
    static constexpr int32_t kNoSidePage = -2, kBookSidePage = -1;

    TNXHoggetto* PageObject = nullptr;
    int StartTab = 3;
    bool IsOkPressed() const { return m_okPressed; }

    // The caption of the password button for a slot (the password is
    // never shown: a mask stands for it).
    static QString PasswordCaption(TNXHset& book, uint8_t slot);

    // What the buttons and groups do.
    void ChooseHeader(bool footer);
    void ChooseSlideTarget();
    void ChooseBackgroundPicture();
    void ChooseBackgroundColour();
    void TakeBookBackground();
    void OpenPasswords();
    void BOkClick();

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSprop = nullptr;
    QWidget* TScornici = nullptr;
    QWidget* TShead = nullptr;
    QWidget* TSaltro = nullptr;
    // Hidden: the code panel of the page's head code.
    QWidget* TSjavaScript = nullptr;
    TWrapperPanel* WrapperPanel1 = nullptr;
    // page
    QLineEdit* EditTit = nullptr;
    QLineEdit* EhypVer = nullptr;
    QCheckBox* CBsfondo = nullptr;
    QLabel* DisplaySf = nullptr;
    QPushButton* BVisImmagine = nullptr;
    QPushButton* BcoloreSfondo = nullptr;
    QFrame* SColSfondo = nullptr;
    QPushButton* FromHypSf = nullptr;
    QCheckBox* CBfixed = nullptr;
    QCheckBox* CBnotile = nullptr;
    QPlainTextEdit* MemoK = nullptr;
    QPushButton* Bpass = nullptr;
    // frame
    QCheckBox* CBborder = nullptr;
    QCheckBox* CBscroll = nullptr;
    QCheckBox* CBsize = nullptr;
    QLineEdit* EditTitCor = nullptr;
    TRadioGroup* RGdim = nullptr;
    QLineEdit* EditPerc = nullptr;
    TRadioGroup* RGnuova = nullptr;
    QLineEdit* EditSpaz = nullptr;
    TNXHListView* NXHListViewPag = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BCerca = nullptr;
    QPushButton* BindietroCor = nullptr;
    TInsiemeCornici* icPropCornice = nullptr;
    // header and footer
    TRadioGroup* RGhead = nullptr;
    TRadioGroup* RGfoot = nullptr;
    QPushButton* Bhead = nullptr;
    QPushButton* Bfoot = nullptr;
    QPushButton* BindietroH = nullptr;
    QPushButton* BindietroF = nullptr;
    TInsiemeCornici* icHead = nullptr;
    TInsiemeCornici* icFoot = nullptr;
    // slides
    QCheckBox* CBchangepage = nullptr;
    QLineEdit* Ecambia = nullptr;
    QPushButton* BscegliPagC = nullptr;
    QPushButton* BindietroC = nullptr;
    QWidget* PanelCambiaPag = nullptr;
    QLabel* Label8 = nullptr;
    TInsiemeCornici* icCambia = nullptr;

    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

    TNXHoggetto* OwnHeader() const { return m_ownHeader; }
    TNXHoggetto* OwnFooter() const { return m_ownFooter; }
    TNXHoggetto* SlideTarget() const { return m_slideTarget; }
    TNXHoggetto* BackgroundPicture() const { return m_picture; }
    uint32_t BackgroundColour() const { return m_colour; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void* PageValue() const { return PageObject; }
    void SetPageValue(void* page) { PageObject = static_cast<TNXHoggetto*>(page); }
    QObject* HostFrameValue() const { return m_hostFrame.data(); }
    void SetHostFrameValue(QObject* frame) { m_hostFrame = frame; }
    TNXHset* Book() const;
    QWidget* MakePageTab();
    QWidget* MakeHeaderTab();
    QWidget* MakeSlidesTab();
    void FillFromRecord();
    void ShowHeaderFooter();
    void ShowSlideTarget();
    void ShowPreview(TInsiemeCornici* view, TNXHoggetto* page);
    void UpdatePictureControls();
    void ShowColour();
    void TabChanged(int index);
    void SetPicture(TNXHoggetto* picture, std::unique_ptr<TNXHoggetto> owned);
    void PreviewLink(TInsiemeCornici* view, TNXHoggetto* target);
    void ApplyToShownBox();
    // The frame tab (u3propTestoF_frame.cpp).
    QWidget* MakeFrameTab();
    TNXHFrame* HostFrame() const;
    bool InFrameSet() const;
    void FillFrame();
    void ShowFramePage();
    void FrameListSelected();
    void FrameUnitChanged();
    void SearchFramePage();
    void StoreFrame();
    void ShowPageInFrame();

    QPointer<TInsiemeCornici> m_editor;
    QPointer<QObject> m_hostFrame;
    TNXHoggetto* m_ownHeader = nullptr;
    TNXHoggetto* m_ownFooter = nullptr;
    TNXHoggetto* m_slideTarget = nullptr;
    TNXHoggetto* m_picture = nullptr;
    std::unique_ptr<TNXHoggetto> m_ownedPicture; // chosen, not yet in the book
    uint32_t m_colour = 0;
    int32_t m_headerAtShow = 0, m_footerAtShow = 0;
    bool m_slidesShown = false;
    bool m_frameTabShown = false;
    bool m_newPageInFrame = false;
    int32_t m_framePageAtShow = -1;
    int m_frameListRows = -1;
    QIntValidator* m_sizeValidator = nullptr; // EditPerc's
    bool m_updating = false;
    bool m_okPressed = false;
    bool m_filled = false;
    std::unique_ptr<TFrontTimer> m_front;
};
