#pragma once
// "Opciones de Hipertexto": the settings of the open book as a whole. It
// reads the book header and the book properties when shown and writes them
// all at OK; Cancel writes nothing (the passwords tab keeps its page
// changes until OK too).
//
// Properties: "ShowPasswords" (in: open on the passwords tab) and
// "OkPressed" (out).
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TNXHoggetto;
class TNXHpictureDisplay;
class TNXHset;
class TOwnedTimer;
class TPagePasswordsTab;
class TRadioGroup;
class TWrapperPanel;

class TFopzHyp : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool ShowPasswords MEMBER ShowPasswords)
    Q_PROPERTY(bool OkPressed MEMBER OkPressed)
public:
    TFopzHyp(QWidget* parent, TInsiemeCornici* view);
    ~TFopzHyp() override;

    bool ShowPasswords = false;
    bool OkPressed = false;

    // The character-set table: name shown, font charset, HTML name ("" none).
    struct TCharsetRow {
        const char* name;
        int fontCharSet;
        const char* html;
    };
    static const TCharsetRow kCharsets[17];

    void BOkClick();
    void PageControl1Change();
    // A page picked for a role (0 cover, 1 summary, 2 header, 3 footer);
    // null sets header or footer to none.
    void SetRolePage(int role, TNXHoggetto* page);
    TNXHoggetto* RolePage(int role) const { return m_pages[role]; }
    // Raises the change stamp of every live page to save counter - 1.
    void MarkPagesChanged();
    // The background picture shown (the dialog may own it).
    void SetBackgroundPicture(TNXHoggetto* picture);
    TNXHoggetto* BackgroundPicture() const { return m_picture; }
    void BAllSfondoClick();
    void CharsetTimerTick();
    TOwnedTimer& CharsetTimer() const { return *m_charsetTimer; }
    TPagePasswordsTab* PasswordsTab() const { return m_passwords; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSeditor = nullptr;
    QWidget* TSglobali = nullptr;
    QWidget* TSshow = nullptr;
    // Hidden sheets: the code panels of the cart script and of the text
    // above the style sheet.
    QWidget* TSjs = nullptr;
    QWidget* TScss = nullptr;
    TWrapperPanel* WrapperPanel2 = nullptr;
    TWrapperPanel* WrapperPanelCSS = nullptr;
    QLineEdit* Etitolo = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Esocieta = nullptr;
    QLineEdit* Ecopyright = nullptr;
    QLineEdit* Eautori = nullptr;
    QLineEdit* Evers = nullptr;
    QCheckBox* cbReadOnly = nullptr;
    QLineEdit* Epass = nullptr;
    QCheckBox* CBcopy = nullptr;
    QCheckBox* CBprint = nullptr;
    QCheckBox* CBdeleteNXH = nullptr;
    QCheckBox* CBshowLic = nullptr;
    QLineEdit* Echarset = nullptr;
    QComboBox* CBchar = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Eprefix = nullptr;
    QComboBox* CBlang = nullptr;
    QSpinBox* EMargin = nullptr;
    QLabel* LabelC = nullptr;
    QLabel* LabelS = nullptr;
    QLabel* LabelH = nullptr;
    QLabel* LabelF = nullptr;
    QPushButton* BscegliPagC = nullptr;
    QPushButton* BScegliPagSomm = nullptr;
    QPushButton* Bintest = nullptr;
    QPushButton* Bpiedip = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QFrame* SColSfondo = nullptr;
    QPushButton* BcoloreSfondo = nullptr;
    QCheckBox* CBsfondo = nullptr;
    TNXHpictureDisplay* DisplaySf = nullptr;
    QPushButton* BVisImmagine = nullptr;
    QPushButton* BAllSfondo = nullptr;
    QCheckBox* CBimage00 = nullptr;
    TRadioGroup* CBallscreen = nullptr;
    QCheckBox* CBfull = nullptr;
    QCheckBox* CBviewTOC = nullptr;
    QCheckBox* CBsize = nullptr;
    QSpinBox* EsizeX = nullptr;
    QSpinBox* EsizeY = nullptr;
    QSpinBox* EposX = nullptr;
    QSpinBox* EposY = nullptr;
    QCheckBox* CBnoMainMenu = nullptr;
    QCheckBox* CBnoToolbars = nullptr;
    QCheckBox* CBnoTopBar = nullptr;
    QCheckBox* CBpagetitle = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    static const char* const kPasswordPlaceholder;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // A click on a page's name picks the page of that role.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildInformation();
    void BuildPages();
    void BuildReader();
    void BuildCodePanels();
    void FormShow();
    void ShowColor(uint32_t color);
    void PickPage(int role);
    void PickPicture();
    // The link dialog showing a page ("Muestre ..."); the page it ends on.
    TNXHoggetto* PreviewPage(TNXHoggetto* page);
    void StoreLanguage(bool& switched);
    // With "use imágen" checked: the picture's index, the picture first
    // entered in the book when it is not; else -1.
    int32_t ChosenPictureIndex();
    QString Qs(const std::string& bytes) const;
    std::string Ss(const QString& text) const;

    TInsiemeCornici* m_view;
    TNXHset* m_book;
    TPagePasswordsTab* m_passwords = nullptr;
    std::unique_ptr<TFrontTimer> m_front;
    std::unique_ptr<TOwnedTimer> m_charsetTimer;
    // Cover, summary, header, footer, keyword template.
    TNXHoggetto* m_pages[5] = {};
    TNXHoggetto* m_shownHeader = nullptr;
    TNXHoggetto* m_shownFooter = nullptr;
    TNXHoggetto* m_picture = nullptr;
    // A picture chosen but not in the book yet.
    std::unique_ptr<TNXHoggetto> m_ownPicture;
    uint32_t m_color = 0xFFFFFF;
    std::string m_upgradeLink;
    bool m_shown = false;
};
