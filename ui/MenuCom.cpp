#include "ui/MenuCom.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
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
#include <memory>

#include "io/error.h"
#include "io/puertos.h"
#include "ui/aplicacion.h"
#include "ui/controles.h"
#include "ui/letras.h"

namespace ui {

namespace {

constexpr int kEsperaNoNumerica = 500;

// The items of the protocol group, in the order of enlace::Protocolo.
constexpr int kHostLink = static_cast<int>(enlace::Protocolo::kHostLink);
constexpr int kModbusRtu = static_cast<int>(enlace::Protocolo::kModbusRtu);
constexpr int kModbusTcp = static_cast<int>(enlace::Protocolo::kModbusTcp);
constexpr int kCQM1Simulado = static_cast<int>(enlace::Protocolo::kCQM1Simulado);

const char* const kMapaModbus =
    "Mapa Modbus (desde 0): bobinas 0-9 = S0-S9; entradas discretas 0-7 = D0-D7;\n"
    "registro 0 = S0-S9 y registro de entrada 0 = D0-D7 (bit k = Sk o Dk).";

void Colorear(QWidget* w, const QColor& texto) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, texto);
  w->setPalette(p);
}

void Fondo(QLineEdit* edit, const QColor& fondo) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, fondo);
  p.setColor(QPalette::Text, Qt::black);
  edit->setPalette(p);
}

QLabel* Rotulo(const QString& texto, int x, int y, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->move(x, y);
  l->adjustSize();
  return l;
}

QLineEdit* CampoCanal(QWidget* padre, const QString& nombre, const QColor& fondo, int x, int y) {
  auto* edit = new QLineEdit(padre);
  edit->setObjectName(nombre);
  edit->setInputMask(QStringLiteral("9999"));  // four required digits 0-9
  edit->setGeometry(x, y, 41, 24);
  edit->setFont(Negrita(edit->font()));
  Fondo(edit, fondo);
  return edit;
}

void HabilitarHijos(QWidget* panel, bool habilitar) {
  for (QWidget* hijo : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    hijo->setEnabled(habilitar);
  }
}

}  // namespace

GrupoRadio::GrupoRadio(const QString& titulo, const QStringList& elementos, QWidget* padre)
    : QGroupBox(titulo, padre), grupo_(new QButtonGroup(this)) {
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(6, 2, 4, 2);
  columna->setSpacing(0);
  for (int i = 0; i < elementos.size(); ++i) {
    auto* boton = new QRadioButton(elementos[i], this);
    grupo_->addButton(boton, i);
    columna->addWidget(boton);
    botones_.push_back(boton);
  }
  connect(grupo_, &QButtonGroup::idClicked, this, [this] { emit Click(); });
}

int GrupoRadio::ItemIndex() const {
  return grupo_->checkedId();
}

void GrupoRadio::SetItemIndex(int indice) {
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
      sesion_(sesion),
      plc_(sesion.Enlaces().PLC()),
      modos_(sesion.Enlaces().ModosConexion()) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Comunicaciones"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The design's 434 x 242, and below it the protocol, the device and the
  // simulated CQM1's program.
  setFixedSize(434, 460);
  CrearControles();
  Recargar();
}

void TForm3::Recargar() {
  const enlace::Ajustes a = sesion_.AjustesUsuario();
  Cargar(a);
  PonerEspera(a.plc.espera);
}

void TForm3::CrearControles() {
  RadioGroup1 = new GrupoRadio(
      QStringLiteral("COM"),
      {QStringLiteral("Pruebas de comunicación"), QStringLiteral("Configuración")}, this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(2, 2, 183, 51);
  RadioGroup1->SetItemIndex(0);
  connect(RadioGroup1, &GrupoRadio::Click, this, &TForm3::RadioGroup1Click);
  CrearPanelPruebas();
  CrearPanelConfiguracion();

  BitBtn1 = new QPushButton(QStringLiteral("Aceptar"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(11, 181, 75, 25);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm3::AceptarClick);
  BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(99, 181, 75, 25);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  CrearCanales();
  // The rows below the protocol first: the protocol's choice enables them.
  CrearDispositivo();
  CrearProgramaSimulado();
  CrearProtocolo();
}

void TForm3::CrearProgramaSimulado() {
  Label20 = Rotulo(QStringLiteral("Programa del CQM1:"), 6, 412, this);
  Label20->setObjectName(QStringLiteral("Label20"));
  Edit3 = new QLineEdit(this);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  Edit3->setGeometry(120, 408, 270, 24);
  Edit3->setToolTip(
      QStringLiteral("El fichero con el programa en nemónicos que ejecuta el CQM1 "
                     "simulado al pulsar el botón del autómata"));
  BitBtn3 = new QPushButton(QStringLiteral("…"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setGeometry(394, 408, 34, 24);
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    const QString ruta = QFileDialog::getOpenFileName(
        this, QStringLiteral("Programa del CQM1 simulado"), Edit3->text(),
        QStringLiteral("Programas en nemónicos (*.txt *.nem *.mne);;Todos los ficheros (*)"));
    if (!ruta.isEmpty()) Edit3->setText(ruta);
  });
  CheckBox1 = new QCheckBox(
      QStringLiteral("Al ritmo de la línea (cada carácter tarda lo que en el cable)"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(120, 434, 308, 22);
}

void TForm3::CrearDispositivo() {
  Label19 = Rotulo(QStringLiteral("Otro dispositivo:"), 6, 384, this);
  Label19->setObjectName(QStringLiteral("Label19"));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setGeometry(110, 380, 318, 24);
  Label19->setEnabled(false);
  ComboBox1->setEnabled(false);
  ComboBox1->setToolTip(
      QStringLiteral("Un adaptador USB-serie, por su nombre fijo de /dev/serial/by-id, o la ruta "
                     "de un dispositivo; en blanco, el puerto COM elegido arriba"));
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

void TForm3::CrearPanelPruebas() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(2, 57, 184, 119);
  const struct {
    QPushButton** boton;
    const char* nombre;
    const char* texto;
    void (TForm3::*click)();
  } botones[] = {
      {&Button1, "Button1", "Text de conexión", &TForm3::Button1Click},
      {&Button2, "Button2", "Modelo de PLC", &TForm3::Button2Click},
      {&Button3, "Button3", "Prueba de comunicación", &TForm3::Button3Click},
  };
  int y = 9;
  for (const auto& b : botones) {
    *b.boton = new QPushButton(QString::fromUtf8(b.texto), Panel1);
    (*b.boton)->setObjectName(QString::fromUtf8(b.nombre));
    (*b.boton)->setGeometry(8, y, 169, 30);
    // While a command runs or an answer is on show the buttons take no
    // click, but stay readable: the answer is read in the button.
    connect(*b.boton, &QPushButton::clicked, this, [this, click = b.click] {
      if (!probando_) EjecutarManejador([&] { (this->*click)(); });
    });
    y += 36;
  }
}

void TForm3::CrearPanelConfiguracion() {
  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(189, 8, 243, 201);
  const struct {
    GrupoRadio** grupo;
    const char* nombre;
    const char* titulo;
    QStringList elementos;
    QRect caja;
    QColor color;
    int inicial;
  } grupos[] = {
      {&RadioGroup2,
       "RadioGroup2",
       "Puerto Serie",
       {"COM 1", "COM 2", "COM 3", "COM 4"},
       QRect(3, 2, 86, 79),
       QColor(0, 0, 128),
       1},
      {&RadioGroup3,
       "RadioGroup3",
       "Modo",
       {"Run", "Monitor", "Program"},
       QRect(90, 2, 76, 79),
       QColor(255, 0, 0),
       1},
      {&RadioGroup4,
       "RadioGroup4",
       "Bits Stop",
       {"1", "2"},
       QRect(173, 83, 65, 57),
       QColor(128, 0, 0),
       1},
      {&RadioGroup5,
       "RadioGroup5",
       "Velocidad",
       {"2400", "9600", "19200"},
       QRect(102, 83, 70, 80),
       QColor(128, 128, 0),
       1},
      {&RadioGroup6,
       "RadioGroup6",
       "Paridad",
       {"Sin paridad", "Par", "Impar", "Marca", "Espacio"},
       QRect(3, 83, 97, 105),
       QColor(0, 128, 128),
       1},
      {&RadioGroup7,
       "RadioGroup7",
       "Nº de bits",
       {"5", "6", "7", "8"},
       QRect(168, 2, 71, 80),
       QColor(0, 128, 0),
       2},
  };
  for (const auto& g : grupos) {
    *g.grupo = new GrupoRadio(QString::fromUtf8(g.titulo), g.elementos, Panel2);
    (*g.grupo)->setObjectName(QString::fromUtf8(g.nombre));
    (*g.grupo)->setGeometry(g.caja);
    (*g.grupo)->setFont(Negrita((*g.grupo)->font()));
    for (int i = 0; i < g.elementos.size(); ++i) {
      (*g.grupo)->Elemento(i)->setFont(font());  // only the caption is bold
    }
    Colorear(*g.grupo, g.color);
    (*g.grupo)->SetItemIndex(g.inicial);
  }
  Label6 = Rotulo(QStringLiteral("Espera (msg): "), 104, 173, Panel2);
  Label6->setObjectName(QStringLiteral("Label6"));
  Edit1 = new QLineEdit(QStringLiteral("200"), Panel2);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setFrame(false);
  Edit1->setGeometry(185, 174, 32, 15);
  HabilitarHijos(Panel2, false);
}

void TForm3::CrearCanales() {
  Label12 = Rotulo(QStringLiteral("Canal de Salida del PLC  :"), 15, 219, this);
  Label12->setObjectName(QStringLiteral("Label12"));
  Label12->setFont(Negrita(Label12->font()));
  Label12->adjustSize();
  MaskEdit1 = CampoCanal(this, QStringLiteral("MaskEdit1"), QColor(255, 255, 0), 168, 212);
  MaskEdit1->setText(QStringLiteral("0100"));
  Label11 = Rotulo(QStringLiteral("Canal de entradas al PLC:"), 221, 219, this);
  Label11->setObjectName(QStringLiteral("Label11"));
  Label11->setFont(Negrita(Label11->font()));
  Label11->adjustSize();
  MaskEdit2 = CampoCanal(this, QStringLiteral("MaskEdit2"), QColor(0, 255, 0), 376, 212);
  MaskEdit2->setText(QStringLiteral("0000"));
}

void TForm3::CrearProtocolo() {
  const QColor morado(128, 0, 128);
  QFont normal = font();
  normal.setBold(false);
  RadioGroup8 = new GrupoRadio(QStringLiteral("Protocolo"),
                               {QStringLiteral("Host Link"), QStringLiteral("Modbus RTU"),
                                QStringLiteral("Modbus TCP"), QStringLiteral("CQM1 simulado")},
                               this);
  RadioGroup8->setObjectName(QStringLiteral("RadioGroup8"));
  RadioGroup8->setGeometry(2, 246, 104, 79 + 18);
  RadioGroup8->setFont(Negrita(font()));
  for (int i = 0; i < 3; ++i) RadioGroup8->Elemento(i)->setFont(normal);
  Colorear(RadioGroup8, morado);
  RadioGroup8->SetItemIndex(kHostLink);
  connect(RadioGroup8, &GrupoRadio::Click, this, [this] { RadioGroup8Click(); });

  GroupBox1 = new QGroupBox(QStringLiteral("Modbus"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(109, 246, 323, 79);
  GroupBox1->setFont(Negrita(font()));
  Colorear(GroupBox1, morado);
  auto* rejilla = new QGridLayout(GroupBox1);
  rejilla->setContentsMargins(6, 2, 6, 4);
  rejilla->setHorizontalSpacing(4);
  rejilla->setVerticalSpacing(2);
  const auto rotulo = [this, normal](QLabel*& l, const char* nombre, const QString& texto) {
    l = new QLabel(texto, GroupBox1);
    l->setObjectName(QString::fromUtf8(nombre));
    l->setFont(normal);
    return l;
  };
  const auto numero = [this, normal](QSpinBox*& s, const char* nombre, int minimo, int maximo) {
    s = new QSpinBox(GroupBox1);
    s->setObjectName(QString::fromUtf8(nombre));
    s->setFont(normal);
    s->setRange(minimo, maximo);
    return s;
  };
  Edit2 = new QLineEdit(GroupBox1);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setFont(normal);
  Edit2->setMaxLength(15);
  Edit2->setToolTip(QStringLiteral("127.0.0.1: solo este ordenador; 0.0.0.0: todas las redes"));
  rejilla->addWidget(rotulo(Label13, "Label13", QStringLiteral("Dirección TCP:")), 0, 0);
  rejilla->addWidget(Edit2, 0, 1);
  rejilla->addWidget(rotulo(Label14, "Label14", QStringLiteral("Puerto:")), 0, 2);
  rejilla->addWidget(numero(SpinEdit1, "SpinEdit1", 1, 65535), 0, 3);
  rejilla->addWidget(rotulo(Label15, "Label15", QStringLiteral("Unidad TCP:")), 1, 0);
  rejilla->addWidget(numero(SpinEdit2, "SpinEdit2", 1, 247), 1, 1);
  rejilla->addWidget(rotulo(Label16, "Label16", QStringLiteral("Esclavo RTU:")), 1, 2);
  rejilla->addWidget(numero(SpinEdit3, "SpinEdit3", 1, 247), 1, 3);
  SpinEdit4 = new QDoubleSpinBox(GroupBox1);
  SpinEdit4->setObjectName(QStringLiteral("SpinEdit4"));
  SpinEdit4->setFont(normal);
  SpinEdit4->setRange(0, 3600);
  SpinEdit4->setDecimals(1);
  SpinEdit4->setSuffix(QStringLiteral(" s"));
  SpinEdit4->setSpecialValueText(QStringLiteral("nunca"));
  SpinEdit4->setToolTip(
      QStringLiteral("Pasado este tiempo sin ninguna petición del autómata, el programa avisa y "
                     "vuelve al modo manual"));
  rejilla->addWidget(rotulo(Label17, "Label17", QStringLiteral("Máximo sin peticiones:")), 2, 0, 1,
                     2);
  rejilla->addWidget(SpinEdit4, 2, 2, 1, 2);

  const enlace::AjustesModbus inicio;
  Edit2->setText(QString::fromStdString(inicio.direccion));
  SpinEdit1->setValue(inicio.puerto);
  SpinEdit2->setValue(inicio.unidad);
  SpinEdit3->setValue(inicio.esclavo);
  SpinEdit4->setValue(inicio.sin_peticiones_ms / 1000.0);
  linea_host_link_ = LineaMostrada();
  linea_rtu_ = {inicio.velocidad, inicio.paridad, io::nb8, inicio.stop};

  Label18 = new QLabel(QString::fromUtf8(kMapaModbus), this);
  Label18->setObjectName(QStringLiteral("Label18"));
  Label18->setWordWrap(true);
  Label18->setGeometry(6, 347, 424, 30);
  Label18->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ActualizarProtocolo();
}

void TForm3::RadioGroup1Click() {
  HabilitarHijos(Panel2, RadioGroup1->ItemIndex() == 1);
  Label19->setEnabled(RadioGroup1->ItemIndex() == 1);
  ComboBox1->setEnabled(RadioGroup1->ItemIndex() == 1);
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
// change while a PLC link is open, the time-out can. Modbus RTU always has
// 8 data bits.
void TForm3::ActualizarProtocolo() {
  const bool configurar = RadioGroup1->ItemIndex() == 1;
  const bool libre = configurar && !modos_.PLCOcupado();
  const int protocolo = RadioGroup8->ItemIndex();
  RadioGroup8->setEnabled(libre);
  for (QWidget* w : {static_cast<QWidget*>(Label13), static_cast<QWidget*>(Edit2),
                     static_cast<QWidget*>(Label14), static_cast<QWidget*>(SpinEdit1),
                     static_cast<QWidget*>(Label15), static_cast<QWidget*>(SpinEdit2)}) {
    w->setEnabled(libre && protocolo == kModbusTcp);
  }
  Label16->setEnabled(libre && protocolo == kModbusRtu);
  SpinEdit3->setEnabled(libre && protocolo == kModbusRtu);
  const bool modbus = protocolo == kModbusRtu || protocolo == kModbusTcp;
  Label17->setEnabled(configurar && modbus);
  SpinEdit4->setEnabled(configurar && modbus);
  RadioGroup7->setEnabled(configurar && protocolo != kModbusRtu);
  for (QWidget* w : {static_cast<QWidget*>(Label20), static_cast<QWidget*>(Edit3),
                     static_cast<QWidget*>(BitBtn3), static_cast<QWidget*>(CheckBox1)}) {
    w->setEnabled(configurar && protocolo == kCQM1Simulado);
  }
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
    try {
      enlace::LeerDireccionIPv4(Edit2->text().trimmed().toStdString());
    } catch (const io::ErrorMaqueta& error) {
      QMessageBox::warning(this, QStringLiteral("Maqueta"),
                           Aplicacion::TextoError(QString::fromUtf8(error.what())));
      Edit2->setFocus();
      return;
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
