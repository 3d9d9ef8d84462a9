// cvhost form render: a document's design window saved as a PNG, its size
// following the zoom; a missing file and a wrong zoom are refused.
#include "cli_fixture.h"

#include <cstdint>
#include <fstream>

namespace {

class FormRenderCli : public CvhostTest {
 protected:
  // Width and height from a PNG's IHDR chunk, {0, 0} when it is no PNG.
  std::pair<uint32_t, uint32_t> pngSize(const std::string &name) {
    std::ifstream in(dir.string() + "/" + name, std::ios::binary);
    std::string b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
      return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
             uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
    };
    return {be(16), be(20)};
  }
};

TEST_F(FormRenderCli, RendersTheDesignWindowAtTheZoom) {
  ASSERT_EQ(run("form new F.fsv --object Box:0,0,5400,1440 --object Box:720,2160,1440,720").code, 0);
  CvhostResult r = run("form render F.fsv --png full.png");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Bild: full.png"), std::string::npos) << r.out;
  auto full = pngSize("full.png");
  // (5400 + 360) x (2880 + 360) twips at 96 pixels per inch.
  EXPECT_EQ(full.first, 384u);
  EXPECT_EQ(full.second, 216u);
  ASSERT_EQ(run("form render F.fsv --png double.png --zoom 200").code, 0);
  auto twice = pngSize("double.png");
  EXPECT_EQ(twice.first, 2 * full.first);
  EXPECT_EQ(twice.second, 2 * full.second);
}

TEST_F(FormRenderCli, MissingFileAndWrongZoomAreRefused) {
  CvhostResult missing = run("form render Fehlt.fsv --png x.png");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("Fehlt.fsv kann nicht gefunden werden."), std::string::npos) << missing.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
  ASSERT_EQ(run("form new F.fsv").code, 0);
  EXPECT_EQ(run("form render F.fsv --png x.png --zoom 30").code, 2);
  EXPECT_EQ(run("form render F.fsv").code, 2) << "--png is required";
}

} // namespace
