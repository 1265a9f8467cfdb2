// The fixed waits of the program (opening the PLC link, the test buttons of
// the communications dialog) go through Dormir, so that a test can watch
// them or skip them without slowing down.
#pragma once

#include <functional>

namespace io {

// Blocks the calling thread for `ms` milliseconds (nothing for 0 or less),
// or calls the replacement installed by a SustitutoDormir.
void Dormir(int ms);

// While alive, Dormir calls `sustituto` instead of sleeping; the previous
// behaviour comes back when it is destroyed. Guards nest, and are installed
// and removed by one thread; Dormir may be called from any thread (the one
// that drives the components) and then calls the replacement there.
class SustitutoDormir {
 public:
  explicit SustitutoDormir(std::function<void(int)> sustituto);
  ~SustitutoDormir();
  SustitutoDormir(const SustitutoDormir&) = delete;
  SustitutoDormir& operator=(const SustitutoDormir&) = delete;

 private:
  std::function<void(int)> anterior_;
};

}  // namespace io
