// Compiled by the layering tests with the model library's include folders:
// a header of a layer above must not be found.
#include "web/router.h"
