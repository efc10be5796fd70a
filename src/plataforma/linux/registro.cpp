#include "plataforma/registro.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/core.h>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/rutas.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::Resultado;
using nucleo::texto::iguales_sin_mayusculas_ascii;

// Windows compares registry names by their upper-case form; ASCII is what launchers use.
std::string mayusculas(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::vector<std::string_view> segmentos(std::string_view ruta) {
    std::vector<std::string_view> v;
    std::size_t i = 0;
    while (i <= ruta.size()) {
        auto j = ruta.find('\\', i);
        if (j == std::string_view::npos) j = ruta.size();
        if (j > i) v.push_back(ruta.substr(i, j - i));
        i = j + 1;
    }
    return v;
}

// UTF-16 code units of a UTF-8 text (what Windows stores for a string value).
std::size_t unidades_utf16(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t largo = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += largo == 4 ? 2 : 1;
        i += largo;
    }
    return n;
}

using nucleo::a_hex;
using nucleo::de_hex;

// The deepest a key may sit below its root, as on Windows.
constexpr std::size_t kNivelesMaximos = 512;

// ---- the tree ------------------------------------------------------------------------------

struct Nodo {
    std::string ruta;                // full path as first written, short root
    std::string nombre;              // last component as first written
    std::vector<std::string> hijos;  // keys (upper-case full paths) of the subkeys
    std::vector<Valor> valores;
    // Where each value is, by its upper-case name: a key may hold many thousands of values, and
    // a search through them for every write would take the square of their number.
    std::unordered_map<std::string, std::size_t> por_nombre;

    const Valor* valor(std::string_view n) const {
        auto it = por_nombre.find(mayusculas(n));
        return it == por_nombre.end() ? nullptr : &valores[it->second];
    }
    Valor* valor(std::string_view n) { return const_cast<Valor*>(std::as_const(*this).valor(n)); }
    // False when the key already holds a value of that name.
    bool anadir(Valor v) {
        if (!por_nombre.emplace(mayusculas(v.nombre), valores.size()).second) return false;
        valores.push_back(std::move(v));
        return true;
    }
    bool quitar(std::string_view n) {
        auto it = por_nombre.find(mayusculas(n));
        if (it == por_nombre.end()) return false;
        valores.erase(valores.begin() + static_cast<std::ptrdiff_t>(it->second));
        por_nombre.clear();
        for (std::size_t i = 0; i < valores.size(); ++i) por_nombre.emplace(mayusculas(valores[i].nombre), i);
        return true;
    }
};

class Arbol {
public:
    Arbol() {
        for (auto r : {Raiz::hklm, Raiz::hkcu, Raiz::hkcr, Raiz::hku}) {
            auto n = nombre_raiz(r);
            nodos_[n] = Nodo{n, n, {}, {}, {}};
        }
    }

    const Nodo* buscar(std::string_view ruta) const {
        auto it = nodos_.find(clave(ruta));
        return it == nodos_.end() ? nullptr : &it->second;
    }
    Nodo* buscar(std::string_view ruta) {
        auto it = nodos_.find(clave(ruta));
        return it == nodos_.end() ? nullptr : &it->second;
    }

    // The node for a full path, creating it and the nodes above it; nothing for an unknown root
    // or a path deeper than Windows allows.
    Nodo* asegurar(std::string_view ruta) {
        auto partes = segmentos(ruta);
        if (partes.empty() || partes.size() - 1 > kNivelesMaximos) return nullptr;
        auto raiz = raiz_de_texto(partes[0]);
        if (!raiz) return nullptr;
        // A key that exists is found with one look-up of its whole path.
        if (auto it = nodos_.find(clave(ruta)); it != nodos_.end()) return &it->second;
        // Else the key grows a segment at a time, each segment upper-cased once.
        std::string k = nombre_raiz(*raiz);
        Nodo* padre = &nodos_.at(k);
        for (std::size_t i = 1; i < partes.size(); ++i) {
            k += '\\';
            k += mayusculas(partes[i]);
            auto it = nodos_.find(k);
            if (it == nodos_.end()) {
                std::string r = padre->ruta;
                r += '\\';
                r += partes[i];
                it = nodos_.emplace(k, Nodo{std::move(r), std::string(partes[i]), {}, {}, {}}).first;
                padre->hijos.push_back(k);
                orden_.push_back(k);
            }
            padre = &it->second;
        }
        return padre;
    }

    bool borrar(std::string_view ruta) {
        auto k = clave(ruta);
        auto it = nodos_.find(k);
        if (it == nodos_.end()) return false;
        std::unordered_set<std::string> borrados;
        borrar_nodo(k, borrados);
        // One pass over the creation order for the whole branch, not one per key.
        std::erase_if(orden_, [&](const std::string& x) { return borrados.count(x) != 0; });
        auto padre = k.substr(0, k.rfind('\\'));
        auto p = nodos_.find(padre);
        if (p != nodos_.end()) std::erase(p->second.hijos, k);
        return true;
    }

    std::vector<std::string> nombres_hijos(const Nodo& n) const {
        std::vector<std::string> v;
        for (const auto& h : n.hijos) v.push_back(nodos_.at(h).nombre);
        return v;
    }

    static Resultado<Arbol> de_json(const Json& j);
    Json a_json() const;

    static std::string clave(std::string_view ruta) {
        auto partes = segmentos(ruta);
        if (partes.empty()) return {};
        auto raiz = raiz_de_texto(partes[0]);
        std::string k = raiz ? nombre_raiz(*raiz) : mayusculas(partes[0]);
        for (std::size_t i = 1; i < partes.size(); ++i) {
            k += '\\';
            k += mayusculas(partes[i]);
        }
        return k;
    }

private:
    void borrar_nodo(const std::string& k, std::unordered_set<std::string>& borrados) {
        auto it = nodos_.find(k);
        if (it == nodos_.end()) return;
        auto hijos = it->second.hijos;
        for (const auto& h : hijos) borrar_nodo(h, borrados);
        nodos_.erase(k);
        borrados.insert(k);
    }

    std::unordered_map<std::string, Nodo> nodos_;  // by upper-case full path; its nodes never move
    std::vector<std::string> orden_;  // creation order, for writing back
};

Resultado<Valor> valor_de_json(const std::string& nombre, const Json& j) {
    if (j.is_string()) return Valor::sz(nombre, j.get<std::string>());
    if (!j.is_object() || j.size() != 1)
        return fallo("se esperaba un texto o un objeto con un solo tipo");
    const auto& tipo = j.begin().key();
    const auto& d = j.begin().value();
    if (tipo == "sz" || tipo == "expand_sz") {
        if (!d.is_string()) return fallo(fmt::format("{} debe ser un texto", tipo));
        return tipo == "sz" ? Valor::sz(nombre, d.get<std::string>()) : Valor::expand_sz(nombre, d.get<std::string>());
    }
    if (tipo == "multi_sz") {
        if (!d.is_array()) return fallo("multi_sz debe ser una lista de textos");
        std::vector<std::string> v;
        for (const auto& e : d) {
            if (!e.is_string()) return fallo("multi_sz debe ser una lista de textos");
            v.push_back(e.get<std::string>());
        }
        return Valor::multi_sz(nombre, std::move(v));
    }
    if (tipo == "dword" || tipo == "qword") {
        if (!d.is_number_integer() || (d.is_number_integer() && !d.is_number_unsigned() && d.get<std::int64_t>() < 0))
            return fallo(fmt::format("{} debe ser un entero no negativo", tipo));
        auto n = d.get<std::uint64_t>();
        if (tipo == "dword") {
            if (n > 0xFFFFFFFFull) return fallo("dword fuera de rango");
            return Valor::dword(nombre, static_cast<std::uint32_t>(n));
        }
        return Valor::qword(nombre, n);
    }
    if (tipo == "binary") {
        if (!d.is_string()) return fallo("binary debe ser un texto hexadecimal");
        auto b = de_hex(d.get<std::string>());
        if (!b) return fallo("binary debe ser un texto hexadecimal");
        return Valor::binario(nombre, std::move(*b));
    }
    return fallo(fmt::format("tipo desconocido «{}»", tipo));
}

Json valor_a_json(const Valor& v) {
    switch (v.tipo) {
        case TipoValor::sz: return v.texto;
        case TipoValor::expand_sz: return Json{{"expand_sz", v.texto}};
        case TipoValor::multi_sz: return Json{{"multi_sz", v.textos}};
        case TipoValor::dword: return Json{{"dword", v.numero}};
        case TipoValor::qword: return Json{{"qword", v.numero}};
        case TipoValor::binario: return Json{{"binary", a_hex(v.bytes)}};
    }
    return v.texto;
}

Resultado<Arbol> Arbol::de_json(const Json& j) {
    if (!j.is_object()) return fallo("el registro debe ser un objeto de claves");
    Arbol a;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& ruta = it.key();
        auto partes = segmentos(ruta);
        if (partes.empty() || !raiz_de_texto(partes[0]))
            return fallo(fmt::format("«{}»: raíz desconocida", ruta));
        if (partes.size() - 1 > kNivelesMaximos) return fallo(fmt::format("«{}»: más de {} niveles", ruta, kNivelesMaximos));
        if (!it.value().is_object()) return fallo(fmt::format("«{}»: se esperaba un objeto de valores", ruta));
        Nodo* n = a.asegurar(ruta);
        for (auto v = it.value().begin(); v != it.value().end(); ++v) {
            auto valor = valor_de_json(v.key(), v.value());
            if (!valor) return fallo(fmt::format("«{}», valor «{}»: {}", ruta, v.key(), valor.mensaje()));
            if (!n->anadir(std::move(*valor))) return fallo(fmt::format("«{}»: valor «{}» repetido", ruta, v.key()));
        }
    }
    return a;
}

Json Arbol::a_json() const {
    Json j = Json::object();
    auto emitir = [&](const Nodo& n, bool raiz) {
        if (n.valores.empty() && (raiz || !n.hijos.empty())) return;
        Json vs = Json::object();
        // Value names differ within a key, and paths between keys: appended, not searched.
        for (const auto& v : n.valores) nucleo::json::anadir_nueva(vs, v.nombre, valor_a_json(v));
        nucleo::json::anadir_nueva(j, n.ruta, std::move(vs));
    };
    for (auto r : {Raiz::hklm, Raiz::hkcu, Raiz::hkcr, Raiz::hku}) emitir(nodos_.at(nombre_raiz(r)), true);
    for (const auto& k : orden_) emitir(nodos_.at(k), false);
    return j;
}

// ---- operations on a tree, shared by every store ---------------------------------------------

int escribir_en(Arbol& a, std::string_view ruta, const Valor& v) {
    if ((v.tipo == TipoValor::dword && v.numero > 0xFFFFFFFFull)) return error_registro::datos_invalidos;
    Nodo* n = a.buscar(ruta);
    if (!n) return error_registro::no_encontrado;
    if (Valor* otro = n->valor(v.nombre)) {
        auto nombre = otro->nombre;  // the stored spelling stays
        *otro = v;
        otro->nombre = std::move(nombre);
        return error_registro::ninguno;
    }
    n->anadir(v);
    return error_registro::ninguno;
}

int borrar_valor_en(Arbol& a, std::string_view ruta, std::string_view nombre) {
    Nodo* n = a.buscar(ruta);
    if (!n) return error_registro::no_encontrado;
    return n->quitar(nombre) ? error_registro::ninguno : error_registro::no_encontrado;
}

int borrar_arbol_en(Arbol& a, std::string_view ruta) {
    if (segmentos(ruta).size() < 2) return error_registro::acceso_denegado;  // a hive itself
    return a.borrar(ruta) ? error_registro::ninguno : error_registro::no_encontrado;
}

void ordenar_como_windows(std::vector<std::string>& nombres) {
    std::stable_sort(nombres.begin(), nombres.end(),
                     [](const std::string& x, const std::string& y) { return mayusculas(x) < mayusculas(y); });
}

// Several trees seen as one: the first that has a key or value answers for it. Subkeys are the
// union of every tree's.
struct Capas {
    std::vector<const Arbol*> arboles;

    bool existe(std::string_view ruta) const {
        for (auto* a : arboles)
            if (a->buscar(ruta)) return true;
        return false;
    }
    std::vector<std::string> subclaves(std::string_view ruta) const {
        std::vector<std::string> v;
        std::unordered_set<std::string> vistos;
        for (auto* a : arboles) {
            const Nodo* n = a->buscar(ruta);
            if (!n) continue;
            for (auto& nombre : a->nombres_hijos(*n))
                if (vistos.insert(mayusculas(nombre)).second) v.push_back(std::move(nombre));
        }
        ordenar_como_windows(v);
        return v;
    }
    std::vector<Valor> valores(std::string_view ruta) const {
        std::vector<Valor> v;
        std::unordered_set<std::string> vistos;
        for (auto* a : arboles) {
            const Nodo* n = a->buscar(ruta);
            if (!n) continue;
            for (const auto& valor : n->valores)
                if (vistos.insert(mayusculas(valor.nombre)).second) v.push_back(valor);
        }
        return v;
    }
    std::optional<Valor> valor(std::string_view ruta, std::string_view nombre) const {
        for (auto* a : arboles) {
            const Nodo* n = a->buscar(ruta);
            if (!n) continue;
            if (const Valor* v = n->valor(nombre)) return *v;
        }
        return std::nullopt;
    }
};

// ---- a registry in memory (fixtures) -------------------------------------------------------

class EnMemoria final : public Registro {
public:
    // `respuestas`: the Steam answers read beside the tree, when this holds a copy of a file's
    // tree for one change (they live as long as that change).
    explicit EnMemoria(Arbol a, const Arbol* respuestas = nullptr) : respuestas_(respuestas), arbol_(std::move(a)) {}

    bool existe(std::string_view ruta) const override { return capas([&](const Capas& c) { return c.existe(ruta); }); }
    std::vector<std::string> subclaves(std::string_view ruta) const override {
        return capas([&](const Capas& c) { return c.subclaves(ruta); });
    }
    std::vector<Valor> valores(std::string_view ruta) const override {
        return capas([&](const Capas& c) { return c.valores(ruta); });
    }
    std::optional<Valor> valor(std::string_view ruta, std::string_view nombre) const override {
        return capas([&](const Capas& c) { return c.valor(ruta, nombre); });
    }
    int crear(std::string_view ruta) override {
        std::lock_guard g(m_);
        return contar(arbol_.asegurar(ruta) ? error_registro::ninguno : error_registro::no_encontrado);
    }
    int escribir(std::string_view ruta, const Valor& v) override {
        std::lock_guard g(m_);
        // A key that exists only as a Steam answer is made real on first write, as in the file.
        if (respuestas_ && !arbol_.buscar(ruta) && respuestas_->buscar(ruta)) arbol_.asegurar(ruta);
        return contar(escribir_en(arbol_, ruta, v));
    }
    int borrar_valor(std::string_view ruta, std::string_view nombre) override {
        std::lock_guard g(m_);
        return contar(borrar_valor_en(arbol_, ruta, nombre));
    }
    int borrar_arbol(std::string_view ruta) override {
        std::lock_guard g(m_);
        return contar(borrar_arbol_en(arbol_, ruta));
    }

    // For a change made on a copy of a file's tree: how many changes took, and the tree back.
    std::size_t hechos() const {
        std::lock_guard g(m_);
        return hechos_;
    }
    Arbol soltar() {
        std::lock_guard g(m_);
        return std::move(arbol_);
    }

private:
    int contar(int r) {
        if (r == error_registro::ninguno) ++hechos_;
        return r;
    }
    const Arbol* respuestas_ = nullptr;
    std::size_t hechos_ = 0;

    template <class F>
    std::invoke_result_t<F, const Capas&> capas(F&& f) const {
        std::lock_guard g(m_);
        if (respuestas_) return f(Capas{{&arbol_, respuestas_}});
        return f(Capas{{&arbol_}});
    }
    mutable std::mutex m_;
    Arbol arbol_;
};

// ---- the host's stand-in -------------------------------------------------------------------

constexpr const char* kArchivoRegistro = "registro.json";

struct Firma {
    fs::path ruta;
    bool presente = false;
    std::int64_t mtime_ns = 0;
    std::int64_t tamano = 0;
    std::uint64_t inodo = 0;  // a file replaced by rename is a new inode even with the same time and size
    bool operator==(const Firma&) const = default;
};

Firma firma_de(const fs::path& ruta) {
    Firma f;
    f.ruta = ruta;
    struct stat st;
    if (::stat(ruta.c_str(), &st) == 0) {
        f.presente = true;
        f.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        f.tamano = st.st_size;
        f.inodo = st.st_ino;
    }
    return f;
}

// The Linux Steam client's folder, links resolved so it compares equal to the library paths
// that Steam itself writes.
std::optional<fs::path> carpeta_steam_linux() {
    auto casa = entorno()->carpeta(Carpeta::perfil);
    if (!casa || casa->empty()) return std::nullopt;
    for (const char* sub : {".steam/steam", ".local/share/Steam"}) {
        std::error_code ec;
        fs::path p = *casa / sub;
        if (!fs::is_directory(p, ec)) continue;
        auto c = fs::canonical(p, ec);
        return ec ? p : c;
    }
    return std::nullopt;
}

Arbol respuestas_steam() {
    Arbol a;
    auto s = carpeta_steam_linux();
    if (!s) return a;
    auto texto = s->string();
    a.asegurar("HKCU\\Software\\Valve\\Steam")->anadir(Valor::sz("SteamPath", texto));
    a.asegurar("HKLM\\SOFTWARE\\Valve\\Steam")->anadir(Valor::sz("InstallPath", texto));
    a.asegurar("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam")->anadir(Valor::sz("InstallPath", texto));
    return a;
}

// Whether a read of `ruta` could meet a Steam answer: one of the Steam keys or a key above one.
// Below them the answers hold nothing, so only these reads probe the disk for the Steam folder.
bool toca_steam(std::string_view ruta) {
    static const std::string kClaves[] = {Arbol::clave("HKCU\\Software\\Valve\\Steam"),
                                          Arbol::clave("HKLM\\SOFTWARE\\Valve\\Steam"),
                                          Arbol::clave("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam")};
    const std::string k = Arbol::clave(ruta);
    for (const auto& s : kClaves)
        if (s == k || (s.size() > k.size() && s.starts_with(k) && s[k.size()] == '\\')) return true;
    return false;
}

const Arbol& arbol_vacio() {
    static const Arbol a;
    return a;
}

class RegistroArchivo;

// What a group of reads on this thread has seen, for one registry and one file path.
struct Agrupadas {
    int niveles = 0;
    const RegistroArchivo* registro = nullptr;
    fs::path ruta;
    std::shared_ptr<const Arbol> archivo;
    std::shared_ptr<const Arbol> steam;  // asked for once, when a read first needs it

    void olvidar() {
        registro = nullptr;
        ruta.clear();
        archivo.reset();
        steam.reset();
    }
};

thread_local Agrupadas agrupadas;

class RegistroArchivo final : public Registro {
public:
    bool existe(std::string_view ruta) const override {
        return leer(ruta, [&](const Capas& c) { return c.existe(ruta); });
    }
    std::vector<std::string> subclaves(std::string_view ruta) const override {
        return leer(ruta, [&](const Capas& c) { return c.subclaves(ruta); });
    }
    std::vector<Valor> valores(std::string_view ruta) const override {
        return leer(ruta, [&](const Capas& c) { return c.valores(ruta); });
    }
    std::optional<Valor> valor(std::string_view ruta, std::string_view nombre) const override {
        return leer(ruta, [&](const Capas& c) { return c.valor(ruta, nombre); });
    }

    int crear(std::string_view ruta) override {
        return cambiar([&](Arbol& a, const Arbol&) {
            return a.asegurar(ruta) ? error_registro::ninguno : error_registro::no_encontrado;
        });
    }
    int escribir(std::string_view ruta, const Valor& v) override {
        return cambiar([&](Arbol& a, const Arbol& steam) {
            // A key that exists only as a Steam answer is made real in the file on first write.
            if (!a.buscar(ruta) && steam.buscar(ruta)) a.asegurar(ruta);
            return escribir_en(a, ruta, v);
        });
    }
    int borrar_valor(std::string_view ruta, std::string_view nombre) override {
        return cambiar([&](Arbol& a, const Arbol&) { return borrar_valor_en(a, ruta, nombre); });
    }
    int borrar_arbol(std::string_view ruta) override {
        return cambiar([&](Arbol& a, const Arbol&) { return borrar_arbol_en(a, ruta); });
    }
    int en_un_cambio(const std::function<int(Registro&)>& cambios) override {
        int respuesta = error_registro::ninguno;
        const int guardado = cambiar([&](Arbol& a, const Arbol& steam) {
            // The same tree and answers single writes would see, written once at the end.
            auto lote = std::make_shared<EnMemoria>(std::move(a), &steam);
            respuesta = cambios(*lote);
            const bool alguno = lote->hechos() > 0;
            a = lote->soltar();
            // Nothing took: the file is not written, as after single writes that all failed.
            return alguno ? error_registro::ninguno : kSinCambios;
        });
        return guardado == error_registro::ninguno || guardado == kSinCambios ? respuesta : guardado;
    }

private:
    // The file's tree, re-read when the file changed since the last look.
    std::shared_ptr<const Arbol> archivo(const fs::path& ruta) const {
        std::lock_guard g(m_);
        auto f = firma_de(ruta);
        if (cargado_ && f == firma_) return cargado_;
        cargado_ = std::make_shared<const Arbol>(cargar(ruta));
        firma_ = firma_de(ruta);  // a damaged file has been moved aside by now
        return cargado_;
    }

    static Arbol cargar(const fs::path& ruta) {
        return nucleo::cargar_con<Arbol>(ruta, &Arbol::de_json, nucleo::SiDanado::apartar).valor;
    }

    // The group on this thread, when one is open: it belongs to one registry and one data folder
    // at a time.
    Agrupadas* grupo(const std::optional<fs::path>& ruta) const {
        auto& a = agrupadas;
        if (a.niveles == 0 || !ruta) return nullptr;
        if (a.registro != this || a.ruta != *ruta) {
            a.olvidar();
            a.registro = this;
            a.ruta = *ruta;
        }
        return &a;
    }

    template <class F>
    std::invoke_result_t<F, const Capas&> leer(std::string_view consultada, F&& f) const {
        const bool steam = toca_steam(consultada);
        // Within a group the file found at its first read stands: no need to resolve it again.
        Agrupadas* g = agrupadas.niveles > 0 && agrupadas.registro == this && agrupadas.archivo ? &agrupadas : nullptr;
        std::optional<fs::path> ruta;
        if (!g) {
            ruta = nucleo::ruta_datos(kArchivoRegistro);
            g = grupo(ruta);
        }
        if (g) {
            if (!g->archivo) g->archivo = archivo(g->ruta);
            if (steam && !g->steam) g->steam = std::make_shared<const Arbol>(respuestas_steam());
            return f(Capas{{g->archivo.get(), steam ? g->steam.get() : &arbol_vacio()}});
        }
        auto a = ruta ? archivo(*ruta) : std::make_shared<const Arbol>();
        if (!steam) return f(Capas{{a.get()}});
        const Arbol s = respuestas_steam();
        return f(Capas{{a.get(), &s}});
    }

    template <class F>
    int cambiar(F&& f) {
        auto ruta = nucleo::ruta_datos(kArchivoRegistro);
        if (!ruta) return error_registro::escritura;
        std::lock_guard archivo_g(nucleo::cerrojo_archivo(*ruta));
        Arbol a = *archivo(*ruta);
        auto steam = respuestas_steam();
        int r = f(a, steam);
        if (r != error_registro::ninguno) return r;
        // Callers hear Windows' code; the reason is in the log.
        if (auto w = nucleo::guardar_json(*ruta, a.a_json()); !w) {
            nucleo::diag("registro", "{}", w.mensaje());
            return error_registro::escritura;
        }
        auto nuevo = std::make_shared<const Arbol>(std::move(a));
        // This thread's group sees its own write.
        if (Agrupadas* g = grupo(ruta)) g->archivo = nuevo;
        std::lock_guard g(m_);
        cargado_ = std::move(nuevo);
        firma_ = firma_de(*ruta);
        return r;
    }

    // What a change that changed nothing answers to `cambiar`, so that nothing is written.
    static constexpr int kSinCambios = -1;

    mutable std::mutex m_;
    mutable std::shared_ptr<const Arbol> cargado_;
    mutable Firma firma_;
};

constinit Instancia<Registro> instancia_registro([] { return registro_del_sistema(); });

}  // namespace

// ---- values --------------------------------------------------------------------------------

Valor Valor::sz(std::string nombre, std::string texto) {
    Valor v;
    v.nombre = std::move(nombre);
    v.tipo = TipoValor::sz;
    v.texto = std::move(texto);
    return v;
}
Valor Valor::expand_sz(std::string nombre, std::string texto) {
    auto v = sz(std::move(nombre), std::move(texto));
    v.tipo = TipoValor::expand_sz;
    return v;
}
Valor Valor::multi_sz(std::string nombre, std::vector<std::string> textos) {
    Valor v;
    v.nombre = std::move(nombre);
    v.tipo = TipoValor::multi_sz;
    v.textos = std::move(textos);
    return v;
}
Valor Valor::dword(std::string nombre, std::uint32_t numero) {
    Valor v;
    v.nombre = std::move(nombre);
    v.tipo = TipoValor::dword;
    v.numero = numero;
    return v;
}
Valor Valor::qword(std::string nombre, std::uint64_t numero) {
    auto v = dword(std::move(nombre), 0);
    v.tipo = TipoValor::qword;
    v.numero = numero;
    return v;
}
Valor Valor::binario(std::string nombre, std::string bytes) {
    Valor v;
    v.nombre = std::move(nombre);
    v.tipo = TipoValor::binario;
    v.bytes = std::move(bytes);
    return v;
}

std::size_t Valor::tamano_datos() const {
    switch (tipo) {
        case TipoValor::sz:
        case TipoValor::expand_sz: return (unidades_utf16(texto) + 1) * 2;
        case TipoValor::multi_sz: {
            std::size_t n = 1;
            for (const auto& t : textos) n += unidades_utf16(t) + 1;
            return n * 2;
        }
        case TipoValor::dword: return 4;
        case TipoValor::qword: return 8;
        case TipoValor::binario: return bytes.size();
    }
    return 0;
}

bool operator==(const Valor& a, const Valor& b) {
    return a.nombre == b.nombre && a.tipo == b.tipo && a.texto == b.texto && a.textos == b.textos &&
           a.numero == b.numero && a.bytes == b.bytes;
}

// ---- paths ---------------------------------------------------------------------------------

std::string nombre_raiz(Raiz raiz) {
    switch (raiz) {
        case Raiz::hklm: return "HKLM";
        case Raiz::hkcu: return "HKCU";
        case Raiz::hkcr: return "HKCR";
        case Raiz::hku: return "HKU";
    }
    return {};
}

std::optional<Raiz> raiz_de_texto(std::string_view texto) {
    auto t = mayusculas(texto);
    if (t == "HKLM" || t == "HKEY_LOCAL_MACHINE") return Raiz::hklm;
    if (t == "HKCU" || t == "HKEY_CURRENT_USER") return Raiz::hkcu;
    if (t == "HKCR" || t == "HKEY_CLASSES_ROOT") return Raiz::hkcr;
    if (t == "HKU" || t == "HKEY_USERS") return Raiz::hku;
    return std::nullopt;
}

std::optional<std::pair<Raiz, std::string>> partir_ruta(std::string_view completa) {
    auto corte = completa.find('\\');
    auto raiz = raiz_de_texto(completa.substr(0, corte));
    if (!raiz) return std::nullopt;
    std::string resto = corte == std::string_view::npos ? std::string() : std::string(completa.substr(corte + 1));
    return std::make_pair(*raiz, std::move(resto));
}

namespace {

// HKLM\SOFTWARE seen from the 32-bit view: its own redirection node. Windows always has that
// node; a file written without it still lists SOFTWARE under HKLM, so opening it must work too.
bool es_raiz_de_vista_32(Raiz raiz, std::string_view ruta, Vista vista) {
    auto partes = segmentos(ruta);
    return raiz == Raiz::hklm && vista == Vista::v32 && partes.size() == 1 && iguales_sin_mayusculas_ascii(partes[0], "SOFTWARE");
}

}  // namespace

std::string ruta_en_vista(Raiz raiz, std::string_view ruta, Vista vista) {
    auto partes = segmentos(ruta);
    std::string r = nombre_raiz(raiz);
    for (std::size_t i = 0; i < partes.size(); ++i) {
        r += '\\';
        r += partes[i];
        bool redirigir = raiz == Raiz::hklm && vista == Vista::v32 && i == 0 &&
                         iguales_sin_mayusculas_ascii(partes[0], "SOFTWARE") &&
                         !(partes.size() > 1 && iguales_sin_mayusculas_ascii(partes[1], "WOW6432Node"));
        if (redirigir) r += "\\WOW6432Node";
    }
    return r;
}

// ---- keys ----------------------------------------------------------------------------------

std::optional<Valor> Registro::valor(std::string_view ruta, std::string_view nombre) const {
    for (auto& v : valores(ruta))
        if (iguales_sin_mayusculas_ascii(v.nombre, nombre)) return v;
    return std::nullopt;
}

Clave Registro::abrir(Raiz raiz, std::string_view ruta, Vista vista, Acceso acceso) {
    Clave c;
    c.registro_ = shared_from_this();
    c.raiz_ = raiz;
    c.logica_ = std::string(ruta);
    c.ruta_ = ruta_en_vista(raiz, ruta, vista);
    c.vista_ = vista;
    c.acceso_ = acceso;
    bool hay = existe(c.ruta_) || (es_raiz_de_vista_32(raiz, ruta, vista) && existe(nombre_raiz(raiz) + "\\SOFTWARE"));
    c.error_ = hay ? error_registro::ninguno : error_registro::no_encontrado;
    return c;
}

Clave Registro::crear_clave(Raiz raiz, std::string_view ruta, Vista vista) {
    int e = crear(ruta_en_vista(raiz, ruta, vista));
    if (e != error_registro::ninguno) {
        Clave c;
        c.error_ = e;
        return c;
    }
    return abrir(raiz, ruta, vista, Acceso::escritura);
}

int Registro::borrar_clave(Raiz raiz, std::string_view ruta, Vista vista) {
    return borrar_arbol(ruta_en_vista(raiz, ruta, vista));
}

std::optional<Valor> Clave::valor(std::string_view nombre) const {
    if (!*this) return std::nullopt;
    return registro_->valor(ruta_, nombre);
}

std::optional<std::string> Clave::texto(std::string_view nombre, Expansion e) const {
    auto v = valor(nombre);
    if (!v) return std::nullopt;
    if (v->tipo == TipoValor::sz) return v->texto;
    if (v->tipo == TipoValor::expand_sz) return e == Expansion::si ? expandir_variables(v->texto) : v->texto;
    return std::nullopt;
}

std::optional<std::uint64_t> Clave::numero(std::string_view nombre) const {
    auto v = valor(nombre);
    if (!v || (v->tipo != TipoValor::dword && v->tipo != TipoValor::qword)) return std::nullopt;
    return v->numero;
}

std::optional<std::string> Clave::binario(std::string_view nombre) const {
    auto v = valor(nombre);
    if (!v || v->tipo != TipoValor::binario) return std::nullopt;
    return v->bytes;
}

std::optional<std::vector<std::string>> Clave::lista(std::string_view nombre) const {
    auto v = valor(nombre);
    if (!v || v->tipo != TipoValor::multi_sz) return std::nullopt;
    return v->textos;
}

std::vector<std::string> Clave::subclaves() const {
    if (!*this) return {};
    return registro_->subclaves(ruta_);
}

std::vector<Valor> Clave::valores() const {
    if (!*this) return {};
    return registro_->valores(ruta_);
}

Clave Clave::abrir(std::string_view subruta, Acceso acceso) const {
    if (!*this) return *this;
    std::string ruta = logica_;
    if (!ruta.empty() && !subruta.empty()) ruta += '\\';
    ruta += subruta;
    return registro_->abrir(raiz_, ruta, vista_, acceso);
}

int Clave::escribir(const Valor& v) const {
    if (!*this) return error_;
    if (acceso_ != Acceso::escritura) return error_registro::acceso_denegado;
    // The 32-bit view's root may exist only implicitly: the first value written makes it real.
    if (es_raiz_de_vista_32(raiz_, logica_, vista_) && !registro_->existe(ruta_)) {
        if (int e = registro_->crear(ruta_); e != error_registro::ninguno) return e;
    }
    return registro_->escribir(ruta_, v);
}

int Clave::borrar_valor(std::string_view nombre) const {
    if (!*this) return error_;
    if (acceso_ != Acceso::escritura) return error_registro::acceso_denegado;
    return registro_->borrar_valor(ruta_, nombre);
}

// ---- groups of reads -----------------------------------------------------------------------

LecturasAgrupadas::LecturasAgrupadas() { ++agrupadas.niveles; }

LecturasAgrupadas::~LecturasAgrupadas() {
    if (--agrupadas.niveles == 0) agrupadas.olvidar();
}

// ---- instances -----------------------------------------------------------------------------

std::shared_ptr<Registro> registro_del_sistema() { return std::make_shared<RegistroArchivo>(); }

nucleo::Resultado<std::shared_ptr<Registro>> registro_en_memoria(const Json& contenido) {
    auto a = Arbol::de_json(contenido);
    if (!a) return a.error();
    return std::shared_ptr<Registro>(std::make_shared<EnMemoria>(std::move(*a)));
}

nucleo::Resultado<std::shared_ptr<Registro>> registro_de_texto(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    return registro_en_memoria(*j);
}

std::shared_ptr<Registro> registro() { return instancia_registro.obtener(); }

void fijar_registro(std::shared_ptr<Registro> r) { instancia_registro.fijar(std::move(r)); }

}  // namespace plataforma
