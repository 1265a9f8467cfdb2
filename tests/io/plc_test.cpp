#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "banco.h"
#include "io/Curplc.h"
#include "plc/hostlink_plc.h"

namespace {

using io::TCurPLC;

class PLC : public ConEmulador {
 protected:
  // Opens COM2 on the emulator with `espera` ms per character and forgets
  // the opening bytes.
  void Abrir(int espera = 50) {
    plc_.SetEspera(espera);
    plc_.Abrir();
    ASSERT_TRUE(plc_.Conectado());
    esperas_.clear();
    emulador_.BorrarRecibido();
  }
  // The bytes the emulator got, once there are `n` of them.
  std::string Recibido(std::size_t n) {
    EXPECT_TRUE(emulador_.EsperarRecibido(n, 2000));
    return emulador_.Recibido();
  }
  // Reads and drops late replies until the line stays quiet.
  void Vaciar() {
    std::string s;
    for (int vacias = 0, lineas = 0; vacias < 2; ++lineas) {
      ASSERT_LT(lineas, 20) << "the line never went quiet";
      plc_.Recibir(s);
      vacias = s.empty() ? vacias + 1 : 0;
    }
  }
  // Runs `orden` with the emulator silent: once the command has come whole
  // (a frame ends in "*" and two CRs), `llega` goes on the line. Returns
  // what `orden` raised.
  template <typename F>
  std::string ConRespuesta(const std::string& llega, F&& orden) {
    emulador_.Falla(plc::FallaPLC::kSilencio);
    emulador_.BorrarRecibido();
    std::thread responde([&] {
      for (std::size_t n = 1; emulador_.EsperarRecibido(n, 2000); ++n) {
        const std::string r = emulador_.Recibido();
        if (r.size() >= 3 && r.compare(r.size() - 3, 3, "*\r\r") == 0) {
          emulador_.EnviarCrudo(llega);
          return;
        }
      }
    });
    const std::string mensaje = Mensaje(orden);
    responde.join();
    return mensaje;
  }
  TCurPLC plc_;
};

TEST_F(PLC, AbrirDespiertaElEnlaceYPoneElModo) {
  plc_.SetEspera(50);
  plc_.Abrir();
  EXPECT_TRUE(plc_.Conectado());
  const std::string esperado = "@**\r@00SC0252*\r\r";
  EXPECT_EQ(Recibido(esperado.size()), esperado);
  EXPECT_EQ(esperas_, (std::vector<int>{200, 200}));
  EXPECT_EQ(emulador_.Modo(), plc::ModoPLC::kMonitor);
}

TEST_F(PLC, ElModoEscritoConElPuertoCerradoSeEnviaAlAbrir) {
  plc_.SetModoPLC(io::mpRun);
  EXPECT_FALSE(emulador_.EsperarRecibido(1, 100));
  plc_.Abrir();
  const std::string esperado = "@**\r@00SC0353*\r\r";
  EXPECT_EQ(Recibido(esperado.size()), esperado);
  EXPECT_EQ(emulador_.Modo(), plc::ModoPLC::kRun);
}

TEST_F(PLC, AbrirSinPLCQueConteste) {
  emulador_.Falla(plc::FallaPLC::kSilencio);
  plc_.SetEspera(50);
  EXPECT_EQ(Mensaje([&] { plc_.Abrir(); }), "");
  EXPECT_FALSE(plc_.Conectado());
  const std::string esperado = "@**\r@00SC0252*\r\r";
  EXPECT_EQ(Recibido(esperado.size()), esperado);
  EXPECT_EQ(esperas_, (std::vector<int>{200}));
}

TEST_F(PLC, AbrirUnPuertoQueNoExiste) {
  ::setenv("MAQUETA_COM2", "/dev/no-existe-este-puerto", 1);
  EXPECT_EQ(Mensaje([&] { plc_.Abrir(); }), "");
  EXPECT_FALSE(plc_.Conectado());
}

TEST_F(PLC, TramasByteAByte) {
  Abrir();
  const struct {
    std::function<void()> orden;
    std::string bytes;
  } casos[] = {
      {[&] { plc_.LeerCanal("0100"); }, "@00RR0100000140*\r\r"},
      {[&] { plc_.EscribirCanal(0, 0xFF); }, "@00WR000000FF45*\r\r"},
      {[&] { plc_.EscribirCanal(0x10, 5); }, "@00WR0010000541*\r\r"},
      {[&] { plc_.ForzarSet(0, "03"); }, "@00KSCIO 0000033E*\r\r"},
      {[&] { plc_.ForzarSet(1, "00"); }, "@00KSCIO 0001003C*\r\r"},
      {[&] { plc_.ForzarReset(1, "00"); }, "@00KRCIO 0001003D*\r\r"},
      {[&] { plc_.CancelarForzado(); }, "@00KC48*\r\r"},
      {[&] {
         std::string m;
         plc_.LeerModelo(m);
       },
       "@00MM40*\r\r"},
      {[&] { EXPECT_TRUE(plc_.PruebaComunicacion()); }, "@00TS0000123456789abcdef71*\r\r"},
      {[&] { plc_.SetModoPLC(io::mpMonitor); }, ""},  // the current mode: nothing
      {[&] { plc_.SetModoPLC(io::mpRun); }, "@00SC0353*\r\r"},
  };
  for (const auto& c : casos) {
    emulador_.BorrarRecibido();
    EXPECT_EQ(Mensaje(c.orden), "") << c.bytes;
    if (c.bytes.empty()) {
      EXPECT_FALSE(emulador_.EsperarRecibido(1, 100));
    } else {
      EXPECT_EQ(Recibido(c.bytes.size()), c.bytes);
    }
  }
  EXPECT_EQ(plc_.ModoPLC(), io::mpRun);
}

TEST_F(PLC, LeerYEscribirCanales) {
  Abrir();
  emulador_.PonerPalabra(100, 0x0015);
  EXPECT_EQ(plc_.LeerCanal("0100"), 21);
  plc_.EscribirCanal(0x10, 5);  // channel typed "0010": word 10
  EXPECT_EQ(emulador_.Palabra(10), 5);
  plc_.EscribirCanal(0x10, 0);
  EXPECT_EQ(emulador_.Palabra(10), 0);
}

TEST_F(PLC, ForzarBitsHastaCancelar) {
  Abrir();
  plc_.ForzarSet(0, "03");
  EXPECT_TRUE(plc_.Forzado());
  plc_.ForzarReset(0, "01");
  EXPECT_EQ(emulador_.Palabra(0), 0x0008);
  EXPECT_EQ(emulador_.Forzados(0), 0x000A);
  emulador_.PonerPalabra(0, 0x0002);  // the PLC's program cannot change them
  EXPECT_EQ(emulador_.Palabra(0), 0x0008);
  plc_.CancelarForzado();
  EXPECT_EQ(emulador_.Forzados(0), 0);
  EXPECT_TRUE(plc_.Forzado());  // never cleared
}

TEST_F(PLC, ElPLCRechazaOrdenesEnModoRUN) {
  const std::string kEnRun = "el autómata está en RUN; ponlo en MONITOR para escribir";
  Abrir();
  plc_.SetModoPLC(io::mpRun);
  EXPECT_EQ(Mensaje([&] { plc_.EscribirCanal(0, 1); }),
            "El PLC rechaza la orden WR (código 01: " + kEnRun + ")");
  EXPECT_EQ(Mensaje([&] { plc_.ForzarSet(0, "00"); }),
            "El PLC rechaza la orden KS (código 01: " + kEnRun + ")");
  EXPECT_EQ(Mensaje([&] { plc_.CancelarForzado(); }),
            "El PLC rechaza la orden KC (código 01: " + kEnRun + ")");
  EXPECT_FALSE(plc_.Forzado());
  EXPECT_EQ(emulador_.Palabra(0), 0);
  EXPECT_EQ(plc_.LeerCanal("0000"), 0);  // reading is fine in RUN
}

TEST_F(PLC, FallasDelOtroExtremo) {
  Abrir();
  const struct {
    plc::FallaPLC falla;
    int parametro;
    const char* mensaje;
  } casos[] = {
      {plc::FallaPLC::kSilencio, 0, "El PLC no contesta"},
      {plc::FallaPLC::kFcsErroneo, 0, "Error en la comunicación"},
      {plc::FallaPLC::kUnidadErronea, 0, "Error de Trama"},
      {plc::FallaPLC::kSinRetorno, 0, "El PLC no contesta"},
      {plc::FallaPLC::kBasura, 16, "Error de Trama"},
      {plc::FallaPLC::kBasura, 300, "El PLC no contesta"},  // longer than any line
      {plc::FallaPLC::kRetardo, 80, "El PLC no contesta"},  // later than Espera
      {plc::FallaPLC::kRetardo, 10, ""},
  };
  for (const auto& c : casos) {
    emulador_.Falla(c.falla, c.parametro);
    EXPECT_EQ(Mensaje([&] { plc_.LeerCanal("0100"); }), c.mensaje)
        << static_cast<int>(c.falla) << " " << c.parametro;
    emulador_.Normal();
    Vaciar();
  }
  EXPECT_TRUE(plc_.Conectado());
  EXPECT_EQ(Mensaje([&] { plc_.LeerCanal("0100"); }), "");
}

TEST_F(PLC, LaRespuestaEntreraQuedaEnLaVariableSiFalla) {
  Abrir();
  emulador_.Falla(plc::FallaPLC::kFcsErroneo);
  std::string respuesta;
  EXPECT_EQ(Mensaje([&] { plc_.ComandoPLC("RR", "01000001", respuesta); }),
            "Error en la comunicación");
  EXPECT_EQ(respuesta, "@00RR00000041*");
}

// A reply frame: the body, its FCS and "*".
std::string Trama(const std::string& cuerpo) {
  return cuerpo + TCurPLC::CalcularFCS(cuerpo) + "*";
}

// An RR reply of `largo` characters (14 or more) whose data, zeros in front,
// reads as hexadecimal 15.
std::string RespuestaDeLargo(std::size_t largo) {
  return Trama("@00RR00" + std::string(largo - 14, '0') + "0015");
}

// Every byte of the text with bit 7 set, as a line left at 8 bits shows the
// parity bit of a 7E2 character.
std::string ConBit7(std::string texto) {
  for (char& c : texto) c = static_cast<char>(c | 0x80);
  return texto;
}

TEST_F(PLC, RespuestasMalFormadasDejanElPuertoAbierto) {
  // What the PLC sends in answer to LeerCanal("0100"); the message raised,
  // or the word read when nothing is raised.
  struct Caso {
    std::string nombre;
    std::string llega;
    std::string mensaje;
    int palabra = 0;
  };
  const std::string buena = "@00RR00001544*";
  std::vector<Caso> casos;
  for (std::size_t n = 0; n < 10; ++n) {
    casos.push_back(
        {std::to_string(n) + " characters", buena.substr(0, n) + "\r", "El PLC no contesta"});
  }
  const std::vector<Caso> otros = {
      {"10 characters: a frame without data", "@00RR0040*\r", "'$' is not a valid integer value"},
      {"131 characters, the longest Host Link frame", RespuestaDeLargo(131) + "\r", "", 0x15},
      {"132 characters: the checks set no upper bound", RespuestaDeLargo(132) + "\r", "", 0x15},
      {"256 characters, the longest line read", RespuestaDeLargo(256) + "\r", "", 0x15},
      {"257 characters: noise, not a line", RespuestaDeLargo(257) + "\r", "El PLC no contesta"},
      {"FCS in upper case", "@00RR0000284A*\r", "", 0x28},
      {"FCS in lower case", "@00RR0000284a*\r", "Error en la comunicación"},
      {"FCS not hexadecimal", "@00RR000015G4*\r", "Error en la comunicación"},
      {"FCS missing", "@00RR00000015*\r", "Error en la comunicación"},
      {"'*' missing", "@00RR00001544\r", "Error de Trama"},
      {"'*' before the FCS", "@00RR000015*44\r", "Error de Trama"},
      {"NUL before the frame", std::string(1, '\0') + buena + "\r", "Error de Trama"},
      {"NUL in the data, FCS right",
       Trama(std::string("@00RR0000\0"
                         "5",
                         11)) +
           "\r",
       "'$00?5' is not a valid integer value"},
      {"LF before the frame (lines ended CR LF)", "\n" + buena + "\r", "Error de Trama"},
      {"LF after the frame", buena + "\n\r", "Error de Trama"},
      {"LF in the data, FCS right", Trama("@00RR0000\n5") + "\r",
       "'$00?5' is not a valid integer value"},
      {"parity bit on every character", ConBit7(buena) + "\r", "Error de Trama"},
      {"a byte above 127 in the data, FCS right",
       Trama("@00RR0000\xB1"
             "5") +
           "\r",
       "'$00\xB1"
       "5' is not a valid integer value"},
      {"blank in the data, FCS right", Trama("@00RR0000 15") + "\r",
       "'$00 15' is not a valid integer value"},
      {"CR before the frame: an empty line, skipped", "\r" + buena + "\r", "", 0x15},
      {"CR inside the frame", "@00RR0000\r1544*\r", "El PLC no contesta"},
      {"CR after the frame: dropped before the next command", buena + "\r\r", "", 0x15},
      {"the reply to another command, then this one's", "@00SC0050*\r" + buena + "\r", "", 0x15},
      {"only the reply to another command", "@00SC0050*\r", "Error de Trama"},
      {"unit 01, then unit 00", "@01RR00001545*\r" + buena + "\r", "", 0x15},
      {"noise, then the reply", "#?%&\r" + buena + "\r", "", 0x15},
  };
  casos.insert(casos.end(), otros.begin(), otros.end());

  Abrir();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    int palabra = -1;
    EXPECT_EQ(ConRespuesta(c.llega, [&] { palabra = plc_.LeerCanal("0100"); }), c.mensaje);
    if (c.mensaje.empty()) {
      EXPECT_EQ(palabra, c.palabra);
    }
    // The port stays open, and whatever was left on the line is dropped
    // before the next command: its reply is read.
    EXPECT_TRUE(plc_.Conectado());
    EXPECT_EQ(ConRespuesta("@00RR00007740*\r", [&] { palabra = plc_.LeerCanal("0100"); }), "");
    EXPECT_EQ(palabra, 0x0077);
  }
}

TEST_F(PLC, CanalConDatosQueNoSonHexadecimales) {
  Abrir();
  EXPECT_EQ(ConRespuesta("@00RR00XYZW4C*\r", [&] { plc_.LeerCanal("0100"); }),
            "'$XYZW' is not a valid integer value");
}

TEST_F(PLC, ModoQueElPLCNoAcepta) {
  Abrir();
  emulador_.Falla(plc::FallaPLC::kSilencio);
  EXPECT_EQ(Mensaje([&] { plc_.SetModoPLC(io::mpProgram); }), "El PLC no contesta");
  EXPECT_EQ(plc_.ModoPLC(), io::mpMonitor);
}

TEST_F(PLC, LeerModelo) {
  const struct {
    int codigo;
    const char* modelo;
  } casos[] = {{0x11, "CQM1/CPM1"}, {0x12, "C20H"}, {0x0E, "No es CQM1 ni CPM1 ni C20H"}};
  Abrir();
  for (const auto& c : casos) {
    emulador_.PonerModelo(c.codigo);
    std::string modelo;
    plc_.LeerModelo(modelo);
    EXPECT_EQ(modelo, c.modelo);
  }
  emulador_.Falla(plc::FallaPLC::kSilencio);
  std::string modelo = "x";
  EXPECT_EQ(Mensaje([&] { plc_.LeerModelo(modelo); }), "El PLC no contesta");
  EXPECT_EQ(modelo, "No es CQM1 ni CPM1 ni C20H");
}

TEST_F(PLC, PruebaComunicacion) {
  Abrir();
  EXPECT_TRUE(plc_.PruebaComunicacion());
  bool correcta = true;
  const auto prueba = [&] { correcta = plc_.PruebaComunicacion(); };
  // The echo differs in case.
  EXPECT_EQ(ConRespuesta("@00TS00123456789ABCDEF71*\r", prueba), "");
  EXPECT_FALSE(correcta);
  // An echo cut short.
  EXPECT_EQ(ConRespuesta("@00TS0000123456789abcde17*\r", prueba), "");
  EXPECT_FALSE(correcta);
  EXPECT_EQ(ConRespuesta("@00TS00123456789abcdef70*\r", prueba), "Error en la comunicación");
}

TEST_F(PLC, CerrarDespuesDeForzarCancelaLosForzados) {
  Abrir();
  plc_.ForzarSet(0, "02");
  emulador_.BorrarRecibido();
  plc_.Cerrar();
  EXPECT_FALSE(plc_.Conectado());
  EXPECT_EQ(Recibido(10), "@00KC48*\r\r");
  EXPECT_EQ(emulador_.Forzados(0), 0);
  EXPECT_EQ(emulador_.Palabra(0), 0x0004);  // the bit keeps its forced state

  // Forzado stays: every later closing cancels again.
  Abrir();
  plc_.Cerrar();
  EXPECT_EQ(Recibido(10), "@00KC48*\r\r");
}

TEST_F(PLC, CerrarSinHaberForzadoSoloCierra) {
  Abrir();
  plc_.LeerCanal("0100");
  emulador_.BorrarRecibido();
  plc_.Cerrar();
  EXPECT_FALSE(plc_.Conectado());
  EXPECT_FALSE(emulador_.EsperarRecibido(1, 100));
}

TEST_F(PLC, CerrarAunqueLaCancelacionFalle) {
  Abrir();
  plc_.ForzarSet(0, "00");
  emulador_.Falla(plc::FallaPLC::kSilencio);
  EXPECT_EQ(Mensaje([&] { plc_.Cerrar(); }), "");
  EXPECT_FALSE(plc_.Conectado());

  // A failed opening after forcing: the cancel cannot even be written.
  ::setenv("MAQUETA_COM2", "/dev/no-existe-este-puerto", 1);
  EXPECT_EQ(Mensaje([&] { plc_.Abrir(); }), "");
  EXPECT_FALSE(plc_.Conectado());
}

TEST_F(PLC, ElDestructorCancelaLosForzados) {
  {
    TCurPLC otro;
    otro.SetEspera(50);
    otro.Abrir();
    ASSERT_TRUE(otro.Conectado());
    otro.ForzarSet(0, "05");
    emulador_.BorrarRecibido();
  }
  EXPECT_EQ(Recibido(10), "@00KC48*\r\r");
  EXPECT_EQ(emulador_.Forzados(0), 0);
}

TEST_F(PLC, CerrarEnRUNCancelaLosForzadosPasandoPorMONITOR) {
  Abrir();
  plc_.ForzarSet(0, "03");
  plc_.SetModoPLC(io::mpRun);  // as the communications dialog does
  ASSERT_EQ(emulador_.Modo(), plc::ModoPLC::kRun);
  emulador_.BorrarRecibido();
  EXPECT_EQ(Mensaje([&] { plc_.Cerrar(); }), "");
  EXPECT_FALSE(plc_.Conectado());
  EXPECT_EQ(emulador_.Forzados(0), 0);
  EXPECT_EQ(emulador_.Modo(), plc::ModoPLC::kRun);
  const std::string esperado = "@00KC48*\r\r@00SC0252*\r\r@00KC48*\r\r@00SC0353*\r\r";
  EXPECT_EQ(Recibido(esperado.size()), esperado);
}

TEST_F(PLC, NuncaEscribeEnElPuertoDeOtroPrograma) {
  Abrir();
  plc_.ForzarSet(0, "00");
  plc_.Cerrar();  // from now on every closing cancels forcing first

  // Another program holds this line: it locked it as serial programs do.
  ExtremoPty otro_puerto;
  const int otro = ::open(otro_puerto.Ruta().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(otro, 0);
  ASSERT_EQ(::flock(otro, LOCK_EX | LOCK_NB), 0);
  ::setenv("MAQUETA_COM2", otro_puerto.Ruta().c_str(), 1);
  const int antes = DescriptoresAbiertosEn(otro_puerto.Ruta());
  plc_.Abrir();
  EXPECT_FALSE(plc_.Conectado());
  EXPECT_EQ(DescriptoresAbiertosEn(otro_puerto.Ruta()), antes);
  EXPECT_EQ(otro_puerto.Leer(1, 300), "");
  ::close(otro);
}

// A PLC on the test's own pseudo-terminal (the emulator's logic, answered
// from a thread) that can hold back its reply to one command: the reply
// then goes on the line when Soltar is called, or just before the reply to
// the next command.
class PLCTardio : public ConPty {
 protected:
  PLCTardio() {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    host_.PonerModo(plc::ModoPLC::kMonitor);
  }

  void Abrir() {
    plc_.SetEspera(100);
    plc_.Abrir();
    ASSERT_TRUE(plc_.Conectado());
  }
  void RetenerLaSiguiente() {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    retener_ = true;
  }
  // The held reply goes on the line, and is waiting there before the next
  // command is sent.
  void Soltar() {
    std::string bytes;
    {
      std::lock_guard<std::mutex> cerrojo(mutex_);
      bytes = std::exchange(retenida_, "");
    }
    ASSERT_FALSE(bytes.empty());
    const int antes = pty_.PorLeer();
    pty_.Escribir(bytes);
    ASSERT_TRUE(pty_.EsperarPorLeer(antes + static_cast<int>(bytes.size()), 2000));
  }
  void PonerPalabra(int palabra, std::uint16_t valor) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    host_.PonerPalabra(palabra, valor);
  }
  // A run of different commands: each must get its own reply.
  void CadaOrdenConSuRespuesta() {
    PonerPalabra(100, 0x0015);
    EXPECT_EQ(Mensaje([&] { plc_.EscribirCanal(0x10, 5); }), "");
    EXPECT_EQ(Mensaje([&] { plc_.ForzarSet(0, "03"); }), "");
    std::string modelo;
    EXPECT_EQ(Mensaje([&] { plc_.LeerModelo(modelo); }), "");
    EXPECT_EQ(modelo, "CQM1/CPM1");
    bool prueba = false;
    EXPECT_EQ(Mensaje([&] { prueba = plc_.PruebaComunicacion(); }), "");
    EXPECT_TRUE(prueba);
    int palabra = -1;
    EXPECT_EQ(Mensaje([&] { palabra = plc_.LeerCanal("0100"); }), "");
    EXPECT_EQ(palabra, 0x0015);
    EXPECT_EQ(Mensaje([&] { plc_.SetModoPLC(io::mpRun); }), "");
    EXPECT_EQ(Mensaje([&] { palabra = plc_.LeerCanal("0010"); }), "");
    EXPECT_EQ(palabra, 5);
    std::lock_guard<std::mutex> cerrojo(mutex_);
    EXPECT_EQ(host_.Forzados(0), 0x0008);
    EXPECT_EQ(host_.Modo(), plc::ModoPLC::kRun);
  }

 private:
  std::string Responder(const std::string& linea) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    const std::optional<std::string> respuesta = host_.Atender(linea);
    if (!respuesta) return "";
    const std::string bytes = *respuesta + "\r";
    if (std::exchange(retener_, false)) {
      retenida_ = bytes;
      return "";
    }
    return std::exchange(retenida_, "") + bytes;
  }

  std::mutex mutex_;
  plc::PLCHostLink host_;
  bool retener_ = false;
  std::string retenida_;
  PeerPty peer_{pty_, [this](const std::string& linea) { return Responder(linea); }};

 protected:
  TCurPLC plc_;
};

TEST_F(PLCTardio, UnaRespuestaTardiaQueLlegaEntreDosOrdenes) {
  Abrir();
  RetenerLaSiguiente();
  EXPECT_EQ(Mensaje([&] { plc_.LeerCanal("0100"); }), "El PLC no contesta");
  Soltar();
  CadaOrdenConSuRespuesta();
}

TEST_F(PLCTardio, UnaRespuestaTardiaQueLlegaDuranteLaOrdenSiguiente) {
  Abrir();
  RetenerLaSiguiente();
  EXPECT_EQ(Mensaje([&] { plc_.LeerCanal("0100"); }), "El PLC no contesta");
  CadaOrdenConSuRespuesta();
}

// TCurPLC on the test's pseudo-terminal, open without the opening exchange,
// with a scripted peer.
class PLCGuionado : public ConPty {
 protected:
  void Abrir(std::function<std::string(const std::string&)> responder, int espera = 50) {
    peer_.reset();
    peer_ = std::make_unique<PeerPty>(pty_, std::move(responder));
    plc_.SetEspera(espera);
    plc_.TCurSerie::Abrir();
    ASSERT_TRUE(plc_.Conectado());
  }
  void TearDown() override {
    plc_.Cerrar();
    peer_.reset();
    ConPty::TearDown();
  }
  std::unique_ptr<PeerPty> peer_;
  TCurPLC plc_;
};

TEST_F(PLCGuionado, CerrarEnRUNTerminaCerradoAunqueFalleUnPaso) {
  // The PLC refuses KC in RUN; then SC, or the second KC, gets no answer.
  const struct {
    const char* nombre;
    bool contesta_sc;
    std::string bytes;  // after the forcing command
  } casos[] = {
      {"SC unanswered: the mode was never changed", false, "@00KC48*\r\r@00SC0252*\r\r"},
      {"KC refused again: RUN is put back", true,
       "@00KC48*\r\r@00SC0252*\r\r@00KC48*\r\r@00SC0353*\r\r"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Abrir([&c](const std::string& linea) -> std::string {
      if (linea.rfind("@00KS", 0) == 0) return Trama("@00KS00") + "\r";
      if (linea.rfind("@00KC", 0) == 0) return Trama("@00KC01") + "\r";
      if (linea.rfind("@00SC", 0) == 0 && c.contesta_sc) return Trama("@00SC00") + "\r";
      return "";
    });
    plc_.ForzarSet(0, "00");
    EXPECT_EQ(Mensaje([&] { plc_.Cerrar(); }), "");
    EXPECT_FALSE(plc_.Conectado());
    EXPECT_EQ(peer_->Recibido(), "@00KSCIO 0000003D*\r\r" + c.bytes);
  }
}

TEST_F(PLCGuionado, UnaRespuestaQueGoteaTerminaEnElPlazo) {
  // Each character of the reply within Espera of the one before, the whole
  // reply far later than a line of 9600 baud carries it.
  Abrir(
      [this](const std::string& linea) -> std::string {
        if (linea.empty()) return "";
        for (char c : std::string("@00RR00001544*\r")) {
          pty_.Escribir(std::string(1, c));
          std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        return "";
      },
      100);
  std::string mensaje;
  const long long ms = Milisegundos([&] { mensaje = Mensaje([&] { plc_.LeerCanal("0100"); }); });
  EXPECT_EQ(mensaje, "El PLC no contesta");
  // The command's 18 characters, Espera, and 131 characters, of 11 bits at
  // 9600 baud: 272 ms.
  EXPECT_GE(ms, 250);
  EXPECT_LT(ms, 800);
}

// A line that sends back every character it is sent: each command whose
// echo cannot pass for a reply says so, with what to check, instead of
// taking the command's own characters for the PLC's end code; opening the
// link says it too.
TEST_F(PLCGuionado, UnaLineaQueDevuelveLoEnviadoSeDicePorLoQueEs) {
  Abrir([](const std::string& linea) { return linea + "\r"; });
  const std::string remedio =
      "\rQuita el conector de prueba (TX unido a RX) o revisa el cable: tiene que ser el cable "
      "Host Link del autómata";
  const struct {
    const char* orden;
    std::function<void()> enviar;
    std::string eco;
  } ordenes[] = {
      {"RR", [this] { plc_.LeerCanal("0100"); }, Trama("@00RR01000001")},
      {"WR", [this] { plc_.EscribirCanal(0x100, 5); }, Trama("@00WR01000005")},
      {"KS", [this] { plc_.ForzarSet(0, "03"); }, Trama("@00KSCIO 000003")},
      {"MM",
       [this] {
         std::string m;
         plc_.LeerModelo(m);
       },
       Trama("@00MM")},
      {"SC", [this] { plc_.SetModoPLC(io::mpRun); }, Trama("@00SC03")},
  };
  for (const auto& o : ordenes) {
    SCOPED_TRACE(o.orden);
    EXPECT_EQ(Mensaje(o.enviar), "La línea devuelve lo que se envía: " + o.eco + remedio);
    EXPECT_TRUE(plc_.Conectado()) << "the link stays open, as after any refused reply";
  }
  plc_.Cerrar();
  plc_.Abrir();
  EXPECT_FALSE(plc_.Conectado());
  EXPECT_NE(plc_.FalloConexion().find(": La línea devuelve lo que se envía: " + Trama("@00SC02")),
            std::string::npos)
      << plc_.FalloConexion();
}

TEST_F(PLCGuionado, ElOtroExtremoSeCierraEnMitadDeUnaOrden) {
  Abrir(
      [this](const std::string& linea) -> std::string {
        if (linea.rfind("@00KS", 0) == 0) return Trama("@00KS00") + "\r";
        if (linea.rfind("@00RR", 0) == 0) pty_.Cerrar();  // gone before it answers
        return "";
      },
      1000);
  plc_.ForzarSet(0, "00");
  std::string mensaje;
  const long long ms = Milisegundos([&] { mensaje = Mensaje([&] { plc_.LeerCanal("0100"); }); });
  EXPECT_EQ(mensaje, io::kMensajeLineaPerdida);
  EXPECT_LT(ms, 900);  // at once, not after Espera
  EXPECT_FALSE(plc_.Conectado());
  EXPECT_EQ(DescriptoresAbiertosEn(pty_.Ruta()), 0);
  // Closing has nothing left to do; the next command asks for a connection.
  EXPECT_EQ(Mensaje([&] { plc_.Cerrar(); }), "");
  EXPECT_EQ(Mensaje([&] { plc_.LeerCanal("0100"); }), "No existe Conexión\rConecta primero");
}

TEST(TCurPLCCerrado, OrdenesSinConexion) {
  TCurPLC plc;
  std::string s;
  const std::function<void()> ordenes[] = {
      [&] { plc.ComandoPLC("RR", "01000001", s); },
      [&] { plc.LeerCanal("0100"); },
      [&] { plc.EscribirCanal(0, 0); },
      [&] { plc.ForzarSet(0, "00"); },
      [&] { plc.ForzarReset(0, "00"); },
      [&] { plc.LeerModelo(s); },
      [&] { plc.PruebaComunicacion(); },
  };
  for (const auto& orden : ordenes) {
    EXPECT_EQ(Mensaje(orden), "No existe Conexión\rConecta primero");
  }
  EXPECT_EQ(Mensaje([&] { plc.CancelarForzado(); }), "");  // closed: nothing to cancel
  plc.SetModoPLC(io::mpProgram);                           // closed: only the field
  EXPECT_EQ(plc.ModoPLC(), io::mpProgram);
}

}  // namespace
