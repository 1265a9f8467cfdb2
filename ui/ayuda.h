// "Ayuda de la maqueta": a short guide to what the program does (the ways
// to drive the rig, the program window and its ladder, the operator panel,
// the practices, Modbus) and where the full guide and the manual pages
// are. Its «Presentación…» opens the intro window as it always was.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class VentanaAyuda;
}

namespace ui {

class VentanaAyuda : public QDialog {
  Q_OBJECT
 public:
  // presentacion: shows the intro window.
  explicit VentanaAyuda(std::function<void()> presentacion, QWidget* padre = nullptr);
  ~VentanaAyuda() override;

  Ui::VentanaAyuda& Formulario() { return *ui_; }

  // The text, as HTML.
  static QString Texto();

 private:
  std::unique_ptr<Ui::VentanaAyuda> ui_;
};

}  // namespace ui
