#include "pintar_cpu/escritura.hpp"

#include <fribidi.h>

#include "nucleo/utf8.hpp"

namespace pintar_cpu {

namespace {

bool rtl(char32_t c) { return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC); }

// One line in display order with the paragraph's direction given (or found, FRIBIDI_PAR_ON).
std::string visual(std::string_view logico, FriBidiParType base) {
    std::vector<FriBidiChar> u(logico.size() + 1);
    const FriBidiStrIndex n =
        fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, logico.data(), static_cast<FriBidiStrIndex>(logico.size()), u.data());
    std::vector<FriBidiChar> v(static_cast<std::size_t>(n) + 1);
    if (n <= 0 || !fribidi_log2vis(u.data(), n, &base, v.data(), nullptr, nullptr, nullptr)) return std::string(logico);
    std::string r;
    r.reserve(logico.size());
    for (FriBidiStrIndex i = 0; i < n; ++i)
        // A joined pair (lam and alef) leaves a zero-width filler where its second letter was.
        if (v[static_cast<std::size_t>(i)] != 0xFEFF) nucleo::utf8::agregar(r, static_cast<char32_t>(v[static_cast<std::size_t>(i)]));
    return r;
}

FriBidiParType direccion(std::string_view logico) {
    std::vector<FriBidiChar> u(logico.size() + 1);
    const FriBidiStrIndex n =
        fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, logico.data(), static_cast<FriBidiStrIndex>(logico.size()), u.data());
    std::vector<FriBidiCharType> tipos(static_cast<std::size_t>(n) + 1);
    fribidi_get_bidi_types(u.data(), n, tipos.data());
    const FriBidiParType d = fribidi_get_par_direction(tipos.data(), n);
    return d == FRIBIDI_PAR_RTL ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
}

}  // namespace

bool de_derecha_a_izquierda(std::string_view texto) {
    // Every such letter is two or three bytes with a lead of 0xD6..0xDF, 0xE0 or 0xEF: a quick
    // look first, since nearly every text has none.
    bool quiza = false;
    for (unsigned char c : texto)
        if ((c >= 0xD6 && c <= 0xDF) || c == 0xE0 || c == 0xEF) quiza = true;
    if (!quiza) return false;
    std::size_t i = 0;
    while (i < texto.size())
        if (rtl(nucleo::utf8::siguiente(texto, i))) return true;
    return false;
}

std::string orden_visual(std::string_view logico) {
    if (!de_derecha_a_izquierda(logico)) return std::string(logico);
    return visual(logico, FRIBIDI_PAR_ON);
}

std::vector<std::string> lineas_visuales(std::string_view logico, float ancho, const std::function<float(std::string_view)>& medir) {
    const bool girar = de_derecha_a_izquierda(logico);
    // The paragraph's direction holds for each of its lines, whatever letter a line starts with.
    const FriBidiParType base = girar ? direccion(logico) : FRIBIDI_PAR_LTR;
    const auto ver = [&](std::string_view l) { return girar ? visual(l, base) : std::string(l); };
    std::vector<std::string> lineas;
    std::string_view resto = logico;
    while (!resto.empty()) {
        while (!resto.empty() && resto.front() == ' ') resto.remove_prefix(1);
        if (resto.empty()) break;
        // The longest run of whole words that fits; at least one word.
        std::size_t corte = resto.find(' ');
        if (corte == std::string_view::npos) corte = resto.size();
        for (;;) {
            if (corte == resto.size()) break;
            std::size_t siguiente = resto.find(' ', corte + 1);
            if (siguiente == std::string_view::npos) siguiente = resto.size();
            if (medir(ver(resto.substr(0, siguiente))) > ancho) break;
            corte = siguiente;
        }
        lineas.push_back(ver(resto.substr(0, corte)));
        resto.remove_prefix(corte);
    }
    return lineas;
}

}  // namespace pintar_cpu
