// The intro window: how to connect the controller board or a PLC. A click
// anywhere but on the version or any key closes it.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;

namespace Ui {
class TForm2;
}

namespace ui {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // ayuda: the main window's "A&yuda" item, hidden when the box is ticked;
  // pitido: the simple beep.
  TForm2(QAction* ayuda, std::function<void()> pitido, QWidget* padre = nullptr);
  ~TForm2() override;

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label13;
  QLabel* Label7;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label12;
  QLabel* Label8;
  QLabel* Label11;
  QLabel* Label14;
  QCheckBox* verintro;

 public slots:
  void FormClick();
  void verintroClick();

 protected:
  void mouseReleaseEvent(QMouseEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  std::unique_ptr<Ui::TForm2> ui_;
  QAction* ayuda_;
  std::function<void()> pitido_;
};

}  // namespace ui
