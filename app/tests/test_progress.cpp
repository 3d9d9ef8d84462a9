// The progress bar draws only on a terminal (or when forced), redraws only
// on change and ends its line.
#include <cvhost/progress.h>

#include <gtest/gtest.h>

TEST(HostProgress, SilentWithoutATerminal) {
  testing::internal::CaptureStderr();
  CvProgressBegin("Import");
  CvProgressSet(50, "Datensatz 5");
  CvProgressEnd();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(HostProgress, DrawsChangesAndEndsTheLine) {
  CvProgressForce(1);
  testing::internal::CaptureStderr();
  CvProgressBegin("Import");
  CvProgressSet(0, nullptr);
  CvProgressSet(0, nullptr); // no change: no redraw
  CvProgressSet(150, "Gr\xF6\xDF"
                     "e"); // clamped to 100; 1252 text shown as UTF-8
  CvProgressEnd();
  std::string err = testing::internal::GetCapturedStderr();
  CvProgressForce(0);
  EXPECT_EQ(err, "\rImport [..............................]   0%\x1b[K"
                 "\rImport [##############################] 100% Gr\xC3\xB6\xC3\x9F"
                 "e\x1b[K\n");
}
