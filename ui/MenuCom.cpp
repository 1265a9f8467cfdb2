#include "ui/MenuCom.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "io/error.h"
#include "io/puertos.h"
#include "ui/aplicacion.h"
#include "ui/carpetas.h"
#include "ui/controles.h"
#include "ui/letras.h"
#include "ui_MenuCom.h"

namespace ui {

namespace {

constexpr int kEsperaNoNumerica = 500;

// The items of the protocol group, in the order of enlace::Protocolo.
constexpr int kHostLink = static_cast<int>(enlace::Protocolo::kHostLink);
constexpr int kModbusRtu = static_cast<int>(enlace::Protocolo::kModbusRtu);
constexpr int kModbusTcp = static_cast<int>(enlace::Protocolo::kModbusTcp);
constexpr int kCQM1Simulado = static_cast<int>(enlace::Protocolo::kCQM1Simulado);

void HabilitarHijos(QWidget* panel, bool habilitar) {
  for (QWidget* hijo : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    hijo->setEnabled(habilitar);
  }
}

}  // namespace

GrupoRadio::GrupoRadio(QWidget* padre) : QGroupBox(padre), grupo_(new QButtonGroup(this)) {
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(6, 2, 4, 2);
  columna->setSpacing(0);
  connect(grupo_, &QButtonGroup::idClicked, this, [this] { emit Click(); });
}

QStringList GrupoRadio::Elementos() const {
  QStringList elementos;
  for (const QRadioButton* b : botones_) elementos << b->text();
  return elementos;
}

void GrupoRadio::PonerElementos(const QStringList& elementos) {
  for (QRadioButton* b : botones_) delete b;
  botones_.clear();
  for (int i = 0; i < elementos.size(); ++i) {
    auto* boton = new QRadioButton(elementos[i], this);
    grupo_->addButton(boton, i);
    layout()->addWidget(boton);
    botones_.push_back(boton);
  }
  // The form may give the selected item before the items (the items are
  // translatable text, set last): it is selected once they are there.
  SetItemIndex(indice_);
  LetraElementos();
}

void GrupoRadio::LetraElementos() {
  QFont letra = font();
  letra.setBold(false);
  letra.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  for (QRadioButton* b : botones_) b->setFont(letra);
}

void GrupoRadio::changeEvent(QEvent* evento) {
  QGroupBox::changeEvent(evento);
  if (evento->type() == QEvent::FontChange) LetraElementos();
}

int GrupoRadio::ItemIndex() const {
  return grupo_->checkedId();
}

void GrupoRadio::SetItemIndex(int indice) {
  indice_ = indice;
  if (indice >= 0 && indice < static_cast<int>(botones_.size())) {
    botones_[indice]->setChecked(true);
  }
}

int EsperaDeTexto(const QString& texto) {
  bool ok = false;
  const int valor = texto.trimmed().toInt(&ok, 10);
  return ok ? valor : kEsperaNoNumerica;
}

TForm3::TForm3(enlace::Sesion& sesion, QWidget* padre)
    : QDialog(padre),
      ui_(std::make_unique<Ui::TForm3>()),
      sesion_(sesion),
      plc_(sesion.Enlaces().PLC()),
      modos_(sesion.Enlaces().ModosConexion()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  LetrasDeFormulario(this);
  RadioGroup1 = ui_->RadioGroup1;
  Panel1 = ui_->Panel1;
  Button1 = ui_->Button1;
  Button2 = ui_->Button2;
  Button3 = ui_->Button3;
  Panel2 = ui_->Panel2;
  RadioGroup2 = ui_->RadioGroup2;
  RadioGroup3 = ui_->RadioGroup3;
  RadioGroup4 = ui_->RadioGroup4;
  RadioGroup5 = ui_->RadioGroup5;
  RadioGroup6 = ui_->RadioGroup6;
  RadioGroup7 = ui_->RadioGroup7;
  Label6 = ui_->Label6;
  Edit1 = ui_->Edit1;
  BitBtn1 = ui_->BitBtn1;
  BitBtn2 = ui_->BitBtn2;
  Label12 = ui_->Label12;
  MaskEdit1 = ui_->MaskEdit1;
  Label11 = ui_->Label11;
  MaskEdit2 = ui_->MaskEdit2;
  RadioGroup8 = ui_->RadioGroup8;
  GroupBox1 = ui_->GroupBox1;
  Label13 = ui_->Label13;
  Edit2 = ui_->Edit2;
  Label14 = ui_->Label14;
  SpinEdit1 = ui_->SpinEdit1;
  Label15 = ui_->Label15;
  SpinEdit2 = ui_->SpinEdit2;
  Label16 = ui_->Label16;
  SpinEdit3 = ui_->SpinEdit3;
  Label17 = ui_->Label17;
  SpinEdit4 = ui_->SpinEdit4;
  Label21 = ui_->Label21;
  Edit4 = ui_->Edit4;
  Label18 = ui_->Label18;
  Label19 = ui_->Label19;
  ComboBox1 = ui_->ComboBox1;
  Label20 = ui_->Label20;
  Edit3 = ui_->Edit3;
  BitBtn3 = ui_->BitBtn3;
  CheckBox1 = ui_->CheckBox1;
  Conectar();

  const enlace::AjustesModbus inicio;
  linea_host_link_ = LineaMostrada();
  linea_rtu_ = {inicio.velocidad, inicio.paridad, io::nb8, inicio.stop};
  Recargar();
}

TForm3::~TForm3() = default;

void TForm3::Recargar() {
  const enlace::Ajustes a = sesion_.AjustesUsuario();
  Cargar(a);
  PonerEspera(a.plc.espera);
}

void TForm3::Conectar() {
  connect(RadioGroup1, &GrupoRadio::Click, this, &TForm3::RadioGroup1Click);
  connect(RadioGroup8, &GrupoRadio::Click, this, [this] { RadioGroup8Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, &TForm3::AceptarClick);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  const std::pair<QPushButton*, void (TForm3::*)()> pruebas[] = {
      {Button1, &TForm3::Button1Click},
      {Button2, &TForm3::Button2Click},
      {Button3, &TForm3::Button3Click},
  };
  for (const auto& [boton, click] : pruebas) {
    // While a command runs or an answer is on show the buttons take no
    // click, but stay readable: the answer is read in the button.
    connect(boton, &QPushButton::clicked, this, [this, click = click] {
      if (!probando_) EjecutarManejador([&] { (this->*click)(); });
    });
  }
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    const QString clave = QStringLiteral("dialogos/programas");
    const QString ruta = QFileDialog::getOpenFileName(
        this, QStringLiteral("Programa del CQM1 simulado"),
        Edit3->text().isEmpty() ? CarpetaDialogo(clave, QStringLiteral("plc")) : Edit3->text(),
        QStringLiteral("Programas en nemónicos (*.txt *.nem *.mne);;Todos los ficheros (*)"));
    if (ruta.isEmpty()) return;
    RecordarCarpetaDialogo(clave, ruta);
    Edit3->setText(ruta);
  });
}

// The adapters plugged in now, the one in use first selected; a path that
// is not among them is shown as typed.
void TForm3::ListarDispositivos(const std::string& elegido) {
  ComboBox1->clear();
  ComboBox1->addItem(QString(), QString());
  for (const io::DispositivoSerie& d : io::DispositivosSerie()) {
    ComboBox1->addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(d.nombre),
                                                     QString::fromStdString(d.equipo)),
                       QString::fromStdString(d.ruta));
  }
  const int indice = ComboBox1->findData(QString::fromStdString(elegido));
  if (indice >= 0) {
    ComboBox1->setCurrentIndex(indice);
  } else {
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEditText(QString::fromStdString(elegido));
  }
}

std::string TForm3::DispositivoElegido() const {
  const int indice = ComboBox1->currentIndex();
  if (indice > 0 && ComboBox1->currentText() == ComboBox1->itemText(indice)) {
    return ComboBox1->itemData(indice).toString().toStdString();
  }
  return ComboBox1->currentText().trimmed().toStdString();
}

void TForm3::RadioGroup1Click() {
  HabilitarHijos(Panel2, RadioGroup1->ItemIndex() == 1);
  ActualizarPruebas();
  ActualizarProtocolo();
}

void TForm3::showEvent(QShowEvent* evento) {
  ActualizarProtocolo();
  QDialog::showEvent(evento);
}

void TForm3::RadioGroup8Click() {
  BorradorDe(protocolo_mostrado_) = LineaMostrada();
  protocolo_mostrado_ = RadioGroup8->ItemIndex();
  MostrarLinea(BorradorDe(protocolo_mostrado_));
  ActualizarProtocolo();
}

TForm3::Linea TForm3::LineaMostrada() const {
  return {RadioGroup5->ItemIndex(), RadioGroup6->ItemIndex(), RadioGroup7->ItemIndex(),
          RadioGroup4->ItemIndex()};
}

void TForm3::MostrarLinea(const Linea& linea) {
  RadioGroup5->SetItemIndex(linea.velocidad);
  RadioGroup6->SetItemIndex(linea.paridad);
  RadioGroup7->SetItemIndex(linea.bits);
  RadioGroup4->SetItemIndex(linea.stop);
}

TForm3::Linea& TForm3::BorradorDe(int protocolo) {
  return protocolo == kModbusRtu ? linea_rtu_ : linea_host_link_;
}

// Configuration only, like the line; what the server listens on cannot
// change while a PLC link is open, the time-out can. A field that the
// chosen protocol does not use is disabled, so that nobody edits it in
// vain: the PLC mode, the reply time-out, the channels and the data bits
// are Host Link's (Modbus RTU always has 8), to a real PLC or to the
// simulated one; the serial line is not Modbus TCP's; the port and the
// device are only for what goes out on a cable; the program and its pace
// only for the simulated CQM1.
void TForm3::ActualizarProtocolo() {
  const bool configurar = RadioGroup1->ItemIndex() == 1;
  const bool libre = configurar && !modos_.PLCOcupado();
  const int protocolo = RadioGroup8->ItemIndex();
  const bool host_link = protocolo == kHostLink || protocolo == kCQM1Simulado;
  const bool modbus = protocolo == kModbusRtu || protocolo == kModbusTcp;
  // The simulated CQM1's line is paced by the line groups' settings.
  const bool serie = protocolo != kModbusTcp;
  const bool cable = protocolo == kHostLink || protocolo == kModbusRtu;
  const auto habilitar = [](std::initializer_list<QWidget*> controles, bool habilitados) {
    for (QWidget* w : controles) w->setEnabled(habilitados);
  };
  RadioGroup8->setEnabled(libre);
  habilitar({Label13, Edit2, Label14, SpinEdit1, Label15, SpinEdit2, Label21, Edit4},
            libre && !serie);
  habilitar({Label16, SpinEdit3}, libre && protocolo == kModbusRtu);
  habilitar({Label17, SpinEdit4}, configurar && modbus);
  habilitar({RadioGroup3, Label6, Edit1, RadioGroup7}, configurar && host_link);
  habilitar({Label12, MaskEdit1, Label11, MaskEdit2}, host_link);
  habilitar({RadioGroup4, RadioGroup5, RadioGroup6}, configurar && serie);
  habilitar({RadioGroup2, Label19, ComboBox1}, configurar && cable);
  habilitar({Label20, Edit3, BitBtn3, CheckBox1}, configurar && protocolo == kCQM1Simulado);
}

// The test buttons work on the test panel, one at a time.
void TForm3::ActualizarPruebas() {
  HabilitarHijos(Panel1, RadioGroup1->ItemIndex() != 1);
}

void TForm3::PonerProbando(bool probando) {
  probando_ = probando;
  ActualizarPruebas();
}

void TForm3::AceptarClick() {
  // The channel fields take exactly four digits; an incomplete one keeps
  // the dialog open rather than applying a channel nobody typed.
  for (QLineEdit* campo : {MaskEdit1, MaskEdit2}) {
    if (!campo->hasAcceptableInput()) {
      QMessageBox::warning(this, QStringLiteral("Maqueta"),
                           QStringLiteral("El canal debe tener cuatro cifras (de 0 a 9)."));
      campo->setFocus();
      return;
    }
  }
  if (const std::string d = DispositivoElegido(); !d.empty() && !io::RutaDispositivoValida(d)) {
    QMessageBox::warning(
        this, QStringLiteral("Maqueta"),
        QStringLiteral("El dispositivo debe ser una ruta completa, como /dev/ttyUSB0."));
    ComboBox1->setFocus();
    return;
  }
  if (RadioGroup8->ItemIndex() == kModbusTcp && Edit2->isEnabled()) {
    const std::pair<QLineEdit*, void (*)(const std::string&)> campos[] = {
        {Edit2, [](const std::string& t) { enlace::LeerDireccionIPv4(t); }},
        {Edit4, [](const std::string& t) { enlace::LeerDireccionesFijas(t); }},
    };
    for (const auto& [campo, leer] : campos) {
      try {
        leer(campo->text().trimmed().toStdString());
      } catch (const io::ErrorMaqueta& error) {
        QMessageBox::warning(this, QStringLiteral("Maqueta"),
                             Aplicacion::TextoError(QString::fromUtf8(error.what())));
        campo->setFocus();
        return;
      }
    }
  }
  accept();
}

void TForm3::Cargar(const enlace::Ajustes& a) {
  MaskEdit2->setText(QStringLiteral("%1").arg(a.canal_entradas, 4, 16, QLatin1Char('0')).toUpper());
  MaskEdit1->setText(QString::fromStdString(a.canal_salidas));
  RadioGroup3->SetItemIndex(a.plc.modo);
  RadioGroup2->SetItemIndex(a.plc.puerto);
  ListarDispositivos(a.plc.dispositivo);
  linea_host_link_ = {a.plc.velocidad, a.plc.paridad, a.plc.nbits, a.plc.stop};
  linea_rtu_ = {a.modbus.velocidad, a.modbus.paridad, io::nb8, a.modbus.stop};
  protocolo_mostrado_ = static_cast<int>(a.modbus.protocolo);
  RadioGroup8->SetItemIndex(protocolo_mostrado_);
  MostrarLinea(BorradorDe(protocolo_mostrado_));
  Edit2->setText(QString::fromStdString(a.modbus.direccion));
  SpinEdit1->setValue(a.modbus.puerto);
  SpinEdit2->setValue(a.modbus.unidad);
  SpinEdit3->setValue(a.modbus.esclavo);
  SpinEdit4->setValue(a.modbus.sin_peticiones_ms / 1000.0);
  Edit4->setText(QString::fromStdString(enlace::TextoDireccionesFijas(a.modbus.fijos)));
  Edit3->setText(QString::fromStdString(a.cqm1.programa));
  CheckBox1->setChecked(a.cqm1.ritmo_linea);
  ActualizarProtocolo();
}

// What the session then applies: the line of each protocol as last shown
// in the groups, an address that is no address left as it was (for Modbus
// TCP "Aceptar" refused it already).
enlace::Ajustes TForm3::Leido(const enlace::Ajustes& a) const {
  enlace::Ajustes r = a;
  Linea host_link = linea_host_link_;
  Linea rtu = linea_rtu_;
  (protocolo_mostrado_ == kModbusRtu ? rtu : host_link) = LineaMostrada();
  r.canal_entradas = io::ConvertirHex(MaskEdit2->text().toStdString());
  r.canal_salidas = MaskEdit1->text().toStdString();
  r.plc.modo = static_cast<io::TModoPLC>(RadioGroup3->ItemIndex());
  r.plc.puerto = static_cast<io::TPuertoSerie>(RadioGroup2->ItemIndex());
  r.plc.dispositivo = DispositivoElegido();
  r.plc.espera = EsperaDeTexto(Edit1->text());
  r.plc.velocidad = static_cast<io::TVelocidadPuerto>(host_link.velocidad);
  r.plc.paridad = static_cast<io::TParidad>(host_link.paridad);
  r.plc.nbits = static_cast<io::TNBits>(host_link.bits);
  r.plc.stop = static_cast<io::TBitsStop>(host_link.stop);
  r.modbus.protocolo = static_cast<enlace::Protocolo>(RadioGroup8->ItemIndex());
  try {
    r.modbus.direccion = enlace::LeerDireccionIPv4(Edit2->text().trimmed().toStdString());
  } catch (const io::ErrorMaqueta&) {
  }
  try {
    r.modbus.fijos = enlace::LeerDireccionesFijas(Edit4->text().toStdString());
  } catch (const io::ErrorMaqueta&) {
  }
  r.modbus.puerto = SpinEdit1->value();
  r.modbus.unidad = SpinEdit2->value();
  r.modbus.esclavo = SpinEdit3->value();
  r.modbus.velocidad = static_cast<io::TVelocidadPuerto>(rtu.velocidad);
  r.modbus.paridad = static_cast<io::TParidad>(rtu.paridad);
  r.modbus.stop = static_cast<io::TBitsStop>(rtu.stop);
  r.modbus.sin_peticiones_ms = static_cast<int>(std::lround(SpinEdit4->value() * 1000));
  r.cqm1.programa = Edit3->text().trimmed().toStdString();
  r.cqm1.ritmo_linea = CheckBox1->isChecked();
  return r;
}

void TForm3::Configuracin1Click() {
  const enlace::Ajustes actuales = sesion_.AjustesUsuario();
  Cargar(actuales);
  if (exec() != QDialog::Accepted) return;
  sesion_.PonerComunicaciones(Leido(actuales), [this](std::optional<std::string> error) {
    emit Aplicado(!error);
    if (error) MostrarError(QString::fromStdString(*error));
  });
}

void TForm3::PonerEspera(int ms) {
  Edit1->setText(QString::number(ms));
}

void TForm3::MostrarRespuesta(QPushButton* boton, const QString& texto, const QString& original) {
  PonerProbando(true);
  boton->setText(texto);
  QTimer::singleShot(kMuestraRespuestaMs, this, [this, boton, original] {
    boton->setText(original);
    PonerProbando(false);
  });
}

void TForm3::Preguntar(std::function<QString(io::TCurPLC&)> orden,
                       std::function<void(const QString&)> respuesta) {
  PonerProbando(true);
  auto texto = std::make_shared<QString>();
  plc_.Encargar([orden = std::move(orden), texto](io::TCurPLC& plc) { *texto = orden(plc); },
                [this, texto, respuesta = std::move(respuesta)](std::optional<std::string> error) {
                  PonerProbando(false);
                  if (error) {
                    MostrarError(QString::fromStdString(*error));
                  } else {
                    respuesta(*texto);
                  }
                });
}

void TForm3::Button1Click() {
  const QString texto =
      plc_.Conectado()
          ? QStringLiteral("CONECTADO EN %1").arg(QString::fromStdString(plc_.NombrePuerto()))
          : QStringLiteral("CONECTA PRIMERO");
  MostrarRespuesta(Button1, texto, QStringLiteral("Text de conexión"));
}

void TForm3::Button2Click() {
  const QString original = QStringLiteral("Modelo de PLC");
  if (!plc_.Conectado()) {
    MostrarRespuesta(Button2, QStringLiteral("CONECTA PRIMERO"), original);
    return;
  }
  Preguntar(
      [](io::TCurPLC& plc) {
        std::string modelo;
        plc.LeerModelo(modelo);
        return QStringLiteral("Modelo: ") + QString::fromStdString(modelo);
      },
      [this, original](const QString& texto) { MostrarRespuesta(Button2, texto, original); });
}

void TForm3::Button3Click() {
  const QString original = QStringLiteral("Prueba de comunicación");
  if (!plc_.Conectado()) {
    MostrarRespuesta(Button3, QStringLiteral("CONECTA PRIMERO"), original);
    return;
  }
  Preguntar(
      [](io::TCurPLC& plc) {
        return plc.PruebaComunicacion() ? QStringLiteral("Estado: comunicación correcta")
                                        : QStringLiteral("Sin comunicación");
      },
      [this, original](const QString& texto) {
        emit EstadoComunicacion(texto);
        MostrarRespuesta(Button3, texto, original);
      });
}

}  // namespace ui
