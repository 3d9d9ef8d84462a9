// Shared state of the object system's source files: the registry of classes
// and live instances and the event tables. Single-threaded, like the message
// thread that runs everything.
#pragma once

#include "rs2.h"

#include <srv.h> /* result codes: SRVERR_FAILED, SRVERR_NOMEM */

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The object system's record of one document.
struct RS2DOCREC {
  void *document;  // the document it belongs to
  uint16_t word;   // the document word stored with the document
  char title[128]; // at most 127 characters and the zero
  uint16_t zoom;   // 1024 = 100 %
  int dpiX, dpiY;  // device resolution of the mapped DC, pixels per inch
  uintptr_t dc;    // the mapped DC
  // Drawing for an output device (Rs2PrepareDC): the form point drawn at
  // the device's top-left corner, and the SaveDC level to go back to (0
  // when the DC is not prepared).
  int32_t viewX, viewY; // twips
  int savedDc;
};

// The host's decoder of property-menu commands (display hooks): 0x8102 without one.
extern "C" uint16_t Rs2DecodeHostPropertyCommand(uintptr_t hostWindow, uint16_t command, RS2PROPCOMMAND *out);

namespace rs2 {

// Object flag word: an object (not a document) takes part in hit tests and
// may hold the focus outside design mode; every object has it from its
// creation (a document's 0x0004 means something of its owner's).
constexpr uint16_t kTakesPart = 0x0004;

// One object of a read object tree: its container's number and the head
// fields the object system keeps for it.
struct TreeEntry {
  uint16_t container; // 1-based number of the container, 0 = none
  int32_t left, top, width, height;
  uint16_t objFlags, stateFlags, layoutFlags, classLayoutFlags;
  int32_t values[2];
  int32_t extentW, extentH;
  std::string name;
};

struct ClassEntry {
  OBJCLASS *cls;
  std::string displayName;
};

struct EventTable {
  const EVENTDESC *table;
  uint16_t count;
};

struct State {
  std::vector<ClassEntry> classes;       // registration order
  std::unordered_set<const void *> live; // instances made here
  std::unordered_map<const OBJCLASS *, EventTable> events;
  std::unordered_map<const void *, RS2DOCREC *> docRecords;
  RS2METHODHOOK methodHook = nullptr;
  RS2DPIPROC dpiResolver = nullptr;
  std::unordered_map<const void *, std::string> names; // object names (property 35)
  std::unordered_map<const void *, int> busy;          // objects language code runs on
  std::unordered_map<const void *, std::string> texts; // text of text objects (1252)
  // Method texts per object, by event id (methods.cpp).
  std::unordered_map<const void *, std::map<uint16_t, std::string>> methods;
  uint32_t methodGeneration = 0;      // grows with every change of a method text
  std::vector<TreeEntry> pendingTree; // object tree read, applied after the objects
  bool sessionStarted = false;
  bool rootsRegistered = false;
};

State &state();
void ensureRoots();
bool isDocument(const void *object);
// The text class's load and save slots (text_object.cpp).
void installTextSlots(OBJCLASS &cls);
// The clone slot's part: the copy takes the source's method texts (methods.cpp).
void copyMethodTexts(const void *from, const void *to);
// A destroyed object gives up its action word (action_words.cpp).
void dropActionWord(const void *object);

} // namespace rs2
