#pragma once
#include "codecs/Cryptcon.h"

#include <memory>

// Blowfish: 64-bit blocks of two big-endian 32-bit halves, 16 rounds,
// keys of 8 to 65 characters. A key of another length is refused with
// ECryptoError at key setup.
class TBlowFish : public TCrypto {
public:
    static constexpr int kMinKeyLength = 8;
    static constexpr int kMaxKeyLength = 65;

    TBlowFish();
    ~TBlowFish() override;

    // The page codec's calls: ECB over bytes whose length is a multiple
    // of 8, with the given key.
    static std::string EncipherECB(const std::string& data, const std::string& key);
    static std::string DecipherECB(const std::string& data, const std::string& key);

    void EncipherData() override;
    void DecipherData() override;

protected:
    void EncipherBlock() override;
    void DecipherBlock() override;
    void SetupKey() override;

private:
    void EncipherHalves(uint32_t& left, uint32_t& right) const;
    void DecipherHalves(uint32_t& left, uint32_t& right) const;
    uint32_t F(uint32_t x) const;

    std::unique_ptr<uint32_t[]> m_p;            // 18
    std::unique_ptr<uint32_t[][256]> m_s;       // 4 x 256
};
