// The files the windows open and save: a FIFO, a folder, a device or a
// socket is refused at once with its reason (before, opening a FIFO froze
// the whole window), and a save on a full disk says so in the error box
// and leaves the old file whole (Qt 6.4's QSaveFile called such a save
// done and left the file cut).
#include <gtest/gtest.h>

#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

#include "comun.h"
#include "ficheros_raros.h"
#include "io/tramas_observadas.h"
#include "link/sellado.h"
#include "modales.h"
#include "sim/escenario.h"
#include "ui/averias.h"
#include "ui/diagrama.h"
#include "ui/monitor.h"
#include "ui/practicas.h"
#include "ui/programa.h"

namespace {

using prueba::DiscoPequeno;
using prueba::NoFichero;
using prueba::NoFicheros;

std::string Leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream texto;
  texto << f.rdbuf();
  return texto.str();
}

void Escribir(const std::string& ruta, const std::string& texto) {
  std::ofstream(ruta, std::ios::binary) << texto;
}

QString Q(const std::string& texto) {
  return QString::fromStdString(texto);
}

std::string Nombre(const std::string& ruta) {
  return "«" + std::filesystem::path(ruta).filename().string() + "»";
}

// Accepts the error box that comes, keeping its text.
prueba::Paso Caja(QStringList& textos) {
  return prueba::Paso::En<QMessageBox>([&textos](QMessageBox* caja) {
    textos << caja->text();
    caja->accept();
  });
}

// What `hacer` shows in the one error box it must open.
std::string TextoDeLaCaja(const std::function<void()>& hacer) {
  QStringList textos;
  const auto hechos = prueba::Guion({Caja(textos)});
  hacer();
  EXPECT_EQ(*hechos, 1) << "no error box";
  return textos.isEmpty() ? std::string() : textos.front().toStdString();
}

class Ficheros : public prueba::Ventana {
 protected:
  ui::VentanaPrograma* Programa() {
    f->findChild<QAction*>(QStringLiteral("Programa1"))->trigger();
    return f->findChild<ui::VentanaPrograma*>(QStringLiteral("VentanaPrograma"));
  }

  NoFicheros raros;
};

TEST_F(Ficheros, TheProgramWindowRefusesWhatIsNoRegularFile) {
  ui::VentanaPrograma* v = Programa();
  ASSERT_NE(v, nullptr);
  v->Editor()->setPlainText(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  for (const NoFichero& r : raros.Todos()) {
    SCOPED_TRACE(r.ruta);
    EXPECT_FALSE(v->AbrirFichero(Q(r.ruta)));
    EXPECT_EQ(v->Estado().toStdString(), "No se puede abrir " + r.ruta + ": " + r.motivo + ".");
    EXPECT_EQ(v->Editor()->toPlainText().toStdString(), "LD 000.00\nOUT 100.00\nEND(01)\n");
    bool guardado = true;
    EXPECT_EQ(TextoDeLaCaja([&] { guardado = v->GuardarEn(Q(r.ruta)); }),
              "No se puede guardar " + r.ruta + ": " + r.motivo + ".");
    EXPECT_FALSE(guardado);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(raros.Carpeta() / "tubo"));
  EXPECT_TRUE(std::filesystem::is_empty(raros.Carpeta() / "carpeta"));
  EXPECT_TRUE(std::filesystem::is_socket(raros.Carpeta() / "socket"));
}

// «Guardar» on a full disk: the box says so, the file on disk is the one
// saved before, and the text stays unsaved, so that quitting still asks.
TEST_F(Ficheros, TheProgramWindowKeepsTheOldFileOnAFullDisk) {
  DiscoPequeno disco;
  if (!disco.Montado()) GTEST_SKIP() << disco.Motivo();
  ui::VentanaPrograma* v = Programa();
  ASSERT_NE(v, nullptr);
  const std::string ruta = disco / "mio.txt";
  const std::string viejo = "LD 000.00\nOUT 100.00\nEND(01)\n";
  v->Editor()->setPlainText(Q(viejo));
  ASSERT_TRUE(v->GuardarEn(Q(ruta)));
  disco.Llenar();
  v->Editor()->selectAll();
  v->Editor()->insertPlainText(QStringLiteral("LD 000.01\nOUT 100.01\nEND(01)\n"));
  bool guardado = true;
  EXPECT_EQ(TextoDeLaCaja([&] { guardado = v->GuardarEn(Q(ruta)); }),
            "No se puede guardar " + ruta + ": el disco está lleno.");
  EXPECT_FALSE(guardado);
  EXPECT_EQ(v->Estado().toStdString(), "No se puede guardar " + ruta + ": el disco está lleno.");
  EXPECT_TRUE(v->Editor()->document()->isModified());
  EXPECT_EQ(Leer(ruta), viejo);
  EXPECT_EQ(disco.Nombres(), (std::vector<std::string>{"mio.txt", "relleno.bin"}));
}

// «Prácticas → Abrir…»: the practice window says why, at once.
TEST_F(Ficheros, APracticeThatIsNoRegularFileIsRefusedAtOnce) {
  ui::VentanaPractica v(f->Sesion(), f.get());
  for (const NoFichero& r : raros.Todos()) {
    EXPECT_EQ(v.Cargar(Q(r.ruta)).value_or(QString()).toStdString(),
              "No se pudo leer la práctica «" + r.ruta + "»: " + r.motivo + ".");
  }
}

class DialogoFicheros : public ::testing::Test {
 protected:
  static sim::Averias D0Apagado() {
    sim::Averias a;
    a.Detector[0] = sim::fdSiempreApagado;
    return a;
  }
  static sim::Averias BLento() {
    sim::Averias a;
    a.Cilindro[1] = {sim::fcLento, 4};
    return a;
  }

  QTemporaryDir carpeta;
  QSettings ajustes{carpeta.filePath(QStringLiteral("maqueta.ini")), QSettings::IniFormat};
  NoFicheros raros;
};

// «Averías → Cargar práctica…» and «Guardar práctica…»: refused with the
// reason in the box, the choice as it was.
TEST_F(DialogoFicheros, WhatIsNoRegularFileIsRefusedInTheBox) {
  ui::DialogoAverias d(D0Apagado(), ajustes);
  for (const NoFichero& r : raros.Todos()) {
    SCOPED_TRACE(r.ruta);
    bool hecho = true;
    EXPECT_EQ(TextoDeLaCaja([&] { hecho = d.Cargar(Q(r.ruta)); }),
              "No se puede leer el fichero " + Nombre(r.ruta) + ": " + r.motivo + ".");
    EXPECT_FALSE(hecho);
    EXPECT_TRUE(d.Eleccion() == D0Apagado());
    EXPECT_EQ(TextoDeLaCaja([&] { hecho = d.Guardar(Q(r.ruta)); }),
              "No se puede guardar el fichero " + Nombre(r.ruta) + ": " + r.motivo + ".");
    EXPECT_FALSE(hecho);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(raros.Carpeta() / "tubo"));
}

// A practice and a sealed one saved, then saved again on a full disk: each
// box says the disk is full, and each file still opens as it was saved.
TEST_F(DialogoFicheros, AFullDiskLeavesThePracticesAsTheyWere) {
  DiscoPequeno disco;
  if (!disco.Montado()) GTEST_SKIP() << disco.Motivo();
  const std::string practica = disco / "practica.ini";
  const std::string sellada = disco / "sellada.ini";
  std::optional<QString> codigo;
  {
    ui::DialogoAverias d(D0Apagado(), ajustes);
    ASSERT_TRUE(d.Guardar(Q(practica)));
    codigo = d.GuardarSellado(Q(sellada));
    ASSERT_TRUE(codigo);
  }
  const std::string antes = Leer(practica);
  const std::string selladaAntes = Leer(sellada);
  disco.Llenar();
  ui::DialogoAverias d(BLento(), ajustes);
  bool hecho = true;
  EXPECT_EQ(TextoDeLaCaja([&] { hecho = d.Guardar(Q(practica)); }),
            "No se puede guardar el fichero «practica.ini»: el disco está lleno.");
  EXPECT_FALSE(hecho);
  EXPECT_EQ(TextoDeLaCaja([&] { hecho = d.GuardarSellado(Q(sellada)).has_value(); }),
            "No se puede guardar el fichero «sellada.ini»: el disco está lleno.");
  EXPECT_FALSE(hecho);

  EXPECT_EQ(Leer(practica), antes);
  EXPECT_TRUE(sim::LeerEscenario(Leer(practica)).averias == D0Apagado());
  EXPECT_EQ(Leer(sellada), selladaAntes);
  const std::optional<enlace::Secreto> abierta = enlace::AbrirSellado(
      QByteArray::fromStdString(Leer(sellada)), enlace::CodigoTecleado(QString(*codigo)));
  ASSERT_TRUE(abierta);
  EXPECT_TRUE(sim::LeerEscenario(abierta->Vista()).averias == D0Apagado());
  EXPECT_EQ(disco.Nombres(),
            (std::vector<std::string>{"practica.ini", "relleno.bin", "sellada.ini"}));
}

// The frame monitor's «Guardar…» and the diagram's exports: refused with
// the reason, and on a full disk the old file left whole.
TEST_F(Ficheros, TheMonitorAndTheDiagramSaveWholeOrNotAtAll) {
  io::ColaTramas cola;
  ui::MonitorTramas monitor{cola};
  ui::DiagramaSenales diagrama(f->Sesion().CicloMaqueta().Historial());
  Ciclos(5);
  const auto error = [](const std::function<void()>& guardar) {
    try {
      guardar();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no falló");
  };
  for (const NoFichero& r : raros.Todos()) {
    SCOPED_TRACE(r.ruta);
    EXPECT_EQ(error([&] { monitor.Guardar(Q(r.ruta)); }),
              "No se pudo guardar " + r.ruta + ": " + r.motivo);
    EXPECT_EQ(error([&] { diagrama.ExportarCSV(Q(r.ruta)); }),
              "No se pudo crear " + r.ruta + ": " + r.motivo);
  }

  DiscoPequeno disco;
  if (!disco.Montado()) GTEST_SKIP() << disco.Motivo();
  const std::string tramas = disco / "tramas.txt";
  const std::string csv = disco / "senales.csv";
  Escribir(tramas, "las tramas de ayer\n");
  Escribir(csv, "ciclo,ms\n");
  disco.Llenar();
  EXPECT_EQ(error([&] { monitor.Guardar(Q(tramas)); }),
            "No se pudo guardar " + tramas + ": el disco está lleno");
  EXPECT_EQ(error([&] { diagrama.ExportarCSV(Q(csv)); }),
            "No se pudo escribir " + csv +
                ": el disco está lleno; el fichero que había queda como estaba");
  EXPECT_EQ(Leer(tramas), "las tramas de ayer\n");
  EXPECT_EQ(Leer(csv), "ciclo,ms\n");
  EXPECT_EQ(disco.Nombres(),
            (std::vector<std::string>{"relleno.bin", "senales.csv", "tramas.txt"}));
}

}  // namespace
