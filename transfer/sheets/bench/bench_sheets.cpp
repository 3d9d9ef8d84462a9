// Export and import of a 65,000-record table in each worksheet format.
// The formats hold at most 16,384 (XLS) and 8,192 (DOS worksheets) rows, so
// the export writes that many and the import reads them back; the record
// count is what a user hands over. With --write-dir DIR the files are also
// written there, for compare_ssconvert.sh to time another reader on them.
#include "cvsheets/sheet_table.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace cvsheets;

namespace {

constexpr size_t kRecords = 65000;

const MemTable &Table() {
  static MemTable t = [] {
    MemTable m;
    m.fields = {{"Name", kFldText, 0},  {"Menge", kFldShort, 0},   {"Preis", kFldFloat, kSubMoney},
                {"Datum", kFldDate, 0}, {"Gewicht", kFldFloat, 0}, {"Lager", kFldLong, 0}};
    m.records.reserve(kRecords);
    for (size_t i = 0; i < kRecords; ++i)
      m.records.push_back({ExportValue::Text("Artikel " + std::to_string(i)),
                           ExportValue::Int(int64_t(i % 30000)), ExportValue::Num(double(i) * 0.25),
                           ExportValue::Int(kDayOffset + 30000 + int64_t(i % 9000)),
                           ExportValue::Num(1.0 / double(i + 1)), ExportValue::Int(int64_t(i) * 7)});
    return m;
  }();
  return t;
}

struct Format {
  const char *name;
  bool xls;
  SheetType type;
};
const Format kFormats[] = {
    {"xls", true, SheetType::XLS},  {"wks", false, SheetType::WKS}, {"wk1", false, SheetType::WK1},
    {"wkt", false, SheetType::WKT}, {"wt1", false, SheetType::WT1},
};

std::vector<uint8_t> Export(const Format &f) {
  std::vector<uint8_t> out;
  if (f.xls)
    ExportXlsTable(Table(), true, 256, out);
  else
    ExportSheetTable(Table(), f.type, true, out);
  return out;
}

void BM_Export(benchmark::State &state) {
  const Format &f = kFormats[state.range(0)];
  state.SetLabel(f.name);
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out = Export(f);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["records"] = double(kRecords);
}

void BM_Import(benchmark::State &state) {
  const Format &f = kFormats[state.range(0)];
  state.SetLabel(f.name);
  std::vector<uint8_t> file = Export(f);
  size_t rows = 0;
  for (auto _ : state) {
    ImportedTable t;
    uint16_t rc = f.xls ? ImportXlsTable(file, "", "", true, TableKind::Native, t)
                        : ImportSheetTable(file, f.type, "", "", true, TableKind::Native, t);
    if (rc) state.SkipWithError("import failed");
    rows = t.records.size();
    benchmark::DoNotOptimize(t.records.data());
  }
  state.counters["rows"] = double(rows);
}

BENCHMARK(BM_Export)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--write-dir") == 0) {
      std::string dir = argv[i + 1];
      for (const Format &f : kFormats) WriteWholeFile(dir + "/bench." + f.name, Export(f));
      for (int j = i; j + 2 < argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
