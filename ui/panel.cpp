#include "ui/panel.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTableWidget>
#include <variant>

#include "link/sesion.h"
#include "ui/Main.h"
#include "ui/ampliacion.h"
#include "ui/aplicacion.h"
#include "ui_panel.h"
#include "ui_panel_mandos.h"

namespace ui {

namespace {

using enlace::Mando;
using enlace::TipoMando;

// The side of a control at 100 %.
constexpr int kLado = 56;

QString TextoDeTipo(TipoMando t) {
  return QString::fromStdString(enlace::NombreDeTipo(t));
}

QString Rotulo(const Mando& m) {
  return QString::fromStdString(enlace::RotuloMando(m));
}

}  // namespace

// --- One control ----------------------------------------------------------------

MandoPanel::MandoPanel(TipoMando tipo, QWidget* padre) : QAbstractButton(padre), tipo_(tipo) {
  setFocusPolicy(Qt::NoFocus);
  if (tipo == TipoMando::kPiloto) setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MandoPanel::PonerActivo(bool activo) {
  if (activo == activo_) return;
  activo_ = activo;
  update();
}

QSize MandoPanel::sizeHint() const {
  const int lado = Ampliar(kLado, AmpliacionDe(this));
  return {lado, lado};
}

void MandoPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal lado = std::min(width(), height());
  const QPointF centro(width() / 2.0, height() / 2.0);
  const qreal borde = std::max(1.0, lado / 28.0);
  p.setPen(QPen(Qt::black, borde));
  const auto circulo = [&](qreal radio, const QColor& color) {
    p.setBrush(color);
    p.drawEllipse(centro, radio, radio);
  };
  switch (tipo_) {
    case TipoMando::kPulsador:
    case TipoMando::kPulsadorNC: {
      const QColor base = tipo_ == TipoMando::kPulsador ? QColor(0, 150, 0) : QColor(200, 0, 0);
      circulo(lado * 0.45, QColor(90, 90, 90));
      // Pressed, the cap sinks: smaller and darker.
      circulo(lado * (activo_ ? 0.30 : 0.36), activo_ ? base.darker(150) : base);
      break;
    }
    case TipoMando::kSeta:
      circulo(lado * 0.47, QColor(250, 210, 0));
      circulo(lado * (activo_ ? 0.30 : 0.38), activo_ ? QColor(120, 0, 0) : QColor(220, 0, 0));
      break;
    case TipoMando::kSelector: {
      circulo(lado * 0.42, QColor(40, 40, 40));
      // The bar points to 0 (up and left) or 1 (up and right).
      p.save();
      p.translate(centro);
      p.rotate(activo_ ? 45 : -45);
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(-lado * 0.06, -lado * 0.38, lado * 0.12, lado * 0.5), 2, 2);
      p.restore();
      p.setPen(Qt::black);
      QFont letra = font();
      letra.setPixelSize(std::max(8, static_cast<int>(lado * 0.2)));
      p.setFont(letra);
      p.drawText(QRectF(0, 0, lado * 0.3, lado * 0.3), Qt::AlignCenter, QStringLiteral("0"));
      p.drawText(QRectF(width() - lado * 0.3, 0, lado * 0.3, lado * 0.3), Qt::AlignCenter,
                 QStringLiteral("1"));
      break;
    }
    case TipoMando::kPiloto:
      circulo(lado * 0.40, QColor(60, 60, 60));
      circulo(lado * 0.32, activo_ ? QColor(255, 200, 0) : QColor(110, 90, 40));
      break;
  }
}

// --- The window -------------------------------------------------------------------

VentanaPanel::VentanaPanel(enlace::Sesion& sesion, QWidget* padre)
    : QWidget(padre, Qt::Window), ui_(std::make_unique<Ui::VentanaPanel>()), sesion_(sesion) {
  ui_->setupUi(this);
  // As large as its controls, at every zoom: nothing in it grows.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setFocusPolicy(Qt::StrongFocus);
  connect(ui_->Configurar, &QPushButton::clicked, this, &VentanaPanel::ConfigurarClick);
  connect(&sesion_, &enlace::Sesion::Ciclado, this, [this] {
    if (isVisible()) Refrescar();
  });
  Reconstruir();
}

VentanaPanel::~VentanaPanel() = default;

MandoPanel* VentanaPanel::MandoEn(std::size_t i) const {
  return i < mandos_.size() ? mandos_[i] : nullptr;
}

void VentanaPanel::Reconstruir() {
  revision_ = sesion_.Panel().Revision();
  for (MandoPanel* m : mandos_) {
    // Its caption is the next widget of the grid: both go.
    delete m->property("rotulo").value<QWidget*>();
    delete m;
  }
  mandos_.clear();
  const std::vector<Mando>& lista = sesion_.Panel().Mandos();
  int entradas = 0, pilotos = 0;
  // Two columns: narrow enough to stand beside the main window at 150 %
  // on a 1280-pixel screen.
  constexpr int kColumnas = 2;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const Mando& m = lista[i];
    const bool piloto = m.tipo == TipoMando::kPiloto;
    QGroupBox* grupo = piloto ? ui_->Pilotos : ui_->Pulsadores;
    auto* rejilla = static_cast<QGridLayout*>(grupo->layout());
    int& n = piloto ? pilotos : entradas;
    auto* mando = new MandoPanel(m.tipo, grupo);
    mando->setObjectName(QStringLiteral("Mando%1").arg(i + 1));
    mando->setToolTip(
        QStringLiteral("%1, bit %2")
            .arg(TextoDeTipo(m.tipo), QString::fromStdString(enlace::TextoBitMando(m))));
    auto* rotulo = new QLabel(Rotulo(m), grupo);
    rotulo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mando->setProperty("rotulo", QVariant::fromValue<QWidget*>(rotulo));
    rejilla->addWidget(mando, 2 * (n / kColumnas), n % kColumnas, Qt::AlignHCenter);
    rejilla->addWidget(rotulo, 2 * (n / kColumnas) + 1, n % kColumnas, Qt::AlignHCenter);
    ++n;
    if (!piloto) {
      connect(mando, &QAbstractButton::pressed, this, [this, i] {
        sesion_.Panel().Accionar(i, true);
        sesion_.Despertar();  // the signal record notes the press
        Refrescar();
      });
      connect(mando, &QAbstractButton::released, this, [this, i] {
        sesion_.Panel().Accionar(i, false);
        sesion_.Despertar();
        Refrescar();
      });
    }
    mandos_.push_back(mando);
  }
  ui_->Pulsadores->setVisible(entradas > 0);
  ui_->Pilotos->setVisible(pilotos > 0);
  Refrescar();
}

void VentanaPanel::Refrescar() {
  enlace::PanelOperador& panel = sesion_.Panel();
  // A practice opened or closed since: its controls come or go.
  if (panel.Revision() != revision_) return Reconstruir();
  for (std::size_t i = 0; i < mandos_.size(); ++i) {
    const bool piloto = mandos_[i]->Tipo() == TipoMando::kPiloto;
    mandos_[i]->PonerActivo(piloto ? panel.Encendido(i) : panel.Accionado(i));
  }
  QString indicacion;
  if (!sesion_.Estado().ModoSerie) {
    indicacion = QStringLiteral(
        "Los mandos llegan al autómata que mueve la maqueta: pulsa el botón del autómata.");
  } else if (sesion_.Enlaces().PLC().ModoPLC() != io::mpMonitor) {
    indicacion = QStringLiteral(
        "El autómata no está en MONITOR: en RUN no deja forzar bits y los mandos no le llegan.");
  }
  ui_->Indicacion->setText(indicacion);
  ui_->Indicacion->setVisible(!indicacion.isEmpty());
}

int VentanaPanel::MandoDeTecla(const QKeyEvent* evento) const {
  const QKeySequence tecla(evento->key() | evento->modifiers());
  const std::vector<Mando>& lista = sesion_.Panel().Mandos();
  for (std::size_t i = 0; i < lista.size(); ++i) {
    if (lista[i].tecla.empty() || !enlace::EsEntrada(lista[i].tipo)) continue;
    if (QKeySequence(QString::fromStdString(lista[i].tecla)) == tecla) return static_cast<int>(i);
  }
  return -1;
}

// A key held down is one press: the repeats are not presses.
void VentanaPanel::keyPressEvent(QKeyEvent* evento) {
  const int i = MandoDeTecla(evento);
  if (i < 0) {
    QWidget::keyPressEvent(evento);
    return;
  }
  if (!evento->isAutoRepeat()) {
    sesion_.Panel().Accionar(static_cast<std::size_t>(i), true);
    sesion_.Despertar();
    Refrescar();
  }
  evento->accept();
}

void VentanaPanel::keyReleaseEvent(QKeyEvent* evento) {
  const int i = MandoDeTecla(evento);
  if (i < 0) {
    QWidget::keyReleaseEvent(evento);
    return;
  }
  if (!evento->isAutoRepeat()) {
    sesion_.Panel().Accionar(static_cast<std::size_t>(i), false);
    sesion_.Despertar();
    Refrescar();
  }
  evento->accept();
}

void VentanaPanel::ConfigurarClick() {
  DialogoPanel dialogo(sesion_.Panel().MandosPropios(), this);
  if (dialogo.exec() != QDialog::Accepted) return;
  EjecutarManejador([&] {
    enlace::Ajustes a = sesion_.AjustesUsuario();
    a.panel = dialogo.Valor();
    sesion_.PonerAjustes(a);
  });
  Reconstruir();
}

// --- The dialog -------------------------------------------------------------------

DialogoPanel::DialogoPanel(const std::vector<Mando>& mandos, QWidget* padre)
    : QDialog(padre), ui_(std::make_unique<Ui::DialogoPanel>()), valor_(mandos) {
  ui_->setupUi(this);
  ui_->Tabla->horizontalHeader()->setStretchLastSection(true);
  ui_->Tabla->verticalHeader()->setVisible(false);
  connect(ui_->Botones, &QDialogButtonBox::accepted, this, &DialogoPanel::accept);
  connect(ui_->Botones, &QDialogButtonBox::rejected, this, &DialogoPanel::reject);
  connect(ui_->Anadir, &QPushButton::clicked, this, [this] {
    if (ui_->Tabla->rowCount() >= static_cast<int>(enlace::kMaximoMandos)) return;
    AnadirFila({TipoMando::kPulsador, 10, 4, "", "pulsador"});
  });
  connect(ui_->Quitar, &QPushButton::clicked, this, [this] {
    const int fila = ui_->Tabla->currentRow();
    if (fila >= 0) ui_->Tabla->removeRow(fila);
  });
  connect(ui_->Iniciales, &QPushButton::clicked, this, [this] { Llenar(enlace::PanelInicial()); });
  Llenar(mandos);
}

DialogoPanel::~DialogoPanel() = default;

void DialogoPanel::Llenar(const std::vector<Mando>& mandos) {
  ui_->Tabla->setRowCount(0);
  for (const Mando& m : mandos) AnadirFila(m);
}

void DialogoPanel::AnadirFila(const Mando& m) {
  QTableWidget* t = ui_->Tabla;
  const int fila = t->rowCount();
  t->insertRow(fila);
  auto* tipo = new QComboBox(t);
  for (const TipoMando t : enlace::kTiposMando) tipo->addItem(TextoDeTipo(t), static_cast<int>(t));
  tipo->setCurrentIndex(tipo->findData(static_cast<int>(m.tipo)));
  t->setCellWidget(fila, 0, tipo);
  t->setItem(fila, 1, new QTableWidgetItem(QString::fromStdString(enlace::TextoBitMando(m))));
  t->setItem(fila, 2, new QTableWidgetItem(QString::fromStdString(m.tecla)));
  t->setItem(fila, 3, new QTableWidgetItem(QString::fromStdString(m.nombre)));
  t->resizeColumnsToContents();
}

void DialogoPanel::accept() {
  std::vector<Mando> mandos;
  QTableWidget* t = ui_->Tabla;
  for (int fila = 0; fila < t->rowCount(); ++fila) {
    const auto texto = [&](int columna) {
      const QTableWidgetItem* item = t->item(fila, columna);
      return item == nullptr ? QString() : item->text().trimmed();
    };
    const auto* tipo = static_cast<QComboBox*>(t->cellWidget(fila, 0));
    const QString tecla = texto(2);
    const QString nombre = texto(3);
    const auto fallo = [&](const QString& motivo) {
      QMessageBox::warning(this, windowTitle(),
                           QStringLiteral("Fila %1: %2.").arg(fila + 1).arg(motivo));
    };
    if (!tecla.isEmpty() && (tecla.contains(QLatin1Char(' ')) || QKeySequence(tecla).isEmpty())) {
      fallo(QStringLiteral("«%1» no es una tecla; escribe por ejemplo F5, o déjalo vacío")
                .arg(tecla));
      return;
    }
    const auto m =
        enlace::LeerFilaMando(static_cast<TipoMando>(tipo->currentData().toInt()),
                              texto(1).toStdString(), tecla.toStdString(), nombre.toStdString());
    if (const auto* motivo = std::get_if<std::string>(&m)) {
      fallo(QString::fromStdString(*motivo));
      return;
    }
    mandos.push_back(std::get<Mando>(m));
  }
  valor_ = std::move(mandos);
  QDialog::accept();
}

// --- The main window's hook -----------------------------------------------------------

VentanaPanel* MostrarPanel(TForm1& ventana) {
  auto* v =
      ventana.findChild<VentanaPanel*>(QStringLiteral("VentanaPanel"), Qt::FindDirectChildrenOnly);
  if (v == nullptr) v = new VentanaPanel(ventana.Sesion(), &ventana);
  ventana.Sesion().Panel().Usar();
  v->show();
  v->raise();
  v->activateWindow();
  return v;
}

namespace {

// Puts a practice's controls on the panel while its window is not hidden.
class MandosPractica : public QObject {
 public:
  MandosPractica(QWidget& ventana, enlace::Sesion& sesion) : QObject(&ventana), sesion_(&sesion) {
    setObjectName(QStringLiteral("MandosDePractica"));
    ventana.installEventFilter(this);
  }
  ~MandosPractica() override {
    if (sesion_) sesion_->Panel().PonerMandosPractica({});
  }
  void Poner(std::vector<Mando> mandos) {
    mandos_ = std::move(mandos);
    if (sesion_) sesion_->Panel().PonerMandosPractica(mandos_);
  }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (sesion_ && (evento->type() == QEvent::Show || evento->type() == QEvent::Hide)) {
      sesion_->Panel().PonerMandosPractica(evento->type() == QEvent::Show ? mandos_
                                                                          : std::vector<Mando>{});
    }
    return QObject::eventFilter(objeto, evento);
  }

 private:
  QPointer<enlace::Sesion> sesion_;
  std::vector<Mando> mandos_;
};

}  // namespace

void MandosDePracticaEnPanel(QWidget& practica, enlace::Sesion& sesion,
                             std::vector<enlace::Mando> mandos) {
  auto* filtro = practica.findChild<MandosPractica*>(QStringLiteral("MandosDePractica"),
                                                     Qt::FindDirectChildrenOnly);
  if (filtro == nullptr) filtro = new MandosPractica(practica, sesion);
  filtro->Poner(std::move(mandos));
}

std::vector<QString> NombresMandos(const std::vector<Mando>& mandos) {
  std::vector<QString> nombres;
  for (const Mando& m : mandos) nombres.push_back(QString::fromStdString(enlace::NombreMando(m)));
  return nombres;
}

void CrearMenuPanel(TForm1& ventana, QMenu* menu) {
  auto* item = new QAction(QStringLiteral("Panel de man&do…"), &ventana);
  item->setObjectName(QStringLiteral("PanelMando1"));
  menu->addAction(item);
  QObject::connect(item, &QAction::triggered, &ventana, [&ventana] { MostrarPanel(ventana); });
}

}  // namespace ui
