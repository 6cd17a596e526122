#pragma once
// The small dialog shown when the author opens an HTML file: for a page
// this program exported (its page marker names a book) it offers to work on
// that book; for any other page, three ways of importing it. It only
// records the choice; the main window carries it out.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// A group box of radio buttons answering to one item index.
class TRadioGroup : public QWidget {
public:
    TRadioGroup(const QString& caption, const std::vector<QString>& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;

private:
    QGroupBox* m_box;
    QButtonGroup* m_group;
};

class TFScegliApriHtml : public QDialog {
    Q_OBJECT
public:
    explicit TFScegliApriHtml(QWidget* parent = nullptr);

    // Set before showing: the book file of the page marker, or empty.
    std::string SourceBook;
    // The result after OK: 0 to 2 for a plain page, 3 to 6 for a page
    // exported from a book.
    uint8_t Choice = 0;
    // The search for a book file ("Buscar..."): true with the file found.
    // Without it the search button stays disabled.
    std::function<bool(std::string& found)> OnFindBook;

    // Shows the dialog modally (or hands it to the runner a test set);
    // QDialog::Accepted after OK.
    int Execute();
    // Tests answer the dialog through its controls instead of a modal loop;
    // nullptr puts the modal loop back.
    static void SetRunner(std::function<int(TFScegliApriHtml&)> runner);

    TRadioGroup* RGkind = nullptr;
    TRadioGroup* RGaeh = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BCerca = nullptr;

    // What showing does: the choices that fit SourceBook and the label.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void BCercaClick();
    void ShowSourceBook();
};
