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

#include "Startup.h"
#include "TApplication.h"
#include "uMain.h"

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
    QByteArray text = ClipboardBytes();
    QByteArray html = ClipboardHtml();
    const double fetch = SecondsSince(start);
    const double fetchGrowth = (StatusKiB("VmHWM") - before) * 1024.0 / fileSize;
    ResetPeak();
    start = std::chrono::steady_clock::now();
    form.DecodeText(text.data(), static_cast<std::size_t>(text.size()), html.data(),
                    static_cast<std::size_t>(html.size()));
    const double decode = SecondsSince(start);
    const double decodeGrowth = (StatusKiB("VmHWM") - before) * 1024.0 / fileSize;
    const int found = form.findChild<QListWidget*>("lbFiles")->count();
    std::printf("%.3f %.2f %.3f %.2f %d\n", fetch, fetchGrowth, decode, decodeGrowth, found);
    return found > 0 ? 0 : 1;
}
