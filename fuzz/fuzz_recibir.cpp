// Recibir and the Host Link layer fed by an arbitrary byte stream: a stand-in
// for the serial line hands out the fuzz data byte by byte and then times
// out. Its clock moves a millisecond a byte (about one character at 9600
// baud), so the deadlines fall where the data says, the same on every run. Lines stay bounded and
// never hold a CR; every transaction ends in data or an ErrorMaqueta.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "io/Curplc.h"

namespace {

class LineaDeDatos : public io::LineaSerie {
 public:
  LineaDeDatos(const std::uint8_t* datos, std::size_t n) : datos_(datos), n_(n) {}
  void Abrir(const io::AjustesLinea&) override {}
  void Escribir(std::string_view) override {}
  std::optional<char> LeerByte(int) override {
    if (i_ >= n_) return std::nullopt;
    return static_cast<char>(datos_[i_++]);
  }
  void Cerrar() noexcept override {}
  std::chrono::steady_clock::time_point Ahora() const override {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(i_);
  }
  bool Agotada() const { return i_ >= n_; }

 private:
  const std::uint8_t* datos_;
  std::size_t n_;
  std::size_t i_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  if (n == 0) return 0;
  // The first byte chooses: lines through TCurSerie, or PLC transactions.
  const bool transacciones = datos[0] & 1;
  auto linea = std::make_unique<LineaDeDatos>(datos + 1, n - 1);
  LineaDeDatos& fuente = *linea;
  io::TCurPLC plc(std::move(linea));
  plc.TCurSerie::Abrir();
  if (!plc.Conectado()) std::abort();
  while (!fuente.Agotada()) {
    if (transacciones) {
      try {
        plc.LeerCanal("0100");
      } catch (const io::ErrorMaqueta&) {
      }
      continue;
    }
    std::string s;
    plc.Recibir(s);
    if (s.size() > io::kLongitudMaximaLinea || s.find('\r') != std::string::npos) std::abort();
  }
  return 0;
}
