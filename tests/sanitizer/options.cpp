// Options of the sanitizer build (QUORVEL_SANITIZE), compiled into every program it builds so
// that each run uses them: ctest's test discovery, the build's own generators, child processes.
// Settings in ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS still win.

#define QUORVEL_SANITIZER_HOOK extern "C" __attribute__((used, visibility("default")))

QUORVEL_SANITIZER_HOOK const char* __asan_default_options() {
  return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1";
}

QUORVEL_SANITIZER_HOOK const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

// Allocations that the system libraries keep for the whole process on purpose (type system,
// plug-in registry, caches); they are not ours to free.
QUORVEL_SANITIZER_HOOK const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libgstreamer-1.0.so\n";
}
