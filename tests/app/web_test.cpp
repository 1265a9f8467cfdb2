// maqueta --web: the program serves the page's folder on 127.0.0.1 as a
// browser asks for it (the files with their media types, a Spanish 404,
// nothing outside the folder however the path is written), says where in
// Spanish, and a client that sends nothing keeps no one else waiting.
#include "app/web.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ficheros_raros.h"
#include "proceso.h"

namespace {

using prueba::CarpetaTemporal;

void Escribir(const std::string& ruta, const std::string& texto) {
  std::ofstream(ruta, std::ios::binary) << texto;
}

struct Respuesta {
  int estado = 0;
  std::map<std::string, std::string> campos;
  std::string cuerpo;
};

Respuesta Analizar(const QByteArray& bytes) {
  Respuesta r;
  const std::string todo = bytes.toStdString();
  const std::size_t fin = todo.find("\r\n\r\n");
  if (!todo.starts_with("HTTP/1.1 ") || fin == std::string::npos) return r;
  r.estado = std::stoi(todo.substr(9, 3));
  std::size_t i = todo.find("\r\n") + 2;
  while (i < fin) {
    const std::size_t salto = todo.find("\r\n", i);
    const std::string linea = todo.substr(i, salto - i);
    const std::size_t dos = linea.find(": ");
    r.campos[linea.substr(0, dos)] = linea.substr(dos + 2);
    i = salto + 2;
  }
  r.cuerpo = todo.substr(fin + 4);
  return r;
}

// One request to a server in another process, read to the end.
Respuesta Pedir(int puerto, const std::string& destino, const std::string& metodo = "GET") {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(puerto));
  if (!s.waitForConnected(20000)) return {};
  s.write(QByteArray::fromStdString(metodo + " " + destino + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(puerto) + "\r\n\r\n"));
  QByteArray bytes;
  while (s.waitForReadyRead(20000)) bytes += s.readAll();
  bytes += s.readAll();
  return Analizar(bytes);
}

// The page's folder as a build leaves it, and a file beside it that a
// link inside points to.
struct Pagina {
  Pagina() {
    Escribir(carpeta / "index.html", "<!DOCTYPE html><title>Maqueta</title>");
    wasm = std::string("\0asm\1\0\0\0", 8);
    for (int i = 0; i < 300000; ++i) wasm += static_cast<char>(i * 7);
    Escribir(carpeta / "maqueta_web.wasm", wasm);
    Escribir(carpeta / "maqueta.js", "console.log('maqueta');");
    Escribir(afuera / "secreto.txt", "secreto");
    ::symlink((afuera / "secreto.txt").c_str(), (carpeta / "fuera.txt").c_str());
    ::symlink(afuera.Ruta().c_str(), (carpeta / "afuera").c_str());
  }
  CarpetaTemporal carpeta;
  CarpetaTemporal afuera;
  std::string wasm;
};

class Web : public ::testing::Test {
 protected:
  // Starts maqueta --web on a free port of its choice, serving `carpeta`,
  // and reads the port from the address it prints. With an environment
  // given, the browser is opened too.
  void Arrancar(const std::string& carpeta,
                std::optional<QProcessEnvironment> con_navegador = std::nullopt) {
    QProcessEnvironment entorno = con_navegador.value_or(QProcessEnvironment::systemEnvironment());
    entorno.insert("MAQUETA_WEB", QString::fromStdString(carpeta));
    QStringList argumentos = {"--web", "--puerto", "0"};
    if (!con_navegador) {
      entorno.remove("DISPLAY");
      entorno.remove("WAYLAND_DISPLAY");
      argumentos << "--sin-navegador";
    }
    proceso_.setProcessEnvironment(entorno);
    proceso_.start(QStringLiteral(MAQUETA_PROGRAMA), argumentos);
    ASSERT_TRUE(proceso_.waitForStarted(10000));
    const QRegularExpression direccion(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
    QElapsedTimer reloj;
    reloj.start();
    while (puerto_ == 0 && reloj.elapsed() < 30000 && proceso_.state() == QProcess::Running) {
      proceso_.waitForReadyRead(1000);
      salida_ += QString::fromUtf8(proceso_.readAllStandardOutput());
      const QRegularExpressionMatch m = direccion.match(salida_);
      if (m.hasMatch() && salida_.contains("Ctrl+C")) puerto_ = m.captured(1).toInt();
    }
    ASSERT_NE(puerto_, 0) << salida_.toStdString() << proceso_.readAllStandardError().toStdString();
  }
  void TearDown() override {
    if (proceso_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(proceso_.processId()), SIGTERM);
    EXPECT_TRUE(proceso_.waitForFinished(20000)) << "maqueta --web did not end on SIGTERM";
    EXPECT_EQ(proceso_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proceso_.exitCode(), 0);
  }

  QProcess proceso_;
  QString salida_;
  int puerto_ = 0;
};

TEST_F(Web, ServesThePageWithItsTypesAndSaysWhereInSpanish) {
  Pagina pagina;
  Arrancar(pagina.carpeta.Ruta());
  EXPECT_TRUE(salida_.startsWith("La edición web de la maqueta está en http://127.0.0.1:" +
                                 QString::number(puerto_) + "/ (solo para este ordenador"))
      << salida_.toStdString();
  EXPECT_TRUE(salida_.contains("Ábrela en el navegador. Ctrl+C la para.")) << salida_.toStdString();

  const Respuesta indice = Pedir(puerto_, "/");
  EXPECT_EQ(indice.estado, 200);
  EXPECT_EQ(indice.campos.at("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(indice.cuerpo, "<!DOCTYPE html><title>Maqueta</title>");
  const Respuesta wasm = Pedir(puerto_, "/maqueta_web.wasm");
  EXPECT_EQ(wasm.estado, 200);
  EXPECT_EQ(wasm.campos.at("Content-Type"), "application/wasm");
  EXPECT_EQ(wasm.campos.at("Content-Length"), std::to_string(pagina.wasm.size()));
  EXPECT_TRUE(wasm.cuerpo == pagina.wasm) << wasm.cuerpo.size() << " bytes";
  const Respuesta js = Pedir(puerto_, "/maqueta.js");
  EXPECT_EQ(js.campos.at("Content-Type"), "text/javascript; charset=utf-8");
  const Respuesta cabeza = Pedir(puerto_, "/maqueta_web.wasm", "HEAD");
  EXPECT_EQ(cabeza.estado, 200);
  EXPECT_EQ(cabeza.cuerpo, "");

  const Respuesta falta = Pedir(puerto_, "/no-esta.html");
  EXPECT_EQ(falta.estado, 404);
  EXPECT_EQ(falta.cuerpo,
            "404 No encontrado: la edición web de la maqueta no tiene nada en esa dirección.\n");
  EXPECT_EQ(Pedir(puerto_, "/index.html", "POST").estado, 405);
}

TEST_F(Web, ReadsNothingOutsideTheFolder) {
  Pagina pagina;
  Arrancar(pagina.carpeta.Ruta());
  const std::string lejos = "/" + pagina.afuera.Ruta().substr(pagina.afuera.Ruta().rfind('/') + 1);
  struct Caso {
    std::string destino;
    int estado;
  };
  for (const Caso& c : std::vector<Caso>{{"/.." + lejos + "/secreto.txt", 400},
                                         {"/%2e%2e" + lejos + "/secreto.txt", 400},
                                         {"/..%2f..%2f..%2fetc%2fpasswd", 400},
                                         {pagina.afuera / "secreto.txt", 404},
                                         {"//etc/passwd", 404},
                                         {"/fuera.txt", 404},
                                         {"/afuera/secreto.txt", 404},
                                         {"/afuera/", 404}}) {
    SCOPED_TRACE(c.destino);
    const Respuesta r = Pedir(puerto_, c.destino);
    EXPECT_EQ(r.estado, c.estado);
    EXPECT_EQ(r.cuerpo.find("secreto"), std::string::npos);
  }
}

// A client that connects and sends nothing holds only its own connection:
// the next one is answered at once, while the first is still open.
TEST_F(Web, AClientThatSendsNothingKeepsNoOneWaiting) {
  Pagina pagina;
  Arrancar(pagina.carpeta.Ruta());
  std::vector<std::unique_ptr<QTcpSocket>> callados;
  for (int i = 0; i < 3; ++i) {
    callados.push_back(std::make_unique<QTcpSocket>());
    callados.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(puerto_));
    ASSERT_TRUE(callados.back()->waitForConnected(20000));
  }
  // Half a request, then nothing.
  callados.front()->write("GET /index.html HTTP/1.1\r\nHo");
  callados.front()->waitForBytesWritten(20000);
  const Respuesta r = Pedir(puerto_, "/maqueta_web.wasm");
  EXPECT_EQ(r.estado, 200);
  EXPECT_TRUE(r.cuerpo == pagina.wasm);
  for (const auto& c : callados) EXPECT_EQ(c->state(), QAbstractSocket::ConnectedState);
}

// The browser is opened with xdg-open on the address, one argument, no
// shell between: an xdg-open of the test's own records what it is given.
TEST_F(Web, OpensTheBrowserOnTheAddress) {
  Pagina pagina;
  CarpetaTemporal programas;
  const std::string anotado = programas / "anotado";
  Escribir(programas / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " + anotado +
                                       ".nuevo\nmv " + anotado + ".nuevo " + anotado + "\n");
  ::chmod((programas / "xdg-open").c_str(), 0755);
  QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
  entorno.insert("PATH", QString::fromStdString(programas.Ruta()) + ":/usr/bin:/bin");
  entorno.insert("DISPLAY", ":99");
  Arrancar(pagina.carpeta.Ruta(), entorno);
  EXPECT_TRUE(salida_.contains("Se abre en el navegador. Ctrl+C la para."))
      << salida_.toStdString();
  QElapsedTimer reloj;
  reloj.start();
  while (::access(anotado.c_str(), F_OK) != 0 && reloj.elapsed() < 20000) ::usleep(20000);
  std::ifstream f(anotado);
  const std::string argumentos((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
  EXPECT_EQ(argumentos, "1|http://127.0.0.1:" + std::to_string(puerto_) + "/|");
}

TEST(WebSinCarpeta, AMissingFolderIsSaidInSpanish) {
  QProcess proceso;
  QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
  entorno.insert("MAQUETA_WEB", "/no/existe/web");
  proceso.setProcessEnvironment(entorno);
  proceso.start(QStringLiteral(MAQUETA_PROGRAMA), {"--web", "--sin-navegador"});
  ASSERT_TRUE(proceso.waitForFinished(20000));
  EXPECT_EQ(proceso.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(proceso.readAllStandardError()).toStdString(),
            "maqueta: No encuentro la edición web en MAQUETA_WEB=/no/existe/web: esa carpeta no "
            "tiene index.html.\n");
  EXPECT_EQ(proceso.readAllStandardOutput(), "");

  proceso.start(QStringLiteral(MAQUETA_PROGRAMA), {"--web", "--puerto", "70000"});
  ASSERT_TRUE(proceso.waitForFinished(20000));
  EXPECT_EQ(proceso.exitCode(), 2);
  EXPECT_TRUE(
      QString::fromUtf8(proceso.readAllStandardError()).contains("«70000» no es un puerto"));
}

TEST(WebSinCarpeta, APortIsANumberFrom0To65535) {
  EXPECT_EQ(app::LeerPuertoWeb("0"), 0);
  EXPECT_EQ(app::LeerPuertoWeb("8040"), 8040);
  EXPECT_EQ(app::LeerPuertoWeb("65535"), 65535);
  for (const char* malo : {"", "65536", "99999", "123456", "-1", "+80", "80a", " 80", "0x50"}) {
    EXPECT_EQ(app::LeerPuertoWeb(malo), std::nullopt) << malo;
  }
}

// Runs the event loop until `hecho` holds, for at most 20 s.
bool Esperar(const std::function<bool()>& hecho) {
  QElapsedTimer reloj;
  reloj.start();
  while (!hecho() && reloj.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return hecho();
}

// The server's bounds, in this process with short time-outs: a client
// that sends nothing, or a head that never ends, is closed; with every
// connection taken by silent clients, the next waits until their
// time-out frees one, then is answered.
TEST(ServidorWeb, ClosesSilentAndEndlessClientsAndThenServesTheOnesWaiting) {
  Pagina pagina;
  app::ServidorWeb servidor(pagina.carpeta.Ruta(), {.peticion = std::chrono::milliseconds(300),
                                                    .envio = std::chrono::milliseconds(2000),
                                                    .conexiones = 2});
  ASSERT_EQ(servidor.Escuchar(0), std::nullopt);
  const auto conectar = [&](QTcpSocket& s) {
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(servidor.Puerto()));
  };
  QTcpSocket callado1, callado2, esperando, sin_fin;
  conectar(callado1);
  conectar(callado2);
  ASSERT_TRUE(Esperar([&] {
    return callado1.state() == QAbstractSocket::ConnectedState &&
           callado2.state() == QAbstractSocket::ConnectedState;
  }));
  conectar(esperando);
  QByteArray respuesta;
  QObject::connect(&esperando, &QTcpSocket::connected, [&] {
    esperando.write("GET /maqueta.js HTTP/1.1\r\nHost: 127.0.0.1:" +
                    QByteArray::number(servidor.Puerto()) + "\r\n\r\n");
  });
  QObject::connect(&esperando, &QTcpSocket::readyRead, [&] { respuesta += esperando.readAll(); });
  EXPECT_TRUE(Esperar([&] {
    return esperando.state() == QAbstractSocket::UnconnectedState && !respuesta.isEmpty();
  }));
  const Respuesta r = Analizar(respuesta);
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(r.cuerpo, "console.log('maqueta');");
  EXPECT_TRUE(Esperar([&] {
    return callado1.state() == QAbstractSocket::UnconnectedState &&
           callado2.state() == QAbstractSocket::UnconnectedState;
  }));
  EXPECT_EQ(callado1.readAll(), "");

  // A head past the bound, never ended: refused with 431, unread.
  QByteArray larga;
  conectar(sin_fin);
  QObject::connect(&sin_fin, &QTcpSocket::connected,
                   [&] { sin_fin.write("GET /" + QByteArray(20000, 'a')); });
  QObject::connect(&sin_fin, &QTcpSocket::readyRead, [&] { larga += sin_fin.readAll(); });
  EXPECT_TRUE(Esperar([&] { return sin_fin.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(Analizar(larga).estado, 431);
}

// However slowly a client goes, its connection ends at the bound on the
// whole: here the only bound short enough to end it within the wait.
TEST(ServidorWeb, AConnectionEndsAtItsBoundInAll) {
  Pagina pagina;
  app::ServidorWeb servidor(pagina.carpeta.Ruta(), {.peticion = std::chrono::minutes(10),
                                                    .envio = std::chrono::minutes(10),
                                                    .total = std::chrono::milliseconds(300)});
  ASSERT_EQ(servidor.Escuchar(0), std::nullopt);
  QTcpSocket lento;
  lento.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(servidor.Puerto()));
  QObject::connect(&lento, &QTcpSocket::connected, [&] { lento.write("GET / HT"); });
  EXPECT_TRUE(Esperar([&] { return lento.state() == QAbstractSocket::UnconnectedState; }));
}

}  // namespace
