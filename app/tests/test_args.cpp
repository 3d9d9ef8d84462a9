// The argument parser: both value forms, abbreviations, "--", repeatable
// and required options, checked values, operand counts, and parses that
// follow each other (getopt's global state is restarted each time).
#include <cvhost/args.h>

#include <gtest/gtest.h>

namespace {

// The names are chosen to collide: sep, silent, set and spec share "s", key and kind share "k".
// The abbreviation tests depend on this, and the message for "--s" lists the four in the order of
// this table, so adding or moving an option changes expected texts.
const std::vector<CvOption> kOptions = {
    cvText("sep", "ZEICHEN", "Trenner"),          cvFlag("silent", "still"),
    cvInteger("key", "N", 0, 16, "Schlüssel"),    cvChoice("kind", "native|dbase", "Art"),
    cvRepeat(cvText("set", "FELD=WERT", "Wert")), cvLetter(cvFlag("verbose", "mehr"), 'v'),
    cvText("spec", "TABELLE", "Layout"),
};

// Parses against kOptions. A refusal that leaves no text becomes "(no message)", so a test that
// expects an empty error cannot pass on a silent failure.
CvArgs parse(const std::vector<std::string> &words, std::string *error, bool stop = false) {
  CvArgs a;
  // Tests reuse one string for several parses; without this an earlier message would survive into
  // the next check.
  error->clear();
  if (!cvParseArgs(kOptions, words, stop, &a, error) && error->empty()) *error = "(no message)";
  return a;
}

} // namespace

TEST(HostArgs, ValuesInBothFormsAndOperandsAnywhere) {
  std::string error;
  // "T" stands after the value "3" and before another option: --key takes exactly one word, and
  // the next plain word is an operand again.
  CvArgs a = parse({"a.txt", "--sep=;", "--key", "3", "T", "--kind=dbase", "--silent", "-v"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(a.operands(), (std::vector<std::string>{"a.txt", "T"}));
  EXPECT_EQ(a.get("sep"), ";");
  EXPECT_EQ(a.integer("key"), 3);
  EXPECT_EQ(a.get("kind"), "dbase");
  EXPECT_TRUE(a.has("silent"));
  EXPECT_TRUE(a.has("verbose"));
  EXPECT_FALSE(a.has("spec"));
  // The second argument of get is the fallback for an option that was not given.
  EXPECT_EQ(a.get("spec", "IMPORT.DB"), "IMPORT.DB");

  // A value may start with '-' or be empty; "--" ends the options.
  a = parse({"--sep", "-", "--spec=", "--", "--silent", "-v"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(a.get("sep"), "-");
  EXPECT_TRUE(a.has("spec"));
  // "--spec=" was given with an empty value, and that wins over the fallback "x". Code that must
  // tell absent from empty therefore asks has.
  EXPECT_EQ(a.get("spec", "x"), "");
  EXPECT_FALSE(a.has("silent"));
  EXPECT_EQ(a.operands(), (std::vector<std::string>{"--silent", "-v"}));
}

// Only the first '=' separates name from value, so "--set=B=2" yields "B=2". The second --sep
// replaces the first without an error.
TEST(HostArgs, RepeatsKeepEveryValueSinglesTheLast) {
  std::string error;
  CvArgs a = parse({"--set", "A=1", "--set=B=2", "--sep", ",", "--sep", ";"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(a.all("set"), (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(a.get("sep"), ";");
}

// "--sil" is enough because sep, set and spec part from it at the second letter, and "--ki"
// because key does.
TEST(HostArgs, UniqueAbbreviationsAreTaken) {
  std::string error;
  CvArgs a = parse({"--sil", "--ki", "native"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(a.has("silent"));
  EXPECT_EQ(a.get("kind"), "native");
}

// The texts are compared whole, so wording and quoting are part of the contract. Option names may
// be shortened but choice values may not: "nativ" is refused although it begins only one choice.
// An empty value for --key is an error and is not read as 0, and "2x" is refused rather than read
// as 2.
TEST(HostArgs, WrongLinesNameTheirFault) {
  struct Case {
    std::vector<std::string> words;
    const char *error;
  } cases[] = {
      {{"--bogus"}, "Unbekannte Option --bogus"},
      {{"--bogus=1"}, "Unbekannte Option --bogus"},
      {{"-x"}, "Unbekannte Option -x"},
      {{"--s", "x"}, "Mehrdeutige Option --s (--sep, --silent, --set, --spec)"},
      {{"--sep"}, "Option --sep braucht einen Wert (ZEICHEN)"},
      {{"T", "--key"}, "Option --key braucht einen Wert (N)"},
      {{"--silent=yes"}, "Option --silent nimmt keinen Wert"},
      {{"--key", "17"}, "Ungültiger Wert für --key: \"17\" (erlaubt: 0 bis 16)"},
      {{"--key=-1"}, "Ungültiger Wert für --key: \"-1\" (erlaubt: 0 bis 16)"},
      {{"--key=2x"}, "Ungültiger Wert für --key: \"2x\" (erlaubt: 0 bis 16)"},
      {{"--key="}, "Ungültiger Wert für --key: \"\" (erlaubt: 0 bis 16)"},
      {{"--kind", "paradox"}, "Ungültiger Wert für --kind: \"paradox\" (erlaubt: native|dbase)"},
      {{"--kind=nativ"}, "Ungültiger Wert für --kind: \"nativ\" (erlaubt: native|dbase)"},
  };
  for (const Case &c : cases) {
    std::string error;
    // The parsed arguments are dropped, as only the message counts here. A line wrongly accepted
    // would leave the error empty and fail the comparison.
    parse(c.words, &error);
    EXPECT_EQ(error, c.error) << c.words[0];
  }
}

// With stop set, parsing ends at "table". The words after it are kept unread, so "--bogus" raises
// no error and can be judged later against the options of the command itself.
TEST(HostArgs, StoppingAtTheFirstOperandLeavesTheRest) {
  std::string error;
  CvArgs a = parse({"-v", "--sep", ";", "table", "create", "--bogus", "--silent"}, &error, true);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(a.has("verbose"));
  // "--silent" stands in the words but behind the first operand, so it is an operand and not a set
  // flag.
  EXPECT_FALSE(a.has("silent"));
  EXPECT_EQ(a.operands(), (std::vector<std::string>{"table", "create", "--bogus", "--silent"}));
  // The next parse starts afresh: nothing of the first one carries over.
  a = parse({"--silent", "x"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_FALSE(a.has("verbose"));
  EXPECT_EQ(a.operands(), (std::vector<std::string>{"x"}));
}

// Parsing and checking are two steps. cvParseArgs accepts a line without --to or with too many
// operands; cvCheckArgs then finds the missing option or the wrong count.
TEST(HostArgs, SpecChecksOperandsAndRequiredOptions) {
  CvCommandSpec spec{.operands = "NAME [DATEI]",
                     .min = 1,
                     .max = 2,
                     .options = {cvRequired(cvChoice("to", "alternate|primary", "Ziel"))}};
  struct Case {
    std::vector<std::string> words;
    const char *error; // empty: accepted
  } cases[] = {
      {{"--to", "primary", "DEUTSCH"}, ""},
      {{"DEUTSCH", "f.txt", "--to=alternate"}, ""},
      {{"DEUTSCH"}, "Option --to fehlt"},
      {{"--to", "primary"}, "Argumente fehlen"},
      {{"--to", "primary", "A", "B", "C"}, "Zu viele Argumente (\"C\")"},
  };
  for (const Case &c : cases) {
    CvArgs a;
    std::string error;
    // Must succeed for the refused cases too, which shows that their messages come from
    // cvCheckArgs alone.
    ASSERT_TRUE(cvParseArgs(spec.options, c.words, false, &a, &error)) << error;
    cvCheckArgs(spec, a, &error);
    EXPECT_EQ(error, c.error) << c.words[0];
  }
  CvCommandSpec three{.operands = "NAME A B", .min = 3, .max = 3};
  CvArgs a;
  // Built without the parser. One operand where three are needed says "Zu wenige Argumente", while
  // none at all, as in the table above, says "Argumente fehlen".
  a.addOperand("x");
  std::string error;
  EXPECT_FALSE(cvCheckArgs(three, a, &error));
  EXPECT_EQ(error, "Zu wenige Argumente");
}

TEST(HostArgs, SynopsisAndHelpComeFromTheSpec) {
  CvCommandSpec small{.operands = "TABELLE NAME:TYP...",
                      .min = 2,
                      .max = CV_ANY,
                      .options = {cvInteger("key", "N", 0, 16, "Schlüssel"),
                                  cvRequired(cvRepeat(cvText("set", "FELD=WERT", "Wert")))}};
  // Brackets mark what may be left out, so the required --set has none; the dots after its value
  // mark it as repeatable.
  EXPECT_EQ(cvSynopsis(small), "[--key N] --set FELD=WERT... TABELLE NAME:TYP...");
  CvCommandSpec large{.operands = "DATEI TABELLE", .min = 2, .max = 2, .options = kOptions};
  // The seven options of kOptions are too many for the line and shrink to "[Optionen]", whereas
  // the two of the small spec are written out.
  EXPECT_EQ(cvSynopsis(large), "[Optionen] DATEI TABELLE");
  // The columns are aligned by characters, not bytes: "--größe Ä" has 9 characters but 12 bytes in
  // UTF-8, and gets the same two spaces after it as the 9 characters of "--verbose". Counting
  // bytes would shift the other descriptions.
  EXPECT_EQ(cvOptionHelp({cvInteger("key", "N", 0, 16, "Schlüssel"), cvLetter(cvFlag("verbose", "mehr"), 'v'),
                          cvRepeat(cvText("größe", "Ä", "x"))}),
            "      --key N    Schlüssel\n"
            "  -v, --verbose  mehr\n"
            "      --größe Ä  x (mehrfach)\n");
}
