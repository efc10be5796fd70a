// Image bytes from outside (covers the user picks, store images, deals pictures): the type by
// content never reads past the input, a reduced copy is either the input itself or a PNG or JPEG
// within the box, and the copy made for a web view is always one the header check admits and
// never comes from an image that check refuses (past the pixel or scan bounds).
// fuzz-enlaza: kestrun_biblioteca
#include "biblioteca/imagenes.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto bytes = fuzz::texto(datos, largo);
    const auto tipo = imagenes::tipo_imagen(bytes);
    FUZZ_EXIGIR(!tipo || largo >= 64);
    // A small box makes the scaling and encoding run on most inputs that decode.
    const std::string r = imagenes::reducir_imagen(bytes, 16, 12);
    if (r != bytes) {
        const auto nuevo = imagenes::tipo_imagen(r);
        FUZZ_EXIGIR(nuevo == "image/png" || nuevo == "image/jpeg");
    }
    const bool admisible = imagenes::imagen_admisible(bytes);
    FUZZ_EXIGIR(!admisible || tipo);
    if (const auto ajena = imagenes::reducir_imagen_ajena(bytes, 16, 12)) {
        FUZZ_EXIGIR(admisible);
        FUZZ_EXIGIR(imagenes::imagen_admisible(*ajena));
    }
    return 0;
}
