#pragma once
// The style editor: the named styles of the open book in a list (mode 0),
// one style modified (mode 1) or one style made (mode 2). Every control
// writes into the preview's working copy at once; a style of the book
// takes the copy when another style is chosen in the list (one undo step)
// and on OK.
//
// Properties: "EditMode" (0, 1, 2), "EditedStyle" (void*, the style of the
// book; after OK the style changed or made) and "SampleStyle" (void*, an
// unregistered style to start from in modes 1 and 2, the caller's).
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TFColorComboBox;
class TFFontComboBox;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TNXHListView;
class TNXHoggetto;
class TNXHset;
class TNXHstyleView;
class TRadioGroup;

// A stored length (pixels) in a style's unit, and a typed value of that unit
// in whole pixels (a half goes to the even neighbour).
double StyleLengthInUnit(int unit, int pixels);
int StyleLengthInPixels(int unit, double value);

class TFstili : public QDialog {
    Q_OBJECT
public:
    TFstili(QWidget* parent, TInsiemeCornici* editor);
    ~TFstili() override;

    static constexpr int kAutoLineHeight = -32000;

    // The replacement of deleted styles: true with a name typed or chosen
    // among `names`. The prompt box unless a test puts another in.
    std::function<bool(std::string& answer, const std::vector<std::string>& names)> AskReplacement;

    TNXHoggetto* EditedStyle() const { return m_edited; }
    TNXHoggetto* WorkingStyle() const;
    bool Changed() const { return m_changed; }

    void ListChoice();
    void BnuovoStileClick();
    void BCancClick();
    void DeleteKeyInList();
    void BImportaStClick();
    void BOkClick();
    void done(int result) override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* PanelStili = nullptr;
    TNXHListView* NXHstili = nullptr;
    QPushButton* BnuovoStile = nullptr;
    QPushButton* BCanc = nullptr;
    QPushButton* BImportaSt = nullptr;
    QWidget* PanelStile = nullptr;
    QLineEdit* Enome = nullptr;
    QLabel* LabelHint = nullptr;
    TFFontComboBox* FontName = nullptr;
    TKoSpinEdit* FontSize = nullptr;
    TFColorComboBox* FontColor = nullptr;
    QPushButton* BcustomFC = nullptr;
    QToolButton* BoldButton = nullptr;
    QToolButton* ItalicButton = nullptr;
    QToolButton* UndButton = nullptr;
    TKoSpinEdit* ELinkSize = nullptr;
    QCheckBox* cbLkSiz = nullptr;
    TFColorComboBox* LinkColor = nullptr;
    QPushButton* BcustomLC = nullptr;
    QToolButton* BoldLink = nullptr;
    QToolButton* ItalicLink = nullptr;
    QToolButton* UndLink = nullptr;
    QDoubleSpinBox* SEindent = nullptr;
    QDoubleSpinBox* SEsx = nullptr;
    QDoubleSpinBox* SEdx = nullptr;
    QDoubleSpinBox* SEmargtop = nullptr;
    QDoubleSpinBox* SEmargb = nullptr;
    QDoubleSpinBox* SElineh = nullptr;
    QCheckBox* CBint = nullptr;
    TRadioGroup* RGmis = nullptr;
    TRadioGroup* RGnumb = nullptr;
    QToolButton* LeftAlign = nullptr;
    QToolButton* RightAlign = nullptr;
    QToolButton* CenterAlign = nullptr;
    QToolButton* JustifyAlign = nullptr;
    TNXHstyleView* NXHstyleView1 = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildTextPage();
    QWidget* BuildParagraphPage();
    QWidget* BuildLinesPage();
    QWidget* BuildLinkPage();
    TNXHset* Book() const;
    int Mode() const;
    void Prepare();
    void FillControls();
    void FillLengths();
    void Edited(bool rebuild = true);
    void WriteCharacter();
    void WriteLink();
    void WriteLengths();
    void CommitEdited(bool withUndo);
    void ShowInList(TNXHoggetto* style);
    void ReloadList();
    bool ReplacementIndex(bool emptyMeansFirst, int32_t& index);
    void DeleteStyles(const std::vector<TNXHoggetto*>& styles, int32_t replacement);
    void AfterDeletion();

    TInsiemeCornici* m_editor;
    std::unique_ptr<TFrontTimer> m_front;
    QButtonGroup* m_alignGroup = nullptr;
    TNXHoggetto* m_edited = nullptr;
    bool m_loading = false;
    bool m_changed = false;
    bool m_prepared = false;
    bool m_listBusy = false;
};
