#include "io/modbus_mapa.h"

#include <modbus.h>

#include <cstring>

namespace io {

namespace {

constexpr std::uint16_t kMascaraSalidas = (1u << kSalidasModbus) - 1;

// The limits of libmodbus (and of the protocol) on the quantity of a
// request; beyond them, or below 1, exception 03.
constexpr int kMaximoLeerBits = MODBUS_MAX_READ_BITS;                 // 2000
constexpr int kMaximoLeerRegistros = MODBUS_MAX_READ_REGISTERS;       // 125
constexpr int kMaximoEscribirBits = MODBUS_MAX_WRITE_BITS;            // 1968
constexpr int kMaximoEscribirRegistros = MODBUS_MAX_WRITE_REGISTERS;  // 123
constexpr int kMaximoLecturaEn17 = MODBUS_MAX_WR_READ_REGISTERS;      // 125
constexpr int kMaximoEscrituraEn17 = MODBUS_MAX_WR_WRITE_REGISTERS;   // 121

// Report Server ID (11) answers as libmodbus does: its server id, "run",
// then "LMB" and its version, so that nothing a PLC reads changed when the
// replies stopped going through libmodbus.
constexpr std::uint8_t kIdentificador = 0xB4;
constexpr char kIdentificacion[] = "LMB" LIBMODBUS_VERSION_STRING;

// The functions the map answers. Read Exception Status (07) is left out:
// libmodbus has nothing to answer it with.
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

int Palabra(const std::uint8_t* p) {
  return (p[0] << 8) | p[1];
}

void AnadirPalabra(std::string& s, int palabra) {
  s += static_cast<char>((palabra >> 8) & 0xFF);
  s += static_cast<char>(palabra & 0xFF);
}

// The exception PDU for function `funcion`: the code with its top bit set.
void Excepcion(std::string& s, int funcion, int codigo) {
  s += static_cast<char>(funcion | 0x80);
  s += static_cast<char>(codigo);
}

// One table of bits of the map: `bits` bits from address `base`, held in
// `palabra` (bit k at address base + k).
struct TablaBits {
  int base, bits;
  std::uint16_t& palabra;
};

// The reply PDU of a read of `cantidad` bits from `direccion` of table
// `t`: the byte count, then the bits packed from the lowest.
void LeerBits(std::string& s, int funcion, int direccion, int cantidad, const TablaBits& t) {
  if (cantidad < 1 || cantidad > kMaximoLeerBits) return Excepcion(s, funcion, 3);
  const int desde = direccion - t.base;
  if (desde < 0 || desde + cantidad > t.bits) return Excepcion(s, funcion, 2);
  s += static_cast<char>(funcion);
  s += static_cast<char>((cantidad + 7) / 8);
  for (int i = 0; i < cantidad; i += 8) {
    int byte = 0;
    for (int k = 0; k < 8 && i + k < cantidad; ++k)
      byte |= ((t.palabra >> (desde + i + k)) & 1) << k;
    s += static_cast<char>(byte);
  }
}

// The registers from `direccion`, high byte first.
void LeerRegistros(std::string& s, int funcion, int direccion, int cantidad,
                   const std::uint16_t (&registros)[kRegistrosModbus]) {
  if (cantidad < 1 || cantidad > kMaximoLeerRegistros) return Excepcion(s, funcion, 3);
  if (direccion + cantidad > kRegistrosModbus) return Excepcion(s, funcion, 2);
  s += static_cast<char>(funcion);
  s += static_cast<char>(2 * cantidad);
  for (int i = 0; i < cantidad; ++i) AnadirPalabra(s, registros[direccion + i]);
}

}  // namespace

SalidasModbus MapaModbus::Salidas() const {
  std::lock_guard cerrojo(mutex_);
  SalidasModbus salidas{};
  for (int k = 0; k < kSalidasModbus; ++k) salidas[k] = ((salidas_ >> k) & 1u) != 0;
  return salidas;
}

DetectoresModbus MapaModbus::Detectores() const {
  std::lock_guard cerrojo(mutex_);
  DetectoresModbus detectores{};
  for (int k = 0; k < kDetectoresModbus; ++k) detectores[k] = ((detectores_ >> k) & 1u) != 0;
  return detectores;
}

void MapaModbus::PonerDetectores(const DetectoresModbus& detectores) {
  std::uint16_t palabra = 0;
  for (int k = 0; k < kDetectoresModbus; ++k) {
    if (detectores[k]) palabra |= static_cast<std::uint16_t>(1u << k);
  }
  std::lock_guard cerrojo(mutex_);
  detectores_ = palabra;
}

std::uint16_t MapaModbus::Pilotos() const {
  std::lock_guard cerrojo(mutex_);
  return pilotos_;
}

void MapaModbus::PonerPanel(std::uint16_t entradas) {
  std::lock_guard cerrojo(mutex_);
  panel_ = entradas;
}

void MapaModbus::EscribirRegistro(int direccion, int valor) {
  if (direccion == 0) {
    salidas_ = static_cast<std::uint16_t>(valor & kMascaraSalidas);
  } else {
    pilotos_ = static_cast<std::uint16_t>(valor);
  }
}

// The checks come in libmodbus's order: the quantity (03), then the
// address (02), then a value (03). A request reaches one table of bits:
// the rig's from address 0 or the panel's from address 16, never both.
// Whatever is written to holding register 0 keeps only the bits of the
// outputs.
void MapaModbus::Responder(const std::uint8_t* pdu, std::size_t n, std::string& s) {
  const int funcion = pdu[0];
  const int direccion = n >= 3 ? Palabra(pdu + 1) : 0;
  const int cantidad = n >= 5 ? Palabra(pdu + 3) : 0;  // or the value written
  std::lock_guard cerrojo(mutex_);
  const bool del_panel = direccion >= kPrimeraDireccionPanel;
  const TablaBits bobinas = del_panel
                                ? TablaBits{kPrimeraDireccionPanel, kBitsPanelModbus, pilotos_}
                                : TablaBits{0, kSalidasModbus, salidas_};
  const TablaBits discretas = del_panel
                                  ? TablaBits{kPrimeraDireccionPanel, kBitsPanelModbus, panel_}
                                  : TablaBits{0, kDetectoresModbus, detectores_};
  const std::uint16_t retencion[kRegistrosModbus] = {salidas_, pilotos_};
  const std::uint16_t entrada[kRegistrosModbus] = {detectores_, panel_};
  switch (funcion) {
    case MODBUS_FC_READ_COILS:
      return LeerBits(s, funcion, direccion, cantidad, bobinas);
    case MODBUS_FC_READ_DISCRETE_INPUTS:
      return LeerBits(s, funcion, direccion, cantidad, discretas);
    case MODBUS_FC_READ_HOLDING_REGISTERS:
      return LeerRegistros(s, funcion, direccion, cantidad, retencion);
    case MODBUS_FC_READ_INPUT_REGISTERS:
      return LeerRegistros(s, funcion, direccion, cantidad, entrada);
    case MODBUS_FC_WRITE_SINGLE_COIL: {
      const int bit = direccion - bobinas.base;
      if (bit >= bobinas.bits) return Excepcion(s, funcion, 2);
      if (cantidad != 0xFF00 && cantidad != 0) return Excepcion(s, funcion, 3);
      bobinas.palabra = static_cast<std::uint16_t>(cantidad != 0 ? bobinas.palabra | (1u << bit)
                                                                 : bobinas.palabra & ~(1u << bit));
      break;
    }
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
      if (direccion >= kRegistrosModbus) return Excepcion(s, funcion, 2);
      EscribirRegistro(direccion, cantidad);
      break;
    case MODBUS_FC_WRITE_MULTIPLE_COILS: {
      if (cantidad < 1 || cantidad > kMaximoEscribirBits || pdu[5] * 8 < cantidad) {
        return Excepcion(s, funcion, 3);
      }
      const int desde = direccion - bobinas.base;
      if (desde + cantidad > bobinas.bits) return Excepcion(s, funcion, 2);
      for (int i = 0; i < cantidad; ++i) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << (desde + i));
        bobinas.palabra =
            ((pdu[6 + i / 8] >> (i % 8)) & 1) != 0 ? bobinas.palabra | bit : bobinas.palabra & ~bit;
      }
      s.append(reinterpret_cast<const char*>(pdu), 5);
      return;
    }
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
      if (cantidad < 1 || cantidad > kMaximoEscribirRegistros || pdu[5] != 2 * cantidad) {
        return Excepcion(s, funcion, 3);
      }
      if (direccion + cantidad > kRegistrosModbus) return Excepcion(s, funcion, 2);
      for (int i = 0; i < cantidad; ++i) EscribirRegistro(direccion + i, Palabra(pdu + 6 + 2 * i));
      s.append(reinterpret_cast<const char*>(pdu), 5);
      return;
    case MODBUS_FC_REPORT_SLAVE_ID: {
      s += static_cast<char>(funcion);
      s += static_cast<char>(2 + std::strlen(kIdentificacion));
      s += static_cast<char>(kIdentificador);
      s += static_cast<char>(0xFF);  // running
      s += kIdentificacion;
      return;
    }
    case MODBUS_FC_MASK_WRITE_REGISTER: {
      if (direccion >= kRegistrosModbus) return Excepcion(s, funcion, 2);
      const int y = Palabra(pdu + 3), o = Palabra(pdu + 5);
      EscribirRegistro(direccion, (retencion[direccion] & y) | (o & ~y));
      break;
    }
    case MODBUS_FC_WRITE_AND_READ_REGISTERS: {
      const int direccion_escritura = Palabra(pdu + 5), escritos = Palabra(pdu + 7);
      if (escritos < 1 || escritos > kMaximoEscrituraEn17 || cantidad < 1 ||
          cantidad > kMaximoLecturaEn17 || pdu[9] != 2 * escritos) {
        return Excepcion(s, funcion, 3);
      }
      if (direccion + cantidad > kRegistrosModbus ||
          direccion_escritura + escritos > kRegistrosModbus) {
        return Excepcion(s, funcion, 2);
      }
      // The write first: the read half shows what the map keeps.
      for (int i = 0; i < escritos; ++i) {
        EscribirRegistro(direccion_escritura + i, Palabra(pdu + 10 + 2 * i));
      }
      const std::uint16_t despues[kRegistrosModbus] = {salidas_, pilotos_};
      return LeerRegistros(s, funcion, direccion, cantidad, despues);
    }
    default:
      return Excepcion(s, funcion, 1);
  }
  // The single writes answer with the request itself.
  s.append(reinterpret_cast<const char*>(pdu), n);
}

int LongitudTramaTcp(const std::uint8_t* datos, std::size_t n) {
  constexpr int kCabecera = 7;  // transaction (2), protocol (2), length (2), unit (1)
  if (n < kCabecera) return 0;
  if (datos[2] != 0 || datos[3] != 0) return -1;
  const int longitud = (datos[4] << 8) | datos[5];  // unit, function and data
  if (longitud < 2 || longitud > MODBUS_TCP_MAX_ADU_LENGTH - 6) return -1;
  return 6 + longitud;
}

bool TraductorModbus::Nuestra(int unidad) const {
  if (unidad == unidad_ || unidad == 0) return true;
  // Over TCP the address is the server's; 255 is what a client sends when
  // the unit id means nothing.
  return transporte_ == TransporteModbus::kTcp && unidad == MODBUS_TCP_SLAVE;
}

Tramitacion TraductorModbus::Tramitar(MapaModbus& mapa, const std::uint8_t* datos,
                                      std::size_t n) const {
  Tramitacion t;
  if (n == 0) return t;
  if (transporte_ == TransporteModbus::kTcp) {
    Tcp(mapa, datos, n, t);
  } else {
    Rtu(mapa, datos, n, t);
  }
  return t;
}

// Codes 00 and 80 to FF name no function: exception 01 as for any other
// function the map does not answer. The MBAP length delimits the frame:
// whatever the function, the stream stays in step and the client gets an
// answer.
void TraductorModbus::Tcp(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n,
                          Tramitacion& t) const {
  t.consumidos = n;
  if (n < 8) {
    t.resultado = ResultadoTrama::kDefectuosa;
    return;
  }
  if (!Nuestra(datos[6])) {
    t.resultado = ResultadoTrama::kAjena;
    return;
  }
  t.resultado = ResultadoTrama::kRespondida;
  std::string& r = t.respuesta;
  r.assign(reinterpret_cast<const char*>(datos), 7);  // the MBAP header, its length set below
  const int funcion = datos[7];
  if (!FuncionAdmitida(funcion)) {
    Excepcion(r, funcion, 1);
  } else if (7 + LongitudPdu(datos + 7, n - 7) != n) {
    Excepcion(r, funcion, 3);
  } else {
    mapa.Responder(datos + 7, n - 7, r);
  }
  const std::size_t longitud = r.size() - 6;
  r[4] = static_cast<char>(longitud >> 8);
  r[5] = static_cast<char>(longitud & 0xFF);
}

// Addresses above 247 are reserved: nothing valid starts that way. A
// request for another slave is delimited and its CRC checked like one for
// this one, so that what follows it is not taken for noise. A function
// the map does not answer gets exception 01 only when it carries no data:
// otherwise its end cannot be found, its CRC fails and it is dropped.
void TraductorModbus::Rtu(MapaModbus& mapa, const std::uint8_t* datos, std::size_t n,
                          Tramitacion& t) const {
  t.consumidos = n;
  t.resultado = ResultadoTrama::kDefectuosa;
  if (datos[0] > 247) return;
  const std::size_t pdu = n < 2 ? 0 : LongitudPdu(datos + 1, n - 1);
  const std::size_t longitud = 1 + pdu + 2;
  if (pdu > 0 && longitud > MODBUS_RTU_MAX_ADU_LENGTH) return;
  if (pdu == 0 || n < longitud) {
    t.resultado = ResultadoTrama::kIncompleta;
    t.consumidos = 0;
    return;
  }
  if (Crc(datos, longitud - 2) != (datos[longitud - 2] | (datos[longitud - 1] << 8))) return;
  t.consumidos = longitud;
  if (!Nuestra(datos[0])) {
    t.resultado = ResultadoTrama::kAjena;
    return;
  }
  std::string& r = t.respuesta;
  r += static_cast<char>(datos[0]);
  const int funcion = datos[1];
  if (!FuncionAdmitida(funcion)) {
    Excepcion(r, funcion, 1);
  } else {
    mapa.Responder(datos + 1, pdu, r);
  }
  // A broadcast is applied and never answered.
  if (datos[0] == MODBUS_BROADCAST_ADDRESS) {
    t.resultado = ResultadoTrama::kDifundida;
    r.clear();
    return;
  }
  t.resultado = ResultadoTrama::kRespondida;
  const std::uint16_t crc = Crc(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
  r += static_cast<char>(crc & 0xFF);
  r += static_cast<char>(crc >> 8);
}

}  // namespace io
