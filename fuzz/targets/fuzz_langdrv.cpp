/*
 * fuzz_langdrv.cpp - the language-driver file reader on any bytes: the
 * input is written as a driver file, its header is read, the object is
 * loaded with every table, and its character, case, conversion and
 * comparison functions run over all 256 characters and a few texts.
 */
#include <kld01.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Scratch {
  std::string dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "cvfuzz_ld_XXXXXX").string();
    if (::mkdtemp(t.data())) dir = t;
    LDINIT(1, 1);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const Scratch scratch;
  const std::string path = scratch.dir + "/FUZZ.LD";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  uint8_t header[LD_HEADER_SIZE] = {};
  LDREADOBJINFO(header, path.c_str());
  LdObject *obj = nullptr;
  uint8_t flags = 0xFF;
  if (LDLOADOBJ(&obj, path.c_str(), &flags) != 0 || !obj) return 0;
  for (uint16_t table = 0; table < LD_TABLE_COUNT; ++table) LDLOADOBJTABLE(obj, table);
  for (uint16_t ch = 0; ch < 256; ++ch) {
    LDCHARTOUPPER(obj, ch);
    LDCHARTOLOWER(obj, ch);
    LDCHARTOSOUNDEX(obj, ch);
    LDCHARTOLICS(obj, ch);
    LDLICSTOCHAR(obj, ch);
    LDCHARTOBASE(obj, ch);
    LDCHARTOPRIM(obj, ch);
    LDCHARTOALT(obj, ch);
    LDGETCHARDEFINITION(obj, ch);
  }
  char all[256];
  for (int i = 0; i < 255; ++i) all[i] = char(i + 1);
  all[255] = 0;
  const char *texts[] = {"", "Müller", "MUELLER", "straße", all};
  for (const char *a : texts)
    for (const char *b : texts) {
      LDSTRCMP_(obj, a, b);
      LDSTRCMPI_(obj, a, b);
      LDSTRCOLL_(obj, a, b);
      LDSTRCOLLI_(obj, a, b);
      LDSTRNCOLL_(obj, a, b, 3);
    }
  char buf[256];
  std::memcpy(buf, all, sizeof buf);
  LDSTRTOUPPER(obj, buf);
  LDSTRTOLOWER(obj, buf);
  LDSTRTOPRIM(obj, buf);
  LDSTRTOALT(obj, buf);
  LDUNLOADOBJ(&obj);
  return 0;
}
