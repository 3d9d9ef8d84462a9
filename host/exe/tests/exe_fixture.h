// The executor tests' small world: a document class and an object class of
// the object system with an event table whose built-in handlers record
// that they ran, a document with two named fields, and a host whose
// routines keep field values in a map and record messages and actions.
#pragma once

#include "exe_lang.h"

#include <rs2.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace exetest {

// Builds a complete small form for each test and takes it down again. SetUp registers two classes
// with one shared event table, creates a document with two children and installs the host
// routines; a test then sets method texts, calls attach and sends events with dispatch. Handlers
// and host routines are plain functions, so they reach the running test's Log through g_log, which
// is valid only between SetUp and TearDown.
struct Obj {
  RS2OBJECT head;
};

// What the built-in handlers and host routines saw, in order.
struct Log {
  std::vector<std::string> calls;
  std::map<std::string, std::string> fields; // field name -> text value
  // Zero leaves the packet's result as it was; any other value is both stored there and returned
  // by the handler.
  uint32_t builtinAnswer = 0;
};
inline Log *g_log = nullptr;

inline uint32_t builtin(void *object, EVENTPACKET *packet) {
  g_log->calls.push_back(std::string("builtin ") + Rs2GetObjectName(object) + " " +
                         std::to_string(packet->eventId));
  if (g_log->builtinAnswer) packet->result = g_log->builtinAnswer;
  return g_log->builtinAnswer;
}

// The value handed out points into the map's string, so it holds only until that field is set
// again. A qualified name is looked up as "table.name".
inline uint16_t hostGet(void *, void *, void *, const char *table, const char *name, EXEVALUE *out) {
  std::string key = table ? std::string(table) + "." + name : name;
  auto it = g_log->fields.find(key);
  if (it == g_log->fields.end()) return EXEERR_UNKNOWNNAME;
  *out = EXEVALUE{EXEVT_TEXT, 0, 0, it->second.c_str(), uint32_t(it->second.size())};
  return 0;
}
// Numbers get at most six significant digits and a decimal point here, so 2.5 becomes "2.5",
// unlike the language's own "2,5".
inline std::string textOf(const EXEVALUE &v) {
  if (v.type == EXEVT_TEXT) return std::string(v.text, v.length);
  char b[64];
  std::snprintf(b, sizeof b, "%g", v.number);
  return b;
}
// Only fields the test has put into the map can be set; an unknown name is refused and leaves no
// entry in calls.
inline uint16_t hostSet(void *, void *, void *, const char *table, const char *name, const EXEVALUE *v) {
  std::string key = table ? std::string(table) + "." + name : name;
  if (!g_log->fields.count(key)) return EXEERR_UNKNOWNNAME;
  g_log->fields[key] = textOf(*v);
  g_log->calls.push_back("set " + key + "=" + g_log->fields[key]);
  return 0;
}
// An empty caption adds nothing, so the entry reads "message fertig" without a separator.
inline uint16_t hostMessage(void *, void *, const char *text, const char *caption) {
  g_log->calls.push_back(std::string("message ") + text + (*caption ? std::string(" | ") + caption : ""));
  return 0;
}
inline uint16_t hostActionCode(void *, const char *name, uint16_t *code) {
  if (std::string(name) == "NEXT_FIELD") return *code = 2816, 0;
  return EXEERR_UNKNOWNNAME;
}
inline uint32_t hostAction(void *, void *, void *target, uint16_t code) {
  g_log->calls.push_back("action " + std::to_string(code) +
                         (target ? std::string(" ") + Rs2GetObjectName(target) : ""));
  return 0;
}

class World : public ::testing::Test {
 public:
  void SetUp() override {
    // The class records are members of the fixture and new for each test, so the registry is
    // emptied before they are registered.
    Rs2ResetRegistry();
    g_log = &log;
    docClass = make("ExeDoc", 0x7E01, Rs2DocumentBaseClass(), RS2_DOCUMENT_CLASS_SIZE);
    objClass = make("ExeObj", 0x7E02, Rs2ObjectBaseClass(), RS2_OBJECT_CLASS_SIZE);
    ASSERT_EQ(Rs2RegisterClass(&docClass, "Dok"), 0);
    ASSERT_EQ(Rs2RegisterClass(&objClass, "Obj"), 0);
    // Ids 0 to 30 give 31 entries. The table must be full before its address is handed over, since
    // push_back can move the storage.
    for (uint16_t id = 0; id <= 30; ++id) table.push_back({id, 2, builtin, 1});
    Rs2RegisterEventTable(&docClass, table.data(), uint16_t(table.size()));
    Rs2RegisterEventTable(&objClass, table.data(), uint16_t(table.size()));
    doc = Rs2CreateObject(nullptr, &docClass);
    Rs2SetObjectName(doc, "Formular1");
    field = addObject("Name");
    other = addObject("Ort");
    // Routines not assigned below stay null.
    EXEHOSTCALLS h{};
    h.getField = hostGet;
    h.setField = hostSet;
    h.message = hostMessage;
    h.actionCode = hostActionCode;
    h.raiseAction = hostAction;
    ExeSetHostCalls(&h);
  }
  void TearDown() override {
    ExeDetachDocument(doc);
    Rs2DestroyObject(doc);
    ExeSetHostCalls(nullptr);
    // Objects a test creates outside the document's tree must be destroyed by the test itself, or
    // this count is not zero.
    EXPECT_EQ(Rs2LiveObjectCount(), 0u);
    g_log = nullptr;
  }
  static OBJCLASS make(const char *name, uint16_t id, OBJCLASS *parent, uint16_t size) {
    OBJCLASS c{};
    c.name = name;
    c.id = id;
    c.parent = parent;
    c.instanceSize = sizeof(Obj);
    c.classSize = size;
    return c;
  }
  // The document takes the object into its tree, so destroying the document in TearDown covers it.
  void *addObject(const char *name) {
    void *o = Rs2CreateObject(nullptr, &objClass);
    Rs2SetObjectName(o, name);
    Rs2InsertChild(doc, o, nullptr);
    return o;
  }
  // Compiles and attaches the document's methods; fails the test on an error.
  void attach() {
    EXEERROR err{};
    // A failed ASSERT leaves only this function; the calling test runs on and is marked as failed.
    ASSERT_EQ(ExeCompileAndAttach(doc, &err), 0) << err.message;
  }
  // The target is set after the packet is initialised, so that the initialising cannot overwrite
  // it. The packet belongs to the caller, who can read its result afterwards.
  uint32_t dispatch(void *receiver, uint16_t ev, void *target, EVENTPACKET *p) {
    Rs2InitEventPacket(p);
    p->target = target;
    return Rs2DispatchEvent(receiver, ev, p);
  }

  Log log;
  OBJCLASS docClass, objClass;
  std::vector<EVENTDESC> table;
  void *doc = nullptr, *field = nullptr, *other = nullptr;
};

} // namespace exetest
