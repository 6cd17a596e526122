#pragma once
// The insert-symbol dialog: a grid of the characters 32 to 255 drawn in
// the chosen font through the book's code page; the main window types the
// chosen one at the caret.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class TFrontTimer;
class TNXHset;

// Properties: "FontName" (in: the font of the grid, "Arial" when not set),
// "Character" (out: the chosen code, 32..255).
class TFInsSym : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString FontName READ SymbolFont WRITE SetSymbolFont)
    Q_PROPERTY(int Character READ ChosenChar)
public:
    static constexpr int kColumns = 32;
    static constexpr int kRows = 7;
    static constexpr int kFirstCode = 32;
    // The grid's designed size, which its cells are fitted to.
    static constexpr int kGridWidth = 612;
    static constexpr int kGridHeight = 170;

    TFInsSym(QWidget* parent, TNXHset* book);
    ~TFInsSym() override;

    QString SymbolFont() const { return m_symbolFont; }
    void SetSymbolFont(const QString& font) { m_symbolFont = font.isEmpty() ? QStringLiteral("Arial") : font; }
    int ChosenChar() const { return m_chosenChar; }

    // The code a cell holds.
    static int CellCode(int row, int column) { return kFirstCode + kColumns * row + column; }
    // Cell sizes and the grid size that fit a grid of the given size.
    struct TGridMetrics {
        int rowHeight, columnWidth, gridHeight, gridWidth;
    };
    static TGridMetrics FitGrid(int width, int height);

    QTableWidget* StringGrid1 = nullptr;
    QLabel* Panel1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillGrid();
    void ShowMagnifier(int row, int column);

    TNXHset* m_book;
    QString m_symbolFont = QStringLiteral("Arial");
    int m_chosenChar = kFirstCode;
    TGridMetrics m_metrics = FitGrid(kGridWidth, kGridHeight);
    std::unique_ptr<TFrontTimer> m_front;
};
