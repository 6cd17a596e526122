/*
 * Hosts a compressor behind a framed label: each caption it reports through OnProgress goes to
 * ShowCaption, which sets the label's text and, if the panel is visible, paints it at once.
 */
#include "codecs/LZRW1Panel.h"

#include "codecs/LZRW1.h"

#include <QHBoxLayout>
#include <QLabel>

Tlzrw1Panel::Tlzrw1Panel(QWidget* parent)
    : QFrame(parent)
    , m_lzrw1(std::make_unique<Tlzrw1>())
{
    setObjectName(QStringLiteral("Tlzrw1"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_label);
    // The captured pointer stays valid because the panel owns the compressor.
    m_lzrw1->OnProgress = [this](const std::string& caption) { ShowCaption(caption); };
}

// Defined here because deleting through unique_ptr needs the full Tlzrw1 type, which the header
// only forward-declares.
Tlzrw1Panel::~Tlzrw1Panel() = default;

QString Tlzrw1Panel::Caption() const
{
    return m_label->text();
}

void Tlzrw1Panel::ShowCaption(const std::string& caption)
{
    // Captions are plain ASCII, with file names in UTF-8.
    m_label->setText(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
    // Paint now, without processing any other event.
    if (isVisible())
        m_label->repaint();
}
