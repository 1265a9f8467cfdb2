#include "link/mandos.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace enlace {

namespace {

constexpr std::array<std::pair<TipoMando, std::string_view>, 5> kTipos{{
    {TipoMando::kPulsador, "pulsador"},
    {TipoMando::kPulsadorNC, "pulsador-nc"},
    {TipoMando::kSelector, "selector"},
    {TipoMando::kSeta, "seta"},
    {TipoMando::kPiloto, "piloto"},
}};

std::string Cifras(int n, int ancho) {
  std::string s = std::to_string(n);
  return std::string(s.size() < static_cast<std::size_t>(ancho) ? ancho - s.size() : 0, '0') + s;
}

std::optional<int> Numero(std::string_view texto, int maximo) {
  int n = 0;
  if (texto.empty() || texto.size() > 3) return std::nullopt;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  if (error != std::errc() || fin != texto.data() + texto.size() || n < 0 || n > maximo) {
    return std::nullopt;
  }
  return n;
}

// The next word of `texto` from `desde`, separated by spaces.
std::string_view Palabra(std::string_view texto, std::size_t& desde) {
  while (desde < texto.size() && texto[desde] == ' ') ++desde;
  const std::size_t inicio = desde;
  while (desde < texto.size() && texto[desde] != ' ') ++desde;
  return texto.substr(inicio, desde - inicio);
}

}  // namespace

// The client writes channels in hexadecimal, the way the typed channel
// digits are kept, so the decimal digits of the word are read as
// hexadecimal.
int CanalHostLink(int palabra) {
  return std::stoi(Cifras(palabra, 4), nullptr, 16);
}

std::optional<int> PalabraCanal(const std::string& canal) {
  return Numero(canal.size() == 4 && canal[0] == '0' ? std::string_view(canal).substr(1)
                                                     : std::string_view(canal),
                999);
}

std::vector<Mando> PanelInicial() {
  std::vector<Mando> p = {
      {TipoMando::kPulsador, 10, 0, "F5", "marcha"},
      {TipoMando::kPulsadorNC, 10, 1, "F6", "paro"},
      {TipoMando::kSeta, 10, 2, "F7", "emergencia"},
      {TipoMando::kSelector, 10, 3, "F8", "selector"},
  };
  for (int bit = 10; bit <= 15; ++bit) {
    p.push_back({TipoMando::kPiloto, 100, bit, "", "piloto " + std::to_string(bit - 9)});
  }
  return p;
}

bool EsEntrada(TipoMando t) {
  return t != TipoMando::kPiloto;
}

bool BitDeMando(TipoMando t, bool accionado) {
  const bool cerrado = t == TipoMando::kPulsadorNC || t == TipoMando::kSeta;
  return cerrado ? !accionado : accionado;
}

std::vector<Mando> MandosDePractica(const sim::Practica& p, std::string_view texto) {
  // The bits the text switches: "enciende B" and "apaga B" anywhere
  // outside a comment.
  std::vector<sim::BitEntrada> conmutados;
  std::size_t inicio = 0;
  while (inicio <= texto.size()) {
    std::size_t fin = texto.find('\n', inicio);
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view linea = texto.substr(inicio, fin - inicio);
    linea = linea.substr(0, std::min(linea.find(';'), linea.find('#')));
    std::size_t k = 0;
    bool accion = false;
    for (std::string_view w = Palabra(linea, k); !w.empty(); w = Palabra(linea, k)) {
      if (accion) {
        const std::size_t punto = w.find('.');
        const auto palabra = Numero(w.substr(0, punto), 255);
        const auto bit =
            punto == std::string_view::npos ? std::nullopt : Numero(w.substr(punto + 1), 15);
        if (palabra && bit) conmutados.push_back({*palabra, *bit});
      }
      accion = w == "enciende" || w == "apaga";
    }
    inicio = fin + 1;
  }
  if (p.repeticion == sim::Repeticion::kMientras) conmutados.push_back(p.mientras);
  std::vector<Mando> mandos;
  for (const sim::Estimulo& e : p.estimulos) {
    const auto igual = [&](const Mando& m) {
      return m.palabra == e.bit.palabra && m.bit == e.bit.bit;
    };
    if (std::any_of(mandos.begin(), mandos.end(), igual)) continue;
    const bool selector =
        std::find(conmutados.begin(), conmutados.end(), e.bit) != conmutados.end();
    Mando m{selector ? TipoMando::kSelector : TipoMando::kPulsador, e.bit.palabra, e.bit.bit, "",
            ""};
    m.nombre = TextoBitMando(m);
    mandos.push_back(std::move(m));
  }
  return mandos;
}

bool SeEnclava(TipoMando t) {
  return t == TipoMando::kSelector || t == TipoMando::kSeta;
}

std::string NombreDeTipo(TipoMando t) {
  switch (t) {
    case TipoMando::kPulsador:
      return "Pulsador (NA)";
    case TipoMando::kPulsadorNC:
      return "Pulsador (NC)";
    case TipoMando::kSelector:
      return "Selector";
    case TipoMando::kSeta:
      return "Seta de emergencia";
    case TipoMando::kPiloto:
      return "Piloto";
  }
  return {};
}

std::string RotuloMando(const Mando& m) {
  return m.tecla.empty() ? m.nombre : m.nombre + " (" + m.tecla + ")";
}

std::string TextoTipo(TipoMando t) {
  for (const auto& [tipo, texto] : kTipos) {
    if (tipo == t) return std::string(texto);
  }
  return {};
}

std::optional<TipoMando> LeerTipo(std::string_view texto) {
  for (const auto& [tipo, nombre] : kTipos) {
    if (nombre == texto) return tipo;
  }
  return std::nullopt;
}

std::string TextoBitMando(const Mando& m) {
  return Cifras(m.palabra, 3) + "." + Cifras(m.bit, 2);
}

std::string NombreMando(const Mando& m) {
  return m.nombre.empty() ? TextoBitMando(m) : m.nombre;
}

std::string TextoMando(const Mando& m) {
  return TextoTipo(m.tipo) + " " + TextoBitMando(m) + " " + (m.tecla.empty() ? "-" : m.tecla) +
         " " + m.nombre;
}

std::optional<Mando> LeerMando(std::string_view texto) {
  std::size_t k = 0;
  Mando m;
  const auto tipo = LeerTipo(Palabra(texto, k));
  if (!tipo) return std::nullopt;
  m.tipo = *tipo;
  const std::string_view bit = Palabra(texto, k);
  const std::size_t punto = bit.find('.');
  if (punto == std::string_view::npos) return std::nullopt;
  const auto palabra = Numero(bit.substr(0, punto), 255);
  const auto numero = Numero(bit.substr(punto + 1), 15);
  if (!palabra || !numero) return std::nullopt;
  m.palabra = *palabra;
  m.bit = *numero;
  const std::string_view tecla = Palabra(texto, k);
  if (tecla.empty()) return std::nullopt;
  if (tecla != "-") m.tecla = std::string(tecla);
  while (k < texto.size() && texto[k] == ' ') ++k;
  m.nombre = std::string(texto.substr(k));
  while (!m.nombre.empty() && m.nombre.back() == ' ') m.nombre.pop_back();
  return m;
}
bool AccionadoTras(TipoMando t, bool antes, bool pulsado) {
  if (!EsEntrada(t)) return false;
  if (SeEnclava(t)) return pulsado ? !antes : antes;
  return pulsado;
}

bool PilotoEncendido(const Mando& m, std::optional<int> canal, std::optional<std::uint16_t> valor) {
  if (m.tipo != TipoMando::kPiloto || !canal || !valor || *canal != m.palabra) return false;
  return (*valor >> m.bit) & 1;
}

std::string TextoPanel(const std::vector<Mando>& mandos) {
  std::string texto;
  for (const Mando& m : mandos) {
    if (!texto.empty()) texto += " | ";
    texto += TextoMando(m);
  }
  return texto;
}

std::optional<std::vector<Mando>> LeerPanel(std::string_view texto) {
  std::vector<Mando> mandos;
  std::size_t desde = 0;
  while (desde < texto.size()) {
    std::size_t fin = texto.find('|', desde);
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view parte = texto.substr(desde, fin - desde);
    while (!parte.empty() && parte.front() == ' ') parte.remove_prefix(1);
    const auto m = LeerMando(parte);
    if (!m || mandos.size() == kMaximoMandos) return std::nullopt;
    mandos.push_back(*m);
    desde = fin + 1;
  }
  return mandos;
}

std::variant<Mando, std::string> LeerFilaMando(TipoMando tipo, std::string_view bit,
                                               std::string_view tecla, std::string_view nombre) {
  std::string limpio;
  for (const char c : nombre) {
    if (c != '|') limpio += c;
  }
  if (tecla.find(' ') != std::string_view::npos) {
    return "«" + std::string(tecla) + "» no es una tecla; escribe por ejemplo F5, o déjalo vacío";
  }
  const std::string linea = TextoTipo(tipo) + " " + std::string(bit) + " " +
                            (tecla.empty() ? std::string("-") : std::string(tecla)) + " " + limpio;
  const auto m = bit.find(' ') == std::string_view::npos ? LeerMando(linea) : std::nullopt;
  if (!m) {
    return "«" + std::string(bit) + "» no es un bit; escribe el canal y el bit, por ejemplo 010.00";
  }
  return *m;
}

EstadoMandos::EstadoMandos(std::vector<Mando> mandos) : propios_(std::move(mandos)) {
  Recomponer(false);
}

void EstadoMandos::Poner(std::vector<Mando> mandos) {
  propios_ = std::move(mandos);
  Recomponer(false);
}

std::vector<BitMando> EstadoMandos::PonerPractica(std::vector<Mando> mandos) {
  if (mandos == practica_) return {};
  practica_ = std::move(mandos);
  return Recomponer(true);
}

std::vector<BitMando> EstadoMandos::Recomponer(bool conservar) {
  std::vector<Mando> nuevos = propios_;
  for (const Mando& m : practica_) {
    const auto cableado = std::find_if(nuevos.begin(), nuevos.end(), [&](const Mando& otro) {
      return EsEntrada(otro.tipo) && otro.palabra == m.palabra && otro.bit == m.bit;
    });
    // The student's control on a bit the practice presses works as the
    // practice presses it while the practice is open (the default paro,
    // normally closed, on a practice's «pulsa 010.01»), keeping its name
    // and key; the settings keep it as the student wired it.
    if (cableado != nuevos.end()) {
      cableado->tipo = m.tipo;
    } else if (nuevos.size() < kMaximoMandos) {
      nuevos.push_back(m);
    }
  }
  // The student's controls keep their places; a practice's control that
  // stays keeps its state, one that goes is released on its way out.
  const auto propios = static_cast<std::ptrdiff_t>(propios_.size());
  std::vector<bool> estados(nuevos.size(), false);
  std::vector<bool> tocados(nuevos.size(), false);
  std::fill(tocados.begin(), tocados.begin() + propios, true);
  std::vector<BitMando> soltados;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (conservar && i < propios_.size()) {
      estados[i] = accionados_[i];
      continue;
    }
    const auto sigue = std::find(nuevos.begin() + propios, nuevos.end(), mandos_[i]);
    if (conservar && sigue != nuevos.end()) {
      estados[static_cast<std::size_t>(sigue - nuevos.begin())] = accionados_[i];
      tocados[static_cast<std::size_t>(sigue - nuevos.begin())] = tocados_[i];
    } else if (conservar && accionados_[i] && tocados_[i]) {
      soltados.push_back({mandos_[i].palabra, mandos_[i].bit, BitDeMando(mandos_[i].tipo, false)});
    }
  }
  mandos_ = std::move(nuevos);
  accionados_ = std::move(estados);
  tocados_ = std::move(tocados);
  ++revision_;
  return soltados;
}

bool EstadoMandos::Accionar(std::size_t i, bool pulsado) {
  if (i >= mandos_.size()) return false;
  const bool nuevo = AccionadoTras(mandos_[i].tipo, accionados_[i], pulsado);
  if (nuevo == accionados_[i]) return false;
  accionados_[i] = nuevo;
  tocados_[i] = true;
  return true;
}

std::optional<std::size_t> EstadoMandos::DeTecla(std::string_view tecla) const {
  if (tecla.empty()) return std::nullopt;
  const auto igual = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (EsEntrada(mandos_[i].tipo) && igual(mandos_[i].tecla, tecla)) return i;
  }
  return std::nullopt;
}

BitMando EstadoMandos::BitDe(std::size_t i) const {
  return {mandos_[i].palabra, mandos_[i].bit, BitDeMando(mandos_[i].tipo, Accionado(i))};
}

std::vector<BitMando> EstadoMandos::BitsEntrada() const {
  std::vector<BitMando> bits;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (EsEntrada(mandos_[i].tipo) && tocados_[i]) bits.push_back(BitDe(i));
  }
  return bits;
}

}  // namespace enlace
