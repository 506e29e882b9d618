// The sanitizer runtime's defaults for every test program; the
// environment's ASAN_OPTIONS come on top of them.
//
// gcc 12's runtime takes a dynamic TLS block (Mesa's drivers have them) that
// happens to start 16 bytes past a page boundary for an old glibc's block
// with a header before it, and the leak check at exit then stops with
// "Tracer caught signal 11" on a made-up range. Whether a program meets it
// depends only on where its heap lies, so any change to a test can bring it.
// This glibc keeps those blocks in the heap, reachable from the thread's
// vector of them, so the leak check loses nothing without that bookkeeping.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
