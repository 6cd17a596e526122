/*
 * Fills three rows of labels with word, paragraph and character counts. Showing the dialog counts
 * the selection and the page straight away, then either starts the book count or shows the button
 * that starts it. The book count runs as a chain of zero-delay timer steps that add to shared
 * totals, and it reuses the page totals, so CountSelectionAndPage has to come before CountBook.
 * m_counting holds the dialog open, and m_bookRunning tells that the chain is still going and that
 * m_counting must stay set until EndBookCount.
 */
#include "dialogs/u3wordcount.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uActivePage.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uHelpKey.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <string>

namespace {

// Pages handled before control returns to the event loop: a book of 70 pages takes three steps, of
// 32, 32 and 6 pages.
constexpr int kWordCountPagesPerStep = 32;
constexpr int kWordCountPageType = static_cast<int>(TOggettiHel::testoHtml);

QString WordCountRow(QLabel* const (&row)[3])
{
    return row[0]->text() + QLatin1Char(' ') + row[1]->text() + QLatin1Char(' ') + row[2]->text();
}

void WordCountShow(QLabel* const (&row)[3], int words, int paragraphs, int characters)
{
    row[0]->setText(QString::number(words));
    row[1]->setText(QString::number(paragraphs));
    row[2]->setText(QString::number(characters));
}

} // namespace

TFwordcount::TFwordcount(QWidget* parent, TNXHCustomFrameSet* view) : QDialog(parent), m_view(view)
{
    InstallHelpKey(this);
    setObjectName(QStringLiteral("Fwordcount"));
    setWindowTitle(QStringLiteral("Recuento de palabras"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(480, 218);
    auto* grid = new QGridLayout(this);
    const char* heads[] = {"Palabras", "Párrafos", "Carácteres"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(heads[c]), this), 0, c + 1);
    const char* rows[] = {"Texto seleccionado:", "Esta página:", "Todo el hipertexto:"};
    const char* names[3][3] = {{"LSelText", "LselTextPar", "LselTextChar"},
                               {"Lpage", "LpagePar", "LpageChar"},
                               {"Lhypertext", "LhypertextPar", "LhypertextChar"}};
    // Each entry points into a member array, so storing a label through labels[r][c] fills m_sel,
    // m_page or m_book.
    QLabel** labels[3] = {m_sel, m_page, m_book};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[r]), this), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto* label = new QLabel(QStringLiteral("0"), this);
            label->setObjectName(QString::fromLatin1(names[r][c]));
            labels[r][c] = label;
            grid->addWidget(label, r + 1, c + 1);
        }
    }
    m_page[0]->setText(QStringLiteral("--"));
    m_book[0]->setText(QStringLiteral("???"));
    m_numbers = new QCheckBox(QStringLiteral("Grupos de dígitos se cuentan como palabras"), this);
    m_numbers->setObjectName(QStringLiteral("CBnumbers"));
    m_spaces = new QCheckBox(QStringLiteral("incluir espacios en el recuento de carácteres"), this);
    m_spaces->setObjectName(QStringLiteral("CBspaces"));
    grid->addWidget(m_numbers, 4, 0, 1, 4);
    grid->addWidget(m_spaces, 5, 0, 1, 4);
    m_calc = new QPushButton(QStringLiteral("Cuenta!"), this);
    m_calc->setObjectName(QStringLiteral("BCalcHyp"));
    // QDialog makes push buttons auto-default, so without this Enter could start a count instead
    // of pressing Ok.
    m_calc->setAutoDefault(false);
    m_calc->hide();
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->hide();
    grid->addWidget(m_calc, 6, 0);
    grid->addWidget(m_progress, 6, 1, 1, 2);
    grid->addWidget(m_ok, 6, 3);

    // The boxes take their stored state before ReadCountOptions, so the first count already uses
    // the saved options. setChecked does not emit clicked, so no count starts here.
    m_numbers->setChecked(ReadOption("WordCountNumbers") == "1");
    m_spaces->setChecked(ReadOption("WordCountSpaces") == "1");
    ReadCountOptions();
    connect(m_numbers, &QCheckBox::clicked, this, &TFwordcount::OptionClicked);
    connect(m_spaces, &QCheckBox::clicked, this, &TFwordcount::OptionClicked);
    connect(m_calc, &QPushButton::clicked, this, &TFwordcount::CountBook);
    // Options are stored only on this path; closing the dialog another way leaves the saved values
    // as they were.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_counting)
            return;
        WriteOptionByte("WordCountNumbers", m_numbers->isChecked() ? 1 : 0);
        WriteOptionByte("WordCountSpaces", m_spaces->isChecked() ? 1 : 0);
        accept();
    });
}

TFwordcount::~TFwordcount() = default;

QString TFwordcount::SelText() const { return WordCountRow(m_sel); }
QString TFwordcount::PageText() const { return WordCountRow(m_page); }
QString TFwordcount::HypertextText() const { return WordCountRow(m_book); }

uint8_t TFwordcount::ReadCountOptions()
{
    m_flags = (m_numbers->isChecked() ? kCountNumbers : 0) | (m_spaces->isChecked() ? kCountOtherChars : 0);
    return m_flags;
}

void TFwordcount::CountSelectionAndPage()
{
    m_counting = true;
    int words = 0, paragraphs = 0, characters = 0;
    // A selected control that is a text box comes first; otherwise the active text box supplies
    // the selection. With neither, the row shows zeros.
    TNXHbox* selected = m_view ? dynamic_cast<TNXHbox*>(m_view->SelectedControl()) : nullptr;
    if (!selected && m_view)
        selected = m_view->GetActiveTextBox();
    if (TNXHTextAttributes* attributes = selected ? selected->GetTextAttributes() : nullptr) {
        TMemoryStream stream;
        attributes->SaveSelectionAsText(stream);
        // the text ends at its terminating zero
        const std::string& bytes = stream.Bytes();
        // With no zero in the stream, find gives npos and substr keeps everything; the bytes ab,
        // zero, cd count as ab.
        words = CountTextWords(bytes.substr(0, bytes.find('\0')), m_flags, paragraphs, characters);
    }
    WordCountShow(m_sel, words, paragraphs, characters);
    // The page of the active box with all its text, its table cells
    // included, wherever in it the caret stands.
    TNXHbox* box = m_view ? m_view->GetActiveTextBox() : nullptr;
    if (TNXHpage* page = SurfaceOfBox(box); page && page->TextBox())
        box = page->TextBox();
    if (box) {
        m_pagePars = m_pageChars = 0;
        m_pageWords = CountTextWords(box->GetPlainText(), m_flags, m_pagePars, m_pageChars);
        WordCountShow(m_page, m_pageWords, m_pagePars, m_pageChars);
    } else {
        WordCountShow(m_page, 0, 0, 0);
    }
    // A running book count still needs the flag, so it stays set here.
    if (!m_bookRunning)
        m_counting = false;
}

void TFwordcount::CountBook()
{
    TNXHset* book = m_view ? m_view->LinkedNXHset() : nullptr;
    // A second start would reset the totals and add another chain of steps.
    if (!book || m_bookRunning)
        return;
    m_counting = true;
    m_bookRunning = true;
    m_calc->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    m_bookWords = m_bookPars = m_bookChars = 0;
    m_nextPage = 0;
    // With this as context, Qt drops the pending step when the dialog is destroyed.
    QTimer::singleShot(0, this, &TFwordcount::BookStep);
}

void TFwordcount::BookStep()
{
    // Asked again at each step, as the view may have changed book in between. A null book gives a
    // count of 0, which ends the walk below.
    TNXHset* book = m_view ? m_view->LinkedNXHset() : nullptr;
    try {
        const int count = book ? book->ObjectCount(kWordCountPageType) : 0;
        const int shown = m_view ? m_view->MainPageNumber() : -1;
        for (int n = 0; n < kWordCountPagesPerStep && m_nextPage < count; ++n, ++m_nextPage) {
            // The bar shows activity, not a share done: it climbs by 10 per page and after 100
            // starts again at 0.
            const int next = m_progress->value() + 10;
            m_progress->setValue(next > 100 ? 0 : next);
            // This page takes the totals kept by CountSelectionAndPage, which come from the text
            // box in the view rather than from the stored object.
            if (m_nextPage == shown) {
                m_bookWords += m_pageWords;
                m_bookPars += m_pagePars;
                m_bookChars += m_pageChars;
            } else if (TNXHoggetto* page = book->ObjectAt(kWordCountPageType, m_nextPage)) {
                m_bookWords += page->CountWords(m_flags, m_bookPars, m_bookChars);
            }
        }
        WordCountShow(m_book, m_bookWords, m_bookPars, m_bookChars);
        if (m_nextPage >= count) {
            EndBookCount();
            return;
        }
    } catch (...) {
        // Without this a failed step would leave m_counting set and the dialog could not be
        // closed.
        EndBookCount();
        throw;
    }
    QTimer::singleShot(0, this, &TFwordcount::BookStep);
}

void TFwordcount::EndBookCount()
{
    m_progress->hide();
    m_bookRunning = false;
    m_counting = false;
    m_calc->setEnabled(true);
    // Sent last, so a listener finds Counting() false and the button usable.
    emit BookCounted();
}

void TFwordcount::OptionClicked()
{
    ReadCountOptions();
    if (m_counting)
        return;
    CountSelectionAndPage();
    CountBook();
}

void TFwordcount::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_counting = true;
    try {
        CountSelectionAndPage();
        TNXHset* book = m_view ? m_view->LinkedNXHset() : nullptr;
        // A book of 50 live pages is counted at once, one of 51 shows the button; having no book
        // also shows it.
        if (book && book->LiveObjectCount(kWordCountPageType) <= kCountAtOnce)
            CountBook();
        else
            m_calc->show();
    } catch (...) {
        if (!m_bookRunning)
            m_counting = false;
        throw;
    }
    if (!m_bookRunning)
        m_counting = false;
}

void TFwordcount::closeEvent(QCloseEvent* event)
{
    if (m_counting)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFwordcount::keyPressEvent(QKeyEvent* event)
{
    // Escape closes only when no count runs.
    if (event->key() == Qt::Key_Escape && m_counting) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
