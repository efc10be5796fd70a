#pragma once
// The keys a shortcut may use, between the Windows virtual-key codes the features speak and X
// keysyms. One table for the key grabs and for the raw key events, so both name a key alike.
#include <cstdint>
#include <optional>

namespace plataforma::linux_vk {

// The unshifted keysym of a virtual-key code; nothing for codes no shortcut can use.
std::optional<std::uint32_t> keysym_de(std::uint32_t vk);

// The virtual-key code of a keysym (either case of a letter); nothing for keys outside the table.
std::optional<std::uint32_t> vk_de(std::uint32_t keysym);

}  // namespace plataforma::linux_vk
