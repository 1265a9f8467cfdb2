// The program maqueta-plc itself, as a teacher starts it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Salida {
  std::string texto;  // standard output and standard error
  int codigo = -1;
};

// Runs maqueta-plc with `argumentos`, with the control lines `entrada` on
// its standard input ("salir" ends it; without it, the end of the input
// would not).
Salida Ejecutar(const std::string& argumentos, const std::string& entrada = "salir\n") {
  const std::string orden =
      "printf '" + entrada + "' | " + std::string(MAQUETA_PLC) + " " + argumentos + " 2>&1";
  Salida s;
  FILE* tubo = ::popen(orden.c_str(), "r");
  if (tubo == nullptr) return s;
  char bloque[4096];
  for (std::size_t n; (n = std::fread(bloque, 1, sizeof bloque, tubo)) > 0;)
    s.texto.append(bloque, n);
  const int estado = ::pclose(tubo);
  s.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  return s;
}

TEST(MaquetaPLC, LaAyudaDiceQueNoEmula) {
  const Salida s = Ejecutar("--help");
  EXPECT_EQ(s.codigo, 0);
  for (const char* parte : {"Uso: maqueta-plc",
                            "No emula:",
                            "DM",
                            "varias tramas",
                            "octavo bit",
                            "LR (0000 a 0063)",
                            "set PALABRA VALOR",
                            "--linea N,F",
                            "--ciclo MS",
                            "--programa FICHERO",
                            "KEEP(11)",
                            "TIMH",
                            "programa [FICHERO]",
                            "traza on|off",
                            "RR, RH, RJ, RC, RG, RD, WR, WH, WD",
                            "MS dice el modo",
                            "254.00",
                            "aviso",
                            "1 MiB",
                            "SFT(10)",
                            "ADD(30)",
                            "@MOV(21)",
                            "AR 26",
                            "252.11",
                            "DM 0000 a 1023"}) {
    EXPECT_NE(s.texto.find(parte), std::string::npos) << parte;
  }
}

TEST(MaquetaPLC, Opciones) {
  const struct {
    const char* argumentos;
    int codigo;
  } casos[] = {
      {"", 0},
      {"--linea 9600,7E2", 0},
      {"--linea 1200,8N1 --ciclo 25", 0},
      {"--ciclo 0", 0},
      {"--modo pausa", 2},
      {"--linea 9600", 2},
      {"--linea 9600,9E2", 2},
      {"--linea 9600,7X2", 2},
      {"--linea 0,7E2", 2},
      {"--linea rapida,7E2", 2},
      {"--ciclo -5", 2},
      {"--ciclo diez", 2},
      {"--formato 7E3", 2},
      {"--baudios 0", 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumentos);
    const Salida s = Ejecutar(c.argumentos);
    EXPECT_EQ(s.codigo, c.codigo) << s.texto;
    if (c.codigo == 0) {
      EXPECT_EQ(s.texto.rfind("esclavo: /dev/pts/", 0), 0u) << s.texto;
    } else {
      EXPECT_NE(s.texto.find("prueba maqueta-plc --help"), std::string::npos) << s.texto;
    }
  }
}

// A program given at start is read whole first: with any error the
// emulator does not start, and says what and where.
TEST(MaquetaPLC, ArrancaConUnPrograma) {
  const std::string ejemplo = std::string(MAQUETA_EJEMPLOS) + "/ciclo_completo.txt";
  Salida s = Ejecutar("--programa " + ejemplo, "estado\\nsalir\\n");
  EXPECT_EQ(s.codigo, 0) << s.texto;
  EXPECT_NE(s.texto.find("programa " + ejemplo + " cargado: 331 instrucciones\n"),
            std::string::npos)
      << s.texto;
  EXPECT_NE(s.texto.find("TIM 001: actual"), std::string::npos) << s.texto;

  char ruta[] = "/tmp/maqueta-programa-XXXXXX";
  const int fd = ::mkstemp(ruta);
  ASSERT_GE(fd, 0);
  const std::string malo = "LD 000.00\nOUT 100.00\nAND LD\nEND(01)\n";
  ASSERT_EQ(::write(fd, malo.data(), malo.size()), static_cast<ssize_t>(malo.size()));
  ::close(fd);
  s = Ejecutar(std::string("--programa ") + ruta);
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.texto, std::string("maqueta-plc: el programa ") + ruta +
                         " no se carga:\n"
                         "  línea 3: AND LD une los dos últimos bloques empezados por LD, y no "
                         "los hay\n");
  ::unlink(ruta);
  s = Ejecutar(std::string("--programa ") + ruta);
  EXPECT_EQ(s.codigo, 1);
  EXPECT_NE(s.texto.find("no se pudo leer el programa"), std::string::npos) << s.texto;
  s = Ejecutar("--programa /dev/zero");
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.texto,
            "maqueta-plc: el programa /dev/zero no se carga:\n"
            "  no se pudo leer el programa /dev/zero: es un dispositivo, no un fichero normal\n");
}

// Warnings do not stop it: each is said, with its line, after the program's.
TEST(MaquetaPLC, ArrancaConAvisos) {
  char ruta[] = "/tmp/maqueta-programa-XXXXXX";
  const int fd = ::mkstemp(ruta);
  ASSERT_GE(fd, 0);
  const std::string texto = "LD 000.00\r\nTIM 000 0020\r\nEND(01)\r\n";
  ASSERT_EQ(::write(fd, texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
  ::close(fd);
  const Salida s = Ejecutar(std::string("--programa ") + ruta);
  ::unlink(ruta);
  EXPECT_EQ(s.codigo, 0) << s.texto;
  EXPECT_NE(s.texto.find(std::string("programa ") + ruta +
                         " cargado: 3 instrucciones\n"
                         "aviso: línea 2: la consigna de TIM 000 es lo que valga la palabra 020, "
                         "no el número 0020: una constante lleva #, como #0020\n"),
            std::string::npos)
      << s.texto;
}

// The new instructions through the program itself: TIMH and the DM words
// the program uses are in "estado".
TEST(MaquetaPLC, EstadoConTIMHYDM) {
  char ruta[] = "/tmp/maqueta-programa-XXXXXX";
  const int fd = ::mkstemp(ruta);
  ASSERT_GE(fd, 0);
  const std::string texto =
      "LD 000.00\nTIMH(15) 001 #0150\nLD 253.13\n@ADD(30) DM 0000 #0001 DM 0002\nEND(01)\n";
  ASSERT_EQ(::write(fd, texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
  ::close(fd);
  const Salida s = Ejecutar(std::string("--programa ") + ruta, "estado\\nsalir\\n");
  ::unlink(ruta);
  EXPECT_EQ(s.codigo, 0) << s.texto;
  for (const char* parte :
       {" cargado: 5 instrucciones\n", "TIMH 001: actual 0150, consigna 0150, fin OFF\n",
        "DM 0000: 0000\n", "DM 0002: "}) {
    EXPECT_NE(s.texto.find(parte), std::string::npos) << parte << "\n" << s.texto;
  }
}

}  // namespace

// --enlace with a bare name puts the link in the user's own runtime folder,
// where no other user can have put something first (the line "enlace:" comes
// once it is made); it is gone at the end. With no such folder the emulator
// says so and does not start.
TEST(MaquetaPLC, ElEnlaceVaALaCarpetaDelUsuario) {
  char carpeta[] = "/tmp/maqueta-runtime-XXXXXX";
  ASSERT_NE(::mkdtemp(carpeta), nullptr);
  const char* antes = std::getenv("XDG_RUNTIME_DIR");
  const std::string guardada = antes != nullptr ? antes : "";
  const std::string enlace = std::string(carpeta) + "/plc-com2";

  ::setenv("XDG_RUNTIME_DIR", carpeta, 1);
  Salida s = Ejecutar("--enlace plc-com2");
  EXPECT_EQ(s.codigo, 0) << s.texto;
  EXPECT_NE(s.texto.find("\nenlace: " + enlace + "\n"), std::string::npos) << s.texto;
  EXPECT_NE(::access(enlace.c_str(), F_OK), 0) << "the link is removed at the end";

  ::unsetenv("XDG_RUNTIME_DIR");
  s = Ejecutar("--enlace plc-com2");
  EXPECT_EQ(s.codigo, 2);
  EXPECT_NE(s.texto.find("no hay carpeta de ejecución del usuario (XDG_RUNTIME_DIR)"),
            std::string::npos)
      << s.texto;
  EXPECT_EQ(Ejecutar("--enlace ''").codigo, 2);

  if (antes != nullptr) ::setenv("XDG_RUNTIME_DIR", guardada.c_str(), 1);
  ::rmdir(carpeta);
}
