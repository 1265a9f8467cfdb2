// Modbus from the window, end to end with the window offscreen: the
// protocol chosen in the communications dialog, the PLC button serving it,
// libmodbus's own client driving the rig over loopback TCP; a refused port
// and a silent PLC as one box and manual mode; the client's requests in the
// frame monitor; the Modbus texts fitting their boxes.
#include "link/modbus.h"

#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <string>

#include "comun.h"
#include "io/modbus_servidor.h"
#include "tests/apoyo/cliente_modbus.h"
#include "ui/aplicacion.h"
#include "ui/boton.h"
#include "ui/monitor.h"

namespace {

using prueba::ClienteModbus;
using prueba::CuandoHaya;
using ui::TForm3;

// A TCP port of the loopback that nobody listens on now.
int PuertoLibre() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  const bool hecho = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
  ::close(fd);
  EXPECT_TRUE(hecho);
  return ntohs(a.sin_port);
}

void Teclear(QWidget* campo, const QString& texto) {
  if (auto* edit = qobject_cast<QLineEdit*>(campo)) edit->clear();
  if (auto* numero = qobject_cast<QAbstractSpinBox*>(campo)) numero->selectAll();
  QTest::keyClicks(campo, texto);
}

class VentanaModbus : public prueba::ConDispositivos {
 protected:
  // Opens the dialog from the menu on its configuration, lets `accion` fill
  // it and closes it with "Aceptar".
  void Configurar(std::function<void(TForm3*)> accion) {
    CuandoHaya<TForm3>([accion](TForm3* d) {
      d->RadioGroup1->Elemento(1)->click();
      accion(d);
      d->BitBtn1->click();
    });
    f->Configuracin1->trigger();
    EsperarHilo();
  }
  // Modbus TCP on 127.0.0.1 and `puerto`, typed in the dialog.
  void ElegirTcp(int puerto) {
    Configurar([puerto](TForm3* d) {
      d->RadioGroup8->Elemento(2)->click();
      Teclear(d->Edit2, "127.0.0.1");
      Teclear(d->SpinEdit1, QString::number(puerto));
    });
  }
  // The PLC button, and its steps waited for; the cycle stays stopped.
  void PulsarPLC() {
    QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
    ASSERT_TRUE(EsperarConexion()) << "the connection never ended";
    EsperarHilo();
    f->TimerCiclo->stop();
  }
  const enlace::AjustesModbus& Ajustes() { return f->Enlace().Modbus().Ajustes(); }
};

TEST_F(VentanaModbus, TheDialogChoosesModbusTcpAndAClientDrivesTheRig) {
  ASSERT_TRUE(Reposo());  // place 1: A at 160, D0 on
  const int puerto = PuertoLibre();
  ElegirTcp(puerto);
  EXPECT_EQ(Ajustes().protocolo, enlace::Protocolo::kModbusTcp);
  EXPECT_EQ(Ajustes().direccion, "127.0.0.1");
  EXPECT_EQ(Ajustes().puerto, puerto);

  ASSERT_NO_FATAL_FAILURE(PulsarPLC());
  const QString p = QString::number(puerto);
  EXPECT_TRUE(e.ModoSerie);
  EXPECT_FALSE(e.ModoManual);
  EXPECT_TRUE(f->BotonSerie->isChecked());
  EXPECT_EQ(f->Label21->text(), "Modelo: Modbus TCP");
  EXPECT_EQ(f->Label31->text(), "Estado: 127.0.0.1:" + p);
  EXPECT_EQ(f->SpeedButton7->text(), "TCP " + p);
  EXPECT_TRUE(f->SpeedButton7->isEnabled());
  EXPECT_FALSE(f->Demo1->isEnabled());
  EXPECT_EQ(f->Label9->text(), "Entr. Modbus");
  EXPECT_EQ(f->Label1->text(), "Discreta 0");
  EXPECT_EQ(f->Label20->text(), "Salidas Modbus");
  EXPECT_EQ(f->Label11->text(), "Bobina 0");
  EXPECT_EQ(f->Label10->text(), "Bobina 9");

  // The client moves A to 0 with S0 and reads D1 there.
  auto cliente = ClienteModbus::Tcp(puerto);
  ASSERT_TRUE(cliente.Conectado());
  ASSERT_EQ(modbus_write_bit(*cliente, 0, 1), 1);
  ASSERT_TRUE(CiclosHasta([&] { return e.Posiciones[sim::A] == 0; }));
  ASSERT_TRUE(Reposo());
  std::uint8_t d[8] = {};
  ASSERT_EQ(modbus_read_input_bits(*cliente, 0, 8, d), 8);
  EXPECT_EQ(d[1], 1) << "D1: A at 0";
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(f->Shape2->Color(), sim::clLime);
  EXPECT_EQ(ui::ColorFondo(f->Label11), sim::clRed);
  EXPECT_EQ(Recibido(), "") << "nothing on the Host Link line";

  QTest::mouseClick(f->BotonManual, Qt::LeftButton);
  EXPECT_EQ(f->Label21->text(), "Modelo: Simulador");
  EXPECT_FALSE(ClienteModbus::Tcp(puerto).Conectado()) << "the server stopped with the mode";

  // The choice is kept and shown again; the line groups show Host Link's.
  int protocolo = -1, puerto_mostrado = -1, bits = -1;
  Configurar([&](TForm3* dialogo) {
    protocolo = dialogo->RadioGroup8->ItemIndex();
    puerto_mostrado = dialogo->SpinEdit1->value();
    bits = dialogo->RadioGroup7->ItemIndex();
  });
  EXPECT_EQ(protocolo, 2);
  EXPECT_EQ(puerto_mostrado, puerto);
  EXPECT_EQ(bits, io::nb7);
}

// "Clientes fijos" takes IPv4 addresses separated by commas and refuses
// anything else with a message, the dialog left open; the choice is kept,
// and the server the PLC button starts keeps the PLC at a fixed address in
// its place whoever else connects.
TEST_F(VentanaModbus, TheFixedClientsAreCheckedKeptAndKeepThePLCsPlace) {
  const int puerto = PuertoLibre();
  const struct {
    const char* tecleado;
    const char* mensaje;
  } malos[] = {
      {"192.168.1",
       "'192.168.1' no es la dirección IPv4 de un autómata, como 192.168.1.10: "
       "escribe las direcciones fijas separadas por comas."},
      {"127.0.0.1; 10.0.0.1",
       "'127.0.0.1;' no es la dirección IPv4 de un autómata, como "
       "192.168.1.10: escribe las direcciones fijas separadas por comas."},
  };
  for (const auto& malo : malos) {
    SCOPED_TRACE(malo.tecleado);
    prueba::Cajas avisos(*f, 0);
    bool abierto = false;
    CuandoHaya<TForm3>([&](TForm3* d) {
      d->RadioGroup1->Elemento(1)->click();
      d->RadioGroup8->Elemento(2)->click();
      Teclear(d->Edit4, QString::fromUtf8(malo.tecleado));
      d->BitBtn1->click();
      abierto = d->isVisible();
      if (abierto) d->BitBtn2->click();
    });
    f->Configuracin1->trigger();
    EsperarHilo();
    EXPECT_TRUE(abierto);
    EXPECT_EQ(avisos.Textos(), QStringList{QString::fromUtf8(malo.mensaje)});
    EXPECT_TRUE(Ajustes().fijos.empty());
  }
  Configurar([puerto](TForm3* d) {
    d->RadioGroup8->Elemento(2)->click();
    Teclear(d->Edit2, "127.0.0.1");
    Teclear(d->SpinEdit1, QString::number(puerto));
    Teclear(d->Edit4, "127.0.0.1 , localhost,192.168.1.10");
  });
  EXPECT_EQ(Ajustes().fijos, (std::vector<std::string>{"127.0.0.1", "192.168.1.10"}));
  QString mostrado;
  Configurar([&](TForm3* d) { mostrado = d->Edit4->text(); });
  EXPECT_EQ(mostrado, "127.0.0.1, 192.168.1.10");

  ASSERT_NO_FATAL_FAILURE(PulsarPLC());
  auto automata = ClienteModbus::Tcp(puerto);
  ASSERT_TRUE(automata.Bobinas().has_value());
  std::vector<ClienteModbus> otros;
  for (int i = 0; i < io::kClientesModbusTcp; ++i) {
    otros.push_back(ClienteModbus::TcpDesde("127.0.0.2", puerto));
    ASSERT_TRUE(otros.back().Bobinas().has_value()) << i;
  }
  automata.Paciencia(std::chrono::milliseconds(500));
  EXPECT_TRUE(automata.Bobinas().has_value()) << "the PLC kept its place";
  EXPECT_EQ(f->Enlace().Modbus().Servidor()->Estado().desalojados, 1u);
  QTest::mouseClick(f->BotonManual, Qt::LeftButton);
}

TEST_F(VentanaModbus, ABusyPortGivesOneBoxAndKeepsManualMode) {
  io::OpcionesModbusTcp opciones;
  opciones.puerto = 0;
  io::ServidorModbusTcp ocupante(opciones);
  prueba::Cajas cajas(*f, 20);
  f->ConectarModbusTcp({"127.0.0.1", ocupante.Puerto()});
  ASSERT_TRUE(EsperarConexion());
  EXPECT_TRUE(cajas.EsperarCierre(3000));
  Ciclos(10);
  QTest::qWait(50);
  EXPECT_EQ(cajas.Textos(),
            QStringList{QString("El puerto %1 ya está en uso.").arg(ocupante.Puerto())});
  EXPECT_TRUE(e.ModoManual);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_TRUE(f->BotonManual->isChecked());
  EXPECT_EQ(f->Label21->text(), "Modelo: ") << "the status box keeps its texts";
  EXPECT_EQ(f->SpeedButton7->text(), "       ");
  EXPECT_FALSE(f->SpeedButton7->isEnabled());
  EXPECT_TRUE(f->Demo1->isEnabled());
  EXPECT_TRUE(f->TimerCiclo->isActive() || f->Dormido()) << "the cycle is attached again";
  EXPECT_TRUE(f->BotonSerie->isEnabled());
}

TEST_F(VentanaModbus, ASilentPLCBeyondTheTimeOutGivesOneBoxAndManualMode) {
  Configurar([](TForm3* d) {
    d->RadioGroup8->Elemento(2)->click();
    d->SpinEdit4->setValue(0.3);
  });
  EXPECT_EQ(Ajustes().sin_peticiones_ms, 300);
  const int puerto = PuertoLibre();
  f->ConectarModbusTcp(enlace::LeerDireccionTcp("127.0.0.1:" + std::to_string(puerto)));
  ASSERT_TRUE(EsperarConexion());
  EXPECT_TRUE(e.ModoSerie) << "--modbus-tcp enters PLC mode";
  EXPECT_TRUE(f->BotonSerie->isChecked());
  EXPECT_TRUE(ClienteModbus::Tcp(puerto).Conectado());

  prueba::Cajas cajas(*f, 100);
  f->TimerCiclo->start();
  EXPECT_TRUE(cajas.EsperarCierre(5000)) << "no box";
  QTest::qWait(400);  // the cycle goes on: no second box
  f->TimerCiclo->stop();
  EXPECT_EQ(cajas.Textos(),
            QStringList{"El autómata no ha enviado ninguna petición Modbus en 0,3 s."});
  EXPECT_EQ(cajas.CiclosConCaja(), 0) << "no cycle while the box is open";
  EXPECT_TRUE(e.ModoManual);
  EXPECT_FALSE(e.ModoSerie);
  EXPECT_TRUE(f->BotonManual->isChecked());
  EXPECT_EQ(f->Label21->text(), "Modelo: Simulador");
  EXPECT_FALSE(ClienteModbus::Tcp(puerto).Conectado());
}

// The frame monitor shows what a Modbus client asks and what it is
// answered, decoded, with the client's address.
TEST_F(VentanaModbus, TheFrameMonitorShowsTheRequestsAndReplies) {
  const int puerto = PuertoLibre();
  ElegirTcp(puerto);
  ASSERT_NO_FATAL_FAILURE(PulsarPLC());
  f->MonitorTramas1->trigger();
  auto* monitor = f->findChild<ui::MonitorTramas*>();
  ASSERT_NE(monitor, nullptr);
  monitor->Drenar();
  const int antes = monitor->Modelo().rowCount();

  auto cliente = ClienteModbus::Tcp(puerto);
  ASSERT_TRUE(cliente.Conectado());
  ASSERT_TRUE(cliente.PonerBobina(0, true));
  std::uint8_t bits[2];
  ASSERT_EQ(modbus_read_bits(*cliente, 10, 2, bits), -1);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ASSERT_EQ(::getsockname(modbus_get_socket(*cliente), reinterpret_cast<sockaddr*>(&a), &n), 0);
  const QString quien = QStringLiteral("127.0.0.1:%1: ").arg(ntohs(a.sin_port));
  ASSERT_TRUE(prueba::Esperar([&] {
    monitor->Drenar();
    return monitor->Modelo().rowCount() >= antes + 4;
  }));
  ASSERT_EQ(monitor->Modelo().rowCount(), antes + 4);
  const struct {
    const char* sentido;
    QString significado;
    bool error;
  } filas[] = {
      {"←", quien + "Poner a 1 la bobina 0 (S0)", false},
      {"→", quien + "Poner a 1 la bobina 0: hecho", false},
      {"←", quien + "Leer las bobinas 10 a 11", false},
      {"→",
       quien + "Leer las bobinas 10 a 11: rechazada. 02: dirección fuera del mapa; el simulador "
               "tiene las bobinas 0 a 9 y 16 a 31, las entradas discretas 0 a 7 y 16 a 31, los "
               "registros 0 y 1 y los registros de entrada 0 y 1",
       true},
  };
  for (int i = 0; i < 4; ++i) {
    const ui::FilaMonitor& fila = monitor->Modelo().Fila(antes + i);
    EXPECT_EQ(fila.sentido, QString::fromUtf8(filas[i].sentido)) << i;
    EXPECT_EQ(fila.significado, filas[i].significado) << i;
    EXPECT_EQ(fila.error, filas[i].error) << i;
  }
  EXPECT_TRUE(monitor->Modelo().Fila(antes).trama.endsWith(" 05 00 00 FF 00"));
  EXPECT_TRUE(monitor->Resumen->text().startsWith(QString::number(antes + 4) + " líneas"))
      << monitor->Resumen->text().toStdString();
}

TEST_F(VentanaModbus, TheRtuLineIsEditedApartFromHostLinks) {
  const std::array<int, 4> hostlink = {io::vp9600, io::tpPar, io::nb7, io::bs2};
  const std::array<int, 4> rtu = {io::vp9600, io::tpPar, io::nb8, io::bs1};
  const auto linea = [](TForm3* d) {
    return std::array<int, 4>{d->RadioGroup5->ItemIndex(), d->RadioGroup6->ItemIndex(),
                              d->RadioGroup7->ItemIndex(), d->RadioGroup4->ItemIndex()};
  };
  Configurar([&](TForm3* d) {
    EXPECT_EQ(linea(d), hostlink);
    d->RadioGroup8->Elemento(1)->click();
    EXPECT_EQ(linea(d), rtu) << "9600 8E1";
    EXPECT_FALSE(d->RadioGroup7->isEnabled()) << "always 8 data bits";
    EXPECT_TRUE(d->SpinEdit3->isEnabled());
    EXPECT_FALSE(d->Edit2->isEnabled());
    d->RadioGroup5->Elemento(2)->click();  // 19200
    Teclear(d->SpinEdit3, "5");
    d->RadioGroup8->Elemento(0)->click();
    EXPECT_EQ(linea(d), hostlink) << "Host Link's line is back";
    EXPECT_TRUE(d->RadioGroup7->isEnabled());
    d->RadioGroup8->Elemento(1)->click();
    EXPECT_EQ(linea(d)[0], io::vp19200) << "what was chosen for RTU stays";
  });
  EXPECT_EQ(Ajustes().protocolo, enlace::Protocolo::kModbusRtu);
  EXPECT_EQ(Ajustes().velocidad, io::vp19200);
  EXPECT_EQ(Ajustes().paridad, io::tpPar);
  EXPECT_EQ(Ajustes().stop, io::bs1);
  EXPECT_EQ(Ajustes().esclavo, 5);
  EXPECT_EQ(f->CurPLC1.Velocidad(), io::vp9600) << "Host Link's line untouched";
  EXPECT_EQ(f->CurPLC1.NBits(), io::nb7);
  EXPECT_EQ(f->CurPLC1.NBitsStop(), io::bs2);

  // On COM2 (the emulator's line, which nobody else holds now).
  ASSERT_NO_FATAL_FAILURE(PulsarPLC());
  EXPECT_TRUE(e.ModoSerie);
  EXPECT_EQ(f->Label21->text(), "Modelo: Modbus RTU");
  EXPECT_EQ(f->Label31->text(), "Estado: 19200 8E1 esclavo 5");
  EXPECT_EQ(f->SpeedButton7->text(), "COM2      ");
  QTest::mouseClick(f->BotonManual, Qt::LeftButton);
  EXPECT_FALSE(f->Enlace().Modbus().Sirviendo());
}

TEST_F(VentanaModbus, WhileHostLinkIsConnectedTheProtocolCannotBeChosen) {
  ASSERT_NO_FATAL_FAILURE(ConectarPLC());
  bool protocolo = true, direccion = true, plazo = true;
  Configurar([&](TForm3* d) {
    protocolo = d->RadioGroup8->isEnabled();
    direccion = d->Edit2->isEnabled();
    plazo = d->SpinEdit4->isEnabled();
  });
  EXPECT_FALSE(protocolo);
  EXPECT_FALSE(direccion);
  EXPECT_FALSE(plazo) << "Host Link has no Modbus time-out";
  EXPECT_EQ(Ajustes().protocolo, enlace::Protocolo::kHostLink);
  EXPECT_TRUE(f->CurPLC1.Conectado());
}

// The longest Modbus texts fit the boxes laid out for the PLC's, measured
// with the window's own fonts.
TEST_F(VentanaModbus, TheModbusTextsFitTheirBoxes) {
  ElegirTcp(PuertoLibre());
  ASSERT_NO_FATAL_FAILURE(PulsarPLC());
  ASSERT_TRUE(e.ModoSerie);
  const auto cabe = [](QLabel* l) {
    const int ancho = QFontMetrics(l->font()).horizontalAdvance(l->text());
    const int sitio = l->parentWidget()->contentsRect().right() - l->x() + 1;
    EXPECT_LE(ancho, std::min(l->width(), sitio))
        << l->objectName().toStdString() << " '" << l->text().toStdString() << "'";
  };
  for (QLabel* l : {f->Label9, f->Label24, f->Label1, f->Label8, f->Label20, f->Label23, f->Label11,
                    f->Label10}) {
    cabe(l);
  }

  enlace::AjustesModbus tcp;
  tcp.protocolo = enlace::Protocolo::kModbusTcp;
  tcp.direccion = "255.255.255.255";
  enlace::AjustesModbus rtu;
  rtu.protocolo = enlace::Protocolo::kModbusRtu;
  rtu.esclavo = 247;
  rtu.velocidad = io::vp19200;
  rtu.paridad = io::tpImpar;
  rtu.stop = io::bs2;
  for (const enlace::VistaModo& v :
       {enlace::VistaModbus(tcp, 65535, "COM1"), enlace::VistaModbus(rtu, 0, "COM4")}) {
    ui::PonerTexto(f->Label21, QString::fromStdString(*v.modelo));
    ui::PonerTexto(f->Label31, QString::fromStdString(*v.estado));
    cabe(f->Label21);
    cabe(f->Label31);
    const QString puerto = QString::fromStdString(*v.puerto);
    EXPECT_LE(QFontMetrics(f->SpeedButton7->font()).horizontalAdvance(puerto.trimmed()),
              f->SpeedButton7->width() - 8)
        << puerto.toStdString();
  }
}

}  // namespace
