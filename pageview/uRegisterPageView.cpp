#include "pageview/uRegisterPageView.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHservices.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHundo_visual.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHbox_cursors.h"

void RegisterPageViewServices()
{
    BookServices::SetPageBoxes(&PageBoxFactory());
    RegisterObjectControls();
    RegisterFrameTreeWriter();
    RegisterVisualUndo();
    // The pointers of the text and of the controls on its pages.
    LoadScreenCursors();
    // A text box's background picture comes from the book's picture cache.
    TNXHbox::SetPictureSource([](TNXHoggetto& picture) -> const QImage* {
        const TNXHpicture* shown = picture.GetPicture();
        return shown && !shown->Empty() ? &shown->Image() : nullptr;
    });
}
