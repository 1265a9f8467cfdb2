#include "ui/aplicacion.h"

#include <QMessageBox>
#include <QPalette>
#include <cstdio>
#include <exception>

#include "ui/estilo.h"
#include "ui/letras.h"

namespace ui {

namespace {

constexpr char kTituloAplicacion[] = "Maqueta";

// The classic desktop colours the window's layout was drawn for.
QPalette PaletaClasica() {
  QPalette p;
  const QColor cara(0xD4, 0xD0, 0xC8);
  p.setColor(QPalette::Window, cara);
  p.setColor(QPalette::Button, cara);
  p.setColor(QPalette::Light, Qt::white);
  p.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
  p.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
  p.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, cara);
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::black);
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
  p.setColor(QPalette::ToolTipText, Qt::black);
  for (auto rol : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    p.setColor(QPalette::Disabled, rol, QColor(0x80, 0x80, 0x80));
  }
  return p;
}

}  // namespace

Aplicacion::Aplicacion(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(kTituloAplicacion);
  setStyle(new EstiloMaqueta);
  setPalette(PaletaClasica());
  CargarCaraUi();
  setFont(LetraUi(11));
}

QString Aplicacion::TextoError(const QString& mensaje) {
  QString texto = mensaje;
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texto.replace(QChar('\r'), QChar('\n'));
  if (!texto.endsWith(QChar('.'))) texto += QChar('.');
  return texto;
}

void Aplicacion::MostrarError(const QString& mensaje) {
  if (mostrandoError_) {
    // One message at a time; a second error meanwhile goes to the log.
    std::fprintf(stderr, "maqueta: %s\n", qPrintable(mensaje));
    return;
  }
  mostrandoError_ = true;
  emit CajaDeError(true);
  QMessageBox caja(QMessageBox::Critical, QString::fromLatin1(kTituloAplicacion),
                   TextoError(mensaje), QMessageBox::Ok, activeWindow());
  caja.exec();
  mostrandoError_ = false;
  emit CajaDeError(false);
}

bool Aplicacion::notify(QObject* receptor, QEvent* evento) {
  try {
    return QApplication::notify(receptor, evento);
  } catch (const std::exception& error) {
    MostrarError(QString::fromUtf8(error.what()));
  } catch (...) {
    MostrarError(QStringLiteral("Error desconocido"));
  }
  return false;
}

Aplicacion* App() {
  return qobject_cast<Aplicacion*>(QCoreApplication::instance());
}

void MostrarError(const QString& mensaje) {
  if (Aplicacion* app = App()) {
    app->MostrarError(mensaje);
  } else {
    std::fprintf(stderr, "maqueta: %s\n", qPrintable(mensaje));
  }
}

void EjecutarManejador(const std::function<void()>& cuerpo) {
  QString error;
  try {
    cuerpo();
    return;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("Error desconocido");
  }
  // Outside the catch block: the box may stay open for long.
  MostrarError(error);
}

}  // namespace ui
