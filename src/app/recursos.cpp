/*
 * Builds and reads a table of brotli-compressed files found by a perfect hash of their path, and
 * makes the Content-Security-Policy that goes with the pages. construir_tabla compresses the
 * files, collects script and style hashes, and searches for a key with which colocar gives each
 * path a slot of its own. Reading goes from servir through obtener to posicion_perfecta, which
 * repeats the same huella and indice calculations to reach the slot. A change to either function
 * therefore makes tables built before it unreadable. Pages have a second table with the same key,
 * which hashes_pagina uses to find their hashes.
 */
#include "app/recursos.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "nucleo/aleatorio.hpp"
#include "nucleo/texto.hpp"

namespace app {

namespace {

// Three independent parts of one hash: g chooses the bucket, while f1 and f2 are combined with
// that bucket's displacements to give the slot.
struct Huella {
    std::uint32_t g, f1, f2;
};

Huella huella(std::uint64_t clave, std::string_view ruta) {
    // SipHash keyed with 0 as the first key half and the table's key as the second.
    std::array<unsigned char, crypto_shorthash_siphashx24_KEYBYTES> k{};
    // The lowest byte goes first whatever the machine's own order, so a table built on one machine
    // can be read on another. A key of 0x0102 puts 02 in k[8] and 01 in k[9].
    for (int i = 0; i < 8; ++i) k[8 + i] = static_cast<unsigned char>(clave >> (8 * i));
    std::array<unsigned char, crypto_shorthash_siphashx24_BYTES> h{};
    crypto_shorthash_siphashx24(h.data(), reinterpret_cast<const unsigned char*>(ruta.data()), ruta.size(),
                                k.data());
    // The 16 bytes are read as two little-endian numbers. The upper half of h1 gives g, its lower
    // half f1, and the lower half of h2 gives f2; the last four bytes are not used.
    std::uint64_t h1 = 0, h2 = 0;
    for (int i = 0; i < 8; ++i) {
        h1 |= std::uint64_t(h[i]) << (8 * i);
        h2 |= std::uint64_t(h[8 + i]) << (8 * i);
    }
    return {static_cast<std::uint32_t>(h1 >> 32), static_cast<std::uint32_t>(h1), static_cast<std::uint32_t>(h2)};
}

// n must not be zero; callers make sure of it. With f1 = 7, f2 = 10, displacements {2, 3} and n =
// 11 the sum is 10 + 3 + 7 * 2 = 27, which gives slot 5.
std::uint32_t indice(const Huella& h, Desplazamiento d, std::size_t n) {
    std::uint32_t v = h.f2 + d.d2 + h.f1 * d.d1;  // wraps in 32 bits on purpose
    return static_cast<std::uint32_t>(v % n);
}

// Decodes one complete brotli stream. Damaged data, a stream cut short and bytes left over after
// its end all give nullopt, so a caller never gets part of a file.
std::optional<std::string> descomprimir(std::string_view datos) {
    // The deleter frees the decoder on each of the returns below.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> dec(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!dec) return std::nullopt;
    std::string salida;
    salida.reserve(datos.size());
    constexpr std::size_t kTrozo = 4096;
    std::array<std::uint8_t, kTrozo> buf{};
    std::size_t resto_entrada = 0;
    const auto* entrada = reinterpret_cast<const std::uint8_t*>(datos.data());
    std::size_t pendiente = datos.size();
    for (;;) {
        // Feed at most one piece at a time.
        if (resto_entrada == 0 && pendiente > 0) {
            // Only the count is renewed. The decoder moves entrada forward by what it consumes,
            // and the pieces are contiguous, so the pointer is already at the next one.
            resto_entrada = std::min(kTrozo, pendiente);
            pendiente -= resto_entrada;
        }
        std::size_t antes = resto_entrada;
        std::size_t libre = buf.size();
        std::uint8_t* out = buf.data();
        auto r = BrotliDecoderDecompressStream(dec.get(), &resto_entrada, &entrada, &libre, &out, nullptr);
        // libre holds the space left, so the difference is what this turn wrote: 96 left of 4096
        // means 4000 bytes. When the decoder has more output than fits, the loop comes back with
        // the whole buffer free again.
        salida.append(reinterpret_cast<const char*>(buf.data()), buf.size() - libre);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) {
            if (resto_entrada != 0 || pendiente != 0) return std::nullopt;  // trailing garbage
            return salida;
        }
        if (r == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
        // The decoder wants more and there is no more: the stream was cut short.
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && resto_entrada == 0 && pendiente == 0) return std::nullopt;
        // Input is left but none of it was taken. Another turn would be the same, so this stops an
        // endless loop.
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && antes == resto_entrada && resto_entrada != 0)
            return std::nullopt;
    }
}

std::string comprimir(std::string_view datos, int calidad) {
    std::size_t cap = BrotliEncoderMaxCompressedSize(datos.size());
    // Brotli returns 0 when the bound does not fit in its type; a guess with some margin replaces
    // it, and the encoder fails if that is too small.
    if (cap == 0) cap = datos.size() + 1024;
    std::string salida(cap, '\0');
    // Goes in as the capacity and comes back as the bytes written, to which the string is then
    // cut.
    std::size_t tam = cap;
    if (!BrotliEncoderCompress(calidad, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, datos.size(),
                               reinterpret_cast<const std::uint8_t*>(datos.data()), &tam,
                               reinterpret_cast<std::uint8_t*>(salida.data())))
        throw std::runtime_error("brotli: no se pudo comprimir");
    salida.resize(tam);
    return salida;
}

bool termina_en(std::string_view t, std::string_view s) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
}

// Works byte by byte and keeps the length, which hashes_en_linea and documento_con_politica depend
// on: a position found in the lower-case copy is the same position in the original.
std::string minusculas(std::string_view t) {
    std::string r(t);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Inline <script> (without src) and <style> blocks of a page: what its policy must allow.
std::vector<std::pair<TipoHash, std::string>> hashes_en_linea(std::string_view html) {
    std::vector<std::pair<TipoHash, std::string>> r;
    // Tags are searched in this copy, so their case does not matter, but the bodies are cut from
    // html: a browser hashes the exact bytes between the tags.
    const std::string bajo = minusculas(html);
    for (auto [etiqueta, tipo] : {std::pair{std::string_view("script"), TipoHash::script},
                                  std::pair{std::string_view("style"), TipoHash::estilo}}) {
        // Built with append: a literal plus a temporary string trips GCC 12's -Wrestrict at -O3.
        const std::string abre = std::string("<").append(etiqueta);
        const std::string cierra = std::string("</").append(etiqueta);
        std::size_t pos = 0;
        while ((pos = bajo.find(abre, pos)) != std::string::npos) {
            std::size_t fin_etiqueta = bajo.find('>', pos);
            if (fin_etiqueta == std::string::npos) break;
            // Keeps out longer names that begin the same way. The index is in range, since the
            // closing bracket just found lies at or after it.
            char siguiente = bajo[pos + abre.size()];
            if (siguiente != ' ' && siguiente != '>' && siguiente != '\t' && siguiente != '\n' && siguiente != '\r') {
                pos = fin_etiqueta;
                continue;
            }
            std::string_view atributos(bajo.data() + pos, fin_etiqueta - pos);
            std::size_t fin = bajo.find(cierra, fin_etiqueta);
            if (fin == std::string::npos) break;
            // A script with src has no inline code to allow; its file is covered by the global
            // hashes when it is in the table. The name must follow white space, so "data-src="
            // does not count.
            bool externo = tipo == TipoHash::script && (atributos.find(" src=") != std::string_view::npos ||
                                                        atributos.find("\tsrc=") != std::string_view::npos ||
                                                        atributos.find("\nsrc=") != std::string_view::npos);
            // For a style element holding "a{}", with its opening bracket at 0, the tag ends at 6
            // and the closing tag starts at 10, so the body starts at 7 and has 10 - 6 - 1 = 3
            // bytes.
            std::string_view cuerpo = html.substr(fin_etiqueta + 1, fin - fin_etiqueta - 1);
            if (!externo && !cuerpo.empty()) r.emplace_back(tipo, fuente_sha256(cuerpo));
            pos = fin;
        }
    }
    return r;
}

// Hash and displace: buckets of about five paths, largest first, each given the first pair of
// displacements that puts all its paths in free slots.
bool colocar(std::uint64_t clave, const std::vector<std::string>& rutas, std::vector<Desplazamiento>& pares) {
    // There are as many slots as paths, so success leaves none empty and a table needs no spare
    // entries.
    const std::size_t n = rutas.size();
    // Rounds up: 10 paths make 2 buckets and 11 make 3.
    const std::size_t nb = (n + 4) / 5;
    std::vector<Huella> hs;
    hs.reserve(n);
    // The hashes depend on the key but not on the displacements, so they are computed once for all
    // the attempts below.
    for (const auto& r : rutas) hs.push_back(huella(clave, r));
    std::vector<std::vector<std::size_t>> cubos(nb);
    for (std::size_t i = 0; i < n; ++i) cubos[hs[i].g % nb].push_back(i);
    std::vector<std::size_t> orden(nb);
    for (std::size_t i = 0; i < nb; ++i) orden[i] = i;
    // Large buckets are the hardest to fit, so they go while most slots are free. The stable sort
    // keeps buckets of equal size in number order, so the same input gives the same table.
    std::stable_sort(orden.begin(), orden.end(), [&](auto a, auto b) { return cubos[a].size() > cubos[b].size(); });
    std::vector<bool> ocupado(n, false);
    // Wipes what a failed attempt with another key left behind. Empty buckets stay at {0, 0}.
    pares.assign(nb, {});
    std::vector<std::uint32_t> sitios;
    for (std::size_t c : orden) {
        if (cubos[c].empty()) continue;
        bool hecho = false;
        for (std::uint32_t d1 = 0; d1 < n && !hecho; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !hecho; ++d2) {
                sitios.clear();
                bool ok = true;
                for (std::size_t i : cubos[c]) {
                    std::uint32_t s = indice(hs[i], {d1, d2}, n);
                    // The slot may be taken by an earlier bucket or by another path of this one.
                    // The second case is not in ocupado yet, as slots are marked only once the
                    // whole bucket fits.
                    if (ocupado[s] || std::find(sitios.begin(), sitios.end(), s) != sitios.end()) {
                        ok = false;
                        break;
                    }
                    sitios.push_back(s);
                }
                if (!ok) continue;
                for (auto s : sitios) ocupado[s] = true;
                pares[c] = {d1, d2};
                hecho = true;
            }
        }
        // No pair worked among the n * n tried, so this key is given up and construir_tabla goes
        // on to the next.
        if (!hecho) return false;
    }
    return true;
}

template <class T>
void ordenar_por_posicion(std::uint64_t clave, const std::vector<Desplazamiento>& pares, std::vector<T>& v,
                          const std::function<const std::string&(const T&)>& ruta) {
    // Moves each element to the slot a lookup will compute for it. The key and pairs must be those
    // colocar accepted for these same paths; otherwise two elements could land in one slot and one
    // would be lost.
    std::vector<T> colocado(v.size());
    for (auto& e : v) {
        // The path is read before the element is moved from on the next line.
        auto h = huella(clave, ruta(e));
        colocado[indice(h, pares[h.g % pares.size()], v.size())] = std::move(e);
    }
    v = std::move(colocado);
}

}  // namespace

// Any path at all hashes to some slot, even one that is not in the table, so the path stored there
// is compared before the position is returned.
std::optional<std::size_t> posicion_perfecta(std::uint64_t clave, std::span<const Desplazamiento> desplazamientos,
                                             std::size_t n, std::string_view ruta,
                                             const std::function<std::string_view(std::size_t)>& ruta_en) {
    // Both sizes are divisors below, so an empty table has to leave here.
    if (desplazamientos.empty() || n == 0) return std::nullopt;
    auto h = huella(clave, ruta);
    std::size_t i = indice(h, desplazamientos[h.g % desplazamientos.size()], n);
    if (ruta_en(i) != ruta) return std::nullopt;
    return i;
}

// nullopt means either that the path is not in the table or that its data did not decompress.
std::optional<std::string> Recursos::obtener(std::string_view ruta) const {
    const auto& e = tabla_.entradas;
    auto i = posicion_perfecta(tabla_.clave, tabla_.desplazamientos, e.size(), ruta,
                               [&](std::size_t k) { return e[k].ruta; });
    if (!i) return std::nullopt;
    return descomprimir(e[*i].datos);
}

// Goes in slot order, which is not alphabetical, and skips entries that do not decompress. The
// content passed to f is freed when f returns, so f must copy what it wants to keep.
void Recursos::recorrer(const std::function<void(std::string_view, const std::string&)>& f) const {
    for (const auto& e : tabla_.entradas) {
        auto b = descomprimir(e.datos);
        if (b) f(e.ruta, *b);
    }
}

// The page's own inline hashes come first, then the ones shared by all pages. An unknown path
// still gets the shared ones.
std::vector<HashCsp> Recursos::hashes_pagina(std::string_view ruta) const {
    std::vector<HashCsp> r;
    const auto& p = tabla_.paginas;
    auto i = posicion_perfecta(tabla_.clave, tabla_.desplazamientos_paginas, p.size(), ruta,
                               [&](std::size_t k) { return p[k].ruta; });
    if (i) r.assign(p[*i].hashes.begin(), p[*i].hashes.end());
    r.insert(r.end(), tabla_.hashes_globales.begin(), tabla_.hashes_globales.end());
    return r;
}

// Decodes once and leaves malformed sequences as they are: "%2F" gives 2 * 16 + 15 = 47, a slash,
// "%zz" stays, and "%2541" becomes "%41", not "A".
std::string decodificar_porcentajes(std::string_view t) {
    auto valor = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string r;
    r.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 2 < t.size()) {
            int a = valor(t[i + 1]), b = valor(t[i + 2]);
            if (a >= 0 && b >= 0) {
                r.push_back(static_cast<char>(a * 16 + b));
                // The loop's own increment skips the third character.
                i += 2;
                continue;
            }
        }
        r.push_back(t[i]);
    }
    return r;
}

// The first bytes decide before the name does, so JPEG data called "x.png" is image/jpeg. The
// extension serves for formats without a signature here, mostly text.
std::string tipo_contenido(std::string_view nombre, std::string_view b) {
    auto empieza = [&](std::string_view firma) { return b.substr(0, firma.size()) == firma; };
    if (empieza("\x89PNG\r\n\x1a\n")) return "image/png";
    if (empieza("\xff\xd8\xff")) return "image/jpeg";
    if (empieza("GIF87a") || empieza("GIF89a")) return "image/gif";
    // RIFF is a container for several formats; bytes 8 to 11 say which one it holds.
    if (empieza("RIFF") && b.size() >= 12 && b.substr(8, 4) == "WEBP") return "image/webp";
    if (empieza("wOFF") || empieza("wOF2")) return "application/font-woff";
    // Needs the explicit length: the literal starts with a NUL, so without it the signature would
    // be empty and match everything.
    if (empieza(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
    if (empieza("%PDF-")) return "application/pdf";
    const std::string n = minusculas(nombre);
    static const std::pair<std::string_view, std::string_view> kExtensiones[] = {
        {".html", "text/html"},       {".htm", "text/html"},          {".js", "text/javascript"},
        {".mjs", "text/javascript"},  {".css", "text/css"},           {".svg", "image/svg+xml"},
        {".json", "application/json"}, {".woff2", "application/font-woff"}, {".woff", "application/font-woff"},
        {".png", "image/png"},        {".ico", "image/x-icon"},       {".txt", "text/plain"},
        {".wasm", "application/wasm"}, {".webmanifest", "application/manifest+json"},
    };
    for (auto [ext, tipo] : kExtensiones)
        if (termina_en(n, ext)) return std::string(tipo);
    return "application/octet-stream";
}

std::string texto_politica(const PoliticaSeguridad& politica, const std::vector<HashCsp>& hashes) {
    std::string r;
    // Takes fuentes by value, so hashes are added to a copy and the policy stays as it was. They
    // go only into directives the policy already has: without script-src, script hashes appear
    // nowhere.
    auto anadir = [&](const std::string& directiva, std::string fuentes) {
        for (const auto& h : hashes) {
            bool toca = (directiva == "script-src" && h.tipo == TipoHash::script) ||
                        (directiva == "style-src" && h.tipo == TipoHash::estilo);
            if (toca) {
                fuentes += ' ';
                fuentes += h.fuente;
            }
        }
        if (!r.empty()) r += "; ";
        r += directiva;
        r += ' ';
        r += fuentes;
    };
    for (const auto& [d, f] : politica) anadir(d, f);
    return r;
}

// "/guia/" becomes "guia" and tries "/guia", "/guia.html", "/guia/index.html" and "/index.html" in
// that order. Because of the last one, an unknown path gets the main page with status 200, not an
// error.
RecursoServido servir(const Recursos& recursos, const PoliticaSeguridad& politica, std::string_view ruta) {
    std::string_view p = ruta;
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    std::string nombre = decodificar_porcentajes(p);
    if (!nombre.empty() && nombre.front() == '/') nombre.erase(0, 1);
    if (nombre.empty()) nombre = "index.html";

    RecursoServido r;
    for (const std::string& intento :
         {nombre, nombre + ".html", nombre + "/index.html", std::string("index.html")}) {
        // Table paths start with a slash, so the files given to construir_tabla must have it too.
        std::string clave = "/" + intento;
        auto b = recursos.obtener(clave);
        if (!b) continue;
        r.estado = 200;
        r.nombre = clave;
        // Must come before the body is moved out of b. The type follows the file found, not the
        // path asked for.
        r.tipo = tipo_contenido(clave, *b);
        r.cuerpo = std::move(*b);
        if (termina_en(clave, ".html")) r.politica = texto_politica(politica, recursos.hashes_pagina(clave));
        return r;
    }
    // Reached only when not even the main page could be obtained; the result keeps its default
    // values.
    return r;
}

std::optional<std::string> documento_con_politica(std::string_view html, std::string_view politica) {
    const std::string bajo = minusculas(html);
    // The first head start tag outside comments: a policy put in a comment would not be one.
    std::size_t pos = 0;
    for (;; ++pos) {
        pos = bajo.find('<', pos);
        if (pos == std::string::npos) return std::nullopt;
        // The search resumes at the end of the comment. One that is never closed swallows the rest
        // of the document, so there is no head to find.
        if (bajo.compare(pos, 4, "<!--") == 0) {
            pos = bajo.find("-->", pos + 4);
            if (pos == std::string::npos) return std::nullopt;
            continue;
        }
        const std::size_t tras = pos + 5;
        // Not <header>, nor another name that starts the same.
        if (bajo.compare(pos, 5, "<head") == 0 && tras < bajo.size() &&
            (bajo[tras] == '>' || bajo[tras] == '/' || std::isspace(static_cast<unsigned char>(bajo[tras]))))
            break;
    }
    const std::size_t fin = bajo.find('>', pos);
    if (fin == std::string::npos) return std::nullopt;
    // Escaped because the policy goes inside a quoted attribute, which a quote in its text would
    // end.
    const std::string meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + nucleo::texto::escapar_xml(politica) + "\">";
    std::string r;
    r.reserve(html.size() + meta.size());
    // Placed right after the head tag because a policy in a meta element does not cover what comes
    // before it.
    r.append(html.substr(0, fin + 1)).append(meta).append(html.substr(fin + 1));
    return r;
}

// The single quotes are part of the policy syntax. 32 hash bytes make 44 base64 characters, and
// the buffer has one more for the NUL that ends the string.
std::string fuente_sha256(std::string_view bytes) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> h{};
    crypto_hash_sha256(h.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)> b{};
    sodium_bin2base64(b.data(), b.size(), h.data(), h.size(), sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b.data()) + "'";
}

// Refills the views from the owned data, clearing them first so that a second call does not repeat
// entries. It has to run after the elements are in slot order, since lookups index the views by
// slot, and again after any change to the owned data.
void TablaConstruida::enlazar() {
    vista_entradas_.clear();
    for (const auto& [ruta, datos] : entradas) vista_entradas_.push_back({ruta, datos});
    vista_globales_.clear();
    for (const auto& [tipo, f] : hashes_globales) vista_globales_.push_back({tipo, f});
    vista_hashes_paginas_.clear();
    vista_paginas_.clear();
    for (const auto& p : paginas) {
        auto& v = vista_hashes_paginas_.emplace_back();
        for (const auto& [tipo, f] : p.hashes) v.push_back({tipo, f});
    }
    // A second pass, so that vista_hashes_paginas_ has stopped growing before its elements are
    // used.
    for (std::size_t i = 0; i < paginas.size(); ++i)
        vista_paginas_.push_back({paginas[i].ruta, vista_hashes_paginas_[i]});
    tabla_ = TablaRecursos{clave, desplazamientos, vista_entradas_, vista_globales_, desplazamientos_paginas,
                           vista_paginas_};
}

// Throws when libsodium does not start, a path is repeated or a file cannot be compressed. An
// empty list is valid and gives a table in which nothing is found.
std::unique_ptr<TablaConstruida> construir_tabla(std::vector<ArchivoFuente> archivos, int calidad) {
    if (!nucleo::iniciar_sodium()) throw std::runtime_error("libsodium no arranca");
    auto t = std::make_unique<TablaConstruida>();
    // Makes the result independent of the order the files come in, and puts equal paths side by
    // side for the check below. That check is essential: equal paths hash alike under every key,
    // so the search for a key would never end.
    std::sort(archivos.begin(), archivos.end(), [](const auto& a, const auto& b) { return a.ruta < b.ruta; });
    for (std::size_t i = 1; i < archivos.size(); ++i)
        if (archivos[i].ruta == archivos[i - 1].ruta) throw std::runtime_error("ruta repetida: " + archivos[i].ruta);

    std::vector<std::string> rutas, rutas_paginas;
    for (auto& a : archivos) {
        rutas.push_back(a.ruta);
        const std::string bajo = minusculas(a.ruta);
        // Script files go into the shared hashes, so any page may load them; inline blocks count
        // only for the page that has them.
        if (termina_en(bajo, ".js") || termina_en(bajo, ".mjs"))
            t->hashes_globales.emplace_back(TipoHash::script, fuente_sha256(a.bytes));
        if (termina_en(bajo, ".html")) {
            rutas_paginas.push_back(a.ruta);
            t->paginas.push_back({a.ruta, hashes_en_linea(a.bytes)});
        }
        t->entradas.emplace_back(a.ruta, comprimir(a.bytes, calidad));
    }
    // Sorting by hash puts copies of the same script next to each other, which std::unique needs
    // to remove them.
    std::sort(t->hashes_globales.begin(), t->hashes_globales.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    t->hashes_globales.erase(std::unique(t->hashes_globales.begin(), t->hashes_globales.end()),
                             t->hashes_globales.end());

    // One key for both tables: try keys until both place every path in its own slot.
    for (std::uint64_t clave = 0x6b657374ull;; ++clave) {
        // If the pages fail, the first table is placed again with the next key, since both must
        // share one. colocar starts its pairs afresh, so failed attempts leave no trace. An empty
        // list is skipped and accepts the key at once.
        if (!rutas.empty() && !colocar(clave, rutas, t->desplazamientos)) continue;
        if (!rutas_paginas.empty() && !colocar(clave, rutas_paginas, t->desplazamientos_paginas)) continue;
        t->clave = clave;
        break;
    }
    // Up to here the entries were in path order; this puts them in the slots the chosen key gives.
    if (!rutas.empty())
        ordenar_por_posicion<std::pair<std::string, std::string>>(
            t->clave, t->desplazamientos, t->entradas, [](const auto& e) -> const std::string& { return e.first; });
    if (!rutas_paginas.empty())
        ordenar_por_posicion<TablaConstruida::Pagina>(t->clave, t->desplazamientos_paginas, t->paginas,
                                                      [](const auto& p) -> const std::string& { return p.ruta; });
    // Comes last because the moves above change which element is at each position.
    t->enlazar();
    return t;
}

}  // namespace app
