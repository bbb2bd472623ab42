#include "skerrow/Src/Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/win32.h"
#include "skerrow/Src/FileSystem.h"

namespace {
// Every line the game writes is short; longer texts are cut, never overrun.
char g_logBuffer[4096];
const char kLogName[] = "Log.txt";
// Set once the disk refused a line (full, or the file-size limit reached): the log then stops
// where it is for the rest of the run instead of trying again at every line.
bool g_logStopped = false;

// Adds `text` to the end of the open log whole or not at all: a line the disk took only in part
// is taken back, so that the log always ends with a whole line. False when it was refused.
bool AppendWhole(std::FILE* f, const char* text)
{
    const int fd = ::fileno(f);
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    const size_t size = std::strlen(text);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, text + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            if (done > 0) {
                // Should taking the part back fail too, the part stays: nothing more can be done.
                const int ignored = ::ftruncate(fd, st.st_size);
                static_cast<void>(ignored);
            }
            errno = error;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void WriteToLog(const char* mode, const char* text)
{
    if (g_logStopped) return;
    std::FILE* f = OpenGameFile(kLogName, mode);
    if (!f) return;
    if (!AppendWhole(f, text)) {
        g_logStopped = true;
        char why[160];
        std::snprintf(why, sizeof why, "%s: %s; no more lines are written to it\n", kLogName, std::strerror(errno));
        OutputDebugStringA(why);
    }
    std::fclose(f);
}
}  // namespace

void OpenLog()
{
    g_logStopped = false;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(g_logBuffer, sizeof g_logBuffer, "Log start: %02d/%02d/%04d %02d:%02d \n", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
    // Through the file layer: a FIFO or a folder named Log.txt must not hold the start up.
    WriteToLog("w", g_logBuffer);
}

void LogMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_logBuffer, sizeof g_logBuffer, format, args);
    va_end(args);
    OutputDebugStringA(g_logBuffer);
    // The formatted text is written as it stands: a '%' from an argument must not be
    // formatted a second time.
    WriteToLog("a", g_logBuffer);
}
