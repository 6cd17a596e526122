#include "book/uBookFileDigest.h"

#include "platform/FileFaults.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// One reading of the whole file: its digests, the file as it stood
// before, and whether it stood still until the end.
struct TDigestReading {
    TFileDigest::TDigests digests;
    TFileIdentity before;
    bool still = false;
};

// The block starts of a file of `size` bytes: the multiples of a block and
// the cuts inside the file.
std::vector<int64_t> BlockStarts(int64_t size, const std::vector<int64_t>& cuts)
{
    std::vector<int64_t> starts;
    for (int64_t at = 0; at < size; at += TFileDigest::kBlock)
        starts.push_back(at);
    for (int64_t cut : cuts)
        if (cut > 0 && cut < size)
            starts.push_back(cut);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

TDigestReading ReadDigests(int fd, const std::string& fileName, const std::atomic<bool>* stop,
                           const std::vector<int64_t>& cuts)
{
    TDigestReading r;
    r.before = TFileIdentity::OfDescriptor(fd);
    if (!r.before.Known())
        return r;
    const int64_t size = r.before.size;
    std::vector<int64_t> starts = BlockStarts(size, cuts);
    std::vector<uint64_t> blocks;
    blocks.reserve(starts.size());
    QCryptographicHash hash(QCryptographicHash::Md5);
    // `held` keeps the bytes from `heldAt` on that belong to blocks not
    // yet complete.
    std::string held;
    int64_t heldAt = 0;
    std::string piece(1 << 20, '\0');
    int64_t at = 0;
    size_t next = 0;
    // The file is read up to the size it had: a file that grew meanwhile
    // has another identity after the reading.
    while (at < size) {
        if (stop && *stop)
            return r;
        const ssize_t n =
            ::pread(fd, piece.data(), static_cast<size_t>(std::min<int64_t>(size - at, static_cast<int64_t>(piece.size()))), at);
        const int err = errno;
        if (platform::filefaults::Active())
            platform::filefaults::NoteCall(platform::filefaults::Op::Read, fileName, n);
        if (n < 0 && err == EINTR)
            continue;
        if (n < 0)
            return r;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(piece.data(), n));
        held.append(piece.data(), static_cast<size_t>(n));
        at += n;
        // Every block that ends inside what is held.
        while (next < starts.size()) {
            const int64_t end = next + 1 < starts.size() ? starts[next + 1] : size;
            if (end > at)
                break;
            blocks.push_back(TFileDigest::BlockDigest(held.data() + (starts[next] - heldAt),
                                                      static_cast<size_t>(end - starts[next])));
            ++next;
        }
        const int64_t keepFrom = next < starts.size() ? std::min(starts[next], at) : at;
        held.erase(0, static_cast<size_t>(keepFrom - heldAt));
        heldAt = keepFrom;
    }
    // Bytes read while another program wrote or touched the file are
    // known to be the file's only when a second reading agrees.
    r.still = at == size && next == starts.size() && TFileIdentity::OfDescriptor(fd) == r.before;
    if (at != size || next != starts.size())
        return r; // the file grew or shrank while it was read: no state of it
    r.digests.whole = hash.result();
    r.digests.starts = std::move(starts);
    r.digests.blocks = std::move(blocks);
    return r;
}

} // namespace

int64_t TFileDigest::TDigests::BlockAt(int64_t pos) const
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), pos);
    if (after == starts.begin())
        return -1;
    return (after - starts.begin()) - 1;
}

int64_t TFileDigest::TDigests::BlockEnd(size_t i, int64_t size) const
{
    return i + 1 < starts.size() ? starts[i + 1] : size;
}

TFileDigest::TFileDigest(int fd, const std::string& fileName, const TFileIdentity& opened, std::vector<int64_t> cuts)
{
    m_pending = std::async(std::launch::async, [this, fd, fileName, opened, cuts = std::move(cuts)] {
        return Settled(fd, fileName, &m_stop, &opened, cuts);
    });
}

TFileDigest::~TFileDigest()
{
    m_stop = true;
    if (m_pending.valid())
        m_pending.wait();
}

const TFileDigest::TDigests& TFileDigest::Opened()
{
    if (!m_known) {
        if (m_pending.valid())
            m_opened = m_pending.get();
        m_known = true;
    }
    return m_opened;
}

void TFileDigest::Forget()
{
    Opened();
    m_opened = TDigests();
}

QByteArray TFileDigest::Now(int fd, const std::string& fileName)
{
    return Settled(fd, fileName, nullptr, nullptr, {}).whole;
}

TFileDigest::TDigests TFileDigest::Settled(int fd, const std::string& fileName, const std::atomic<bool>* stop,
                                           const TFileIdentity* opened, const std::vector<int64_t>& cuts)
{
    // A file touched over and over while it is read never stands still
    // for a whole reading; its bytes do.
    constexpr int kReadings = 6;
    QByteArray previous;
    for (int i = 0; i < kReadings; ++i) {
        TDigestReading r = ReadDigests(fd, fileName, stop, cuts);
        if (stop && *stop)
            return {};
        // Another size than the one opened is another content.
        if (opened && (!r.before.SameFile(*opened) || r.before.size != opened->size))
            return {};
        if (r.digests.whole.isEmpty()) {
            previous.clear();
            continue;
        }
        if (r.still && (!opened || r.before == *opened))
            return std::move(r.digests);
        if (r.digests.whole == previous)
            return std::move(r.digests);
        previous = r.digests.whole;
    }
    return {};
}

uint64_t TFileDigest::BlockDigest(const char* data, size_t size)
{
    // Not for secrets: two blocks of one file that differ get different
    // values but by a vanishing chance.
    constexpr uint64_t k1 = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t k2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = k1 ^ (size * k2);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        h ^= w * k2;
        h = ((h << 31) | (h >> 33)) * k1;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, data + i, size - i);
    h ^= tail * k2;
    h ^= h >> 29;
    h *= k1;
    h ^= h >> 32;
    return h;
}
