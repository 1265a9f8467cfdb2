// The grader: every practice shipped in examples/practicas passes its
// reference solution and fails its typical wrong one for the reason its
// statement warns about, always the same; a program that does not load is
// a verdict, and one that does nothing is cut at the practice's time.
#include "link/correccion.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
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
      {"1-ida-y-vuelta", "S0 y S1 encendidas a la vez: las dos bobinas de la válvula de A", 1090},
      {"2-a-mas-b-mas", "paso 2 (B+): empezó antes de que A+ llegara a su final", 1040},
      {"3-marcha-paro", "ciclo 16, paso 4 (B-): no se hizo antes de 9,30 s", 9320},
      {"4-contador", "ciclo 5, paso 1 (D+): no se hizo antes de 5,96 s", 6000},
      {"5-reparto", "la mano perdió la pieza: la dejó en el lugar 1, que ya tenía una", 600},
      {"6-averia-d1", "paso 2 (A-): no se hizo antes de 4,08 s", 4120},
  };
  for (const auto& c : casos) {
    const sim::Practica p = Practica(c.practica);
    const std::string base = kPracticas + c.practica;
    const sim::Veredicto bien = enlace::CorregirFichero(p, base + ".solucion.txt");
    EXPECT_EQ(bien.motivo, "Correcta") << c.practica;
    EXPECT_EQ(bien, (sim::Veredicto{true, "Correcta", p.tiempo_ms, 10.0, {}, {}})) << c.practica;
    const sim::Veredicto mal = enlace::CorregirFichero(p, base + ".mal.txt");
    EXPECT_FALSE(mal.correcta) << c.practica;
    EXPECT_EQ(mal.motivo, c.motivo) << c.practica;
    EXPECT_EQ(mal.ms, c.ms) << c.practica;
    EXPECT_EQ(mal, (sim::Veredicto{false, c.motivo, c.ms, 0.0, {}, {}})) << c.practica;
    // The same program, the same verdict.
    EXPECT_EQ(enlace::CorregirFichero(p, base + ".mal.txt"), mal) << c.practica;
    EXPECT_FALSE(enlace::NoCarga(mal)) << c.practica;
  }
}

std::string Texto(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream texto;
  texto << f.rdbuf();
  return texto.str();
}

// Replaces the first `de` in `texto` with `a`.
std::string Cambiar(std::string texto, const std::string& de, const std::string& a) {
  const std::size_t en = texto.find(de);
  EXPECT_NE(en, std::string::npos) << de;
  if (en != std::string::npos) texto.replace(en, de.size(), a);
  return texto;
}

// The stop of practice 3 at any moment of a cycle's end: the solution
// lets the cycle under way finish and starts no other, and the checker
// judges "may another start?" at the scan the program decided it.
TEST(Corregir, ElParoEnCualquierMomentoNoSuspendeLaSolucion) {
  const std::string ini = Texto(kPracticas + "3-marcha-paro.ini");
  const std::string solucion = Texto(kPracticas + "3-marcha-paro.solucion.txt");
  for (int centesimas = 700; centesimas < 750; ++centesimas) {
    const std::string momento = std::to_string(centesimas / 100) + "," +
                                std::to_string(centesimas % 100 / 10) +
                                std::to_string(centesimas % 10) + " s";
    std::string texto = Cambiar(ini, "7,3 s = pulsa", momento + " = pulsa");
    texto = Cambiar(texto, "hasta 7,3 s", "hasta " + momento);
    const sim::LecturaPractica l = sim::LeerPractica(texto);
    ASSERT_TRUE(l.practica) << l.error;
    const sim::Veredicto v = enlace::CorregirTexto(*l.practica, solucion);
    EXPECT_TRUE(v.correcta) << momento << ": " << v.motivo;
  }
}

sim::Practica Leida(const std::string& texto) {
  const sim::LecturaPractica l = sim::LeerPractica(texto);
  EXPECT_TRUE(l.practica) << l.error;
  return l.practica.value_or(sim::Practica{});
}

// What the rig's cycle alone would not see: a coil overlap of one scan,
// a "mientras" served with one cycle, a drop onto the feeder's new piece.
TEST(Corregir, LoQueElAutomataHizoEntreDosCiclosDeLaMaqueta) {
  // The press at 1,01 s: DIFU lights both coils for the one scan at 1010,
  // between the rig's cycles at 1000 and 1040.
  const sim::Practica bobinas = Leida(
      "[inicio]\ncilindros = A- B- C- D-\n[estimulos]\n1,01 s = pulsa 010.00\n"
      "[comprobar]\ntiempo = 2 s\nnunca = dos-bobinas\n");
  const sim::Veredicto v = enlace::CorregirTexto(
      bobinas, "LD 010.00\nDIFU(13) 200.00\nLD 200.00\nOUT 100.00\nOUT 100.01\nEND(01)\n");
  EXPECT_EQ(v.motivo, "S0 y S1 encendidas a la vez: las dos bobinas de la válvula de A");
  EXPECT_EQ(v.ms, 1010);

  // The switch is on from 1 s to 5 s: A goes and comes back while it is.
  const sim::Practica mientras = Leida(
      "[inicio]\ncilindros = A- B- C- D-\n[estimulos]\n1 s = enciende 010.02\n"
      "5 s = apaga 010.02\n[comprobar]\ntiempo = 8 s\nsecuencia = A+ A-\n"
      "repetir = mientras 010.02\nnunca = dos-bobinas\n");
  const std::string salidas = "LD 200.00\nOUT 100.00\nLD NOT 200.00\nOUT 100.01\nEND(01)\n";
  const std::string una_vez =
      "LD 010.02\nDIFU(13) 200.10\nLD 200.10\nAND 000.00\nSET 200.00\nLD 200.00\nAND "
      "000.01\nRSET 200.00\n" +
      salidas;
  const std::string mientras_dura =
      "LD 010.02\nAND 000.00\nSET 200.00\nLD 200.00\nAND 000.01\nRSET 200.00\n" + salidas;
  const sim::Veredicto una = enlace::CorregirTexto(mientras, una_vez);
  EXPECT_FALSE(una.correcta);
  EXPECT_EQ(una.motivo, "ciclo 2, paso 1 (A+): no se hizo en los 8,00 s de la práctica");
  const sim::Veredicto todas = enlace::CorregirTexto(mientras, mientras_dura);
  EXPECT_TRUE(todas.correcta) << todas.motivo;

  // The hand holds the piece of place 1 for 0,5 s and opens there as the
  // feeder comes on: the feeder's new piece is put first, and the hand's
  // falls onto it.
  const sim::Practica pieza = Leida(
      "[inicio]\ncilindros = A- B- C+ D+\npiezas = 1\n[comprobar]\ntiempo = 2 s\n"
      "nunca = perder-pieza\n");
  const sim::Veredicto caida = enlace::CorregirTexto(
      pieza,
      "LD NOT 200.15\nTIM 000 #0005\nLD NOT TIM 000\nOUT 100.08\nLD TIM 000\nOUT "
      "100.09\nEND(01)\n");
  EXPECT_EQ(caida.motivo,
            "la mano perdió la pieza: la dejó en el lugar 1, sobre la que el alimentador acababa "
            "de poner");
}

// "[010.00] A+": the step waits for the press, and its time runs from it.
TEST(Corregir, UnPasoQueEsperaSuPulsadorCuentaSuTiempoDesdeLaPulsacion) {
  // Practice 1 with one second a step: the second trip waits for the
  // press at 3 s, and its second runs from then.
  const std::string ini = Texto(kPracticas + "1-ida-y-vuelta.ini");
  const sim::Practica rapida = Leida(Cambiar(ini, "tiempo-paso = 2 s", "tiempo-paso = 1 s"));
  const sim::Veredicto v =
      enlace::CorregirFichero(rapida, kPracticas + "1-ida-y-vuelta.solucion.txt");
  EXPECT_TRUE(v.correcta) << v.motivo;

  // A goes, stays out 1 s, comes back. The second press (1,5 s) comes
  // while A is out: a program that keeps it for later does a trip nobody
  // asked for; one that takes presses only at rest does not.
  const sim::Practica p = Leida(
      "[inicio]\ncilindros = A- B- C- D-\n[estimulos]\n1 s = pulsa 010.00 durante 0,2 s\n"
      "1,5 s = pulsa 010.00 durante 0,2 s\n[comprobar]\ntiempo = 5 s\n"
      "secuencia = [010.00] A+ A-\nrepetir = siempre\ntiempo-paso = 2 s\n");
  const std::string viaje =
      "LD 200.05\nAND 000.00\nAND NOT 200.00\nSET 200.00\nRSET 200.05\n"
      "LD 200.00\nAND 000.01\nTIM 000 #0010\nLD TIM 000\nRSET 200.00\n"
      "LD 200.00\nOUT 100.00\nLD NOT 200.00\nOUT 100.01\nEND(01)\n";
  const std::string guarda = "LD 010.00\nSET 200.05\n" + viaje;
  const std::string en_reposo = "LD 010.00\nAND 000.00\nAND NOT 200.00\nSET 200.05\n" + viaje;
  const sim::Veredicto tarde = enlace::CorregirTexto(p, guarda);
  EXPECT_EQ(tarde.motivo, "ciclo 2, paso 1 (A+): empezó sin que se pulsara 010.00");
  const sim::Veredicto bien = enlace::CorregirTexto(p, en_reposo);
  EXPECT_TRUE(bien.correcta) << bien.motivo;
}

// What teachers check besides the order of the steps: each fault fails
// for its own reason, and the right program passes the same practice.
TEST(Corregir, CadaComprobacionNuevaFallaPorLoSuyo) {
  const std::string inicio = "[inicio]\ncilindros = A- B- C- D-\n[estimulos]\n1 s = pulsa 010.00\n";
  // A goes out with the press and stays there.
  const std::string sale =
      "LD 010.00\nSET 200.00\nLD 200.00\nOUT 100.00\nLD NOT 200.00\nOUT 100.01\nEND(01)\n";
  // The same, and back with 010.03 (an emergency stop), lamp 100.15 on.
  const std::string vuelve =
      "LD 010.00\nSET 200.00\nLD 010.03\nRSET 200.00\nSET 200.15\nLD 200.00\nOUT "
      "100.00\nLD NOT 200.00\nOUT 100.01\nLD 200.15\nOUT 100.15\nEND(01)\n";
  // Out and back at once, or after 2 s out.
  const std::string ida_y_vuelta =
      "LD 010.00\nDIFU(13) 200.10\nLD 200.10\nAND 000.00\nSET 200.00\nLD 200.00\nAND "
      "000.01\nRSET 200.00\nLD 200.00\nOUT 100.00\nLD NOT 200.00\nOUT 100.01\nEND(01)\n";
  const std::string con_espera =
      "LD 010.00\nDIFU(13) 200.10\nLD 200.10\nAND 000.00\nSET 200.00\nLD 200.00\nAND "
      "000.01\nTIM 000 #0020\nLD TIM 000\nRSET 200.00\nLD 200.00\nOUT 100.00\nLD NOT "
      "200.00\nOUT 100.01\nEND(01)\n";
  // A goes and comes back by itself while 010.00 is on (a switch).
  const std::string vueltas =
      "LD 010.00\nAND 000.00\nAND NOT 200.05\nSET 200.00\nLD 200.00\nAND 000.01\nRSET "
      "200.00\nLD 200.00\nOUT 100.00\nLD NOT 200.00\nOUT 100.01\nEND(01)\n";
  const std::string emergencia = "2 s = pulsa 010.03\n";
  const struct {
    const char* caso;
    std::string practica;
    std::string programa;
    std::string motivo;
  } casos[] = {
      {"espera cumplida",
       inicio + "[comprobar]\ntiempo = 5 s\nsecuencia = [010.00] A+ A-\ntiempo-paso = 1 s\n"
                "espera = 2 s tras A+\n",
       con_espera, "Correcta"},
      {"sin espera",
       inicio + "[comprobar]\ntiempo = 5 s\nsecuencia = [010.00] A+ A-\nespera = 2 s tras A+\n",
       ida_y_vuelta, "paso 2 (A-): empezó a los 0,01 s de acabar A+; tenía que esperar 2,00 s"},
      {"plazo de un paso",
       inicio + "[comprobar]\ntiempo = 3 s\nsecuencia = [010.00] A+\nplazo = 0,1 s para A+\n", sale,
       "Correcta"},
      {"la práctica fija la velocidad",
       "[inicio]\ncilindros = A- B- C- D-\nvelocidad = 20\n[estimulos]\n1 s = pulsa 010.00\n"
       "[comprobar]\ntiempo = 3 s\nsecuencia = [010.00] A+\nplazo = 0,2 s para A+\n",
       sale, "paso 1 (A+): empezó, pero no llegó a su final antes de 1,20 s"},
      {"emergencia atendida",
       inicio + emergencia +
           "[comprobar]\ntiempo = 4 s\nsecuencia = A+\nplazo = 0,5 s tras 010.03 para A- "
           "100.15\ncilindros = A-\n",
       vuelve, "Correcta"},
      {"emergencia sin atender",
       inicio + emergencia +
           "[comprobar]\ntiempo = 4 s\nsecuencia = A+\nplazo = 0,5 s tras 010.03 para A-\n",
       sale, "tras 010.03 (a los 2,00 s): a los 2,50 s, A debía estar en A-; estaba en A+"},
      {"lámpara que no se enciende",
       inicio + emergencia + "[comprobar]\ntiempo = 4 s\nplazo = 1 s tras 010.03 para 100.15\n",
       sale,
       "tras 010.03 (a los 2,00 s): a los 3,00 s, 100.15 debía estar encendida; estaba apagada"},
      {"lámpara al final", inicio + "[comprobar]\ntiempo = 2 s\nsalidas = 100.15\n", sale,
       "al final: 100.15 debía estar encendida; estaba apagada"},
      {"lámpara prohibida", inicio + emergencia + "[comprobar]\ntiempo = 4 s\nnunca = 100.15\n",
       vuelve, "100.15 se encendió; no debía encenderse nunca"},
      {"a su hora", inicio + "[comprobar]\ntiempo = 3 s\na los 1,5 s = A+ B-\n", sale, "Correcta"},
      {"a destiempo", inicio + "[comprobar]\ntiempo = 3 s\na los 0,5 s = A+\n", sale,
       "a los 0,50 s: A debía estar en A+; estaba en A-"},
      {"al menos tres vueltas",
       "[inicio]\ncilindros = A- B- C- D-\n[estimulos]\n1 s = enciende 010.00\n"
       "[comprobar]\ntiempo = 3 s\nsecuencia = A+ A-\nrepetir = al menos 3\n",
       vueltas, "Correcta"},
      {"menos de tres vueltas",
       "[inicio]\ncilindros = A- B- C- D-\n[estimulos]\n1 s = enciende 010.00\n2 s = apaga "
       "010.00\n[comprobar]\ntiempo = 3 s\nsecuencia = A+ A-\nrepetir = al menos 30\n",
       vueltas, "se pedían al menos 30 ciclos; se hicieron "},
  };
  for (const auto& c : casos) {
    const sim::Practica p = Leida(c.practica);
    const sim::Veredicto v = enlace::CorregirTexto(p, c.programa);
    EXPECT_TRUE(v.motivo.starts_with(c.motivo)) << c.caso << ": " << v.motivo;
    EXPECT_EQ(v.correcta, c.motivo == "Correcta") << c.caso << ": " << v.motivo;
  }
}

// Steps at once: practice 2's typical wrong program moves A and B
// together, which is right when the practice asks for it.
TEST(Corregir, PasosALaVez) {
  const std::string ini = Texto(kPracticas + "2-a-mas-b-mas.ini");
  const sim::Practica juntos =
      Leida(Cambiar(ini, "secuencia = A+ B+ A- B-", "secuencia = (A+ B+) (A- B-)"));
  const sim::Veredicto v = enlace::CorregirFichero(juntos, kPracticas + "2-a-mas-b-mas.mal.txt");
  EXPECT_TRUE(v.correcta) << v.motivo;
  // And the solution, one after the other, is "at once" too: each may
  // start before the other arrives, none has to.
  EXPECT_TRUE(enlace::CorregirFichero(juntos, kPracticas + "2-a-mas-b-mas.solucion.txt").correcta);
}

// Points: each check met adds its points, the grade is their share of
// 10, and every check is listed, met or not.
TEST(Corregir, ConPuntosLaNotaEsLaSumaDeLoCumplido) {
  const sim::Practica p = Practica("7-prensa");
  const std::string base = kPracticas + "7-prensa";
  const sim::Veredicto bien = enlace::CorregirFichero(p, base + ".solucion.txt");
  EXPECT_TRUE(bien.correcta) << bien.motivo;
  EXPECT_EQ(bien.nota, 10.0);
  EXPECT_EQ(bien.ms, 9000);
  const sim::Veredicto mal = enlace::CorregirFichero(p, base + ".mal.txt");
  EXPECT_FALSE(mal.correcta);
  // Worked out by hand: the sequence (3), the end at rest (1), the lamp
  // off at the end (1) and no two coils (1) are met; the dwell (3) and
  // the lamp at 2 s (1) are not: 6 of 10.
  EXPECT_DOUBLE_EQ(mal.nota, 6.0);
  EXPECT_TRUE(mal.motivo.starts_with("ciclo 1, paso 2 (A-): empezó a los ")) << mal.motivo;
  const std::vector<std::string> lineas = {
      "Línea 31, secuencia = [010.00] A+ A-: cumplida, 3 puntos",
      "Línea 35, espera = 2 s tras A+: no cumplida, 0 de 3 puntos (" + mal.motivo + ")",
      "Línea 37, a los 2 s = A+ 100.15: no cumplida, 0 de 1 punto (a los 2,00 s: A debía estar "
      "en A+; estaba en A-)",
      "Línea 39, cilindros = A-: cumplida, 1 punto",
      "Línea 41, salidas = no 100.15: cumplida, 1 punto",
      "Línea 43, nunca = dos-bobinas: cumplida, 1 punto",
  };
  EXPECT_EQ(mal.comprobaciones, lineas);
  ASSERT_EQ(bien.comprobaciones.size(), lineas.size());
  // Without points it is all or nothing, as before.
  EXPECT_EQ(
      enlace::CorregirFichero(Practica("2-a-mas-b-mas"), kPracticas + "2-a-mas-b-mas.mal.txt").nota,
      0.0);
}

// What a student reads when the file is no program, or a bad one: the
// first five errors, an empty program, a UTF-16 or binary file named as
// such, the reader's warnings, and always valid UTF-8.
TEST(Corregir, LoQueNoEsUnProgramaSeLlamaPorSuNombre) {
  const sim::Practica p = Practica("2-a-mas-b-mas");
  std::string siete;
  for (int k = 0; k < 7; ++k) siete += "OUTT 100.0" + std::to_string(k) + "\n";
  const sim::Veredicto muchos = enlace::CorregirTexto(p, siete + "END(01)\n");
  EXPECT_TRUE(enlace::NoCarga(muchos));
  EXPECT_TRUE(muchos.motivo.starts_with("no carga: línea 1: ")) << muchos.motivo;
  EXPECT_NE(muchos.motivo.find("; línea 5: "), std::string::npos) << muchos.motivo;
  EXPECT_EQ(muchos.motivo.find("línea 6: "), std::string::npos) << muchos.motivo;
  EXPECT_TRUE(muchos.motivo.ends_with("; … y 2 errores más")) << muchos.motivo;

  EXPECT_EQ(enlace::CorregirTexto(p, "; sólo un comentario\n\n   \n").motivo,
            "no carga: el programa está vacío");
  EXPECT_EQ(enlace::CorregirTexto(p, "").motivo, "no carga: el programa está vacío");

  QTemporaryDir dir;
  const auto escribir = [&](const char* nombre, const std::string& bytes) {
    const std::string ruta = dir.filePath(nombre).toStdString();
    std::ofstream(ruta, std::ios::binary) << bytes;
    return ruta;
  };
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("LD 010.00\r\nOUT 100.00\r\nEND(01)\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  const sim::Veredicto v16 = enlace::CorregirFichero(p, escribir("utf16.txt", utf16));
  EXPECT_TRUE(v16.motivo.starts_with("no carga: el fichero está en UTF-16; ")) << v16.motivo;
  EXPECT_EQ(enlace::CorregirFichero(p, escribir("sin-marca.txt", utf16.substr(2))).motivo,
            v16.motivo.substr(0, v16.motivo.find(" (en el Bloc")) + " y vuelve a entregarlo");
  const sim::Veredicto binario =
      enlace::CorregirFichero(p, escribir("a.out", std::string("\x7F"
                                                               "ELF\2\1\1\0\0\0",
                                                               10)));
  EXPECT_TRUE(binario.motivo.starts_with("no carga: el fichero no es de texto")) << binario.motivo;

  // Bytes that are no UTF-8 in a bad line: shown escaped.
  const sim::Veredicto raro = enlace::CorregirTexto(p, "LD 000.00\nOU\xFFT 100.00\nEND(01)\n");
  EXPECT_TRUE(enlace::NoCarga(raro));
  EXPECT_TRUE(sim::EsUtf8(raro.motivo)) << raro.motivo;
  EXPECT_NE(raro.motivo.find("\\xFF"), std::string::npos) << raro.motivo;

  // A program that loads with the reader's warnings: they come with the
  // verdict.
  const sim::Veredicto aviso =
      enlace::CorregirTexto(p, "LD 010.00\nOUT 100.00\nLD 010.01\nOUT 100.00\nEND(01)\n");
  EXPECT_FALSE(aviso.avisos.empty());
  EXPECT_TRUE(aviso.avisos.front().starts_with("línea 4: ")) << aviso.avisos.front();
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
            (sim::Veredicto{false, "paso 1 (A+): no se hizo antes de 3,00 s", 3040, 0.0, {}, {}}));
  sim::Practica sin_plazo = p;
  sin_plazo.tiempo_paso_ms.reset();
  EXPECT_EQ(enlace::CorregirTexto(sin_plazo, "END(01)\n"),
            (sim::Veredicto{
                false, "paso 1 (A+): no se hizo en los 5,00 s de la práctica", 5000, 0.0, {}, {}}));
}

}  // namespace
