// Practice files and their checker: what a file gives, the message of each
// bad line, and the verdict of the checker on the rig driven by a scripted
// controller through the rig's own rules.
#include "sim/practica.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sim/maqueta.h"

namespace {

using sim::Desplazamiento;

sim::Practica Leer(const std::string& texto) {
  const sim::LecturaPractica l = sim::LeerPractica(texto);
  EXPECT_TRUE(l.practica) << l.error;
  return l.practica.value_or(sim::Practica{});
}

TEST(LeerPractica, UnaPracticaCompletaDaSusCampos) {
  const sim::Practica p = Leer(
      "\xEF\xBB\xBF; comentario\r\n"
      "[Práctica]\n"
      "título = A+ B+ A- B-   ; con tilde\n"
      "[enunciado]\n"
      "\n"
      "Primera línea; con punto y coma\n"
      "  Segunda, sangrada\n"
      "\n"
      "[inicio]\n"
      "cilindros = A- b- C+\n"
      "piezas = 1 3\n"
      "[averias]\n"
      "detector.D1 = siempre-apagado\n"
      "[estímulos]\n"
      "2 s = apaga 010.02\n"
      "1,5 s = pulsa 010.00 durante 250 ms\n"
      "0.5 = enciende 010.02\n"
      "[comprobar]\n"
      "tiempo = 1 min\n"
      "secuencia = A+ B+ A\xE2\x88\x92 B-\n"
      "repetir = mientras 010.02\n"
      "tiempo-paso = 2 s\n"
      "piezas = ninguna\n"
      "mano = 2 con pieza\n"
      "cilindros = D+\n"
      "nunca = dos-bobinas\n"
      "nunca = perder-pieza\n"
      "mover = A B solo con D- C+\n");
  EXPECT_EQ(p.titulo, "A+ B+ A- B-");
  EXPECT_EQ(p.enunciado, "Primera línea; con punto y coma\n  Segunda, sangrada");
  EXPECT_EQ(p.posiciones, (std::array<std::int32_t, 4>{160, 80, 80, 0}));
  EXPECT_TRUE(p.piezas[1] && p.piezas[3] && !p.piezas[2]);
  EXPECT_EQ(p.averias.Detector[1], sim::fdSiempreApagado);
  ASSERT_EQ(p.estimulos.size(), 4u);
  EXPECT_EQ(p.estimulos[0].ms, 500);
  EXPECT_EQ(p.estimulos[1].ms, 1500);
  EXPECT_EQ(p.estimulos[2].ms, 1750);
  EXPECT_FALSE(p.estimulos[2].valor);
  EXPECT_EQ(p.estimulos[3].ms, 2000);
  EXPECT_TRUE(sim::BitEnMomento(p, {10, 2}, 1999));
  EXPECT_FALSE(sim::BitEnMomento(p, {10, 2}, 2000));
  EXPECT_EQ(p.tiempo_ms, 60000);
  ASSERT_EQ(p.secuencia.size(), 4u);
  EXPECT_EQ(p.secuencia[2], (Desplazamiento{sim::A, false}));
  EXPECT_EQ(p.repeticion, sim::Repeticion::kMientras);
  EXPECT_EQ(p.mientras, (sim::BitEntrada{10, 2}));
  EXPECT_EQ(p.tiempo_paso_ms, 2000);
  EXPECT_EQ(p.piezas_final, (std::array<bool, 11>{}));
  EXPECT_EQ(p.mano_final, 2);
  EXPECT_EQ(p.mano_con_pieza_final, true);
  EXPECT_EQ(p.cilindros_final[sim::D], true);
  EXPECT_FALSE(p.cilindros_final[sim::A]);
  EXPECT_TRUE(p.dos_bobinas && p.perder_pieza);
  ASSERT_EQ(p.solo_con.size(), 1u);
  EXPECT_EQ(p.solo_con[0].actuadores, (std::array<bool, 4>{true, true, false, false}));
  EXPECT_EQ(p.solo_con[0].condiciones.size(), 2u);
}

// A practice saved in Latin-1 reads as what it says; messages are UTF-8.
TEST(LeerPractica, UnFicheroEnLatin1SeLeeYSusMensajesSonUtf8) {
  const sim::Practica p =
      Leer("[pr\xE1\x63tica]\nt\xEDtulo = Pr\xE1\x63tica 1\n[comprobar]\ntiempo = 1 s\n");
  EXPECT_EQ(p.titulo, "Práctica 1");
  const sim::LecturaPractica mala =
      sim::LeerPractica("[comprobar]\ntiempo = 1 s\nsecuencia = A\xFF\n");
  EXPECT_TRUE(sim::EsUtf8(mala.error)) << mala.error;
  EXPECT_TRUE(mala.error.starts_with("Línea 3: «Aÿ» no es un paso")) << mala.error;
}

// A practice that reads but contradicts itself: a warning with its line.
TEST(LeerPractica, UnaPracticaContradictoriaAvisaConSuLinea) {
  const sim::Practica p = Leer(
      "[inicio]\n"
      "cilindros = A+ B- C- D-\n"
      "[estimulos]\n"
      "9 s = pulsa 010.00\n"
      "[comprobar]\n"
      "tiempo = 5 s\n"
      "secuencia = A+ A-\n"
      "mover = A solo con A-\n"
      "a los 6 s = A-\n"
      "plazo = 1 s tras 010.03 para A-\n");
  EXPECT_EQ(p.avisos,
            (std::vector<std::string>{
                "Línea 4: el estímulo de los 9,00 s llega cuando la práctica ya ha acabado (dura "
                "5,00 s): no cuenta.",
                "Línea 7: el primer paso, A+, ya está hecho al empezar: A empieza en A+ (mira "
                "«cilindros» en [inicio]).",
                "Línea 8: «mover» pone una condición sobre A, que es uno de los cilindros que "
                "restringe: A no podrá salir nunca de A-.",
                "Línea 9: los 6,00 s caen después del final de la práctica (5,00 s): esta "
                "comprobación no se cumplirá nunca.",
                "Línea 10: ningún estímulo enciende 010.03 durante la práctica: el plazo no "
                "empieza nunca.",
            }));
  // The new words read, and a bad one says how it is written.
  const sim::Practica q = Leer(
      "[inicio]\nvelocidad = 40\n[comprobar]\ntiempo = 5 s\nsecuencia = A+ A-\n"
      "repetir = al menos 2\npuntos = 2\nespera = 1,5 s tras A+\nplazo = 1 s para A-\n"
      "a los 2 s = A+ no 100.15\nsalidas = 100.15\nnunca = 100.14 dos-bobinas\n");
  EXPECT_EQ(q.velocidad, 40);
  EXPECT_EQ(q.repeticion, sim::Repeticion::kAlMenos);
  EXPECT_EQ(q.veces, 2);
  ASSERT_EQ(q.esperas.size(), 1u);
  EXPECT_EQ(q.esperas[0].ms, 1500);
  ASSERT_EQ(q.plazos.size(), 1u);
  EXPECT_EQ(q.plazos[0].paso, (Desplazamiento{sim::A, false}));
  ASSERT_EQ(q.puntos_control.size(), 1u);
  EXPECT_EQ(q.puntos_control[0].estado.salidas[15], false);
  EXPECT_EQ(q.salidas_final[15], true);
  EXPECT_TRUE(q.salidas_nunca[14]);
  EXPECT_TRUE(q.con_puntos);
  ASSERT_EQ(q.comprobaciones.size(), 6u);
  EXPECT_EQ(q.comprobaciones[0].puntos, 2);
  EXPECT_EQ(q.comprobaciones[1].puntos, -1);
  const sim::LecturaPractica mala = sim::LeerPractica(
      "[comprobar]\ntiempo = 5 s\npuntos = 2\nsecuencia = A+\nespera = 1 s tras B+\n");
  EXPECT_EQ(mala.error,
            "Línea 3: «puntos» va debajo de la comprobación que puntúa, una vez, por ejemplo "
            "«cilindros = A- B-» y, en la línea siguiente, «puntos = 2».\n"
            "Línea 5: B+ no es un paso de la secuencia.");
}

TEST(LeerPractica, CadaLineaMalaDiceSuNumeroYQueEstaMal) {
  const std::string bien = "[comprobar]\ntiempo = 5 s\n";
  const struct {
    std::string texto;
    std::string error;
  } casos[] = {
      {"tiempo = 5 s\n",
       "Línea 1: falta la sección antes de «tiempo = 5 s»; el fichero empieza por [practica], y "
       "las demás son [enunciado], [inicio], [averias], [estimulos] y [comprobar].\n"
       "Línea 1: falta la sección [comprobar] con, al menos, «tiempo = …»: cuánto dura la "
       "práctica."},
      {bien + "[otra]\n",
       "Línea 3: no existe la sección «[otra]»; las secciones son [practica], "
       "[enunciado], [inicio], [averias], [estimulos] y [comprobar]."},
      {bien + "[comprobar]\n", "Línea 3: la sección [comprobar] ya aparece en la línea 1."},
      {bien + "secuencia = A+ E+\n",
       "Línea 3: «E+» no es un paso; cada paso es un cilindro de A a D con «+» o «-», por "
       "ejemplo «A+ B+ A- B-»."},
      {bien + "secuencia = [010.0x] A+\n",
       "Línea 3: «[010.0x]» no es la entrada que espera un paso; se escribe delante del paso, "
       "por ejemplo «[010.00] A+ A-»."},
      {bien + "secuencia = A+ [010.00]\n",
       "Línea 3: falta el paso tras «010.00»; la entrada se escribe delante del paso que la "
       "espera, por ejemplo «[010.00] A+ A-»."},
      {bien + "secuencia = (A+ B+\n",
       "Línea 3: falta «)»; los pasos a la vez van entre paréntesis, por ejemplo «A+ (B+ C+) A-»."},
      {bien + "tiempo = 6 s\n", "Línea 3: «tiempo» ya aparece en la línea 2."},
      {bien + "repetir = 0\nsecuencia = A+\n",
       "Línea 3: «0» no es un número de veces de 1 a 1000; se escribe «repetir = 3», «repetir = "
       "al menos 3», «repetir = siempre», «repetir = hasta 20 s» o «repetir = mientras 010.02»."},
      {bien + "repetir = 2\n",
       "Línea 3: «repetir» sin «secuencia»: falta la secuencia que se "
       "repite."},
      {bien + "piezas = 11\n",
       "Línea 3: «11» no es un lugar; los lugares van del 1 al 10 (o «ninguna»)."},
      {bien + "nunca = chocar\n",
       "Línea 3: «nunca» no admite «chocar»; los valores son dos-bobinas, perder-pieza y una "
       "salida "
       "del canal 100, como 100.15."},
      {bien + "mover = A con B-\n",
       "Línea 3: «mover»: «con» no es un cilindro; se escribe «mover = A B C solo con D-»: A, B y "
       "C "
       "sólo se mueven con D en su final D-."},
      {bien + "[estimulos]\n1 s = pulsa 000.03\n",
       "Línea 4: «000.03» es la entrada del detector D3; los pulsadores van en otros bits, como "
       "000.08 o 010.00."},
      {bien + "[estimulos]\nluego = pulsa 010.00\n",
       "Línea 4: «luego» no es un momento de la práctica; cada línea es «momento = acción», por "
       "ejemplo «1,5 s = pulsa 010.00» (hasta una hora)."},
      {bien + "[averias]\n\ndetector.D9 = siempre-apagado\n",
       "Línea 5: no existe el detector «D9»; los detectores van de D0 a D7."},
      {"[inicio]\ncilindros = A+ A-\n[comprobar]\nsecuencia = A+\n",
       "Línea 2: el cilindro A aparece dos veces.\n"
       "Línea 3: falta «tiempo» en [comprobar]: cuánto dura la práctica, por ejemplo «tiempo = 30 "
       "s»."},
      {"[practica]\ntitulo = x\n",
       "Línea 1: falta la sección [comprobar] con, al menos, «tiempo = …»: cuánto dura la "
       "práctica."},
  };
  for (const auto& c : casos) {
    const sim::LecturaPractica l = sim::LeerPractica(c.texto);
    EXPECT_FALSE(l.practica) << c.texto;
    EXPECT_EQ(l.error, c.error) << c.texto;
  }
  EXPECT_TRUE(sim::LeerPractica(bien).practica);
}

// A controller that works through groups of strokes: each group's coils
// on (a group with both strokes of one cylinder turns on both coils), the
// next group once every stroke of this one has arrived.
struct Guion {
  std::vector<std::vector<Desplazamiento>> grupos;
  int vueltas = 1;  // 0: again and again
  std::int64_t pausa_ms = 0;
  std::size_t pausa_antes = std::numeric_limits<std::size_t>::max();  // the group
  std::int64_t parar_ms = std::numeric_limits<std::int64_t>::max();
  bool en_seco = false;  // at parar_ms, stop where it is; else end the round
};

sim::Veredicto Correr(const std::string& texto, const Guion& g) {
  const sim::Practica p = Leer(texto);
  sim::EstadoMaqueta e;
  sim::PrepararInicio(p, e);
  sim::Comprobador c(p, e);
  std::size_t grupo = 0;
  int vuelta = 0;
  std::int64_t listo = 0;  // the group may start from then
  bool parado = false;
  std::int64_t ms = 0;
  for (;; ms += 40) {
    if (ms >= g.parar_ms && g.en_seco) parado = true;
    if (!parado && grupo < g.grupos.size()) {
      bool llegado = true;
      for (const Desplazamiento& d : g.grupos[grupo]) {
        llegado = llegado && e.Posiciones[d.actuador] == sim::FinDeCarrera(d);
      }
      if (llegado && ms >= listo) {
        if (++grupo == g.grupos.size()) {
          ++vuelta;
          const bool otra = (g.vueltas == 0 || vuelta < g.vueltas) && ms < g.parar_ms;
          grupo = otra ? 0 : grupo;
          parado = !otra;
        }
        if (grupo == g.pausa_antes) listo = ms + g.pausa_ms;
      }
    }
    for (int s = 0; s < 8; ++s) e.Salidas[s] = false;
    if (!parado && grupo < g.grupos.size() && ms >= listo) {
      for (const Desplazamiento& d : g.grupos[grupo]) {
        e.Salidas[2 * d.actuador + (d.mas ? 0 : 1)] = true;
      }
    }
    sim::PasoSimulacion(e);
    sim::ActualizarDetectores(e);
    if (!c.Observar(ms, e) || ms + 40 > p.tiempo_ms) break;
  }
  return c.Terminar(ms, e);
}

TEST(Comprobador, DaCorrectaOLaPrimeraComprobacionQueFalla) {
  const Desplazamiento am{sim::A, true}, bm{sim::B, true}, an{sim::A, false}, bn{sim::B, false};
  const std::string base =
      "[inicio]\ncilindros = A- B- C- D-\n[comprobar]\ntiempo = 3 s\nsecuencia = A+ B+ A- B-\n"
      "nunca = dos-bobinas\n";
  const std::string grupos =
      "[inicio]\ncilindros = A- B- C- D-\n[comprobar]\ntiempo = 3 s\nsecuencia = (A+ B+) (A- "
      "B-)\ncilindros = A- B-\n";
  const struct {
    const char* caso;
    std::string texto;
    Guion guion;
    std::string motivo;
  } casos[] = {
      {"en orden", base + "cilindros = A- B-\n", {{{am}, {bm}, {an}, {bn}}}, "Correcta"},
      {"otro orden", base, {{{am}, {an}, {bm}, {bn}}}, "paso 2 (B+): llegó A- en su lugar"},
      {"sin esperar",
       base,
       {{{am, bm}, {an, bn}}},
       "paso 2 (B+): empezó antes de que A+ llegara a su final"},
      {"una vuelta de más",
       base,
       {{{am}, {bm}, {an}, {bn}}, 2},
       "tras la secuencia: no se esperaba ningún movimiento más; llegó A+"},
      {"a medias",
       base,
       {{{am}, {bm}, {an}}},
       "paso 4 (B-): no se hizo en los 3,00 s de la práctica"},
      {"lento",
       base + "tiempo-paso = 1 s\n",
       {{{am}, {bm}, {an}, {bn}}, 1, 1500, 2},
       "paso 3 (A-): no se hizo antes de 1,08 s"},
      {"fuera de la secuencia",
       base,
       {{{am}, {Desplazamiento{sim::C, true}}}},
       "C+: C no forma parte de la secuencia"},
      {"a la vez", grupos, {{{am, bm}, {an, bn}}}, "Correcta"},
      {"a la vez, uno tras otro", grupos, {{{am}, {bm}, {bn}, {an}}}, "Correcta"},
      {"a la vez, sin esperar al otro",
       grupos,
       {{{am}, {an, bm}}},
       "paso 1 (A+ B+): A- empezó antes de que B+ llegara a su final"},
      {"dos bobinas",
       base,
       {{{am, an}}},
       "S0 y S1 encendidas a la vez: las dos bobinas de la válvula de A"},
      {"solo con",
       base + "mover = B solo con A-\n",
       {{{am}, {bm}, {an}, {bn}}},
       "B se movió sin estar A en A-"},
      {"final",
       base + "cilindros = A+\n",
       {{{am}, {bm}, {an}, {bn}}},
       "al final: A debía estar en A+; estaba en A-"},
      {"final a medias",
       base + "cilindros = C+\n",
       {{{am}, {bm}, {an}, {bn}}},
       "al final: C debía estar en C+; estaba en C-"},
      {"el paro deja acabar la vuelta",
       base + "repetir = hasta 1 s\n",
       {{{am}, {bm}, {an}, {bn}}, 0, 0, Guion{}.pausa_antes, 1000},
       "Correcta"},
      {"el paro lo para en seco",
       base + "repetir = hasta 1 s\n",
       {{{am}, {bm}, {an}, {bn}}, 0, 0, Guion{}.pausa_antes, 1000, true},
       "ciclo 5, paso 1 (A+): empezó, pero no llegó a su final en los 3,00 s de la práctica"},
      {"siempre, cortado por el tiempo",
       base + "repetir = siempre\n",
       {{{am}, {bm}, {an}, {bn}}, 0},
       "Correcta"},
  };
  for (const auto& c : casos) {
    const sim::Veredicto v = Correr(c.texto, c.guion);
    EXPECT_EQ(v.motivo, c.motivo) << c.caso;
    EXPECT_EQ(v.correcta, c.motivo == "Correcta") << c.caso;
  }
}

}  // namespace
