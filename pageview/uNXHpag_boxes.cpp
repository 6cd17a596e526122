// The text box of a page instance on a page surface: made, loaded and
// written back for the page object, which cannot see the text engine.
#include "pageview/uNXHpag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "textengine/uNXHbox.h"

namespace {

class TPageBoxes : public TPageBoxFactory {
public:
    QObject* CreatePageBox(TNXHtesto& instance, TNXHpage& page) override
    {
        auto* box = new TNXHbox(&page, instance.Owner());
        box->SetPage(&page);
        box->GetUndoIndex(); // the next number of the surface
        box->SetReadOnly(page.ReadOnly());
        box->SetBackPicture(instance.GetAuxObject());
        box->SetBackColor(static_cast<uint32_t>(instance.Rec().Get(RecPage::BackgroundColor)));
        const int32_t mode = instance.Rec().Get(RecPage::BackgroundMode);
        if (mode >= 0 && mode <= 3)
            box->SetBackPictureMode(static_cast<uint8_t>(mode));
        box->SetBounds(0, 0, page.ClientWidth(), page.ClientHeight());
        box->show();
        return box;
    }
    void LoadPageBox(QObject* box, TNXHtesto& instance) override
    {
        if (auto* b = qobject_cast<TNXHbox*>(box))
            b->LoadFromTextObject(instance, instance.HeaderInstance(), instance.FooterInstance());
    }
    void SaveBoxText(QObject* box, TNXHtesto& instance) override
    {
        if (auto* b = qobject_cast<TNXHbox*>(box))
            b->SaveToTextObject(instance);
    }
    TPageSurfaceServices* BoxSurface(QObject* box) override
    {
        auto* b = qobject_cast<TNXHbox*>(box);
        return b ? b->Page() : nullptr;
    }
    void AddHeaderFooterFloatingObject(TNXHpage& page, TNXHoggetto& object) override
    {
        page.AddHeaderFooterFloatingObject(&object);
    }
};

} // namespace

TPageBoxFactory& PageBoxFactory()
{
    static TPageBoxes boxes;
    return boxes;
}
