/*
 * Encodes a tone to AAC, decodes the packets one at a time and checks that times, frame sizes and
 * loudness survive the round trip.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <cstring>
#include <vector>

#include "replay/codificador.hpp"
#include "replay/sonido_clip.hpp"

namespace prueba_sonido_pcm {
namespace {

namespace ed = replay::editor;

// The recorder's AAC packets of a tone, decoded again: every chunk comes out with its packet's
// time, in order, and carries the tone.
TEST(SacarPcm, cada_trozo_decodificado_con_su_tiempo) {
    auto aac = ed::crear_codificador_aac();
    ASSERT_TRUE(aac.ok()) << aac.mensaje();
    std::vector<std::pair<std::vector<std::uint8_t>, std::int64_t>> paquetes;
    std::vector<std::int16_t> tono(2 * 4800);
    // The integer division i / 2 gives both interleaved channels the same sample.
    for (std::size_t i = 0; i < tono.size(); ++i) tono[i] = static_cast<std::int16_t>(8000 * std::sin(double(i / 2) * 0.06));
    for (int b = 0; b < 10; ++b)
        ASSERT_TRUE(ed::codificar_audio_con(**aac, tono, b * 1'000'000, [&](std::span<const std::uint8_t> p, std::int64_t t, std::int64_t) {
                        paquetes.emplace_back(std::vector<std::uint8_t>(p.begin(), p.end()), t);
                    }).ok());
    // Ten blocks of 4800 frames are 48000 frames, or about 46 packets of 1024; asking for 40
    // leaves room for what the encoder still holds.
    ASSERT_GE(paquetes.size(), 40u);
    ed::DecodificadorAac d;
    ASSERT_TRUE(ed::abrir_decodificador_aac(d).ok());
    std::vector<std::pair<std::int64_t, std::vector<std::int16_t>>> pcm;
    for (const auto& [bytes, t] : paquetes) {
        // Frees the payload of the previous round, since av_new_packet puts a fresh buffer in the
        // same packet.
        av_packet_unref(d.paquete);
        ASSERT_EQ(av_new_packet(d.paquete, static_cast<int>(bytes.size())), 0);
        std::memcpy(d.paquete->data, bytes.data(), bytes.size());
        d.paquete->pts = t;
        ASSERT_EQ(avcodec_send_packet(d.ctx, d.paquete), 0);
        ASSERT_TRUE(ed::sacar_pcm(d, t, pcm).ok());
    }
    // Up to two packets may yield no chunk of their own.
    ASSERT_GE(pcm.size(), paquetes.size() - 2);
    for (std::size_t i = 1; i < pcm.size(); ++i) EXPECT_GT(pcm[i].first, pcm[i - 1].first);
    int fuerte = 0;
    for (const auto& [t, v] : pcm) {
        EXPECT_EQ(v.size(), 2u * 1024) << "1024 stereo frames per AAC packet";
        // The tone peaks at 8000, so samples above 2000 are plentiful unless the decoder returned
        // near silence.
        for (auto x : v) fuerte += std::abs(x) > 2000;
    }
    EXPECT_GT(fuerte, 1000) << "the tone comes back";
    // Nothing more is ready: the list stays as it is.
    const auto antes = pcm.size();
    ASSERT_TRUE(ed::sacar_pcm(d, 0, pcm).ok());
    EXPECT_EQ(pcm.size(), antes);
}

}  // namespace
}  // namespace prueba_sonido_pcm
