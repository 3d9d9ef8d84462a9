// rs2report.h - the report-run node services of the object system: the
// position of a report run's data walk, kept per output document.
//
// The forms engine walks a report's data (its master table link and the
// links under it: the "nodes") through these services. The engine work
// itself (moving engine cursors over the report's sorted answer, reading
// field values, bookmarks) is done by the data source the forms engine
// registers for the document (RS2RUNSOURCE); the services keep what a run
// needs beside it: the source, the node that drives the band walk, and one
// bookmark per page start, so that any page already laid out restarts from
// its own position without walking the data again. A run of any size holds
// only those bookmarks (a few bytes per page).
//
// Results: 0, RS2RUN_END (no further record, or no first record),
// RS2RUN_NORUN (no prepared run for the document), SRVERR_NOMEM, or the
// source's own error.
#pragma once

#include <cstdint>

enum : uint16_t {
  RS2RUN_END = 0x2202,   // the engine's end of table
  RS2RUN_NORUN = 0x8102, // no prepared run (SRVERR_FAILED)
  RS2RUN_BOOKMARK_MAX = 256,
};
enum : int16_t { RS2MOVE_FIRST = 0, RS2MOVE_NEXT = 1, RS2MOVE_PRIOR = -1, RS2MOVE_FETCH = 2 };

// What the forms engine offers for one run. Every callback gets ctx first.
struct RS2RUNSOURCE {
  void *ctx;
  // Moves the node (RS2MOVE_*) and reads its record: 0, RS2RUN_END or an error.
  uint16_t (*move)(void *ctx, void *node, int16_t how);
  // The node's break level: how many band levels the walk passes outward
  // after the current record (0: the next record continues the innermost
  // group; groups + 1 at the end of the data).
  uint16_t (*level)(void *ctx, void *node);
  // The node's position as at most RS2RUN_BOOKMARK_MAX bytes (*size in: room, out: used).
  uint16_t (*bookmark)(void *ctx, void *node, uint8_t *out, uint16_t *size);
  // Back to a position: positions and reads the record.
  uint16_t (*seek)(void *ctx, void *node, const uint8_t *bookmark, uint16_t size);
  // A field reference's value in the current records (buffer and blank flag as the forms engine reads them).
  uint16_t (*value)(void *ctx, const void *fieldRef, void *buffer, uint16_t *blank);
  // The current record's number in the answer (1-based) and the answer's record count.
  uint16_t (*recordNumber)(void *ctx, void *node, int32_t *out);
  uint16_t (*recordCount)(void *ctx, void *node, int32_t *out);
  // Called once when the run is prepared and when it ends (either may be null).
  uint16_t (*prepare)(void *ctx);
  void (*end)(void *ctx);
};

extern "C" {
// Registers the data source of the document's next run (null: none).
uint16_t Rs2SetReportSource(void *document, const RS2RUNSOURCE *source, void *master);
uint16_t Rs2PrepareReportRun(void *document);
void Rs2EndReportRun(void *document);
// Node moves; each read the node's record and, for the driving node, its break level follows.
uint16_t Rs2NodeFirstRecord(void *document, void *node);
uint16_t Rs2NodeNextRecord(void *document, void *node);
uint16_t Rs2NodePriorRecord(void *document, void *node);
uint16_t Rs2NodeFetchRecord(void *document, void *node);
// The node's break level after its current record.
uint16_t Rs2NodeAtEnd(void *document, void *node);
// A query node of a region: to its first record / the next one.
uint16_t Rs2QueryNodeSeek(void *document, void *node);
uint16_t Rs2QueryNodeNext(void *document, void *node);
// The position at the start of the page (index from 0) again; page 0 is the first record.
uint16_t Rs2RepeatGroupHeader(void *document, int32_t page);
// The end of filling page index: the position now is the start of page index + 1.
uint16_t Rs2BeginPageFill(void *document, int32_t page);
// A header replay at a page top: positions the data for a header bands above the record band.
uint16_t Rs2PageFillStep(void *document, int16_t bands, int16_t direction);
void Rs2PageFillEnd(void *document);
// Field values of the current records.
uint16_t Rs2GetFieldRefValue(void *document, const void *fieldRef, void *buffer, uint16_t *blank);
uint16_t Rs2AnswerFieldValue(void *document, void *node, int32_t *recordNumber);
uint16_t Rs2AnswerFieldText(void *document, void *node, char *text, uint16_t size);
// Destroys every child object of the document (the pages of an output document).
void Rs2ClearChildObjects(void *document);
// Page starts the run keeps (tests and benchmarks).
int32_t Rs2ReportRunPages(void *document);
}
