#pragma once
// A book whose cover page holds sounds: a tone kept in the book, shown as a
// sound with player buttons or as one that plays by itself, and the
// controls the page shows for them.
#include "BookPieces.h"
#include "PrivateSoundServer.h"
#include "TablePages.h"
#include "WindowTest.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHvisu_media.h"
#include "platform/Streams.h"

#include <QDir>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace soundbook {

struct TSound {
    int ms;        // the tone's length
    bool autoplay; // plays by itself, without buttons
    int plays;     // for one that plays by itself; -1 for ever
};

// Writes the book (a tone file per sound beside it) and gives its path;
// empty when it could not be written.
inline std::string WriteSoundBook(const QString& folder, const std::vector<TSound>& sounds)
{
    TNXHset book;
    book.NewBook();
    std::string marks;
    int n = 0;
    for (const TSound& s : sounds) {
        const QString tone = tometest::WriteTone(folder + QString("/tono%1.wav").arg(++n), s.ms);
        if (tone.isEmpty())
            return {};
        TNXHoggetto* file = book.AddEmbeddedFile(QDir::toNativeSeparators(tone).toStdString(), nullptr);
        TNXHoggetto* media = book.NewObject(TOggettiHel::multiMedia);
        TObjectRecord& r = media->Rec();
        r.Set(RecMedia::Subtype, uint8_t(1));
        r.Set(RecMedia::Media, file->GetId());
        r.Set(RecMedia::Action, uint8_t(s.autoplay ? 1 : 0));
        r.Set(RecMedia::Loops, int16_t(s.autoplay ? s.plays : 1));
        r.Set(RecMedia::Width, int16_t(0));
        r.Set(RecMedia::Height, int16_t(0));
        r.Set(RecMedia::SizeInPercent, uint8_t(0));
        marks += " " + tometest::ObjectMark(*media);
    }
    TNXHoggetto* page = tometest::AddTitledPage(book, "sonidos", "");
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >sonidos<Z S0 >" + marks + " fin" + std::string(1, '\0')));
    book.Header().Set(BookHdr::CoverPage, page->Index());
    const std::string path = (folder + "/sonidos.nxh").toStdString();
    return SaveBook(book, path, 2, false) ? path : std::string();
}

// The sound controls shown under the widget, once there are `count`.
inline std::vector<TMyyMultimedia*> ShownSounds(QWidget* under, size_t count)
{
    std::vector<TMyyMultimedia*> shown;
    tometest::waitUntil(
        [&] {
            shown.clear();
            for (TMyyMultimedia* c : under->findChildren<TMyyMultimedia*>())
                if (c->Object() && c->IsAudio() && c->isVisible())
                    shown.push_back(c);
            return shown.size() == count;
        },
        30000);
    return shown;
}

inline QToolButton* PlayButton(TMyyMultimedia* c)
{
    return c && c->Player() ? c->Player()->findChildren<QToolButton*>().value(0) : nullptr;
}

} // namespace soundbook
