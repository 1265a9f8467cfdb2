#include "ui/diagrama.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "ui/ampliacion.h"
#include "ui/aplicacion.h"
#include "ui/letras.h"
#include "ui_diagrama.h"

namespace ui {

namespace {

constexpr int kArriba = 6;
constexpr int kPistas = enlace::kPosicionA;  // S0..S9, D0..D7, PiezaEnMano, ManoEn
constexpr int kAltoPasos = 16;
constexpr QRgb kColorRejilla = 0x303030;
constexpr QRgb kColorGuia = 0x505050;
constexpr QRgb kColorTexto = 0xC0C0C0;  // clSilver

// Tick spacing of the time axis: 1, 2 or 5 times a power of ten ms, at
// least 70 pixels apart.
std::int64_t PasoEje(double msPorPixel) {
  for (std::int64_t potencia = 1;; potencia *= 10) {
    for (int m : {1, 2, 5}) {
      const std::int64_t paso = m * potencia;
      if (static_cast<double>(paso) / msPorPixel >= 70 || paso >= 100000000) return paso;
    }
  }
}

int DecimalesEje(std::int64_t paso) {
  if (paso >= 1000) return 0;
  if (paso >= 100) return 1;
  if (paso >= 10) return 2;
  return 3;
}

QPen Pluma(QRgb color, Qt::PenStyle estilo = Qt::SolidLine) {
  QPen pluma{QColor(color)};
  pluma.setWidth(0);
  pluma.setStyle(estilo);
  return pluma;
}

void Texto(QPainter& p, const QRect& caja, int alineado, QRgb color, const QString& texto) {
  p.setPen(Pluma(color));
  p.drawText(caja, alineado, texto);
}

QRgb ColorPista(int senal) {
  if (senal >= enlace::kPanel0) return kColorMando;
  if (senal < enlace::kD0) return kColorSalida;
  if (senal < enlace::kPiezaEnMano) return kColorDetector;
  if (senal == enlace::kPiezaEnMano) return kColorPieza;
  return kColorLugar;
}

QString NombrePista(int senal, const VistaDiagrama& v) {
  if (senal >= enlace::kPanel0) return v.mandos[static_cast<std::size_t>(senal - enlace::kPanel0)];
  if (senal == enlace::kPiezaEnMano) return QStringLiteral("Pieza");
  if (senal == enlace::kManoEn) return QStringLiteral("Lugar");
  return QString::fromLatin1(enlace::SenalesHistorial()[senal].nombre);
}

}  // namespace

// The panel's tracks shown: one per name given, up to the record's.
int PistasPanel(const VistaDiagrama& v) {
  return static_cast<int>(
      std::min<std::size_t>(v.mandos.size(), static_cast<std::size_t>(enlace::kMandosRegistro)));
}

namespace {

void PintarRejilla(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v, int abajo) {
  const std::int64_t paso = PasoEje(v.msPorPixel);
  const QRect eje = g.Eje();
  p.setPen(Pluma(kColorTexto));
  p.drawLine(g.Izquierda(), eje.top(), g.Derecha(), eje.top());
  const std::int64_t hasta = g.Hasta(v);
  std::int64_t ms = v.desde >= 0 ? (v.desde + paso - 1) / paso * paso : v.desde / paso * paso;
  for (; ms <= hasta; ms += paso) {
    const int x = g.X(ms, v);
    p.setPen(Pluma(kColorRejilla));
    p.drawLine(x, 0, x, abajo);
    p.setPen(Pluma(kColorTexto));
    p.drawLine(x, eje.top(), x, eje.top() + 4);
    Texto(p, QRect(x - 40, eje.top() + 5, 80, eje.height() - 5), Qt::AlignHCenter | Qt::AlignTop,
          kColorTexto, Segundos(ms, DecimalesEje(paso)));
  }
}

void PintarNombres(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v) {
  const int ancho = g.Izquierda() - 8;
  std::vector<int> pistas;
  for (int s = 0; s < kPistas; ++s) pistas.push_back(s);
  for (int k = 0; k < PistasPanel(v); ++k) pistas.push_back(enlace::kPanel0 + k);
  for (int s : pistas) {
    const QRect pista = g.Pista(s);
    const QRect caja(4, pista.top() - 2, ancho, pista.height() + 4);
    Texto(p, caja, Qt::AlignLeft | Qt::AlignVCenter, ColorPista(s),
          p.fontMetrics().elidedText(NombrePista(s, v), Qt::ElideRight, caja.width()));
  }
  Texto(p, QRect(4, g.Pasos().top(), ancho + 4, g.Pasos().height()),
        Qt::AlignLeft | Qt::AlignVCenter, kColorPaso, QStringLiteral("Pasos"));
  for (int a = 0; a < 4; ++a) {
    const QRect fila = g.Fila(a);
    Texto(p, QRect(4, fila.top(), ancho - 14, fila.height()), Qt::AlignLeft | Qt::AlignVCenter,
          kColorActuador, v.nombres[a]);
    Texto(p, QRect(4, fila.top() - 6, ancho, 12), Qt::AlignRight | Qt::AlignVCenter, kColorTexto,
          QStringLiteral("1"));
    Texto(p, QRect(4, fila.bottom() - 6, ancho, 12), Qt::AlignRight | Qt::AlignVCenter, kColorTexto,
          QStringLiteral("0"));
  }
}

// A flag: a line at the top of its band while on, with the band filled, and
// at the foot while off; an upright at every edge.
void PintarBit(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v, int senal,
               const std::vector<enlace::TramoSenal>& serie, std::int64_t fin) {
  const QRect r = g.Pista(senal);
  const QRgb color = ColorPista(senal);
  for (std::size_t i = 0; i < serie.size(); ++i) {
    const int x0 = g.X(serie[i].ms, v);
    const int x1 = g.X(i + 1 < serie.size() ? serie[i + 1].ms : fin, v);
    if (serie[i].valor) {
      if (x1 > x0)
        p.fillRect(QRect(x0, r.top() + 1, x1 - x0, r.height() - 1), QColor(Relleno(color)));
      p.setPen(Pluma(color));
      p.drawLine(x0, r.top(), x1, r.top());
    } else {
      p.setPen(Pluma(color));
      p.drawLine(x0, r.bottom(), x1, r.bottom());
    }
    if (i > 0) p.drawLine(x0, r.top(), x0, r.bottom());
  }
}

// The hand's place: a box with the number while at a place, a line in the
// middle while between places.
void PintarLugar(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v,
                 const std::vector<enlace::TramoSenal>& serie, std::int64_t fin) {
  const QRect r = g.Pista(enlace::kManoEn);
  for (std::size_t i = 0; i < serie.size(); ++i) {
    const int x0 = g.X(serie[i].ms, v);
    const int x1 = g.X(i + 1 < serie.size() ? serie[i + 1].ms : fin, v);
    if (serie[i].valor == 0) {
      p.setPen(Pluma(Relleno(kColorLugar)));
      p.drawLine(x0, r.center().y(), x1, r.center().y());
      continue;
    }
    p.setPen(Pluma(kColorLugar));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x0, r.top(), std::max(0, x1 - x0), r.height() - 1));
    if (x1 - x0 > 16) {
      Texto(p, QRect(x0, r.top(), x1 - x0, r.height()), Qt::AlignCenter, kColorLugar,
            QString::number(serie[i].valor));
    }
  }
}

// An actuator's position over time. It moves once a cycle, so a change one
// cycle after the previous one is a slope from it; after a rest the move
// starts one cycle (as long as the cycles in between lasted) before it.
void PintarActuador(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v, int a,
                    const std::vector<enlace::TramoSenal>& serie, const enlace::TramoSenal& previo,
                    std::int64_t fin) {
  const QRect r = g.Fila(a);
  p.setPen(Pluma(kColorGuia, Qt::DotLine));
  p.drawLine(g.Izquierda(), r.top(), g.Derecha(), r.top());
  p.drawLine(g.Izquierda(), r.bottom(), g.Derecha(), r.bottom());
  if (serie.empty()) return;
  const int limite = sim::kLimite[a];
  auto y = [&](std::int32_t posicion) {
    const std::int32_t acotada = std::clamp(posicion, 0, limite);
    return r.bottom() -
           static_cast<int>(std::lround(static_cast<double>(acotada) * (r.height() - 1) / limite));
  };
  QPolygon linea;
  for (const auto& [ms, posicion] : enlace::LineaActuador(serie, previo, fin)) {
    linea << QPoint(g.X(ms, v), y(posicion));
  }
  p.setPen(Pluma(kColorActuador));
  p.drawPolyline(linea);
}

void PintarPasos(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v,
                 const std::vector<enlace::ContenidoTraza::Paso>& pasos) {
  const QRect banda = g.Pasos();
  const int abajo = g.Fila(3).bottom();
  std::optional<int> ultimoRotulo;
  for (const auto& paso : pasos) {
    const int x = g.X(paso.ms, v);
    p.setPen(Pluma(kColorPaso, Qt::DashLine));
    p.drawLine(x, banda.bottom(), x, abajo);
    const QString numero = QString::number(paso.numero);
    const int ancho = p.fontMetrics().horizontalAdvance(numero) + 4;
    if (!ultimoRotulo || x - *ultimoRotulo >= ancho) {
      Texto(p, QRect(x - ancho / 2, banda.top(), ancho, banda.height()), Qt::AlignCenter,
            kColorPaso, numero);
      ultimoRotulo = x;
    }
  }
}

void PintarCursores(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v) {
  const int abajo = g.Eje().top() - 1;
  const std::pair<const std::optional<std::int64_t>*, QRgb> cursores[] = {
      {&v.cursor1, kColorCursor1}, {&v.cursor2, kColorCursor2}};
  for (const auto& [cursor, color] : cursores) {
    if (!*cursor) continue;
    const int x = g.X(**cursor, v);
    if (x < g.Izquierda() || x > g.Derecha()) continue;
    p.setPen(Pluma(color));
    p.drawLine(x, 0, x, abajo);
  }
  if (v.cursor1 && v.cursor2) {
    const QRect eje = g.Eje();
    Texto(p, QRect(2, eje.top() + 5, g.Izquierda() - 4, eje.height() - 5),
          Qt::AlignLeft | Qt::AlignTop, kColorCursor1,
          QStringLiteral("Δ ") + Segundos(std::llabs(*v.cursor2 - *v.cursor1), 3));
  }
}

// A practice's inputs under the axis, in the outputs' style but orange.
void PintarEstimulos(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v) {
  constexpr QRgb kColorEstimulo = 0xFF8000;
  for (std::size_t k = 0; k < v.estimulos.size(); ++k) {
    const QRect r = g.Estimulo(static_cast<int>(k));
    Texto(p, QRect(2, r.top(), g.Izquierda() - 6, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
          kColorEstimulo, v.estimulos[k].nombre);
    p.save();
    p.setClipRect(QRect(g.Izquierda(), r.top() - 1, g.AnchoTiempo() + 1, r.height() + 2));
    p.setPen(Pluma(kColorEstimulo));
    p.drawLine(g.Izquierda(), r.bottom(), g.Derecha(), r.bottom());
    for (const auto& [desde, hasta] : v.estimulos[k].encendida) {
      const int x0 = std::max(g.X(desde, v), g.Izquierda() - 1);
      const int x1 = std::min(g.X(hasta, v), g.Derecha() + 1);
      if (x1 < x0) continue;
      p.fillRect(QRect(x0, r.top() + 1, x1 - x0, r.height() - 1), QColor(Relleno(kColorEstimulo)));
      p.drawLine(x0, r.top(), x1, r.top());
      p.drawLine(x0, r.top(), x0, r.bottom());
      p.drawLine(x1, r.top(), x1, r.bottom());
    }
    p.restore();
  }
}

// The checks' marks: a line across the tracks, its text at the top.
void PintarMarcas(QPainter& p, const GeometriaDiagrama& g, const VistaDiagrama& v) {
  constexpr QRgb kCumplida = 0x00C000;
  constexpr QRgb kFallida = 0xFF3030;
  const int abajo = v.estimulos.empty()
                        ? g.Eje().top() - 1
                        : g.Estimulo(static_cast<int>(v.estimulos.size()) - 1).bottom();
  for (const MarcaDiagrama& m : v.marcas) {
    const int x = g.X(m.ms, v);
    if (x < g.Izquierda() || x > g.Derecha()) continue;
    const QRgb color = m.cumplida ? kCumplida : kFallida;
    p.setPen(Pluma(color, Qt::DashLine));
    p.drawLine(x, 0, x, abajo);
    const int ancho = std::min(p.fontMetrics().horizontalAdvance(m.texto) + 4, g.Derecha() - x);
    if (ancho > 8) {
      Texto(p, QRect(x + 2, g.Pasos().top(), ancho, g.Pasos().height()),
            Qt::AlignLeft | Qt::AlignVCenter, color, m.texto);
    }
  }
}

}  // namespace

// ---- Geometry ----

int GeometriaDiagrama::AltoMinimo(int mandos) {
  return GeometriaDiagrama(QSize(0, 0), mandos).Eje().bottom() + 2;
}

int GeometriaDiagrama::Alto(const VistaDiagrama& v) {
  if (v.estimulos.empty()) return AltoMinimo(PistasPanel(v));
  return GeometriaDiagrama(QSize(0, 0), PistasPanel(v))
             .Estimulo(static_cast<int>(v.estimulos.size()) - 1)
             .bottom() +
         4;
}

QRect GeometriaDiagrama::Estimulo(int k) const {
  return QRect(kIzquierda, Eje().bottom() + 6 + k * kPasoPista, AnchoTiempo(), kAltoPista);
}

QRect GeometriaDiagrama::Pista(int senal) const {
  const int fila = senal >= enlace::kPanel0 ? kPistas + (senal - enlace::kPanel0) : senal;
  return QRect(kIzquierda, kArriba + fila * kPasoPista, AnchoTiempo(), kAltoPista);
}

QRect GeometriaDiagrama::Pasos() const {
  return QRect(kIzquierda, kArriba + (kPistas + mandos_) * kPasoPista + 4, AnchoTiempo(),
               kAltoPasos);
}

QRect GeometriaDiagrama::Fila(int actuador) const {
  return QRect(kIzquierda, Pasos().bottom() + 8 + actuador * kPasoFila, AnchoTiempo(), kAltoFila);
}

QRect GeometriaDiagrama::Eje() const {
  return QRect(kIzquierda, Fila(3).bottom() + 12, AnchoTiempo(), kAltoEje);
}

enlace::EscalaDiagrama GeometriaDiagrama::Escala(const VistaDiagrama& v) {
  return {v.desde, v.msPorPixel, kIzquierda};
}

int GeometriaDiagrama::X(std::int64_t ms, const VistaDiagrama& v) const {
  return enlace::ColumnaDeMs(ms, Escala(v));
}

std::int64_t GeometriaDiagrama::Ms(int x, const VistaDiagrama& v) const {
  return enlace::MsDeColumna(x, Escala(v));
}

std::int64_t GeometriaDiagrama::Hasta(const VistaDiagrama& v) const {
  return Ms(Derecha(), v);
}

// ---- Drawing ----

QRgb Relleno(QRgb color) {
  return qRgb(qRed(color) / 3, qGreen(color) / 3, qBlue(color) / 3) & 0xFFFFFFu;
}

void PintarDiagrama(QPainter& p, QSize tamano, const enlace::Traza& t, const VistaDiagrama& v,
                    int porcentaje) {
  p.save();
  p.fillRect(QRect(QPoint(0, 0), tamano), QColor(kFondoDiagrama));
  // Zoomed, the 100 % drawing is scaled, its text in the outline face
  // that the zoomed windows use, so that it is drawn at the size and not
  // stretched.
  QFont letra = LetraUi(11);
  if (porcentaje != 100) {
    p.scale(porcentaje / 100.0, porcentaje / 100.0);
    tamano = tamano * 100 / porcentaje;
    letra = LetraAmpliada(letra, porcentaje);
    if (letra.pixelSize() > 0) letra.setPixelSize(letra.pixelSize() * 100 / porcentaje);
  }
  const GeometriaDiagrama g(tamano, PistasPanel(v));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(letra);
  PintarRejilla(p, g, v, g.Fila(3).bottom());
  PintarNombres(p, g, v);

  const enlace::ContenidoTraza c = enlace::RecorrerTraza(t, v.desde, g.Hasta(v));
  p.setClipRect(QRect(g.Izquierda(), 0, g.AnchoTiempo() + 1, tamano.height()));
  if (c.fin >= c.inicio) {
    for (int s = 0; s < enlace::kManoEn; ++s) PintarBit(p, g, v, s, c.series[s], c.fin);
    for (int k = 0; k < PistasPanel(v); ++k) {
      PintarBit(p, g, v, enlace::kPanel0 + k, c.series[enlace::kPanel0 + k], c.fin);
    }
    PintarLugar(p, g, v, c.series[enlace::kManoEn], c.fin);
    PintarPasos(p, g, v, c.pasos);
    for (int a = 0; a < 4; ++a) {
      PintarActuador(p, g, v, a, c.series[enlace::kPosicionA + a], c.previo[a], c.fin);
    }
  } else {
    for (int a = 0; a < 4; ++a) PintarActuador(p, g, v, a, {}, {}, 0);
  }
  p.setClipping(false);
  PintarEstimulos(p, g, v);
  PintarMarcas(p, g, v);
  PintarCursores(p, g, v);
  p.restore();
}

QImage ImagenDiagrama(const enlace::Traza& t, const VistaDiagrama& v, QSize tamano) {
  QImage imagen(tamano, QImage::Format_RGB32);
  QPainter p(&imagen);
  PintarDiagrama(p, tamano, t, v);
  return imagen;
}

QString Segundos(std::int64_t ms, int decimales) {
  QString s = QString::number(static_cast<double>(ms) / 1000.0, 'f', decimales);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  return s + QStringLiteral(" s");
}

std::optional<std::int64_t> FlancoCercano(const enlace::Traza& t, std::int64_t ms,
                                          std::int64_t tolerancia) {
  return enlace::FlancoCercano(t, ms, tolerancia);
}

QString LecturaCursores(const VistaDiagrama& v) {
  return QString::fromStdString(enlace::LecturaCursores(v.cursor1, v.cursor2));
}

// ---- The canvas ----

LienzoDiagrama::LienzoDiagrama(QWidget* padre) : QWidget(padre) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LienzoDiagrama::Mostrar(const enlace::Traza* traza, VistaDiagrama* vista) {
  traza_ = traza;
  vista_ = vista;
  update();
}

int LienzoDiagrama::Mandos() const {
  return vista_ != nullptr ? PistasPanel(*vista_) : 0;
}

// Every track: the panel's, and a practice's inputs under the axis.
int LienzoDiagrama::AltoVista() const {
  return vista_ != nullptr ? GeometriaDiagrama::Alto(*vista_) : GeometriaDiagrama::AltoMinimo();
}

// The window's zoom, or less when the screen leaves the canvas too low
// for every track at that zoom: all of them stay in sight.
int LienzoDiagrama::Ampliacion() const {
  const int cabe = height() * 100 / AltoVista();
  return std::clamp(cabe, 100, std::max(100, AmpliacionDe(this)));
}

QSize LienzoDiagrama::Logico() const {
  return size() * 100 / Ampliacion();
}

QSize LienzoDiagrama::sizeHint() const {
  return QSize(900, AltoVista()) * AmpliacionDe(this) / 100;
}

// Every track, whatever the time scale: the record is drawn in its own
// pixels.
QSize LienzoDiagrama::minimumSizeHint() const {
  return QSize(GeometriaDiagrama::kIzquierda + 100, AltoVista()) * AmpliacionDe(this) / 100;
}

// The zoom changes the window's font: the canvas asks for its new size.
void LienzoDiagrama::changeEvent(QEvent* evento) {
  QWidget::changeEvent(evento);
  if (evento->type() == QEvent::FontChange) updateGeometry();
}

void LienzoDiagrama::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (traza_ == nullptr || vista_ == nullptr) {
    p.fillRect(rect(), QColor(kFondoDiagrama));
    return;
  }
  PintarDiagrama(p, size(), *traza_, *vista_, Ampliacion());
}

void LienzoDiagrama::mousePressEvent(QMouseEvent* evento) {
  if (traza_ == nullptr || vista_ == nullptr) return;
  const GeometriaDiagrama g(Logico());
  const int x = evento->position().toPoint().x() * 100 / Ampliacion();
  if (x < g.Izquierda() || x > g.Derecha()) return;
  const std::int64_t donde =
      enlace::CursorEnColumna(*traza_, x, GeometriaDiagrama::Escala(*vista_));
  if (evento->button() == Qt::LeftButton) {
    vista_->cursor1 = donde;
  } else if (evento->button() == Qt::RightButton) {
    vista_->cursor2 = donde;
  } else {
    return;
  }
  update();
  emit CursorMovido();
}

void LienzoDiagrama::wheelEvent(QWheelEvent* evento) {
  const int pasos = evento->angleDelta().y() / 120;
  if (pasos != 0) emit Zoom(pasos, evento->position().toPoint().x() * 100 / Ampliacion());
}

// ---- The window ----

DiagramaSenales::DiagramaSenales(const enlace::HistorialSenales& historial, QWidget* padre)
    : QWidget(padre, Qt::Window),
      ui_(std::make_unique<Ui::DiagramaSenales>()),
      historial_(historial) {
  ui_->setupUi(this);
  LetrasDeFormulario(this);
  Lienzo = ui_->Lienzo;
  BotonPausa = ui_->BotonPausa;
  BotonAcercar = ui_->BotonAcercar;
  BotonAlejar = ui_->BotonAlejar;
  BotonTodo = ui_->BotonTodo;
  BotonExportar = ui_->BotonExportar;
  Barra = ui_->Barra;
  Lectura = ui_->Lectura;
  Lienzo->Mostrar(&traza_, &vista_);

  auto* menu = new QMenu(BotonExportar);
  menu->addAction(QStringLiteral("VCD (GTKWave)..."), this, [this] {
    Exportar(QStringLiteral("Exportar a VCD"), QStringLiteral("VCD (*.vcd)"), ".vcd",
             &DiagramaSenales::ExportarVCD);
  });
  menu->addAction(QStringLiteral("CSV (hoja de cálculo)..."), this, [this] {
    Exportar(QStringLiteral("Exportar a CSV"), QStringLiteral("CSV (*.csv)"), ".csv",
             &DiagramaSenales::ExportarCSV);
  });
  menu->addAction(QStringLiteral("PNG (imagen)..."), this, [this] {
    Exportar(QStringLiteral("Exportar a PNG"), QStringLiteral("PNG (*.png)"), ".png",
             &DiagramaSenales::ExportarPNG);
  });
  BotonExportar->setMenu(menu);

  reloj_ = new QTimer(this);
  reloj_->setInterval(kRefresco_ms);
  connect(reloj_, &QTimer::timeout, this, &DiagramaSenales::Refrescar);
  connect(BotonPausa, &QPushButton::clicked, this, [this] { Pausar(!pausado_); });
  connect(BotonAcercar, &QPushButton::clicked, this, [this] { Acercar(); });
  connect(BotonAlejar, &QPushButton::clicked, this, [this] { Alejar(); });
  connect(BotonTodo, &QPushButton::clicked, this, &DiagramaSenales::VerTodo);
  connect(Barra, &QScrollBar::valueChanged, this, &DiagramaSenales::AlMoverBarra);
  connect(Lienzo, &LienzoDiagrama::CursorMovido, this, &DiagramaSenales::ActualizarLectura);
  connect(Lienzo, &LienzoDiagrama::Zoom, this, [this](int pasos, int x) {
    for (int i = 0; i < std::abs(pasos); ++i) {
      pasos > 0 ? Acercar(x) : Alejar(x);
    }
  });
  ActualizarLectura();
}

DiagramaSenales::~DiagramaSenales() = default;

void DiagramaSenales::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  Refrescar();
  reloj_->start();
}

void DiagramaSenales::hideEvent(QHideEvent* evento) {
  reloj_->stop();
  QWidget::hideEvent(evento);
}

bool DiagramaSenales::Refrescar() {
  if (fuente_mandos_) PonerMandos(fuente_mandos_());
  if (pausado_) return false;
  const std::uint64_t siguiente = traza_.siguiente, vaciados = traza_.vaciados;
  const std::uint64_t cicloFinal = traza_.cicloFinal;
  const bool empezada = traza_.empezada;
  historial_.Copiar(traza_);
  const bool cambio = traza_.siguiente != siguiente || traza_.vaciados != vaciados ||
                      traza_.cicloFinal != cicloFinal || traza_.empezada != empezada;
  if (cambio) {
    Seguir();
    Lienzo->update();
  }
  return cambio;
}

void DiagramaSenales::Seguir() {
  const GeometriaDiagrama g(Lienzo->Logico());
  const auto ancho = static_cast<std::int64_t>(g.AnchoTiempo() * vista_.msPorPixel);
  vista_.desde = std::max(traza_.msInicial, traza_.msFinal - ancho);
  ActualizarBarra();
}

void DiagramaSenales::Pausar(bool pausado) {
  pausado_ = pausado;
  BotonPausa->setText(pausado ? QStringLiteral("Reanudar") : QStringLiteral("Pausa"));
  if (!pausado) {
    Refrescar();
    Seguir();
    Lienzo->update();
  }
}

void DiagramaSenales::Escalar(double factor, int x) {
  const GeometriaDiagrama g(Lienzo->Logico());
  if (x < g.Izquierda() || x > g.Derecha())
    x = pausado_ ? (g.Izquierda() + g.Derecha()) / 2 : g.Derecha();
  const std::int64_t fijo = g.Ms(x, vista_);
  vista_.msPorPixel = std::clamp(vista_.msPorPixel * factor, kMinimoMsPorPixel, kMaximoMsPorPixel);
  vista_.desde = fijo - std::llround((x - g.Izquierda()) * vista_.msPorPixel);
  if (!pausado_) Seguir();
  ActualizarBarra();
  Lienzo->update();
}

void DiagramaSenales::Acercar(int x) {
  Escalar(0.5, x);
}

void DiagramaSenales::Alejar(int x) {
  Escalar(2.0, x);
}

void DiagramaSenales::VerTodo() {
  const GeometriaDiagrama g(Lienzo->Logico());
  const double total = static_cast<double>(traza_.msFinal - traza_.msInicial);
  vista_.msPorPixel =
      std::clamp(total / std::max(1, g.AnchoTiempo()), kMinimoMsPorPixel, kMaximoMsPorPixel);
  vista_.desde = traza_.msInicial;
  ActualizarBarra();
  Lienzo->update();
}

void DiagramaSenales::Mostrar(std::int64_t desde, double msPorPixel) {
  if (!pausado_) Pausar(true);
  vista_.msPorPixel = std::clamp(msPorPixel, kMinimoMsPorPixel, kMaximoMsPorPixel);
  vista_.desde = desde;
  ActualizarBarra();
  Lienzo->update();
}

void DiagramaSenales::PonerCursor(int cual, std::optional<std::int64_t> ms) {
  (cual == 1 ? vista_.cursor1 : vista_.cursor2) = ms;
  ActualizarLectura();
  Lienzo->update();
}

void DiagramaSenales::PonerNombres(const std::array<QString, 4>& nombres) {
  vista_.nombres = nombres;
  Lienzo->update();
}

void DiagramaSenales::PonerMandos(std::vector<QString> mandos) {
  if (mandos.size() > static_cast<std::size_t>(enlace::kMandosRegistro)) {
    mandos.resize(enlace::kMandosRegistro);
  }
  if (mandos == vista_.mandos) return;
  vista_.mandos = std::move(mandos);
  Lienzo->updateGeometry();
  Lienzo->update();
}

void DiagramaSenales::PonerFuenteMandos(std::function<std::vector<QString>()> fuente) {
  fuente_mandos_ = std::move(fuente);
  if (fuente_mandos_) PonerMandos(fuente_mandos_());
}

void DiagramaSenales::ActualizarBarra() {
  const GeometriaDiagrama g(Lienzo->Logico());
  const auto ancho = static_cast<std::int64_t>(g.AnchoTiempo() * vista_.msPorPixel);
  auto entero = [](std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX));
  };
  moviendoBarra_ = true;
  Barra->setRange(entero(traza_.msInicial),
                  entero(std::max(traza_.msInicial, traza_.msFinal - ancho)));
  Barra->setPageStep(std::max(1, entero(ancho)));
  Barra->setSingleStep(std::max(1, entero(ancho / 10)));
  Barra->setValue(entero(vista_.desde));
  moviendoBarra_ = false;
}

void DiagramaSenales::AlMoverBarra(int valor) {
  if (moviendoBarra_) return;
  // Looking back: the view stops following the end.
  if (!pausado_) Pausar(true);
  vista_.desde = valor;
  Lienzo->update();
}

void DiagramaSenales::PonerPractica(std::vector<PistaEstimulo> estimulos,
                                    std::vector<MarcaDiagrama> marcas) {
  vista_.estimulos = std::move(estimulos);
  vista_.marcas = std::move(marcas);
  Lienzo->updateGeometry();
  Lienzo->update();
}

void DiagramaSenales::ActualizarLectura() {
  Lectura->setText(LecturaCursores(vista_));
}

QImage DiagramaSenales::Imagen() const {
  return ImagenDiagrama(traza_, vista_,
                        Lienzo->Logico().expandedTo(QSize(0, GeometriaDiagrama::Alto(vista_))));
}

// The record as it is now: the window's copy, which stops at the pause,
// brought up to date (under the record's lock, only what is new is copied).
enlace::Traza DiagramaSenales::TodoLoAnotado() const {
  enlace::Traza t = traza_;
  historial_.Copiar(t);
  return t;
}

void DiagramaSenales::ExportarVCD(const QString& ruta) const {
  enlace::GuardarVCD(QFile::encodeName(ruta).toStdString(), TodoLoAnotado());
}

void DiagramaSenales::ExportarCSV(const QString& ruta) const {
  enlace::GuardarCSV(QFile::encodeName(ruta).toStdString(), TodoLoAnotado());
}

void DiagramaSenales::ExportarPNG(const QString& ruta) const {
  QByteArray png;
  QBuffer memoria(&png);
  if (!memoria.open(QIODevice::WriteOnly) || !Imagen().save(&memoria, "PNG")) {
    throw std::runtime_error("No se pudo guardar " + ruta.toStdString());
  }
  enlace::GuardarFichero(QFile::encodeName(ruta).toStdString(),
                         std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

void DiagramaSenales::Exportar(const QString& titulo, const QString& filtro,
                               const QString& extension,
                               void (DiagramaSenales::*exportar)(const QString&) const) {
  Refrescar();
  QString ruta =
      QFileDialog::getSaveFileName(this, titulo, QStringLiteral("senales") + extension, filtro);
  if (ruta.isEmpty()) return;
  if (!ruta.endsWith(extension, Qt::CaseInsensitive)) ruta += extension;
  // A failure shows its message in the error box.
  EjecutarManejador([&] { (this->*exportar)(ruta); });
}

}  // namespace ui
