#include "plc/hostlink.h"

#include <algorithm>
#include <cstdio>

namespace plc {

namespace {

constexpr std::string_view kUnidad = "00";

constexpr CodigoFin kCodigosFin[] = {
    {"00", "fin normal", ""},
    {"01", "el autómata está en RUN", "ponlo en MONITOR para escribir"},
    {"02", "no se puede en modo MONITOR", "pon el autómata en PROGRAM"},
    {"03", "la memoria de usuario está protegida contra escritura",
     "quita la protección en el autómata"},
    {"04", "dirección fuera de rango", "revisa los canales en Comunicaciones"},
    {"13", "error de FCS: la orden llegó dañada al autómata",
     "revisa el cable y que los dos usen 9600 baudios, 7 bits, paridad par y 2 bits de parada"},
    {"14", "error de formato: el autómata no entiende la orden",
     "revisa los canales en Comunicaciones"},
    {"15",
     "canal fuera de rango o no BCD: ese canal no existe en este autómata (el CPM1 tiene 0000 "
     "a 0019 y 0200 a 0255)",
     "elige otro en Comunicaciones"},
    {"16", "orden no admitida por este autómata", ""},
    {"18", "error de longitud de trama: la orden llegó cortada o con caracteres de más",
     "revisa el cable y la velocidad"},
    {"19", "no se puede ejecutar ahora", "prueba otra vez o cambia el modo del autómata"},
    {"23", "memoria de usuario protegida", "quita la protección en el autómata"},
    {"A3", "abortada por un error de FCS en los datos enviados", "revisa el cable"},
    {"A4", "abortada por un error de formato en los datos enviados", ""},
    {"A5", "abortada por un número de canal erróneo en los datos enviados", "revisa los canales"},
    {"A8", "abortada por un error de longitud en los datos enviados", "revisa el cable"},
    {"IC", "el autómata no conoce la orden",
     "comprueba que es un Omron CQM1, CPM1 o C20H en modo Host Link"},
};

constexpr struct {
  std::string_view codigo;
  std::string_view nombre;
} kModelos[] = {
    {"11", "CQM1/CPM1"}, {"12", "C20H"},   {"01", "C250"},   {"02", "C500"},
    {"03", "C120"},      {"0E", "C2000"},  {"10", "C1000H"}, {"20", "CV500"},
    {"21", "CV1000"},    {"22", "CV2000"}, {"30", "CS/CJ"},
};

// Characters of RR data in the first frame of a divided reply, and in each
// later one.
constexpr std::size_t kDatosPrimeraTrama = 4 * kPalabrasPrimeraTrama;
constexpr std::size_t kDatosTramaSiguiente = 4 * kPalabrasTramaSiguiente;

RespuestaComprobada Fallo(FalloRespuesta fallo, std::string mensaje) {
  RespuestaComprobada r;
  r.fallo = fallo;
  r.mensaje = std::move(mensaje);
  return r;
}

}  // namespace

std::string_view CodigoModo(ModoPLC modo) {
  switch (modo) {
    case ModoPLC::kRun:
      return "03";
    case ModoPLC::kProgram:
      return "00";
    case ModoPLC::kMonitor:
      break;
  }
  return "02";
}

std::optional<ModoPLC> ModoDeCodigo(std::string_view codigo) {
  for (ModoPLC modo : {ModoPLC::kProgram, ModoPLC::kMonitor, ModoPLC::kRun}) {
    if (codigo == CodigoModo(modo)) return modo;
  }
  return std::nullopt;
}

std::string Hex(unsigned valor, int digitos) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%0*X", digitos, valor);
  return texto;
}

std::string Hex4(int valor) {
  return Hex(static_cast<unsigned>(valor), 4);
}

std::string Fcs(std::string_view texto) {
  unsigned char x = 0;
  for (char c : texto) x ^= static_cast<unsigned char>(c);
  return Hex(x, 2);
}

std::string CerrarTrama(std::string_view texto) {
  std::string trama(texto);
  trama += Fcs(texto);
  trama += '*';
  return trama;
}

std::string TramaOrden(std::string_view cabecera, std::string_view datos) {
  std::string texto = "@";
  texto.append(kUnidad).append(cabecera).append(datos);
  return CerrarTrama(texto);
}

std::string TramaRespuesta(std::string_view cabecera, std::string_view codigo,
                           std::string_view datos) {
  std::string texto = "@";
  texto.append(kUnidad).append(cabecera).append(codigo).append(datos);
  return CerrarTrama(texto);
}

PartesTrama SepararTrama(std::string_view bytes) {
  PartesTrama p;
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == '\r') --n;
  p.con_retorno = n < bytes.size();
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
    p.fcs_calculado = Fcs(t.substr(0, t.size() - 3));
  }
  return p;
}

bool RespondeA(std::string_view cabecera, std::string_view linea) {
  return linea.size() >= 5 && cabecera.size() >= 2 && linea.substr(0, 1) == "@" &&
         linea.substr(1, 2) == kUnidad && linea.substr(3, 2) == cabecera.substr(0, 2);
}

bool LlevaCodigoFin(std::string_view cabecera) {
  const std::string_view orden = cabecera.substr(0, 2);
  for (std::string_view c :
       {"RR", "RH", "RC", "RG", "WR", "WH", "KS", "KR", "KC", "SC", "MS", "MM"}) {
    if (orden == c) return true;
  }
  return false;
}

RespuestaComprobada ComprobarRespuesta(std::string_view cabecera, std::string_view respuesta) {
  if (respuesta.size() < 10) return Fallo(FalloRespuesta::kNoContesta, "El PLC no contesta");
  const PartesTrama p = SepararTrama(respuesta);
  if (!p.fallo.empty() || p.corta || p.con_retorno || !RespondeA(cabecera, respuesta)) {
    return Fallo(FalloRespuesta::kTrama, "Error de Trama");
  }
  if (p.fcs != p.fcs_calculado) {
    return Fallo(FalloRespuesta::kComunicacion, "Error en la comunicación");
  }
  const std::string_view codigo = p.cuerpo.substr(0, 2);
  if (LlevaCodigoFin(cabecera) && codigo != "00") {
    RespuestaComprobada r =
        Fallo(FalloRespuesta::kRechazo,
              "El PLC rechaza la orden " + std::string(cabecera.substr(0, 2)) + " (código " +
                  std::string(codigo) + ": " + ExplicarCodigoFin(codigo) + ")");
    r.codigo = codigo;
    return r;
  }
  RespuestaComprobada r;
  r.datos = p.cuerpo.substr(2);
  return r;
}

std::vector<std::string> TramasLectura(std::string_view datos) {
  return TramasLectura("RR", datos, kDatosPrimeraTrama);
}

std::vector<std::string> TramasLectura(std::string_view cabecera, std::string_view datos,
                                       std::size_t primera) {
  // "@00", the header and "00", the data, the FCS, "*" and CR.
  if (7 + datos.size() + 4 <= kLongitudMaximaTrama) return {TramaRespuesta(cabecera, "00", datos)};
  primera = std::min(primera, datos.size() - 1);  // the last frame carries something
  std::string inicio = "@";
  inicio.append(kUnidad).append(cabecera).append("00").append(datos.substr(0, primera));
  std::vector<std::string> tramas = {inicio + Fcs(inicio)};
  for (std::size_t i = primera; i < datos.size(); i += kDatosTramaSiguiente) {
    const std::string_view parte = datos.substr(i, kDatosTramaSiguiente);
    const bool ultima = i + parte.size() == datos.size();
    tramas.push_back(ultima ? CerrarTrama(parte) : std::string(parte) + Fcs(parte));
  }
  return tramas;
}

LectorRespuesta::Paso LectorRespuesta::Anadir(std::string_view trama) {
  if (!dividida_) {
    respuesta_.clear();
    // A reply in one frame, or not a reply at all: ComprobarRespuesta says
    // which.
    if (trama.empty() || trama[0] != '@' || trama.back() == '*') {
      respuesta_ = trama;
      return Paso::kCompleta;
    }
  }
  const bool ultima = !trama.empty() && trama.back() == '*';
  const std::size_t fin = trama.size() - (ultima ? 1 : 0);
  if (fin < 2 || trama.size() + 1 > kLongitudMaximaTrama ||
      Fcs(trama.substr(0, fin - 2)) != trama.substr(fin - 2, 2)) {
    dividida_ = false;
    return Paso::kErronea;
  }
  respuesta_.append(trama.substr(0, fin - 2));
  dividida_ = !ultima;
  if (!ultima) return Paso::kOtraTrama;
  respuesta_ = CerrarTrama(respuesta_);
  return Paso::kCompleta;
}

std::span<const CodigoFin> CodigosFin() {
  return kCodigosFin;
}

const CodigoFin* BuscarCodigoFin(std::string_view codigo) {
  for (const CodigoFin& c : kCodigosFin) {
    if (codigo == c.codigo) return &c;
  }
  return nullptr;
}

std::string ExplicarCodigoFin(std::string_view codigo) {
  const CodigoFin* c = BuscarCodigoFin(codigo);
  if (c == nullptr) return "código de fin desconocido";
  std::string texto(c->significado);
  if (!c->remedio.empty()) texto.append("; ").append(c->remedio);
  return texto;
}

std::string_view NombreModelo(std::string_view codigo) {
  for (const auto& m : kModelos) {
    if (codigo == m.codigo) return m.nombre;
  }
  return {};
}

bool ModeloAdmitido(std::string_view codigo) {
  return codigo == "11" || codigo == "12";
}

}  // namespace plc
