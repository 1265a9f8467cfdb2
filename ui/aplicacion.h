// The application object: the face, style and colours of the program, and
// the one place where an error that leaves an event handler is shown.
#pragma once

#include <QApplication>
#include <QString>

namespace ui {

class Aplicacion : public QApplication {
  Q_OBJECT
 public:
  Aplicacion(int& argc, char** argv);

  // Delivers every event; an error raised by its handler is shown in a
  // message box and the program goes on.
  bool notify(QObject* receptor, QEvent* evento) override;

  // True while an error message is on screen; the cycle waits meanwhile,
  // so that a failing step does not stack up message boxes.
  bool MostrandoError() const { return mostrandoError_; }

  // The text shown for an error message: a carriage return is a line
  // break, and the sentence ends with a full stop.
  static QString TextoError(const QString& mensaje);

 private:
  void MostrarError(const QString& mensaje);
  bool mostrandoError_ = false;
};

// The application object of the running program, or null when it is not
// an Aplicacion.
Aplicacion* App();

}  // namespace ui
