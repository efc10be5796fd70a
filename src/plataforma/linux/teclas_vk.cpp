#include "plataforma/linux/teclas_vk.hpp"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace plataforma::linux_vk {

namespace {

// Keys whose codes do not follow a run (letters, digits, function keys and the keypad's digits
// are computed below). The punctuation keys are those of a US layout, as Windows names them.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 35> kSueltas = {{
    {0x08, XK_BackSpace}, {0x09, XK_Tab},      {0x0D, XK_Return},   {0x13, XK_Pause},     {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},    {0x20, XK_space},    {0x21, XK_Prior},    {0x22, XK_Next},      {0x23, XK_End},
    {0x24, XK_Home},      {0x25, XK_Left},     {0x26, XK_Up},       {0x27, XK_Right},     {0x28, XK_Down},
    {0x2C, XK_Print},     {0x2D, XK_Insert},   {0x2E, XK_Delete},   {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},
    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide}, {0x91, XK_Scroll_Lock},
    {0xBA, XK_semicolon}, {0xBB, XK_equal},    {0xBC, XK_comma},    {0xBD, XK_minus},     {0xBE, XK_period},
    {0xBF, XK_slash},     {0xC0, XK_grave},    {0xDB, XK_bracketleft}, {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
}};

}  // namespace

std::optional<std::uint32_t> keysym_de(std::uint32_t vk) {
    if (vk >= '0' && vk <= '9') return vk;                        // XK_0..XK_9 share the codes
    if (vk >= 'A' && vk <= 'Z') return vk + 32;                   // XK_a..XK_z
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);     // F1..F24
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);   // the keypad's digits
    for (const auto& [codigo, sym] : kSueltas)
        if (codigo == vk) return sym;
    return std::nullopt;
}

std::optional<std::uint32_t> vk_de(std::uint32_t sym) {
    if (sym >= XK_0 && sym <= XK_9) return sym;
    if (sym >= XK_a && sym <= XK_z) return sym - 32;
    if (sym >= XK_A && sym <= XK_Z) return sym;
    if (sym >= XK_F1 && sym <= XK_F24) return 0x70 + (sym - XK_F1);
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return 0x60 + (sym - XK_KP_0);
    for (const auto& [codigo, s] : kSueltas)
        if (s == sym) return codigo;
    return std::nullopt;
}

}  // namespace plataforma::linux_vk
