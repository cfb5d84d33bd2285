// Anchor of the kt_test_support library; its helpers are added next to the fakes.
#include "tests/support/form_fixture.h"
