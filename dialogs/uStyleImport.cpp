/*
 * Copies paragraph styles into a book in two passes: usable sources are cloned through memory
 * streams, then clones without an equal in the book are written into new slots. The undo step is
 * recorded just before the first slot is made, so an import that adds nothing records none.
 */
#include "dialogs/uStyleImport.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHundo_styles.h"
#include "platform/Streams.h"

#include <memory>

const char* const kImportStylesCaption = "Importar estilos...";

int ImportStyles(TNXHset& book, const std::vector<TNXHoggetto*>& sources)
{
    // The copies first: what is skipped leaves no trace in the book.
    std::vector<std::unique_ptr<TNXHoggetto>> copies;
    for (TNXHoggetto* source : sources) {
        if (!source || source->Type() != T(TOggettiHel::stileParagrafo) || source->IsFree())
            continue;
        TMemoryStream stream;
        source->SaveToStream(stream);
        stream.Seek(0, TSeekOrigin::soBeginning);
        auto copy = std::make_unique<TNXHoggetto>();
        copy->SetOwner(&book);
        copy->SetType(TOggettiHel::stileParagrafo);
        copy->LoadFromStream(stream);
        copy->SetOwner(&book);
        copies.push_back(std::move(copy));
    }
    TStylesBackup* step = nullptr;
    int added = 0;
    for (auto& copy : copies) {
        // Checked inside the loop, against a book that already holds the styles added by earlier
        // turns.
        if (book.FindSameStyle(*copy))
            continue;
        const std::string name = book.UniqueStyleName(copy->GetName());
        if (!step)
            step = TStylesBackup::Record(book, kImportStylesCaption);
        // The slot is kept free in the step before the style comes in.
        TNXHoggetto* slot = book.NewObject(TOggettiHel::stileParagrafo);
        slot->Delete();
        if (step)
            step->Keep(*slot);
        TMemoryStream stream;
        copy->SaveToStream(stream);
        stream.Seek(0, TSeekOrigin::soBeginning);
        slot->LoadFromStream(stream);
        // Set after the load, so the stream's own name cannot replace the unique one.
        slot->SetName(name);
        ++added;
    }
    if (added > 0)
        book.SetModified(true);
    return added;
}
