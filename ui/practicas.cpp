#include "ui/practicas.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "link/sesion.h"
#include "plc/cqm1.h"
#include "ui/carpetas.h"
#include "ui/diagrama.h"

namespace ui {

namespace {

// A practice file longer than this is no practice a teacher wrote.
constexpr qint64 kMaximoPractica = 64 * 1024;

}  // namespace

VentanaPractica::VentanaPractica(enlace::Sesion& sesion, QWidget* padre)
    : QWidget(padre), sesion_(sesion) {
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Práctica"));
  Titulo = new QLabel(this);
  QFont negrita = Titulo->font();
  negrita.setBold(true);
  Titulo->setFont(negrita);
  Enunciado = new QPlainTextEdit(this);
  Enunciado->setReadOnly(true);
  BotonComprobar = new QPushButton(QStringLiteral("Comprobar"), this);
  BotonComprobar->setEnabled(false);
  Veredicto = new QLabel(this);
  Veredicto->setWordWrap(true);
  Veredicto->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* capas = new QVBoxLayout(this);
  capas->addWidget(Titulo);
  capas->addWidget(Enunciado, 1);
  capas->addWidget(BotonComprobar, 0, Qt::AlignLeft);
  capas->addWidget(Veredicto);
  resize(520, 420);
  connect(BotonComprobar, &QPushButton::clicked, this, &VentanaPractica::Comprobar);
  connect(&sesion_, &enlace::Sesion::Ciclado, this, &VentanaPractica::AlCiclar);
}

std::optional<QString> VentanaPractica::Cargar(const QString& ruta) {
  QFile fichero(ruta);
  if (!fichero.open(QIODevice::ReadOnly)) {
    return QStringLiteral("No se pudo leer la práctica «%1».").arg(ruta);
  }
  const QByteArray texto = fichero.read(kMaximoPractica + 1);
  if (texto.size() > kMaximoPractica) {
    return QStringLiteral("«%1» no es una práctica: tiene más de 64 KiB.").arg(ruta);
  }
  sim::LecturaPractica l = sim::LeerPractica(texto.toStdString());
  if (!l.practica) {
    return QStringLiteral("La práctica «%1» tiene errores:\n%2")
        .arg(QFileInfo(ruta).fileName(), QString::fromStdString(l.error));
  }
  comprobador_.reset();
  veredicto_.reset();
  practica_ = std::move(*l.practica);
  const QString titulo = QString::fromStdString(practica_->titulo);
  Titulo->setText(titulo);
  setWindowTitle(titulo.isEmpty() ? QStringLiteral("Práctica")
                                  : QStringLiteral("Práctica: %1").arg(titulo));
  Enunciado->setPlainText(QString::fromStdString(practica_->enunciado));
  BotonComprobar->setEnabled(true);
  Veredicto->setText(practica_->estimulos.empty() || PulsaElPrograma()
                         ? QString()
                         : QStringLiteral("Los pulsadores de la práctica los pulsa el programa "
                                          "solo con el CQM1 simulado; ahora hay que pulsarlos."));
  return std::nullopt;
}

bool VentanaPractica::PulsaElPrograma() const {
  const sim::EstadoMaqueta& e = sesion_.Estado();
  return e.ModoSerie && sesion_.Enlaces().LineaHostLink().CQM1Elegida() &&
         sesion_.Enlaces().CQM1().TienePrograma();
}

std::int64_t VentanaPractica::MsRegistro() const {
  return sesion_.CicloMaqueta().Historial().Copia().msFinal;
}

void VentanaPractica::Comprobar() {
  if (!practica_) return;
  sim::EstadoMaqueta& e = sesion_.Estado();
  sim::PrepararInicio(*practica_, e);
  sesion_.PonerAverias(practica_->averias);
  // The simulated CQM1's program starts afresh, as after PROGRAM and back.
  if (PulsaElPrograma()) {
    enlace::CQM1Simulado& cqm1 = sesion_.Enlaces().CQM1();
    const plc::ModoPLC modo = cqm1.Modo();
    cqm1.PonerModo(plc::ModoPLC::kProgram);
    cqm1.PonerModo(modo);
  }
  ciclo_inicial_ = sesion_.CicloMaqueta().Cuenta();
  inicio_ms_ = MsRegistro();
  estimulo_ = 0;
  veredicto_.reset();
  comprobador_.emplace(*practica_, e);
  Veredicto->setText(QStringLiteral("Comprobando…"));
  sesion_.Despertar();
}

// Rig time is the session's cycles since the start, as the grader counts
// it: a cycle is kPeriodoCicloMs of the rig whatever the machine does.
void VentanaPractica::AlCiclar() {
  if (!comprobador_) return;
  const sim::EstadoMaqueta& e = sesion_.Estado();
  const std::int64_t ms =
      (sesion_.CicloMaqueta().Cuenta() - ciclo_inicial_ - 1) * enlace::kPeriodoCicloMs;
  if (PulsaElPrograma()) {
    sesion_.Enlaces().CQM1().Con([&](plc::CQM1& cqm1, std::int64_t) {
      for (; estimulo_ < practica_->estimulos.size() && practica_->estimulos[estimulo_].ms <= ms;
           ++estimulo_) {
        const sim::Estimulo& s = practica_->estimulos[estimulo_];
        cqm1.Datos().PonerBit(plc::Area::kIR, s.bit.palabra, s.bit.bit, s.valor);
      }
    });
  }
  if (comprobador_->Observar(ms, e) && ms + enlace::kPeriodoCicloMs <= practica_->tiempo_ms) {
    return;
  }
  veredicto_ = comprobador_->Terminar(ms, e);
  comprobador_.reset();
  const QString cuando = QString::fromStdString(sim::TextoSegundos(veredicto_->ms));
  Veredicto->setText(veredicto_->correcta
                         ? QStringLiteral("Correcta (%1)").arg(cuando)
                         : QStringLiteral("Incorrecta a los %1: %2")
                               .arg(cuando, QString::fromStdString(veredicto_->motivo)));
  emit Comprobada(*veredicto_, inicio_ms_);
}

void MarcarVeredicto(DiagramaSenales& d, const sim::Veredicto& v, std::int64_t inicio_ms) {
  const std::int64_t fin = inicio_ms + v.ms;
  // Both cursors in view, with a margin on each side.
  const double ms_por_pixel =
      std::clamp(static_cast<double>(fin - inicio_ms + 2000) / 400.0,
                 DiagramaSenales::kMinimoMsPorPixel, DiagramaSenales::kMaximoMsPorPixel);
  d.Mostrar(std::max<std::int64_t>(0, inicio_ms - 1000), ms_por_pixel);
  d.PonerCursor(1, inicio_ms);
  d.PonerCursor(2, fin);
}

QMenu* CrearMenuPracticas(QMenuBar* barra, enlace::Sesion& sesion, QWidget* ventana,
                          std::function<DiagramaSenales*()> diagrama, QAction* antes) {
  auto* menu = new QMenu(QStringLiteral("P&rácticas"), barra);
  menu->setObjectName("Practicas1");
  menu->menuAction()->setObjectName("Practicas1");
  barra->insertMenu(antes, menu);
  QAction* abrir = menu->addAction(QStringLiteral("&Abrir…"));
  abrir->setObjectName("AbrirPractica1");
  auto* practica = new VentanaPractica(sesion, ventana);
  QObject::connect(practica, &VentanaPractica::Comprobada, ventana,
                   [diagrama](const sim::Veredicto& v, std::int64_t inicio) {
                     if (DiagramaSenales* d = diagrama()) MarcarVeredicto(*d, v, inicio);
                   });
  QObject::connect(abrir, &QAction::triggered, ventana, [practica, ventana] {
    const QString ruta = QFileDialog::getOpenFileName(
        ventana, QStringLiteral("Abrir una práctica"),
        CarpetaDialogo(QStringLiteral("dialogos/practicas"), QStringLiteral("practicas")),
        QStringLiteral("Prácticas (*.ini);;Todos los ficheros (*)"));
    if (ruta.isEmpty()) return;
    RecordarCarpetaDialogo(QStringLiteral("dialogos/practicas"), ruta);
    if (const std::optional<QString> error = practica->Cargar(ruta)) {
      QMessageBox::critical(ventana, QStringLiteral("Práctica"), *error);
      return;
    }
    practica->show();
    practica->raise();
  });
  return menu;
}

}  // namespace ui
