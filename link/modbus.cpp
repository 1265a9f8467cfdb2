#include "link/modbus.h"

#include <arpa/inet.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "io/error.h"

namespace enlace {

namespace {

constexpr int kPlazoMaximoMs = 3'600'000;
constexpr std::size_t kLargoVisible = 40;

// What the user typed as a message may show it: control characters as
// '?', and not more of it than fits in a message.
std::string Visible(std::string_view texto) {
  std::size_t largo = std::min(texto.size(), kLargoVisible);
  // Never cut a UTF-8 character in two.
  while (largo < texto.size() && largo > 0 &&
         (static_cast<unsigned char>(texto[largo]) & 0xC0) == 0x80) {
    --largo;
  }
  std::string visible(texto.substr(0, largo));
  for (char& c : visible) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return visible;
}

// An IPv4 address in its usual form, as the TCP server takes it: the
// server reads any address that starts with 0 as "every interface", so only
// 0.0.0.0 itself may.
std::optional<std::string> IPv4(std::string_view texto) {
  if (texto.size() > 15) return std::nullopt;
  const std::string copia(texto);
  in_addr a{};
  if (::inet_pton(AF_INET, copia.c_str(), &a) != 1) return std::nullopt;
  if (a.s_addr != 0 && (ntohl(a.s_addr) >> 24) == 0) return std::nullopt;
  char normal[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a, normal, sizeof normal);
  return normal;
}

[[noreturn]] void DireccionNoValida(std::string_view texto) {
  throw io::ErrorMaqueta("La dirección '" + Visible(texto) +
                         "' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)");
}

int PuertoTcp(std::string_view texto) {
  int puerto = 0;
  bool valido = !texto.empty() && texto.size() <= 5;
  for (char c : texto) {
    if (c < '0' || c > '9') valido = false;
    if (valido) puerto = puerto * 10 + (c - '0');
  }
  if (!valido || puerto < 1 || puerto > 65535) {
    throw io::ErrorMaqueta("El puerto '" + Visible(texto) +
                           "' no es válido: debe ser un número entre 1 y 65535");
  }
  return puerto;
}

void Comprobar(const AjustesModbus& a) {
  if (a.protocolo != Protocolo::kHostLink && a.protocolo != Protocolo::kModbusRtu &&
      a.protocolo != Protocolo::kModbusTcp && a.protocolo != Protocolo::kCQM1Simulado) {
    throw io::ErrorMaqueta("Protocolo desconocido");
  }
  if (!IPv4(a.direccion)) DireccionNoValida(a.direccion);
  if (a.puerto < 0 || a.puerto > 65535) {
    throw io::ErrorMaqueta("El puerto " + std::to_string(a.puerto) +
                           " no es válido: debe estar entre 1 y 65535");
  }
  if (a.unidad < 1 || a.unidad > 247) {
    throw io::ErrorMaqueta("La unidad Modbus debe estar entre 1 y 247");
  }
  if (a.esclavo < 1 || a.esclavo > 247) {
    throw io::ErrorMaqueta("El número de esclavo Modbus debe estar entre 1 y 247");
  }
  if (a.velocidad < io::vp2400 || a.velocidad > io::vp19200 || a.paridad < io::tpSinParidad ||
      a.paridad > io::tpEspacio || a.stop < io::bs1 || a.stop > io::bs2) {
    throw io::ErrorMaqueta("La línea de Modbus RTU no es válida");
  }
  if (a.sin_peticiones_ms < 0 || a.sin_peticiones_ms > kPlazoMaximoMs) {
    throw io::ErrorMaqueta("El tiempo sin peticiones debe estar entre 0 y 3600 s");
  }
  if (a.inactividad_ms < 0 || a.inactividad_ms > io::kInactividadMaxima.count()) {
    throw io::ErrorMaqueta(io::kMensajeInactividad);
  }
}

}  // namespace

DireccionTcp LeerDireccionTcp(std::string_view texto) {
  if (texto.empty()) {
    throw io::ErrorMaqueta(
        "Falta el puerto: se espera [DIRECCIÓN:]PUERTO, por ejemplo 5020 o 0.0.0.0:5020");
  }
  DireccionTcp d;
  std::string_view puerto = texto;
  if (const std::size_t dos_puntos = texto.rfind(':'); dos_puntos != std::string_view::npos) {
    const std::string_view direccion = texto.substr(0, dos_puntos);
    puerto = texto.substr(dos_puntos + 1);
    if (direccion.empty()) {
      throw io::ErrorMaqueta("Falta la dirección delante de ':' en '" + Visible(texto) + "'");
    }
    if (puerto.empty()) {
      throw io::ErrorMaqueta("Falta el puerto detrás de ':' en '" + Visible(texto) + "'");
    }
    d.direccion = LeerDireccionIPv4(direccion);
  }
  d.puerto = PuertoTcp(puerto);
  return d;
}

std::string LeerDireccionIPv4(std::string_view texto) {
  if (texto == "localhost") return "127.0.0.1";
  if (std::optional<std::string> normal = IPv4(texto)) return *normal;
  DireccionNoValida(texto);
}

std::vector<std::string> LeerDireccionesFijas(std::string_view texto) {
  std::vector<std::string> direcciones;
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t fin = texto.find_first_of(", \t", i);
    const std::string_view una = texto.substr(i, fin == std::string_view::npos ? fin : fin - i);
    i = fin == std::string_view::npos ? texto.size() : fin + 1;
    if (una.empty()) continue;
    std::optional<std::string> normal = una == "localhost" ? "127.0.0.1" : IPv4(una);
    if (!normal || *normal == "0.0.0.0") {
      throw io::ErrorMaqueta("'" + Visible(una) +
                             "' no es la dirección IPv4 de un autómata, como 192.168.1.10: "
                             "escribe las direcciones fijas separadas por comas");
    }
    if (std::find(direcciones.begin(), direcciones.end(), *normal) != direcciones.end()) continue;
    if (direcciones.size() == kMaximoFijos) {
      throw io::ErrorMaqueta("Como mucho " + std::to_string(kMaximoFijos) + " direcciones fijas");
    }
    direcciones.push_back(std::move(*normal));
  }
  return direcciones;
}

std::string TextoDireccionesFijas(const std::vector<std::string>& direcciones) {
  std::string texto;
  for (const std::string& d : direcciones) texto += (texto.empty() ? "" : ", ") + d;
  return texto;
}

std::string FormatoLinea(const AjustesModbus& a) {
  static constexpr const char* kBaudios[] = {"2400", "9600", "19200"};
  static constexpr char kParidades[] = {'N', 'E', 'O', 'M', 'S'};
  return std::string(kBaudios[a.velocidad]) + " 8" + kParidades[a.paridad] +
         (a.stop == io::bs2 ? "2" : "1");
}

Rotulos RotulosModbus() {
  // The wire addresses, from 0, as OpenPLC and most soft PLCs ask for them;
  // the subtitles name the register that carries the same bits as a word.
  Rotulos r;
  // Cut so that it fits the title box in the bold face.
  r.titulo_entradas = "Entr. Modbus";
  r.subtitulo_entradas = "(Discretas, reg. 0)";
  r.entradas = Numerados<8>("Discreta ");
  r.titulo_salidas = "Salidas Modbus";
  r.subtitulo_salidas = "(Bobinas, reg. 0)";
  r.salidas = Numerados<10>("Bobina ");
  return r;
}

VistaModo VistaModbus(const AjustesModbus& a, int puerto_tcp, const std::string& puerto_serie) {
  VistaModo v;
  if (a.protocolo == Protocolo::kModbusTcp) {
    const std::string puerto = std::to_string(puerto_tcp);
    v.modelo = "Modelo: Modbus TCP";
    v.estado = "Estado: " + a.direccion + ":" + puerto;
    v.puerto = "TCP " + puerto;
  } else {
    v.modelo = "Modelo: Modbus RTU";
    // No comma: the longest ("19200 8O2 esclavo 247") just fits the line.
    v.estado = "Estado: " + FormatoLinea(a) + " esclavo " + std::to_string(a.esclavo);
    v.puerto = puerto_serie;
    v.puerto->resize(std::max<std::size_t>(v.puerto->size(), 10), ' ');
  }
  return v;
}

// The source of Modbus mode: the coils as the PLC last wrote them, the
// detectors into the map at once; nothing here waits for the PLC. It is
// also the polled device of the serving thread: each poll serves for a few
// milliseconds, then compares the PLC's silence with the time-out. A poll
// that raises stops the polling, and its message is handed out once.
class EnlaceModbus::FuenteModbus : public enlace::Fuente, public Sondeado {
 public:
  explicit FuenteModbus(EnlaceModbus& enlace) : enlace_(enlace) {}

  // Window's thread: polls `servidor` from now on, or nothing.
  void Servir(io::ServidorModbus* servidor) {
    {
      std::lock_guard cerrojo(mutex_);
      error_.reset();
    }
    desde_ = std::chrono::steady_clock::now();
    servidor_ = servidor;
    if (servidor_ != nullptr) enlace_.hilo_.Sondear(this);
  }
  // Window's thread: no poll is under way or to come when it returns.
  void Parar() {
    enlace_.hilo_.DejarDeSondear(this);
    enlace_.hilo_.Vaciar();
    servidor_ = nullptr;
  }

  std::optional<Senales> LeerSalidas(const sim::EstadoMaqueta&) override {
    if (servidor_ != nullptr) return servidor_->Salidas();
    return std::nullopt;
  }
  void EscribirDetectores(const Detectores& d) override {
    if (servidor_ != nullptr) servidor_->PonerDetectores(d);
  }
  std::optional<std::string> Error() override {
    std::lock_guard cerrojo(mutex_);
    return std::exchange(error_, std::nullopt);
  }
  // Window's thread, after a pause of the session: what failed meanwhile
  // is forgotten, the PLC's silence counts again from now, and a server
  // dropped from the polls is served again.
  void DescartarError() {
    bool fallido = false;
    {
      std::lock_guard cerrojo(mutex_);
      fallido = error_.has_value();
      error_.reset();
    }
    desde_ = std::chrono::steady_clock::now();
    if (fallido && servidor_ != nullptr) enlace_.hilo_.Sondear(this);
  }
  std::array<sim::Color, 10> ColoresSalidas(const sim::EstadoMaqueta& e) const override {
    return Colorear(e.SalidasLeidas, sim::clRed);
  }
  Rotulos RotulosPaneles(const sim::EstadoMaqueta&) const override { return RotulosModbus(); }

  // Serving thread.
  void Sondeo() override {
    servidor_->Atender(kEsperaServidor);
    const int plazo = enlace_.sin_peticiones_ms_.load();
    const auto desde = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - desde_.load());
    if (plazo > 0 && std::min(servidor_->SinPeticiones(), desde).count() > plazo) {
      throw io::ErrorMaqueta("El autómata no ha enviado ninguna petición Modbus en " +
                             io::TextoSegundos(std::chrono::milliseconds(plazo)));
    }
  }
  void Fallo(const std::string& mensaje) override {
    std::lock_guard cerrojo(mutex_);
    error_ = mensaje;
  }
  bool EsperaActividad() const override { return true; }

 private:
  EnlaceModbus& enlace_;
  // Set on the window's thread only while not polled: Sondear and Vaciar
  // hand it over to the serving thread and back.
  io::ServidorModbus* servidor_ = nullptr;
  std::mutex mutex_;
  std::optional<std::string> error_;
  std::atomic<std::chrono::steady_clock::time_point> desde_{};
};

void EnlaceModbus::DescartarError() {
  fuente_->DescartarError();
}

EnlaceModbus::EnlaceModbus(QObject* contexto, CrearLinea crear_linea, io::ObservadorTramas* tramas)
    : crear_linea_(std::move(crear_linea)),
      tramas_(tramas),
      fuente_(std::make_unique<FuenteModbus>(*this)),
      hilo_(contexto) {}

EnlaceModbus::~EnlaceModbus() {
  hilo_.Detener();
}

void EnlaceModbus::PonerAjustes(const AjustesModbus& ajustes) {
  Comprobar(ajustes);
  if (Sirviendo()) {
    AjustesModbus mismo_servidor = ajustes;
    mismo_servidor.sin_peticiones_ms = ajustes_.sin_peticiones_ms;
    if (!(mismo_servidor == ajustes_)) {
      throw io::ErrorMaqueta("Servidor Modbus en marcha\rNo es posible cambiar\rsus ajustes");
    }
  }
  ajustes_ = ajustes;
  sin_peticiones_ms_ = ajustes.sin_peticiones_ms;
}

std::unique_ptr<io::ServidorModbus> EnlaceModbus::Crear(const AjustesModbus& a,
                                                        io::TPuertoSerie puerto,
                                                        const std::string& dispositivo) const {
  switch (a.protocolo) {
    case Protocolo::kModbusTcp: {
      io::OpcionesModbusTcp opciones;
      opciones.direccion = a.direccion;
      opciones.puerto = a.puerto;
      opciones.unidad = a.unidad;
      opciones.inactividad = std::chrono::milliseconds(a.inactividad_ms);
      opciones.fijos = a.fijos;
      auto servidor = std::make_unique<io::ServidorModbusTcp>(opciones);
      servidor->Observar(tramas_);
      return servidor;
    }
    case Protocolo::kModbusRtu: {
      io::OpcionesModbusRtu opciones = io::OpcionesModbusRtuEn(puerto);
      opciones.linea = io::AjustesDe(puerto, a.velocidad, a.paridad, io::nb8, a.stop);
      if (!dispositivo.empty()) opciones.linea.dispositivo = dispositivo;
      opciones.esclavo = a.esclavo;
      auto servidor = std::make_unique<io::ServidorModbusRtu>(opciones, crear_linea_());
      servidor->Observar(tramas_);
      return servidor;
    }
    case Protocolo::kHostLink:
    case Protocolo::kCQM1Simulado:
      break;
  }
  throw io::ErrorMaqueta("Host Link no es un protocolo Modbus");
}

void EnlaceModbus::Poner(std::unique_ptr<io::ServidorModbus> servidor) {
  Detener();
  servidor_ = std::move(servidor);
  fuente_->Servir(servidor_.get());
}

void EnlaceModbus::Detener() {
  fuente_->Parar();
  servidor_.reset();
}

int EnlaceModbus::PuertoEscucha() const {
  const auto* tcp = dynamic_cast<const io::ServidorModbusTcp*>(servidor_.get());
  return tcp != nullptr ? tcp->Puerto() : 0;
}

Fuente& EnlaceModbus::Fuente() {
  return *fuente_;
}

}  // namespace enlace
