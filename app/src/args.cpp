// The cvhost argument parser: getopt_long over a command's declared
// options, with the values checked against their kind (integer ranges,
// choice words) and German messages for every error of the command line.
//
// getopt_long keeps its state in globals; every parse starts it afresh
// (optind = 0) and works on a private copy of the words, so parses may
// follow each other (the options before a command's name, then the
// command's own). Options may be abbreviated as long as the prefix is
// unique, as with every GNU program; "--" ends the options.
#include <cvhost/args.h>

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// getopt_long's value for the option at index i of the table.
constexpr int kFirstLong = 0x100;

std::string dashed(const CvOption &o) { return "--" + o.name; }

std::vector<std::string> words(const std::string &choice) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t bar; (bar = choice.find('|', start)) != std::string::npos; start = bar + 1)
    out.push_back(choice.substr(start, bar - start));
  out.push_back(choice.substr(start));
  return out;
}

bool parseInteger(const std::string &s, long long *v) {
  if (s.empty() || s.find_first_of(" \t") != std::string::npos) return false;
  char *end = nullptr;
  errno = 0;
  *v = std::strtoll(s.c_str(), &end, 10);
  return end && *end == 0 && errno == 0;
}

// Checks one value against its option; false with the message.
bool checkValue(const CvOption &o, const std::string &value, std::string *error) {
  if (o.kind == CvOptKind::Integer) {
    long long v = 0;
    if (parseInteger(value, &v) && v >= o.lo && v <= o.hi) return true;
    *error = "Ungültiger Wert für " + dashed(o) + ": \"" + value + "\" (erlaubt: " + std::to_string(o.lo) +
             " bis " + std::to_string(o.hi) + ")";
    return false;
  }
  if (o.kind == CvOptKind::Choice) {
    for (const std::string &w : words(o.value))
      if (w == value) return true;
    *error = "Ungültiger Wert für " + dashed(o) + ": \"" + value + "\" (erlaubt: " + o.value + ")";
    return false;
  }
  return true;
}

// "--ap" is a unique prefix (taken by getopt_long), "--s" one of several.
std::string unknownOption(const std::vector<CvOption> &options, const std::string &given) {
  std::string names;
  if (given.rfind("--", 0) == 0 && given.size() > 2)
    for (const CvOption &o : options)
      if (o.name.rfind(given.substr(2), 0) == 0) names += (names.empty() ? "" : ", ") + dashed(o);
  if (!names.empty()) return "Mehrdeutige Option " + given + " (" + names + ")";
  return "Unbekannte Option " + given;
}

} // namespace

const std::string &CvArgs::operand(size_t i) const {
  static const std::string none;
  return i < operands_.size() ? operands_[i] : none;
}

std::string CvArgs::get(const std::string &name, const std::string &fallback) const {
  auto it = values_.find(name);
  return it == values_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> CvArgs::all(const std::string &name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

long long CvArgs::integer(const std::string &name, long long fallback) const {
  long long v = 0;
  return has(name) && parseInteger(get(name), &v) ? v : fallback;
}

bool cvParseArgs(const std::vector<CvOption> &options, const std::vector<std::string> &in, bool stopAtOperand,
                 CvArgs *out, std::string *error) {
  std::vector<option> table;
  // '+': stop at the first operand; ':': a missing value answers ':'.
  std::string shorts = stopAtOperand ? "+:" : ":";
  for (size_t i = 0; i < options.size(); ++i) {
    const CvOption &o = options[i];
    int arg = o.kind == CvOptKind::Flag ? no_argument : required_argument;
    table.push_back({o.name.c_str(), arg, nullptr, int(kFirstLong + i)});
    if (o.letter) {
      shorts += o.letter;
      if (arg == required_argument) shorts += ':';
    }
  }
  table.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> copy;
  copy.reserve(in.size() + 1);
  copy.push_back("cvhost");
  copy.insert(copy.end(), in.begin(), in.end());
  std::vector<char *> argv;
  for (std::string &s : copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = int(copy.size());

  auto byValue = [&](int c) -> const CvOption * {
    if (c >= kFirstLong && size_t(c - kFirstLong) < options.size()) return &options[size_t(c - kFirstLong)];
    for (const CvOption &o : options)
      if (o.letter && o.letter == c) return &o;
    return nullptr;
  };

  optind = 0; // a full restart of getopt's state
  opterr = 0;
  bool ok = true;
  for (int c; ok && (c = getopt_long(argc, argv.data(), shorts.c_str(), table.data(), nullptr)) != -1;) {
    std::string given = optind >= 1 && optind <= argc ? argv[optind - 1] : "";
    if (c == ':') {
      const CvOption *o = byValue(optopt);
      *error = "Option " + (o ? dashed(*o) : given) + " braucht einen Wert" +
               (o && !o->value.empty() ? " (" + o->value + ")" : "");
      ok = false;
    } else if (c == '?') {
      const CvOption *o = optopt >= kFirstLong ? byValue(optopt) : nullptr;
      if (o)
        *error = "Option " + dashed(*o) + " nimmt keinen Wert";
      else if (optopt > 0 && optopt < kFirstLong)
        *error = std::string("Unbekannte Option -") + char(optopt);
      else
        *error = unknownOption(options, given.substr(0, given.find('=')));
      ok = false;
    } else if (const CvOption *o = byValue(c)) {
      std::string value = o->kind == CvOptKind::Flag ? std::string() : std::string(optarg ? optarg : "");
      // A single option given twice keeps its last value (get), as usual.
      if (o->kind != CvOptKind::Flag && !checkValue(*o, value, error))
        ok = false;
      else
        out->addValue(o->name, value);
    }
  }
  if (ok)
    for (int i = optind; i < argc; ++i) out->addOperand(argv[size_t(i)]);
  optind = 0;
  return ok;
}

bool cvCheckArgs(const CvCommandSpec &spec, const CvArgs &args, std::string *error) {
  for (const CvOption &o : spec.options)
    if (o.required && !args.has(o.name)) {
      *error = "Option " + dashed(o) + " fehlt";
      return false;
    }
  if (args.count() < spec.min) {
    *error = args.count() ? "Zu wenige Argumente" : "Argumente fehlen";
    return false;
  }
  if (spec.max != CV_ANY && args.count() > spec.max) {
    *error = "Zu viele Argumente (\"" + args.operand(spec.max) + "\")";
    return false;
  }
  return true;
}

std::string cvSynopsis(const CvCommandSpec &spec) {
  std::string s;
  auto add = [&s](const std::string &part) { s += (s.empty() ? "" : " ") + part; };
  bool many = spec.options.size() > 4;
  for (const CvOption &o : spec.options) {
    if (many && !o.required) continue;
    std::string text = dashed(o) + (o.kind == CvOptKind::Flag ? "" : " " + o.value);
    if (o.repeat) text += "...";
    add(o.required ? text : "[" + text + "]");
  }
  if (many) add("[Optionen]");
  if (!spec.operands.empty()) add(spec.operands);
  return s;
}

std::string cvOptionHelp(const std::vector<CvOption> &options) {
  std::vector<std::string> heads;
  size_t width = 0;
  for (const CvOption &o : options) {
    std::string h = o.letter ? std::string("-") + o.letter + ", " : "    ";
    h += dashed(o) + (o.kind == CvOptKind::Flag ? "" : " " + o.value);
    heads.push_back(h);
    // Width in characters: UTF-8 continuation bytes take no column.
    size_t cols = 0;
    for (unsigned char ch : h) cols += (ch & 0xC0) != 0x80;
    width = std::max(width, cols);
  }
  std::string out;
  for (size_t i = 0; i < options.size(); ++i) {
    size_t cols = 0;
    for (unsigned char ch : heads[i]) cols += (ch & 0xC0) != 0x80;
    out += "  " + heads[i] + std::string(width - cols + 2, ' ') + options[i].help;
    if (options[i].repeat) out += " (mehrfach)";
    out += "\n";
  }
  return out;
}
