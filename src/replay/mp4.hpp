#pragma once
// AV1 streams carry their sequence header in band; the containers want it once per track.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace replay::mp4 {

// A copy of the first sequence header OBU (header and size field included); nothing when there
// is none or the stream breaks before it.
std::optional<std::vector<std::uint8_t>> recorrer_obus(std::span<const std::uint8_t> datos);

}  // namespace replay::mp4
