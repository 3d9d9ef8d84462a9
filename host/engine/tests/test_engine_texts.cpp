// The engine module's string table holds a German text for every result
// code the engine and its binding answer (string id = code).
#include "engtest.h"

#include <windows.h>

using namespace engtest;

// Finds the engine's module by name, then asks its string table for the text of each listed result
// code and wants more than three characters back. LoadString answers 0 for an id without a string,
// so a code added to the list without a German text fails here. A failure inside the loop does not
// stop it, so one run names every code that lacks a text, in hex.
TEST_F(EngineTest, EveryResultCodeHasAText) {
  HMODULE engine = GetModuleHandle("KAVRO01");
  ASSERT_NE(engine, nullptr) << "the engine is loaded by the test's first call";
  const ENGRESULT codes[] = {
      ENGERR_BOF,
      ENGERR_EOF,
      ENGERR_RECMOVED,
      ENGERR_RECDELETED,
      ENGERR_POSSTATE,
      ENGERR_NOCURRREC,
      ENGERR_BUFFTOOSMALL,
      ENGERR_RECNOTFOUND,
      ENGERR_ENDOFBLOB,
      ENGERR_NOSUCHFILE,
      ENGERR_LOADFAILED,
      ENGERR_NOENGINE,
      ENGERR_NOMEMORY,
      ENGERR_TOOMANYFIELDS,
      ENGERR_INVALIDPARAM,
      ENGERR_INVALIDHNDL,
      ENGERR_NOSUCHINDEX,
      ENGERR_INVALIDFIELDTYPE,
      ENGERR_INVALIDRECSTRUCT,
      ENGERR_INVALIDOPTION,
      ENGERR_NOSUCHTABLE,
      ENGERR_INDEXOPEN,
      ENGERR_INVALIDFIELDNAME,
      ENGERR_NOTSUPPORTED_ORD,
      ENGERR_KEYVIOL,
      ENGERR_MINVALREQ,
      ENGERR_MAXVALERR,
      ENGERR_POSTCONFLICT,
      ENGERR_POSTREFUSED_A,
      ENGERR_POSTREFUSED_B,
      ENGERR_NOTSUFFRIGHTS,
      ENGERR_FILELOCKED,
      ENGERR_DIRLOCKED,
      ENGERR_LOCKED,
      ENGERR_BLOBOPENED,
      ENGERR_NOTINSTATE,
      ENGERR_INDEXUNUSABLE,
      ENGERR_NOTINUSE,
      ENGERR_ACCESSREFUSED,
      ENGERR_SWITCHREFUSED,
      ENGERR_NOTINITIALIZED,
      ENGERR_CFGNOTFOUND,
      ENGERR_CFGINVALID,
      ENGERR_CFGNOSUCHNODE,
      ENGERR_CFGNOCHILD,
      ENGERR_CFGNODEEXISTS,
      ENGERR_CFGWRITE,
      ENGERR_ALREADYINIT,
      ENGERR_INDEXMISSING,
      ENGERR_FILEEXISTS,
      ENGERR_NOTSUPPORTED,
  };
  for (ENGRESULT code : codes) {
    // LoadString counts its buffer in characters, which sizeof gives only because text is an array
    // of char.
    char text[256] = {};
    EXPECT_GT(LoadString(engine, code, text, sizeof text), 3) << std::hex << code;
  }
  char text[64];
  // One text is compared in full, so that a table filled with the wrong strings does not pass on
  // length alone.
  EXPECT_GT(LoadString(engine, ENGERR_LOCKED, text, sizeof text), 0);
  EXPECT_STREQ(text, "Datensatz ist gesperrt.");
  // An id without a string must give 0; otherwise the length checks above would prove nothing.
  EXPECT_EQ(LoadString(engine, 0x2700, text, sizeof text), 0);
}
