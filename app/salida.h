// Ends the program cleanly on SIGTERM, SIGINT or SIGHUP: the signal only
// wakes the event loop, which then quits as "&Salir" does.
#pragma once

#include <QObject>

class QSocketNotifier;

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
