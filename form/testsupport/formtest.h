// formtest.h - what the forms engine's tests share: a fixture that
// registers the classes and makes documents (a running one too) and
// objects, a temporary folder, memory streams, test classes derived from
// FormObj, and a method hook that records the actions raised.
#pragma once

#include "cvwform.h"
#include "fmclasses.h"
#include "fmevents.h"
#include "fmflags.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"
#include "fmsheets.h"

#include <srv.h>

#include <cvtest/files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace formtest {

using Bytes = std::vector<uint8_t>;

// A folder of its own for a test, removed afterwards.
class TempDir : public cvtest::TempDir {
 public:
  TempDir() : cvtest::TempDir("cvform") {}
};

// The bytes written to a memory stream by fn(stream).
template <class F> Bytes written(F &&fn) {
  SRVSTREAM *st = nullptr;
  SrvStreamOpenMemory(&st, nullptr, 0, SRVSTREAM_WRITE);
  fn(st);
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(st, &data, &size);
  Bytes b(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  SrvStreamClose(st);
  return b;
}

// A record of the stream framing: tag, length with the header, data.
inline Bytes record(uint16_t tag, const Bytes &data) {
  Bytes b = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(data.size() + 4), uint8_t((data.size() + 4) >> 8)};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
inline Bytes words(std::initializer_list<uint16_t> ws) {
  Bytes b;
  for (uint16_t w : ws) b.push_back(uint8_t(w)), b.push_back(uint8_t(w >> 8));
  return b;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes &p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// The codes of the errors the runtime shows while it lives, in order; the
// previous error display comes back at its end.
class PostedErrors {
 public:
  PostedErrors() : old_(SrvSetErrorDisplay(record, this)) {}
  ~PostedErrors() { SrvSetErrorDisplay(old_.display, old_.user); }
  PostedErrors(const PostedErrors &) = delete;
  PostedErrors &operator=(const PostedErrors &) = delete;
  std::vector<uint16_t> codes;

 private:
  static uint16_t record(void *user, SRVERRCTX *, uint16_t code, uint16_t, const char *, uint16_t) {
    static_cast<PostedErrors *>(user)->codes.push_back(code);
    return 1;
  }
  SRVERRDISPLAYHOOK old_;
};

// A class that adds nothing to FormObj ("Plain"), for the tests of
// FormObj's own slots and of the services every object gets: they must
// not see what a concrete class (a Box's frame, say) adds. Registered in
// the current registry on first use after a reset.
inline OBJCLASS *plainClass() {
  static OBJCLASS plain = [] {
    OBJCLASS c{};
    c.name = "Plain";
    c.id = 61;
    c.parent = &FormObjClass;
    c.instanceSize = FormObjClass.instanceSize;
    c.classSize = RS2_OBJECT_CLASS_SIZE;
    c.flags = 0x0801;
    c.curVersion = c.oldestRead = c.oldestReader = 1;
    return c;
  }();
  if (!Rs2IsClassRegistered(&plain)) Rs2RegisterClass(&plain, "Plain");
  return &plain;
}

// Documents and objects with the classes registered, freed afterwards.
class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Rs2ResetRegistry();
    FMresetRegistration();
    ASSERT_EQ(REGISTERFORMOBJECTS(0), 1);
    session_ = SrvSessionNew();
  }
  void TearDown() override {
    for (void *d : docs_) Rs2DestroyObject(d);
    docs_.clear();
    FMfreeSheetRegistry(SrvDefaultSession());
    SrvSessionFree(session_);
    EXPECT_EQ(Rs2LiveObjectCount(), 0u);
  }
  FORMMGR *makeDoc(OBJCLASS *cls = &FormClass) {
    FMCREATEINFO info{0, session_, 0};
    auto *d = FMdoc(Rs2CreateObjectEx(cls, &info, 0, 0));
    if (d) docs_.push_back(d);
    return d;
  }
  // A document of the data-mode class out of design mode, its code
  // attached and its language events on: where object methods run.
  FORMMGR *runningDoc() {
    FORMMGR *d = makeDoc(&FormDataClass);
    d->docFlags &= ~DF_DESIGNMODE;
    d->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS;
    return d;
  }
  void forget(void *d) { docs_.erase(std::remove(docs_.begin(), docs_.end(), d), docs_.end()); }
  // An object of the class at (l, t) of size (w, h) inside container.
  FORMOBJ *add(void *container, OBJCLASS *cls, int32_t l, int32_t t, int32_t w, int32_t h) {
    auto *o = FMobj(Rs2CreateObject(nullptr, cls));
    RS2RECT r{l, t, l + w, t + h};
    Rs2SetObjectRect(o, &r);
    if (container) { EXPECT_EQ(Rs2InsertChild(container, o, nullptr), 0); }
    return o;
  }
  static void setName(void *o, const char *name) {
    Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, FOP_NAME, 0, const_cast<char *>(name));
  }
  SRVSESSION *session_ = nullptr;
  std::vector<void *> docs_;
};

template <class F> RS2PROC slotOf(F f) { return reinterpret_cast<RS2PROC>(f); }

// An action raised on an object: its target and its code.
struct RaisedAction {
  void *target;
  uint16_t action;
};
// The actions raised while recordActions is the object system's method
// hook (Rs2SetMethodHook), each as it is first delivered (not again as it
// is passed up the containers). The hook leaves every action to its
// built-in behaviour.
inline std::vector<RaisedAction> &actionsRaised() {
  static std::vector<RaisedAction> raised;
  return raised;
}
inline int recordActions(void *, uint16_t eventId, EVENTPACKET *p, uint32_t *) {
  if (eventId == JOVEV_ACTION && !(p->flags & EPF_FORWARDED))
    actionsRaised().push_back({p->target, p->u.action.code});
  return 0;
}

} // namespace formtest
