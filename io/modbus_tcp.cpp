// Modbus TCP: each call of Atender polls the listening socket and up to
// four clients, all non-blocking, so that no client can hold up the others
// or the caller, and closes the clients whose time is up.
#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "io/error.h"
#include "io/modbus_mapa.h"

namespace io {

namespace {

using Reloj = std::chrono::steady_clock;

// After running out of descriptors, the pending connections wait this long.
constexpr auto kPausaSinDescriptores = std::chrono::milliseconds(100);
// Peers that vanish without closing (a cable pulled, a PLC switched off)
// are found by keep-alive probes: after 10 s of silence, every 5 s, 3 times.
constexpr int kKeepAliveInactivo = 10, kKeepAliveIntervalo = 5, kKeepAliveSondas = 3;

// The text as a message may show it: control characters as '?', and not
// more of it than fits in a message box.
std::string Visible(const std::string& texto) {
  std::string visible = texto.substr(0, 40);
  for (char& c : visible) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return visible;
}

std::string RutaPrograma() {
  char ruta[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", ruta, sizeof ruta - 1);
  return n > 0 ? std::string(ruta, static_cast<std::size_t>(n)) : std::string("maqueta");
}

// The address in its usual form, or a message. libmodbus reads any address
// that starts with '0' as "every interface", so only 0.0.0.0 itself may.
std::string DireccionNormal(const std::string& direccion) {
  in_addr a{};
  const bool valida = direccion.size() <= 15 && ::inet_pton(AF_INET, direccion.c_str(), &a) == 1 &&
                      (a.s_addr == 0 || (ntohl(a.s_addr) >> 24) != 0);
  if (!valida) {
    throw ErrorMaqueta("La dirección '" + Visible(direccion) +
                       "' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)");
  }
  char normal[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a, normal, sizeof normal);
  return normal;
}

std::string MensajeEscucha(int error, const std::string& direccion, int puerto) {
  const std::string p = std::to_string(puerto);
  switch (error) {
    case EADDRINUSE:
      return "El puerto " + p + " ya está en uso";
    case EACCES:
      if (puerto < 1024) {
        return "No hay permiso para escuchar en el puerto " + p +
               ": los puertos por debajo de 1024 necesitan la capacidad cap_net_bind_service "
               "(sudo setcap 'cap_net_bind_service=+ep' " +
               RutaPrograma() + ")";
      }
      return "No hay permiso para escuchar en el puerto " + p;
    case EADDRNOTAVAIL:
      return "La dirección " + direccion + " no es de este equipo";
    default:
      return "No se pudo escuchar en " + direccion + ":" + p + " (" +
             std::system_category().message(error) + ")";
  }
}

int Escuchar(const std::string& direccion, int puerto) {
  const std::string normal = DireccionNormal(direccion);
  if (puerto < 0 || puerto > 65535) {
    throw ErrorMaqueta("El puerto " + std::to_string(puerto) +
                       " no es válido: debe estar entre 1 y 65535");
  }
  modbus_t* ctx = modbus_new_tcp(normal.c_str(), puerto);
  if (ctx == nullptr) throw ErrorMaqueta("No se pudo preparar el servidor Modbus");
  errno = 0;
  const int fd = modbus_tcp_listen(ctx, 2 * kClientesModbusTcp);
  const int error = errno;
  modbus_free(ctx);
  if (fd < 0) throw ErrorMaqueta(MensajeEscucha(error, normal, puerto));
  const int banderas = ::fcntl(fd, F_GETFL);
  if (banderas < 0 || ::fcntl(fd, F_SETFL, banderas | O_NONBLOCK) != 0) {
    ::close(fd);
    throw ErrorMaqueta("No se pudo preparar el servidor Modbus");
  }
  return fd;
}

int PuertoLocal(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

void AjustarConexion(int fd) {
  const int si = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &si, sizeof si);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &si, sizeof si);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveInactivo, sizeof kKeepAliveInactivo);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalo, sizeof kKeepAliveIntervalo);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveSondas, sizeof kKeepAliveSondas);
}

// "127.0.0.1:40512", as the frame monitor names a client, and its address
// in network order (0 when unknown).
std::pair<std::string, std::uint32_t> DireccionCliente(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  char ip[INET_ADDRSTRLEN] = "?";
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_family != AF_INET ||
      ::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip) == nullptr) {
    return {"cliente " + std::to_string(fd), 0};
  }
  return {std::string(ip) + ":" + std::to_string(ntohs(a.sin_port)), a.sin_addr.s_addr};
}

std::vector<std::uint32_t> DireccionesFijas(const std::vector<std::string>& fijos) {
  std::vector<std::uint32_t> direcciones;
  for (const std::string& d : fijos) {
    in_addr a{};
    if (d.size() > 15 || ::inet_pton(AF_INET, d.c_str(), &a) != 1) {
      throw ErrorMaqueta("La dirección fija '" + Visible(d) +
                         "' no es una dirección IPv4 como 192.168.1.10");
    }
    direcciones.push_back(a.s_addr);
  }
  return direcciones;
}

int MilisegundosHasta(Reloj::time_point momento, Reloj::time_point ahora) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(momento - ahora).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

}  // namespace

struct ServidorModbusTcp::Conexion {
  int fd = -1;
  std::string cliente;                // its address, for the frame monitor
  std::uint32_t ip = 0;               // its IPv4 address, network order
  bool fijo = false;                  // from a fixed address: never evicted for another
  std::vector<std::uint8_t> entrada;  // at most one frame begun
  std::string salida;                 // replies not yet taken by the socket
  bool fin = false;                   // the client will send nothing more
  Reloj::time_point inicio_trama;     // the first byte of the frame begun
  Reloj::time_point envio;            // the last reply byte the socket took
  Reloj::time_point actividad;        // the last whole request, or the connection
};

ServidorModbusTcp::ServidorModbusTcp(const OpcionesModbusTcp& opciones)
    : unidad_(opciones.unidad),
      fijos_(DireccionesFijas(opciones.fijos)),
      inactividad_(opciones.inactividad),
      plazo_trama_(opciones.plazo_trama) {
  if (opciones.unidad < 1 || opciones.unidad > 247) {
    throw ErrorMaqueta("La unidad Modbus debe estar entre 1 y 247");
  }
  if (inactividad_.count() < 0 || inactividad_ > kInactividadMaxima) {
    throw ErrorMaqueta(kMensajeInactividad);
  }
  if (plazo_trama_.count() <= 0) plazo_trama_ = OpcionesModbusTcp{}.plazo_trama;
  traductor_ = std::make_unique<TraductorModbus>(TransporteModbus::kTcp, opciones.unidad);
  escucha_ = Escuchar(opciones.direccion, opciones.puerto);
  puerto_ = PuertoLocal(escucha_);
}

ServidorModbusTcp::~ServidorModbusTcp() {
  for (const Conexion& c : conexiones_) ::close(c.fd);
  ::close(escucha_);
}

ServidorModbusTcp::Reloj::time_point ServidorModbusTcp::Plazo(const Conexion& c) const {
  auto plazo = Reloj::time_point::max();
  if (!c.entrada.empty()) plazo = std::min(plazo, c.inicio_trama + plazo_trama_);
  if (!c.salida.empty()) plazo = std::min(plazo, c.envio + plazo_trama_);
  if (inactividad_.count() > 0) plazo = std::min(plazo, c.actividad + inactividad_);
  return plazo;
}

void ServidorModbusTcp::Atender(std::chrono::milliseconds espera) {
  ComprobarFallo();
  const auto ahora = Reloj::now();
  const bool escuchando = ahora >= pausa_hasta_;
  std::vector<pollfd> esperas;
  esperas.reserve(1 + conexiones_.size());
  // A negative descriptor is left out by poll().
  esperas.push_back({escuchando ? escucha_ : -1, POLLIN, 0});
  int espera_ms = static_cast<int>(std::clamp<long long>(espera.count(), 0, INT_MAX));
  if (!escuchando) espera_ms = std::min(espera_ms, MilisegundosHasta(pausa_hasta_, ahora));
  for (const Conexion& c : conexiones_) {
    // No more requests are read while replies wait to be sent.
    esperas.push_back({c.fd, static_cast<short>(c.salida.empty() ? POLLIN : POLLOUT), 0});
    if (const auto plazo = Plazo(c); plazo != Reloj::time_point::max()) {
      espera_ms = std::min(espera_ms, MilisegundosHasta(plazo, ahora));
    }
  }
  if (::poll(esperas.data(), esperas.size(), espera_ms) < 0) {
    if (errno == EINTR) return;
    Fallar("El servidor Modbus TCP se detuvo (" + std::system_category().message(errno) + ")");
  }
  // Every client, with events or not: the time-outs are checked too.
  for (std::size_t i = 0; i < conexiones_.size(); ++i) {
    if (const Cierre cierre = Servir(conexiones_[i], esperas[1 + i].revents);
        cierre != Cierre::kNo) {
      Cerrar(conexiones_[i], cierre);
    }
  }
  std::erase_if(conexiones_, [](const Conexion& c) { return c.fd < 0; });
  const short escucha = esperas[0].revents;
  if (escucha != 0 && !Aceptar()) pausa_hasta_ = Reloj::now() + kPausaSinDescriptores;
  // A listening socket that reports an error or a hang-up without failing
  // accept() is lost all the same.
  if ((escucha & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    int error = 0;
    socklen_t n = sizeof error;
    if (::getsockopt(escucha_, SOL_SOCKET, SO_ERROR, &error, &n) != 0 || error == 0) error = EINVAL;
    Fallar("El servidor Modbus TCP se detuvo (" + std::system_category().message(error) + ")");
  }
  AnotarClientes(static_cast<int>(conexiones_.size()));
}

// Takes every pending connection; false when out of descriptors. Raises
// when the listening socket itself has failed.
bool ServidorModbusTcp::Aceptar() {
  for (;;) {
    const int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      switch (errno) {
        case EINTR:
        case ECONNABORTED:
          continue;
        case EAGAIN:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
          return errno == EAGAIN;
        // Errors of the connection being taken, which accept() passes on:
        // the next poll tries again.
        case ENETDOWN:
        case EPROTO:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
        case EPERM:
          return true;
        default:
          Fallar("El servidor Modbus TCP se detuvo (" + std::system_category().message(errno) +
                 ")");
      }
    }
    AjustarConexion(fd);
    Conexion c;
    c.fd = fd;
    std::tie(c.cliente, c.ip) = DireccionCliente(fd);
    c.fijo = std::find(fijos_.begin(), fijos_.end(), c.ip) != fijos_.end();
    c.actividad = Reloj::now();
    if (conexiones_.size() >= static_cast<std::size_t>(kClientesModbusTcp)) {
      const auto desalojada = Desalojable(c);
      if (desalojada == conexiones_.end()) {
        InformarFallo(c.cliente + ": se rechaza la conexión: los cuatro puestos son de clientes " +
                      "fijos");
        ::close(fd);
        AnotarRechazado();
        continue;
      }
      InformarFallo(desalojada->cliente + ": se cierra la conexión para atender a " + c.cliente +
                    " (cuatro clientes a la vez como máximo)");
      ::close(desalojada->fd);
      conexiones_.erase(desalojada);
      AnotarDesalojado();
    }
    conexiones_.push_back(std::move(c));
  }
}

// The connection whose place `nueva` takes: the longest silent one that is
// not fixed; for a fixed newcomer, failing that, the longest silent one from
// its own address. None (end): `nueva` is refused.
std::vector<ServidorModbusTcp::Conexion>::iterator ServidorModbusTcp::Desalojable(
    const Conexion& nueva) {
  const auto mas_callada = [this](auto cabe) {
    auto elegida = conexiones_.end();
    for (auto c = conexiones_.begin(); c != conexiones_.end(); ++c) {
      if (cabe(*c) && (elegida == conexiones_.end() || c->actividad < elegida->actividad)) {
        elegida = c;
      }
    }
    return elegida;
  };
  auto elegida = mas_callada([](const Conexion& c) { return !c.fijo; });
  if (elegida == conexiones_.end() && nueva.fijo) {
    elegida = mas_callada([&nueva](const Conexion& c) { return c.ip == nueva.ip; });
  }
  return elegida;
}

// Reads, answers and sends what the events allow; why the connection is
// to be closed, if it is.
ServidorModbusTcp::Cierre ServidorModbusTcp::Servir(Conexion& c, short eventos) {
  const auto ahora = Reloj::now();
  if ((eventos & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Cierre::kCliente;
  if ((eventos & POLLIN) != 0) {
    std::uint8_t trozo[512];
    const ssize_t n = ::recv(c.fd, trozo, sizeof trozo, MSG_DONTWAIT);
    if (n > 0) {
      if (c.entrada.empty()) c.inicio_trama = ahora;
      c.entrada.insert(c.entrada.end(), trozo, trozo + n);
      if (!Tramitar(c)) return Cierre::kCabecera;
    } else if (n == 0) {
      c.fin = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return Cierre::kCliente;
    }
  }
  while (!c.salida.empty()) {
    const ssize_t n = ::send(c.fd, c.salida.data(), c.salida.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      c.salida.erase(0, static_cast<std::size_t>(n));
      c.envio = ahora;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return Cierre::kCliente;
    }
  }
  // A client that closed its side still gets the replies it asked for.
  if (c.fin) {
    if (c.salida.empty()) return Cierre::kCliente;
    return ahora < c.envio + plazo_trama_ ? Cierre::kNo : Cierre::kRespuestas;
  }
  if (!c.entrada.empty() && ahora >= c.inicio_trama + plazo_trama_) return Cierre::kTrama;
  if (!c.salida.empty() && ahora >= c.envio + plazo_trama_) return Cierre::kRespuestas;
  if (inactividad_.count() > 0 && ahora >= c.actividad + inactividad_) return Cierre::kInactividad;
  return Cierre::kNo;
}

// Closes the connection and tells the observer why, unless the client
// itself went.
void ServidorModbusTcp::Cerrar(Conexion& c, Cierre cierre) {
  const std::string cerrada = ": se cierra la conexión";
  switch (cierre) {
    case Cierre::kNo:
    case Cierre::kCliente:
      break;
    case Cierre::kCabecera:
      InformarFallo(c.cliente + ": cabecera Modbus TCP no válida" + cerrada);
      break;
    case Cierre::kTrama:
      InformarFallo(c.cliente + ": una trama sin terminar durante " + TextoSegundos(plazo_trama_) +
                    cerrada);
      break;
    case Cierre::kRespuestas:
      InformarFallo(c.cliente + ": no recoge las respuestas en " + TextoSegundos(plazo_trama_) +
                    cerrada);
      break;
    case Cierre::kInactividad:
      InformarFallo(c.cliente + ": ninguna petición en " + TextoSegundos(inactividad_) + cerrada);
      break;
  }
  ::close(c.fd);
  c.fd = -1;
}

// Answers every whole frame received; false when the stream has lost its
// framing.
bool ServidorModbusTcp::Tramitar(Conexion& c) {
  std::size_t inicio = 0;
  for (;;) {
    const std::uint8_t* datos = c.entrada.data() + inicio;
    const std::size_t n = c.entrada.size() - inicio;
    const int longitud = LongitudTramaTcp(datos, n);
    if (longitud < 0) {
      Anotar(ResultadoTrama::kDefectuosa);
      Informar(TransporteModbus::kTcp, c.cliente, datos,
               std::min<std::size_t>(n, MODBUS_TCP_MAX_ADU_LENGTH), "");
      return false;
    }
    if (longitud == 0 || n < static_cast<std::size_t>(longitud)) break;
    Tramitacion t = traductor_->Tramitar(Mapa(), datos, static_cast<std::size_t>(longitud));
    Anotar(t.resultado);
    Informar(TransporteModbus::kTcp, c.cliente, datos, static_cast<std::size_t>(longitud),
             t.respuesta);
    if (t.resultado == ResultadoTrama::kAjena) {
      InformarFallo(c.cliente + ": la unidad " + std::to_string(datos[6]) +
                    " no es la de este servidor (" + std::to_string(unidad_) + "): no se contesta");
    }
    const auto ahora = Reloj::now();
    if (c.salida.empty()) c.envio = ahora;
    c.salida += t.respuesta;
    c.actividad = ahora;
    inicio += static_cast<std::size_t>(longitud);
  }
  if (inicio == 0) return true;
  c.entrada.erase(c.entrada.begin(), c.entrada.begin() + static_cast<std::ptrdiff_t>(inicio));
  // What is left begins the next frame.
  c.inicio_trama = Reloj::now();
  return true;
}

}  // namespace io
