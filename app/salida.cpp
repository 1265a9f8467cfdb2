#include "app/salida.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace {

// A signal handler can reach nothing but static data: the writing end of
// the pair, set once before the handlers are installed.
int extremoSenal = -1;

// The interrupted code may be about to read errno: the write must not
// change it.
void AlRecibirSenal(int) {
  const int error = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t escritos = ::write(extremoSenal, &byte, 1);
  errno = error;
}

sigset_t SenalesDeSalida() {
  sigset_t senales;
  sigemptyset(&senales);
  for (int senal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&senales, senal);
  return senales;
}

}  // namespace

void RetenerSenalesDeSalida() {
  const sigset_t senales = SenalesDeSalida();
  ::pthread_sigmask(SIG_BLOCK, &senales, nullptr);
}

SalidaPorSenal::SalidaPorSenal(QObject* padre) : QObject(padre) {
  const sigset_t senales = SenalesDeSalida();
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, extremos_) != 0) {
    // No way to wake the loop: the signals end the program as they would.
    ::pthread_sigmask(SIG_UNBLOCK, &senales, nullptr);
    return;
  }
  ::fcntl(extremos_[0], F_SETFL, O_NONBLOCK);
  ::fcntl(extremos_[1], F_SETFL, O_NONBLOCK);
  extremoSenal = extremos_[1];
  aviso_ = new QSocketNotifier(extremos_[0], QSocketNotifier::Read, this);
  connect(aviso_, &QSocketNotifier::activated, this, &SalidaPorSenal::Leer);

  struct sigaction accion = {};
  accion.sa_handler = AlRecibirSenal;
  sigemptyset(&accion.sa_mask);
  accion.sa_flags = SA_RESTART;
  for (int senal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(senal, &accion, nullptr);
  // One held back since the start arrives now, and wakes the loop once it
  // runs.
  ::pthread_sigmask(SIG_UNBLOCK, &senales, nullptr);
}

SalidaPorSenal::~SalidaPorSenal() {
  struct sigaction accion = {};
  accion.sa_handler = SIG_DFL;
  for (int senal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(senal, &accion, nullptr);
  extremoSenal = -1;
  for (int extremo : extremos_) {
    if (extremo >= 0) ::close(extremo);
  }
}

void SalidaPorSenal::Leer() {
  char bytes[16];
  while (::read(extremos_[0], bytes, sizeof bytes) > 0) {
  }
  QCoreApplication::quit();
}
