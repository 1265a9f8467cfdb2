#include "io/Curplc.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>

#include "io/espera.h"

namespace io {

namespace {

// Integer in upper-case hexadecimal, at least four digits, never cut.
std::string Hex4(int valor) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%04X", static_cast<unsigned>(valor));
  return texto;
}

bool LlevaCodigoFin(std::string_view orden) {
  for (std::string_view c : {"RR", "WR", "KS", "KR", "KC", "SC", "MM"}) {
    if (orden == c) return true;
  }
  return false;
}

}  // namespace

std::string CodigoModo(TModoPLC modo) {
  switch (modo) {
    case mpRun:
      return "03";
    case mpProgram:
      return "00";
    case mpMonitor:
      break;
  }
  return "02";
}

std::string CalcularFCS(const std::string& texto) {
  unsigned char fcs = 0;
  for (char c : texto) fcs ^= static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", fcs);
  return hex;
}

std::string SignificadoCodigoFin(const std::string& codigo) {
  static constexpr struct {
    const char* codigo;
    const char* significado;
  } kCodigos[] = {
      {"00", "fin normal"},
      {"01", "no ejecutable en modo RUN"},
      {"02", "no ejecutable en modo MONITOR"},
      {"03", "memoria de usuario protegida contra escritura"},
      {"04", "dirección fuera de rango"},
      {"13", "error de FCS"},
      {"14", "error de formato"},
      {"15", "dato de entrada fuera de rango o no BCD"},
      {"16", "orden no admitida"},
      {"18", "error de longitud de trama"},
      {"19", "no ejecutable"},
      {"23", "memoria de usuario protegida"},
      {"A3", "abortada por error de FCS en los datos enviados"},
      {"A4", "abortada por error de formato en los datos enviados"},
      {"A5", "abortada por error de número de entrada en los datos enviados"},
      {"A8", "abortada por error de longitud de trama en los datos enviados"},
  };
  for (const auto& c : kCodigos) {
    if (codigo == c.codigo) return c.significado;
  }
  return "código desconocido";
}

bool RespondeA(const std::string& cabecera, const std::string& linea) {
  return linea.size() >= 5 && cabecera.size() >= 2 && linea.compare(0, 3, "@00") == 0 &&
         linea.compare(3, 2, cabecera, 0, 2) == 0;
}

std::string ComprobarRespuesta(const std::string& cabecera, const std::string& respuesta) {
  const std::size_t n = respuesta.size();
  if (n < 10) throw ErrorMaqueta("El PLC no contesta");
  if (!RespondeA(cabecera, respuesta) || respuesta[n - 1] != '*') {
    throw ErrorMaqueta("Error de Trama");
  }
  if (CalcularFCS(respuesta.substr(0, n - 3)) != respuesta.substr(n - 3, 2)) {
    throw ErrorMaqueta("Error en la comunicación");
  }
  const std::string orden = cabecera.substr(0, 2);
  const std::string codigo = respuesta.substr(5, 2);
  if (LlevaCodigoFin(orden) && codigo != "00") {
    throw ErrorRechazo("El PLC rechaza la orden " + orden + " (código " + codigo + ": " +
                           SignificadoCodigoFin(codigo) + ")",
                       codigo);
  }
  return respuesta.substr(7, n - 10);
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
  TCurSerie::Abrir();
  try {
    Enviar("@**");
    Dormir(200);
    std::string respuesta;
    ComandoPLC("SC", CodigoModo(modo_), respuesta);
    Dormir(200);
  } catch (const std::exception&) {
    Cerrar();
  }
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
  const std::string cuerpo = "@00" + cabecera + datos;
  const std::string trama = cuerpo + CalcularFCS(cuerpo) + "*\r";
  // A late reply to an earlier command may be waiting: it answers nothing
  // now.
  Descartar();
  Enviar(trama);
  // Enviar returns once the driver has the bytes, not once they are out.
  const int plazo =
      TiempoEnLinea(trama.size() + 1) + Espera() + TiempoEnLinea(kLongitudMaximaTrama);
  respuesta = RecibirRespuesta(cabecera,
                               std::chrono::steady_clock::now() + std::chrono::milliseconds(plazo));
  respuesta = ComprobarRespuesta(cabecera, respuesta);
}

std::string TCurPLC::RecibirRespuesta(const std::string& cabecera, Instante limite) {
  std::string otra;
  std::string linea;
  while (RecibirHasta(linea, limite)) {
    if (RespondeA(cabecera, linea)) return linea;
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
  ComandoPLC("WR", Hex4(canal) + Hex4(valor), respuesta);
}

void TCurPLC::Forzar(const char* cabecera, int canal, const std::string& bit) {
  std::string respuesta;
  ComandoPLC(cabecera, Hex4(canal) + bit, respuesta);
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
  modelo = "No es CQM1 ni CPM1 ni C20H";
  std::string datos;
  ComandoPLC("MM", "", datos);
  if (datos == "11") {
    modelo = "CQM1/CPM1";
  } else if (datos == "12") {
    modelo = "C20H";
  }
}

bool TCurPLC::PruebaComunicacion() {
  std::string datos;
  ComandoPLC("TS", "0000123456789abcdef", datos);
  return datos == "00123456789abcdef";
}

}  // namespace io
