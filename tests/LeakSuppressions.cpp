// Leaks of system libraries that the leak checker of sanitizer builds is to ignore; linked
// into every test program and, in sanitizer builds, every program. fontconfig keeps a few bytes
// from parsing its configuration files (captions and hints are drawn with the system font) and
// never frees them; libdbus keeps the state of the session bus connection that SDL's input
// method support opens until dbus_shutdown, which SDL does not call at its end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
