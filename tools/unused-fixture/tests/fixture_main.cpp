// The test program of the unused-function check's fixture.
int fixture_only_tests(int x);
const char *fixture_text();

int main() {
  const char *lookup = "fixture_by_name";
  return fixture_only_tests(1) + (fixture_text() != lookup ? 0 : 1);
}
