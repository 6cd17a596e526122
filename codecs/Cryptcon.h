#pragma once
#include "codecs/SourceType.h"
#include "platform/Errors.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Raised by the block ciphers: a length that is not a whole number of
// blocks in ECB or CBC mode ("block error"), an unusable key or
// initialisation vector, a missing buffer.
class ECryptoError : public ETomeError {
public:
    using ETomeError::ETomeError;
};

enum class TCipherMode { ECBMode, CBCMode, CFBMode };

// Shows a message of the ciphers to the user ("block error"). The default
// writes it to stderr; the program installs its message box. An empty
// function restores the default.
using TCryptoMessageProc = std::function<void(const std::string& message)>;
void SetCryptoMessageProc(TCryptoMessageProc proc);
void ShowCryptoMessage(const std::string& message);

// Overwrites every byte of a text with zero bytes (keys, key copies).
void WipeBytes(std::string& text);

// A block cipher over a file, a byte array or a string in ECB, CBC or CFB
// (full-block feedback) mode. TBlowFish and TDES derive from it.
class TCrypto {
public:
    TCrypto();
    virtual ~TCrypto(); // wipes the key
    TCrypto(const TCrypto&) = delete;
    TCrypto& operator=(const TCrypto&) = delete;

    // The key text (write-only); each cipher reads it at key setup.
    void SetKey(const std::string& key);

    TSourceType InputType = TSourceType::SourceFile;
    std::string InputFilePath;
    std::string OutputFilePath;
    std::string InputString;
    int InputLength = 0;
    TCipherMode CipherMode = TCipherMode::ECBMode;
    // Initialisation vector text for CBC and CFB; when empty at key setup
    // it becomes block-size random characters with codes 33 to 125.
    std::string IVector;

    // The caller's buffers; they may be the same buffer.
    const uint8_t* InputArray = nullptr;
    uint8_t* OutputArray = nullptr;

    uint8_t WorkBlock[64] = {};
    uint8_t BlockSize = 8;
    std::vector<uint8_t> ChainRegister; // block-size bytes, made on first use

    // Enciphers or deciphers the chosen source. Unless continueChain is
    // true the key is set up and the chain register loaded first; with it,
    // both stay as the previous call left them. A length that ECB or CBC
    // cannot take shows "block error" and raises ECryptoError, with the
    // output untouched.
    void Encipher(bool continueChain);
    void Decipher(bool continueChain);

    // The chosen mode over InputLength bytes of InputArray into OutputArray.
    virtual void EncipherData();
    virtual void DecipherData();

protected:
    virtual void EncipherBlock() = 0; // on WorkBlock
    virtual void DecipherBlock() = 0;
    virtual void SetupKey() = 0;

    std::string m_key;

private:
    void Prepare(bool continueChain);
    void LoadChainRegister();
    void CheckBuffers(bool blockMode);
    void CfbData(bool encipher);
    void FileData(bool encipher);

    bool m_keyReady = false;
};
