// The browser edition's core: the rig, its cycle and its drawing, the
// simulated CQM1 with its forcing by hand, and the operator panel, all from the same
// code the desktop runs. Plain C++ without a browser in sight, so that a
// native build of it can be checked against the WebAssembly one; the
// exported functions of maqueta_web.cpp are a thin layer over it.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/ciclo.h"
#include "link/forzado.h"
#include "link/fuente.h"
#include "link/fuente_cqm1.h"
#include "link/mandos.h"
#include "link/palabras.h"
#include "plc/cqm1.h"
#include "plc/escalera.h"
#include "plc/programa.h"
#include "render/escena_nucleo.h"
#include "sim/estado.h"

namespace web {

// What the page must bring up to date after a cycle.
enum Cambio : int {
  kCambioDibujo = 1,      // the picture was drawn anew
  kCambioSalidas = 2,     // buttons and output captions
  kCambioDetectores = 4,  // lamps
  kCambioRotulos = 8,     // panel captions (a mode started)
  kCambioReposo = 16,     // nothing will change until the user acts
  kCambioPitido = 32,     // the beep of a detector change ("Sonido")
};

// What the user chose in the "Maqueta" and "Velocidad" menus and the hints
// switch, as the page keeps it. The rig state holds what the run uses now:
// the demo changes the speeds and the transparent actuators there only, so
// that what it does is never kept.
struct OpcionesUsuario {
  sim::OpcionesDibujo dibujo;
  std::array<std::int32_t, 8> velocidad_por_salida{80, 80, 80, 80, 80, 80, 80, 80};
  bool ayuda_en_pantalla = true;
  bool operator==(const OpcionesUsuario&) const = default;
};

class Pagina {
 public:
  Pagina();

  // One cycle at `ahora_ms` on the page's clock; the sum of the Cambio
  // flags that apply.
  int Ciclo(double ahora_ms);
  // One tick of the demo's 100 ms timer; none while a PLC connects.
  void TickDemo();
  // A real PLC's connection steps are running: the demo, chosen then or
  // running from before, holds still and goes on when they end, unless PLC
  // mode stops it, as in the window.
  void PonerConectando(bool conectando) { conectando_ = conectando; }

  // Manual commands, as the window's buttons.
  void ConmutarValvula(int valvula);  // 0..3
  void ConmutarMano();
  void ConmutarPieza();
  void PulsarEnPantalla(int x, int y);  // picture pixels, 100 %
  // "Click en pantalla": while clear, clicks on the picture do nothing.
  void PonerClickEnPantalla(bool activo) { click_en_pantalla_ = activo; }
  bool ClickEnPantalla() const { return click_en_pantalla_; }
  void PonerDemo(bool en_marcha);
  bool DemoEnMarcha() const { return demo_; }
  void PonerVelocidadGeneral(int pasos);
  // "Sonido": a beep in every cycle in which a detector changed.
  void PonerSonido(bool activo) { e_.SonidoActivo = activo; }
  bool Sonido() const { return e_.SonidoActivo; }
  void PonerAmpliacion(int porcentaje);
  int Ampliacion() const { return ampliacion_; }

  // Modes: manual, or the PLC: the simulated CQM1 unless a real PLC's
  // source is in the PLC slot.
  // The simulated CQM1 without a program is refused, as the desktop
  // refuses it: the mode stays, and FalloModo() says why until the next
  // mode change ("" when it was taken).
  void PonerModoCQM1(bool cqm1);
  const std::string& FalloModo() const { return fallo_modo_; }
  bool ModoCQM1() const { return e_.ModoSerie; }
  // A real PLC's side of the operator panel: the input bits go to it over
  // the line, the lamps light from the output word its exchange read.
  class PanelAutomata {
   public:
    virtual ~PanelAutomata() = default;
    virtual void EscribirMandos(const std::vector<enlace::BitMando>& bits) = 0;
    virtual std::optional<std::uint16_t> PalabraSalidas() const = 0;
  };
  // The PLC slot's source: a real PLC's (web/serie.h) with its panel side,
  // or nullptr for the simulated CQM1, which meanwhile stands still.
  void PonerFuentePLC(enlace::Fuente* fuente, PanelAutomata* panel = nullptr);
  bool AutomataReal() const { return fuente_plc_ != &fuente_cqm1_; }

  // The simulated CQM1.
  // Reads and loads a program; the reader's errors, one per line ("" when
  // it loaded).
  std::string CargarPrograma(const std::string& texto);
  void PonerModoPLC(plc::ModoPLC modo);
  plc::ModoPLC ModoPLC() const { return cqm1_.Modo(); }
  bool TienePrograma() const { return cqm1_.TienePrograma(); }
  // The program loaded last, as the reader left it (its warnings too),
  // for «Comprobar» to grade; nothing before one loaded.
  const std::optional<plc::ProgramaLeido>& ProgramaCargado() const { return cargado_; }

  // The operator panel (link/mandos.h), the desktop's default at start.
  const enlace::EstadoMandos& Mandos() const { return mandos_; }
  // Its controls as the settings keep them (TextoPanel), and back: false,
  // and the panel as it was, when the text is no panel.
  // The student's own: a practice's controls are never kept.
  std::string TextoPanel() const { return enlace::TextoPanel(mandos_.Propios()); }
  bool PonerPanel(const std::string& texto);
  // From the «Configurar…» form: one row a line, its fields kind, bit, key
  // and name separated by tabs. "" when the panel took it; else why not,
  // "Fila 2: ...", and the panel stays as it was.
  std::string ConfigurarPanel(const std::string& filas);
  // The controls of the open practice (enlace::MandosDePractica; none
  // when no practice is open), as the desktop's panel takes them while the
  // practice's window is shown: those released go to the PLC at rest.
  void PonerMandosPractica(std::vector<enlace::Mando> mandos);
  // The controls as JSON [{"tipo": "pulsador"..., "clase": "Pulsador
  // (NA)"..., "bit": "010.00", "tecla", "nombre", "rotulo": "marcha (F5)",
  // "entrada": whether it is one}]: the panel's as shown (kMandosPanel),
  // those of a first run (kMandosIniciales) or the student's own, which
  // the «Configurar…» form edits (kMandosPropios).
  enum QueMandos : int { kMandosPanel, kMandosIniciales, kMandosPropios };
  std::string MandosJson(int cuales = kMandosPanel) const;
  // Presses (true) or releases control `i`.
  void AccionarMando(int i, bool pulsado);
  // The control a key works ("F5"), or -1.
  int MandoDeTecla(const std::string& tecla) const;
  // Whether control `i` is actuated, or a lamp lit: its bit in the output
  // word while the simulated CQM1 drives the rig.
  bool MandoActivo(int i) const;
  bool BitPLC(int palabra, int bit) const;
  // The loaded program's ladder as JSON: {"redes": [{"filas", "columnas",
  // "comentarios", "elementos": [{"f" figure, "fila", "col", "alto",
  // "rotulo", "nombre", "textos"}], "cables": [[fila0, col0, fila1, col1]]}]};
  // "" before a program is loaded.
  std::string EscaleraJson() const;
  // Forcing by hand, from the ladder's element `elemento` (in the layout's
  // order): what its menu offers, as JSON {"rotulo", "ir": whether it can
  // be forced, "forzado": whether it is by hand}; "" for an element with no
  // bit.
  std::string MenuElemento(int elemento) const;
  // Forces it to 1 or 0 (`accion` 1, 0) or takes the forcing off (2): ""
  // when done, else the Spanish message of why not.
  std::string ForzarElemento(int elemento, int accion);
  // The program's words as JSON [{"nombre", "uso", "nombres", "valor",
  // "ir": whether «Cambiar valor…» may write it, "palabra"}], values now.
  std::string PalabrasJson() const;
  // «Cambiar valor…» of IR word `palabra` with the text typed: "" when
  // done, else why not.
  std::string CambiarPalabra(int palabra, const std::string& texto);
  const enlace::TablaForzados& Forzados() const { return forzados_; }
  // Its power flow now, in the layout's order: per element one base-32
  // digit, the sum of 1 power at its input, 2 it closes, 4 its bit is ON, 8
  // forced, 16 forced by the student's hand (else by the simulator: the
  // detectors and the panel reach the PLC as forced bits); then "|" and per
  // cable 1 or 0.
  std::string FlujoTexto();

  // What the page shows.
  const sim::EstadoMaqueta& Estado() const { return e_; }
  sim::EstadoMaqueta& EstadoModificable() { return e_; }
  // The picture at the zoom, bytes R, G, B, A.
  const std::vector<std::uint8_t>& Imagen() const { return imagen_; }
  int AnchoImagen() const;
  int AltoImagen() const;
  // Puts the rig, from its start values with the display options and names
  // it has now, in a state of the drawing tests (PonerEstadoPrueba) and
  // draws it.
  bool EstadoPrueba(const std::string& linea);
  // Draws the rig as it stands (also the first picture).
  void Dibujar();
  const std::array<sim::Color, 10>& ColoresSalidas() const { return colores_salidas_; }
  const std::array<sim::Color, 8>& Lamparas() const { return lamparas_; }
  const std::array<std::string, 4>& RotulosValvulas() const { return rotulos_valvulas_; }
  const enlace::Rotulos& Rotulos() const { return rotulos_; }
  // The status box's lines (Label21, Label31) and the "Comunicación:"
  // button (SpeedButton7): its caption and whether it takes a click.
  const std::string& Modelo() const { return modelo_; }
  const std::string& EstadoEnlace() const { return estado_enlace_; }
  const std::string& Puerto() const { return puerto_; }
  bool PuertoActivo() const { return puerto_activo_; }

  // Display options, names, per-actuator speeds and hints (opciones.cpp),
  // applied as the window's menus apply them. The drawing options in the
  // order of the "Dibujar" submenu; the colours in that of "Colores".
  enum Opcion : int {
    kBase,
    kGrua,
    kBrazo,
    kMano,
    kIndependientes,
    kAire,
    kNombres,
    kTransparentes,
    kOpciones
  };
  enum ColorDibujo : int {
    kColorPiezas,
    kColorEmbolos,
    kColorAire,
    kColorAireComprimido,
    kColores
  };
  void PonerOpcionDibujo(int opcion, bool valor);
  bool OpcionDibujo(int opcion) const;
  void PonerColor(int color, sim::Color valor);
  sim::Color ColorElegido(int color) const;
  // The first two characters of `texto`, as the names dialog takes them;
  // the valve labels follow at once.
  void PonerNombre(int actuador, const std::string& texto);
  // The speed dialog of actuator 0..3 on "Aceptar": the exit and return
  // speeds, brought into the bars' range 1..80.
  void PonerVelocidadActuador(int actuador, int salida, int entrada);
  void PonerAyudaEnPantalla(bool activa);
  const OpcionesUsuario& Opciones() const { return opciones_; }
  // Back to the start values, in manual mode only (as the window asks):
  // the options, names and speeds, the sound, the clicks on the picture
  // and the operator panel, as the window's first run has them.
  bool PuedeVolverAValoresIniciales() const { return !e_.ModoSerie; }
  void ValoresIniciales();
  // The choices as kept, one "key=value" a line with the keys of the
  // desktop's settings file; read back, a value that is not one is left
  // out and the start value stays.
  std::string TextoOpciones() const;
  void PonerTextoOpciones(const std::string& texto);

 private:
  void AplicarIndependientes(bool valor);
  OpcionesUsuario opciones_;
  // A kept "Independientes" takes the carries of the first rest, as if the
  // user had ticked it then.
  bool independientes_pendiente_ = false;

  void Mandado() { despierto_ = true; }
  void DibujarEstado(const sim::EstadoMaqueta& e);
  void TomarRotulos();
  void MostrarVista(const enlace::VistaModo& v);
  void EscribirMandos();

  sim::EstadoMaqueta e_;
  enlace::FuenteManual manual_;
  plc::CQM1 cqm1_;
  enlace::TablaForzados forzados_;
  enlace::FuenteCQM1Memoria fuente_cqm1_{cqm1_, forzados_};
  enlace::Fuente* fuente_plc_ = &fuente_cqm1_;
  PanelAutomata* panel_automata_ = nullptr;
  enlace::Ciclo ciclo_{e_};
  render::EscenaNucleo escena_;
  render::ImagenRgba dibujo_;
  std::vector<std::uint8_t> imagen_;
  int ampliacion_ = 100;
  bool demo_ = false;
  bool conectando_ = false;
  bool click_en_pantalla_ = true;
  bool despierto_ = true;
  bool rotulos_nuevos_ = true;
  enlace::EstadoMandos mandos_;
  std::vector<enlace::FilaPalabra> palabras_;
  std::array<sim::Color, 10> colores_salidas_{};
  std::array<sim::Color, 8> lamparas_{};
  std::array<std::string, 4> rotulos_valvulas_;
  enlace::Rotulos rotulos_;
  std::string modelo_ = "Modelo: ";
  std::string estado_enlace_ = "Estado: ";
  std::string puerto_ = "       ";
  bool puerto_activo_ = false;
  std::string fallo_modo_;
  std::optional<plc::Escalera> escalera_;
  std::optional<plc::ProgramaLeido> cargado_;
  plc::Flujo flujo_;
};

// The page's one core, that every file of C exports works on (web/*_web.cpp);
// defined in maqueta_web.cpp.
Pagina& LaPagina();

// Scales a picture by whole pixels: pixel (x, y) of the result is pixel
// (x * 100 / porcentaje, y * 100 / porcentaje) of the source, as the
// desktop paints its picture without smoothing.
std::vector<std::uint8_t> Ampliar(const render::ImagenRgba& imagen, int porcentaje);

// A rig state for the drawing tests, one line of tests/web/estados.txt:
//   A B C D salidas piezas mano transparentes [dibujo colores nombres]
// the four strokes, S0..S9 and places 1..10 as ten 0/1 characters, and two
// flags; optionally (tests/web/opciones.txt) the draw flags Base, Grua,
// Brazo, Mano, Aire, Nombres and Independientes as seven 0/1 characters,
// the four colours as #RRGGBB in the order of the "Colores" menu, and the
// four names ("-" for an empty one). The detectors follow from the strokes.
// False when the line is not one.
bool PonerEstadoPrueba(sim::EstadoMaqueta& e, const std::string& linea);
// The optional part of such a line; true when it is absent or valid.
bool LeerOpcionesPrueba(sim::EstadoMaqueta& e, std::istream& in);

}  // namespace web
