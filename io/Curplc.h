// TCurPLC: Host Link (C-mode) commands to an Omron PLC (CQM1, CPM1, C20H) over
// the port of TCurSerie, on the codec of plc/hostlink.h. One operation per
// command; each one drops whatever is waiting on the line, sends a frame,
// waits for the reply that echoes its unit and header and checks it
// (ComprobarRespuesta). No retry: a failure
// raises ErrorMaqueta and the caller decides. A late reply to an earlier
// command is never taken for the answer to a later one with another header.
//
// Opening wakes the link ("@**") and puts the PLC into ModoPLC; closing first
// cancels forced bits (KC) when this object ever forced one, passing through
// MONITOR when the PLC refuses KC in RUN.
//
// Not thread-safe: one thread at a time may drive an object.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "io/Curserie.h"
#include "plc/hostlink.h"

namespace io {

enum TModoPLC { mpRun, mpMonitor, mpProgram };

// The two characters SC carries for a mode: "03", "02", "00".
std::string CodigoModo(TModoPLC modo);

// Exclusive-or of every character, as two upper-case hexadecimal digits
// (plc::Fcs).
inline std::string CalcularFCS(const std::string& texto) {
  return plc::Fcs(texto);
}

// An answer whose end code is not "00": the PLC understood the command and
// refused it. Codigo() is the end code, "01" for example.
class ErrorRechazo : public ErrorMaqueta {
 public:
  ErrorRechazo(const std::string& mensaje, std::string codigo)
      : ErrorMaqueta(mensaje), codigo_(std::move(codigo)) {}
  const std::string& Codigo() const { return codigo_; }

 private:
  std::string codigo_;
};

// plc::ComprobarRespuesta, its failures raised: "El PLC no contesta",
// "Error de Trama" and "Error en la comunicación" as ErrorMaqueta, a refusal
// ("El PLC rechaza la orden WR (código 01: ...)") as ErrorRechazo. Returns
// the data.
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
  // Why the last Abrir left the link closed though the port opened: the
  // port, its line and what came back instead of the answer to SC, in one
  // Spanish sentence ("COM2 (/dev/ttyS1), 9600 baudios 7E2: el autómata no
  // contestó en 200 ms."); empty when it opened or the port did not.
  const std::string& FalloConexion() const { return fallo_conexion_; }

  // Never raises; Conectado() is true only when the PLC answered the SC.
  void Abrir() override;
  // Cancels forcing first when Forzado and the port is open. A PLC in RUN
  // refuses KC (end code 01): it is then put into MONITOR, KC is sent again,
  // and RUN is put back. Failures there are swallowed; ends closed in every
  // case.
  void Cerrar() override;

  // Drops any input waiting, sends "@00" + cabecera + datos + FCS + "*" + CR
  // + CR and waits for the reply: the first line that echoes "@00" and the
  // header. Other lines that come meanwhile are skipped. The reply must end
  // within Espera, plus the time the command and the longest frame
  // (plc::kLongitudMaximaTrama) take on the wire; no character may take longer
  // than Espera. When no reply came, the last other line is checked in its
  // place ("Error de Trama"), or "El PLC no contesta" is raised.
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
  std::string DescribirLinea() const;
  static std::string CausaFallo(const std::string& mensaje, int espera_ms);
  std::string RecibirRespuesta(const std::string& cabecera, Instante limite);
  void CancelarForzadoAunqueEsteEnRun();

  TModoPLC modo_ = mpMonitor;
  bool forzado_ = false;
  std::string fallo_conexion_;
};

}  // namespace io
