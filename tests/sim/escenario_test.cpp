#include "sim/escenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sim::Averias;

Averias Con(void (*poner)(Averias&)) {
  Averias a;
  poner(a);
  return a;
}

// Every kind of fault, each alone, and all of them at once.
std::vector<Averias> Conjuntos() {
  std::vector<Averias> r{Averias{}};
  for (int d = 0; d < 8; ++d) {
    for (auto f : {sim::fdSiempreEncendido, sim::fdSiempreApagado, sim::fdIntermitente}) {
      Averias a;
      a.Detector[static_cast<std::size_t>(d)] = f;
      r.push_back(a);
    }
  }
  for (std::size_t s = 0; s < 10; ++s) {
    Averias a;
    a.BobinaNoActua[s] = true;
    r.push_back(a);
  }
  for (std::size_t c = 0; c < 4; ++c) {
    Averias lento, atascado;
    lento.Cilindro[c] = {sim::fcLento, c == 0 ? sim::kFactorLentoMinimo : sim::kFactorLentoMaximo};
    atascado.Cilindro[c] = {sim::fcAtascado, c == 0 ? 159 : 1};
    r.push_back(lento);
    r.push_back(atascado);
  }
  r.push_back(Con([](Averias& a) { a.PresionBaja = true; }));
  r.push_back(Con([](Averias& a) { a.ManoSueltaPieza = true; }));
  r.push_back(Con([](Averias& a) { a.AlimentadorVacio = true; }));
  r.push_back(Con([](Averias& a) { a.CruceEntradas = {7, 0}; }));
  r.push_back(Con([](Averias& a) { a.CruceSalidas = {8, 9}; }));
  r.push_back(Con([](Averias& a) {
    a.Detector = {sim::fdSiempreApagado, sim::fdNinguna,     sim::fdIntermitente,
                  sim::fdNinguna,        sim::fdNinguna,     sim::fdSiempreEncendido,
                  sim::fdNinguna,        sim::fdIntermitente};
    a.BobinaNoActua[3] = a.BobinaNoActua[8] = true;
    a.Cilindro[1] = {sim::fcLento, 3};
    a.Cilindro[2] = {sim::fcAtascado, 40};
    a.PresionBaja = a.ManoSueltaPieza = a.AlimentadorVacio = true;
    a.CruceEntradas = {2, 3};
    a.CruceSalidas = {0, 1};
  }));
  return r;
}

TEST(Escenario, RoundTripsEveryFault) {
  for (const Averias& a : Conjuntos()) {
    const std::string texto = sim::EscribirEscenario(a);
    SCOPED_TRACE(texto);
    const sim::LecturaEscenario l = sim::LeerEscenario(texto);
    ASSERT_TRUE(l.averias.has_value()) << l.error;
    EXPECT_EQ(*l.averias, a);
    EXPECT_EQ(sim::HayAverias(a), a != Averias{});
    // One line per fault, each with its comment.
    std::istringstream lineas(texto);
    for (std::string linea; std::getline(lineas, linea);) {
      if (linea.starts_with(";")) continue;
      EXPECT_NE(linea.find(" = "), std::string::npos);
      EXPECT_NE(linea.find("  ; "), std::string::npos);
    }
  }
}

TEST(Escenario, WritesTheKeysOfTheFileFormat) {
  Averias a;
  a.Detector[0] = sim::fdSiempreApagado;
  a.BobinaNoActua[3] = true;
  a.Cilindro[1] = {sim::fcLento, 3};
  a.Cilindro[2] = {sim::fcAtascado, 40};
  a.PresionBaja = a.ManoSueltaPieza = a.AlimentadorVacio = true;
  a.CruceEntradas = {2, 3};
  a.CruceSalidas = {0, 1};
  std::string claves;
  std::istringstream lineas(sim::EscribirEscenario(a));
  for (std::string linea; std::getline(lineas, linea);) {
    if (!linea.starts_with(";")) claves += linea.substr(0, linea.find("  ;")) + "\n";
  }
  EXPECT_EQ(claves,
            "detector.D0 = siempre-apagado\n"
            "bobina.S3 = no-actua\n"
            "cilindro.B = lento 3\n"
            "cilindro.C = atascado 40\n"
            "presion = baja\n"
            "mano = suelta-pieza\n"
            "alimentador = vacio\n"
            "cruce-entradas = D2 D3\n"
            "cruce-salidas = S0 S1\n");
}

struct CasoBueno {
  const char* nombre;
  std::string texto;
  std::string igual;  // the same faults, written plainly
};

void PrintTo(const CasoBueno& c, std::ostream* os) {
  *os << c.nombre;
}

class TextoBueno : public testing::TestWithParam<CasoBueno> {};

TEST_P(TextoBueno, ReadsAsThePlainForm) {
  const sim::LecturaEscenario l = sim::LeerEscenario(GetParam().texto);
  const sim::LecturaEscenario igual = sim::LeerEscenario(GetParam().igual);
  ASSERT_TRUE(l.averias.has_value()) << l.error;
  ASSERT_TRUE(igual.averias.has_value()) << igual.error;
  EXPECT_EQ(*l.averias, *igual.averias);
  EXPECT_TRUE(l.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, TextoBueno,
    testing::Values(
        CasoBueno{"Vacio", "", "; nada"},
        CasoBueno{"SoloComentarios", "; uno\n# dos\n\n   \t\n", ""},
        CasoBueno{"ComentarioDetras", "presion = baja ; poco aire # de verdad", "presion = baja"},
        CasoBueno{"SinEspacios", "cilindro.C=atascado 40", "cilindro.C = atascado 40"},
        CasoBueno{"Tabuladores", "\tmano\t=\tsuelta-pieza\t", "mano = suelta-pieza"},
        CasoBueno{"Mayusculas", "DETECTOR.d0 = Siempre-Apagado\nCilindro.b = LENTO 3",
                  "detector.D0 = siempre-apagado\ncilindro.B = lento 3"},
        CasoBueno{"Tildes", "presión = baja\nalimentador = vacío\nbobina.S3 = no-actúa",
                  "presion = baja\nalimentador = vacio\nbobina.S3 = no-actua"},
        CasoBueno{"FinDeLineaWindows", "presion = baja\r\nmano = suelta-pieza\r\n",
                  "presion = baja\nmano = suelta-pieza"},
        CasoBueno{"MarcaBOM", "\xEF\xBB\xBFpresion = baja", "presion = baja"},
        CasoBueno{"CruceConComa", "cruce-entradas = D2, D3", "cruce-entradas = D2 D3"},
        CasoBueno{"CruceAlReves", "cruce-salidas = s1 s0", "cruce-salidas = S1 S0"},
        CasoBueno{"ExtremosDeLosRangos",
                  "cilindro.A = atascado 159\ncilindro.D = atascado 1\ncilindro.B = lento 20\n"
                  "cilindro.C = lento 2",
                  "cilindro.D = atascado 1\ncilindro.B = lento 20\ncilindro.C = lento 2\n"
                  "cilindro.A = atascado 159"}),
    [](const auto& info) { return std::string(info.param.nombre); });

struct CasoMalo {
  const char* nombre;
  std::string texto;
  std::string error;
};

void PrintTo(const CasoMalo& c, std::ostream* os) {
  *os << c.nombre;
}

class TextoMalo : public testing::TestWithParam<CasoMalo> {};

// A bad text gives no faults at all, only the message, however many good
// lines it also has.
TEST_P(TextoMalo, GivesNoFaultsAndNamesTheLine) {
  const sim::LecturaEscenario l =
      sim::LeerEscenario("; práctica\npresion = baja\n" + GetParam().texto);
  EXPECT_FALSE(l.averias.has_value());
  EXPECT_EQ(l.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, TextoMalo,
    testing::Values(
        CasoMalo{"ClaveDesconocida", "motor = roto",
                 "Línea 3: no existe la clave «motor»; las claves son detector.D0 a detector.D7, "
                 "bobina.S0 a bobina.S9, cilindro.A a cilindro.D, presion, mano, alimentador, "
                 "cruce-entradas y cruce-salidas."},
        CasoMalo{"DetectorQueNoExiste", "detector.D8 = siempre-apagado",
                 "Línea 3: no existe el detector «D8»; los detectores van de D0 a D7."},
        CasoMalo{"DetectorSinNumero", "detector.X = siempre-apagado",
                 "Línea 3: no existe el detector «X»; los detectores van de D0 a D7."},
        CasoMalo{"SalidaQueNoExiste", "bobina.S10 = no-actua",
                 "Línea 3: no existe la salida «S10»; las salidas van de S0 a S9."},
        CasoMalo{"CilindroQueNoExiste", "cilindro.E = lento 2",
                 "Línea 3: no existe el cilindro «E»; los cilindros son A, B, C y D."},
        CasoMalo{"ValorDeDetector", "detector.D0 = apagado",
                 "Línea 3: «detector.D0» no admite «apagado»; los valores son siempre-encendido, "
                 "siempre-apagado e intermitente."},
        CasoMalo{"ValorDeBobina", "bobina.S3 = rota",
                 "Línea 3: «bobina.S3» no admite «rota»; el único valor es «no-actua»."},
        CasoMalo{"ValorDeAlimentador", "alimentador = lleno",
                 "Línea 3: «alimentador» no admite «lleno»; el único valor es «vacio»."},
        CasoMalo{"ValorDeCilindro", "cilindro.A = roto",
                 "Línea 3: «cilindro.A» no admite «roto»; los valores son «lento N» y "
                 "«atascado P»."},
        CasoMalo{"LentoSinFactor", "cilindro.B = lento",
                 "Línea 3: «cilindro.B = lento» necesita cuántas veces más lento, un número de 2 "
                 "a 20, por ejemplo «lento 3»."},
        CasoMalo{"LentoUno", "cilindro.B = lento 1",
                 "Línea 3: «cilindro.B = lento 1»: 1 está fuera de rango; cuántas veces más lento "
                 "va de 2 a 20, por ejemplo «lento 3»."},
        CasoMalo{"LentoCincuenta", "cilindro.B = lento 50",
                 "Línea 3: «cilindro.B = lento 50»: 50 está fuera de rango; cuántas veces más "
                 "lento va de 2 a 20, por ejemplo «lento 3»."},
        CasoMalo{"LentoDecimal", "cilindro.B = lento 2.5",
                 "Línea 3: «cilindro.B = lento» necesita cuántas veces más lento, un número de 2 "
                 "a 20, por ejemplo «lento 3»."},
        CasoMalo{"LentoDeMas", "cilindro.B = lento 3 4",
                 "Línea 3: «cilindro.B = lento» necesita cuántas veces más lento, un número de 2 "
                 "a 20, por ejemplo «lento 3»."},
        CasoMalo{"AtascadoEnElExtremo", "cilindro.C = atascado 80",
                 "Línea 3: «cilindro.C = atascado 80»: 80 está fuera de rango; la posición donde "
                 "se queda va de 1 a 79, por ejemplo «atascado 40»."},
        CasoMalo{"AtascadoEnCero", "cilindro.A = atascado 0",
                 "Línea 3: «cilindro.A = atascado 0»: 0 está fuera de rango; la posición donde se "
                 "queda va de 1 a 159, por ejemplo «atascado 80»."},
        CasoMalo{"AtascadoNegativo", "cilindro.D = atascado -5",
                 "Línea 3: «cilindro.D = atascado» necesita la posición donde se queda, un número "
                 "de 1 a 79, por ejemplo «atascado 40»."},
        CasoMalo{"CruceDeUna", "cruce-entradas = D2",
                 "Línea 3: «cruce-entradas» necesita dos detectores, por ejemplo «D2 D3»."},
        CasoMalo{"CruceConsigoMisma", "cruce-salidas = S4 S4",
                 "Línea 3: «cruce-salidas» necesita dos salidas distintas, por ejemplo «S0 S1»."},
        CasoMalo{"CruceSenalQueNoExiste", "cruce-entradas = D2 D9",
                 "Línea 3: «cruce-entradas»: no existe el detector «D9»; los detectores van de D0 "
                 "a D7."},
        CasoMalo{"CruceDeSalidasConDetector", "cruce-salidas = S0 D1",
                 "Línea 3: «cruce-salidas»: no existe la salida «D1»; las salidas van de S0 a S9."},
        CasoMalo{"ClaveRepetida", "mano = suelta-pieza\npresion = baja",
                 "Línea 4: «presion» ya aparece en la línea 2; cada avería va en una sola línea."},
        CasoMalo{"DetectorRepetidoEscritoDistinto",
                 "detector.D0 = siempre-apagado\nDetector.d0 = intermitente",
                 "Línea 4: «detector.D0» ya aparece en la línea 3; cada avería va en una sola "
                 "línea."},
        CasoMalo{"SinIgual", "presion baja",
                 "Línea 3: falta «=» en «presion baja»; cada línea es «clave = valor», por "
                 "ejemplo «detector.D0 = siempre-apagado»."},
        CasoMalo{"SinValor", "mano =   ; ya veremos", "Línea 3: falta el valor de «mano»."},
        CasoMalo{"SinClave", " = baja", "Línea 3: falta la clave antes de «=»."},
        CasoMalo{"Seccion", "[averias]",
                 "Línea 3: este fichero no lleva secciones como «[averias]»; cada línea es "
                 "«clave = valor»."},
        CasoMalo{"CitaLargaCortada", std::string(200, 'x') + " = 1",
                 "Línea 3: no existe la clave «xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…»; las claves son "
                 "detector.D0 a detector.D7, bobina.S0 a bobina.S9, cilindro.A a cilindro.D, "
                 "presion, mano, alimentador, cruce-entradas y cruce-salidas."},
        CasoMalo{"CaracteresDeControl", std::string("detector.D\x01\x1b = siempre-apagado"),
                 "Línea 3: no existe el detector «D??»; los detectores van de D0 a D7."},
        CasoMalo{"VariosErrores", "mano = suelta\nmano = suelta-pieza\ncilindro.B = lento 0",
                 "Línea 3: «mano» no admite «suelta»; el único valor es «suelta-pieza».\n"
                 "Línea 4: «mano» ya aparece en la línea 3; cada avería va en una sola línea.\n"
                 "Línea 5: «cilindro.B = lento 0»: 0 está fuera de rango; cuántas veces más lento "
                 "va de 2 a 20, por ejemplo «lento 3»."}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Escenario, ManyBadLinesAreSummedUp) {
  std::string texto;
  for (int i = 0; i < 25; ++i) texto += "motor = roto\n";
  const sim::LecturaEscenario l = sim::LeerEscenario(texto);
  EXPECT_FALSE(l.averias.has_value());
  EXPECT_TRUE(l.error.starts_with("Línea 1: no existe la clave «motor»"));
  EXPECT_NE(l.error.find("\nLínea 10: "), std::string::npos);
  EXPECT_EQ(l.error.find("Línea 11: "), std::string::npos);
  EXPECT_TRUE(l.error.ends_with("\n… y 15 líneas más con errores."));
}

std::string Leer(const std::filesystem::path& fichero) {
  std::ifstream f(fichero, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The shipped examples hold exactly the fault their names say.
TEST(Escenario, ShippedExamples) {
  const std::map<std::string, std::string> esperado{
      {"d0-siempre-apagado.ini", "detector.D0 = siempre-apagado"},
      {"d7-intermitente.ini", "detector.D7 = intermitente"},
      {"s7-no-actua.ini", "bobina.S7 = no-actua"},
      {"cilindro-b-lento.ini", "cilindro.B = lento 4"},
      {"cilindro-c-atascado.ini", "cilindro.C = atascado 40"},
      {"presion-baja.ini", "presion = baja"},
      {"mano-suelta-pieza.ini", "mano = suelta-pieza"},
      {"alimentador-vacio.ini", "alimentador = vacio"},
      {"cruce-entradas-d2-d3.ini", "cruce-entradas = D2 D3"},
      {"cruce-salidas-s0-s1.ini", "cruce-salidas = S0 S1"},
  };
  std::size_t vistos = 0;
  for (const auto& entrada : std::filesystem::directory_iterator(MAQUETA_EJEMPLOS_AVERIAS)) {
    const std::string nombre = entrada.path().filename().string();
    SCOPED_TRACE(nombre);
    ASSERT_TRUE(esperado.contains(nombre)) << "an example without its expected fault";
    const sim::LecturaEscenario l = sim::LeerEscenario(Leer(entrada.path()));
    ASSERT_TRUE(l.averias.has_value()) << l.error;
    EXPECT_EQ(*l.averias, *sim::LeerEscenario(esperado.at(nombre)).averias);
    ++vistos;
  }
  EXPECT_EQ(vistos, esperado.size());
}

}  // namespace
