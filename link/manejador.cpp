#include "link/manejador.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <exception>

namespace enlace {

namespace {

// Raises the error it carries when it receives its event.
class PortadorError : public QObject {
 public:
  explicit PortadorError(std::exception_ptr error) : error_(std::move(error)) {}

  bool event(QEvent* evento) override {
    if (evento->type() != QEvent::User) return QObject::event(evento);
    std::rethrow_exception(error_);
  }

 private:
  std::exception_ptr error_;
};

}  // namespace

void EjecutarManejador(const std::function<void()>& cuerpo) {
  std::exception_ptr error;
  try {
    cuerpo();
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) return;
  // Outside the catch block: the error box may stay open for long.
  PortadorError portador(error);
  QEvent evento(QEvent::User);
  QCoreApplication::sendEvent(&portador, &evento);
}

}  // namespace enlace
