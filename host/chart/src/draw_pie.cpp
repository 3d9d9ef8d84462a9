// Pies (filled in by the next steps).
#include "internal.h"

namespace cvchart {

void drawPie(const Ctx &) {}

} // namespace cvchart
