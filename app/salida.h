// Ends the program cleanly on SIGTERM, SIGINT or SIGHUP: the signal only
// wakes the event loop, which then quits as "&Salir" does.
#pragma once

#include <QObject>

class QSocketNotifier;

// Holds SIGTERM, SIGINT and SIGHUP back until a SalidaPorSenal takes them:
// one that comes while the program starts (the record already open, the
// window being built) then ends it cleanly as soon as its loop runs,
// instead of killing it midway. Threads started meanwhile keep them held,
// so that they reach the main thread.
void RetenerSenalesDeSalida();

class SalidaPorSenal : public QObject {
  Q_OBJECT
 public:
  explicit SalidaPorSenal(QObject* padre = nullptr);
  ~SalidaPorSenal() override;

 private:
  void Leer();
  int extremos_[2] = {-1, -1};
  QSocketNotifier* aviso_ = nullptr;
};
