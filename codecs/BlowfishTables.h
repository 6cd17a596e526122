#pragma once
#include <cstdint>

// The initial P-array and S-boxes of Blowfish.
namespace blowfish_tables {
extern const uint32_t kInitP[18];
extern const uint32_t kInitS[4][256];
} // namespace blowfish_tables
