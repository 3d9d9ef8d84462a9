/*
 * cvhost/progress.h - a progress bar for long work on the terminal.
 *
 * The bar is drawn on stderr, only when stderr is a terminal; otherwise
 * the calls do nothing visible. One bar exists at a time:
 *
 *   CvProgressBegin("Import");
 *   CvProgressSet(40, "Datensatz 400");   // percent 0..100, text (1252) or null
 *   CvProgressEnd();
 *
 * The functions have C linkage and live in libcvhostapp.so; a layer below
 * the host program (the thermometer control of the dialogs) can reach them
 * with dlsym(RTLD_DEFAULT, "CvProgressSet") when the host program has them.
 */
#ifndef CV_HOST_PROGRESS_H
#define CV_HOST_PROGRESS_H

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) void CvProgressBegin(const char *title);
__attribute__((visibility("default"))) void CvProgressSet(int percent, const char *text);
__attribute__((visibility("default"))) void CvProgressEnd(void);
/* Test hook: draw even when stderr is no terminal (1), or as usual (0). */
__attribute__((visibility("default"))) void CvProgressForce(int on);

#ifdef __cplusplus
}
#endif

#endif /* CV_HOST_PROGRESS_H */
