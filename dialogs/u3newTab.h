#pragma once
// The new-table dialog: rows, columns, a background layout, the main
// background (a colour or a picture), a second colour and the border, with
// a 3 x 3 preview of the layout in a book of its own. On OK it makes the
// table, unregistered, for the caller to insert at the caret.
//
// Output property "NewTable": the table object (void*), handed over to the
// caller; none after Cancel.
#include "dialogs/uNewTableMaker.h"

#include <QDialog>
#include <cstdint>
#include <memory>

class QCheckBox;
class QFrame;
class QListWidget;
class QPushButton;
class QRadioButton;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TNXHoggetto;
class TNXHset;

class TFnewTab : public QDialog {
    Q_OBJECT
public:
    // `editor` is the main page view: the table is made for its book.
    explicit TFnewTab(QWidget* parent, TInsiemeCornici* editor);
    ~TFnewTab() override;

    // The values the controls hold now, rows and columns clamped.
    NewTable::TChoice Choice() const;
    // The picture chosen for the main background (an image object), or null.
    TNXHoggetto* ChosenPicture() const;
    TNXHset& PreviewBook() { return *m_previewBook; }

    void BcoloreSfondoClick();
    void BColore2Click();
    void BVisImmagineClick();
    void BOkClick();

    TKoSpinEdit* Erighe = nullptr;
    TKoSpinEdit* Ecolonne = nullptr;
    QListWidget* ListBox1 = nullptr;
    QRadioButton* RBcol = nullptr;
    QRadioButton* RBimg = nullptr;
    QFrame* SColSfondo2 = nullptr;
    QFrame* SColSfondo1 = nullptr;
    QPushButton* BcoloreSfondo = nullptr;
    QPushButton* BColore2 = nullptr;
    QPushButton* BVisImmagine = nullptr;
    QCheckBox* CBbordo = nullptr;
    TInsiemeCornici* Preview = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

public:
    void done(int result) override;

private:
    TNXHset* Book() const;
    void Changed();
    void BuildPreview();
    void SetPicture(TNXHoggetto* picture);
    void ForgetPicture();

    TInsiemeCornici* m_editor;
    std::unique_ptr<TNXHset> m_previewBook;
    std::unique_ptr<TFrontTimer> m_front;
    TNXHoggetto* m_picture = nullptr;            // the chosen picture
    std::unique_ptr<TNXHoggetto> m_ownedPicture; // ... when it is not the book's yet
    uint32_t m_mainColor = 16760992;
    uint32_t m_secondColor = 16773344;
    bool m_previewValid = true;
};
