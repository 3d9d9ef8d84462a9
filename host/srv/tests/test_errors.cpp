// Error contexts: frames nest and only the outermost end shows; severity 0
// is kept but never shown; texts come from the provider of the code's owner
// byte; a code without text is shown with a generic text and its code.
#include <srv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Shown {
  uint16_t code;
  uint16_t severity;
  std::string text;
  uint16_t mode;
};

struct Recorder {
  std::vector<Shown> shown;
  uint16_t answer = 1;
};

uint16_t record(void *user, SRVERRCTX *, uint16_t code, uint16_t severity, const char *text, uint16_t mode) {
  auto *r = static_cast<Recorder *>(user);
  r->shown.push_back({code, severity, text ? text : "", mode});
  return r->answer;
}

// A fake module string table for the provider tests.
HINSTANCE const kModule = reinterpret_cast<HINSTANCE>(0x4711);
std::map<unsigned, std::string> g_strings = {
    {1032, "Kreuztabelle besitzt keine Definitionstabelle."},
    {0x8F08, "Datei konnte nicht geöffnet werden."},
};

int loader(HINSTANCE instance, unsigned id, char *buf, int size) {
  if (instance != kModule) return 0;
  auto it = g_strings.find(id);
  if (it == g_strings.end()) return 0;
  int n = int(it->second.size()) < size - 1 ? int(it->second.size()) : size - 1;
  std::memcpy(buf, it->second.data(), size_t(n));
  buf[n] = 0;
  return n;
}

// Provider of owner 0x84 in the manner of the forms engine: codes
// 0x8400..0x846E are strings 1000 + n.
uint16_t formsProvider(ErrorTextRequest *r) {
  if (r->code < 0x8400 || r->code > 0x846E) return SRVERR_FAILED;
  r->stringId = uint16_t(r->code - 0x8400 + 1000);
  r->instance = kModule;
  r->reserved = 0;
  return 0;
}

// Provider of owner 0x8F: the code is its own string id.
uint16_t transferProvider(ErrorTextRequest *r) {
  unsigned low = r->code & 0xFF;
  if (low < 1 || low > 0x41) return SRVERR_FAILED;
  r->stringId = r->code;
  r->instance = kModule;
  return 0;
}

class SrvErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = SrvSessionNew();
    old = SrvSetErrorDisplay(record, &rec);
    SrvSetStringLoader(loader);
    SrvRegisterErrorTexts(ctx, 0x84, formsProvider);
    SrvRegisterErrorTexts(ctx, 0x8F, transferProvider);
  }
  void TearDown() override {
    SrvSetErrorDisplay(old.display, old.user);
    SrvRegisterErrorTexts(nullptr, 0x84, nullptr);
    SrvRegisterErrorTexts(nullptr, 0x8F, nullptr);
    SrvSessionFree(ctx);
  }
  SRVSESSION *ctx = nullptr;
  Recorder rec;
  SRVERRDISPLAYHOOK old{};
};

} // namespace

TEST_F(SrvErrors, OnlyTheOutermostEndShows) {
  ASSERT_EQ(SrvErrorBegin(ctx), SRV_OK);
  ASSERT_EQ(SrvErrorBegin(ctx), SRV_OK);
  SrvErrorPost(ctx, 0x8F08, 1);
  EXPECT_EQ(SrvErrorDepth(ctx), 2);
  EXPECT_EQ(SrvErrorEnd(ctx), SRV_OK);
  EXPECT_TRUE(rec.shown.empty()) << "inner end must not show";
  uint16_t pending = 0;
  SrvErrorPending(ctx, &pending);
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(SrvErrorEnd(ctx), SRV_OK);
  ASSERT_EQ(rec.shown.size(), 1u);
  EXPECT_EQ(rec.shown[0].code, 0x8F08);
  EXPECT_EQ(rec.shown[0].text, "Datei konnte nicht geöffnet werden.");
  SrvErrorPending(ctx, &pending);
  EXPECT_EQ(pending, 0) << "shown errors are cleared";
}

TEST_F(SrvErrors, EndWithoutAFrameIsRefusedAndKeepsDepthZero) {
  EXPECT_EQ(SrvErrorEnd(ctx), SRVERR_NOFRAME);
  EXPECT_EQ(SrvErrorDepth(ctx), 0);
  SrvErrorBegin(ctx);
  EXPECT_EQ(SrvErrorDepth(ctx), 1);
}

TEST_F(SrvErrors, SeverityZeroIsKeptButNeverShown) {
  SrvErrorBegin(ctx);
  SrvErrorPost(ctx, 0x8427, 0);
  uint16_t code = 0, severity = 9;
  EXPECT_EQ(SrvErrorPeek(ctx, &code, &severity), SRV_OK);
  EXPECT_EQ(code, 0x8427);
  EXPECT_EQ(severity, 0);
  SrvErrorPost(ctx, 0x8420, 1);
  SrvErrorEnd(ctx);
  ASSERT_EQ(rec.shown.size(), 1u);
  EXPECT_EQ(rec.shown[0].code, 0x8420);

  // Explicit show too.
  rec.shown.clear();
  SrvErrorPost(ctx, 0x8427, 0);
  EXPECT_EQ(SrvErrorShow(ctx, 13), 0) << "nothing shown answers 0";
  EXPECT_TRUE(rec.shown.empty());
}

TEST_F(SrvErrors, TextsComeFromTheProviderOfTheOwnerByte) {
  struct Case {
    uint16_t code;
    const char *text; // substring the display must show
  } cases[] = {
      {0x8420, "Kreuztabelle besitzt keine Definitionstabelle."}, // string 1032
      {0x8F08, "Datei konnte nicht geöffnet werden."},
      {0x8101, "Arbeitsspeicher"},     // the runtime's own text
      {0x846F, "Unbekannter Fehler."}, // provider refuses: generic
      {0x8F0A, "Unbekannter Fehler."}, // provider answers, string missing
      {0x8F42, "Unbekannter Fehler."},
      {0x2202, "Unbekannter Fehler."}, // no provider for the owner
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    char buf[256];
    SrvErrorText(c.code, buf, sizeof buf);
    // The loader hands back UTF-8 here; the runtime treats it as bytes.
    EXPECT_NE(std::string(buf).find(c.text), std::string::npos) << buf;
  }
}

TEST_F(SrvErrors, ProviderForAnotherOwnerIsNotAsked) {
  // 0x85 codes have no provider registered in this fixture.
  char buf[128];
  SrvErrorText(0x8501, buf, sizeof buf);
  EXPECT_STREQ(buf, "Unbekannter Fehler.");
  // Registering one for 0x85 does not change the texts of 0x84.
  SrvRegisterErrorTexts(ctx, 0x85, transferProvider);
  SrvErrorText(0x8420, buf, sizeof buf);
  EXPECT_STREQ(buf, "Kreuztabelle besitzt keine Definitionstabelle.");
  SrvRegisterErrorTexts(nullptr, 0x85, nullptr);
}

TEST_F(SrvErrors, DefaultDisplayShowsTextAndCode) {
  SrvSetErrorDisplay(nullptr, nullptr); // back to the default
  testing::internal::CaptureStderr();
  SrvErrorPost(ctx, 0x2202, 1);
  SrvErrorShow(ctx, 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Fehler 0x2202: Unbekannter Fehler.\n");
  SrvSetErrorDisplay(record, &rec);
}

TEST_F(SrvErrors, PostedTextReplacesTheProviderText) {
  SrvErrorPostText(ctx, 0x8412, 1, "Feld Name kann nicht ins Layout eingepaßt werden.");
  EXPECT_EQ(SrvErrorShow(ctx, 5), 1);
  ASSERT_EQ(rec.shown.size(), 1u);
  EXPECT_EQ(rec.shown[0].text, "Feld Name kann nicht ins Layout eingepaßt werden.");
  EXPECT_EQ(rec.shown[0].mode, 5);
}

TEST_F(SrvErrors, ShowAnswersTheDisplaysButtonAndResetDiscards) {
  rec.answer = 2;
  SrvErrorPost(ctx, 0x8420, 1);
  EXPECT_EQ(SrvErrorShow(ctx, 13), 2);
  SrvErrorPost(ctx, 0x8420, 1);
  SrvErrorPost(ctx, 0x8F08, 1);
  SrvErrorReset(ctx);
  uint16_t pending = 7, code = 7;
  SrvErrorPending(ctx, &pending);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(SrvErrorPeek(ctx, &code, nullptr), SRVERR_FAILED);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rec.shown.size(), 1u);
}

TEST_F(SrvErrors, ContextsAreSeparate) {
  SRVSESSION *other = SrvSessionNew();
  SrvErrorBegin(ctx);
  SrvErrorPost(other, 0x8420, 1);
  SrvErrorEnd(ctx);
  EXPECT_TRUE(rec.shown.empty());
  uint16_t pending = 0;
  SrvErrorPending(other, &pending);
  EXPECT_EQ(pending, 1);
  SrvSessionFree(other);
}

TEST_F(SrvErrors, FirstPostedIsPeekedAndAllAreShownInOrder) {
  SrvErrorBegin(ctx);
  SrvErrorPost(ctx, 0x2728, 1);
  SrvErrorPost(ctx, 0x8F12, 1);
  SrvErrorPost(ctx, 0, 1); // ignored
  uint16_t code = 0;
  SrvErrorPeek(ctx, &code, nullptr);
  EXPECT_EQ(code, 0x2728);
  SrvErrorEnd(ctx);
  ASSERT_EQ(rec.shown.size(), 2u);
  EXPECT_EQ(rec.shown[0].code, 0x2728);
  EXPECT_EQ(rec.shown[1].code, 0x8F12);
}
