// The real game left on its menu in real time (no fixed step): frames per second, which the
// 13 ms pacing holds at about 77, and the processor time it takes per second of wall time,
// which should stay under a quarter of one core. Headless (SDL's offscreen driver) unless
// SKERROW_BENCH_DISPLAY names an X display (":N") to run on, windowed and full screen.
// The pacing is what is measured here, so it is kept.
//   skerrow_idle_bench [--benchmark_* flags] [--seconds S]   S seconds of menu measured (10)
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The measured menu seconds, set by --seconds in main. They fix the frame gap between the two
// screenshots.
int g_seconds = 10;

// The process's processor time (user and system, all threads) in seconds.
double ProcessorSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The process name in parentheses may contain spaces, so fields are split only after the last
    // ')', skipping ") ". Counting from the state field as 0, fields 11 and 12 are user and system
    // clock ticks, turned into seconds with _SC_CLK_TCK. A missing or short file gives 0.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    if (fields.size() < 13) return 0.0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void IdleMenu(benchmark::State& state, bool fullscreen)
{
    const char* display = std::getenv("SKERROW_BENCH_DISPLAY");
    // Each mode gets a fresh run folder holding links to the two data packs, an ini choosing full
    // screen or window with sound on, and the script.
    const fs::path dir = fs::path(BUILD_ROOT) / "bench-skerrow-idle" / (fullscreen ? "full" : "window");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path data = fs::path(BUILD_ROOT) / "data" / "skerrow";
    for (const char* pack : {"Ombrelit.dat", "Ombrelit.lng"}) fs::create_symlink(data / pack, dir / pack);
    std::ofstream(dir / "Ombrelit.ini") << "[Settings]\nFullscreen = " << (fullscreen ? 1 : 0)
                                        << "\nSound enable = 1\n";
    // The seconds of menu measured, at 77 frames a second, lie between the two screenshots.
    const int first = 150, last = first + 77 * g_seconds;
    // With 10 seconds, the screenshots fall on frames 150 and 920, and the game quits at 960.
    std::ofstream(dir / "script.txt") << first << " screenshot a.png\n"
                                      << last << " screenshot b.png\n"
                                      << last + 40 << " quit\n";
    // Inherited PLATFORM_, SDL_ and DISPLAY= variables are dropped, so only the settings added
    // below steer the game.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        if (s.rfind("PLATFORM_", 0) != 0 && s.rfind("SDL_", 0) != 0 && s.rfind("DISPLAY=", 0) != 0) env.push_back(s);
    }
    env.push_back("PLATFORM_SCRIPT=script.txt");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("XDG_RUNTIME_DIR=" + dir.string());
    if (display) {
        env.push_back(std::string("DISPLAY=") + display);
        env.push_back("SDL_VIDEODRIVER=x11");
    } else {
        env.push_back("SDL_VIDEODRIVER=offscreen");
    }
    for (auto _ : state) {
        // Screenshots from an earlier iteration are removed, so waitFor only sees this run's
        // files.
        fs::remove(dir / "a.png");
        fs::remove(dir / "b.png");
        std::vector<char*> envp;
        // envp points into the strings of env, which must stay alive and unchanged until
        // posix_spawn returns.
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = SKERROW_BINARY;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The game runs in the run folder, so the script and screenshot names resolve there, and
        // its stderr goes to stderr.txt.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("cannot start the game");
            return;
        }
        // Polls every 2 ms for the file and gives up after 60 s or once the game has exited. When
        // the file appears, it records the steady clock and the game's processor seconds.
        auto waitFor = [&](const char* name, double& wall, double& cpu) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!fs::exists(dir / name)) {
                if (std::chrono::steady_clock::now() > until || waitpid(pid, nullptr, WNOHANG) == pid) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            cpu = ProcessorSeconds(pid);
            return true;
        };
        double wallA = 0, cpuA = 0, wallB = 0, cpuB = 0;
        const bool ok = waitFor("a.png", wallA, cpuA) && waitFor("b.png", wallB, cpuB);
        int status = 0;
        // The game gets up to 500 × 20 ms = 10 s to quit after its script, then is killed in any
        // case. The last WNOHANG wait reaps it only if it is already gone.
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) != pid; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, WNOHANG);
        if (!ok) {
            state.SkipWithError("the game did not reach both screenshots");
            return;
        }
        // The manual time is the wall time between the two screenshots. For example, 770 frames
        // over 10.0 s gives 77 frames per second, and 2.0 processor seconds over 10.0 s gives 0.2
        // cores.
        const double seconds = wallB - wallA;
        state.SetIterationTime(seconds);
        state.counters["frames_per_second"] = (last - first) / seconds;
        state.counters["cores"] = (cpuB - cpuA) / seconds;
    }
}

void BM_IdleMenuWindow(benchmark::State& state) { IdleMenu(state, false); }
void BM_IdleMenuFullScreen(benchmark::State& state) { IdleMenu(state, true); }
BENCHMARK(BM_IdleMenuWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleMenuFullScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = benchmain::Initialize(argc, argv);
    // The only option accepted is --seconds with a positive integer. Any other leftover argument
    // prints the usage and exits with 2.
    if (arguments.size() == 2 && arguments[0] == "--seconds" && std::atoi(arguments[1].c_str()) > 0) {
        g_seconds = std::atoi(arguments[1].c_str());
    } else if (!arguments.empty()) {
        std::fprintf(stderr, "usage: %s [--benchmark_* flags] [--seconds S]\n", argv[0]);
        return 2;
    }
    return benchmain::RunAll();
}
