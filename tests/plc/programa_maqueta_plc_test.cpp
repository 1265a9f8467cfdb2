// The program maqueta-plc itself, as a teacher starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Salida {
  std::string texto;  // standard output and standard error
  int codigo = -1;
};

// Runs maqueta-plc with `argumentos` and standard input closed.
Salida Ejecutar(const std::string& argumentos) {
  const std::string orden = std::string(MAQUETA_PLC) + " " + argumentos + " </dev/null 2>&1";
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
  for (const char* parte : {"Uso: maqueta-plc", "No emula:", "DM", "varias tramas", "octavo bit",
                            "LR (0000 a 0063)", "set PALABRA VALOR"}) {
    EXPECT_NE(s.texto.find(parte), std::string::npos) << parte;
  }
}

TEST(MaquetaPLC, OpcionesNoValidas) {
  const Salida s = Ejecutar("--modo pausa");
  EXPECT_EQ(s.codigo, 2);
  EXPECT_NE(s.texto.find("pruebe maqueta-plc --help"), std::string::npos) << s.texto;
}

}  // namespace
