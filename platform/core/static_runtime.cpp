// Linked into the statically linked programs only (cmake/static.cmake).
//
// A shared library loaded into such a program would bring in the system's C library beside
// the one built in, and the two do not mix: every dlopen (Xlib asks for libXcursor this way,
// and does without it) finds nothing.
extern "C" void* __wrap_dlopen(const char*, int) {
    return nullptr;
}
