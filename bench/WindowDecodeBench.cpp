// The window's decoding of a thread held on the clipboard by another program, timed, with
// the memory it takes against the size of the text's file. Run under an X server while
// another program serves the pages on the clipboard (see window_decode.sh):
//   WindowDecodeBench FILE_SIZE
// prints: the seconds the clipboard took to hand the text over and the process's peak
// memory growth meanwhile; the seconds the decoding took and the peak growth from before
// the text was fetched to the end of the decoding (the text held included); the files found.
// Each growth is a multiple of FILE_SIZE.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QListWidget>
#include <QTimer>

#include "platform/Startup.h"
#include "ui/TApplication.h"
#include "ui/uMain.h"

namespace {

// A line of the process's status in KiB: VmRSS (resident now) or VmHWM (the peak).
long StatusKiB(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    return 0;
}

// Starts the peak over from what is resident now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    RestartWithTunables(argv, kWindowTunables); // as the window starts
    TApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: WindowDecodeBench FILE_SIZE\n");
        return 2;
    }
    const double fileSize = std::atof(argv[1]);
    TForm1 form;
    form.FormCreate();
    const long before = StatusKiB("VmRSS");
    ResetPeak();
    auto start = std::chrono::steady_clock::now();
    // As the decode button does: the text, and the HTML when the clipboard offers any.
    QByteArray text, html;
    if (argc < 3) {
        text = ClipboardBytes();
        html = ClipboardHtml();
    }
    const double fetch = SecondsSince(start);
    const double fetchGrowth = (StatusKiB("VmHWM") - before) * 1024.0 / fileSize;
    // The event loop's ticks while the reading runs: the longest gap between two is the
    // longest the window could not repaint.
    double longestGap = 0;
    auto lastTick = std::chrono::steady_clock::now();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, SecondsSince(lastTick));
        lastTick = std::chrono::steady_clock::now();
    });
    ResetPeak();
    start = std::chrono::steady_clock::now();
    ticks.start(10);
    lastTick = start;
    if (argc >= 3)
        form.DecodeFiles({QString::fromLocal8Bit(argv[2])});
    else
        form.DecodeText(text.data(), static_cast<std::size_t>(text.size()), html.data(),
                        static_cast<std::size_t>(html.size()));
    ticks.stop();
    const double decode = SecondsSince(start);
    const double decodeGrowth = (StatusKiB("VmHWM") - before) * 1024.0 / fileSize;
    const int found = form.findChild<QListWidget*>("lbFiles")->count();
    std::printf("%.3f %.2f %.3f %.2f %d %.3f\n", fetch, fetchGrowth, decode, decodeGrowth, found,
                longestGap);
    return found > 0 ? 0 : 1;
}
