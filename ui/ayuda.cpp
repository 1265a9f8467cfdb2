#include "ui/ayuda.h"

#include <QPushButton>
#include <QTextBrowser>

#include "ui/letras.h"
#include "ui_ayuda.h"

namespace ui {

VentanaAyuda::VentanaAyuda(std::function<void()> presentacion, QWidget* padre)
    : QDialog(padre), ui_(std::make_unique<Ui::VentanaAyuda>()) {
  ui_->setupUi(this);
  LetrasDeFormulario(this);
  ui_->Texto->setHtml(Texto());
  connect(ui_->Presentacion, &QPushButton::clicked, this, [presentacion = std::move(presentacion)] {
    if (presentacion) presentacion();
  });
}

VentanaAyuda::~VentanaAyuda() = default;

QString VentanaAyuda::Texto() {
  return QStringLiteral(
      "<h3>Maqueta de simulación</h3>"
      "<p>Simula la maqueta electroneumática del taller: cuatro cilindros (A, B, C y D) con sus "
      "electroválvulas, los detectores D0 a D7 y una pinza. La maqueta se mueve de una de estas "
      "formas; el botón del autómata pasa del modo manual a la conexión elegida en "
      "«Comunicaciones → Configuración».</p>"
      "<ul>"
      "<li><b>A mano</b>: los botones de las electroválvulas, o un clic sobre el dibujo "
      "(«Posición → Click en pantalla»). «Ver → Demo» hace un ciclo completo.</li>"
      "<li><b>Un autómata Omron</b> (CQM1 y los de su familia) por Host Link en un puerto serie: "
      "el simulador le escribe los detectores y lee sus salidas. «Comunicaciones → Monitor de "
      "tramas» muestra lo que va por la línea.</li>"
      "<li><b>La controladora del puerto paralelo</b>.</li>"
      "<li><b>Modbus</b> (TCP o RTU): el simulador hace de esclavo y un autómata de cualquier "
      "marca, o uno por software como OpenPLC o CODESYS, lee los detectores y escribe las "
      "salidas. El mapa de registros está en la guía.</li>"
      "<li><b>El CQM1 simulado</b>: un autómata dentro del programa que ejecuta tu programa en "
      "nemónicos, sin nada que conectar.</li>"
      "</ul>"
      "<h4>El programa del autómata</h4>"
      "<p>«Comunicaciones → Programa del autómata…» abre el editor: escribe el programa (LD, AND, "
      "OR, OUT, SET, KEEP, TIM, CNT…), mira los errores con su línea (un clic lleva a ella) y "
      "pulsa «Cargar en el autómata»: el CQM1 simulado lo ejecuta y la maqueta trabaja con él. A "
      "la derecha, la escalera en vivo, con el paso de corriente y los bits forzados, y la tabla "
      "de las palabras que usa con sus valores. RUN, MONITOR y PROGRAM cambian el modo; la "
      "maqueta trabaja en MONITOR, porque en RUN el CQM1 no deja forzar los detectores. "
      "«Ejemplos» trae programas para empezar.</p>"
      "<h4>El panel de mando</h4>"
      "<p>«Comunicaciones → Panel de mando…»: los pulsadores de marcha (010.00) y paro (010.01), "
      "la seta de emergencia (010.02), el selector (010.03) y los pilotos (100.10 a 100.15), "
      "cableados a bits del autómata; puedes renombrarlos y cambiarles el bit.</p>"
      "<h4>Prácticas</h4>"
      "<p>«Prácticas → Abrir…» abre una práctica: su enunciado y «Comprobar», que vigila la "
      "maqueta mientras funciona y dice la primera comprobación que no se cumple. En «Maqueta → "
      "Averías…» el profesor prepara averías, también como examen sellado.</p>"
      "<h4>Más información</h4>"
      "<p>La guía completa está en <tt>/usr/share/doc/maqueta/README.md</tt> (o en "
      "<tt>README.md</tt>, en la carpeta de las fuentes). Las páginas de manual: "
      "<tt>man maqueta</tt> (las opciones de la línea de órdenes) y <tt>man maqueta-plc</tt> (el "
      "emulador de autómata, con las instrucciones que ejecuta).</p>");
}

}  // namespace ui
