#pragma once
#include <QByteArray>

#include <atomic>
#include <future>

// The digest of an open file's bytes, made in the background from the
// moment the file is opened. A later look compares it with what the file
// holds then, so that a file whose time changed while its bytes did not
// (touched, or written again with the same bytes) is not taken for a file
// that another program changed.
class TFileDigest {
public:
    // Starts reading `fd`, which the owner keeps open for as long as this
    // object lives.
    explicit TFileDigest(int fd);
    // Stops the reading and waits for it.
    ~TFileDigest();
    TFileDigest(const TFileDigest&) = delete;
    TFileDigest& operator=(const TFileDigest&) = delete;

    // The digest of the bytes the file held when it was opened; empty when
    // the file changed while it was read or could not be read.
    QByteArray Opened();
    // The digest of what `fd` holds now; empty when it could not be read or
    // changed while it was read.
    static QByteArray Now(int fd);

private:
    static QByteArray Read(int fd, const std::atomic<bool>* stop);

    std::atomic<bool> m_stop{false};
    std::future<QByteArray> m_pending;
    QByteArray m_opened;
    bool m_known = false;
};
