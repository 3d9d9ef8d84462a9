/*
 * xindex.cpp - indexes of dBASE tables.
 *
 * A dBASE table's indexes are kept in the engine's own form: the engine
 * sorts the records itself (Table::order), so an index is only its
 * description, a key expression over the table's fields:
 *   FIELD, FIELD+FIELD..., UPPER(FIELD...) for a case-blind key.
 * Descriptions live in small text files beside the table:
 *   <table>.KIX  the production index, opened with the table; its tags are
 *                written when a table is created with indexes
 *   NAME.NDX     an index file opened by name (EngOpenIndexFile); a real
 *                dBASE .NDX file is read for its key expression (header
 *                bytes 24-123), a file of ours holds one tag line
 * The form of a tag line: "TAG<tab>name<tab>unique<tab>descending<tab>expr".
 * The .DBF header does not announce a production index, so other programs
 * read the table as a plain dBASE file.
 */
#include "engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kavro {

namespace {

const char *kMagic = "KAVRO-INDEX 1";

std::string upperAscii(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

/* Key fields of an expression; false for one this engine cannot order by. */
bool parseKeyExpression(const std::vector<FieldSpec> &fields, const std::string &exprIn,
                        std::vector<uint16_t> &out, bool &caseInsensitive) {
  std::string expr = upperAscii(trim(exprIn));
  out.clear();
  caseInsensitive = false;
  if (expr.size() > 7 && expr.compare(0, 6, "UPPER(") == 0 && expr.back() == ')') {
    caseInsensitive = true;
    expr = trim(expr.substr(6, expr.size() - 7));
  }
  size_t p = 0;
  while (p <= expr.size()) {
    size_t e = expr.find('+', p);
    std::string part = trim(expr.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (part.empty()) return false;
    uint16_t found = 0;
    for (size_t i = 0; i < fields.size(); ++i)
      if (upperAscii(fields[i].name) == part) found = static_cast<uint16_t>(i + 1);
    if (!found) return false;
    out.push_back(found);
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return !out.empty();
}

std::string expressionOf(const std::vector<FieldSpec> &fields, const std::vector<uint16_t> &keys, bool ci) {
  std::string e;
  for (uint16_t k : keys) {
    if (!e.empty()) e += "+";
    if (k >= 1 && k <= fields.size()) e += upperAscii(fields[k - 1].name);
  }
  return ci ? "UPPER(" + e + ")" : e;
}

bool sameIndexName(const std::string &a, const std::string &b) {
  auto base = [](std::string s) {
    for (char &c : s)
      if (c == '\\') c = '/';
    return upperAscii(fs::path(s).filename().string());
  };
  return base(a) == base(b);
}

std::string productionIndexPath(const std::string &tablePath) {
  return fs::path(tablePath).replace_extension(".KIX").string();
}
std::string productionIndexName(const std::string &tablePath) {
  return upperAscii(fs::path(tablePath).stem().string()) + ".MDX";
}

/* Reads the tag lines of an index file of ours, or the key of a real .NDX. */
ENGRESULT readIndexFile(const std::string &path, const std::string &indexName,
                        const std::vector<FieldSpec> &fields, std::vector<IndexSpec> &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ENGERR_NOSUCHINDEX;
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  out.clear();
  if (head.compare(0, std::strlen(kMagic), kMagic) == 0) {
    in.clear();
    in.seekg(0);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::vector<std::string> cols;
      std::stringstream ss(line);
      std::string col;
      while (std::getline(ss, col, '\t')) cols.push_back(col);
      if (cols.size() != 5 || cols[0] != "TAG") return ENGERR_INDEXUNUSABLE;
      IndexSpec ix;
      ix.name = indexName;
      ix.tag = cols[1];
      ix.unique = cols[2] == "1";
      ix.descending = cols[3] == "1";
      ix.expression = cols[4];
      ix.maintained = true;
      if (!parseKeyExpression(fields, ix.expression, ix.fields, ix.caseInsensitive))
        return ENGERR_INDEXUNUSABLE;
      out.push_back(ix);
    }
    return ENGERR_NONE;
  }
  /* A dBASE .NDX: one key, its expression at bytes 24-123, unique flag at 23. */
  if (head.size() < 124) return ENGERR_INDEXUNUSABLE;
  std::string expr(head.data() + 24, strnlen(head.data() + 24, 100));
  IndexSpec ix;
  ix.name = indexName;
  ix.unique = head[23] != 0;
  ix.expression = trim(expr);
  ix.maintained = false;
  if (!parseKeyExpression(fields, ix.expression, ix.fields, ix.caseInsensitive)) return ENGERR_INDEXUNUSABLE;
  out.push_back(ix);
  return ENGERR_NONE;
}

ENGRESULT writeIndexFile(const std::string &path, const std::vector<IndexSpec> &tags) {
  std::string tmp = path + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return ENGERR_DIRLOCKED;
    out << kMagic << "\n";
    for (const IndexSpec &ix : tags)
      out << "TAG\t" << ix.tag << "\t" << (ix.unique ? 1 : 0) << "\t" << (ix.descending ? 1 : 0) << "\t"
          << ix.expression << "\n";
    if (!out) return ENGERR_DIRLOCKED;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return ENGERR_DIRLOCKED;
  }
  return ENGERR_NONE;
}

/* Indexes given at creation of a dBASE table become its production tags. */
ENGRESULT createProductionIndex(const std::string &tablePath, const std::vector<FieldSpec> &fields,
                                const std::vector<IndexSpec> &indexes) {
  if (indexes.empty()) return ENGERR_NONE;
  std::vector<IndexSpec> tags;
  for (const IndexSpec &in : indexes) {
    IndexSpec ix = in;
    if (ix.tag.empty())
      ix.tag = ix.name.empty() ? (ix.fields.empty() ? "" : fields[ix.fields[0] - 1].name) : ix.name;
    if (ix.tag.empty()) return ENGERR_INVALIDPARAM;
    if (ix.expression.empty()) ix.expression = expressionOf(fields, ix.fields, ix.caseInsensitive);
    std::vector<uint16_t> keys;
    bool ci;
    if (!parseKeyExpression(fields, ix.expression, keys, ci)) return ENGERR_INDEXUNUSABLE;
    ix.unique = ix.unique || ix.primary;
    tags.push_back(ix);
  }
  return writeIndexFile(productionIndexPath(tablePath), tags);
}

/* Opens the production index of a dBASE table, when it has one. */
void openProductionIndex(Table &t) {
  std::string path = productionIndexPath(t.path);
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  std::vector<IndexSpec> tags;
  if (readIndexFile(path, productionIndexName(t.path), t.fields, tags) == ENGERR_NONE)
    for (IndexSpec &ix : tags) t.indexes.push_back(ix);
}

ENGRESULT openIndexFile(Table &t, const std::string &nameIn) {
  std::string name = nameIn;
  for (char &c : name)
    if (c == '\\') c = '/';
  fs::path p(name);
  if (p.is_relative()) p = fs::path(t.path).parent_path() / p;
  if (!p.has_extension()) p += ".NDX";
  std::string base = upperAscii(p.filename().string());
  for (const IndexSpec &ix : t.indexes)
    if (upperAscii(fs::path(ix.name).filename().string()) == base) return ENGERR_INDEXOPEN;
  /* The production index under its dBASE name. */
  if (base == productionIndexName(t.path)) return ENGERR_INDEXOPEN;
  std::string file = p.string();
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    /* Case-blind match in the directory. */
    for (auto &e : fs::directory_iterator(p.parent_path(), ec))
      if (upperAscii(e.path().filename().string()) == base) file = e.path().string();
  }
  std::vector<IndexSpec> tags;
  ENGRESULT r = readIndexFile(file, base, t.fields, tags);
  if (r) return r;
  for (IndexSpec &ix : tags) t.indexes.push_back(ix);
  return ENGERR_NONE;
}

ENGRESULT closeIndexFile(Table &t, const std::string &nameIn) {
  std::string base = upperAscii(fs::path(nameIn).filename().string());
  if (fs::path(base).extension().empty()) base += ".NDX";
  size_t before = t.indexes.size();
  t.indexes.erase(std::remove_if(t.indexes.begin(), t.indexes.end(),
                                 [&](const IndexSpec &ix) {
                                   return upperAscii(fs::path(ix.name).filename().string()) == base &&
                                          base != productionIndexName(t.path);
                                 }),
                  t.indexes.end());
  return t.indexes.size() == before ? ENGERR_NOSUCHINDEX : ENGERR_NONE;
}

} // namespace kavro
