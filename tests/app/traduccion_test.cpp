// Qt's own texts in Spanish once the program has installed Qt's catalogue:
// the buttons of the message boxes, the colour dialog and every file dialog
// of the program.
#include "app/traduccion.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <functional>

#include "io/tramas_observadas.h"
#include "link/historial.h"
#include "ui/averias.h"
#include "ui/diagrama.h"
#include "ui/monitor.h"

namespace {

QString SinAtajo(QString texto) {
  return texto.remove(QChar('&'));
}

class Traduccion : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString catalogo = app::CarpetaTraduccionesQt() + QStringLiteral("/") +
                             QString::fromLatin1(app::kCatalogoQt) + QStringLiteral(".qm");
    ASSERT_TRUE(QFileInfo::exists(catalogo))
        << qPrintable(catalogo) << " is missing: install qt6-translations-l10n (scripts/setup.sh)";
    ASSERT_TRUE(app::TraducirQt());
  }
};

TEST_F(Traduccion, SeInstalaUnaSolaVez) {
  EXPECT_TRUE(app::TraducirQt());
  const auto traductores = QCoreApplication::instance()->findChildren<QTranslator*>(
      QString::fromLatin1(app::kCatalogoQt), Qt::FindDirectChildrenOnly);
  EXPECT_EQ(traductores.size(), 1);
}

TEST_F(Traduccion, LosBotonesDeLasCajasDeMensajeEnEspanol) {
  QMessageBox caja(QMessageBox::Critical, QStringLiteral("Maqueta"), QStringLiteral("Error."),
                   QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  const struct {
    QMessageBox::StandardButton boton;
    const char* texto;
  } casos[] = {
      {QMessageBox::Ok, "Aceptar"},
      {QMessageBox::Cancel, "Cancelar"},
      {QMessageBox::Yes, "Sí"},
      {QMessageBox::No, "No"},
  };
  for (const auto& c : casos) {
    QAbstractButton* boton = caja.button(c.boton);
    ASSERT_NE(boton, nullptr) << c.texto;
    EXPECT_EQ(SinAtajo(boton->text()), QString::fromUtf8(c.texto));
  }
  // The error box of the program has Ok alone.
  QMessageBox error(QMessageBox::Critical, QStringLiteral("Maqueta"), QStringLiteral("Error."),
                    QMessageBox::Ok);
  EXPECT_EQ(SinAtajo(error.button(QMessageBox::Ok)->text()), QStringLiteral("Aceptar"));
}

TEST_F(Traduccion, ElDialogoDeColoresEnEspanol) {
  QColorDialog dialogo;
  dialogo.setOption(QColorDialog::DontUseNativeDialog);
  QStringList rotulos;
  for (const QLabel* l : dialogo.findChildren<QLabel*>()) rotulos << SinAtajo(l->text());
  for (const QPushButton* b : dialogo.findChildren<QPushButton*>()) rotulos << SinAtajo(b->text());
  const QString todos = rotulos.join(QStringLiteral("|"));
  for (const char* espanol :
       {"Rojo:", "Verde:", "Azul:", "Tono:", "Colores básicos", "Aceptar", "Cancelar"}) {
    EXPECT_TRUE(rotulos.contains(QString::fromUtf8(espanol)))
        << espanol << " in " << qPrintable(todos);
  }
  for (const char* ingles : {"Red:", "Green:", "Blue:", "Basic colors", "OK", "Cancel"}) {
    EXPECT_FALSE(rotulos.contains(QString::fromUtf8(ingles))) << ingles;
  }
}

// What a file dialog shows: its captions and, once the list has been read,
// the kind of the entry `nombre` of its folder.
struct VistaDialogo {
  QStringList rotulos;
  QString tipo;
};

VistaDialogo Mirar(QFileDialog* dialogo, const QString& carpeta, const QString& nombre) {
  VistaDialogo vista;
  for (const QLabel* l : dialogo->findChildren<QLabel*>()) vista.rotulos << SinAtajo(l->text());
  for (const QAbstractButton* b : dialogo->findChildren<QAbstractButton*>()) {
    if (!b->text().isEmpty()) vista.rotulos << SinAtajo(b->text());
  }
  dialogo->setDirectory(carpeta);
  auto* modelo = dialogo->findChild<QFileSystemModel*>();
  if (modelo == nullptr) return vista;
  const QString ruta = QDir(carpeta).filePath(nombre);
  // The model reads the folder on a thread of its own.
  const QDeadlineTimer plazo(5000);
  while (vista.tipo.isEmpty() && !plazo.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QModelIndex i = modelo->index(ruta);
    if (i.isValid()) vista.tipo = modelo->type(i);
  }
  return vista;
}

// Every file dialog of the program, opened as the user opens it, is Qt's
// own and speaks Spanish, down to the kind of each entry of its list: the
// catalogue files "Folder" where Qt 5 looked for it.
TEST_F(Traduccion, LosDialogosDeFicherosDelProgramaEnEspanol) {
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
  QTemporaryDir carpeta;
  ASSERT_TRUE(carpeta.isValid());
  ASSERT_TRUE(QDir(carpeta.path()).mkdir(QStringLiteral("practicas")));

  enlace::HistorialSenales historial;
  ui::DiagramaSenales diagrama(historial);
  io::ColaTramas cola;
  ui::MonitorTramas monitor(cola);
  QSettings ajustes(carpeta.filePath(QStringLiteral("maqueta.ini")), QSettings::IniFormat);
  ui::DialogoAverias averias({}, ajustes);
  const struct {
    const char* dialogo;
    const char* boton;  // the button that accepts
    std::function<void()> abrir;
  } casos[] = {
      {"Exportar a VCD", "Guardar",
       [&] { diagrama.BotonExportar->menu()->actions().at(0)->trigger(); }},
      {"Exportar a PNG", "Guardar",
       [&] { diagrama.BotonExportar->menu()->actions().at(2)->trigger(); }},
      {"Guardar las tramas", "Guardar", [&] { monitor.BotonGuardar->click(); }},
      {"Cargar práctica de averías", "Abrir", [&] { averias.BotonCargar->click(); }},
      {"Guardar práctica de averías", "Guardar", [&] { averias.BotonGuardar->click(); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dialogo);
    QString titulo;
    VistaDialogo vista;
    QStringList otros;
    QTimer vigia;
    vigia.setInterval(5);
    const QDeadlineTimer plazo(10000);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialogo = qobject_cast<QFileDialog*>(modal)) {
        vigia.stop();
        titulo = dialogo->windowTitle();
        vista = Mirar(dialogo, carpeta.path(), QStringLiteral("practicas"));
        dialogo->reject();
      } else if (auto* otro = qobject_cast<QDialog*>(modal)) {
        // Not the file dialog (an error box): closed, so nothing waits.
        otros << otro->windowTitle();
        otro->reject();
      } else if (plazo.hasExpired()) {
        vigia.stop();
      }
    });
    vigia.start();
    c.abrir();  // returns once the dialog is closed
    vigia.stop();
    EXPECT_TRUE(otros.isEmpty()) << qPrintable(otros.join(QStringLiteral(", ")));
    ASSERT_EQ(titulo, QString::fromUtf8(c.dialogo));
    const QString todos = vista.rotulos.join(QStringLiteral("|"));
    for (const char* espanol : {"Ver en:", "Nombre de fichero:", "Ficheros de tipo:", "Cancelar"}) {
      EXPECT_TRUE(vista.rotulos.contains(QString::fromUtf8(espanol)))
          << espanol << " in " << qPrintable(todos);
    }
    EXPECT_TRUE(vista.rotulos.contains(QString::fromUtf8(c.boton))) << qPrintable(todos);
    for (const char* ingles :
         {"Look in:", "File name:", "Files of type:", "Save", "Open", "Cancel"}) {
      EXPECT_FALSE(vista.rotulos.contains(QString::fromUtf8(ingles))) << ingles;
    }
    EXPECT_EQ(vista.tipo, QStringLiteral("Carpeta"));
  }
}

}  // namespace
