#include "io/Curplc.h"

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

std::string ComprobarRespuesta(const std::string& cabecera, const std::string& respuesta) {
  const std::size_t n = respuesta.size();
  if (n < 10) throw ErrorMaqueta("El PLC no contesta");
  if (respuesta.compare(0, 3, "@00") != 0 || respuesta[n - 1] != '*') {
    throw ErrorMaqueta("Error de Trama");
  }
  if (CalcularFCS(respuesta.substr(0, n - 3)) != respuesta.substr(n - 3, 2)) {
    throw ErrorMaqueta("Error en la comunicación");
  }
  const std::string orden = cabecera.substr(0, 2);
  const std::string codigo = respuesta.substr(5, 2);
  if (LlevaCodigoFin(orden) && codigo != "00") {
    throw ErrorMaqueta("El PLC rechaza la orden " + orden + " (código " + codigo + ": " +
                       SignificadoCodigoFin(codigo) + ")");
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
    // The port may be half open or gone; closing must succeed all the same.
    try {
      CancelarForzado();
    } catch (const std::exception&) {
    }
  }
  TCurSerie::Cerrar();
}

void TCurPLC::ComandoPLC(const std::string& cabecera, const std::string& datos,
                         std::string& respuesta) {
  const std::string trama = "@00" + cabecera + datos;
  Enviar(trama + CalcularFCS(trama) + "*\r");
  Recibir(respuesta);
  respuesta = ComprobarRespuesta(cabecera, respuesta);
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
