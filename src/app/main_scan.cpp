#include "app/main.h"

namespace quavette {

void Thead::btnScanClick() {}
void Thead::N9Click() {}
void Thead::Timer1Timer() {}

}  // namespace quavette
