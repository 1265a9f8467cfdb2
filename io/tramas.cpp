#include "io/tramas.h"

#include <cstdio>
#include <vector>

#include "io/Curplc.h"

namespace io {

namespace {

constexpr struct {
  const char* codigo;
  const char* texto;
} kCodigosFin[] = {
    {"00", "fin normal"},
    {"01", "el autómata está en RUN; póngalo en MONITOR para escribir"},
    {"02", "no se puede en modo MONITOR; ponga el autómata en PROGRAM"},
    {"03",
     "la memoria de usuario está protegida contra escritura; quite la protección en el "
     "autómata"},
    {"04", "dirección fuera de rango; revise los canales en Comunicaciones"},
    {"13",
     "error de FCS: la orden llegó dañada al autómata; revise el cable y que los dos usen "
     "9600 baudios, 7 bits, paridad par y 2 bits de parada"},
    {"14",
     "error de formato: el autómata no entiende la orden; revise los canales en "
     "Comunicaciones"},
    {"15",
     "canal fuera de rango o no BCD: ese canal no existe en este autómata (el CPM1 tiene "
     "0000 a 0019 y 0200 a 0255); elija otro en Comunicaciones"},
    {"16", "orden no admitida por este autómata"},
    {"18",
     "error de longitud de trama: la orden llegó cortada o con caracteres de más; revise el "
     "cable y la velocidad"},
    {"19", "no se puede ejecutar ahora; pruebe otra vez o cambie el modo del autómata"},
    {"23", "memoria de usuario protegida; quite la protección en el autómata"},
    {"A3", "abortada por un error de FCS en los datos enviados; revise el cable"},
    {"A4", "abortada por un error de formato en los datos enviados"},
    {"A5", "abortada por un número de canal erróneo en los datos enviados; revise los canales"},
    {"A8", "abortada por un error de longitud en los datos enviados; revise el cable"},
    {"IC",
     "el autómata no conoce la orden; compruebe que es un Omron CQM1, CPM1 o C20H en modo "
     "Host Link"},
};

constexpr struct {
  const char* codigo;
  const char* nombre;
} kModelos[] = {
    {"11", "CQM1/CPM1"}, {"12", "C20H"},   {"01", "C250"},   {"02", "C500"},
    {"03", "C120"},      {"0E", "C2000"},  {"10", "C1000H"}, {"20", "CV500"},
    {"21", "CV1000"},    {"22", "CV2000"}, {"30", "CS/CJ"},
};

constexpr const char* kControl[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                    "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                    "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

std::string Hex4(int valor) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%04X", static_cast<unsigned>(valor));
  return texto;
}

bool EsHex(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool digito = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digito) return false;
  }
  return true;
}

bool EsDecimal(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

unsigned LeerHex(std::string_view s) {
  return static_cast<unsigned>(std::stoul(std::string(s), nullptr, 16));
}

// "S0 y S1 activas", "D3 activa", "ninguna activa".
std::string Activas(char letra, unsigned valor, int cuantas) {
  std::vector<std::string> nombres;
  for (int k = 0; k < cuantas; ++k) {
    if (valor & (1u << k)) nombres.push_back(std::string(1, letra) + std::to_string(k));
  }
  if (nombres.empty()) return "ninguna activa";
  std::string s;
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (i > 0) s += i + 1 == nombres.size() ? " y " : ", ";
    s += nombres[i];
  }
  return s + (nombres.size() == 1 ? " activa" : " activas");
}

// What a word of a rig channel says: its signals, and the bits above them
// that the rig does not use when any is set.
std::string SenalesDePalabra(char letra, unsigned valor, int cuantas) {
  std::string s = Activas(letra, valor, cuantas);
  if (valor >> cuantas) {
    s += " (los bits " + std::to_string(cuantas) + " a 15 no se usan)";
  }
  return s;
}

// A frame taken apart: "@" unit header body FCS "*", then carriage returns.
struct Partes {
  std::string_view texto;  // without the carriage returns at the end
  bool conRetorno = false;
  std::string_view unidad, cabecera, cuerpo, fcs;
  std::string fcsCalculado;
  std::string fallo;   // the frame's form is wrong: why
  bool corta = false;  // "@**" frames: no unit, no FCS
};

Partes Separar(std::string_view bytes) {
  Partes p;
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == '\r') --n;
  p.conRetorno = n < bytes.size();
  p.texto = bytes.substr(0, n);
  const std::string_view t = p.texto;
  if (t.empty()) {
    p.fallo = "trama vacía";
  } else if (t[0] != '@') {
    p.fallo = "no empieza por @";
  } else if (t.substr(0, 3) == "@**") {
    p.corta = true;
    p.cuerpo = t.substr(3);
  } else if (t.back() != '*') {
    p.fallo = "incompleta: falta el * final";
  } else if (t.size() < 8) {
    p.fallo = "demasiado corta";
  } else {
    p.unidad = t.substr(1, 2);
    p.cabecera = t.substr(3, 2);
    p.cuerpo = t.substr(5, t.size() - 8);
    p.fcs = t.substr(t.size() - 3, 2);
    p.fcsCalculado = CalcularFCS(std::string(t.substr(0, t.size() - 3)));
  }
  return p;
}

// The faults of a frame's form, unit and FCS, each after "; ".
std::string FallosComunes(const Partes& p, TramaDecodificada& d) {
  std::string s;
  auto anadir = [&](const std::string& texto) {
    s += "; " + texto;
    d.error = true;
  };
  if (!p.unidad.empty() && p.unidad != "00") {
    anadir("unidad " + std::string(p.unidad) + " (el programa usa la 00)");
  }
  if (!p.fcs.empty()) {
    d.fcs = p.fcs == p.fcsCalculado ? EstadoFcs::kCorrecto : EstadoFcs::kIncorrecto;
  }
  if (!p.fcs.empty() && p.fcs != p.fcsCalculado) {
    anadir("FCS incorrecto: llega " + std::string(p.fcs) + ", debería ser " + p.fcsCalculado);
  }
  if (!p.conRetorno) anadir("sin <CR> final");
  return s;
}

// The bit a forced-bit command names, as the rig signal it carries.
std::string NombreBit(const std::string& canal, int bit, const CanalesPLC& canales) {
  if (canal == Hex4(canales.entradas) && bit <= 7) return " (D" + std::to_string(bit) + ")";
  if (canal == canales.salidas && bit <= 9) return " (S" + std::to_string(bit) + ")";
  return "";
}

// The meaning of a command from its header and body; `error` set when its
// data are malformed.
std::string SignificadoOrden(std::string_view cabecera, std::string_view cuerpo,
                             const CanalesPLC& canales, bool& error) {
  const std::string datos = TextoVisible(cuerpo);
  auto malformada = [&](const char* orden) {
    error = true;
    return std::string(orden) + ": datos mal formados «" + datos + "»";
  };
  if (cabecera == "RR") {
    if (cuerpo.size() != 8 || !EsDecimal(cuerpo)) return malformada("Leer canal");
    const std::string canal(cuerpo.substr(0, 4));
    if (cuerpo.substr(4) == "0001") {
      return "Leer canal " + canal + (canal == canales.salidas ? " (S0 a S9)" : "");
    }
    return "Leer " + std::to_string(std::stoi(std::string(cuerpo.substr(4)))) + " canales desde " +
           canal;
  }
  if (cabecera == "WR") {
    if (cuerpo.size() < 8 || cuerpo.size() % 4 != 0 || !EsDecimal(cuerpo.substr(0, 4)) ||
        !EsHex(cuerpo.substr(4))) {
      return malformada("Escribir canal");
    }
    const std::string canal(cuerpo.substr(0, 4));
    if (cuerpo.size() == 8) {
      std::string s = "Escribir canal " + canal + ": " + std::string(cuerpo.substr(4));
      if (canal == Hex4(canales.entradas))
        s += " → " + SenalesDePalabra('D', LeerHex(cuerpo.substr(4)), 8);
      return s;
    }
    std::string s =
        "Escribir " + std::to_string(cuerpo.size() / 4 - 1) + " canales desde " + canal + ":";
    for (std::size_t i = 4; i < cuerpo.size(); i += 4) s += " " + std::string(cuerpo.substr(i, 4));
    return s;
  }
  if (cabecera == "KS" || cabecera == "KR") {
    const char* orden = cabecera == "KS" ? "Forzar a 1" : "Forzar a 0";
    if (cuerpo.size() != 10 || cuerpo.substr(0, 4) != "CIO " || !EsDecimal(cuerpo.substr(4))) {
      return malformada(orden);
    }
    const std::string canal(cuerpo.substr(4, 4));
    const int bit = std::stoi(std::string(cuerpo.substr(8, 2)));
    std::string s =
        std::string(orden) + " el bit " + canal + "." + std::string(cuerpo.substr(8, 2));
    if (bit > 15) return malformada(orden);
    return s + NombreBit(canal, bit, canales);
  }
  if (cabecera == "KC") return "Anular los forzados";
  if (cabecera == "SC") {
    if (cuerpo == "00") return "Cambiar a modo PROGRAM";
    if (cuerpo == "02") return "Cambiar a modo MONITOR";
    if (cuerpo == "03") return "Cambiar a modo RUN";
    return malformada("Cambiar de modo");
  }
  if (cabecera == "MM") return "Leer el modelo";
  if (cabecera == "TS") return "Prueba de comunicación (eco de «" + datos + "»)";
  if (cabecera == "XZ") return "Abortar (sin respuesta)";
  error = true;
  return "Orden " + TextoVisible(cabecera) + " desconocida";
}

TramaDecodificada Base(std::string_view bytes) {
  TramaDecodificada d;
  d.visible = TextoVisible(bytes);
  return d;
}

std::string Rechazo(const std::string& resumen, const std::string& fallo) {
  return resumen.empty() ? "Trama no reconocida: " + fallo : resumen + ": " + fallo;
}

}  // namespace

std::string TextoVisible(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size() + 8);
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32) {
      s += '<';
      s += kControl[u];
      s += '>';
    } else if (u == 127) {
      s += "<DEL>";
    } else if (u > 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<0x%02X>", u);
      s += hex;
    } else {
      s += c;
    }
  }
  return s;
}

std::string ExplicarCodigoFin(std::string_view codigo) {
  for (const auto& c : kCodigosFin) {
    if (codigo == c.codigo) return std::string(codigo) + ": " + c.texto;
  }
  return TextoVisible(codigo) + ": código de fin desconocido";
}

std::string NombreModelo(std::string_view codigo) {
  for (const auto& m : kModelos) {
    if (codigo == m.codigo) return m.nombre;
  }
  return "";
}

TramaDecodificada DecodificarOrden(std::string_view bytes, const CanalesPLC& canales) {
  TramaDecodificada d = Base(bytes);
  const Partes p = Separar(bytes);
  if (!p.fallo.empty()) {
    d.error = true;
    d.significado = "Trama no reconocida: " + p.fallo;
    return d;
  }
  if (p.corta) {
    if (p.cuerpo.empty()) {
      d.significado = "Inicializar el enlace (sin respuesta)";
    } else if (p.cuerpo == "KC") {
      d.significado = "Anular los forzados, forma breve (sin respuesta)";
    } else {
      d.error = true;
      d.significado = "Trama no reconocida: «@**» seguido de «" + TextoVisible(p.cuerpo) + "»";
    }
    if (!p.conRetorno) {
      d.error = true;
      d.significado += "; sin <CR> final";
    }
    return d;
  }
  d.significado = SignificadoOrden(p.cabecera, p.cuerpo, canales, d.error);
  d.significado += FallosComunes(p, d);
  return d;
}

TramaDecodificada DecodificarRespuesta(std::string_view bytes, std::string_view orden,
                                       const CanalesPLC& canales) {
  TramaDecodificada d = Base(bytes);
  const Partes p = Separar(bytes);
  if (!p.fallo.empty() || p.corta) {
    d.error = true;
    d.significado =
        "Respuesta no reconocida: " + (p.corta ? std::string("empieza por @**") : p.fallo);
    return d;
  }
  // The command this answers, when it is known and well formed.
  const Partes o = Separar(orden);
  const bool conOrden = o.fallo.empty() && !o.corta && !orden.empty();
  bool ignorado = false;
  const std::string resumen =
      conOrden ? SignificadoOrden(o.cabecera, o.cuerpo, canales, ignorado) : std::string();
  const std::string sufijo = FallosComunes(p, d);

  if (p.cabecera == "IC") {
    d.error = true;
    d.significado =
        (conOrden ? resumen + ": rechazada. " : std::string()) + ExplicarCodigoFin("IC");
    d.significado += sufijo;
    return d;
  }
  if (conOrden && p.cabecera != o.cabecera) {
    d.error = true;
    d.significado = "Respuesta a " + TextoVisible(p.cabecera) + ", pero se envió " +
                    std::string(o.cabecera) + sufijo;
    return d;
  }
  if (p.cabecera == "TS") {
    // The echo comes right after the header, with no end code.
    if (!conOrden) {
      d.significado = "Prueba de comunicación: eco «" + TextoVisible(p.cuerpo) + "»";
    } else if (p.cuerpo == o.cuerpo) {
      d.significado = "Prueba de comunicación: eco correcto";
    } else {
      d.error = true;
      d.significado = "Prueba de comunicación: eco distinto, llega «" + TextoVisible(p.cuerpo) +
                      "», se envió «" + TextoVisible(o.cuerpo) + "»";
    }
    d.significado += sufijo;
    return d;
  }

  const std::string nombre = conOrden ? resumen : "Respuesta a " + TextoVisible(p.cabecera);
  if (p.cuerpo.size() < 2) {
    d.error = true;
    d.significado = Rechazo(nombre, "falta el código de fin") + sufijo;
    return d;
  }
  const std::string_view codigo = p.cuerpo.substr(0, 2);
  const std::string_view datos = p.cuerpo.substr(2);
  if (codigo != "00") {
    d.error = true;
    d.significado = nombre + ": rechazada. " + ExplicarCodigoFin(codigo) + sufijo;
    return d;
  }

  if (p.cabecera == "RR") {
    if (datos.empty() || datos.size() % 4 != 0 || !EsHex(datos)) {
      d.error = true;
      d.significado = Rechazo(nombre, "dato no hexadecimal «" + TextoVisible(datos) + "»") + sufijo;
      return d;
    }
    const std::string canal = conOrden ? std::string(o.cuerpo.substr(0, 4)) : std::string();
    std::string s = canal.empty() ? "Lectura de canal" : "Leer canal " + canal;
    s += ": " + std::string(datos);
    if (datos.size() == 4 && !canal.empty()) {
      if (canal == canales.salidas) s += " → " + SenalesDePalabra('S', LeerHex(datos), 10);
      if (canal == Hex4(canales.entradas)) s += " → " + SenalesDePalabra('D', LeerHex(datos), 8);
    }
    d.significado = s + sufijo;
    return d;
  }
  if (p.cabecera == "MM") {
    const std::string modelo = NombreModelo(datos);
    std::string s = "Leer el modelo: ";
    if (modelo.empty()) {
      s += "código «" + TextoVisible(datos) + "» desconocido (no es CQM1 ni CPM1 ni C20H)";
    } else if (datos != "11" && datos != "12") {
      s += modelo + " (no es CQM1 ni CPM1 ni C20H)";
    } else {
      s += modelo;
    }
    d.significado = s + sufijo;
    return d;
  }
  d.significado = nombre + ": hecho" + sufijo;
  return d;
}

TramaDecodificada DecodificadorTramas::Enviada(std::string_view bytes) {
  orden_.assign(bytes);
  return DecodificarOrden(bytes, canales_);
}

TramaDecodificada DecodificadorTramas::Recibida(std::string_view bytes) {
  return DecodificarRespuesta(bytes, orden_, canales_);
}

}  // namespace io
