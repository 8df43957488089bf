// The decoder check again, compiled as C++: firmware written in C++ includes the header too.
#include "unpack_check.c"
