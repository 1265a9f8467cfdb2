#include "app/web.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>
#include <utility>
#include <vector>

#include "io/fichero.h"
#include "io/respuesta_web.h"

namespace app {

namespace {

// The answer goes out in pieces of this size as the client takes them, so
// that a client that reads slowly holds no more than this in the socket's
// buffer.
constexpr qint64 kPieza = 64 * 1024;

// One connection: its request head, read up to the bound; then its answer,
// written as the client takes it; then closed. Its timers end it when the
// client stalls, and when it has lasted too long in all.
class Conexion : public QObject {
 public:
  Conexion(QTcpSocket* socket, const std::string& carpeta, int puerto, const LimitesWeb& limites,
           QObject* padre)
      : QObject(padre), socket_(socket), carpeta_(carpeta), puerto_(puerto), limites_(limites) {
    socket_->setParent(this);
    reloj_.setSingleShot(true);
    connect(&reloj_, &QTimer::timeout, this, [this] {
      socket_->abort();
      Terminada();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &Conexion::Leer);
    connect(socket_, &QTcpSocket::bytesWritten, this, &Conexion::Escribir);
    connect(socket_, &QTcpSocket::disconnected, this, &Conexion::Terminada);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
      if (socket_->state() == QAbstractSocket::UnconnectedState) Terminada();
    });
    reloj_.start(limites_.peticion);
    vida_.setSingleShot(true);
    connect(&vida_, &QTimer::timeout, this, [this] {
      socket_->abort();
      Terminada();
    });
    vida_.start(limites_.total);
    Leer();
  }

 private:
  void Leer() {
    if (respondida_) {
      socket_->readAll();  // what follows the head is not taken
      return;
    }
    const qint64 cabe = static_cast<qint64>(io::kMaximoPeticionWeb) - cabeza_.size();
    cabeza_ += socket_->read(cabe);
    qsizetype fin = cabeza_.indexOf("\r\n\r\n");
    qsizetype largo = 4;
    if (const qsizetype lf = cabeza_.indexOf("\n\n"); lf >= 0 && (fin < 0 || lf < fin)) {
      fin = lf;
      largo = 2;
    }
    if (fin >= 0) {
      Responder(io::ResponderPeticion(
          std::string_view(cabeza_.constData(), static_cast<std::size_t>(fin + largo)), carpeta_,
          puerto_));
    } else if (cabeza_.size() >= static_cast<qsizetype>(io::kMaximoPeticionWeb)) {
      Responder(io::RespuestaDemasiadoLarga());
    }
  }

  void Responder(const io::RespuestaWeb& respuesta) {
    respondida_ = true;
    cabeza_.clear();
    pendiente_ = QByteArray::fromStdString(respuesta.cabecera + respuesta.cuerpo);
    reloj_.start(limites_.envio);
    Escribir();
  }

  void Escribir() {
    if (!respondida_) return;
    reloj_.start(limites_.envio);
    while (enviados_ < pendiente_.size() && socket_->bytesToWrite() < kPieza) {
      const qint64 n = socket_->write(pendiente_.constData() + enviados_,
                                      std::min(kPieza, pendiente_.size() - enviados_));
      if (n <= 0) {
        socket_->abort();
        Terminada();
        return;
      }
      enviados_ += n;
    }
    if (enviados_ == pendiente_.size() && socket_->bytesToWrite() == 0 && !cerrando_) {
      cerrando_ = true;
      socket_->disconnectFromHost();
    }
  }

  void Terminada() {
    if (terminada_) return;
    terminada_ = true;
    reloj_.stop();
    vida_.stop();
    deleteLater();
  }

  QTcpSocket* socket_;
  std::string carpeta_;
  int puerto_;
  LimitesWeb limites_;
  QTimer reloj_;
  QTimer vida_;
  QByteArray cabeza_;
  QByteArray pendiente_;
  qint64 enviados_ = 0;
  bool respondida_ = false;
  bool cerrando_ = false;
  bool terminada_ = false;
};

bool TieneIndice(const QString& carpeta) {
  return QFileInfo(carpeta + QStringLiteral("/index.html")).isFile();
}

}  // namespace

ServidorWeb::ServidorWeb(std::string carpeta, LimitesWeb limites, QObject* padre)
    : QObject(padre), carpeta_(std::move(carpeta)), limites_(limites) {
  connect(&servidor_, &QTcpServer::newConnection, this, &ServidorWeb::Aceptar);
}

std::optional<std::string> ServidorWeb::Escuchar(int puerto) {
  if (servidor_.listen(QHostAddress::LocalHost, static_cast<quint16>(puerto))) return std::nullopt;
  if (servidor_.serverError() == QAbstractSocket::AddressInUseError) {
    return "el puerto " + std::to_string(puerto) + " está ocupado";
  }
  return "no puedo escuchar en el puerto " + std::to_string(puerto) + " (" +
         servidor_.errorString().toStdString() + ")";
}

int ServidorWeb::Puerto() const {
  return servidor_.serverPort();
}

void ServidorWeb::Aceptar() {
  while (abiertas_ < limites_.conexiones && servidor_.hasPendingConnections()) {
    QTcpSocket* socket = servidor_.nextPendingConnection();
    if (socket == nullptr) break;
    ++abiertas_;
    auto* conexion = new Conexion(socket, carpeta_, Puerto(), limites_, this);
    connect(conexion, &QObject::destroyed, this, &ServidorWeb::Cerrada);
  }
  // The next ones wait in the queue until one of these ends.
  if (abiertas_ >= limites_.conexiones) servidor_.pauseAccepting();
}

void ServidorWeb::Cerrada() {
  --abiertas_;
  servidor_.resumeAccepting();
  Aceptar();
}

std::optional<int> LeerPuertoWeb(std::string_view texto) {
  if (texto.empty() || texto.size() > 5) return std::nullopt;
  int puerto = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
    puerto = puerto * 10 + (c - '0');
  }
  if (puerto > 65535) return std::nullopt;
  return puerto;
}

std::optional<std::string> CarpetaWeb(std::string& error) {
  if (const char* pedida = std::getenv("MAQUETA_WEB"); pedida != nullptr && *pedida != '\0') {
    const QString carpeta = QString::fromLocal8Bit(pedida);
    if (TieneIndice(carpeta)) return QDir(carpeta).canonicalPath().toStdString();
    error = std::string("No encuentro la edición web en MAQUETA_WEB=") + pedida +
            ": esa carpeta no tiene index.html";
    return std::nullopt;
  }
  std::vector<QString> candidatas = {QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/../share/maqueta/web")};
#ifdef MAQUETA_PAGINA_FUENTE
  candidatas.push_back(QStringLiteral(MAQUETA_PAGINA_FUENTE));
#endif
  candidatas.push_back(QStringLiteral("/usr/share/maqueta/web"));
  for (const QString& c : candidatas) {
    if (TieneIndice(c)) return QDir(c).canonicalPath().toStdString();
  }
  error =
      "No encuentro la edición web (/usr/share/maqueta/web): instala el paquete maqueta o, en la "
      "carpeta del proyecto, ejecuta bash scripts/web.sh --compilar";
  return std::nullopt;
}

std::string DireccionWeb(int puerto) {
  return "http://127.0.0.1:" + std::to_string(puerto) + "/";
}

}  // namespace app
