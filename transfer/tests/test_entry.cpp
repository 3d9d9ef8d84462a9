// The extension entry, the error category's text routine and the texts
// of the string table; the request's defaults from WIN.INI [intl], the
// file type by name, the dispatch and the range list.
#include "transfer_test.h"

#include <hostmsg.h>

#include "internal.h"

using namespace trtest;

namespace {

TEST(TrEntry, InitialiseRegistersTheCategory) {
  // The category's text routine answers a code with a string id, not with text, so a loader has to
  // be in place before the first text is asked for.
  SrvSetStringLoader(reinterpret_cast<SRVSTRINGLOADER>(&LoadString));
  // The second argument selects the message. 0 initialises, and its answer is the handshake value;
  // the texts below are available once it has run.
  EXPECT_EQ(VOLTANEENTRY(0, 0, 0, nullptr), VOLTANE_HANDSHAKE);
  char text[256];
  SrvErrorText(TE_CANCELLED, text, sizeof text);
  EXPECT_STREQ(text, "Abbruch durch Anwender");
  SrvErrorText(TE_FILEOPEN, text, sizeof text);
  // Split after the escape because the "ff" that follows are hex digits and would be read as part
  // of it.
  EXPECT_STREQ(text, "Datei konnte nicht ge\xF6"
                     "ffnet werden.");
  SrvErrorText(TE_NODOSFIELDS, text, sizeof text);
  EXPECT_STREQ(text, "Keine Felder in Corvane DOS exportierbar.");
}

TEST(TrEntry, MemoryQueryAndOtherMessages) {
  uint32_t r = VOLTANEENTRY(0, 8, 0, nullptr);
  // Only the low word is fixed as the marker; the high word of the answer is left open here.
  EXPECT_EQ(r & 0xFFFF, VOLTANE_MEMMARKER);
  EXPECT_EQ(VOLTANEENTRY(0, 10, 0, nullptr), 0u);
  EXPECT_EQ(VOLTANEENTRY(0, 3, 0, nullptr), 0u);
}

// The routine accepts the codes 0x8F01 to 0x8F41 and refuses its neighbours 0x8F00 and 0x8F42. It
// checks the range only, so 0x8F0A is accepted although the string table has no such entry.
TEST(TrEntry, TextRoutine) {
  struct {
    uint16_t code;
    uint16_t result;
  } cases[] = {
      {0x8F00, SRVERR_FAILED},
      {0x8F42, SRVERR_FAILED},
      {0x8FFF, SRVERR_FAILED},
      {0x8F01, 0},
      {0x8F0A, 0},
      {0x8F41, 0},
  };
  for (auto c : cases) {
    ErrorTextRequest q{};
    q.code = c.code;
    // The fields start with distinct values other than zero, so that a field the routine wrote can
    // be told from one it left alone.
    q.spare = 7;
    q.reserved = 9;
    q.stringId = 5;
    EXPECT_EQ(TransferErrorModule(&q), c.result) << std::hex << c.code;
    if (c.result) {
      EXPECT_EQ(q.reserved, 9) << "left alone";
      EXPECT_EQ(q.stringId, 5);
    } else {
      // On success the string id equals the error code, the instance is filled in and reserved is
      // cleared, while spare keeps its 7.
      EXPECT_EQ(q.stringId, c.code);
      EXPECT_EQ(q.reserved, 0);
      EXPECT_EQ(q.spare, 7);
      EXPECT_NE(q.instance, nullptr);
    }
  }
  // A code inside the range without a text answers its id all the same.
  char buf[64];
  // LoadString returns 0 for an id that is not in the table.
  EXPECT_EQ(LoadString(tran::instance(), 0x8F0A, buf, sizeof buf), 0);
}

// Every text of the library's string table, word for word: the error texts
// the host shows for the 0x8F codes and the texts of questions, status lines,
// names and the settings read from WIN.INI.
TEST(TrEntry, StringTableTexts) {
  // The expected texts are written in UTF-8 and converted to ANSI before the comparison, because
  // LoadString delivers ANSI bytes. Format marks such as %ld and %03d are compared as they stand;
  // nothing is filled in.
  struct {
    unsigned id;
    const char *utf8;
  } texts[] = {
      {0x8F01, "Ungültige Reihenfolge der Zellen."},
      {0x8F02, "Gewählter Zellenbereich ist zu groß für den Import."},
      {0x8F03, "String konnte nicht konvertiert werden: Zeile %ld."},
      {0x8F04, "Fehler bei der Bearbeitung der Spezifaktionstabelle"},
      {0x8F05, "Falsche Eingabedatei."},
      {0x8F06, "Eingabedatei ist paßwortgeschützt."},
      {0x8F07, "Datei konnte nicht erstellt werden."},
      {0x8F08, "Datei konnte nicht geöffnet werden."},
      {0x8F09, "Datei konnte nicht geschlossen werden."},
      {0x8F10, "Aus der Datei konnte nicht gelesen werden."},
      {0x8F11, "In die Datei konnte nicht geschrieben werden."},
      {0x8F12, "Datenbank kann nicht geöffnet werden."},
      {0x8F13, "Datenbank kann nicht geschlossen werden."},
      {0x8F14, "Tabelle kann nicht erstellt werden."},
      {0x8F15, "Tabelle kann nicht geöffnet werden."},
      {0x8F16, "Tabelle kann nicht geschlossen werden."},
      {0x8F17, "Tabelle kann nicht gesperrt werden."},
      {0x8F18, "Kein Zugriff auf Tabellenfeldbeschreibungen möglich."},
      {0x8F19, "Kein Zugriff auf Tabelleneigenschaften möglich."},
      {0x8F20, "Kein Zugriff auf Tabellenfeld möglich."},
      {0x8F21, "Tabellenfeld kann nicht gesetzt werden."},
      {0x8F22, "Kein Zugriff auf nächsten Datensatz möglich."},
      {0x8F23, "Datensatz kann nicht eingefügt werden."},
      {0x8F24, "Cursor kann nicht an den Anfang gesetzt werden."},
      {0x8F25, "Kein Zugriff auf Datensatzzähler möglich."},
      {0x8F26, "Datensatz kann nicht initialisiert werden."},
      {0x8F27, "Excel-Index-Datensatz nicht gefunden."},
      {0x8F28, "Keine Excel-Datei."},
      {0x8F29, "Ungültiger Tabellenname."},
      {0x8F30, "Ungültiger Dateiname."},
      {0x8F31, "Die zum Laden gewählte Tabelle ist keine gültige Importangabentabelle."},
      {0x8F32, "Die zum Laden gewählte Tabelle ist keine gültige Exportangabentabelle."},
      {0x8F33, "Ungültige Datensatzlänge."},
      {0x8F34, "Ungültiger Seitenname."},
      {0x8F35, "Der markierte Block enthält zu wenig Daten für den Import."},
      {0x8F36, "Fehler während des Imports aufgetreten. Records werden übersprungen."},
      {0x8F37, "Datensatzgröße ist auf 32000 Zeichen beschränkt."},
      {0x8F38, "Abbruch durch Anwender"},
      {0x8F39, "Das Exportieren einer Tabelle mit mehr als 256 Zeichen ist nicht möglich"},
      {0x8F40, "Eine Tabelle kann nicht in sich selbst exportiert werden."},
      {0x8F41, "Keine Felder in Corvane DOS exportierbar."},
      {1409, "IMPORT.DB"},
      {1410, "EXPORT.DB"},
      {1412, "Feldname"},
      {1413, "Typ"},
      {1414, "Starten"},
      {1415, "Länge"},
      {1417, "Tabelle bereits vorhanden. Überschreiben?"},
      {1418, "(keine)"},
      {1421, "FELD%03d"},
      {1432, "Importieren..."},
      {1433, "Exportieren..."},
      {1434, "Datei bereits vorhanden. Überschreiben?"},
      {1438, "Fehler in Zeile %lu der Eingabedatei"},
      {1439, "FELD%03d"},
      {1441, "Warnung"},
      {1446, "Import erfolgreich beendet."},
      {1447, "Export erfolgreich beendet."},
      {1455, "Tabelle bereits vorhanden. Datensätze anfügen?"},
      {1448, "W.W,EDWLWPW,S"},
      {1449, "intl"},
      {1450, "sList"},
      {1451, "sDecimal"},
      {1452, "sCurrency"},
      {1453, "sThousand"},
      {1454, "sShortDate"},
  };
  for (const auto &t : texts) {
    char want[512], got[512];
    SrvUtf8ToAnsi(t.utf8, want, sizeof want);
    int n = LoadString(tran::instance(), t.id, got, sizeof got);
    // A missing id gives a length of 0. EXPECT lets the loop go on, so that one run lists every
    // wrong entry.
    EXPECT_GT(n, 0) << t.id;
    EXPECT_STREQ(got, want) << std::hex << t.id;
  }
  // The error texts reach the host through the category's text routine.
  VOLTANEENTRY(0, 0, 0, nullptr);
  char text[256];
  SrvErrorText(0x8F38, text, sizeof text);
  char want[64];
  SrvUtf8ToAnsi("Abbruch durch Anwender", want, sizeof want);
  EXPECT_NE(std::string(text).find(want), std::string::npos) << text;
}

// WIN.INI [intl] and the defaults INITIALIZESTRUCTURE makes of it.
struct IntlCase {
  const char *ini;
  // Single characters: of a longer setting only the first one is kept, so sCurrency=DM gives 'D'.
  char sep, currency, thousands;
  // 1 if sShortDate writes the year as yyyy; with yy, or without the setting, it is 0.
  uint16_t fourDigits;
};

class TrDefaults : public TransferTest, public ::testing::WithParamInterface<IntlCase> {
 protected:
  // Hands the row's text to the fixture as the contents of WIN.INI. The test body then reads req_
  // without changing it, so what it sees are the defaults made from that text.
  std::string winIni() const override { return GetParam().ini; }
};

// The separator must differ from the decimal sign. The first two rows set sList and sDecimal to
// the same character, and the separator becomes the other one of comma and semicolon. An empty
// section gives a comma, '$' and a comma.
const IntlCase kIntl[] = {
    {"[intl]\nsList=;\nsDecimal=;\n", ',', '$', ',', 0},
    {"[intl]\nsList=,\nsDecimal=,\n", ';', '$', ',', 0},
    {"[intl]\n", ',', '$', ',', 0},
    {"[intl]\nsDecimal=,\n", ';', '$', ',', 0},
    {"[intl]\nsList=;\nsDecimal=,\nsCurrency=DM\nsThousand=.\nsShortDate=dd.MM.yyyy\n", ';', 'D', '.', 1},
    {"[intl]\nsShortDate=dd.MM.yy\n", ',', '$', ',', 0},
};

TEST_P(TrDefaults, FromWinIni) {
  const IntlCase &c = GetParam();
  EXPECT_EQ(req_->separator, c.sep);
  // The quote character and the members from append on are the same for every row; they do not
  // depend on WIN.INI. File type 0 has no handler, so a caller has to choose a type before running
  // the request.
  EXPECT_EQ(req_->quote, '"');
  EXPECT_EQ(req_->currency, c.currency);
  EXPECT_EQ(req_->thousands, c.thousands);
  EXPECT_EQ(req_->fourDigitYears, c.fourDigits);
  EXPECT_EQ(req_->append, 0);
  EXPECT_EQ(req_->fileType, 0);
  EXPECT_EQ(req_->ownerWindow, 0);
  EXPECT_EQ(req_->errorContext, nullptr);
}

// Without a name function the tests are numbered by row, from 0 to 5.
INSTANTIATE_TEST_SUITE_P(TrIntl, TrDefaults, ::testing::ValuesIn(kIntl));

TEST(TrRequest, OutOfMemory) {
  // Starts as a value other than null, so the check below proves that the failed call itself
  // stored the null.
  TransferRequest *r = reinterpret_cast<TransferRequest *>(1);
  SRVERRCTX *ctx = SrvErrorContextOf(nullptr);
  SrvErrorReset(ctx);
  SrvTestFailAllocations(1);
  EXPECT_EQ(INITIALIZESTRUCTURE(0, &r, 0), 0);
  // Switched back before the checks, so that only the call under test meets failing allocations.
  SrvTestFailAllocations(0);
  EXPECT_EQ(r, nullptr);
  uint16_t code = 0, sev = 0;
  // Peek returns 0 when an error is waiting and another value when there is none; the quiet call
  // below relies on the second answer.
  EXPECT_EQ(SrvErrorPeek(ctx, &code, &sev), 0);
  EXPECT_EQ(code, SRVERR_NOMEM);
  // Clears the first call's error, which the last check would otherwise find and take for one
  // posted by the quiet call.
  SrvErrorReset(ctx);
  SrvTestFailAllocations(1);
  EXPECT_EQ(INITIALIZESTRUCTURE(0, &r, 1), 0); // quiet: nothing posted
  SrvTestFailAllocations(0);
  EXPECT_NE(SrvErrorPeek(ctx, &code, &sev), 0);
}

class TrDispatch : public TransferTest {};

// The extension decides, in upper or lower case, and no file has to exist. The result is 0 for a
// known extension and 1 otherwise.
TEST_F(TrDispatch, FileTypeByName) {
  struct {
    const char *name;
    uint16_t type;
    uint16_t result;
  } cases[] = {
      {"a.xls", TFT_XLS, 0},     {"A.WKS", TFT_WKS, 0}, {"b.wk1", TFT_WK1, 0},
      {"c.WKT", TFT_WKT, 0},     {"d.wt1", TFT_WT1, 0}, {"e.Wb1", TFT_WB1, 0},
      {"f.db", TFT_DOSTABLE, 0}, {"g.csv", 0, 1},       {"noext", 0, 1},
  };
  for (auto c : cases) {
    std::snprintf(req_->fileName, sizeof req_->fileName, "%s", c.name);
    // A leftover type from an earlier use: for an unknown extension the function must set it to 0,
    // not just return 1.
    req_->fileType = 5;
    EXPECT_EQ(FILETYPEBYNAME(req_), c.result) << c.name;
    EXPECT_EQ(req_->fileType, c.type) << c.name;
  }
}

// A file type without a handler in the library (unknown, or one whose
// handler is not built) is refused with its codes, never reported done.
TEST_F(TrDispatch, TypeWithoutHandlerIsRefusedAndRunsNothing) {
  spit(path("X.CSV"), "1;2\n");
  setNames("X.CSV", "T.DB");
  req_->fileType = 0;
  // The direction decides the final code: an import without a handler ends with TE_BADINPUT, an
  // export with TE_FILENAME. ENGERR_NOTSUPPORTED is posted ahead of both.
  EXPECT_EQ(run(true), TE_BADINPUT);
  EXPECT_EQ(codes(), (std::vector<uint16_t>{ENGERR_NOTSUPPORTED, TE_BADINPUT}));
  req_->fileType = 77;
  EXPECT_EQ(run(true), TE_BADINPUT);
  EXPECT_FALSE(fs::exists(path("T.DB")));
  // Creates the table for the exports below, so that they are refused for their type and not for a
  // missing table.
  ASSERT_EQ(importText("1;2\n", "T.DB", "X.CSV"), 0);
  for (uint16_t type : {uint16_t(0), uint16_t(77)}) {
    req_->fileType = type;
    setNames("OUT.XYZ", "T.DB"); // no file type by its name (".DB" names the DOS-table export)
    EXPECT_EQ(run(false), TE_FILENAME) << type;
    EXPECT_EQ(codes(), (std::vector<uint16_t>{ENGERR_NOTSUPPORTED, TE_FILENAME})) << type;
    EXPECT_FALSE(fs::exists(path("OUT.XYZ"))) << type;
  }
}

// An export never writes onto a file of its own table, whatever the format
// and however the table or the file is spelt: 0x8F30, the table intact.
TEST_F(TrDispatch, ExportOntoItsOwnTableIsRefused) {
  ASSERT_EQ(importText("1;a\n", "T1.DB"), 0);
  ASSERT_EQ(importText("2;b\n", "T2.DBF"), 0);
  const std::string native = slurp(path("T1.DB")), dbase = slurp(path("T2.DBF"));
  struct Case {
    // The pairs differ in letter case, leave out the extension or add "./", and still mean the
    // same table. T2.DBT is the memo file name that goes with T2.DBF, and it is refused too.
    const char *table, *file;
  } cases[] = {{"T1.DB", "T1.DB"},   {"T1", "T1.db"},      {"t1.db", "T1.DB"}, {"T1.DB", "./t1.DB"},
               {"T2.DBF", "t2.dbf"}, {"T2.DBF", "T2.DBT"}, {"T2", "T2.DBF"}};
  const uint16_t types[] = {TFT_DELIMITED, TFT_FIXED, TFT_XLS, TFT_WKS, TFT_WK1, TFT_WT1, TFT_DOSTABLE};
  // Every pair is run with every type, 7 times 7 or 49 exports, so the refusal cannot depend on a
  // single format's handler.
  for (const Case &c : cases) {
    for (uint16_t type : types) {
      SCOPED_TRACE(std::string(c.table) + " -> " + c.file + " type " + std::to_string(type));
      setNames(c.file, c.table);
      req_->fileType = type;
      // A name without an extension is taken as native, so "T2" needs the kind spelled out to mean
      // T2.DBF. The other names decide for themselves. Setting it on every turn also removes what
      // an earlier run left in the request.
      req_->tableKind = std::string(c.table) == "T2" ? TTK_DBASE : TTK_UNKNOWN;
      EXPECT_EQ(run(false), TE_FILENAME);
      EXPECT_EQ(codes(), std::vector<uint16_t>{TE_FILENAME});
    }
  }
  // One comparison after the loop is enough, since a write by any of the runs would still show in
  // the bytes.
  EXPECT_EQ(slurp(path("T1.DB")), native);
  EXPECT_EQ(slurp(path("T2.DBF")), dbase);
}

TEST_F(TrDispatch, TableKindFromName) {
  struct {
    const char *table;
    uint16_t kind;
  } cases[] = {{"K", TTK_NATIVE}, {"K.DB", TTK_NATIVE}, {"K.dbf", TTK_DBASE}};
  for (auto c : cases) {
    // The import stores the kind it found in the request, so it is reset here; otherwise the next
    // name would start with the previous answer.
    req_->tableKind = 0;
    ASSERT_EQ(importText("1\n", c.table), 0) << c.table;
    EXPECT_EQ(req_->tableKind, c.kind) << c.table;
  }
  EXPECT_TRUE(fs::exists(path("K.db")));
  EXPECT_TRUE(fs::exists(path("K.dbf")));
}

// A window that stands for the host frame and records its status texts.
std::vector<std::string> *g_status = nullptr;
// A window procedure gets no pointer to the test and reaches the list through the global instead,
// which is null outside a running test. The text is copied at once, because the pointer is the
// sender's.
LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == HM_SETSTATUSTEXT && g_status) g_status->push_back(reinterpret_cast<const char *>(lp));
  return DefWindowProc(hwnd, msg, wp, lp);
}

class TrStatusTexts : public TransferTest {
 protected:
  void SetUp() override {
    // Comes first because the base class prepares the request that is changed below.
    TransferTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = frameProc;
    wc.lpszClassName = "TransferTestFrame";
    // The result is not checked: from the second test on, the class is already registered and the
    // call fails, but the window can still be created from it.
    RegisterClass(&wc);
    frame_ = CreateWindow("TransferTestFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                          nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
    SrvSetDesktopWindow(SrvDefaultSession(), frame_);
    // The request holds the window in 16 bits, so only the low word of the handle goes in.
    req_->ownerWindow = uint16_t(reinterpret_cast<uintptr_t>(frame_));
    // Set last, so that nothing sent while the window is being set up gets into the list.
    g_status = &status_;
  }
  // Undoes SetUp in reverse: recording stops first, then the session lets go of the window, and
  // only then is it destroyed.
  void TearDown() override {
    g_status = nullptr;
    SrvSetDesktopWindow(SrvDefaultSession(), nullptr);
    DestroyWindow(frame_);
    TransferTest::TearDown();
  }
  HWND frame_ = nullptr;
  std::vector<std::string> status_;
};

TEST_F(TrStatusTexts, SuccessTextUnlessSilent) {
  req_->silent = 0;
  ASSERT_EQ(importText("1\n"), 0);
  // A run that is not silent first sends an empty text, which clears the status line, and the
  // success text at its end.
  EXPECT_EQ(status_, (std::vector<std::string>{"", "Import erfolgreich beendet."}));
  status_.clear();
  setNames("OUT.TXT", "T.DB");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(status_, (std::vector<std::string>{"", "Export erfolgreich beendet."}));
  status_.clear();
  req_->silent = 1;
  ASSERT_EQ(importText("2\n"), 0);
  // Silent drops the clearing text as well, so the list stays empty and does not hold one "".
  EXPECT_TRUE(status_.empty());
}

TEST_F(TrStatusTexts, FailureLeavesSuccessTextOff) {
  req_->silent = 0;
  EXPECT_EQ(importText(""), TE_FILEREAD);
  // Only the clearing text from the start of the run is there; the failure itself sends no status
  // text.
  EXPECT_EQ(status_, std::vector<std::string>{""});
}

TEST_F(TrDispatch, CleanupRangeList) {
  RangeNode *prev = nullptr;
  // Taken before the nodes are allocated: an equal count after the cleanup shows that all four
  // were given back and no other block was lost.
  size_t before = SrvAllocatedBlocks();
  for (int i = 0; i < 4; ++i) {
    // The nodes come from SrvAlloc because the cleanup returns them to that allocator.
    auto *n = static_cast<RangeNode *>(SrvAlloc(sizeof(RangeNode)));
    n->prev = prev;
    if (prev)
      prev->next = n;
    else
      req_->ranges = n;
    prev = n;
  }
  CLEANUPLINKEDLIST(nullptr, req_);
  EXPECT_EQ(req_->ranges, nullptr);
  EXPECT_EQ(SrvAllocatedBlocks(), before);
  CLEANUPLINKEDLIST(nullptr, req_); // an empty list: nothing
}

// The index counts from 0, and a cell reference after the colon is ignored. The name is looked up
// as typed and in upper case: "umsatz" finds UMSATZ, but "kosten" fails because neither it nor
// KOSTEN is an entry.
TEST_F(TrDispatch, PageIndex) {
  std::snprintf(req_->pageNames[0], 16, "A");
  std::snprintf(req_->pageNames[1], 16, "UMSATZ");
  std::snprintf(req_->pageNames[2], 16, "Kosten");
  EXPECT_EQ(tran::FindPageIndex(req_, "UMSATZ:B3"), 1);
  EXPECT_EQ(tran::FindPageIndex(req_, "umsatz"), 1);
  EXPECT_EQ(tran::FindPageIndex(req_, "Kosten"), 2);
  EXPECT_EQ(tran::FindPageIndex(req_, "kosten"), -1); // the upper-case form is no entry
  EXPECT_EQ(tran::FindPageIndex(req_, "X"), -1);
}

// A blank descriptor becomes type 0x0101 with width 1, and its name is numbered by position, so
// the third field is FELD003 although it is only the second without a name. Widths are capped by
// table kind: 400 becomes 255 for native, 300 becomes 254 for dBASE.
TEST_F(TrDispatch, DefaultFieldDescs) {
  FLDDESC d[3]{};
  std::snprintf(d[1].name, sizeof d[1].name, "NAME");
  d[1].type = 0x0101;
  d[1].units1 = 400;
  EXPECT_EQ(tran::DefaultFieldDescs(d, 3, TTK_NATIVE), 0);
  EXPECT_STREQ(d[0].name, "FELD001");
  EXPECT_EQ(d[0].type, 0x0101);
  EXPECT_EQ(d[0].units1, 1);
  EXPECT_STREQ(d[1].name, "NAME");
  EXPECT_EQ(d[1].units1, 255);
  EXPECT_STREQ(d[2].name, "FELD003");
  FLDDESC b[1]{};
  b[0].type = 0x0201;
  b[0].units1 = 300;
  EXPECT_EQ(tran::DefaultFieldDescs(b, 1, TTK_DBASE), 0);
  EXPECT_EQ(b[0].units1, 254);
}

// Blob and bytes fields are left out. The map gives, for each field kept, its number in the source
// table counted from 1: of the five types here the first, third and fifth remain, hence 1, 3 and
// 5. A table kind of 0 is refused.
TEST(TrRequest, SelectExportFields) {
  FLDDESC src[5]{};
  uint16_t types[] = {ENG_FLD_ZSTRING, ENG_FLD_BLOB, ENG_FLD_INT16, ENG_FLD_BYTES, ENG_FLD_DATE};
  for (int i = 0; i < 5; ++i) src[i].type = types[i];
  FLDDESC out[5];
  uint16_t map[5], n = 0;
  EXPECT_EQ(tran::SelectExportFields(TTK_NATIVE, 5, src, out, &n, map), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 3);
  EXPECT_EQ(map[2], 5);
  EXPECT_EQ(tran::SelectExportFields(TTK_DBASE, 5, src, out, &n, map), 0);
  EXPECT_EQ(n, 2); // short integers are not exported from dBASE
  EXPECT_EQ(tran::SelectExportFields(0, 5, src, out, &n, map), SRVERR_FAILED);
}

// Quote character and separator are part of the driver's name, each after a hyphen. Without a
// quote character nothing stands between the two hyphens.
TEST(TrRequest, TextDriverName) {
  TransferRequest r{};
  r.separator = ';';
  r.quote = '"';
  EXPECT_EQ(tran::TextDriverName(&r), "ASCIIDRV-\"-;");
  r.quote = 0;
  r.separator = '\t';
  EXPECT_EQ(tran::TextDriverName(&r), "ASCIIDRV--\t");
}

} // namespace

namespace {

// The request keeps the historical field order and widths; each native
// pointer moves the fields after it by its extra width (and alignment).
TEST(TrRequest, LayoutKeepsOrderAndWidths) {
  struct F {
    size_t offset;
    size_t size;
    // The offset in the layout with 4-byte pointers: errorContext starts at 2, so fileName follows
    // at 6.
    size_t legacy;
  };
  const F fields[] = {
      {offsetof(TransferRequest, ownerWindow), sizeof(uint16_t), 0},
      {offsetof(TransferRequest, errorContext), sizeof(void *), 2},
      {offsetof(TransferRequest, fileName), 144, 6},
      {offsetof(TransferRequest, tableName), 144, 150},
      {offsetof(TransferRequest, specTable), 144, 294},
      {offsetof(TransferRequest, fileType), 2, 438},
      {offsetof(TransferRequest, tableKind), 2, 440},
      {offsetof(TransferRequest, firstCell), 25, 442},
      {offsetof(TransferRequest, lastCell), 25, 467},
      {offsetof(TransferRequest, pageNames), 4096, 492},
      {offsetof(TransferRequest, ranges), sizeof(void *), 4588},
      {offsetof(TransferRequest, fieldNamesRow), 2, 4592},
      {offsetof(TransferRequest, separator), 1, 4594},
      {offsetof(TransferRequest, quote), 1, 4595},
      {offsetof(TransferRequest, currency), 1, 4596},
      {offsetof(TransferRequest, thousands), 1, 4597},
      {offsetof(TransferRequest, fourDigitYears), 2, 4598},
      {offsetof(TransferRequest, ansi), 2, 4600},
      {offsetof(TransferRequest, quoteAll), 2, 4602},
      {offsetof(TransferRequest, append), 2, 4604},
      {offsetof(TransferRequest, styleTable), sizeof(void *), 4608},
      {offsetof(TransferRequest, tableLd), sizeof(void *), 4614},
      {offsetof(TransferRequest, silent), 2, 4618},
      {offsetof(TransferRequest, showProgress), 2, 4620},
      {offsetof(TransferRequest, progressOwner), 2, 4622},
  };
  // Starts at 1 because each field is compared with the one before it. This first check proves the
  // order and that no field overlaps the next.
  for (size_t i = 1; i < sizeof fields / sizeof fields[0]; ++i) {
    EXPECT_GE(fields[i].offset, fields[i - 1].offset + fields[i - 1].size) << i;
    // Never further than the pointers before it can account for.
    EXPECT_LE(fields[i].offset, fields[i].legacy + 4 * (sizeof(void *) - 4) + 4 * 8) << i;
  }
  EXPECT_GE(sizeof(TransferRequest), size_t(kTransferRequestLegacySize));
  // The node has two links. Without them 308 bytes must remain, which is the old size of 316 less
  // two 4-byte pointers.
  EXPECT_EQ(offsetof(RangeNode, lastCell) + 25 - 2 * sizeof(void *), 316u - 8u);
}

} // namespace

namespace {

TEST_F(TrDispatch, CleanupClearsTheRangeDialog) {
  WNDCLASS wc{};
  // The default procedure is enough, since GetDlgItemText finds a child by its id in any parent
  // window.
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "TransferRangeDlg";
  RegisterClass(&wc);
  HWND dlg =
      CreateWindow("TransferRangeDlg", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id; 1305 and 1306 are the two fields
  // the cleanup empties.
  HWND first = CreateWindow("EDIT", "A1", WS_CHILD, 0, 0, 50, 10, dlg, (HMENU)1305, nullptr, nullptr);
  HWND last = CreateWindow("EDIT", "C9", WS_CHILD, 0, 20, 50, 10, dlg, (HMENU)1306, nullptr, nullptr);
  ASSERT_TRUE(first && last);
  auto *n = static_cast<RangeNode *>(SrvAlloc(sizeof(RangeNode)));
  req_->ranges = n;
  req_->silent = 1;
  CLEANUPLINKEDLIST(dlg, req_);
  char text[16];
  GetDlgItemText(dlg, 1305, text, sizeof text);
  EXPECT_STREQ(text, "A1") << "a silent request leaves the dialog alone";
  // The silent cleanup has already used up the first node, so the second call gets a new one and
  // again has a list to free.
  req_->ranges = static_cast<RangeNode *>(SrvAlloc(sizeof(RangeNode)));
  req_->silent = 0;
  CLEANUPLINKEDLIST(dlg, req_);
  EXPECT_EQ(req_->ranges, nullptr);
  GetDlgItemText(dlg, 1305, text, sizeof text);
  EXPECT_STREQ(text, "");
  GetDlgItemText(dlg, 1306, text, sizeof text);
  EXPECT_STREQ(text, "");
  // Destroying the parent destroys both edit fields with it.
  DestroyWindow(dlg);
}

} // namespace
