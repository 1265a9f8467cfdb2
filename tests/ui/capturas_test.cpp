// Pictures of every fixed window at each zoom, for a person to look at:
// with MAQUETA_CAPTURAS set to a folder, each window shown is written there
// as <name>-<zoom>.png (form1, form1i with the information box, form2 to
// form5, form3c/form3r/form3t/form3s for the configuration of each
// protocol, the fault and password dialogs, the "Maqueta" menu, an error
// box, the colour dialog, the diagram, the monitor, the program window,
// the practice window, the help and a file dialog). Without it the
// windows are still opened at every zoom.
#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include "comun.h"
#include "ui/Veloc.h"
#include "ui/averias.h"
#include "ui/ayuda.h"
#include "ui/clave.h"
#include "ui/intro.h"
#include "ui/nombres.h"
#include "ui/practicas.h"
#include "ui/programa.h"

namespace {

using prueba::Ventana;

void Mostrar(QWidget* w, const QString& nombre) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  const QString carpeta = qEnvironmentVariable("MAQUETA_CAPTURAS");
  if (carpeta.isEmpty()) return;
  ASSERT_TRUE(w->grab().save(QDir(carpeta).filePath(nombre + ".png"))) << carpeta.toStdString();
}

TEST_F(Ventana, EveryWindowOpensAtEveryZoomAndCanBePictured) {
  Reposo();
  for (QAction* ampliacion : {f->Ampliacion100, f->Ampliacion150, f->Ampliacion200}) {
    ampliacion->trigger();
    const QString n = QString::number(f->Ampliacion());
    Mostrar(f.get(), "form1-" + n);
    ui::TForm2 intro(f->Ayuda1, {}, f.get());
    Mostrar(&intro, "form2-" + n);
    ui::TForm3& form3 = *f->Form3;
    form3.RadioGroup1->Elemento(0)->click();
    Mostrar(&form3, "form3-" + n);
    form3.RadioGroup1->Elemento(1)->click();
    const char* protocolos[] = {"form3c-", "form3r-", "form3t-", "form3s-"};
    for (int p = 0; p < 4; ++p) {
      form3.RadioGroup8->Elemento(p)->click();
      Mostrar(&form3, protocolos[p] + n);
    }
    form3.RadioGroup8->Elemento(0)->click();
    form3.RadioGroup1->Elemento(0)->click();
    form3.hide();
    ui::TForm4 velocidad(f.get());
    Mostrar(&velocidad, "form4-" + n);
    ui::TForm5 nombres(f.get());
    Mostrar(&nombres, "form5-" + n);
    ui::DialogoAverias averias({}, f->Ajustes(), f.get());
    Mostrar(&averias, "averias-" + n);
    ui::DialogoClave clave(ui::DialogoClave::kPrimera, f.get());
    Mostrar(&clave, "clave-" + n);
    f->Maqueta1->popup(f->mapToGlobal(QPoint(40, 20)));
    Mostrar(f->Maqueta1, "menu-" + n);
    f->Maqueta1->hide();
    QMessageBox caja(QMessageBox::Critical, QStringLiteral("Maqueta"),
                     QStringLiteral("El PLC no contesta."), QMessageBox::Ok, f.get());
    Mostrar(&caja, "caja-" + n);
    Mostrar(f->ColorDialog1, "colores-" + n);
    f->ColorDialog1->hide();
    f->DiagramaSenales1->trigger();
    Mostrar(f->findChild<QWidget*>("DiagramaSenales"), "diagrama-" + n);
    f->MonitorTramas1->trigger();
    Mostrar(f->findChild<QWidget*>("MonitorTramas"), "monitor-" + n);
    f->Electrovalvulas1->trigger();
    Mostrar(f.get(), "form1i-" + n);
    f->Electrovalvulas1->trigger();
    ui::VentanaPrograma* programa = ui::MostrarVentanaPrograma(*f);
    programa->AbrirFichero(QStringLiteral(MAQUETA_EJEMPLOS "/marcha_paro_a.txt"));
    programa->CargarEnAutomata();
    Mostrar(programa, "programa-" + n);
    programa->hide();
    auto* practica = f->findChild<ui::VentanaPractica*>();
    practica->Cargar(QStringLiteral(MAQUETA_EJEMPLOS "/../practicas/3-marcha-paro.ini"));
    Mostrar(practica, "practica-" + n);
    practica->hide();
    ui::VentanaAyuda ayuda({}, f.get());
    Mostrar(&ayuda, "ayuda-" + n);
    QFileDialog fichero(f.get(), QStringLiteral("Abrir programa"),
                        QStringLiteral(MAQUETA_EJEMPLOS));
    fichero.setOption(QFileDialog::DontUseNativeDialog);
    Mostrar(&fichero, "fichero-" + n);
  }
  f->Ampliacion100->trigger();
  EXPECT_EQ(f->centralWidget()->size(), QSize(632, 438));
}

}  // namespace
