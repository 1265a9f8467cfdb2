#include "io/modbus_mapa.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/error.h"

namespace io {

namespace {

constexpr std::uint16_t kMascaraSalidas = (1u << kSalidasModbus) - 1;

std::uint16_t Palabra(const std::uint8_t* bits, int n) {
  std::uint16_t palabra = 0;
  for (int k = 0; k < n; ++k) {
    if (bits[k] != 0) palabra |= static_cast<std::uint16_t>(1u << k);
  }
  return palabra;
}

// Write and read (17) reads back after writing: the bits that are no
// output are dropped from the request, so that the reply shows what the
// map keeps.
void LimitarEscrituraYLectura(std::uint8_t* peticion, int cabecera, int longitud) {
  if (peticion[cabecera] != MODBUS_FC_WRITE_AND_READ_REGISTERS) return;
  const int escritos = (peticion[cabecera + 7] << 8) | peticion[cabecera + 8];
  for (int i = 0; i < escritos && cabecera + 10 + 2 * i < longitud; ++i) {
    peticion[cabecera + 10 + 2 * i] &= kMascaraSalidas >> 8;
  }
}

void PonerBits(std::uint16_t palabra, std::uint8_t* bits, int n) {
  for (int k = 0; k < n; ++k) bits[k] = (palabra >> k) & 1u;
}

// What libmodbus answers against a mapping. Read Exception Status (07) is
// left out: modbus_reply sends nothing for it.
bool FuncionAdmitida(int funcion) {
  switch (funcion) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
    case MODBUS_FC_REPORT_SLAVE_ID:
    case MODBUS_FC_MASK_WRITE_REGISTER:
    case MODBUS_FC_WRITE_AND_READ_REGISTERS:
      return true;
    default:
      return false;
  }
}

// Function codes 1 to 127 name requests; 0 names none, and the others are
// reserved for exception replies.
bool FuncionValida(int funcion) {
  return funcion >= 1 && funcion <= 127;
}

// The length of the PDU that starts with the function code at `pdu[0]`,
// as libmodbus delimits a request: the code, the fields of its function,
// then the bytes its byte count announces; any other code, alone. 0 while
// the `n` bytes there are too few to tell.
std::size_t LongitudPdu(const std::uint8_t* pdu, std::size_t n) {
  switch (pdu[0]) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
      return 5;
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
      return n < 6 ? 0 : 6 + pdu[5];
    case MODBUS_FC_MASK_WRITE_REGISTER:
      return 7;
    case MODBUS_FC_WRITE_AND_READ_REGISTERS:
      return n < 10 ? 0 : 10 + pdu[9];
    default:
      return 1;
  }
}

// The Modbus CRC of the bytes, as it travels: low byte first.
std::uint16_t Crc(const std::uint8_t* datos, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= datos[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

bool EscribeRegistros(int funcion) {
  return funcion == MODBUS_FC_WRITE_SINGLE_REGISTER ||
         funcion == MODBUS_FC_WRITE_MULTIPLE_REGISTERS ||
         funcion == MODBUS_FC_MASK_WRITE_REGISTER || funcion == MODBUS_FC_WRITE_AND_READ_REGISTERS;
}

}  // namespace

MapaModbus::MapaModbus()
    : mapa_{.nb_bits = kSalidasModbus,
            .start_bits = 0,
            .nb_input_bits = kDetectoresModbus,
            .start_input_bits = 0,
            .nb_input_registers = 1,
            .start_input_registers = 0,
            .nb_registers = 1,
            .start_registers = 0,
            .tab_bits = bobinas_,
            .tab_input_bits = discretas_,
            .tab_input_registers = &registro_entrada_,
            .tab_registers = &registro_} {}

SalidasModbus MapaModbus::Salidas() const {
  std::lock_guard cerrojo(mutex_);
  SalidasModbus salidas{};
  for (int k = 0; k < kSalidasModbus; ++k) salidas[k] = mapa_.tab_bits[k] != 0;
  return salidas;
}

DetectoresModbus MapaModbus::Detectores() const {
  std::lock_guard cerrojo(mutex_);
  DetectoresModbus detectores{};
  for (int k = 0; k < kDetectoresModbus; ++k) detectores[k] = mapa_.tab_input_bits[k] != 0;
  return detectores;
}

void MapaModbus::PonerDetectores(const DetectoresModbus& detectores) {
  std::lock_guard cerrojo(mutex_);
  for (int k = 0; k < kDetectoresModbus; ++k) mapa_.tab_input_bits[k] = detectores[k] ? 1 : 0;
  mapa_.tab_input_registers[0] = Palabra(mapa_.tab_input_bits, kDetectoresModbus);
}

int MapaModbus::Responder(modbus_t* ctx, const std::uint8_t* peticion, std::size_t longitud) {
  const int funcion = peticion[modbus_get_header_length(ctx)];
  std::lock_guard cerrojo(mutex_);
  const int rc = modbus_reply(ctx, peticion, static_cast<int>(longitud), &mapa_);
  // After a refused write the views already agree; doing this anyway is
  // harmless.
  if (funcion == MODBUS_FC_WRITE_SINGLE_COIL || funcion == MODBUS_FC_WRITE_MULTIPLE_COILS) {
    mapa_.tab_registers[0] = Palabra(mapa_.tab_bits, kSalidasModbus);
  } else if (EscribeRegistros(funcion)) {
    mapa_.tab_registers[0] &= kMascaraSalidas;
    PonerBits(mapa_.tab_registers[0], mapa_.tab_bits, kSalidasModbus);
  }
  return rc;
}

int LongitudTramaTcp(const std::uint8_t* datos, std::size_t n) {
  constexpr int kCabecera = 7;  // transaction (2), protocol (2), length (2), unit (1)
  if (n < kCabecera) return 0;
  if (datos[2] != 0 || datos[3] != 0) return -1;
  const int longitud = (datos[4] << 8) | datos[5];  // unit, function and data
  if (longitud < 2 || longitud > MODBUS_TCP_MAX_ADU_LENGTH - 6) return -1;
  return 6 + longitud;
}

TraductorModbus::TraductorModbus(TransporteModbus transporte, int unidad)
    : transporte_(transporte), unidad_(unidad) {
  // The context is never connected: it only lends its backend (reply
  // header, check sum) to the socket pair.
  ctx_ = transporte == TransporteModbus::kTcp ? modbus_new_tcp("127.0.0.1", MODBUS_TCP_DEFAULT_PORT)
                                              : modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
  if (ctx_ == nullptr) throw ErrorMaqueta("No se pudo preparar el servidor Modbus");
  // What libmodbus sleeps before discarding input after some exceptions;
  // there is never any input to discard.
  modbus_set_response_timeout(ctx_, 0, 1);
  int par[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, par) != 0) {
    modbus_free(ctx_);
    throw ErrorMaqueta("No se pudo preparar el servidor Modbus: demasiados ficheros abiertos");
  }
  lado_libmodbus_ = par[0];
  lado_nuestro_ = par[1];
  modbus_set_socket(ctx_, lado_libmodbus_);
}

TraductorModbus::~TraductorModbus() {
  modbus_free(ctx_);  // leaves the socket alone
  ::close(lado_libmodbus_);
  ::close(lado_nuestro_);
}

bool TraductorModbus::Nuestra(int unidad) const {
  if (unidad == unidad_ || unidad == 0) return true;
  // Over TCP the address is the server's; 255 is what a client sends when
  // the unit id means nothing.
  return transporte_ == TransporteModbus::kTcp && unidad == MODBUS_TCP_SLAVE;
}

// The reply libmodbus has just written to its side of the pair. It writes
// each reply at once, and a reply is far shorter than the buffer.
std::string TraductorModbus::Recoger() {
  std::string respuesta;
  char trozo[1024];
  for (;;) {
    const ssize_t n = ::recv(lado_nuestro_, trozo, sizeof trozo, MSG_DONTWAIT);
    if (n <= 0) return respuesta;
    respuesta.append(trozo, static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < sizeof trozo) return respuesta;
  }
}

std::string TraductorModbus::Excepcion(const std::uint8_t* peticion, int codigo) {
  modbus_reply_exception(ctx_, peticion, static_cast<unsigned>(codigo));
  return Recoger();
}

// Exception 01 for a code that names no function: the reply carries the
// code with its top bit set (libmodbus would add 0x80 and lose the bit of
// 80 to FF).
std::string TraductorModbus::ExcepcionSinFuncion(const std::uint8_t* peticion) {
  const int cabecera = modbus_get_header_length(ctx_);
  std::uint8_t copia[MODBUS_TCP_MAX_ADU_LENGTH] = {};
  std::copy(peticion, peticion + cabecera + 1, copia);
  copia[cabecera] &= 0x7F;
  return Excepcion(copia, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
}

Tramitacion TraductorModbus::Tramitar(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n) {
  Tramitacion t;
  if (n == 0) return t;
  const int longitud =
      transporte_ == TransporteModbus::kTcp ? AnalizarTcp(datos, n, t) : AnalizarRtu(datos, n, t);
  if (longitud <= 0) return t;
  const int cabecera = modbus_get_header_length(ctx_);
  if (datos[cabecera] == MODBUS_FC_WRITE_AND_READ_REGISTERS) {
    std::uint8_t peticion[MODBUS_MAX_ADU_LENGTH];
    std::copy(datos, datos + longitud, peticion);
    LimitarEscrituraYLectura(peticion, cabecera, longitud);
    mapa.Responder(ctx_, peticion, longitud);
  } else {
    mapa.Responder(ctx_, datos, longitud);
  }
  t.respuesta = Recoger();
  if (t.resultado == ResultadoTrama::kRespondida && t.respuesta.empty()) {
    t.resultado = ResultadoTrama::kDefectuosa;
  }
  return t;
}

// The length of the request when the map is to answer it; otherwise 0,
// with `t` already telling what happened (and holding any exception).
int TraductorModbus::AnalizarTcp(const std::uint8_t* datos, std::size_t n, Tramitacion& t) {
  t.consumidos = n;
  t.resultado = ResultadoTrama::kRespondida;
  if (n < 8) {
    t.resultado = ResultadoTrama::kDefectuosa;
    return 0;
  }
  if (!Nuestra(datos[6])) {
    t.resultado = ResultadoTrama::kAjena;
    return 0;
  }
  // The MBAP length delimits the frame: whatever the function, the stream
  // stays in step and the client gets an answer.
  if (!FuncionValida(datos[7])) {
    t.respuesta = ExcepcionSinFuncion(datos);
    return 0;
  }
  if (!FuncionAdmitida(datos[7])) {
    t.respuesta = Excepcion(datos, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    return 0;
  }
  if (7 + LongitudPdu(datos + 7, n - 7) != n) {
    t.respuesta = Excepcion(datos, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    return 0;
  }
  return static_cast<int>(n);
}

// Addresses above 247 are reserved: nothing valid starts that way. A
// request for another slave is delimited and its CRC checked like one for
// this one, so that what follows it is not taken for noise.
int TraductorModbus::AnalizarRtu(const std::uint8_t* datos, std::size_t n, Tramitacion& t) {
  t.consumidos = n;
  t.resultado = ResultadoTrama::kDefectuosa;
  if (datos[0] > 247) return 0;
  const std::size_t pdu = n < 2 ? 0 : LongitudPdu(datos + 1, n - 1);
  const std::size_t longitud = 1 + pdu + 2;
  if (pdu > 0 && longitud > MODBUS_RTU_MAX_ADU_LENGTH) return 0;
  if (pdu == 0 || n < longitud) {
    t.resultado = ResultadoTrama::kIncompleta;
    t.consumidos = 0;
    return 0;
  }
  if (Crc(datos, longitud - 2) != (datos[longitud - 2] | (datos[longitud - 1] << 8))) return 0;
  t.consumidos = longitud;
  if (!Nuestra(datos[0])) {
    t.resultado = ResultadoTrama::kAjena;
    return 0;
  }
  const bool difusion = datos[0] == MODBUS_BROADCAST_ADDRESS;
  t.resultado = difusion ? ResultadoTrama::kDifundida : ResultadoTrama::kRespondida;
  if (!FuncionValida(datos[1])) {
    if (!difusion) t.respuesta = ExcepcionSinFuncion(datos);
    return 0;
  }
  if (!FuncionAdmitida(datos[1])) {
    if (!difusion) t.respuesta = Excepcion(datos, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    return 0;
  }
  return static_cast<int>(longitud);
}

}  // namespace io
