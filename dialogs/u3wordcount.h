#pragma once
// The authoring program's word count: words, paragraphs and characters of
// the selected text, of the page being edited and of the whole book. The
// book is counted in deferred steps of a few pages each, the numbers
// running up as it goes; while a count runs the dialog does not close.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TNXHCustomFrameSet;

class TFwordcount : public QDialog {
    Q_OBJECT
    // The three rows as text: "words paragraphs characters".
    Q_PROPERTY(QString SelText READ SelText)
    Q_PROPERTY(QString PageText READ PageText)
    Q_PROPERTY(QString HypertextText READ HypertextText)
    // True while a count runs.
    Q_PROPERTY(bool Counting READ Counting)

public:
    // Books of more pages wait for "Cuenta!".
    static constexpr int kCountAtOnce = 50;

    TFwordcount(QWidget* parent, TNXHCustomFrameSet* view);
    ~TFwordcount() override;

    QString SelText() const;
    QString PageText() const;
    QString HypertextText() const;
    bool Counting() const { return m_counting; }
    // The count flags from the two boxes (1 digit groups, 2 separators).
    uint8_t ReadCountOptions();
    void CountSelectionAndPage();
    // Starts the book count; it ends in later deferred steps.
    void CountBook();

signals:
    void BookCounted();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BookStep();
    void EndBookCount();
    void OptionClicked();

    TNXHCustomFrameSet* m_view = nullptr;
    uint8_t m_flags = 0;
    bool m_counting = true;
    bool m_bookRunning = false;
    int m_pageWords = 0, m_pagePars = 0, m_pageChars = 0;
    int m_bookWords = 0, m_bookPars = 0, m_bookChars = 0;
    int m_nextPage = 0;
    QLabel* m_sel[3] = {};
    QLabel* m_page[3] = {};
    QLabel* m_book[3] = {};
    QCheckBox* m_numbers = nullptr;
    QCheckBox* m_spaces = nullptr;
    QPushButton* m_calc = nullptr;
    QPushButton* m_ok = nullptr;
    QProgressBar* m_progress = nullptr;
};
