// The browser edition's core: the rig, its cycle and its drawing, the
// simulated CQM1 and the operator panel's two buttons, all from the same
// code the desktop runs. Plain C++ without a browser in sight, so that a
// native build of it can be checked against the WebAssembly one; the
// exported functions of maqueta_web.cpp are a thin layer over it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/ciclo.h"
#include "link/fuente.h"
#include "plc/cqm1.h"
#include "plc/escalera.h"
#include "render/escena_nucleo.h"
#include "sim/estado.h"

namespace web {

// The simulated CQM1 as the rig's source: S0..S9 from the bits of the
// output channel (IR 100 at start), D0..D7 to the bits of IR 000 as forced
// bits, written only in MONITOR, as the desktop's Host Link client writes
// them.
class FuenteCQM1 : public enlace::Fuente {
 public:
  explicit FuenteCQM1(plc::CQM1& cqm1) : cqm1_(cqm1) {}
  std::optional<enlace::Senales> LeerSalidas(const sim::EstadoMaqueta& e) override;
  void EscribirDetectores(const enlace::Detectores& d) override;
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override;
  enlace::Rotulos RotulosPaneles(const sim::EstadoMaqueta& e) const override;

 private:
  plc::CQM1& cqm1_;
};

// What the page must bring up to date after a cycle.
enum Cambio : int {
  kCambioDibujo = 1,      // the picture was drawn anew
  kCambioSalidas = 2,     // buttons and output captions
  kCambioDetectores = 4,  // lamps
  kCambioRotulos = 8,     // panel captions (a mode started)
  kCambioReposo = 16,     // nothing will change until the user acts
  kCambioPitido = 32,     // the beep of a detector change ("Sonido")
};

class Pagina {
 public:
  Pagina();

  // One cycle at `ahora_ms` on the page's clock; the sum of the Cambio
  // flags that apply.
  int Ciclo(double ahora_ms);
  // One tick of the demo's 100 ms timer.
  void TickDemo();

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
  void PonerAmpliacion(int porcentaje);
  int Ampliacion() const { return ampliacion_; }

  // Modes: manual, or the simulated CQM1.
  // The simulated CQM1 without a program is refused, as the desktop
  // refuses it: the mode stays, and FalloModo() says why until the next
  // mode change ("" when it was taken).
  void PonerModoCQM1(bool cqm1);
  const std::string& FalloModo() const { return fallo_modo_; }
  bool ModoCQM1() const { return e_.ModoSerie; }

  // The simulated CQM1.
  // Reads and loads a program; the reader's errors, one per line ("" when
  // it loaded).
  std::string CargarPrograma(const std::string& texto);
  void PonerModoPLC(plc::ModoPLC modo);
  plc::ModoPLC ModoPLC() const { return cqm1_.Modo(); }
  bool TienePrograma() const { return cqm1_.TienePrograma(); }
  // The operator panel's buttons: marcha 010.00 (normally open) and paro
  // 010.01 (normally closed).
  void PulsarMando(int mando, bool pulsado);
  bool BitPLC(int palabra, int bit) const;
  // The loaded program's ladder as JSON: {"redes": [{"filas", "columnas",
  // "comentarios", "elementos": [{"f" figure, "fila", "col", "alto",
  // "rotulo", "nombre", "textos"}], "cables": [[fila0, col0, fila1, col1]]}]};
  // "" before a program is loaded.
  std::string EscaleraJson() const;
  // Its power flow now, in the layout's order: per element one digit, the
  // sum of 1 power at its input, 2 it closes, 4 its bit is ON, 8 forced;
  // then "|" and per cable 1 or 0.
  std::string FlujoTexto();

  // What the page shows.
  const sim::EstadoMaqueta& Estado() const { return e_; }
  sim::EstadoMaqueta& EstadoModificable() { return e_; }
  // The picture at the zoom, bytes R, G, B, A.
  const std::vector<std::uint8_t>& Imagen() const { return imagen_; }
  int AnchoImagen() const;
  int AltoImagen() const;
  // Puts the rig, from its start values, in a state of the drawing tests
  // (PonerEstadoPrueba) and draws it.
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

 private:
  void Mandado() { despierto_ = true; }
  void DibujarEstado(const sim::EstadoMaqueta& e);
  void TomarRotulos();
  void MostrarVista(const enlace::VistaModo& v);
  void EscribirMandos();

  sim::EstadoMaqueta e_;
  enlace::FuenteManual manual_;
  plc::CQM1 cqm1_;
  FuenteCQM1 fuente_cqm1_{cqm1_};
  enlace::Ciclo ciclo_{e_};
  render::EscenaNucleo escena_;
  render::ImagenRgba dibujo_;
  std::vector<std::uint8_t> imagen_;
  int ampliacion_ = 100;
  bool demo_ = false;
  bool click_en_pantalla_ = true;
  bool despierto_ = true;
  bool rotulos_nuevos_ = true;
  std::array<bool, 2> mandos_{};  // pressed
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
  plc::Flujo flujo_;
};

// Scales a picture by whole pixels: pixel (x, y) of the result is pixel
// (x * 100 / porcentaje, y * 100 / porcentaje) of the source, as the
// desktop paints its picture without smoothing.
std::vector<std::uint8_t> Ampliar(const render::ImagenRgba& imagen, int porcentaje);

// A rig state for the drawing tests, one line of tests/web/estados.txt:
//   A B C D salidas piezas mano transparentes
// the four strokes, S0..S9 and places 1..10 as ten 0/1 characters, and two
// flags. The detectors follow from the strokes. False when the line is not
// one.
bool PonerEstadoPrueba(sim::EstadoMaqueta& e, const std::string& linea);

}  // namespace web
