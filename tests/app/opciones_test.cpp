// The command line: what each form of it gives, what the program prints and
// the exit status it ends with, before any window exists.
#include "app/opciones.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Resultado {
  app::Lectura lectura;
  std::optional<int> estado;
  std::string salida, errores;
};

Resultado Leer(std::vector<const char*> argumentos) {
  argumentos.insert(argumentos.begin(), "maqueta");
  Resultado r;
  r.lectura = app::LeerOpciones(static_cast<int>(argumentos.size()), argumentos.data());
  std::ostringstream salida, errores;
  r.estado = app::Responder(r.lectura, salida, errores);
  r.salida = salida.str();
  r.errores = errores.str();
  return r;
}

TEST(Opciones, LasQueAbrenLaVentanaLlenanSusCampos) {
  const struct {
    std::vector<const char*> argumentos;
    std::string averias, registro, modbusTcp;
  } casos[] = {
      {{}, "", "", ""},
      {{"--averias", "practica.ini"}, "practica.ini", "", ""},
      {{"--averias=practica.ini"}, "practica.ini", "", ""},
      {{"--registro", "sesion.vcd", "--modbus-tcp", "0.0.0.0:502"},
       "",
       "sesion.vcd",
       "0.0.0.0:502"},
      {{"--modbus-tcp=5020", "--averias", "a b.ini", "--registro=r.vcd"},
       "a b.ini",
       "r.vcd",
       "5020"},
      // After '=' anything is the value, even what looks like an option.
      {{"--averias=--raro"}, "--raro", "", ""},
  };
  for (const auto& c : casos) {
    const Resultado r = Leer(c.argumentos);
    const std::string caso = ::testing::PrintToString(c.argumentos);
    EXPECT_TRUE(r.lectura.Correcta()) << caso << ": " << r.lectura.error;
    EXPECT_EQ(r.estado, std::nullopt) << caso;
    EXPECT_EQ(r.lectura.opciones.averias, c.averias) << caso;
    EXPECT_EQ(r.lectura.opciones.historialVcd, c.registro) << caso;
    EXPECT_EQ(r.lectura.opciones.modbusTcp, c.modbusTcp) << caso;
    EXPECT_FALSE(r.lectura.opciones.ayuda || r.lectura.opciones.version) << caso;
    EXPECT_EQ(r.salida + r.errores, "") << caso;
  }
}

TEST(Opciones, LaEdicionWebLlevaSuPuertoYSinNavegador) {
  const Resultado r = Leer({"--web", "--puerto=8080", "--sin-navegador"});
  EXPECT_TRUE(r.lectura.Correcta()) << r.lectura.error;
  EXPECT_EQ(r.estado, std::nullopt);
  EXPECT_TRUE(r.lectura.opciones.web);
  EXPECT_EQ(r.lectura.opciones.puerto, "8080");
  EXPECT_TRUE(r.lectura.opciones.sinNavegador);
  EXPECT_TRUE(Leer({"--web"}).lectura.Correcta());
}

TEST(Opciones, AyudaYVersionSalenPorLaSalidaNormalYTerminanBien) {
  const struct {
    std::vector<const char*> argumentos;
    const char* empieza;
  } casos[] = {
      {{"--help"}, "Uso: maqueta [opciones]\n"},
      {{"-h"}, "Uso: maqueta [opciones]\n"},
      {{"--version", "--help"}, "Uso: maqueta [opciones]\n"},
      {{"--averias", "x.ini", "--help"}, "Uso: maqueta [opciones]\n"},
      {{"--version"}, "maqueta " MAQUETA_VERSION "\n"},
  };
  for (const auto& c : casos) {
    const Resultado r = Leer(c.argumentos);
    const std::string caso = ::testing::PrintToString(c.argumentos);
    EXPECT_EQ(r.estado, 0) << caso;
    EXPECT_TRUE(r.salida.starts_with(c.empieza)) << caso << ":\n" << r.salida;
    EXPECT_EQ(r.errores, "") << caso;
  }
}

TEST(Opciones, UnaLineaDeOrdenesMalDadaSeExplicaEnEspanolYTerminaCon2) {
  const struct {
    std::vector<const char*> argumentos;
    const char* mensaje;
  } casos[] = {
      {{"--ayuda"}, "opción desconocida: «--ayuda»"},
      {{"-x"}, "opción desconocida: «-x»"},
      {{"--averia=x.ini"}, "opción desconocida: «--averia»"},
      // Qt's own options are not the program's.
      {{"-platform", "offscreen"}, "opción desconocida: «-platform»"},
      {{"practica.ini"}, "argumento no esperado: «practica.ini»"},
      {{"-"}, "argumento no esperado: «-»"},
      {{"--averias"}, "a la opción --averias le falta su valor: --averias FICHERO"},
      {{"--averias="}, "a la opción --averias le falta su valor: --averias FICHERO"},
      {{"--averias", ""}, "a la opción --averias le falta su valor: --averias FICHERO"},
      // A forgotten value: the next option is not taken for the file.
      {{"--registro", "--help"},
       "a la opción --registro le falta su valor: --registro FICHERO.vcd"},
      {{"--modbus-tcp", "--averias", "x.ini"},
       "a la opción --modbus-tcp le falta su valor: --modbus-tcp [DIRECCIÓN:]PUERTO"},
      {{"--help=si"}, "la opción --help no lleva valor"},
      {{"--averias", "a.ini", "--averias=b.ini"}, "la opción --averias aparece dos veces"},
      {{"-h", "--help"}, "la opción --help aparece dos veces"},
      // A mistake is reported even next to --help.
      {{"--help", "--nada"}, "opción desconocida: «--nada»"},
      // --web serves the page and does nothing else.
      {{"--puerto", "8080"}, "--puerto y --sin-navegador van con --web"},
      {{"--sin-navegador"}, "--puerto y --sin-navegador van con --web"},
      {{"--web", "--programa", "p.txt"},
       "--web no va con otras opciones que --puerto y --sin-navegador"},
      {{"--web", "--sin-ventana"}, "--web no va con otras opciones que --puerto y --sin-navegador"},
      {{"--web", "--corregir", "p.ini", "a.txt"},
       "--web no va con otras opciones que --puerto y --sin-navegador"},
  };
  for (const auto& c : casos) {
    const Resultado r = Leer(c.argumentos);
    const std::string caso = ::testing::PrintToString(c.argumentos);
    EXPECT_FALSE(r.lectura.Correcta()) << caso;
    EXPECT_EQ(r.estado, app::kSalidaUsoIncorrecto) << caso;
    EXPECT_EQ(app::kSalidaUsoIncorrecto, 2);
    EXPECT_EQ(r.errores, std::string("maqueta: ") + c.mensaje +
                             "\nPrueba «maqueta --help» para ver las opciones.\n")
        << caso;
    EXPECT_EQ(r.salida, "") << caso;
  }
}

// Every option of the table is in the help, with its value; the lines fit
// a terminal of 80 columns.
TEST(Opciones, LaAyudaDaCadaOpcionDeLaTabla) {
  const std::string ayuda = app::TextoAyuda();
  for (const app::Opcion& o : app::TablaOpciones()) {
    std::string forma = o.corto != nullptr ? std::string(o.corto) + ", " + o.nombre : o.nombre;
    if (o.valor != nullptr) forma += std::string(" ") + o.valor;
    EXPECT_NE(ayuda.find("\n  " + forma), std::string::npos) << forma;
    // Each line of its text ends a line of the help.
    std::istringstream texto(o.ayuda);
    for (std::string trozo; std::getline(texto, trozo);) {
      EXPECT_NE(ayuda.find(trozo + "\n"), std::string::npos) << o.nombre << ": " << trozo;
    }
  }
  std::istringstream lineas(ayuda);
  for (std::string linea; std::getline(lineas, linea);) {
    std::size_t caracteres = 0;
    for (char c : linea) caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(caracteres, 80u) << linea;
  }
}

}  // namespace

namespace {

TEST(Opciones, LaDuracionEnSegundos) {
  using std::chrono::milliseconds;
  const struct {
    const char* texto;
    std::optional<milliseconds> ms;
  } casos[] = {
      {"5", milliseconds(5000)},
      {"2,5", milliseconds(2500)},
      {"0.25", milliseconds(250)},
      {"0,001", milliseconds(1)},
      {"604800", app::kDuracionMaxima},
      {"0", std::nullopt},
      {"0,0001", std::nullopt},
      {"604800,001", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"5s", std::nullopt},
      {"1,", std::nullopt},
      {",5", milliseconds(500)},
      {"1.2.3", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(app::LeerDuracion(c.texto), c.ms) << c.texto;
}

}  // namespace
