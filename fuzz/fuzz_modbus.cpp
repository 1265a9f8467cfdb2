// The Modbus request path the servers use fed arbitrary bytes, framed as
// Modbus TCP (MBAP header) or as Modbus RTU (the bytes of a line). The first
// byte chooses the transport (and, for RTU, how the bytes arrive), the
// second sets the detectors. Whatever comes: no crash, every reply is well
// formed for the request it answers, the detectors stay as the rig set
// them, and both views of the outputs still agree.
#include <modbus.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/modbus_mapa.h"

namespace {

constexpr int kUnidad = 1;

void Exigir(bool condicion) {
  if (!condicion) std::abort();
}

std::uint8_t Byte(const std::string& s, std::size_t i) {
  return static_cast<std::uint8_t>(s[i]);
}

std::uint16_t Crc(const std::uint8_t* datos, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= datos[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// The PDU of a reply to function `funcion`: the same function, or an
// exception the map can give.
void ComprobarPdu(std::uint8_t funcion, const std::uint8_t* pdu, std::size_t n) {
  Exigir(n >= 2);
  if (pdu[0] == (funcion | 0x80)) {
    Exigir(n == 2 && pdu[1] >= MODBUS_EXCEPTION_ILLEGAL_FUNCTION &&
           pdu[1] <= MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
  } else {
    Exigir(pdu[0] == funcion);
  }
}

void ComprobarTcp(const io::Tramitacion& t, const std::uint8_t* trama, std::size_t n) {
  Exigir(t.consumidos == n);
  if (t.resultado != io::ResultadoTrama::kRespondida) {
    Exigir(t.resultado == io::ResultadoTrama::kAjena ||
           t.resultado == io::ResultadoTrama::kDefectuosa);
    Exigir(t.respuesta.empty());
    return;
  }
  const std::string& r = t.respuesta;
  Exigir(r.size() >= 9 && r.size() <= MODBUS_TCP_MAX_ADU_LENGTH);
  Exigir(Byte(r, 0) == trama[0] && Byte(r, 1) == trama[1]);  // transaction
  Exigir(Byte(r, 2) == 0 && Byte(r, 3) == 0);
  Exigir(((Byte(r, 4) << 8) | Byte(r, 5)) == static_cast<int>(r.size()) - 6);
  Exigir(Byte(r, 6) == trama[6]);
  ComprobarPdu(trama[7], reinterpret_cast<const std::uint8_t*>(r.data()) + 7, r.size() - 7);
}

void ComprobarRtu(const io::Tramitacion& t, const std::uint8_t* datos, std::size_t n) {
  Exigir(t.consumidos <= n);
  switch (t.resultado) {
    case io::ResultadoTrama::kIncompleta:
      Exigir(t.consumidos == 0 && t.respuesta.empty());
      return;
    case io::ResultadoTrama::kDefectuosa:
    case io::ResultadoTrama::kAjena:
    case io::ResultadoTrama::kDifundida:
      Exigir(t.consumidos > 0 && t.respuesta.empty());
      return;
    case io::ResultadoTrama::kRespondida:
      break;
  }
  const auto* r = reinterpret_cast<const std::uint8_t*>(t.respuesta.data());
  const std::size_t m = t.respuesta.size();
  Exigir(t.consumidos >= 4 && m >= 5 && m <= MODBUS_RTU_MAX_ADU_LENGTH);
  Exigir(r[0] == kUnidad && datos[0] == kUnidad);
  Exigir(Crc(r, m - 2) == (r[m - 2] | (r[m - 1] << 8)));
  ComprobarPdu(datos[1], r + 1, m - 3);
}

// The map as a PLC reads it, through the same path: coils and holding
// register agree, discrete inputs and input register are the detectors.
void ComprobarMapa(const io::TraductorModbus& traductor, io::MapaModbus& mapa, bool rtu,
                   const io::DetectoresModbus& detectores) {
  Exigir(mapa.Detectores() == detectores);
  // The two data bytes of a read reply, first one low.
  // The requests are built in place: an allocation per read would cost
  // more than the read itself.
  const auto leer = [&](std::uint8_t funcion, std::uint8_t cuantos, std::size_t bytes) {
    std::uint8_t trama[12] = {0, 9, 0, 0, 0, 6, kUnidad};
    std::size_t n = rtu ? 1 : 7;
    if (rtu) trama[0] = kUnidad;
    for (std::uint8_t b : {funcion, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, cuantos}) {
      trama[n++] = b;
    }
    if (rtu) {
      const std::uint16_t crc = Crc(trama, n);
      trama[n++] = static_cast<std::uint8_t>(crc);
      trama[n++] = static_cast<std::uint8_t>(crc >> 8);
    }
    const io::Tramitacion t = traductor.Tramitar(mapa, trama, n);
    Exigir(t.resultado == io::ResultadoTrama::kRespondida);
    const std::size_t inicio = rtu ? 3 : 9;
    Exigir(t.respuesta.size() == inicio + bytes + (rtu ? 2 : 0));
    Exigir(Byte(t.respuesta, inicio - 2) == funcion && Byte(t.respuesta, inicio - 1) == bytes);
    return Byte(t.respuesta, inicio) | (bytes > 1 ? Byte(t.respuesta, inicio + 1) << 8 : 0);
  };
  const auto girar = [](int palabra) { return ((palabra & 0xFF) << 8) | (palabra >> 8); };
  const int bobinas = leer(MODBUS_FC_READ_COILS, io::kSalidasModbus, 2);
  const int registro = girar(leer(MODBUS_FC_READ_HOLDING_REGISTERS, 1, 2));  // high byte first
  Exigir(bobinas == registro && registro < (1 << io::kSalidasModbus));
  const io::SalidasModbus salidas = mapa.Salidas();
  for (int k = 0; k < io::kSalidasModbus; ++k) Exigir(salidas[k] == (((bobinas >> k) & 1) != 0));
  int esperado = 0;
  for (int k = 0; k < io::kDetectoresModbus; ++k) esperado |= detectores[k] ? (1 << k) : 0;
  Exigir(leer(MODBUS_FC_READ_DISCRETE_INPUTS, io::kDetectoresModbus, 1) == esperado);
  Exigir(girar(leer(MODBUS_FC_READ_INPUT_REGISTERS, 1, 2)) == esperado);
}

// As the TCP server does: frame after frame while the headers make sense.
void Tcp(const io::TraductorModbus& traductor, io::MapaModbus& mapa, const std::uint8_t* d,
         std::size_t n) {
  while (n > 0) {
    const int longitud = io::LongitudTramaTcp(d, n);
    if (longitud <= 0 || static_cast<std::size_t>(longitud) > n) return;
    const auto m = static_cast<std::size_t>(longitud);
    ComprobarTcp(traductor.Tramitar(mapa, d, m), d, m);
    d += m;
    n -= m;
  }
}

// As the RTU server does: the bytes arrive a few at a time (one by one on
// a slow line), and each time what has gathered is handed over. What has
// gathered is always the input from `inicio` to `fin`, so it is handed over
// in place.
void Rtu(const io::TraductorModbus& traductor, io::MapaModbus& mapa, const std::uint8_t* d,
         std::size_t n, std::size_t de_cada_vez) {
  std::size_t inicio = 0;
  for (std::size_t fin = std::min(n, de_cada_vez); inicio < n;
       fin = std::min(n, fin + de_cada_vez)) {
    while (inicio < fin) {
      const std::uint8_t* trama = d + inicio;
      const std::size_t m = fin - inicio;
      const io::Tramitacion t = traductor.Tramitar(mapa, trama, m);
      ComprobarRtu(t, trama, m);
      if (t.resultado == io::ResultadoTrama::kIncompleta) {
        if (m >= MODBUS_RTU_MAX_ADU_LENGTH) inicio = fin;
        break;
      }
      if (t.resultado == io::ResultadoTrama::kDefectuosa) {
        inicio = fin;
        break;
      }
      inicio += t.consumidos;
    }
    if (fin == n) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  if (n < 2) return 0;
  const io::TraductorModbus tcp(io::TransporteModbus::kTcp, kUnidad);
  const io::TraductorModbus rtu(io::TransporteModbus::kRtu, kUnidad);
  const bool es_rtu = (datos[0] & 1) != 0;
  io::DetectoresModbus detectores;
  for (int k = 0; k < io::kDetectoresModbus; ++k) detectores[k] = ((datos[1] >> k) & 1) != 0;
  io::MapaModbus mapa;
  mapa.PonerDetectores(detectores);
  const io::TraductorModbus& traductor = es_rtu ? rtu : tcp;
  if (es_rtu) {
    // Bits 1-3 of the first byte: how many bytes arrive together, 1 to 8.
    Rtu(traductor, mapa, datos + 2, n - 2, 1 + ((datos[0] >> 1) & 7));
  } else {
    Tcp(traductor, mapa, datos + 2, n - 2);
  }
  ComprobarMapa(traductor, mapa, es_rtu, detectores);
  return 0;
}
