#include "ui/monitor.h"

#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "io/fichero.h"
#include "ui/ampliacion.h"
#include "ui/aplicacion.h"
#include "ui/letras.h"
#include "ui_monitor.h"

namespace ui {

namespace {

constexpr QRgb kRojo = 0xFF0000;  // clRed

QString Tiempo(double segundos) {
  QString s = QString::number(segundos, 'f', 3);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  return s + QStringLiteral(" s");
}

QString Fcs(io::EstadoFcs fcs) {
  switch (fcs) {
    case io::EstadoFcs::kCorrecto:
      return QStringLiteral("correcto");
    case io::EstadoFcs::kIncorrecto:
      return QStringLiteral("incorrecto");
    case io::EstadoFcs::kSinFcs:
      break;
  }
  return {};
}

}  // namespace

// ---- The model ----

ModeloMonitor::ModeloMonitor(QObject* padre)
    : QAbstractTableModel(padre), origen_(std::chrono::steady_clock::now()) {}

int ModeloMonitor::rowCount(const QModelIndex& padre) const {
  return padre.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloMonitor::columnCount(const QModelIndex& padre) const {
  return padre.isValid() ? 0 : kColumnas;
}

QVariant ModeloMonitor::data(const QModelIndex& indice, int rol) const {
  if (!indice.isValid() || indice.row() >= rowCount()) return {};
  const FilaMonitor& f = Fila(indice.row());
  if (rol == Qt::ForegroundRole) return f.error ? QVariant(QColor(kRojo)) : QVariant();
  if (rol == Qt::TextAlignmentRole && indice.column() == kTiempo) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (rol != Qt::DisplayRole && rol != Qt::ToolTipRole) return {};
  switch (indice.column()) {
    case kTiempo:
      return Tiempo(f.segundos);
    case kSentido:
      return f.sentido;
    case kTrama:
      return f.trama;
    case kFcs:
      return f.fcs;
    case kSignificado:
      return f.significado;
    default:
      return {};
  }
}

QVariant ModeloMonitor::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
  if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole) return {};
  static const char* const kTitulos[kColumnas] = {"Tiempo", "", "Trama", "FCS", "Significado"};
  return seccion >= 0 && seccion < kColumnas ? QString::fromUtf8(kTitulos[seccion]) : QString();
}

FilaMonitor ModeloMonitor::Decodificar(const io::EventoTrama& e) {
  FilaMonitor f;
  f.segundos = std::chrono::duration<double>(e.cuando - origen_).count();
  switch (e.tipo) {
    case io::EventoTrama::Tipo::kTrama: {
      const bool enviada = e.sentido == io::Sentido::kEnviada;
      const io::TramaDecodificada d =
          enviada ? tramas_.Enviada(e.texto) : tramas_.Recibida(e.texto);
      f.sentido = enviada ? QStringLiteral("→") : QStringLiteral("←");
      f.trama = QString::fromStdString(d.visible);
      f.fcs = Fcs(d.fcs);
      f.significado = QString::fromStdString(d.significado);
      f.error = d.error;
      break;
    }
    case io::EventoTrama::Tipo::kFallo:
      f.sentido = QStringLiteral("!");
      f.significado = QString::fromStdString(e.texto);
      f.error = true;
      break;
    case io::EventoTrama::Tipo::kModbus: {
      const bool enviada = e.sentido == io::Sentido::kEnviada;
      const io::TramaModbusDecodificada d =
          io::DecodificarModbus(enviada, e.texto, e.peticion, e.transporte, e.cliente);
      f.sentido = enviada ? QStringLiteral("→") : QStringLiteral("←");
      f.trama = QString::fromStdString(d.visible);
      f.fcs = QString::fromStdString(d.crc);
      f.significado = QString::fromStdString(d.significado);
      f.error = d.error;
      break;
    }
    case io::EventoTrama::Tipo::kRegistro: {
      const io::RegistroDecodificado d = registros_.Decodificar(e.acceso);
      f.sentido = e.acceso.lectura ? QStringLiteral("←") : QStringLiteral("→");
      f.trama = QString::fromStdString(d.visible);
      f.significado = QString::fromStdString(d.significado);
      f.error = d.error;
      break;
    }
  }
  return f;
}

void ModeloMonitor::Anadir(const std::vector<io::EventoTrama>& eventos, std::size_t perdidos) {
  std::vector<FilaMonitor> nuevas;
  nuevas.reserve(eventos.size() + 1);
  if (perdidos > 0) {
    FilaMonitor f;
    if (!eventos.empty())
      f.segundos = std::chrono::duration<double>(eventos.front().cuando - origen_).count();
    f.sentido = QStringLiteral("!");
    f.significado =
        QStringLiteral("%1 sucesos perdidos: llegaron más deprisa de lo que se mostraban")
            .arg(perdidos);
    f.error = true;
    nuevas.push_back(f);
  }
  for (const io::EventoTrama& e : eventos) nuevas.push_back(Decodificar(e));
  if (nuevas.empty()) return;
  const int primera = rowCount();
  beginInsertRows({}, primera, primera + static_cast<int>(nuevas.size()) - 1);
  for (FilaMonitor& f : nuevas) {
    errores_ += f.error;
    filas_.push_back(std::move(f));
  }
  endInsertRows();
  Recortar();
}

void ModeloMonitor::Recortar() {
  const int sobran = rowCount() - kMaximoFilas;
  if (sobran <= 0) return;
  beginRemoveRows({}, 0, sobran - 1);
  for (int i = 0; i < sobran; ++i) {
    errores_ -= filas_.front().error;
    filas_.pop_front();
  }
  endRemoveRows();
}

void ModeloMonitor::Borrar() {
  beginResetModel();
  filas_.clear();
  errores_ = 0;
  endResetModel();
}

QString ModeloMonitor::Texto() const {
  QString texto = QStringLiteral("tiempo\tsentido\ttrama\tFCS\tsignificado\n");
  for (const FilaMonitor& f : filas_) {
    texto += Tiempo(f.segundos) + '\t' + f.sentido + '\t' + f.trama + '\t' + f.fcs + '\t' +
             (f.error ? QStringLiteral("ERROR: ") : QString()) + f.significado + '\n';
  }
  return texto;
}

// ---- The window ----

MonitorTramas::MonitorTramas(io::ColaTramas& cola, QWidget* padre)
    : QWidget(padre, Qt::Window),
      ui_(std::make_unique<Ui::MonitorTramas>()),
      cola_(cola),
      modelo_(new ModeloMonitor(this)) {
  ui_->setupUi(this);
  LetrasDeFormulario(this);
  BotonPausa = ui_->BotonPausa;
  BotonBorrar = ui_->BotonBorrar;
  BotonGuardar = ui_->BotonGuardar;
  CasillaSeguir = ui_->CasillaSeguir;
  Tabla = ui_->Tabla;
  Resumen = ui_->Resumen;
  modelo_->PonerOrigen(cola.Origen());

  Tabla->setModel(modelo_);
  Tabla->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  MedirTabla();
  Tabla->installEventFilter(this);

  reloj_ = new QTimer(this);
  reloj_->setInterval(kRefresco_ms);
  connect(reloj_, &QTimer::timeout, this, &MonitorTramas::Drenar);
  connect(BotonPausa, &QPushButton::clicked, this, [this] { Pausar(!pausado_); });
  connect(BotonBorrar, &QPushButton::clicked, this, [this] {
    modelo_->Borrar();
    ActualizarResumen();
  });
  connect(BotonGuardar, &QPushButton::clicked, this, &MonitorTramas::GuardarComo);
  ActualizarResumen();
}

MonitorTramas::~MonitorTramas() = default;

// Rows as high as the table's text, columns as wide as the window's zoom
// makes them.
void MonitorTramas::MedirTabla() {
  const int porcentaje = AmpliacionDe(this);
  Tabla->verticalHeader()->setDefaultSectionSize(Tabla->fontMetrics().height() + 4);
  const std::pair<int, int> anchos[] = {{ModeloMonitor::kTiempo, 90},
                                        {ModeloMonitor::kSentido, 24},
                                        {ModeloMonitor::kTrama, 260},
                                        {ModeloMonitor::kFcs, 80}};
  for (const auto& [columna, ancho] : anchos) {
    Tabla->setColumnWidth(columna, Ampliar(ancho, porcentaje));
  }
}

bool MonitorTramas::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == Tabla && evento->type() == QEvent::FontChange) MedirTabla();
  return QWidget::eventFilter(objeto, evento);
}

void MonitorTramas::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  Drenar();
  reloj_->start();
}

void MonitorTramas::hideEvent(QHideEvent* evento) {
  reloj_->stop();
  QWidget::hideEvent(evento);
}

void MonitorTramas::Drenar() {
  if (pausado_) return;
  eventos_.clear();
  const std::size_t perdidos = cola_.Sacar(eventos_);
  if (eventos_.empty() && perdidos == 0) return;
  modelo_->Anadir(eventos_, perdidos);
  eventos_.clear();
  if (CasillaSeguir->isChecked()) Tabla->scrollToBottom();
  ActualizarResumen();
}

void MonitorTramas::Pausar(bool pausado) {
  pausado_ = pausado;
  BotonPausa->setText(pausado ? QStringLiteral("Reanudar") : QStringLiteral("Pausa"));
  if (!pausado) Drenar();
  ActualizarResumen();
}

void MonitorTramas::ActualizarResumen() {
  Resumen->setText(QStringLiteral("%1 líneas, %2 con error%3")
                       .arg(modelo_->rowCount())
                       .arg(modelo_->Errores())
                       .arg(pausado_ ? QStringLiteral(" (en pausa)") : QString()));
}

void MonitorTramas::Guardar(const QString& ruta) const {
  const QByteArray texto = modelo_->Texto().toUtf8();
  if (const std::optional<io::FalloEscritura> fallo = io::EscribirFichero(
          QFile::encodeName(ruta).toStdString(),
          std::string_view(texto.constData(), static_cast<std::size_t>(texto.size())))) {
    throw std::runtime_error("No se pudo guardar " + ruta.toStdString() + ": " + fallo->motivo);
  }
}

void MonitorTramas::GuardarComo() {
  QString ruta =
      QFileDialog::getSaveFileName(this, QStringLiteral("Guardar las tramas"),
                                   QStringLiteral("tramas.txt"), QStringLiteral("Texto (*.txt)"));
  if (ruta.isEmpty()) return;
  if (!ruta.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) ruta += QStringLiteral(".txt");
  // A failure shows its message in the error box.
  EjecutarManejador([&] { Guardar(ruta); });
}

}  // namespace ui
