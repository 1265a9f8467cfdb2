#include "link/sesion.h"

#include <QMetaObject>
#include <QScopedValueRollback>
#include <QTimer>
#include <chrono>
#include <climits>
#include <exception>

#include "sim/manual.h"
#include "sim/maqueta.h"

namespace enlace {

namespace {

// The drawing options one by one, so that a change of the user's leaves
// alone what the demo changed in the others.
void CopiarCambiadas(const sim::OpcionesDibujo& nuevas, const sim::OpcionesDibujo& antes,
                     sim::OpcionesDibujo& destino) {
  using O = sim::OpcionesDibujo;
  for (bool O::*campo :
       {&O::DibujarBase, &O::DibujarGrua, &O::DibujarBrazo, &O::DibujarMano, &O::DibujarAire,
        &O::DibujarNombres, &O::ActuadoresTransparentes, &O::Independientes}) {
    if (nuevas.*campo != antes.*campo) destino.*campo = nuevas.*campo;
  }
  for (sim::Color O::*campo :
       {&O::ColorAireComprimido, &O::ColorAire, &O::ColorPieza, &O::ColorEmbolo}) {
    if (nuevas.*campo != antes.*campo) destino.*campo = nuevas.*campo;
  }
}

}  // namespace

Sesion::Sesion(Dispositivos d, std::unique_ptr<AlmacenAjustes> almacen, QObject* padre)
    : QObject(padre),
      almacen_(almacen ? std::move(almacen) : std::make_unique<AlmacenEnMemoria>()),
      timer_ciclo_(new QTimer(this)),
      timer_demo_(new QTimer(this)) {
  // The board's port says once, when it cannot be used, why: the notice
  // comes on the exchange thread, waits under the lock, and is emitted on
  // the session's.
  if (auto* ppdev = dynamic_cast<io::RegistrosPpdev*>(d.registros.get())) {
    ppdev->PonerAviso([this](const std::string& mensaje) {
      {
        std::lock_guard<std::mutex> cerrojo(avisos_mutex_);
        avisos_.push_back(mensaje);
      }
      QMetaObject::invokeMethod(this, "DespacharAvisos", Qt::QueuedConnection);
    });
  }
  enlace_ = std::make_unique<Enlace>(estado_, this, std::move(d.registros), std::move(d.linea),
                                     std::move(d.lineas_modbus));
  panel_ = std::make_unique<PanelOperador>(enlace_->PLC(), enlace_->Modbus(), estado_);
  enlace_->CicloMaqueta().PonerPanel([this] { return panel_->BitsRegistro(); });
  forzados_ = std::make_unique<ForzadosManuales>(enlace_->PLC(), enlace_->LineaHostLink(),
                                                 enlace_->CQM1(), estado_, *panel_);
  timer_ciclo_->setObjectName(QStringLiteral("TimerCiclo"));
  timer_ciclo_->setInterval(kPeriodoCicloMs);
  timer_ciclo_->setTimerType(Qt::PreciseTimer);
  timer_demo_->setObjectName(QStringLiteral("TimerDemo"));
  timer_demo_->setInterval(kPeriodoDemoMs);
  connect(timer_ciclo_, &QTimer::timeout, this, &Sesion::Animador);
  connect(timer_demo_, &QTimer::timeout, this, &Sesion::TimerDemoTimer);

  Inicio();
  // Only what the store holds is applied: a first run starts as ever, and
  // nothing here opens a connection.
  const TextosAjustes iniciales = ATextos(ajustes_);
  std::vector<std::string> claves;
  for (const auto& [clave, valor] : iniciales) claves.push_back(clave);
  Ajustes cargados = DeTextos(almacen_->Leer(claves), ajustes_);
  // "Independientes" keeps the carries of the moment it is ticked; a
  // restored tick takes those of the first rest, the rig at place 1, as if
  // the user had ticked it then.
  independientes_pendiente_ = cargados.dibujo.Independientes;
  cargados.dibujo.Independientes = false;
  try {
    Aplicar(cargados);
  } catch (const std::exception&) {
    // A stored value the links refuse: the start value stays.
  }
  if (independientes_pendiente_) ajustes_.dibujo.Independientes = true;
  guardados_ = ATextos(AjustesUsuario());
  timer_ciclo_->start();
}

Sesion::~Sesion() {
  CerrarAlSalir();
  enlace_->CicloMaqueta().PonerPanel({});  // the panel goes first
}

// The start values of the rig state, as the main window's creation sets
// them.
void Sesion::DespacharAvisos() {
  std::vector<std::string> avisos;
  {
    std::lock_guard<std::mutex> cerrojo(avisos_mutex_);
    avisos.swap(avisos_);
  }
  for (const std::string& mensaje : avisos) emit Aviso(mensaje);
}

void Sesion::Inicio() {
  estado_.VelocidadGeneral = 80;
  estado_.ModoManual = true;
  estado_.Opciones.ActuadoresTransparentes = false;
  estado_.ModoSerie = false;
  sim::PonerCanalSalidasPLC(estado_, "0100");
  estado_.ModoInves = false;
  estado_.Opciones.ColorAireComprimido = sim::clBlue;
  estado_.Opciones.ColorAire = sim::clAqua;
  estado_.Opciones.ColorPieza = sim::clNavy;
  estado_.Opciones.ColorEmbolo = sim::clSilver;
  for (int k : {1, 3, 4, 6}) estado_.Salidas[static_cast<std::size_t>(k)] = true;
  estado_.NombreActuador = {"A", "B", "C", "D"};
  ajustes_ = AjustesIniciales();
}

Ajustes Sesion::AjustesIniciales() {
  return Ajustes{};
}

// --- The cycle ---------------------------------------------------------------

void Sesion::Animador() {
  if (en_ciclo_ || pausa_ || cerrada_) return;
  const QScopedValueRollback<bool> guarda(en_ciclo_, true);
  // A switch between PROGRAM and MONITOR cancels every forced bit, those
  // forced by hand too, whoever made it (the program window, the dialog's
  // SC): the rig's detector writes must not go on passing them by.
  forzados_->Revisar();
  ResultadoCiclo r = CicloMaqueta().Ejecutar();
  const bool poner_independientes = independientes_pendiente_ && r.reposo && !r.error;
  if (poner_independientes && !r.escena) r.escena = estado_;
  emit Ciclado(r);
  if (r.error) {
    enlace_->Tramas().Fallo(*r.error, std::chrono::steady_clock::now());
    VistaModo v = TrasModo(enlace_->ModosConexion().FallaEnCiclo());
    emit FalloEnCiclo(v, *r.error);
    return;
  }
  if (poner_independientes) {
    independientes_pendiente_ = false;
    estado_.Opciones.Independientes = ajustes_.dibujo.Independientes;
  }
  if (r.reposo && PuedeDormir()) {
    timer_ciclo_->stop();
    dormido_ = true;
  }
}

// At rest in manual mode, with no demo and no connection under way, the
// next cycle would repeat this one: the timer sleeps until something wakes
// it.
bool Sesion::PuedeDormir() const {
  return estado_.ModoManual && !estado_.ModoSerie && !estado_.ModoInves && !DemoEnMarcha() &&
         !Conectando() && !independientes_pendiente_;
}

// Only a cycle that put itself to sleep is woken: one detached for the PLC
// connection stays detached until the connection ends.
void Sesion::Despertar() {
  if (!dormido_ || cerrada_) return;
  dormido_ = false;
  timer_ciclo_->start();
}

// A command changed the outputs: the cycle must run. The demo's next step
// waits by itself, since its tick's step finds the rig moving.
void Sesion::Mandado() {
  Despertar();
}

void Sesion::PonerPausa(bool pausa) {
  if (pausa == pausa_) return;
  pausa_ = pausa;
  enlace_->Hilo().Pausar(pausa);
  enlace_->Modbus().Hilo().Pausar(pausa);
  if (!pausa) {
    enlace_->PLC().Fuente().DescartarError();
    enlace_->Inves().Fuente().DescartarError();
    enlace_->Modbus().DescartarError();
  }
}

// --- Manual commands -----------------------------------------------------------

// Valve k (0..3) has the even coil S(2k) and the odd coil S(2k+1); a click
// leaves exactly one of them on.
bool Sesion::ConmutarValvula(int valvula) {
  sim::ConmutarValvula(estado_, valvula);
  Mandado();
  return true;
}

bool Sesion::ConmutarMano() {
  estado_.Salidas[8] = !estado_.Salidas[8];
  Mandado();
  return true;
}

bool Sesion::ConmutarPieza() {
  estado_.Salidas[9] = !estado_.Salidas[9];
  Mandado();
  return true;
}

std::optional<sim::EstadoMaqueta> Sesion::PulsarEnPantalla(int x, int y) {
  if (!ajustes_.vista.click_en_pantalla) return std::nullopt;
  Mandado();
  return sim::PulsarEnPantalla(estado_, x, y);
}

void Sesion::Preset(void (*preset)(sim::EstadoMaqueta&)) {
  preset(estado_);
  Mandado();
}

void Sesion::IrALugar(int lugar) {
  if (lugar < 0 || lugar > 9) return;
  sim::ira(estado_, lugar);
  Mandado();
}
void Sesion::IrA00() {
  Preset(&sim::IrA00);
}
void Sesion::IrA90() {
  Preset(&sim::IrA90);
}
void Sesion::IrA180() {
  Preset(&sim::IrA180);
}
void Sesion::irA270() {
  Preset(&sim::irA270);
}

// --- The demo ------------------------------------------------------------------

void Sesion::Demo1Click() {
  if (DemoEnMarcha()) {
    timer_demo_->stop();
    demo_en_pausa_ = false;
  } else if (Conectando()) {
    // No tick while the link is set up: the demo starts when it is, unless
    // the mode it ends in stops it.
    demo_en_pausa_ = true;
  } else {
    timer_demo_->start();
  }
  Despertar();
  emit DemoCambiada(DemoEnMarcha());
}

bool Sesion::DemoEnMarcha() const {
  return timer_demo_->isActive() || demo_en_pausa_;
}

// A tick runs one step of the rig of its own, besides the cycle's, and the
// next demo step begins only when that step finds nothing moving and the
// redraws of the last change done; otherwise the current step is applied
// again. The tick does not draw: a step of its that moved hands the redraw
// it counted back to the cycle, so that the cycle still draws the change
// twice, the second time with the detectors the change set.
void Sesion::TimerDemoTimer() {
  TickDemo(estado_);
  Despertar();
}

// --- Settings ------------------------------------------------------------------

Ajustes Sesion::AjustesUsuario() const {
  Ajustes a = ajustes_;
  a.plc = enlace_->PLC().Ajustes();
  a.modbus = enlace_->Modbus().Ajustes();
  a.cqm1 = enlace_->CQM1().Ajustes();
  a.canal_salidas = estado_.CanalSalidasPLC;
  a.canal_entradas = estado_.CanalEntradasPLC;
  a.nombres = estado_.NombreActuador;
  a.sonido = estado_.SonidoActivo;
  a.velocidad_general = estado_.VelocidadGeneral;
  a.panel = panel_->MandosPropios();
  return a;
}

void Sesion::Aplicar(const Ajustes& a) {
  const Ajustes antes = AjustesUsuario();
  for (int k = 0; k < 4; ++k) {
    sim::PonerNombreActuador(estado_, k, a.nombres[static_cast<std::size_t>(k)]);
  }
  CopiarCambiadas(a.dibujo, antes.dibujo, estado_.Opciones);
  ajustes_.dibujo = a.dibujo;
  estado_.SonidoActivo = a.sonido;
  estado_.VelocidadGeneral = static_cast<std::uint8_t>(a.velocidad_general);
  for (std::size_t s = 0; s < 8; ++s) {
    if (a.velocidad_por_salida[s] != antes.velocidad_por_salida[s]) {
      estado_.VelocidadPorSalida[s] = a.velocidad_por_salida[s];
    }
  }
  ajustes_.velocidad_por_salida = a.velocidad_por_salida;
  ajustes_.vista = a.vista;
  panel_->PonerMandos(a.panel);
  enlace_->CQM1().PonerAjustes(a.cqm1);
  if (a.canal_salidas != antes.canal_salidas || a.canal_entradas != antes.canal_entradas) {
    estado_.CanalEntradasPLC = a.canal_entradas;
    sim::PonerCanalSalidasPLC(estado_, a.canal_salidas);
    AplicarCanales();
  }
  // The links check their own: each step may raise, and what was applied
  // before it stays applied.
  EnlacePLC& plc = enlace_->PLC();
  if (a.plc.modo != antes.plc.modo) plc.SetModoPLC(a.plc.modo, {});
  if (a.plc != plc.Ajustes()) AplicarLinea(a.plc);
  if (a.modbus != antes.modbus) enlace_->ModosConexion().PonerAjustesModbus(a.modbus);
}

void Sesion::AplicarLinea(const AjustesPLC& a) {
  EnlacePLC& plc = enlace_->PLC();
  plc.SetParidad(a.paridad);
  plc.SetNBits(a.nbits);
  plc.SetEspera(a.espera);
  plc.SetPuertoSerie(a.puerto);
  plc.SetDispositivo(a.dispositivo);
  plc.SetNBitsStop(a.stop);
  plc.SetVelocidad(a.velocidad);
}

// The exchange reads and writes the channels set now, from its next
// transaction on.
void Sesion::AplicarCanales() {
  enlace_->PLC().PonerCanales(estado_);
}

void Sesion::PonerOpcionDibujo(bool sim::OpcionesDibujo::*opcion, bool valor) {
  estado_.Opciones.*opcion = valor;
  ajustes_.dibujo.*opcion = valor;
  independientes_pendiente_ =
      independientes_pendiente_ && opcion != &sim::OpcionesDibujo::Independientes;
  Guardar();
  Despertar();
}

void Sesion::PonerColor(sim::Color sim::OpcionesDibujo::*color, sim::Color valor) {
  estado_.Opciones.*color = valor;
  ajustes_.dibujo.*color = valor;
  Guardar();
}

void Sesion::PonerAjustes(const Ajustes& a) {
  struct AlSalir {
    Sesion& s;
    ~AlSalir() {
      s.Guardar();
      s.Despertar();
    }
  } al_salir{*this};
  Aplicar(a);
}

void Sesion::PonerComunicaciones(const Ajustes& a,
                                 std::function<void(std::optional<std::string>)> fin) {
  // The channels at once, then the PLC's mode, which goes to an open link
  // first; the rest when the PLC took it.
  Ajustes canales = AjustesUsuario();
  canales.canal_salidas = a.canal_salidas;
  canales.canal_entradas = a.canal_entradas;
  PonerAjustes(canales);
  enlace_->PLC().SetModoPLC(a.plc.modo,
                            [this, a, fin = std::move(fin)](std::optional<std::string> error) {
                              if (!error) {
                                try {
                                  PonerAjustesEnlace(a);
                                } catch (const std::exception& e) {
                                  error = e.what();
                                }
                              }
                              Guardar();
                              if (fin) fin(error);
                            });
}

// While a PLC link is open only what may change then is applied: the
// Modbus time-out; the line waits for the link to close.
void Sesion::PonerAjustesEnlace(const Ajustes& a) {
  Modos& modos = enlace_->ModosConexion();
  AjustesModbus modbus = enlace_->Modbus().Ajustes();
  modbus.sin_peticiones_ms = a.modbus.sin_peticiones_ms;
  if (!modos.PLCOcupado()) modbus = a.modbus;
  modos.PonerAjustesModbus(modbus);
  enlace_->CQM1().PonerAjustes(a.cqm1);
  if (!enlace_->PLC().Conectado()) AplicarLinea(a.plc);
}

void Sesion::PonerAjustesDeOrden(const Ajustes& a) {
  Aplicar(a);
  // Neither kept nor forgotten: the store keeps what it had.
  guardados_ = ATextos(AjustesUsuario());
  Despertar();
}

bool Sesion::PuedeVolverAValoresIniciales() const {
  return !enlace_->ModosConexion().PLCOcupado() && !Conectando();
}

void Sesion::ValoresIniciales() {
  if (!PuedeVolverAValoresIniciales()) return;
  independientes_pendiente_ = false;
  Aplicar(AjustesIniciales());
  // The rig runs with them too, also where the demo changed a value for
  // the run alone.
  for (std::size_t s = 0; s < 8; ++s) {
    estado_.VelocidadPorSalida[s] = ajustes_.velocidad_por_salida[s];
  }
  estado_.Opciones = ajustes_.dibujo;
  almacen_->BorrarGrupos(GruposAjustes());
  guardados_ = ATextos(AjustesUsuario());
  Despertar();
}

// Writes what changed since the last write, at once.
void Sesion::Guardar() {
  const TextosAjustes ahora = ATextos(AjustesUsuario());
  TextosAjustes cambiados;
  for (const auto& [clave, valor] : ahora) {
    const auto antes = guardados_.find(clave);
    if (antes == guardados_.end() || antes->second != valor) cambiados[clave] = valor;
  }
  if (cambiados.empty()) return;
  almacen_->Escribir(cambiados);
  guardados_ = ahora;
}

// --- Modes ---------------------------------------------------------------------

// What a mode change asks of the demo, and the cycle woken to show it.
VistaModo Sesion::TrasModo(VistaModo v) {
  forzados_->Depurar();
  if (v.demo && !*v.demo) {
    timer_demo_->stop();
    if (demo_en_pausa_) demo_en_pausa_ = false;
    emit DemoCambiada(false);
  }
  Despertar();
  return v;
}

VistaModo Sesion::BotonManualClick() {
  return TrasModo(enlace_->ModosConexion().BotonManualClick());
}

VistaModo Sesion::BotonSerieClick(FinConexion fin) {
  // Nothing runs while the link is set up: no cycle, and no demo tick,
  // which would move the rig behind the drawing's back.
  timer_ciclo_->stop();
  dormido_ = false;
  if (timer_demo_->isActive()) {
    timer_demo_->stop();
    demo_en_pausa_ = true;
  }
  return enlace_->ModosConexion().BotonSerieClick(
      [this, fin = std::move(fin)](VistaModo v, std::optional<std::string> error) {
        if (demo_en_pausa_ && !(v.demo && !*v.demo)) {
          demo_en_pausa_ = false;
          timer_demo_->start();
        }
        if (!cerrada_) timer_ciclo_->start();
        // The panel's inputs as they stand: a normally closed button
        // reads 1 from the PLC's first scan with the rig.
        if (!error) panel_->EnviarTodo();
        v = TrasModo(std::move(v));
        if (fin) fin(std::move(v), std::move(error));
      });
}

VistaModo Sesion::BotoninvesClick() {
  return TrasModo(enlace_->ModosConexion().BotoninvesClick());
}

void Sesion::PonerAverias(const sim::Averias& averias) {
  sim::PonerAverias(estado_, averias);
  Despertar();
}

void Sesion::CerrarAlSalir() {
  if (cerrada_) return;
  cerrada_ = true;
  // First of all no cycle may run any more.
  timer_ciclo_->stop();
  timer_demo_->stop();
  enlace_->ModosConexion().CerrarAlSalir();
}

}  // namespace enlace
