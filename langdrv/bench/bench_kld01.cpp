// Speed of the language driver's collating compare against ICU's collator
// on the same German strings, and of its code-page conversion against
// iconv on the same bytes.
#include <kld01.h>

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <iconv.h>
#include <string>
#include <vector>

namespace {

// Four benchmarks run in two pairs over the same word list, which mixes umlaut and sharp-s
// spellings with their plain forms. The collation pair compares every word with every word, while
// the conversion pair converts one long text built by repeating the list. Each function prepares
// its strings in the encoding its library needs before the timed loop starts.
const char *const kWords[] = {
    "Apfel",
    "äpfel",
    "Straße",
    "Strasse",
    "Müller",
    "Mueller",
    "Muller",
    "Öl",
    "Ofen",
    "Zucker",
    "Bär",
    "Bar",
    "Bars",
    "Übermut",
    "über",
    "Uhr",
    "Schloß",
    "Schloss",
    "Köln",
    "Koeln",
    "Grüße",
    "Gruesse",
    "Wörterbuch",
    "Worterbuch",
    "Fußgängerübergang",
    "Fussgaengeruebergang",
    "co-op",
    "coop",
    "Kaiserslautern",
    "Kaiser",
    "München",
    "Muenchen",
    "Düsseldorf",
    "Dresden",
    "Änderung",
    "Anderung",
    "zählen",
    "Zahlen",
    "Mädchen",
    "Maedchen",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Four output bytes per input byte plus four leave ample room. iconv lowers ol by what it writes,
// so the difference is the result length: "Öl" is 3 bytes of UTF-8, gets a 16-byte buffer, leaves
// ol at 14 and is cut to 2 bytes of CP437.
std::string recode(const std::string &in, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 4 + 4, '\0');
  char *ip = const_cast<char *>(in.data()), *op = out.data();
  size_t il = in.size(), ol = out.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

struct Driver {
  LdObject *obj = nullptr;
  Driver() {
    LDINIT(1, 1);
    // All bits set asks for every optional table, 5 to 12, which covers both the collation weights
    // and the conversion tables.
    uint8_t flags = 0xFF;
    LDLOADRESOBJ(&obj, "DEUTSCH", &flags, nullptr);
  }
  ~Driver() {
    // The object is released before LDEXIT ends the registration made by LDINIT.
    LDUNLOADOBJ(&obj);
    LDEXIT();
  }
};

void BM_LdCollate(benchmark::State &state) {
  Driver d;
  std::vector<std::string> words;
  for (const char *w : kWords) words.push_back(recode(w, "UTF-8", "CP437"));
  for (auto _ : state) {
    int acc = 0;
    for (size_t i = 0; i < kWordCount; ++i)
      for (size_t j = 0; j < kWordCount; ++j)
        acc += LDSTRCOLLI_(d.obj, words[i].c_str(), words[j].c_str()) < 0;
    benchmark::DoNotOptimize(acc);
  }
  // One iteration counts as 40 * 40 = 1600 compares, including each word against itself.
  state.SetItemsProcessed((int64_t)state.iterations() * kWordCount * kWordCount);
}
BENCHMARK(BM_LdCollate);

void BM_IcuCollate(benchmark::State &state) {
  UErrorCode err = U_ZERO_ERROR;
  UCollator *coll = ucol_open("de", &err);
  std::vector<std::u16string> words;
  for (const char *w : kWords) {
    UChar buf[128];
    int32_t n = 0;
    // The length -1 marks w as zero-terminated, and n receives the number of UTF-16 units without
    // the terminator.
    u_strFromUTF8(buf, 128, &n, w, -1, &err);
    words.emplace_back(reinterpret_cast<const char16_t *>(buf), (size_t)n);
  }
  for (auto _ : state) {
    int acc = 0;
    for (size_t i = 0; i < kWordCount; ++i)
      for (size_t j = 0; j < kWordCount; ++j)
        acc += ucol_strcoll(coll, reinterpret_cast<const UChar *>(words[i].data()), (int32_t)words[i].size(),
                            reinterpret_cast<const UChar *>(words[j].data()),
                            (int32_t)words[j].size()) == UCOL_LESS;
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * kWordCount * kWordCount);
  ucol_close(coll);
}
BENCHMARK(BM_IcuCollate);

std::string sampleText() {
  std::string utf8;
  // The size is checked once per pass over the list, so the text ends slightly above 60000 bytes.
  // CP437 needs no more bytes than UTF-8 here, which keeps the length within the uint16_t that
  // LDSTRNTOALT takes.
  while (utf8.size() < 60000)
    for (const char *w : kWords) (utf8 += w) += ' ';
  return recode(utf8, "UTF-8", "CP437");
}

void BM_LdConvert(benchmark::State &state) {
  Driver d;
  const std::string text = sampleText();
  std::string buf;
  for (auto _ : state) {
    // The conversion overwrites buf, so each iteration starts from a fresh copy. The copy is timed
    // here and in the iconv benchmark alike.
    buf = text;
    benchmark::DoNotOptimize(LDSTRNTOALT(d.obj, buf.data(), (uint16_t)buf.size()));
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_LdConvert);

void BM_IconvConvert(benchmark::State &state) {
  const std::string text = sampleText();
  iconv_t cd = iconv_open("WINDOWS-1252//TRANSLIT", "CP437");
  std::string out(text.size() * 2, '\0');
  std::string buf;
  for (auto _ : state) {
    buf = text;
    // iconv advances these pointers and lowers the counts, so they are set anew for every
    // iteration.
    char *ip = buf.data(), *op = out.data();
    size_t il = buf.size(), ol = out.size();
    // A call without buffers returns the descriptor to its initial state, so one descriptor serves
    // all iterations and opening it stays untimed.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(cd, &ip, &il, &op, &ol));
  }
  iconv_close(cd);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_IconvConvert);

} // namespace

BENCHMARK_MAIN();
