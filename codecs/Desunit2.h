#pragma once
#include "codecs/Cryptcon.h"

// DES (FIPS 46): 64-bit blocks, the key from the first 8 characters of the
// key text (parity bits ignored). A key text shorter than 8 characters is
// refused with ECryptoError at key setup.
class TDES : public TCrypto {
public:
    TDES();
    ~TDES() override;

protected:
    void EncipherBlock() override;
    void DecipherBlock() override;
    void SetupKey() override;

private:
    void Crypt(bool decipher);

    // Bits are kept one a byte, numbered from the most significant bit of
    // the first byte.
    uint8_t m_c[28] = {};
    uint8_t m_d[28] = {};
    uint8_t m_subKeys[16][48] = {};
};
