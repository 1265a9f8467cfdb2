// The teacher's fault dialog, driven as the teacher drives it: the password
// first, then the controls, the scenario files through the file dialog,
// "Aplicar" or "Cancelar". Each test has a settings file of its own.
#include "ui/averias.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "comun.h"
#include "link/sellado.h"
#include "modales.h"
#include "sim/escenario.h"
#include "sim/estado.h"
#include "ui/clave.h"

namespace {

using prueba::Guion;
using prueba::Paso;
using ui::DialogoAverias;

const QString kClave = QStringLiteral("tiza larga roja");

// A fault of every kind the rig has, each signal at an edge of its range.
sim::Averias Todas() {
  sim::Averias a;
  a.Detector[0] = sim::fdSiempreApagado;
  a.Detector[2] = sim::fdSiempreEncendido;
  a.Detector[7] = sim::fdIntermitente;
  a.BobinaNoActua[0] = true;
  a.BobinaNoActua[9] = true;
  a.Cilindro[0] = {sim::fcAtascado, 159};
  a.Cilindro[1] = {sim::fcLento, sim::kFactorLentoMinimo};
  a.Cilindro[2] = {sim::fcAtascado, 1};
  a.Cilindro[3] = {sim::fcLento, sim::kFactorLentoMaximo};
  a.PresionBaja = true;
  a.ManoSueltaPieza = true;
  a.AlimentadorVacio = true;
  a.CruceEntradas = {7, 0};
  a.CruceSalidas = {3, 9};
  return a;
}

sim::Averias SoloD5Encendido() {
  sim::Averias a;
  a.Detector[5] = sim::fdSiempreEncendido;
  return a;
}

// Sets a check box the way a user does: a click when it is not as wanted.
void Marcar(QCheckBox* casilla, bool marcada) {
  if (casilla->isChecked() != marcada) casilla->click();
}

void ElegirCruce(QCheckBox* casilla, const std::array<QComboBox*, 2>& listas,
                 const sim::Cruce& cruce) {
  Marcar(casilla, cruce.Activo());
  if (!cruce.Activo()) return;
  listas[0]->setCurrentIndex(cruce.Primera);
  listas[1]->setCurrentIndex(cruce.Segunda);
}

// Puts `a` on the dialog's controls, control by control.
void Elegir(DialogoAverias* d, const sim::Averias& a) {
  for (std::size_t i = 0; i < 8; ++i) d->Detectores[i]->button(a.Detector[i])->click();
  for (std::size_t i = 0; i < 10; ++i) Marcar(d->Bobinas[i], a.BobinaNoActua[i]);
  for (std::size_t i = 0; i < 4; ++i) {
    d->Cilindros[i]->button(a.Cilindro[i].Falla)->click();
    if (a.Cilindro[i].Falla == sim::fcLento) d->Factores[i]->setValue(a.Cilindro[i].Valor);
    if (a.Cilindro[i].Falla == sim::fcAtascado) d->Posiciones[i]->setValue(a.Cilindro[i].Valor);
  }
  Marcar(d->PresionBaja, a.PresionBaja);
  Marcar(d->ManoSueltaPieza, a.ManoSueltaPieza);
  Marcar(d->AlimentadorVacio, a.AlimentadorVacio);
  ElegirCruce(d->CruceEntradas, d->EntradasCruzadas, a.CruceEntradas);
  ElegirCruce(d->CruceSalidas, d->SalidasCruzadas, a.CruceSalidas);
}

Paso Entrar(const QString& clave = kClave) {
  return Paso::En<ui::DialogoClave>([clave](ui::DialogoClave* d) {
    QTest::keyClicks(d->Campo1, clave);
    QTest::mouseClick(d->BotonAceptar, Qt::LeftButton);
  });
}

Paso Caja(QStringList& textos) {
  return Paso::En<QMessageBox>([&textos](QMessageBox* caja) {
    textos << caja->text();
    caja->accept();
  });
}

Paso EnDialogo(std::function<void(DialogoAverias*)> accion) {
  return Paso::En<DialogoAverias>(std::move(accion));
}

void Pulsar(QPushButton* boton) {
  QTest::mouseClick(boton, Qt::LeftButton);
}

// Picks `ruta` in the file dialog and accepts it.
Paso Fichero(const QString& ruta) {
  return Paso::En<QFileDialog>([ruta](QFileDialog* d) {
    d->selectFile(ruta);
    // As the "Open" or "Save" button does, with the file dialog's own checks.
    static_cast<QDialog*>(d)->accept();
  });
}

std::string Leer(const QString& ruta) {
  QFile f(ruta);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
  return f.readAll().toStdString();
}

void Escribir(const QString& ruta, const QByteArray& texto) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
  f.write(texto);
}

class Averias : public ::testing::Test {
 protected:
  // The password's record as libsodium's crypto_pwhash_str writes it for
  // kClave from another program (Python through ctypes): no hashing at the
  // start of each test, and proof that the check is the standard one.
  Averias() {
    ajustes.setValue(QStringLiteral("clave-profesor/algoritmo"), QStringLiteral("argon2id"));
    ajustes.setValue(QStringLiteral("clave-profesor/resumen"),
                     QStringLiteral("$argon2id$v=19$m=65536,t=3,p=1$uvsMvXK79gEkRvzs7JB8ww$"
                                    "XxmXIghqWu+MZj3yDSfbw3IFRDMlWH4v9L78nzCRPY4"));
  }
  QString Ruta(const char* nombre) const { return carpeta.filePath(QLatin1String(nombre)); }

  QTemporaryDir carpeta;
  QSettings ajustes{carpeta.filePath(QStringLiteral("maqueta.ini")), QSettings::IniFormat};
};

// From the controls to the returned set, also where faults are taken away.
TEST_F(Averias, TheChosenFaultsAreTheAppliedSet) {
  const std::pair<sim::Averias, sim::Averias> casos[] = {
      {{}, Todas()}, {Todas(), SoloD5Encendido()}, {Todas(), {}}, {SoloD5Encendido(), Todas()}};
  for (const auto& [antes, elegidas] : casos) {
    SCOPED_TRACE(ui::DescribirAverias(elegidas).join("; ").toStdString());
    sim::Averias averias = antes;
    QString titulo;
    const auto hechos = Guion({Entrar(), EnDialogo([&](DialogoAverias* d) {
                                 Elegir(d, elegidas);
                                 titulo = d->TituloResumen->text();
                                 Pulsar(d->BotonAplicar);
                               })});
    EXPECT_TRUE(ui::EditarAverias(averias, ajustes, nullptr));
    EXPECT_EQ(*hechos, 2);
    EXPECT_TRUE(averias == elegidas);
    EXPECT_EQ(titulo, QStringLiteral("Elegidas, sin aplicar:"));
    // A set the controls give is always one the scenario file can hold.
    EXPECT_TRUE(sim::LeerEscenario(sim::EscribirEscenario(averias)).averias == elegidas);
  }
}

TEST_F(Averias, TheControlsAllowOnlyTheRangesOfTheFaultModel) {
  DialogoAverias d({}, ajustes);
  for (int c = 0; c < 4; ++c) {
    const auto i = static_cast<std::size_t>(c);
    EXPECT_EQ(d.Factores[i]->minimum(), sim::kFactorLentoMinimo);
    EXPECT_EQ(d.Factores[i]->maximum(), sim::kFactorLentoMaximo);
    EXPECT_EQ(d.Posiciones[i]->minimum(), 1);
    EXPECT_EQ(d.Posiciones[i]->maximum(), sim::kLimite[c] - 1);
    // A value is typed only for the kind chosen.
    EXPECT_FALSE(d.Factores[i]->isEnabled());
    d.Cilindros[i]->button(sim::fcLento)->click();
    EXPECT_TRUE(d.Factores[i]->isEnabled());
    EXPECT_FALSE(d.Posiciones[i]->isEnabled());
  }
  EXPECT_EQ(d.EntradasCruzadas[0]->count(), 8);
  EXPECT_EQ(d.SalidasCruzadas[1]->count(), 10);
  EXPECT_EQ(d.EntradasCruzadas[1]->itemText(7), QStringLiteral("D7"));
  EXPECT_EQ(d.SalidasCruzadas[0]->itemText(9), QStringLiteral("S9"));
}

TEST_F(Averias, TheDialogShowsTheActiveFaultsAndCancelChangesNothing) {
  sim::Averias averias = Todas();
  QString titulo, resumen, tituloTrasCambio;
  const auto hechos =
      Guion({Entrar(), EnDialogo([&](DialogoAverias* d) {
               EXPECT_TRUE(d->Eleccion() == Todas());
               EXPECT_TRUE(d->Detectores[0]->button(sim::fdSiempreApagado)->isChecked());
               EXPECT_TRUE(d->Cilindros[0]->button(sim::fcAtascado)->isChecked());
               EXPECT_EQ(d->Posiciones[0]->value(), 159);
               EXPECT_EQ(d->SalidasCruzadas[1]->currentText(), QStringLiteral("S9"));
               titulo = d->TituloResumen->text();
               resumen = d->Resumen->text();
               d->Bobinas[4]->click();
               tituloTrasCambio = d->TituloResumen->text();
               Pulsar(d->BotonCancelar);
             })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 2);
  EXPECT_TRUE(averias == Todas());
  EXPECT_EQ(titulo, QStringLiteral("Activas en la maqueta:"));
  EXPECT_EQ(tituloTrasCambio, QStringLiteral("Elegidas, sin aplicar:"));
  for (const char* linea :
       {"D0 (A en 160): siempre apagado", "D2 (B en 80): siempre encendido",
        "D7 (D abajo): intermitente", "Bobina S0 (A hacia 0): no actúa",
        "Bobina S9 (pone pieza): no actúa", "Cilindro A: atascado en 159",
        "Cilindro B: 2 veces más lento", "Cilindro D: 20 veces más lento", "Presión de aire baja",
        "La mano suelta la pieza", "Alimentador vacío", "Cables de entrada cambiados: D7 y D0",
        "Cables de salida cambiados: S3 y S9"}) {
    EXPECT_TRUE(resumen.contains(QString::fromUtf8(linea))) << linea << "\n"
                                                            << resumen.toStdString();
  }
}

TEST_F(Averias, ApplyingTheActiveSetIsNoChange) {
  sim::Averias averias = Todas();
  const auto hechos =
      Guion({Entrar(), EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonAplicar); })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 2);
  EXPECT_TRUE(averias == Todas());
}

TEST_F(Averias, QuitarTodasThenAplicarRemovesEveryFault) {
  sim::Averias averias = Todas();
  QString resumen;
  const auto hechos = Guion({Entrar(), EnDialogo([&](DialogoAverias* d) {
                               Pulsar(d->BotonQuitar);
                               resumen = d->Resumen->text();
                               Pulsar(d->BotonAplicar);
                             })});
  EXPECT_TRUE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 2);
  EXPECT_TRUE(averias == sim::Averias{});
  EXPECT_EQ(resumen, QStringLiteral("Ninguna: la maqueta funciona bien."));
}

TEST_F(Averias, AWrongPasswordShowsNoFault) {
  sim::Averias averias = Todas();
  QStringList textos;
  prueba::Rechazar<DialogoAverias> abiertos;
  const auto hechos = Guion({Entrar(QStringLiteral("tiza-2")), Caja(textos)});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 2);
  EXPECT_EQ(abiertos.Veces(), 0);
  EXPECT_EQ(textos, QStringList{QStringLiteral("La clave no es correcta.")});
  EXPECT_TRUE(averias == Todas());
}

TEST_F(Averias, OnFirstUseThePasswordIsChosenAndTheDialogOpens) {
  QSettings nuevos(Ruta("nuevos.ini"), QSettings::IniFormat);
  sim::Averias averias;
  const auto hechos = Guion({Paso::En<ui::DialogoClave>([](ui::DialogoClave* d) {
                               ASSERT_NE(d->Campo2, nullptr);
                               QTest::keyClicks(d->Campo1, QStringLiteral("pizarra verde 1"));
                               QTest::keyClicks(d->Campo2, QStringLiteral("pizarra verde 1"));
                               Pulsar(d->BotonAceptar);
                             }),
                             EnDialogo([](DialogoAverias* d) {
                               Elegir(d, SoloD5Encendido());
                               Pulsar(d->BotonAplicar);
                             })});
  EXPECT_TRUE(ui::EditarAverias(averias, nuevos, nullptr));
  EXPECT_EQ(*hechos, 2);
  EXPECT_TRUE(averias == SoloD5Encendido());
  EXPECT_TRUE(ui::ComprobarClaveProfesor(nuevos, QStringLiteral("pizarra verde 1")));
}

TEST_F(Averias, LoadingAScenarioShowsItInTheControls) {
  // Written by hand: comments, capitals and accents, as a teacher writes.
  Escribir(Ruta("practica.ini"),
           "; Práctica de prueba\n"
           "detector.D0 = siempre-apagado   ; D0 no llega\n"
           "Cilindro.b = Lento 4\n"
           "bobina.S7 = no-actúa\n"
           "presión = baja\n"
           "cruce-salidas = S0 S1\n");
  sim::Averias esperadas;
  esperadas.Detector[0] = sim::fdSiempreApagado;
  esperadas.Cilindro[1] = {sim::fcLento, 4};
  esperadas.BobinaNoActua[7] = true;
  esperadas.PresionBaja = true;
  esperadas.CruceSalidas = {0, 1};

  sim::Averias averias = SoloD5Encendido();
  bool marcados = false;
  const auto hechos = Guion({Entrar(), EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonCargar); }),
                             Fichero(Ruta("practica.ini")), EnDialogo([&](DialogoAverias* d) {
                               marcados =
                                   d->Detectores[0]->button(sim::fdSiempreApagado)->isChecked() &&
                                   d->Detectores[5]->button(sim::fdNinguna)->isChecked() &&
                                   d->Cilindros[1]->button(sim::fcLento)->isChecked() &&
                                   d->Factores[1]->value() == 4 && d->Bobinas[7]->isChecked() &&
                                   d->PresionBaja->isChecked() && d->CruceSalidas->isChecked() &&
                                   d->SalidasCruzadas[1]->currentIndex() == 1;
                               Pulsar(d->BotonAplicar);
                             })});
  EXPECT_TRUE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 4);
  EXPECT_TRUE(marcados);
  EXPECT_TRUE(averias == esperadas);
}

TEST_F(Averias, EveryExampleLoadsAsItsFileSays) {
  const QDir ejemplos(QStringLiteral(MAQUETA_EJEMPLOS_AVERIAS));
  const QStringList ficheros = ejemplos.entryList({QStringLiteral("*.ini")}, QDir::Files);
  ASSERT_FALSE(ficheros.isEmpty());
  for (const QString& nombre : ficheros) {
    SCOPED_TRACE(nombre.toStdString());
    const QString ruta = ejemplos.filePath(nombre);
    const auto esperadas = sim::LeerEscenario(Leer(ruta)).averias;
    ASSERT_TRUE(esperadas.has_value());
    DialogoAverias d({}, ajustes);
    EXPECT_TRUE(d.Cargar(ruta));
    EXPECT_TRUE(d.Eleccion() == *esperadas);
    EXPECT_TRUE(sim::HayAverias(d.Eleccion()));
  }
}

TEST_F(Averias, SavingWritesAScenarioThatReadsBackEqual) {
  sim::Averias averias = Todas();
  const auto hechos = Guion(
      {Entrar(), EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonGuardar); }),
       // Without a suffix: the file gets ".ini".
       Fichero(Ruta("guardada")), EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonCancelar); })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 4);
  const auto leidas = sim::LeerEscenario(Leer(Ruta("guardada.ini")));
  ASSERT_TRUE(leidas.averias.has_value()) << leidas.error;
  EXPECT_TRUE(*leidas.averias == Todas());
  // The file dialog starts next time where this one was saved.
  EXPECT_EQ(ajustes.value(QStringLiteral("averias/carpeta")).toString(),
            QDir(carpeta.path()).absolutePath());

  for (const sim::Averias& a : {sim::Averias{}, SoloD5Encendido(), Todas()}) {
    DialogoAverias d(a, ajustes);
    ASSERT_TRUE(d.Guardar(Ruta("otra.ini")));
    EXPECT_TRUE(sim::LeerEscenario(Leer(Ruta("otra.ini"))).averias == a);
  }
}

TEST_F(Averias, AFileThatCannotBeSavedSaysWhy) {
  DialogoAverias d(Todas(), ajustes);
  QStringList textos;
  const auto hechos = Guion({Caja(textos)});
  EXPECT_FALSE(d.Guardar(Ruta("no-hay/practica.ini")));
  EXPECT_EQ(*hechos, 1);
  ASSERT_EQ(textos.size(), 1);
  EXPECT_TRUE(
      textos[0].startsWith(QStringLiteral("No se puede guardar el fichero «practica.ini»: ")))
      << textos[0].toStdString();
}

// A bad file shows why in the error box, naming the line where the
// scenario reader found one, and leaves the choice as it was.
TEST_F(Averias, ABadFileShowsItsMessageAndKeepsTheChoice) {
  Escribir(Ruta("clave.ini"), "detector.D0 = siempre-apagado\nvalvula.S1 = rota\n");
  Escribir(Ruta("senal.ini"), "detector.D8 = intermitente\n");
  Escribir(Ruta("valor.ini"), "cilindro.A = lento 50\n");
  Escribir(Ruta("cruce.ini"), "cruce-entradas = D2 D2\n");
  Escribir(Ruta("grande.ini"), QByteArray(70 * 1024, ';'));
  QDir(carpeta.path()).mkdir(QStringLiteral("carpeta.ini"));
  const std::pair<const char*, std::string> casos[] = {
      {"clave.ini", "Línea 2: no existe la clave «valvula.S1»"},
      {"senal.ini", "Línea 1: no existe el detector «D8»"},
      {"valor.ini", "Línea 1: «cilindro.A = lento 50»: 50 está fuera de rango"},
      {"cruce.ini", "Línea 1: «cruce-entradas» necesita dos detectores distintos"},
      {"grande.ini", "El fichero «grande.ini» es demasiado grande"},
      {"no-esta.ini", "No se puede leer el fichero «no-esta.ini»: "},
      {"carpeta.ini", "No se puede leer el fichero «carpeta.ini»: "},
  };
  const sim::Averias elegidas = SoloD5Encendido();
  for (const auto& [nombre, mensaje] : casos) {
    SCOPED_TRACE(nombre);
    DialogoAverias d(Todas(), ajustes);
    Elegir(&d, elegidas);
    QStringList textos;
    const auto hechos = Guion({Caja(textos)});
    EXPECT_FALSE(d.Cargar(Ruta(nombre)));
    EXPECT_EQ(*hechos, 1);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_NE(textos[0].toStdString().find(mensaje), std::string::npos) << textos[0].toStdString();
    EXPECT_TRUE(d.Eleccion() == elegidas);
  }
  // The scenario reader's own message, whole, after the file's name.
  DialogoAverias d({}, ajustes);
  QStringList textos;
  Guion({Caja(textos)});
  d.Cargar(Ruta("clave.ini"));
  ASSERT_EQ(textos.size(), 1);
  EXPECT_EQ(textos[0].toStdString(),
            "No se ha cargado «clave.ini»; las averías elegidas no cambian.\n" +
                sim::LeerEscenario(Leer(Ruta("clave.ini"))).error);
}

// Crossed wires need two different signals; the dialog says so on
// "Aplicar" and "Guardar…" and stays open, asking for no file.
TEST_F(Averias, APairOfCrossedWiresNeedsTwoDifferentSignals) {
  sim::Averias averias;
  QStringList textos;
  prueba::Rechazar<QFileDialog> ficheros;
  const auto hechos = Guion({Entrar(), EnDialogo([](DialogoAverias* d) {
                               d->CruceEntradas->click();
                               d->EntradasCruzadas[0]->setCurrentIndex(3);
                               d->EntradasCruzadas[1]->setCurrentIndex(3);
                               Pulsar(d->BotonAplicar);
                             }),
                             Caja(textos), EnDialogo([](DialogoAverias* d) {
                               d->EntradasCruzadas[1]->setCurrentIndex(4);
                               d->CruceSalidas->click();
                               d->SalidasCruzadas[0]->setCurrentIndex(8);
                               d->SalidasCruzadas[1]->setCurrentIndex(8);
                               Pulsar(d->BotonGuardar);
                             }),
                             Caja(textos), EnDialogo([](DialogoAverias* d) {
                               d->SalidasCruzadas[1]->setCurrentIndex(2);
                               Pulsar(d->BotonAplicar);
                             })});
  EXPECT_TRUE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 6);
  EXPECT_EQ(ficheros.Veces(), 0);
  EXPECT_EQ(
      textos,
      (QStringList{
          QStringLiteral("Para cambiar dos cables de entrada, elige dos detectores distintos."),
          QStringLiteral("Para cambiar dos cables de salida, elige dos salidas distintas.")}));
  EXPECT_TRUE(averias.CruceEntradas == (sim::Cruce{3, 4}));
  EXPECT_TRUE(averias.CruceSalidas == (sim::Cruce{8, 2}));
}

TEST_F(Averias, ThePasswordCanBeChangedFromTheDialog) {
  sim::Averias averias;
  const auto hechos = Guion({Entrar(), EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonClave); }),
                             Paso::En<ui::DialogoClave>([](ui::DialogoClave* d) {
                               EXPECT_EQ(d->ModoDialogo(), ui::DialogoClave::kCambiar);
                               QTest::keyClicks(d->Campo1, QStringLiteral("borrador de fieltro"));
                               QTest::keyClicks(d->Campo2, QStringLiteral("borrador de fieltro"));
                               Pulsar(d->BotonAceptar);
                             }),
                             Paso::En<QMessageBox>([](QMessageBox* caja) { caja->accept(); }),
                             EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonCancelar); })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 5);
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("borrador de fieltro")));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, kClave));
}

QByteArray LeerBytes(const QString& ruta) {
  QFile f(ruta);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
  return f.readAll();
}

// What in the scenario text of `a` would give its faults away: the key and
// the value of each fault, whole, and every word of four letters or more
// of its lines, comments included.
QStringList Delatoras(const sim::Averias& a) {
  QStringList r;
  const QString texto = QString::fromStdString(sim::EscribirEscenario(a));
  for (const QString& linea : texto.split(QLatin1Char('\n'))) {
    if (linea.startsWith(QLatin1Char(';')) || !linea.contains(QLatin1Char('='))) continue;
    const QString dato = linea.section(QLatin1Char(';'), 0, 0);
    r << dato.section(QLatin1Char('='), 0, 0).trimmed()
      << dato.section(QLatin1Char('='), 1).trimmed();
    for (const QString& palabra :
         linea.split(QRegularExpression(QStringLiteral("[\\s;=«»():,.]+")), Qt::SkipEmptyParts)) {
      if (palabra.size() >= 4) r << palabra;
    }
  }
  r.removeDuplicates();
  return r;
}

// Whether a text shown to the student names any fault of `a`.
bool Delata(const QString& texto, const sim::Averias& a) {
  for (const QString& linea : ui::DescribirAverias(a)) {
    if (texto.contains(linea, Qt::CaseInsensitive)) return true;
  }
  for (const QString& palabra : Delatoras(a)) {
    if (texto.contains(palabra, Qt::CaseInsensitive)) return true;
  }
  return false;
}

// An exam sealed under `codigo`.
QByteArray Sellada(const sim::Averias& a, const QString& codigo) {
  return enlace::Sellar(sim::EscribirEscenario(a), enlace::CodigoTecleado(QString(codigo)));
}

std::optional<std::string> Abrir(const QByteArray& sellado, const QString& codigo) {
  const auto abierto = enlace::AbrirSellado(sellado, enlace::CodigoTecleado(QString(codigo)));
  if (!abierto) return std::nullopt;
  return std::string(abierto->Vista());
}

const QRegularExpression kFormaCodigo(QStringLiteral("[2-9A-HJKMNP-Z]{4}(-[2-9A-HJKMNP-Z]{4}){3}"));

// "Guardar sellado…" seals under a new exam code of its own: the file says
// nothing of its faults, nor of the code, and opens with the code alone,
// never with the teacher's password. Sealed twice, nothing repeats.
TEST_F(Averias, ASealedExamGivesNothingAwayAndOpensWithItsOwnCode) {
  DialogoAverias d(Todas(), ajustes);
  const std::optional<QString> codigo = d.GuardarSellado(Ruta("practica-3.ini"));
  ASSERT_TRUE(codigo);
  EXPECT_TRUE(kFormaCodigo.match(*codigo).hasMatch()) << codigo->toStdString();
  const QByteArray sellado = LeerBytes(Ruta("practica-3.ini"));
  const QList<QByteArray> lineas = sellado.split('\n');
  ASSERT_EQ(lineas.size(), 3) << sellado.toStdString();
  EXPECT_EQ(lineas[0], QByteArray("MAQUETA-SELLADO 2"));
  EXPECT_TRUE(lineas[2].isEmpty());
  const QByteArray bytes = QByteArray::fromBase64(lineas[1]);
  // Salt, nonce, the text padded to 4 KiB and the tag: every practice a
  // teacher writes has the same size, whatever faults it holds.
  EXPECT_EQ(bytes.size(), 16 + 24 + 4096 + 16);
  EXPECT_EQ(Sellada(SoloD5Encendido(), *codigo).size(), sellado.size());

  QString sinGuiones = *codigo;
  sinGuiones.remove(QLatin1Char('-'));
  const QStringList delatoras = Delatoras(Todas()) << kClave << *codigo << sinGuiones;
  ASSERT_GT(delatoras.size(), 40);
  for (const QString& palabra : delatoras) {
    SCOPED_TRACE(palabra.toStdString());
    // Base64 holds a short word of its own letters by chance now and then:
    // in the file as it stands only those it could never hold are looked
    // for, in the decoded bytes every one.
    const bool letrasDeBase64 =
        QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]*$")).match(palabra).hasMatch();
    if (!letrasDeBase64 || palabra.size() >= 7) {
      EXPECT_FALSE(QString::fromLatin1(sellado).contains(palabra, Qt::CaseInsensitive));
    }
    EXPECT_FALSE(bytes.contains(palabra.toUtf8()));
  }
  EXPECT_EQ(Abrir(sellado, *codigo), sim::EscribirEscenario(Todas()));
  EXPECT_FALSE(Abrir(sellado, kClave));

  const std::optional<QString> otro = d.GuardarSellado(Ruta("practica-4.ini"));
  ASSERT_TRUE(otro);
  EXPECT_NE(*otro, *codigo);
  const QByteArray otroSellado = LeerBytes(Ruta("practica-4.ini"));
  EXPECT_FALSE(Abrir(otroSellado, *codigo));
  EXPECT_EQ(Abrir(otroSellado, *otro), sim::EscribirEscenario(Todas()));
  const QByteArray otra = QByteArray::fromBase64(otroSellado.split('\n')[1]);
  ASSERT_EQ(otra.size(), bytes.size());
  for (const auto& [desde, largo] : {std::pair{0, 16}, {16, 24}, {40, 16}}) {
    EXPECT_NE(otra.mid(desde, largo), bytes.mid(desde, largo)) << desde;
  }
}

// From the button: the teacher is shown the code to write down, in a box
// whose text can be selected, and the file opens with it.
TEST_F(Averias, GuardarSelladoShowsTheCodeToWriteDown) {
  sim::Averias averias;
  QString texto;
  bool seleccionable = false;
  const auto hechos =
      Guion({Entrar(), EnDialogo([](DialogoAverias* d) {
               Elegir(d, Todas());
               Pulsar(d->BotonGuardarSellado);
             }),
             Fichero(Ruta("practica-3")), Paso::En<QMessageBox>([&](QMessageBox* c) {
               texto = c->text();
               seleccionable = c->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
               c->accept();
             }),
             EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonCancelar); })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 5);
  EXPECT_TRUE(averias == sim::Averias{});
  EXPECT_TRUE(seleccionable);
  const QRegularExpressionMatch codigo = kFormaCodigo.match(texto);
  ASSERT_TRUE(codigo.hasMatch()) << texto.toStdString();
  EXPECT_TRUE(texto.startsWith(QStringLiteral("El examen está sellado en «practica-3.ini». Su "
                                              "código es:\n\n") +
                               codigo.captured(0) + QStringLiteral("\n\nApúntalo:")))
      << texto.toStdString();
  EXPECT_FALSE(Delata(texto, Todas()));
  const QByteArray sellado = LeerBytes(Ruta("practica-3.ini"));
  EXPECT_EQ(Abrir(sellado, codigo.captured(0)), sim::EscribirEscenario(Todas()));
  EXPECT_FALSE(Abrir(sellado, kClave));
}

// Whatever opened the dialog, a sealed exam never reaches its controls: no
// code is asked, nothing changes, and the one message names no fault. A file
// sealed by the earlier version, with a password, is refused the same way.
TEST_F(Averias, ASealedExamIsNeverLoadedIntoTheControls) {
  const QString codigo = enlace::NuevoCodigoExamen();
  QByteArray version1 = Sellada(Todas(), codigo);
  version1.replace("MAQUETA-SELLADO 2", "MAQUETA-SELLADO 1");
  for (const QByteArray& fichero : {Sellada(Todas(), codigo), version1}) {
    Escribir(Ruta("practica-3.ini"), fichero);
    DialogoAverias d(SoloD5Encendido(), ajustes);
    QStringList textos;
    prueba::Rechazar<ui::DialogoClave> pedidas;
    const auto hechos = Guion({Caja(textos)});
    EXPECT_FALSE(d.Cargar(Ruta("practica-3.ini")));
    EXPECT_EQ(*hechos, 1);
    EXPECT_EQ(pedidas.Veces(), 0);
    EXPECT_TRUE(d.Eleccion() == SoloD5Encendido());
    ASSERT_EQ(textos.size(), 1);
    EXPECT_EQ(textos[0], QStringLiteral("«practica-3.ini» es un examen sellado: sus averías no se "
                                        "ven ni se cambian aquí. Se pone en el puesto del alumno "
                                        "con maqueta --averias y su código; las averías elegidas "
                                        "no cambian."));
  }
}

// While a sealed exam is on, the fault menu asks for its code and nothing
// else: the code ends it; the teacher's password, another exam's code, a
// wrong one or none leave it on, and the fault dialog never opens.
TEST_F(Averias, OnlyItsCodeEndsASealedExam) {
  const QString codigo = enlace::NuevoCodigoExamen();
  const ui::ExamenSellado examen{QStringLiteral("practica-3.ini"), Sellada(Todas(), codigo)};
  QString dicho = codigo.toLower();
  dicho.replace(QLatin1Char('-'), QLatin1Char(' '));
  const struct {
    const char* caso;
    std::optional<QString> tecleado;
    bool termina;
  } casos[] = {
      {"cancelled", std::nullopt, false},
      {"the teacher's password", kClave, false},
      {"another exam's code", enlace::NuevoCodigoExamen(), false},
      {"nothing", QString(), false},
      {"its code", codigo, true},
      {"its code as read out", dicho, true},
  };
  prueba::Rechazar<DialogoAverias> abiertos;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QString explicacion;
    QStringList textos;
    std::vector<Paso> pasos{Paso::En<ui::DialogoClave>([&](ui::DialogoClave* d) {
      EXPECT_EQ(d->ModoDialogo(), ui::DialogoClave::kCodigo);
      explicacion = d->Explicacion->text();
      if (!c.tecleado) {
        Pulsar(d->BotonCancelar);
        return;
      }
      QTest::keyClicks(d->Campo1, *c.tecleado);
      Pulsar(d->BotonAceptar);
    })};
    if (c.tecleado) pasos.push_back(Caja(textos));
    const auto hechos = Guion(std::move(pasos));
    EXPECT_EQ(ui::TerminarExamen(examen, nullptr), c.termina);
    EXPECT_EQ(*hechos, c.tecleado ? 2 : 1);
    EXPECT_TRUE(explicacion.startsWith(
        QStringLiteral("Hay un examen sellado en marcha, «practica-3.ini». Sus averías no se ven "
                       "ni se cambian desde aquí")))
        << explicacion.toStdString();
    EXPECT_EQ(
        textos,
        !c.tecleado ? QStringList()
        : c.termina
            ? QStringList{QStringLiteral("El examen ha terminado: la maqueta ya no tiene averías.")}
            : QStringList{QStringLiteral("El código no es el de este examen; el examen sigue.")});
  }
  EXPECT_EQ(abiertos.Veces(), 0);
}

using VentanaExamen = prueba::Ventana;

// In the window: a sealed exam's faults are on the rig and the student sees
// only that a practice is active; the fault menu asks for the exam's code,
// and the teacher's password typed there is just a wrong code. Once ended,
// the menu is the teacher's fault dialog again.
TEST_F(VentanaExamen, TheFaultMenuOnlyEndsASealedExamWithItsCode) {
  ASSERT_TRUE(ui::GuardarClaveProfesor(f->Ajustes(), kClave));
  const QString codigo = enlace::NuevoCodigoExamen();
  f->PonerExamen(Todas(), {QStringLiteral("practica-3.ini"), Sellada(Todas(), codigo)});
  EXPECT_TRUE(f->HayExamen());
  EXPECT_TRUE(e.Averias == Todas());
  EXPECT_EQ(f->Practica->text(), QStringLiteral("Práctica de averías activa"));

  prueba::Rechazar<DialogoAverias> abiertos;
  const auto escribir = [](const QString& tecleado) {
    return Paso::En<ui::DialogoClave>([tecleado](ui::DialogoClave* d) {
      EXPECT_EQ(d->ModoDialogo(), ui::DialogoClave::kCodigo);
      QTest::keyClicks(d->Campo1, tecleado);
      Pulsar(d->BotonAceptar);
    });
  };
  QStringList textos;
  auto hechos = Guion({escribir(kClave), Caja(textos)});
  f->Averias1->trigger();
  EXPECT_EQ(*hechos, 2);
  EXPECT_TRUE(f->HayExamen());
  EXPECT_TRUE(e.Averias == Todas());

  hechos = Guion({escribir(codigo), Caja(textos)});
  f->Averias1->trigger();
  EXPECT_EQ(*hechos, 2);
  EXPECT_EQ(textos, (QStringList{QStringLiteral("El código no es el de este examen; el examen "
                                                "sigue."),
                                 QStringLiteral("El examen ha terminado: la maqueta ya no tiene "
                                                "averías.")}));
  EXPECT_FALSE(f->HayExamen());
  EXPECT_TRUE(e.Averias == sim::Averias{});
  EXPECT_TRUE(f->Practica->isHidden());
  EXPECT_EQ(abiertos.Veces(), 0);

  // The teacher's password again opens the teacher's dialog.
  hechos = Guion({Paso::En<ui::DialogoClave>([](ui::DialogoClave* d) {
    EXPECT_EQ(d->ModoDialogo(), ui::DialogoClave::kPedir);
    QTest::keyClicks(d->Campo1, kClave);
    Pulsar(d->BotonAceptar);
  })});
  f->Averias1->trigger();
  EXPECT_EQ(*hechos, 1);
  EXPECT_EQ(abiertos.Veces(), 1);
}

// With the computer's password, the dialog opens with it and leaves
// changing it to the administrator.
TEST_F(Averias, WithTheComputersPasswordTheDialogDoesNotChangeIt) {
  ui::ClaveSistema sistema{Ruta("clave-profesor"), getuid()};
  const QString clave = QStringLiteral("clave del aula");
  QString error;
  ASSERT_TRUE(ui::GuardarClaveSistema(sistema, clave, error)) << error.toStdString();
  sim::Averias averias;
  bool cambiable = true;
  const auto hechos = Guion({Entrar(clave), EnDialogo([&](DialogoAverias* d) {
                               cambiable = d->BotonClave->isEnabled();
                               Pulsar(d->BotonCancelar);
                             })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr, sistema));
  EXPECT_EQ(*hechos, 2);
  EXPECT_FALSE(cambiable);
  // The user's own password, kClave, no longer opens.
  QStringList textos;
  const auto otra = Guion({Entrar(), Caja(textos)});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr, sistema));
  EXPECT_EQ(textos, QStringList{QStringLiteral("La clave no es correcta.")});
}

// What a student sees says that there are faults, never which.
TEST(AvisoPractica, SaysOnlyThatAPracticeIsActive) {
  EXPECT_TRUE(ui::AvisoPractica({}).isEmpty());
  std::vector<sim::Averias> una(8);
  una[0].Detector[3] = sim::fdIntermitente;
  una[1].BobinaNoActua[8] = true;
  una[2].Cilindro[2] = {sim::fcLento, 5};
  una[3].PresionBaja = true;
  una[4].ManoSueltaPieza = true;
  una[5].AlimentadorVacio = true;
  una[6].CruceEntradas = {1, 2};
  una[7].CruceSalidas = {4, 5};
  ui::RotuloPractica rotulo;
  for (const sim::Averias& a : una) {
    EXPECT_EQ(ui::AvisoPractica(a), QStringLiteral("Práctica de averías activa"));
    rotulo.Actualizar(a);
    EXPECT_FALSE(rotulo.isHidden());
    EXPECT_EQ(rotulo.text(), QStringLiteral("Práctica de averías activa"));
  }
  rotulo.Actualizar({});
  EXPECT_TRUE(rotulo.isHidden());
}

}  // namespace
