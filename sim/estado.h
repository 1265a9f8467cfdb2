// The rig state: one record for the whole run, read and written by every
// folder of the program. Plain data; the rules that change it live in the
// other headers of sim/.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/averias.h"

namespace sim {

static_assert(sizeof(bool) == 1, "flags are one byte holding 0 or 1");

// Colours are 24-bit RGB values, 0xRRGGBB.
using Color = std::uint32_t;

constexpr Color clBlack = 0x000000;
constexpr Color clWhite = 0xFFFFFF;
constexpr Color clBlue = 0x0000FF;
constexpr Color clAqua = 0x00FFFF;
constexpr Color clNavy = 0x000080;
constexpr Color clSilver = 0xC0C0C0;
constexpr Color clLime = 0x00FF00;
constexpr Color clRed = 0xFF0000;
constexpr Color clYellow = 0xFFFF00;
// The 3-D light colour of the classic Windows palette; there is no such
// system colour here, so the program uses this fixed value everywhere.
constexpr Color cl3DLight = 0xE3E3E3;

// Indices of Posiciones and NombreActuador.
enum Actuador : int { A = 0, B = 1, C = 2, D = 3 };

constexpr int kLimite[4] = {160, 80, 80, 80};

// What the scene shows and how (the "Dibujar" menu and the colours).
struct OpcionesDibujo {
  bool DibujarBase = true;
  bool DibujarGrua = true;
  bool DibujarBrazo = true;
  bool DibujarMano = true;
  bool DibujarAire = true;
  bool DibujarNombres = true;
  bool ActuadoresTransparentes = false;
  bool Independientes = false;
  Color ColorAireComprimido = clBlue;
  Color ColorAire = clAqua;
  Color ColorPieza = clNavy;
  Color ColorEmbolo = clSilver;
  bool operator==(const OpcionesDibujo&) const = default;
};

struct EstadoMaqueta {
  // Signals.
  std::array<bool, 8> Detectores{};  // D0..D7
  std::array<bool, 10> Salidas{false, true, false, true, true, false, true, false, false, false};
  std::array<bool, 10> SalidasLeidas{};  // image last taken from the driving source

  // Strokes in drawing pixels: A 0..160, B, C, D 0..80.
  std::array<std::int32_t, 4> Posiciones{};
  std::uint8_t VelocidadGeneral = 80;  // one of 80, 60, 40, 20, 4, 1
  std::array<std::int32_t, 8> VelocidadPorSalida{80, 80, 80, 80, 80, 80, 80, 80};

  // Places 1..10; element 0 is not used.
  std::array<bool, 11> PiezaEn{};
  std::array<bool, 11> ManoEn{};
  bool PiezaEnMano = false;

  // ModoConexion: normally exactly one is true (see the mode switches).
  bool ModoManual = true;
  bool ModoSerie = false;
  bool ModoInves = false;

  bool SonidoActivo = false;
  std::array<std::string, 4> NombreActuador{"A", "B", "C", "D"};
  std::int32_t CuentaRedibujo = 0;
  std::int32_t PasoDemo = 0;

  // PLC channels: detectors go to CanalEntradasPLC, S0..S9 come from
  // CanalSalidasPLC (at most 4 characters, passed to the PLC as typed).
  std::int32_t CanalEntradasPLC = 0;
  std::string CanalSalidasPLC = "0100";

  OpcionesDibujo Opciones;

  // A fault-finding practice: the faults set (none at start), what they keep
  // between cycles, and the detectors as the controller and the input lamps
  // receive them. Without faults DetectoresPublicados equals Detectores
  // after every ActualizarDetectoresPublicados.
  sim::Averias Averias;
  MarchaAverias Marcha;
  std::array<bool, 8> DetectoresPublicados{};
};

// Names and PLC channel texts are cut to their length, never refused.
constexpr std::size_t kLargoNombre = 2;
constexpr std::size_t kLargoCanal = 4;
void PonerNombreActuador(EstadoMaqueta& e, int actuador, const std::string& texto);
void PonerCanalSalidasPLC(EstadoMaqueta& e, const std::string& texto);

}  // namespace sim
