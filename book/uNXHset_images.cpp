// The book's cache of decoded pictures.
#include "book/uNXHpicture.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_files.h"

#include <algorithm>

// The list holds bare pointers that DropCacheEntry and ClearImageCache dereference, so a control
// must be taken out with RemoveImageControl before it is destroyed. Each control is listed once at
// most.
void TNXHset::AddImageControl(TNXHpictureUser* control)
{
    if (!control || std::find(m_imageControls.begin(), m_imageControls.end(), control) != m_imageControls.end())
        return;
    m_imageControls.push_back(control);
}

void TNXHset::RemoveImageControl(TNXHpictureUser* control)
{
    if (!control)
        return;
    auto it = std::find(m_imageControls.begin(), m_imageControls.end(), control);
    if (it != m_imageControls.end())
        m_imageControls.erase(it);
}

// The two cache vectors run in parallel: the position found among the objects is the position of
// the picture. The cache keeps ownership, so the returned pointer holds only until that entry is
// dropped.
TNXHpicture* TNXHset::FindCachedPicture(const TNXHoggetto* object) const
{
    if (!object || (object->Type() != 5 && object->Type() != 16))
        return nullptr;
    auto it = std::find(m_cachedObjects.begin(), m_cachedObjects.end(), object);
    return it == m_cachedObjects.end() ? nullptr : m_cachedPictures[size_t(it - m_cachedObjects.begin())].get();
}

// Takes ownership in every case: when the object is refused or already cached, the picture handed
// in is destroyed on return and the older entry stays.
void TNXHset::CachePicture(TNXHoggetto* object, std::unique_ptr<TNXHpicture> picture)
{
    if (!object || object->Type() != 5) {
        BookServices::Messages().ShowError("What happens? Image cache bug?");
        return;
    }
    if (std::find(m_cachedObjects.begin(), m_cachedObjects.end(), object) != m_cachedObjects.end())
        return;
    m_cachedObjects.push_back(object);
    m_cachedPictures.push_back(std::move(picture));
    const size_t n = m_cachedObjects.size();
    // Low resources count only from the third entry on, while the number limit applies from the
    // second. Entries are appended, so index 0 is the oldest, and one insertion drops one entry at
    // most.
    const bool full = static_cast<int64_t>(n) > MaxCacheImg || (n > 2 && FreeResourcesPercent() < 19);
    // The picture just added is in use by the caller: it is never the one
    // dropped, whatever the limit.
    if (full && n > 1)
        DropCacheEntry(0);
}

void TNXHset::DropCacheEntry(size_t i)
{
    if (i >= m_cachedObjects.size())
        return;
    if (TNXHpicture* picture = m_cachedPictures[i].get()) {
        // Controls must let go of the picture before it is freed. Walking backwards lets the erase
        // shift only entries already visited.
        for (size_t k = m_imageControls.size(); k-- > 0;) {
            TNXHpictureUser* control = m_imageControls[k];
            if (control && control->ShownPicture() == picture) {
                control->StopAnimation();
                control->ForgetPicture();
                m_imageControls.erase(m_imageControls.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    // Held in a local so that the picture is destroyed only after both vectors have lost the entry
    // and match again.
    std::unique_ptr<TNXHpicture> gone = std::move(m_cachedPictures[i]);
    m_cachedObjects.erase(m_cachedObjects.begin() + static_cast<std::ptrdiff_t>(i));
    m_cachedPictures.erase(m_cachedPictures.begin() + static_cast<std::ptrdiff_t>(i));
}

void TNXHset::ReleaseCachedPicture(const TNXHoggetto* object)
{
    if (!object || (object->Type() != 5 && object->Type() != 16))
        return;
    auto it = std::find(m_cachedObjects.begin(), m_cachedObjects.end(), object);
    if (it != m_cachedObjects.end())
        DropCacheEntry(size_t(it - m_cachedObjects.begin()));
}

void TNXHset::ClearImageCache()
{
    if (m_cacheClearing)
        return;
    // Resets the flag on every way out, exceptions included; a nested call made while clearing
    // returns at once.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_cacheClearing);

    if (!BookServices::ProgramClosing()) {
        for (size_t k = m_imageControls.size(); k-- > 0;) {
            TNXHpictureUser* control = m_imageControls[k];
            if (!control)
                continue;
            const TNXHpicture* shown = control->ShownPicture();
            // A control may be showing a picture that is not from the cache; such a control is
            // left showing it, though it too leaves the list below.
            const bool cached = shown && std::any_of(m_cachedPictures.begin(), m_cachedPictures.end(),
                                                     [&](const auto& p) { return p.get() == shown; });
            if (cached) {
                control->StopAnimation();
                control->ForgetPicture();
            }
        }
    }
    m_imageControls.clear();
    while (!m_cachedObjects.empty()) {
        m_cachedObjects.pop_back();
        m_cachedPictures.pop_back();
    }
}

bool TNXHset::IsCachedGif(const TNXHpicture* picture) const
{
    if (!picture)
        return false;
    return std::any_of(m_cachedPictures.begin(), m_cachedPictures.end(), [&](const auto& p) {
        // The kind is read through the cache's own pointer; the argument is only compared, not
        // dereferenced.
        return p.get() == picture && p->GetKind() == TPicture::Kind::Gif;
    });
}
