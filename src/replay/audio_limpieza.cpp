/*
 * Turns the microphone's captured blocks into cleaned, gated, time-stamped pieces. limpiar_micro
 * folds stereo to mono and gathers it as pending samples; each full 480-sample frame goes through
 * limpiar_tramo, which measures its level, runs the suppressor and queues the result. A piece
 * leaves that queue only once four frames are in it, so the gate can open for speech that is still
 * further back. Everything carried between calls lives in EstadoLimpieza, so blocks must arrive in
 * time order.
 */
#include "replay/audio_limpieza.hpp"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace replay::audio {

namespace {

constexpr std::int64_t kDuracionTramo = 100'000;  // 10 ms in 100 ns units
constexpr std::int64_t kSaltoMaximo = 200'000;    // 20 ms
constexpr std::size_t kMaxNiveles = 300;
constexpr std::size_t kTramosRetardo = 4;

class SupresorSpeex final : public Supresor {
public:
    SupresorSpeex() : st_(speex_preprocess_state_init(kTramo, 48'000), &speex_preprocess_state_destroy) {
        // The voice probability is computed on every run; its own voice detector stays off.
        int si = 1;
        speex_preprocess_ctl(st_.get(), SPEEX_PREPROCESS_SET_DENOISE, &si);
    }

    float procesar(std::span<float, kTramo> tramo) override {
        std::array<spx_int16_t, kTramo> pcm;
        for (std::size_t i = 0; i < kTramo; ++i)
            pcm[i] = static_cast<spx_int16_t>(std::clamp(tramo[i], -32768.0f, 32767.0f));
        speex_preprocess_run(st_.get(), pcm.data());
        int prob = 0;
        speex_preprocess_ctl(st_.get(), SPEEX_PREPROCESS_GET_PROB, &prob);
        // The gate pairs each cleaned frame with the level of the frame after it, as a suppressor
        // with one frame of look-ahead would hand it over.
        for (std::size_t i = 0; i < kTramo; ++i) {
            tramo[i] = anterior_[i];
            anterior_[i] = pcm[i];
        }
        return std::clamp(prob, 0, 100) / 100.0f;
    }

private:
    std::unique_ptr<SpeexPreprocessState, decltype(&speex_preprocess_state_destroy)> st_;
    // Starts as zeros, so the first call hands back a silent frame.
    std::array<float, kTramo> anterior_{};
};

}  // namespace

std::unique_ptr<Supresor> supresor_speex() { return std::make_unique<SupresorSpeex>(); }

EstadoLimpieza crear_limpieza(std::unique_ptr<Supresor> supresor) {
    EstadoLimpieza e;
    e.supresor = supresor ? std::move(supresor) : supresor_speex();
    e.pendiente.reserve(2 * kTramo);
    return e;
}

void limpiar_micro(EstadoLimpieza& e, std::int64_t tiempo, std::span<const float> bloque, std::vector<Pieza>& salida) {
    if (!e.pendiente.empty()) {
        // Where the next sample should fall: 240 pending samples put it 50'000 units (5 ms) after
        // inicio. Smaller deviations are ignored, which keeps the frames contiguous.
        const std::int64_t esperado =
            e.inicio + static_cast<std::int64_t>(e.pendiente.size()) * 10'000'000 / 48'000;
        if (std::llabs(tiempo - esperado) > kSaltoMaximo) {
            // Fewer than 480 samples are left between calls, so this pads with silence and the
            // sound before the jump is not joined to the sound after it.
            e.pendiente.resize(kTramo, 0.0f);
            limpiar_tramo(e, salida);
            e.pendiente.clear();
            e.inicio = tiempo;
        }
    } else {
        e.inicio = tiempo;
    }
    for (std::size_t i = 0; i + 1 < bloque.size(); i += 2) e.pendiente.push_back((bloque[i] + bloque[i + 1]) * 0.5f * 32767.0f);
    while (e.pendiente.size() >= kTramo) {
        limpiar_tramo(e, salida);
        e.pendiente.erase(e.pendiente.begin(), e.pendiente.begin() + kTramo);
        e.inicio += kDuracionTramo;
    }
}

void limpiar_tramo(EstadoLimpieza& e, std::vector<Pieza>& salida) {
    std::array<float, kTramo> tramo;
    std::copy_n(e.pendiente.begin(), kTramo, tramo.begin());
    double suma = 0;
    for (float s : tramo) suma += static_cast<double>(s) * s;
    // Root mean square of the raw frame, taken before procesar overwrites it with the previous
    // cleaned one.
    const float nivel = static_cast<float>(std::sqrt(suma / kTramo));
    const float prob = e.supresor->procesar(std::span<float, kTramo>(tramo));

    if (nivel > 0.5f) {
        e.niveles.push_back(nivel);
        if (e.niveles.size() > kMaxNiveles) e.niveles.pop_front();
    }
    // The noise floor is the quietest recent level. With no levels yet it is the largest float, so
    // no frame counts as voice.
    const float suelo = e.niveles.empty() ? std::numeric_limits<float>::max()
                                          : std::max(1.0f, *std::min_element(e.niveles.begin(), e.niveles.end()));
    // With a floor of 100, a level of 301 is voice by itself, while 161 also needs a probability
    // above 0.9.
    const bool voz = nivel > 3 * suelo || (prob > 0.9f && nivel > 1.6f * suelo);
    // The samples are one frame older than the pending ones, hence the earlier time.
    e.retardo.push_back(Tramo{std::vector<float>(tramo.begin(), tramo.end()), e.inicio - kDuracionTramo, voz});
    if (e.retardo.size() < kTramosRetardo) return;

    float objetivo;
    if (std::any_of(e.retardo.begin(), e.retardo.end(), [](const Tramo& t) { return t.voz; })) {
        e.mantener = 25;
        objetivo = 1;
    } else {
        // After the last voice the gate stays open for 24 more pieces (25 down to 2), 240 ms.
        objetivo = e.mantener >= 2 ? 1.0f : 0.1f;
        if (e.mantener > 0) --e.mantener;
    }
    Tramo t = std::move(e.retardo.front());
    e.retardo.pop_front();
    const float g = e.ganancia;
    // Opening ramps to 1 within one piece; closing covers 15% of the remaining distance per piece:
    // 1, 0.865, 0.75.
    const float G = objetivo > g ? 1.0f : g + (objetivo - g) * 0.15f;
    Pieza p;
    p.tiempo = t.tiempo;
    p.muestras.resize(2 * kTramo);
    for (std::size_t i = 0; i < kTramo; ++i) {
        const float gi = g + (G - g) * static_cast<float>(i) / kTramo;
        const float v = std::clamp(gi * t.muestras[i] / 32767.0f, -1.0f, 1.0f);
        p.muestras[2 * i] = v;
        p.muestras[2 * i + 1] = v;
    }
    e.ganancia = G;
    salida.push_back(std::move(p));
}

}  // namespace replay::audio
