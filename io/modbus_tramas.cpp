#include "io/modbus_tramas.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace io {

namespace {

// The function codes the meanings tell apart.
enum Funcion : int {
  kLeerBobinas = 0x01,
  kLeerDiscretas = 0x02,
  kLeerRegistros = 0x03,
  kLeerRegistrosEntrada = 0x04,
  kEscribirBobina = 0x05,
  kEscribirRegistro = 0x06,
  kEscribirBobinas = 0x0F,
  kEscribirRegistros = 0x10,
  kIdentificacion = 0x11,
  kMascara = 0x16,
  kEscribirYLeer = 0x17,
};

std::string Hex(int valor, int cifras) {
  char texto[8];
  std::snprintf(texto, sizeof texto, "%0*X", cifras, valor & 0xFFFF);
  return texto;
}

std::string Mayuscula(std::string texto) {
  if (!texto.empty() && texto[0] >= 'a' && texto[0] <= 'z') texto[0] = texto[0] - 'a' + 'A';
  return texto;
}

int Byte(std::string_view b, std::size_t i) {
  return static_cast<unsigned char>(b[i]);
}

int Palabra(std::string_view b, std::size_t i) {
  return (Byte(b, i) << 8) | Byte(b, i + 1);
}

std::uint16_t Crc(std::string_view b) {
  std::uint16_t crc = 0xFFFF;
  for (char c : b) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// "S0, S2 y S4 activas", "D3 activa", "ninguna activa": the names of the
// bits set, the first one being signal `primera`.
std::string Activas(char letra, const std::vector<bool>& bits, int primera) {
  std::vector<std::string> nombres;
  for (std::size_t k = 0; k < bits.size(); ++k) {
    if (bits[k]) nombres.push_back(letra + std::to_string(primera + static_cast<int>(k)));
  }
  if (nombres.empty()) return "ninguna activa";
  std::string s;
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (i > 0) s += i + 1 == nombres.size() ? " y " : ", ";
    s += nombres[i];
  }
  return s + (nombres.size() == 1 ? " activa" : " activas");
}

// A word of the map's registers: the outputs (holding register 0) or the
// detectors (input register 0), with the bits beyond them when set.
std::string SenalesDePalabra(char letra, int valor) {
  const int cuantas = letra == 'S' ? 10 : 8;
  std::vector<bool> bits;
  for (int k = 0; k < cuantas; ++k) bits.push_back(((valor >> k) & 1) != 0);
  std::string s = Hex(valor, 4) + " → " + Activas(letra, bits, 0);
  if ((valor >> cuantas) != 0) {
    s += " (los bits " + std::to_string(cuantas) + " a 15 no se usan)";
  }
  return s;
}

// A table of the map: its name and the signals it holds.
struct Tabla {
  const char* el;      // "la bobina"
  const char* los;     // "las bobinas"
  const char* nombre;  // "bobinas"
  char letra;          // the signals of its elements ('S', 'D'), or of register 0
  int elementos;       // bits in the map, or 1 for a register
  bool registro;
};

constexpr Tabla kBobinas = {"la bobina", "las bobinas", "bobinas", 'S', 10, false};
constexpr Tabla kDiscretas = {
    "la entrada discreta", "las entradas discretas", "entradas discretas", 'D', 8, false};
constexpr Tabla kRegistros = {"el registro", "los registros", "registros", 'S', 1, true};
constexpr Tabla kRegistrosEntrada = {
    "el registro de entrada", "los registros de entrada", "registros de entrada", 'D', 1, true};

// "la bobina 3", "las bobinas 0 a 9", "0 bobinas desde la 0".
std::string Rango(const Tabla& t, int direccion, int cantidad) {
  if (cantidad == 1) return std::string(t.el) + " " + std::to_string(direccion);
  if (cantidad < 1) {
    const std::string el = t.el;
    return std::to_string(cantidad) + " " + t.nombre + " desde " + el.substr(0, el.find(' ')) +
           " " + std::to_string(direccion);
  }
  return std::string(t.los) + " " + std::to_string(direccion) + " a " +
         std::to_string(direccion + cantidad - 1);
}

// The signals a range of the map holds: " (S0 a S9)", " (S3)"; "" when the
// range is not all in the map.
std::string Senales(const Tabla& t, int direccion, int cantidad) {
  if (cantidad < 1 || direccion + cantidad > t.elementos) return "";
  const std::string letra(1, t.letra);
  if (t.registro) return " (" + letra + "0 a " + letra + (t.letra == 'S' ? "9)" : "7)");
  if (cantidad == 1) return " (" + letra + std::to_string(direccion) + ")";
  return " (" + letra + std::to_string(direccion) + " a " + letra +
         std::to_string(direccion + cantidad - 1) + ")";
}

// The bits of a read or write reply, from the lowest of the first byte.
std::vector<bool> Bits(std::string_view datos, int cantidad) {
  std::vector<bool> bits;
  for (int k = 0; k < cantidad && static_cast<std::size_t>(k / 8) < datos.size(); ++k) {
    bits.push_back(((Byte(datos, k / 8) >> (k % 8)) & 1) != 0);
  }
  return bits;
}

std::string Palabras(std::string_view datos) {
  std::string s;
  for (std::size_t i = 0; i + 1 < datos.size(); i += 2) {
    if (!s.empty()) s += ' ';
    s += Hex(Palabra(datos, i), 4);
  }
  return s;
}

std::string Octetos(std::string_view datos) {
  std::string s;
  for (std::size_t i = 0; i < datos.size(); ++i) {
    if (i > 0) s += ' ';
    s += Hex(Byte(datos, i), 2);
  }
  return s;
}

// The fields of the request PDU `p` (function code first) that each
// function needs; fewer bytes than that: the request is cut short.
std::size_t CamposPeticion(int funcion) {
  switch (funcion) {
    case kLeerBobinas:
    case kLeerDiscretas:
    case kLeerRegistros:
    case kLeerRegistrosEntrada:
    case kEscribirBobina:
    case kEscribirRegistro:
      return 5;
    case kEscribirBobinas:
    case kEscribirRegistros:
      return 6;
    case kMascara:
      return 7;
    case kEscribirYLeer:
      return 10;
    default:
      return 1;
  }
}

const Tabla* TablaDeLectura(int funcion) {
  switch (funcion) {
    case kLeerBobinas:
      return &kBobinas;
    case kLeerDiscretas:
      return &kDiscretas;
    case kLeerRegistros:
    case kEscribirYLeer:
      return &kRegistros;
    case kLeerRegistrosEntrada:
      return &kRegistrosEntrada;
    default:
      return nullptr;
  }
}

// What the request PDU `p` asks, without the signals: the start of the
// meanings of the request and of its reply. `p` holds its fields.
std::string Resumen(std::string_view p) {
  const int funcion = Byte(p, 0);
  const int direccion = p.size() >= 3 ? Palabra(p, 1) : 0;
  const int cantidad = p.size() >= 5 ? Palabra(p, 3) : 0;
  switch (funcion) {
    case kLeerBobinas:
    case kLeerDiscretas:
    case kLeerRegistros:
    case kLeerRegistrosEntrada:
      return "Leer " + Rango(*TablaDeLectura(funcion), direccion, cantidad);
    case kEscribirBobina:
      if (cantidad == 0xFF00) return "Poner a 1 " + Rango(kBobinas, direccion, 1);
      if (cantidad == 0) return "Poner a 0 " + Rango(kBobinas, direccion, 1);
      return "Poner " + Rango(kBobinas, direccion, 1) + " a " + Hex(cantidad, 4);
    case kEscribirRegistro:
      return "Escribir " + Rango(kRegistros, direccion, 1);
    case kEscribirBobinas:
      return "Escribir " + Rango(kBobinas, direccion, cantidad);
    case kEscribirRegistros:
      return "Escribir " + Rango(kRegistros, direccion, cantidad);
    case kIdentificacion:
      return "Pedir la identificación del servidor";
    case kMascara:
      return "Aplicar una máscara al registro " + std::to_string(direccion);
    case kEscribirYLeer:
      return "Escribir " + Rango(kRegistros, Palabra(p, 5), Palabra(p, 7)) + " y leer " +
             Rango(kRegistros, direccion, cantidad);
    default:
      return Mayuscula(NombreFuncionModbus(funcion));
  }
}

// A frame taken apart: the unit and the PDU, and what is wrong with its
// form, if anything.
struct Adu {
  int unidad = 0;
  std::string_view pdu;  // the function code first; empty when there is none
  std::string crc;
  std::string fallo;
};

Adu Separar(std::string_view b, TransporteModbus transporte) {
  Adu a;
  if (transporte == TransporteModbus::kTcp) {
    if (b.size() < 8) {
      a.fallo = "Trama incompleta: " + std::to_string(b.size()) + " bytes";
      return a;
    }
    if (Byte(b, 2) != 0 || Byte(b, 3) != 0) {
      a.fallo = "Cabecera MBAP no válida: protocolo " + Hex(Palabra(b, 2), 4) + " en vez de 0000";
    } else if (const int longitud = Palabra(b, 4); longitud != static_cast<int>(b.size()) - 6) {
      a.fallo = "Cabecera MBAP no válida: anuncia " + std::to_string(longitud) +
                " bytes tras ella y hay " + std::to_string(b.size() - 6);
    }
    a.unidad = Byte(b, 6);
    a.pdu = b.substr(7);
    return a;
  }
  if (b.size() < 4) {
    a.fallo =
        "Trama incompleta: " + std::to_string(b.size()) + (b.size() == 1 ? " byte" : " bytes");
    return a;
  }
  const std::size_t n = b.size() - 2;
  const bool bien = Crc(b.substr(0, n)) == (Byte(b, n) | (Byte(b, n + 1) << 8));
  a.crc = bien ? "correcto" : "incorrecto";
  if (!bien) a.fallo = "CRC incorrecto";
  a.unidad = Byte(b, 0);
  a.pdu = b.substr(1, n - 1);
  return a;
}

// The request's meaning after its summary: the signals it names, the
// values it writes.
std::string DetallePeticion(std::string_view p) {
  const int funcion = Byte(p, 0);
  const int direccion = p.size() >= 3 ? Palabra(p, 1) : 0;
  const int cantidad = p.size() >= 5 ? Palabra(p, 3) : 0;
  switch (funcion) {
    case kLeerBobinas:
    case kLeerDiscretas:
    case kLeerRegistros:
    case kLeerRegistrosEntrada:
      return Senales(*TablaDeLectura(funcion), direccion, cantidad);
    case kEscribirBobina:
      if (cantidad != 0xFF00 && cantidad != 0) return ", que no es un valor válido (FF00 o 0000)";
      return Senales(kBobinas, direccion, 1);
    case kEscribirRegistro:
      return ": " + (direccion == 0 ? SenalesDePalabra('S', cantidad) : Hex(cantidad, 4));
    case kEscribirBobinas: {
      const std::string_view datos = p.substr(6);
      if (datos.size() != static_cast<std::size_t>(Byte(p, 5))) return "";
      if (!Senales(kBobinas, direccion, cantidad).empty()) {
        return ": " + Activas('S', Bits(datos, cantidad), direccion);
      }
      return ": " + Octetos(datos);
    }
    case kEscribirRegistros: {
      const std::string_view datos = p.substr(6);
      if (datos.size() != static_cast<std::size_t>(Byte(p, 5))) return "";
      if (direccion == 0 && cantidad == 1 && datos.size() == 2) {
        return ": " + SenalesDePalabra('S', Palabra(datos, 0));
      }
      return ": " + Palabras(datos);
    }
    case kMascara:
      return ": Y " + Hex(Palabra(p, 3), 4) + ", O " + Hex(Palabra(p, 5), 4);
    case kEscribirYLeer: {
      const std::string_view datos = p.substr(10);
      if (datos.size() != static_cast<std::size_t>(Byte(p, 9))) return "";
      return ": escribe " + Palabras(datos);
    }
    default:
      return "";
  }
}

// The functions the simulator answers.
bool Admitida(int funcion) {
  return TablaDeLectura(funcion) != nullptr || funcion == kEscribirBobina ||
         funcion == kEscribirRegistro || funcion == kEscribirBobinas ||
         funcion == kEscribirRegistros || funcion == kIdentificacion || funcion == kMascara;
}

// Whether the request PDU of a function the simulator answers is as long
// as its fields and byte count say.
bool LongitudCuadra(std::string_view p) {
  switch (Byte(p, 0)) {
    case kEscribirBobinas:
    case kEscribirRegistros:
      return p.size() == 6u + Byte(p, 5);
    case kEscribirYLeer:
      return p.size() == 10u + Byte(p, 9);
    default:
      return !Admitida(Byte(p, 0)) || p.size() == CamposPeticion(Byte(p, 0));
  }
}

// The reply's meaning after the summary of its request; `p` is the
// request PDU, or empty when not known.
std::string DetalleRespuesta(std::string_view r, std::string_view p, bool& error) {
  const int funcion = Byte(r, 0);
  switch (funcion) {
    case kLeerBobinas:
    case kLeerDiscretas:
    case kLeerRegistros:
    case kLeerRegistrosEntrada:
    case kEscribirYLeer: {
      if (r.size() < 2 || r.size() != 2u + Byte(r, 1)) {
        error = true;
        return ": respuesta cortada (" + Octetos(r.substr(1)) + ")";
      }
      const std::string_view datos = r.substr(2);
      const Tabla& t = *TablaDeLectura(funcion);
      if (p.empty()) return ": " + (t.registro ? Palabras(datos) : Octetos(datos));
      const int direccion = Palabra(p, 1), cantidad = Palabra(p, 3);
      if (t.registro) {
        if (direccion == 0 && cantidad == 1 && datos.size() == 2) {
          return ": " + SenalesDePalabra(t.letra, Palabra(datos, 0));
        }
        return ": " + Palabras(datos);
      }
      if (!Senales(t, direccion, cantidad).empty()) {
        return ": " + Activas(t.letra, Bits(datos, cantidad), direccion);
      }
      return ": " + Octetos(datos);
    }
    case kIdentificacion: {
      if (r.size() < 4 || r.size() != 2u + Byte(r, 1)) {
        error = true;
        return ": respuesta cortada (" + Octetos(r.substr(1)) + ")";
      }
      std::string texto;
      for (char c : r.substr(4)) texto += c >= 0x20 && c < 0x7F ? c : '?';
      return ": servidor " + Hex(Byte(r, 2), 2) +
             (Byte(r, 3) == 0xFF ? ", en marcha" : ", parado") + ", «" + texto + "»";
    }
    case kEscribirBobina:
    case kEscribirRegistro:
    case kEscribirBobinas:
    case kEscribirRegistros:
    case kMascara:
      return ": hecho";
    default:
      return r.size() > 1 ? ": " + Octetos(r.substr(1)) : "";
  }
}

}  // namespace

std::string ExplicarExcepcionModbus(int codigo) {
  const std::string xx = Hex(codigo, 2) + ": ";
  switch (codigo) {
    case 0x01:
      return xx +
             "función no admitida; el simulador admite las funciones 1, 2, 3, 4, 5, 6, 15, 16, "
             "17, 22 y 23";
    case 0x02:
      return xx +
             "dirección fuera del mapa; el simulador tiene las bobinas 0 a 9 y 16 a 31, las "
             "entradas discretas 0 a 7 y 16 a 31, los registros 0 y 1 y los registros de entrada "
             "0 y 1";
    case 0x03:
      return xx + "cantidad o valor no válidos";
    case 0x04:
      return xx + "fallo del servidor";
    case 0x05:
      return xx + "petición aceptada; la respuesta tardará";
    case 0x06:
      return xx + "servidor ocupado; repite la petición más tarde";
    case 0x07:
      return xx + "el servidor no pudo hacer lo pedido";
    case 0x08:
      return xx + "error de paridad en la memoria del servidor";
    case 0x0A:
      return xx + "la pasarela no tiene camino hasta el destino";
    case 0x0B:
      return xx + "el destino no contestó a la pasarela";
    default:
      return xx + "excepción desconocida";
  }
}

std::string NombreFuncionModbus(int funcion) {
  switch (funcion) {
    case kLeerBobinas:
      return "leer bobinas";
    case kLeerDiscretas:
      return "leer entradas discretas";
    case kLeerRegistros:
      return "leer registros";
    case kLeerRegistrosEntrada:
      return "leer registros de entrada";
    case kEscribirBobina:
      return "escribir una bobina";
    case kEscribirRegistro:
      return "escribir un registro";
    case 0x07:
      return "leer el estado de excepción";
    case 0x08:
      return "diagnóstico";
    case 0x0B:
      return "leer el contador de sucesos";
    case 0x0C:
      return "leer el registro de sucesos";
    case kEscribirBobinas:
      return "escribir bobinas";
    case kEscribirRegistros:
      return "escribir registros";
    case kIdentificacion:
      return "identificación del servidor";
    case 0x14:
      return "leer un registro de fichero";
    case 0x15:
      return "escribir un registro de fichero";
    case kMascara:
      return "escribir un registro con máscara";
    case kEscribirYLeer:
      return "escribir y leer registros";
    case 0x18:
      return "leer la cola FIFO";
    case 0x2B:
      return "identificación del dispositivo";
    default:
      if (funcion < 1 || funcion > 0x7F)
        return "código " + Hex(funcion, 2) + " (no es una función)";
      return "función " + Hex(funcion, 2);
  }
}

TramaModbusDecodificada DecodificarPeticionModbus(std::string_view bytes,
                                                  TransporteModbus transporte) {
  TramaModbusDecodificada d;
  d.visible = Octetos(bytes);
  const Adu a = Separar(bytes, transporte);
  d.crc = a.crc;
  if (!a.fallo.empty() || a.pdu.empty()) {
    d.significado = a.fallo.empty() ? "Trama sin función" : a.fallo;
    d.error = true;
    return d;
  }
  const int funcion = Byte(a.pdu, 0);
  if (a.pdu.size() < CamposPeticion(funcion)) {
    d.significado = Mayuscula(NombreFuncionModbus(funcion)) + ": petición cortada";
    d.error = true;
    return d;
  }
  d.significado = Resumen(a.pdu) + DetallePeticion(a.pdu);
  if (!LongitudCuadra(a.pdu)) {
    d.significado += " (la longitud no cuadra con la función)";
    d.error = true;
  }
  if (!Admitida(funcion) && funcion >= 1 && funcion <= 0x7F) {
    d.significado += ": el simulador no la admite";
  }
  if (transporte == TransporteModbus::kRtu && a.unidad == 0) {
    d.significado += " (difusión: sin respuesta)";
  }
  return d;
}

TramaModbusDecodificada DecodificarRespuestaModbus(std::string_view bytes,
                                                   std::string_view peticion,
                                                   TransporteModbus transporte) {
  TramaModbusDecodificada d;
  d.visible = Octetos(bytes);
  const Adu a = Separar(bytes, transporte);
  d.crc = a.crc;
  if (!a.fallo.empty() || a.pdu.empty()) {
    d.significado = a.fallo.empty() ? "Trama sin función" : a.fallo;
    d.error = true;
    return d;
  }
  // The request's PDU, when it is known and whole.
  std::string_view p;
  if (!peticion.empty()) {
    const Adu ap = Separar(peticion, transporte);
    if (ap.fallo.empty() && !ap.pdu.empty() && ap.pdu.size() >= CamposPeticion(Byte(ap.pdu, 0))) {
      p = ap.pdu;
    }
  }
  const int funcion = Byte(a.pdu, 0);
  const int pedida = funcion >= 0x80 ? funcion & 0x7F : funcion;
  if (!p.empty() && Byte(p, 0) != funcion && (Byte(p, 0) | 0x80) != funcion) {
    d.significado =
        "No contesta a la petición: función " + Hex(funcion, 2) + " para la " + Hex(Byte(p, 0), 2);
    d.error = true;
    return d;
  }
  const std::string resumen = !p.empty() ? Resumen(p) : Mayuscula(NombreFuncionModbus(pedida));
  if (funcion >= 0x80) {
    d.error = true;
    d.significado = a.pdu.size() == 2
                        ? resumen + ": rechazada. " + ExplicarExcepcionModbus(Byte(a.pdu, 1))
                        : resumen + ": excepción cortada";
    return d;
  }
  d.significado = resumen + DetalleRespuesta(a.pdu, p, d.error);
  return d;
}

TramaModbusDecodificada DecodificarModbus(bool respuesta, std::string_view bytes,
                                          std::string_view peticion, TransporteModbus transporte,
                                          std::string_view cliente) {
  TramaModbusDecodificada d = respuesta ? DecodificarRespuestaModbus(bytes, peticion, transporte)
                                        : DecodificarPeticionModbus(bytes, transporte);
  if (!cliente.empty()) d.significado = std::string(cliente) + ": " + d.significado;
  return d;
}

}  // namespace io
