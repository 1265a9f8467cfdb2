// The settings of a session as one record: what the user chose for the
// line, Modbus, the PLC channels, the actuator names, the colours, what is
// drawn and shown, the speeds and the zoom. The communications dialog and
// the others take a copy and give one back; the session applies it through
// the same rules as the user's actions and keeps it between runs through
// an AlmacenAjustes.
//
// The record holds the user's own choices. The rig state holds the values
// the run uses now: the demo changes speeds and the transparent actuators
// in the state only, so that what it does is never kept.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/canales.h"
#include "link/cqm1.h"
#include "link/modbus.h"
#include "link/panel.h"
#include "link/plc.h"
#include "sim/estado.h"

namespace enlace {

// What only the window shows, kept with the rest.
struct Vista {
  bool ayuda_en_pantalla = true;
  bool electrovalvulas = true;  // the valve buttons; false: the status box in their place
  bool click_en_pantalla = true;
  int ampliacion = 100;  // per cent: 100, 150 or 200
  bool operator==(const Vista&) const = default;
};

struct Ajustes {
  AjustesPLC plc;
  AjustesModbus modbus;
  AjustesCQM1 cqm1;
  std::string canal_salidas = kCanalSalidasInicial;  // as typed: four digits
  int canal_entradas = kCanalEntradasInicial;        // the four typed digits read as hexadecimal
  std::array<std::string, 4> nombres{"A", "B", "C", "D"};
  sim::OpcionesDibujo dibujo;  // colours included
  bool sonido = false;
  int velocidad_general = 80;
  std::array<int, 8> velocidad_por_salida{80, 80, 80, 80, 80, 80, 80, 80};
  Vista vista;
  std::vector<Mando> panel = PanelInicial();  // the operator panel's controls
  bool operator==(const Ajustes&) const = default;
};

// The speeds of the "General" menu, from "Extrema" to "Muy Baja".
inline constexpr int kVelocidadesGenerales[] = {80, 60, 40, 20, 4, 1};

// The record as stored: one text per key ("comunicaciones/puerto" -> "1").
using TextosAjustes = std::map<std::string, std::string>;
TextosAjustes ATextos(const Ajustes& a);
// `base` with every stored key that reads as a valid value; a value that
// does not (a hand-edited file, another version's) is left out and the
// value of `base` stays.
Ajustes DeTextos(const TextosAjustes& textos, Ajustes base);
// The groups of the settings file the record uses; the teacher's password
// lives in a group of its own, never touched through the record.
const std::vector<std::string>& GruposAjustes();

// Where the settings are kept between runs.
class AlmacenAjustes {
 public:
  virtual ~AlmacenAjustes() = default;
  // The stored text of each key asked for that is present.
  virtual TextosAjustes Leer(const std::vector<std::string>& claves) = 0;
  // Writes the values given and makes them durable.
  virtual void Escribir(const TextosAjustes& valores) = 0;
  virtual void BorrarGrupos(const std::vector<std::string>& grupos) = 0;
};

// Keeps nothing beyond the object: a session that must not touch the
// user's file (tests).
class AlmacenEnMemoria : public AlmacenAjustes {
 public:
  TextosAjustes Leer(const std::vector<std::string>& claves) override;
  void Escribir(const TextosAjustes& valores) override;
  void BorrarGrupos(const std::vector<std::string>& grupos) override;
  const TextosAjustes& Textos() const { return textos_; }

 private:
  TextosAjustes textos_;
};

// The user's settings file, ~/.config/maqueta/maqueta.ini.
std::unique_ptr<AlmacenAjustes> CrearAlmacenUsuario();

// What makes the settings files unusable, in a Spanish message naming the
// file; empty when nothing does. QSettings reads the user's file and the
// ones beside and under it (~/.config/maqueta.ini, /etc/xdg/...) as soon
// as it is made, with a blocking open: a FIFO there would hold the program
// for ever, so this looks at every one of them first, without opening any.
std::string ProblemaAjustesUsuario();

}  // namespace enlace
