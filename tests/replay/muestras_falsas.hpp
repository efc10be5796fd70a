#pragma once
// Hand-made stored samples for the clip tests: a store to push them into, and H.264 access units
// shaped as an encoder gives them.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "replay/almacen.hpp"

namespace muestras_falsas {

namespace al = replay::almacen;
using Bytes = std::vector<std::uint8_t>;
inline constexpr std::int64_t kS = 10'000'000;

// A store of hand-made samples: each sample's bytes are given.
struct Tienda {
    std::shared_ptr<al::AlmacenCompartido> a = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    void meter(std::uint8_t pista, std::int64_t t, bool clave, const Bytes& b, std::int64_t d = 0) {
        auto g = a->cerrojo.bloquear();
        ASSERT_TRUE(al::meter_muestra(*g, pista, t, d ? d : (pista ? 213'333 : kS / 30), clave, b).ok());
    }
    // What the encoder does before its samples: its output description for the store.
    void describir(const Bytes& d) {
        auto g = a->cerrojo.bloquear();
        al::poner_descripcion(*g, d);
    }
    // Everything pushed, in push order (audio before any key frame included).
    std::vector<al::Muestra> todas() {
        auto g = a->cerrojo.bloquear();
        return {g->muestras.begin(), g->muestras.end()};
    }
};

// An H.264 key frame as an encoder gives it: AUD, SPS (High), PPS, IDR slice.
inline const Bytes kSps = {0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9};
inline const Bytes kPps = {0x68, 0xEB, 0xE3, 0xCB};
inline Bytes clave_h264(std::uint8_t relleno = 0x11) {
    Bytes b = {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1};
    b.insert(b.end(), kSps.begin(), kSps.end());
    b.insert(b.end(), {0, 0, 0, 1});
    b.insert(b.end(), kPps.begin(), kPps.end());
    b.insert(b.end(), {0, 0, 1, 0x65, 0x88, relleno, relleno});
    return b;
}
inline Bytes no_clave_h264(std::uint8_t relleno = 0x22) { return {0, 0, 0, 1, 0x41, 0x9A, relleno}; }

inline Bytes descripcion_h264(std::uint32_t w = 64, std::uint32_t h = 48, Bytes extra = {}) {
    Bytes d;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(27);  // AV_CODEC_ID_H264
    u32(w);
    u32(h);
    u32(static_cast<std::uint32_t>(extra.size()));
    d.insert(d.end(), extra.begin(), extra.end());
    return d;
}

}  // namespace muestras_falsas
