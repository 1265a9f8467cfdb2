#include "io/tramas.h"

#include <cstdio>
#include <vector>

#include "plc/hostlink.h"

namespace io {

namespace {

constexpr const char* kControl[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                    "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                    "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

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

// The faults of a frame's form, unit and FCS, each after "; ".
std::string FallosComunes(const plc::PartesTrama& p, TramaDecodificada& d) {
  std::string s;
  auto anadir = [&](const std::string& texto) {
    s += "; " + texto;
    d.error = true;
  };
  if (!p.unidad.empty() && p.unidad != "00") {
    anadir("unidad " + std::string(p.unidad) + " (el programa usa la 00)");
  }
  if (!p.fcs.empty()) {
    d.fcs = p.fcs == p.fcs_calculado ? EstadoFcs::kCorrecto : EstadoFcs::kIncorrecto;
  }
  if (!p.fcs.empty() && p.fcs != p.fcs_calculado) {
    anadir("FCS incorrecto: llega " + std::string(p.fcs) + ", debería ser " + p.fcs_calculado);
  }
  if (!p.con_retorno) anadir("sin <CR> final");
  return s;
}

// The bit a forced-bit command names, as the rig signal it carries.
std::string NombreBit(const std::string& canal, int bit, const CanalesPLC& canales) {
  if (canal == plc::Hex4(canales.entradas) && bit <= 7) return " (D" + std::to_string(bit) + ")";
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
      if (canal == plc::Hex4(canales.entradas))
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
  return TextoVisible(codigo) + ": " + plc::ExplicarCodigoFin(codigo);
}

TramaDecodificada DecodificarOrden(std::string_view bytes, const CanalesPLC& canales) {
  TramaDecodificada d = Base(bytes);
  const plc::PartesTrama p = plc::SepararTrama(bytes);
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
    if (!p.con_retorno) {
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
  const plc::PartesTrama p = plc::SepararTrama(bytes);
  if (!p.fallo.empty() || p.corta) {
    d.error = true;
    d.significado =
        "Respuesta no reconocida: " + (p.corta ? std::string("empieza por @**") : p.fallo);
    return d;
  }
  // The command this answers, when it is known and well formed.
  const plc::PartesTrama o = plc::SepararTrama(orden);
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
      if (canal == plc::Hex4(canales.entradas))
        s += " → " + SenalesDePalabra('D', LeerHex(datos), 8);
    }
    d.significado = s + sufijo;
    return d;
  }
  if (p.cabecera == "MM") {
    const std::string modelo(plc::NombreModelo(datos));
    std::string s = "Leer el modelo: ";
    if (modelo.empty()) {
      s += "código «" + TextoVisible(datos) + "» desconocido (no es CQM1 ni CPM1 ni C20H)";
    } else if (!plc::ModeloAdmitido(datos)) {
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
