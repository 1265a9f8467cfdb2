#include "ui/averias.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>
#include <string_view>

#include "io/fichero.h"
#include "link/sellado.h"
#include "sim/escenario.h"
#include "sim/estado.h"
#include "ui/aplicacion.h"
#include "ui/carpetas.h"
#include "ui/clave.h"
#include "ui/controles.h"
#include "ui/letras.h"
#include "ui_averias.h"

namespace ui {

namespace {

constexpr const char* kFallasDetector[4] = {"Sin avería", "Siempre encendido", "Siempre apagado",
                                            "Intermitente"};
constexpr char kCilindros[] = "ABCD";

// A scenario is a few lines; anything much larger is not one.
constexpr qint64 kLargoMaximoEscenario = 64 * 1024;

constexpr char kAjusteCarpeta[] = "averias/carpeta";
constexpr char kFiltro[] = "Prácticas de averías (*.ini);;Todos los ficheros (*)";

QString Senal(char letra, int n) {
  return QStringLiteral("%1%2").arg(QLatin1Char(letra)).arg(n);
}

QString Detector(int d) {
  return QStringLiteral("%1 (%2)").arg(Senal('D', d), QString::fromUtf8(sim::kDetectorDonde[d]));
}

QString Salida(int s) {
  return QStringLiteral("%1 (%2)").arg(Senal('S', s), QString::fromUtf8(sim::kSalidaQueHace[s]));
}

QString Nombre(const QString& ruta) {
  return QStringLiteral("«%1»").arg(QFileInfo(ruta).fileName());
}

// Sets a pair of crossed wires on its box and lists; lists untouched when
// the pair is not set, so that they keep the teacher's last pick.
void PonerCruce(const sim::Cruce& cruce, QCheckBox* caja, const std::array<QComboBox*, 2>& listas) {
  caja->setChecked(cruce.Activo());
  if (!cruce.Activo()) return;
  listas[0]->setCurrentIndex(cruce.Primera);
  listas[1]->setCurrentIndex(cruce.Segunda);
}

sim::Cruce LeerCruce(const QCheckBox* caja, const std::array<QComboBox*, 2>& listas) {
  if (!caja->isChecked()) return {};
  return {listas[0]->currentIndex(), listas[1]->currentIndex()};
}

}  // namespace

bool EditarAverias(sim::Averias& averias, QSettings& ajustes, QWidget* padre,
                   const ClaveSistema& sistema) {
  if (!PedirClaveProfesor(ajustes, padre, sistema)) return false;
  DialogoAverias dialogo(averias, ajustes, padre, sistema);
  if (dialogo.exec() != QDialog::Accepted || dialogo.Resultado() == averias) return false;
  averias = dialogo.Resultado();
  return true;
}

bool TerminarExamen(const ExamenSellado& examen, QWidget* padre) {
  std::optional<enlace::Secreto> codigo = PedirCodigoExamen(
      examen.nombre, padre,
      QStringLiteral("Hay un examen sellado en marcha, «%1». Sus averías no se ven ni se cambian "
                     "desde aquí: el profesor las tiene en la práctica sin sellar. Para terminar "
                     "el examen y quitarlas, escribe su código de examen.")
          .arg(examen.nombre));
  if (!codigo) return false;
  // The code is right when it opens the file; what it opens is wiped at once.
  if (!enlace::AbrirSellado(examen.sellado, *codigo)) {
    MostrarError(QStringLiteral("El código no es el de este examen; el examen sigue"));
    return false;
  }
  QMessageBox::information(padre, QStringLiteral("Maqueta"),
                           QStringLiteral("El examen ha terminado: la maqueta ya no tiene "
                                          "averías."));
  return true;
}

QString AvisoPractica(const sim::Averias& averias) {
  return sim::HayAverias(averias) ? QStringLiteral("Práctica de averías activa") : QString();
}

RotuloPractica::RotuloPractica(QWidget* padre) : QLabel(padre) {
  setObjectName(QStringLiteral("RotuloPractica"));
  setFont(LetraUi(11, true));
  QPalette paleta = palette();
  paleta.setColor(QPalette::WindowText, AColor(sim::clRed));
  setPalette(paleta);
  hide();
}

void RotuloPractica::Actualizar(const sim::Averias& averias) {
  const QString aviso = AvisoPractica(averias);
  setText(aviso);
  adjustSize();
  setVisible(!aviso.isEmpty());
}

QStringList DescribirAverias(const sim::Averias& a) {
  QStringList r;
  for (int d = 0; d < 8; ++d) {
    const sim::FallaDetector f = a.Detector[static_cast<std::size_t>(d)];
    if (f == sim::fdNinguna) continue;
    r << QStringLiteral("%1: %2").arg(Detector(d), QString::fromUtf8(kFallasDetector[f]).toLower());
  }
  for (int s = 0; s < 10; ++s) {
    if (a.BobinaNoActua[static_cast<std::size_t>(s)]) {
      r << QStringLiteral("Bobina %1: no actúa").arg(Salida(s));
    }
  }
  for (int c = 0; c < 4; ++c) {
    const sim::AveriaCilindro& av = a.Cilindro[static_cast<std::size_t>(c)];
    if (av.Falla == sim::fcLento) {
      r << QStringLiteral("Cilindro %1: %2 veces más lento")
               .arg(QLatin1Char(kCilindros[c]))
               .arg(av.Valor);
    } else if (av.Falla == sim::fcAtascado) {
      r << QStringLiteral("Cilindro %1: atascado en %2")
               .arg(QLatin1Char(kCilindros[c]))
               .arg(av.Valor);
    }
  }
  if (a.PresionBaja) r << QStringLiteral("Presión de aire baja");
  if (a.ManoSueltaPieza) r << QStringLiteral("La mano suelta la pieza");
  if (a.AlimentadorVacio) r << QStringLiteral("Alimentador vacío");
  if (a.CruceEntradas.Activo()) {
    r << QStringLiteral("Cables de entrada cambiados: %1 y %2")
             .arg(Senal('D', a.CruceEntradas.Primera), Senal('D', a.CruceEntradas.Segunda));
  }
  if (a.CruceSalidas.Activo()) {
    r << QStringLiteral("Cables de salida cambiados: %1 y %2")
             .arg(Senal('S', a.CruceSalidas.Primera), Senal('S', a.CruceSalidas.Segunda));
  }
  return r;
}

DialogoAverias::DialogoAverias(const sim::Averias& activas, QSettings& ajustes, QWidget* padre,
                               const ClaveSistema& sistema)
    : QDialog(padre),
      ui_(std::make_unique<Ui::DialogoAverias>()),
      activas_(activas),
      resultado_(activas),
      ajustes_(ajustes),
      sistema_(sistema) {
  ui_->setupUi(this);
  ConectarDetectores();
  ConectarCilindros();
  ConectarBobinas();
  ConectarOtras();
  ConectarLateral();
  PonerEleccion(activas);
}

DialogoAverias::~DialogoAverias() = default;

// The form's controls by name: NombreN, or NombreNFallaM.
template <typename T>
T* DialogoAverias::Control(const QString& nombre) const {
  T* control = findChild<T*>(nombre);
  Q_ASSERT(control != nullptr);
  return control;
}

// Each detector's row of buttons is one group, ids sim::FallaDetector; the
// signals' names come from the simulator's tables.
void DialogoAverias::ConectarDetectores() {
  for (int d = 0; d < 8; ++d) {
    Control<QLabel>(QStringLiteral("RotuloDetector%1").arg(d))->setText(Detector(d));
    auto* grupo = new QButtonGroup(this);
    for (int f = 0; f < 4; ++f) {
      auto* boton = Control<QRadioButton>(QStringLiteral("Detector%1Falla%2").arg(d).arg(f));
      const QString que = QStringLiteral("%1: %2").arg(
          Senal('D', d), QString::fromUtf8(kFallasDetector[f]).toLower());
      boton->setToolTip(que);
      boton->setAccessibleName(que);
      grupo->addButton(boton, f);
    }
    connect(grupo, &QButtonGroup::idToggled, this, [this] { Refrescar(); });
    Detectores[static_cast<std::size_t>(d)] = grupo;
  }
}

void DialogoAverias::ConectarCilindros() {
  for (int c = 0; c < 4; ++c) {
    const auto i = static_cast<std::size_t>(c);
    auto* grupo = new QButtonGroup(this);
    for (int f : {sim::fcNinguna, sim::fcLento, sim::fcAtascado}) {
      grupo->addButton(Control<QRadioButton>(QStringLiteral("Cilindro%1Falla%2").arg(c).arg(f)), f);
    }
    Factores[i] = Control<QSpinBox>(QStringLiteral("Factor%1").arg(c));
    Factores[i]->setRange(sim::kFactorLentoMinimo, sim::kFactorLentoMaximo);
    Factores[i]->setValue(sim::kFactorLentoMinimo + 1);
    Posiciones[i] = Control<QSpinBox>(QStringLiteral("Posicion%1").arg(c));
    Posiciones[i]->setRange(1, sim::kLimite[c] - 1);
    Posiciones[i]->setValue(sim::kLimite[c] / 2);
    Posiciones[i]->setToolTip(
        QStringLiteral("Posición donde se queda, de 1 a %1").arg(sim::kLimite[c] - 1));
    connect(grupo, &QButtonGroup::idToggled, this, [this] { Refrescar(); });
    connect(Factores[i], &QSpinBox::valueChanged, this, [this] { Refrescar(); });
    connect(Posiciones[i], &QSpinBox::valueChanged, this, [this] { Refrescar(); });
    Cilindros[i] = grupo;
  }
}

void DialogoAverias::ConectarBobinas() {
  for (int s = 0; s < 10; ++s) {
    auto* casilla = Control<QCheckBox>(QStringLiteral("Bobina%1").arg(s));
    casilla->setText(Salida(s));
    connect(casilla, &QCheckBox::toggled, this, [this] { Refrescar(); });
    Bobinas[static_cast<std::size_t>(s)] = casilla;
  }
}

void DialogoAverias::ConectarOtras() {
  PresionBaja = ui_->PresionBaja;
  ManoSueltaPieza = ui_->ManoSueltaPieza;
  AlimentadorVacio = ui_->AlimentadorVacio;
  CruceEntradas = ui_->CruceEntradas;
  CruceSalidas = ui_->CruceSalidas;
  EntradasCruzadas = {ui_->EntradaCruzada0, ui_->EntradaCruzada1};
  SalidasCruzadas = {ui_->SalidaCruzada0, ui_->SalidaCruzada1};
  for (QCheckBox* c :
       {PresionBaja, ManoSueltaPieza, AlimentadorVacio, CruceEntradas, CruceSalidas}) {
    connect(c, &QCheckBox::toggled, this, [this] { Refrescar(); });
  }
  for (QComboBox* lista :
       {EntradasCruzadas[0], EntradasCruzadas[1], SalidasCruzadas[0], SalidasCruzadas[1]}) {
    connect(lista, &QComboBox::currentIndexChanged, this, [this] { Refrescar(); });
  }
}

void DialogoAverias::ConectarLateral() {
  TituloResumen = ui_->TituloResumen;
  TituloResumen->setFont(LetraUi(11, true));
  Resumen = ui_->Resumen;
  BotonCargar = ui_->BotonCargar;
  BotonGuardar = ui_->BotonGuardar;
  BotonGuardarSellado = ui_->BotonGuardarSellado;
  BotonQuitar = ui_->BotonQuitar;
  BotonClave = ui_->BotonClave;
  BotonAplicar = ui_->BotonAplicar;
  BotonCancelar = ui_->BotonCancelar;
  const auto conectar = [this](QPushButton* b, auto accion) {
    connect(b, &QPushButton::clicked, this, [accion] { EjecutarManejador(accion); });
  };
  conectar(BotonCargar, [this] { CargarClick(); });
  conectar(BotonGuardar, [this] { GuardarClick(false); });
  conectar(BotonGuardarSellado, [this] { GuardarClick(true); });
  conectar(BotonQuitar, [this] { PonerEleccion({}); });
  conectar(BotonClave, [this] {
    if (CambiarClaveProfesor(ajustes_, this)) {
      QMessageBox::information(this, QStringLiteral("Maqueta"),
                               QStringLiteral("La clave del profesor ha cambiado."));
    }
  });
  if (LeerClaveSistema(sistema_).estado != LecturaClaveSistema::kNoHay) {
    BotonClave->setEnabled(false);
    BotonClave->setToolTip(
        QStringLiteral("La clave del profesor es la de este ordenador: la cambia "
                       "el administrador con sudo maqueta --clave-profesor."));
  }
  conectar(BotonAplicar, [this] { AplicarClick(); });
  conectar(BotonCancelar, [this] { reject(); });
}

sim::Averias DialogoAverias::Eleccion() const {
  sim::Averias a;
  for (std::size_t d = 0; d < a.Detector.size(); ++d) {
    a.Detector[d] = static_cast<sim::FallaDetector>(std::max(0, Detectores[d]->checkedId()));
  }
  for (std::size_t s = 0; s < a.BobinaNoActua.size(); ++s) {
    a.BobinaNoActua[s] = Bobinas[s]->isChecked();
  }
  for (std::size_t c = 0; c < a.Cilindro.size(); ++c) {
    const int falla = Cilindros[c]->checkedId();
    if (falla == sim::fcLento) a.Cilindro[c] = {sim::fcLento, Factores[c]->value()};
    if (falla == sim::fcAtascado) a.Cilindro[c] = {sim::fcAtascado, Posiciones[c]->value()};
  }
  a.PresionBaja = PresionBaja->isChecked();
  a.ManoSueltaPieza = ManoSueltaPieza->isChecked();
  a.AlimentadorVacio = AlimentadorVacio->isChecked();
  a.CruceEntradas = LeerCruce(CruceEntradas, EntradasCruzadas);
  a.CruceSalidas = LeerCruce(CruceSalidas, SalidasCruzadas);
  return a;
}

void DialogoAverias::PonerEleccion(const sim::Averias& a) {
  for (std::size_t d = 0; d < a.Detector.size(); ++d) {
    if (QAbstractButton* b = Detectores[d]->button(a.Detector[d])) b->setChecked(true);
  }
  for (std::size_t s = 0; s < a.BobinaNoActua.size(); ++s) {
    Bobinas[s]->setChecked(a.BobinaNoActua[s]);
  }
  for (std::size_t c = 0; c < a.Cilindro.size(); ++c) {
    const sim::AveriaCilindro& av = a.Cilindro[c];
    if (QAbstractButton* b = Cilindros[c]->button(av.Falla)) b->setChecked(true);
    if (av.Falla == sim::fcLento) Factores[c]->setValue(av.Valor);
    if (av.Falla == sim::fcAtascado) Posiciones[c]->setValue(av.Valor);
  }
  PresionBaja->setChecked(a.PresionBaja);
  ManoSueltaPieza->setChecked(a.ManoSueltaPieza);
  AlimentadorVacio->setChecked(a.AlimentadorVacio);
  PonerCruce(a.CruceEntradas, CruceEntradas, EntradasCruzadas);
  PonerCruce(a.CruceSalidas, CruceSalidas, SalidasCruzadas);
  Refrescar();
}

QString DialogoAverias::Problema() const {
  const sim::Averias a = Eleccion();
  if (a.CruceEntradas.Activo() && a.CruceEntradas.Primera == a.CruceEntradas.Segunda) {
    return QStringLiteral("Para cambiar dos cables de entrada, elige dos detectores distintos");
  }
  if (a.CruceSalidas.Activo() && a.CruceSalidas.Primera == a.CruceSalidas.Segunda) {
    return QStringLiteral("Para cambiar dos cables de salida, elige dos salidas distintas");
  }
  return {};
}

void DialogoAverias::Refrescar() {
  for (std::size_t c = 0; c < Cilindros.size(); ++c) {
    Factores[c]->setEnabled(Cilindros[c]->checkedId() == sim::fcLento);
    Posiciones[c]->setEnabled(Cilindros[c]->checkedId() == sim::fcAtascado);
  }
  for (QComboBox* lista : EntradasCruzadas) lista->setEnabled(CruceEntradas->isChecked());
  for (QComboBox* lista : SalidasCruzadas) lista->setEnabled(CruceSalidas->isChecked());
  const sim::Averias eleccion = Eleccion();
  TituloResumen->setText(eleccion == activas_ ? QStringLiteral("Activas en la maqueta:")
                                              : QStringLiteral("Elegidas, sin aplicar:"));
  const QStringList lineas = DescribirAverias(eleccion);
  Resumen->setText(lineas.isEmpty() ? QStringLiteral("Ninguna: la maqueta funciona bien.")
                                    : lineas.join(QLatin1Char('\n')));
}

bool DialogoAverias::Cargar(const QString& ruta) {
  const io::LecturaFichero leido = io::LeerFichero(QFile::encodeName(ruta).toStdString(),
                                                   static_cast<std::size_t>(kLargoMaximoEscenario));
  if (!leido && !leido.demasiadoGrande) {
    MostrarError(QStringLiteral("No se puede leer el fichero %1: %2")
                     .arg(Nombre(ruta), QString::fromStdString(leido.error)));
    return false;
  }
  QByteArray texto = QByteArray::fromStdString(leido.texto);
  if (leido.demasiadoGrande) {
    MostrarError(QStringLiteral("El fichero %1 es demasiado grande para ser una práctica de "
                                "averías; las averías elegidas no cambian")
                     .arg(Nombre(ruta)));
    return false;
  }
  if (enlace::EsSellado(texto)) {
    MostrarError(QStringLiteral("%1 es un examen sellado: sus averías no se ven ni se cambian "
                                "aquí. Se pone en el puesto del alumno con maqueta --averias y "
                                "su código; las averías elegidas no cambian")
                     .arg(Nombre(ruta)));
    return false;
  }
  const sim::LecturaEscenario lectura = sim::LeerEscenario(
      std::string_view(texto.constData(), static_cast<std::size_t>(texto.size())));
  if (!lectura.averias) {
    MostrarError(QStringLiteral("No se ha cargado %1; las averías elegidas no cambian.\n%2")
                     .arg(Nombre(ruta), QString::fromStdString(lectura.error)));
    return false;
  }
  PonerEleccion(*lectura.averias);
  RecordarCarpeta(ruta);
  return true;
}

bool DialogoAverias::Guardar(const QString& ruta) {
  if (const QString problema = Problema(); !problema.isEmpty()) {
    MostrarError(problema);
    return false;
  }
  return Escribir(ruta, QByteArray::fromStdString(sim::EscribirEscenario(Eleccion())));
}

std::optional<QString> DialogoAverias::GuardarSellado(const QString& ruta) {
  if (const QString problema = Problema(); !problema.isEmpty()) {
    MostrarError(problema);
    return std::nullopt;
  }
  QString codigo = enlace::NuevoCodigoExamen();
  if (!Escribir(ruta, enlace::Sellar(sim::EscribirEscenario(Eleccion()),
                                     enlace::CodigoTecleado(QString(codigo))))) {
    return std::nullopt;
  }
  return codigo;
}

bool DialogoAverias::Escribir(const QString& ruta, const QByteArray& contenido) {
  const std::optional<io::FalloEscritura> fallo = io::EscribirFichero(
      QFile::encodeName(ruta).toStdString(),
      std::string_view(contenido.constData(), static_cast<std::size_t>(contenido.size())));
  if (fallo) {
    MostrarError(QStringLiteral("No se puede guardar el fichero %1: %2")
                     .arg(Nombre(ruta), QString::fromStdString(fallo->motivo)));
    return false;
  }
  RecordarCarpeta(ruta);
  return true;
}

void DialogoAverias::CargarClick() {
  QFileDialog dialogo(this, QStringLiteral("Cargar práctica de averías"), Carpeta(),
                      QString::fromUtf8(kFiltro));
  dialogo.setAcceptMode(QFileDialog::AcceptOpen);
  dialogo.setFileMode(QFileDialog::ExistingFile);
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  Cargar(dialogo.selectedFiles().constFirst());
}

void DialogoAverias::GuardarClick(bool sellado) {
  // Said before the file is chosen, not after.
  if (const QString problema = Problema(); !problema.isEmpty()) {
    MostrarError(problema);
    return;
  }
  QFileDialog dialogo(this,
                      sellado ? QStringLiteral("Guardar práctica de averías sellada")
                              : QStringLiteral("Guardar práctica de averías"),
                      Carpeta(), QString::fromUtf8(kFiltro));
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  dialogo.setFileMode(QFileDialog::AnyFile);
  dialogo.setDefaultSuffix(QStringLiteral("ini"));
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  if (sellado) {
    const QString ruta = dialogo.selectedFiles().constFirst();
    const std::optional<QString> codigo = GuardarSellado(ruta);
    if (!codigo) return;
    QMessageBox caja(QMessageBox::Information, QStringLiteral("Maqueta"),
                     QStringLiteral("El examen está sellado en %1. Su código es:\n\n%2\n\n"
                                    "Apúntalo: solo ese código abre el examen en el puesto del "
                                    "alumno (maqueta --averias %3) y solo él lo termina. No se "
                                    "guarda en ningún sitio ni se puede recuperar. Guarda también "
                                    "la práctica sin sellar, en tu ordenador, para ver sus "
                                    "averías.")
                         .arg(Nombre(ruta), *codigo, QFileInfo(ruta).fileName()),
                     QMessageBox::Ok, this);
    caja.setTextInteractionFlags(Qt::TextSelectableByMouse);
    caja.exec();
  } else {
    Guardar(dialogo.selectedFiles().constFirst());
  }
}

void DialogoAverias::AplicarClick() {
  if (const QString problema = Problema(); !problema.isEmpty()) {
    MostrarError(problema);
    return;
  }
  resultado_ = Eleccion();
  accept();
}

QString DialogoAverias::Carpeta() const {
  const QString carpeta = ajustes_.value(QLatin1String(kAjusteCarpeta)).toString();
  if (!carpeta.isEmpty() && QDir(carpeta).exists()) return carpeta;
  // The first time, beside the shipped scenarios.
  const QString ejemplos = CarpetaEjemplos(QStringLiteral("averias"));
  return ejemplos.isEmpty() ? QDir::homePath() : ejemplos;
}

void DialogoAverias::RecordarCarpeta(const QString& ruta) {
  ajustes_.setValue(QLatin1String(kAjusteCarpeta), QFileInfo(ruta).absolutePath());
}

}  // namespace ui
