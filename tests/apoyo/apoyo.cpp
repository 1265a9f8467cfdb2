#include "apoyo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace prueba {

bool Esperar(const std::function<bool()>& condicion, int ms) {
  QElapsedTimer reloj;
  reloj.start();
  while (!condicion()) {
    if (reloj.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

std::string Trama(const std::string& texto, const std::string& fcs) {
  return texto + fcs + "*\r\r";
}

std::string SinLecturas(const std::string& recibido, const std::string& canal) {
  const std::string lectura = "@00RR" + canal + "0001";
  std::string resto;
  std::size_t desde = 0;
  while (desde < recibido.size()) {
    std::size_t fin = recibido.find("\r\r", desde);
    fin = fin == std::string::npos ? recibido.size() : fin + 2;
    const std::string trama = recibido.substr(desde, fin - desde);
    if (trama.rfind(lectura, 0) != 0) resto += trama;
    desde = fin;
  }
  return resto;
}

std::size_t Veces(const std::string& texto, const std::string& trama) {
  std::size_t n = 0;
  for (std::size_t p = texto.find(trama); p != std::string::npos; p = texto.find(trama, p + 1)) {
    ++n;
  }
  return n;
}

}  // namespace prueba
