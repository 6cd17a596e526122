// The text box of a page instance on a page surface: made, loaded and
// written back for the page object, which cannot see the text engine.
#include "pageview/uNXHpag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The objects whose placeholders ("<$FF" and a control number) a text
// holds, through the numbering of the surface: the instance's copies that
// were given controls for this box.
void PlaceholderObjects(const TNXHtesto* part, TPageSurfaceServices& surface, std::vector<TNXHoggetto*>& list)
{
    if (!part || !part->MemoryData())
        return;
    const std::string text = part->MemoryData()->Bytes();
    for (size_t i = text.find("<$FF"); i != std::string::npos && i + 11 <= text.size(); i = text.find("<$FF", i + 4)) {
        int number = 0;
        bool hex = true;
        for (size_t k = i + 4; hex && k < i + 10; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
            hex = digit >= 0;
            number = number * 16 + digit;
        }
        TNXHoggetto* o = hex ? surface.GetIndexedControlObject(number) : nullptr;
        if (o && std::find(list.begin(), list.end(), o) == list.end())
            list.push_back(o);
    }
}

// Every object a paragraph holds, with those of the cells of its tables.
void HeldObjects(TNXHparag& paragraph, std::vector<TNXHoggetto*>& list)
{
    for (TNXHoggetto* o : paragraph.Objects()) {
        if (!o)
            continue;
        list.push_back(o);
        if (TTableControl* table = TableControlOf(o))
            ForEachCellParagraph(*table, [&list](TNXHparag& cell) { HeldObjects(cell, list); });
    }
}

// A copy given a control belongs to the text that anchors it. One that no
// paragraph and no floating list took (its mark stood where the text
// reader skips, or the read stopped) is freed here, with its control.
void FreeUnanchoredCopies(TNXHbox& box, TNXHpage& page, const std::vector<TNXHoggetto*>& copies)
{
    std::vector<TNXHoggetto*> held(page.FloatingObjects().begin(), page.FloatingObjects().end());
    held.insert(held.end(), page.HeaderFooterFloatingObjects().begin(), page.HeaderFooterFloatingObjects().end());
    TNXHboxModel& model = box.Model();
    for (int i = 0; i < model.ParagraphCount(); ++i)
        HeldObjects(model.Paragraph(i), held);
    for (TNXHoggetto* o : copies)
        if (!o->Registered() && std::find(held.begin(), held.end(), o) == held.end())
            delete o;
}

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
        auto* b = qobject_cast<TNXHbox*>(box);
        if (!b)
            return;
        auto* page = dynamic_cast<TNXHpage*>(b->Page());
        std::vector<TNXHoggetto*> copies;
        if (page)
            for (const TNXHtesto* part : {&instance, instance.HeaderInstance(), instance.FooterInstance()})
                PlaceholderObjects(part, *page, copies);
        try {
            b->LoadFromTextObject(instance, instance.HeaderInstance(), instance.FooterInstance());
        } catch (...) {
            if (page)
                FreeUnanchoredCopies(*b, *page, copies);
            throw;
        }
        if (page)
            FreeUnanchoredCopies(*b, *page, copies);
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
