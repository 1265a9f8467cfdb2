// Where the file dialogs open: beside the shipped examples the first time,
// then where the user last took a file from.
#include "ui/carpetas.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "comun.h"
#include "modales.h"
#include "ui/averias.h"
#include "ui/programa.h"
#include "ui_programa.h"

namespace {

using prueba::Ventana;

const QString kEjemplos = QFileInfo(QStringLiteral(MAQUETA_EJEMPLOS)).path();

TEST_F(Ventana, FileDialogsOpenBesideTheExamplesThenWhereTheUserWent) {
  ui::DialogoAverias averias({}, f->Ajustes(), f.get());
  const struct {
    const char* tipo;
    const char* ejemplo;
    std::function<void()> abrir;
  } dialogos[] = {
      {"plc", "marcha_paro_a.txt",
       [&] { ui::MostrarVentanaPrograma(*f)->Formulario().Abrir->click(); }},
      {"practicas", "1-ida-y-vuelta.ini",
       [&] { f->findChild<QAction*>(QStringLiteral("AbrirPractica1"))->trigger(); }},
      {"averias", "presion-baja.ini", [&] { averias.BotonCargar->click(); }},
  };
  for (const auto& d : dialogos) {
    SCOPED_TRACE(d.tipo);
    const QString ejemplos = QDir(kEjemplos + QLatin1Char('/') + d.tipo).canonicalPath();
    ASSERT_FALSE(ejemplos.isEmpty());
    EXPECT_EQ(ui::CarpetaEjemplos(QString::fromLatin1(d.tipo)), ejemplos);
    QTemporaryDir otra;
    const QString elegido = otra.filePath(QString::fromLatin1(d.ejemplo));
    ASSERT_TRUE(QFile::copy(ejemplos + QLatin1Char('/') + d.ejemplo, elegido));
    QString abierta;
    const auto mirar = [&abierta](const QString& eleccion) {
      return prueba::Paso::En<QFileDialog>([&abierta, eleccion](QFileDialog* dialogo) {
        abierta = QDir(dialogo->directory().absolutePath()).canonicalPath();
        if (eleccion.isEmpty()) {
          dialogo->reject();
        } else {
          dialogo->selectFile(eleccion);
          static_cast<QDialog*>(dialogo)->accept();  // as the button does
        }
      });
    };
    auto hechos = prueba::Guion({mirar(QString())});
    d.abrir();
    ASSERT_EQ(*hechos, 1);
    EXPECT_EQ(abierta, ejemplos) << "the first time";
    {
      prueba::Rechazar<QMessageBox> errores;
      hechos = prueba::Guion({mirar(elegido)});
      d.abrir();
      ASSERT_EQ(*hechos, 1);
      EXPECT_EQ(errores.Veces(), 0) << "the copy opened";
    }
    hechos = prueba::Guion({mirar(QString())});
    d.abrir();
    ASSERT_EQ(*hechos, 1);
    EXPECT_EQ(abierta, QDir(otra.path()).canonicalPath()) << "where the user went";
  }
}

}  // namespace
