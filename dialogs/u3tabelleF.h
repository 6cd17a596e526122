#pragma once
// Table properties: width, cell spacing and padding, border, the table
// background and, with the caret in a cell, that cell's column size and
// the background of the cell, its row, its column or every other cell of
// them. All changes are made on OK, after one undo step.
//
// Input properties: "Table" (the table control, QObject*), "Object" (its
// table object, void*; "TableObject" is read too) and "Cell" (the cell's
// text box, QObject*, or none when the table itself is selected).
#include <QDialog>
#include <cstdint>
#include <memory>

class QCheckBox;
class QFrame;
class QPushButton;
class QTabWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TMyyTable;
class TNXHbox;
class TNXHoggetto;
class TNXHpictureDisplay;
class TRadioGroup;
class TWrapperPanel;

class TFtabelle : public QDialog {
    Q_OBJECT
public:
    explicit TFtabelle(QWidget* parent, TInsiemeCornici* editor);
    ~TFtabelle() override;

    void BVisImmagineClick();
    void BcoloreSfondoClick();
    void BVisImgCasClick();
    void BColoreSfondoCClick();
    void BOkClick();
    void done(int result) override;

    TNXHoggetto* TablePicture() const { return m_tablePicture; }
    TNXHoggetto* CellPicture() const { return m_cellPicture; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSTabella = nullptr;
    QWidget* TSCella = nullptr;
    QWidget* TSHtml = nullptr;
    TKoSpinEdit* Ewidth = nullptr;
    QCheckBox* cbPercent = nullptr;
    TKoSpinEdit* EcellPadd = nullptr;
    TKoSpinEdit* EcellSpace = nullptr;
    TKoSpinEdit* Ebordo = nullptr;
    QCheckBox* CBbordo = nullptr;
    TRadioGroup* RGsfondo = nullptr;
    QPushButton* BcoloreSfondo = nullptr;
    QPushButton* BVisImmagine = nullptr;
    QFrame* SColSfondo = nullptr;
    TNXHpictureDisplay* DisplaySf = nullptr;
    TRadioGroup* RGdim = nullptr;
    TKoSpinEdit* EsizeCol = nullptr;
    TRadioGroup* RGsfondoC = nullptr;
    QPushButton* BColoreSfondoC = nullptr;
    QPushButton* BVisImgCas = nullptr;
    QFrame* SColSfondoC = nullptr;
    TNXHpictureDisplay* DisplaySfC = nullptr;
    TRadioGroup* RGapplica = nullptr;
    TWrapperPanel* WrapperPanel1 = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    bool Fill();
    TNXHoggetto* Object() const;
    TMyyTable* Table() const;
    TNXHbox* CellBox() const;
    bool ChoosePicture(TNXHoggetto*& shown, std::unique_ptr<TNXHoggetto>& owned, int32_t preselect);
    void ShowBackground(TRadioGroup* group, QFrame* swatch, TNXHpictureDisplay* display, TNXHoggetto* picture);
    void CellChoiceMade();
    int32_t RegisteredWord(TNXHoggetto*& shown, std::unique_ptr<TNXHoggetto>& owned, uint32_t color);

    TInsiemeCornici* m_editor;
    std::unique_ptr<TFrontTimer> m_front;
    TNXHoggetto* m_tablePicture = nullptr;
    std::unique_ptr<TNXHoggetto> m_ownedTablePicture;
    TNXHoggetto* m_cellPicture = nullptr;
    std::unique_ptr<TNXHoggetto> m_ownedCellPicture;
    uint32_t m_tableColor = 0xFFFFFF;
    uint32_t m_cellColor = 0xFFFFFF;
    int m_row = -1;
    int m_col = -1;
    int m_suppress = 0;
    bool m_filled = false;
};

// How many rows or columns to add before or after the cell with the caret;
// the caller inserts them. Output properties "RGtipo" (0 rows, 1 columns),
// "RGposiz" (0 before, 1 after) and "Enum" (1 to 20).
class TFaggInTab : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int RGtipo READ Kind)
    Q_PROPERTY(int RGposiz READ Position)
    Q_PROPERTY(int Enum READ Count)
public:
    explicit TFaggInTab(QWidget* parent = nullptr);
    ~TFaggInTab() override;
    int Kind() const;
    int Position() const;
    int Count() const;

    TRadioGroup* RGtipo = nullptr;
    TRadioGroup* RGposiz = nullptr;
    TKoSpinEdit* Enum = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<TFrontTimer> m_front;
};
