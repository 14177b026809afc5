// The stack protector's canary and its failure handlers. The compiler's
// runtime would bring its own, seeded through the cryptography provider at
// start-up; under Wine that loads crypt32, user32 and gdi32 into every run,
// megabytes before the first file is copied. The system's random source
// gives the same protection without them.
#include <windows.h>
// After <windows.h>; the prototype there lacks the calling convention.
#define SystemFunction036 NTAPI SystemFunction036
#include <ntsecapi.h>
#undef SystemFunction036

#include <cstdint>

extern "C" {

// Read by every protected function; set before main.
uintptr_t __stack_chk_guard = 0;

// A smashed stack: end at once, in the way the system's crash reporting
// knows (an overrun of a stack buffer), running nothing of the process.
__attribute__((noreturn)) void __stack_chk_fail(void) {
  TerminateProcess(GetCurrentProcess(), 0xC0000409 /* STATUS_STACK_BUFFER_OVERRUN */);
  for (;;) {
  }
}
__attribute__((noreturn)) void __stack_chk_fail_local(void) { __stack_chk_fail(); }
// A checked copy (memcpy and its kind under fortification) would overrun.
__attribute__((noreturn)) void __chk_fail(void) { __stack_chk_fail(); }

}  // extern "C"

namespace {

// Not protected itself: the canary changes under it.
__attribute__((constructor, no_stack_protector)) void SeedStackGuard() {
  uintptr_t value = 0;
  if (!RtlGenRandom(&value, sizeof value) || value == 0) {
    // No random source: a canary with a zero, a line feed and 0xff, which
    // string copies cannot write past.
    value = static_cast<uintptr_t>(0xff0a0000u);
  }
  __stack_chk_guard = value;
}

}  // namespace
