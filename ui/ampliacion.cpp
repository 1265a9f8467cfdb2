#include "ui/ampliacion.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "ui/letras.h"

namespace ui {

namespace {

// The zoom of a window set with PonerAmpliacion, as a property of it.
constexpr char kPropiedad[] = "ampliacion";

int ultima_ = 100;

// The frame of a window not yet shown: a title bar and borders.
constexpr QSize kMarcoSupuesto{8, 32};

bool Valida(int porcentaje) {
  return porcentaje == 100 || porcentaje == 150 || porcentaje == 200;
}

// The window a window was opened from, if any.
QWidget* Duena(const QWidget* ventana) {
  QWidget* padre = ventana->parentWidget();
  return padre != nullptr ? padre->window() : nullptr;
}

bool Pertenece(const QWidget* ventana, const QWidget* principal) {
  for (const QWidget* v = ventana; v != nullptr; v = Duena(v)) {
    if (v == principal) return true;
  }
  return false;
}

QSize Ampliado(QSize s, int porcentaje) {
  return {Ampliar(s.width(), porcentaje), Ampliar(s.height(), porcentaje)};
}

// A minimum or maximum size scaled where it was set: 0 and the largest
// size mean none.
QSize LimiteAmpliado(QSize s, int porcentaje) {
  const auto lado = [porcentaje](int v) {
    return v == 0 || v == QWIDGETSIZE_MAX ? v : Ampliar(v, porcentaje);
  };
  return {lado(s.width()), lado(s.height())};
}

// Widgets whose box their parent sets itself, without a layout: the parts
// of a scroll area, a spin box, a combo box, a tab widget.
bool CajaAjena(const QWidget* w) {
  const QWidget* padre = w->parentWidget();
  if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
  for (const char* clase : {"QAbstractScrollArea", "QAbstractSpinBox", "QComboBox", "QTabWidget",
                            "QSplitter", "QAbstractSlider"}) {
    if (padre->inherits(clase)) return true;
  }
  return false;
}

// The controls that take their font from their parent take it again. A
// window zoomed as it is polished sets its font before its children are
// polished, and some of them (a table's headers) keep the font they had:
// the program window opened at 150 % had its tables' headers at 100 %.
// Setting an empty font clears nothing but the stale one.
void HeredarLetras(QWidget* ventana) {
  for (QWidget* w : ventana->findChildren<QWidget*>()) {
    if (w->window() != ventana || w->testAttribute(Qt::WA_SetFont)) continue;
    if (w->font() != w->parentWidget()->font()) w->setFont(QFont());
  }
}

// Gives every window, when it is first shown, the zoom of the window it
// belongs to.
// A file dialog sizes its list's columns from the font at 100 % as it is
// made, and again as it shows; it keeps them in Qt's own settings as it
// goes. They are widened to the zoom as it shows, and back as it hides, so
// that what it keeps is at 100 %.
void ColumnasDeDialogo(QWidget* ventana, int porcentaje) {
  if (qobject_cast<QFileDialog*>(ventana) == nullptr) return;
  static constexpr char kColumnas[] = "maqueta_ampliacion_columnas";
  const QVariant puesta = ventana->property(kColumnas);
  const int anterior = puesta.isValid() ? puesta.toInt() : 100;
  if (anterior == porcentaje) return;
  for (QHeaderView* cabecera : ventana->findChildren<QHeaderView*>()) {
    if (cabecera->orientation() != Qt::Horizontal) continue;
    for (int k = 0; k < cabecera->count(); ++k) {
      cabecera->resizeSection(k, cabecera->sectionSize(k) * porcentaje / anterior);
    }
  }
  ventana->setProperty(kColumnas, porcentaje);
}

class FiltroAmpliacion : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (!objeto->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(objeto);
    if (!w->isWindow()) return false;
    // Some windows are polished as they are made, and sized after: cut to
    // the screen again as they show, before a dialog is placed.
    if (evento->type() == QEvent::Hide && !evento->spontaneous()) {
      ColumnasDeDialogo(w, 100);
      return false;
    }
    if (evento->type() == QEvent::Show && !evento->spontaneous()) {
      ColumnasDeDialogo(w, AmpliacionDe(w));
      HeredarLetras(w);
      Ampliador::De(w)->Encajar();
      return false;
    }
    if (evento->type() != QEvent::Polish) return false;
    const int porcentaje = AmpliacionDe(w);
    Ampliador* propio = Ampliador::De(w);
    propio->Poner(porcentaje);
    propio->Encajar();
    return false;
  }
};

// A window the user sizes, or one that takes the size its layout asks for.
bool Redimensionable(const QWidget* ventana) {
  return ventana->minimumSize() != ventana->maximumSize() &&
         (ventana->layout() == nullptr ||
          ventana->layout()->sizeConstraint() != QLayout::SetFixedSize);
}

// A window on screen that grew past the screen's edge comes back within it:
// window managers leave a growing window where it was, so the main window,
// centred at 100 %, went off the right and the bottom at 150 %.
void MeterEnPantalla(QWidget* ventana, const QRect& pantalla) {
  if (!ventana->isVisible()) return;
  const QRect marco = ventana->frameGeometry();
  QPoint esquina = marco.topLeft();
  if (marco.right() > pantalla.right()) esquina.rx() -= marco.right() - pantalla.right();
  if (marco.bottom() > pantalla.bottom()) esquina.ry() -= marco.bottom() - pantalla.bottom();
  esquina.rx() = std::max(esquina.x(), pantalla.left());
  esquina.ry() = std::max(esquina.y(), pantalla.top());
  if (esquina != marco.topLeft()) ventana->move(esquina);
}

}  // namespace

std::optional<QRect> SitioAlLado(const QRect& principal, const QSize& ventana, const QSize& minimo,
                                 const QRect& pantalla) {
  const int abajo = pantalla.bottom() - principal.bottom();
  const int derecha = pantalla.right() - principal.right();
  const auto cabe = [](int sitio, int quiere, int minimo, int lado) {
    return sitio >= std::min(quiere, std::max(minimo, lado / 3));
  };
  if (cabe(abajo, ventana.height(), minimo.height(), pantalla.height())) {
    const int ancho = std::min(ventana.width(), pantalla.width());
    const int x = std::clamp(principal.left(), pantalla.left(), pantalla.right() + 1 - ancho);
    return QRect(x, principal.bottom() + 1, ancho, std::min(ventana.height(), abajo));
  }
  if (cabe(derecha, ventana.width(), minimo.width(), pantalla.width())) {
    const int alto = std::min(ventana.height(), pantalla.height());
    const int y = std::clamp(principal.top(), pantalla.top(), pantalla.bottom() + 1 - alto);
    return QRect(principal.right() + 1, y, std::min(ventana.width(), derecha), alto);
  }
  return std::nullopt;
}

void CaberEnPantalla(QWidget* ventana) {
  const QScreen* pantalla = ventana->screen();
  if (pantalla == nullptr) return;
  if (!Redimensionable(ventana)) {
    MeterEnPantalla(ventana, pantalla->availableGeometry());
    return;
  }
  // The frame the window manager adds: known once the window was shown.
  QSize marco = ventana->frameGeometry().size() - ventana->geometry().size();
  if (!ventana->testAttribute(Qt::WA_WState_Created) || marco.isEmpty()) marco = kMarcoSupuesto;
  const QSize cabe = pantalla->availableGeometry().size() - marco;
  // Not sized by the program: it takes its layout's size when shown.
  const QSize tamano =
      ventana->testAttribute(Qt::WA_Resized) ? ventana->size() : ventana->sizeHint();
  if (ventana->minimumSize().width() > cabe.width() ||
      ventana->minimumSize().height() > cabe.height()) {
    ventana->setMinimumSize(ventana->minimumSize().boundedTo(cabe));
  }
  if (tamano.width() > cabe.width() || tamano.height() > cabe.height()) {
    ventana->resize(tamano.boundedTo(cabe));
  }
  MeterEnPantalla(ventana, pantalla->availableGeometry());
}

namespace {

void InstalarFiltro() {
  static QPointer<FiltroAmpliacion> filtro;
  if (filtro != nullptr || qApp == nullptr) return;
  filtro = new FiltroAmpliacion(qApp);
  qApp->installEventFilter(filtro);
}

}  // namespace

int Ampliar(int longitud, int porcentaje) {
  return longitud * porcentaje / 100;
}

int AmpliacionDe(const QWidget* w) {
  for (const QWidget* v = w != nullptr ? w->window() : nullptr; v != nullptr; v = Duena(v)) {
    const QVariant p = v->property(kPropiedad);
    if (p.isValid()) return p.toInt();
  }
  return ultima_;
}

void PonerAmpliacion(QWidget* principal, int porcentaje) {
  if (!Valida(porcentaje)) return;
  InstalarFiltro();
  ultima_ = porcentaje;
  principal->setProperty(kPropiedad, porcentaje);
  Ampliador::De(principal)->Poner(porcentaje);
  // The windows of its own shown so far; the others take it when shown.
  for (QWidget* ventana : QApplication::topLevelWidgets()) {
    if (ventana == principal || !ventana->testAttribute(Qt::WA_WState_Polished)) continue;
    if (!Pertenece(ventana, principal)) continue;
    Ampliador::De(ventana)->Poner(porcentaje);
  }
}

Ampliador::Ampliador(QWidget* ventana) : QObject(ventana), ventana_(ventana) {
  setObjectName(QStringLiteral("Ampliador"));
}

void Ampliador::Encajar() {
  // Sized by the user or the program since: that is the size it wants.
  if (ventana_->testAttribute(Qt::WA_Resized) && ventana_->size() != puesto_) {
    deseado_ = ventana_->size() * 100 / porcentaje_;
  }
  CaberEnPantalla(ventana_);
  puesto_ = ventana_->size();
}

Ampliador* Ampliador::De(QWidget* ventana) {
  auto* propio = ventana->findChild<Ampliador*>(QString(), Qt::FindDirectChildrenOnly);
  return propio != nullptr ? propio : new Ampliador(ventana);
}

void Ampliador::Medir() {
  if (!controles_.empty()) return;
  QList<QWidget*> controles = ventana_->findChildren<QWidget*>();
  controles.prepend(ventana_);
  for (QWidget* w : controles) {
    if (w != ventana_ && w->window() != ventana_) continue;
    const bool raiz = w == ventana_;
    const bool en_capa = raiz ? false : w->parentWidget()->layout() != nullptr || CajaAjena(w);
    controles_.push_back({w, w->geometry(), w->minimumSize(), w->maximumSize(), w->font(),
                          raiz || w->testAttribute(Qt::WA_SetFont), en_capa});
  }
  for (QLayout* capa : ventana_->findChildren<QLayout*>()) {
    if (capa->parentWidget() == nullptr || capa->parentWidget()->window() != ventana_) continue;
    auto* rejilla = qobject_cast<QGridLayout*>(capa);
    capas_.push_back({capa, capa->contentsMargins(), capa->spacing(),
                      rejilla != nullptr ? rejilla->horizontalSpacing() : -1,
                      rejilla != nullptr ? rejilla->verticalSpacing() : -1});
  }
}

void Ampliador::Poner(int porcentaje) {
  if (!Valida(porcentaje) || porcentaje == porcentaje_) return;
  Medir();
  const int anterior = porcentaje_;
  porcentaje_ = porcentaje;
  for (const MedidaCapa& m : capas_) {
    if (m.capa == nullptr) continue;
    const QMargins& g = m.margenes;
    m.capa->setContentsMargins(Ampliar(g.left(), porcentaje), Ampliar(g.top(), porcentaje),
                               Ampliar(g.right(), porcentaje), Ampliar(g.bottom(), porcentaje));
    if (auto* rejilla = qobject_cast<QGridLayout*>(m.capa.data())) {
      if (m.horizontal >= 0) rejilla->setHorizontalSpacing(Ampliar(m.horizontal, porcentaje));
      if (m.vertical >= 0) rejilla->setVerticalSpacing(Ampliar(m.vertical, porcentaje));
    } else if (m.espacio >= 0) {
      m.capa->setSpacing(Ampliar(m.espacio, porcentaje));
    }
  }
  for (const MedidaControl& m : controles_) {
    if (m.control != nullptr && m.letra_propia) {
      m.control->setFont(LetraAmpliada(m.letra, porcentaje));
    }
  }
  for (const MedidaControl& m : controles_) {
    QWidget* w = m.control;
    if (w == nullptr) continue;
    const bool fija = m.minimo == m.maximo;
    if (w == ventana_) {
      // A window with a layout takes its limits from the layout.
      if (w->layout() == nullptr && fija) w->setFixedSize(Ampliado(m.minimo, porcentaje));
      continue;
    }
    if (m.en_capa) {
      if (!w->objectName().startsWith(QLatin1String("qt_"))) {
        w->setMinimumSize(LimiteAmpliado(m.minimo, porcentaje));
        w->setMaximumSize(LimiteAmpliado(m.maximo, porcentaje));
      }
      continue;
    }
    const QRect caja(QPoint(Ampliar(m.caja.x(), porcentaje), Ampliar(m.caja.y(), porcentaje)),
                     Ampliado(m.caja.size(), porcentaje));
    if (fija) {
      w->setFixedSize(caja.size());
      w->move(caja.topLeft());
    } else {
      w->setMinimumSize(LimiteAmpliado(m.minimo, porcentaje));
      w->setMaximumSize(LimiteAmpliado(m.maximo, porcentaje));
      w->setGeometry(caja);
      // A caption that fits its text fits it again in the new font.
      if (auto* rotulo = qobject_cast<QLabel*>(w)) rotulo->adjustSize();
    }
  }
  // A window of fixed size takes its layout's; one the user sizes keeps
  // its size, grown if its controls need more.
  if (QLayout* capa = ventana_->layout()) {
    capa->activate();
    if (capa->sizeConstraint() == QLayout::SetFixedSize) {
      ventana_->adjustSize();
    } else if (ventana_->testAttribute(Qt::WA_Resized) && Redimensionable(ventana_)) {
      // Grown (or shrunk) with the zoom, as its texts are, from the size
      // it had before the screen cut it.
      if (!deseado_.isValid() || ventana_->size() != puesto_) {
        deseado_ = ventana_->size() * 100 / anterior;
      }
      ventana_->resize((deseado_ * porcentaje / 100).expandedTo(ventana_->minimumSizeHint()));
      puesto_ = ventana_->size();
    } else {
      ventana_->resize(ventana_->size().expandedTo(ventana_->minimumSizeHint()));
    }
  }
  Encajar();
  ventana_->update();
}

}  // namespace ui
