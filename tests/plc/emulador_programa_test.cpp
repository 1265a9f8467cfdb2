// The emulator running a user's program: its scan as a host sees it over
// the line, the modes, and the control lines that load, show and trace it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cliente.h"
#include "tools/plc/emulador.h"

namespace {

using std::chrono::milliseconds;

// Polls `condicion` every 5 ms for at most `ms`.
bool EsperarA(const std::function<bool()>& condicion, int ms = 3000) {
  const auto limite = std::chrono::steady_clock::now() + milliseconds(ms);
  while (!condicion()) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

plc::Programa Programa(const std::string& texto) {
  plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  EXPECT_EQ(leido.errores, std::vector<std::string>());
  return leido.programa.value_or(plc::Programa{});
}

// A program in a temporary file, removed at the end.
class Fichero {
 public:
  explicit Fichero(const std::string& texto) {
    const int fd = ::mkstemp(ruta_);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
    ::close(fd);
  }
  ~Fichero() { ::unlink(ruta_); }
  std::string Ruta() const { return ruta_; }

 private:
  char ruta_[64] = "/tmp/maqueta-programa-XXXXXX";
};

plc::OpcionesEmulador Opciones(plc::ModoPLC modo, int ciclo_ms = -1) {
  plc::OpcionesEmulador o;
  o.modo = modo;
  o.ciclo_ms = ciclo_ms;
  return o;
}

// The word an RR of one word reads, or -1.
int Leer(Cliente& cliente, int palabra) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "@00RR%04d0001", palabra);
  cliente.Escribir(Trama(texto) + "\r");
  const std::optional<std::string> r = cliente.Linea(2000);
  if (!r || r->size() != 14 || r->compare(0, 7, "@00RR00") != 0) return -1;
  return std::stoi(r->substr(7, 4), nullptr, 16);
}

TEST(EmuladorConPrograma, ElAnfitrionVeLoQueHaceElPrograma) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kMonitor));
  emulador.CargarPrograma(Programa("LD 000.00\nOUT 100.00\nLD NOT 000.00\nOUT 100.01\nEND\n"),
                          "prueba");
  EXPECT_TRUE(emulador.TienePrograma());
  Cliente cliente(emulador.RutaEsclavo());
  EXPECT_TRUE(EsperarA([&] { return Leer(cliente, 100) == 0x0002; }));
  cliente.Escribir(Trama("@00KSCIO 000000") + "\r");  // a detector forced ON
  EXPECT_EQ(cliente.Linea(2000), Trama("@00KS00"));
  EXPECT_TRUE(EsperarA([&] { return Leer(cliente, 100) == 0x0001; }));
}

// The host reads the program's timers as a CQM1 lets it: the present value
// in BCD (RC), the completion flag (RG), and the mode (MS).
TEST(EmuladorConPrograma, ElAnfitrionLeeLosTemporizadores) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kMonitor));
  emulador.CargarPrograma(Programa("LD 000.00\nTIM 005 #0300\nEND\n"), "prueba");
  Cliente cliente(emulador.RutaEsclavo());
  cliente.Escribir(Trama("@00RC00050001") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00RC000300"));
  cliente.Escribir(Trama("@00WR00000001") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00WR00"));
  EXPECT_TRUE(EsperarA([&] {
    cliente.Escribir(Trama("@00RC00050001") + "\r");
    const std::optional<std::string> r = cliente.Linea(2000);
    return r && r->size() == 14 && r->compare(7, 2, "02") == 0;  // 29.x s left
  }));
  cliente.Escribir(Trama("@00RG00050001") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00RG000"));
  cliente.Escribir(Trama("@00MS") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00MS0003A0"));
}

// Over the line, the DM area and the new instructions as a host sees them:
// WD sets a DM word the program moves to the outputs, RD reads what a
// differentiated INC(38) counted, RJ the cycle time in AR 27 (10 ms: 0100).
TEST(EmuladorConPrograma, ElAnfitrionLeeYEscribeDM) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kMonitor, 10));
  emulador.CargarPrograma(
      Programa("LD 253.13\nMOV(21) DM 0000 100\nLD 000.00\n@INC(38) DM 0001\nEND\n"), "prueba");
  Cliente cliente(emulador.RutaEsclavo());
  cliente.Escribir(Trama("@00WD00000015") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00WD00"));
  EXPECT_TRUE(EsperarA([&] { return Leer(cliente, 100) == 0x0015; }));
  cliente.Escribir(Trama("@00KSCIO 000000") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00KS00"));
  ASSERT_TRUE(EsperarA([&] {
    cliente.Escribir(Trama("@00RD00010001") + "\r");
    return cliente.Linea(2000) == Trama("@00RD000001");
  }));
  for (int i = 0; i < 5; ++i) Leer(cliente, 100);  // scans go by with 000.00 ON
  cliente.Escribir(Trama("@00RD00000002") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00RD0000150001")) << "one count for one rising edge";
  cliente.Escribir(Trama("@00RJ00270001") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00RJ000100"));
}

// Each scan reads the inputs, runs the program and writes the outputs;
// only then are the commands that came meanwhile served. So a write to an
// input and a read of the outputs that come together see the outputs of
// before the write; the next read sees what the program made of it.
TEST(EmuladorConPrograma, LasOrdenesSeAtiendenDespuesDelCiclo) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kMonitor, 50));
  emulador.CargarPrograma(Programa("LD 000.00\nOUT 100.00\nEND\n"), "prueba");
  Cliente cliente(emulador.RutaEsclavo());
  ASSERT_EQ(Leer(cliente, 100), 0);
  cliente.Escribir(Trama("@00WR00000001") + "\r" + Trama("@00RR01000001") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00WR00"));
  EXPECT_EQ(cliente.Linea(2000), Trama("@00RR000000")) << "the program has not seen it yet";
  EXPECT_EQ(Leer(cliente, 100), 0x0001) << "after the next scan";
}

// Outputs are written once per scan: a bit that the program turns ON and
// back OFF within one scan never reaches the host, while a bit set from it
// in between does.
TEST(EmuladorConPrograma, LasSalidasSeEscribenUnaVezPorCiclo) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kRun, 1));
  emulador.CargarPrograma(Programa("LD 253.13\nOUT 100.00\nLD 100.00\nOUT 100.01\n"
                                   "LD 253.14\nOUT 100.00\nEND\n"),
                          "prueba");
  Cliente cliente(emulador.RutaEsclavo());
  ASSERT_TRUE(EsperarA([&] { return Leer(cliente, 100) == 0x0002; }));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Leer(cliente, 100), 0x0002) << "read " << i;
}

// PROGRAM mode stops the program and turns the outputs OFF; the program
// stays and starts afresh in MONITOR or RUN.
TEST(EmuladorConPrograma, EnModoProgramSePara) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kMonitor));
  emulador.CargarPrograma(
      Programa("LD 253.13\nOUT 100.00\nLD 253.15\nOUT 100.01\nLD 100.01\nOR 200.00\nOUT 200.00\n"
               "END\n"),
      "prueba");
  Cliente cliente(emulador.RutaEsclavo());
  ASSERT_TRUE(EsperarA([&] { return Leer(cliente, 100) == 0x0001; }));
  EXPECT_EQ(Leer(cliente, 200), 0x0001) << "the first scan's flag, held";
  cliente.Escribir(Trama("@00SC00") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00SC00"));
  EXPECT_EQ(Leer(cliente, 100), 0) << "outputs OFF at once";
  cliente.Escribir(Trama("@00WR01000005") + "\r");  // writes are taken in PROGRAM mode
  EXPECT_EQ(cliente.Linea(2000), Trama("@00WR00"));
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(Leer(cliente, 100), 5) << "the program does not run";
  EXPECT_TRUE(emulador.TienePrograma());

  cliente.Escribir(Trama("@00SC02") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00SC00"));
  EXPECT_TRUE(EsperarA([&] { return Leer(cliente, 100) == 0x0001; })) << "started afresh";
  EXPECT_EQ(Leer(cliente, 200), 0x0001) << "work bits cleared, then the first scan again";
  emulador.PonerModo(plc::ModoPLC::kProgram);
  EXPECT_EQ(emulador.Palabra(100), 0);
}

TEST(EmuladorConPrograma, OrdenesDeControl) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kMonitor));
  EXPECT_EQ(emulador.Orden("programa"), "programa: ninguno\n");
  const Fichero bueno("LD 000.00\nTIM 003 #0020\nLD TIM 003\nOUT 101.02\nEND(01)\n");
  EXPECT_EQ(emulador.Orden("programa " + bueno.Ruta()),
            "programa " + bueno.Ruta() + " cargado: 5 instrucciones\n");
  EXPECT_EQ(emulador.Orden("programa"),
            "programa: " + bueno.Ruta() + ", 5 instrucciones, ciclo de 10 ms\n");

  const Fichero malo("LD 000.00\nOUT 100.16\n");
  EXPECT_EQ(emulador.Orden("programa " + malo.Ruta()),
            "error: el programa " + malo.Ruta() +
                " no se carga (sigue el anterior):\n"
                "  línea 2: «100.16»: el bit va de 00 a 15\n"
                "  falta END(01) al final del programa\n");
  // Warnings follow, and the program loads.
  const Fichero avisos("LD 000.00\nOUT 100.00\nLD 000.01\nOUT 100.00\nEND\nLD 000.02\n");
  EXPECT_EQ(emulador.Orden("programa " + avisos.Ruta()),
            "programa " + avisos.Ruta() +
                " cargado: 5 instrucciones\n"
                "aviso: línea 4: OUT 100.00 escribe el mismo bit que el OUT de la línea 2: en "
                "cada ciclo queda lo que escriba el último\n"
                "aviso: línea 6: lo que sigue al END(01) de la línea 5 no se lee: el programa "
                "acaba en END(01)\n");
  EXPECT_EQ(emulador.Orden("programa " + bueno.Ruta()),
            "programa " + bueno.Ruta() + " cargado: 5 instrucciones\n");
  EXPECT_EQ(emulador.Orden("programa /no/existe"),
            "error: el programa /no/existe no se carga (sigue el anterior):\n"
            "  no se pudo leer el programa /no/existe: no existe\n");

  emulador.Orden("set 0000 0001");
  ASSERT_TRUE(EsperarA([&] {
    return emulador.Orden("estado").find("TIM 003: actual 0019") != std::string::npos ||
           emulador.Orden("estado").find("TIM 003: actual 0018") != std::string::npos;
  }));
  const std::string estado = emulador.Orden("estado");
  for (const char* parte :
       {"modo monitor, modelo 11\n", "fallas: ninguna\n", ", 5 instrucciones, ciclo de 10 ms\n",
        "entrada 0000: 0001  0000 0000 0000 0001\n", "salida  0100: 0000  0000 0000 0000 0000\n",
        "salida  0101: 0000  0000 0000 0000 0000\n", ", consigna 0020, fin OFF\n"}) {
    EXPECT_NE(estado.find(parte), std::string::npos) << parte << " in\n" << estado;
  }
  EXPECT_EQ(emulador.Orden("traza"), "error: uso: traza on | traza off\n");
  EXPECT_EQ(emulador.Orden("modo program"), "modo program\n");
  EXPECT_NE(emulador.Orden("estado").find(", parado (modo program)\n"), std::string::npos);
}

TEST(EmuladorConPrograma, TrazaDeEntradasYSalidas) {
  plc::EmuladorPLC emulador(Opciones(plc::ModoPLC::kMonitor));
  std::mutex m;
  std::vector<std::string> lineas;
  emulador.PonerSalidaTraza([&](const std::string& l) {
    std::lock_guard<std::mutex> cerrojo(m);
    lineas.push_back(l);
  });
  const auto contiene = [&](const std::string& texto) {
    std::lock_guard<std::mutex> cerrojo(m);
    for (const auto& l : lineas) {
      if (l.find(texto) != std::string::npos) return true;
    }
    return false;
  };
  emulador.CargarPrograma(Programa("LD 000.03\nOUT 100.05\nEND\n"), "prueba");
  emulador.Orden("set 0000 0004");  // before the trace: not shown
  EXPECT_EQ(emulador.Orden("traza on"), "traza: sí\n");
  Cliente cliente(emulador.RutaEsclavo());
  cliente.Escribir(Trama("@00KSCIO 000003") + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00KS00"));
  EXPECT_TRUE(EsperarA([&] { return contiene(" s  salida  100.05 ON"); }));
  EXPECT_TRUE(contiene(" s  entrada 000.03 ON"));
  EXPECT_FALSE(contiene("000.02"));
  EXPECT_EQ(emulador.Orden("traza off"), "traza: no\n");
  emulador.Orden("set 0000 0000");
  std::this_thread::sleep_for(milliseconds(50));
  std::lock_guard<std::mutex> cerrojo(m);
  EXPECT_EQ(lineas.size(), 2u);
  // "    12.345 s  entrada 000.03 ON": seconds since the emulator started.
  ASSERT_FALSE(lineas.empty());
  EXPECT_EQ(lineas[0].substr(10), " s  entrada 000.03 ON");
}

}  // namespace
