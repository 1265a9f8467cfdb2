// The emulator on its pseudo-terminal, as a program at the other end of the
// line meets it: clients that come and go, late replies, stray bytes,
// divided replies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cliente.h"
#include "tools/plc/emulador.h"

namespace {

using std::chrono::milliseconds;
using Reloj = std::chrono::steady_clock;

const std::string kRR = Trama("@00RR01000001");
const std::string kTS = Trama("@00TSHOLA");

plc::OpcionesEmulador EnModo(plc::ModoPLC modo) {
  plc::OpcionesEmulador o;
  o.modo = modo;
  return o;
}

plc::OpcionesEmulador ConSilencio(int ms) {
  plc::OpcionesEmulador o;
  o.silencio_ms = ms;
  return o;
}

long long MsDesde(Reloj::time_point t) {
  return std::chrono::duration_cast<milliseconds>(Reloj::now() - t).count();
}

TEST(EmuladorEnLinea, ContestaCadaOrden) {
  plc::EmuladorPLC emulador;
  emulador.PonerPalabra(100, 0x0015);
  Cliente cliente(emulador.RutaEsclavo());
  cliente.Escribir(kRR + "\r" + kTS + "\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("@00RR000015"));
  EXPECT_EQ(cliente.Linea(2000), kTS);
}

TEST(EmuladorEnLinea, LaRespuestaTardiaLlegaTrasSuRetardo) {
  plc::EmuladorPLC emulador;
  emulador.Falla(plc::FallaPLC::kRetardo, 300);
  Cliente cliente(emulador.RutaEsclavo());
  const auto inicio = Reloj::now();
  cliente.Escribir(kTS + "\r");
  EXPECT_EQ(cliente.Linea(200), std::nullopt) << "nothing before the delay";
  EXPECT_EQ(cliente.Linea(3000), kTS);
  EXPECT_GE(MsDesde(inicio), 300);
  EXPECT_LT(MsDesde(inicio), 3000);

  // The delay holds every reply back in turn, in order, without stopping
  // the emulator from taking the next commands meanwhile.
  const auto otra = Reloj::now();
  cliente.Escribir(kTS + "\r" + kRR + "\r");
  EXPECT_EQ(cliente.Linea(3000), kTS);
  EXPECT_EQ(cliente.Linea(3000), Trama("@00RR000000"));
  EXPECT_GE(MsDesde(otra), 300);
  EXPECT_LT(MsDesde(otra), 590) << "both delays run at once, not one after the other";

  emulador.Normal();
  const auto sin_retardo = Reloj::now();
  cliente.Escribir(kTS + "\r");
  EXPECT_EQ(cliente.Linea(3000), kTS);
  EXPECT_LT(MsDesde(sin_retardo), 250);
}

// A host that gives up on a late reply and closes the line never sees that
// reply; neither does the next program to open the line. (Before, every
// late reply stayed in the terminal, and from then on each new connection
// read the reply to an older command.) As on a cable, a program that holds
// the line open when a late reply comes does receive it.
TEST(EmuladorEnLinea, UnaRespuestaTardiaNoAlcanzaALaConexionSiguiente) {
  plc::EmuladorPLC emulador;
  emulador.Falla(plc::FallaPLC::kRetardo, 150);
  for (int i = 0; i < 3; ++i) {
    Cliente impaciente(emulador.RutaEsclavo());
    impaciente.Escribir(kRR + "\r");
    std::this_thread::sleep_for(milliseconds(50));  // gives up before the reply
  }
  std::this_thread::sleep_for(milliseconds(400));  // every late reply is due by now
  emulador.Normal();
  for (int i = 0; i < 3; ++i) {
    Cliente cliente(emulador.RutaEsclavo());
    cliente.Escribir(kTS + "\r");
    EXPECT_EQ(cliente.Linea(2000), kTS) << "connection " << i;
    EXPECT_EQ(cliente.Todo(100), "");
  }
}

// Another program that opens and closes the line meanwhile (a second
// simulator refused the port, say) takes nothing from the client waiting.
TEST(EmuladorEnLinea, OtroQueAbreYCierraNoQuitaLaRespuesta) {
  plc::EmuladorPLC emulador;
  emulador.Falla(plc::FallaPLC::kRetardo, 200);
  Cliente cliente(emulador.RutaEsclavo());
  cliente.Escribir(kTS + "\r");
  std::this_thread::sleep_for(milliseconds(50));
  { Cliente otro(emulador.RutaEsclavo()); }
  EXPECT_EQ(cliente.Linea(3000), kTS);
}

// A client that writes a command and closes the line at once: the command
// is carried out, and its reply, whether it came before the close or not,
// is not left for the next program to open the line a moment later. (A
// program that opened the line within microseconds of the close, before
// the emulator saw it, could still find the reply: a pseudo-terminal tells
// of a close only afterwards.) Many such clients, one after another, give
// the close many chances to fall between the emulator's looks at the line.
TEST(EmuladorEnLinea, LoQueLlegaSinClienteSeHaceSinContestar) {
  plc::EmuladorPLC emulador(EnModo(plc::ModoPLC::kMonitor));
  for (int valor = 1; valor <= 20; ++valor) {
    {
      Cliente fugaz(emulador.RutaEsclavo());
      char orden[32];
      std::snprintf(orden, sizeof orden, "@00WR0100%04X", valor);
      fugaz.Escribir(Trama(orden) + "\r");
    }
    for (int i = 0; i < 200 && emulador.Palabra(100) != valor; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_EQ(emulador.Palabra(100), valor) << "client " << valor;
  }
  std::this_thread::sleep_for(milliseconds(100));
  Cliente cliente(emulador.RutaEsclavo());
  cliente.Escribir(kTS + "\r");
  EXPECT_EQ(cliente.Linea(2000), kTS) << "no WR reply left for this client";
}

// A stray byte, part of a frame or noise before the next frame no longer
// swallows it; a frame left without its CR is forgotten after a quiet time.
TEST(EmuladorEnLinea, BytesSueltosNoSeTraganLaTramaSiguiente) {
  plc::EmuladorPLC emulador(ConSilencio(100));
  Cliente cliente(emulador.RutaEsclavo());
  const struct {
    const char* nombre;
    std::string antes;
    int pausa_ms;
  } casos[] = {
      {"a stray byte", "x", 0},
      {"half a frame", "@00RR01", 0},
      {"an 8-bit frame", "@00RR\xB0\xB1\r", 0},
      {"half a frame, then a quiet time and a lone CR", "@00RR01", 200},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    cliente.Escribir(c.antes);
    std::this_thread::sleep_for(milliseconds(c.pausa_ms));
    if (c.pausa_ms > 0) cliente.Escribir("\r");
    cliente.Escribir(kTS + "\r");
    EXPECT_EQ(cliente.Todo(300), kTS + "\r") << "the frame's reply, and only that";
  }
}

TEST(EmuladorEnLinea, LecturaLargaTramaATrama) {
  plc::EmuladorPLC emulador;
  for (int w = 0; w < 256; ++w) emulador.PonerPalabra(w, static_cast<std::uint16_t>(w));
  Cliente cliente(emulador.RutaEsclavo());
  cliente.Escribir(Trama("@00RR00000040") + "\r");
  const std::optional<std::string> primera = cliente.Linea(2000);
  ASSERT_TRUE(primera);
  EXPECT_EQ(primera->size(), 129u);
  EXPECT_EQ(primera->substr(0, 11), "@00RR000000");
  EXPECT_EQ(cliente.Linea(200), std::nullopt) << "the next frame waits for the host's CR";
  cliente.Escribir("\r");
  EXPECT_EQ(cliente.Linea(2000), Trama("001E001F00200021002200230024002500260027"));
  cliente.Escribir(kTS + "\r");
  EXPECT_EQ(cliente.Linea(2000), kTS);
}

TEST(TiempoDeCaracter, BitsDeCadaFormato) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(plc::TiempoDeCaracter(9600, "7E2"), nanoseconds(1145833));  // 11 bits
  EXPECT_EQ(plc::TiempoDeCaracter(9600, "8N1"), nanoseconds(1041666));  // 10 bits
  EXPECT_EQ(plc::TiempoDeCaracter(1200, "7O1"), nanoseconds(8333333));  // 10 bits
  EXPECT_EQ(plc::TiempoDeCaracter(300, "8E2"), nanoseconds(40000000));  // 12 bits
  EXPECT_EQ(plc::TiempoDeCaracter(9600, "9E2"), nanoseconds(0));
  EXPECT_EQ(plc::TiempoDeCaracter(0, "7E2"), nanoseconds(0));
}

// On a paced pseudo-terminal the command's characters, the scan and the
// reply's characters each take their time: the reply is complete no sooner
// than all three together. The upper bounds are loose: the machine may be
// busy.
TEST(EmuladorEnLinea, AlPasoDeUnaLineaReal) {
  const std::string orden = kRR + "\r";              // 17 characters
  const std::string respuesta = "@00RR00000040*\r";  // 15
  const struct {
    bool ritmo;
    int baudios;
    const char* formato;
    int ciclo_ms;  // as given; -1: the default
    int minimo_ms;
  } casos[] = {
      {true, 9600, "7E2", -1, 36 + 10},  // 32 characters of 11 bits, a scan of 10 ms
      {true, 1200, "7E2", 0, 293},
      {true, 2400, "8N1", 50, 133 + 50},
      {false, 9600, "7E2", 100, 100},  // no pacing: only the scan
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.baudios) + " " + c.formato + " ciclo " +
                 std::to_string(c.ciclo_ms) + (c.ritmo ? " con ritmo" : " sin ritmo"));
    plc::OpcionesEmulador opciones;
    opciones.ritmo_de_linea = c.ritmo;
    opciones.baudios = c.baudios;
    opciones.formato = c.formato;
    opciones.ciclo_ms = c.ciclo_ms;
    plc::EmuladorPLC emulador(opciones);
    Cliente cliente(emulador.RutaEsclavo());
    const auto inicio = Reloj::now();
    cliente.Escribir(orden);
    ASSERT_TRUE(cliente.Esperar(3000));
    const long long primero = MsDesde(inicio);
    EXPECT_EQ(cliente.Linea(3000), respuesta.substr(0, respuesta.size() - 1));
    const long long ultimo = MsDesde(inicio);
    EXPECT_GE(ultimo, c.minimo_ms);
    EXPECT_LT(ultimo, c.minimo_ms + 1000);
    if (c.ritmo && c.baudios <= 2400) {
      // The reply trickles in: 14 character times from its first byte to its
      // last, of which at least half show here whatever the scheduling.
      const auto resto = 14 * plc::TiempoDeCaracter(c.baudios, c.formato);
      EXPECT_GE(ultimo - primero, std::chrono::duration_cast<milliseconds>(resto).count() / 2);
    }
  }
}

}  // namespace
