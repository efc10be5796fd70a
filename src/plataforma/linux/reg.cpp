#include "plataforma/reg.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/registro.hpp"

namespace plataforma {

namespace {

constexpr std::string_view kCabecera = "Windows Registry Editor Version 5.00";
constexpr std::string_view kNoEncontrada =
    "ERROR: The system was unable to find the specified registry key or value.";

std::string largo_de_raiz(Raiz r) {
    switch (r) {
        case Raiz::hklm: return "HKEY_LOCAL_MACHINE";
        case Raiz::hkcu: return "HKEY_CURRENT_USER";
        case Raiz::hkcr: return "HKEY_CLASSES_ROOT";
        case Raiz::hku: return "HKEY_USERS";
    }
    return "HKEY_CURRENT_USER";
}

std::string hex_lista(std::string_view bytes) {
    std::string r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) r += ',';
        r += fmt::format("{:02x}", static_cast<unsigned char>(bytes[i]));
    }
    return r;
}

std::string comillas(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') r += '\\';
        r += c;
    }
    return r + "\"";
}

std::string linea_valor(const Valor& v) {
    std::string nombre = v.nombre.empty() ? "@" : comillas(v.nombre);
    switch (v.tipo) {
        case TipoValor::sz: return nombre + "=" + comillas(v.texto);
        case TipoValor::dword: return nombre + fmt::format("=dword:{:08x}", v.numero);
        case TipoValor::binario: return nombre + "=hex:" + hex_lista(v.bytes);
        case TipoValor::expand_sz:
            return nombre + "=hex(2):" + hex_lista(nucleo::utf8::a_utf16le(v.texto) + std::string(2, '\0'));
        case TipoValor::multi_sz: {
            std::string b;
            for (const auto& t : v.textos) b += nucleo::utf8::a_utf16le(t) + std::string(2, '\0');
            b += std::string(2, '\0');
            return nombre + "=hex(7):" + hex_lista(b);
        }
        case TipoValor::qword: {
            std::string b;
            for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>((v.numero >> (8 * i)) & 0xFF));
            return nombre + "=hex(b):" + hex_lista(b);
        }
    }
    return nombre + "=\"\"";
}

void exportar_clave(Registro& r, const std::string& interna, const std::string& visible, std::string& out) {
    out += "[" + visible + "]\r\n";
    for (const auto& v : r.valores(interna)) out += linea_valor(v) + "\r\n";
    out += "\r\n";
    for (const auto& s : r.subclaves(interna)) exportar_clave(r, interna + "\\" + s, visible + "\\" + s, out);
}

// ---- reading ----------------------------------------------------------------------------------

std::string a_utf8(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return nucleo::utf8::de_utf16le(bytes.substr(2));
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return nucleo::utf8::con_sustitucion(bytes);
}

std::optional<std::string> bytes_hex(std::string_view s) {
    std::string r;
    std::size_t i = 0;
    auto digito = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        if (i + 1 >= s.size()) return std::nullopt;
        int a = digito(s[i]), b = digito(s[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        r.push_back(static_cast<char>(a * 16 + b));
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size()) {
            if (s[i] != ',') return std::nullopt;
            ++i;
        }
    }
    return r;
}

std::vector<std::string> textos_utf16(std::string_view b) {
    std::vector<std::string> v;
    std::string actual;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        if (b[i] == 0 && b[i + 1] == 0) {
            v.push_back(nucleo::utf8::de_utf16le(actual));
            actual.clear();
        } else {
            actual.append(b.substr(i, 2));
        }
    }
    if (!actual.empty()) v.push_back(nucleo::utf8::de_utf16le(actual));
    return v;
}

// A quoted text starting at s[i] == '"'; moves i past the closing quote.
std::optional<std::string> leer_comillas(std::string_view s, std::size_t& i) {
    if (i >= s.size() || s[i] != '"') return std::nullopt;
    std::string r;
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            r += s[++i];
        } else if (s[i] == '"') {
            ++i;
            return r;
        } else {
            r += s[i];
        }
    }
    return std::nullopt;
}

std::optional<Valor> leer_valor(std::string nombre, std::string_view dato) {
    if (!dato.empty() && dato[0] == '"') {
        std::size_t i = 0;
        auto t = leer_comillas(dato, i);
        if (!t || nucleo::texto::recortar(dato.substr(i)).size()) return std::nullopt;
        return Valor::sz(std::move(nombre), std::move(*t));
    }
    if (dato.starts_with("dword:")) {
        auto h = dato.substr(6);
        if (h.empty() || h.size() > 8) return std::nullopt;
        std::uint32_t n = 0;
        for (char c : h) {
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return std::nullopt;
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        return Valor::dword(std::move(nombre), n);
    }
    std::string tipo = "3";
    std::string_view resto;
    if (dato.starts_with("hex:")) {
        resto = dato.substr(4);
    } else if (dato.starts_with("hex(")) {
        auto fin = dato.find("):");
        if (fin == std::string_view::npos) return std::nullopt;
        tipo = nucleo::texto::minusculas_ascii(dato.substr(4, fin - 4));
        resto = dato.substr(fin + 2);
    } else {
        return std::nullopt;
    }
    auto b = bytes_hex(resto);
    if (!b) return std::nullopt;
    if (tipo == "3") return Valor::binario(std::move(nombre), std::move(*b));
    if (tipo == "2") {
        auto t = textos_utf16(*b);
        return Valor::expand_sz(std::move(nombre), t.empty() ? std::string() : t.front());
    }
    if (tipo == "7") {
        // The list ends with an empty string: the terminator, not an item.
        auto t = textos_utf16(*b);
        while (!t.empty() && t.back().empty()) t.pop_back();
        return Valor::multi_sz(std::move(nombre), std::move(t));
    }
    if (tipo == "b" && b->size() == 8) {
        std::uint64_t n = 0;
        for (int k = 7; k >= 0; --k) n = (n << 8) | static_cast<unsigned char>((*b)[static_cast<std::size_t>(k)]);
        return Valor::qword(std::move(nombre), n);
    }
    if (tipo == "4" && b->size() == 4) {
        std::uint32_t n = 0;
        for (int k = 3; k >= 0; --k) n = (n << 8) | static_cast<unsigned char>((*b)[static_cast<std::size_t>(k)]);
        return Valor::dword(std::move(nombre), n);
    }
    if (tipo == "1") {
        auto t = textos_utf16(*b);
        return Valor::sz(std::move(nombre), t.empty() ? std::string() : t.front());
    }
    return std::nullopt;
}

std::optional<std::string> interna_de(std::string_view completa) {
    auto p = partir_ruta(completa);
    if (!p) return std::nullopt;
    std::string r = nombre_raiz(p->first);
    if (!p->second.empty()) r += "\\" + p->second;
    return r;
}

class RegEnProceso final : public HerramientaReg {
public:
    explicit RegEnProceso(std::shared_ptr<Registro> r) : r_(std::move(r)) {}

    SalidaReg exportar(std::string_view clave, const fs::path& archivo) override {
        auto r = registro_actual();
        auto bytes = texto_reg(*r, clave);
        if (bytes.empty()) return {1, std::string(kNoEncontrada)};
        nucleo::Descriptor fd(::open(archivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!fd.valido() || !nucleo::escribir_todo(fd.get(), bytes) || !fd.cerrar())
            return {1, fmt::format("ERROR: {}", std::strerror(errno))};
        return {};
    }

    SalidaReg importar(const fs::path& archivo) override {
        nucleo::Descriptor fd(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valido()) return {1, "ERROR: Error opening the file. There may be a disk or file system error."};
        auto bytes = nucleo::leer_todo(fd.get());
        if (!bytes) return {1, "ERROR: Error opening the file. There may be a disk or file system error."};
        return aplicar_reg(*registro_actual(), *bytes);
    }

    SalidaReg borrar(std::string_view clave) override {
        auto interna = interna_de(clave);
        auto r = registro_actual();
        if (!interna || !r->existe(*interna)) return {1, std::string(kNoEncontrada)};
        if (r->borrar_arbol(*interna) != 0) return {1, "ERROR: Access is denied."};
        return {};
    }

private:
    std::shared_ptr<Registro> registro_actual() const { return r_ ? r_ : registro(); }
    std::shared_ptr<Registro> r_;
};

constinit Instancia<HerramientaReg> instancia_reg([] { return reg_en_proceso(); });

}  // namespace

std::string texto_reg(Registro& registro, std::string_view clave) {
    auto p = partir_ruta(clave);
    auto interna = interna_de(clave);
    if (!p || !interna || !registro.existe(*interna)) return {};
    std::string visible = largo_de_raiz(p->first);
    if (!p->second.empty()) visible += "\\" + p->second;
    std::string texto = std::string(kCabecera) + "\r\n\r\n";
    exportar_clave(registro, *interna, visible, texto);
    return "\xFF\xFE" + nucleo::utf8::a_utf16le(texto);
}

namespace {

SalidaReg aplicar_reg_en(Registro& registro, std::string_view bytes) {
    auto texto = a_utf8(bytes);
    // Logical lines: a trailing backslash continues a hex list on the next line.
    std::vector<std::string> lineas;
    std::string actual;
    std::size_t i = 0;
    while (i <= texto.size()) {
        auto fin = texto.find('\n', i);
        if (fin == std::string::npos) fin = texto.size();
        std::string_view l(texto.data() + i, fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        auto rec = nucleo::texto::recortar(l);
        if (!actual.empty()) {
            actual += std::string(rec);
        } else {
            actual = std::string(l);
        }
        if (!actual.empty() && actual.back() == '\\' && actual.find('=') != std::string::npos &&
            actual.find("hex") != std::string::npos) {
            actual.pop_back();
        } else {
            lineas.push_back(std::move(actual));
            actual.clear();
        }
        i = fin + 1;
    }
    if (!actual.empty()) lineas.push_back(std::move(actual));

    const SalidaReg invalido{1, "ERROR: The specified file is not a registry file. You can import only registry files."};
    std::size_t n = 0;
    while (n < lineas.size() && nucleo::texto::recortar(lineas[n]).empty()) ++n;
    if (n >= lineas.size() || nucleo::texto::recortar(lineas[n]) != kCabecera) return invalido;
    std::optional<std::string> clave;  // internal path of the key being filled
    for (++n; n < lineas.size(); ++n) {
        std::string_view l = nucleo::texto::recortar(lineas[n]);
        if (l.empty() || l[0] == ';') continue;
        if (l.front() == '[') {
            if (l.back() != ']') return invalido;
            auto nombre = l.substr(1, l.size() - 2);
            bool borrar = !nombre.empty() && nombre[0] == '-';
            if (borrar) nombre.remove_prefix(1);
            auto interna = interna_de(nombre);
            if (!interna) return {1, "ERROR: Error accessing the registry."};
            if (borrar) {
                if (registro.existe(*interna)) registro.borrar_arbol(*interna);
                clave.reset();
            } else {
                if (registro.crear(*interna) != 0) return {1, "ERROR: Error accessing the registry."};
                clave = *interna;
            }
            continue;
        }
        if (!clave) continue;  // values under a deleted key are skipped, as the tool does
        std::string nombre;
        std::size_t j = 0;
        if (l[0] == '@') {
            j = 1;
        } else {
            auto t = leer_comillas(l, j);
            if (!t) return invalido;
            nombre = std::move(*t);
        }
        if (j >= l.size() || l[j] != '=') return invalido;
        auto dato = nucleo::texto::recortar(l.substr(j + 1));
        if (dato == "-") {
            registro.borrar_valor(*clave, nombre);
            continue;
        }
        auto v = leer_valor(nombre, dato);
        if (!v) return invalido;
        if (registro.escribir(*clave, *v) != 0) return {1, "ERROR: Error accessing the registry."};
    }
    return {};
}

}  // namespace

SalidaReg aplicar_reg(Registro& registro, std::string_view bytes) {
    SalidaReg salida;
    const int r = registro.en_un_cambio([&](Registro& lote) {
        salida = aplicar_reg_en(lote, bytes);
        return error_registro::ninguno;
    });
    if (r != error_registro::ninguno && salida.codigo == 0) return {1, "ERROR: Error accessing the registry."};
    return salida;
}

std::shared_ptr<HerramientaReg> reg_en_proceso(std::shared_ptr<Registro> registro) {
    return std::make_shared<RegEnProceso>(std::move(registro));
}

std::shared_ptr<HerramientaReg> herramienta_reg() { return instancia_reg.obtener(); }
void fijar_herramienta_reg(std::shared_ptr<HerramientaReg> h) { instancia_reg.fijar(std::move(h)); }

}  // namespace plataforma
