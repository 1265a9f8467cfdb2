// The PLC slot over Modbus: the PLC button's steps with Modbus TCP and RTU,
// the server's coils driving the rig and the detectors following it, as
// libmodbus's own client sees them over loopback TCP and over a
// pseudo-terminal; errors as values (the PLC silent for too long, the line
// or the listening socket lost); the protocol swapped only while no PLC link is open; and the
// "[DIRECCIÓN:]PUERTO" of the command line.
#include "link/modbus.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "comun.h"
#include "io/error.h"
#include "link/panel.h"
#include "tests/apoyo/cliente_modbus.h"

namespace {

using Cliente = prueba::ClienteModbus;
using enlace::AjustesModbus;
using enlace::Protocolo;
using prueba::Pty;

// Bits as a Modbus word: bit k = element k.
template <std::size_t N>
std::uint16_t Palabra(const std::array<bool, N>& bits) {
  std::uint16_t p = 0;
  for (std::size_t k = 0; k < N; ++k) p |= bits[k] ? (1u << k) : 0u;
  return p;
}

class ModoModbus : public prueba::Enlace {
 protected:
  ~ModoModbus() override {
    if (habia_com3_) {
      ::setenv("MAQUETA_COM3", com3_.c_str(), 1);
    } else {
      ::unsetenv("MAQUETA_COM3");
    }
  }

  void Elegir(const AjustesModbus& a) { enlace->ModosConexion().PonerAjustesModbus(a); }
  AjustesModbus Ajustes() const { return enlace->Modbus().Ajustes(); }
  // Modbus TCP on 127.0.0.1 and a port the system picks.
  AjustesModbus Tcp(int sin_peticiones_ms = 0) const {
    AjustesModbus a = Ajustes();
    a.protocolo = Protocolo::kModbusTcp;
    a.puerto = 0;
    a.sin_peticiones_ms = sin_peticiones_ms;
    return a;
  }

  // Presses the PLC button with the protocol chosen and waits for its end;
  // the error it ended with, if any.
  std::optional<std::string> PulsarPLC() {
    bool hecho = false;
    std::optional<std::string> error;
    enlace->ModosConexion().BotonSerieClick([&](enlace::VistaModo v, std::optional<std::string> e) {
      vista = std::move(v);
      error = std::move(e);
      hecho = true;
    });
    EXPECT_TRUE(prueba::Esperar([&] { return hecho; })) << "the connection never ended";
    return error;
  }
  void ConectarTcp(int sin_peticiones_ms = 0) {
    Elegir(Tcp(sin_peticiones_ms));
    const std::optional<std::string> error = PulsarPLC();
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(e.ModoSerie);
    puerto = enlace->Modbus().PuertoEscucha();
    ASSERT_GT(puerto, 0);
  }
  // The serial port COM3 on a pseudo-terminal.
  void Com3En(const Pty& pty) {
    if (const char* com3 = ::getenv("MAQUETA_COM3")) {
      habia_com3_ = true;
      com3_ = com3;
    }
    ::setenv("MAQUETA_COM3", pty.nombre.c_str(), 1);
    enlace->PLC().SetPuertoSerie(io::psCom3);
  }

  // Runs cycles until `condicion` holds, at most `maximo`; a cycle that
  // ends in an error fails the test.
  bool Hasta(const std::function<bool()>& condicion, int maximo = 400) {
    for (int i = 0; i < maximo; ++i) {
      if (condicion()) return true;
      const enlace::ResultadoCiclo r = Ciclo();
      EXPECT_FALSE(r.error) << *r.error;
      if (r.error) return false;
    }
    return condicion();
  }
  bool Quieto() {
    const auto antes = e.Posiciones;
    Ciclo();
    Ciclo();
    return e.Posiciones == antes;
  }
  // The rig at rest in place 1 of manual mode: A at 160, D0 on.
  void Reposo() {
    ASSERT_TRUE(Hasta([&] { return e.Posiciones[sim::A] == 160 && Quieto(); }));
    ASSERT_TRUE(e.DetectoresPublicados[0]);
  }
  // Whether a new client can connect to the port served before.
  bool Escucha() const { return Cliente::Tcp(puerto).Conectado(); }

  enlace::VistaModo vista;
  int puerto = 0;

 private:
  bool habia_com3_ = false;
  std::string com3_;
};

TEST_F(ModoModbus, EnteringTcpServesAndShowsWhereLeavingStopsIt) {
  ASSERT_NO_FATAL_FAILURE(Reposo());
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  EXPECT_TRUE(e.ModoSerie);
  EXPECT_FALSE(e.ModoManual);
  EXPECT_EQ(vista.modelo, "Modelo: Modbus TCP");
  EXPECT_EQ(vista.estado, "Estado: 127.0.0.1:" + std::to_string(puerto));
  EXPECT_EQ(vista.puerto, "TCP " + std::to_string(puerto));
  EXPECT_EQ(vista.puerto_activo, true);
  EXPECT_EQ(vista.demo, false);
  EXPECT_EQ(vista.rotulos, enlace::RotulosModbus());

  auto cliente = Cliente::Tcp(puerto);
  ASSERT_TRUE(cliente.Conectado());
  EXPECT_EQ(cliente.Discretas(), e.DetectoresPublicados) << "the first read finds the rig";

  enlace->ModosConexion().BotonManualClick();
  EXPECT_TRUE(e.ModoManual);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_FALSE(enlace->Modbus().Sirviendo());
  EXPECT_FALSE(Escucha()) << "the server stopped with the mode";
  EXPECT_EQ(e.Salidas, (std::array<bool, 10>{0, 1, 0, 1, 1, 0, 1, 0, 0, 0})) << "ira1";
  enlace->Hilo().Vaciar();
  EXPECT_EQ(Recibido(), "") << "nothing went to the Host Link line";
}

TEST_F(ModoModbus, TheClientMovesAAndReadsTheDetectorsFollowingTheRig) {
  ASSERT_NO_FATAL_FAILURE(Reposo());
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  auto cliente = Cliente::Tcp(puerto);
  ASSERT_TRUE(cliente.Conectado());

  // By coils: S0 takes A to 0, where D1 is. The very next cycle has it:
  // nothing waits for an exchange.
  ASSERT_TRUE(cliente.PonerBobina(0, true));
  const enlace::ResultadoCiclo r = Ciclo();
  ASSERT_TRUE(r.salidas_cambiadas);
  ASSERT_TRUE(r.colores_salidas);
  EXPECT_EQ((*r.colores_salidas)[0], sim::clRed) << "output captions red, as for a PLC";
  EXPECT_EQ((*r.colores_salidas)[1], sim::cl3DLight);
  ASSERT_TRUE(Hasta([&] { return e.Posiciones[sim::A] == 0 && Quieto(); }));
  EXPECT_TRUE(e.DetectoresPublicados[1]);
  EXPECT_FALSE(e.DetectoresPublicados[0]);
  EXPECT_EQ(cliente.Discretas(), e.DetectoresPublicados);
  EXPECT_EQ(cliente.RegistroEntrada(), Palabra(e.DetectoresPublicados));

  // By the holding register: S1 alone takes A back to 160; the coils are
  // the same outputs.
  ASSERT_TRUE(cliente.PonerRegistro(0x0002));
  EXPECT_EQ(cliente.Bobinas(), (std::array<bool, 10>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(Hasta([&] { return e.Posiciones[sim::A] == 160 && Quieto(); }));
  EXPECT_TRUE(e.DetectoresPublicados[0]);
  EXPECT_EQ(cliente.Discretas(), e.DetectoresPublicados);
  EXPECT_EQ(cliente.RegistroEntrada(), Palabra(e.DetectoresPublicados));
}

// A Modbus PLC reads the operator panel's inputs from discrete input 16
// and input register 1, in the panel's order, and lights its lamps through
// coils 16 and on; the PLC bits the controls are wired to mean nothing
// here, and no forced bit goes anywhere.
TEST_F(ModoModbus, ThePanelsInputsAndLampsAreInTheMapFromAddress16) {
  enlace::PanelOperador panel(enlace->PLC(), enlace->Modbus(), e);
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  panel.EnviarTodo();  // as the session does once the link is open
  auto cliente = Cliente::Tcp(puerto);
  ASSERT_TRUE(cliente.Conectado());
  // marcha (NO), paro (NC), emergencia (mushroom, NC), selector.
  const auto entradas = [&] {
    std::uint8_t bits[4] = {};
    std::uint16_t registro = 0xFFFF;
    EXPECT_EQ(modbus_read_input_bits(*cliente, 16, 4, bits), 4);
    EXPECT_EQ(modbus_read_input_registers(*cliente, 1, 1, &registro), 1);
    const std::uint16_t palabra = bits[0] | bits[1] << 1 | bits[2] << 2 | bits[3] << 3;
    EXPECT_EQ(palabra, registro) << "las entradas discretas y el registro no coinciden";
    return registro;
  };
  EXPECT_EQ(entradas(), 0b0110) << "paro and the mushroom read 1 at rest, before any press";
  panel.Accionar(0, true);
  EXPECT_EQ(entradas(), 0b0111) << "marcha pressed";
  panel.Accionar(0, false);
  panel.Accionar(1, true);
  EXPECT_EQ(entradas(), 0b0100) << "paro pressed";
  panel.Accionar(1, false);
  panel.Accionar(2, true);
  panel.Accionar(2, false);  // a mushroom stays in
  panel.Accionar(3, true);
  EXPECT_EQ(entradas(), 0b1010) << "emergency stop in, selector in 1";

  // The six lamps are coils 16 to 21: the first and the last lit.
  ASSERT_TRUE(cliente.PonerBobina(16, true));
  ASSERT_TRUE(cliente.PonerBobina(21, true));
  for (std::size_t i = 4; i < 10; ++i) {
    EXPECT_EQ(panel.Encendido(i), i == 4 || i == 9) << panel.Mandos()[i].nombre;
  }
  EXPECT_EQ(modbus_write_register(*cliente, 1, 0x0002), 1);
  for (std::size_t i = 4; i < 10; ++i) EXPECT_EQ(panel.Encendido(i), i == 5) << i;
  EXPECT_EQ(cliente.Bobinas(), (std::array<bool, 10>{})) << "the rig's outputs did not move";

  // A new panel is in the map at once, its inputs in their new order.
  panel.PonerMandos({{enlace::TipoMando::kPiloto, 100, 10, "", "luz"},
                     {enlace::TipoMando::kPulsadorNC, 10, 5, "", "paro"},
                     {enlace::TipoMando::kPulsador, 10, 4, "", "marcha"}});
  EXPECT_EQ(entradas() & 0b11, 0b01);
  ASSERT_TRUE(cliente.PonerBobina(16, true));
  EXPECT_TRUE(panel.Encendido(0)) << "the first lamp is coil 16 whatever its place";
  EXPECT_EQ(enlace::DireccionModbus(panel.Mandos(), 2), 17);

  // Out of Modbus mode the lamps go out.
  enlace->ModosConexion().BotonManualClick();
  EXPECT_FALSE(panel.Encendido(0));
}

TEST_F(ModoModbus, AddressesOutsideTheMapGetException02AndTheRigGoesOn) {
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  auto cliente = Cliente::Tcp(puerto);
  ASSERT_TRUE(cliente.Conectado());
  std::uint8_t bits[16];
  std::uint16_t palabras[2];
  const struct {
    const char* que;
    std::function<int(modbus_t*)> peticion;
  } casos[] = {
      {"coil 10", [&](modbus_t* c) { return modbus_read_bits(c, 10, 1, bits); }},
      {"coils 0-10", [&](modbus_t* c) { return modbus_read_bits(c, 0, 11, bits); }},
      {"discrete input 8", [&](modbus_t* c) { return modbus_read_input_bits(c, 8, 1, bits); }},
      {"coils 15-16", [&](modbus_t* c) { return modbus_read_bits(c, 15, 2, bits); }},
      {"discrete input 32", [&](modbus_t* c) { return modbus_read_input_bits(c, 32, 1, bits); }},
      {"holding register 2", [&](modbus_t* c) { return modbus_read_registers(c, 2, 1, palabras); }},
      {"input registers 1-2",
       [&](modbus_t* c) { return modbus_read_input_registers(c, 1, 2, palabras); }},
      {"write coil 10", [&](modbus_t* c) { return modbus_write_bit(c, 10, 1); }},
      {"write coil 32", [&](modbus_t* c) { return modbus_write_bit(c, 32, 1); }},
      {"write register 2", [&](modbus_t* c) { return modbus_write_register(c, 2, 1); }},
  };
  for (const auto& caso : casos) {
    errno = 0;
    EXPECT_EQ(caso.peticion(*cliente), -1) << caso.que;
    EXPECT_EQ(errno, EMBXILADD) << caso.que << ": " << modbus_strerror(errno);
  }
  EXPECT_EQ(enlace->Modbus().Servidor()->Salidas(), (std::array<bool, 10>{})) << "nothing written";
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Ciclo().error);
  EXPECT_TRUE(e.ModoSerie);
}

TEST_F(ModoModbus, AClientThatVanishesAndComesBackFindsTheRigRunning) {
  ASSERT_NO_FATAL_FAILURE(Reposo());
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  {
    auto primero = Cliente::Tcp(puerto);
    ASSERT_TRUE(primero.Conectado());
    ASSERT_TRUE(primero.PonerBobina(0, true));
    // Half a request, then gone.
    const std::uint8_t mitad[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x05};
    ASSERT_EQ(::send(modbus_get_socket(*primero), mitad, sizeof mitad, MSG_NOSIGNAL),
              static_cast<ssize_t>(sizeof mitad));
  }
  // The rig goes on from what it was told, with nobody there.
  ASSERT_TRUE(Hasta([&] { return e.Posiciones[sim::A] == 0 && Quieto(); }));
  EXPECT_TRUE(e.ModoSerie);
  ASSERT_TRUE(prueba::Esperar([&] { return enlace->Modbus().Servidor()->Estado().clientes == 0; }));

  auto segundo = Cliente::Tcp(puerto);
  ASSERT_TRUE(segundo.Conectado());
  EXPECT_EQ(segundo.Bobinas(), (std::array<bool, 10>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(segundo.Discretas(), e.DetectoresPublicados);
  EXPECT_TRUE(e.DetectoresPublicados[1]);
  ASSERT_TRUE(segundo.PonerBobina(0, false));
  ASSERT_TRUE(segundo.PonerBobina(1, true));
  EXPECT_TRUE(Hasta([&] { return e.Posiciones[sim::A] == 160 && Quieto(); }));
  EXPECT_EQ(segundo.Discretas(), e.DetectoresPublicados);
}

// The time-out for a silent PLC: off by default; set, requests keep it
// away, and silence beyond it is an error of the cycle, handed out once.
TEST_F(ModoModbus, SilenceLongerThanTheTimeOutIsAnErrorOnce) {
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  QThread::msleep(300);
  EXPECT_FALSE(Ciclo().error) << "off by default";
  enlace->ModosConexion().BotonManualClick();

  ASSERT_NO_FATAL_FAILURE(ConectarTcp(200));
  auto cliente = Cliente::Tcp(puerto);
  ASSERT_TRUE(cliente.Conectado());
  QElapsedTimer reloj;
  reloj.start();
  while (reloj.elapsed() < 500) {
    ASSERT_TRUE(cliente.Discretas());
    ASSERT_FALSE(Ciclo().error) << "a PLC that polls is never late";
    QThread::msleep(20);
  }
  std::optional<std::string> error;
  reloj.restart();
  while (!error && reloj.elapsed() < 3000) {
    error = Ciclo().error;
    QThread::msleep(10);
  }
  ASSERT_TRUE(error) << "silence never noticed";
  EXPECT_GE(reloj.elapsed(), 150);
  EXPECT_EQ(*error, "El autómata no ha enviado ninguna petición Modbus en 0,2 s");
  EXPECT_FALSE(Ciclo().error) << "handed out once";

  const enlace::VistaModo v = enlace->ModosConexion().FallaEnCiclo();
  EXPECT_TRUE(v.manual_pulsado);
  EXPECT_TRUE(e.ModoManual);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_FALSE(Escucha());
}

// The listening socket failing under the server (here shut down behind
// its back) is an error of the cycle, handed out once, like a lost line.
TEST_F(ModoModbus, ALostListeningSocketIsAnErrorOfTheCycleOnce) {
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  int escucha = -1;
  for (int fd = 0; fd < 1024 && escucha < 0; ++fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    int escuchando = 0;
    socklen_t m = sizeof escuchando;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 && a.sin_family == AF_INET &&
        ntohs(a.sin_port) == puerto &&
        ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &escuchando, &m) == 0 && escuchando == 1) {
      escucha = fd;
    }
  }
  ASSERT_GE(escucha, 0) << "the listening socket was not found";
  ASSERT_EQ(::shutdown(escucha, SHUT_RDWR), 0);
  std::optional<std::string> error;
  for (int i = 0; i < 300 && !error; ++i) {
    error = Ciclo().error;
    QThread::msleep(10);
  }
  ASSERT_TRUE(error) << "never noticed";
  EXPECT_EQ(*error, "El servidor Modbus TCP se detuvo (Invalid argument)");
  EXPECT_FALSE(Ciclo().error) << "handed out once";
  enlace->ModosConexion().FallaEnCiclo();
  EXPECT_FALSE(enlace->Modbus().Sirviendo());
  EXPECT_TRUE(e.ModoManual);
}

// The idle time-out of the settings is the server's: a client that says
// nothing for longer loses its connection, and the rig goes on.
TEST_F(ModoModbus, AClientSilentForTheIdleTimeOutIsClosed) {
  AjustesModbus a = Tcp();
  a.inactividad_ms = 150;
  Elegir(a);
  const std::optional<std::string> error = PulsarPLC();
  ASSERT_FALSE(error) << *error;
  auto cliente = Cliente::Tcp(enlace->Modbus().PuertoEscucha());
  ASSERT_TRUE(cliente.Discretas());
  ASSERT_TRUE(prueba::Esperar([&] { return enlace->Modbus().Servidor()->Estado().clientes == 0; }));
  EXPECT_FALSE(cliente.Discretas()) << "closed by the server";
  EXPECT_FALSE(Ciclo().error);
  EXPECT_TRUE(e.ModoSerie);
}

TEST_F(ModoModbus, ABusyPortLeavesThePreviousModeUntouched) {
  io::OpcionesModbusTcp otro;
  otro.puerto = 0;
  io::ServidorModbusTcp ocupante(otro);
  AjustesModbus a = Tcp();
  a.puerto = ocupante.Puerto();
  const std::string ocupado = "El puerto " + std::to_string(a.puerto) + " ya está en uso";

  Elegir(a);
  EXPECT_EQ(PulsarPLC(), ocupado);
  EXPECT_TRUE(e.ModoManual);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_FALSE(enlace->Modbus().Sirviendo());
  EXPECT_FALSE(vista.modelo);
  EXPECT_FALSE(vista.estado);
  EXPECT_FALSE(vista.puerto) << "the port button keeps its caption";
  EXPECT_FALSE(vista.puerto_activo);
  EXPECT_FALSE(vista.demo);
  EXPECT_TRUE(vista.manual_pulsado);
  EXPECT_FALSE(enlace->ModosConexion().Conectando());

  // From board mode: the board stays in charge and is not set idle.
  ASSERT_NO_FATAL_FAILURE(ConectarInves());
  enlace->Hilo().Vaciar();
  const std::size_t escrituras = registros->Escrituras().size();
  EXPECT_EQ(PulsarPLC(), ocupado);
  enlace->Hilo().Vaciar();
  EXPECT_TRUE(e.ModoInves);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_FALSE(vista.manual_pulsado);
  EXPECT_EQ(vista.rotulos->titulo_entradas, "Salidas Inves");
  EXPECT_TRUE(Placa().Activa());
  for (std::size_t i = escrituras; i < registros->Escrituras().size(); ++i) {
    EXPECT_NE(registros->Escrituras()[i].direccion, 0x378) << "no board output written";
  }
}

TEST_F(ModoModbus, FromBoardModeTheBoardIsSetIdleOnceTheServerRuns) {
  ASSERT_NO_FATAL_FAILURE(ConectarInves());
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  EXPECT_FALSE(e.ModoInves);
  EXPECT_FALSE(Placa().Activa());
  enlace->Hilo().Vaciar();
  const auto w = registros->Escrituras();
  ASSERT_GE(w.size(), 5u);
  // InicializarInves ends with the control register at its idle value.
  EXPECT_EQ(w.back().direccion, 0x37A);
  EXPECT_EQ(w.back().valor, 0x0C);
  EXPECT_EQ(vista.rotulos->titulo_entradas, "Entr. Modbus");
}

TEST_F(ModoModbus, TheProtocolChangesOnlyWhileNoPLCLinkIsOpen) {
  const std::string ocupado = "Autómata conectado\rNo es posible cambiar\rel protocolo";
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  try {
    Elegir(Tcp());
    ADD_FAILURE() << "protocol changed under an open Host Link link";
  } catch (const io::ErrorMaqueta& error) {
    EXPECT_EQ(error.what(), ocupado);
  }
  EXPECT_EQ(Ajustes().protocolo, Protocolo::kHostLink);
  EXPECT_EQ(enlace->CicloMaqueta().FuenteEn(enlace::Ranura::kSerie), &PLC());

  enlace->ModosConexion().BotonManualClick();
  enlace->Hilo().Vaciar();
  ASSERT_NO_FATAL_FAILURE(ConectarTcp());
  EXPECT_EQ(enlace->CicloMaqueta().FuenteEn(enlace::Ranura::kSerie), &enlace->Modbus().Fuente());
  EXPECT_EQ(enlace->CicloMaqueta().RotulosModo(), enlace::RotulosModbus());
  AjustesModbus hostlink = Ajustes();
  hostlink.protocolo = Protocolo::kHostLink;
  EXPECT_THROW(Elegir(hostlink), io::ErrorMaqueta);
  AjustesModbus otro_puerto = Ajustes();
  otro_puerto.puerto = 5021;
  EXPECT_THROW(Elegir(otro_puerto), io::ErrorMaqueta) << "not while it listens";
  AjustesModbus plazo = Ajustes();
  plazo.sin_peticiones_ms = 5000;
  Elegir(plazo);
  EXPECT_EQ(Ajustes().sin_peticiones_ms, 5000) << "the time-out may change at any time";

  // Back to Host Link: its source, its frames.
  enlace->ModosConexion().BotonManualClick();
  Elegir(hostlink);
  EXPECT_EQ(enlace->CicloMaqueta().FuenteEn(enlace::Ranura::kSerie), &PLC());
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  EXPECT_EQ(enlace->CicloMaqueta().RotulosModo()->titulo_entradas, "Entradas PLC");
}

TEST_F(ModoModbus, SettingsOutOfRangeAreRefusedWhole) {
  const struct {
    const char* que;
    std::function<void(AjustesModbus&)> cambio;
    const char* mensaje;
  } casos[] = {
      {"unit 0", [](AjustesModbus& a) { a.unidad = 0; },
       "La unidad Modbus debe estar entre 1 y 247"},
      {"slave 248", [](AjustesModbus& a) { a.esclavo = 248; },
       "El número de esclavo Modbus debe estar entre 1 y 247"},
      {"port 65536", [](AjustesModbus& a) { a.puerto = 65536; },
       "El puerto 65536 no es válido: debe estar entre 1 y 65535"},
      {"address", [](AjustesModbus& a) { a.direccion = "ordenador"; },
       "La dirección 'ordenador' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)"},
      {"time-out", [](AjustesModbus& a) { a.sin_peticiones_ms = -1; },
       "El tiempo sin peticiones debe estar entre 0 y 3600 s"},
      {"idle time-out", [](AjustesModbus& a) { a.inactividad_ms = 3'600'001; },
       "El tiempo de inactividad de una conexión Modbus debe estar entre 0 y 3600 s"},
  };
  const AjustesModbus antes = Ajustes();
  for (const auto& caso : casos) {
    AjustesModbus a = Tcp();
    a.unidad = 9;
    caso.cambio(a);
    try {
      Elegir(a);
      ADD_FAILURE() << caso.que << " accepted";
    } catch (const io::ErrorMaqueta& error) {
      EXPECT_STREQ(error.what(), caso.mensaje) << caso.que;
    }
    EXPECT_EQ(Ajustes(), antes) << caso.que << ": nothing changed";
    EXPECT_EQ(enlace->CicloMaqueta().FuenteEn(enlace::Ranura::kSerie), &PLC());
  }
}

TEST_F(ModoModbus, RtuServesOnTheDialogsPortUntilTheLineIsLost) {
  Pty pty;
  ASSERT_NO_FATAL_FAILURE(Com3En(pty));
  ASSERT_NO_FATAL_FAILURE(Reposo());
  AjustesModbus a = Ajustes();
  a.protocolo = Protocolo::kModbusRtu;
  a.esclavo = 7;
  a.velocidad = io::vp19200;
  a.paridad = io::tpSinParidad;
  a.stop = io::bs2;
  Elegir(a);
  const std::optional<std::string> error = PulsarPLC();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(vista.modelo, "Modelo: Modbus RTU");
  EXPECT_EQ(vista.estado, "Estado: 19200 8N2 esclavo 7");
  EXPECT_EQ(vista.puerto, "COM3      ");

  auto cliente = Cliente::Rtu(pty.maestro, 7);
  ASSERT_TRUE(cliente.PonerBobina(0, true));
  ASSERT_TRUE(Hasta([&] { return e.Posiciones[sim::A] == 0 && Quieto(); }));
  EXPECT_EQ(cliente.Discretas(), e.DetectoresPublicados);
  EXPECT_TRUE(e.DetectoresPublicados[1]);

  pty.Cerrar();
  std::optional<std::string> perdida;
  for (int i = 0; i < 300 && !perdida; ++i) {
    perdida = Ciclo().error;
    QThread::msleep(10);
  }
  EXPECT_EQ(perdida, io::kMensajeLineaPerdida);
  enlace->ModosConexion().FallaEnCiclo();
  EXPECT_FALSE(enlace->Modbus().Sirviendo());
  EXPECT_TRUE(e.ModoManual);
}

// Host Link and Modbus RTU take turns on the same port: each releases it
// when its mode ends.
TEST_F(ModoModbus, HostLinkAndRtuTakeTurnsOnTheSamePort) {
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  enlace->ModosConexion().BotonManualClick();
  enlace->Hilo().Vaciar();
  AjustesModbus rtu = Ajustes();
  rtu.protocolo = Protocolo::kModbusRtu;
  Elegir(rtu);
  const std::optional<std::string> error = PulsarPLC();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(vista.puerto, "COM2      ");
  EXPECT_TRUE(enlace->Modbus().Sirviendo());

  enlace->ModosConexion().BotonManualClick();
  AjustesModbus hostlink = Ajustes();
  hostlink.protocolo = Protocolo::kHostLink;
  Elegir(hostlink);
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
}

// "[DIRECCIÓN:]PUERTO" of --modbus-tcp.
TEST(DireccionTcp, ReadsAddressAndPortOrSaysWhatIsWrong) {
  const struct {
    const char* texto;
    const char* direccion;  // null: refused with `mensaje`
    int puerto;
    const char* mensaje;
  } casos[] = {
      {"5020", "127.0.0.1", 5020, nullptr},
      {"0.0.0.0:502", "0.0.0.0", 502, nullptr},
      {"192.168.1.20:1", "192.168.1.20", 1, nullptr},
      {"localhost:65535", "127.0.0.1", 65535, nullptr},
      {"", nullptr, 0,
       "Falta el puerto: se espera [DIRECCIÓN:]PUERTO, por ejemplo 5020 o 0.0.0.0:5020"},
      {"127.0.0.1:", nullptr, 0, "Falta el puerto detrás de ':' en '127.0.0.1:'"},
      {":5020", nullptr, 0, "Falta la dirección delante de ':' en ':5020'"},
      {"0", nullptr, 0, "El puerto '0' no es válido: debe ser un número entre 1 y 65535"},
      {"65536", nullptr, 0, "El puerto '65536' no es válido: debe ser un número entre 1 y 65535"},
      {"5020 ", nullptr, 0, "El puerto '5020 ' no es válido: debe ser un número entre 1 y 65535"},
      {"+502", nullptr, 0, "El puerto '+502' no es válido: debe ser un número entre 1 y 65535"},
      {"0005020", nullptr, 0,
       "El puerto '0005020' no es válido: debe ser un número entre 1 y 65535"},
      {"modbus", nullptr, 0, "El puerto 'modbus' no es válido: debe ser un número entre 1 y 65535"},
      {"256.0.0.1:502", nullptr, 0,
       "La dirección '256.0.0.1' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)"},
      {"0.1.2.3:502", nullptr, 0,
       "La dirección '0.1.2.3' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)"},
      {"[::1]:502", nullptr, 0,
       "La dirección '[::1]' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)"},
      {"maqueta.local:502", nullptr, 0,
       "La dirección 'maqueta.local' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para "
       "todas)"},
      {"1.2.3.4\n:502", nullptr, 0,
       "La dirección '1.2.3.4?' no es una dirección IPv4 como 127.0.0.1 (o 0.0.0.0 para todas)"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    try {
      const enlace::DireccionTcp d = enlace::LeerDireccionTcp(caso.texto);
      ASSERT_NE(caso.direccion, nullptr) << "accepted";
      EXPECT_EQ(d.direccion, caso.direccion);
      EXPECT_EQ(d.puerto, caso.puerto);
    } catch (const io::ErrorMaqueta& error) {
      ASSERT_NE(caso.mensaje, nullptr) << error.what();
      EXPECT_STREQ(error.what(), caso.mensaje);
    }
  }
}

}  // namespace
