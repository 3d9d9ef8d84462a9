/*
 * cvhost/formadd.h - the classes of object `cvhost form add` can put on a
 * form, each registered from its own file.
 *
 * `cvhost form add FILE --class CLASS [options]` loads the document (or
 * makes a new one), lets the class's adder place its object and saves. A
 * class lives in a file app/cmd_formadd_<class>.cpp and registers its
 * adder with the options it takes beyond the common ones (--class, --at,
 * --size, --name):
 *
 *   static int addBox(CvHost &host, const CvArgs &args);
 *   CV_FORM_ADD_CLASS("box", "ein Rechteck", addBox,
 *                     {cvChoice("style", "solid|dashed", "Rahmenart")});
 *
 * The options of every class join the command's own (an option two
 * classes declare is declared once: the first registration's help stands,
 * the same name must mean the same thing). `--class` takes the registered
 * words; `cvhost form add --help` lists them with their summaries.
 *
 * The adder runs with the parsed line, the document file as operand 0; it
 * answers an exit code (CV_EXIT_OK, CV_EXIT_FAILURE with its message
 * printed, CV_EXIT_USAGE through host.wrongArgs for an option its class
 * needs and did not get).
 */
#ifndef CV_HOST_FORMADD_H
#define CV_HOST_FORMADD_H

#include <cvhost/command.h>

#include <string>
#include <vector>

using CvFormAddFn = int (*)(CvHost &host, const CvArgs &args);

struct CvFormAddClass {
  std::string word;    /* the value of --class */
  std::string summary; /* one line for --help (UTF-8) */
  CvFormAddFn fn;
  std::vector<CvOption> options; /* beyond the common ones */
};

/* The name of the command the classes extend. */
#define CV_FORM_ADD_COMMAND "form add"

bool cvRegisterFormAddClass(const char *word, const char *summary, CvFormAddFn fn,
                            std::vector<CvOption> options = {});
/* The class registered under word, or null. */
const CvFormAddClass *cvFindFormAddClass(const std::string &word);
/* Every class, in the order of their words. */
std::vector<CvFormAddClass> cvFormAddClasses();

#define CV_FORM_ADD_CLASS(word, summary, function, ...)                                                      \
  static const bool CV_HOST_CONCAT(cvFormAddRegistered_, __LINE__) __attribute__((used)) =                   \
      cvRegisterFormAddClass((word), (summary), (function), std::vector<CvOption> __VA_ARGS__)

#endif /* CV_HOST_FORMADD_H */
