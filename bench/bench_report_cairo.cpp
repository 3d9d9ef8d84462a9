// The plain program a report print is compared with (bench/report_pdf.sh):
// cairo writing the same lines to a PDF, as many per page as the default
// report places (15 records of 1,282 twips on a US Letter page), one text
// line per record with its number and name, no layout and no data source.
// Argument: the number of records. The PDF goes to /tmp and is removed.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPerPage = 15;
constexpr double kPageW = 612, kPageH = 792, kLine = 1282 / 20.0; // points

void writePdf(const std::string &path, long records) {
  cairo_surface_t *pdf = cairo_pdf_surface_create(path.c_str(), kPageW, kPageH);
  cairo_t *cr = cairo_create(pdf);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  char line[64];
  for (long i = 1; i <= records; ++i) {
    int row = int((i - 1) % kPerPage);
    std::snprintf(line, sizeof line, "%ld    Kunde%05ld", i, i);
    cairo_move_to(cr, 36, 36 + kLine * (row + 1));
    cairo_show_text(cr, line);
    if (row == kPerPage - 1 || i == records) cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  cairo_surface_destroy(pdf);
}

void BM_CairoPdfLines(benchmark::State &state) {
  std::string path = "/tmp/bench_report_cairo_" + std::to_string(::getpid()) + ".pdf";
  for (auto _ : state) writePdf(path, state.range(0));
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CairoPdfLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
