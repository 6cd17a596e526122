#pragma once
// Picture properties: the alternative text, shown size (absolute or as a
// percentage of the image's size), border, position in the line, the
// low-resolution and rollover pictures of one picture object; GIF
// transparency for the whole book, replacing the image everywhere and
// resampling it to the shown size act on the book at once.
//
// Properties: "PictureObject" (in: the picture object, nil for a new one;
// out after OK: the picture object), "Object" (the same as input),
// "Control" (the picture control on the page, a QObject), "SourceImage"
// (an image shown instead of the picture's own; the caller keeps it and
// frees it unless the dialog registered it), "InitialImage" (a new
// picture's image without a source image), "OpenOnRollover" / "Rollover"
// (open on the rollover page). A new picture object made at OK is handed
// over to the caller.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class TRadioGroup;
class TWrapperPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class TFrontTimer;
class TInsiemeCornici;
class TNXHoggetto;
class TNXHpictureDisplay;
class TNXHset;

class TFPropImm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(void* PictureObject READ GetPictureObject WRITE SetPictureObject)
    Q_PROPERTY(void* Object READ GetPictureObject WRITE SetPictureObject)
    Q_PROPERTY(void* SourceImage READ GetSourceImage WRITE SetSourceImage)
    Q_PROPERTY(void* InitialImage READ GetInitialImage WRITE SetInitialImage)
    Q_PROPERTY(QObject* Control READ GetControl WRITE SetControl)
    Q_PROPERTY(bool OpenOnRollover READ GetOpenOnRollover WRITE SetOpenOnRollover)
    Q_PROPERTY(bool Rollover READ GetOpenOnRollover WRITE SetOpenOnRollover)
public:
    TFPropImm(QWidget* parent, TInsiemeCornici* view);
    ~TFPropImm() override;

    void* GetPictureObject() const { return m_picture; }
    void SetPictureObject(void* p) { m_picture = static_cast<TNXHoggetto*>(p); }
    void* GetSourceImage() const { return m_sourceImage; }
    void SetSourceImage(void* p) { m_sourceImage = static_cast<TNXHoggetto*>(p); }
    void* GetInitialImage() const { return m_initialImage; }
    void SetInitialImage(void* p) { m_initialImage = static_cast<TNXHoggetto*>(p); }
    QObject* GetControl() const { return m_control; }
    void SetControl(QObject* c) { m_control = c; }
    bool GetOpenOnRollover() const { return m_openOnRollover; }
    void SetOpenOnRollover(bool on) { m_openOnRollover = on; }

    // Fills the controls from the inputs; false when there is no image
    // (then "error" was shown). Showing the dialog calls it.
    bool Fill();
    void BResampleClick();
    void BOkClick();
    // The replace page: choosing a candidate, and applying it.
    void ChooseCandidate();
    void BRImpiazzaClick();
    void BlowResClick();
    void BcancLowResClick();
    void BoverClick();
    void BcancOverClick();
    void CBtransClick();
    // Candidate chosen but not applied; the one the tests may set.
    void SetCandidate(TNXHoggetto* image);

    TNXHoggetto* Image() const { return m_image; }
    TNXHoggetto* LowResImage() const { return m_low; }
    TNXHoggetto* RolloverImage() const { return m_over; }
    int NaturalWidth() const { return m_natW; }
    int NaturalHeight() const { return m_natH; }
    int ShownWidth() const { return m_dispW; }
    int ShownHeight() const { return m_dispH; }
    bool Floating() const { return m_floating; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSprop = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TSsostituisci = nullptr;
    // Hidden: the code panel of the picture's HTML parameters.
    QWidget* TShtml = nullptr;
    TWrapperPanel* WrapperPanel1 = nullptr;
    QLineEdit* EditAlt = nullptr;
    QLineEdit* EditX = nullptr;
    QLineEdit* EditY = nullptr;
    QLineEdit* EditXX = nullptr;
    QLineEdit* EditYY = nullptr;
    QCheckBox* CBpercent = nullptr;
    TRadioGroup* Rallinea = nullptr;
    QSpinBox* Eborder = nullptr;
    QCheckBox* CBtrans = nullptr;
    QCheckBox* CBstretch = nullptr;
    // A floating picture's place on the page, in place of Rallinea:
    // pixels, or a percentage of the page's width and height.
    QWidget* PanelFloat = nullptr;
    QLineEdit* EditLeft = nullptr;
    QLineEdit* EditTop = nullptr;
    QCheckBox* CBpercentL = nullptr;
    QCheckBox* CBpercentT = nullptr;
    QPushButton* BResample = nullptr;
    TNXHpictureDisplay* DisplayImg = nullptr;
    TNXHpictureDisplay* DisplayLow = nullptr;
    TNXHpictureDisplay* DisplayOver = nullptr;
    TNXHpictureDisplay* DisplayImg1 = nullptr;
    TNXHpictureDisplay* DisplayDop = nullptr;
    QPushButton* BlowRes = nullptr;
    QPushButton* BcancLowRes = nullptr;
    QPushButton* Bover = nullptr;
    QPushButton* BcancOver = nullptr;
    QLabel* LOver = nullptr;
    QPushButton* BVisImmagineRimpiazzante = nullptr;
    QPushButton* BRImpiazza = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Double clicks on the previews and a click on LOver choose pictures.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNXHset* Book() const;
    // The image the insert-picture dialog answers in a mode; the dialog
    // keeps an unregistered answer until it registers or drops it.
    TNXHoggetto* ChooseImage(int mode, int32_t preselectId);
    void Keep(TNXHoggetto* object);
    // Frees an unregistered object that the dialog keeps.
    void Drop(TNXHoggetto* object);
    bool Owns(const TNXHoggetto* object) const;
    void ShowSizes();
    void ReadSizes();
    void PercentToggled(bool on);
    void RefreshPreviews();
    void ShowFloatPosition();
    void WriteFloatPosition(TNXHoggetto& picture) const;
    void Blink();
    void StopBlinking();
    void ApplyReplacement();
    void RegisterImage(TNXHoggetto* image);
    void RebuildPages();

    TInsiemeCornici* m_view;
    TNXHoggetto* m_picture = nullptr;
    TNXHoggetto* m_sourceImage = nullptr;
    TNXHoggetto* m_initialImage = nullptr;
    QPointer<QObject> m_control;
    bool m_openOnRollover = false;

    TNXHoggetto* m_image = nullptr;
    TNXHoggetto* m_low = nullptr;
    TNXHoggetto* m_over = nullptr;
    TNXHoggetto* m_candidate = nullptr;
    std::vector<std::unique_ptr<TNXHoggetto>> m_owned;
    int m_natW = 0, m_natH = 0, m_dispW = 0, m_dispH = 0;
    bool m_percent = false;
    bool m_busy = false;
    bool m_floating = false;
    bool m_filled = false;
    QString m_replaceCaption;
    QTimer* m_blink = nullptr;
    std::unique_ptr<TFrontTimer> m_front;
};
