#include "tvvyr/web/qr.hpp"

#include <qrencode.h>

#include <memory>

namespace tvvyr::web {

std::vector<std::string> codigo_qr(std::string_view texto) {
    constexpr int kBorde = 2;
    std::vector<std::string> filas;
    // The largest symbol holds 2331 bytes at this level; a longer text is refused before it is copied.
    if (texto.empty() || texto.size() > 4096) return filas;
    // Version 0 asks the encoder for the smallest one that fits.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(static_cast<int>(texto.size()), reinterpret_cast<const unsigned char*>(texto.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!qr || qr->width <= 0) return filas;
    const int ancho = qr->width;
    const std::string vacia(static_cast<std::size_t>(ancho + 2 * kBorde), '0');
    filas.reserve(static_cast<std::size_t>(ancho + 2 * kBorde));
    for (int i = 0; i < kBorde; ++i) filas.push_back(vacia);
    for (int y = 0; y < ancho; ++y) {
        std::string fila(static_cast<std::size_t>(kBorde), '0');
        for (int x = 0; x < ancho; ++x) fila.push_back((qr->data[y * ancho + x] & 1) ? '1' : '0');
        fila.append(static_cast<std::size_t>(kBorde), '0');
        filas.push_back(std::move(fila));
    }
    for (int i = 0; i < kBorde; ++i) filas.push_back(vacia);
    return filas;
}

}  // namespace tvvyr::web
