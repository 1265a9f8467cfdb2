#include "web/pagina.h"

#include <cctype>
#include <climits>
#include <sstream>
#include <variant>

#include "link/intercambio.h"
#include "link/vista_modo.h"
#include "plc/hostlink.h"
#include "plc/programa.h"
#include "sim/manual.h"
#include "sim/maqueta.h"
#include "web/json.h"

namespace web {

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
  if (e_.ModoSerie && !AutomataReal()) {
    cqm1_.Avanzar(static_cast<std::int64_t>(ahora_ms));
    EscribirMandos();
  }
  // A forcing the PLC no longer holds (PROGRAM, a program loaded) is no
  // longer by hand.
  forzados_.Depurar(cqm1_.Datos());
  const enlace::ResultadoCiclo r = ciclo_.Ejecutar();
  // The first rest draws once more with the carries it stores, then a kept
  // "Independientes" holds them.
  const bool poner_independientes = independientes_pendiente_ && r.reposo;
  if (r.redibujar || poner_independientes) {
    DibujarEstado(r.escena ? *r.escena : e_);
    cambios |= kCambioDibujo;
  }
  if (poner_independientes) AplicarIndependientes(true);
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
  const bool dormir = r.reposo && !despierto_ && e_.ModoManual && !e_.ModoSerie && !demo_ &&
                      !independientes_pendiente_;
  despierto_ = false;
  if (dormir) cambios |= kCambioReposo;
  return cambios;
}

void Pagina::TickDemo() {
  if (!demo_ || conectando_) return;
  enlace::TickDemo(e_);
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
      // Closing the link cancels the forced bits: the simulated CQM1's
      // here, a real PLC's link its own as it closes.
      if (!AutomataReal()) cqm1_.Datos().CancelarForzados();
      enlace::DejarModoSerie(e_);
    }
    MostrarVista(enlace::EntrarModoManual(e_, ciclo_));
    return;
  }
  if (e_.ModoSerie) return;
  enlace::VistaModo v;
  if (AutomataReal()) {
    // A real PLC's link wrote the detectors as it connected; its status
    // lines are its own (web/serie.h).
    e_.ModoSerie = true;
    e_.ModoManual = false;
    demo_ = false;
    v.puerto_activo = true;
    v.rotulos = ciclo_.RotulosModo();
    MostrarVista(v);
    // The panel's inputs all at once, as at every opening of the link.
    EscribirMandos();
    return;
  }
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

void Pagina::PonerFuentePLC(enlace::Fuente* fuente, PanelAutomata* panel) {
  fuente_plc_ = fuente != nullptr ? fuente : &fuente_cqm1_;
  panel_automata_ = fuente != nullptr ? panel : nullptr;
  ciclo_.PonerFuente(enlace::Ranura::kSerie, fuente_plc_);
  TomarRotulos();
  Mandado();
}

std::string Pagina::CargarPrograma(const std::string& texto) {
  const plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  std::string errores;
  for (const std::string& error : leido.errores) errores += error + "\n";
  if (leido.programa) {
    escalera_ = plc::TrazarEscalera(*leido.programa, texto);
    palabras_ = enlace::TablaPalabras(*leido.programa, texto);
    cqm1_.Cargar(*leido.programa);
    cargado_ = leido;
  }
  Mandado();
  return errores;
}

void Pagina::PonerModoPLC(plc::ModoPLC modo) {
  cqm1_.PonerModo(modo);
  Mandado();
}

bool Pagina::PonerPanel(const std::string& texto) {
  auto mandos = enlace::LeerPanel(texto);
  if (!mandos) return false;
  mandos_.Poner(std::move(*mandos));
  EscribirMandos();
  Mandado();
  return true;
}

namespace {

// The keys the page's panel answers: F1 to F12, a letter or a digit.
bool TeclaDePagina(const std::string& tecla) {
  if (tecla.empty()) return true;
  if (tecla.size() == 1) return std::isalnum(static_cast<unsigned char>(tecla[0])) != 0;
  if (tecla[0] != 'F' && tecla[0] != 'f') return false;
  const std::string numero = tecla.substr(1);
  if (numero.empty() || numero.size() > 2 || numero[0] == '0') return false;
  for (const char c : numero) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(numero) <= 12;
}

std::string Recortado(const std::string& texto) {
  const std::size_t inicio = texto.find_first_not_of(" \t\r");
  if (inicio == std::string::npos) return "";
  return texto.substr(inicio, texto.find_last_not_of(" \t\r") - inicio + 1);
}

}  // namespace

std::string Pagina::ConfigurarPanel(const std::string& filas) {
  std::vector<enlace::Mando> mandos;
  std::istringstream in(filas);
  std::string linea;
  for (int fila = 1; std::getline(in, linea); ++fila) {
    if (linea.empty()) continue;
    std::vector<std::string> campos;
    std::size_t desde = 0;
    for (std::size_t tab; (tab = linea.find('\t', desde)) != std::string::npos; desde = tab + 1) {
      campos.push_back(Recortado(linea.substr(desde, tab - desde)));
    }
    campos.push_back(Recortado(linea.substr(desde)));
    campos.resize(4);
    const std::string prefijo = "Fila " + std::to_string(fila) + ": ";
    if (mandos.size() == enlace::kMaximoMandos) {
      return prefijo + "el panel tiene como mucho " + std::to_string(enlace::kMaximoMandos) +
             " mandos.";
    }
    const auto tipo = enlace::LeerTipo(campos[0]);
    if (!tipo) return prefijo + "«" + campos[0] + "» no es un tipo de mando.";
    if (!TeclaDePagina(campos[2])) {
      return prefijo + "«" + campos[2] +
             "» no es una tecla; escribe por ejemplo F5, o déjalo vacío.";
    }
    const auto m = enlace::LeerFilaMando(*tipo, campos[1], campos[2], campos[3]);
    if (const auto* motivo = std::get_if<std::string>(&m)) return prefijo + *motivo + ".";
    mandos.push_back(std::get<enlace::Mando>(m));
  }
  // Released, and so written as at rest, before the bits of the old panel
  // are left as they were.
  mandos_.Poner(std::move(mandos));
  EscribirMandos();
  Mandado();
  return "";
}

void Pagina::PonerMandosPractica(std::vector<enlace::Mando> mandos) {
  const std::vector<enlace::BitMando> soltados = mandos_.PonerPractica(std::move(mandos));
  if (e_.ModoSerie) fuente_cqm1_.EscribirMandos(soltados);
  EscribirMandos();
  Mandado();
}

void Pagina::AccionarMando(int i, bool pulsado) {
  if (i < 0) return;
  if (mandos_.Accionar(static_cast<std::size_t>(i), pulsado)) EscribirMandos();
  Mandado();
}

int Pagina::MandoDeTecla(const std::string& tecla) const {
  const auto i = mandos_.DeTecla(tecla);
  return i ? static_cast<int>(*i) : -1;
}

bool Pagina::MandoActivo(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= mandos_.Mandos().size()) return false;
  const enlace::Mando& m = mandos_.Mandos()[static_cast<std::size_t>(i)];
  if (enlace::EsEntrada(m.tipo)) return mandos_.Accionado(static_cast<std::size_t>(i));
  if (!e_.ModoSerie) return false;
  if (panel_automata_ != nullptr) {
    return enlace::PilotoEncendido(m, enlace::PalabraCanal(e_.CanalSalidasPLC),
                                   panel_automata_->PalabraSalidas());
  }
  const int palabra = enlace::PalabraSalidasCQM1(e_);
  return enlace::PilotoEncendido(m, palabra, cqm1_.Datos().Palabra(plc::Area::kIR, palabra));
}

// The panel's inputs as forced bits, as the detectors: to the PLC that
// drives the rig.
void Pagina::EscribirMandos() {
  if (!e_.ModoSerie) return;
  if (panel_automata_ != nullptr) {
    panel_automata_->EscribirMandos(mandos_.BitsEntrada());
  } else {
    fuente_cqm1_.EscribirMandos(mandos_.BitsEntrada());
  }
}

bool Pagina::EstadoPrueba(const std::string& linea) {
  sim::EstadoMaqueta e;
  e.Opciones = e_.Opciones;
  e.NombreActuador = e_.NombreActuador;
  if (!PonerEstadoPrueba(e, linea)) return false;
  demo_ = false;
  e_ = e;
  Dibujar();
  Mandado();
  return true;
}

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

std::string Pagina::MandosJson(int cuales) const {
  std::string s = "[";
  const std::vector<enlace::Mando> lista = cuales == kMandosIniciales ? enlace::PanelInicial()
                                           : cuales == kMandosPropios ? mandos_.Propios()
                                                                      : mandos_.Mandos();
  for (const enlace::Mando& m : lista) {
    if (s.size() > 1) s += ',';
    s += "{\"tipo\":";
    Json(s, enlace::TextoTipo(m.tipo));
    s += ",\"clase\":";
    Json(s, enlace::NombreDeTipo(m.tipo));
    s += ",\"rotulo\":";
    Json(s, enlace::RotuloMando(m));
    s += ",\"bit\":";
    Json(s, enlace::TextoBitMando(m));
    s += ",\"tecla\":";
    Json(s, m.tecla);
    s += ",\"nombre\":";
    Json(s, m.nombre);
    s += std::string(",\"entrada\":") + (enlace::EsEntrada(m.tipo) ? "true" : "false") + "}";
  }
  return s + "]";
}

std::string Pagina::MenuElemento(int elemento) const {
  if (!escalera_ || elemento < 0 ||
      static_cast<std::size_t>(elemento) >= escalera_->elementos.size()) {
    return "";
  }
  const plc::Elemento& el = escalera_->elementos[static_cast<std::size_t>(elemento)];
  const auto bit = enlace::BitDeElemento(el);
  if (!bit) return "";
  const bool ir = enlace::SeFuerza(*bit);
  std::string s = "{\"rotulo\":";
  Json(s, el.rotulo);
  s += std::string(",\"ir\":") + (ir ? "true" : "false") +
       ",\"forzado\":" + (ir && forzados_.Forzado(bit->palabra, bit->bit) ? "true" : "false") + "}";
  return s;
}

std::string Pagina::ForzarElemento(int elemento, int accion) {
  if (!escalera_ || elemento < 0 ||
      static_cast<std::size_t>(elemento) >= escalera_->elementos.size()) {
    return "";
  }
  const auto bit = enlace::BitDeElemento(escalera_->elementos[static_cast<std::size_t>(elemento)]);
  if (!bit) return "";
  if (!enlace::SeFuerza(*bit)) return enlace::kSoloBitsIR + std::string(".");
  std::optional<std::string> rechazo;
  if (accion == 0 || accion == 1) {
    rechazo = forzados_.Forzar(cqm1_.Datos(), cqm1_.Modo(), bit->palabra, bit->bit, accion == 1);
  } else if (accion == 2) {
    rechazo = forzados_.Quitar(cqm1_.Datos(), cqm1_.Modo(), bit->palabra, bit->bit);
    // Taking one bit's forcing off cancels every forcing: what must stay
    // forced goes back at once, as the desktop does after its KC.
    if (!rechazo && e_.ModoSerie) {
      fuente_cqm1_.EscribirDetectores(e_.DetectoresPublicados);
      EscribirMandos();
    }
  }
  Mandado();
  return rechazo.value_or("");
}

std::string Pagina::PalabrasJson() const {
  std::string s = "[";
  for (const enlace::FilaPalabra& f : palabras_) {
    if (s.size() > 1) s += ',';
    s += "{\"nombre\":";
    Json(s, f.nombre);
    s += ",\"uso\":";
    Json(s, f.uso);
    s += ",\"nombres\":";
    Json(s, f.nombres);
    s += ",\"valor\":";
    Json(s, enlace::ValorPalabra(cqm1_.Datos(), f.palabra));
    s += ",\"hex\":";
    Json(s, f.palabra.area == plc::Area::kIR
                ? enlace::TextoHex(cqm1_.Datos().Palabra(plc::Area::kIR, f.palabra.palabra))
                : "");
    s += std::string(",\"ir\":") + (f.palabra.area == plc::Area::kIR ? "true" : "false") +
         ",\"palabra\":" + std::to_string(f.palabra.palabra) + "}";
  }
  return s + "]";
}

std::string Pagina::CambiarPalabra(int palabra, const std::string& texto) {
  if (palabra < 0 || palabra >= plc::Memoria::Palabras(plc::Area::kIR)) return "";
  const auto valor = enlace::LeerValorPalabra(texto);
  if (const auto* error = std::get_if<std::string>(&valor)) return *error;
  const auto rechazo = enlace::TablaForzados::CambiarPalabra(cqm1_.Datos(), cqm1_.Modo(), palabra,
                                                             std::get<std::uint16_t>(valor));
  Mandado();
  return rechazo.value_or("");
}

std::string Pagina::FlujoTexto() {
  if (!escalera_) return "";
  plc::CalcularFlujo(*escalera_, cqm1_.Datos(), flujo_);
  std::string s;
  s.reserve(escalera_->elementos.size() + escalera_->cables.size() + 1);
  for (std::size_t i = 0; i < flujo_.elementos.size(); ++i) {
    const plc::EstadoElemento& el = flujo_.elementos[i];
    const plc::OperandoBit& b = escalera_->elementos[i].ins.bit;
    const bool a_mano = el.forzado && b.area == plc::Area::kIR && !b.tr &&
                        forzados_.Forzado(b.palabra, b.bit).has_value();
    const int v = (el.energia ? 1 : 0) + (el.cierra ? 2 : 0) + (el.bit ? 4 : 0) +
                  (el.forzado ? 8 : 0) + (a_mano ? 16 : 0);
    s += "0123456789abcdefghijklmnopqrstuv"[v];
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
  if (!LeerOpcionesPrueba(e, in)) return false;
  // The lamps drawn on the rig are those of the strokes.
  sim::ActualizarDetectores(e);
  sim::ActualizarDetectoresPublicados(e);
  return true;
}

}  // namespace web
