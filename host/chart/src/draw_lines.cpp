// Lines, areas and XY points (filled in by the next steps).
#include "internal.h"

namespace cvchart {

void drawLines(const Ctx &) {}
void drawXY(const Ctx &) {}

} // namespace cvchart
