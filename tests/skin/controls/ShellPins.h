#pragma once
// What the shell tests pin for the whole test program, before anything reads it: a home folder
// with its user-dirs.dirs, an empty XDG_CONFIG_HOME beside it, XDG_DATA_DIRS on the fixture that
// tools/make_shell_xdg_fixture.py makes once per build tree (a small type database and hicolor
// theme, which the cases only read), a fixed mount table, the desktop opener replaced by a
// recorder (of its arguments and its working folder), and LANG=C.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/platform/os/ScratchDir.h"
#include "tests/platform/os/TestData.h"

namespace parch::test {

struct ShellPins {
    std::string home;       // no trailing "/"
    std::string dataDirs;   // the fixture's share folder
    std::string openerLog;  // what the recording opener was given, one argument a line
    std::string openerFolderLog;  // the folder the recording opener was started in, one a line
};

// Mount points the fixture table holds besides "/", in table order.
inline const char* const kFixtureMounts[] = {"/media/usb stick", "/srv/share"};

inline const ShellPins& PinShellEnvironment() {
    static ScratchDir scratch;
    static const ShellPins pins = [] {
        namespace fs = std::filesystem;
        ShellPins made;
        const std::string root = scratch.Path();
        made.home = root + "home";
        for (const char* folder : {"/.config", "/Schreibtisch", "/Dokumente", "/Vorlagen"})
            fs::create_directories(made.home + folder);
        std::ofstream(made.home + "/.config/user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
               "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen/\"\n";
        made.dataDirs = TestDataFolder("shell-xdg") + "share";
        std::ofstream(root + "mountinfo") << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                             "23 22 0:5 / /proc rw - proc proc rw\n"
                                             "24 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                                             "25 22 0:40 / /tmp rw - tmpfs tmpfs rw\n"
                                             "26 22 0:41 / /srv/share rw - nfs4 server:/export rw\n";
        made.openerLog = root + "opened.txt";
        made.openerFolderLog = root + "opened-in.txt";
        std::ofstream(root + "opener") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" + made.openerLog +
                                              "'\npwd >> '" + made.openerFolderLog + "'\n";
        fs::permissions(root + "opener", fs::perms::owner_all);
        setenv("HOME", made.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made.home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "data-home").c_str(), 1);
        setenv("XDG_DATA_DIRS", made.dataDirs.c_str(), 1);
        setenv("PARCH_MOUNTINFO", (root + "mountinfo").c_str(), 1);
        setenv("PARCH_SHELL_OPEN", (root + "opener").c_str(), 1);
        setenv("LANG", "C", 1);
        unsetenv("LC_ALL");
        return made;
    }();
    return pins;
}

// The folder the recording opener was started in, once it has written the whole line down (empty
// when it never was, within a generous bound). The opener's shell creates the log before pwd
// writes to it, so a log that exists can still be empty or hold half a line.
inline std::string AwaitOpenerFolder(const ShellPins& pins) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::ifstream log(pins.openerFolderLog);
        std::string written((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        const auto lineEnd = written.find('\n');
        if (lineEnd != std::string::npos) return written.substr(0, lineEnd);
        if (std::chrono::steady_clock::now() >= giveUp) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Pinned as the program starts: any test may read the type database or the icon theme first
// (a message box loads its icon from the theme), and what is read first stays.
inline const ShellPins& kShellPinsAtStart = PinShellEnvironment();

}  // namespace parch::test
