/*
 * cvhost/app.h - the host program's entry, in the cvhostapp library so
 * that tests can drive the command line in-process.
 */
#ifndef CV_HOST_APP_H
#define CV_HOST_APP_H

/* Parses the global options, runs the command and answers the exit code. */
int cvHostMain(int argc, char **argv);

#endif /* CV_HOST_APP_H */
