// What the forms engine tells the executor over a document's life: a code
// context made when the document is made (and for each clone), code
// stopped when the document leaves its run or is destroyed, and the
// document released at its end, which also frees its contexts (the forms
// engine frees them itself only when the document's making fails).
//
// A code context is the executor's record of one document; contexts live
// in a registry, so releasing a document frees the ones still made for it
// and freeing an unknown or already freed context does nothing. A compiled
// code handle the document keeps (ExeFreeCodeHandle) is a program of
// ExeCompileCode; freeing it twice, or after ExeReleaseDocument freed the
// attached program, does nothing.
#include "exe_lang.h"

#include <unordered_map>

struct EXECODECONTEXT {
  void *document; // the document it was made for
};

namespace {

std::unordered_map<EXECODECONTEXT *, void *> g_contexts; // context -> document

} // namespace

extern "C" {

void *ExeCreateCodeContext(void *document) {
  auto *c = new EXECODECONTEXT{document};
  g_contexts[c] = document;
  return c;
}

void ExeFreeCodeContext(void *context) {
  auto *c = static_cast<EXECODECONTEXT *>(context);
  if (g_contexts.erase(c)) delete c;
}

void ExeSyncState(void *) {
  // Methods run to their end on the message thread: nothing is pending.
}

void ExeStopDocumentCode(void *document) {
  if (ExeAttachedProgram(document)) ExeDetachDocument(document);
}

void ExeReleaseDocument(void *document) {
  ExeStopDocumentCode(document);
  for (auto it = g_contexts.begin(); it != g_contexts.end();) {
    if (it->second == document) {
      delete it->first;
      it = g_contexts.erase(it);
    } else {
      ++it;
    }
  }
}

void ExeFreeCodeHandle(void *handle) { ExeFreeCompiledCode(static_cast<EXEPROGRAM *>(handle)); }

} // extern "C"
