#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "banco.h"
#include "io/Curplc.h"
#include "io/Curserie.h"
#include "io/linea_serie.h"

namespace {

using io::TCurSerie;

TEST(TCurSerie, ValoresIniciales) {
  TCurSerie serie;
  EXPECT_EQ(serie.PuertoSerie(), io::psCom2);
  EXPECT_EQ(serie.Velocidad(), io::vp9600);
  EXPECT_EQ(serie.Espera(), 100);
  EXPECT_EQ(serie.NBits(), io::nb8);
  EXPECT_EQ(serie.Paridad(), io::tpSinParidad);
  EXPECT_EQ(serie.NBitsStop(), io::bs1);
  EXPECT_FALSE(serie.Conectado());

  io::TCurPLC plc;
  EXPECT_EQ(plc.Paridad(), io::tpPar);
  EXPECT_EQ(plc.NBits(), io::nb7);
  EXPECT_EQ(plc.NBitsStop(), io::bs2);
  EXPECT_EQ(plc.Velocidad(), io::vp9600);
  EXPECT_EQ(plc.Espera(), 100);
  EXPECT_EQ(plc.PuertoSerie(), io::psCom2);
  EXPECT_EQ(plc.ModoPLC(), io::mpMonitor);
  EXPECT_FALSE(plc.Forzado());
}

TEST(TCurSerie, AjustesDeLaLineaSegunLasPropiedades) {
  const struct {
    io::TVelocidadPuerto velocidad;
    io::TParidad paridad;
    io::TNBits bits;
    io::TBitsStop stop;
    int baudios, bits_datos;
    io::ParidadLinea paridad_linea;
    int bits_stop;
  } casos[] = {
      {io::vp2400, io::tpSinParidad, io::nb5, io::bs1, 2400, 5, io::ParidadLinea::kNinguna, 1},
      {io::vp9600, io::tpPar, io::nb7, io::bs2, 9600, 7, io::ParidadLinea::kPar, 2},
      {io::vp19200, io::tpImpar, io::nb8, io::bs1, 19200, 8, io::ParidadLinea::kImpar, 1},
      {io::vp9600, io::tpMarca, io::nb6, io::bs2, 9600, 6, io::ParidadLinea::kMarca, 2},
      {io::vp9600, io::tpEspacio, io::nb8, io::bs1, 9600, 8, io::ParidadLinea::kEspacio, 1},
  };
  for (const auto& c : casos) {
    const io::AjustesLinea a = io::AjustesDe(io::psCom1, c.velocidad, c.paridad, c.bits, c.stop);
    EXPECT_EQ(a.baudios, c.baudios);
    EXPECT_EQ(a.bits_datos, c.bits_datos);
    EXPECT_EQ(a.paridad, c.paridad_linea);
    EXPECT_EQ(a.bits_stop, c.bits_stop);
  }
}

TEST(TCurSerie, NombresCOMSegunElEntorno) {
  ::unsetenv("MAQUETA_COM1");
  ::unsetenv("MAQUETA_COM4");
  EXPECT_EQ(io::RutaDispositivo(io::psCom1), "/dev/ttyS0");
  EXPECT_EQ(io::RutaDispositivo(io::pscom4), "/dev/ttyS3");
  ::setenv("MAQUETA_COM4", "/dev/ttyUSB0", 1);
  EXPECT_EQ(io::RutaDispositivo(io::pscom4), "/dev/ttyUSB0");
  ::unsetenv("MAQUETA_COM4");
}

TEST(TCurSerie, EsperaEntre0y10000) {
  const struct {
    int valor;
    bool aceptada;
  } casos[] = {{-1, false}, {0, true}, {10000, true}, {10001, false}};
  for (const auto& c : casos) {
    TCurSerie serie;
    serie.SetEspera(55);
    const std::string mensaje = Mensaje([&] { serie.SetEspera(c.valor); });
    EXPECT_EQ(mensaje, c.aceptada ? "" : "La espera debe estar entre 0 y 10000") << c.valor;
    EXPECT_EQ(serie.Espera(), c.aceptada ? c.valor : 55);
  }
}

TEST(TCurSerie, OperacionesConElPuertoCerrado) {
  TCurSerie serie;
  std::string s;
  const std::function<void()> operaciones[] = {
      [&] { serie.EscribirCadena("X"); },
      [&] { serie.Enviar("X"); },
      [&] { serie.LeerCadena(s); },
      [&] { serie.Recibir(s); },
  };
  for (const auto& op : operaciones) {
    EXPECT_EQ(Mensaje(op), "No existe Conexión\rConecta primero");
  }
}

TEST(TCurSerie, DispositivoQueNoExiste) {
  ::setenv("MAQUETA_COM3", "/dev/no-existe-este-puerto", 1);
  TCurSerie serie;
  serie.SetPuertoSerie(io::psCom3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Mensaje([&] { serie.Abrir(); }), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(serie.Conectado());
  ::unsetenv("MAQUETA_COM3");
}

// A port that does not open says why, with what to do about it: a port
// that is not there, one the user may not open (not in the dialout group),
// one another program holds.
class AperturaDenegada : public io::LlamadasTermios {
 public:
  int Abrir(const std::string&, int) override {
    errno = EACCES;
    return -1;
  }
};

TEST(LineaTermios, UnPuertoQueNoAbreDicePorQue) {
  ExtremoPty pty;
  io::LineaTermios ocupante;
  io::AjustesLinea ajustes;
  ajustes.dispositivo = pty.Ruta();
  ocupante.Abrir(ajustes);
  const struct {
    std::string dispositivo;
    std::function<std::unique_ptr<io::LlamadasTermios>()> llamadas;
    std::vector<std::string> contiene;
  } casos[] = {
      {"/dev/no-existe-este-puerto",
       [] { return nullptr; },
       {"/dev/no-existe-este-puerto", "no existe"}},
      {pty.Ruta(),
       [] { return std::make_unique<AperturaDenegada>(); },
       {pty.Ruta(), "permiso denegado", "grupo dialout", "sudo adduser $USER dialout",
        "vuelve a iniciar la sesión"}},
      {pty.Ruta(), [] { return nullptr; }, {pty.Ruta(), "otro programa está usando el puerto"}},
      {"/dev/null", [] { return nullptr; }, {"/dev/null", "no es un puerto serie"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dispositivo);
    io::LineaTermios linea(c.llamadas());
    ajustes.dispositivo = c.dispositivo;
    const std::string mensaje = Mensaje([&] { linea.Abrir(ajustes); });
    for (const std::string& parte : c.contiene) {
      EXPECT_NE(mensaje.find(parte), std::string::npos) << mensaje << " lacks " << parte;
    }
  }
}

// TCurSerie never raises on Abrir, but keeps the reason for the caller.
TEST(TCurSerie, ElMotivoDeNoAbrirQuedaHastaLaSiguienteApertura) {
  ExtremoPty pty;
  ::setenv("MAQUETA_COM3", "/dev/no-existe-este-puerto", 1);
  TCurSerie serie;
  serie.SetPuertoSerie(io::psCom3);
  serie.Abrir();
  EXPECT_FALSE(serie.Conectado());
  EXPECT_NE(serie.FalloApertura().find("no existe"), std::string::npos) << serie.FalloApertura();
  ::setenv("MAQUETA_COM3", pty.Ruta().c_str(), 1);
  serie.Abrir();
  EXPECT_TRUE(serie.Conectado());
  EXPECT_EQ(serie.FalloApertura(), "");
  ::unsetenv("MAQUETA_COM3");
}

TEST(TCurSerie, UnDispositivoQueNoEsUnPuertoSerie) {
  ::setenv("MAQUETA_COM3", "/dev/null", 1);
  TCurSerie serie;
  serie.SetPuertoSerie(io::psCom3);
  serie.Abrir();
  EXPECT_FALSE(serie.Conectado());
  ::unsetenv("MAQUETA_COM3");
}

class Serie : public ConEmulador {
 protected:
  // COM2 open on the emulator's pseudo-terminal with `espera` ms.
  void Abrir(int espera = 50) {
    serie_.SetEspera(espera);
    serie_.Abrir();
    ASSERT_TRUE(serie_.Conectado());
  }
  std::string Recibir() {
    std::string s = "sin tocar";
    serie_.Recibir(s);
    return s;
  }
  TCurSerie serie_;
};

TEST_F(Serie, PropiedadesNoCambianConElPuertoAbierto) {
  Abrir();
  const struct {
    std::function<void()> escribir;
    const char* mensaje;
  } casos[] = {
      {[&] { serie_.SetParidad(io::tpSinParidad); }, "CONECTADO: No es posible cambiar paridad"},
      {[&] { serie_.SetNBits(io::nb8); }, "CONECTADO: No es posible cambiar nº de bits"},
      {[&] { serie_.SetNBitsStop(io::bs1); }, "CONECTADO: No es posible cambiar bits de Stop"},
      {[&] { serie_.SetPuertoSerie(io::psCom2); },
       "Puerto conectado\rNo es posible cambiar\rde puerto"},
      {[&] { serie_.SetVelocidad(io::vp9600); },
       "Puerto conectado\rNo es posible cambiar\rla velocidad actual"},
      {[&] { serie_.SetEspera(50); }, "Puerto conectado\rNo es posible cambiar\rla espera actual"},
      // The open test comes before the range test.
      {[&] { serie_.SetEspera(-1); }, "Puerto conectado\rNo es posible cambiar\rla espera actual"},
  };
  for (const auto& c : casos) EXPECT_EQ(Mensaje(c.escribir), c.mensaje);
  EXPECT_EQ(serie_.Espera(), 50);
  EXPECT_TRUE(serie_.Conectado());
}

TEST_F(Serie, AbrirOtraVezNoHaceNada) {
  Abrir();
  ::setenv("MAQUETA_COM2", "/dev/no-existe-este-puerto", 1);
  serie_.Abrir();
  EXPECT_TRUE(serie_.Conectado());
  serie_.Enviar("X");
  EXPECT_TRUE(emulador_.EsperarRecibido(2, 2000));
  EXPECT_EQ(emulador_.Recibido(), "X\r");
}

TEST_F(Serie, CerrarYVolverAAbrir) {
  Abrir();
  serie_.Cerrar();
  EXPECT_FALSE(serie_.Conectado());
  serie_.Abrir();
  EXPECT_TRUE(serie_.Conectado());
}

TEST_F(Serie, UnPuertoQueOtroProcesoTiene) {
  int listo[2], soltar[2];  // child -> parent, parent -> child
  ASSERT_EQ(::pipe(listo), 0);
  ASSERT_EQ(::pipe(soltar), 0);
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    // The child holds COM2 until the parent closes `soltar`.
    ::close(listo[0]);
    ::close(soltar[1]);
    TCurSerie otro;
    otro.Abrir();
    const char c = otro.Conectado() ? 'S' : 'N';
    if (::write(listo[1], &c, 1) != 1) ::_exit(2);
    char nada;
    while (::read(soltar[0], &nada, 1) > 0) {
    }
    otro.Cerrar();
    ::_exit(0);
  }
  ::close(listo[1]);
  ::close(soltar[0]);
  char c = 0;
  ASSERT_EQ(::read(listo[0], &c, 1), 1);
  ASSERT_EQ(c, 'S');
  serie_.Abrir();
  EXPECT_FALSE(serie_.Conectado());
  ::close(soltar[1]);
  ::close(listo[0]);
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  serie_.Abrir();  // free again once the other process let it go
  EXPECT_TRUE(serie_.Conectado());
}

TEST_F(Serie, EnviarAnadeUnRetornoDeCarro) {
  Abrir();
  serie_.Enviar("X");
  serie_.EscribirCadena("");
  serie_.EscribirCadena("YZ");
  EXPECT_TRUE(emulador_.EsperarRecibido(4, 2000));
  EXPECT_EQ(emulador_.Recibido(), "X\rYZ");
}

TEST_F(Serie, RecibirUnaLinea) {
  const std::string larga(io::kLongitudMaximaLinea - 1, 'x');
  const struct {
    std::string llega;
    std::string linea;
  } casos[] = {
      {"AB\r", "AB"},
      {"AB\n\r", "AB\n"},
      {std::string("A\0B\r", 4), std::string("A\0B", 3)},
      {"\r", ""},
      {"AB", ""},  // cut: the time-out throws the start away
      {larga + "\r", larga},
      {larga + "yy\r", ""},  // over the bound: noise, not a line
  };
  Abrir();
  for (const auto& c : casos) {
    emulador_.EnviarCrudo(c.llega);
    EXPECT_EQ(Recibir(), c.linea) << c.llega.size();
    // Whatever the bound left behind, then silence.
    for (int lineas = 0; !Recibir().empty(); ++lineas) ASSERT_LT(lineas, 4);
  }
}

TEST_F(Serie, UnaLineaCortadaEsperaLoQueDiceEspera) {
  Abrir(80);
  emulador_.EnviarCrudo("AB");
  const auto antes = std::chrono::steady_clock::now();
  EXPECT_EQ(Recibir(), "");
  EXPECT_GE(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(80));
}

TEST_F(Serie, EsperaCeroLeeSoloLoQueYaHaLlegado) {
  Abrir(0);
  std::string c;
  serie_.LeerCadena(c);
  EXPECT_EQ(c, "");
  EXPECT_EQ(Recibir(), "");

  // Spins with no wait at all until the bytes come; two seconds at most.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const auto antes_del_limite = [&] { return std::chrono::steady_clock::now() < limite; };
  emulador_.EnviarCrudo("XY");
  do {
    serie_.LeerCadena(c);
  } while (c.empty() && antes_del_limite());
  EXPECT_EQ(c, "X");
  EXPECT_EQ(Recibir(), "");  // "Y" has come but no CR: nothing

  emulador_.EnviarCrudo("LINEA\r");
  std::string linea;
  do {
    linea = Recibir();
  } while (linea.empty() && antes_del_limite());
  EXPECT_EQ(linea, "LINEA");
}

TEST(TCurSerieSinOtroExtremo, ElDispositivoDesapareceConElPuertoAbierto) {
  auto emulador = std::make_unique<plc::EmuladorPLC>();
  const std::string ruta = emulador->RutaEsclavo();
  ::setenv("MAQUETA_COM2", ruta.c_str(), 1);
  TCurSerie serie;
  serie.SetEspera(50);
  serie.Abrir();
  ASSERT_TRUE(serie.Conectado());
  emulador.reset();
  std::string s;
  // One clear message; the device is released at once.
  EXPECT_EQ(Mensaje([&] { serie.LeerCadena(s); }), io::kMensajeLineaPerdida);
  EXPECT_FALSE(serie.Conectado());
  EXPECT_EQ(DescriptoresAbiertosEn(ruta), 0);
  EXPECT_EQ(Mensaje([&] { serie.Enviar("X"); }), "No existe Conexión\rConecta primero");
  serie.Cerrar();
  EXPECT_FALSE(serie.Conectado());
  ::unsetenv("MAQUETA_COM2");
}

// COM2 on a pseudo-terminal whose other end the test works by hand.
class SerieEnPty : public ConPty {
 protected:
  void Abrir(int espera) {
    serie_.SetEspera(espera);
    serie_.Abrir();
    ASSERT_TRUE(serie_.Conectado());
  }
  TCurSerie serie_;
};

TEST_F(SerieEnPty, EscribirSinSitioEsperaComoMuchoEspera) {
  ASSERT_GT(pty_.Llenar(), 0u);  // nobody reads the other end
  Abrir(100);
  std::string mensaje;
  long long ms = 0;
  const bool termino = TerminaEn(
      3000, [&] { ms = Milisegundos([&] { mensaje = Mensaje([&] { serie_.Enviar("X"); }); }); },
      [&] { pty_.Leer(4096, 10); });
  ASSERT_TRUE(termino) << "the write did not give up";
  EXPECT_EQ(mensaje, "No se pudo enviar");
  EXPECT_GE(ms, 100);
  EXPECT_LT(ms, 1500);
  EXPECT_TRUE(serie_.Conectado());
}

TEST_F(SerieEnPty, CerrarDescartaLoQueNoHaSalido) {
  const std::size_t pendiente = pty_.Llenar();
  ASSERT_GT(pendiente, 8192u);
  Abrir(100);
  serie_.Cerrar();
  // What the other end still gets is what had already reached it, not the
  // output waiting in the driver.
  EXPECT_LT(pty_.LeerHastaSilencio().size(), pendiente);
}

TEST_F(SerieEnPty, UnaLineaQueGoteaTerminaEnElPlazo) {
  Abrir(100);
  // One character every 40 ms, never a CR: each comes within Espera, the
  // line never ends.
  std::atomic<bool> parar = false;
  std::thread goteo([&] {
    for (int i = 0; i < 1000 && !parar; ++i) {
      pty_.Escribir("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  std::string linea = "sin tocar";
  const long long ms = Milisegundos([&] { serie_.Recibir(linea); });
  parar = true;
  goteo.join();
  EXPECT_EQ(linea, "");
  // Espera plus 257 characters of 10 bits at 9600 baud: 368 ms.
  EXPECT_GE(ms, 300);
  EXPECT_LT(ms, 1500);
}

TEST_F(SerieEnPty, SeDesenchufaElAdaptadorMientrasEspera) {
  const int antes = DescriptoresAbiertosEn(pty_.Ruta());
  Abrir(2000);
  std::string linea = "sin tocar";
  std::atomic<bool> colgada = false;
  std::thread desenchufar([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    colgada = pty_.Colgar();
  });
  std::string mensaje;
  const long long ms = Milisegundos([&] { mensaje = Mensaje([&] { serie_.Recibir(linea); }); });
  desenchufar.join();
  if (!colgada) GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN";
  EXPECT_EQ(mensaje, io::kMensajeLineaPerdida);
  EXPECT_LT(ms, 1000);  // at once, not after Espera
  EXPECT_FALSE(serie_.Conectado());
  EXPECT_EQ(DescriptoresAbiertosEn(pty_.Ruta()), antes);

  // Plugged back in, the same name opens again.
  pty_.QuitarExclusividad();
  serie_.Abrir();
  EXPECT_TRUE(serie_.Conectado());
}

// Records what LineaTermios asks of the terminal on a real pseudo-terminal;
// the settings and the modem lines are only recorded (a pseudo-terminal
// takes neither).
class LlamadasGrabadas : public io::LlamadasTermios {
 public:
  int PonerAtributos(int, const termios& atributos) override {
    puestos.push_back(atributos);
    return 0;
  }
  int Ioctl(int fd, unsigned long peticion, void* argumento) override {
    if (peticion != TIOCMBIC) return io::LlamadasTermios::Ioctl(fd, peticion, argumento);
    lineas_apagadas.push_back(*static_cast<int*>(argumento));
    return 0;
  }
  int Vaciar(int fd, int cola) override {
    vaciados.push_back(cola);
    return io::LlamadasTermios::Vaciar(fd, cola);
  }
  std::vector<termios> puestos;
  std::vector<int> lineas_apagadas;
  std::vector<int> vaciados;
};

TEST_F(SerieEnPty, BanderasDeTermiosParaCadaAjuste) {
  constexpr tcflag_t kFormato = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  const struct {
    io::TVelocidadPuerto velocidad;
    io::TParidad paridad;
    io::TNBits bits;
    io::TBitsStop stop;
    speed_t baudios;
    tcflag_t formato;
  } casos[] = {
      {io::vp9600, io::tpPar, io::nb7, io::bs2, B9600, CS7 | PARENB | CSTOPB},  // Host Link
      {io::vp2400, io::tpSinParidad, io::nb8, io::bs1, B2400, CS8},
      {io::vp19200, io::tpImpar, io::nb7, io::bs1, B19200, CS7 | PARENB | PARODD},
      {io::vp9600, io::tpMarca, io::nb6, io::bs2, B9600, CS6 | PARENB | PARODD | CMSPAR | CSTOPB},
      {io::vp9600, io::tpEspacio, io::nb5, io::bs1, B9600, CS5 | PARENB | CMSPAR},
      {io::vp19200, io::tpPar, io::nb8, io::bs1, B19200, CS8 | PARENB},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.paridad << " " << c.bits << " " << c.stop);
    auto grabadas = std::make_unique<LlamadasGrabadas>();
    LlamadasGrabadas& g = *grabadas;
    TCurSerie serie(std::make_unique<io::LineaTermios>(std::move(grabadas)));
    serie.SetVelocidad(c.velocidad);
    serie.SetParidad(c.paridad);
    serie.SetNBits(c.bits);
    serie.SetNBitsStop(c.stop);
    serie.Abrir();
    ASSERT_TRUE(serie.Conectado());
    ASSERT_EQ(g.puestos.size(), 1u);
    const termios& t = g.puestos[0];
    EXPECT_EQ(t.c_cflag & kFormato, c.formato);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), CLOCAL | CREAD);  // no flow control
    EXPECT_EQ(::cfgetispeed(&t), c.baudios);
    EXPECT_EQ(::cfgetospeed(&t), c.baudios);
    // Raw: bytes pass unchanged, no software flow control, no parity check
    // or stripping, no echo.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | IGNCR | INLCR), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(g.lineas_apagadas, std::vector<int>{TIOCM_DTR | TIOCM_RTS});
    // Input dropped on request, output dropped at close.
    serie.Descartar();
    serie.Cerrar();
    EXPECT_EQ(g.vaciados, (std::vector<int>{TCIFLUSH, TCOFLUSH}));
  }
}

TEST_F(SerieEnPty, ElPuertoDeOtroProgramaQuedaComoEstaba) {
  // Another program holds the line: exclusive, and locked as serial
  // programs lock it.
  const int otro = ::open(pty_.Ruta().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(otro, 0);
  ASSERT_EQ(::ioctl(otro, TIOCEXCL), 0);
  ASSERT_EQ(::flock(otro, LOCK_EX | LOCK_NB), 0);
  serie_.Abrir();
  EXPECT_FALSE(serie_.Conectado());
  int exclusiva = 0;
  EXPECT_EQ(::ioctl(otro, TIOCGEXCL, &exclusiva), 0);
  EXPECT_EQ(exclusiva, 1) << "its exclusive flag was cleared";
  ::close(otro);
}

}  // namespace
