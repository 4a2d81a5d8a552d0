// A real X server for tests: Xvfb started once per test suite, with xdotool for input,
// ImageMagick's import for screenshots and a way to play the close box.
//
// By default no window manager runs, so each X window lies exactly where the program puts
// it (frame and caption drawn by the program) and the close box is played by the test: it
// sends WM_DELETE_WINDOW itself, as a window manager does (xdotool's windowclose destroys the
// window instead, which is no close box). A suite that wants a window manager starts openbox
// on the server: its SetUpTestSuite calls StartServer(WindowManager::openbox).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace aqx::test {

using namespace std::chrono_literals;

inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A child process whose standard output is read as it comes.
class Child {
  public:
    Child(const std::string& program, const std::vector<std::string>& args, bool quiet = false) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> store{program};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : store)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (quiet)
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~Child() {
        if (m_pid > 0 && !m_exitCode) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
    int WriteEnd() const { return m_out; }

    // Everything the child has written so far.
    const std::string& Output() {
        pollfd ready{m_out, POLLIN, 0};
        while (m_out >= 0 && ::poll(&ready, 1, 0) > 0) {
            char buffer[4096];
            ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got <= 0)
                break;
            m_text.append(buffer, static_cast<std::size_t>(got));
        }
        return m_text;
    }

    // The values of the "name=value" lines written so far.
    std::vector<std::string> Values(const std::string& name) {
        std::vector<std::string> values;
        std::stringstream lines(Output());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + "=", 0) == 0)
                values.push_back(line.substr(name.size() + 1));
        return values;
    }
    std::optional<std::string> Value(const std::string& name) {
        std::vector<std::string> values = Values(name);
        return values.empty() ? std::nullopt : std::optional(values.front());
    }

    std::optional<int> Exited() {
        if (m_exitCode)
            return m_exitCode;
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_exitCode;
    }

    std::optional<int> WaitExit() {
        WaitUntil([&] { return Exited().has_value(); });
        Output();
        return Exited();
    }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
    std::optional<int> m_exitCode;
};

struct Picture {
    int width = 0, height = 0;
    std::string rgb;
    std::uint32_t At(int x, int y) const {
        auto at = (static_cast<std::size_t>(y) * width + x) * 3;
        auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[at + i]));
        };
        return byte(0) << 16 | byte(1) << 8 | byte(2);
    }
};

class X11Session : public ::testing::Test {
  protected:
    enum class WindowManager { none, openbox };

    static void SetUpTestSuite() { StartServer(WindowManager::none); }

    static void StartServer(WindowManager manager) {
        s_skipReason.clear();
        s_startFailure.clear();
        std::string server = FindProgram("Xvfb");
        if (server.empty()) {
            s_skipReason = "Xvfb is not installed";
            return;
        }
        for (const char* tool : {"xdotool", "import"}) {
            if (FindProgram(tool).empty()) {
                s_skipReason = std::string(tool) + " is not installed";
                return;
            }
        }
        // -displayfd: the server takes the first free display number and writes it to us
        // once it accepts connections, so parallel test runs never collide.
        s_server = new Child(
            server, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, true);
        std::string number;
        WaitUntil(
            [&] {
                const std::string& out = s_server->Output();
                if (out.find('\n') == std::string::npos)
                    return s_server->Exited().has_value();
                number = out.substr(0, out.find('\n'));
                return true;
            },
            15000ms);
        if (number.empty()) {
            s_startFailure = "Xvfb did not start";
            return;
        }
        s_display = ":" + number;
        ::setenv("DISPLAY", s_display.c_str(), 1);
        ::unsetenv("AQX_DISPLAY");
        s_connection = XOpenDisplay(s_display.c_str());
        if (s_connection && manager == WindowManager::openbox)
            StartOpenbox();
    }

    static void StartOpenbox() {
        std::string openbox = FindProgram("openbox");
        if (openbox.empty()) {
            s_skipReason = "openbox is not installed";
            return;
        }
        s_manager = new Child(openbox, {"--sm-disable"}, true);
        // It names its check window on the root before it has read its theme, and a request
        // to show a window made before it is done is lost: it manages the screen once a new
        // window asked to be shown is shown (seconds later on a loaded machine).
        if (!WaitUntil([] { return WindowManagerRuns(); }, 15000ms) ||
            !WaitUntil([] { return ManagerShowsAWindow(); }, 30000ms))
            s_startFailure = "openbox did not start on " + s_display;
    }

    static bool ManagerShowsAWindow() {
        Window probe = XCreateSimpleWindow(s_connection, DefaultRootWindow(s_connection), 0, 0, 10,
                                           10, 0, 0, 0);
        XMapWindow(s_connection, probe);
        XFlush(s_connection);
        bool shown = WaitUntil(
            [&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(s_connection, probe, &attributes) &&
                       attributes.map_state == IsViewable;
            },
            500ms);
        XDestroyWindow(s_connection, probe);
        XSync(s_connection, False);
        return shown;
    }

    // Ends the window manager (killed: windows made later find its check window gone).
    static void StopOpenbox() {
        delete s_manager;
        s_manager = nullptr;
    }

    // A window manager of the extended hints runs: the root names its check window, which
    // names itself.
    static bool WindowManagerRuns() {
        auto checkWindow = [](Window on) -> Window {
            std::vector<unsigned char> value = Property(on, "_NET_SUPPORTING_WM_CHECK");
            return value.size() == sizeof(long) ? *reinterpret_cast<const long*>(value.data()) : 0;
        };
        Window manager = checkWindow(DefaultRootWindow(s_connection));
        return manager != 0 && checkWindow(manager) == manager;
    }

    static void TearDownTestSuite() {
        StopOpenbox();
        if (s_connection)
            XCloseDisplay(s_connection);
        s_connection = nullptr;
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        if (!s_skipReason.empty())
            GTEST_SKIP() << s_skipReason;
        ASSERT_TRUE(s_startFailure.empty()) << s_startFailure;
        ASSERT_NE(s_connection, nullptr) << "cannot connect to Xvfb at " << s_display;
    }

    static std::string Tool(const std::string& name, const std::vector<std::string>& args) {
        return RunProcess(FindProgram(name), args).out;
    }

    // The visible X windows with this exact title.
    static std::vector<Window> VisibleWindows(const std::string& title) {
        std::istringstream out(
            Tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}));
        std::vector<Window> windows;
        for (Window id = 0; out >> id;)
            windows.push_back(id);
        return windows;
    }
    // The X window with the keyboard focus, 0 for none. Between two dialogs, with no window
    // manager, the focus may fall back to the root window: that is none of a program's.
    static Window FocusedWindow() {
        Window focus = std::strtoul(Tool("xdotool", {"getwindowfocus"}).c_str(), nullptr, 10);
        return focus == DefaultRootWindow(s_connection) || focus == PointerRoot ? 0 : focus;
    }

    // The visible X window with this exact title (other than one that went before), once
    // there is one.
    static Window FindWindow(const std::string& title, Window before = 0) {
        Window found = 0;
        WaitUntil([&] {
            for (Window id : VisibleWindows(title))
                if (id != before)
                    found = id;
            return found != 0;
        });
        return found;
    }

    static bool WaitForFocus(Window window) {
        return WaitUntil([&] { return FocusedWindow() == window; });
    }

    static Picture Screenshot() {
        Picture picture;
        std::string ppm =
            RunProcess(FindProgram("import"), {"-window", "root", "-depth", "8", "ppm:-"}).out;
        std::istringstream header(ppm);
        std::string magic;
        int maximum = 0;
        header >> magic >> picture.width >> picture.height >> maximum;
        if (magic != "P6" || maximum != 255)
            return {};
        picture.rgb = ppm.substr(static_cast<std::size_t>(header.tellg()) + 1);
        if (picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
            return {};
        return picture;
    }

    // Polls screenshots until every point shows the colour.
    static bool WaitForColor(const std::vector<std::pair<int, int>>& points, std::uint32_t color) {
        return WaitUntil([&] {
            Picture shot = Screenshot();
            if (shot.width == 0)
                return false;
            for (auto [x, y] : points)
                if (shot.At(x, y) != color)
                    return false;
            return true;
        });
    }

    // The close box, as a window manager reports it.
    static void SendDeleteWindow(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(s_connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(s_connection, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(s_connection, window, False, NoEventMask, &event);
        XFlush(s_connection);
    }

    static std::vector<unsigned char> Property(Window window, const char* name,
                                               Atom* type = nullptr, int* format = nullptr,
                                               unsigned long* items = nullptr) {
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned char> bytes;
        if (XGetWindowProperty(s_connection, window, XInternAtom(s_connection, name, False), 0,
                               1 << 20, False, AnyPropertyType, &actualType, &actualFormat, &count,
                               &after, &data) == Success &&
            data) {
            std::size_t unit =
                actualFormat == 32 ? sizeof(long) : static_cast<std::size_t>(actualFormat / 8);
            bytes.assign(data, data + count * unit);
            XFree(data);
        }
        if (type)
            *type = actualType;
        if (format)
            *format = actualFormat;
        if (items)
            *items = count;
        return bytes;
    }

    static inline Child* s_server = nullptr;
    static inline Child* s_manager = nullptr;
    static inline std::string s_display;
    static inline std::string s_skipReason;
    static inline std::string s_startFailure;
    static inline ::Display* s_connection = nullptr;
};

}  // namespace aqx::test
