// The application-wide switch of the on-screen hints (tooltips).
#pragma once

#include <QObject>

namespace ui {

class FiltroAyudas : public QObject {
  Q_OBJECT
 public:
  // Watches every tooltip request of the application while it lives.
  explicit FiltroAyudas(QObject* padre = nullptr);

  void PonerActivas(bool activas);
  bool Activas() const { return activas_; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  bool activas_ = true;
};

}  // namespace ui
