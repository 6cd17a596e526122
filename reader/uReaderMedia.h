#pragma once
// The reading program's multimedia control: as the page view's own, except
// that a Flash movie (media kind 5, a ".swf" file) has no player here and
// says so in its caption, next to its placeholder picture.
#include "pageview/uNXHvisu_media.h"

class TReaderMultimedia : public TMyyMultimedia {
    Q_OBJECT
public:
    static constexpr const char* kFlashMissing = "Macromedia Flash(tm) no es disponible.";

    explicit TReaderMultimedia(QWidget* owner = nullptr) : TMyyMultimedia(owner) {}

    // Whether the control shows a Flash movie that cannot play here.
    bool FlashMovie();

    void ApplyObject() override;
    void SetReadOnly(bool on) override;

private:
    void SayFlashMissing();
};

// The multimedia objects of pages shown from now on get the reading
// program's control.
void RegisterReaderMedia();
