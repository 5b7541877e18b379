// The thread walk's next-link finder over one page of every hostile shape a forum could
// serve, each at 1 and 4 MiB: the time per byte stays the same from one size to the other
// (linear work), and no shape is much slower per byte than a forum's own page.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "walk/NextLink.h"

namespace {

const char kPageUrl[] = "https://bbs.example/thread/7?page=2";
const char kNext[] = "<a href=\"/thread/7?page=3\">下一页</a>";

// Pieces made by the maker repeated to about size bytes.
std::string Filled(std::size_t size, const std::function<std::string(std::size_t)>& piece) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i)
        text += piece(i);
    return text;
}

std::string Repeated(const std::string& piece, std::size_t size) {
    return Filled(size, [&](std::size_t) { return piece; });
}

struct TShape {
    const char* Name;
    std::function<std::string(std::size_t)> Page;
};

const TShape kShapes[] = {
    {"forum page",
     [](std::size_t size) {
         return "<html><head><title>帖子</title></head><body>" +
                Repeated("<div class=\"post\"><p class=\"author\">楼主</p><pre>ZOLKAttM0000044A"
                         "01790C5CF1D365CD88F4FEE6481FDC8E3400000001B00000004uukD1i9HwhxqDdggv"
                         "NZyBdWhVFOzpdzY+yIpqxn3zLkIGSY/1GLeXBn1pyC88nV/Dvb3IPMOX/SoR4E5</pre>"
                         "<a href=\"/reply?pid=1\">回复</a></div>\n",
                         size) +
                "<div class=\"pages\">" + kNext + "</div></body></html>";
     }},
    {"anchor around nested spans",
     [](std::size_t size) {
         std::string spans = Repeated("<span>", size / 2);
         return "<a href=\"p3\">" + spans + "下一页" + Repeated("</span>", size / 2) + "</a>";
     }},
    {"nested tags, no anchor", [](std::size_t size) { return Repeated("<i>", size); }},
    {"nested divs", [](std::size_t size) { return Repeated("<div>", size) + kNext; }},
    {"numbered formatting tags",
     [](std::size_t size) {
         return Filled(size, [](std::size_t i) { return "<b id=" + std::to_string(i) + ">"; }) +
                kNext;
     }},
    {"blanks in an anchor",
     [](std::size_t size) { return "<a href=\"p3\">" + std::string(size, ' ') + "下一页</a>"; }},
    {"many attributes",
     [](std::size_t size) {
         return "<a" + Filled(size, [](std::size_t i) { return " a" + std::to_string(i) + "=x"; }) +
                " href=\"p3\">下一页</a>";
     }},
    {"anchors never closed",
     [](std::size_t size) { return Repeated("<a href=\"x\">more ", size) + kNext; }},
};

void BM_NextLink(benchmark::State& state) {
    const TShape& shape = kShapes[state.range(0)];
    const std::string page = shape.Page(static_cast<std::size_t>(state.range(1)) << 20);
    state.SetLabel(shape.Name);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindNextLink(page, kPageUrl));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void Shapes(benchmark::internal::Benchmark* bench) {
    for (int shape = 0; shape < static_cast<int>(std::size(kShapes)); ++shape)
        for (int mebibytes : {1, 4})
            bench->Args({shape, mebibytes});
    bench->ArgNames({"shape", "MiB"})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_NextLink)->Apply(Shapes);
BENCHMARK_MAIN();
