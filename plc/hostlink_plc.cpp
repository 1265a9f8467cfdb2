#include "plc/hostlink_plc.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace plc {

namespace {

// One to four decimal digits; -1 otherwise.
int Decimal(std::string_view texto) {
  if (texto.empty() || texto.size() > 4) return -1;
  int valor = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return -1;
    valor = valor * 10 + (c - '0');
  }
  return valor;
}

// Upper-case hexadecimal digits, 1 to 4 of them; -1 otherwise.
int Hexadecimal(std::string_view texto) {
  if (texto.empty() || texto.size() > 4) return -1;
  int valor = 0;
  for (char c : texto) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return -1;
    valor = valor * 16 + d;
  }
  return valor;
}

const char* NombreModo(ModoPLC modo) {
  switch (modo) {
    case ModoPLC::kProgram:
      return "program";
    case ModoPLC::kMonitor:
      return "monitor";
    case ModoPLC::kRun:
      break;
  }
  return "run";
}

}  // namespace

std::optional<std::string> PLCHostLink::Atender(std::string_view linea) {
  const bool inicializar = linea.substr(0, 3) == "@**";
  const bool abortar = linea.size() >= 5 && linea.substr(0, 5) == "@00XZ";
  if (!siguientes_.empty()) {
    if (inicializar || abortar) {
      siguientes_.clear();
      return std::nullopt;
    }
    std::string trama = std::move(siguientes_.front());
    siguientes_.pop_front();
    return trama;
  }
  if (inicializar) return std::nullopt;  // INITIALIZE: no reply
  if (linea.size() < 5 || linea[0] != '@') return std::nullopt;
  if (linea.substr(1, 2) != "00") return std::nullopt;  // another unit's frame
  const std::string_view cabecera = linea.substr(3, 2);
  if (linea.size() + 1 > kLongitudMaximaTrama)
    return TramaRespuesta(cabecera, "18");  // with its CR
  if (linea.size() < 8 || linea.back() != '*') return TramaRespuesta(cabecera, "14");
  const std::size_t fin = linea.size() - 3;
  if (Fcs(linea.substr(0, fin)) != linea.substr(fin, 2)) return TramaRespuesta(cabecera, "13");
  if (abortar) return std::nullopt;  // ABORT: no reply
  return Ejecutar(cabecera, linea.substr(5, fin - 5));
}

std::string PLCHostLink::Ejecutar(std::string_view cabecera, std::string_view texto) {
  if (cabecera == "RR" || cabecera == "RH" || cabecera == "RC" || cabecera == "RG" ||
      cabecera == "RD" || cabecera == "RJ") {
    return LeerPalabras(cabecera, texto);
  }
  if (cabecera == "WR" || cabecera == "WH" || cabecera == "WD") {
    return EscribirPalabras(cabecera, texto);
  }
  if (cabecera == "MS") return LeerEstado(texto);
  if (cabecera == "KS" || cabecera == "KR") return Forzar(texto, cabecera == "KS");
  if (cabecera == "KC") return CancelarForzados(texto);
  if (cabecera == "SC") return CambiarModo(texto);
  if (cabecera == "MM") {
    return texto.empty() ? TramaRespuesta("MM", "00", Hex(static_cast<unsigned>(modelo_), 2))
                         : TramaRespuesta("MM", "14");
  }
  if (cabecera == "TS")
    return texto.size() <= 122 ? TramaRespuesta("TS", "", texto) : TramaRespuesta("TS", "14");
  return TramaRespuesta("IC", "");
}

// RR, RH, RJ (AR), RC, RG and RD: a first word or timer/counter and a
// count, both in four decimal digits, within the area. The CQM1's DM area goes up to DM
// 6655; the words it reads past DM 1023, which this one does not have,
// read 0000, as a CQM1 without them answers.
std::string PLCHostLink::LeerPalabras(std::string_view cabecera, std::string_view texto) {
  const bool tc = cabecera == "RC" || cabecera == "RG";
  const int total = tc                 ? Memoria::Palabras(Area::kTC)
                    : cabecera == "RH" ? Memoria::Palabras(Area::kHR)
                    : cabecera == "RD" ? kPalabrasDM
                    : cabecera == "RJ" ? Memoria::Palabras(Area::kAR)
                                       : kPalabras;
  if (texto.size() != 8) return TramaRespuesta(cabecera, "14");
  const int primera = Decimal(texto.substr(0, 4));
  const int cuantas = Decimal(texto.substr(4, 4));
  if (primera < 0 || cuantas < 1 || primera + cuantas > total)
    return TramaRespuesta(cabecera, "15");
  std::string datos;
  for (int w = primera; w < primera + cuantas; ++w) {
    if (cabecera == "RR") {
      datos += Hex(Palabra(w), 4);
    } else if (cabecera == "RH") {
      datos += Hex(memoria_.Palabra(Area::kHR, w), 4);
    } else if (cabecera == "RJ") {
      datos += Hex(memoria_.Palabra(Area::kAR, w), 4);
    } else if (cabecera == "RD") {
      datos += Hex(w < Memoria::Palabras(Area::kDM) ? memoria_.Palabra(Area::kDM, w) : 0, 4);
    } else if (cabecera == "RC") {
      datos += Hex(memoria_.ValorActual(w), 4);  // BCD: four decimal digits
    } else {
      datos += memoria_.LeerBit(Area::kTC, w, 0) ? '1' : '0';
    }
  }
  constexpr std::size_t kFlagsPrimeraTrama = 121;
  std::vector<std::string> tramas =
      TramasLectura(cabecera, datos,
                    cabecera == "RG" ? kFlagsPrimeraTrama : 4 * std::size_t{kPalabrasPrimeraTrama});
  siguientes_.assign(std::make_move_iterator(tramas.begin() + 1),
                     std::make_move_iterator(tramas.end()));
  return std::move(tramas.front());
}

// WR to the IR words up to 0252, WH to HR 0000 to 0099, WD to DM 0000 to
// 1023.
std::string PLCHostLink::EscribirPalabras(std::string_view cabecera, std::string_view texto) {
  const Area area = cabecera == "WH" ? Area::kHR : cabecera == "WD" ? Area::kDM : Area::kIR;
  const int ultima = area == Area::kIR ? kUltimaEscribible : Memoria::Palabras(area) - 1;
  if (texto.size() < 8 || (texto.size() - 4) % 4 != 0) return TramaRespuesta(cabecera, "14");
  const int primera = Decimal(texto.substr(0, 4));
  const int cuantas = static_cast<int>((texto.size() - 4) / 4);
  if (primera < 0 || primera + cuantas - 1 > ultima) return TramaRespuesta(cabecera, "15");
  std::vector<std::uint16_t> valores;
  for (int i = 0; i < cuantas; ++i) {
    const int v = Hexadecimal(texto.substr(4 + 4 * i, 4));
    if (v < 0) return TramaRespuesta(cabecera, "15");
    valores.push_back(static_cast<std::uint16_t>(v));
  }
  if (modo_ == ModoPLC::kRun) return TramaRespuesta(cabecera, "01");
  for (int i = 0; i < cuantas; ++i) memoria_.PonerPalabra(area, primera + i, valores[i]);
  return TramaRespuesta(cabecera, "00");
}

// The status data: in the leftmost byte the mode in bits 9 and 8 (00
// PROGRAM, 10 RUN, 11 MONITOR) and no FALS nor fatal error; in the
// rightmost, bit 7 set (the program area is not write-protected) and the
// program area in bits 6 to 4 (010, 8 Kbytes). No FAL/FALS message follows,
// as none ever comes.
std::string PLCHostLink::LeerEstado(std::string_view texto) {
  if (!texto.empty()) return TramaRespuesta("MS", "14");
  const unsigned modo = modo_ == ModoPLC::kProgram ? 0x0 : modo_ == ModoPLC::kRun ? 0x2 : 0x3;
  constexpr unsigned kAreaDePrograma = 0x80 | 0x2 << 4;
  return TramaRespuesta("MS", "00", Hex(modo << 8 | kAreaDePrograma, 4));
}

namespace {

// The areas KS and KR reach on a CQM1, by the name the command gives them
// (four characters, blank padded), with the last word of each. Timers and
// counters share the completion flags 000 to 511, whose bit is always 00.
struct AreaForzable {
  std::string_view nombre;
  Area area;
  int ultima;
};
constexpr AreaForzable kAreasForzables[] = {
    {"CIO ", Area::kIR, PLCHostLink::kUltimaEscribible},
    {"LR  ", Area::kLR, 63},
    {"HR  ", Area::kHR, 99},
    {"AR  ", Area::kAR, 27},
    {"TIM ", Area::kTC, 511},
    {"TIMH", Area::kTC, 511},
    {"CNT ", Area::kTC, 511},
    {"CNTR", Area::kTC, 511},
};

}  // namespace

std::string PLCHostLink::Forzar(std::string_view texto, bool set) {
  const char* cabecera = set ? "KS" : "KR";
  if (texto.size() != 10) return TramaRespuesta(cabecera, "14");
  const int palabra = Decimal(texto.substr(4, 4));
  const int bit = Decimal(texto.substr(8, 2));
  const AreaForzable* area = nullptr;
  for (const AreaForzable& a : kAreasForzables) {
    if (a.nombre == texto.substr(0, 4)) area = &a;
  }
  const int ultimo_bit = area != nullptr && area->area == Area::kTC ? 0 : 15;
  if (area == nullptr || palabra < 0 || palabra > area->ultima || bit < 0 || bit > ultimo_bit) {
    return TramaRespuesta(cabecera, "15");
  }
  if (modo_ == ModoPLC::kRun) return TramaRespuesta(cabecera, "01");
  memoria_.Forzar(area->area, palabra, bit, set);
  return TramaRespuesta(cabecera, "00");
}

std::string PLCHostLink::CancelarForzados(std::string_view texto) {
  if (!texto.empty()) return TramaRespuesta("KC", "14");
  if (modo_ == ModoPLC::kRun) return TramaRespuesta("KC", "01");
  memoria_.CancelarForzados();  // the bits keep the state they were forced to
  return TramaRespuesta("KC", "00");
}

std::string PLCHostLink::CambiarModo(std::string_view texto) {
  if (texto.size() != 2) return TramaRespuesta("SC", "14");
  const std::optional<ModoPLC> modo = ModoDeCodigo(texto);
  if (!modo) return TramaRespuesta("SC", "15");
  modo_ = *modo;
  return TramaRespuesta("SC", "00");
}

std::optional<std::string> Receptor::Byte(char c, Instante t) {
  if (abierta_ && t - ultimo_ > silencio_) Vaciar();
  ultimo_ = t;
  if (c == '@') {
    trama_ = "@";
    abierta_ = true;
    estropeada_ = false;
    return std::nullopt;
  }
  if (c == '\r') {
    if (!abierta_) return std::string();
    const bool estropeada = estropeada_;
    std::string trama = std::move(trama_);
    Vaciar();
    if (estropeada) return std::nullopt;
    return trama;
  }
  if (!abierta_) return std::nullopt;
  if (siete_bits_ && (static_cast<unsigned char>(c) & 0x80) != 0) {
    estropeada_ = true;
  } else if (trama_.size() < kLineaMaxima) {
    trama_ += c;
  }
  return std::nullopt;
}

std::optional<Receptor::Instante> Receptor::Caducidad() const {
  if (!abierta_) return std::nullopt;
  return ultimo_ + silencio_;
}

void Receptor::Caducar(Instante ahora) {
  if (abierta_ && ahora - ultimo_ > silencio_) Vaciar();
}

void Receptor::Vaciar() {
  trama_.clear();
  abierta_ = false;
  estropeada_ = false;
}

std::string BytesRespuesta(const std::optional<std::string>& respuesta, const Fallas& fallas) {
  if (!respuesta || fallas.silencio) return {};
  std::string bytes = *respuesta;
  if (fallas.basura > 0) {
    // Printable junk, never a CR, the same every time.
    static constexpr char kJunk[] = "#?%&!~^$=;:<>[]{}|xqzw0123";
    bytes.clear();
    for (int i = 0; i < fallas.basura; ++i) bytes += kJunk[(i * 7) % (sizeof kJunk - 1)];
  } else if (bytes.size() >= 3) {
    // A frame ends with its FCS and "*", or, inside a divided reply, with
    // its FCS alone.
    const std::size_t fcs = bytes.size() - (bytes.back() == '*' ? 3 : 2);
    if (fallas.unidad_erronea && bytes[0] == '@') {
      bytes.replace(1, 2, "01");
      bytes.replace(fcs, 2, Fcs(std::string_view(bytes).substr(0, fcs)));
    }
    if (fallas.fcs_erroneo) {
      const int valor = Hexadecimal(bytes.substr(fcs, 2));
      bytes.replace(fcs, 2, Hex(static_cast<unsigned>((valor + 1) & 0xFF), 2));
    }
  }
  if (!fallas.sin_retorno) bytes += '\r';
  return bytes;
}

namespace {

std::vector<std::string> Palabras(std::string_view linea) {
  std::istringstream entrada{std::string(linea)};
  std::vector<std::string> palabras;
  for (std::string p; entrada >> p;) palabras.push_back(p);
  return palabras;
}

std::string DescribirFallas(const Fallas& f) {
  std::string texto;
  if (f.silencio) texto += " silencio";
  if (f.retardo_ms > 0) texto += " retardo " + std::to_string(f.retardo_ms);
  if (f.fcs_erroneo) texto += " fcs";
  if (f.unidad_erronea) texto += " unidad";
  if (f.sin_retorno) texto += " sincr";
  if (f.basura > 0) texto += " basura " + std::to_string(f.basura);
  return texto.empty() ? " ninguna" : texto;
}

// A number 0..limite written with decimal digits; -1 otherwise.
int Numero(const std::string& texto, int limite) {
  if (texto.empty() || texto.size() > 6) return -1;
  int valor = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return -1;
    valor = valor * 10 + (c - '0');
  }
  return valor <= limite ? valor : -1;
}

std::string OrdenFalla(const std::vector<std::string>& p, Fallas& f) {
  const std::string tipo = p.size() > 1 ? p[1] : "";
  const int n = p.size() > 2 ? Numero(p[2], 100000) : -1;
  if (tipo == "silencio") {
    f.silencio = true;
  } else if (tipo == "retardo" && n >= 0) {
    f.retardo_ms = n;
  } else if (tipo == "fcs") {
    f.fcs_erroneo = true;
  } else if (tipo == "unidad") {
    f.unidad_erronea = true;
  } else if (tipo == "sincr") {
    f.sin_retorno = true;
  } else if (tipo == "basura" && (p.size() == 2 || n > 0)) {
    f.basura = p.size() == 2 ? 16 : n;
  } else {
    return "error: falla desconocida (silencio, retardo MS, fcs, unidad, sincr, basura [N])\n";
  }
  return "fallas:" + DescribirFallas(f) + "\n";
}

std::string OrdenPalabra(const std::vector<std::string>& p, PLCHostLink& plc, bool poner) {
  const int palabra = p.size() > 1 ? Decimal(p[1]) : -1;
  if (palabra < 0 || palabra >= PLCHostLink::kPalabras) {
    return "error: palabra entre 0000 y 0255\n";
  }
  if (poner) {
    std::string valor = p.size() > 2 ? p[2] : "";
    for (char& c : valor) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int v = Hexadecimal(valor);
    if (v < 0 || p.size() != 3) return "error: uso: set PALABRA VALOR (valor en hexadecimal)\n";
    plc.PonerPalabra(palabra, static_cast<std::uint16_t>(v));
  }
  char texto[32];
  std::snprintf(texto, sizeof texto, "%04d %04X\n", palabra, plc.Palabra(palabra));
  return texto;
}

std::string OrdenModo(const std::vector<std::string>& p, PLCHostLink& plc) {
  if (p.size() == 2) {
    if (p[1] == "run") {
      plc.PonerModo(ModoPLC::kRun);
    } else if (p[1] == "monitor") {
      plc.PonerModo(ModoPLC::kMonitor);
    } else if (p[1] == "program") {
      plc.PonerModo(ModoPLC::kProgram);
    } else {
      return "error: modo run, monitor o program\n";
    }
  }
  return std::string("modo ") + NombreModo(plc.Modo()) + "\n";
}

// The forced bits of every area: " 0000.03=1 HR 0010.00=0 TC 005=1".
std::string Forzados(const Memoria& m) {
  static constexpr struct {
    Area area;
    const char* prefijo;
  } kAreas[] = {{Area::kIR, ""}, {Area::kHR, "HR "}, {Area::kLR, "LR "}, {Area::kAR, "AR "}};
  std::string texto;
  for (const auto& a : kAreas) {
    for (int w = 0; w < Memoria::Palabras(a.area); ++w) {
      for (int b = 0; b < 16; ++b) {
        if ((m.Forzados(a.area, w) >> b & 1) == 0) continue;
        char bit[32];
        std::snprintf(bit, sizeof bit, " %s%04d.%02d=%d", a.prefijo, w, b,
                      m.LeerBit(a.area, w, b) ? 1 : 0);
        texto += bit;
      }
    }
  }
  for (int n = 0; n < Memoria::Palabras(Area::kTC); ++n) {
    if (m.Forzados(Area::kTC, n) == 0) continue;
    char bit[32];
    std::snprintf(bit, sizeof bit, " TC %03d=%d", n, m.LeerBit(Area::kTC, n, 0) ? 1 : 0);
    texto += bit;
  }
  return texto.empty() ? " ninguno" : texto;
}

std::string Estado(const PLCHostLink& plc, const Fallas& f) {
  return std::string("modo ") + NombreModo(plc.Modo()) + ", modelo " +
         Hex(static_cast<unsigned>(plc.Modelo()), 2) + "\nforzados:" + Forzados(plc.Datos()) +
         "\nfallas:" + DescribirFallas(f) + "\n";
}

}  // namespace

std::string OrdenControl(std::string_view linea, PLCHostLink& plc, Fallas& fallas) {
  const std::vector<std::string> p = Palabras(linea);
  if (p.empty()) return {};
  const std::string& orden = p[0];
  if (orden == "set" || orden == "poner") return OrdenPalabra(p, plc, true);
  if (orden == "get" || orden == "leer") return OrdenPalabra(p, plc, false);
  if (orden == "falla") return OrdenFalla(p, fallas);
  if (orden == "ok" || orden == "normal") {
    fallas = Fallas{};
    return "fallas: ninguna\n";
  }
  if (orden == "modo") return OrdenModo(p, plc);
  if (orden == "estado") return Estado(plc, fallas);
  if (orden == "ayuda" || orden == "help") return TextoAyudaControl();
  return "error: orden desconocida '" + orden + "' (ayuda: lista de órdenes)\n";
}

const char* TextoAyudaControl() {
  return "Órdenes (una por línea):\n"
         "  set PALABRA VALOR   pone la palabra (0000 a 0255, en decimal) al valor\n"
         "                      hexadecimal; los bits forzados no cambian\n"
         "  get PALABRA         muestra la palabra: \"0100 0002\"\n"
         "  modo [run|monitor|program]   muestra o cambia el modo\n"
         "  estado              modo, modelo, bits forzados, fallas activas, programa,\n"
         "                      palabras de entrada y salida, temporizadores y contadores\n"
         "  programa [FICHERO]  carga otro programa (o dice cuál hay) y lo arranca como\n"
         "                      al pasar a RUN; dice sus avisos; si tiene errores, sigue\n"
         "                      el que había\n"
         "  traza on|off        escribe cada cambio de un bit de entrada (000 a 015) o de\n"
         "                      salida (100 a 115), con su hora\n"
         "  falla silencio      no contesta\n"
         "  falla retardo MS    contesta MS milisegundos tarde\n"
         "  falla fcs           contesta con el FCS equivocado\n"
         "  falla unidad        contesta como unidad 01\n"
         "  falla sincr         contesta sin retorno de carro\n"
         "  falla basura [N]    contesta N caracteres sin sentido (16 si no se dice)\n"
         "  ok | normal         quita todas las fallas\n"
         "  ayuda               esta lista\n";
}

}  // namespace plc
