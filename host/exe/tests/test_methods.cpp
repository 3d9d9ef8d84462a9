// Methods: what they do to their event as it travels through
// Rs2DispatchEvent (method first, the built-in after it or not at all),
// their statements through the host's routines, compile errors naming
// object, event, line and column, the step limit, and what attaching and
// detaching a program does.
#include "exe_fixture.h"

#include <cstring>

namespace {

using exetest::World;

// These numbers come back as the last part of the logged built-in calls, so a CanDepart that
// reaches the built-in of the field shows up as "builtin Name 5".
const uint16_t kCanDepart = 5, kArrive = 3, kAction = 19;

// An empty subclass gives these tests their own suite name while the objects (doc, field, other),
// the log and the helpers attach and dispatch come from World. GoogleTest builds a fresh fixture
// object for each test, so a test sets the texts it needs itself.
class Methods : public World {};

TEST_F(Methods, DispatchOrderAsATable) {
  struct Case {
    const char *method; // the field's CanDepart method, null for none
    uint32_t builtinAnswer;
    std::vector<std::string> calls;
    uint32_t result;
  } cases[] = {
      {nullptr, 0, {"builtin Name 5"}, 0},     // no method: the built-in only
      {"var x = 1", 0, {"builtin Name 5"}, 0}, // undecided: the built-in runs after
      {"refuse", 0, {}, EXE_REFUSED},          // answered: the built-in does not run
      {"refuse 33875", 0, {}, 33875},          // with a code of its own
      {"allow", 0, {}, 0},                     // answered with 0
      {"dodefault\nmessage \"nach\"", 0, {"builtin Name 5", "message nach"}, 0}, // default first, once
      {"dodefault\nif @Ergebnis <> 0 then\nmessage \"abgelehnt\"\nend if",
       0x8473,
       {"builtin Name 5", "message abgelehnt"},
       0x8473},
      {"message \"vorher\"", 0, {"message vorher", "builtin Name 5"}, 0},
      {"message \"x\"\nreturn\nrefuse", 0, {"message x", "builtin Name 5"}, 0}, // return ends undecided
  };
  // The cases share one field, so each pass empties the log, replaces the text and attaches again
  // before it dispatches. Without the clear, the list comparison would also see the calls of
  // earlier cases.
  for (const Case &c : cases) {
    log.calls.clear();
    log.builtinAnswer = c.builtinAnswer;
    // A null text takes the method away, which is how the first case gets a field with the
    // built-in alone.
    ASSERT_EQ(Rs2SetMethodText(field, kCanDepart, c.method), 0);
    attach();
    EVENTPACKET p;
    uint32_t r = dispatch(field, kCanDepart, field, &p);
    EXPECT_EQ(log.calls, c.calls) << (c.method ? c.method : "(none)");
    // The packet carries the final answer even when the method gives none: with a built-in answer
    // of 0x8473, dodefault runs the built-in, @Ergebnis is then non-zero, the message is logged,
    // and 0x8473 stays the result.
    EXPECT_EQ(p.result, c.result) << (c.method ? c.method : "(none)");
    // The search for "refuse" also picks the last case, whose refuse stands after return and is
    // not reached; there both the returned value and the result are 0.
    if (c.method && std::strstr(c.method, "refuse")) { EXPECT_EQ(r, c.result); }
  }
}

TEST_F(Methods, TheDocumentsMethodSeesTheEventFirst) {
  // The document's method answers for its objects: the field's own method
  // and built-in never run.
  Rs2SetMethodText(doc, kCanDepart, "if @Objekt = \"Formular1\" and @Ziel = \"Name\" then\nrefuse\nend if");
  // This method would log a message if it ran, so the empty log below shows that the document's
  // refuse kept it from running, not that the field had nothing to do.
  Rs2SetMethodText(field, kCanDepart, "message \"Feld\"");
  attach();
  EVENTPACKET p;
  // The first argument receives the event and the third is its target: the document's method sees
  // "Formular1" in @Objekt and "Name" in @Ziel, so its condition holds and it refuses.
  EXPECT_EQ(dispatch(doc, kCanDepart, field, &p), EXE_REFUSED);
  EXPECT_TRUE(log.calls.empty());
  // An event delivered to the field itself runs the field's method.
  dispatch(field, kCanDepart, field, &p);
  // The field's method logs its message and ends undecided, so the built-in follows it.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"message Feld", "builtin Name 5"}));
}

TEST_F(Methods, RefuseLeavingAnEmptyField) {
  log.fields["Name"] = "";
  Rs2SetMethodText(field, kCanDepart,
                   "// Ohne Namen geht es nicht weiter\n"
                   "if Name = \"\" then\n"
                   "  message \"Bitte einen Namen eingeben.\", \"Kunden\"\n"
                   "  refuse\n"
                   "end if\n");
  attach();
  EVENTPACKET p;
  EXPECT_EQ(dispatch(field, kCanDepart, field, &p), EXE_REFUSED);
  // A message with a caption is logged as text, " | " and caption. The built-in is missing from
  // the list because refuse has answered the event.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"message Bitte einen Namen eingeben. | Kunden"}));
  log.calls.clear();
  log.fields["Name"] = "Meyer";
  // The same attached program runs again and reads the new value of the field: "Meyer" skips the
  // if block, the method ends undecided and the built-in answers with 0.
  EXPECT_EQ(dispatch(field, kCanDepart, field, &p), 0u);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"builtin Name 5"}));
}

TEST_F(Methods, StatementsReachTheHost) {
  log.fields["Menge"] = "3";
  log.fields["Kunden.Ort"] = "";
  // Traced: Menge "3" gives n = 3, the loop leaves i at 3, so Kunden.Ort becomes "Bonn 3" and
  // Menge becomes 6. The first test of the if chain fails and the elseif with 3 logs "drei". The
  // closing allow keeps the built-in out of the log.
  Rs2SetMethodText(field, kArrive,
                   "var n = Num(Menge)\n"
                   "var i = 0\n"
                   "while i < n do\n"
                   "  set i = i + 1\n"
                   "end while\n"
                   "Kunden.Ort = \"Bonn \" & i\n"
                   "Menge = n * 2\n"
                   "action NEXT_FIELD\n"
                   "action 3078, \"Ort\"\n"
                   "if i = 1 then\n  message \"eins\"\nelseif i = 3 then\n  message \"drei\"\nelse\n  "
                   "message \"?\"\nend if\n"
                   "allow");
  attach();
  EVENTPACKET p;
  EXPECT_EQ(dispatch(field, kArrive, field, &p), 0u);
  // NEXT_FIELD is resolved to 2816 and, having no target named, goes to the object of the method,
  // Name; the numeric action names Ort and goes there.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"set Kunden.Ort=Bonn 3", "set Menge=6", "action 2816 Name",
                                                 "action 3078 Ort", "message drei"}));
}

TEST_F(Methods, PacketValuesAreSpecialValues) {
  Rs2SetMethodText(field, kAction, "if @Aktion = 2816 then\nrefuse @Ereignis\nend if");
  attach();
  EVENTPACKET p;
  // The packet is initialised before the action code goes in, so that initialising cannot
  // overwrite the code. The method then finds 2816 in @Aktion and refuses with @Ereignis, making
  // the event id 19 the returned value.
  Rs2InitEventPacket(&p);
  p.u.action.code = 2816;
  EXPECT_EQ(Rs2DispatchEvent(field, kAction, &p), uint32_t(kAction));
}

TEST_F(Methods, CompileErrorsNameObjectEventLineAndColumn) {
  Rs2SetMethodText(field, kArrive, "message \"ok\"");
  Rs2SetMethodText(other, kCanDepart, "if Ort = \"\" then\n  refuse\n");
  EXEERROR err{};
  EXPECT_EQ(ExeCompileAndAttach(doc, &err), EXEERR_SYNTAX);
  EXPECT_EQ(err.object, other);
  EXPECT_EQ(err.eventId, kCanDepart);
  EXPECT_EQ(err.line, 1);
  EXPECT_EQ(err.column, 1);
  char text[EXE_ERRTEXT_MAX];
  ExeFormatError(&err, text, sizeof text);
  EXPECT_STREQ(text, "Objekt Ort, Ereignis CanDepart, Zeile 1, Spalte 1: 'end if' fehlt zu diesem 'if'");
  // The last compile error can be fetched as text without the EXEERROR, and reads the same as the
  // one formatted from it.
  ExeLastCompileError(text, sizeof text);
  EXPECT_STREQ(text, "Objekt Ort, Ereignis CanDepart, Zeile 1, Spalte 1: 'end if' fehlt zu diesem 'if'");
  EXPECT_EQ(ExeAttachedProgram(doc), nullptr) << "nothing attached half-way";
  // The field's own text is valid, yet it is not marked as having code: one broken method keeps
  // the whole document from being attached.
  EXPECT_FALSE(Rs2ObjectHasCode(field));
}

// Lines and columns count from 1 and point at the token that does not fit. In "if 1 then allow end
// if" that is allow in column 11, since a block starts on a new line; a bare "message" is reported
// in column 8, just behind its seven letters.
TEST_F(Methods, MethodSyntaxErrors) {
  struct Case {
    const char *text;
    uint16_t code, line, column;
  } cases[] = {
      {"refuse\nallow\nfoo bar", EXEERR_SYNTAX, 3, 5}, // '=' expected after a name
      {"if 1 then\nelse\nelse\nend if", EXEERR_SYNTAX, 3, 1},
      {"while wahr\nend if", EXEERR_SYNTAX, 2, 5}, // the wrong end
      {"var = 3", EXEERR_SYNTAX, 1, 5},
      {"message", EXEERR_SYNTAX, 1, 8},
      {"x = Summe(Betrag)", EXEERR_UNKNOWNNAME, 1, 5}, // summaries belong to expressions
      {"if 1 then allow end if", EXEERR_SYNTAX, 1, 11},
      {"set Kunden. = 1", EXEERR_SYNTAX, 1, 13},
  };
  for (const Case &c : cases) {
    EXEERROR err{};
    EXPECT_EQ(ExeCheckMethod(c.text, &err), c.code) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text << ": " << err.message;
    EXPECT_EQ(err.column, c.column) << c.text << ": " << err.message;
  }
  // The ends may be written as one word, and a null error pointer is accepted when only the code
  // is wanted.
  EXPECT_EQ(ExeCheckMethod("if 1 then\n  allow\nendif\nwhile falsch do\nendwhile", nullptr), 0);
  // "else if" continues the chain like elseif, so one end if closes the whole of it.
  EXPECT_EQ(ExeCheckMethod("if 1 then\nelse if 2 then\n  allow\nelse\nend if", nullptr), 0) << "else if";
}

TEST_F(Methods, RunErrorsAnswerTheEventWithTheirLine) {
  struct Case {
    const char *text;
    uint16_t code, line;
  } cases[] = {
      {"var a = 1\nvar b = a / 0", EXEERR_DIVZERO, 2},
      {"message Unbekannt", EXEERR_UNKNOWNNAME, 1},
      {"\n\naction GIBTS_NICHT", EXEERR_UNKNOWNNAME, 3},
      {"action NEXT_FIELD, \"Fehlt\"", EXEERR_UNKNOWNNAME, 1},
      {"Unbekannt = 1", EXEERR_UNKNOWNNAME, 1},
      {"var i = 0\nwhile wahr\n  i = i + 1\nend while", EXEERR_STEPLIMIT, 3},
      {"refuse \"x\"", EXEERR_TYPE, 1},
  };
  for (const Case &c : cases) {
    log.calls.clear();
    Rs2SetMethodText(field, kArrive, c.text);
    attach();
    EVENTPACKET p;
    // The error code itself becomes the answer of the event, so the dispatcher of a failed method
    // sees a non-zero result.
    EXPECT_EQ(dispatch(field, kArrive, field, &p), c.code) << c.text;
    EXPECT_TRUE(log.calls.empty()) << "the built-in does not run after an error: " << c.text;
    const EXEERROR *e = ExeLastRunError();
    EXPECT_EQ(e->code, c.code) << c.text;
    EXPECT_EQ(e->line, c.line) << c.text;
    EXPECT_EQ(e->object, field);
    EXPECT_FALSE(Rs2IsObjectBusy(field)) << "the busy count is lowered again";
  }
}

TEST_F(Methods, NestedRunsAreBounded) {
  // An action whose handler dispatches the same event again: the chain of
  // nested runs stops at the nesting bound instead of exhausting the stack.
  static World *self = nullptr;
  self = this;
  EXEHOSTCALLS h{};
  // Each call dispatches Arrive to the target again, whose method raises the action again, so
  // nothing but the nesting bound ends the chain.
  h.raiseAction = [](void *, void *, void *target, uint16_t) -> uint32_t {
    EVENTPACKET p;
    return self->dispatch(target, kArrive, target, &p);
  };
  ExeSetHostCalls(&h);
  Rs2SetMethodText(field, kArrive, "action 1");
  attach();
  EVENTPACKET p;
  dispatch(field, kArrive, field, &p);
  EXPECT_EQ(ExeLastRunError()->code, EXEERR_TOOLONG);
  // The bound is met several runs deep; the object being free again shows that the runs further
  // out have lowered the busy count as well.
  EXPECT_FALSE(Rs2IsObjectBusy(field));
}

TEST_F(Methods, AttachMarksObjectsAndDetachClearsThem) {
  Rs2SetMethodText(field, kArrive, "refuse");
  attach();
  EXEPROGRAM *p = ExeAttachedProgram(doc);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(ExeHasMethod(p, field, kArrive));
  EXPECT_FALSE(ExeHasMethod(p, other, kArrive));
  EXPECT_TRUE(Rs2ObjectHasCode(field));
  EXPECT_FALSE(Rs2ObjectHasCode(other));
  EXPECT_EQ(ExeDetachDocument(doc), 0);
  EXPECT_FALSE(Rs2ObjectHasCode(field));
  // The first detach has removed the program, so a second one reports that there is no code
  // instead of succeeding quietly.
  EXPECT_EQ(ExeDetachDocument(doc), EXEERR_NOCODE);
  EVENTPACKET pk;
  EXPECT_EQ(dispatch(field, kArrive, field, &pk), 0u) << "detached: the built-in only";
  EXPECT_EQ(log.calls, (std::vector<std::string>{"builtin Name 3"}));
}

// attach runs once, at the start. The later texts take effect at the next dispatch without it,
// which also means that a syntax error in them can first appear while an event is being answered.
TEST_F(Methods, ATextChangedInDataModeRunsAsChanged) {
  Rs2SetMethodText(field, kArrive, "refuse 1");
  attach();
  EVENTPACKET p;
  EXPECT_EQ(dispatch(field, kArrive, field, &p), 1u);
  Rs2SetMethodText(field, kArrive, "refuse 2");
  EXPECT_EQ(dispatch(field, kArrive, field, &p), 2u);
  Rs2SetMethodText(field, kArrive, nullptr);
  EXPECT_EQ(dispatch(field, kArrive, field, &p), 0u);
  Rs2SetMethodText(field, kArrive, "if");
  EXPECT_EQ(dispatch(field, kArrive, field, &p), EXEERR_SYNTAX) << "a broken text answers as a run error";
}

TEST_F(Methods, AMethodThatDestroysItsObjectOrDetachesItsProgram) {
  EXEHOSTCALLS h{};
  // Action 1 destroys the target and action 2 detaches the document, both while the method that
  // raised the action is still running.
  h.raiseAction = [](void *, void *document, void *target, uint16_t code) -> uint32_t {
    if (code == 1) Rs2DestroyObject(target);
    if (code == 2) ExeDetachDocument(document);
    return 0;
  };
  // The new table replaces the fixture's host calls, so message has to be entered again for the
  // method that uses it.
  h.message = exetest::hostMessage;
  ExeSetHostCalls(&h);
  Rs2SetMethodText(other, kArrive, "action 2\nmessage \"weiter\"\nrefuse 7");
  Rs2SetMethodText(field, kArrive, "action 1\nrefuse 9");
  attach();
  EVENTPACKET p;
  // The answer 7 comes from the statement after the detaching action, so the running method must
  // keep its code usable until it ends.
  EXPECT_EQ(dispatch(other, kArrive, other, &p), 7u) << "the run goes on without its program";
  EXPECT_EQ(ExeAttachedProgram(doc), nullptr);
  // The first run has detached the program, so it has to be attached again before the field's
  // method is tried.
  attach();
  EXPECT_EQ(dispatch(field, kArrive, field, &p), 9u);
  EXPECT_FALSE(Rs2IsLiveObject(field));
  // The member would otherwise go on pointing at the destroyed object.
  field = nullptr;
}

TEST(EventNames, ByNameCaseBlind) {
  struct Case {
    const char *name;
    uint16_t id;
  } cases[] = {{"Open", 0},   {"candepart", 5}, {"ARRIVE", 3}, {"Action", 19},
               {"Click", 30}, {"Calc", 24},     {"Run", 25}};
  for (const Case &c : cases) {
    // 999 is none of the expected ids, so a lookup that reports success without writing the id
    // fails the next check.
    uint16_t id = 999;
    EXPECT_EQ(ExeEventIdByName(c.name, &id), 0) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
  }
  uint16_t id;
  EXPECT_EQ(ExeEventIdByName("Leave", &id), EXEERR_UNKNOWNNAME);
  EXPECT_STREQ(ExeEventName(5), "CanDepart");
  EXPECT_STREQ(ExeEventName(24), "Calc");
  // An id without a name gives an empty string and not null.
  EXPECT_STREQ(ExeEventName(21), "");
}

} // namespace

namespace {

TEST_F(Methods, TheDocumentsLifeEndsItsCode) {
  Rs2SetMethodText(field, kArrive, "refuse");
  EXEPROGRAM *p = nullptr;
  // Compiling and attaching are done as two steps here to keep the program handle for the calls
  // further down.
  ASSERT_EQ(ExeCompileCode(doc, &p, nullptr), 0);
  ASSERT_EQ(ExeAttachDocument(doc, p), 0);
  void *second = Rs2CreateObject(nullptr, &docClass);
  EXPECT_EQ(ExeAttachDocument(second, p), EXEERR_ARGS) << "one program, one document";
  void *ctx = ExeCreateCodeContext(doc);
  ASSERT_NE(ctx, nullptr);
  ExeCreateCodeContext(doc); // freed by the release
  ExeSyncState(doc);
  ExeStopDocumentCode(doc);
  EXPECT_EQ(ExeAttachedProgram(doc), nullptr);
  EXPECT_FALSE(Rs2ObjectHasCode(field));
  // The stale handle is tried before the next attach, because a newly made program could be given
  // the same address.
  ExeFreeCodeHandle(p); // freed by the stop already: nothing happens
  ExeFreeCompiledCode(p);
  attach();
  ExeReleaseDocument(doc);
  EXPECT_EQ(ExeAttachedProgram(doc), nullptr);
  ExeFreeCodeContext(ctx); // released already: nothing happens
  // The test created this second document itself and so destroys it itself.
  Rs2DestroyObject(second);
}

} // namespace

namespace {

TEST_F(Methods, AnActionsAnswerIsErgebnisNotTheEvents) {
  EXEHOSTCALLS h{};
  h.message = exetest::hostMessage;
  // Action 7 answers 0x845C, which the method sees in @Ergebnis. The event's own result stays 0,
  // so after the message the method counts as undecided and the built-in still runs.
  h.raiseAction = [](void *, void *, void *, uint16_t code) -> uint32_t { return code == 7 ? 0x845C : 0; };
  ExeSetHostCalls(&h);
  Rs2SetMethodText(field, kArrive,
                   "action 7\nif @Ergebnis <> 0 then\n  message \"nicht m\xF6glich\"\nend if");
  attach();
  EVENTPACKET p;
  EXPECT_EQ(dispatch(field, kArrive, field, &p), 0u);
  EXPECT_EQ(p.result, 0u);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"message nicht m\xF6glich", "builtin Name 3"}));
}

} // namespace
