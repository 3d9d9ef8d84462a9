/*
 * pages.cpp - the configuration pages, their parameter rows with the choice
 * lists, the help of each page, and the new and delete commands of the
 * alias and driver pages (see pages.h).
 *
 * New and deleted entries go into the store as added (state 2) or deleted
 * entries and reach the engine with the next save.
 */
#include "pages.h"

#include "app.h"
#include "dialogs.h"
#include "odbc.h"
#include "resids.h"

#include <kavrocfg/drivers.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/files.h>
#include <kavrocfg/store.h>

#include <cctype>
#include <cstring>

using namespace kavrocfg;

namespace {

// Together these limits bound a list page to 10 * 50 = 500 rows for one entry; a settings page
// shows a single node and so at most 50.
constexpr unsigned kMaxChildNodes = 10;
constexpr unsigned kMaxNodeRows = 50;
constexpr size_t kAliasNameMax = 31;
constexpr size_t kAliasTypeMax = 63;

/* Help contexts of the pages. */
enum : unsigned {
  HELP_ALIASPAGE = 8,
  HELP_DRIVERPAGE = 9,
  HELP_CORVANE = 14,
  HELP_DBASE = 15,
  HELP_STANDARDALIAS = 22,
  HELP_ODBCALIAS = 23,
  HELP_ODBCDRIVER = 28,
  // These two contexts belong to a driver's own help file, not to the utility's, so the 8 here has
  // nothing to do with HELP_ALIASPAGE.
  HELP_DRIVERFILE_ALIAS = 8,
  HELP_DRIVERFILE_DRIVER = 2
};

struct Choices {
  const char *names; /* '|'-separated parameter names */
  std::vector<const char *> choices;
};
// A parameter found here gets a choice list in the TCfgProp constructor. The first matching entry
// wins, so a name should appear only once.
const Choices kChoices[] = {
    {"LOCAL SHARE", {"TRUE", "FALSE"}},
    {"OPEN MODE", {"READ/WRITE", "READ ONLY", " "}},
    {"VENDOR INIT", {"ORA6WIN.DLL", "ORA7WIN.DLL", " "}},
    {"NET PROTOCOL", {"SPX/IPX", "NAMED PIPES", "TCP/IP"}},
    {"SQLQRYMODE", {"LOCAL", "SERVER", " "}},
    {"SQLPASSTHRU MODE", {"NOT SHARED", "SHARED AUTOCOMMIT", "SHARED NOAUTOCOMMIT"}},
    {"BLOB EDIT LOGGING|FOURDIGITYEAR|YEARBIASED|LEADINGZEROM|LEADINGZEROD|LEADINGZERON|TWELVEHOUR|SECONDS|"
     "MILSECONDS|STRICTINTEGRTY",
     {"TRUE", "FALSE"}},
};

// Whole names between the bars are compared, so "MODE" does not match "OPEN MODE". After the last
// name, start becomes size + 1 and ends the loop.
bool nameIn(const char *names, const char *name) {
  std::string list = names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find('|', start);
    if (end == std::string::npos) end = list.size();
    if (SameText(list.substr(start, end - start).c_str(), name)) return true;
    start = end + 1;
  }
  return false;
}

// One font serves all pages: users counts the pages set up, the first creates the font and the
// last one destroyed deletes it.
struct PageFont {
  int users = 0;
  HFONT font = nullptr;
};
PageFont &pageFont() {
  static PageFont f;
  return f;
}

void help(HWND owner, unsigned context) { WinHelp(owner, KAVROCFG_HELPFILE, HELP_CONTEXT, context); }

} // namespace

/* ---- rows ----------------------------------------------------------------- */

TCfgProp::TCfgProp(PropertiesWindow *owner, const char *name, const char *nodePath, HWND descriptionWindow)
    : TProp(owner, name, nodePath, descriptionWindow), NodePath(nodePath) {
  if (SameText(name, "LANGDRIVER")) {
    LangDriverList &l = TheLangDrivers();
    // The dBASE driver's INIT node is offered only language drivers of the dBASE kind; other nodes
    // get the whole table, up to kMaxLdChoices. If the table is not loaded, the row has no list.
    bool dbaseOnly = SameText(nodePath, "\\DRIVERS\\DBASE\\INIT");
    for (uint16_t i = 0; l.loaded && l.entries && i < l.count && Choices.size() < kMaxLdChoices; ++i)
      if (!dbaseOnly || l.entries[i].kind == kLdKindDbase) Choices.push_back(l.entries[i].description);
    HasList = !Choices.empty();
  } else if (SameText(name, "NET DIR")) {
    IsDirectory = 1;
  } else {
    for (const auto &c : kChoices)
      if (nameIn(c.names, name)) {
        Choices.assign(c.choices.begin(), c.choices.end());
        HasList = 1;
        break;
      }
  }
}

// If the parameter cannot be read, Value stays as it was. A language driver is stored by name but
// shown by its description, so it is converted before the copy.
void TCfgProp::Load(const char *name) {
  char value[kValueLen] = {};
  if (GetParamValue(NodePath.c_str(), name, value) != 0) return;
  if (SameText(name, "LANGDRIVER")) LdNameToDescription(value);
  lstrcpyn(Value, value, sizeof Value);
}

// The text is cut to the size of Value first and the store gets the cut copy, so the row and the
// store hold the same text.
void TCfgProp::Store(const char *text) {
  lstrcpyn(Value, text, sizeof Value);
  SetParamValue(NodePath.c_str(), Name.c_str(), Value);
}

/* ---- pages ---------------------------------------------------------------- */

TPanel::TPanel(TWindow *parent, int resourceId, unsigned tabId)
    : TDialog(parent, resourceId), tabId_(tabId), description_(this, IDC_DESCRIPTION) {}

TPanel::~TPanel() {
  props_.reset();
  PageFont &f = pageFont();
  // The font is deleted when the count falls to 0. Clearing the pointer keeps the shared record
  // valid for a page set up later, which would create the font anew.
  if (f.users > 0 && --f.users == 0 && f.font) {
    DeleteObject(f.font);
    f.font = nullptr;
  }
}

void TPanel::SetupWindow() {
  PageFont &f = pageFont();
  if (f.users++ == 0) {
    char face[64] = {};
    LoadString(Instance(), IDS_PAGEFONT, face, sizeof face);
    // A positive height of 14 asks for the cell height, not the character height. The face name
    // comes from the string table.
    f.font = CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
  }
  SendMessage(HWindow, WM_SETFONT, reinterpret_cast<WPARAM>(f.font), FALSE);
  // The virtual call comes after the font exists, because the overrides hand that font to their
  // controls.
  CreatePageControls();
}

void TPanel::CreatePageControls() {
  description_.Attach();
  description_.SetFont(pageFont().font);
  HWND holder = GetDlgItem(HWindow, IDC_PLACEHOLDER);
  RECT r{};
  if (holder) {
    GetWindowRect(holder, &r);
    // A null source window means screen coordinates; the rectangle is converted as two points into
    // the dialog's client area, where the rows window is created in place of the hidden
    // placeholder.
    MapWindowPoints(nullptr, HWindow, reinterpret_cast<POINT *>(&r), 2);
    ShowWindow(holder, SW_HIDE);
  }
  props_ =
      std::make_unique<PropertiesWindow>(this, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  props_->Create();
}

bool TPanel::EvCommand(UINT id, HWND, UINT) {
  switch (id) {
  case IDOK:
  case IDCANCEL: return true; /* Enter and Esc do not close a page */
  case IDC_HELP: Help(); return true;
  default: return false;
  }
}

// Entries are fetched by number until none is left or the row limit is reached. Each row keeps the
// path of its own node, so an edit goes back to the right one even when several nodes share the
// page.
void TPanel::AddNodeRows(const std::string &node) {
  for (unsigned n = 0; n < kMaxNodeRows; ++n) {
    ConfigEntry *e = NthNodeEntry(node.c_str(), n);
    if (!e) break;
    auto *row = new TCfgProp(props_.get(), e->name, e->node, description_.Handle());
    row->Load(e->name);
    props_->Rows.push_back(row);
  }
}

void TSettingsPanel::RefreshPage() {
  // props_ is made in CreatePageControls, so a refresh before the window is set up does nothing.
  if (!props_) return;
  props_->ClearRows();
  AddNodeRows(node_);
  props_->UpdateScroller();
  props_->CloseEdit();
  if (tabId_ == IDS_TABSYSTEM) props_->ReloadSelected();
}

void TSettingsPanel::Help() { help(HWindow, help_); }

void TListPanel::CreatePageControls() {
  list_.Attach();
  list_.SetFont(pageFont().font);
  TPanel::CreatePageControls();
}

// Selection, New and Delete are handled here; the rest falls through to TPanel, which takes care
// of Help, Enter and Esc.
bool TListPanel::EvCommand(UINT id, HWND control, UINT notify) {
  if (id == IDC_LIST && notify == LBN_SELCHANGE) {
    int sel = list_.GetSelIndex();
    // A change that leaves nothing selected falls back to the first entry.
    ShowSelected(sel < 0 ? 0 : sel);
    props_->UpdateScroller();
    props_->CloseEdit();
    return true;
  }
  if (id == IDC_NEW) {
    NewEntry();
    return true;
  }
  if (id == IDC_DELETE) {
    DeleteEntry();
    return true;
  }
  return TPanel::EvCommand(id, control, notify);
}

std::string TListPanel::SelectedName() {
  int sel = list_.GetSelIndex();
  if (sel < 0) return {};
  std::string name = list_.GetString(sel);
  if (name.size() > kAliasNameMax) name.resize(kAliasNameMax);
  return name;
}

// The rows come from the children of the selected entry. With node_ "\DATABASES" and the entry
// SALES, the nodes "\DATABASES\SALES\DB INFO" and "\DATABASES\SALES\DB OPEN" would each add
// theirs. An empty name leaves the page without rows.
void TListPanel::ShowSelected(int index) {
  list_.SetSelIndex(index);
  std::string name = SelectedName();
  props_->ClearRows();
  if (name.empty()) return;
  std::string base = node_ + "\\" + name;
  char child[kDriverNameLen];
  for (unsigned k = 0; k < kMaxChildNodes && NthChildName(base.c_str(), k, child) == 0; ++k)
    AddNodeRows(base + "\\" + child);
  if (TheApp() && TheApp()->Loaded) {
    char text[TProp::kDescriptionLen] = {};
    NodeDescription(base.c_str(), text, sizeof text);
    description_.SetText(text);
  }
}

void TListPanel::Refill() {
  int sel = list_.GetSelIndex();
  list_.ClearList();
  char name[kDriverNameLen];
  for (unsigned i = 0; NthChildName(node_.c_str(), i, name) == 0; ++i) list_.AddString(name);
  // The selection is kept by position, not by name. If position 4 was selected and only four
  // entries remain, 4 >= 4 sends it back to 0.
  if (sel < 0 || sel >= list_.GetCount()) sel = 0;
  ShowSelected(sel);
  props_->UpdateScroller();
  props_->CloseEdit();
}

void TListPanel::RefreshPage() {
  if (!props_) return;
  Refill();
  if (list_.Handle()) SetFocus(list_.Handle());
}

/* ---- help ------------------------------------------------------------------- */

std::string DriverHelpFile(const char *driver) {
  // For these drivers and for an empty name the result is empty, and the callers turn to the
  // utility's own help file.
  if (!driver[0] || SameText(driver, "CORVANE") || SameText(driver, "DBASE") || SameText(driver, "STANDARD"))
    return {};
  char dll[kValueLen] = {};
  std::string node = "\\DRIVERS\\" + std::string(driver) + "\\INIT";
  GetParamValue(node.c_str(), "DLL", dll);
  std::string base = dll;
  // The library name is cut at its first dot, so a DLL value of "ABC.DLL" gives "ABC.hlp".
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  return base + ".hlp";
}

// The help goes from special to general: standard aliases, ODBC aliases, the driver's own help
// file, and the alias page if that file is not named or WinHelp cannot open it.
void TAliasPanel::Help() {
  std::string alias = SelectedName();
  if (TheApp() && TheApp()->Loaded && !alias.empty()) {
    char type[kValueLen] = {};
    AliasType(alias.c_str(), type);
    if (SameText(type, "STANDARD")) return help(HWindow, HELP_STANDARDALIAS);
    if (StartsWithText(type, "ODBC_")) return help(HWindow, HELP_ODBCALIAS);
    std::string file = DriverHelpFile(type);
    if (!file.empty() && WinHelp(HWindow, file.c_str(), HELP_CONTEXT, HELP_DRIVERFILE_ALIAS)) return;
  }
  help(HWindow, HELP_ALIASPAGE);
}

void TDriverPanel::Help() {
  // With no configuration loaded the name stays empty, matches none of the special cases and ends
  // at the general driver page.
  std::string driver = TheApp() && TheApp()->Loaded ? SelectedName() : std::string();
  if (StartsWithText(driver.c_str(), "ODBC_")) return help(HWindow, HELP_ODBCDRIVER);
  std::string file = DriverHelpFile(driver.c_str());
  // CORVANE and DBASE get no file name from DriverHelpFile, so they pass this line and reach their
  // own contexts below.
  if (!file.empty() && WinHelp(HWindow, file.c_str(), HELP_CONTEXT, HELP_DRIVERFILE_DRIVER)) return;
  if (SameText(driver.c_str(), "CORVANE")) return help(HWindow, HELP_CORVANE);
  if (SameText(driver.c_str(), "DBASE")) return help(HWindow, HELP_DBASE);
  help(HWindow, HELP_DRIVERPAGE);
}

/* ---- new and delete ---------------------------------------------------------- */

bool AliasExists(const char *name) {
  char upper[kValueLen];
  lstrcpyn(upper, name, sizeof upper);
  AnsiUpper(upper);
  char child[kDriverNameLen];
  // Both names are put into upper case before the comparison. The test against the store's count
  // bounds the loop, since there cannot be more children than entries.
  for (unsigned i = 0; i <= TheStore().count && NthChildName("\\DATABASES", i, child) == 0; ++i) {
    AnsiUpper(child);
    if (std::strcmp(child, upper) == 0) return true;
  }
  return false;
}

bool IsValidAliasName(const char *name) {
  if (!name[0]) return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
    // This test has to come before ispunct, which would refuse the underscore. Bytes from 128 up
    // are accepted here too, so "MY_DATA" passes while "MY DATA" and "A-B" do not.
    if (*p >= 128 || *p == '_') continue;
    if (*p <= 32 || *p == 127) return false;
    if (std::ispunct(*p)) return false;
  }
  return true;
}

// Fills two parallel arrays and returns the number of parameters: descs[i] holds the name and the
// value lies at values + i * kValueSlot. The caller must provide room for ENG_CFG_CALLSLOTS of
// each, the limit of the loop below.
unsigned DefaultAliasParams(const char *kind, const char *type, FLDDESC *descs, char *values) {
  auto put = [&](unsigned i, const char *name, const char *value) {
    std::memset(&descs[i], 0, sizeof descs[i]);
    lstrcpyn(descs[i].name, name, sizeof descs[i].name);
    std::memset(values + i * kValueSlot, 0, kValueSlot);
    lstrcpyn(values + i * kValueSlot, value, kValueSlot);
  };
  std::string driver = "\\DRIVERS\\" + std::string(type);
  if (SameText(kind, "DB INFO")) {
    char path[kValueLen] = {};
    // The new alias takes over the path from its driver's INIT node; if there is none, PATH is
    // added with an empty value.
    GetParamValue((driver + "\\INIT").c_str(), "PATH", path);
    put(0, "TYPE", type);
    put(1, "PATH", path);
    return 2;
  }
  unsigned n = 0;
  for (; n < ENG_CFG_CALLSLOTS; ++n) {
    ConfigEntry *e = NthNodeEntry((driver + "\\DB OPEN").c_str(), n);
    if (!e) break;
    put(n, e->name, e->value);
  }
  return n;
}

void TNewAlias::SetupWindow() {
  name_.Attach();
  type_.Attach();
  name_.LimitText(kAliasNameMax);
  bool standard = false;
  const DriverNameTable &t = TheDriverTable();
  for (uint16_t i = 0; i < t.count; ++i) {
    // The table's CORVANE and DBASE are offered as one type, STANDARD, at the place of whichever
    // comes first. A table of CORVANE, DBASE and ODBC_X thus gives STANDARD and ODBC_X.
    if (std::strcmp(t.names[i], "CORVANE") == 0 || std::strcmp(t.names[i], "DBASE") == 0) {
      if (!standard) type_.AddString("STANDARD");
      standard = true;
    } else {
      type_.AddString(t.names[i]);
    }
  }
  type_.SetSelIndex(0);
}

bool TNewAlias::EvCommand(UINT id, HWND, UINT) {
  if (id != IDC_HELP) return false;
  WinHelp(HWindow, KAVROCFG_HELPFILE, HELP_CONTEXT, HELP_ALIASPAGE);
  return true;
}

// A refused name returns before anything is stored and leaves the dialog open for correction. An
// alias consists of two nodes, DB INFO and DB OPEN, both entered as added.
void TNewAlias::Ok() {
  std::string name = name_.GetText(kAliasNameMax);
  if (AliasExists(name.c_str())) return ShowErrorFor(CFGERR_SAMEALIAS, this);
  if (!IsValidAliasName(name.c_str())) return ShowErrorFor(CFGERR_BADALIAS, this);
  std::string type = type_.GetText(kAliasTypeMax);
  FLDDESC descs[ENG_CFG_CALLSLOTS];
  char values[ENG_CFG_CALLSLOTS * kValueSlot];
  for (const char *kind : {"DB INFO", "DB OPEN"}) {
    unsigned n = DefaultAliasParams(kind, type.c_str(), descs, values);
    // The position is set again for each node, so DB OPEN follows the DB INFO node just appended.
    SeekLastEntry();
    std::string node = "\\DATABASES\\" + name + "\\" + kind;
    // A driver without DB OPEN parameters gives n = 0, and no node is made for it.
    if (n) AppendNodeParams(node.c_str(), n, descs, values, CES_ADDED);
  }
  CloseWindow(IDOK);
}

void TAliasPanel::CreatePageControls() {
  TListPanel::CreatePageControls();
  // Placing the rows window directly behind the list in the window order makes the Tab key go from
  // the list to the rows.
  if (props_ && props_->HWindow && list_.Handle())
    SetWindowPos(props_->HWindow, list_.Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TAliasPanel::NewEntry() {
  if (!TheApp() || !TheApp()->Loaded) return;
  TNewAlias(this).Execute();
  // The list is filled again after a cancelled dialog as well, which is harmless because Refill
  // keeps the selected position.
  Refill();
}

void TAliasPanel::DeleteEntry() {
  if (list_.GetSelIndex() < 0) list_.SetSelIndex(0);
  std::string name = SelectedName();
  if (!name.empty() && TDeleteAliasWarningDlg(this).Execute() == ANSWER_YES)
    DeleteNodeEntries(("\\DATABASES\\" + name).c_str());
  Refill();
}

void TDriverPanel::NewEntry() {
  if (TheDriverTable().count >= kDriverSlots - 1) return ShowErrorFor(CFGERR_MAXDRIVERS, this);
  if (list_.GetSelIndex() < 0) return;
  // CheckOdbcInstalled returns 0 when all is present, otherwise the error number to show, so the
  // dialog opens only with a working driver manager.
  if (uint16_t error = CheckOdbcInstalled()) return ShowErrorFor(error, this);
  TNewDriver(this).Execute();
  Refill();
}

void TDriverPanel::DeleteEntry() {
  if (list_.GetSelIndex() < 0) list_.SetSelIndex(0);
  std::string name = SelectedName();
  if (name.empty()) return Refill();
  // Built-in drivers cannot be deleted on this page; only those made by the new-driver command
  // can.
  if (!IsOdbcDriver(name.c_str())) {
    ShowErrorFor(CFGERR_ONLYODBC, this);
  } else if (TDeleteDriverWarningDlg(this).Execute() == ANSWER_YES) {
    DeleteNodeEntries(("\\DRIVERS\\" + name).c_str());
    // The table has to follow the store: the new-alias dialog takes its types from it, and
    // NewEntry checks its count against the limit.
    RebuildDriverTable();
  }
  Refill();
}

/* ---- ODBC-bridge drivers ------------------------------------------------ */

namespace {

constexpr const char *kBridgeLibrary = "KVODBC01.DLL";
constexpr size_t kPathMax = 79;
constexpr size_t kOdbcTextMax = 255;

struct Template {
  const char *name;
  const char *value; /* nullptr: the chosen ODBC driver or data source */
};
constexpr Template kInitTemplate[] = {{"VERSION", "1.0"},
                                      {"TYPE", "SERVER"},
                                      {"DLL", kBridgeLibrary},
                                      {"ODBC DRIVER", nullptr},
                                      {"DRIVER FLAGS", ""}};
constexpr Template kOpenTemplate[] = {
    {"USER NAME", ""},  {"ODBC DSN", nullptr}, {"OPEN MODE", "READ/WRITE"}, {"SCHEMA CACHE SIZE", "8"},
    {"SQLQRYMODE", ""}, {"LANGDRIVER", ""},    {"SQLPASSTHRU MODE", ""}};

// N comes from the template array, so names, values and the count passed on always agree. The one
// null value in each template is replaced by chosen: the ODBC driver for INIT, the data source for
// DB OPEN.
template <size_t N> void insertNode(const std::string &path, const Template (&t)[N], const char *chosen) {
  FLDDESC descs[N] = {};
  char values[N * kValueSlot] = {};
  for (size_t i = 0; i < N; ++i) {
    lstrcpyn(descs[i].name, t[i].name, sizeof descs[i].name);
    lstrcpyn(values + i * kValueSlot, t[i].value ? t[i].value : chosen, kValueSlot);
  }
  // InsertNodeParams is given no position, so it must be set just before. Driver nodes are
  // inserted here, whereas a new alias is appended after SeekLastEntry.
  SeekBeforeAliases();
  InsertNodeParams(path.c_str(), N, descs, values, CES_ADDED);
}

} // namespace

class OdbcHolder : public odbc::DriverManager {};

// Tries the directories of a ';'-separated list in order. For "C:\A;;D:\B\" and X.DLL these are
// C:\A\X.DLL and D:\B\X.DLL: the empty part is skipped and a separator added only where missing.
// out changes only on success.
bool FindFileInPath(const char *list, const char *file, std::string &out) {
  std::string l = list;
  size_t start = 0;
  while (start < l.size()) {
    size_t end = l.find(';', start);
    if (end == std::string::npos) end = l.size();
    std::string candidate = l.substr(start, end - start);
    // start moves on before the two continue statements below; otherwise a skipped part would be
    // looked at forever.
    start = end + 1;
    if (candidate.empty()) continue;
    if (candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
    candidate += file;
    if (candidate.size() > kPathMax) continue;
    OFSTRUCT of{};
    if (OpenFile(candidate.c_str(), &of, OF_EXIST) != HFILE_ERROR) {
      out = candidate;
      return true;
    }
  }
  return false;
}

uint16_t CheckOdbcInstalled() {
  char dllPath[kFileNameLen] = {};
  GetProfileString(KAVROCFG_INI_SECTION, KAVROCFG_INI_DLLPATH, "", dllPath, sizeof dllPath);
  std::string bridge;
  odbc::DriverManager manager;
  // Both halves are needed: the bridge library somewhere in the configured path and a driver
  // manager that loads.
  if (!FindFileInPath(dllPath, kBridgeLibrary, bridge) || !manager.Load()) return CFGERR_NOODBC;
  int major = manager.MajorVersion();
  // MajorVersion returns 0 when the version cannot be read, so that case is told apart from a
  // version that is merely too old, such as 1.
  if (major == 0) return CFGERR_ODBCBROKEN;
  if (major < 2) return CFGERR_ODBCTOOOLD;
  return 0;
}

bool DriverExists(const char *name) {
  char child[kDriverNameLen];
  for (unsigned i = 0; i <= TheStore().count && NthChildName("\\DRIVERS", i, child) == 0; ++i)
    if (SameText(child, name)) return true;
  return false;
}

// The ODBC driver goes into the INIT node and the data source into DB OPEN. The table is rebuilt
// once, after both nodes are in the store.
void AddOdbcDriver(const char *driver, const char *odbcDriver, const char *dataSource) {
  insertNode("\\DRIVERS\\" + std::string(driver) + "\\INIT", kInitTemplate, odbcDriver);
  insertNode("\\DRIVERS\\" + std::string(driver) + "\\DB OPEN", kOpenTemplate, dataSource);
  RebuildDriverTable();
}

TNewDriver::TNewDriver(TWindow *parent)
    : TDialog(parent, "NEWDRIVER_DLG"), name_(this, IDC_ODBCNAME), drivers_(this, IDC_ODBCDRIVER),
      sources_(this, IDC_ODBCDSN), odbc_(std::make_unique<OdbcHolder>()) {}

// Defined here because unique_ptr needs the complete OdbcHolder type to delete it.
TNewDriver::~TNewDriver() = default;

void TNewDriver::SetupWindow() {
  // The library is shared, but each manager must call Load to get its own pointer to it. If that
  // fails, Drivers returns nothing and the list stays empty.
  odbc_->Load();
  name_.Attach();
  drivers_.Attach();
  sources_.Attach();
  for (const std::string &d : odbc_->Drivers()) drivers_.AddString(d.c_str());
}

// Only data sources whose driver description matches the chosen driver are listed, and the last
// match is selected. Without a match the list stays empty, and Ok asks for a data source.
void TNewDriver::fillDataSources() {
  sources_.ClearList();
  std::string driver = drivers_.GetText(kOdbcTextMax);
  std::string last;
  for (const auto &[dsn, description] : odbc_->DataSources())
    if (SameText(description.c_str(), driver.c_str())) {
      sources_.AddString(dsn.c_str());
      last = dsn;
    }
  if (!last.empty()) sources_.SetSelString(last.c_str());
}

bool TNewDriver::EvCommand(UINT id, HWND, UINT notify) {
  if (id == IDC_ODBCDRIVER && notify == CBN_SELCHANGE) {
    fillDataSources();
    return true;
  }
  if (id == IDC_HELP) {
    WinHelp(HWindow, KAVROCFG_HELPFILE, HELP_CONTEXT, HELP_ODBCDRIVER);
    return true;
  }
  return false;
}

// All checks come before AddOdbcDriver, so a refused entry changes nothing in the store and the
// dialog stays open.
void TNewDriver::Ok() {
  std::string text = name_.GetText(kAliasNameMax);
  std::string driver = "ODBC_" + text;
  /* The name becomes a node path: it must fit and hold no separator. */
  if (text.empty() || driver.size() >= kDriverNameLen || driver.find('\\') != std::string::npos)
    return ShowErrorFor(CFGERR_BADDRIVER, this);
  // The name is compared with its "ODBC_" prefix, as it will stand in the store; the help and
  // alias pages recognise these drivers by that prefix.
  if (DriverExists(driver.c_str())) return ShowErrorFor(CFGERR_SAMEDRIVER, this);
  std::string odbcDriver = drivers_.GetText(kOdbcTextMax);
  if (odbcDriver.empty()) return ShowErrorFor(CFGERR_CHOOSEODBC, this);
  std::string dataSource = sources_.GetText(kOdbcTextMax);
  if (dataSource.empty()) return ShowErrorFor(CFGERR_CHOOSEDSN, this);
  AddOdbcDriver(driver.c_str(), odbcDriver.c_str(), dataSource.c_str());
  CloseWindow(IDOK);
}
