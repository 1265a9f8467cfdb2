// Host Link frames and board register accesses read back into Spanish,
// and the watch on a real line and a real driver that feeds the monitor.
#include "io/tramas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "banco.h"
#include "io/Curplc.h"
#include "io/inves.h"
#include "io/registros_decodificar.h"
#include "io/tramas_observadas.h"
#include "plc/hostlink_plc.h"

namespace {

using io::EstadoFcs;

// "@00" + texto with its FCS and "*", as a frame is closed.
std::string Trama(const std::string& texto) {
  return texto + io::CalcularFCS(texto) + "*";
}
std::string Orden(const std::string& texto) {
  return Trama(texto) + "\r\r";
}
std::string Respuesta(const std::string& texto) {
  return Trama(texto) + "\r";
}

TEST(TextoVisible, CaracteresDeControlPorSuNombre) {
  EXPECT_EQ(io::TextoVisible("@00KC48*\r\r"), "@00KC48*<CR><CR>");
  EXPECT_EQ(io::TextoVisible(std::string("a\0b\n\x1b\x7f\xff ~", 9)),
            "a<NUL>b<LF><ESC><DEL><0xFF> ~");
  EXPECT_EQ(io::TextoVisible(""), "");
}

TEST(Tramas, OrdenesDelPrograma) {
  io::CanalesPLC canales;  // outputs from 0100, detectors to 0000
  io::CanalesPLC canal10;
  canal10.entradas = 0x10;  // typed "0010"
  const struct {
    std::string bytes;
    const io::CanalesPLC& canales;
    std::string significado;
    bool error;
    EstadoFcs fcs;
  } casos[] = {
      // The frames of the program, checked byte for byte elsewhere.
      {"@00RR0100000140*\r\r", canales, "Leer canal 0100 (S0 a S9)", false, EstadoFcs::kCorrecto},
      {"@00RR0000000141*\r\r", canales, "Leer canal 0000", false, EstadoFcs::kCorrecto},
      {Orden("@00RR01000002"), canales, "Leer 2 canales desde 0100", false, EstadoFcs::kCorrecto},
      {"@00WR000000FF45*\r\r", canales,
       "Escribir canal 0000: 00FF → D0, D1, D2, D3, D4, D5, D6 y D7 activas", false,
       EstadoFcs::kCorrecto},
      {"@00WR0010000541*\r\r", canal10, "Escribir canal 0010: 0005 → D0 y D2 activas", false,
       EstadoFcs::kCorrecto},
      {Orden("@00WR00100000"), canal10, "Escribir canal 0010: 0000 → ninguna activa", false,
       EstadoFcs::kCorrecto},
      {Orden("@00WR00120104"), canales, "Escribir canal 0012: 0104", false, EstadoFcs::kCorrecto},
      {Orden("@00WR001001040000"), canales, "Escribir 2 canales desde 0010: 0104 0000", false,
       EstadoFcs::kCorrecto},
      {Orden("@00KSCIO 000002"), canales, "Forzar a 1 el bit 0000.02 (D2)", false,
       EstadoFcs::kCorrecto},
      {"@00KRCIO 0001003D*\r\r", canales, "Forzar a 0 el bit 0001.00", false, EstadoFcs::kCorrecto},
      {Orden("@00KRCIO 000007"), canales, "Forzar a 0 el bit 0000.07 (D7)", false,
       EstadoFcs::kCorrecto},
      {Orden("@00KSCIO 010009"), canales, "Forzar a 1 el bit 0100.09 (S9)", false,
       EstadoFcs::kCorrecto},
      {"@00KC48*\r\r", canales, "Anular los forzados", false, EstadoFcs::kCorrecto},
      {"@00SC0252*\r\r", canales, "Cambiar a modo MONITOR", false, EstadoFcs::kCorrecto},
      {"@00SC0353*\r\r", canales, "Cambiar a modo RUN", false, EstadoFcs::kCorrecto},
      {Orden("@00SC00"), canales, "Cambiar a modo PROGRAM", false, EstadoFcs::kCorrecto},
      {"@00MM40*\r\r", canales, "Leer el modelo", false, EstadoFcs::kCorrecto},
      {"@00TS0000123456789abcdef71*\r\r", canales,
       "Prueba de comunicación (eco de «0000123456789abcdef»)", false, EstadoFcs::kCorrecto},
      {Orden("@00XZ"), canales, "Abortar (sin respuesta)", false, EstadoFcs::kCorrecto},
      {"@**\r", canales, "Inicializar el enlace (sin respuesta)", false, EstadoFcs::kSinFcs},
      {"@**KC\r", canales, "Anular los forzados, forma breve (sin respuesta)", false,
       EstadoFcs::kSinFcs},
      // What the program never sends, and damaged frames.
      {Orden("@00QQ"), canales, "Orden QQ desconocida", true, EstadoFcs::kCorrecto},
      {"@00RR0100000141*\r\r", canales,
       "Leer canal 0100 (S0 a S9); FCS incorrecto: llega 41, debería ser 40", true,
       EstadoFcs::kIncorrecto},
      {Orden("@05RR01000001"), canales,
       "Leer canal 0100 (S0 a S9); unidad 05 (el programa usa la 00)", true, EstadoFcs::kCorrecto},
      {Orden("@00RR0100"), canales, "Leer canal: datos mal formados «0100»", true,
       EstadoFcs::kCorrecto},
      {Orden("@00KSCIO 000016"), canales, "Forzar a 1: datos mal formados «CIO 000016»", true,
       EstadoFcs::kCorrecto},
      {Orden("@00SC07"), canales, "Cambiar de modo: datos mal formados «07»", true,
       EstadoFcs::kCorrecto},
      {"@00RR0100000140*", canales, "Leer canal 0100 (S0 a S9); sin <CR> final", true,
       EstadoFcs::kCorrecto},
      {"@00RR01000001\r", canales, "Trama no reconocida: incompleta: falta el * final", true,
       EstadoFcs::kSinFcs},
      {"@00*\r", canales, "Trama no reconocida: demasiado corta", true, EstadoFcs::kSinFcs},
      {"hola\r", canales, "Trama no reconocida: no empieza por @", true, EstadoFcs::kSinFcs},
      {"\r\r", canales, "Trama no reconocida: trama vacía", true, EstadoFcs::kSinFcs},
      {"@**XY\r", canales, "Trama no reconocida: «@**» seguido de «XY»", true, EstadoFcs::kSinFcs},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(io::TextoVisible(c.bytes));
    const io::TramaDecodificada d = io::DecodificarOrden(c.bytes, c.canales);
    EXPECT_EQ(d.significado, c.significado);
    EXPECT_EQ(d.error, c.error);
    EXPECT_EQ(d.fcs, c.fcs);
    EXPECT_EQ(d.visible, io::TextoVisible(c.bytes));
  }
}

TEST(Tramas, RespuestasConSuOrden) {
  const io::CanalesPLC canales;
  const std::string leer0100 = "@00RR0100000140*\r\r";
  const std::string escribir = "@00WR000000FF45*\r\r";
  const std::string prueba = "@00TS0000123456789abcdef71*\r\r";
  const struct {
    std::string orden;
    std::string respuesta;
    std::string significado;
    bool error;
  } casos[] = {
      {leer0100, Respuesta("@00RR000003"), "Leer canal 0100: 0003 → S0 y S1 activas", false},
      {leer0100, "@00RR00001544*\r", "Leer canal 0100: 0015 → S0, S2 y S4 activas", false},
      {leer0100, Respuesta("@00RR000200"), "Leer canal 0100: 0200 → S9 activa", false},
      {leer0100, Respuesta("@00RR000000"), "Leer canal 0100: 0000 → ninguna activa", false},
      {leer0100, Respuesta("@00RR000401"),
       "Leer canal 0100: 0401 → S0 activa (los bits 10 a 15 no se usan)", false},
      {"@00RR0000000141*\r\r", "@00RR00000A31*\r", "Leer canal 0000: 000A → D1 y D3 activas",
       false},
      {Orden("@00RR00120001"), Respuesta("@00RR00FFFF"), "Leer canal 0012: FFFF", false},
      {"", "@00RR00001544*\r", "Lectura de canal: 0015", false},
      {escribir, "@00WR0045*\r",
       "Escribir canal 0000: 00FF → D0, D1, D2, D3, D4, D5, D6 y D7 activas: hecho", false},
      {Orden("@00KSCIO 000002"), "@00KS0058*\r", "Forzar a 1 el bit 0000.02 (D2): hecho", false},
      {"@00KRCIO 0001003D*\r\r", "@00KR0059*\r", "Forzar a 0 el bit 0001.00: hecho", false},
      {"@00KC48*\r\r", "@00KC0048*\r", "Anular los forzados: hecho", false},
      {"@00SC0252*\r\r", "@00SC0050*\r", "Cambiar a modo MONITOR: hecho", false},
      {"@00MM40*\r\r", "@00MM001140*\r", "Leer el modelo: CQM1/CPM1", false},
      {"@00MM40*\r\r", "@00MM001243*\r", "Leer el modelo: C20H", false},
      {"@00MM40*\r\r", Respuesta("@00MM000E"), "Leer el modelo: C2000 (no es CQM1 ni CPM1 ni C20H)",
       false},
      {"@00MM40*\r\r", Respuesta("@00MM0099"),
       "Leer el modelo: código «99» desconocido (no es CQM1 ni CPM1 ni C20H)", false},
      {prueba, Respuesta("@00TS0000123456789abcdef"), "Prueba de comunicación: eco correcto",
       false},
      {prueba, Respuesta("@00TS0000123456789ABCDEF"),
       "Prueba de comunicación: eco distinto, llega «0000123456789ABCDEF», se envió "
       "«0000123456789abcdef»",
       true},
      // Refusals.
      {escribir, "@00WR0144*\r",
       "Escribir canal 0000: 00FF → D0, D1, D2, D3, D4, D5, D6 y D7 activas: rechazada. 01: el "
       "autómata está en RUN; ponlo en MONITOR para escribir",
       true},
      {leer0100, "@00RR1342*\r",
       "Leer canal 0100 (S0 a S9): rechazada. 13: error de FCS: la orden llegó dañada al "
       "autómata; revisa el cable y que los dos usen 9600 baudios, 7 bits, paridad par y 2 bits "
       "de parada",
       true},
      {Orden("@00QQ"), Respuesta("@00IC"),
       "Orden QQ desconocida: rechazada. IC: el autómata no conoce la orden; comprueba que es un "
       "Omron CQM1, CPM1 o C20H en modo Host Link",
       true},
      // Damaged or mismatched replies.
      {leer0100, "@00RR00001545*\r",
       "Leer canal 0100: 0015 → S0, S2 y S4 activas; FCS incorrecto: llega 45, debería ser 44",
       true},
      {leer0100, Respuesta("@01RR000015"),
       "Leer canal 0100: 0015 → S0, S2 y S4 activas; unidad 01 (el programa usa la 00)", true},
      {leer0100, "@00WR0045*\r", "Respuesta a WR, pero se envió RR", true},
      {leer0100, Respuesta("@00RR0000G5"), "Leer canal 0100 (S0 a S9): dato no hexadecimal «00G5»",
       true},
      {leer0100, Respuesta("@00RR"), "Leer canal 0100 (S0 a S9): falta el código de fin", true},
      {leer0100, "@00RR0000", "Respuesta no reconocida: incompleta: falta el * final", true},
      {leer0100, "@00RR00001544*", "Leer canal 0100: 0015 → S0, S2 y S4 activas; sin <CR> final",
       true},
      {leer0100, "\x15\x07@00\r", "Respuesta no reconocida: no empieza por @", true},
      {leer0100, "@**\r", "Respuesta no reconocida: empieza por @**", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(io::TextoVisible(c.orden) + " / " + io::TextoVisible(c.respuesta));
    const io::TramaDecodificada d = io::DecodificarRespuesta(c.respuesta, c.orden, canales);
    EXPECT_EQ(d.significado, c.significado);
    EXPECT_EQ(d.error, c.error);
  }
}

// Every end code a reply may carry, and what the user is told to do. The
// replies come from the PLC side of the emulator where it can give them.
TEST(Tramas, CodigosDeFin) {
  const struct {
    const char* codigo;
    const char* explicacion;
  } casos[] = {
      {"00", "00: fin normal"},
      {"01", "01: el autómata está en RUN; ponlo en MONITOR para escribir"},
      {"02", "02: no se puede en modo MONITOR; pon el autómata en PROGRAM"},
      {"03",
       "03: la memoria de usuario está protegida contra escritura; quita la protección en el "
       "autómata"},
      {"04", "04: dirección fuera de rango; revisa los canales en Comunicaciones"},
      {"13",
       "13: error de FCS: la orden llegó dañada al autómata; revisa el cable y que los dos usen "
       "9600 baudios, 7 bits, paridad par y 2 bits de parada"},
      {"14",
       "14: error de formato: el autómata no entiende la orden; revisa los canales en "
       "Comunicaciones"},
      {"15",
       "15: canal fuera de rango o no BCD: ese canal no existe en este autómata (el CPM1 tiene "
       "0000 a 0019 y 0200 a 0255); elige otro en Comunicaciones"},
      {"16", "16: orden no admitida por este autómata"},
      {"18",
       "18: error de longitud de trama: la orden llegó cortada o con caracteres de más; revisa "
       "el cable y la velocidad"},
      {"19", "19: no se puede ejecutar ahora; prueba otra vez o cambia el modo del autómata"},
      {"23", "23: memoria de usuario protegida; quita la protección en el autómata"},
      {"A3", "A3: abortada por un error de FCS en los datos enviados; revisa el cable"},
      {"A4", "A4: abortada por un error de formato en los datos enviados"},
      {"A5",
       "A5: abortada por un número de canal erróneo en los datos enviados; revisa los canales"},
      {"A8", "A8: abortada por un error de longitud en los datos enviados; revisa el cable"},
      {"IC",
       "IC: el autómata no conoce la orden; comprueba que es un Omron CQM1, CPM1 o C20H en modo "
       "Host Link"},
      {"7F", "7F: código de fin desconocido"},
      {"\x01"
       "0",
       "<SOH>0: código de fin desconocido"},
  };
  const std::string orden = Orden("@00SC02");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(io::ExplicarCodigoFin(c.codigo), c.explicacion);
    if (std::string(c.codigo) == "IC" || std::string(c.codigo) == "00") continue;
    const io::TramaDecodificada d =
        io::DecodificarRespuesta(Respuesta(std::string("@00SC") + c.codigo), orden, {});
    EXPECT_TRUE(d.error);
    EXPECT_EQ(d.significado, std::string("Cambiar a modo MONITOR: rechazada. ") + c.explicacion);
  }

  // What the emulated PLC answers to refused commands reads as it should.
  plc::PLCHostLink automata;  // in RUN
  const struct {
    std::string orden;
    const char* codigo;
  } rechazos[] = {
      {"@00WR000000FF45*", "01"},      // a write in RUN
      {"@00KSCIO 0000033E*", "01"},    // forcing in RUN
      {"@00RR0100000141*", "13"},      // FCS of the command wrong
      {Trama("@00RR03000001"), "15"},  // word 0300 does not exist
      {Trama("@00SC07"), ""},          // whatever the PLC says, it is not 00
  };
  for (const auto& r : rechazos) {
    SCOPED_TRACE(r.orden);
    const std::optional<std::string> respuesta = automata.Atender(r.orden);
    ASSERT_TRUE(respuesta.has_value());
    const io::TramaDecodificada d = io::DecodificarRespuesta(*respuesta + "\r", r.orden, {});
    EXPECT_TRUE(d.error) << d.significado;
    if (*r.codigo) {
      EXPECT_NE(d.significado.find(std::string("rechazada. ") + r.codigo + ": "), std::string::npos)
          << d.significado;
    }
    EXPECT_EQ(d.fcs, EstadoFcs::kCorrecto);
  }
  EXPECT_EQ(automata.Atender(Trama("@00QQ")), Trama("@00IC"));
}

TEST(Tramas, ElDecodificadorEmparejaCadaRespuestaConSuOrden) {
  io::DecodificadorTramas d;
  io::CanalesPLC canales;
  canales.salidas = "0012";
  canales.entradas = 0x10;
  d.PonerCanales(canales);
  EXPECT_EQ(d.Enviada(Orden("@00RR00120001")).significado, "Leer canal 0012 (S0 a S9)");
  EXPECT_EQ(d.Recibida(Respuesta("@00RR000101")).significado,
            "Leer canal 0012: 0101 → S0 y S8 activas");
  EXPECT_EQ(d.Enviada(Orden("@00RR00100001")).significado, "Leer canal 0010");
  EXPECT_EQ(d.Recibida(Respuesta("@00RR000081")).significado,
            "Leer canal 0010: 0081 → D0 y D7 activas");
  EXPECT_EQ(d.Enviada(Orden("@00KSCIO 001003")).significado, "Forzar a 1 el bit 0010.03 (D3)");
  // A reply that comes late is still read against the last command.
  EXPECT_EQ(d.Recibida(Respuesta("@00KS00")).significado, "Forzar a 1 el bit 0010.03 (D3): hecho");
  EXPECT_EQ(d.Recibida(Respuesta("@00KS00")).significado, "Forzar a 1 el bit 0010.03 (D3): hecho");
}

TEST(Registros, CadaAccesoEnCastellano) {
  io::DecodificadorRegistros d;  // base 378
  const struct {
    io::AccesoRegistro acceso;
    const char* visible;
    const char* significado;
    bool error;
  } casos[] = {
      {{false, 0x378, 0x09}, "datos 378 = 09", "Salidas 1 a 8: 1 y 4 encendidas (D0 y D3)", false},
      {{false, 0x378, 0x20}, "datos 378 = 20", "Salidas 1 a 8: 6 encendida (D5)", false},
      {{false, 0x378, 0x00}, "datos 378 = 00", "Salidas 1 a 8: todas apagadas", false},
      {{false, 0x37A, 0x0D}, "control 37A = 0D", "Inicialización, primer paso", false},
      {{false, 0x37A, 0x09}, "control 37A = 09", "Inicialización, paso 2", false},
      {{false, 0x37A, 0x00}, "control 37A = 00", "Inicialización, paso 3", false},
      {{true, 0x379, 0x78},
       "estado 379 = 78",
       "Lectura del estado sin grupo de entradas elegido",
       false},
      {{false, 0x37A, 0x0C}, "control 37A = 0C", "Inicialización, último paso", false},
      {{false, 0x37A, 0x01},
       "control 37A = 01",
       "Pulso de cuenta de las salidas 9 y 10, primera mitad",
       false},
      {{false, 0x37A, 0x09},
       "control 37A = 09",
       "Pulso de cuenta de las salidas 9 y 10, segunda mitad",
       false},
      {{false, 0x37A, 0x04},
       "control 37A = 04",
       "Reposo; elige el grupo A de entradas (5 a 8 y 10)",
       false},
      {{true, 0x379, 0x78},
       "estado 379 = 78",
       "Grupo A: entradas 5, 6, 7, 8 y 10 altas (S4, S5, S6, S7 y S9)",
       false},
      {{true, 0x379, 0xD8},
       "estado 379 = D8",
       "Grupo A: entradas 5, 6 y 8 altas (S4, S5 y S7)",
       false},
      {{true, 0x379, 0x07}, "estado 379 = 07", "Grupo A: entrada 10 alta (S9)", false},
      {{false, 0x37A, 0x05},
       "control 37A = 05",
       "Elegir el grupo B de entradas (1 a 4 y 9)",
       false},
      {{true, 0x379, 0x80}, "estado 379 = 80", "Grupo B: ninguna entrada alta", false},
      {{true, 0x379, 0x70},
       "estado 379 = 70",
       "Grupo B: entradas 2, 3, 4 y 9 altas (S1, S2, S3 y S8)",
       false},
      {{true, 0x378, 0x09}, "datos 378 = 09", "Lectura del registro de datos", false},
      {{false, 0x37A, 0x42},
       "control 37A = 42",
       "Valor de control sin uso en la controladora",
       false},
      {{false, 0x379, 0x01},
       "estado 379 = 01",
       "Escritura en el registro de estado, que es de solo lectura",
       true},
      {{false, 0x3BC, 0x01}, "3BC = 01", "Dirección 3BC fuera de la controladora (base 378)", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.visible);
    const io::RegistroDecodificado r = d.Decodificar(c.acceso);
    EXPECT_EQ(r.visible, c.visible);
    EXPECT_EQ(r.significado, c.significado);
    EXPECT_EQ(r.error, c.error);
  }
  d.PonerBase(0x278);
  EXPECT_EQ(d.Decodificar({false, 0x278, 0x01}).significado, "Salidas 1 a 8: 1 encendida (D0)");
}

// ---- The watch on the devices ----

std::vector<io::EventoTrama> Sacar(io::ColaTramas& cola, std::size_t* perdidos = nullptr) {
  std::vector<io::EventoTrama> eventos;
  const std::size_t p = cola.Sacar(eventos);
  if (perdidos) *perdidos = p;
  return eventos;
}

// "→ bytes", "← bytes" and "! message", one per event.
std::vector<std::string> Resumen(const std::vector<io::EventoTrama>& eventos) {
  std::vector<std::string> s;
  for (const auto& e : eventos) {
    switch (e.tipo) {
      case io::EventoTrama::Tipo::kTrama:
        s.push_back((e.sentido == io::Sentido::kEnviada ? "→ " : "← ") + io::TextoVisible(e.texto));
        break;
      case io::EventoTrama::Tipo::kFallo:
        s.push_back("! " + e.texto);
        break;
      case io::EventoTrama::Tipo::kRegistro:
        s.push_back("registro");
        break;
      case io::EventoTrama::Tipo::kModbus:
        s.push_back("modbus");
        break;
    }
  }
  return s;
}

class LineaVigilada : public ConEmulador {
 protected:
  io::ColaTramas cola_;
  io::TCurPLC plc_{std::make_unique<io::LineaObservada>(io::CrearLineaTermios(), cola_)};
};

TEST_F(LineaVigilada, CadaTramaEnviadaYRecibida) {
  emulador_.PonerPalabra(100, 0x0003);
  plc_.SetEspera(200);
  plc_.Abrir();
  ASSERT_TRUE(plc_.Conectado());
  EXPECT_EQ(plc_.LeerCanal("0100"), 3);
  std::string modelo;
  plc_.LeerModelo(modelo);
  EXPECT_EQ(Resumen(Sacar(cola_)),
            (std::vector<std::string>{"→ @**<CR>", "→ @00SC0252*<CR><CR>", "← @00SC0050*<CR>",
                                      "→ @00RR0100000140*<CR><CR>", "← @00RR00000343*<CR>",
                                      "→ @00MM40*<CR><CR>", "← @00MM001140*<CR>"}));
}

TEST_F(LineaVigilada, UnPLCMudoDejaUnaEsperaAgotada) {
  emulador_.Falla(plc::FallaPLC::kSilencio);
  plc_.SetEspera(50);
  plc_.Abrir();
  EXPECT_FALSE(plc_.Conectado());
  EXPECT_EQ(Resumen(Sacar(cola_)), (std::vector<std::string>{"→ @**<CR>", "→ @00SC0252*<CR><CR>",
                                                             "! Sin respuesta en 50 ms"}));
}

TEST_F(LineaVigilada, UnaRespuestaSinRetornoSeMuestraCortada) {
  plc_.SetEspera(100);
  plc_.Abrir();
  ASSERT_TRUE(plc_.Conectado());
  Sacar(cola_);
  emulador_.Falla(plc::FallaPLC::kSinRetorno);
  std::string modelo;
  EXPECT_EQ(Mensaje([&] { plc_.LeerModelo(modelo); }), "El PLC no contesta");
  EXPECT_EQ(
      Resumen(Sacar(cola_)),
      (std::vector<std::string>{"→ @00MM40*<CR><CR>", "← @00MM001140*",
                                "! Respuesta cortada: nada más en 100 ms tras 12 caracteres"}));
}

TEST_F(LineaVigilada, UnPuertoQueNoAbre) {
  ::setenv("MAQUETA_COM2", "/dev/no-existe-este-puerto", 1);
  plc_.Abrir();
  EXPECT_FALSE(plc_.Conectado());
  const std::vector<std::string> r = Resumen(Sacar(cola_));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].rfind("! /dev/no-existe-este-puerto: ", 0), 0u) << r[0];
}

TEST(ColaTramas, GuardaLasUltimasYCuentaLasPerdidas) {
  io::ColaTramas cola(3);
  const io::Instante t = cola.Origen();
  for (int i = 0; i < 5; ++i) cola.Trama(io::Sentido::kEnviada, std::to_string(i), t);
  std::size_t perdidos = 0;
  EXPECT_EQ(Resumen(Sacar(cola, &perdidos)), (std::vector<std::string>{"→ 2", "→ 3", "→ 4"}));
  EXPECT_EQ(perdidos, 2u);
  EXPECT_TRUE(Sacar(cola, &perdidos).empty());
  EXPECT_EQ(perdidos, 0u);
  cola.Activar(false);
  cola.Fallo("nada", t);
  EXPECT_TRUE(Sacar(cola, &perdidos).empty());
  EXPECT_EQ(perdidos, 0u);
}

// The exchange thread adds while the window's thread takes: every event
// arrives once, in order, or is counted as dropped.
TEST(ColaTramas, UnHiloPoneYOtroSaca) {
  io::ColaTramas cola(64);
  constexpr int kEventos = 20000;
  std::thread exchange([&] {
    for (int i = 0; i < kEventos; ++i) {
      cola.Trama(io::Sentido::kEnviada, std::to_string(i), io::Instante{});
    }
  });
  std::vector<io::EventoTrama> sacados;
  std::size_t perdidos = 0, tomados = 0;
  int ultimo = -1;
  bool enOrden = true;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (static_cast<std::size_t>(ultimo + 1) < kEventos &&
         std::chrono::steady_clock::now() < limite) {
    sacados.clear();
    perdidos += cola.Sacar(sacados);
    tomados += sacados.size();
    for (const io::EventoTrama& e : sacados) {
      const int n = std::stoi(e.texto);
      enOrden = enOrden && n > ultimo;
      ultimo = n;
    }
    std::this_thread::yield();
  }
  exchange.join();
  sacados.clear();
  perdidos += cola.Sacar(sacados);
  EXPECT_TRUE(enOrden);
  EXPECT_EQ(ultimo, kEventos - 1);
  EXPECT_TRUE(sacados.empty());
  EXPECT_EQ(tomados + perdidos, static_cast<std::size_t>(kEventos));
}

// The decoder reads the board driver's own accesses to the same inputs
// and outputs that the driver reports.
TEST(RegistrosVigilados, ElDecodificadorLeeLoQueHaceElControlador) {
  io::ColaTramas cola;
  auto simulados = std::make_unique<io::RegistrosSimulados>();
  io::RegistrosSimulados& registros = *simulados;
  io::TInves inves(std::make_unique<io::RegistrosObservados>(std::move(simulados), cola));
  registros.PonerEntradas({0, 1, 0, 0, 1, 0, 0, 0, 1, 0});  // inputs 2, 5 and 9
  io::EntradasInves entradas{};
  inves.LeerEntradas(entradas);
  inves.ActivarSalida(3);

  io::DecodificadorRegistros d;
  std::vector<std::string> significados;
  for (const io::EventoTrama& e : Sacar(cola)) {
    ASSERT_EQ(e.tipo, io::EventoTrama::Tipo::kRegistro);
    EXPECT_EQ(e.sentido, e.acceso.lectura ? io::Sentido::kRecibida : io::Sentido::kEnviada);
    significados.push_back(d.Decodificar(e.acceso).significado);
  }
  EXPECT_EQ(
      significados,
      (std::vector<std::string>{
          "Reposo; elige el grupo A de entradas (5 a 8 y 10)", "Grupo A: entrada 5 alta (S4)",
          "Elegir el grupo B de entradas (1 a 4 y 9)", "Grupo B: entradas 2 y 9 altas (S1 y S8)",
          "Reposo; elige el grupo A de entradas (5 a 8 y 10)", "Salidas 1 a 8: 3 encendida (D2)",
          "Reposo; elige el grupo A de entradas (5 a 8 y 10)", "Salidas 1 a 8: 3 encendida (D2)",
          "Reposo; elige el grupo A de entradas (5 a 8 y 10)"}));
  EXPECT_EQ(entradas, (io::EntradasInves{0, 1, 0, 0, 1, 0, 0, 0, 1, 0}));
}

}  // namespace
