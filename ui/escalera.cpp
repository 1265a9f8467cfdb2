#include "ui/escalera.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace ui {

namespace {

bool EsContacto(plc::Figura f) {
  return f == plc::Figura::kContactoAbierto || f == plc::Figura::kContactoCerrado;
}

bool EsBobina(plc::Figura f) {
  return f == plc::Figura::kBobina || f == plc::Figura::kBobinaNegada ||
         f == plc::Figura::kBobinaSet || f == plc::Figura::kBobinaReset;
}

QString Cuatro(int valor, bool hexadecimal) {
  return QStringLiteral("%1").arg(valor, 4, hexadecimal ? 16 : 10, QLatin1Char('0')).toUpper();
}

}  // namespace

DiagramaEscalera::DiagramaEscalera(QWidget* padre) : QWidget(padre) {
  setObjectName(QStringLiteral("DiagramaEscalera"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(QStringLiteral(
      "El programa del autómata en esquema de contactos. En verde, lo que tiene "
      "energía; un contacto relleno está cerrado y una bobina rellena recibe energía de su "
      "condición; el piloto pequeño junto a la bobina es su bit (relleno: a 1); "
      "una F roja marca un bit que has forzado tú, y una gris uno que fuerza el simulador "
      "(los detectores y el panel de mando). En PROGRAM el autómata está parado y no se muestra "
      "energía. Haz clic en una red para ver sus líneas en el texto."));
  Medir();
}

void DiagramaEscalera::PonerEscalera(plc::Escalera escalera) {
  escalera_ = std::move(escalera);
  flujo_ = {};
  con_flujo_ = false;
  seleccionada_ = -1;
  Medir();
  update();
}

void DiagramaEscalera::Actualizar(const plc::Memoria& memoria, bool ejecuta) {
  if (!ejecuta) {
    if (con_flujo_) update();
    con_flujo_ = false;
    return;
  }
  plc::CalcularFlujo(escalera_, memoria, flujo_);
  con_flujo_ = true;
  update();
}

void DiagramaEscalera::PonerAmpliacion(int porcentaje) {
  if (porcentaje == ampliacion_ || porcentaje < 50 || porcentaje > 400) return;
  ampliacion_ = porcentaje;
  Medir();
  update();
}

void DiagramaEscalera::SeleccionarRed(int red) {
  if (red < -1 || red >= static_cast<int>(escalera_.redes.size())) red = -1;
  if (red == seleccionada_) return;
  seleccionada_ = red;
  update();
}

void DiagramaEscalera::Medir() {
  y_.assign(1, 0);
  int columnas = 1;
  for (const plc::Red& red : escalera_.redes) {
    y_.push_back(y_.back() + static_cast<int>(red.comentarios.size()) * AltoComentario() +
                 red.filas * AltoFila() + Separacion());
    columnas = std::max(columnas, red.columnas);
  }
  ancho_ = Margen() + (columnas - 1) * AnchoCelda() + AnchoSalida() + Escala(8);
  QFont letra = font();
  letra.setPointSizeF(std::max(6.0, 8.0 * ampliacion_ / 100));
  setFont(letra);
  setMinimumSize(sizeHint());
  updateGeometry();
}

QSize DiagramaEscalera::sizeHint() const {
  return {std::max(ancho_, Escala(300)), std::max(y_.back(), Escala(120))};
}

int DiagramaEscalera::X(const plc::Red& red, int columna) const {
  (void)red;
  return Margen() + columna * AnchoCelda();
}

int DiagramaEscalera::Arriba(std::size_t r) const {
  return y_[r] + static_cast<int>(escalera_.redes[r].comentarios.size()) * AltoComentario();
}

QRect DiagramaEscalera::RectRed(int red) const {
  if (red < 0 || red >= static_cast<int>(escalera_.redes.size())) return {};
  const auto r = static_cast<std::size_t>(red);
  return {0, y_[r], width(), y_[r + 1] - y_[r]};
}

QRect DiagramaEscalera::RectElemento(std::size_t elemento) const {
  for (std::size_t r = 0; r < escalera_.redes.size(); ++r) {
    const plc::Red& red = escalera_.redes[r];
    if (elemento < red.primer_elemento || elemento >= red.fin_elementos) continue;
    const plc::Elemento& el = escalera_.elementos[elemento];
    const bool salida = el.columna == red.columnas - 1 && !EsContacto(el.figura);
    const int ancho = el.figura == plc::Figura::kMarca ? width() - Margen()
                      : salida                         ? AnchoSalida()
                                                       : AnchoCelda();
    return {X(red, el.columna), Arriba(r) + el.fila * AltoFila(), ancho, el.alto * AltoFila()};
  }
  return {};
}

std::optional<std::size_t> DiagramaEscalera::ElementoEn(const QPoint& punto) const {
  const int r = RedEn(punto.y());
  if (r < 0) return std::nullopt;
  const plc::Red& red = escalera_.redes[static_cast<std::size_t>(r)];
  for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
    if (RectElemento(i).contains(punto)) return i;
  }
  return std::nullopt;
}

void DiagramaEscalera::contextMenuEvent(QContextMenuEvent* evento) {
  const std::optional<std::size_t> i = ElementoEn(evento->pos());
  if (!i) return;
  const int red = RedEn(evento->pos().y());
  SeleccionarRed(red);
  emit RedElegida(red);
  emit MenuElemento(*i, evento->globalPos());
}

int DiagramaEscalera::RedEn(int y) const {
  const auto i = std::upper_bound(y_.begin(), y_.end(), y) - y_.begin() - 1;
  return i >= 0 && i < static_cast<long>(escalera_.redes.size()) ? static_cast<int>(i) : -1;
}

bool DiagramaEscalera::Senal(int senal) const {
  return con_flujo_ && senal >= 0 && static_cast<std::size_t>(senal) < flujo_.senales.size() &&
         flujo_.senales[static_cast<std::size_t>(senal)] != 0;
}

void DiagramaEscalera::mousePressEvent(QMouseEvent* evento) {
  const int red = RedEn(static_cast<int>(evento->position().y()));
  if (red < 0) return;
  SeleccionarRed(red);
  emit RedElegida(red);
}

void DiagramaEscalera::paintEvent(QPaintEvent* evento) {
  QPainter p(this);
  p.fillRect(evento->rect(), Qt::white);
  if (escalera_.redes.empty()) {
    p.setPen(kColorSinEnergia);
    p.drawText(rect().adjusted(Escala(10), Escala(10), -Escala(10), -Escala(10)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Sin programa: escribe o abre uno y pulsa «Cargar en el autómata»."));
    return;
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  const int desde = std::max(0, RedEn(evento->rect().top()));
  int hasta = RedEn(evento->rect().bottom());
  if (hasta < 0) hasta = static_cast<int>(escalera_.redes.size()) - 1;
  for (int r = desde; r <= hasta; ++r) PintarRed(p, static_cast<std::size_t>(r), evento->rect());
}

void DiagramaEscalera::PintarRed(QPainter& p, std::size_t r, const QRect& zona) {
  const plc::Red& red = escalera_.redes[r];
  const int y0 = Arriba(r);
  const int alto = red.filas * AltoFila();
  if (static_cast<int>(r) == seleccionada_) {
    p.fillRect(0, y_[r], width(), y_[r + 1] - y_[r], kColorSeleccion);
  }
  // Its comments, above it.
  if (!red.comentarios.empty()) {
    QFont letra = p.font();
    letra.setItalic(true);
    p.save();
    p.setFont(letra);
    p.setPen(kColorComentario);
    for (std::size_t k = 0; k < red.comentarios.size(); ++k) {
      const QRect linea(Margen(), y_[r] + static_cast<int>(k) * AltoComentario(),
                        width() - Margen() - Escala(8), AltoComentario());
      p.drawText(linea, Qt::AlignLeft | Qt::AlignBottom,
                 p.fontMetrics().elidedText(QString::fromStdString(red.comentarios[k]),
                                            Qt::ElideRight, linea.width()));
    }
    p.restore();
  }
  // The first line of the rung, in the margin.
  p.setPen(Qt::gray);
  p.drawText(QRect(0, y0, Margen() - Escala(8), AltoFila()), Qt::AlignRight | Qt::AlignVCenter,
             QString::number(red.primera_linea));
  // The right rail, that every output leans on.
  const bool es_marca = red.fin_elementos - red.primer_elemento == 1 &&
                        escalera_.elementos[red.primer_elemento].figura == plc::Figura::kMarca;
  const int x_carril = X(red, red.columnas - 1) + AnchoSalida();
  if (!es_marca) {
    p.setPen(QPen(kColorSinEnergia, std::max(2, Escala(2)) + 1));
    p.drawLine(x_carril, y0 + Escala(2), x_carril, y0 + alto - Escala(2));
  }
  // A rung cut into bands: where each wire leaves and comes back.
  for (std::size_t k = 0; k < red.cortes.size(); ++k) {
    const plc::Red::Corte& c = red.cortes[k];
    const QString n = QStringLiteral("▶%1").arg(k + 1);
    p.setPen(QPen(Senal(c.senal) ? kColorEnergia : kColorSinEnergia, 1));
    p.drawText(QRect(X(red, red.columnas - 1) + Escala(2), y0 + c.fila * AltoFila(), AnchoSalida(),
                     AltoFila()),
               Qt::AlignLeft | Qt::AlignVCenter, n);
    p.drawText(QRect(Margen() - Escala(40), y0 + c.llegada * AltoFila(), Escala(36), AltoFila()),
               Qt::AlignRight | Qt::AlignVCenter, n);
  }
  // The left rail.
  const bool carril = r < escalera_.pasos.size() && Senal(escalera_.pasos[r].carril);
  const int grueso = std::max(2, Escala(2));
  p.setPen(QPen(carril ? kColorEnergia : kColorSinEnergia, grueso + 1));
  p.drawLine(Margen(), y0 + Escala(2), Margen(), y0 + alto - Escala(2));
  // The wires.
  // A rung can be thousands of rows tall: only what is in `zona` is drawn.
  const QRect cerca = zona.adjusted(-AnchoSalida(), -AltoFila(), AnchoSalida(), AltoFila());
  for (std::size_t i = red.primer_cable; i < red.fin_cables; ++i) {
    const plc::Cable& c = escalera_.cables[i];
    const int medio = AltoFila() / 2;
    const QPoint a(X(red, c.columna0), y0 + c.fila0 * AltoFila() + medio);
    const QPoint b(X(red, c.columna1), y0 + c.fila1 * AltoFila() + medio);
    if (!QRect(a, b).normalized().adjusted(-grueso, -grueso, grueso, grueso).intersects(zona)) {
      continue;
    }
    p.setPen(QPen(Senal(c.senal) ? kColorEnergia : kColorSinEnergia, grueso));
    p.drawLine(a, b);
  }
  for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
    const plc::Elemento& el = escalera_.elementos[i];
    const int y = y0 + el.fila * AltoFila();
    if (y > cerca.bottom() || y + el.alto * AltoFila() < cerca.top()) continue;
    PintarElemento(p, red, i, y0);
  }
}

void DiagramaEscalera::PintarElemento(QPainter& p, const plc::Red& red, std::size_t i, int y0) {
  const plc::Elemento& el = escalera_.elementos[i];
  const plc::EstadoElemento estado =
      con_flujo_ && i < flujo_.elementos.size() ? flujo_.elementos[i] : plc::EstadoElemento{};
  const int x = X(red, el.columna);
  const int y = y0 + el.fila * AltoFila();
  const int medio = y + AltoFila() / 2;
  const int grueso = std::max(2, Escala(2));
  const QColor entrada = estado.energia ? kColorEnergia : kColorSinEnergia;
  const auto texto = [&](const QRect& caja, int alineacion, const QString& t) {
    p.setPen(Qt::black);
    p.drawText(caja, alineacion, t);
  };

  if (el.figura == plc::Figura::kMarca) {
    QString t;
    for (const std::string& s : el.textos)
      t += (t.isEmpty() ? "" : " ") + QString::fromStdString(s);
    const QRect banda(x, y + Escala(8), width() - x - Escala(8), AltoFila() - Escala(16));
    p.fillRect(banda, QColor(225, 225, 240));
    p.setPen(QPen(QColor(90, 90, 140), 1));
    p.drawRect(banda);
    texto(banda, Qt::AlignCenter, t);
    return;
  }

  const int c = x + AnchoCelda() / 2;  // the symbol's centre
  const int lado = Escala(10);
  const int x_carril = X(red, red.columnas - 1) + AnchoSalida();
  if (EsContacto(el.figura)) {
    // Leads, then the two plates; filled between them when closed.
    p.setPen(QPen(entrada, grueso));
    p.drawLine(x, medio, c - lado / 2, medio);
    p.setPen(QPen(estado.energia && estado.cierra ? kColorEnergia : kColorSinEnergia, grueso));
    p.drawLine(c + lado / 2, medio, x + AnchoCelda(), medio);
    const QRect placas(c - lado / 2, medio - lado, lado, 2 * lado);
    if (estado.cierra) p.fillRect(placas, kColorRelleno);
    p.setPen(QPen(Qt::black, grueso));
    p.drawLine(placas.topLeft(), placas.bottomLeft());
    p.drawLine(placas.topRight(), placas.bottomRight());
    if (el.figura == plc::Figura::kContactoCerrado) {
      p.drawLine(placas.bottomLeft() + QPoint(-Escala(3), 0),
                 placas.topRight() + QPoint(Escala(3), 0));
    }
    PintarNombre(p, el, x, y, AnchoCelda(), lado);
  } else if (EsBobina(el.figura)) {
    // Against the right rail; filled when its condition gives it power.
    const int cb = x_carril - AnchoCelda() / 2;
    p.setPen(QPen(entrada, grueso));
    p.drawLine(x, medio, cb - lado, medio);
    p.setPen(QPen(kColorSinEnergia, grueso));
    p.drawLine(cb + lado, medio, x_carril, medio);
    const QRect circulo(cb - lado, medio - lado, 2 * lado, 2 * lado);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(estado.energia ? kColorEnergia : QColor(Qt::white));
    p.setPen(QPen(Qt::black, grueso));
    p.drawEllipse(circulo);
    // Its bit's state, apart: the lamp beside it.
    const int radio = std::max(3, Escala(4));
    p.setBrush(estado.bit ? kColorBit : QColor(Qt::white));
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QPoint(cb + lado + Escala(8), medio + lado), radio, radio);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QString letra = el.figura == plc::Figura::kBobinaSet      ? QStringLiteral("S")
                          : el.figura == plc::Figura::kBobinaReset  ? QStringLiteral("R")
                          : el.figura == plc::Figura::kBobinaNegada ? QStringLiteral("/")
                                                                    : QString();
    if (!letra.isEmpty()) {
      p.setPen(estado.energia ? Qt::white : Qt::black);
      p.drawText(circulo, Qt::AlignCenter, letra);
    }
    PintarNombre(p, el, cb - AnchoSalida() / 2, y, AnchoSalida(), lado);
  } else {
    // A box: its texts and its live value.
    const QRect caja(x + Escala(10), y + Escala(4), AnchoSalida() - Escala(20),
                     el.alto * AltoFila() - Escala(8));
    p.setPen(QPen(entrada, grueso));
    p.drawLine(x, medio, caja.left(), medio);
    for (std::size_t k = 1; k < el.entradas.size() && k < el.senales.size(); ++k) {
      const int yk = y + el.entradas[k] * AltoFila() + AltoFila() / 2;
      p.setPen(QPen(Senal(el.senales[k]) ? kColorEnergia : kColorSinEnergia, grueso));
      p.drawLine(x, yk, caja.left(), yk);
    }
    p.setPen(QPen(kColorSinEnergia, grueso));
    p.drawLine(caja.right(), medio, x_carril, medio);
    p.fillRect(caja, estado.bit ? kColorRelleno : QColor(Qt::white));
    p.setPen(QPen(estado.energia ? kColorEnergia : Qt::black, grueso));
    p.drawRect(caja);
    QStringList lineas;
    for (const std::string& s : el.textos) lineas << QString::fromStdString(s);
    if (!el.nombre.empty()) lineas << QString::fromStdString(el.nombre);
    const plc::Codigo codigo = el.ins.codigo;
    if (con_flujo_ && estado.valor >= 0) {
      if (plc::EsTemporizadorOContador(codigo)) {
        lineas << QStringLiteral("PV %1").arg(Cuatro(estado.valor, false));
      } else if (codigo == plc::Codigo::kMov || codigo == plc::Codigo::kAdd ||
                 codigo == plc::Codigo::kSub || codigo == plc::Codigo::kInc ||
                 codigo == plc::Codigo::kDec) {
        lineas << QStringLiteral("= #%1").arg(Cuatro(estado.valor, true));
      } else if (codigo == plc::Codigo::kCmp) {
        lineas << QStringLiteral("#%1 : #%2")
                      .arg(Cuatro(estado.valor, true), Cuatro(estado.valor2, true));
      }
    }
    // Inputs of more than one: their names beside them.
    const char* const* nombres = nullptr;
    static const char* const kKeep[] = {"S", "R"};
    static const char* const kCnt[] = {"CP", "R"};
    static const char* const kCntr[] = {"II", "DI", "R"};
    if (codigo == plc::Codigo::kKeep) nombres = kKeep;
    if (codigo == plc::Codigo::kCnt) nombres = kCnt;
    if (codigo == plc::Codigo::kCntr) nombres = kCntr;
    int margen_texto = Escala(4);
    if (nombres != nullptr) {
      margen_texto = Escala(22);
      for (std::size_t k = 0; k < el.entradas.size(); ++k) {
        const int yk = y + el.entradas[k] * AltoFila();
        texto(QRect(caja.left() + Escala(3), yk, Escala(20), AltoFila()),
              Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(nombres[k]));
      }
    }
    const QRect dentro = caja.adjusted(margen_texto, Escala(1), -Escala(4), -Escala(1));
    texto(dentro, Qt::AlignLeft | Qt::AlignVCenter, lineas.join(QLatin1Char('\n')));
  }
  if (estado.forzado) {
    const QRect marca(x + AnchoCelda() - Escala(16), y + Escala(1), Escala(14), Escala(14));
    p.fillRect(marca, ColorForzado(el));
    p.setPen(Qt::white);
    p.drawText(marca, Qt::AlignCenter, QStringLiteral("F"));
  }
}

QColor DiagramaEscalera::ColorForzado(const plc::Elemento& el) const {
  const plc::OperandoBit& b = el.ins.bit;
  const bool simulador =
      a_mano_ && !(b.area == plc::Area::kIR && !b.tr && a_mano_(b.palabra, b.bit));
  return simulador ? kColorForzadoSimulador : kColorForzado;
}

void DiagramaEscalera::PintarNombre(QPainter& p, const plc::Elemento& el, int x, int y, int ancho,
                                    int lado) {
  const int medio = y + AltoFila() / 2;
  const QRect encima(x, y + Escala(1), ancho, medio - lado - y - Escala(2));
  const QRect debajo(x, medio + lado + Escala(1), ancho, y + AltoFila() - medio - lado - Escala(1));
  const QString direccion = QString::fromStdString(el.rotulo);
  p.setPen(Qt::black);
  if (el.nombre.empty()) {
    p.drawText(encima, Qt::AlignHCenter | Qt::AlignBottom, direccion);
    return;
  }
  // The name over the symbol, the address under it.
  p.setPen(kColorNombre);
  p.drawText(encima, Qt::AlignHCenter | Qt::AlignBottom,
             p.fontMetrics().elidedText(QString::fromStdString(el.nombre), Qt::ElideRight,
                                        encima.width()));
  p.setPen(Qt::gray);
  p.drawText(debajo, Qt::AlignHCenter | Qt::AlignTop, direccion);
}

}  // namespace ui
