// Built into the demo only with the sanitizers: on a desktop, Qt talks to the session bus, and
// libdbus keeps a buffer until the process ends that LeakSanitizer would report at exit.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
