/*
 * fuzz_language.cpp - the executor's readers on any bytes. The first byte
 * chooses: 0 a method text (compiled, attached to a document and run on an
 * event, with no host routines), 1 an expression (compiled with a resolver
 * that binds every name, evaluated whole and per summary group), 2 the
 * code part of a code file (applied to a document of two objects). The
 * rest of the input is the text (up to its first zero byte) or the bytes.
 */
#include <exe.h>
#include <exe_lang.h>
#include <rs2.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

uint16_t bindAll(void *ctx, const EXEOPERANDREF *, uint32_t *id) {
  *id = (*static_cast<uint32_t *>(ctx))++;
  return 0;
}

uint16_t valueOf(void *, uint32_t id, EXEVALUE *out) {
  static const char text[] = "Bonn";
  if (id % 3 == 0)
    *out = {EXEVT_TEXT, 0, 0, text, 4};
  else if (id % 3 == 1)
    *out = {EXEVT_NUMBER, 0, double(id), nullptr, 0};
  else
    *out = {EXEVT_DATE, 0, 739981, nullptr, 0};
  return 0;
}

void *newDocument() {
  void *doc = Rs2CreateObject(nullptr, Rs2DocumentBaseClass());
  for (int i = 0; i < 2 && doc; ++i) {
    void *o = Rs2CreateObject(nullptr, Rs2ObjectBaseClass());
    Rs2SetObjectName(o, i ? "Ort" : "Name");
    Rs2InsertChild(doc, o, nullptr);
  }
  return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 3;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  text = text.c_str(); // up to the first zero byte
  void *doc = newDocument();
  if (!doc) return 0;
  if (mode == 0) {
    if (Rs2SetMethodText(doc, 3, text.c_str()) == 0 && ExeCompileAndAttach(doc, nullptr) == 0) {
      EVENTPACKET p;
      Rs2InitEventPacket(&p);
      p.target = doc;
      Rs2DispatchEvent(doc, 3, &p);
      ExeDetachDocument(doc);
    }
  } else if (mode == 1) {
    uint32_t next = 0;
    EXERESOLVER r{&next, bindAll, valueOf};
    EXEEXPR *e = nullptr;
    if (ExeCompileExpr(text.c_str(), &r, &e, nullptr) == 0) {
      EXEVALUE v;
      ExeEvalExpr(e, &r, &v, nullptr);
      for (uint16_t g = 1; g <= ExeExprGroupCount(e); ++g) ExeEvalExprGroup(e, g, &r, &v, nullptr);
      ExeFreeExpr(e);
    }
  } else {
    ExeApplyMethodTexts(doc, data + 1, size - 1);
  }
  Rs2DestroyObject(doc);
  return 0;
}
