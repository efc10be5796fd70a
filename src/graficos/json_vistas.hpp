#pragma once
// A JSON text read once into a flat list of nodes that point into it. A settings file of a few
// hundred options would otherwise be a value, a key and a text on the heap per member, and the
// graphics page reads only a dozen of its fields. It accepts exactly the texts that
// nucleo::json::analizar accepts (a file that one refuses, this refuses) and gives the same values.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace graficos {

class DocumentoJson;

enum class TipoJson : std::uint8_t { nulo, booleano, entero, natural, decimal, texto, lista, objeto };

// One value of a document: a position in it. Valid while the document and its text live.
class ValorJson {
public:
    ValorJson() = default;
    ValorJson(const DocumentoJson* doc, std::uint32_t i) : doc_(doc), i_(i) {}

    explicit operator bool() const { return doc_ != nullptr; }
    TipoJson tipo() const;
    bool es_objeto() const { return tipo() == TipoJson::objeto; }
    bool es_lista() const { return tipo() == TipoJson::lista; }
    bool es_texto() const { return tipo() == TipoJson::texto; }
    bool es_booleano() const { return tipo() == TipoJson::booleano; }
    bool es_numero() const {
        const auto t = tipo();
        return t == TipoJson::entero || t == TipoJson::natural || t == TipoJson::decimal;
    }
    // A string's decoded text; for the other kinds, their token ("true", "12.50").
    std::string_view texto() const;
    // The key this value has in its object; empty outside objects.
    std::string_view clave() const;
    bool booleano() const { return es_booleano() && texto() == "true"; }
    // A number as a double, as the library's value converts it; 0 for anything else.
    double numero() const;
    // The member of an object with that key; an empty value when there is none or this is no object.
    ValorJson buscar(std::string_view clave) const;
    // Whether this is the string `t`.
    bool es_texto(std::string_view t) const { return es_texto() && texto() == t; }

    class Iterador {
    public:
        Iterador(const DocumentoJson* doc, std::uint32_t i) : doc_(doc), i_(i) {}
        ValorJson operator*() const { return {doc_, i_}; }
        Iterador& operator++();
        bool operator!=(const Iterador& o) const { return i_ != o.i_; }

    private:
        const DocumentoJson* doc_;
        std::uint32_t i_;
    };
    // The members of an object or the elements of a list, in order; nothing for other kinds.
    Iterador begin() const;
    Iterador end() const;

private:
    static std::uint32_t siguiente(const DocumentoJson* doc, std::uint32_t i);
    const DocumentoJson* doc_ = nullptr;
    std::uint32_t i_ = 0;
};

class DocumentoJson {
public:
    // Never copied: the nodes point into the strings the document decoded, which a move keeps
    // where they are and a copy would not.
    DocumentoJson(const DocumentoJson&) = delete;
    DocumentoJson& operator=(const DocumentoJson&) = delete;
    DocumentoJson(DocumentoJson&&) = default;
    DocumentoJson& operator=(DocumentoJson&&) = default;

    // The text must outlive the document.
    static nucleo::Resultado<DocumentoJson> analizar(std::string_view texto);
    ValorJson raiz() const { return {this, 0}; }

private:
    DocumentoJson() = default;
    friend class ValorJson;
    friend class AnalizadorJson;
    struct Nodo {
        TipoJson tipo = TipoJson::nulo;
        std::uint32_t fin = 0;   // the node after this one and its members
        std::string_view clave;  // decoded
        std::string_view texto;  // decoded for strings, the token otherwise
    };
    std::vector<Nodo> nodos_;
    // The strings that held escapes, decoded; a deque, so views into them survive later ones
    // and a move of the document.
    std::deque<std::string> decodificados_;
};

// Asked of every member of every option of files of hundreds: here, where they can be inlined.
inline TipoJson ValorJson::tipo() const { return doc_ ? doc_->nodos_[i_].tipo : TipoJson::nulo; }
inline std::string_view ValorJson::texto() const { return doc_ ? doc_->nodos_[i_].texto : std::string_view(); }
inline std::string_view ValorJson::clave() const { return doc_ ? doc_->nodos_[i_].clave : std::string_view(); }
inline std::uint32_t ValorJson::siguiente(const DocumentoJson* doc, std::uint32_t i) { return doc->nodos_[i].fin; }
inline ValorJson::Iterador& ValorJson::Iterador::operator++() {
    i_ = siguiente(doc_, i_);
    return *this;
}
inline ValorJson::Iterador ValorJson::begin() const {
    if (!es_objeto() && !es_lista()) return end();
    return {doc_, i_ + 1};
}
inline ValorJson::Iterador ValorJson::end() const { return {doc_, doc_ ? doc_->nodos_[i_].fin : 0}; }

// The value as compact JSON, as nucleo::json::escribir writes the same value.
void anadir_json(std::string& out, ValorJson v);
std::string escribir_json(ValorJson v);
// The same value as the JSON library holds it.
Json a_json(ValorJson v);

}  // namespace graficos
