// The communications dialog, driven as a user drives it: opened modally,
// fields typed, groups clicked, closed with "Aceptar" or "Cancelar"; in the
// main window, against the emulated PLC where the link must be open.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <optional>
#include <string>

#include "comun.h"
#include "ui/boton.h"
#include "ui/monitor.h"

namespace {

using prueba::CuandoHaya;
using prueba::SinLecturas;
using prueba::Trama;
using ui::TForm3;

const char* const kAvisoCanal = "El canal debe tener cuatro cifras (de 0 a 9).";
const char* const kRangoEspera = "La espera debe estar entre 0 y 10000.";

// Types into a field the way a user does after emptying it.
void Teclear(QLineEdit* campo, const QString& texto) {
  campo->clear();
  campo->setCursorPosition(0);
  QTest::keyClicks(campo, texto);
}

// Chooses "Configuración", which enables the line settings.
void Configurar(TForm3* d) {
  d->RadioGroup1->Elemento(1)->click();
}

void Elegir(ui::GrupoRadio* grupo, int indice) {
  grupo->Elemento(indice)->click();
}

// The configuration panel with a line unlike the start one in every
// setting: COM3, one stop bit, 19200 baud, odd parity, 8 data bits.
void ElegirOtraLinea(TForm3* d) {
  Configurar(d);
  Elegir(d->RadioGroup2, 2);
  Elegir(d->RadioGroup4, 0);
  Elegir(d->RadioGroup5, 2);
  Elegir(d->RadioGroup6, 2);
  Elegir(d->RadioGroup7, 3);
}

class Dialogo : public prueba::ConDispositivos {
 protected:
  Dialogo() : form3(*f->Form3), plc(f->CurPLC1) {}

  // Opens the dialog from the menu, runs `accion` on it while it is shown
  // and returns the error box that applying the values opened, if any.
  std::optional<std::string> Configuracion(std::function<void(TForm3*)> accion) {
    CuandoHaya<TForm3>(std::move(accion));
    prueba::Cajas cajas(*f, 0);
    f->Configuracin1->trigger();
    EsperarHilo();
    if (cajas.Textos().isEmpty()) return std::nullopt;
    return cajas.Textos().front().toStdString();
  }
  void Conectar() {
    ASSERT_NO_FATAL_FAILURE(ConectarPLC());
    emulador->BorrarRecibido();
  }

  // The line settings of the PLC link, in the order of the groups: port,
  // mode, stop bits, speed, parity, data bits; then the time-out.
  std::array<int, 7> Linea() const {
    return {plc.PuertoSerie(), plc.ModoPLC(), plc.NBitsStop(), plc.Velocidad(),
            plc.Paridad(),     plc.NBits(),   plc.Espera()};
  }

  TForm3& form3;
  enlace::EnlacePLC& plc;
};

TEST_F(Dialogo, OpensWithTheStartValues) {
  QString salida, entrada;
  QColor fondoSalida, fondoEntrada;
  std::array<int, 6> grupos{};
  QString espera, titulo;
  Configuracion([&](TForm3* d) {
    salida = d->MaskEdit1->text();
    entrada = d->MaskEdit2->text();
    fondoSalida = d->MaskEdit1->palette().color(QPalette::Base);
    fondoEntrada = d->MaskEdit2->palette().color(QPalette::Base);
    grupos = {d->RadioGroup2->ItemIndex(), d->RadioGroup3->ItemIndex(),
              d->RadioGroup4->ItemIndex(), d->RadioGroup5->ItemIndex(),
              d->RadioGroup6->ItemIndex(), d->RadioGroup7->ItemIndex()};
    espera = d->Edit1->text();
    titulo = d->windowTitle();
    d->BitBtn2->click();
  });
  EXPECT_EQ(titulo, "Comunicaciones");
  EXPECT_EQ(salida, "0100");
  EXPECT_EQ(fondoSalida, QColor(255, 255, 0));
  EXPECT_EQ(entrada, "0000");
  EXPECT_EQ(fondoEntrada, QColor(0, 255, 0));
  EXPECT_EQ(grupos, (std::array<int, 6>{1, 1, 1, 1, 1, 2}))
      << "COM2, monitor, 2 stop bits, 9600, even parity, 7 bits";
  EXPECT_EQ(espera, "200");
}

TEST_F(Dialogo, InputChannel0010IsAppliedShownAgainAndWritten) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  EXPECT_EQ(Configuracion([](TForm3* d) {
              Teclear(d->MaskEdit2, "0010");
              d->BitBtn1->click();
            }),
            std::nullopt);
  EXPECT_EQ(e.CanalEntradasPLC, 16);
  EXPECT_EQ(f->Label24->text(), "(Por el Canal 0010)") << "the captions follow at once";
  EXPECT_EQ(f->Label8->text(), "0010.07");
  EXPECT_EQ(SinLecturas(Recibido()), "") << "nothing is sent when the mode did not change";

  form3.MaskEdit2->setText("9999");
  QString mostrado;
  Configuracion([&](TForm3* d) {
    mostrado = d->MaskEdit2->text();
    d->BitBtn2->click();
  });
  EXPECT_EQ(mostrado, "0010");

  emulador->BorrarRecibido();
  e.Posiciones = {0, 40, 40, 40};
  e.Salidas.fill(false);
  Ciclos(2);  // D1 alone: a change
  Sincronizar();
  EXPECT_EQ(SinLecturas(Recibido()), Trama("@00WR00100002", "46"));
}

TEST_F(Dialogo, WithTheLinkOpenOnlyChannelsAndModeAreApplied) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  const auto linea = Linea();
  const auto error = Configuracion([](TForm3* d) {
    ElegirOtraLinea(d);
    Teclear(d->Edit1, "999");
    Elegir(d->RadioGroup3, 0);  // run
    Teclear(d->MaskEdit1, "0010");
    d->BitBtn1->click();
  });
  EXPECT_EQ(error, std::nullopt);
  auto esperada = linea;
  esperada[1] = io::mpRun;
  EXPECT_EQ(Linea(), esperada);
  EXPECT_TRUE(plc.Conectado());
  EXPECT_EQ(SinLecturas(SinLecturas(Recibido()), "0010"), Trama("@00SC03", "53"))
      << "the new mode reaches the PLC at once";
  EXPECT_EQ(emulador->Modo(), plc::ModoPLC::kRun);
  EXPECT_EQ(e.CanalSalidasPLC, "0010");
}

TEST_F(Dialogo, ARefusedModeCommandKeepsTheModeAndSkipsTheRest) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  const auto linea = Linea();
  emulador->Falla(plc::FallaPLC::kSilencio);
  f->Label24->setText("antes");
  const auto error = Configuracion([](TForm3* d) {
    ElegirOtraLinea(d);
    Elegir(d->RadioGroup3, 0);  // run
    Teclear(d->MaskEdit2, "0010");
    d->BitBtn1->click();
  });
  EXPECT_EQ(error, std::optional<std::string>("El PLC no contesta."));
  EXPECT_EQ(Linea(), linea) << "the mode and the line stay";
  EXPECT_EQ(e.CanalEntradasPLC, 0x10) << "the channels were applied before";
  EXPECT_EQ(f->Label24->text(), "antes") << "the captions are not refreshed";
}

TEST_F(Dialogo, CancelKeepsTheValuesButNotTheControls) {
  const auto linea = Linea();
  f->Label24->setText("antes");
  Configuracion([](TForm3* d) {
    Configurar(d);
    Elegir(d->RadioGroup2, 3);
    Elegir(d->RadioGroup3, 2);
    Teclear(d->Edit1, "1234");
    Teclear(d->MaskEdit2, "0020");
    Teclear(d->MaskEdit1, "0030");
    d->BitBtn2->click();
  });
  EXPECT_EQ(Linea(), linea);
  EXPECT_EQ(e.CanalEntradasPLC, 0);
  EXPECT_EQ(e.CanalSalidasPLC, "0100");
  EXPECT_EQ(f->Label24->text(), "antes") << "the captions are not refreshed";
  EXPECT_EQ(form3.RadioGroup2->ItemIndex(), 3);
  EXPECT_EQ(form3.RadioGroup3->ItemIndex(), 2);
  EXPECT_EQ(form3.Edit1->text(), "1234");
  EXPECT_EQ(form3.MaskEdit2->text(), "0020");
  EXPECT_EQ(form3.RadioGroup1->ItemIndex(), 1);

  // The next opening from the menu reloads the groups and the channels,
  // but neither the time-out nor the panel chosen.
  std::array<int, 2> grupos{};
  QString espera, canal;
  bool configuracion = false;
  Configuracion([&](TForm3* d) {
    grupos = {d->RadioGroup2->ItemIndex(), d->RadioGroup3->ItemIndex()};
    espera = d->Edit1->text();
    canal = d->MaskEdit2->text();
    configuracion = d->Edit1->isEnabled();
    d->BitBtn2->click();
  });
  EXPECT_EQ(grupos, (std::array<int, 2>{1, 1}));
  EXPECT_EQ(canal, "0000");
  EXPECT_EQ(espera, "1234");
  EXPECT_TRUE(configuracion);
}

// A first run, with no settings kept: "Pruebas de comunicación" is the item
// selected, and the panels are those of that item, also when the dialog is
// first opened from the menu.
TEST_F(Dialogo, OnAFirstRunTheTestsItemIsSelectedWithItsPanel) {
  const auto mira = [](TForm3* d) {
    EXPECT_EQ(d->RadioGroup1->ItemIndex(), 0);
    EXPECT_TRUE(d->RadioGroup1->Elemento(0)->isChecked());
    EXPECT_FALSE(d->RadioGroup1->Elemento(1)->isChecked());
    for (QWidget* w : d->Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    for (QWidget* w : d->Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
  };
  {
    SCOPED_TRACE("created");
    mira(&form3);
  }
  Configuracion([&](TForm3* d) {
    SCOPED_TRACE("opened from the menu");
    mira(d);
    d->BitBtn2->click();
  });
}

TEST_F(Dialogo, TheModeGroupSwitchesWhichPanelCanBeUsed) {
  auto hijos = [](QWidget* panel) {
    return panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  };
  const struct {
    int elemento;
    bool pruebas;
  } casos[] = {{1, false}, {0, true}, {1, false}};
  ASSERT_EQ(hijos(form3.Panel1).size(), 3);
  ASSERT_EQ(hijos(form3.Panel2).size(), 8) << "six groups, the label and the time-out";
  for (const auto& caso : casos) {
    form3.RadioGroup1->Elemento(caso.elemento)->click();
    for (QWidget* w : hijos(form3.Panel1)) EXPECT_EQ(w->isEnabled(), caso.pruebas);
    for (QWidget* w : hijos(form3.Panel2)) EXPECT_EQ(w->isEnabled(), !caso.pruebas);
    for (QWidget* w : {form3.Panel1, form3.Panel2, static_cast<QWidget*>(form3.BitBtn1),
                       static_cast<QWidget*>(form3.BitBtn2), static_cast<QWidget*>(form3.MaskEdit1),
                       static_cast<QWidget*>(form3.MaskEdit2)}) {
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
  }
}

// --- The three test buttons -----------------------------------------------

struct CasoPrueba {
  QPushButton* TForm3::*boton;
  const char* original;
  const char* conectado;  // caption shown with the link open
  std::string trama;      // what that sends
  bool estado;            // also written to the status line
};

const CasoPrueba kPruebas[] = {
    {&TForm3::Button1, "Text de conexión", "CONECTADO EN COM2", "", false},
    {&TForm3::Button2, "Modelo de PLC", "Modelo: CQM1/CPM1", Trama("@00MM", "40"), false},
    {&TForm3::Button3, "Prueba de comunicación", "Estado: comunicación correcta",
     Trama("@00TS0000123456789abcdef", "71"), true},
};

class BotonesPrueba : public Dialogo {
 protected:
  // Clicks the button and returns the caption that answers; the caption
  // goes back after its time, with the test buttons usable again.
  QString Pulsar(QPushButton* boton) {
    const QString original = boton->text();
    boton->click();
    EXPECT_TRUE(form3.Probando()) << "the buttons wait meanwhile";
    EXPECT_TRUE(prueba::Esperar([&] { return boton->text() != original || !form3.Probando(); }));
    const QString durante = boton->text();
    EXPECT_TRUE(boton->isEnabled()) << "the answer is read in the button, not greyed";
    const std::string recibido = emulador->Recibido();
    boton->click();
    EXPECT_EQ(boton->text(), durante) << "a click meanwhile is refused";
    EXPECT_EQ(emulador->Recibido(), recibido) << "and sends nothing";
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_TRUE(prueba::Esperar([&] { return !form3.Probando(); }));
    EXPECT_GE(reloj.elapsed() + 50, TForm3::kMuestraRespuestaMs) << "shown for its time";
    EXPECT_EQ(boton->text(), original);
    EXPECT_TRUE(boton->isEnabled());
    return durante;
  }
};

TEST_F(BotonesPrueba, WithTheLinkClosedEachAsksToConnectAndSendsNothing) {
  f->Label31->setText("Estado: Manual");
  for (const CasoPrueba& caso : kPruebas) {
    SCOPED_TRACE(caso.original);
    EXPECT_EQ(Pulsar(form3.*caso.boton), "CONECTA PRIMERO");
    EXPECT_EQ((form3.*caso.boton)->text(), QString::fromUtf8(caso.original));
  }
  EXPECT_EQ(Recibido(), "");
  EXPECT_EQ(f->Label31->text(), "Estado: Manual");
}

TEST_F(BotonesPrueba, WithTheLinkOpenEachShowsItsAnswerFromTheCommunicationBox) {
  ASSERT_NO_FATAL_FAILURE(Conectar());
  for (const CasoPrueba& caso : kPruebas) {
    SCOPED_TRACE(caso.original);
    QPushButton* boton = form3.*caso.boton;
    f->Label31->setText("Estado: ");
    emulador->BorrarRecibido();
    QString durante;
    bool aceptarHabilitado = true;
    CuandoHaya<TForm3>([&](TForm3* d) {
      aceptarHabilitado = d->BitBtn1->isEnabled();
      durante = Pulsar(boton);
      d->BitBtn2->click();
    });
    QTest::mouseClick(f->SpeedButton7, Qt::LeftButton);

    EXPECT_FALSE(aceptarHabilitado) << "opened from the box, Aceptar is disabled";
    EXPECT_TRUE(form3.BitBtn1->isEnabled());
    EXPECT_EQ(durante, QString::fromUtf8(caso.conectado));
    EXPECT_EQ(SinLecturas(Recibido()), caso.trama);
    EXPECT_EQ(f->Label31->text(), caso.estado ? QString::fromUtf8(caso.conectado) : "Estado: ");
  }
}

TEST_F(BotonesPrueba, AnUnansweredTestLeavesCaptionAndStatusAlone) {
  f->CurPLC1.SetEspera(100);
  ASSERT_NO_FATAL_FAILURE(Conectar());
  emulador->Falla(plc::FallaPLC::kSilencio);
  f->Label31->setText("Estado: ");
  for (QPushButton* boton : {form3.Button2, form3.Button3}) {
    const QString original = boton->text();
    prueba::Cajas cajas(*f, 0);
    boton->click();
    ASSERT_TRUE(prueba::Esperar([&] { return !cajas.Textos().isEmpty(); }));
    EXPECT_EQ(cajas.Textos(), QStringList{"El PLC no contesta."});
    EXPECT_EQ(boton->text(), original) << "no answer is shown";
    EXPECT_FALSE(form3.Probando());
  }
  EXPECT_EQ(f->Label31->text(), "Estado: ");
}

// --- What a user may type -------------------------------------------------

// The channel fields take four digits 0-9: other characters do not enter,
// a fifth digit has no room, and an incomplete field is refused with a
// message while the dialog stays open.
struct CasoCanal {
  const char* tecleado;
  const char* queda;  // what the field then holds; null: refused
};

const CasoCanal kCanales[] = {
    {"", nullptr},     {"abcd", nullptr}, {"-1", nullptr},   {"0", nullptr},
    {"12", nullptr},   {"10001", "1000"}, {"10000", "1000"}, {"0255", "0255"},
    {"0x1f", nullptr}, {"00a10", "0010"}, {"0000", "0000"},
};

TEST_F(Dialogo, ChannelFieldsTakeFourDigitsOrRefuseWithAMessage) {
  for (QLineEdit* TForm3::*campo : {&TForm3::MaskEdit1, &TForm3::MaskEdit2}) {
    for (const CasoCanal& caso : kCanales) {
      SCOPED_TRACE(testing::Message() << (campo == &TForm3::MaskEdit1 ? "output" : "input")
                                      << " channel typed '" << caso.tecleado << "'");
      e.CanalEntradasPLC = 0x10;
      sim::PonerCanalSalidasPLC(e, "0020");
      prueba::Cajas avisos(*f, 0);
      bool abiertoTrasAceptar = false;
      Configuracion([&](TForm3* d) {
        Teclear(d->*campo, caso.tecleado);
        d->BitBtn1->click();
        abiertoTrasAceptar = d->isVisible();
        if (abiertoTrasAceptar) d->BitBtn2->click();
      });
      if (caso.queda == nullptr) {
        EXPECT_EQ(avisos.Textos(), QStringList{kAvisoCanal});
        EXPECT_TRUE(abiertoTrasAceptar);
        EXPECT_EQ(e.CanalEntradasPLC, 0x10);
        EXPECT_EQ(e.CanalSalidasPLC, "0020");
        continue;
      }
      EXPECT_TRUE(avisos.Textos().isEmpty());
      EXPECT_FALSE(abiertoTrasAceptar);
      const std::string queda = caso.queda;
      if (campo == &TForm3::MaskEdit1) {
        EXPECT_EQ(e.CanalSalidasPLC, queda);
        EXPECT_EQ(e.CanalEntradasPLC, 0x10);
      } else {
        EXPECT_EQ(e.CanalEntradasPLC, std::stoi(queda, nullptr, 16));
        EXPECT_EQ(e.CanalSalidasPLC, "0020");
      }
    }
  }
}

// The time-out field, typed with the link closed and with the port, stop
// bits, speed, parity and data bits changed beside it. A text that is not
// a number gives 500 ms; a number outside 0..10000 is refused with the
// range message, after parity and data bits were applied.
struct CasoEspera {
  const char* tecleado;
  int espera;           // when accepted
  const char* mensaje;  // when refused
};

const CasoEspera kEsperas[] = {
    {"", 500, nullptr},      {"abc", 500, nullptr},      {"12ms", 500, nullptr},
    {"-1", 0, kRangoEspera}, {"10001", 0, kRangoEspera}, {"99999999999", 500, nullptr},
    {"0", 0, nullptr},       {"10000", 10000, nullptr},  {"350", 350, nullptr},
};

TEST_F(Dialogo, TimeOutFieldGivesItsValueFiveHundredOrTheRangeMessage) {
  for (const CasoEspera& caso : kEsperas) {
    SCOPED_TRACE(testing::Message() << "time-out typed '" << caso.tecleado << "'");
    plc.SetPuertoSerie(io::psCom2);
    plc.SetNBitsStop(io::bs2);
    plc.SetVelocidad(io::vp9600);
    plc.SetParidad(io::tpPar);
    plc.SetNBits(io::nb7);
    plc.SetEspera(100);
    const auto error = Configuracion([&](TForm3* d) {
      ElegirOtraLinea(d);
      Teclear(d->Edit1, caso.tecleado);
      d->BitBtn1->click();
    });
    EXPECT_EQ(plc.Paridad(), io::tpImpar);
    EXPECT_EQ(plc.NBits(), io::nb8);
    if (caso.mensaje != nullptr) {
      EXPECT_EQ(error, std::optional<std::string>(caso.mensaje));
      EXPECT_EQ(plc.Espera(), 100);
      EXPECT_EQ(plc.PuertoSerie(), io::psCom2);
      EXPECT_EQ(plc.NBitsStop(), io::bs2);
      EXPECT_EQ(plc.Velocidad(), io::vp9600);
      continue;
    }
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(plc.Espera(), caso.espera);
    EXPECT_EQ(plc.PuertoSerie(), io::psCom3);
    EXPECT_EQ(plc.NBitsStop(), io::bs1);
    EXPECT_EQ(plc.Velocidad(), io::vp19200);
  }
}

// The channels are applied before the line; when the time-out is then
// refused, the frame monitor still names the channels in use.
TEST_F(Dialogo, ARefusedTimeOutLeavesTheMonitorNamingTheChannelsApplied) {
  f->MonitorTramas1->trigger();
  auto* monitor = f->findChild<ui::MonitorTramas*>();
  ASSERT_NE(monitor, nullptr);
  const auto error = Configuracion([&](TForm3* d) {
    Configurar(d);
    Teclear(d->MaskEdit1, QStringLiteral("0010"));
    Teclear(d->Edit1, QStringLiteral("10001"));
    d->BitBtn1->click();
  });
  EXPECT_EQ(error, std::optional<std::string>(kRangoEspera));
  ASSERT_EQ(e.CanalSalidasPLC, "0010");
  emulador->PonerPalabra(10, 0x0001);
  Conectar();
  monitor->Drenar();
  Ciclos(3);
  monitor->Drenar();
  const ui::ModeloMonitor& m = monitor->Modelo();
  int lecturas = 0;
  for (int i = 0; i < m.rowCount(); ++i) {
    const QString& significado = m.Fila(i).significado;
    if (!significado.startsWith(QStringLiteral("Leer canal 0010:"))) continue;
    ++lecturas;
    EXPECT_TRUE(significado.contains(QStringLiteral("S0"))) << significado.toStdString();
  }
  EXPECT_GT(lecturas, 0);
}

}  // namespace
