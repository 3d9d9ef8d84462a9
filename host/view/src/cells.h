// cells.h - what the browser and the table view share: a field's value of
// a record buffer as the text a cell shows (at most CVVIEW_CELL_MAX bytes).
#pragma once

#include "cvview.h"

#include <string>

std::string CvViewCellText(ENGCUR cur, const FLDDESC &f, const void *buf);
