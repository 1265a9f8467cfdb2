// The grader: every practice shipped in examples/practicas passes its
// reference solution and fails its typical wrong one for the reason its
// statement warns about, always the same; a program that does not load is
// a verdict, and one that does nothing is cut at the practice's time.
#include "link/correccion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kPracticas = MAQUETA_EJEMPLOS "/practicas/";

sim::Practica Practica(const std::string& nombre) {
  std::ifstream f(kPracticas + nombre + ".ini", std::ios::binary);
  std::stringstream texto;
  texto << f.rdbuf();
  const sim::LecturaPractica l = sim::LeerPractica(texto.str());
  EXPECT_TRUE(l.practica) << nombre << ": " << l.error;
  return l.practica.value_or(sim::Practica{});
}

TEST(Corregir, CadaPracticaAceptaSuSolucionYRechazaSuErrorTipico) {
  const struct {
    const char* practica;
    const char* motivo;  // of the wrong solution
    std::int64_t ms;
  } casos[] = {
      {"1-ida-y-vuelta", "S0 y S1 encendidas a la vez: las dos bobinas de la válvula de A", 1120},
      {"2-a-mas-b-mas", "paso 2: B+ empezó antes de que A+ llegara a su final", 1040},
      {"3-marcha-paro", "paso 64: se esperaba B- antes de 9,30 s; no llegó", 9320},
      {"4-contador", "paso 9: se esperaba D+ antes de 5,96 s; no llegó", 6000},
      {"5-reparto", "la mano perdió la pieza: la dejó en el lugar 1, que ya tenía una", 600},
      {"6-averia-d1", "paso 2: se esperaba A- antes de 4,08 s; no llegó", 4120},
  };
  for (const auto& c : casos) {
    const sim::Practica p = Practica(c.practica);
    const std::string base = kPracticas + c.practica;
    const sim::Veredicto bien = enlace::CorregirFichero(p, base + ".solucion.txt");
    EXPECT_EQ(bien, (sim::Veredicto{true, "Correcta", p.tiempo_ms, 10.0, {}, {}})) << c.practica;
    const sim::Veredicto mal = enlace::CorregirFichero(p, base + ".mal.txt");
    EXPECT_EQ(mal, (sim::Veredicto{false, c.motivo, c.ms, 0.0, {}, {}})) << c.practica;
    // The same program, the same verdict.
    EXPECT_EQ(enlace::CorregirFichero(p, base + ".mal.txt"), mal) << c.practica;
    EXPECT_FALSE(enlace::NoCarga(mal)) << c.practica;
  }
}

TEST(Corregir, UnProgramaQueNoCargaOQueNoHaceNadaEsSuVeredicto) {
  const sim::Practica p = Practica("2-a-mas-b-mas");
  const sim::Veredicto roto = enlace::CorregirTexto(p, "LD 000.00\nOUTT 100.00\nEND(01)\n");
  EXPECT_FALSE(roto.correcta);
  EXPECT_TRUE(enlace::NoCarga(roto));
  EXPECT_TRUE(roto.motivo.starts_with("no carga: línea 2: ")) << roto.motivo;
  EXPECT_EQ(roto.ms, 0);
  EXPECT_TRUE(enlace::NoCarga(enlace::CorregirFichero(p, kPracticas + "no-existe.txt")));

  // Nothing happens: the first step never comes, and the run is cut.
  EXPECT_EQ(enlace::CorregirTexto(p, "END(01)\n"),
            (sim::Veredicto{false, "paso 1: se esperaba A+ antes de 3,00 s; no llegó", 3040, 0.0, {}, {}}));
  sim::Practica sin_plazo = p;
  sin_plazo.tiempo_paso_ms.reset();
  EXPECT_EQ(enlace::CorregirTexto(sin_plazo, "END(01)\n"),
            (sim::Veredicto{false, "paso 1: se esperaba A+; no llegó en los 5,00 s de la práctica",
                            5000, 0.0, {}, {}}));
}

}  // namespace
