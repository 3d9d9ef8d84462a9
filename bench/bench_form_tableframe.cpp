// bench_form_tableframe: what a TableFrame costs over a large native table,
// against one record move of the engine.
//
// A form in data mode shows KAVRO_BENCH_FRAME_ROWS records (default
// 1,000,000; a 32-bit key and a text) in a TableFrame of 20 rows. Each
// step does what the frame's screen needs: the link moves, the values of
// every visible row are read, and the vertical scroll bar asks for its
// thumb (record count and sequence number):
//   FrameFirstScreen  the first record and the 20 rows below it
//   FramePageDown     the next set of 20 rows
//   FrameLastRecord   the last record and the 20 rows above it
//   EngineMove        one EngNextRecord on a plain cursor of the table
// None of them walks the table: the frame's steps cost a small multiple
// of EngineMove (one per row shown), whatever the table's size.
#include <benchmark/benchmark.h>

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmflags.h"
#include "fmneighbours.h"
#include "fmdatamode.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmsheets.h"
#include "fmtableframe.h"
#include "tablelink.h"

#include <benchtables.h>
#include <engbind.h>
#include <rs2.h>
#include <srv.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRowsShown = 20;

int rows() { return benchtables::rowsFromEnv("KAVRO_BENCH_FRAME_ROWS", 1000000); }

struct Data {
  benchtables::BenchFolder folder{"cv_bench_frame"};
  SRVSESSION *session = nullptr;
  FORMMGR *doc = nullptr;
  FORMOBJ *frame = nullptr;
  TABLELINK *link = nullptr;
};

Data &data() {
  static Data *d = [] {
    auto *x = new Data();
    x->folder.create({"BENCH",
                      ENG_DRV_NATIVE,
                      {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}},
                      {engtest::primaryKey(1)}});
    benchtables::sqliteFill(x->folder.path("BENCH.DB"), rows(), 2, [](sqlite3_stmt *ins, int i) {
      char name[24];
      int n = std::snprintf(name, sizeof name, "Name %07d", i);
      sqlite3_bind_int(ins, 2, i);
      sqlite3_bind_blob(ins, 3, name, n + 1, SQLITE_TRANSIENT);
    });
    Rs2ResetRegistry();
    FMresetRegistration();
    if (REGISTERFORMOBJECTS(0) != 1) std::abort();
    x->session = SrvSessionNew();
    SrvSetWorkingDirectory(x->session, x->folder.dir.c_str());
    FMCREATEINFO info{0, x->session, 0};
    x->doc = static_cast<FORMMGR *>(Rs2CreateObjectEx(&FormClass, &info, 0, 0));
    x->link = FMCREATETABLELINK(x->session, "BENCH");
    x->link->linkFlags |= TL_PRIMARY;
    x->doc->dataModel = x->link;
    FMSETTABLESESSION(x->doc, x->link);
    if (FMOPENALLTABLES(x->doc)) std::abort();
    x->frame = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(x->doc, &TableFrameClass));
    RS2RECT r{360, 360, 9000, 360 + 250 + 300 * kRowsShown + 400};
    Rs2SetObjectRect(x->frame, &r);
    Rs2InsertChild(x->doc, x->frame, nullptr);
    if (Rs2Slot<RS2_SETPROP>(&TableFrameClass, FO_setProperty)(x->frame, TFP_TABLE, 0,
                                                               const_cast<char *>("BENCH")))
      std::abort();
    x->doc->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
    x->doc->runModeFlags |= RMF_TABLESOPENED;
    if (TFbuildRows(x->frame)) std::abort();
    return x;
  }();
  return *d;
}

// The values of every row of the frame from the current record on (back: upward), and its thumb.
void readScreen(Data &d, bool back) {
  char text[64];
  for (int i = 0; i < kRowsShown; ++i) {
    int32_t key = 0;
    if (FMFIELDGET(d.link, 1, nullptr, &key, nullptr) || FMFIELDGET(d.link, 2, nullptr, text, nullptr)) break;
    benchmark::DoNotOptimize(key);
    int16_t moved = 0;
    if (i + 1 < kRowsShown && (FMMOVERECORD(d.link, back ? -1 : 1, &moved) || !moved)) break;
  }
  TFSCROLLBAR bar{{0, 0}, 0, 200, 16, 0, 0, 0, 0};
  TFscrollBarInfo(d.frame, &bar);
  benchmark::DoNotOptimize(bar.thumbPos);
}

void BM_FrameFirstScreen(benchmark::State &state) {
  Data &d = data();
  for (auto _ : state) {
    if (FMFIRSTRECORD(d.link) > ENGERR_EOF) state.SkipWithError("no first record");
    readScreen(d, false);
  }
}
BENCHMARK(BM_FrameFirstScreen)->Unit(benchmark::kMicrosecond);

void BM_FramePageDown(benchmark::State &state) {
  Data &d = data();
  FMFIRSTRECORD(d.link);
  for (auto _ : state) {
    int16_t moved = 0;
    if (FMMOVERECORD(d.link, kRowsShown, &moved) || moved < kRowsShown) {
      state.PauseTiming();
      FMFIRSTRECORD(d.link);
      state.ResumeTiming();
    }
    readScreen(d, false);
    FMMOVERECORD(d.link, int16_t(1 - kRowsShown), &moved);
  }
}
BENCHMARK(BM_FramePageDown)->Unit(benchmark::kMicrosecond);

void BM_FrameLastRecord(benchmark::State &state) {
  Data &d = data();
  for (auto _ : state) {
    if (FMLASTRECORD(d.link) > ENGERR_EOF) state.SkipWithError("no last record");
    readScreen(d, true);
  }
}
BENCHMARK(BM_FrameLastRecord)->Unit(benchmark::kMicrosecond);

void BM_EngineMove(benchmark::State &state) {
  Data &d = data();
  ENGCUR c = nullptr;
  if (EngOpenTable(d.folder.db, "BENCH", nullptr, nullptr, nullptr, 0, ENG_OPEN_READWRITE, ENG_SHARE_SHARED,
                   ENG_XLT_FIELD, 0, nullptr, &c))
    std::abort();
  EngMoveToStart(c);
  for (auto _ : state) {
    if (EngNextRecord(c, 0, nullptr, nullptr)) EngMoveToStart(c);
  }
  EngCloseCursor(&c);
}
BENCHMARK(BM_EngineMove)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
