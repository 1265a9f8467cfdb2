// maqueta --web: the browser edition served from this computer. A small
// HTTP server on 127.0.0.1 over the page's folder, on Qt's event loop: each
// connection is read, answered (io::ResponderPeticion) and closed on its
// own, so a client that sends nothing, or takes nothing, holds only its
// own connection, and only until its time-out.
#pragma once

#include <QObject>
#include <QTcpServer>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The port tried first, then the ones after it, before any free one: the
// page keeps its settings per address, so the same port each time keeps
// them.
inline constexpr int kPuertoWeb = 8040;
inline constexpr int kPuertosWebProbados = 10;

struct LimitesWeb {
  // To send the whole request head, from the connection.
  std::chrono::milliseconds peticion{10'000};
  // With no byte of the answer taken by the client.
  std::chrono::milliseconds envio{30'000};
  // The whole connection, however slowly the client keeps taking bytes.
  std::chrono::milliseconds total{120'000};
  // Connections open at once; the next ones wait to be accepted.
  int conexiones = 32;
};

class ServidorWeb : public QObject {
  Q_OBJECT
 public:
  explicit ServidorWeb(std::string carpeta, LimitesWeb limites = {}, QObject* padre = nullptr);

  // Listens on 127.0.0.1:`puerto` (0: a free one); the Spanish reason if it
  // cannot.
  std::optional<std::string> Escuchar(int puerto);
  int Puerto() const;

 private:
  void Aceptar();
  void Cerrada();

  QTcpServer servidor_;
  std::string carpeta_;
  LimitesWeb limites_;
  int abiertas_ = 0;
};

// The port of --puerto: 0 to 65535, digits only.
std::optional<int> LeerPuertoWeb(std::string_view texto);

// The folder of the web edition: MAQUETA_WEB when it is set; else the
// first that holds an index.html of the installed one beside the program
// (share/maqueta/web), the page built in the source tree the program was
// built from (build-web/pagina), and /usr/share/maqueta/web. Nothing, and
// `error` the Spanish reason, when there is none.
std::optional<std::string> CarpetaWeb(std::string& error);

// The address the page is served at.
std::string DireccionWeb(int puerto);

}  // namespace app
