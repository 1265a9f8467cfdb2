// A session of the simulator: the one rig state of the run, its settings,
// the devices and their exchange thread, the cycle, the connection modes,
// the signal record and the two timers (the cycle's 40 ms and the demo's
// 100 ms). It carries out every command a user gives by hand (the valve
// buttons, the presets and click zones, the speeds, the display options,
// the demo, the modes) and says what the window must show; it owns no
// widget and never paints. The window, `maqueta --sin-ventana` and the
// tests all drive the rig through it.
//
// Each cycle ends with Ciclado (what to draw and paint); a device that
// failed in a cycle ends with FalloEnCiclo, after the session went back to
// manual mode. Both come on the thread the session lives on.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/linea_serie.h"
#include "io/registros.h"
#include "link/ajustes.h"
#include "link/ciclo.h"
#include "link/enlace.h"
#include "link/forzados.h"
#include "link/panel.h"
#include "link/senales.h"
#include "sim/estado.h"

class QTimer;

namespace enlace {

// What a session talks to; the defaults are the machine's own.
struct Dispositivos {
  std::unique_ptr<io::RegistrosPuerto> registros = io::CrearRegistrosPpdev();
  std::unique_ptr<io::LineaSerie> linea = io::CrearLineaTermios();
  EnlaceModbus::CrearLinea lineas_modbus = &io::CrearLineaTermios;
};

class Sesion : public QObject {
  Q_OBJECT

 public:
  using FinConexion = Modos::FinConexion;

  // Starts with the start values, then what `almacen` keeps (none: nothing
  // kept, nothing written). The cycle's timer runs from the start.
  explicit Sesion(Dispositivos dispositivos = {}, std::unique_ptr<AlmacenAjustes> almacen = {},
                  QObject* padre = nullptr);
  // Closes the devices as quitting does.
  ~Sesion() override;
  Sesion(const Sesion&) = delete;
  Sesion& operator=(const Sesion&) = delete;

  sim::EstadoMaqueta& Estado() { return estado_; }
  const sim::EstadoMaqueta& Estado() const { return estado_; }
  Enlace& Enlaces() { return *enlace_; }
  // The operator panel: its controls come with the settings, its presses
  // go to the PLC that drives the rig.
  PanelOperador& Panel() { return *panel_; }
  // Forcing by hand on the simulated CQM1 (the program window).
  ForzadosManuales& Forzados() { return *forzados_; }
  Ciclo& CicloMaqueta() { return enlace_->CicloMaqueta(); }
  QTimer* TimerCiclo() const { return timer_ciclo_; }
  QTimer* TimerDemo() const { return timer_demo_; }

  // --- The cycle ----------------------------------------------------------
  // One cycle, unless one runs already, an error box is open or the PLC
  // connection's steps run.
  void Animador();
  // Starts the cycle again if it sleeps: something may change.
  void Despertar();
  // True while the rig is at rest in manual mode and the cycle sleeps.
  bool Dormido() const { return dormido_; }
  // While an error box is open nothing runs: no cycle and no exchange with
  // the devices. What failed meanwhile is dropped: the first exchange after
  // the box is a fresh one.
  void PonerPausa(bool pausa);
  bool EnPausa() const { return pausa_; }
  // True while the PLC connection's steps run.
  bool Conectando() const { return enlace_->ModosConexion().Conectando(); }

  // --- Manual commands; true: the scene must be drawn now -----------------
  // Valve k (0..3): exactly one of its two coils on, the other way.
  bool ConmutarValvula(int valvula);
  bool ConmutarMano();   // S8
  bool ConmutarPieza();  // S9
  // A press on the drawing at (x, y), in its own pixels: the presets of the
  // places and column stations, the hand's and the feeder's boxes; only
  // with "Click en pantalla" ticked. A press on the hand's column draws the
  // scene there, before the feeder's box is looked at: the state to draw.
  std::optional<sim::EstadoMaqueta> PulsarEnPantalla(int x, int y);
  // The place presets, 0..9 (ira0..ira9), and the column stations.
  void IrALugar(int lugar);
  void IrA00();
  void IrA90();
  void IrA180();
  void irA270();

  // --- The demo -----------------------------------------------------------
  void Demo1Click();
  bool DemoEnMarcha() const;
  // One tick: a step of the rig, and the next demo step once it finds the
  // rig at rest.
  void TimerDemoTimer();

  // --- Settings: the user's choices, applied at once and kept -------------
  // The record as the user set it: what a dialog starts from and what is
  // kept. (The rig may run with other values for a while: the demo's.)
  Ajustes AjustesUsuario() const;
  // Applies `a` (each difference through the rule of its command) and keeps
  // it. The line and the protocol change only while no PLC link is open:
  // raises then, with the link's message, and the rest stays applied.
  void PonerAjustes(const Ajustes& a);
  // The communication part alone, as the communications dialog applies it:
  // the PLC mode goes to an open link first and the rest follows when the
  // PLC took it; `fin` then runs with the outcome.
  void PonerComunicaciones(const Ajustes& a, std::function<void(std::optional<std::string>)> fin);
  // One drawing option or colour as its menu item sets it: the rig takes
  // the value whatever it ran with (the demo may have changed it), and the
  // record keeps it.
  void PonerOpcionDibujo(bool sim::OpcionesDibujo::*opcion, bool valor);
  void PonerColor(sim::Color sim::OpcionesDibujo::*color, sim::Color valor);
  // What the first run starts with.
  static Ajustes AjustesIniciales();
  // Back to AjustesIniciales, forgetting what was kept (the teacher's
  // password is not in the record). Refused while a PLC link is busy.
  void ValoresIniciales();
  bool PuedeVolverAValoresIniciales() const;
  // Settings given on the command line: applied, not kept.
  void PonerAjustesDeOrden(const Ajustes& a);

  // --- Modes --------------------------------------------------------------
  VistaModo BotonManualClick();
  // No cycle and no demo tick run while the link is being set up; `fin`
  // gets the view at the end, with the error that cut it short.
  VistaModo BotonSerieClick(FinConexion fin);
  VistaModo BotoninvesClick();
  // The faults of a fault-finding practice (none: an empty set).
  void PonerAverias(const sim::Averias& averias);
  // The device steps of quitting: the cycle stops, the PLC link closes,
  // the board goes idle.
  void CerrarAlSalir();

 signals:
  // A cycle ran; `r.escena` holds the state to draw when it asks for it.
  void Ciclado(const enlace::ResultadoCiclo& r);
  // A device failed in a cycle: the rig is back in manual mode as `vista`
  // says; the message is for the error box.
  void FalloEnCiclo(const enlace::VistaModo& vista, const std::string& mensaje);
  // The demo started or stopped.
  void DemoCambiada(bool en_marcha);
  // A device says, once, why it cannot be used (no parallel port...); the
  // rig goes on without it.
  void Aviso(const std::string& mensaje);

 private:
  // Emits the notices the exchange thread left (see the constructor).
  Q_INVOKABLE void DespacharAvisos();
  void Inicio();
  void Aplicar(const Ajustes& a);
  void AplicarLinea(const AjustesPLC& a);
  void AplicarCanales();
  void PonerAjustesEnlace(const Ajustes& a);
  void Guardar();
  bool PuedeDormir() const;
  void Mandado();
  void Preset(void (*preset)(sim::EstadoMaqueta&));
  VistaModo TrasModo(VistaModo v);

  sim::EstadoMaqueta estado_;
  std::unique_ptr<Enlace> enlace_;
  std::unique_ptr<PanelOperador> panel_;
  std::unique_ptr<ForzadosManuales> forzados_;
  std::unique_ptr<AlmacenAjustes> almacen_;
  Ajustes ajustes_;
  TextosAjustes guardados_;  // as last read or written
  QTimer* timer_ciclo_;
  QTimer* timer_demo_;
  bool en_ciclo_ = false;
  bool dormido_ = false;
  bool pausa_ = false;
  bool demo_en_pausa_ = false;             // stopped for a connection, to go on after it
  bool independientes_pendiente_ = false;  // restored, set at the first rest
  bool cerrada_ = false;                   // CerrarAlSalir ran
  std::mutex avisos_mutex_;
  std::vector<std::string> avisos_;  // notices of the exchange thread, not yet emitted
};

}  // namespace enlace
