// "Prácticas" in the window: a practice's statement, and its check of the
// rig driven by hand, cycle by cycle, with the verdict marked on the signal
// diagram.
#include "ui/practicas.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <fstream>

#include "comun.h"
#include "ui/diagrama.h"

namespace {

using prueba::Ventana;

TEST_F(Ventana, APracticeShowsItsStatementAndChecksTheRigWhateverDrivesIt) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("practica.ini");
  std::ofstream(ruta.toStdString()) << "[practica]\ntitulo = Sale A\n[enunciado]\nPulsa la "
                                       "válvula de A.\n[inicio]\ncilindros = A- B- C- D-\n"
                                       "[comprobar]\ntiempo = 0,4 s\nsecuencia = A+\n";
  ui::VentanaPractica v(f->Sesion(), f.get());
  ASSERT_EQ(v.Cargar(ruta), std::nullopt);
  EXPECT_EQ(v.Titulo->text(), "Sale A");
  EXPECT_EQ(v.Enunciado->toPlainText(), QString::fromUtf8("Pulsa la válvula de A."));

  // Nothing done: the time runs out.
  v.Comprobar();
  EXPECT_EQ(e.Posiciones[sim::A], 160) << "the rig is put at the practice's start";
  EXPECT_TRUE(v.Comprobando());
  Ciclos(12);
  ASSERT_TRUE(v.Resultado());
  EXPECT_EQ(v.Resultado()->motivo, "paso 1: se esperaba A+; no llegó en los 0,40 s de la práctica");
  EXPECT_EQ(v.Veredicto->text(),
            QString::fromUtf8("Incorrecta a los 0,40 s: paso 1: se esperaba A+; no llegó en los "
                              "0,40 s de la práctica"));

  // The student works the valve: correct, and marked on the diagram.
  std::optional<sim::Veredicto> marcado;
  QObject::connect(&v, &ui::VentanaPractica::Comprobada,
                   [&](const sim::Veredicto& r, std::int64_t) { marcado = r; });
  v.Comprobar();
  f->Sesion().ConmutarValvula(0);
  Ciclos(12);
  EXPECT_FALSE(v.Comprobando());
  ASSERT_TRUE(marcado);
  EXPECT_TRUE(marcado->correcta) << marcado->motivo;
  EXPECT_EQ(v.Veredicto->text(), "Correcta (0,40 s)");
  ui::DiagramaSenales d(f->Sesion().CicloMaqueta().Historial());
  ui::MarcarVeredicto(d, *marcado, 1000);
  EXPECT_EQ(d.Vista().cursor1, 1000);
  EXPECT_EQ(d.Vista().cursor2, 1400);
  EXPECT_TRUE(d.Pausado());

  // A bad file says where.
  const QString mala = dir.filePath("mala.ini");
  std::ofstream(mala.toStdString()) << "[comprobar]\ntiempo = nunca\n";
  const std::optional<QString> error = v.Cargar(mala);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->contains(QString::fromUtf8("Línea 2: «nunca» no es un tiempo")))
      << error->toStdString();
}

}  // namespace
