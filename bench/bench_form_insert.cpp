// bench_form_insert: inserting records through the forms engine's record
// layer into a native table, against the engine's own inserts.
//
// A document in data mode has one table link on a native table KUNDEN
// (a 32-bit key, two texts) with its coedit and refresh layers, as a form
// shows it.  Each pair inserts KAVRO_BENCH_FORM_ROWS records (default
// 2,500) at the end of the key order, one committed record at a time:
//   FormInsert   FMADDRECORD, three FMFIELDPUTs, FMendRecordEdit (what a
//                form's fill does per row: a pending insert in the coedit
//                layer, posted through the engine)
//   EngineInsert EngBlankRecord, three EngPutFieldValues, EngInsertRecord on
//                a plain shared cursor of the same table (each insert is its
//                own commit, as each post of the form is)
// The counter per_row is the time of one record (in seconds).  Nothing fails.
#include <benchmark/benchmark.h>

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmflags.h"
#include "fmneighbours.h"
// after fmneighbours.h, which declares FMupdateExtent first
#include "fmdatamode.h"
#include "fmrecord.h"
#include "fmsheets.h"
#include "tablelink.h"

#include <benchtables.h>
#include <engbind.h>
#include <rs2.h>
#include <srv.h>

#include <cstdio>
#include <string>

namespace {

int rows() { return benchtables::rowsFromEnv("KAVRO_BENCH_FORM_ROWS", 2500); }

// A working folder with KUNDEN made anew for each run.
struct Folder : benchtables::BenchFolder {
  Folder() : BenchFolder("cv_bench_form") {}
  void makeTable() {
    create({"KUNDEN",
            ENG_DRV_NATIVE,
            {{"Kundennr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Ort", ENG_FLD_ZSTRING, 12}},
            {engtest::primaryKey(1)}});
  }
};

std::string nameOf(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "M\xFCller %06d", i);
  return buf;
}

void BM_FormInsert(benchmark::State &state) {
  int n = rows();
  Rs2ResetRegistry();
  FMresetRegistration();
  if (REGISTERFORMOBJECTS(0) != 1) std::abort();
  SRVSESSION *session = SrvSessionNew();
  for (auto _ : state) {
    state.PauseTiming();
    Folder folder;
    folder.makeTable();
    SrvSetWorkingDirectory(session, folder.dir.c_str());
    FMCREATEINFO info{0, session, 0};
    auto *doc = static_cast<FORMMGR *>(Rs2CreateObjectEx(&FormClass, &info, 0, 0));
    doc->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
    doc->runModeFlags |= RMF_TABLESOPENED; // the tables open for data
    doc->runFlags |= RF_EDITMODE;
    TABLELINK *k = FMCREATETABLELINK(session, "KUNDEN");
    k->linkFlags |= TL_PRIMARY;
    doc->dataModel = k;
    FMSETTABLESESSION(doc, k);
    if (FMOPENALLTABLES(doc) || FMFIRSTRECORD(k) > ENGERR_EOF) std::abort();
    state.ResumeTiming();
    for (int i = 1; i <= n; ++i) {
      int32_t key = i;
      std::string name = nameOf(i);
      if (FMADDRECORD(doc, k) || FMFIELDPUT(k, 1, &key) || FMFIELDPUT(k, 2, name.c_str()) ||
          FMFIELDPUT(k, 3, "K\xF6ln") || FMendRecordEdit(doc, k, 0)) {
        state.SkipWithError("a record was refused");
        break;
      }
    }
    state.PauseTiming();
    FMfreeDataModel(doc);
    Rs2DestroyObject(doc);
    state.ResumeTiming();
  }
  FMfreeSheetRegistry(SrvDefaultSession());
  SrvSessionFree(session);
  state.counters["per_row"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_EngineInsert(benchmark::State &state) {
  int n = rows();
  for (auto _ : state) {
    state.PauseTiming();
    Folder folder;
    folder.makeTable();
    ENGCUR c = nullptr;
    if (EngOpenTable(folder.db, "KUNDEN", nullptr, nullptr, nullptr, 0, ENG_OPEN_READWRITE, ENG_SHARE_SHARED,
                     ENG_XLT_FIELD, 0, nullptr, &c))
      std::abort();
    CURPROPS p{};
    EngGetCurProps(c, &p);
    std::string buf(p.recordSize, '\0');
    state.ResumeTiming();
    for (int i = 1; i <= n; ++i) {
      int32_t key = i;
      std::string name = nameOf(i);
      EngBlankRecord(c, buf.data());
      if (EngPutFieldValue(c, 1, buf.data(), &key) || EngPutFieldValue(c, 2, buf.data(), name.c_str()) ||
          EngPutFieldValue(c, 3, buf.data(), "K\xF6ln") || EngInsertRecord(c, 0, buf.data())) {
        state.SkipWithError("a record was refused");
        break;
      }
    }
    state.PauseTiming();
    EngCloseCursor(&c);
    state.ResumeTiming();
  }
  state.counters["per_row"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
