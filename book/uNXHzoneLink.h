#pragma once
#include <cstdint>

// The link id of a picture zone without link: it names no object (a 0 would
// name the book's first page). Books that stored 0 read as they always did.
namespace RecZoneLink {
constexpr int32_t NoLink = -2;
}
