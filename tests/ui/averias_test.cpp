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

#include "link/sellado.h"
#include "modales.h"
#include "sim/escenario.h"
#include "sim/estado.h"
#include "ui/clave.h"

namespace {

using prueba::Guion;
using prueba::Paso;
using ui::DialogoAverias;

const QString kClave = QStringLiteral("tiza-larga");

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
  // The password's record as another PBKDF2-HMAC-SHA256 program (Python's
  // hashlib) writes it for kClave, at the fewest rounds accepted: the
  // quickest to check, and proof that the check is the standard one.
  Averias() {
    ajustes.setValue(QStringLiteral("clave-profesor/algoritmo"), QStringLiteral("pbkdf2-sha256"));
    ajustes.setValue(QStringLiteral("clave-profesor/iteraciones"), QStringLiteral("100000"));
    ajustes.setValue(QStringLiteral("clave-profesor/sal"),
                     QStringLiteral("AAECAwQFBgcICQoLDA0ODw=="));
    ajustes.setValue(QStringLiteral("clave-profesor/resumen"),
                     QStringLiteral("Hofbxa7U8TQPjy1/UcAeYktVVbX69dFS43ZaIV8UAJM="));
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
                               QTest::keyClicks(d->Campo1, QStringLiteral("pizarra-1"));
                               QTest::keyClicks(d->Campo2, QStringLiteral("pizarra-1"));
                               Pulsar(d->BotonAceptar);
                             }),
                             EnDialogo([](DialogoAverias* d) {
                               Elegir(d, SoloD5Encendido());
                               Pulsar(d->BotonAplicar);
                             })});
  EXPECT_TRUE(ui::EditarAverias(averias, nuevos, nullptr));
  EXPECT_EQ(*hechos, 2);
  EXPECT_TRUE(averias == SoloD5Encendido());
  EXPECT_TRUE(ui::ComprobarClaveProfesor(nuevos, QStringLiteral("pizarra-1")));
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
                               QTest::keyClicks(d->Campo1, QStringLiteral("borrador"));
                               QTest::keyClicks(d->Campo2, QStringLiteral("borrador"));
                               Pulsar(d->BotonAceptar);
                             }),
                             Paso::En<QMessageBox>([](QMessageBox* caja) { caja->accept(); }),
                             EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonCancelar); })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 5);
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("borrador")));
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

// A file sealed with kClave, and its plain scenario for comparison.
QByteArray Sellada(const sim::Averias& a, const QString& clave = kClave) {
  return enlace::Sellar(QByteArray::fromStdString(sim::EscribirEscenario(a)), clave);
}

// A sealed practice is a header and base64: no key, value or word of its
// faults, neither in the file as it stands nor in its decoded bytes, and
// not the password. Sealed twice, nothing of it repeats.
TEST_F(Averias, ASealedPracticeGivesNothingAway) {
  DialogoAverias d(Todas(), ajustes, nullptr, kClave);
  ASSERT_TRUE(d.GuardarSellado(Ruta("practica-3.ini")));
  const QByteArray sellado = LeerBytes(Ruta("practica-3.ini"));
  const QList<QByteArray> lineas = sellado.split('\n');
  ASSERT_EQ(lineas.size(), 3) << sellado.toStdString();
  EXPECT_EQ(lineas[0], QByteArray("MAQUETA-SELLADO 1"));
  EXPECT_TRUE(lineas[2].isEmpty());
  const QByteArray cuerpo = lineas[1];
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+=*$"))
                  .match(QString::fromLatin1(cuerpo))
                  .hasMatch());
  const QByteArray bytes = QByteArray::fromBase64(cuerpo);
  // Salt, nonce, the text padded to 4 KiB and the tag: every practice a
  // teacher writes has the same size, whatever faults it holds.
  EXPECT_EQ(bytes.size(), 16 + 24 + 4096 + 16);
  EXPECT_EQ(Sellada(SoloD5Encendido()).size(), sellado.size());

  const QStringList delatoras = Delatoras(Todas()) << kClave;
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

  ASSERT_TRUE(d.GuardarSellado(Ruta("practica-4.ini")));
  const QByteArray otra = QByteArray::fromBase64(LeerBytes(Ruta("practica-4.ini")).split('\n')[1]);
  ASSERT_EQ(otra.size(), bytes.size());
  for (const auto& [desde, largo] : {std::pair{0, 16}, {16, 24}, {40, 16}}) {
    EXPECT_NE(otra.mid(desde, largo), bytes.mid(desde, largo)) << desde;
  }
  EXPECT_NE(otra.mid(56), bytes.mid(56));
}

TEST_F(Averias, ASealedPracticeLoadsBackTheSameFaults) {
  DialogoAverias sellador(Todas(), ajustes, nullptr, kClave);
  ASSERT_TRUE(sellador.GuardarSellado(Ruta("practica-3.ini")));
  {
    // Opened with the password the teacher typed to get in: not asked again.
    prueba::Rechazar<ui::DialogoClave> pedidas;
    DialogoAverias d({}, ajustes, nullptr, kClave);
    EXPECT_TRUE(d.Cargar(Ruta("practica-3.ini")));
    EXPECT_TRUE(d.Eleccion() == Todas());
    EXPECT_EQ(pedidas.Veces(), 0);
  }
  // Sealed with another password than the one typed, or opened where none
  // was: it asks for the one it was sealed with, naming the file.
  for (const QString& tecleada : {QString(), QStringLiteral("otra clave larga")}) {
    SCOPED_TRACE(tecleada.toStdString());
    DialogoAverias d({}, ajustes, nullptr, tecleada);
    QString explicacion;
    const auto hechos = Guion({Paso::En<ui::DialogoClave>([&](ui::DialogoClave* dc) {
      explicacion = dc->Explicacion->text();
      QTest::keyClicks(dc->Campo1, kClave);
      Pulsar(dc->BotonAceptar);
    })});
    EXPECT_TRUE(d.Cargar(Ruta("practica-3.ini")));
    EXPECT_EQ(*hechos, 1);
    EXPECT_TRUE(explicacion.contains(QStringLiteral("«practica-3.ini» está sellada")))
        << explicacion.toStdString();
    EXPECT_TRUE(d.Eleccion() == Todas());
  }
}

// Without its password, a sealed practice puts no fault on the controls and
// no word of them in any message.
TEST_F(Averias, WithoutItsPasswordASealedPracticeShowsNothing) {
  Escribir(Ruta("practica-3.ini"), Sellada(Todas()));
  const struct {
    const char* caso;
    std::optional<QString> tecleada;
  } casos[] = {
      {"cancelled", std::nullopt},
      {"wrong", QStringLiteral("tiza-largo")},
      {"empty", QString()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    DialogoAverias d({}, ajustes, nullptr, QStringLiteral("otra clave larga"));
    QStringList textos;
    std::vector<Paso> pasos{Paso::En<ui::DialogoClave>([&](ui::DialogoClave* dc) {
      if (!c.tecleada) {
        Pulsar(dc->BotonCancelar);
        return;
      }
      QTest::keyClicks(dc->Campo1, *c.tecleada);
      Pulsar(dc->BotonAceptar);
    })};
    if (c.tecleada) pasos.push_back(Caja(textos));
    const auto hechos = Guion(std::move(pasos));
    EXPECT_FALSE(d.Cargar(Ruta("practica-3.ini")));
    EXPECT_EQ(*hechos, c.tecleada ? 2 : 1);
    EXPECT_TRUE(d.Eleccion() == sim::Averias{});
    EXPECT_EQ(d.Resumen->text(), QStringLiteral("Ninguna: la maqueta funciona bien."));
    ASSERT_EQ(textos.size(), c.tecleada ? 1 : 0);
    for (const QString& texto : textos) {
      EXPECT_EQ(texto, QStringLiteral("No se ha cargado «practica-3.ini»: la clave no es "
                                      "correcta, o el fichero sellado se ha modificado; las "
                                      "averías elegidas no cambian."));
      EXPECT_FALSE(Delata(texto, Todas()));
    }
  }
}

// Any change to a sealed file opens nothing, even with the right password:
// the cipher's tag covers the salt, the nonce, the text and the header.
TEST_F(Averias, ATamperedSealedPracticeIsRefused) {
  const QByteArray sellado = Sellada(Todas());
  const QByteArray otro = Sellada(SoloD5Encendido());
  const QByteArray cabecera = sellado.left(sellado.indexOf('\n') + 1);
  const QByteArray cuerpo = sellado.mid(cabecera.size()).trimmed();
  const QByteArray bytes = QByteArray::fromBase64(cuerpo);
  const auto sellar = [&](const QByteArray& b) { return cabecera + b.toBase64() + '\n'; };
  const auto cambiado = [&](qsizetype en) {
    QByteArray b = bytes;
    b[en] = static_cast<char>(b[en] ^ 0x01);
    return sellar(b);
  };
  const QByteArray otroCuerpo = QByteArray::fromBase64(otro.mid(cabecera.size()).trimmed());
  const char* kModificado = "la clave no es correcta, o el fichero sellado se ha modificado";
  const char* kCortado = "el fichero sellado está cortado o se ha modificado";
  const struct {
    const char* caso;
    QByteArray fichero;
    const char* dice;
    bool pideClave;
  } casos[] = {
      {"a bit of the salt", cambiado(3), kModificado, true},
      {"a bit of the text", cambiado(100), kModificado, true},
      {"a bit of the tag", cambiado(bytes.size() - 1), kModificado, true},
      {"the end cut off", sellar(bytes.chopped(7)), kModificado, true},
      {"another practice's text under this salt and nonce",
       sellar(bytes.left(40) + otroCuerpo.mid(40)), kModificado, true},
      {"the header of another version", "MAQUETA-SELLADO 2\n" + cuerpo + '\n',
       "está sellado con otra versión de maqueta", false},
      {"only the header", cabecera, kCortado, false},
      {"shorter than its salt and nonce", sellar(bytes.left(50)), kCortado, false},
      {"a character that is not base64", cabecera + "*" + cuerpo + '\n', kCortado, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Escribir(Ruta("practica-3.ini"), c.fichero);
    // Opened where no password was typed: the one it asks for is the only
    // key tried.
    DialogoAverias d(SoloD5Encendido(), ajustes);
    QStringList textos;
    std::vector<Paso> pasos;
    if (c.pideClave) pasos.push_back(Entrar());
    pasos.push_back(Caja(textos));
    const auto hechos = Guion(std::move(pasos));
    EXPECT_FALSE(d.Cargar(Ruta("practica-3.ini")));
    EXPECT_EQ(*hechos, c.pideClave ? 2 : 1);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].contains(QString::fromUtf8(c.dice))) << textos[0].toStdString();
    EXPECT_TRUE(d.Eleccion() == SoloD5Encendido());
  }
  // The file as sealed opens.
  Escribir(Ruta("practica-3.ini"), sellado);
  DialogoAverias d({}, ajustes, nullptr, kClave);
  EXPECT_TRUE(d.Cargar(Ruta("practica-3.ini")));
  EXPECT_TRUE(d.Eleccion() == Todas());
}

// "Guardar sellado…" seals with the password typed to open the dialog.
TEST_F(Averias, GuardarSelladoSealsWithThePasswordTyped) {
  sim::Averias averias;
  const auto hechos = Guion({Entrar(), EnDialogo([](DialogoAverias* d) {
                               Elegir(d, Todas());
                               Pulsar(d->BotonGuardarSellado);
                             }),
                             Fichero(Ruta("practica-3")),
                             EnDialogo([](DialogoAverias* d) { Pulsar(d->BotonCancelar); })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr));
  EXPECT_EQ(*hechos, 4);
  EXPECT_TRUE(averias == sim::Averias{});
  const QByteArray sellado = LeerBytes(Ruta("practica-3.ini"));
  EXPECT_TRUE(enlace::EsSellado(sellado));
  const auto abierto = enlace::AbrirSellado(sellado, kClave);
  ASSERT_TRUE(abierto.has_value());
  EXPECT_EQ(abierto->toStdString(), sim::EscribirEscenario(Todas()));
  EXPECT_FALSE(enlace::AbrirSellado(sellado, QStringLiteral("tiza-largo")).has_value());
}

// With the computer's password, the dialog opens with it, seals with it,
// and leaves changing it to the administrator.
TEST_F(Averias, WithTheComputersPasswordTheDialogDoesNotChangeIt) {
  ui::ClaveSistema sistema{Ruta("clave-profesor"), getuid()};
  const QString clave = QStringLiteral("clave del aula");
  QString error;
  ASSERT_TRUE(ui::GuardarClaveSistema(sistema, clave, error)) << error.toStdString();
  sim::Averias averias;
  bool cambiable = true;
  const auto hechos = Guion({Entrar(clave), EnDialogo([&](DialogoAverias* d) {
                               cambiable = d->BotonClave->isEnabled();
                               Elegir(d, SoloD5Encendido());
                               EXPECT_TRUE(d->GuardarSellado(Ruta("practica-3.ini")));
                               Pulsar(d->BotonCancelar);
                             })});
  EXPECT_FALSE(ui::EditarAverias(averias, ajustes, nullptr, sistema));
  EXPECT_EQ(*hechos, 2);
  EXPECT_FALSE(cambiable);
  EXPECT_TRUE(enlace::AbrirSellado(LeerBytes(Ruta("practica-3.ini")), clave).has_value());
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
