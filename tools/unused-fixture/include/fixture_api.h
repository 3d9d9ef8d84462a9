// fixture_api.h - the public face of the unused-function check's fixture.
#ifndef FIXTURE_API_H
#define FIXTURE_API_H

int fixture_api(int x);

#endif
