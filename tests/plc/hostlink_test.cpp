// The Host Link codec both ends share: FCS and frames against the worked
// frames of the manuals, the checks of a reply, the end-code table, and a
// long read divided by the PLC and joined back by the host.
#include "plc/hostlink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "plc/hostlink_plc.h"

namespace {

using plc::FalloRespuesta;

TEST(Fcs, OrExclusivoEnDosDigitos) {
  const struct {
    const char* texto;
    const char* fcs;
  } casos[] = {
      {"", "00"},
      {"@00RR00000001", "41"},
      {"@00SC02", "52"},
      {"@00RR01000001", "40"},
      {"@00RR000015", "44"},
      {"\xff", "FF"},  // a byte above 127 stays one byte
  };
  for (const auto& c : casos) EXPECT_EQ(plc::Fcs(c.texto), c.fcs) << c.texto;
}

TEST(Tramas, OrdenesYRespuestasDeLosManuales) {
  EXPECT_EQ(plc::TramaOrden("RR", "01000001"), "@00RR0100000140*");
  EXPECT_EQ(plc::TramaOrden("WR", "000000FF"), "@00WR000000FF45*");
  EXPECT_EQ(plc::TramaOrden("KSCIO ", "000100"), "@00KSCIO 0001003C*");
  EXPECT_EQ(plc::TramaOrden("KC", ""), "@00KC48*");
  EXPECT_EQ(plc::TramaOrden("SC", plc::CodigoModo(plc::ModoPLC::kMonitor)), "@00SC0252*");
  EXPECT_EQ(plc::TramaRespuesta("RR", "00", "0015"), "@00RR00001544*");
  EXPECT_EQ(plc::TramaRespuesta("RR", "13"), "@00RR1342*");
  EXPECT_EQ(plc::TramaRespuesta("MM", "00", "11"), "@00MM001140*");
  EXPECT_EQ(plc::TramaRespuesta("IC", ""), "@00IC4A*");
  EXPECT_EQ(plc::Hex4(0x10), "0010");
  EXPECT_EQ(plc::Hex4(0x12345), "12345") << "never cut";
  for (plc::ModoPLC modo : {plc::ModoPLC::kProgram, plc::ModoPLC::kMonitor, plc::ModoPLC::kRun}) {
    EXPECT_EQ(plc::ModoDeCodigo(plc::CodigoModo(modo)), modo);
  }
  EXPECT_EQ(plc::ModoDeCodigo("01"), std::nullopt);
}

TEST(ComprobarRespuesta, DatosOMensaje) {
  const struct {
    const char* cabecera;
    const char* respuesta;
    FalloRespuesta fallo;
    const char* datos_o_mensaje;
  } casos[] = {
      {"RR", "@00RR00001544*", FalloRespuesta::kNinguno, "0015"},
      {"WR", "@00WR0045*", FalloRespuesta::kNinguno, ""},  // exactly 10 characters
      {"MS", "@00MS0002A02D*", FalloRespuesta::kNinguno, "02A0"},
      {"RG", "@00RG00101055*", FalloRespuesta::kNinguno, "1010"},
      // TS: the first two echoed characters are taken for an end code.
      {"TS", "@00TS00123456789abcdef71*", FalloRespuesta::kNinguno, "123456789abcdef"},
      {"TS", "@00TS13123456789abcdef73*", FalloRespuesta::kNinguno, "123456789abcdef"},
      {"RR", "", FalloRespuesta::kNoContesta, "El PLC no contesta"},
      {"RR", "@00RR001*", FalloRespuesta::kNoContesta, "El PLC no contesta"},  // 9 characters
      {"RR", "#00RR00001544*", FalloRespuesta::kTrama, "Error de Trama"},
      {"RR", "@00RR00001544#", FalloRespuesta::kTrama, "Error de Trama"},
      {"RR", "@01RR00001545*", FalloRespuesta::kTrama, "Error de Trama"},  // unit 01, FCS right
      {"RR", "@00RR00001545*", FalloRespuesta::kComunicacion, "Error en la comunicación"},
      {"RR", "@00RR00001544*\n", FalloRespuesta::kTrama, "Error de Trama"},
      {"RR", "@00RR00001544*\r", FalloRespuesta::kTrama, "Error de Trama"},
      {"RR", "@00RR0000154a*", FalloRespuesta::kComunicacion, "Error en la comunicación"},
      {"RR", "@**RR00001544*", FalloRespuesta::kTrama, "Error de Trama"},
      {"WR", "@00WR0144*", FalloRespuesta::kRechazo,
       "El PLC rechaza la orden WR (código 01: el autómata está en RUN; ponlo en MONITOR "
       "para escribir)"},
      {"WH", "@00WH015E*", FalloRespuesta::kRechazo,
       "El PLC rechaza la orden WH (código 01: el autómata está en RUN; ponlo en MONITOR "
       "para escribir)"},
      {"KSCIO ", "@00KS0159*", FalloRespuesta::kRechazo,
       "El PLC rechaza la orden KS (código 01: el autómata está en RUN; ponlo en MONITOR "
       "para escribir)"},
      {"RR", "@00RR1342*", FalloRespuesta::kRechazo,
       "El PLC rechaza la orden RR (código 13: error de FCS: la orden llegó dañada al autómata; "
       "revisa el cable y que los dos usen 9600 baudios, 7 bits, paridad par y 2 bits de "
       "parada)"},
      {"SC", "@00SC1958*", FalloRespuesta::kRechazo,
       "El PLC rechaza la orden SC (código 19: no se puede ejecutar ahora; prueba otra vez o "
       "cambia el modo del autómata)"},
      {"MM", "@00MM7F31*", FalloRespuesta::kRechazo,
       "El PLC rechaza la orden MM (código 7F: código de fin desconocido)"},
      // The reply to another command, FCS right.
      {"RR", "@00SC0050*", FalloRespuesta::kTrama, "Error de Trama"},
      {"KSCIO ", "@00KR0059*", FalloRespuesta::kTrama, "Error de Trama"},
      {"R", "@00RR00001544*", FalloRespuesta::kTrama, "Error de Trama"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.respuesta);
    const plc::RespuestaComprobada r = plc::ComprobarRespuesta(c.cabecera, c.respuesta);
    EXPECT_EQ(r.fallo, c.fallo);
    EXPECT_EQ(r.Valida() ? r.datos : r.mensaje, c.datos_o_mensaje);
    EXPECT_EQ(r.codigo, c.fallo == FalloRespuesta::kRechazo ? std::string(c.respuesta).substr(5, 2)
                                                            : std::string());
  }
}

// One table for the refusal box and the frame monitor: each code's meaning,
// then what to do.
TEST(CodigosFin, SignificadoYRemedio) {
  const struct {
    const char* codigo;
    const char* explicacion;
  } casos[] = {
      {"00", "fin normal"},
      {"01", "el autómata está en RUN; ponlo en MONITOR para escribir"},
      {"02", "no se puede en modo MONITOR; pon el autómata en PROGRAM"},
      {"03",
       "la memoria de usuario está protegida contra escritura; quita la protección en el "
       "autómata"},
      {"04", "dirección fuera de rango; revisa los canales en Comunicaciones"},
      {"13",
       "error de FCS: la orden llegó dañada al autómata; revisa el cable y que los dos usen "
       "9600 baudios, 7 bits, paridad par y 2 bits de parada"},
      {"14",
       "error de formato: el autómata no entiende la orden; revisa los canales en "
       "Comunicaciones"},
      {"15",
       "canal fuera de rango o no BCD: ese canal no existe en este autómata (el CPM1 tiene "
       "0000 a 0019 y 0200 a 0255); elige otro en Comunicaciones"},
      {"16", "orden no admitida por este autómata"},
      {"18",
       "error de longitud de trama: la orden llegó cortada o con caracteres de más; revisa el "
       "cable y la velocidad"},
      {"19", "no se puede ejecutar ahora; prueba otra vez o cambia el modo del autómata"},
      {"23", "memoria de usuario protegida; quita la protección en el autómata"},
      {"A3", "abortada por un error de FCS en los datos enviados; revisa el cable"},
      {"A4", "abortada por un error de formato en los datos enviados"},
      {"A5", "abortada por un número de canal erróneo en los datos enviados; revisa los canales"},
      {"A8", "abortada por un error de longitud en los datos enviados; revisa el cable"},
      {"IC",
       "el autómata no conoce la orden; comprueba que es un Omron CQM1, CPM1 o C20H en modo "
       "Host Link"},
  };
  ASSERT_EQ(plc::CodigosFin().size(), std::size(casos)) << "every code is in this table";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    const plc::CodigoFin* codigo = plc::BuscarCodigoFin(c.codigo);
    ASSERT_NE(codigo, nullptr);
    EXPECT_FALSE(codigo->significado.empty());
    EXPECT_EQ(plc::ExplicarCodigoFin(c.codigo), c.explicacion);
    if (std::string(c.codigo) == "00" || std::string(c.codigo) == "IC") continue;
    // The box of a refused command says the same.
    EXPECT_EQ(
        plc::ComprobarRespuesta("SC", plc::TramaRespuesta("SC", c.codigo)).mensaje,
        std::string("El PLC rechaza la orden SC (código ") + c.codigo + ": " + c.explicacion + ")");
  }
  EXPECT_EQ(plc::BuscarCodigoFin("7F"), nullptr);
  EXPECT_EQ(plc::ExplicarCodigoFin("7F"), "código de fin desconocido");
  EXPECT_EQ(plc::ExplicarCodigoFin(""), "código de fin desconocido");
}

TEST(Modelos, NombreYAdmitido) {
  EXPECT_EQ(plc::NombreModelo("11"), "CQM1/CPM1");
  EXPECT_EQ(plc::NombreModelo("12"), "C20H");
  EXPECT_EQ(plc::NombreModelo("01"), "C250");
  EXPECT_EQ(plc::NombreModelo("99"), "");
  EXPECT_TRUE(plc::ModeloAdmitido("11"));
  EXPECT_TRUE(plc::ModeloAdmitido("12"));
  EXPECT_FALSE(plc::ModeloAdmitido("01"));
}

// A long read as the PLC divides it and the host joins it back: the same
// words, through the same checks as a reply in one frame.
TEST(LectorRespuesta, UneLaLecturaDivididaDelPLC) {
  plc::PLCHostLink automata;
  std::string palabras;
  for (int w = 0; w < 256; ++w) {
    automata.PonerPalabra(w, static_cast<std::uint16_t>(0xA000 + w));
    palabras += plc::Hex4(0xA000 + w);
  }
  for (const int cuantas : {1, 30, 31, 61, 62, 256}) {
    SCOPED_TRACE(cuantas);
    plc::LectorRespuesta lector;
    char orden[16];
    std::snprintf(orden, sizeof orden, "0000%04d", cuantas);
    std::optional<std::string> trama = automata.Atender(plc::TramaOrden("RR", orden));
    const int siguientes = plc::kPalabrasTramaSiguiente;
    const std::size_t tramas_esperadas =
        cuantas <= plc::kPalabrasPrimeraTrama
            ? 1
            : 1 + (cuantas - plc::kPalabrasPrimeraTrama + siguientes - 1) / siguientes;
    std::size_t tramas = 0;
    plc::LectorRespuesta::Paso paso = plc::LectorRespuesta::Paso::kOtraTrama;
    while (trama && paso == plc::LectorRespuesta::Paso::kOtraTrama) {
      ++tramas;
      paso = lector.Anadir(*trama);
      if (paso == plc::LectorRespuesta::Paso::kOtraTrama) trama = automata.Atender("");
    }
    ASSERT_EQ(paso, plc::LectorRespuesta::Paso::kCompleta);
    EXPECT_EQ(tramas, tramas_esperadas);
    EXPECT_EQ(automata.Atender(""), std::nullopt) << "nothing left to read";
    const plc::RespuestaComprobada r = plc::ComprobarRespuesta("RR", lector.Respuesta());
    ASSERT_TRUE(r.Valida()) << r.mensaje;
    EXPECT_EQ(r.datos, palabras.substr(0, 4 * cuantas));
  }
}

TEST(LectorRespuesta, TramasEstropeadas) {
  const std::vector<std::string> tramas = plc::TramasLectura(std::string(4 * 70, '1'));
  ASSERT_EQ(tramas.size(), 3u);
  const auto estropear = [](std::string t, std::size_t desde_el_final) {
    char& c = t[t.size() - desde_el_final];
    c = c == '0' ? '1' : '0';
    return t;
  };
  using Paso = plc::LectorRespuesta::Paso;
  const struct {
    const char* nombre;
    std::vector<std::string> tramas;
    Paso ultimo;
  } casos[] = {
      {"FCS of the first frame", {estropear(tramas[0], 1)}, Paso::kErronea},
      {"FCS of a middle frame", {tramas[0], estropear(tramas[1], 1)}, Paso::kErronea},
      {"FCS of the last frame", {tramas[0], tramas[1], estropear(tramas[2], 2)}, Paso::kErronea},
      {"a middle frame too long", {tramas[0], std::string(129, '1') + "31"}, Paso::kErronea},
      {"an empty line where a frame is due", {tramas[0], ""}, Paso::kErronea},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    plc::LectorRespuesta lector;
    Paso paso = Paso::kOtraTrama;
    for (const std::string& t : c.tramas) paso = lector.Anadir(t);
    EXPECT_EQ(paso, c.ultimo);
    // It starts afresh: a reply in one frame is whole as it came.
    EXPECT_EQ(lector.Anadir("@00RR1342*"), Paso::kCompleta);
    EXPECT_EQ(lector.Respuesta(), "@00RR1342*");
  }
}

}  // namespace
