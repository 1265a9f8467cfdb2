#include "link/panel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "io/Curplc.h"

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

// The word of the output channel, as Host Link numbers it ("0100": 100).
std::optional<int> PalabraCanal(const std::string& canal) {
  return Numero(canal.size() == 4 && canal[0] == '0' ? std::string_view(canal).substr(1)
                                                     : std::string_view(canal),
                999);
}

}  // namespace

// The client writes channels in hexadecimal, the way the typed channel
// digits are kept, so the decimal digits of the word are read as
// hexadecimal.
int CanalHostLink(int palabra) {
  return std::stoi(Cifras(palabra, 4), nullptr, 16);
}

void ForzarBitPLC(io::TCurPLC& plc, const EnlacePLC& enlace, int palabra, int bit, bool valor) {
  if (((enlace.Respetados(palabra) >> bit) & 1) == 0) ForzarBit(plc, palabra, bit, valor);
}

void ForzarBit(io::TCurPLC& plc, int palabra, int bit, bool valor) {
  const std::string texto = Cifras(bit, 2);
  if (valor) {
    plc.ForzarSet(CanalHostLink(palabra), texto);
  } else {
    plc.ForzarReset(CanalHostLink(palabra), texto);
  }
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

std::optional<int> DireccionModbus(const std::vector<Mando>& mandos, std::size_t i) {
  if (i >= mandos.size()) return std::nullopt;
  int antes = 0;
  for (std::size_t k = 0; k < i; ++k) {
    if (EsEntrada(mandos[k].tipo) == EsEntrada(mandos[i].tipo)) ++antes;
  }
  if (antes >= io::kBitsPanelModbus) return std::nullopt;
  return io::kPrimeraDireccionPanel + antes;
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

PanelOperador::PanelOperador(EnlacePLC& plc, const EnlaceModbus& modbus,
                             const sim::EstadoMaqueta& e)
    : plc_(plc),
      modbus_(modbus),
      e_(e),
      propios_(PanelInicial()),
      mandos_(propios_),
      accionados_(mandos_.size(), false),
      tocados_(mandos_.size(), true) {}

void PanelOperador::PonerMandos(const std::vector<Mando>& mandos) {
  if (mandos == propios_) return;
  propios_ = mandos;
  Recomponer(false);
}

void PanelOperador::PonerMandosPractica(const std::vector<Mando>& mandos) {
  if (mandos == practica_) return;
  practica_ = mandos;
  Recomponer(true);
}

void PanelOperador::Recomponer(bool conservar) {
  std::vector<Mando> nuevos = propios_;
  for (const Mando& m : practica_) {
    const auto cableado = std::find_if(nuevos.begin(), nuevos.end(), [&](const Mando& otro) {
      return EsEntrada(otro.tipo) && otro.palabra == m.palabra && otro.bit == m.bit;
    });
    // The student's control on a bit the practice presses works as the
    // practice presses it while the practice is open (the default paro,
    // normally closed, on a practice's "pulsa 010.01"), keeping its name
    // and key; the settings keep it as the student wired it.
    if (cableado != nuevos.end()) {
      cableado->tipo = m.tipo;
    } else if (nuevos.size() < kMaximoMandos) {
      nuevos.push_back(m);
    }
  }
  // The student's controls keep their places; a practice's control that
  // stays keeps its state, one that goes is released on its way out.
  std::vector<bool> estados(nuevos.size(), false);
  std::vector<bool> tocados(nuevos.size(), false);
  std::fill(tocados.begin(), tocados.begin() + static_cast<std::ptrdiff_t>(propios_.size()), true);
  std::vector<std::size_t> soltados;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (conservar && i < propios_.size()) {
      estados[i] = accionados_[i];
      continue;
    }
    const auto sigue = std::find(nuevos.begin() + static_cast<std::ptrdiff_t>(propios_.size()),
                                 nuevos.end(), mandos_[i]);
    if (conservar && sigue != nuevos.end()) {
      estados[static_cast<std::size_t>(sigue - nuevos.begin())] = accionados_[i];
      tocados[static_cast<std::size_t>(sigue - nuevos.begin())] = tocados_[i];
    } else if (conservar && accionados_[i]) {
      accionados_[i] = false;
      soltados.push_back(i);
    }
  }
  Enviar(soltados);
  mandos_ = std::move(nuevos);
  accionados_ = std::move(estados);
  tocados_ = std::move(tocados);
  ++revision_;
  EnviarTodo();
}

void PanelOperador::Accionar(std::size_t i, bool pulsado) {
  if (i >= mandos_.size() || !EsEntrada(mandos_[i].tipo)) return;
  bool nuevo = accionados_[i];
  if (SeEnclava(mandos_[i].tipo)) {
    if (pulsado) nuevo = !nuevo;
  } else {
    nuevo = pulsado;
  }
  if (nuevo == accionados_[i]) return;
  accionados_[i] = nuevo;
  tocados_[i] = true;
  Enviar({i});
}

void PanelOperador::Usar() {
  if (en_uso_) return;
  en_uso_ = true;
  EnviarTodo();
}

void PanelOperador::EnviarTodo() {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (EsEntrada(mandos_[i].tipo)) indices.push_back(i);
  }
  Enviar(std::move(indices));
}

io::ServidorModbus* PanelOperador::Modbus() const {
  return e_.ModoSerie ? modbus_.Servidor() : nullptr;
}

// With Modbus, the whole panel into the map. Over Host Link as the
// detectors go: forced bits, in MONITOR only (RUN refuses them), behind
// whatever the exchange thread has queued.
void PanelOperador::Enviar(std::vector<std::size_t> indices) {
  if (io::ServidorModbus* servidor = Modbus()) {
    std::uint16_t entradas = 0;
    for (std::size_t i = 0; i < mandos_.size(); ++i) {
      const auto direccion = DireccionModbus(mandos_, i);
      if (!EsEntrada(mandos_[i].tipo) || !direccion) continue;
      if (BitDeMando(mandos_[i].tipo, accionados_[i])) {
        entradas |= static_cast<std::uint16_t>(1u << (*direccion - io::kPrimeraDireccionPanel));
      }
    }
    servidor->PonerPanel(entradas);
    return;
  }
  if (!en_uso_ || !e_.ModoSerie || !plc_.Conectado() || indices.empty()) return;
  std::vector<BitPanel> bits;
  for (std::size_t i : indices) {
    if (!tocados_[i]) continue;
    bits.push_back(
        {mandos_[i].palabra, mandos_[i].bit, BitDeMando(mandos_[i].tipo, accionados_[i])});
  }
  plc_.Encargar([this, bits = std::move(bits)](io::TCurPLC& plc) {
    if (!plc.Conectado() || plc.ModoPLC() != io::mpMonitor) return;
    for (const BitPanel& b : bits) ForzarBitPLC(plc, plc_, b.palabra, b.bit, b.valor);
  });
}

std::vector<PanelOperador::BitPanel> PanelOperador::BitsEntrada() const {
  std::vector<BitPanel> bits;
  if (!en_uso_) return bits;
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    if (!EsEntrada(mandos_[i].tipo) || !tocados_[i]) continue;
    bits.push_back(
        {mandos_[i].palabra, mandos_[i].bit, BitDeMando(mandos_[i].tipo, accionados_[i])});
  }
  return bits;
}

std::uint16_t PanelOperador::BitsRegistro() const {
  std::uint16_t bits = 0;
  for (std::size_t i = 0; i < mandos_.size() && i < 16; ++i) {
    const bool valor =
        EsEntrada(mandos_[i].tipo) ? BitDeMando(mandos_[i].tipo, accionados_[i]) : Encendido(i);
    if (valor) bits |= static_cast<std::uint16_t>(1u << i);
  }
  return bits;
}

bool PanelOperador::Encendido(std::size_t i) const {
  if (i >= mandos_.size() || mandos_[i].tipo != TipoMando::kPiloto || !e_.ModoSerie) return false;
  if (const io::ServidorModbus* servidor = Modbus()) {
    const auto direccion = DireccionModbus(mandos_, i);
    return direccion &&
           ((servidor->Pilotos() >> (*direccion - io::kPrimeraDireccionPanel)) & 1) != 0;
  }
  const auto canal = PalabraCanal(e_.CanalSalidasPLC);
  const auto palabra = plc_.PalabraSalidas();
  if (!canal || !palabra || *canal != mandos_[i].palabra) return false;
  return (*palabra >> mandos_[i].bit) & 1;
}

}  // namespace enlace
