#pragma once
// Sound files for tests: 16-bit mono PCM WAV at 8000 Hz, as every player
// reads them.
#include "TestEnv.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tometest {

constexpr int kWavRate = 8000;

// Writes the samples as a WAV file (throwing when it cannot) and gives its path.
inline QString WriteWav(const QString& path, const std::vector<int16_t>& samples)
{
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    QByteArray d;
    auto u32 = [&d](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&d](uint16_t v) {
        d.append(char(v & 0xFF));
        d.append(char(v >> 8));
    };
    d.append("RIFF");
    u32(36 + bytes);
    d.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kWavRate);
    u32(kWavRate * 2);
    u16(2);
    u16(16);
    d.append("data");
    u32(bytes);
    for (int16_t s : samples)
        u16(static_cast<uint16_t>(s));
    writeFile(path, d);
    return path;
}

// `ms` of silence.
inline std::vector<int16_t> Silence(int ms)
{
    return std::vector<int16_t>(static_cast<size_t>(kWavRate * ms / 1000), 0);
}

// `ms` of a 440 Hz tone at about a third of full scale.
inline std::vector<int16_t> Tone(int ms)
{
    std::vector<int16_t> samples(static_cast<size_t>(kWavRate * ms / 1000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * double(i) / kWavRate));
    return samples;
}

} // namespace tometest
