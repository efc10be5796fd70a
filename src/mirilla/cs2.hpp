#pragma once
// Counter-Strike 2's own crosshair on this PC: the `cl_crosshair*` values of the newest convars
// file of any Steam account, as the game wrote them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirilla {

// A real convars file has a few KiB: anything past this is not read and counts as unreadable.
inline constexpr std::uintmax_t kMaxConvars = 1024 * 1024;

// The `cl_crosshair*` pairs of a convars text: UTF-16 little-endian after an FF FE mark,
// otherwise UTF-8 with invalid bytes replaced. A later line with the same key wins.
std::map<std::string, std::string> leer_convars(std::string_view bytes);

// The pairs of the newest `userdata/<account>/730/local/cfg/cs2_user_convars_0_slot0.vcfg` under
// Steam's folder; empty without a folder, a file, or when the newest cannot be read.
std::map<std::string, std::string> convars_cs2(const std::optional<std::filesystem::path>& steam);

}  // namespace mirilla
