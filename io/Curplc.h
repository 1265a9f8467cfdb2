// TCurPLC: Host Link (C-mode) commands to an Omron PLC (CQM1, CPM1, C20H) over
// the port of TCurSerie. One operation per command; each one sends a frame,
// reads one reply line and checks it (ComprobarRespuesta). No retry, no
// resynchronisation: a failure raises ErrorMaqueta and the caller decides.
//
// Opening wakes the link ("@**") and puts the PLC into ModoPLC; closing first
// cancels forced bits (KC) when this object ever forced one.
#pragma once

#include <memory>
#include <string>

#include "io/Curserie.h"

namespace io {

enum TModoPLC { mpRun, mpMonitor, mpProgram };

// The two characters SC carries for a mode: "03", "02", "00".
std::string CodigoModo(TModoPLC modo);

// Exclusive-or of every character, as two upper-case hexadecimal digits.
std::string CalcularFCS(const std::string& texto);

// Spanish meaning of a Host Link end code ("01" -> "no ejecutable en modo
// RUN"); "código desconocido" for codes outside the table.
std::string SignificadoCodigoFin(const std::string& codigo);

// The checks of one reply line (without its CR) to the command with header
// `cabecera` ("RR", "KSCIO ", ...). Returns the data: the reply less "@00",
// header, end code, FCS and "*". Raises, in this order of checks:
//   fewer than 10 characters          "El PLC no contesta"
//   not "@00..." or not "...*"         "Error de Trama"
//   FCS wrong                          "Error en la comunicación"
//   RR WR KS KR KC SC MM, end code not "00":
//     "El PLC rechaza la orden WR (código 01: no ejecutable en modo RUN)"
// TS has no end code: its echo is returned from the 8th character on.
std::string ComprobarRespuesta(const std::string& cabecera, const std::string& respuesta);

class TCurPLC : public TCurSerie {
 public:
  // Line 9600 baud, 7 data bits, even parity, 2 stop bits; ModoPLC mpMonitor.
  explicit TCurPLC(std::unique_ptr<LineaSerie> linea = CrearLineaTermios());
  ~TCurPLC() override;

  static std::string CalcularFCS(const std::string& texto) { return io::CalcularFCS(texto); }

  TModoPLC ModoPLC() const { return modo_; }
  // Sends SC when open and the mode differs; if it fails the mode stays.
  void SetModoPLC(TModoPLC valor);
  // True from the first answered KS or KR on, for the life of the object.
  bool Forzado() const { return forzado_; }

  // Never raises; Conectado() is true only when the PLC answered the SC.
  void Abrir() override;
  // Cancels forcing first when Forzado (a failure there is swallowed); ends
  // closed in every case.
  void Cerrar() override;

  // Sends "@00" + cabecera + datos + FCS + "*" + CR + CR and reads the reply;
  // `respuesta` holds the whole reply line while the checks run and the data
  // once they pass.
  void ComandoPLC(const std::string& cabecera, const std::string& datos, std::string& respuesta);
  // One word of the channel (four decimal digits, as typed).
  int LeerCanal(const std::string& canal);
  void EscribirCanal(int canal, int valor);
  // `bit` is two digits, "00" to "15".
  void ForzarSet(int canal, const std::string& bit);
  void ForzarReset(int canal, const std::string& bit);
  // KC, answered and checked; nothing when the port is closed.
  void CancelarForzado();
  // "CQM1/CPM1", "C20H" or "No es CQM1 ni CPM1 ni C20H".
  void LeerModelo(std::string& modelo);
  bool PruebaComunicacion();

 private:
  void Forzar(const char* cabecera, int canal, const std::string& bit);

  TModoPLC modo_ = mpMonitor;
  bool forzado_ = false;
};

}  // namespace io
