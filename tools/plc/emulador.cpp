#include "tools/plc/emulador.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "io/linea_serie.h"

namespace plc {

namespace {

[[noreturn]] void Fallo(const std::string& que) {
  throw std::runtime_error(que + ": " + std::strerror(errno));
}

// The line settings of `baudios` and `formato`; 8N1 for a format that is
// not one.
io::AjustesLinea Ajustes(int baudios, const std::string& formato) {
  io::AjustesLinea ajustes;
  ajustes.baudios = baudios;
  ajustes.lectura_espera_byte = true;
  if (FormatoValido(formato)) {
    ajustes.bits_datos = formato[0] - '0';
    ajustes.paridad = formato[1] == 'E'   ? io::ParidadLinea::kPar
                      : formato[1] == 'O' ? io::ParidadLinea::kImpar
                                          : io::ParidadLinea::kNinguna;
    ajustes.bits_stop = formato[2] - '0';
  }
  return ajustes;
}

void ConfigurarLinea(int fd, const std::string& ruta, int baudios, const std::string& formato) {
  if (!io::ConfigurarTerminal(fd, Ajustes(baudios, formato))) {
    Fallo(ruta + ": no se pudo configurar la línea");
  }
}

}  // namespace

bool FormatoValido(const std::string& formato) {
  return formato.size() == 3 && formato[0] >= '5' && formato[0] <= '8' &&
         std::string_view("NEO").find(formato[1]) != std::string_view::npos &&
         (formato[2] == '1' || formato[2] == '2');
}

std::chrono::nanoseconds TiempoDeCaracter(int baudios, const std::string& formato) {
  if (baudios <= 0 || !FormatoValido(formato)) return std::chrono::nanoseconds(0);
  const int bits = 1 + (formato[0] - '0') + (formato[1] == 'N' ? 0 : 1) + (formato[2] - '0');
  return std::chrono::nanoseconds(static_cast<std::int64_t>(bits) * 1000000000 / baudios);
}

EmuladorPLC::EmuladorPLC(const OpcionesEmulador& opciones)
    : guardar_recibido_(opciones.guardar_recibido),
      receptor_(opciones.formato.empty() || opciones.formato[0] == '7',
                std::chrono::milliseconds(opciones.silencio_ms)) {
  if (opciones.ritmo_de_linea && opciones.dispositivo.empty()) {
    caracter_ = TiempoDeCaracter(opciones.baudios, opciones.formato);
  }
  const bool con_ritmo = caracter_.count() > 0;
  ciclo_ = std::chrono::milliseconds(opciones.ciclo_ms >= 0 ? opciones.ciclo_ms
                                     : con_ritmo            ? 10
                                                            : 0);
  ciclo_pedido_ = opciones.ciclo_ms;
  cqm1_.PonerCiclo(CicloConPrograma());
  plc_.PonerModelo(opciones.modelo);
  cqm1_.PonerModo(opciones.modo);
  if (::pipe2(despertador_, O_CLOEXEC | O_NONBLOCK) != 0) Fallo("pipe");
  try {
    if (opciones.dispositivo.empty()) {
      AbrirPseudoterminal();
    } else {
      AbrirDispositivo(opciones);
    }
  } catch (...) {
    for (int fd : {fd_, avisos_, despertador_[0], despertador_[1]}) {
      if (fd >= 0) ::close(fd);
    }
    throw;
  }
  hilo_ = std::thread(&EmuladorPLC::Servir, this);
}

EmuladorPLC::~EmuladorPLC() {
  parar_ = true;
  Despertar();
  hilo_.join();
  for (int fd : {fd_, avisos_, despertador_[0], despertador_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void EmuladorPLC::AbrirPseudoterminal() {
  fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) Fallo("posix_openpt");
  if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) Fallo("grantpt");
  char nombre[128];
  if (::ptsname_r(fd_, nombre, sizeof nombre) != 0) Fallo("ptsname");
  ruta_ = nombre;
  // Raw from the start: no echo, no line editing, before any client comes.
  // The settings stay with the terminal once this descriptor is closed.
  const int esclavo = ::open(nombre, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (esclavo < 0) Fallo(ruta_);
  try {
    ConfigurarLinea(esclavo, ruta_, 9600, "8N1");
  } catch (...) {
    ::close(esclavo);
    throw;
  }
  ::close(esclavo);
  if (::fcntl(fd_, F_SETFL, O_NONBLOCK) != 0) Fallo("fcntl");
  pseudoterminal_ = true;
  // Without a client the master only reports a hang-up, so the thread waits
  // for the slave to be opened instead of reading; without inotify it looks
  // every 50 ms.
  avisos_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (avisos_ >= 0 && ::inotify_add_watch(avisos_, nombre, IN_OPEN) < 0) {
    ::close(avisos_);
    avisos_ = -1;
  }
}

void EmuladorPLC::AbrirDispositivo(const OpcionesEmulador& opciones) {
  ruta_ = opciones.dispositivo;
  fd_ = ::open(ruta_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) Fallo(ruta_);
  const int banderas = ::fcntl(fd_, F_GETFL);
  if (banderas < 0 || ::fcntl(fd_, F_SETFL, banderas & ~O_NONBLOCK) != 0) Fallo(ruta_);
  ConfigurarLinea(fd_, ruta_, opciones.baudios, opciones.formato);
  hay_cliente_ = true;  // a real line is always there
}

void EmuladorPLC::Servir() {
  for (;;) {
    const auto ahora = Reloj::now();
    receptor_.Caducar(ahora);
    // The scans due by now, then the commands that came meanwhile; without
    // a program running each command waits a scan of its own.
    bool escaneado = false;
    {
      std::lock_guard<std::mutex> cerrojo(mutex_);
      const std::uint64_t antes = cqm1_.Ciclos();
      cqm1_.Avanzar(Milisegundos(ahora));
      escaneado = cqm1_.Ciclos() != antes;
      if (escaneado) AnotarCambios(ahora);
      en_marcha_ = cqm1_.EnMarcha();
    }
    if (!en_marcha_ || escaneado) AtenderOrdenes(ahora);
    EnviarPendiente(ahora);
    EmitirTraza();
    timespec espera{};
    timespec* plazo = nullptr;
    std::optional<Reloj::time_point> proximo = ProximoPlazo();
    if (!hay_cliente_ && avisos_ < 0) {
      const auto mirar = ahora + std::chrono::milliseconds(50);
      if (!proximo || *proximo > mirar) proximo = mirar;
    }
    if (proximo) {
      const auto ns = std::max<std::int64_t>(
          0, std::chrono::duration_cast<std::chrono::nanoseconds>(*proximo - ahora).count());
      espera.tv_sec = static_cast<time_t>(ns / 1000000000);
      espera.tv_nsec = static_cast<long>(ns % 1000000000);
      plazo = &espera;
    }
    pollfd p[3] = {
        {hay_cliente_ ? fd_ : -1, POLLIN, 0}, {despertador_[0], POLLIN, 0}, {avisos_, POLLIN, 0}};
    if (::ppoll(p, 3, plazo, nullptr) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents != 0) VaciarDespertador();
    if (parar_) return;
    if (p[2].revents != 0) DescartarAvisos();
    if (!hay_cliente_) {
      ComprobarCliente();
      continue;
    }
    if (p[0].revents == 0 || Leer(Reloj::now())) continue;
    if (pseudoterminal_) {
      ClienteSeFue();
    } else if (!DormirInterrumpible(50)) {
      return;  // the device went away: look again later, or stop
    }
  }
}

// One read; false when the other end is gone.
bool EmuladorPLC::Leer(Reloj::time_point ahora, std::size_t maximo) {
  char bloque[256];
  const ssize_t n = ::read(fd_, bloque, std::min(maximo, sizeof bloque));
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    if (guardar_recibido_) recibido_.append(bloque, static_cast<std::size_t>(n));
  }
  llegada_.notify_all();
  for (ssize_t i = 0; i < n; ++i) {
    // On a paced line each byte finishes arriving one character time after
    // the one before it, or after it was written.
    auto t = ahora;
    if (caracter_.count() > 0) {
      t = std::max(ahora, recepcion_libre_) + caracter_;
      recepcion_libre_ = t;
    }
    if (auto linea = receptor_.Byte(bloque[i], t)) {
      peticiones_.push_back({std::move(*linea), t, cliente_});
    }
  }
  return true;
}

std::int64_t EmuladorPLC::Milisegundos(Reloj::time_point t) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t - inicio_).count();
}

// Every command is carried out; its reply goes only to the client that
// sent it, if that client still holds the line. Without a program running
// each command waits a scan; with one, the scan just run was its wait.
void EmuladorPLC::AtenderOrdenes(Reloj::time_point ahora) {
  const auto espera = en_marcha_ ? std::chrono::milliseconds(0) : ciclo_;
  while (!peticiones_.empty() && peticiones_.front().llegada + espera <= ahora) {
    const Peticion orden = std::move(peticiones_.front());
    peticiones_.pop_front();
    std::string bytes;
    int retardo = 0;
    {
      std::lock_guard<std::mutex> cerrojo(mutex_);
      bytes = BytesRespuesta(cqm1_.Atender(orden.linea), fallas_);
      retardo = fallas_.retardo_ms;
      SincronizarModo();
      AnotarCambios(ahora);
    }
    if (bytes.empty() || !hay_cliente_ || orden.cliente != cliente_) continue;
    envios_.push_back(
        {std::move(bytes), ahora + std::chrono::milliseconds(retardo), orden.cliente});
  }
}

// Replies leave one after another. On a paced line byte k of a reply is
// written when it would have finished arriving, k + 1 character times
// after the reply started.
void EmuladorPLC::EnviarPendiente(Reloj::time_point ahora) {
  while (!envios_.empty()) {
    Envio& envio = envios_.front();
    if (!hay_cliente_ || envio.cliente != cliente_) {
      envios_.pop_front();
      continue;
    }
    if (envio.hechos == 0) envio.desde = std::max(envio.desde, emision_libre_);
    if (ahora < envio.desde) return;
    std::size_t debidos = envio.bytes.size();
    if (caracter_.count() > 0) {
      debidos = std::min<std::size_t>(debidos,
                                      static_cast<std::size_t>((ahora - envio.desde) / caracter_));
    }
    if (debidos > envio.hechos) {
      Escribir(envio.bytes.substr(envio.hechos, debidos - envio.hechos));
      envio.hechos = debidos;
    }
    if (envio.hechos < envio.bytes.size()) return;
    emision_libre_ = envio.desde + caracter_ * static_cast<std::int64_t>(envio.bytes.size());
    envios_.pop_front();
  }
}

std::optional<EmuladorPLC::Reloj::time_point> EmuladorPLC::ProximoPlazo() const {
  std::optional<Reloj::time_point> plazo = receptor_.Caducidad();
  const auto antes = [&plazo](Reloj::time_point t) {
    if (!plazo || t < *plazo) plazo = t;
  };
  if (en_marcha_) {
    if (const auto ms = cqm1_.ProximoCiclo()) antes(inicio_ + std::chrono::milliseconds(*ms));
  } else if (!peticiones_.empty()) {
    antes(peticiones_.front().llegada + ciclo_);
  }
  if (!envios_.empty()) {
    const Envio& e = envios_.front();
    const auto desde = e.hechos == 0 ? std::max(e.desde, emision_libre_) : e.desde;
    antes(desde + caracter_ * static_cast<std::int64_t>(e.hechos + (caracter_.count() > 0)));
  }
  return plazo;
}

// With no client the master reports a hang-up; once a client opens the
// slave, it no longer does. What a vanished client left unread is still
// read, and carried out, but never answered. Only the bytes counted before
// a hang-up is seen are read as the departed client's: a new client may
// open the line and write at any moment, and its bytes are its own. A
// client may write and close between the count and the look for the
// hang-up, so the line counts as empty only once a count taken after one
// hang-up finds nothing before the next.
void EmuladorPLC::ComprobarCliente() {
  bool colgado = false;  // a hang-up was seen before this count
  for (;;) {
    // A first look also moves what the driver still holds into the count.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return;
    int antes = 0;
    if (::ioctl(fd_, FIONREAD, &antes) != 0) antes = 0;
    p.revents = 0;
    if (::poll(&p, 1, 0) < 0) return;
    if ((p.revents & POLLHUP) == 0) break;
    if (antes > 0 && !Leer(Reloj::now(), static_cast<std::size_t>(antes))) antes = 0;
    if (antes <= 0 && colgado) {
      receptor_.Vaciar();
      return;
    }
    colgado = true;
  }
  hay_cliente_ = true;
  ++cliente_;
}

void EmuladorPLC::ClienteSeFue() {
  hay_cliente_ = false;
  ++cliente_;
  envios_.clear();
  receptor_.Vaciar();
  VaciarEntradaDelCliente();
}

// Bytes written toward a client that closed the line before reading them
// stay in the terminal; the next program to open it would read them as
// replies to its own commands. On a cable they are lost: drop them.
void EmuladorPLC::VaciarEntradaDelCliente() {
  const int fd = ::open(ruta_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  ::tcflush(fd, TCIFLUSH);
  ::close(fd);
}

void EmuladorPLC::DescartarAvisos() {
  char eventos[1024];
  while (::read(avisos_, eventos, sizeof eventos) > 0) {
  }
}

// False when the emulator is being stopped.
bool EmuladorPLC::DormirInterrumpible(int ms) {
  pollfd p{despertador_[0], POLLIN, 0};
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                           limite - std::chrono::steady_clock::now())
                           .count();
    if (resta <= 0) return true;
    const int r = ::poll(&p, 1, static_cast<int>(resta));
    if (r > 0) VaciarDespertador();
    if (parar_) return false;
    if (r < 0 && errno != EINTR) return true;
  }
}

void EmuladorPLC::Despertar() {
  const char c = 'x';
  while (::write(despertador_[1], &c, 1) < 0 && errno == EINTR) {
  }
}

void EmuladorPLC::VaciarDespertador() {
  char bloque[64];
  while (::read(despertador_[0], bloque, sizeof bloque) > 0) {
  }
}

void EmuladorPLC::Escribir(const std::string& bytes) {
  std::lock_guard<std::mutex> cerrojo(escritura_);
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A pseudo-terminal nobody reads fills up; the bytes are then lost, as
      // on a wire with nobody at the other end.
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 100) > 0) continue;
      return;
    }
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

std::uint16_t EmuladorPLC::Palabra(int palabra) const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return plc_.Palabra(palabra);
}

void EmuladorPLC::PonerPalabra(int palabra, std::uint16_t valor) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  plc_.PonerPalabra(palabra, valor);
}

std::uint16_t EmuladorPLC::Forzados(int palabra) const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return plc_.Forzados(palabra);
}

ModoPLC EmuladorPLC::Modo() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return plc_.Modo();
}

void EmuladorPLC::PonerModo(ModoPLC modo) {
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    plc_.PonerModo(modo);
    SincronizarModo();
  }
  Despertar();
}

void EmuladorPLC::PonerModelo(int modelo) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  plc_.PonerModelo(modelo);
}

void EmuladorPLC::Falla(FallaPLC falla, int parametro) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  switch (falla) {
    case FallaPLC::kSilencio:
      fallas_.silencio = true;
      break;
    case FallaPLC::kRetardo:
      fallas_.retardo_ms = parametro;
      break;
    case FallaPLC::kFcsErroneo:
      fallas_.fcs_erroneo = true;
      break;
    case FallaPLC::kUnidadErronea:
      fallas_.unidad_erronea = true;
      break;
    case FallaPLC::kSinRetorno:
      fallas_.sin_retorno = true;
      break;
    case FallaPLC::kBasura:
      fallas_.basura = parametro > 0 ? parametro : 16;
      break;
  }
}

void EmuladorPLC::Normal() {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  fallas_ = Fallas{};
}

void EmuladorPLC::CargarPrograma(Programa programa, const std::string& nombre) {
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    cqm1_.Cargar(std::move(programa));
    nombre_programa_ = nombre;
  }
  Despertar();
}

bool EmuladorPLC::TienePrograma() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return cqm1_.TienePrograma();
}

void EmuladorPLC::PonerSalidaTraza(std::function<void(const std::string&)> salida) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  salida_traza_ = std::move(salida);
}

std::chrono::milliseconds EmuladorPLC::CicloConPrograma() const {
  return std::chrono::milliseconds(ciclo_pedido_ < 0 ? 10 : std::max(1, ciclo_pedido_));
}

std::string EmuladorPLC::Orden(const std::string& linea) {
  std::istringstream entrada(linea);
  std::string orden, argumento;
  entrada >> orden;
  std::getline(entrada >> std::ws, argumento);
  while (!argumento.empty() && std::isspace(static_cast<unsigned char>(argumento.back()))) {
    argumento.pop_back();
  }
  std::string respuesta;
  if (orden == "programa") {
    respuesta = OrdenPrograma(argumento);
  } else if (orden == "traza" && (argumento == "on" || argumento == "off")) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    AnotarCambios(Reloj::now());  // what changed so far is not news
    traza_ = argumento == "on";
    respuesta = traza_ ? "traza: sí\n" : "traza: no\n";
  } else if (orden == "traza") {
    respuesta = "error: uso: traza on | traza off\n";
  } else {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    respuesta = OrdenControl(linea, plc_, fallas_);
    if (orden == "estado") respuesta += EstadoPrograma();
    SincronizarModo();
    AnotarCambios(Reloj::now());
  }
  Despertar();
  EmitirTraza();
  return respuesta;
}

std::string EmuladorPLC::OrdenPrograma(const std::string& ruta) {
  if (ruta.empty()) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    const std::string estado = EstadoPrograma();
    return estado.substr(0, estado.find('\n') + 1);
  }
  ProgramaLeido leido = io::LeerFicheroPrograma(ruta);
  std::string avisos;
  for (const Aviso& a : leido.avisos) avisos += "aviso: " + TextoAviso(a) + "\n";
  if (!leido.programa) {
    std::string texto = "error: el programa " + ruta + " no se carga (" +
                        (TienePrograma() ? "sigue el anterior" : "no hay programa") + "):\n";
    for (const std::string& e : leido.errores) texto += "  " + e + "\n";
    return texto + avisos;
  }
  const std::size_t instrucciones = leido.programa->instrucciones.size();
  CargarPrograma(std::move(*leido.programa), ruta);
  return "programa " + ruta + " cargado: " + std::to_string(instrucciones) + " instrucciones\n" +
         avisos;
}

void EmuladorPLC::SincronizarModo() {
  // A control line or a frame may have changed the mode in the port.
  cqm1_.PonerModo(plc_.Modo());
}

// Each change of an input bit (words 000 to 015) or an output bit (100 to
// 115) since the last look, as a line of the trace.
void EmuladorPLC::AnotarCambios(Reloj::time_point ahora) {
  const double segundos = std::chrono::duration<double>(ahora - inicio_).count();
  for (std::size_t k = 0; k < imagen_es_.size(); ++k) {
    const int palabra = k < 16 ? static_cast<int>(k) : static_cast<int>(k) + 84;
    const std::uint16_t valor = plc_.Palabra(palabra);
    const std::uint16_t cambios = valor ^ imagen_es_[k];
    imagen_es_[k] = valor;
    if (!traza_ || cambios == 0) continue;
    for (int b = 0; b < 16; ++b) {
      if ((cambios >> b & 1) == 0) continue;
      char texto[80];
      std::snprintf(texto, sizeof texto, "%10.3f s  %-7s %03d.%02d %s", segundos,
                    k < 16 ? "entrada" : "salida", palabra, b, (valor >> b & 1) ? "ON" : "OFF");
      traza_pendiente_.push_back(texto);
    }
  }
}

std::string EmuladorPLC::EstadoPrograma() const {
  std::string texto = "programa: ";
  if (cqm1_.TienePrograma()) {
    texto += nombre_programa_ + ", " + std::to_string(cqm1_.Programa().Instrucciones()) +
             " instrucciones, ciclo de " + std::to_string(CicloConPrograma().count()) + " ms" +
             (plc_.Modo() == ModoPLC::kProgram ? ", parado (modo program)" : "") + "\n";
  } else {
    texto += "ninguno\n";
  }
  std::vector<int> palabras = cqm1_.Programa().PalabrasES();
  for (int w : {0, 100}) {
    if (std::find(palabras.begin(), palabras.end(), w) == palabras.end()) palabras.push_back(w);
  }
  std::sort(palabras.begin(), palabras.end());
  for (int w : palabras) {
    const std::uint16_t v = plc_.Palabra(w);
    char linea[80];
    std::snprintf(linea, sizeof linea, "%-7s %04d: %04X  ", w < 100 ? "entrada" : "salida", w, v);
    texto += linea;
    for (int b = 15; b >= 0; --b) {
      texto += (v >> b & 1) ? '1' : '0';
      if (b % 4 == 0) texto += b > 0 ? " " : "\n";
    }
  }
  for (int w : cqm1_.Programa().PalabrasDM()) {
    char linea[32];
    std::snprintf(linea, sizeof linea, "DM %04d: %04X\n", w, plc_.Datos().Palabra(Area::kDM, w));
    texto += linea;
  }
  for (const auto& t : cqm1_.Programa().TemporizadoresYContadores()) {
    const char* nombre = t.codigo == Codigo::kTim    ? "TIM"
                         : t.codigo == Codigo::kTimh ? "TIMH"
                         : t.codigo == Codigo::kCnt  ? "CNT"
                                                     : "CNTR";
    char linea[96];
    if (t.consigna < 0) {
      std::snprintf(linea, sizeof linea, "%s %03d: actual %04d, consigna no BCD, fin %s\n", nombre,
                    t.numero, t.actual, t.fin ? "ON" : "OFF");
    } else {
      std::snprintf(linea, sizeof linea, "%s %03d: actual %04d, consigna %04d, fin %s\n", nombre,
                    t.numero, t.actual, t.consigna, t.fin ? "ON" : "OFF");
    }
    texto += linea;
  }
  return texto;
}

void EmuladorPLC::EmitirTraza() {
  std::vector<std::string> lineas;
  std::function<void(const std::string&)> salida;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    if (traza_pendiente_.empty()) return;
    lineas.swap(traza_pendiente_);
    salida = salida_traza_;
  }
  if (!salida) return;
  for (const std::string& l : lineas) salida(l);
}

std::string EmuladorPLC::Recibido() const {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  return recibido_;
}

void EmuladorPLC::BorrarRecibido() {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  recibido_.clear();
}

bool EmuladorPLC::EsperarRecibido(std::size_t n, int ms) const {
  std::unique_lock<std::mutex> cerrojo(mutex_);
  return llegada_.wait_for(cerrojo, std::chrono::milliseconds(ms),
                           [&] { return recibido_.size() >= n; });
}

void EmuladorPLC::EnviarCrudo(const std::string& bytes) {
  Escribir(bytes);
}

}  // namespace plc
