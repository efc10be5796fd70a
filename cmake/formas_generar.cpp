// Turns the declared shapes of commands and events (src/puente/comandos_formas.txt) into the text
// the dispatcher checks arguments against (a C++ source) and into the front end's types and
// validators (web/src/formas.gen.ts).
// Usage: kestrun_formas_gen <comandos.tsv> <comandos_formas.txt> <salida.cpp|-> <salida.ts|->
// Fails (and writes nothing) when the declarations do not parse or name a command that is not in
// the table.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "puente/formas.hpp"

using namespace puente::formas;

namespace {

std::string leer_archivo(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + ruta);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void escribir_si_cambia(const std::string& ruta, const std::string& contenido) {
    {
        std::ifstream f(ruta, std::ios::binary);
        if (f) {
            std::ostringstream s;
            s << f.rdbuf();
            if (s.str() == contenido) return;
        }
    }
    std::string tmp = ruta + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << contenido;
        if (!f) throw std::runtime_error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), ruta.c_str()) != 0) throw std::runtime_error("cannot write " + ruta);
}

std::vector<std::string> nombres_tabla(const std::string& tsv) {
    std::vector<std::string> r;
    std::istringstream s(tsv);
    std::string linea;
    while (std::getline(s, linea)) {
        if (linea.empty() || linea[0] == '#') continue;
        r.push_back(linea.substr(0, linea.find('\t')));
    }
    return r;
}

std::string comillas(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

bool identificador(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string clave_ts(const std::string& s) { return identificador(s) ? s : comillas(s); }

// ---- TypeScript types ------------------------------------------------------------------------

std::string tipo_ts(const Forma& f);

std::string campos_ts(const std::vector<Campo>& campos, bool argumentos) {
    if (campos.empty()) return argumentos ? "Record<string, never>" : "{}";
    std::string s = "{ ";
    for (const auto& c : campos) {
        s += clave_ts(c.clave) + (c.opcional ? "?: " : ": ") + tipo_ts(c.forma);
        if (argumentos && c.opcional) s += " | null";
        s += "; ";
    }
    return s + "}";
}

std::string tipo_ts(const Forma& f) {
    switch (f.clase) {
        case Clase::texto: return "string";
        case Clase::logico: return "boolean";
        case Clase::entero:
        case Clase::real: return "number";
        case Clase::nulo: return "null";
        case Clase::json: return "unknown";
        case Clase::literal: return comillas(f.valor);
        case Clase::nombre: return f.valor;
        case Clase::lista: {
            std::string de = tipo_ts(f.de[0]);
            return f.de[0].clase == Clase::alternativas ? "(" + de + ")[]" : de + "[]";
        }
        case Clase::tupla: {
            std::string s;
            for (const auto& x : f.de) s += (s.empty() ? "" : ", ") + tipo_ts(x);
            return "[" + s + "]";
        }
        case Clase::mapa: return "Record<string, " + tipo_ts(f.de[0]) + ">";
        case Clase::objeto: return campos_ts(f.campos, false);
        case Clase::alternativas: {
            std::string s;
            for (const auto& x : f.de) s += (s.empty() ? "" : " | ") + tipo_ts(x);
            return s;
        }
    }
    return "unknown";
}

// ---- TypeScript data for the validator (web/src/formas.ts) --------------------------------------

std::string dato_ts(const Forma& f);

std::string campos_dato(const std::vector<Campo>& campos, bool argumentos) {
    std::string s = "[";
    for (const auto& c : campos) {
        Forma forma = c.forma;
        if (argumentos && c.opcional) {
            Forma alt;
            alt.clase = Clase::alternativas;
            alt.de = {forma, Forma{Clase::nulo, {}, {}, {}}};
            forma = alt;
        }
        s += std::string(s.size() > 1 ? ", " : "") + "{ clave: " + comillas(c.clave) +
             (c.opcional ? ", opcional: true" : "") + ", forma: " + dato_ts(forma) + " }";
    }
    return s + "]";
}

std::string dato_ts(const Forma& f) {
    switch (f.clase) {
        case Clase::texto: return "{ c: \"texto\" }";
        case Clase::logico: return "{ c: \"logico\" }";
        case Clase::entero: return "{ c: \"entero\" }";
        case Clase::real: return "{ c: \"real\" }";
        case Clase::nulo: return "{ c: \"nulo\" }";
        case Clase::json: return "{ c: \"json\" }";
        case Clase::literal: return "{ c: \"literal\", v: " + comillas(f.valor) + " }";
        case Clase::nombre: return "{ c: \"nombre\", v: " + comillas(f.valor) + " }";
        case Clase::lista: return "{ c: \"lista\", de: [" + dato_ts(f.de[0]) + "] }";
        case Clase::mapa: return "{ c: \"mapa\", de: [" + dato_ts(f.de[0]) + "] }";
        case Clase::tupla: {
            std::string s;
            for (const auto& x : f.de) s += (s.empty() ? "" : ", ") + dato_ts(x);
            return "{ c: \"tupla\", de: [" + s + "] }";
        }
        case Clase::objeto: return "{ c: \"objeto\", campos: " + campos_dato(f.campos, false) + " }";
        case Clase::alternativas: {
            std::string s;
            for (const auto& x : f.de) s += (s.empty() ? "" : ", ") + dato_ts(x);
            return "{ c: \"alternativas\", de: [" + s + "] }";
        }
    }
    return "{ c: \"json\" }";
}

std::string generar_ts(const Declaraciones& d, const std::vector<std::string>& tabla) {
    std::ostringstream s;
    s << "// Generated from src/puente/comandos_formas.txt by cmake/formas_generar.cpp; do not edit.\n"
         "// Refresh with: cmake --build <build folder> --target comandos_web\n"
         "import type { NombreComando } from \"./comandos.gen\";\n"
         "import type { Forma } from \"./formas\";\n\n";
    for (const auto& [nombre, f] : d.tipos) s << "export type " << nombre << " = " << tipo_ts(f) << ";\n";
    s << "\n/** Arguments and answer of every declared command. */\nexport interface ComandosDeclarados {\n";
    for (const auto& c : d.comandos)
        s << "  " << clave_ts(c.nombre) << ": { args: " << campos_ts(c.argumentos, true)
          << "; respuesta: " << tipo_ts(c.respuesta) << " };\n";
    s << "}\n\n/** Payload of every declared event. */\nexport interface EventosDeclarados {\n";
    for (const auto& e : d.eventos) s << "  " << clave_ts(e.nombre) << ": " << tipo_ts(e.carga) << ";\n";
    s << "}\n\n";

    std::set<std::string> declarados;
    for (const auto& c : d.comandos) declarados.insert(c.nombre);
    std::vector<std::string> sin;
    for (const auto& n : tabla)
        if (!declarados.count(n)) sin.push_back(n);
    std::sort(sin.begin(), sin.end());
    s << "export const NUMERO_DECLARADOS = " << d.comandos.size() << ";\n\n"
      << "/** Commands with no declaration yet: their arguments and answer are untyped (unknown) here. */\n"
         "export const COMANDOS_SIN_DECLARAR = [\n";
    std::string linea = " ";
    for (const auto& n : sin) {
        std::string pieza = " " + comillas(n) + ",";
        if (linea.size() + pieza.size() > 110) {
            s << linea << "\n";
            linea = " ";
        }
        linea += pieza;
    }
    if (linea.size() > 1) s << linea << "\n";
    s << "] as const satisfies readonly NombreComando[];\n\n";

    s << "export const TIPOS: Record<string, Forma> = {\n";
    for (const auto& [nombre, f] : d.tipos) s << "  " << nombre << ": " << dato_ts(f) << ",\n";
    s << "};\n\nexport const FORMAS_COMANDOS: { [C in keyof ComandosDeclarados]: { args: Forma; respuesta: Forma } } = {\n";
    for (const auto& c : d.comandos)
        s << "  " << clave_ts(c.nombre) << ": {\n    args: { c: \"objeto\", campos: " << campos_dato(c.argumentos, true)
          << " },\n    respuesta: " << dato_ts(c.respuesta) << ",\n  },\n";
    s << "};\n\nexport const FORMAS_EVENTOS: { [E in keyof EventosDeclarados]: Forma } = {\n";
    for (const auto& e : d.eventos) s << "  " << clave_ts(e.nombre) << ": " << dato_ts(e.carga) << ",\n";
    s << "};\n";
    return s.str();
}

std::string generar_cpp(const std::string& texto) {
    const std::string delim = "KESTRUN_FORMAS";
    if (texto.find(")" + delim) != std::string::npos) throw std::runtime_error("declarations contain the delimiter");
    return "// Generated from src/puente/comandos_formas.txt; do not edit.\n"
           "#include \"puente/formas.hpp\"\n\n"
           "namespace puente::formas {\n\n"
           "std::string_view texto_declarado() {\n"
           "    return R\"" + delim + "(" + texto + ")" + delim + "\";\n"
           "}\n\n"
           "}  // namespace puente::formas\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: kestrun_formas_gen <comandos.tsv> <comandos_formas.txt> <out.cpp|-> <out.ts|->\n";
        return 2;
    }
    try {
        auto tabla = nombres_tabla(leer_archivo(argv[1]));
        std::string texto = leer_archivo(argv[2]);
        Declaraciones d = leer(texto);
        std::set<std::string> en_tabla(tabla.begin(), tabla.end());
        for (const auto& c : d.comandos)
            if (!en_tabla.count(c.nombre)) throw std::runtime_error("«" + c.nombre + "» is not in comandos.tsv");
        if (std::string(argv[3]) != "-") escribir_si_cambia(argv[3], generar_cpp(texto));
        if (std::string(argv[4]) != "-") escribir_si_cambia(argv[4], generar_ts(d, tabla));
    } catch (const std::exception& e) {
        std::cerr << "comandos_formas.txt: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
