/*
 * Shows a fixed-size window whose bar is moved by a timer, and holds a state that the caller
 * polls. Showing the window enables the timer; closing it disables the timer and changes the
 * state. Running is set only at construction, so a caller that shows a closed window again sets
 * the state itself.
 */
#include "foundation/u3timeElapse.h"

#include "foundation/KoTimer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TFTimeElapse::TFTimeElapse(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FTimeElapse"));
    setWindowTitle(QStringLiteral("FTimeElapse"));
    setFixedSize(273, 91);

    m_label = new QLabel(QStringLiteral("Label1"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(16, 16, 241, 41);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setGeometry(16, 64, 150, 18);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    FormCreate();
}

TFTimeElapse::~TFTimeElapse()
{
    // The bar is a child widget, deleted later by the QWidget destructor, so the timer is removed
    // while the bar still exists.
    FormDestroy();
}

void TFTimeElapse::FormCreate()
{
    m_timer = Ko100Timer().AddTimer();
    m_timer->SetInterval(1000);
    // The handler captures this, so the timer must be removed before the object goes away.
    m_timer->SetOnTimer([this](TKoSingleTimer*) { StepIt(); });
    m_state.store(Running);
}

void TFTimeElapse::FormShow()
{
    if (m_timer)
        m_timer->SetEnabled(true);
}

void TFTimeElapse::FormClose()
{
    if (m_timer)
        m_timer->SetEnabled(false);
    // Replaces any earlier state, Done included; a caller that needs Done reads it before closing.
    m_state.store(ClosedByUser);
}

void TFTimeElapse::FormDestroy()
{
    if (!m_timer)
        return;
    m_timer->SetEnabled(false);
    Ko100Timer().RemoveTimer(m_timer);
    m_timer = nullptr;
}

// The handler runs from the event loop already, so it leaves the pending
// events to that loop instead of processing them itself.
void TFTimeElapse::StepIt()
{
    int position = m_progressBar->value() + m_step;
    // With step 10 the bar reaches 90, then 100, which is still shown; the next sum, 110, goes
    // back to 0.
    if (position > m_progressBar->maximum())
        position = m_progressBar->minimum();
    m_progressBar->setValue(position);
}

void TFTimeElapse::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFTimeElapse::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    FormClose();
}
