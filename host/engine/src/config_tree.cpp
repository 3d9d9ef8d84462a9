/*
 * config_tree.cpp - paths into a configuration tree, the built-in default
 * configuration with its descriptions, and the active configuration the
 * engine runs on (see config_tree.h).
 *
 * The default configuration lists the system settings, the date, time and
 * number formats and the two file drivers of this engine; it has no
 * aliases.  Its values are those the engine uses when nothing is
 * configured, so an engine without a configuration file behaves as one
 * with the default file.
 */
#include "config_tree.h"

#include <windows.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace kavro::cfg {

namespace fs = std::filesystem;

// Scans component by component and checks each length against kMaxName, so names made from a path
// already keep the name limit. "\" alone gives true with no parts, which callers take as the root.
// On false, parts may still hold the components read before the bad one.
bool splitPath(const std::string &path, std::vector<std::string> &parts) {
  parts.clear();
  if (path.empty() || path[0] != '\\' || path.size() > kMaxPath) return false;
  size_t i = 1;
  while (i < path.size()) {
    size_t end = path.find('\\', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    /* A trailing "\" is allowed ("\DRIVERS\"), an inner empty component not. */
    if (part.empty()) return end == path.size() - 1 || end == path.size();
    if (part.size() > kMaxName) return false;
    parts.push_back(part);
    // Steps over the separator. For "\DRIVERS\" (9 bytes) the component ends at index 8, i becomes
    // 9 and the loop stops, so a single trailing backslash adds no component.
    i = end + 1;
  }
  return true;
}

// Walks down one child lookup per component and stops at the first one missing. The pointer leads
// into the tree's vectors, so adding or removing siblings of any node on the way can leave it
// dangling.
Node *findNode(Node &root, const std::string &path) {
  std::vector<std::string> parts;
  if (!splitPath(path, parts)) return nullptr;
  Node *n = &root;
  for (const std::string &p : parts)
    if (!(n = n->child(p))) return nullptr;
  return n;
}

// The depth is checked before anything is made, and a node made here starts without children, so
// the child limit can stop the walk only before the first new node. A refused call therefore
// leaves the tree as it was.
Node *makeNode(Node &root, const std::string &path, bool *created) {
  if (created) *created = false;
  std::vector<std::string> parts;
  if (!splitPath(path, parts) || parts.size() > kMaxDepth) return nullptr;
  Node *n = &root;
  for (const std::string &p : parts) {
    Node *c = n->child(p);
    if (!c) {
      if (n->children.size() >= kMaxChildren) return nullptr;
      // Appending may move the existing siblings in memory, so pointers to them taken earlier are
      // no longer valid. The new node's address is taken after the append for the same reason.
      n->children.push_back(Node{p, {}, {}});
      c = &n->children.back();
      // The flag is rewritten at every level, so the last component decides it. Once one node had
      // to be made, everything below it is new too, and the flag stays true.
      if (created) *created = true;
    } else if (created) {
      *created = false;
    }
    n = c;
  }
  return n;
}

// The root has no parent to be erased from, so a path without components is refused. The loop
// stops one component short to reach the parent; the last component is matched among its children.
bool removeNode(Node &root, const std::string &path) {
  std::vector<std::string> parts;
  if (!splitPath(path, parts) || parts.empty()) return false;
  Node *parent = &root;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (!(parent = parent->child(parts[i]))) return false;
  for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
    if (sameName(it->name, parts.back())) {
      // Erasing moves the later siblings forward, which invalidates the iterator and pointers to
      // those nodes; hence the immediate return.
      parent->children.erase(it);
      return true;
    }
  return false;
}

// Works level by level and keeps what only the target has. Parameters and nodes that would exceed
// kMaxParams or kMaxChildren are dropped without a report, so the merged tree still fits the file
// format's counts.
void mergeInto(Node &target, const Node &source) {
  for (const Param &p : source.params) {
    if (Param *mine = target.param(p.name))
      mine->value = p.value;
    else if (target.params.size() < kMaxParams)
      target.params.push_back(p);
  }
  for (const Node &c : source.children) {
    Node *mine = target.child(c.name);
    if (!mine) {
      if (target.children.size() >= kMaxChildren) continue;
      target.children.push_back(Node{c.name, {}, {}});
      // The pointer stays valid during the recursive call, because that call appends only inside
      // this node and not to the vector that holds it.
      mine = &target.children.back();
    }
    mergeInto(*mine, c);
  }
}

/* ---- the default configuration ---------------------------------------- */

namespace {

// Takes the vectors by value and moves them on, which lets the tree below be written as nested
// initializer lists.
Node node(const char *name, std::vector<Param> params, std::vector<Node> children = {}) {
  return Node{name, std::move(params), std::move(children)};
}

} // namespace

// Builds a fresh tree at each call, so the caller may change it freely. The order of the entries
// here is the order they have in a saved file. The native LEVEL of "7" agrees with the fallback in
// defaultNativeLevel.
Node defaultTree() {
  Node root;
  root.children.push_back(node("SYSTEM", {},
                               {node("INIT", {{"VERSION", "2.0"},
                                              {"LOCAL SHARE", "FALSE"},
                                              {"MINBUFSIZE", "128"},
                                              {"MAXBUFSIZE", "2048"},
                                              {"MAXFILEHANDLES", "48"},
                                              {"LANGDRIVER", "ANSIINTL"},
                                              {"NET DIR", ""},
                                              {"DEFAULT DRIVER", ENG_DRV_NATIVE}}),
                                node("FORMATS", {},
                                     {node("DATE", {{"SEPARATOR", "."},
                                                    {"MODE", "1"},
                                                    {"FOURDIGITYEAR", "TRUE"},
                                                    {"YEARBIASED", "TRUE"},
                                                    {"LEADINGZEROM", "TRUE"},
                                                    {"LEADINGZEROD", "TRUE"}}),
                                      node("TIME", {{"TWELVEHOUR", "FALSE"},
                                                    {"AMSTRING", "AM"},
                                                    {"PMSTRING", "PM"},
                                                    {"SECONDS", "TRUE"},
                                                    {"MILSECONDS", "FALSE"}}),
                                      node("NUMBER", {{"DECIMALSEPARATOR", ","},
                                                      {"THOUSANDSEPARATOR", "."},
                                                      {"DECIMALDIGITS", "2"},
                                                      {"LEADINGZERON", "TRUE"}})})}));
  root.children.push_back(node(
      "DRIVERS", {},
      {node(
           ENG_DRV_NATIVE, {},
           {node("INIT", {{"VERSION", "4.0"}, {"TYPE", "FILE"}, {"NET DIR", ""}, {"LANGDRIVER", "ANSIINTL"}}),
            node("TABLE CREATE", {{"LEVEL", "7"},
                                  {"BLOCK SIZE", "2048"},
                                  {"FILL FACTOR", "95"},
                                  {"STRICTINTEGRTY", "TRUE"}})}),
       node(ENG_DRV_DBASE, {},
            {node("INIT", {{"VERSION", "4.0"}, {"TYPE", "FILE"}, {"LANGDRIVER", "ascii"}}),
             node("TABLE CREATE",
                  {{"LEVEL", "4"}, {"MDX BLOCK SIZE", "2"}, {"MEMO FILE BLOCK SIZE", "2"}})})}));
  root.children.push_back(node("DATABASES", {}));
  return root;
}

/* ---- descriptions --------------------------------------------------- */

namespace {

// One record type serves both tables. What name is compared with depends on the table: a whole
// path in kNodeTexts, a bare parameter name in kParamTexts.
struct Description {
  const char *name; /* parameter name, or a node path for a node's own text */
  const char *text;
};

/* Node texts by path, then parameter texts by name (the same for every node). */
const Description kNodeTexts[] = {
    {"\\SYSTEM\\INIT", "Allgemeine Einstellungen der Datenbankbibliothek."},
    {"\\SYSTEM\\FORMATS\\DATE", "Darstellung von Datumswerten."},
    {"\\SYSTEM\\FORMATS\\TIME", "Darstellung von Uhrzeiten."},
    {"\\SYSTEM\\FORMATS\\NUMBER", "Darstellung von Zahlen."},
    {"\\DRIVERS\\CORVANE", "Treiber für Tabellen im eigenen Format (.DB)."},
    {"\\DRIVERS\\DBASE", "Treiber für dBASE-Tabellen (.DBF)."},
    {"\\DATABASES", "Aliasnamen für Verzeichnisse mit Tabellen."},
};

// A parameter name has one text wherever it appears, so LEVEL reads the same under both drivers.
// The search takes the first match; a second entry of the same name would not be reached.
const Description kParamTexts[] = {
    {"VERSION", "Versionsnummer (nur zur Information)."},
    {"LOCAL SHARE", "TRUE: lokale Tabellen werden mit anderen Programmen gemeinsam benutzt."},
    {"MINBUFSIZE", "Kleinster Pufferspeicher in KByte (32 bis 65535)."},
    {"MAXBUFSIZE", "Größter Pufferspeicher in KByte (32 bis 65535)."},
    {"MAXFILEHANDLES", "Höchstzahl gleichzeitig geöffneter Dateien."},
    {"LANGDRIVER", "Sprachtreiber für Sortierung und Zeichensatz."},
    {"NET DIR", "Verzeichnis der Netzwerk-Kontrolldatei."},
    {"DEFAULT DRIVER", "Treiber für Tabellen ohne Erweiterung."},
    {"SEPARATOR", "Trennzeichen zwischen Tag, Monat und Jahr."},
    {"MODE", "Reihenfolge: 0 Monat-Tag-Jahr, 1 Tag-Monat-Jahr, 2 Jahr-Monat-Tag."},
    {"FOURDIGITYEAR", "TRUE: Jahre werden vierstellig gezeigt."},
    {"YEARBIASED", "TRUE: zweistellige Jahre gehören zum aktuellen Jahrhundert."},
    {"LEADINGZEROM", "TRUE: einstellige Monate mit führender Null."},
    {"LEADINGZEROD", "TRUE: einstellige Tage mit führender Null."},
    {"TWELVEHOUR", "TRUE: Uhrzeiten im 12-Stunden-Format."},
    {"AMSTRING", "Zusatz für Uhrzeiten vor Mittag."},
    {"PMSTRING", "Zusatz für Uhrzeiten nach Mittag."},
    {"SECONDS", "TRUE: Uhrzeiten mit Sekunden."},
    {"MILSECONDS", "TRUE: Uhrzeiten mit Millisekunden."},
    {"DECIMALSEPARATOR", "Dezimalzeichen."},
    {"THOUSANDSEPARATOR", "Tausendertrennzeichen."},
    {"DECIMALDIGITS", "Anzahl der Nachkommastellen."},
    {"LEADINGZERON", "TRUE: Zahlen unter 1 mit führender Null."},
    {"TYPE", "Art des Treibers oder Alias."},
    {"LEVEL", "Tabellenstufe neuer Tabellen."},
    {"BLOCK SIZE", "Blockgröße neuer Tabellen in Byte."},
    {"FILL FACTOR", "Füllgrad der Indexblöcke in Prozent."},
    {"STRICTINTEGRTY", "TRUE: referentielle Integrität wird streng geprüft."},
    {"MDX BLOCK SIZE", "Blockgröße der Indexdateien in Einheiten zu 512 Byte."},
    {"MEMO FILE BLOCK SIZE", "Blockgröße der Memodateien in Einheiten zu 512 Byte."},
    {"PATH", "Verzeichnis der Tabellen."},
    {"DLL", "Bibliothek des Treibers."},
    {"OPEN MODE", "Öffnungsart der Datenbank."},
};

/* The source is UTF-8; the engine's texts are 1252 bytes, and every letter
 * of the descriptions lies in the range where 1252 equals Latin-1. */
std::string latin1(const char *utf8) {
  std::string out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8); *p; ++p) {
    // Tests for a two-byte UTF-8 sequence. Looking at p[1] stays inside the string: at the last
    // character it is the terminating zero, which fails the test.
    if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      // Joins the low 5 bits of the first byte with the low 6 of the second. For "ü", bytes C3 BC,
      // that is 03 shifted left by 6 (C0) or 3C, giving FC, its code in 1252.
      out += static_cast<char>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
      ++p;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

} // namespace

// An empty param selects the node table. The path is compared as one text and not split, so it
// must be spelled as in the table apart from ASCII case. Texts are converted to 1252 only on
// return.
std::string describe(const std::string &nodePath, const std::string &param) {
  if (param.empty()) {
    for (const Description &d : kNodeTexts)
      if (sameName(d.name, nodePath)) return latin1(d.text);
    return {};
  }
  for (const Description &d : kParamTexts)
    if (sameName(d.name, param)) return latin1(d.text);
  return {};
}

/* ---- the active configuration ----------------------------------------- */

namespace {

// Applied just where a path reaches the file system; Active::path keeps the spelling it was given.
std::string nativePath(std::string p) {
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

// A non-empty profile entry wins over the file in the system directory. The fixed buffers limit
// either text to what fits in 512 bytes with its terminator.
std::string configuredPath() {
  char buf[512] = {0};
  GetProfileString("KAVRO", "CONFIGFILE01", "", buf, sizeof buf);
  if (buf[0]) return buf;
  char dir[512] = {0};
  GetSystemDirectory(dir, sizeof dir);
  return std::string(dir) + "/KAVRO.CFG";
}

// The defaults and the found flag are set before the file is looked at, so every way out leaves a
// usable tree and active() does not search again after a failed read.
ENGRESULT loadActive(Active &a, const std::string &path) {
  a.path = path;
  a.tree = defaultTree();
  a.found = true;
  a.loadResult = ENGERR_NONE;
  std::error_code ec;
  a.fileExisted = fs::exists(nativePath(path), ec);
  if (!a.fileExisted) return ENGERR_NONE;
  // The file is parsed into a separate tree that is moved over on success, so a file that breaks
  // off halfway cannot leave a mixture of its nodes and the defaults.
  Node tree;
  ENGRESULT r = readConfigFile(nativePath(path), tree);
  if (r == ENGERR_NONE)
    a.tree = std::move(tree);
  else
    a.loadResult = ENGERR_CFGINVALID;
  return a.loadResult;
}

} // namespace

// The result of the load is not returned here but stays in loadResult, where saveActive looks at
// it. References to the Active remain valid across a restart; pointers to nodes of its tree do
// not.
Active &active() {
  static Active *a = new Active(); /* lives as long as the process */
  if (!a->found) loadActive(*a, configuredPath());
  return *a;
}

// On the very first use active() loads the configured file, and the load below then replaces that
// by the start record's file. Calling it again later rereads the file and discards unsaved changes
// to the tree.
ENGRESULT restartActive(const char *startPath) {
  Active &a = active();
  return loadActive(a, startPath && *startPath ? std::string(startPath) : configuredPath());
}

// An explicit path writes a copy, even while the defaults stand in for an unreadable file, and
// does not change which file the active configuration belongs to.
ENGRESULT saveActive(const char *path) {
  Active &a = active();
  std::string target = path && *path ? std::string(path) : a.path;
  /* A file that exists but could not be read is not replaced by the defaults. */
  if ((!path || !*path) && a.loadResult != ENGERR_NONE) return a.loadResult;
  ENGRESULT r = writeConfigFile(nativePath(target), a.tree);
  // The comparison is by text, so an explicit path counts as the active file only when it is
  // spelled just like it.
  if (r == ENGERR_NONE && target == a.path) a.fileExisted = true;
  return r;
}

// Each step of the chain DATABASES, alias, DB INFO, PATH may be absent, and a null simply travels
// to the final test. On false dir is not touched. An empty PATH still counts as found and gives an
// empty directory.
bool aliasDirectory(const std::string &alias, std::string &dir) {
  const Node *databases = active().tree.child("DATABASES");
  const Node *a = databases ? databases->child(alias) : nullptr;
  const Node *info = a ? a->child("DB INFO") : nullptr;
  const Param *p = info ? info->param("PATH") : nullptr;
  if (!p) return false;
  /* Values are OEM text in the file; paths are ANSI in the engine. */
  std::string ansi(p->value.size() + 1, '\0');
  OemToAnsi(p->value.c_str(), ansi.data());
  // The buffer was made one byte longer than the value for the terminator; cutting at that
  // terminator gives the string its real length.
  ansi.resize(std::strlen(ansi.c_str()));
  dir = ansi;
  return true;
}

// With PATH "C:\TAB", ":DATA:\ORDERS.DB" gives alias DATA, the rest loses its leading backslash,
// and the result is "C:\TAB/ORDERS.DB". A missing second colon is refused like an unknown alias,
// and out then stays unchanged.
bool expandAlias(const std::string &name, std::string &out) {
  if (name.size() < 2 || name[0] != ':') {
    out = name;
    return true;
  }
  size_t end = name.find(':', 1);
  if (end == std::string::npos) return false;
  std::string dir;
  if (!aliasDirectory(name.substr(1, end - 1), dir)) return false;
  std::string rest = name.substr(end + 1);
  while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
  // An alias with an empty PATH means the current directory; without the dot the result would
  // begin with "/" and name the root of the drive.
  if (dir.empty()) dir.push_back('.');
  out = dir + "/" + rest;
  return true;
}

// Reads the tree at each call, so a changed or reloaded configuration takes effect at the next
// use.
std::string defaultLdName() {
  const Node *init = findNode(active().tree, "\\SYSTEM\\INIT");
  const Param *p = init ? init->param("LANGDRIVER") : nullptr;
  return p ? p->value : std::string();
}

int defaultNativeLevel() {
  const Node *create = findNode(active().tree, "\\DRIVERS\\" ENG_DRV_NATIVE "\\TABLE CREATE");
  const Param *p = create ? create->param("LEVEL") : nullptr;
  // Compares the whole text, so " 5", "05" or "6" do not match and give 7. The value "7" needs no
  // case of its own since it equals the fallback.
  if (p && (p->value == "3" || p->value == "4" || p->value == "5")) return p->value[0] - '0';
  return 7;
}

} // namespace kavro::cfg
