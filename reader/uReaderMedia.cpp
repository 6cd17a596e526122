/*
 * Puts a notice in the caption of multimedia controls that hold a Flash movie, whenever the object
 * is applied or the read-only state is set.
 */
#include "reader/uReaderMedia.h"

#include "pageview/uMyyVisualFactory.h"
#include "platform/QtText.h"

#include <QFileInfo>
#include <QLabel>

bool TReaderMultimedia::FlashMovie()
{
    if (MediaKind() != 5)
        return false;
    const std::string path = MediaPath();
    // Only the suffix after the last dot counts, in any case: "intro.v2.SWF" is a match.
    return !path.empty()
        && tome::text::asciiLower(QFileInfo(QString::fromStdString(path)).suffix().toStdString()) == "swf";
}

void TReaderMultimedia::SayFlashMissing()
{
    if (QLabel* caption = CaptionLabel(); caption && FlashMovie()) {
        caption->setText(QString::fromUtf8(kFlashMissing));
        caption->setVisible(true);
    }
}

void TReaderMultimedia::ApplyObject()
{
    // The base class goes first, so that its own work in this call cannot replace the notice.
    TMyyMultimedia::ApplyObject();
    SayFlashMissing();
}

void TReaderMultimedia::SetReadOnly(bool on)
{
    TMyyMultimedia::SetReadOnly(on);
    SayFlashMissing();
}

void RegisterReaderMedia()
{
    TMyyVisualFactory::Instance().RegisterClass<TReaderMultimedia>(TControlKind::Multimedia);
}
