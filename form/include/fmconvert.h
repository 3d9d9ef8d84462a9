// fmconvert.h - a form opened as a report and a report opened as a form:
// the conversion builds a document of the other kind, moves the data model
// and the objects over, turns the form's pages into one record band with
// page breaks between them (or the record band's page breaks back into
// pages), adapts the report's margins to the printer and destroys the
// source document. Both run right after a document file is loaded.
//
// Bounds: a form's pages all go into the record band (none is left behind
// and destroyed); a report's page breaks split it into at most
// FMCONVERT_MAX_BREAKS + 1 pages, later page breaks are dropped and what
// lies below them stays on the last page.
//
// Failures answer null and leave the source for the caller to destroy: no
// memory for the target, a report without record band, a form whose first
// page cannot be added (0x8101 posted into the source's error context); a
// band skeleton that cannot be built, or a source whose table opening was
// cancelled (nothing posted). Every failure destroys the partly built target.
#pragma once

#include "fmreport.h"
#include "formobj.h"
#include "tablelink.h"

#include <cstdint>

enum : uint16_t {
  FMCONVERT_MAX_BREAKS = 256,
  FMCONVERT_EDGE = 250,      // twips of each unprintable border without a printer set-up
  FMCONVERT_FIT_BELOW = 100, // twips a fitted record band reaches below its lowest object
  CR_STRING_REPORT = 357,    // "%s aus der Zwischenablage ist in einem Report nicht erlaubt."
  CR_STRING_FORM = 358,      // "%s aus der Zwischenablage ist in einem Formular nicht erlaubt."
};

// Visible to the host program, which opens documents as the other kind
// (the definitions carry the export visibility).
extern "C" {
FORMMGR *FMformToReport(FORMMGR *form);
FORMMGR *FMreportToForm(FORMMGR *report);
// A container reaches `below` twips below its lowest child.
void FMfitContainer(void *container, int32_t below);
}
// Gives every link of the tree (siblings, one-to-one and one-to-many lists) the document.
void FMsetLinkTreeDocument(TABLELINK *link, FORMMGR *document);
// The objects a document of this kind may not hold are reported and destroyed.
void FMapplyClassRestrictions(FORMMGR *document, void *root);
// FMbandKind and FMrecordBand: fmreport.h.
