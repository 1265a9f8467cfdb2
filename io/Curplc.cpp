#include "io/Curplc.h"

#include <chrono>
#include <exception>

#include "io/espera.h"

namespace io {

namespace {

plc::ModoPLC ModoDelPLC(TModoPLC modo) {
  switch (modo) {
    case mpRun:
      return plc::ModoPLC::kRun;
    case mpProgram:
      return plc::ModoPLC::kProgram;
    case mpMonitor:
      break;
  }
  return plc::ModoPLC::kMonitor;
}

}  // namespace

std::string CodigoModo(TModoPLC modo) {
  return std::string(plc::CodigoModo(ModoDelPLC(modo)));
}

std::string ComprobarRespuesta(const std::string& cabecera, const std::string& respuesta) {
  plc::RespuestaComprobada r = plc::ComprobarRespuesta(cabecera, respuesta);
  if (r.fallo == plc::FalloRespuesta::kRechazo) throw ErrorRechazo(r.mensaje, r.codigo);
  if (!r.Valida()) throw ErrorMaqueta(r.mensaje);
  return std::move(r.datos);
}

TCurPLC::TCurPLC(std::unique_ptr<LineaSerie> linea) : TCurSerie(std::move(linea)) {
  SetVelocidad(vp9600);
  SetParidad(tpPar);
  SetNBits(nb7);
  SetNBitsStop(bs2);
}

TCurPLC::~TCurPLC() {
  TCurPLC::Cerrar();
}

void TCurPLC::SetModoPLC(TModoPLC valor) {
  if (valor == modo_) return;
  if (Conectado()) {
    std::string respuesta;
    ComandoPLC("SC", CodigoModo(valor), respuesta);
  }
  modo_ = valor;
}

void TCurPLC::Abrir() {
  if (Conectado()) return;
  fallo_conexion_.clear();
  TCurSerie::Abrir();
  if (!Conectado()) return;
  try {
    Enviar("@**");
    Dormir(200);
    std::string respuesta;
    ComandoPLC("SC", CodigoModo(modo_), respuesta);
    Dormir(200);
  } catch (const std::exception& error) {
    fallo_conexion_ = DescribirLinea() + ": " + CausaFallo(error.what(), Espera()) + ".";
    Cerrar();
  }
}

// The port and its line as a user checks them against the PLC's.
std::string TCurPLC::DescribirLinea() const {
  static const char* const kVelocidades[] = {"2400", "9600", "19200"};
  static const char kParidades[] = {'N', 'E', 'O', 'M', 'S'};
  const std::string nombre = NombreLinea();
  const std::string puerto = !nombre.empty() ? nombre
                             : Dispositivo().empty()
                                 ? "COM" + std::to_string(PuertoSerie() + 1) + " (" + Ruta() + ")"
                                 : Ruta();
  return puerto + ", " + kVelocidades[Velocidad()] + " baudios " + std::to_string(NBits() + 5) +
         kParidades[Paridad()] + std::to_string(NBitsStop() + 1);
}

// What a failed SC says about the line, and what to look at.
std::string TCurPLC::CausaFallo(const std::string& mensaje, int espera_ms) {
  if (mensaje == "El PLC no contesta") {
    return "el autómata no contestó en " + std::to_string(espera_ms) +
           " ms; comprueba que está encendido, el cable y el puerto elegido";
  }
  if (mensaje == "Error de Trama") {
    return "lo que llegó no es una respuesta del autómata; comprueba que la velocidad y el "
           "formato de la línea son los del autómata";
  }
  if (mensaje == "Error en la comunicación") {
    return "la respuesta llegó con el FCS mal: ruido en el cable, o el autómata usa otra "
           "paridad o velocidad";
  }
  return mensaje;
}

void TCurPLC::Cerrar() {
  if (forzado_) {
    // The port may be half open or gone (nothing is written then); closing
    // must succeed all the same.
    try {
      CancelarForzadoAunqueEsteEnRun();
    } catch (const std::exception&) {
    }
  }
  TCurSerie::Cerrar();
}

// Forced bits left behind would keep the student's program seeing frozen
// detectors. A PLC in RUN refuses KC with end code 01, so it goes through
// MONITOR for the cancel and then back to RUN, where it was.
void TCurPLC::CancelarForzadoAunqueEsteEnRun() {
  try {
    CancelarForzado();
    return;
  } catch (const ErrorRechazo& rechazo) {
    if (rechazo.Codigo() != "01") throw;
  }
  std::string respuesta;
  ComandoPLC("SC", CodigoModo(mpMonitor), respuesta);
  try {
    CancelarForzado();
  } catch (const std::exception&) {
    ComandoPLC("SC", CodigoModo(mpRun), respuesta);
    throw;
  }
  ComandoPLC("SC", CodigoModo(mpRun), respuesta);
}

void TCurPLC::ComandoPLC(const std::string& cabecera, const std::string& datos,
                         std::string& respuesta) {
  const std::string trama = plc::TramaOrden(cabecera, datos) + '\r';
  // A late reply to an earlier command may be waiting: it answers nothing
  // now.
  Descartar();
  Enviar(trama);
  // Enviar returns once the driver has the bytes, not once they are out.
  const int plazo =
      TiempoEnLinea(trama.size() + 1) + Espera() + TiempoEnLinea(plc::kLongitudMaximaTrama);
  respuesta = RecibirRespuesta(cabecera, Ahora() + std::chrono::milliseconds(plazo));
  // A line that sends back what it is sent (a loopback plug, a cable with TX
  // tied to RX) passes the header and FCS checks: the command's own
  // characters would then be read as an end code ("RR" of channel 0100 as
  // code 01). Said as what it is, unless the echo reads as a good reply
  // (TS is answered with its own text, SC00 with "@00SC00"), which it then
  // cannot be told from.
  if (respuesta + '\r' == trama && !plc::ComprobarRespuesta(cabecera, respuesta).Valida()) {
    throw ErrorMaqueta("La línea devuelve lo que se envía: " + respuesta +
                       "\rQuita el conector de prueba (TX unido a RX) o revisa el cable: tiene "
                       "que ser el cable Host Link del autómata");
  }
  respuesta = ComprobarRespuesta(cabecera, respuesta);
}

std::string TCurPLC::RecibirRespuesta(const std::string& cabecera, Instante limite) {
  std::string otra;
  std::string linea;
  while (RecibirHasta(linea, limite)) {
    if (plc::RespondeA(cabecera, linea)) return linea;
    if (!linea.empty()) otra = linea;
  }
  return otra;
}

int TCurPLC::LeerCanal(const std::string& canal) {
  std::string datos;
  ComandoPLC("RR", canal + "0001", datos);
  return ConvertirHex(datos);
}

void TCurPLC::EscribirCanal(int canal, int valor) {
  std::string respuesta;
  ComandoPLC("WR", plc::Hex4(canal) + plc::Hex4(valor), respuesta);
}

void TCurPLC::Forzar(const char* cabecera, int canal, const std::string& bit) {
  std::string respuesta;
  ComandoPLC(cabecera, plc::Hex4(canal) + bit, respuesta);
  forzado_ = true;
}

void TCurPLC::ForzarSet(int canal, const std::string& bit) {
  Forzar("KSCIO ", canal, bit);
}

void TCurPLC::ForzarReset(int canal, const std::string& bit) {
  Forzar("KRCIO ", canal, bit);
}

void TCurPLC::CancelarForzado() {
  if (!Conectado()) return;
  std::string respuesta;
  ComandoPLC("KC", "", respuesta);
}

void TCurPLC::LeerModelo(std::string& modelo) {
  modelo = plc::kModeloNoAdmitido;
  std::string datos;
  ComandoPLC("MM", "", datos);
  if (plc::ModeloAdmitido(datos)) modelo = plc::NombreModelo(datos);
}

bool TCurPLC::PruebaComunicacion() {
  std::string datos;
  ComandoPLC("TS", "0000123456789abcdef", datos);
  return datos == "00123456789abcdef";
}

}  // namespace io
