// The four front-end hooks of the runtime, empty in this system, and the unset safe point.
#include "runtime/hooks.h"

int Wz_int_how_much_BigNum_I() {
  return 0;
}
void Wz_int_how_much_GC() {}
void Wz_int_close_all_bus() {}
void Wz_int_switch_buffer(FILE*, Boolean, Boolean) {}

void (*wz_safe_point)() = nullptr;
