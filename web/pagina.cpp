#include "web/pagina.h"

#include <climits>
#include <sstream>

#include "link/vista_modo.h"
#include "plc/hostlink.h"
#include "plc/programa.h"
#include "sim/manual.h"
#include "sim/maqueta.h"

namespace web {

namespace {

// The desktop's PLC captions: the channels as the Host Link client
// addresses them.
enlace::Rotulos RotulosPLC(const sim::EstadoMaqueta& e) {
  const std::string entradas = plc::Hex4(e.CanalEntradasPLC);
  enlace::Rotulos r;
  r.titulo_entradas = "Entradas PLC";
  r.subtitulo_entradas = "(Por el Canal " + entradas + ")";
  r.entradas = enlace::Numerados<8>(entradas + ".0");
  r.titulo_salidas = "Salidas PLC";
  r.subtitulo_salidas = "(A Electroválvulas)";
  r.salidas = enlace::Numerados<10>(e.CanalSalidasPLC + ".0");
  return r;
}

// The output channel's text as Host Link reads it: four decimal digits.
int PalabraSalidas(const sim::EstadoMaqueta& e) {
  int palabra = 0;
  for (const char c : e.CanalSalidasPLC) {
    if (c < '0' || c > '9') return 100;
    palabra = palabra * 10 + (c - '0');
  }
  return palabra < plc::Memoria::Palabras(plc::Area::kIR) ? palabra : 100;
}

}  // namespace

std::optional<enlace::Senales> FuenteCQM1::LeerSalidas(const sim::EstadoMaqueta& e) {
  const int palabra = PalabraSalidas(e);
  enlace::Senales s{};
  for (int k = 0; k < 10; ++k) s[k] = cqm1_.Datos().LeerBit(plc::Area::kIR, palabra, k);
  return s;
}

void FuenteCQM1::EscribirDetectores(const enlace::Detectores& d) {
  if (cqm1_.Modo() != plc::ModoPLC::kMonitor) return;
  for (int k = 0; k < 8; ++k) cqm1_.Datos().Forzar(plc::Area::kIR, 0, k, d[k]);
}

std::array<sim::Color, 10> FuenteCQM1::ColoresSalidas(const sim::EstadoMaqueta& e) const {
  return enlace::Colorear(e.SalidasLeidas, sim::clRed);
}

enlace::Rotulos FuenteCQM1::RotulosPaneles(const sim::EstadoMaqueta& e) const {
  return RotulosPLC(e);
}

Pagina::Pagina() {
  ciclo_.PonerFuente(enlace::Ranura::kManual, &manual_);
  ciclo_.PonerFuente(enlace::Ranura::kSerie, &fuente_cqm1_);
  cqm1_.PonerModo(plc::ModoPLC::kMonitor);
  colores_salidas_ = manual_.ColoresSalidas(e_);
  // The lamps red, as the window's design has them, until the first cycle.
  lamparas_.fill(sim::clRed);
  for (std::size_t k = 0; k < 4; ++k) {
    rotulos_valvulas_[k] = enlace::RotulosValvulas(e_)[k].value_or("");
  }
  // The window's design captions until a mode is first chosen.
  rotulos_ = enlace::RotulosIniciales();
  Dibujar();
}

void Pagina::MostrarVista(const enlace::VistaModo& v) {
  if (v.rotulos) rotulos_ = *v.rotulos;
  rotulos_nuevos_ = true;
  // Whatever mode starts, the valve labels name the valves as they stand.
  for (std::size_t k = 0; k < 4; ++k) {
    if (const auto r = enlace::RotulosValvulas(e_)[k]) rotulos_valvulas_[k] = *r;
  }
  if (v.modelo) modelo_ = *v.modelo;
  if (v.estado) estado_enlace_ = *v.estado;
  if (v.puerto) puerto_ = *v.puerto;
  if (v.puerto_activo) puerto_activo_ = *v.puerto_activo;
}

void Pagina::TomarRotulos() {
  if (const auto r = ciclo_.RotulosModo()) rotulos_ = *r;
  rotulos_nuevos_ = true;
}

int Pagina::Ciclo(double ahora_ms) {
  int cambios = 0;
  if (e_.ModoSerie) {
    cqm1_.Avanzar(static_cast<std::int64_t>(ahora_ms));
    EscribirMandos();
  }
  const enlace::ResultadoCiclo r = ciclo_.Ejecutar();
  if (r.redibujar) {
    DibujarEstado(r.escena ? *r.escena : e_);
    cambios |= kCambioDibujo;
  }
  if (r.salidas_cambiadas) cambios |= kCambioSalidas;
  if (r.colores_salidas) colores_salidas_ = *r.colores_salidas;
  for (std::size_t k = 0; k < 4; ++k) {
    if (r.rotulos_valvulas[k]) rotulos_valvulas_[k] = *r.rotulos_valvulas[k];
  }
  if (r.detectores_cambiados) {
    lamparas_ = r.lamparas;
    cambios |= kCambioDetectores;
    if (r.pitido) cambios |= kCambioPitido;
  }
  if (rotulos_nuevos_) {
    rotulos_nuevos_ = false;
    cambios |= kCambioRotulos | kCambioSalidas | kCambioDetectores;
  }
  // At rest in manual mode without the demo, the next cycle would repeat
  // this one: the page's clock sleeps until the user acts.
  const bool dormir = r.reposo && !despierto_ && e_.ModoManual && !e_.ModoSerie && !demo_;
  despierto_ = false;
  if (dormir) cambios |= kCambioReposo;
  return cambios;
}

// The demo's tick runs a step of the rig of its own and moves to the next
// demo step only when that step moved nothing, as the desktop's tick.
void Pagina::TickDemo() {
  if (!demo_) return;
  if (e_.PasoDemo > sim::kPasosDemo) e_.PasoDemo = 0;
  const bool movido = sim::PasoSimulacion(e_);
  if (movido) ++e_.CuentaRedibujo;
  sim::AvanzarDemo(e_, !movido);
  Mandado();
}

void Pagina::ConmutarValvula(int valvula) {
  sim::ConmutarValvula(e_, valvula);
  Mandado();
  Dibujar();
}

void Pagina::ConmutarMano() {
  e_.Salidas[8] = !e_.Salidas[8];
  Mandado();
  Dibujar();
}

void Pagina::ConmutarPieza() {
  e_.Salidas[9] = !e_.Salidas[9];
  Mandado();
  Dibujar();
}

void Pagina::PulsarEnPantalla(int x, int y) {
  if (!click_en_pantalla_) return;
  Mandado();
  if (const std::optional<sim::EstadoMaqueta> dibujo = sim::PulsarEnPantalla(e_, x, y)) {
    DibujarEstado(*dibujo);
  }
}

void Pagina::PonerDemo(bool en_marcha) {
  demo_ = en_marcha && !e_.ModoSerie;
  Mandado();
}

void Pagina::PonerVelocidadGeneral(int pasos) {
  for (const int v : {80, 60, 40, 20, 4, 1}) {
    if (v == pasos) {
      e_.VelocidadGeneral = static_cast<std::uint8_t>(pasos);
      Mandado();
    }
  }
}

void Pagina::PonerAmpliacion(int porcentaje) {
  if (porcentaje != 100 && porcentaje != 150 && porcentaje != 200) return;
  ampliacion_ = porcentaje;
  imagen_ = Ampliar(dibujo_, ampliacion_);
}

void Pagina::PonerModoCQM1(bool cqm1) {
  Mandado();
  fallo_modo_.clear();
  if (!cqm1) {
    if (e_.ModoSerie) {
      // Closing the link cancels the forced bits.
      cqm1_.Datos().CancelarForzados();
      enlace::DejarModoSerie(e_);
    }
    MostrarVista(enlace::EntrarModoManual(e_, ciclo_));
    return;
  }
  if (e_.ModoSerie) return;
  enlace::VistaModo v;
  v.puerto = enlace::RotuloPuerto(enlace::kPuertoCQM1Simulado);
  v.puerto_activo = true;
  if (!cqm1_.TienePrograma()) {
    // The desktop's connection ends there: the port's caption stays, and
    // the captions are those of the mode in force.
    fallo_modo_ = std::string(enlace::kFaltaProgramaCQM1) +
                  "\rEscríbelo en «CQM1 simulado» y pulsa «Cargar en el autómata».";
    v.rotulos = ciclo_.RotulosModo();
    MostrarVista(v);
    return;
  }
  e_.ModoSerie = true;
  e_.ModoManual = false;
  demo_ = false;
  // The desktop's client puts the PLC in its mode on connecting, and its
  // first exchange writes every detector.
  cqm1_.PonerModo(plc::ModoPLC::kMonitor);
  fuente_cqm1_.EscribirDetectores(e_.DetectoresPublicados);
  // The simulated CQM1 names itself as the desktop's does (model code 11)
  // and answers the test.
  enlace::VistaConexion(v, std::string(plc::NombreModelo("11")), true);
  v.rotulos = ciclo_.RotulosModo();
  MostrarVista(v);
}

std::string Pagina::CargarPrograma(const std::string& texto) {
  const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  std::string errores;
  for (const std::string& error : leido.errores) errores += error + "\n";
  if (leido.programa) {
    escalera_ = plc::TrazarEscalera(*leido.programa, texto);
    cqm1_.Cargar(*leido.programa);
  }
  Mandado();
  return errores;
}

void Pagina::PonerModoPLC(plc::ModoPLC modo) {
  cqm1_.PonerModo(modo);
  Mandado();
}

void Pagina::PulsarMando(int mando, bool pulsado) {
  if (mando < 0 || mando > 1) return;
  mandos_[static_cast<std::size_t>(mando)] = pulsado;
  EscribirMandos();
  Mandado();
}

// The panel's controls as forced bits, in MONITOR only, as the detectors.
void Pagina::EscribirMandos() {
  if (!e_.ModoSerie || cqm1_.Modo() != plc::ModoPLC::kMonitor) return;
  cqm1_.Datos().Forzar(plc::Area::kIR, 10, 0, mandos_[0]);
  cqm1_.Datos().Forzar(plc::Area::kIR, 10, 1, !mandos_[1]);
}

bool Pagina::EstadoPrueba(const std::string& linea) {
  sim::EstadoMaqueta e;
  if (!PonerEstadoPrueba(e, linea)) return false;
  demo_ = false;
  e_ = e;
  Dibujar();
  Mandado();
  return true;
}

namespace {

void Json(std::string& s, const std::string& texto) {
  s += '"';
  for (const char c : texto) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      s += "\\u00";
      s += kHex[(c >> 4) & 0xF];
      s += kHex[c & 0xF];
    } else {
      s += c;
    }
  }
  s += '"';
}

void Json(std::string& s, const std::vector<std::string>& textos) {
  s += '[';
  for (std::size_t k = 0; k < textos.size(); ++k) {
    if (k > 0) s += ',';
    Json(s, textos[k]);
  }
  s += ']';
}

}  // namespace

std::string Pagina::EscaleraJson() const {
  if (!escalera_) return "";
  const plc::Escalera& esc = *escalera_;
  std::string s = "{\"redes\":[";
  for (std::size_t r = 0; r < esc.redes.size(); ++r) {
    const plc::Red& red = esc.redes[r];
    if (r > 0) s += ',';
    s += "{\"filas\":" + std::to_string(red.filas) +
         ",\"columnas\":" + std::to_string(red.columnas) + ",\"comentarios\":";
    Json(s, red.comentarios);
    s += ",\"elementos\":[";
    for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
      const plc::Elemento& el = esc.elementos[i];
      if (i > red.primer_elemento) s += ',';
      s += "{\"f\":" + std::to_string(static_cast<int>(el.figura)) +
           ",\"fila\":" + std::to_string(el.fila) + ",\"col\":" + std::to_string(el.columna) +
           ",\"alto\":" + std::to_string(el.alto) + ",\"rotulo\":";
      Json(s, el.rotulo);
      s += ",\"nombre\":";
      Json(s, el.nombre);
      s += ",\"textos\":";
      Json(s, el.textos);
      s += '}';
    }
    s += "],\"cables\":[";
    for (std::size_t i = red.primer_cable; i < red.fin_cables; ++i) {
      const plc::Cable& c = esc.cables[i];
      if (i > red.primer_cable) s += ',';
      s += '[' + std::to_string(c.fila0) + ',' + std::to_string(c.columna0) + ',' +
           std::to_string(c.fila1) + ',' + std::to_string(c.columna1) + ']';
    }
    s += "]}";
  }
  s += "]}";
  return s;
}

std::string Pagina::FlujoTexto() {
  if (!escalera_) return "";
  plc::CalcularFlujo(*escalera_, cqm1_.Datos(), flujo_);
  std::string s;
  s.reserve(escalera_->elementos.size() + escalera_->cables.size() + 1);
  for (const plc::EstadoElemento& el : flujo_.elementos) {
    const int v =
        (el.energia ? 1 : 0) + (el.cierra ? 2 : 0) + (el.bit ? 4 : 0) + (el.forzado ? 8 : 0);
    s += "0123456789abcdef"[v];
  }
  s += '|';
  for (const plc::Cable& c : escalera_->cables) {
    s += flujo_.senales[static_cast<std::size_t>(c.senal)] != 0 ? '1' : '0';
  }
  return s;
}

bool Pagina::BitPLC(int palabra, int bit) const {
  if (palabra < 0 || palabra >= plc::Memoria::Palabras(plc::Area::kIR) || bit < 0 || bit > 15) {
    return false;
  }
  return cqm1_.Datos().LeerBit(plc::Area::kIR, palabra, bit);
}

int Pagina::AnchoImagen() const {
  return render::kAnchoEscena * ampliacion_ / 100;
}

int Pagina::AltoImagen() const {
  return render::kAltoEscena * ampliacion_ / 100;
}

void Pagina::Dibujar() {
  DibujarEstado(e_);
}

void Pagina::DibujarEstado(const sim::EstadoMaqueta& e) {
  escena_.Dibujar(e, dibujo_);
  imagen_ = Ampliar(dibujo_, ampliacion_);
}

std::vector<std::uint8_t> Ampliar(const render::ImagenRgba& imagen, int porcentaje) {
  if (porcentaje == 100) return imagen.BytesRgba();
  const int ancho = imagen.Ancho() * porcentaje / 100;
  const int alto = imagen.Alto() * porcentaje / 100;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(ancho) * alto * 4);
  std::uint8_t* p = bytes.data();
  for (int y = 0; y < alto; ++y) {
    const int ys = y * 100 / porcentaje;
    for (int x = 0; x < ancho; ++x) {
      const render::Pixel c = imagen.Color(x * 100 / porcentaje, ys);
      *p++ = static_cast<std::uint8_t>(c >> 16);
      *p++ = static_cast<std::uint8_t>(c >> 8);
      *p++ = static_cast<std::uint8_t>(c);
      *p++ = 255;
    }
  }
  return bytes;
}

bool PonerEstadoPrueba(sim::EstadoMaqueta& e, const std::string& linea) {
  std::istringstream in(linea);
  std::string salidas, piezas;
  int mano = 0, transparentes = 0;
  if (!(in >> e.Posiciones[0] >> e.Posiciones[1] >> e.Posiciones[2] >> e.Posiciones[3] >> salidas >>
        piezas >> mano >> transparentes)) {
    return false;
  }
  if (salidas.size() != 10 || piezas.size() != 10) return false;
  for (std::size_t k = 0; k < 10; ++k) {
    e.Salidas[k] = salidas[k] == '1';
    e.PiezaEn[k + 1] = piezas[k] == '1';
  }
  e.PiezaEnMano = mano != 0;
  e.Opciones.ActuadoresTransparentes = transparentes != 0;
  // The lamps drawn on the rig are those of the strokes.
  sim::ActualizarDetectores(e);
  sim::ActualizarDetectoresPublicados(e);
  return true;
}

}  // namespace web
