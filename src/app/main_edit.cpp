#include "app/main.h"

namespace quavette {

void Thead::N6Click() {}
void Thead::selectClick() {}
void Thead::renClick() {}
void Thead::CLB1DblClick() {}
void Thead::CLB2DblClick() {}
void Thead::CLB3DblClick() {}
void Thead::CLB3KeyDown(int) {}

}  // namespace quavette
