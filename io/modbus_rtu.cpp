// Modbus RTU: Atender reads the line byte by byte and hands what it has
// gathered to libmodbus after every byte, so that a request is answered as
// soon as its last byte is in; a pause ends whatever was arriving. What
// was gathered stays between calls.
#include <modbus.h>

#include <algorithm>
#include <climits>

#include "io/error.h"
#include "io/modbus_mapa.h"

namespace io {

namespace {

using Reloj = std::chrono::steady_clock;

// A pause this long between two bytes ends a frame. Far above the 3.5
// characters of the protocol, because USB adapters deliver in bursts.
constexpr auto kSilencio = std::chrono::milliseconds(50);
// Noise beyond this is told to the observer in pieces.
constexpr std::size_t kMaximoRuido = MODBUS_RTU_MAX_ADU_LENGTH;

int MilisegundosHasta(Reloj::time_point momento, Reloj::time_point ahora) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(momento - ahora).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

}  // namespace

ServidorModbusRtu::ServidorModbusRtu(const OpcionesModbusRtu& opciones,
                                     std::unique_ptr<LineaSerie> linea)
    : esclavo_(opciones.esclavo), linea_(std::move(linea)) {
  if (opciones.esclavo < 1 || opciones.esclavo > 247) {
    throw ErrorMaqueta("El número de esclavo Modbus debe estar entre 1 y 247");
  }
  traductor_ = std::make_unique<TraductorModbus>(TransporteModbus::kRtu, opciones.esclavo);
  linea_->Abrir(opciones.linea);
}

ServidorModbusRtu::~ServidorModbusRtu() {
  linea_->Cerrar();
}

void ServidorModbusRtu::Atender(std::chrono::milliseconds espera) {
  ComprobarFallo();
  const auto fin = Reloj::now() + espera;
  for (;;) {
    const auto ahora = Reloj::now();
    const bool pausa = ahora - ultimo_byte_ >= kSilencio;
    if (pausa && !trama_.empty()) {
      // A pause in the middle of a frame: it will never be completed.
      Anotar(ResultadoTrama::kDefectuosa);
      Informar(TransporteModbus::kRtu, "", trama_.data(), trama_.size(), "");
      InformarFallo("Trama cortada: nada más en " + TextoSegundos(kSilencio) + " tras " +
                    std::to_string(trama_.size()) + (trama_.size() == 1 ? " byte" : " bytes"));
      trama_.clear();
    }
    // After a bad frame the rest of it may still be arriving: nothing is
    // taken for the start of a request until the line has been quiet.
    if (pausa && descartando_) {
      descartando_ = false;
      InformarRuido();
    }
    int espera_ms = MilisegundosHasta(fin, ahora);
    if (!trama_.empty() || descartando_) {
      espera_ms = std::min(espera_ms, MilisegundosHasta(ultimo_byte_ + kSilencio, ahora));
    }
    std::optional<char> c;
    try {
      c = linea_->LeerByte(espera_ms);
    } catch (const std::exception& e) {
      Fallar(e.what());
    }
    if (!c) {
      if (Reloj::now() >= fin) return;
      continue;
    }
    ultimo_byte_ = Reloj::now();
    if (descartando_) {
      ruido_.push_back(static_cast<std::uint8_t>(*c));
      if (ruido_.size() >= kMaximoRuido) InformarRuido();
      continue;
    }
    trama_.push_back(static_cast<std::uint8_t>(*c));
    if (!Tramitar()) {
      Anotar(ResultadoTrama::kDefectuosa);
      ruido_ = std::move(trama_);
      trama_.clear();
      descartando_ = true;
    }
  }
}

void ServidorModbusRtu::InformarRuido() {
  Informar(TransporteModbus::kRtu, "", ruido_.data(), ruido_.size(), "");
  ruido_.clear();
}

// Answers every whole request at the front of the bytes gathered; false
// when what is there cannot be the start of one.
bool ServidorModbusRtu::Tramitar() {
  while (!trama_.empty()) {
    const Tramitacion t = traductor_->Tramitar(Mapa(), trama_.data(), trama_.size());
    if (t.resultado == ResultadoTrama::kIncompleta) {
      return trama_.size() < MODBUS_RTU_MAX_ADU_LENGTH;
    }
    if (t.resultado == ResultadoTrama::kDefectuosa) return false;
    Anotar(t.resultado);
    Informar(TransporteModbus::kRtu, "", trama_.data(), t.consumidos, t.respuesta);
    if (t.resultado == ResultadoTrama::kAjena) {
      InformarFallo("El esclavo " + std::to_string(trama_[0]) + " no es este (" +
                    std::to_string(esclavo_) + "): no se contesta");
    }
    if (!t.respuesta.empty()) {
      try {
        linea_->Escribir(t.respuesta);
      } catch (const std::exception& e) {
        Fallar(e.what());
      }
    }
    trama_.erase(trama_.begin(), trama_.begin() + static_cast<std::ptrdiff_t>(t.consumidos));
  }
  return true;
}

}  // namespace io
