// The application object: the face, style and colours of the program, and
// the one place where an error that leaves an event handler is shown.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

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

  // The error box: caption "Maqueta", the error icon, the text as
  // TextoError makes it. One at a time: a second error meanwhile goes to
  // standard error.
  void MostrarError(const QString& mensaje);

 signals:
  // The error box opened (true) or closed: the session waits meanwhile.
  void CajaDeError(bool abierta);

 private:
  bool mostrandoError_ = false;
};

// The application object of the running program, or null when it is not
// an Aplicacion.
Aplicacion* App();

// Shows an error in the application's error box, or on standard error
// when there is no Aplicacion.
void MostrarError(const QString& mensaje);

// Runs the body of an event handler and shows what it raises in the error
// box. The error must not unwind through Qt's own frames (a button's
// click, a menu's trigger): Qt is built without exception support.
void EjecutarManejador(const std::function<void()>& cuerpo);

}  // namespace ui
