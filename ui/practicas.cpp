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

#include "io/fichero.h"
#include "link/correccion.h"
#include "link/cqm1.h"
#include "link/sesion.h"
#include "ui/carpetas.h"
#include "ui/diagrama.h"
#include "ui/panel.h"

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
}

std::optional<QString> VentanaPractica::Cargar(const QString& ruta) {
  const io::LecturaFichero leida = io::LeerFichero(QFile::encodeName(ruta).toStdString(),
                                                   static_cast<std::size_t>(kMaximoPractica));
  if (leida.demasiadoGrande) {
    return QStringLiteral("«%1» no es una práctica: tiene más de 64 KiB.").arg(ruta);
  }
  if (!leida) {
    return QStringLiteral("No se pudo leer la práctica «%1»: %2.")
        .arg(ruta, QString::fromStdString(leida.error));
  }
  sim::LecturaPractica l = sim::LeerPractica(leida.texto);
  if (!l.practica) {
    return QStringLiteral("La práctica «%1» tiene errores:\n%2")
        .arg(QFileInfo(ruta).fileName(), QString::fromStdString(l.error));
  }
  veredicto_.reset();
  practica_ = std::move(*l.practica);
  MandosDePracticaEnPanel(*this, sesion_, enlace::MandosDePractica(*practica_, leida.texto));
  const QString titulo = QString::fromStdString(practica_->titulo);
  Titulo->setText(titulo);
  setWindowTitle(titulo.isEmpty() ? QStringLiteral("Práctica")
                                  : QStringLiteral("Práctica: %1").arg(titulo));
  Enunciado->setPlainText(QString::fromStdString(practica_->enunciado));
  BotonComprobar->setEnabled(true);
  // What reads but contradicts itself, for the teacher to mend.
  QString avisos;
  for (const std::string& a : practica_->avisos) {
    avisos +=
        (avisos.isEmpty() ? QStringLiteral("Avisos de la práctica:\n  ") : QStringLiteral("\n  ")) +
        QString::fromStdString(a);
  }
  Veredicto->setText(avisos);
  return std::nullopt;
}

void VentanaPractica::Comprobar() {
  if (!practica_) return;
  const std::optional<plc::ProgramaLeido> leido = sesion_.Enlaces().CQM1().Cargado();
  if (!leido) {
    veredicto_.reset();
    Veredicto->setText(
        QStringLiteral("El CQM1 simulado no tiene programa: cárgalo desde la ventana del "
                       "programa (o con el botón del autómata) y vuelve a comprobar."));
    return;
  }
  // The diagram reads the record: it goes first.
  delete diagrama_;
  diagrama_ = nullptr;
  registro_ = std::make_unique<enlace::HistorialSenales>();
  std::vector<sim::Marca> marcas;
  veredicto_ = enlace::CorregirLeido(*practica_, *leido, registro_.get(), &marcas);
  Mostrar(*veredicto_, marcas);
  emit Comprobada(*veredicto_, 0);
}

void VentanaPractica::Mostrar(const sim::Veredicto& v, const std::vector<sim::Marca>& marcas) {
  Veredicto->setText(TextoVeredicto(v));
  diagrama_ = new DiagramaSenales(*registro_, this);
  diagrama_->setAttribute(Qt::WA_DeleteOnClose, false);
  const QString titulo = QString::fromStdString(practica_->titulo);
  diagrama_->setWindowTitle(titulo.isEmpty() ? QStringLiteral("Comprobación")
                                             : QStringLiteral("Comprobación: %1").arg(titulo));
  diagrama_->Refrescar();
  // A finished record: «Reanudar» would only leave the verdict's cursors.
  diagrama_->BotonPausa->hide();
  // Each check where it broke or was met; a correct run, at its end.
  std::vector<MarcaDiagrama> marcas_diagrama;
  for (const sim::Marca& m : enlace::MarcasVeredicto(v, marcas)) {
    marcas_diagrama.push_back({m.ms, QString::fromStdString(m.texto), m.cumplida});
  }
  diagrama_->PonerPractica(PistasEstimulos(*practica_), std::move(marcas_diagrama));
  MarcarVeredicto(*diagrama_, v, 0);
}

QString TextoVeredicto(const sim::Veredicto& v) {
  return QString::fromStdString(enlace::TextoVeredicto(v));
}

std::vector<PistaEstimulo> PistasEstimulos(const sim::Practica& p) {
  std::vector<PistaEstimulo> pistas;
  for (sim::EntradaEnTiempo& entrada : sim::EntradasEnTiempo(p)) {
    pistas.push_back(
        {QString::fromStdString(sim::NombreBit(entrada.bit)), std::move(entrada.encendida)});
  }
  return pistas;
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
                          QAction* antes) {
  auto* menu = new QMenu(QStringLiteral("P&rácticas"), barra);
  menu->setObjectName("Practicas1");
  menu->menuAction()->setObjectName("Practicas1");
  barra->insertMenu(antes, menu);
  QAction* abrir = menu->addAction(QStringLiteral("&Abrir…"));
  abrir->setObjectName("AbrirPractica1");
  auto* practica = new VentanaPractica(sesion, ventana);
  // The check's run has a diagram of its own; the session's diagram goes on
  // recording the session.
  QObject::connect(practica, &VentanaPractica::Comprobada, ventana,
                   [practica](const sim::Veredicto&, std::int64_t) {
                     if (DiagramaSenales* d = practica->Diagrama()) {
                       d->show();
                       d->raise();
                     }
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
