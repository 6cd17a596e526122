// The pictures of images and picture objects.
#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "platform/Streams.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

// Finds, caches and exports the image behind an object. A type 5 object unpacks its content to
// disk, loads it and hands the result to its owner's cache, which is asked first on later calls. A
// type 16 object uses a picture given to it directly, or else follows its record to a type 5
// object. Callers get raw pointers they don't own, and ReleasePicture drops the cached entries.
TNXHpicture* TNXHoggetto::GetPicture()
{
    if (!m_owner)
        return m_type == 16 ? m_ownPicture : nullptr;
    if (m_type == 5) {
        if (TNXHpicture* cached = m_owner->FindCachedPicture(this))
            return cached;
        auto picture = std::make_unique<TNXHpicture>();
        // An image that loads empty is still cached below, but leaves the recorded width and
        // height as they were.
        picture->SetImageNameL(UnpackToDisk());
        if (!picture->Empty()) {
            m_rec.Set(RecImage::Width, static_cast<int16_t>(picture->Width()));
            m_rec.Set(RecImage::Height, static_cast<int16_t>(picture->Height()));
        }
        // Taken before the move, which empties the unique_ptr.
        TNXHpicture* result = picture.get();
        m_owner->CachePicture(this, std::move(picture));
        return result;
    }
    if (m_type == 16) {
        if (m_ownPicture)
            return m_ownPicture;
        TNXHoggetto* image = m_owner->FindObject(5, m_rec.Get(RecPicture::MainImage));
        return image && image != this && !image->IsFree() ? image->GetPicture() : nullptr;
    }
    return nullptr;
}

void TNXHoggetto::TakeOwnPicture(std::unique_ptr<TNXHpicture> picture)
{
    m_ownPicture = picture.get();
    m_heldPicture = std::move(picture);
}

TNXHpicture* TNXHoggetto::GetHoverPicture()
{
    if (m_type != 16 || !m_owner)
        return nullptr;
    TNXHoggetto* image = m_owner->FindObject(5, m_rec.Get(RecPicture::HoverImage));
    return image && image != this && !image->IsFree() ? image->GetPicture() : nullptr;
}

void TNXHoggetto::ReleasePicture()
{
    if (!m_owner)
        return;
    if (m_type == 5) {
        m_owner->ReleaseCachedPicture(this);
    } else if (m_type == 16) {
        // Releases the cache entries of the images referred to; a picture set by TakeOwnPicture
        // stays.
        for (RecInt32 f : {RecPicture::MainImage, RecPicture::HoverImage})
            if (TNXHoggetto* image = m_owner->FindObject(5, m_rec.Get(f)); image && image != this)
                m_owner->ReleaseCachedPicture(image);
    }
}

bool TNXHoggetto::IsPictureOpaque()
{
    const TNXHpicture* picture = GetPicture();
    // No picture counts as opaque.
    return !picture || picture->IsOpaque();
}

bool TNXHoggetto::SaveAsBitmap(const std::string& path)
{
    if (m_type != 5 && m_type != 16)
        return false;
    const TNXHpicture* picture = GetPicture();
    if (!picture || picture->Empty())
        return false;
    QImage bitmap(picture->Width(), picture->Height(), QImage::Format_RGB32);
    // RGB32 has no alpha, so transparent areas come out white.
    bitmap.fill(Qt::white);
    {
        // The inner scope ends painting before the bitmap is saved.
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, picture->Image());
    }
    const QFileInfo fi(QString::fromStdString(path));
    // Only the last extension is replaced: "a.b.png" becomes "a.b.bmp".
    const QString target = fi.path() + "/" + fi.completeBaseName() + ".bmp";
    const bool ok = bitmap.save(target, "BMP");
    ReleasePicture();
    return ok;
}

bool TNXHoggetto::ReplaceContent(TNXHoggetto& source)
{
    if (m_type != 5) {
        BookServices::Messages().ShowInfo("ReplaceContent called improperly...");
        return false;
    }
    if (m_registered) {
        std::string caption = ProgramTextIn(m_owner, "Modificar im\xE1gen ");
        caption += GetName();
        // Recorded before the load below overwrites the content.
        TogBackup::Record(*this, 0, caption);
    }
    TMemoryStream stream;
    source.SaveToStream(stream);
    stream.SetPosition(0);
    // GetPicture prefers a cached picture, so one left here would hide the new content.
    ReleasePicture();
    LoadFromStream(stream);
    ReleasePicture();
    SetChangeStamp(m_owner ? m_owner->SaveCounter() : GetChangeStamp());
    return true;
}
