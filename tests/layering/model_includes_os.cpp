// Compiled by the layering tests with the model library's include folders:
// a header of a layer below is found.
#include "os/file.h"
