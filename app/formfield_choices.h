// formfield_choices.h - the choices of list-style fields that `cvhost form
// add --class field` adds (--choices, --choices-from).
#pragma once

#include <cvhost/command.h>

#include <cstdint>
#include <string>

// Whether the line names choices.
bool cvFieldTakesChoices(const CvArgs &args);
// CV_EXIT_OK, or a usage error for choices the display type cannot take.
int cvCheckFieldChoices(CvHost &host, const CvArgs &args, uint16_t display);
// Gives the field's List the choices of the line: 0 or the error.
uint16_t cvApplyFieldChoices(const CvArgs &args, void *field);
// What form show prints of a List: its form, item count, selected row and items.
void cvPrintListProperties(CvHost &host, void *o, const std::string &pad);
