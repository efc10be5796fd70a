// A sample read back from a chunk or clip file at any offset and length: it is either exactly
// the file's bytes there or an error, never a read past the end nor an allocation the file
// cannot fill. Input: offset and length (8 bytes each, little endian), then the file.
// fuzz-enlaza: kestrun_replay
#include <cstring>
#include <string>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "replay/almacen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo < 16) return 0;
    auto u64 = [&](std::size_t desde) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | datos[desde + static_cast<std::size_t>(i)];
        return v;
    };
    const std::uint64_t posicion = u64(0);
    const std::uint64_t cuanto = u64(8);
    const std::string_view archivo = fuzz::texto(datos + 16, largo - 16);
    const auto ruta = fuzz::carpeta("replay_trozo", {}) / "clip.bin";
    fuzz::poner(ruta, archivo);

    auto trozo = replay::almacen::trozo_solo_lectura(ruta);
    FUZZ_EXIGIR(trozo.ok());
    replay::almacen::Muestra m;
    m.trozo = *trozo;
    m.posicion = posicion;
    m.largo = cuanto;
    auto leido = replay::almacen::leer_trozo(m);
    const bool cabe = posicion <= archivo.size() && cuanto <= archivo.size() - posicion;
    FUZZ_EXIGIR(leido.ok() == cabe);
    if (cabe) {
        FUZZ_EXIGIR(leido->size() == cuanto);
        FUZZ_EXIGIR(cuanto == 0 || std::memcmp(leido->data(), archivo.data() + posicion, cuanto) == 0);
    }

    // The same bytes appended to a memory chunk read back the same way.
    auto memoria = replay::almacen::trozo_memoria();
    auto desde = memoria->anadir({reinterpret_cast<const std::uint8_t*>(archivo.data()), archivo.size()});
    FUZZ_EXIGIR(desde.ok() && *desde == 0);
    m.trozo = memoria;
    auto otro = replay::almacen::leer_trozo(m);
    FUZZ_EXIGIR(otro.ok() == cabe);
    if (cabe) FUZZ_EXIGIR(*otro == *leido);
    return 0;
}
