#include "plataforma/idioma.hpp"

#include <string_view>

#include "plataforma/entorno.hpp"

namespace plataforma {

namespace {

// "pt_PT.UTF-8@euro" → "pt-PT"; the POSIX locales name no language.
std::string nombre_de_locale(std::string_view l) {
    l = l.substr(0, l.find_first_of(".@"));
    if (l.empty() || l == "C" || l == "POSIX") return {};
    std::string r(l);
    for (char& c : r)
        if (c == '_') c = '-';
    return r;
}

}  // namespace

// The desktop's languages come from the locale variables, in the order the C library weighs
// them: LANGUAGE (a list) only counts when a locale is set at all.
std::vector<std::string> idiomas_preferidos() {
    std::shared_ptr<const Entorno> e = entorno();
    std::string locale;
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto x = e->variable(v); x && !x->empty()) {
            locale = *x;
            break;
        }
    }
    std::vector<std::string> r;
    if (nombre_de_locale(locale).empty()) return r;
    if (auto lista = e->variable("LANGUAGE")) {
        std::string_view s(*lista);
        while (!s.empty()) {
            auto fin = s.find(':');
            std::string n = nombre_de_locale(s.substr(0, fin));
            if (!n.empty()) r.push_back(std::move(n));
            if (fin == std::string_view::npos) break;
            s.remove_prefix(fin + 1);
        }
    }
    r.push_back(nombre_de_locale(locale));
    return r;
}

}  // namespace plataforma
