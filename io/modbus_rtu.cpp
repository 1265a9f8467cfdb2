// Modbus RTU: one thread reads the line byte by byte and hands what it has
// gathered to libmodbus after every byte, so that a request is answered as
// soon as its last byte is in; a pause ends whatever was arriving.
#include <system_error>

#include "io/error.h"
#include "io/modbus_mapa.h"

namespace io {

namespace {

// How often an idle line is left to see whether the server must stop.
constexpr int kPasoMs = 50;
// A pause this long between two bytes ends a frame. Far above the 3.5
// characters of the protocol, because USB adapters deliver in bursts.
constexpr int kSilencioMs = 50;

}  // namespace

ServidorModbusRtu::ServidorModbusRtu(const OpcionesModbusRtu& opciones,
                                     std::unique_ptr<LineaSerie> linea)
    : linea_(std::move(linea)) {
  if (opciones.esclavo < 1 || opciones.esclavo > 247) {
    throw ErrorMaqueta("El número de esclavo Modbus debe estar entre 1 y 247");
  }
  traductor_ = std::make_unique<TraductorModbus>(TransporteModbus::kRtu, opciones.esclavo);
  linea_->Abrir(opciones.linea);
  try {
    hilo_ = std::thread(&ServidorModbusRtu::Servir, this);
  } catch (const std::system_error&) {
    linea_->Cerrar();
    throw ErrorMaqueta("No se pudo arrancar el servidor Modbus");
  }
}

ServidorModbusRtu::~ServidorModbusRtu() {
  parar_ = true;
  hilo_.join();
  linea_->Cerrar();
}

void ServidorModbusRtu::Servir() {
  std::vector<std::uint8_t> trama;
  try {
    while (!parar_) {
      const std::optional<char> c = linea_->LeerByte(trama.empty() ? kPasoMs : kSilencioMs);
      if (!c) {
        // A pause in the middle of a frame: it will never be completed.
        if (!trama.empty()) Anotar(ResultadoTrama::kDefectuosa);
        trama.clear();
        continue;
      }
      trama.push_back(static_cast<std::uint8_t>(*c));
      if (!Tramitar(trama)) {
        Anotar(ResultadoTrama::kDefectuosa);
        trama.clear();
        DescartarHastaSilencio();
      }
    }
  } catch (const std::exception& e) {
    Fallar(e.what());
  }
}

// Answers every whole request at the front of `trama`; false when what is
// there cannot be the start of one.
bool ServidorModbusRtu::Tramitar(std::vector<std::uint8_t>& trama) {
  while (!trama.empty()) {
    const Tramitacion t = traductor_->Tramitar(Mapa(), trama.data(), trama.size());
    if (t.resultado == ResultadoTrama::kIncompleta) {
      return trama.size() < MODBUS_RTU_MAX_ADU_LENGTH;
    }
    if (t.resultado == ResultadoTrama::kDefectuosa) return false;
    Anotar(t.resultado);
    if (!t.respuesta.empty()) linea_->Escribir(t.respuesta);
    trama.erase(trama.begin(), trama.begin() + static_cast<std::ptrdiff_t>(t.consumidos));
  }
  return true;
}

// After a bad frame the rest of it may still be arriving: nothing is taken
// for the start of a request until the line has been quiet.
void ServidorModbusRtu::DescartarHastaSilencio() {
  while (!parar_ && linea_->LeerByte(kSilencioMs)) {
  }
}

}  // namespace io
